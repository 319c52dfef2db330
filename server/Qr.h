// The QR code of an address, for a phone's camera: as text for the terminal and as an SVG picture.
#pragma once

#include <string>
#include <vector>

namespace server {

// The modules of text's QR code (error correction M), row by row, true for dark; empty when the
// text does not fit a QR code.
std::vector<std::vector<bool>> QrModules(const std::string& text);
// Two rows of modules a line, in half blocks (UTF-8), dark on a light border of four modules.
std::string QrTerminal(const std::string& text);
// Black squares on white, a module a unit, with the border of four modules.
std::string QrSvg(const std::string& text);

}  // namespace server
