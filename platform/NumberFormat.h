// Numbers as the PC prints and reads them: the plain print form, formatted print and the
// text-to-number conversion.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// The plain print form of a single-precision number: a blank for the sign of a positive number
// (a minus otherwise), no 0 before the point of a number below 1, at most 7 significant digits
// after rounding, and a trailing blank. 0.6 prints as " .6 ", -12.5 as "-12.5 ", 1e8 as " 1E+08 ";
// an infinity as " INF " or "-INF ", not a number as " NAN ".
std::string PlainNumber(float value);

// A number through a print format. In the format "#" is a digit place, "." the point, "+"
// before or after the digit places a sign, "-" after them a minus for a negative number (a
// blank otherwise), and "_" makes the next character literal; every other character prints as
// it stands. Without a sign place a minus takes a digit place. The value is rounded half away
// from zero, on its 7 significant digits, to the decimal places; a number below 1 shows a 0
// before the point when a whole place is free. A number too wide for its field prints in full
// after a "%". The text after the field prints up to the next field, if any. "+###.#" gives
// 5 as "  +5.0" and -12.34 as " -12.3"; "###" gives 1000 as "%1000". A format without a
// digit place is a PlatformError.
std::string FormatUsing(std::string_view format, float value);

// The longest beginning of the text that forms a decimal number (leading blanks skipped, an
// optional sign, digits with at most one point, an optional exponent); 0 when none does.
// "1.2.3" gives 1.2, "-" and "." give 0.
float TextToNumber(std::string_view text);

// Whether the whole text, blanks around it aside, is one decimal number; the value goes to *value.
// A number beyond single precision's range is none, and sets *outOfRange when asked.
bool ParseWholeNumber(std::string_view text, float* value, bool* outOfRange = nullptr);

}  // namespace pc
