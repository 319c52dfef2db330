// The laboratory's page helpers.
#include "lab/Page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lab/AxisNumbers.h"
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
  if (static_cast<int>(text.size()) > room) {
    // A text cut at the row's end: the layout watch counts it as a text past the last column.
    pc.screen().NoteLayoutWrap(row, kColumns + 1);
    text.resize(static_cast<std::size_t>(room));
  }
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

void LetThePageBeSeen(pc::Pc& pc) {
  constexpr double kMomentMs = 750;
  pc.WaitForSound();
  pc.CountedPause(static_cast<int>(kMomentMs / pc::Pc::kCountStepMs));
}

std::string Short(double value, int digits) {
  if (value == 0) return "0";  // no minus zero
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

namespace {

// A printf form with its exponent written short: "1.3e5" for "1.3e+05", "-2e-7" for "-2e-07".
std::string WithShortExponent(const char* format, int digits, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, digits, value);
  std::string out = text;
  const std::size_t e = out.find('e');
  if (e == std::string::npos) return out;
  std::string exponent = out.substr(e + 1);
  const bool negative = exponent[0] == '-';
  exponent.erase(0, exponent.find_first_not_of("+-0"));
  return out.substr(0, e) + "e" + (negative ? "-" : "") + (exponent.empty() ? "0" : exponent);
}

// %g to `digits` significant digits: a power of ten when the number is large or small.
std::string General(double value, int digits) {
  return value == 0 ? "0" : WithShortExponent("%.*g", std::max(1, digits), value);
}

// A number to `digits` significant digits, without a power of ten ("-2.74", "123457", "0.02")
// unless it is smaller than 0.0001 ("1.5e-7").
std::string Plain(double value, int digits) {
  if (value == 0) return "0";
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  if (magnitude < -4) return General(value, digits);
  return AxisNumber(value, std::clamp(digits - 1 - magnitude, 0, 12));
}

// The shortest of the forms of a number to `digits` digits: plain, %g, or with a power of ten
// however large ("-1235", "1e-4").
std::string Shortest(double value, int digits) {
  if (value == 0) return "0";
  std::string best = Plain(value, digits);
  for (std::string other : {General(value, digits), WithShortExponent("%.*e", std::max(0, digits - 1), value)}) {
    if (other.size() < best.size()) best = std::move(other);
  }
  return best;
}

// An imaginary part that is only the rounding of a computation is none.
bool IsReal(std::complex<double> value) { return std::fabs(value.imag()) < 1e-9 * std::max(1.0, std::abs(value)); }

}  // namespace

std::string Fitted(double value, int width, int digits) {
  std::string text;
  for (const bool power : {false, true}) {
    for (int d = digits; d >= 1; --d) {
      text = power ? Shortest(value, d) : Plain(value, d);
      if (static_cast<int>(text.size()) <= width) return text;
    }
  }
  return text;
}

std::string SignedFitted(double value, int width, int decimals) {
  for (int d = decimals; d >= 0; --d) {
    std::string text = Signed(value, d);
    if (static_cast<int>(text.size()) <= width) return text;
  }
  std::string text = Fitted(value, width - (value < 0 ? 0 : 1), 6);
  return value < 0 ? text : "+" + text;
}

std::string ComplexFitted(std::complex<double> value, int width, int digits) {
  if (IsReal(value)) return Fitted(value.real(), width, digits);
  const double re = value.real(), im = std::fabs(value.imag());
  const auto join = [&](const std::string& real, const std::string& imaginary) {
    return real + (value.imag() > 0 ? "+" : "-") + (imaginary == "1" ? "" : imaginary) + "i";
  };
  // Both parts to the decimals that give the larger its digits ("-2.74-0.95i"), unless they
  // would show the smaller as 0.
  const int magnitude = static_cast<int>(std::floor(std::log10(std::max(std::fabs(re), im))));
  for (int d = digits; d >= 1; --d) {
    const int decimals = std::clamp(d - 1 - magnitude, 0, 12);
    const std::string real = AxisNumber(re, decimals), imaginary = AxisNumber(im, decimals);
    if ((real == "0" && re != 0) || imaginary == "0") break;
    std::string text = join(real, imaginary);
    if (static_cast<int>(text.size()) <= width) return text;
  }
  // Then each part on its own, the digits taken first from the smaller: "-1235+1e-4i".
  const bool realLarger = std::fabs(re) >= im;
  for (int total = 2 * digits; total >= 2; --total) {
    for (int larger = std::min(digits, total - 1); larger >= std::max(1, total - digits); --larger) {
      const int smaller = total - larger;
      std::string text = join(Shortest(re, realLarger ? larger : smaller), Shortest(im, realLarger ? smaller : larger));
      if (static_cast<int>(text.size()) <= width) return text;
    }
  }
  return join(Shortest(re, 1), Shortest(im, 1));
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
