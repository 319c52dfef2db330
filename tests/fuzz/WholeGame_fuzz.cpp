// Fuzz target: the whole program on the headless frontend, in-process, with the fuzzer's bytes
// as the keys a player presses. Whatever is pressed, the program ends by itself, when the keys
// are used up, or at the cap on virtual time; never with the error report or a stray exception,
// and the ranking file it leaves always reads back as a ranking.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/Program.h"
#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/posix/PosixFileStore.h"
#include "game/Ranking.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Keyboard.h"

namespace {

// The virtual time after which a run is stopped: far beyond a whole game (160 s), the lesson's
// closing run (160 s more) and every page in between, so that one input stays quick.
constexpr double kLongestRunMs = 10 * 60 * 1000.0;
constexpr int kOutOfTime = 100;  // this target's own status for a run stopped at the cap

[[noreturn]] void Fault(const std::string& what, const std::string& said) {
  std::fprintf(stderr, "whole game fuzz: %s\n%s", what.c_str(), said.c_str());
  std::abort();
}

// The folder of the runs' files: PALINDRETO_FUZZ_FOLDER, or one of its own in memory when the
// machine has /dev/shm. libFuzzer ends without running exit handlers, so whoever names the
// folder removes it.
std::filesystem::path Folder() {
  std::filesystem::path path;
  if (const char* named = std::getenv("PALINDRETO_FUZZ_FOLDER"); named != nullptr && *named != '\0') {
    path = named;
  } else {
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    path = base / ("palindreto-fuzz-" + std::to_string(getpid()));
  }
  return path / "game";
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The game's data files, copied once into the folder of the runs.
const std::filesystem::path& GameFolder() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path path = Folder();
    std::filesystem::create_directories(path);
    for (const auto& entry : std::filesystem::directory_iterator(PALINDRETO_DATA_DIR)) {
      if (entry.is_regular_file()) {
        std::filesystem::copy_file(entry.path(), path / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
      }
    }
    return path;
  }();
  return folder;
}

// The two rankings a run starts from: the empty one the game ships, and a full one that a
// fallen pendulum cannot enter.
const std::string& StartRanking(bool full) {
  static const std::string empty = ReadBytes(std::filesystem::path(PALINDRETO_DATA_DIR) / "classgio");
  static const std::string filled = [] {
    std::string text;
    for (int place = 1; place <= game::kRankingPlaces; ++place) {
      char line[32];
      std::snprintf(line, sizeof line, "\"Gioc%02d\",%d\r\n", place, 8990 - 10 * place);
      text += line;
    }
    return text;
  }();
  return full ? filled : empty;
}

// The keys a byte presses: what the force prompt, the name entry and the questions read, and a
// few that they ignore.
const std::vector<pc::Key>& Keys() {
  static const std::vector<pc::Key> keys = [] {
    std::vector<pc::Key> list;
    for (const char c : std::string("0123456789-.-.SsNnMario x")) list.push_back(pc::Key::Character(c));
    for (const int code : {13, 13, 13, 13, 8, 8, 27, 9, 0x8A}) list.push_back(pc::Key::Character(code));
    for (const std::uint8_t scan : {pc::scan::kF1, pc::scan::kUp, pc::scan::kLeft, pc::scan::kDel}) {
      list.push_back(pc::Key::Extended(scan));
    }
    return list;
  }();
  return keys;
}

// One key a line. The rest of a byte says when it is pressed: mostly at the next wait for a
// key, sometimes a moment or a second after the previous key, whatever the program does.
std::vector<pc::headless::ScriptLine> ScriptOf(const std::uint8_t* data, std::size_t size) {
  std::vector<pc::headless::ScriptLine> script;
  const std::size_t keyCount = Keys().size();
  for (std::size_t i = 0; i < size; ++i) {
    pc::headless::ScriptLine line;
    line.lineNumber = static_cast<int>(i + 1);
    line.keys.push_back(Keys()[data[i] % keyCount]);
    const std::size_t when = data[i] / keyCount;
    if (when == 5 || when == 6) {
      line.when = pc::headless::ScriptLine::When::AtTime;
      line.relative = true;
      line.timeMs = when == 5 ? 10 : 1000;
    }
    script.push_back(std::move(line));
  }
  return script;
}

// The headless frontend that stops a run at the cap on virtual time.
class CappedFrontend : public pc::headless::HeadlessFrontend {
 public:
  void IdlePoll(bool waiting, const pc::Screen& screen, pc::Keyboard& keyboard) override {
    CheckTime();
    HeadlessFrontend::IdlePoll(waiting, screen, keyboard);
  }
  void WaitUntil(double untilMs, const pc::Screen& screen, pc::Keyboard& keyboard) override {
    HeadlessFrontend::WaitUntil(untilMs, screen, keyboard);
    CheckTime();
  }

 private:
  void CheckTime() {
    if (NowMs() > kLongestRunMs) throw pc::ProgramEnd{kOutOfTime};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::filesystem::path& folder = GameFolder();
  WriteBytes(folder / "classgio", StartRanking(data[0] & 1));

  pc::headless::Options options;
  options.script = ScriptOf(data + 1, size - 1);
  options.startTimeOfDaySeconds = 14 * 3600 + 25 * 60 + 37;
  CappedFrontend frontend;
  std::string error;
  if (!frontend.Open(std::move(options), &error)) Fault("the headless frontend does not open: " + error, "");

  // What the program says goes to a buffer, shown only with a fault.
  std::ostringstream said;
  std::streambuf* const standardError = std::cerr.rdbuf(said.rdbuf());
  pc::posix::PosixFileStore programFiles(folder);
  const int status = app::RunProgram(frontend, programFiles);
  std::cerr.rdbuf(standardError);

  if (status != 0 && status != 3 && status != kOutOfTime) {
    Fault("the program ended with status " + std::to_string(status), said.str());
  }
  // The ranking file is always a ranking, best first.
  pc::Files files(programFiles);
  game::RankingTable table;
  try {
    table = game::ReadRankingFile(files, "classgio");
  } catch (const pc::PlatformError& report) {
    Fault(std::string("the ranking file left does not read: ") + report.what(), said.str());
  }
  for (int place = 2; place <= game::kRankingPlaces; ++place) {
    if (table[place].points > table[place - 1].points) Fault("the ranking is out of order", said.str());
  }
  for (int place = 1; place <= game::kRankingPlaces; ++place) {
    if (table[place].name.empty() || table[place].name.size() > 10) {
      Fault("a name of the ranking out of length", said.str());
    }
  }
  return 0;
}
