// The plot page: a run on the graphics screen, the cart's position, the two rods' angles and the
// force against time in four strips, each named in words with its unit and with its scale, on a
// time axis of round ticks; the law's force dashed where there is one, or the estimate of an
// observer the law saw, in red under the state's curves. It shows what the SVG
// picture of --plot shows.
#pragma once

#include <string_view>

#include "platform/Pc.h"
#include "records/Plot.h"
#include "records/Record.h"

namespace lab {

// Where the plot puts things, for the page and for whoever checks its pixels.
namespace plot {
inline constexpr int kStrips = records::kPlotStrips;  // x1 (m), x3 (degrees), x5 (degrees), u (kgp)
inline constexpr int kLeftX = 44;                     // x of time 0
inline constexpr int kWidth = 270;                    // pixels from time 0 to the time axis's end
inline constexpr int kStripPitch = 40;                // pixels from a strip to the next: five text rows
inline constexpr int kFirstFrameY = 16;               // the top of the first strip's frame, under its words
inline constexpr int kFrameHeight = 30;               // from the top of a frame to its bottom
inline constexpr int kHalfHeight = 13;                // pixels from the zero line to the scale's value
inline constexpr int kMaxTimeTicks = 10;              // as in the SVG picture
inline constexpr int kCurveColour = 1;                // green in palette 0
inline constexpr int kLawColour = 2;                  // red, dashed
inline constexpr int kEstimateColour = 2;             // red: an observer's estimate, under the state
inline constexpr int kFrameColour = 3;                // brown, as the text

// The text row of a strip's words, and of the numbers of the time axis.
int LabelRow(int strip);
inline constexpr int kTimeRow = 22;
// Pixel y of a strip's frame top, bottom and zero line.
int FrameTop(int strip);
int FrameBottom(int strip);
int ZeroY(int strip);
// The scale of a strip: a round number not below the largest value shown in it.
double StripScale(const records::RunRecord& record, int strip);
// The time axis of a run: its ticks and its span, as the SVG picture has them.
records::TimeAxis TimeAxisOf(const records::RunRecord& record);
// Pixel x of time t on an axis of that span.
int XOf(double t, double span);
// Pixel y of a value in a strip of that scale, held inside the strip.
int YOf(int strip, double value, double scale);
}  // namespace plot

// Draws the record's plot on the graphics screen (black background, palette 0).
void ShowPlot(pc::Pc& pc, const records::RunRecord& record);
// The hint on the plot's bottom row and a key, the keyboard emptied first; returns the key.
std::string WaitOnPlot(pc::Pc& pc, std::string_view hintUtf8);

}  // namespace lab
