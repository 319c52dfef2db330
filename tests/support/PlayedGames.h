// Games played without a screen, for the class server's tests and measurements: the core's run
// with a force typed at every check as a player would type it, kept as a record file.
#pragma once

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "core/Model.h"
#include "core/Run.h"
#include "core/RunLog.h"
#include "platform/Cp437.h"
#include "platform/NumberFormat.h"
#include "records/Record.h"
#include "records/RecordFile.h"

namespace testing_support {

// What the player types at a check, given the state there and the check's number (from 1).
using TypedForce = std::function<std::string(const core::State& x, int check)>;

// The start model of every game: the game's parameters and start values (angles -5 and 5 deg).
inline core::SimulationRecord GameStart() {
  core::SimulationRecord model;
  model.gravity = 9.8f;
  model.length1 = 1;
  model.length2 = 1;
  model.cartMass = 1;
  model.mass1 = 1;
  model.mass2 = 1;
  model.initialAngle1 = -5;
  model.initialAngle2 = 5;
  model.runMode = core::RunMode::Game;
  return model;
}

// The lesson's law, its force in kgp rounded to decimals as the player types it.
inline TypedForce LawTypedTo(int decimals) {
  return [decimals](const core::State& x, int) {
    const double kgp = core::ControlLaw(core::kLessonGains, x) / core::kNewtonsPerKilogramForce;
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, kgp);
    std::string typed = text;
    if (typed == "-0" || typed.find_first_not_of("-0.") == std::string::npos) typed = "0";
    return typed.size() > 6 ? typed.substr(0, 6) : typed;
  };
}

// The record of a game by player (UTF-8) with the forces typed.
inline std::string PlayedGame(const std::string& player, const TypedForce& typed) {
  core::SimulationRecord model = GameStart();
  core::RunLog log{model, {}, core::RunEnd::None, core::FallTest::None, 0};
  core::RunState run = core::StartRun(model);
  for (;;) {
    const core::RunEnd check = core::Check(model, run, true);
    log.checks.push_back({run.hundredthsCount / 5, run.t, run.x, false, 0, {}});
    if (check != core::RunEnd::None) {
      core::EndLog(log, check, run);
      break;
    }
    const std::string text = typed(run.x, static_cast<int>(log.checks.size()));
    const float u = core::KilogramsForceToNewtons(pc::TextToNumber(text));
    log.checks.back().hasForce = true;
    log.checks.back().forceN = u;
    log.checks.back().typedKgp = text;
    if (core::Advance(model, run, u) == core::RunEnd::TimeLimit) {
      core::EndLog(log, core::RunEnd::TimeLimit, run);
      break;
    }
  }
  const float points = records::GamePointsFor(log.end, log.hundredthsCount);
  return records::FormatRecord(
      records::RecordOfRun(log, records::Mode::Game, pc::Utf8ToCp437(player), points, {2026, 12, 24, 10, 0, 0}));
}

// A game where the same force is typed at every check: it falls soon, later for a small force.
inline std::string FallenGame(const std::string& player, const std::string& force = "0") {
  return PlayedGame(player, [force](const core::State&, int) { return force; });
}

}  // namespace testing_support
