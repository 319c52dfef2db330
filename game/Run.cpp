// The run: set-up, the check every 0.05 s of simulated time (A to L), the force entry and the
// three ends of a run (stabilised, fallen, time limit).
#include "game/Run.h"

#include <cmath>
#include <string>

#include "core/Run.h"
#include "game/Pages.h"
#include "game/Scene.h"
#include "platform/NumberFormat.h"

namespace game {
namespace {

// Plays one run as a loop of checks: the core judges the state, the screen is brought up to it,
// the player or the control law gives a force, and the core advances the state with it. The state
// shown last is carried from pass to pass, because the drawing needs it to erase the old picture.
// The outcome goes back to the caller in the record, and each step also into the log when there is
// one.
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

void Congratulate(pc::Pc& pc) {
  pc.ClearScreen();
  const std::string_view congratulation = Text(Msg::RunCongratulation);
  pc.Locate(11, CentredColumn(congratulation, 40));
  pc.Print(congratulation);
  pc.Locate(13, 1);
  pc.Print(Text(Msg::RunStabilised));
  pc.WaitForKey();  // no flush: a key typed ahead answers at once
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
  // The general rule below can miss here: 0.84 + 0.01 comes out one single-precision step under
  // 0.85f, and a t so close to 0.85 that t * 100 rounds to 85 would end as 0.86.
  if (0.8f < t && t < 0.85f) {
    pc.Print(".85");
    return;
  }
  // After 12 to 47 steps the single-precision time lies just below its multiple of 0.05 s.
  float shown = std::floor(t * 100.0f) / 100.0f;
  // A t of 1.19999 gives 119 / 100 = 1.19 and is lifted to 1.2. The bounds fall between check
  // times: after step 11 (0.55) and before step 48 (2.4).
  if (0.56f < t && t < 2.37f) shown = shown + 0.01f;
  if (shown >= 100.0f) pc.Locate(kTimeRow, kLongTimeColumn);
  pc.PrintNumber(shown);
}

float ReadForce(pc::Pc& pc, std::string* typed) {
  pc.Beep();
  pc.Locate(kForceRow, kFieldFirstColumn);
  pc.Print("______");
  std::string text;
  // column - kFieldFirstColumn stays equal to text.size(), so the column tests below tell an empty
  // field, where Backspace and Enter do nothing, from a full one, which takes no more characters.
  int column = kFieldFirstColumn;
  while (true) {
    const int k = static_cast<unsigned char>(pc.WaitForKey()[0]);  // 0 for an extended key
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
  if (typed != nullptr) *typed = text;
  return core::KilogramsForceToNewtons(pc::TextToNumber(text));
}

// The redraw has to come before the gauges: it clears the gauge block on the old side, and
// ShowGauges then records the side it prints on.
void ShowCheck(pc::Pc& pc, Scene& scene, const core::State& previous, const core::State& x, float t, bool tone) {
  RedrawScene(pc, scene, previous[1], x);              // E
  if (tone) pc.Sound(kCheckToneHz, kCheckToneTicks);   // F
  ShowTime(pc, t);                                     // G
  ShowGauges(pc, scene, previous[3], previous[5], x);  // H
}

void PlayFallSound(pc::Pc& pc) { PlayFallingSweeps(pc, kFallSweeps); }

namespace {

void LogEnd(core::RunLog* log, core::RunEnd end, const core::RunState& run) {
  if (log != nullptr) core::EndLog(*log, end, run);
}

}  // namespace

void RunSimulation(pc::Pc& pc, core::SimulationRecord& record, core::RunLog* log) {
  const core::RunMode mode = record.runMode;
  const bool isGame = mode == core::RunMode::Game;
  if (log != nullptr) *log = core::RunLog{record, {}, core::RunEnd::None, core::FallTest::None, 0};

  Scene scene;
  DrawScene(pc, mode, scene);
  core::RunState run = core::StartRun(record);
  // Equal to the state drawn next, so that the first redraw takes the cart off exactly where it
  // stands.
  core::State previous = run.x;
  record.hundredthsCount = 0;
  DrawPendulum(pc, scene, run.x);

  for (;;) {
    const core::RunEnd check = core::Check(record, run, isGame);  // A to D
    record.hundredthsCount = run.hundredthsCount;
    record.simulatedTime = run.t;
    record.stabilisedFlag = check == core::RunEnd::Stabilised ? 1 : 0;
    // Five hundredths make one check, so a count of 35 is number 7. The force fields keep these
    // empty values if the run ends at this check.
    if (log != nullptr) log->checks.push_back({run.hundredthsCount / 5, run.t, run.x, false, 0, {}});
    if (check == core::RunEnd::Stabilised) {
      LogEnd(log, check, run);
      if (isGame) Congratulate(pc);
      return;
    }
    if (check == core::RunEnd::Fallen) {
      LogEnd(log, check, run);
      PlayFallSound(pc);
      return;
    }
    ShowCheck(pc, scene, previous, run.x, run.t);  // E to H
    // Taken after drawing and before Advance moves the run on, so at the next redraw it is the
    // state still on the screen.
    previous = run.x;                              // I
    std::string typed;
    const float u = isGame ? ReadForce(pc, &typed) : core::ControlLaw(record.feedbackGains, run.x);  // J
    if (log != nullptr) {
      log->checks.back().hasForce = true;
      log->checks.back().forceN = u;
      log->checks.back().typedKgp = std::move(typed);
    }
    if (core::Advance(record, run, u) == core::RunEnd::TimeLimit) {  // K, L
      LogEnd(log, core::RunEnd::TimeLimit, run);
      return;
    }
  }
}

}  // namespace game
