// Fuzz target: any bytes as a screen-image file, loaded into screen memory at the header's
// offset and at offset 0; nothing may be written outside the image, or anything on an error.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/Errors.h"
#include "platform/Screen.h"
#include "platform/ScreenImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  for (const int offset : {-1, 0}) {
    std::array<std::uint8_t, pc::kVideoMemoryBytes> memory;
    memory.fill(0xA5);
    try {
      pc::CopyScreenImage(file, "FUZZ", offset, memory);
    } catch (const pc::PlatformError&) {
      if (std::any_of(memory.begin(), memory.end(), [](std::uint8_t b) { return b != 0xA5; })) std::abort();
      continue;
    }
    // Loaded: the header was whole, and the image lies inside the memory as the header says.
    if (size < pc::kScreenImageHeaderBytes || data[0] != pc::kScreenImageMarker) std::abort();
    const std::size_t length = data[5] | data[6] << 8;
    const std::size_t start = offset >= 0 ? static_cast<std::size_t>(offset) : (data[3] | data[4] << 8);
    if (start + length > memory.size() || pc::kScreenImageHeaderBytes + length > size) std::abort();
    for (std::size_t i = 0; i < memory.size(); ++i) {
      const bool inside = i >= start && i < start + length;
      const std::uint8_t expected = inside ? data[pc::kScreenImageHeaderBytes + i - start] : 0xA5;
      if (memory[i] != expected) std::abort();
    }
  }
  return 0;
}
