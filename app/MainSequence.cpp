// The start-up order: clock seed, title, resources, ranking, tune, model, introduction, game.
#include "app/MainSequence.h"

#include <cmath>

#include "app/Introduction.h"
#include "app/Resources.h"
#include "app/StartupTune.h"
#include "app/Title.h"
#include "platform/NumberFormat.h"
#include "ranking/GameLoop.h"
#include "ranking/Ranking.h"

namespace game {

std::int16_t SeedForTime(std::string_view timeOfDay) {
  const float hours = pc::TextToNumber(timeOfDay.substr(0, 2));
  const float minutes = pc::TextToNumber(timeOfDay.substr(3, 2));
  const float seconds = pc::TextToNumber(timeOfDay.substr(6, 2));
  const float seed = std::floor(minutes + seconds / 10.0f) * (10.0f * hours + minutes + seconds);
  return static_cast<std::int16_t>(seed);
}

void SeedFromClock(Game& game) { game.pc.SeedRandom(SeedForTime(game.pc.TimeOfDay())); }

void SetInitialModelState(Game& game) {
  SimulationRecord& r = game.record;
  r.gravity = 9.8f;
  r.length1 = 1;
  r.length2 = 1;
  r.cartMass = 1;
  r.mass1 = 1;
  r.mass2 = 1;
  r.initialAngle1 = -5;
  r.initialAngle2 = 5;
  r.initialPosition = 0;
  r.initialVelocity = 0;
  r.initialRate1 = 0;
  r.initialRate2 = 0;
  game.lessonGains = {0, -86, -102, 355, -72, -994, -263};
  r.feedbackGains = {};
  r.runMode = RunMode::Demo;
}

void MainSequence(Game& game) {
  pc::Pc& pc = game.pc;
  SeedFromClock(game);
  pc.FunctionKeyLineOff();
  ShowTitleBox(game);
  game.rankingFileName = "classgio";
  LoadSprites(game);
  ShowTitlePicture(game);
  ReadRanking(game);
  // A key already waiting skips the start-up tune and is consumed.
  if (pc.Inkey().empty()) PlayStartupTune(game);
  SetInitialModelState(game);
  ShowIntroduction(game);
  ExplanationPage(game);
  ShowRules(game);
  StartNewPlayer(game);
}

}  // namespace game
