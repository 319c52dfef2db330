// Entry point of the browser build: the program's folder in the browser's storage, the
// resource files refreshed into it from the page's package, then the game on the web frontend.
#include <emscripten.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "app/Program.h"
#include "platform/Cp437.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/frontends/web/WebFrontend.h"
#include "ranking/Ranking.h"

namespace {

// Where the page mounts the browser's persistent storage, and where it unpacks the resources.
const std::filesystem::path kFolder = "/palindreto";
const std::filesystem::path kPackage = "/data";
constexpr const char* kRankingName = "classgio";

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pictures come fresh from the package at every start (only when they differ, so that the
// storage is not rewritten for nothing); the ranking file only when the player has none yet.
// Nothing needs saving now: what is missing next time is copied again.
bool RefreshResources(std::string* error) {
  namespace fs = std::filesystem;
  try {
    if (!fs::is_directory(kPackage)) return true;
    for (const fs::directory_entry& entry : fs::directory_iterator(kPackage)) {
      if (!entry.is_regular_file()) continue;
      const fs::path target = kFolder / entry.path().filename();
      const bool present = fs::exists(target);
      const bool keep = entry.path().filename() == kRankingName ? present
                                                                 : present && ReadWhole(target) == ReadWhole(entry.path());
      if (!keep) fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    }
  } catch (const fs::filesystem_error& failure) {
    *error = std::string("cannot prepare the program's folder: ") + failure.what();
    return false;
  }
  return true;
}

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
    pc::Files files(folder);
    game::ReadRankingFile(files, name);
  } catch (const pc::PlatformError& error) {
    problem = error.what();
  }
  return problem.c_str();
}

// For the page's table of the ranking: the twenty entries of the ranking file name in folder, read
// with the program's own reader, as JSON: {"entries":[["Anna","8650"],...]} with the names in
// UTF-8 and the points as the file writes them, or {"problem":"..."} when the file cannot be read.
extern "C" EMSCRIPTEN_KEEPALIVE const char* palindreto_ranking_table(const char* folder, const char* name) {
  static std::string json;
  try {
    pc::Files files(folder);
    const game::RankingTable table = game::ReadRankingFile(files, name);
    json = "{\"entries\":[";
    for (int place = 1; place <= game::kRankingPlaces; ++place) {
      const game::RankingEntry& entry = table[place];
      // The file's line is the quoted name, a comma, the points and CR LF.
      const std::string line = game::RankingLine(entry);
      const std::string points = line.substr(entry.name.size() + 3, line.size() - entry.name.size() - 5);
      json += (place > 1 ? ",[" : "[") + JsonString(pc::Cp437ToUtf8(entry.name)) + "," + JsonString(points) + "]";
    }
    json += "]}";
  } catch (const pc::PlatformError& error) {
    json = "{\"problem\":" + JsonString(error.what()) + "}";
  }
  return json.c_str();
}

int main() {
  pc::web::WebFrontend frontend(game::LocalTimeOfDaySeconds());
  std::string error;
  if (!RefreshResources(&error)) std::cerr << "palindreto: " << error << "\n";
  // A missing file is then the program's own error report.
  return game::RunProgram(frontend, kFolder);
}
