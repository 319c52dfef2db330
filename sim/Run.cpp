// The run: set-up, the check every 0.05 s of simulated time (A to L), the force entry and the
// three ends of a run (stabilised, fallen, time limit).
#include "sim/Run.h"

#include <cmath>
#include <string>

#include "platform/NumberFormat.h"
#include "sim/Scene.h"

namespace game {
namespace {

constexpr float kTimeLimitSeconds = 160;
constexpr int kCheckToneHz = 300;
constexpr float kCheckToneTicks = 0.3f;
constexpr int kSweepHighHz = 2000;
constexpr int kSweepLowHz = 100;
constexpr int kSweepStepHz = 25;
constexpr float kSweepToneTicks = 0.1f;
constexpr int kFallSweeps = 2;

constexpr int kTimeRow = 3;
constexpr int kTimeColumn = 34;
constexpr int kLongTimeColumn = 32;  // a time of 100 s or more, eight columns up to column 39

constexpr int kForceRow = 3;
constexpr int kFieldFirstColumn = 14;
constexpr int kFieldEndColumn = 20;  // six characters typed: no more
constexpr double kNewtonsPerKilogramForce = 9.8;

constexpr const char* kCongratulation = "Complimenti!";
constexpr const char* kStabilisedLine = " Sei riuscito a stabilizzare il pendolo";

void Congratulate(pc::Pc& pc) {
  pc.ClearScreen();
  pc.Locate(11, 15);
  pc.Print(kCongratulation);
  pc.Locate(13, 1);
  pc.Print(kStabilisedLine);
  pc.WaitForKey();  // no flush: a key typed ahead answers at once
}

float ControlLaw(const Vector6& gains, const State& x) {
  float u = 0;
  for (int i = 1; i <= 6; ++i) u = gains[i] * x[i] + u;
  return u;
}

std::string PollKey(pc::Pc& pc) {
  std::string key;
  while ((key = pc.Inkey()).empty()) {
  }
  return key;
}

}  // namespace

void PlayFallingSweeps(pc::Pc& pc, int sweeps) {
  for (int sweep = 0; sweep < sweeps; ++sweep) {
    for (int freqHz = kSweepHighHz; freqHz >= kSweepLowHz; freqHz -= kSweepStepHz) pc.Sound(freqHz, kSweepToneTicks);
  }
}

void ShowTime(pc::Pc& pc, float t) {
  pc.Locate(kTimeRow, kTimeColumn);
  pc.Print("     ");
  pc.Locate(kTimeRow, kTimeColumn);
  if (0.8f < t && t < 0.85f) {
    pc.Print(".85");
    return;
  }
  // After 12 to 47 steps the single-precision time lies just below its multiple of 0.05 s.
  float shown = std::floor(t * 100.0f) / 100.0f;
  if (0.56f < t && t < 2.37f) shown = shown + 0.01f;
  if (shown >= 100.0f) pc.Locate(kTimeRow, kLongTimeColumn);
  pc.PrintNumber(shown);
}

float ReadForce(pc::Pc& pc) {
  pc.Beep();
  pc.Locate(kForceRow, kFieldFirstColumn);
  pc.Print("______");
  std::string text;
  int column = kFieldFirstColumn;
  while (true) {
    const int k = static_cast<unsigned char>(PollKey(pc)[0]);  // 0 for an extended key
    const bool digit = k >= '0' && k <= '9';
    if (!digit && k == '-' && column > kFieldFirstColumn) continue;
    if (digit || k == '.' || k == '-') {
      if (column == kFieldEndColumn) continue;
      text += static_cast<char>(k);
      pc.Locate(kForceRow, column);
      pc.Print(text.substr(text.size() - 1));
      ++column;
    } else if (k == '\b') {
      if (column == kFieldFirstColumn) continue;
      pc.Locate(kForceRow, column - 1);
      pc.Print("_");
      text.pop_back();
      --column;
    } else if (k == '\r' && column != kFieldFirstColumn) {
      break;
    }
  }
  // Kilograms-force to newtons: the product in double precision, then single.
  return static_cast<float>(static_cast<double>(pc::TextToNumber(text)) * kNewtonsPerKilogramForce);
}

void RunSimulation(Game& game) {
  pc::Pc& pc = game.pc;
  SimulationRecord& record = game.record;
  const RunMode mode = record.runMode;

  Scene scene;
  DrawScene(pc, mode, scene);
  const Coefficients c = ReadCoefficientTable();
  State x = InitialState(record);
  float previousX1 = x[1], previousX3 = x[3], previousX5 = x[5];
  record.hundredthsCount = 0;
  DrawPendulum(pc, scene, x);
  Vector6 q{};
  float t = 0;

  while (true) {
    record.hundredthsCount += 5;                          // A
    record.simulatedTime = t;
    record.stabilisedFlag = 0;                            // B
    if (IsStabilised(x)) {                                // C
      record.stabilisedFlag = 1;
      if (mode == RunMode::Game) Congratulate(pc);
      return;
    }
    if (HasFallen(record, x, mode == RunMode::Game)) {    // D
      PlayFallingSweeps(pc, kFallSweeps);
      return;
    }
    RedrawScene(pc, scene, previousX1, x);                // E
    pc.Sound(kCheckToneHz, kCheckToneTicks);              // F
    ShowTime(pc, t);                                      // G
    ShowGauges(pc, scene, previousX3, previousX5, x);     // H
    previousX1 = x[1];                                    // I
    previousX3 = x[3];
    previousX5 = x[5];
    const float u = mode == RunMode::Game ? ReadForce(pc) : ControlLaw(record.feedbackGains, x);  // J
    if (t - kTimeLimitSeconds >= 0) return;               // K
    GillStep(record, c, x, q, t, u);                      // L
  }
}

}  // namespace game
