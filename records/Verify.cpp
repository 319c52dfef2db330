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

namespace records {
namespace {

constexpr std::size_t kFieldCharacters = 6;
constexpr std::string_view kDisagrees = "la registrazione non torna";
constexpr std::string_view kCannotCompute = "la registrazione non si può ricalcolare";

std::string AtCheck(int number) { return "controllo " + std::to_string(number) + ": "; }

// A number for a message; a calculation that diverged has none to show.
std::string Shown(float value) { return std::isfinite(value) ? FormatFloat(value) : "un numero fuori misura"; }

Verdict Refused(std::string_view opening, int check, int line, std::string reason) {
  Verdict verdict;
  verdict.firstBadCheck = check;
  verdict.line = line;
  verdict.message = std::string(opening) + ": " + reason;
  verdict.reason = std::move(reason);
  return verdict;
}

Verdict Disagree(int check, std::string what) { return Refused(kDisagrees, check, 0, std::move(what)); }

std::string Summary(core::RunEnd end, core::FallTest fall, int hundredths, const std::optional<float>& points) {
  std::string text = DescribeOutcome(end, fall) + ", " + std::to_string(hundredths) + " centesimi";
  if (points) text += ", " + FormatFloat(*points) + " punti";
  return text;
}

std::string InMode(Mode mode) {
  switch (mode) {
    case Mode::Demo:
      return "in una dimostrazione";
    case Mode::Game:
      return "in una partita";
    case Mode::Lesson:
      return "in una lezione";
    case Mode::Lab:
      break;
  }
  return "nel laboratorio";
}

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

bool HasTypedTexts(const RunRecord& record) {
  return std::any_of(record.checks.begin(), record.checks.end(),
                     [](const core::CheckEntry& check) { return !check.typedKgp.empty(); });
}

// A line of the record that no run of the program can have, and what is wrong with it.
struct Breach {
  int line = 0;
  std::string what;
};

std::vector<Breach> Breaches(const RunRecord& record) {
  std::vector<Breach> found;
  const auto at = [&record](std::string_view key) {
    const auto item = record.lines.items.find(key);
    return item == record.lines.items.end() ? 0 : item->second;
  };
  const auto breach = [&](std::string_view key, std::string what) { found.push_back({at(key), std::move(what)}); };
  // An item left out is missing where the header ends, as the reader names it.
  const auto missing = [&](std::string_view key, const std::string& why) {
    found.push_back({record.lines.columns, "manca la voce \"# " + std::string(key) + "\": " + why});
  };
  const Mode mode = record.mode;
  if (record.points && mode != Mode::Game) breach("punti", "punti " + InMode(mode) + ": solo una partita ha punti");
  switch (mode) {
    case Mode::Game:
      if (record.hasGains) breach("guadagni", "guadagni in una partita, dove le forze le batte il giocatore");
      break;
    case Mode::Demo:
      if (record.hasGains && !SameGains(record.model.feedbackGains, core::Vector6{})) {
        breach("guadagni", "guadagni in una dimostrazione, che non ha legge");
      }
      break;
    case Mode::Lesson:
      if (!record.hasGains) {
        missing("guadagni", "una lezione ha la legge della lezione");
      } else if (!SameGains(record.model.feedbackGains, core::kLessonGains)) {
        breach("guadagni", "i guadagni non sono quelli della lezione (" + GainsText(core::kLessonGains) + ")");
      }
      break;
    case Mode::Lab: {
      const bool typed = HasTypedTexts(record);
      if (!typed && !record.hasGains) missing("guadagni", "senza la legge le sue forze non si possono ricalcolare");
      if (typed && record.lab && !record.lab->LawAsIs()) {
        const char* key = record.lab->forceLimitKgp  ? "limiteForza"
                          : record.lab->roundAsTyped ? "arrotondamento"
                                                     : "ritardo";
        breach(key,
               std::string(key) + " in un allenamento: le forze battute non hanno limite, arrotondamento né ritardo");
      }
      if (typed && record.lab && !record.lab->trackLimit) {
        breach("binario", "binario no in un allenamento: una partita ha sempre il limite del binario");
      }
      break;
    }
  }
  if (mode == Mode::Lab) {
    for (std::size_t i = 0; i < kModelParameters; ++i) {
      const ModelField& field = kModelFields[i];
      const float value = record.model.*field.field;
      if (!(std::isfinite(value) && value > 0)) {
        breach(field.key, std::string(field.key) + " è " + Shown(value) +
                              ": nel laboratorio ogni parametro del modello è un numero positivo");
      }
    }
    if (record.design) {
      const core::SimulationRecord& design = *record.design;
      if (design.gravity != record.model.gravity) {
        breach("progetto", "la gravità del progetto è " + Shown(design.gravity) + ", quella del pendolo " +
                               FormatFloat(record.model.gravity) + ": i fattori cambiano masse e lunghezze");
      }
      for (std::size_t i = 1; i < kModelParameters; ++i) {
        const float value = design.*kModelFields[i].field;
        if (!(std::isfinite(value) && value > 0)) {
          breach("progetto", std::string("progetto: ") + kModelFields[i].key + " è " + Shown(value) +
                                 ", ma ogni parametro del modello è un numero positivo");
        }
      }
    }
  } else {
    // Every game, demonstration and lesson has the program's own model and start.
    const core::SimulationRecord own = core::lab::ModelRecordOf(core::lab::LabRunOptions{});
    for (const ModelField& field : kModelFields) {
      const float value = record.model.*field.field;
      if (value != own.*field.field) {
        breach(field.key, std::string(field.key) + " è " + Shown(value) + ", ma " + InMode(mode) + " è sempre " +
                              FormatFloat(own.*field.field));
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
  const std::string where = first.line > 0 ? "riga " + std::to_string(first.line) + ": " : "";
  return Refused(kDisagrees, 0, first.line, where + first.what);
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
    asked_ = options_;
    asked_.roundAsTyped = false;
    const char* words[] = {std::isfinite(options_.forceLimitKgp) ? "limitata" : nullptr,
                           options_.roundAsTyped ? "arrotondata" : nullptr,
                           options_.delayOneCheck ? "in ritardo" : nullptr};
    for (const char* word : words) {
      if (word != nullptr) lawWords_ += std::string(", ") + word;
    }
  }

  // The force after the check entry, at state x (at the time limit the one asked for, never
  // applied); nothing, with what is wrong in *wrong, when the record's is not it.
  std::optional<float> After(const core::CheckEntry& entry, const core::State& x, bool timeLimit, std::string* wrong) {
    const std::string& text = entry.typedKgp;
    if (typed_) {
      if (text.empty()) {
        *wrong = "una forza senza il testo battuto, in un allenamento";
        return std::nullopt;
      }
      if (!IsTypeableForce(text)) {
        *wrong = "il testo \"" + text + "\" non si può battere nel campo della forza";
        return std::nullopt;
      }
      const float u = core::KilogramsForceToNewtons(pc::TextToNumber(text));
      if (u != entry.forceN) {
        *wrong = "il testo \"" + text + "\" dà una forza di " + FormatFloat(u) + " N, nel file " +
                 FormatFloat(entry.forceN) + " N";
        return std::nullopt;
      }
      return u;
    }
    if (!text.empty()) {
      *wrong = "il testo \"" + text + "\" " +
               (mode_ == Mode::Demo ? "in una dimostrazione, dove nessuno batte la forza"
                                    : InMode(mode_) + ", dove la forza la dà la legge");
      return std::nullopt;
    }
    if (mode_ == Mode::Demo) {
      if (entry.forceN != 0) {
        *wrong = "una forza di " + FormatFloat(entry.forceN) + " N in una dimostrazione, che non ne ha";
        return std::nullopt;
      }
      return 0.0f;
    }
    const float law = core::ControlLaw(gains_, x);
    float u = law;
    if (mode_ == Mode::Lab) {
      const float applied = applied_.Next(law);
      // At the time limit the record has the law's force within the limit, asked for and never applied.
      u = timeLimit ? core::lab::ShapeForce(asked_, law) : applied;
    }
    if (u != entry.forceN) {
      *wrong = "la legge" + lawWords_ + (lawWords_.empty() ? "" : ",") + " dà una forza di " + Shown(u) +
               " N, nel file " + FormatFloat(entry.forceN) + " N";
      return std::nullopt;
    }
    return u;
  }

 private:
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
  core::lab::LabRunOptions options_;  // how the laboratory's options shape the law's force
  core::lab::LabRunOptions asked_;    // the same without the rounding: the force asked for
  core::lab::AppliedForce<float> applied_;
  std::string lawWords_;  // ", limitata, arrotondata, in ritardo" as the options say
};

// The measurements and the estimate of a check as the record has them and as the seed and the
// observer give them; false with what differs first.
bool SensedAsComputed(const core::CheckEntry& entry, const core::lab::Reading& reading, const core::State& estimate,
                      std::string* wrong) {
  if (!entry.observed) {
    *wrong = "mancano le misure e la stima dell'osservatore";
    return false;
  }
  constexpr int kMeasured[3] = {1, 3, 5};
  for (std::size_t j = 0; j < 3; ++j) {
    if (entry.measured[j] != reading.y[j]) {
      *wrong = "la misura di x" + std::to_string(kMeasured[j]) + " è " + FormatFloat(entry.measured[j]) +
               " nel file, il seme dà " + Shown(reading.y[j]);
      return false;
    }
  }
  for (std::size_t k = 1; k <= 6; ++k) {
    if (entry.estimate[k] != estimate[k]) {
      *wrong = "la stima di x" + std::to_string(k) + " è " + FormatFloat(entry.estimate[k]) +
               " nel file, l'osservatore dà " + Shown(estimate[k]);
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsTypeableForce(std::string_view text) {
  if (text.empty() || text.size() > kFieldCharacters) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || c == '.' || (c == '-' && i == 0))) return false;
  }
  return true;
}

Verdict VerifyRecord(const RunRecord& record) {
  if (auto refused = RefusedByItsLines(record)) return *refused;
  // The full model is the laboratory's, in double: the game's core cannot compute it again.
  if (record.lab && record.lab->fullModel) {
    Verdict verdict = Refused(kCannotCompute, 0, 0, "è del modello completo, non di quello del gioco");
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
    if (record.sensing->observer) observer.emplace(record.design.value_or(model), record.sensing->observer->gains);
  }
  float lastApplied = 0;  // N, the force applied over the step before the check
  core::RunState run = core::StartRun(model);
  core::RunEnd end = core::RunEnd::None;
  std::size_t i = 0;
  for (;; ++i) {
    const core::RunEnd check = core::Check(model, run, trackLimit);
    if (i >= record.checks.size()) {
      return Disagree(static_cast<int>(i) + 1,
                      "il file finisce al controllo " + std::to_string(i) + ", ma la corsa va avanti");
    }
    const core::CheckEntry& entry = record.checks[i];
    const int number = entry.number;
    if (entry.t != run.t) {
      return Disagree(number, AtCheck(number) + "t è " + FormatFloat(entry.t) + " s nel file, il calcolo dà " +
                                  Shown(run.t) + " s");
    }
    for (int k = 1; k <= 6; ++k) {
      if (entry.x[k] != run.x[k]) {
        return Disagree(number, AtCheck(number) + "x" + std::to_string(k) + " è " + FormatFloat(entry.x[k]) +
                                    " nel file, il calcolo dà " + Shown(run.x[k]));
      }
    }
    if (check != core::RunEnd::None) {
      end = check;
      break;
    }
    if (!entry.hasForce) {
      return Disagree(number, AtCheck(number) + "il file chiude qui la corsa, che invece va avanti");
    }
    const bool timeLimit = run.t - core::kTimeLimitSeconds >= 0;
    std::string wrong;
    core::State seen = run.x;  // what the law sees
    float disturbance = 0;
    if (sensors) {
      const core::lab::Reading reading = sensors->Read(run.x[1], run.x[3], run.x[5]);
      if (observer) {
        seen = observer->Update(reading.y, lastApplied);
        if (!SensedAsComputed(entry, reading, seen, &wrong)) return Disagree(number, AtCheck(number) + wrong);
      } else if (entry.observed) {
        return Disagree(number, AtCheck(number) + "una stima in una corsa senza osservatore");
      }
      disturbance = reading.disturbanceN;
      if (entry.disturbanceN != disturbance) {
        return Disagree(number, AtCheck(number) + "il disturbo è " + FormatFloat(entry.disturbanceN) +
                                    " N nel file, il seme dà " + Shown(disturbance) + " N");
      }
    }
    const std::optional<float> u = forces.After(entry, seen, timeLimit, &wrong);
    if (!u) return Disagree(number, AtCheck(number) + wrong);
    lastApplied = *u;
    if (core::Advance(model, run, *u + disturbance) == core::RunEnd::TimeLimit) {
      end = core::RunEnd::TimeLimit;
      break;
    }
  }
  const int lastNumber = static_cast<int>(i) + 1;
  if (i + 1 != record.checks.size()) {
    return Disagree(lastNumber, AtCheck(lastNumber) + "la corsa finisce qui (" + DescribeOutcome(end, run.fall) +
                                    "), ma il file ha altri controlli");
  }
  const core::FallTest fall = end == core::RunEnd::Fallen ? run.fall : core::FallTest::None;
  const std::optional<float> points =
      record.mode == Mode::Game ? std::optional<float>(GamePointsFor(end, run.hundredthsCount)) : std::nullopt;
  const core::FallTest claimedFall = record.end == core::RunEnd::Fallen ? record.fall : core::FallTest::None;
  if (end != record.end || fall != claimedFall || run.hundredthsCount != record.hundredthsCount ||
      (points.has_value() && (!record.points || *record.points != *points))) {
    return Disagree(0, "il file dice " + Summary(record.end, claimedFall, record.hundredthsCount, record.points) +
                           ", il calcolo dà " + Summary(end, fall, run.hundredthsCount, points));
  }
  Verdict verdict;
  verdict.agrees = true;
  verdict.reason = Summary(end, fall, run.hundredthsCount, points);
  verdict.message = "la registrazione torna: " + verdict.reason;
  return verdict;
}

}  // namespace records
