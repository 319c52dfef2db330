// The ranking of the twenty best results and its file: reading, placing, inserting, saving, resetting.
#pragma once

#include <optional>
#include <string>

#include "game/Game.h"
#include "game/RankingTable.h"
#include "platform/Files.h"

namespace game {

using core::EmptyEntry;
using core::FindPlace;
using core::InsertEntry;
using core::kRankingPlaces;

// One line of the ranking file: the name in double quotes, a comma, the points as a whole
// number, CR LF. A points value that is not whole (only a hand-edited file has one) is written
// in its shortest exact decimal form, so that it reads back unchanged.
std::string RankingLine(const RankingEntry& entry);
// The points as the ranking file writes them: fixed notation, the fewest decimals that read back
// as the same float (845, -45, 12.5).
std::string PointsText(float points);

// What the reader takes of a ranking file: lines of at most kRankingLineBytes, and at most
// kRankingFileBytes up to the end of the twentieth entry (what follows it is never read). A
// line the program writes is under 100 bytes; the page's upload takes files of this size too.
inline constexpr std::size_t kRankingLineBytes = 255;
inline constexpr std::size_t kRankingFileBytes = 64 * 1024;

// Reads the twenty entries of the named file, one a line. Blanks around the fields, LF-only and
// CR-only line ends, blank lines, unquoted names, a UTF-8 byte-order mark and an end-of-file
// mark are accepted; a name an editor saved in UTF-8 is turned into code page 437 (see
// NameFromFile). A file that ends early, a line without points, a points field that is not a
// number, more than one entry on a line, a double quote inside a name, a name longer than
// kNameCharacters, or a file past the limits above is a pc::PlatformError naming the file and,
// where there is one, the line.
RankingTable ReadRankingFile(pc::Files& files, const std::string& name);
// Writes the twenty entries of table as the named file. The new text replaces the old file
// only when it is whole; a failure is a pc::PlatformError and leaves the old file as it was.
void WriteRankingFile(pc::Files& files, const std::string& name, const RankingTable& table);

// A name as the file holds it, in the screen's code page 437. A name that is well-formed UTF-8
// with characters beyond ASCII, all of them in the code page, was saved by an editor: it is
// turned into their code page 437 bytes, unless those bytes would read as UTF-8 again (then it
// stays as it is), so that every name reads back the same after a save. Anything else, such as
// the names the game writes ("Andr\x82"), stays as it is.
std::string NameFromFile(const std::string& bytes);

// The operations of the game on its ranking file, game.rankingFileName. Another copy of the
// game may share the folder and save its results meanwhile: ReadRanking is done at start-up and
// again at the end of each game, and every write is done under the file's lock (pc::Files::Lock),
// which is held only for the read and write of one save, never while the program waits.
void ReadRanking(Game& game);
// Saves a game's result: under the lock, the file is read as it is now, the result is placed
// in it (FindPlace, InsertEntry) and the file written back, so that results saved by another
// copy since the end of the game are kept. game.ranking becomes the table written, or the one
// read when the result has no place in it any more. For a program alone in its folder the file
// is then exactly game.ranking as the game showed it.
void SaveRanking(Game& game, const RankingEntry& result);
// Rewrites the file with twenty empty entries, under the lock; the table in memory is left as it is.
void ResetRankingFile(Game& game);

}  // namespace game
