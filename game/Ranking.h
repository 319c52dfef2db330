// The ranking of the twenty best results and its file: reading, placing, inserting, saving, resetting.
#pragma once

#include <optional>
#include <string>

#include "game/Game.h"
#include "platform/Files.h"
#include "game/RankingTable.h"

namespace game {

inline constexpr int kRankingPlaces = 20;

// An unused place: seven blanks and 0 points.
RankingEntry EmptyEntry();

// One line of the ranking file: the name in double quotes, a comma, the points as a whole
// number, CR LF. A points value that is not whole (only a hand-edited file has one) is written
// in its shortest exact decimal form, so that it reads back unchanged.
std::string RankingLine(const RankingEntry& entry);

// Reads the twenty entries of the named file, one a line. Blanks around the fields, LF-only line
// ends, blank lines, unquoted names and an end-of-file mark are accepted; a file that ends early,
// a line without points, a points field that is not a number, more than one entry on a line or
// a double quote inside a name is a pc::PlatformError naming the file and the line.
RankingTable ReadRankingFile(pc::Files& files, const std::string& name);
// Writes the twenty entries of table as the named file. The new text replaces the old file
// only when it is whole; a failure is a pc::PlatformError and leaves the old file as it was.
void WriteRankingFile(pc::Files& files, const std::string& name, const RankingTable& table);

// The first place whose entry has fewer points, or none: points equal to those of the last
// entry are out of the ranking.
std::optional<int> FindPlace(const RankingTable& table, float points);
// Moves the entries from place on down by one (the last one is lost) and puts the new one there.
void InsertEntry(RankingTable& table, int place, const std::string& name, float points);

// The operations of the game on its ranking file, game.rankingFileName.
void ReadRanking(Game& game);
void SaveRanking(Game& game);
// Rewrites the file with twenty empty entries; the table in memory is left as it is.
void ResetRankingFile(Game& game);

}  // namespace game
