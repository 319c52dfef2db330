// The drawing macro: a short text of pen moves drawn on the graphics screen from the last point.
#pragma once

#include <string_view>

#include "platform/Screen.h"

namespace pc {

// Runs a drawing macro from the screen's last point and leaves the last point where the pen
// ends. One unit is one pixel. Commands, letters in either case, blanks and semicolons between
// them skipped:
//   C n         colour n (0-3) for the lines that follow; a macro starts in colour 3
//   U D L R n   n pixels up, down, left, right (n omitted: 1)
//   E F G H n   n pixels diagonally up-right, down-right, down-left, up-left
//   M x,y       a line to the point (x, y); M +x,y or M -x,y moves by (x, y) instead
//   B           prefix: the next move draws nothing
//   N           prefix: after the next move the pen goes back to where the move began
// Counts are 0 to 32767 and every point the pen reaches must be a 16-bit coordinate. A
// malformed macro or a value out of range is a PlatformError naming the macro, and then
// nothing of it is drawn.
void RunDrawMacro(Screen& screen, std::string_view macro);

}  // namespace pc
