// Reading sprite files: whole numbers from -32768 to 32767, one element each.
#include "game/Resources.h"

namespace game {

// Fills the flag and podium sprite arrays from files of integers, reading each file whole into a
// local array before it replaces the target.
void ReadSpriteFile(pc::Pc& pc, const std::string& name, pc::SpriteImage& image, int count) {
  pc.Touch();
  pc::SpriteImage read(static_cast<std::size_t>(count) + 1, 0);
  pc.files().OpenForInput(name);
  for (int i = 0; i < count; ++i) read[i] = pc.files().ReadInteger();
  pc.files().CloseAll();
  // Moved in only after the last read, so an exception on the way leaves the caller's image
  // unchanged.
  image = std::move(read);
}

void LoadSprites(Game& game) {
  for (int frame = 1; frame <= 6; ++frame) {
    ReadSpriteFile(game.pc, "BAN" + std::to_string(frame), game.flagFrames[frame], kFlagFrameValues);
  }
  for (int figure = 1; figure <= 3; ++figure) {
    ReadSpriteFile(game.pc, "OMPOD" + std::to_string(figure), game.podiumFigures[figure], kPodiumFigureValues);
  }
}

}  // namespace game
