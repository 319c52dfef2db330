// The laboratory's page helpers.
#include "lab/Page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Cp437.h"

namespace lab {

void StartPage(pc::Pc& pc, std::string_view titleUtf8) {
  game::StartTextPage(pc, kTextColour);
  pc.Locate(1, 1, pc::Cursor::Hidden);
  SayCentred(pc, 1, titleUtf8, kTitleColour);
}

namespace {

void SayCp437(pc::Pc& pc, int row, int column, std::string text, int colour) {
  const int room = kColumns - column + 1;
  if (room <= 0) return;
  if (static_cast<int>(text.size()) > room) text.resize(static_cast<std::size_t>(room));
  pc.SetTextColours(colour, game::colour::kBlack, 0);
  game::PrintAt(pc, row, column, text);
  pc.SetTextColours(kTextColour, game::colour::kBlack, 0);
}

}  // namespace

void Say(pc::Pc& pc, int row, int column, std::string_view utf8, int colour) {
  SayCp437(pc, row, column, pc::Utf8ToCp437(utf8), colour);
}

void SayCentred(pc::Pc& pc, int row, std::string_view utf8, int colour) {
  std::string text = pc::Utf8ToCp437(utf8);
  const int length = std::min(kColumns, static_cast<int>(text.size()));
  SayCp437(pc, row, 1 + (kColumns - length) / 2, std::move(text), colour);
}

void ClearRows(pc::Pc& pc, int first, int last) {
  pc.SetTextColours(kTextColour, game::colour::kBlack, 0);
  for (int row = first; row <= last; ++row) game::PrintAt(pc, row, 1, std::string(kColumns, ' '));
}

void SayMessage(pc::Pc& pc, std::string_view utf8) {
  ClearRows(pc, kMessageRow, kMessageRow + 1);
  std::string text = pc::Utf8ToCp437(utf8);
  // Two rows at most, broken at a blank.
  if (text.size() > static_cast<std::size_t>(kColumns)) {
    std::size_t cut = text.rfind(' ', kColumns);
    if (cut == std::string::npos || cut < kColumns / 2) cut = kColumns;
    SayCp437(pc, kMessageRow + 1, 1, text.substr(cut + (text[cut] == ' ' ? 1 : 0)), kMessageColour);
    text.resize(cut);
  }
  SayCp437(pc, kMessageRow, 1, std::move(text), kMessageColour);
}

void SayHint(pc::Pc& pc, std::string_view utf8) {
  ClearRows(pc, kHintRow, kHintRow);
  Say(pc, kHintRow, 1, utf8, kQuestionColour);
}

void WaitOnPage(pc::Pc& pc, std::string_view hintUtf8) {
  SayHint(pc, hintUtf8);
  pc.Locate(kHintRow, 1, pc::Cursor::Hidden);
  game::PageWait(pc);
}

std::string Short(double value, int digits) {
  if (value == 0) return "0";  // no minus zero
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

std::string Numbered(std::string_view letter, int number, std::string_view value) {
  // Appended piece by piece: the sums of a literal and strings make gcc 12 warn of an overlap
  // that is not there.
  std::string text(letter);
  text += std::to_string(number);
  text += ' ';
  text += value;
  return text;
}

std::string Signed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%+.*f", decimals, value);
  std::string out = text;
  // A value that rounds to zero shows no sign of its own.
  if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) out[0] = out[0] == '-' ? '+' : out[0];
  return out;
}

}  // namespace lab
