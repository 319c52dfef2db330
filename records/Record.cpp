// Modes by their words, and a finished run's log made into a record.
#include "records/Record.h"

#include "core/Run.h"
#include "platform/Cp437.h"
#include "texts/Texts.h"

namespace records {
namespace {

// Ties modes, laboratory run kinds and run ends to words, and turns a finished run's log into a
// RunRecord. Two sorts of text are kept apart here. ModeWord and LabRunWord give fixed words that
// are also parsed back, so each inverse searches with the same table or function, while
// DescribeOutcome, FallReason and RunTitle take theirs from the texts module for display.
// RecordOfRun copies the log, clears the progress counters from the model and converts the game's
// text to UTF-8.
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
  // The table has a row for each of the four modes, so this answers only a value outside the enum.
  return "partita";
}

std::string_view LabRunWord(LabRunKind kind) { return kind == LabRunKind::Training ? "allenamento" : "prova"; }

// Comparing with LabRunWord's own answers keeps the two directions in step. A new kind must be
// added to this list as well, or its word would not be read back.
std::optional<LabRunKind> LabRunFromWord(std::string_view word) {
  for (const LabRunKind kind : {LabRunKind::Trial, LabRunKind::Training}) {
    if (LabRunWord(kind) == word) return kind;
  }
  return std::nullopt;
}

std::optional<Mode> ModeFromWord(std::string_view word) {
  for (const ModeName& name : kModeNames) {
    if (name.word == word) return name.mode;
  }
  return std::nullopt;
}

// The reader uses this to fill model.runMode, which it derives from the mode instead of reading
// it.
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
      return texts::String(texts::Msg::RecordsStabilised);
    case core::RunEnd::TimeLimit:
      return texts::String(texts::Msg::RecordsTimeLimit);
    case core::RunEnd::Fallen:
      // A fall without a known test gets the plain sentence, since FallReason would give an empty
      // reason to put into the longer one.
      return fall == core::FallTest::None ? texts::String(texts::Msg::RecordsFallen)
                                          : texts::Format(texts::Msg::RecordsFallenBecause, {FallReason(fall)});
    case core::RunEnd::None:
      break;
  }
  return texts::String(texts::Msg::RecordsGoingOn);
}

std::string_view FallReason(core::FallTest fall) {
  switch (fall) {
    case core::FallTest::Rod1:
      return texts::Text(texts::Msg::RecordsFallRod1);
    case core::FallTest::Track:
      return texts::Text(texts::Msg::RecordsFallTrack);
    case core::FallTest::Rod2:
      return texts::Text(texts::Msg::RecordsFallRod2);
    case core::FallTest::Ground:
      return texts::Text(texts::Msg::RecordsFallGround);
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
  // The mode's name in the player's language; the record's file keeps its own word for it.
  texts::Msg name = texts::Msg::RecordsModeGame;
  switch (record.mode) {
    case Mode::Demo:
      name = texts::Msg::RecordsModeDemo;
      break;
    case Mode::Lesson:
      name = texts::Msg::RecordsModeLesson;
      break;
    case Mode::Lab:
      name = texts::Msg::RecordsModeLab;
      break;
    case Mode::Game:
      break;
  }
  // Without a player the title is the mode's name alone, so no joining word is left hanging.
  if (record.player.empty()) return texts::String(name);
  return texts::Format(texts::Msg::RecordsTitleOf, {texts::Text(name), record.player});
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
  // These three tell how far a run has got, not how it started. The result stays in record.end and
  // record.hundredthsCount, so the model keeps just parameters and start values.
  record.model.stabilisedFlag = 0;
  record.model.hundredthsCount = 0;
  record.model.simulatedTime = 0;
  // In a game the player gives the forces; in the other classic runs the law does.
  record.hasGains = log.start.runMode != core::RunMode::Game;
  // Gains that gave no force are zeroed, so hasGains and the model tell the same story.
  if (!record.hasGains) record.model.feedbackGains = {};
  record.end = log.end;
  record.fall = log.fall;
  record.hundredthsCount = log.hundredthsCount;
  record.points = points;
  record.checks = log.checks;
  // Only the record's copy is converted; the log keeps its code page 437 text.
  for (core::CheckEntry& check : record.checks) check.typedKgp = pc::Cp437ToUtf8(check.typedKgp);
  // The fields lab, sensing and design are still empty here, so FormatRecord writes no laboratory
  // items unless they are set afterwards.
  return record;
}

}  // namespace records
