// The ranking table's rules: where new points go and how they go in.
#include "core/Ranking.h"

#include <cassert>

namespace core {

RankingEntry EmptyEntry() { return RankingEntry{"       ", 0}; }

RankingTable EmptyTable() {
  RankingTable table;
  table.fill(EmptyEntry());
  return table;
}

std::optional<int> FindPlace(const RankingTable& table, float points) {
  for (int place = 1; place <= kRankingPlaces; ++place) {
    if (table[place].points < points) return place;
  }
  return std::nullopt;
}

void InsertEntry(RankingTable& table, int place, const std::string& name, float points) {
  assert(place >= 1 && place <= kRankingPlaces);
  for (int j = kRankingPlaces - 1; j >= place; --j) table[j + 1] = table[j];
  table[place] = RankingEntry{name, points};
}

bool IsNameCharacter(std::uint8_t code) {
  if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) return true;
  switch (code) {
    case 0x82:  // é
    case 0x85:  // à
    case 0x8A:  // è
    case 0x8D:  // ì
    case 0xA0:  // á
    case 0xA1:  // í
    case 0xA2:  // ó
    case 0xA3:  // ú
      return true;
    default:
      return false;
  }
}

}  // namespace core
