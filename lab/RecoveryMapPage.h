// The laboratory's map of recovery: a text page that asks for the two rods' ranges and the
// model, then the map of how the law's run ends from every start of the grid, computed row by
// row with a progress bar, and a cursor that picks a cell to run it again.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "core/LabRun.h"
#include "core/RecoveryMap.h"
#include "platform/Pc.h"

namespace lab {

// What the map's page proposes for the model and the track's limit, and what it was last asked
// with: the same proposal as the trial's and the training's.
struct MapChoices {
  core::lab::ModelKind model = core::lab::ModelKind::Linear;
  bool trackLimit = true;
};

// Runs a cell picked on the map again at the true pace; true to come back to the map, false to
// leave it for the menu.
using CellRunner = std::function<bool(const core::lab::LabRunOptions&)>;

// Asks for the range, the model and the track's limit, computes and shows the map; a cell
// picked is run again through runCell. Returns when the user leaves the page. threads: those
// that compute the map, 0 as many as the machine has, 1 the page's own alone (as in a browser
// build without threads); the map is the same whatever they are.
void ShowRecoveryMap(pc::Pc& pc, const core::lab::ModelParameters& parameters, const core::lab::Vector6& gains,
                     MapChoices& choices, const CellRunner& runCell, int threads = 0);
// The same for runs with these options but the start, the model and the track's limit: the
// law on an observer's estimate, with a random force, on a pendulum other than the design's.
void ShowRecoveryMap(pc::Pc& pc, const core::lab::LabRunOptions& run, MapChoices& choices, const CellRunner& runCell,
                     int threads = 0);

// The grid of the map and where it lies on the graphics screen: 256 x 144 pixels, a cell of 4 x 3
// pixels (about square on the screen), rod 1 across, rod 2 up from its first row at the bottom.
inline constexpr int kMapColumns = 64;
inline constexpr int kMapRows = 48;
inline constexpr int kMapLeft = 48;
inline constexpr int kMapTop = 12;
inline constexpr int kMapWidth = 256;
inline constexpr int kMapHeight = 144;
inline constexpr int kCellWidth = kMapWidth / kMapColumns;
inline constexpr int kCellHeight = kMapHeight / kMapRows;

// The pixel value (palette 1 on black) of a cell for how its run ended.
inline constexpr int kStabilisedColour = 1;  // cyan
inline constexpr int kFallenColour = 2;      // magenta
inline constexpr int kTimeLimitColour = 3;   // white
int OutcomeColour(core::RunEnd end);
// The pixel value at screen pixel (x, y) of a cell whose run ended so: its end's colour, and for a
// fall a pattern for each reason, on the fall's colour: the lower rod plain, the track in a
// check of black, the upper rod in a check of white, the upper sphere on the ground in columns
// of black.
int OutcomePixel(const core::lab::RunOutcome& outcome, int x, int y);

// The largest angle a range may reach, in degrees: rod 1 falls past the horizontal, rod 2 past
// straight down. A range is at least kNarrowestRange wide.
inline constexpr double kRod1Limit = 90;
inline constexpr double kRod2Limit = 180;
inline constexpr double kNarrowestRange = 0.1;

}  // namespace lab
