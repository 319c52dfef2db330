// The ranking of the twenty best results as a table: its entries, a place for new points, the
// insertion, and the characters a name may have. No file and no screen: the game's ranking file
// and the class server's ranking both keep their results by these rules.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace core {

inline constexpr int kRankingPlaces = 20;
// The most characters of a name: as many as the name entry takes.
inline constexpr std::size_t kNameCharacters = 10;

struct RankingEntry {
  std::string name;  // code page 437, 1 to 10 characters, or seven blanks when empty
  float points = 0;
  bool operator==(const RankingEntry&) const = default;
};

// Entries 1 to 20, the place is the index; element 0 is unused.
using RankingTable = std::array<RankingEntry, kRankingPlaces + 1>;

// An unused place: seven blanks and 0 points.
RankingEntry EmptyEntry();
// Twenty unused places.
RankingTable EmptyTable();

// The first place whose entry has fewer points, or none: points equal to those of the last
// entry are out of the ranking.
std::optional<int> FindPlace(const RankingTable& table, float points);
// Moves the entries from place on down by one (the last one is lost) and puts the new one there.
void InsertEntry(RankingTable& table, int place, const std::string& name, float points);

// Whether a code page 437 character may stand in a name: A-Z, a-z, é à è ì á í ó ú.
bool IsNameCharacter(std::uint8_t code);

}  // namespace core
