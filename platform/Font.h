// The 8x8 font of the 256 code page 437 characters, shared by the screen and the renderer.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// Eight rows of a glyph, top first; bit 7 of a row is its leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;

// The glyph of a code page 437 character.
const Glyph& GlyphOf(std::uint8_t code);

}  // namespace pc
