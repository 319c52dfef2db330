// Entry point of the browser build: the player's folder in the browser's storage, the resources
// read from the page's package, then the game on the web frontend.
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <emscripten.h>

#include "app/CommandLine.h"
#include "app/DataFolders.h"
#include "app/FolderRecordStore.h"
#include "app/Program.h"
#include "app/RecordCommands.h"
#include "frontends/posix/PosixFileStore.h"
#include "frontends/web/WebFileStore.h"
#include "frontends/web/WebFrontend.h"
#include "game/Board.h"
#include "game/Ranking.h"
#include "platform/Cp437.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "records/Plot.h"
#include "texts/Texts.h"

namespace {

// Where the page mounts the browser's persistent storage (the player's folder), and where it
// unpacks the resources.
const std::filesystem::path kFolder = "/palindreto";
const std::filesystem::path kPackage = "/data";
// Where the board page writes the class's ranking for the board's program.
const std::filesystem::path kBoardFolder = "/lavagna";

// A UTF-8 text as a JSON string.
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      constexpr const char* kHex = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

// For the page's "Carica classifica": whether the ranking file name in folder reads as one,
// with the program's own reader. Returns an empty text, or the problem.
extern "C" EMSCRIPTEN_KEEPALIVE const char* palindreto_check_ranking(const char* folder, const char* name) {
  static std::string problem;
  problem.clear();
  try {
    pc::posix::PosixFileStore store(folder);
    pc::Files files(store);
    game::ReadRankingFile(files, name);
  } catch (const pc::PlatformError& error) {
    problem = error.what();
  } catch (const std::exception& error) {
    problem = texts::Format(texts::Msg::AppUnexpected, {error.what()});
  }
  return problem.c_str();
}

// For the page's table of the ranking: the twenty entries of the ranking file name in folder, read
// with the program's own reader, as JSON: {"entries":[["Anna","8650"],...]} with the names in
// UTF-8 and the points as the file writes them, or {"problem":"..."} when the file cannot be read.
extern "C" EMSCRIPTEN_KEEPALIVE const char* palindreto_ranking_table(const char* folder, const char* name) {
  static std::string json;
  try {
    pc::posix::PosixFileStore store(folder);
    pc::Files files(store);
    const game::RankingTable table = game::ReadRankingFile(files, name);
    json = "{\"entries\":[";
    for (int place = 1; place <= game::kRankingPlaces; ++place) {
      const game::RankingEntry& entry = table[place];
      json += (place > 1 ? ",[" : "[") + JsonString(pc::Cp437ToUtf8(entry.name)) + "," +
              JsonString(game::PointsText(entry.points)) + "]";
    }
    json += "]}";
  } catch (const pc::PlatformError& error) {
    json = "{\"problem\":" + JsonString(error.what()) + "}";
  }
  return json.c_str();
}

// For the page's language button: the program's texts in the language of the code ("en") from
// its next page on; a code without a catalogue changes nothing. Returns an empty text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* palindreto_set_language(const char* code) {
  const auto language = texts::LanguageOfLocale(code);
  if (language && texts::LanguageCode(*language) == code) texts::SetLanguage(*language);
  return "";
}

namespace {

// The plot of the last record written, for the page's "Ultima partita", beside the ranking.
constexpr const char* kLastPlotName = "ultima-partita.svg";

// After a record is written, its plot is drawn from the file as written; a record removed to
// keep the folder small leaves the plot as it is.
void PlotWrittenRecord(pc::FileStore& files, const std::string& name) {
  std::string error;
  const std::string path = std::string(records::kRecordsFolder) + "/" + name;
  const auto record = app::LoadRecord({files, path, path}, &error);
  if (!record) return;
  try {
    files.Replace(kLastPlotName, records::PlotSvg(*record));
  } catch (const pc::PlatformError& failure) {
    app::PrintErrorLine(std::string("palindreto: ") + failure.what());
  }
}

}  // namespace

// The page starts the laboratory's build (PALINDRETO_WEB_LAB, its "Laboratorio" button, or the
// address ending in #laboratorio) with --lab, and the game's build with nothing, or with
// --lavagna for the class's board; either with --lingua and the page's language. Each build holds
// only its own programs: the game's none of the laboratory's mathematics, the laboratory's none of
// the game's screens but those it shows.
int main(int argc, char** argv) {
  bool board = false;
  for (int i = 1; i < argc; ++i) board = board || std::string_view(argv[i]) == "--lavagna";
  // The page's language, as its button and the browser chose it (--lingua).
  if (const auto language = app::LanguageOfArguments(std::vector<std::string>(argv + 1, argv + argc))) {
    texts::SetLanguage(*language);
  }
  pc::web::WebFrontend frontend(app::LocalTimeOfDaySeconds());
#if !PALINDRETO_WEB_LAB
  // The class's board (the board page's --lavagna): its folder is the page's, in memory, where the
  // page writes the class's ranking; the pictures are the package's.
  if (board) {
    pc::posix::PosixFileStore boardFiles(kBoardFolder, {kPackage},
                                         {std::string(game::kBoardRankingName), std::string(game::kBoardPlaceName)});
    return app::RunBoardProgram(frontend, boardFiles);
  }
#endif
  (void)board;
  // The first ranking is copied into the storage when the player has none there.
  const app::DataFolders folders{kFolder, {kPackage}};
  std::string problem;
  app::PrepareFolders(folders, &problem);
  pc::web::WebFileStore files(folders.own, folders.resources, folders.ownOnly);
  // The records beside the ranking, with the last one's plot, saved in the browser's store after
  // each write as the ranking is.
  app::FolderRecordStore recordFolder(files, records::kRecordsFolder,
                                      [&files](const std::string& name) { PlotWrittenRecord(files, name); });
#if PALINDRETO_WEB_LAB
  return app::RunLaboratoryProgram(frontend, files, &recordFolder, true, problem);
#else
  return app::RunProgram(frontend, files, &recordFolder, problem);
#endif
}
