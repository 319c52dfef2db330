// Screen memory operations: modes, colours, cursor, clearing, text output and scrolling.
#include "platform/Screen.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string>

#include "platform/Errors.h"
#include "platform/Font.h"

namespace pc {
namespace {

// Keeps the emulated video memory and the state that decides how it is written: mode, width,
// colours, cursor and last point. Printed text runs from PutText through PutCharacter to SetCell,
// which stores a character and attribute pair in text mode or draws the glyph's pixels in graphics
// mode; a full row leads to NewLine and, at the bottom, to ScrollUp. Setters check their arguments
// here and throw before changing anything. Changing the mode or setting the width ends in Clear,
// because the same bytes mean something else under another layout. An optional layout watch
// records which print filled each cell.
void CheckRange(int value, int low, int high, const char* what) {
  if (value < low || value > high) {
    throw PlatformError(std::string("valore fuori dai limiti per ") + what + ": " + std::to_string(value));
  }
}

constexpr std::uint8_t kBlank = 0x20;

// Four pixels of a glyph's row, the leftmost in the top bit of the index, as a byte of screen
// memory: colour 3 where the glyph has a dot, 0 elsewhere.
constexpr std::array<std::uint8_t, 16> kGlyphQuarterBytes = [] {
  std::array<std::uint8_t, 16> bytes{};
  for (int dots = 0; dots < 16; ++dots) {
    for (int p = 0; p < 4; ++p) {
      // Each dot widens to two set bits: dots 0101 sets 3 << 4 and 3 << 0, giving 0x33.
      if (dots & (8 >> p)) bytes[dots] = static_cast<std::uint8_t>(bytes[dots] | (3 << (6 - 2 * p)));
    }
  }
  return bytes;
}();
constexpr int kTextCellBytes = 2;

}  // namespace

Screen::Screen() { Clear(); }

int Screen::usedBytes() const {
  if (mode_ == ScreenMode::Graphics) return kVideoMemoryBytes;
  return columns_ * kTextRows * kTextCellBytes;
}

void Screen::SelectText() {
  // Selecting the current mode again keeps the picture, the cursor and an 80-column width.
  if (mode_ == ScreenMode::Text) return;
  mode_ = ScreenMode::Text;
  columns_ = 40;
  Clear();
}

void Screen::SelectGraphics() {
  if (mode_ == ScreenMode::Graphics) return;
  mode_ = ScreenMode::Graphics;
  columns_ = 40;
  Clear();
}

void Screen::SetWidth(int columns) {
  // The range 40 to 40 serves only to make CheckRange throw: 60, for example, fails it, while 80
  // never gets here.
  if (columns != 40 && columns != 80) CheckRange(columns, 40, 40, "la larghezza dello schermo");
  // On the graphics screen the width stays 40, yet the screen is still cleared.
  if (mode_ == ScreenMode::Text) columns_ = columns;
  Clear();
}

void Screen::SetTextColours(int foreground, int background, int border) {
  CheckRange(foreground, 0, 31, "il colore del testo");
  CheckRange(background, 0, 7, "il colore dello sfondo");
  CheckRange(border, 0, 15, "il colore del bordo");
  foreground_ = foreground;
  background_ = background;
  border_ = border;
}

void Screen::SetGraphicsColours(int background, int palette) {
  CheckRange(background, 0, 15, "il colore dello sfondo");
  CheckRange(palette, 0, 1, "la tavolozza");
  graphicsBackground_ = background;
  palette_ = palette;
}

void Screen::Locate(int row, int column) {
  CheckRange(row, 1, kTextRows, "la riga del cursore");
  // PutCharacter can leave the cursor at columns_ + 1, but that position is refused here.
  CheckRange(column, 1, columns_, "la colonna del cursore");
  cursorRow_ = row;
  cursorColumn_ = column;
}

std::uint8_t Screen::TextAttribute() const {
  std::uint8_t attribute = static_cast<std::uint8_t>(((background_ & 7) << 4) | (foreground_ & 15));
  // Blinking takes the top bit, so foreground 20 on background 1 gives 0x14, then 0x94.
  if (foreground_ >= 16) attribute |= 0x80;
  return attribute;
}

void Screen::Clear() {
  if (mode_ == ScreenMode::Graphics) {
    memory_.fill(0);
  } else {
    const std::uint8_t attribute = TextAttribute();
    // All 16384 bytes are filled, not just the 2000 or 4000 that the text grid shows.
    for (int i = 0; i < kVideoMemoryBytes; i += kTextCellBytes) {
      memory_[i] = kBlank;
      memory_[i + 1] = attribute;
    }
  }
  cursorRow_ = 1;
  cursorColumn_ = 1;
  SetLastPoint(kGraphicsWidth / 2, kGraphicsHeight / 2);
  // Forgets the earlier prints, so text on the cleared screen is not counted as overwriting them.
  // The size stays the same, and with it whether the watch is on.
  std::fill(layoutCells_.begin(), layoutCells_.end(), 0);
}

std::uint8_t Screen::CharAt(int row, int column) const {
  assert(mode_ == ScreenMode::Text && row >= 1 && row <= kTextRows && column >= 1 && column <= columns_);
  return memory_[((row - 1) * columns_ + (column - 1)) * kTextCellBytes];
}

std::uint8_t Screen::AttributeAt(int row, int column) const {
  assert(mode_ == ScreenMode::Text && row >= 1 && row <= kTextRows && column >= 1 && column <= columns_);
  return memory_[((row - 1) * columns_ + (column - 1)) * kTextCellBytes + 1];
}

void Screen::SetCell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  assert(row >= 1 && row <= kTextRows && column >= 1 && column <= columns_);
  if (mode_ == ScreenMode::Text) {
    const int offset = ((row - 1) * columns_ + (column - 1)) * kTextCellBytes;
    memory_[offset] = character;
    memory_[offset + 1] = attribute;
    return;
  }
  // On the graphics screen a character is drawn in colour 3 on colour 0, filling its 8x8 cell:
  // the cell starts a byte, so each row of the glyph is two bytes, four pixels each.
  const Glyph& glyph = GlyphOf(character);
  const int x0 = (column - 1) * 8;
  const int y0 = (row - 1) * 8;
  for (int dy = 0; dy < 8; ++dy) {
    const int offset = PixelByteOffset(x0, y0 + dy);
    memory_[offset] = kGlyphQuarterBytes[(glyph[dy] >> 4) & 15];
    memory_[offset + 1] = kGlyphQuarterBytes[glyph[dy] & 15];
  }
}

void Screen::FillRow(int y, int left, int right, int value) {
  assert(OnScreen(left, y) && OnScreen(right, y) && left <= right);
  std::uint8_t* row = memory_.data() + PixelByteOffset(0, y);
  // 0x55 holds the value 1 in each of the four pixels, so multiplying repeats the value: 2 gives
  // 0xAA.
  const auto pattern = static_cast<std::uint8_t>((value & 3) * 0x55);
  const int first = left >> 2, last = right >> 2;
  // The bits of the first and the last byte that the span covers.
  const auto firstMask = static_cast<std::uint8_t>(0xFF >> (2 * (left & 3)));
  // For left 5 and right 14, first is 1 with mask 0x3F and last is 3 with mask 0xFC; byte 2
  // between them is set whole.
  const auto lastMask = static_cast<std::uint8_t>(0xFF << (6 - 2 * (right & 3)));
  const auto blend = [&](int i, std::uint8_t mask) {
    row[i] = static_cast<std::uint8_t>((row[i] & ~mask) | (pattern & mask));
  };
  if (first == last) {
    // Within one byte both limits apply at once: left 5 and right 6 give 0x3F & 0xFC = 0x3C, the
    // two middle pixels.
    blend(first, static_cast<std::uint8_t>(firstMask & lastMask));
    return;
  }
  blend(first, firstMask);
  // The length is 0 when the two end bytes are neighbours.
  std::memset(row + first + 1, pattern, static_cast<std::size_t>(last - first - 1));
  blend(last, lastMask);
}

void Screen::PutText(std::string_view bytes) {
  // One number covers the whole call, so the watch can tell characters of the same print from
  // those of an earlier one.
  ++printNumber_;
  for (char c : bytes) PutCharacter(static_cast<std::uint8_t>(c));
}

// Wrapping waits for the next character, so a text that ends exactly in the last column of the
// bottom row does not scroll the screen.
void Screen::PutCharacter(std::uint8_t code) {
  // The cursor may stand just past the last column after a print; the next character wraps.
  if (cursorColumn_ > columns_) {
    if (!layoutCells_.empty()) NoteLayoutFault(LayoutFaultKind::Wrap, cursorRow_, cursorColumn_);
    NewLine();
  }
  if (!layoutCells_.empty()) {
    // The stride is 80 at either width, matching the size WatchLayout allocates; with 40 columns
    // half of each row goes unused.
    std::uint32_t& cell =
        layoutCells_[(static_cast<std::size_t>(cursorRow_) - 1) * 80 + (static_cast<std::size_t>(cursorColumn_) - 1)];
    const auto blank = [](std::uint32_t c) { return c == ' ' || c == 0 || c == '_' || c == 0xFF; };
    const std::uint32_t old = cell & 0xFF;
    // The low byte is the character and the upper 24 bits the print number: 'A' from print 5 is
    // 0x541. A 'B' put there by print 6 counts as a fault, one from print 5 does not.
    if (!blank(old) && !blank(code) && old != code && (cell >> 8) != (printNumber_ & 0xFFFFFF)) {
      NoteLayoutFault(LayoutFaultKind::Overwrite, cursorRow_, cursorColumn_);
    }
    cell = code | ((printNumber_ & 0xFFFFFF) << 8);
  }
  SetCell(cursorRow_, cursorColumn_, code, TextAttribute());
  ++cursorColumn_;
}

void Screen::NoteLayoutFault(LayoutFaultKind kind, int row, int column) {
  ++layoutFaults_;
  lastLayoutFault_ = {kind, row, column};
}

void Screen::NewLine() {
  cursorColumn_ = 1;
  // With the key line on, row 24 is the last that scrolls, which keeps row 25 in place.
  const int bottom = functionKeyLine_ ? kTextRows - 1 : kTextRows;
  if (cursorRow_ < bottom) {
    ++cursorRow_;
  } else if (cursorRow_ == bottom) {
    if (!layoutCells_.empty()) NoteLayoutFault(LayoutFaultKind::Scroll, cursorRow_, 1);
    ScrollUp();
  }
  // Below the scrolling window (row 25 with the key line on) the cursor stays on its row.
}

void Screen::ScrollUp() {
  const int bottom = functionKeyLine_ ? kTextRows - 1 : kTextRows;
  if (mode_ == ScreenMode::Text) {
    const int rowBytes = columns_ * kTextCellBytes;
    // Source and destination overlap, hence memmove. At 80 columns with the key line on, 23 rows
    // of 160 bytes move up.
    std::memmove(memory_.data(), memory_.data() + rowBytes,
                 static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(bottom - 1));
    const std::uint8_t attribute = TextAttribute();
    for (int column = 1; column <= columns_; ++column) SetCell(bottom, column, kBlank, attribute);
    return;
  }
  // Each pixel row of the scrolling window takes the row 8 below it, the last 8 rows blank.
  const int rows = bottom * 8;
  // Even and odd pixel rows lie in separate halves of memory, so one block move would not do.
  // Going from the top down reads row y + 8 before it is overwritten itself.
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* to = memory_.data() + PixelByteOffset(0, y);
    if (y + 8 < rows) {
      std::memcpy(to, memory_.data() + PixelByteOffset(0, y + 8), kGraphicsBytesPerRow);
    } else {
      std::memset(to, 0, kGraphicsBytesPerRow);
    }
  }
}

}  // namespace pc
