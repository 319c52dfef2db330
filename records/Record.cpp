// Modes by their words, and a finished run's log made into a record.
#include "records/Record.h"

#include "core/Run.h"
#include "platform/Cp437.h"

namespace records {
namespace {

struct ModeName {
  Mode mode;
  std::string_view word;
};
constexpr ModeName kModeNames[] = {
    {Mode::Demo, "dimostrazione"}, {Mode::Game, "partita"}, {Mode::Lesson, "lezione"}, {Mode::Lab, "laboratorio"}};

}  // namespace

std::string_view ModeWord(Mode mode) {
  for (const ModeName& name : kModeNames) {
    if (name.mode == mode) return name.word;
  }
  return "partita";
}

std::optional<Mode> ModeFromWord(std::string_view word) {
  for (const ModeName& name : kModeNames) {
    if (name.word == word) return name.mode;
  }
  return std::nullopt;
}

core::RunMode RunModeOf(Mode mode) {
  switch (mode) {
    case Mode::Demo:
      return core::RunMode::Demo;
    case Mode::Lesson:
      return core::RunMode::Lesson;
    case Mode::Game:
    case Mode::Lab:
      return core::RunMode::Game;
  }
  return core::RunMode::Game;
}

std::string DescribeOutcome(core::RunEnd end, core::FallTest fall) {
  switch (end) {
    case core::RunEnd::Stabilised:
      return "stabilizzato";
    case core::RunEnd::TimeLimit:
      return "tempo limite (160 s)";
    case core::RunEnd::Fallen:
      return fall == core::FallTest::None ? "caduto" : "caduto: " + std::string(FallReason(fall));
    case core::RunEnd::None:
      break;
  }
  return "in corso";
}

std::string_view FallReason(core::FallTest fall) {
  switch (fall) {
    case core::FallTest::Rod1:
      return "l'asta 1 oltre l'orizzontale";
    case core::FallTest::Track:
      return "il carrello fuori dal binario";
    case core::FallTest::Rod2:
      return "l'asta 2 rivolta in basso";
    case core::FallTest::Ground:
      return "la sfera 2 a terra";
    case core::FallTest::None:
      break;
  }
  return {};
}

core::lab::NoiseSettings SensingConditions::Noise() const {
  core::lab::NoiseSettings n;
  n.positionMetres = positionMetres;
  n.angle1Degrees = angle1Degrees;
  n.angle2Degrees = angle2Degrees;
  n.disturbanceKgp = disturbanceKgp;
  n.seed = seed;
  return n;
}

std::string RunTitle(const RunRecord& record) {
  std::string title(ModeWord(record.mode));
  if (!record.player.empty()) title += " di " + record.player;
  return title;
}

float EndTime(const RunRecord& record) { return record.checks.empty() ? 0 : record.checks.back().t; }

float GamePointsFor(core::RunEnd end, int hundredthsCount) {
  return core::GamePoints(end == core::RunEnd::Stabilised, hundredthsCount);
}

RunRecord RecordOfRun(const core::RunLog& log, Mode mode, std::string_view playerCp437, std::optional<float> points,
                      const DateTime& when) {
  RunRecord record;
  record.version = PALINDRETO_VERSION;
  record.when = when;
  record.mode = mode;
  record.player = pc::Cp437ToUtf8(playerCp437);
  record.model = log.start;
  record.model.stabilisedFlag = 0;
  record.model.hundredthsCount = 0;
  record.model.simulatedTime = 0;
  // In a game the player gives the forces; in the other classic runs the law does.
  record.hasGains = log.start.runMode != core::RunMode::Game;
  if (!record.hasGains) record.model.feedbackGains = {};
  record.end = log.end;
  record.fall = log.fall;
  record.hundredthsCount = log.hundredthsCount;
  record.points = points;
  record.checks = log.checks;
  for (core::CheckEntry& check : record.checks) check.typedKgp = pc::Cp437ToUtf8(check.typedKgp);
  return record;
}

}  // namespace records
