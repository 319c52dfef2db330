// The lesson cover's files for tests: a patterned "COPLEZ" screen image and a "BOCCA" sprite.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Screen.h"
#include "tests/support/TempFolder.h"

namespace testing_support {

// The byte at offset i of the test cover picture.
inline std::uint8_t CoverByte(int i) { return static_cast<std::uint8_t>(i * 37 + 11); }
// The pixel at (x, y) of the test mouth sprite, 41 x 33 pixels; never 0.
inline int MouthPixel(int x, int y) { return 1 + (x + 2 * y) % 3; }

// Writes "COPLEZ" (the whole 16384 bytes of graphics memory) and "BOCCA" (373 values: the
// sprite, then zeros) into the folder.
inline void WriteLessonCoverFiles(const TempFolder& folder) {
  std::string image = {'\xFD', '\x00', '\xB8', '\x00', '\x00', '\x00', '\x40'};
  for (int i = 0; i < pc::kVideoMemoryBytes; ++i) image += static_cast<char>(CoverByte(i));
  folder.Write("COPLEZ", image);

  constexpr int kWidth = 41, kHeight = 33, kRowBytes = 11;
  std::string bytes;
  for (int y = 0; y < kHeight; ++y) {
    for (int k = 0; k < kRowBytes; ++k) {
      int byte = 0;
      for (int p = 0; p < 4; ++p) {
        const int x = 4 * k + p;
        if (x < kWidth) byte |= MouthPixel(x, y) << (6 - 2 * p);
      }
      bytes += static_cast<char>(byte);
    }
  }
  if (bytes.size() % 2) bytes += '\0';
  std::string values = std::to_string(2 * kWidth) + "\r\n" + std::to_string(kHeight) + "\r\n";
  int count = 2;
  for (std::size_t i = 0; i < bytes.size(); i += 2, ++count) {
    const auto low = static_cast<std::uint8_t>(bytes[i]), high = static_cast<std::uint8_t>(bytes[i + 1]);
    values += std::to_string(static_cast<std::int16_t>(low | high << 8)) + "\r\n";
  }
  for (; count < 373; ++count) values += "0\r\n";
  folder.Write("BOCCA", values);
}

}  // namespace testing_support
