// Screen memory operations: modes, colours, cursor, clearing, text output and scrolling.
#include "platform/Screen.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

#include "platform/Errors.h"
#include "platform/Font.h"

namespace pc {
namespace {

void CheckRange(int value, int low, int high, const char* what) {
  if (value < low || value > high) {
    throw PlatformError(std::string("valore fuori dai limiti per ") + what + ": " + std::to_string(value));
  }
}

constexpr std::uint8_t kBlank = 0x20;
constexpr int kTextCellBytes = 2;

}  // namespace

Screen::Screen() { Clear(); }

int Screen::usedBytes() const {
  if (mode_ == ScreenMode::Graphics) return kVideoMemoryBytes;
  return columns_ * kTextRows * kTextCellBytes;
}

void Screen::SelectText() {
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
  if (columns != 40 && columns != 80) CheckRange(columns, 40, 40, "la larghezza dello schermo");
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
  CheckRange(column, 1, columns_, "la colonna del cursore");
  cursorRow_ = row;
  cursorColumn_ = column;
}

std::uint8_t Screen::TextAttribute() const {
  std::uint8_t attribute = static_cast<std::uint8_t>(((background_ & 7) << 4) | (foreground_ & 15));
  if (foreground_ >= 16) attribute |= 0x80;
  return attribute;
}

void Screen::Clear() {
  if (mode_ == ScreenMode::Graphics) {
    memory_.fill(0);
  } else {
    const std::uint8_t attribute = TextAttribute();
    for (int i = 0; i < kVideoMemoryBytes; i += kTextCellBytes) {
      memory_[i] = kBlank;
      memory_[i + 1] = attribute;
    }
  }
  cursorRow_ = 1;
  cursorColumn_ = 1;
  SetLastPoint(kGraphicsWidth / 2, kGraphicsHeight / 2);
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
  // On the graphics screen a character is drawn in colour 3 on colour 0, filling its 8x8 cell.
  const Glyph& glyph = GlyphOf(character);
  const int x0 = (column - 1) * 8;
  const int y0 = (row - 1) * 8;
  for (int dy = 0; dy < 8; ++dy) {
    for (int dx = 0; dx < 8; ++dx) SetPixel(x0 + dx, y0 + dy, (glyph[dy] & (0x80 >> dx)) ? 3 : 0);
  }
}

int Screen::Pixel(int x, int y) const {
  if (x < 0 || x >= kGraphicsWidth || y < 0 || y >= kGraphicsHeight) return 0;
  const int shift = 6 - 2 * (x & 3);
  return (memory_[PixelByteOffset(x, y)] >> shift) & 3;
}

void Screen::SetPixel(int x, int y, int value) {
  if (x < 0 || x >= kGraphicsWidth || y < 0 || y >= kGraphicsHeight) return;
  const int shift = 6 - 2 * (x & 3);
  std::uint8_t& byte = memory_[PixelByteOffset(x, y)];
  byte = static_cast<std::uint8_t>((byte & ~(3 << shift)) | ((value & 3) << shift));
}

void Screen::PutText(std::string_view bytes) {
  ++printNumber_;
  for (char c : bytes) PutCharacter(static_cast<std::uint8_t>(c));
}

void Screen::PutCharacter(std::uint8_t code) {
  // The cursor may stand just past the last column after a print; the next character wraps.
  if (cursorColumn_ > columns_) {
    if (!layoutCells_.empty()) NoteLayoutFault(LayoutFaultKind::Wrap, cursorRow_, cursorColumn_);
    NewLine();
  }
  if (!layoutCells_.empty()) {
    std::uint32_t& cell = layoutCells_[static_cast<std::size_t>((cursorRow_ - 1) * 80 + (cursorColumn_ - 1))];
    const auto blank = [](std::uint32_t c) { return c == ' ' || c == 0 || c == '_' || c == 0xFF; };
    const std::uint32_t old = cell & 0xFF;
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
    std::memmove(memory_.data(), memory_.data() + rowBytes,
                 static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(bottom - 1));
    const std::uint8_t attribute = TextAttribute();
    for (int column = 1; column <= columns_; ++column) SetCell(bottom, column, kBlank, attribute);
    return;
  }
  for (int y = 0; y < bottom * 8; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) SetPixel(x, y, y + 8 < bottom * 8 ? Pixel(x, y + 8) : 0);
  }
}

}  // namespace pc
