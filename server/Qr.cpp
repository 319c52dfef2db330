// The QR code through libqrencode.
#include "server/Qr.h"

#include <qrencode.h>

namespace server {
namespace {

// Turns text into a grid of QR modules with libqrencode, then draws that grid as half-block text
// or as an SVG path. Both drawings start from QrModules and add the light border themselves, so
// the grid holds only the code. Text that cannot be encoded gives an empty grid, and both drawings
// then come out as a blank light square rather than an error.
constexpr int kBorder = 4;

}  // namespace

std::vector<std::vector<bool>> QrModules(const std::string& text) {
  QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (code == nullptr) return {};
  std::vector<std::vector<bool>> modules(code->width, std::vector<bool>(code->width));
  for (int y = 0; y < code->width; ++y) {
    // Only the lowest bit of a libqrencode byte tells dark from light; the others describe the
    // module's role and must be masked off.
    for (int x = 0; x < code->width; ++x) modules[y][x] = (code->data[y * code->width + x] & 1) != 0;
  }
  QRcode_free(code);
  return modules;
}

std::string QrTerminal(const std::string& text) {
  const auto modules = QrModules(text);
  const int size = static_cast<int>(modules.size());
  const auto dark = [&](int y, int x) { return y >= 0 && y < size && x >= 0 && x < size && modules[y][x]; };
  // Light is drawn, dark left as the terminal's background would be reversed: a block for two
  // light halves, a half block for one, a blank for none.
  std::string out;
  // A code of 21 modules with its border makes 29 rows, so 15 lines: the last line's lower half
  // falls outside the grid, where dark() answers false, and is drawn light.
  for (int y = -kBorder; y < size + kBorder; y += 2) {
    for (int x = -kBorder; x < size + kBorder; ++x) {
      const bool top = !dark(y, x), bottom = !dark(y + 1, x);
      out += top && bottom ? "\xE2\x96\x88" : top ? "\xE2\x96\x80" : bottom ? "\xE2\x96\x84" : " ";
    }
    out += '\n';
  }
  return out;
}

std::string QrSvg(const std::string& text) {
  const auto modules = QrModules(text);
  const int size = static_cast<int>(modules.size()) + 2 * kBorder;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(size) + " " +
                    std::to_string(size) + "\" shape-rendering=\"crispEdges\"><rect width=\"100%\" height=\"100%\" " +
                    "fill=\"#fff\"/><path fill=\"#000\" d=\"";
  for (std::size_t y = 0; y < modules.size(); ++y) {
    for (std::size_t x = 0; x < modules.size(); ++x) {
      // Each dark module is its own closed unit square in one path: module (0, 0) becomes "M4
      // 4h1v1h-1z".
      if (modules[y][x]) out += "M" + std::to_string(x + kBorder) + " " + std::to_string(y + kBorder) + "h1v1h-1z";
    }
  }
  out += "\"/></svg>\n";
  return out;
}

}  // namespace server
