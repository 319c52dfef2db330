// The ranking of the twenty best results, as the game keeps it in memory: the core's table.
#pragma once

#include "core/Ranking.h"

namespace game {

using core::kNameCharacters;
using core::RankingEntry;
using core::RankingTable;

}  // namespace game
