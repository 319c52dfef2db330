// The screen-image load service: a file of the current folder into the screen memory.
#include <span>

#include "platform/Pc.h"
#include "platform/ScreenImage.h"

namespace pc {

void Pc::LoadScreenImage(const std::string& name, int offset) {
  Touch();
  const std::string bytes = files_.ReadBinary(name, kScreenImageMostFileBytes);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  CopyScreenImage(std::span<const std::uint8_t>(data, bytes.size()), name, offset, screen_.memory());
}

}  // namespace pc
