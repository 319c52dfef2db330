// Screen memory of the emulated PC: text cells or graphics pixels in their video-memory layout,
// with the text cursor, the colours and text output on either screen.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pc {

enum class ScreenMode { Text, Graphics };

inline constexpr int kTextRows = 25;
inline constexpr int kGraphicsWidth = 320;
inline constexpr int kGraphicsHeight = 200;
inline constexpr int kVideoMemoryBytes = 16384;
inline constexpr int kGraphicsBytesPerRow = 80;
inline constexpr int kOddRowsOffset = 8192;

class Screen {
 public:
  Screen();

  ScreenMode mode() const { return mode_; }
  // Columns of the text grid: 40 or 80 in text mode, 40 on the graphics screen.
  int columns() const { return columns_; }
  // Bytes of screen memory the current mode shows: 2000 or 4000 (text), 16384 (graphics).
  int usedBytes() const;
  std::span<const std::uint8_t> memory() const { return memory_; }
  std::span<std::uint8_t> memory() { return memory_; }

  // Switching to another mode clears the screen; text mode comes back with 40 columns.
  void SelectText();
  void SelectGraphics();
  // Text mode only; setting the width clears the screen.
  void SetWidth(int columns);
  // Text colours: foreground 0-15 (16-31 blinking), background 0-7, border 0-15.
  void SetTextColours(int foreground, int background, int border);
  // Graphics colours: background 0-15 shown by pixel value 0, palette 0 or 1.
  void SetGraphicsColours(int background, int palette);
  void SetFunctionKeyLine(bool on) { functionKeyLine_ = on; }

  // Cursor position, rows 1-25 and columns from 1; the next print starts there.
  void Locate(int row, int column);
  void SetCursorHidden(bool hidden) { cursorHidden_ = hidden; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorHidden() const { return cursorHidden_; }

  // Fills the screen with the background and puts the cursor at row 1, column 1.
  void Clear();
  // Prints code page 437 bytes at the cursor; a text that passes the last column goes on
  // at column 1 of the next row.
  void PutText(std::string_view bytes);
  // Moves the cursor to column 1 of the next row; on the last row the screen scrolls up.
  void NewLine();

  // Text cells, rows and columns from 1.
  std::uint8_t CharAt(int row, int column) const;
  std::uint8_t AttributeAt(int row, int column) const;
  void SetCell(int row, int column, std::uint8_t character, std::uint8_t attribute);

  // Graphics pixels 0-3; outside the screen a read gives 0 and a write does nothing.
  int Pixel(int x, int y) const {
    if (!OnScreen(x, y)) return 0;
    return (memory_[PixelByteOffset(x, y)] >> PixelShift(x)) & 3;
  }
  void SetPixel(int x, int y, int value) {
    if (OnScreen(x, y)) SetPixelOnScreen(x, y, value);
  }
  // The same for a pixel known to lie on the screen.
  int PixelOnScreen(int x, int y) const { return (memory_[PixelByteOffset(x, y)] >> PixelShift(x)) & 3; }
  void SetPixelOnScreen(int x, int y, int value) {
    std::uint8_t& byte = memory_[PixelByteOffset(x, y)];
    const int shift = PixelShift(x);
    byte = static_cast<std::uint8_t>((byte & ~(3 << shift)) | ((value & 3) << shift));
  }
  // Pixels left to right (both included, left <= right) of row y, all on the screen, set to
  // value: whole bytes at once.
  void FillRow(int y, int left, int right, int value);
  static bool OnScreen(int x, int y) { return x >= 0 && x < kGraphicsWidth && y >= 0 && y < kGraphicsHeight; }
  // The bit of its byte where a pixel's two bits start: the leftmost pixel in the top bits.
  static int PixelShift(int x) { return 6 - 2 * (x & 3); }
  // The last point a graphics operation used: a line from the last point starts there.
  // Clearing the screen puts it at the centre.
  int lastPointX() const { return lastPointX_; }
  int lastPointY() const { return lastPointY_; }
  void SetLastPoint(int x, int y) {
    lastPointX_ = x;
    lastPointY_ = y;
  }
  static int PixelByteOffset(int x, int y) {
    return (y & 1) * kOddRowsOffset + (y >> 1) * kGraphicsBytesPerRow + (x >> 2);
  }

  // The layout watch, for the tests of a screen's texts in each language: once turned on, it
  // counts every character printed past the last column (it goes on at the next row), every
  // scroll, and every character printed over another print's different character (a blank, a
  // field's "_" aside), since the program started, and keeps the last of them.
  enum class LayoutFaultKind { Wrap, Scroll, Overwrite };
  struct LayoutFault {
    LayoutFaultKind kind = LayoutFaultKind::Wrap;
    int row = 0;
    int column = 0;
  };
  void WatchLayout() { layoutCells_.assign(static_cast<std::size_t>(kTextRows) * 80, 0); }
  int layoutFaults() const { return layoutFaults_; }
  // A text that a routine of its own lays out cell by cell (a line input's prompt) went on past
  // the row's last column.
  void NoteLayoutWrap(int row, int column) {
    if (!layoutCells_.empty()) NoteLayoutFault(LayoutFaultKind::Wrap, row, column);
  }
  const LayoutFault& lastLayoutFault() const { return lastLayoutFault_; }

  int foreground() const { return foreground_; }
  int background() const { return background_; }
  int border() const { return border_; }
  int graphicsBackground() const { return graphicsBackground_; }
  int palette() const { return palette_; }
  // The attribute byte that text is printed with now.
  std::uint8_t TextAttribute() const;

 private:
  void PutCharacter(std::uint8_t code);
  void NoteLayoutFault(LayoutFaultKind kind, int row, int column);
  void ScrollUp();
  int lastRow() const { return kTextRows; }

  std::array<std::uint8_t, kVideoMemoryBytes> memory_{};
  ScreenMode mode_ = ScreenMode::Text;
  int columns_ = 80;            // text grid width
  int foreground_ = 7;          // 0-31, 16 and above blink
  int background_ = 0;          // 0-7
  int border_ = 0;              // 0-15
  int graphicsBackground_ = 0;  // 0-15
  int palette_ = 1;             // 0 or 1
  int cursorRow_ = 1;           // 1-25
  int cursorColumn_ = 1;        // 1-columns
  bool cursorHidden_ = false;
  bool functionKeyLine_ = true;          // row 25 shows the key labels until switched off
  int lastPointX_ = kGraphicsWidth / 2;  // graphics pixels
  int lastPointY_ = kGraphicsHeight / 2;
  // The layout watch: for each cell, the character printed there and the print it came from
  // (its number above the low byte); empty while the watch is off.
  std::vector<std::uint32_t> layoutCells_;
  std::uint32_t printNumber_ = 0;
  int layoutFaults_ = 0;
  LayoutFault lastLayoutFault_;
};

}  // namespace pc
