// What the game's pages share: the colours of the text screen by name, the wait at the end of
// a page, printing at a position, and a fresh text page.
#pragma once

#include <string_view>
#include <vector>

#include "platform/Pc.h"
#include "texts/Texts.h"

namespace game {

// The sixteen colours of the text screen; 0 to 7 are also the backgrounds, and the background
// of the graphics screen is one of the sixteen.
namespace colour {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kWhite = 7;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kYellow = 14;
inline constexpr int kBrightWhite = 15;
}  // namespace colour

// The wait at the end of a page: the keyboard is emptied first, so that only a key pressed
// after the wait has begun answers it.
inline void PageWait(pc::Pc& pc) {
  pc.FlushKeyboard();
  pc.WaitForKey();
}

// Text at a row and column, without a line end.
inline void PrintAt(pc::Pc& pc, int row, int column, std::string_view text) {
  pc.Locate(row, column);
  pc.Print(text);
}

// The game's texts come from the catalogue of the language chosen.
using texts::Msg;
using texts::Text;

// The lines of a text of several lines, as the catalogue gives it.
inline std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

// Each line of a text printed with its line end, from where the cursor is.
inline void PrintLines(pc::Pc& pc, std::string_view text) {
  for (std::string_view line : LinesOf(text)) pc.PrintLine(line);
}

// The column from which a text stands centred on a screen of the width given (a half column
// to the left where it cannot be exact).
inline int CentredColumn(std::string_view text, int width) { return (width - static_cast<int>(text.size())) / 2 + 1; }

// A cleared 40-column text screen in the given foreground colour on black, black border.
inline void StartTextPage(pc::Pc& pc, int foreground) {
  pc.SelectTextScreen();
  pc.SetWidth(40);
  pc.SetTextColours(foreground, colour::kBlack, 0);
  pc.ClearScreen();
}

}  // namespace game
