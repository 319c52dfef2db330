// Fuzz target for the ranking file's reader: any bytes either read as a table that saves and reads
// back as the same table, or are reported as an error that leaves the file untouched.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "frontends/posix/PosixFileStore.h"
#include "game/Ranking.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace {

// The folder of the runs' files: PALINDRETO_FUZZ_FOLDER, or one of its own in memory when the
// machine has /dev/shm (every run writes and syncs a file). libFuzzer ends without running exit
// handlers, so whoever names the folder removes it.
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path path;
    if (const char* named = std::getenv("PALINDRETO_FUZZ_FOLDER"); named != nullptr && *named != '\0') {
      path = named;
    } else {
      const std::filesystem::path base =
          std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
      path = base / ("palindreto-fuzz-" + std::to_string(getpid()));
    }
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "ranking fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(Folder() / "classgio", std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  pc::posix::PosixFileStore filesStore{Folder()};
  pc::Files files(filesStore);
  game::RankingTable table;
  try {
    table = game::ReadRankingFile(files, "classgio");
  } catch (const pc::PlatformError& error) {
    if (std::string(error.what()).rfind("file \"classgio\": ", 0) != 0) Fault("a report without the file's name");
    if (ReadBytes(Folder() / "classgio") != bytes) Fault("a failed read changed the file");
    return 0;
  }
  game::WriteRankingFile(files, "copy", table);
  const std::string written = ReadBytes(Folder() / "copy");
  std::string expected;
  for (int place = 1; place <= game::kRankingPlaces; ++place) expected += game::RankingLine(table[place]);
  if (written != expected) Fault("the saved file is not twenty ranking lines");
  game::RankingTable again;
  try {
    again = game::ReadRankingFile(files, "copy");
  } catch (const pc::PlatformError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    Fault("a saved table does not read back");
  }
  for (int place = 1; place <= game::kRankingPlaces; ++place) {
    if (again[place].name != table[place].name) Fault("a name changed in a save and a read");
    if (!(again[place].points == table[place].points)) Fault("points changed in a save and a read");
  }
  return 0;
}
