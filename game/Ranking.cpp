// The ranking table and its file of twenty quoted names with their points.
#include "game/Ranking.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Cp437.h"
#include "platform/Errors.h"
#include "texts/Texts.h"

namespace game {
namespace {

constexpr char kQuote = '"';
// The smallest float above 0 needs 45 decimals in fixed notation.
constexpr int kMostDecimals = 50;

[[noreturn]] void FailAt(const std::string& fileName, int line, const std::string& what) {
  throw pc::PlatformError(
      pc::FileMessage(fileName, texts::Format(texts::Msg::RankingFileLine, {std::to_string(line), what})));
}

// Reads one entry; the line of the previous entry's points is *lastLine (0 before the first).
RankingEntry ReadEntry(pc::Files& files, const std::string& fileName, int place, int* lastLine) {
  if (!files.SkipToNextItem()) {
    FailAt(
        fileName, files.line(),
        texts::Format(texts::Msg::RankingFileEndsEarly, {std::to_string(place - 1), std::to_string(kRankingPlaces)}));
  }
  const std::string bytes = files.ReadString();
  const int nameLine = files.line();
  if (nameLine == *lastLine) FailAt(fileName, nameLine, texts::String(texts::Msg::RankingFileTextAfterPoints));
  // What stands on a later line belongs to the next entry: this one has no points.
  if (!files.SkipToNextItem() || files.line() != nameLine)
    FailAt(fileName, nameLine, texts::String(texts::Msg::RankingFileNoPoints));
  RankingEntry entry;
  entry.points = files.ReadNumber();
  // A quote inside a name could not be written back in a readable line.
  if (bytes.find(kQuote) != std::string::npos)
    FailAt(fileName, nameLine, texts::String(texts::Msg::RankingFileQuoteInName));
  entry.name = NameFromFile(bytes);
  if (entry.name.size() > kNameCharacters) {
    FailAt(fileName, nameLine, texts::Format(texts::Msg::RankingFileNameTooLong, {std::to_string(kNameCharacters)}));
  }
  *lastLine = nameLine;
  return entry;
}

bool HasByteAbove127(const std::string& bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace

std::string PointsText(float points) {
  if (points == 0.0f) return "0";  // never "-0"
  // Fixed notation, the fewest decimals that read back as the same float: 845, -45, 12.5.
  // (Through snprintf: the browser build's library has no std::to_chars for floats.)
  char text[128];
  for (int decimals = 0; decimals <= kMostDecimals; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(points));
    if (std::strtof(text, nullptr) == points) break;
  }
  return text;
}

std::string NameFromFile(const std::string& bytes) {
  if (!HasByteAbove127(bytes)) return bytes;
  const std::optional<std::string> converted = pc::Cp437FromUtf8(bytes);
  if (!converted || pc::Cp437FromUtf8(*converted)) return bytes;
  return *converted;
}

std::string RankingLine(const RankingEntry& entry) {
  return kQuote + entry.name + kQuote + "," + PointsText(entry.points) + "\r\n";
}

RankingTable ReadRankingFile(pc::Files& files, const std::string& name) {
  RankingTable table;
  try {
    files.OpenForInput(name, pc::InputLimits{kRankingLineBytes, kRankingFileBytes});
    int lastLine = 0;
    for (int place = 1; place <= kRankingPlaces; ++place) table[place] = ReadEntry(files, name, place, &lastLine);
  } catch (...) {
    files.CloseAll();
    throw;
  }
  // Whatever follows the twentieth entry is never read.
  files.CloseAll();
  return table;
}

void WriteRankingFile(pc::Files& files, const std::string& name, const RankingTable& table) {
  std::string text;
  for (int place = 1; place <= kRankingPlaces; ++place) text += RankingLine(table[place]);
  files.OpenForOutput(name);
  files.Write(text);
  files.CloseAll();
}

void ReadRanking(Game& game) { game.ranking = ReadRankingFile(game.pc.files(), game.rankingFileName); }

void SaveRanking(Game& game, const RankingEntry& result) {
  pc::Files& files = game.pc.files();
  const pc::FileLock lock = files.Lock(game.rankingFileName);
  RankingTable now = ReadRankingFile(files, game.rankingFileName);
  if (const std::optional<int> place = FindPlace(now, result.points)) {
    InsertEntry(now, *place, result.name, result.points);
    WriteRankingFile(files, game.rankingFileName, now);
  }
  game.ranking = now;
}

void ResetRankingFile(Game& game) {
  const RankingTable empty = core::EmptyTable();
  const pc::FileLock lock = game.pc.files().Lock(game.rankingFileName);
  WriteRankingFile(game.pc.files(), game.rankingFileName, empty);
}

}  // namespace game
