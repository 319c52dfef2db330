// The run made again check by check and compared with what the record says.
#include "records/Verify.h"

#include <cmath>
#include <optional>

#include "core/Run.h"
#include "platform/NumberFormat.h"
#include "records/RecordFile.h"

namespace records {
namespace {

constexpr std::size_t kFieldCharacters = 6;

std::string AtCheck(int number) { return "controllo " + std::to_string(number) + ": "; }

Verdict Disagree(int check, const std::string& what) {
  return Verdict{false, check, "la registrazione non torna: " + what};
}

std::string Summary(core::RunEnd end, core::FallTest fall, int hundredths, const std::optional<float>& points) {
  std::string text = DescribeOutcome(end, fall) + ", " + std::to_string(hundredths) + " centesimi";
  if (points) text += ", " + FormatFloat(*points) + " punti";
  return text;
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
  // The full model is the laboratory's, in double: the game's core cannot compute it again.
  if (record.lab && record.lab->fullModel) {
    return Verdict{false, 0,
                   "la registrazione non si può ricalcolare: è del modello completo, non di quello del gioco"};
  }
  core::SimulationRecord model = record.model;
  model.runMode = RunModeOf(record.mode);
  if (!record.hasGains) model.feedbackGains = {};
  const bool isGame = model.runMode == core::RunMode::Game;
  // A laboratory run may have been made without the track's limit.
  const bool trackLimit = isGame && (!record.lab || record.lab->trackLimit);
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
                                  FormatFloat(run.t) + " s");
    }
    for (int k = 1; k <= 6; ++k) {
      if (entry.x[k] != run.x[k]) {
        return Disagree(number, AtCheck(number) + "x" + std::to_string(k) + " è " + FormatFloat(entry.x[k]) +
                                    " nel file, il calcolo dà " + FormatFloat(run.x[k]));
      }
    }
    if (check != core::RunEnd::None) {
      end = check;
      break;
    }
    if (!entry.hasForce) {
      return Disagree(number, AtCheck(number) + "il file chiude qui la corsa, che invece va avanti");
    }
    float u = entry.forceN;
    // In the laboratory a player may type the forces beside a law's advice, and a law's force
    // may reach the cart limited, rounded or one check late: then the states are computed from
    // the forces recorded, which must keep within the limit.
    const bool typedInLab = record.mode == Mode::Lab && !entry.typedKgp.empty();
    const bool lawAsIs = !record.lab || record.lab->LawAsIs();
    if (record.mode == Mode::Game || typedInLab) {
      if (!IsTypeableForce(entry.typedKgp)) {
        return Disagree(
            number, AtCheck(number) + "il testo \"" + entry.typedKgp + "\" non si può battere nel campo della forza");
      }
      u = core::KilogramsForceToNewtons(pc::TextToNumber(entry.typedKgp));
      if (u != entry.forceN) {
        return Disagree(number, AtCheck(number) + "il testo \"" + entry.typedKgp + "\" dà una forza di " +
                                    FormatFloat(u) + " N, nel file " + FormatFloat(entry.forceN) + " N");
      }
    } else if (record.hasGains && !lawAsIs) {
      const std::optional<float>& limit = record.lab->forceLimitKgp;
      // A force rounded as typed may pass the limit by half a hundredth of a kgp.
      const float marginKgp = record.lab->roundAsTyped ? 0.005f : 0;
      if (limit && std::fabs(u) > core::KilogramsForceToNewtons(*limit + marginKgp) * (1 + 1e-6f)) {
        return Disagree(number, AtCheck(number) + "la forza di " + FormatFloat(u) + " N supera il limite di " +
                                    FormatFloat(*limit) + " kgp");
      }
    } else if (record.hasGains) {
      u = core::ControlLaw(model.feedbackGains, run.x);
      if (u != entry.forceN) {
        return Disagree(number, AtCheck(number) + "la legge dà una forza di " + FormatFloat(u) + " N, nel file " +
                                    FormatFloat(entry.forceN) + " N");
      }
    }
    if (core::Advance(model, run, u) == core::RunEnd::TimeLimit) {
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
  return Verdict{true, 0, "la registrazione torna: " + Summary(end, fall, run.hundredthsCount, points)};
}

}  // namespace records
