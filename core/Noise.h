// Seeded random numbers that are the same bit for bit on every machine and in every build: a
// xoshiro256** generator of 64-bit integers, its uniform numbers, and normal numbers by the
// ziggurat method of Marsaglia and Tsang on a logarithm and an exponential of its own: the
// standard library's distributions, and its logarithm and exponential, may differ from one
// library to the next.
#pragma once

#include <array>
#include <cstdint>

namespace core::lab {

// The natural logarithm of a finite x > 0 and the exponential of a finite x, from integer
// operations, +, -, *, / and nothing else, so that every IEEE machine gives the same bits;
// within two units in the last place of the exact value (the exponential's of a result below
// 2^-1022, where the digits run out, within one unit of the smallest number). Nothing is said of
// other x.
double NaturalLog(double x);
double NaturalExp(double x);

// Each call of SplitMix64 steps its state and returns the next number of the sequence that
// seeds xoshiro (and mixes any 64 bits into well spread ones).
std::uint64_t SplitMix64(std::uint64_t& state);

class NoiseGenerator {
 public:
  // Any seed, 0 included: xoshiro's state is filled from it by SplitMix64, with its four
  // numbers after the first 4 x stream: one seed gives as many independent streams.
  explicit NoiseGenerator(std::uint64_t seed, int stream = 0);

  std::uint64_t NextBits();
  // A multiple of 2^-53 in [0, 1), from the top 53 bits of NextBits.
  double Uniform();
  // A standard normal number (mean 0, standard deviation 1). Mostly one NextBits and no more:
  // its top 53 bits the abscissa, its low 7 bits (others) the layer of the ziggurat.
  double Normal();

 private:
  // Uniform in (0, 1), never 0: for a logarithm.
  double OpenUniform();
  double NormalTail(bool negative);

  std::array<std::uint64_t, 4> state_{};
};

}  // namespace core::lab
