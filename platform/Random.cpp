// A 24-bit linear congruential generator.
#include "platform/Random.h"

namespace pc {
namespace {
constexpr std::uint32_t kMask = 0xFFFFFF;
}

void Random::Seed(std::int16_t seed) {
  // Spread the 16 bits over the state so that neighbouring seeds start far apart.
  const auto bits = static_cast<std::uint16_t>(seed);
  state_ = ((static_cast<std::uint32_t>(bits) << 8) ^ (bits >> 8) ^ 0x5A5A5A) & kMask;
  Next();
}

float Random::Next() {
  state_ = (state_ * 214013u + 2531011u) & kMask;
  return static_cast<float>(state_) / 16777216.0f;
}

}  // namespace pc
