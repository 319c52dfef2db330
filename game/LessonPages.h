// The lesson's seven text pages, printed on the graphics screen with their drawings.
#pragma once

#include "platform/Pc.h"

namespace game {

inline constexpr int kLessonPages = 7;

// Prints page 1 to 7 on the cleared graphics screen: its title on row 1, its body lines from
// column 1 of their rows, then its drawings (the superscript of page 2, the brackets of pages
// 4 and 5) in colour 3.
void PrintLessonPage(pc::Pc& pc, int page);

}  // namespace game
