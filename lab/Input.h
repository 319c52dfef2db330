// The laboratory's questions, typed with the game's line input on the page's question row: a
// number, a pole, a yes or no, a choice. A wrong answer gets a message and the question again;
// "M" alone goes back to the menu (nothing, for the caller).
#pragma once

#include <complex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Pc.h"

namespace lab {

// What a text typed as a number says: a value, or why it is none (Italian, for the page).
struct Reading {
  std::optional<double> value;
  std::string problem;
};

// A decimal number, blanks around it allowed, a point or a comma before the decimals, an
// exponent; no "nan", no "inf", nothing out of range.
Reading ReadNumber(std::string_view text);

// A pole: a real number ("-4.8") or a complex one, "a+bi" or "a-bi" ("-1+2i", "-1-2.5j",
// "-3+i"); the imaginary part not zero.
struct PoleReading {
  std::optional<std::complex<double>> value;
  std::string problem;
};
PoleReading ReadPole(std::string_view text);

// Whether a text typed is the way back to the menu.
bool IsBack(std::string_view text);

// The bounds an answer must keep, inclusive unless said otherwise.
struct Bounds {
  double least = -1e6;
  double most = 1e6;
  bool leastExcluded = false;  // least itself is not allowed
};

// Asks on the question row; Enter on an empty line gives the default shown in brackets.
std::optional<double> AskNumber(pc::Pc& pc, std::string_view questionUtf8, double defaultValue, const Bounds& bounds);
// The same for a number that may also be "nessuno" (or an empty line when that is the default).
struct MaybeNumber {
  std::optional<double> value;  // none: "nessuno"
};
std::optional<MaybeNumber> AskNumberOrNone(pc::Pc& pc, std::string_view questionUtf8,
                                           std::optional<double> defaultValue, const Bounds& bounds);
// S or N (either case); Enter keeps the default.
std::optional<bool> AskYesNo(pc::Pc& pc, std::string_view questionUtf8, bool defaultValue);
// A whole number from first to last; Enter gives the default when there is one.
std::optional<int> AskChoice(pc::Pc& pc, std::string_view questionUtf8, int first, int last,
                             std::optional<int> defaultValue = std::nullopt);
// A pole with real part below zero; Enter keeps the default.
std::optional<std::complex<double>> AskPole(pc::Pc& pc, std::string_view questionUtf8,
                                            std::complex<double> defaultValue);

// A pole in z, of the loop sampled every 0.05 s: inside the unit circle (0 too); Enter keeps the
// default.
std::optional<std::complex<double>> AskPoleInZ(pc::Pc& pc, std::string_view questionUtf8,
                                               std::complex<double> defaultValue);

// A pole for people, each part to `digits` significant digits: "-4.8", "-1+2i", "-1-2.5i".
std::string PoleText(std::complex<double> pole, int digits = 5);

}  // namespace lab
