// "Allenamento": a game as the classic one, on its run screen and with its force entry, with the
// law's advice for the current state beside the force field; nothing enters the ranking.
#pragma once

#include <string>

#include "core/LabRun.h"
#include "core/RunLog.h"
#include "lab/Laboratory.h"
#include "platform/Pc.h"

namespace lab {

// Where the advice stands: under the force frame.
inline constexpr int kAdviceRow = 5;
inline constexpr int kAdviceColumn = 2;

// "Consiglio: +3.52": the law's force in kgp to the hundredth, sign always shown.
std::string AdviceText(float lawNewtons);

// The page of the settings (the model and the start), then the game, its outcome and the plot
// of the player's forces against the law's.
void Train(pc::Pc& pc, LabState& state, const LabServices& services);

// The game itself on the run screen until it is stabilised, falls or reaches 160 s, from the
// options' start on their model with the track limit of a game; the log holds every check, the
// force typed and its text. The advice comes from the options' gains.
void PlayTraining(pc::Pc& pc, const core::lab::LabRunOptions& options, core::RunLog& log);

}  // namespace lab
