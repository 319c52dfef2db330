// The random-number generator: seeded with a 16-bit integer, drawing uniformly from [0, 1).
#pragma once

#include <cstdint>

namespace pc {

class Random {
 public:
  void Seed(std::int16_t seed);
  // The next number, a multiple of 2^-24 from 0 up to but not including 1.
  float Next();

 private:
  std::uint32_t state_ = 0x50000;  // 24-bit state of the linear congruential generator
};

}  // namespace pc
