// "Prova la legge": the law run on the classic run screen at the true pace of the physics, from
// the game's start or from angles typed, with the limits of a real law; its outcome and plot.
#pragma once

#include "core/LabRun.h"
#include "lab/Laboratory.h"
#include "platform/Pc.h"
#include "records/Record.h"

namespace lab {

// The page of the trial's settings, then the run, its outcome and its plot.
void TryLaw(pc::Pc& pc, LabState& state, const LabServices& services);

// A run with these options shown at the true pace, kept on record, then its outcome page and
// its plot page; it becomes the last run.
void RunAndShow(pc::Pc& pc, LabState& state, const LabServices& services, const core::lab::LabRunOptions& options);

// The record of a run of the law: mode laboratorio, the gains, the conditions, every check.
records::RunRecord RecordOfLabRun(const core::lab::LabRun& run, const core::lab::LabRunOptions& options,
                                  const records::DateTime& when);

// The largest force applied (N) and the cart's largest distance from the centre (m) in a run.
struct RunFigures {
  double largestForceN = 0;
  double largestDistance = 0;
};
RunFigures FiguresOf(const records::RunRecord& record);

// What a run came to, largest force and cart distance: the page after a run.
void ShowOutcome(pc::Pc& pc, const records::RunRecord& record, const std::string& lawName);

// Keeps a record when the laboratory keeps them; never throws.
void KeepRecord(const LabServices& services, const records::RunRecord& record);

}  // namespace lab
