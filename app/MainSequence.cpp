// The start-up order: clock seed, title, resources, ranking, tune, model, introduction, game.
#include "app/MainSequence.h"

#include <cmath>

#include "game/GameLoop.h"
#include "game/Introduction.h"
#include "game/NameEntry.h"
#include "game/Ranking.h"
#include "game/Resources.h"
#include "game/StartupTune.h"
#include "game/Title.h"
#include "platform/NumberFormat.h"

namespace app {

// Needs the full eight characters, as the fields are cut at fixed places. For "12:34:56" the first
// factor is floor(34 + 5.6) = 39 and the second 120 + 34 + 56 = 210, giving 8190. The largest
// result, at 23:59:59, is 64 * 348 = 22272, which fits in 16 bits. In the first ten seconds of any
// hour the first factor is 0, and so is the seed.
std::int16_t SeedForTime(std::string_view timeOfDay) {
  const float hours = pc::TextToNumber(timeOfDay.substr(0, 2));
  const float minutes = pc::TextToNumber(timeOfDay.substr(3, 2));
  const float seconds = pc::TextToNumber(timeOfDay.substr(6, 2));
  const float seed = std::floor(minutes + seconds / 10.0f) * (10.0f * hours + minutes + seconds);
  return static_cast<std::int16_t>(seed);
}

void SeedFromClock(pc::Pc& pc) { pc.SeedRandom(SeedForTime(pc.TimeOfDay())); }

// The lesson's gains are the constant core::kLessonGains; the law's gains start at 0.
void SetInitialModelState(core::SimulationRecord& r) {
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
  r.feedbackGains = {};
  r.runMode = core::RunMode::Demo;
}

void MainSequence(game::Game& game) {
  pc::Pc& pc = game.pc;
  SeedFromClock(pc);
  pc.FunctionKeyLineOff();
  game::ShowTitleBox(pc);
  game.rankingFileName = game::kRankingFileName;
  game::LoadSprites(game);
  game::ShowTitlePicture(pc);
  game::ReadRanking(game);
  // A key already waiting skips the start-up tune and is consumed.
  if (pc.Inkey().empty()) game::PlayStartupTune(pc);
  // Must come before the introduction, which is handed this record.
  SetInitialModelState(game.record);
  game::ShowIntroduction(pc, game.record);
  game::ExplanationPage(pc);
  game::ShowRules(pc);
  StartNewPlayer(game);
}

void StartNewPlayer(game::Game& game) {
  bool newPlayer = true;
  for (;;) {
    // Asked on the first pass, then only after the answer NewPlayer; any other answer that returns
    // here starts the next game under the same name.
    if (newPlayer) game.playerName = game::EnterPlayerName(game.pc);
    // The loop has no exit of its own: control leaves it by an exception, such as the
    // pc::ProgramEnd that RunToItsEnd turns into the exit status.
    game::PlayGame(game);
    newPlayer = game::AskEndQuestions(game) == game::EndChoice::NewPlayer;
  }
}

}  // namespace app
