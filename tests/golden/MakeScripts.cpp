// Makes the force lines of the golden corpus's games: a rule of play turned into the texts a
// player types, run on the game's own model to see how each game ends. Prints one text a line
// on standard output and the ending on standard error.
//
//   palindreto_golden_forces RULE [PARAMETER...]
//   zeros                        0 at every check
//   law BIAS_N                   the lesson's law plus a steady push of BIAS_N newtons
//   rod1 KP KD TARGET_RAD [KICK_N CHECKS]
//                                holds rod 1 at TARGET_RAD and lets rod 2 go, after a steady
//                                push of KICK_N newtons for the first CHECKS checks
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/NumberFormat.h"
#include "sim/Model.h"

namespace {

using game::State;

// The most decimals of kgp that fit the six characters of the force field.
std::string ForceText(double kgp) {
  for (int decimals = 4; decimals >= 0; --decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, kgp);
    std::string s = text;
    // Trailing zeros say nothing: "1.5", not "1.5000".
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    if (s.size() <= 6) return s;
  }
  return kgp < 0 ? "-99999" : "999999";
}

const char* FallName(const State& x) {
  if (std::fabs(x[3]) > game::kPi * 0.5f) return "fallen: rod 1 past the horizontal";
  if (std::fabs(x[1]) > game::kTrackLimitMetres) return "fallen: the cart off the track";
  if (std::fabs(x[5]) > game::kPi) return "fallen: rod 2 past straight down";
  return "fallen: sphere 2 on the ground";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string rule = argv[1];
  auto parameter = [&](int i) { return i + 2 < argc ? std::atof(argv[i + 2]) : 0.0; };

  game::SimulationRecord r;
  r.gravity = 9.8f;
  r.length1 = r.length2 = r.cartMass = r.mass1 = r.mass2 = 1;
  r.initialAngle1 = -5;
  r.initialAngle2 = 5;
  const game::Vector6 gains = {0, -86, -102, 355, -72, -994, -263};

  std::function<double(const State&)> newtons;
  if (rule == "zeros") {
    newtons = [](const State&) { return 0.0; };
  } else if (rule == "law") {
    const double bias = parameter(0);
    newtons = [&, bias](const State& x) {
      float u = 0;
      for (int i = 1; i <= 6; ++i) u = gains[i] * x[i] + u;
      return u + bias;
    };
  } else if (rule == "rod1") {
    const double kp = parameter(0), kd = parameter(1), target = parameter(2);
    const double kick = parameter(3);
    const int kickChecks = static_cast<int>(parameter(4));
    newtons = [=, checks = 0](const State& x) mutable {
      if (checks++ < kickChecks) return kick;
      return 39.2 * x[3] - 9.8 * x[5] + kp * (x[3] - target) + kd * x[4];
    };
  } else {
    return 2;
  }

  const game::Coefficients c = game::ReadCoefficientTable();
  State x = game::InitialState(r);
  game::Vector6 q{};
  float t = 0;
  int count = 0;
  for (;;) {
    count += 5;
    if (game::IsStabilised(x)) {
      std::fprintf(stderr, "stabilised, %d hundredths, %d points\n", count, 9000 - count);
      return 0;
    }
    if (game::HasFallen(r, x, true)) {
      std::fprintf(stderr, "%s, %d hundredths, %d points\n", FallName(x), count, count);
      return 0;
    }
    const std::string text = ForceText(newtons(x) / 9.8);
    std::printf("%s\n", text.c_str());
    const float u = static_cast<float>(static_cast<double>(pc::TextToNumber(text)) * 9.8);
    if (t - 160 >= 0) {
      std::fprintf(stderr, "time limit, %d hundredths, %d points\n", count, count);
      return 0;
    }
    game::GillStep(r, c, x, q, t, u);
  }
}
