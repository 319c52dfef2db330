// The wait at the end of a page: the keyboard is emptied first, so that only a key pressed
// after the wait has begun answers it.
#pragma once

#include "platform/Pc.h"

namespace game {

inline void PageWait(pc::Pc& pc) {
  pc.FlushKeyboard();
  pc.WaitForKey();
}

}  // namespace game
