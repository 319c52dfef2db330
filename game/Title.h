// The first two screens: the framed title while the sprites load, then the title picture.
#pragma once

#include <string_view>

#include "platform/Pc.h"

namespace game {

// The line printed over the title picture at row 24, column 53: 26 characters at most.
inline constexpr std::string_view kTitlePictureName = "disgioco";

// 40-column text screen: the title in a frame and the subtitle; leaves the colours 15 on 0
// and the cursor hidden.
void ShowTitleBox(pc::Pc& pc);
// 80-column text screen filled from the title picture, with the credit line; leaves the
// colours 0 on 7 and the cursor hidden.
void ShowTitlePicture(pc::Pc& pc);

}  // namespace game
