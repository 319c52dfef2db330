// The type-ahead buffer.
#include "platform/Keyboard.h"

namespace pc {

// Holds typed keys in order until Take hands out the oldest as text, refusing new ones when full.
std::string Key::Text() const {
  // The character list keeps the leading zero byte, which a C string would lose.
  if (extended) return std::string{'\0', static_cast<char>(scanCode)};
  return std::string(1, static_cast<char>(code));
}

bool Keyboard::Type(const Key& key) {
  if (!HasRoom()) return false;
  keys_.push_back(key);
  return true;
}

std::string Keyboard::Take() {
  if (keys_.empty()) return {};
  const Key key = keys_.front();
  keys_.pop_front();
  return key.Text();
}

}  // namespace pc
