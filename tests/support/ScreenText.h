// Reads text back from the cells of a text screen.
#pragma once

#include <string>

#include "platform/Screen.h"

namespace testing_support {

// count characters of a text screen's row from column on.
inline std::string TextOf(const pc::Screen& screen, int row, int column, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>(screen.CharAt(row, column + i));
  return text;
}

}  // namespace testing_support
