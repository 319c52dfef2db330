// The plot page: a run on the graphics screen, the cart's position, the two rods' angles and the
// force against time in four strips with their scales; the law's force dashed where there is one.
#pragma once

#include <string_view>

#include "platform/Pc.h"
#include "records/Record.h"

namespace lab {

// Where the plot puts things, for the page and for whoever checks its pixels.
namespace plot {
inline constexpr int kStrips = 4;   // x1 (m), x3 (degrees), x5 (degrees), u (kgp)
inline constexpr int kLeftX = 44;   // x of time 0
inline constexpr int kWidth = 270;  // pixels from time 0 to the run's end
inline constexpr int kStripHeight = 40;
inline constexpr int kFirstStripY = 8;  // the top of the first strip
inline constexpr int kHalfHeight = 16;  // pixels from the zero line to the scale's value
inline constexpr int kCurveColour = 1;  // green in palette 0
inline constexpr int kLawColour = 2;    // red, dashed
inline constexpr int kFrameColour = 3;  // brown, as the text

// The value of a strip at a check: x1 in m, x3 and x5 in degrees, the force applied in kgp.
double StripValue(int strip, const core::CheckEntry& check);
// The scale of a strip: a round number not below the largest value shown in it.
double StripScale(const records::RunRecord& record, int strip);
// Pixel x of time t in a run that ends at endT.
int XOf(double t, double endT);
// Pixel y of a value in a strip of that scale, held inside the strip.
int YOf(int strip, double value, double scale);
}  // namespace plot

// Draws the record's plot on the graphics screen (black background, palette 0).
void ShowPlot(pc::Pc& pc, const records::RunRecord& record);
// The hint on the plot's bottom row and a key, the keyboard emptied first; returns the key.
std::string WaitOnPlot(pc::Pc& pc, std::string_view hintUtf8);

}  // namespace lab
