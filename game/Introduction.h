// The introduction: the first page and the Demo fall, the schematic with its explanation, the rules.
#pragma once

#include "core/Model.h"
#include "platform/Pc.h"

namespace game {

// The question about balancing a stick, a key, the Demo run, run mode Game, a key.
void ShowIntroduction(pc::Pc& pc, core::SimulationRecord& record);
// The pendulum drawn in characters in columns 33 to 40 of rows 5 to 19 of a cleared 40-column
// screen, with its labels in yellow; leaves the colours at 14 on 0.
void DrawSchematic(pc::Pc& pc);
// The schematic beside the explanation in columns 1 to 30, then a key.
void ExplanationPage(pc::Pc& pc);
// The rules on rows 1 to 14; returns at once, the name entry writes below them.
void ShowRules(pc::Pc& pc);

}  // namespace game
