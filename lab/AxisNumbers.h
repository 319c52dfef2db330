// The numbers of a graphics page's axes: the decimals a tick step needs, and a number written
// with at most those decimals.
#pragma once

#include <string>

namespace lab {

// The decimals a multiple of the step needs: none for 5, one for 2.5, two for 0.25 (at most 4).
int DecimalsOf(double step);

// A number as the pages write it: at most the decimals given, no trailing zeros, never "-0".
std::string AxisNumber(double value, int decimals);

}  // namespace lab
