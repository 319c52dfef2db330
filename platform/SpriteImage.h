// A put-able image: 16-bit elements, the width in bits and the height first, then the pixel rows.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

// Element 0: width in bits (pixels x 2); element 1: height in rows; then each row in
// ceil(width in bits / 8) bytes, four pixels a byte with the leftmost in the high bits, the
// bytes packed two an element with the earlier byte in the low half.
using SpriteImage = std::vector<std::int16_t>;

// How a put combines the image with the screen.
enum class PutAction { Xor, Pset };

}  // namespace pc
