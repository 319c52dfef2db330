// The numbers of a graphics page's axes: the decimals a tick step needs, a number written with
// at most those decimals, and text drawn at any pixel so that a number sits on its tick.
#pragma once

#include <string>
#include <string_view>

#include "platform/Pc.h"

namespace lab {

// The decimals a multiple of the step needs: none for 5, one for 2.5, two for 0.25 (at most 4).
int DecimalsOf(double step);

// A number as the pages write it: at most the decimals given, no trailing zeros, never "-0".
std::string AxisNumber(double value, int decimals);

// Text in code page 437 drawn on the graphics screen as a text cell shows it (the font's glyphs in
// colour on black), with its top left pixel at (x, y) instead of on the cells' grid; clipped at
// the screen's edges.
void DrawTextAtPixel(pc::Pc& pc, int x, int y, std::string_view cp437, int colour);
// Where a text of that many characters starts so that its digits' middle is on pixel x, and
// where its row starts so that their middle is on pixel y (the glyphs' ink: columns 0 to 5,
// rows 0 to 6).
int LeftForMiddle(int x, std::size_t characters);
int TopForMiddle(int y);

}  // namespace lab
