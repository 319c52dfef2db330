// What the laboratory's text pages share: their colours, texts written in UTF-8 and shown in
// code page 437, the title, the line where a question is asked, and its message and hint lines.
#pragma once

#include <complex>
#include <string>
#include <string_view>

#include "game/Pages.h"
#include "platform/Pc.h"

namespace lab {

inline constexpr int kTitleColour = game::colour::kYellow;
inline constexpr int kTextColour = game::colour::kCyan;
inline constexpr int kValueColour = game::colour::kBrightWhite;
inline constexpr int kQuestionColour = game::colour::kLightGreen;
inline constexpr int kMessageColour = game::colour::kLightRed;

// The rows every page keeps for its dialogue: the question and what is typed (which may run on
// over the rows below it), a message about what was typed, and what the keys do.
inline constexpr int kQuestionRow = 21;
inline constexpr int kMessageRow = 23;
inline constexpr int kHintRow = 25;
inline constexpr int kColumns = 40;

// A fresh 40-column text page with its title centred on row 1.
void StartPage(pc::Pc& pc, std::string_view titleUtf8);
// UTF-8 text at a row and column in a colour, cut at the row's end.
void Say(pc::Pc& pc, int row, int column, std::string_view utf8, int colour = kTextColour);
// UTF-8 text centred on a row.
void SayCentred(pc::Pc& pc, int row, std::string_view utf8, int colour = kTextColour);
// Blanks rows first to last.
void ClearRows(pc::Pc& pc, int first, int last);
// The message line: what was wrong with the last answer (empty clears it).
void SayMessage(pc::Pc& pc, std::string_view utf8);
// The hint line at the bottom.
void SayHint(pc::Pc& pc, std::string_view utf8);
// A key press to go on, with the hint shown; the keyboard emptied first.
void WaitOnPage(pc::Pc& pc, std::string_view hintUtf8);
// Lets a page be seen before a key can leave it: waits for the sound to end and a moment more,
// and what was typed meanwhile (a player still typing forces when a game ends) is let go by the
// wait that follows, which empties the keyboard first.
void LetThePageBeSeen(pc::Pc& pc);

// A number for people: up to `digits` significant digits, no trailing zeros ("-4.8", "355.2",
// "1.3e+05").
std::string Short(double value, int digits = 4);
// A number with a fixed number of decimals and its sign ("-86.05", "+355.20").
std::string Signed(double value, int decimals = 2);
// A number in at most `width` characters: up to `digits` significant digits, fewer where they do
// not fit, and a power of ten written short where it must ("-4.8", "1.3e5", "-2e-7").
std::string Fitted(double value, int width, int digits = 4);
// A number with its sign and `decimals` decimals, fewer where they do not fit in `width`
// characters, then a power of ten ("+355.20", "-99999.99", "+100000.0", "-2.6e8").
std::string SignedFitted(double value, int width, int decimals = 2);
// A complex number whole, with its i, in at most `width` characters where it can be: each part to
// `digits` significant digits, fewer where they do not fit ("-8.45+4.12i", "-1-i", "-5.3").
std::string ComplexFitted(std::complex<double> value, int width, int digits = 4);

// One of six numbered values: its letter, its number and the value ("k1 -86.05", "p3 -5").
std::string Numbered(std::string_view letter, int number, std::string_view value);

}  // namespace lab
