// The ranking of the twenty best results, as the game keeps it in memory.
#pragma once

#include <array>
#include <string>

namespace game {

// The most characters of a name: as many as the name entry takes.
inline constexpr std::size_t kNameCharacters = 10;

struct RankingEntry {
  std::string name;  // code page 437, 1 to 10 characters, or seven blanks when empty
  float points = 0;
};

// Entries 1 to 20, the place is the index; element 0 is unused.
using RankingTable = std::array<RankingEntry, 21>;

}  // namespace game
