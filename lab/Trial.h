// "Prova la legge": the law run on the classic run screen at the true pace of the physics, from
// the game's start or from angles typed, with the limits of a real law; its outcome and plot.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/LabRun.h"
#include "lab/Laboratory.h"
#include "platform/Pc.h"
#include "records/Record.h"

namespace lab {

// The settings of a trial, a row each from row on, the first count of them: the model, the two
// rods' start, the force's limit, its rounding and delay, the track's limit.
void ShowTrialSettings(pc::Pc& pc, int row, const TrialSettings& settings, int count);

// The page of the trial's settings, then the run, its outcome and its plot.
void TryLaw(pc::Pc& pc, LabState& state, const LabServices& services);

// A run with these options shown at the true pace, kept on record, then its outcome page and
// its plot page with the hint given ("Un tasto: il menu" when none); it becomes the last run.
// Returns the key that left the plot.
std::string RunAndShow(pc::Pc& pc, LabState& state, const LabServices& services,
                       const core::lab::LabRunOptions& options, std::string_view plotHintUtf8 = {});

// The record of a run of the law: mode laboratorio, the gains, the conditions, every check; with
// an observer, how it was designed (the settings' kind, poles or weight).
records::RunRecord RecordOfLabRun(const core::lab::LabRun& run, const core::lab::LabRunOptions& options,
                                  const records::DateTime& when, const ObserverSettings& observer = {});

// The largest force applied (N) and the cart's largest distance from the centre (m) in a run.
struct RunFigures {
  double largestForceN = 0;
  double largestDistance = 0;
};
RunFigures FiguresOf(const records::RunRecord& record);

// How the outcome page is shown.
struct OutcomeShowing {
  bool unhurried = false;                // let be seen before a key leaves it (after a game, whose
                                         // player may still be typing)
  std::optional<std::size_t> shownUpTo;  // the run was drawn to this check, the cart then leaving
                                         // the screen; none: drawn to its end
};

// What a run came to, largest force and cart distance: the page after a run.
void ShowOutcome(pc::Pc& pc, const records::RunRecord& record, const std::string& lawName,
                 const OutcomeShowing& showing = {});

// Keeps a record when the laboratory keeps them; never throws.
void KeepRecord(const LabServices& services, const records::RunRecord& record);

}  // namespace lab
