// The numbers of a graphics page's axes.
#include "lab/AxisNumbers.h"

#include <cmath>
#include <cstdio>

#include "platform/Font.h"

namespace lab {

// Helps write numbers beside axis ticks: how many decimals a tick step needs, the shortest text
// with them, and drawing that text centred on a pixel.
int DecimalsOf(double step) {
  for (int decimals = 0; decimals < 4; ++decimals) {
    const double scaled = step * std::pow(10.0, decimals);
    // The tolerance is relative, so small rounding errors in the product do not matter: a step of
    // 0.25 fails at 0.25 and 2.5 and passes at 25, giving 2.
    if (std::fabs(scaled - std::round(scaled)) < 1e-6 * scaled) return decimals;
  }
  return 4;
}

std::string AxisNumber(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  // Without a point the zeros count: 100 must not become 1.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // -0.04 with one decimal is printed as -0.0 and trimmed to -0.
  if (s == "-0") s = "0";
  return s;
}

void DrawTextAtPixel(pc::Pc& pc, int x, int y, std::string_view cp437, int colour) {
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const int left = x + 8 * static_cast<int>(i);
    pc.FilledBox(left, y, left + 7, y + 7, 0);
    const pc::Glyph& glyph = pc::GlyphOf(static_cast<std::uint8_t>(cp437[i]));
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        if ((glyph[static_cast<std::size_t>(row)] & (0x80 >> column)) != 0) {
          pc.Line(left + column, y + row, left + column, y + row, colour);
        }
      }
    }
  }
}

// For 3 characters on x = 100 the text starts at 90 and its ink runs from 90 to 111, middle 100.5.
int LeftForMiddle(int x, std::size_t characters) { return x + 2 - 4 * static_cast<int>(characters); }

int TopForMiddle(int y) { return y - 3; }

}  // namespace lab
