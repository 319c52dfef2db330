// The talking cover: the saved mouth, the mouth sprite and the counted pauses between them.
#include "game/LessonCover.h"

#include "game/Resources.h"

namespace game {
namespace {

constexpr int kCoverBackground = 0;
constexpr int kCoverPalette = 1;
constexpr int kMouthImageElements = 374;  // room for the 367-byte capture of the mouth area
constexpr int kShowings = 40;
constexpr int kRandomPauseSteps = 1000;  // the pause before a showing is 0 to 999 steps
constexpr int kShownSteps = 250;

}  // namespace

void ShowLessonCover(pc::Pc& pc) {
  pc.SelectGraphicsScreen();
  pc.SetGraphicsColours(kCoverBackground, kCoverPalette);
  pc.ClearScreen();
  pc.LoadScreenImage("COPLEZ", 0);

  pc::SpriteImage savedMouth(kMouthImageElements, 0);
  pc.GetImage(kMouthLeft, kMouthTop, kMouthRight, kMouthBottom, savedMouth);
  pc::SpriteImage mouth;
  ReadSpriteFile(pc, "BOCCA", mouth, kMouthValues);

  for (int showing = 0; showing < kShowings; ++showing) {
    pc.CountedPause(static_cast<int>(pc.NextRandom() * kRandomPauseSteps));
    pc.PutImage(kMouthLeft, kMouthTop, mouth, pc::PutAction::Pset);
    pc.CountedPause(kShownSteps);
    pc.PutImage(kMouthLeft, kMouthTop, savedMouth, pc::PutAction::Pset);
  }
}

}  // namespace game
