// Lines, boxes, circles, flood fill and sprite images on the graphics screen memory.
#include "platform/Graphics.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Errors.h"

namespace pc {
namespace {

// Draws shapes and moves sprite images on a Screen whose pixels are two bits each. The drawing
// functions check coordinates and colours before they touch the screen, so a rejected call leaves
// it unchanged. Outlines are plotted pixel by pixel, while filled boxes and flood fills work in
// row runs. Capture and put share one image layout: two size elements, then rows of packed pixels,
// each row starting on a new byte.
void CheckColour(int colour) {
  if (colour < 0 || colour > 3) {
    throw PlatformError("colore fuori dai limiti (0-3) per il disegno: " + std::to_string(colour));
  }
}

// This range also keeps the int arithmetic of the callers small: two coordinates differ by at most
// 65535.
void CheckCoordinate(int value, const char* what) {
  if (value < kLowestCoordinate || value > kHighestCoordinate) {
    throw PlatformError(std::string(what) + " fuori dai limiti (-32768..32767): " + std::to_string(value));
  }
}

void CheckPoint(int x, int y) {
  CheckCoordinate(x, "coordinata x");
  CheckCoordinate(y, "coordinata y");
}

// Mirrors one offset into the four quadrants. When x or y is 0 some of the points coincide and are
// set twice to the same colour.
void Plot4(Screen& screen, int cx, int cy, std::int64_t x, std::int64_t y, int colour) {
  const int dx = static_cast<int>(x), dy = static_cast<int>(y);
  screen.SetPixel(cx + dx, cy + dy, colour);
  screen.SetPixel(cx - dx, cy + dy, colour);
  screen.SetPixel(cx + dx, cy - dy, colour);
  screen.SetPixel(cx - dx, cy - dy, colour);
}

// Two bits a pixel, rounded up to whole bytes: 5 pixels need 10 bits, so 2 bytes.
int RowBytes(int widthPixels) { return (widthPixels * 2 + 7) / 8; }

// Byte k of an image, counted from the start of element 0: elements hold two bytes each, the
// earlier one in the low half.
std::uint8_t ImageByte(const SpriteImage& image, std::size_t k) {
  const auto element = static_cast<std::uint16_t>(image[k / 2]);
  return static_cast<std::uint8_t>(k % 2 == 0 ? element & 0xFF : element >> 8);
}

// Replaces one half of the element and keeps the other, so bytes can be written in any order.
void SetImageByte(SpriteImage& image, std::size_t k, std::uint8_t value) {
  auto element = static_cast<std::uint16_t>(image[k / 2]);
  element = k % 2 == 0 ? static_cast<std::uint16_t>((element & 0xFF00) | value)
                       : static_cast<std::uint16_t>((element & 0x00FF) | (value << 8));
  image[k / 2] = static_cast<std::int16_t>(element);
}

constexpr std::size_t kImageHeaderBytes = 4;

}  // namespace

void DrawLine(Screen& screen, int x1, int y1, int x2, int y2, int colour) {
  CheckPoint(x1, y1);
  CheckPoint(x2, y2);
  CheckColour(colour);
  // Every pixel of the whole line is stepped through, so a clipped line keeps the pixels it
  // would have on a larger screen; at most 65536 steps.
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  int x = x1, y = y1;
  while (true) {
    screen.SetPixel(x, y, colour);
    if (x == x2 && y == y2) break;
    // Both tests must use the value from before either step; error itself changes in between.
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

void DrawBox(Screen& screen, int x1, int y1, int x2, int y2, int colour) {
  DrawLine(screen, x1, y1, x2, y1, colour);
  DrawLine(screen, x2, y1, x2, y2, colour);
  DrawLine(screen, x2, y2, x1, y2, colour);
  DrawLine(screen, x1, y2, x1, y1, colour);
}

void DrawFilledBox(Screen& screen, int x1, int y1, int x2, int y2, int colour) {
  CheckPoint(x1, y1);
  CheckPoint(x2, y2);
  CheckColour(colour);
  // Clipping comes before the loop, so a box with huge coordinates still costs at most one pass
  // over the screen's rows.
  const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), kGraphicsWidth - 1);
  const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), kGraphicsHeight - 1);
  // A box from x -10 to -5 clips to left 0 and right -5, which is caught here.
  if (left > right || top > bottom) return;  // wholly off the screen
  for (int y = top; y <= bottom; ++y) screen.FillRow(y, left, right, colour);
}

// Adding 3 before dividing by 6 rounds to nearest, halves up: radius 10 gives 53 / 6 = 8, and
// radius 9 (exactly 7.5) also gives 8.
int CircleHeightRadius(int radius) { return (radius * 5 + 3) / 6; }

void DrawCircle(Screen& screen, int x, int y, int radius, int colour) {
  CheckPoint(x, y);
  CheckColour(colour);
  if (radius < 0 || radius > kHighestCoordinate) {
    throw PlatformError("raggio del cerchio fuori dai limiti (0-32767): " + std::to_string(radius));
  }
  // The midpoint ellipse algorithm in integers (every decision value times 4); the outline is
  // eight-connected, so a paint from the centre stays inside.
  const std::int64_t a2 = static_cast<std::int64_t>(radius) * radius;
  const std::int64_t ry = CircleHeightRadius(radius);
  const std::int64_t b2 = ry * ry;
  std::int64_t px = 0, py = ry;
  // dx and dy follow 2 * b2 * px and 2 * a2 * py, and must change with every step of px and py.
  // While dx is below dy the curve is flatter than 45 degrees, so px moves each time and the sign
  // of d decides whether py drops.
  std::int64_t dx = 0, dy = 2 * a2 * py;
  std::int64_t d = 4 * b2 - 4 * a2 * ry + a2;
  while (dx < dy) {
    Plot4(screen, x, y, px, py, colour);
    ++px;
    dx += 2 * b2;
    if (d < 0) {
      d += 4 * (dx + b2);
    } else {
      --py;
      dy -= 2 * a2;
      d += 4 * (dx - dy + b2);
    }
  }
  // In the steep part py moves each time, so d is worked out afresh for the point half a pixel
  // right and one down. Radius 0 skips the first loop and plots just the centre here.
  d = b2 * (2 * px + 1) * (2 * px + 1) + 4 * a2 * (py - 1) * (py - 1) - 4 * a2 * b2;
  while (py >= 0) {
    Plot4(screen, x, y, px, py, colour);
    --py;
    dy -= 2 * a2;
    if (d > 0) {
      d += 4 * (a2 - dy);
    } else {
      ++px;
      dx += 2 * b2;
      d += 4 * (dx - dy + a2);
    }
  }
}

void PaintArea(Screen& screen, int x, int y, int fillColour, int borderColour) {
  CheckPoint(x, y);
  CheckColour(fillColour);
  CheckColour(borderColour);
  // The start must be on the screen before anything below uses it as an array index or narrows it
  // to 16 bits.
  if (!Screen::OnScreen(x, y) || screen.Pixel(x, y) == borderColour) return;
  // Scan-line fill: a seed fills its whole run on its row, then seeds each run of open pixels
  // on the rows above and below. "Done" marks, a bit a pixel, make every pixel count once,
  // whatever colours the area already holds; a row's marks are cleared when the fill first
  // reaches it, so that a small area costs little.
  constexpr int kWordsPerRow = kGraphicsWidth / 64;
  static_assert(kGraphicsWidth % 64 == 0);
  // Left uninitialised; a row's words may be read only once rowMarked is set for that row.
  std::array<std::uint64_t, static_cast<std::size_t>(kGraphicsHeight * kWordsPerRow)> done;  // valid rows only
  std::array<bool, kGraphicsHeight> rowMarked{};
  const auto word = [&](int px, int py) -> std::uint64_t& {
    // Pixel 130 of a row is bit 2 of its word 2.
    const int index = py * kWordsPerRow + (px >> 6);
    return done[static_cast<std::size_t>(index)];
  };
  const auto isDone = [&](int px, int py) {
    // The row flag has to be tested first, since the words of an unmarked row hold no valid bits.
    return rowMarked[static_cast<std::size_t>(py)] && ((word(px, py) >> (px & 63)) & 1) != 0;
  };
  const auto markDone = [&](int px, int py) {
    if (!rowMarked[static_cast<std::size_t>(py)]) {
      std::fill_n(&word(0, py), kWordsPerRow, 0);
      rowMarked[static_cast<std::size_t>(py)] = true;
    }
    word(px, py) |= std::uint64_t{1} << (px & 63);
  };
  const auto open = [&](int px, int py) { return !isDone(px, py) && screen.PixelOnScreen(px, py) != borderColour; };
  struct Seed {
    std::int16_t x, y;
  };
  std::vector<Seed> seeds{{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}};
  while (!seeds.empty()) {
    const Seed seed = seeds.back();
    seeds.pop_back();
    // A run filled since this seed was pushed may already have covered it.
    if (!open(seed.x, seed.y)) continue;
    int left = seed.x, right = seed.x;
    while (left > 0 && open(left - 1, seed.y)) --left;
    while (right < kGraphicsWidth - 1 && open(right + 1, seed.y)) ++right;
    screen.FillRow(seed.y, left, right, fillColour);
    // Without the marks, pixels just filled with a colour other than the border's would still
    // count as open, and the rows would seed each other endlessly.
    for (int px = left; px <= right; ++px) markDone(px, seed.y);
    for (const int row : {seed.y - 1, seed.y + 1}) {
      if (row < 0 || row >= kGraphicsHeight) continue;
      bool inRun = false;
      // Only the part of the next row that touches this run is searched; a run reaching further is
      // widened when its seed is taken.
      for (int px = left; px <= right; ++px) {
        const bool isOpen = open(px, row);
        // One seed a run is enough: open columns 3-5 and 8-9 push seeds at 3 and 8.
        if (isOpen && !inRun) seeds.push_back({static_cast<std::int16_t>(px), static_cast<std::int16_t>(row)});
        inRun = isOpen;
      }
    }
  }
}

std::size_t SpriteImageElements(int widthPixels, int heightPixels) {
  const std::size_t bytes = kImageHeaderBytes + static_cast<std::size_t>(RowBytes(widthPixels)) * heightPixels;
  // Rounded up to whole elements: a 3 x 3 image has 4 + 3 = 7 bytes, so 4 elements.
  return (bytes + 1) / 2;
}

void CaptureImage(const Screen& screen, int x1, int y1, int x2, int y2, SpriteImage& image) {
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  // With the corners sorted, these two being on the screen puts the whole rectangle on it.
  if (!Screen::OnScreen(left, top) || !Screen::OnScreen(right, bottom)) {
    throw PlatformError("rettangolo da catturare fuori dallo schermo: (" + std::to_string(x1) + "," +
                        std::to_string(y1) + ")-(" + std::to_string(x2) + "," + std::to_string(y2) + ")");
  }
  const int width = right - left + 1, height = bottom - top + 1;
  const std::size_t needed = SpriteImageElements(width, height);
  if (image.size() < needed) {
    throw PlatformError("immagine troppo piccola per la cattura: servono " + std::to_string(needed) +
                        " elementi, ce ne sono " + std::to_string(image.size()));
  }
  // The width is stored in bits, not pixels, and PutImage halves it again.
  image[0] = static_cast<std::int16_t>(width * 2);
  image[1] = static_cast<std::int16_t>(height);
  const int rowBytes = RowBytes(width);
  std::size_t k = kImageHeaderBytes;
  for (int row = 0; row < height; ++row) {
    for (int b = 0; b < rowBytes; ++b) {
      std::uint8_t byte = 0;
      for (int p = 0; p < 4; ++p) {
        const int column = b * 4 + p;
        // The first pixel goes into the top two bits, so pixels 1, 2, 3, 0 make 6C. Positions past
        // the width stay 0.
        if (column < width)
          byte = static_cast<std::uint8_t>(byte | screen.Pixel(left + column, top + row) << (6 - 2 * p));
      }
      SetImageByte(image, k++, byte);
    }
  }
}

void PutImage(Screen& screen, int x, int y, const SpriteImage& image, PutAction action) {
  // The size elements are read next, so they must exist before the full length can be checked.
  if (image.size() < 2) throw PlatformError("immagine senza dimensioni");
  const int widthBits = image[0], height = image[1];
  if (widthBits <= 0 || widthBits % 2 != 0 || height <= 0) {
    throw PlatformError("dimensioni dell'immagine non valide: " + std::to_string(widthBits) + " bit x " +
                        std::to_string(height) + " righe");
  }
  const int width = widthBits / 2;
  if (x < 0 || y < 0 || x > kGraphicsWidth - width || y > kGraphicsHeight - height) {
    throw PlatformError("immagine fuori dallo schermo: " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixel a (" + std::to_string(x) + "," + std::to_string(y) + ")");
  }
  const std::size_t needed = SpriteImageElements(width, height);
  if (image.size() < needed) {
    throw PlatformError("immagine troppo corta: servono " + std::to_string(needed) + " elementi, ce ne sono " +
                        std::to_string(image.size()));
  }
  // Row by row, a byte of the image at a time: its four pixels land in one byte of the screen
  // or, when x is not a multiple of 4, across two; the pixels past the image's width in its last
  // byte are left out.
  const int rowBytes = RowBytes(width);
  const int shift = 2 * (x & 3);
  // Covers just the pixels in use in a row's last byte: width 5 leaves one pixel there, giving C0,
  // and width 8 gives FF.
  const auto lastMask = static_cast<std::uint8_t>(0xFF << (8 - 2 * (width - 4 * (rowBytes - 1))));
  // Changes only the bits in covered. Xor flips them, so putting the same image twice at one place
  // restores the screen; the other action overwrites them.
  const auto put = [action](std::uint8_t& target, std::uint8_t bits, std::uint8_t covered) {
    target = action == PutAction::Xor ? static_cast<std::uint8_t>(target ^ (bits & covered))
                                      : static_cast<std::uint8_t>((target & ~covered) | (bits & covered));
  };
  for (int row = 0; row < height; ++row) {
    // Looked up anew for each row, so nothing here depends on how the rows lie in memory.
    std::uint8_t* to = &screen.memory()[static_cast<std::size_t>(Screen::PixelByteOffset(x, y + row))];
    const std::size_t from = kImageHeaderBytes + static_cast<std::size_t>(row) * rowBytes;
    for (int b = 0; b < rowBytes; ++b) {
      const std::uint8_t value = ImageByte(image, from + b);
      const std::uint8_t mask = b + 1 < rowBytes ? 0xFF : lastMask;
      if (shift == 0) {
        put(to[b], value, mask);
        continue;
      }
      put(to[b], static_cast<std::uint8_t>(value >> shift), static_cast<std::uint8_t>(mask >> shift));
      const auto spill = static_cast<std::uint8_t>(mask << (8 - shift));
      // A zero spill means no pixel crosses over, and to[b + 1] must then not be touched. A
      // 2-pixel image at x 318 has shift 4 and mask F0, so its spill is 0 and the write stays
      // within the row.
      if (spill != 0) put(to[b + 1], static_cast<std::uint8_t>(value << (8 - shift)), spill);
    }
  }
}

}  // namespace pc
