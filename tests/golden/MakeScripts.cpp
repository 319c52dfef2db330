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

#include "core/Run.h"
#include "platform/NumberFormat.h"

namespace {

using core::State;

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

const char* FallName(core::FallTest fall) {
  switch (fall) {
    case core::FallTest::Rod1:
      return "fallen: rod 1 past the horizontal";
    case core::FallTest::Track:
      return "fallen: the cart off the track";
    case core::FallTest::Rod2:
      return "fallen: rod 2 past straight down";
    default:
      return "fallen: sphere 2 on the ground";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string rule = argv[1];
  auto parameter = [&](int i) { return i + 2 < argc ? std::atof(argv[i + 2]) : 0.0; };

  core::SimulationRecord r;
  r.gravity = 9.8f;
  r.length1 = r.length2 = r.cartMass = r.mass1 = r.mass2 = 1;
  r.initialAngle1 = -5;
  r.initialAngle2 = 5;
  const core::Vector6& gains = core::kLessonGains;

  std::function<double(const core::State&)> newtons;
  if (rule == "zeros") {
    newtons = [](const core::State&) { return 0.0; };
  } else if (rule == "law") {
    const double bias = parameter(0);
    newtons = [&, bias](const core::State& x) { return core::ControlLaw(gains, x) + bias; };
  } else if (rule == "rod1") {
    const double kp = parameter(0), kd = parameter(1), target = parameter(2);
    const double kick = parameter(3);
    const int kickChecks = static_cast<int>(parameter(4));
    newtons = [=, checks = 0](const core::State& x) mutable {
      if (checks++ < kickChecks) return kick;
      return 39.2 * x[3] - 9.8 * x[5] + kp * (x[3] - target) + kd * x[4];
    };
  } else {
    return 2;
  }

  core::RunState run = core::StartRun(r);
  for (;;) {
    switch (core::Check(r, run, true)) {
      case core::RunEnd::Stabilised:
        std::fprintf(stderr, "stabilised, %d hundredths, %d points\n", run.hundredthsCount, 9000 - run.hundredthsCount);
        return 0;
      case core::RunEnd::Fallen:
        std::fprintf(stderr, "%s, %d hundredths, %d points\n", FallName(run.fall), run.hundredthsCount,
                     run.hundredthsCount);
        return 0;
      default:
        break;
    }
    const std::string text = ForceText(newtons(run.x) / 9.8);
    std::printf("%s\n", text.c_str());
    const float u = static_cast<float>(static_cast<double>(pc::TextToNumber(text)) * 9.8);
    if (core::Advance(r, run, u) == core::RunEnd::TimeLimit) {
      std::fprintf(stderr, "time limit, %d hundredths, %d points\n", run.hundredthsCount, run.hundredthsCount);
      return 0;
    }
  }
}
