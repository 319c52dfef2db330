// Numbers as the PC prints and reads them: the plain print form and the text-to-number conversion.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// The plain print form of a single-precision number: a blank for the sign of a positive number
// (a minus otherwise), no 0 before the point of a number below 1, at most 7 significant digits
// after rounding, and a trailing blank. 0.6 prints as " .6 ", -12.5 as "-12.5 ", 1e8 as " 1E+08 ".
std::string PlainNumber(float value);

// The longest beginning of the text that forms a decimal number (leading blanks skipped, an
// optional sign, digits with at most one point, an optional exponent); 0 when none does.
// "1.2.3" gives 1.2, "-" and "." give 0.
float TextToNumber(std::string_view text);

// Whether the whole text, blanks around it aside, is one decimal number; the value goes to *value.
bool ParseWholeNumber(std::string_view text, float* value);

}  // namespace pc
