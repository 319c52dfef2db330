// The board's loop, in the game's own screens.
#include "game/Board.h"

#include <string>

#include "game/Pages.h"
#include "game/Podium.h"
#include "game/Ranking.h"
#include "game/Resources.h"
#include "platform/Errors.h"

namespace game {
namespace {

// The place of the game just verified: a whole number 0 to 20 on the file's first line.
int ReadBoardPlace(pc::Files& files) {
  const std::string name(kBoardPlaceName);
  files.OpenForInput(name, pc::InputLimits{16, 64});
  const float number = files.ReadNumber();
  files.CloseAll();
  const int place = static_cast<int>(number);
  if (static_cast<float>(place) != number || place < 0 || place > kRankingPlaces) {
    throw pc::PlatformError(
        pc::FileMessage(name, texts::Format(Msg::BoardPlaceRange, {std::to_string(kRankingPlaces)})));
  }
  return place;
}

}  // namespace

void RunBoard(Game& game) {
  pc::Pc& pc = game.pc;
  LoadSprites(game);
  for (;;) {
    game.ranking = ReadRankingFile(pc.files(), std::string(kBoardRankingName));
    const int place = ReadBoardPlace(pc.files());
    if (place >= 1 && place <= 3) ShowPodium(game, place);
    if (place >= 1) {
      // The ranking screen as a game that entered it shows it (its own key wait).
      ShowRanking(game, place);
    } else {
      DrawRankingTable(game);
      pc.WaitForKey();
    }
  }
}

}  // namespace game
