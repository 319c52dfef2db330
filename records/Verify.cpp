// The record's lines held to what the program writes, then its run made again check by check
// and compared with what the record says.
#include "records/Verify.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/LabRun.h"
#include "core/Run.h"
#include "core/Sensing.h"
#include "platform/NumberFormat.h"
#include "records/RecordFile.h"
#include "texts/Texts.h"

namespace records {
namespace {

// The longest text IsTypeableForce lets through: "-12.50" has six characters and passes, "-12.505"
// has seven and does not.
constexpr std::size_t kFieldCharacters = 6;

std::string AtCheck(int number) { return texts::Format(texts::Msg::VerifyAtCheck, {std::to_string(number)}); }

// A number for a message; a calculation that diverged has none to show.
std::string Shown(float value) {
  return std::isfinite(value) ? FormatFloat(value) : texts::String(texts::Msg::VerifyNoNumber);
}

// Every failed verification is built here. The verdict keeps its default agrees = false, so a
// caller only has to say where the trouble is: a check, a line, or 0 for neither.
Verdict Refused(texts::Msg opening, int check, int line, std::string reason) {
  Verdict verdict;
  verdict.firstBadCheck = check;
  verdict.line = line;
  verdict.message = texts::Format(texts::Msg::VerifyRefused, {texts::Text(opening), reason});
  // Moved only once the message has been made from it; the other way round the message would lose
  // its reason.
  verdict.reason = std::move(reason);
  return verdict;
}

// A disagreement found while the run is computed again belongs to a check, so the line stays 0.
// Check 0 is passed when only the end of the run differs.
Verdict Disagree(int check, std::string what) {
  return Refused(texts::Msg::VerifyDisagrees, check, 0, std::move(what));
}

// Both sides of the last comparison go through this function, so what the file says and what was
// computed are worded alike. Without points the shorter text is used.
std::string Summary(core::RunEnd end, core::FallTest fall, int hundredths, const std::optional<float>& points) {
  if (points) {
    return texts::Format(texts::Msg::VerifySummaryPoints,
                         {DescribeOutcome(end, fall), std::to_string(hundredths), FormatFloat(*points)});
  }
  return texts::Format(texts::Msg::VerifySummary, {DescribeOutcome(end, fall), std::to_string(hundredths)});
}

std::string InMode(Mode mode) {
  switch (mode) {
    case Mode::Demo:
      return texts::String(texts::Msg::VerifyInDemo);
    case Mode::Game:
      return texts::String(texts::Msg::VerifyInGame);
    case Mode::Lesson:
      return texts::String(texts::Msg::VerifyInLesson);
    case Mode::Lab:
      break;
  }
  // Reached by the laboratory's break. Standing outside the switch, it gives every path a return
  // value while the switch names each mode without a default.
  return texts::String(texts::Msg::VerifyInLab);
}

// The gains are compared exactly, at indices 1 to 6, with no tolerance. A gain that is not a
// number differs even from itself, so it never counts as the same.
bool SameGains(const core::Vector6& a, const core::Vector6& b) {
  for (std::size_t i = 1; i <= 6; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

std::string GainsText(const core::Vector6& gains) {
  std::string text;
  for (std::size_t i = 1; i <= 6; ++i) text += (i > 1 ? ", " : "") + FormatFloat(gains[i]);
  return text;
}

// One text is enough to make a laboratory run count as typed. Forces then asks for a text at every
// check that has a force, so a record with texts at some checks only is refused at the first empty
// one.
bool HasTypedTexts(const RunRecord& record) {
  return std::any_of(record.checks.begin(), record.checks.end(),
                     [](const core::CheckEntry& check) { return !check.typedKgp.empty(); });
}

// A line of the record that no run of the program can have, and what is wrong with it.
struct Breach {
  int line = 0;
  std::string what;
};

// Gathers all the breaches in the order of the tests, which is not the file's order;
// RefusedByItsLines then picks the one to report. An empty result lets the run be computed.
std::vector<Breach> Breaches(const RunRecord& record) {
  std::vector<Breach> found;
  // The line where an item stands, or 0 when the record has no line for it; the message then names
  // no line.
  const auto at = [&record](std::string_view key) {
    const auto item = record.lines.items.find(key);
    return item == record.lines.items.end() ? 0 : item->second;
  };
  const auto breach = [&](std::string_view key, std::string what) { found.push_back({at(key), std::move(what)}); };
  // An item left out is missing where the header ends, as the reader names it.
  const auto missing = [&](std::string_view key, const std::string& why) {
    found.push_back({record.lines.columns, texts::Format(texts::Msg::VerifyMissingItem, {key, why})});
  };
  const Mode mode = record.mode;
  // Only points that should not be there are caught here. A game without its points passes, and is
  // refused after the run has been computed.
  if (record.points && mode != Mode::Game)
    breach("punti", texts::Format(texts::Msg::VerifyPointsNotGame, {InMode(mode)}));
  switch (mode) {
    case Mode::Game:
      if (record.hasGains) breach("guadagni", texts::String(texts::Msg::VerifyGainsInGame));
      break;
    case Mode::Demo:
      // A demonstration may carry a gains line if it equals an empty Vector6, while a game may
      // carry none at all.
      if (record.hasGains && !SameGains(record.model.feedbackGains, core::Vector6{})) {
        breach("guadagni", texts::String(texts::Msg::VerifyGainsInDemo));
      }
      break;
    case Mode::Lesson:
      if (!record.hasGains) {
        missing("guadagni", texts::String(texts::Msg::VerifyLessonLaw));
      } else if (!SameGains(record.model.feedbackGains, core::kLessonGains)) {
        breach("guadagni", texts::Format(texts::Msg::VerifyNotLessonGains, {GainsText(core::kLessonGains)}));
      }
      break;
    case Mode::Lab: {
      const bool typed = HasTypedTexts(record);
      // Without texts the law is the only source of forces, so its gains must be there.
      if (!typed && !record.hasGains) missing("guadagni", texts::String(texts::Msg::VerifyNoLaw));
      if (typed && record.lab && !record.lab->LawAsIs()) {
        // One key is named even when several options shape the force: the limit comes before the
        // rounding, the rounding before the delay. A run both rounded and delayed is reported at
        // "arrotondamento".
        const char* key = record.lab->forceLimitKgp  ? "limiteForza"
                          : record.lab->roundAsTyped ? "arrotondamento"
                                                     : "ritardo";
        breach(key, texts::Format(texts::Msg::VerifyShapedTraining, {key}));
      }
      if (typed && record.lab && !record.lab->trackLimit) {
        breach("binario", texts::String(texts::Msg::VerifyTrainingTrack));
      }
      if (record.lab && record.lab->kind == LabRunKind::Training && !typed) {
        breach("corsa", texts::String(texts::Msg::VerifyTrainingWithoutTexts));
      }
      if (record.lab && record.lab->kind == LabRunKind::Trial && typed) {
        breach("corsa", texts::String(texts::Msg::VerifyTrialWithTexts));
      }
      break;
    }
  }
  if (mode == Mode::Lab) {
    for (std::size_t i = 0; i < kModelParameters; ++i) {
      const ModelField& field = kModelFields[i];
      const float value = record.model.*field.field;
      // Written as the negation of what is allowed, so that a value that is not a number is
      // refused along with zero, negative and infinite ones.
      if (!(std::isfinite(value) && value > 0)) {
        breach(field.key, texts::Format(texts::Msg::VerifyLabParameter, {field.key, Shown(value)}));
      }
    }
    if (record.design) {
      const core::SimulationRecord& design = *record.design;
      if (design.gravity != record.model.gravity) {
        breach("progetto", texts::Format(texts::Msg::VerifyDesignGravity,
                                         {Shown(design.gravity), FormatFloat(record.model.gravity)}));
      }
      // Starts from 1 because the design's gravity has its own test above: it must equal the
      // model's, not merely be positive.
      for (std::size_t i = 1; i < kModelParameters; ++i) {
        const float value = design.*kModelFields[i].field;
        if (!(std::isfinite(value) && value > 0)) {
          breach("progetto", texts::Format(texts::Msg::VerifyDesignParameter, {kModelFields[i].key, Shown(value)}));
        }
      }
    }
  } else {
    // Every game, demonstration and lesson has the program's own model and start.
    const core::SimulationRecord own = core::lab::ModelRecordOf(core::lab::LabRunOptions{});
    // The comparison is exact: the slightest change in a parameter would make a different run, and
    // the checks could no longer be held to the program's own.
    for (const ModelField& field : kModelFields) {
      const float value = record.model.*field.field;
      if (value != own.*field.field) {
        breach(field.key, texts::Format(texts::Msg::VerifyOwnModel,
                                        {field.key, Shown(value), InMode(mode), FormatFloat(own.*field.field)}));
      }
    }
  }
  return found;
}

// The first line, in the file's order, that no run of the program can have.
std::optional<Verdict> RefusedByItsLines(const RunRecord& record) {
  const std::vector<Breach> breaches = Breaches(record);
  if (breaches.empty()) return std::nullopt;
  const Breach& first = *std::min_element(breaches.begin(), breaches.end(),
                                          [](const Breach& a, const Breach& b) { return a.line < b.line; });
  const std::string where = first.line > 0 ? texts::Format(texts::Msg::VerifyAtLine, {std::to_string(first.line)}) : "";
  return Refused(texts::Msg::VerifyDisagrees, 0, first.line, where + first.what);
}

// The forces of a run as its mode gives them, check by check, held against the record's.
class Forces {
 public:
  explicit Forces(const RunRecord& record)
      : mode_(record.mode),
        typed_(record.mode == Mode::Game || (record.mode == Mode::Lab && HasTypedTexts(record))),
        gains_(record.mode == Mode::Lesson ? core::kLessonGains : record.model.feedbackGains),
        options_(OptionsOf(record)),
        applied_(options_) {
    // Copied after the options have been read from the record, so the limit stays and only the
    // rounding is taken away.
    asked_ = options_;
    asked_.roundAsTyped = false;
    const std::optional<texts::Msg> words[] = {
        std::isfinite(options_.forceLimitKgp) ? std::optional(texts::Msg::VerifyLawLimited) : std::nullopt,
        options_.roundAsTyped ? std::optional(texts::Msg::VerifyLawRounded) : std::nullopt,
        options_.delayOneCheck ? std::optional(texts::Msg::VerifyLawDelayed) : std::nullopt};
    for (const auto& word : words) {
      if (word) lawWords_ += ", " + texts::String(*word);
    }
  }

  // The force after the check entry, at state x (at the time limit the one asked for, never
  // applied); nothing, with what is wrong in *wrong, when the record's is not it.
  std::optional<float> After(const core::CheckEntry& entry, const core::State& x, bool timeLimit, std::string* wrong) {
    // After must be called once for each check, from the first on, because applied_ is carried
    // from one check to the next. What the mode allows is tested before the force itself, so a
    // text where none belongs is reported as such and not as a wrong force.
    const std::string& text = entry.typedKgp;
    if (typed_) {
      if (text.empty()) {
        *wrong = texts::String(texts::Msg::VerifyNoTypedText);
        return std::nullopt;
      }
      // Tested before the conversion, so that only texts the field could hold are turned into
      // numbers.
      if (!IsTypeableForce(text)) {
        *wrong = texts::Format(texts::Msg::VerifyNotTypeable, {text});
        return std::nullopt;
      }
      const float u = core::KilogramsForceToNewtons(pc::TextToNumber(text));
      // The text is in kgp and the record's force in newtons. The text is converted first and must
      // then give exactly the recorded float.
      if (u != entry.forceN) {
        *wrong = texts::Format(texts::Msg::VerifyTextForce, {text, FormatFloat(u), FormatFloat(entry.forceN)});
        return std::nullopt;
      }
      return u;
    }
    if (!text.empty()) {
      *wrong = mode_ == Mode::Demo ? texts::Format(texts::Msg::VerifyTextInDemo, {text})
                                   : texts::Format(texts::Msg::VerifyTextWithLaw, {text, InMode(mode_)});
      return std::nullopt;
    }
    if (mode_ == Mode::Demo) {
      if (entry.forceN != 0) {
        *wrong = texts::Format(texts::Msg::VerifyForceInDemo, {FormatFloat(entry.forceN)});
        return std::nullopt;
      }
      return 0.0f;
    }
    // In a lesson the law's force is used as it is; only a laboratory run shapes it with its
    // options.
    const float law = core::ControlLaw(gains_, x);
    float u = law;
    if (mode_ == Mode::Lab) {
      const float applied = applied_.Next(law);
      // At the time limit the record has the law's force within the limit, asked for and never applied.
      u = timeLimit ? core::lab::ShapeForce(asked_, law) : applied;
    }
    // A law that has diverged to no number differs from any recorded force, so it is refused here
    // and never reaches the next step.
    if (u != entry.forceN) {
      *wrong = texts::Format(texts::Msg::VerifyLawForce, {lawWords_.empty() ? std::string() : lawWords_ + ",", Shown(u),
                                                          FormatFloat(entry.forceN)});
      return std::nullopt;
    }
    return u;
  }

 private:
  // Runs while the members are still being initialised, so it works from the record alone. Outside
  // the laboratory, or without laboratory data, the default options stand.
  static core::lab::LabRunOptions OptionsOf(const RunRecord& record) {
    core::lab::LabRunOptions options;
    if (record.mode == Mode::Lab && record.lab) {
      if (record.lab->forceLimitKgp) options.forceLimitKgp = *record.lab->forceLimitKgp;
      options.roundAsTyped = record.lab->roundAsTyped;
      options.delayOneCheck = record.lab->delayOneCheck;
    }
    return options;
  }

  Mode mode_;
  bool typed_;  // the texts typed give the forces: a game, the laboratory's training
  core::Vector6 gains_;
  // Must stay declared before applied_, which is built from it: members are initialised in the
  // order of their declaration.
  core::lab::LabRunOptions options_;  // how the laboratory's options shape the law's force
  core::lab::LabRunOptions asked_;    // the same without the rounding: the force asked for
  core::lab::AppliedForce<float> applied_;
  std::string lawWords_;  // ", limitata, arrotondata, in ritardo" as the options say, in the language
};

// The measurements and the estimate of a check as the record has them and as the seed and the
// observer give them; false with what differs first.
bool SensedAsComputed(const core::CheckEntry& entry, const core::lab::Reading& reading, const core::State& estimate,
                      std::string* wrong) {
  if (!entry.observed) {
    *wrong = texts::String(texts::Msg::VerifyNoEstimate);
    return false;
  }
  // The three readings are the state's components 1, 3 and 5, and a message gives the component's
  // number: a difference at j = 1 is reported as 3.
  constexpr int kMeasured[3] = {1, 3, 5};
  for (std::size_t j = 0; j < 3; ++j) {
    if (entry.measured[j] != reading.y[j]) {
      *wrong = texts::Format(texts::Msg::VerifyMeasurement,
                             {std::to_string(kMeasured[j]), FormatFloat(entry.measured[j]), Shown(reading.y[j])});
      return false;
    }
  }
  // The estimate comes after the measurements it is computed from, so a wrong measurement is named
  // before its effects.
  for (std::size_t k = 1; k <= 6; ++k) {
    if (entry.estimate[k] != estimate[k]) {
      *wrong = texts::Format(texts::Msg::VerifyEstimate,
                             {std::to_string(k), FormatFloat(entry.estimate[k]), Shown(estimate[k])});
      return false;
    }
  }
  return true;
}

}  // namespace

// Only the characters are tested, not whether they make a number: "1.2.3" and "-" pass, while
// "1-2", "+5" and an empty text do not.
bool IsTypeableForce(std::string_view text) {
  if (text.empty() || text.size() > kFieldCharacters) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || c == '.' || (c == '-' && i == 0))) return false;
  }
  return true;
}

// Each turn of the loop holds one recorded check to the computed run: time, state, readings,
// force. Only then does it advance the run by that force, so the first difference is reported
// before it can spread. The end, the hundredths and the points are compared after the loop.
Verdict VerifyRecord(const RunRecord& record) {
  if (auto refused = RefusedByItsLines(record)) return *refused;
  // The full model is the laboratory's, in double: the game's core cannot compute it again.
  if (record.lab && record.lab->fullModel) {
    // Neither agreement nor a fault in the run: computed = false tells the two apart. A bad line
    // is still reported first, since the lines have already been tested.
    Verdict verdict = Refused(texts::Msg::VerifyCannotCompute, 0, 0, texts::String(texts::Msg::VerifyFullModel));
    verdict.computed = false;
    return verdict;
  }
  core::SimulationRecord model = record.model;
  model.runMode = RunModeOf(record.mode);
  const bool isGame = model.runMode == core::RunMode::Game;
  // A laboratory run may have been made without the track's limit.
  const bool trackLimit = isGame && (!record.lab || record.lab->trackLimit);
  Forces forces(record);
  // The sensors draw again from the record's seed, and the observer holds the design's model.
  std::optional<core::lab::Sensors> sensors;
  std::optional<core::lab::StateObserver> observer;
  if (record.sensing) {
    sensors.emplace(record.sensing->Noise());
    // A record without a design of its own gives the observer the model of the run. There is an
    // observer only where there are sensors to feed it.
    if (record.sensing->observer) observer.emplace(record.design.value_or(model), record.sensing->observer->gains);
  }
  // Zero at the first check, which has no step before it.
  float lastApplied = 0;  // N, the force applied over the step before the check
  core::RunState run = core::StartRun(model);
  core::RunEnd end = core::RunEnd::None;
  std::size_t i = 0;
  for (;; ++i) {
    // The result is held until this entry's time and state have been compared, so the check that
    // ends the run is verified like the others.
    const core::RunEnd check = core::Check(model, run, trackLimit);
    // The file has run out while the run goes on. With 40 checks stored, i = 40 is reported as
    // check 41; a record with no checks is reported at check 1.
    if (i >= record.checks.size()) {
      return Disagree(static_cast<int>(i) + 1, texts::Format(texts::Msg::VerifyFileEnds, {std::to_string(i)}));
    }
    const core::CheckEntry& entry = record.checks[i];
    const int number = entry.number;
    if (entry.t != run.t) {
      return Disagree(number,
                      AtCheck(number) + texts::Format(texts::Msg::VerifyTime, {FormatFloat(entry.t), Shown(run.t)}));
    }
    for (int k = 1; k <= 6; ++k) {
      if (entry.x[k] != run.x[k]) {
        return Disagree(number,
                        AtCheck(number) + texts::Format(texts::Msg::VerifyState,
                                                        {std::to_string(k), FormatFloat(entry.x[k]), Shown(run.x[k])}));
      }
    }
    // The run is over at this check, so no force is asked of its entry.
    if (check != core::RunEnd::None) {
      end = check;
      break;
    }
    if (!entry.hasForce) {
      return Disagree(number, AtCheck(number) + texts::String(texts::Msg::VerifyClosesEarly));
    }
    // Taken before Advance, from the time of this check, because After needs to know whether the
    // force will be applied.
    const bool timeLimit = run.t - core::kTimeLimitSeconds >= 0;
    std::string wrong;
    // Without an observer the law works on the true state, even when there are sensors.
    core::State seen = run.x;  // what the law sees
    float disturbance = 0;
    if (sensors) {
      // Read at every check that goes on, with or without an observer: the draws follow one
      // another from the seed, so a skipped reading would shift all the later ones.
      const core::lab::Reading reading = sensors->Read(run.x[1], run.x[3], run.x[5]);
      if (observer) {
        seen = observer->Update(reading.y, lastApplied);
        if (!SensedAsComputed(entry, reading, seen, &wrong)) return Disagree(number, AtCheck(number) + wrong);
      } else if (entry.observed) {
        return Disagree(number, AtCheck(number) + texts::String(texts::Msg::VerifyEstimateWithoutObserver));
      }
      disturbance = reading.disturbanceN;
      if (entry.disturbanceN != disturbance) {
        return Disagree(number, AtCheck(number) + texts::Format(texts::Msg::VerifyDisturbance,
                                                                {FormatFloat(entry.disturbanceN), Shown(disturbance)}));
      }
    }
    const std::optional<float> u = forces.After(entry, seen, timeLimit, &wrong);
    if (!u) return Disagree(number, AtCheck(number) + wrong);
    // The disturbance is left out: the observer is told of the control force alone, while the cart
    // gets both. With 10 N from the law and 0.5 N of disturbance, Advance takes 10.5 and the next
    // Update takes 10.
    lastApplied = *u;
    // Only the time limit ends the run here; any other end is found by Check at the next turn.
    if (core::Advance(model, run, *u + disturbance) == core::RunEnd::TimeLimit) {
      end = core::RunEnd::TimeLimit;
      break;
    }
  }
  // Both breaks leave i at the last check, before the increment: i = 59 means 60 checks, and the
  // record must hold exactly as many. Too few have been caught in the loop, so a difference here
  // means entries left over.
  const int lastNumber = static_cast<int>(i) + 1;
  if (i + 1 != record.checks.size()) {
    return Disagree(lastNumber, AtCheck(lastNumber) +
                                    texts::Format(texts::Msg::VerifyRunEndsHere, {DescribeOutcome(end, run.fall)}));
  }
  // The kind of fall counts only when the run ended in one. It is cleared on both sides otherwise,
  // so a leftover value cannot cause a disagreement.
  const core::FallTest fall = end == core::RunEnd::Fallen ? run.fall : core::FallTest::None;
  const std::optional<float> points =
      record.mode == Mode::Game ? std::optional<float>(GamePointsFor(end, run.hundredthsCount)) : std::nullopt;
  const core::FallTest claimedFall = record.end == core::RunEnd::Fallen ? record.fall : core::FallTest::None;
  // Points are compared only when the computed run has them, that is in a game; in other modes a
  // record with points has been refused by its lines.
  if (end != record.end || fall != claimedFall || run.hundredthsCount != record.hundredthsCount ||
      (points.has_value() && (!record.points || *record.points != *points))) {
    return Disagree(0, texts::Format(texts::Msg::VerifyFileSays,
                                     {Summary(record.end, claimedFall, record.hundredthsCount, record.points),
                                      Summary(end, fall, run.hundredthsCount, points)}));
  }
  Verdict verdict;
  verdict.agrees = true;
  // Here the reason is the computed summary, which has just been found equal to the record's.
  verdict.reason = Summary(end, fall, run.hundredthsCount, points);
  verdict.message = texts::Format(texts::Msg::VerifyAgrees, {verdict.reason});
  return verdict;
}

}  // namespace records
