// The plot of a record as an SVG picture for a slide or a printout: the cart's position, the two
// rods' angles and the force against time, in strips with their scales, and the run's end.
#pragma once

#include <string>

#include "records/Record.h"

namespace records {

// In a game the force strip also shows, dashed, the force the lesson's law would have applied
// at each state. Drawn with line styles that stay apart when printed in grey.
std::string PlotSvg(const RunRecord& record);

}  // namespace records
