// Seeded random numbers that are the same bit for bit on every machine and in every build: a
// xoshiro256** generator of 64-bit integers, its uniform numbers, and normal numbers by
// Marsaglia's polar method with a logarithm of its own (the standard library's distributions and
// its logarithm may differ from one library to the next).
#pragma once

#include <array>
#include <cstdint>

namespace core::lab {

// The natural logarithm of a finite x > 0, from integer operations, +, -, *, / and nothing else,
// so that every IEEE machine gives the same bits; within two units in the last place of the
// exact value. Nothing is said of other x.
double NaturalLog(double x);

// Each call of SplitMix64 steps its state and returns the next number of the sequence that
// seeds xoshiro (and mixes any 64 bits into well spread ones).
std::uint64_t SplitMix64(std::uint64_t& state);

class NoiseGenerator {
 public:
  // Any seed, 0 included: xoshiro's state is filled from it by SplitMix64.
  explicit NoiseGenerator(std::uint64_t seed);

  std::uint64_t NextBits();
  // A multiple of 2^-53 in [0, 1), from the top 53 bits of NextBits.
  double Uniform();
  // A standard normal number (mean 0, standard deviation 1). The polar method makes them in
  // pairs: every other call returns the second of the pair without drawing.
  double Normal();

 private:
  std::array<std::uint64_t, 4> state_{};
  bool hasSpare_ = false;
  double spare_ = 0;
};

}  // namespace core::lab
