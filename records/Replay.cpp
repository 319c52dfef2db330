// The replay's loop: the classic run screen's own drawing, the recorded forces in the force
// field, the pace kept on the machine's clock, and the keys read between checks.
#include "records/Replay.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "game/Pages.h"
#include "game/Run.h"
#include "game/Scene.h"
#include "platform/Cp437.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "records/Verify.h"
#include "texts/Texts.h"

namespace records {
namespace {

constexpr double kCheckMs = 50;            // one check every 0.05 s at the normal pace
constexpr double kShortestToneGapMs = 20;  // faster than this the check's tone is left out
constexpr int kHelpRow = 1;
constexpr int kStatusRow = 25;
constexpr int kPaceColumn = 8;   // columns 8 to 17, between "-80cm" and "0 cm"
constexpr int kQuitColumn = 24;  // columns 24 to 31, between "0 cm" and "+80cm"
constexpr int kForceRow = 3;
constexpr int kForceColumn = 14;
constexpr int kScreenWidth = 320;
constexpr int kCartWidth = 17;
constexpr int kCartLeftOffset = 152;
constexpr float kMaxAngle = 100;  // rad: far beyond any fall, well inside what the gauges print

constexpr const char* kPaceNames[] = {"x1/8", "x1/4", "x1/2", "x1", "x2", "x4", "x8"};
// A laboratory run without the track's limit whose cart leaves the screen is drawn up to there.
constexpr double kCartGoneMs = 1500;
constexpr int kKeysRow = 22;
// The points of a run that agrees, or why it does not: from row 17, in rows of 38 characters.
constexpr int kRefusalRow = 17;
constexpr std::size_t kRefusalWidth = 38;
constexpr std::size_t kRefusalRows = 4;

enum class Action { Next, Restart, Quit };

using Pace = ReplayPace;

void ShowStatus(pc::Pc& pc, const Pace& pace) {
  std::string text = pace.paused ? std::string(texts::Text(texts::Msg::ReplayPaused)) + " " : std::string();
  text += kPaceNames[pace.level];
  text.resize(10, ' ');
  game::PrintAt(pc, kStatusRow, kPaceColumn, text);
}

void ShowKeys(pc::Pc& pc, const Pace& pace) {
  game::PrintAt(pc, kHelpRow, 1, texts::Text(texts::Msg::ReplayHelp));
  game::PrintAt(pc, kStatusRow, kQuitColumn, texts::Text(texts::Msg::ReplayQuit));
  ShowStatus(pc, pace);
}

// What a key does to the replay; Next for none that moves it on.
std::optional<Action> HandleKey(pc::Pc& pc, const std::string& key, Pace& pace) {
  const bool extended = key.size() == 2 && key[0] == '\0';
  const char c = extended ? '\0' : key[0];
  const char scan = extended ? key[1] : '\0';
  if (c == 27 || c == 'q' || c == 'Q') return Action::Quit;
  if (c == 'r' || c == 'R') return Action::Restart;
  if (c == ' ') {
    pace.paused = !pace.paused;
    pace.shownMs = pc.NowMs();
  } else if ((c == '+' || c == '=' || scan == 'H') && pace.level + 1 < static_cast<int>(std::size(kPaceFactors))) {
    ++pace.level;
  } else if ((c == '-' || scan == 'P') && pace.level > 0) {
    --pace.level;
  } else if (c == 'p' || c == 'P' || scan == 'M') {
    pace.paused = true;
    ShowStatus(pc, pace);
    return Action::Next;
  }
  ShowStatus(pc, pace);
  return std::nullopt;
}

// Reads keys until the next check is due (or, paused, until a key moves the replay on).
Action WaitForNextCheck(pc::Pc& pc, Pace& pace) {
  for (;;) {
    const std::string key = pc.Inkey();
    if (!key.empty()) {
      if (const auto action = HandleKey(pc, key, pace)) return *action;
    }
    if (!pace.paused) {
      const double now = pc.NowMs();
      const double due = pace.shownMs + pace.intervalMs();
      if (now >= due) {
        // The pace holds on average; a replay that fell behind a whole check starts afresh.
        pace.shownMs = now - due < pace.intervalMs() ? due : now;
        return Action::Next;
      }
      // Busy keeping the pace, not waiting for a key: the frontend gives a millisecond a poll.
      pc.Touch();
    }
  }
}

// A record whose cart would leave the screen, or whose rods turn absurdly, cannot be drawn;
// but in a laboratory run without the track's limit the cart may leave the screen, and the run
// is drawn up to that check. Returns the checks to draw.
std::size_t CheckDrawable(const game::Scene& scene, const RunRecord& record, const std::string& fileName) {
  const bool mayLeave = record.lab && !record.lab->trackLimit;
  std::size_t drawn = 0;
  for (const core::CheckEntry& check : record.checks) {
    if (!check.hasForce) break;  // the check that ends a run is not drawn
    const float left = scene.pixelsPerMetre * check.x[1] + kCartLeftOffset;
    const bool cartOnScreen = left >= 0 && left <= kScreenWidth - kCartWidth;
    const bool anglesInRange = std::fabs(check.x[3]) <= kMaxAngle && std::fabs(check.x[5]) <= kMaxAngle;
    if (!cartOnScreen && anglesInRange && mayLeave) return drawn;
    if (!cartOnScreen || !anglesInRange) {
      throw pc::PlatformError(pc::FileMessage(
          fileName, texts::Format(cartOnScreen ? texts::Msg::ReplayAngleOutOfRange : texts::Msg::ReplayCartOffScreen,
                                  {std::to_string(check.number)})));
    }
    ++drawn;
  }
  return record.checks.size();
}

void ShowForce(pc::Pc& pc, const std::string& typedUtf8) {
  game::PrintAt(pc, kForceRow, kForceColumn, "______");
  game::PrintAt(pc, kForceRow, kForceColumn, pc::Utf8ToCp437(typedUtf8).substr(0, 6));
}

// A law's force in kgp as it would fit the field: to the hundredth, to fewer decimals when that
// does not fit six characters.
std::string LawForceText(float newtons) {
  const double kgp = newtons / 9.8;
  char text[32];
  for (int decimals = 2; decimals >= 0; --decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, kgp);
    if (std::string_view(text).size() <= 6) return text;
  }
  return kgp > 0 ? "999999" : "-99999";
}

// A number in the plain print form without the blank of its sign.
std::string Plain(float value) {
  std::string text = pc::PlainNumber(value);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void PrintCentred(pc::Pc& pc, int row, std::string_view utf8) {
  std::string text = pc::Utf8ToCp437(utf8);
  if (text.size() > 40) text.resize(40);
  game::PrintAt(pc, row, 1 + static_cast<int>(40 - text.size()) / 2, text);
}

// The text in lines of at most width characters, broken between words (a word longer than a
// line across lines).
std::vector<std::string> Wrapped(const std::string& text, std::size_t width) {
  std::vector<std::string> lines(1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    while (!word.empty()) {
      std::string& line = lines.back();
      const std::size_t used = line.empty() ? 0 : line.size() + 1;
      const std::size_t room = used < width ? width - used : 0;
      if (word.size() <= room) {
        line += (line.empty() ? "" : " ") + word;
        word.clear();
      } else if (line.empty()) {
        line = word.substr(0, width);
        word.erase(0, width);
        lines.emplace_back();
      } else {
        lines.emplace_back();
      }
    }
  }
  if (lines.back().empty() && lines.size() > 1) lines.pop_back();
  return lines;
}

// What the verification found, where the points of a run that agrees stand: its opening words,
// then the reason in up to four rows.
void ShowRefusal(pc::Pc& pc, const Verdict& verdict) {
  std::string opening = verdict.message.substr(0, verdict.message.size() - verdict.reason.size());
  while (!opening.empty() && opening.back() == ' ') opening.pop_back();
  if (!opening.empty() && opening.front() >= 'a' && opening.front() <= 'z') opening.front() -= 'a' - 'A';
  // A record that is wrong in red; one of the full model, which nothing here can check, in yellow.
  pc.SetTextColours(verdict.computed ? game::colour::kLightRed : game::colour::kYellow, game::colour::kBlack, 0);
  PrintCentred(pc, kRefusalRow, opening);
  std::vector<std::string> lines = Wrapped(pc::Utf8ToCp437(verdict.reason), kRefusalWidth);
  if (lines.size() > kRefusalRows) {
    lines.resize(kRefusalRows);
    std::string& last = lines.back();
    last = last.substr(0, std::min(last.size(), kRefusalWidth - 3)) + "...";
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    game::PrintAt(pc, kRefusalRow + 1 + static_cast<int>(i), 1 + static_cast<int>(40 - lines[i].size()) / 2, lines[i]);
  }
}

// The end: what the run came to, and its points in a game; for a record that does not verify,
// why instead of the points. True to see it again.
bool ShowEnd(pc::Pc& pc, const RunRecord& record, const Verdict& verdict) {
  game::StartTextPage(pc, game::colour::kLightCyan);
  PrintCentred(pc, 4, texts::Text(texts::Msg::ReplayEndTitle));
  PrintCentred(pc, 7, RunTitle(record));
  char date[16], time[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", record.when.year, record.when.month, record.when.day);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", record.when.hour, record.when.minute, record.when.second);
  PrintCentred(pc, 8, texts::Format(texts::Msg::ReplayWhen, {date, time}));
  pc.SetTextColours(game::colour::kYellow, game::colour::kBlack, 0);
  if (record.end == core::RunEnd::Fallen && record.fall != core::FallTest::None) {
    PrintCentred(pc, 11, texts::Text(texts::Msg::ReplayFell));
    PrintCentred(pc, 12, FallReason(record.fall));
  } else if (record.end == core::RunEnd::Stabilised) {
    PrintCentred(pc, 11, texts::Text(texts::Msg::ReplayStabilised));
  } else {
    PrintCentred(pc, 11, texts::Text(texts::Msg::ReplayTimeUp));
  }
  const float t = EndTime(record);
  PrintCentred(pc, 15,
               texts::Format(texts::Msg::ReplayTime,
                             {Plain(std::round(t * 100) / 100), std::to_string(record.hundredthsCount)}));
  if (!verdict.agrees) {
    ShowRefusal(pc, verdict);
  } else if (record.points) {
    PrintCentred(pc, kRefusalRow, texts::Format(texts::Msg::ReplayPoints, {Plain(*record.points)}));
  }
  // Below the reason, a row apart, when there is one.
  const int keysRow = verdict.agrees ? kKeysRow : kKeysRow + 1;
  pc.SetTextColours(game::colour::kLightCyan, game::colour::kBlack, 0);
  PrintCentred(pc, keysRow, texts::Text(texts::Msg::ReplayEndAgain));
  pc.Locate(keysRow, 1, pc::Cursor::Hidden);
  pc.FlushKeyboard();
  const std::string key = pc.WaitForKey();
  return key == "r" || key == "R";
}

// One showing of the run, from its first check; what ended it. *drawn: the checks drawn, all of
// them unless the cart left the screen.
Action Play(pc::Pc& pc, const RunRecord& record, const std::string& fileName, Pace& pace, bool settle,
            std::size_t* drawn = nullptr) {
  const core::RunMode mode = RunModeOf(record.mode);
  game::Scene scene;
  game::DrawScene(pc, mode, scene);
  const std::size_t drawable = CheckDrawable(scene, record, fileName);
  if (drawn != nullptr) *drawn = drawable;
  const std::vector<core::CheckEntry>& checks = record.checks;
  game::DrawPendulum(pc, scene, checks.front().x);
  // An observer's estimate, outlined over the pendulum, where the law saw one.
  game::Outline estimate;
  if (checks.front().observed) game::DrawOutline(pc, scene, estimate, checks.front().estimate);
  ShowKeys(pc, pace);
  core::State previous = checks.front().x;
  // Settled: the scene's beep sounds to its end first, or the first checks' tones would wait
  // for it and the first checks be shown late and then bunched.
  if (settle) pc.WaitForSound();
  pace.shownMs = pc.NowMs();
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const core::CheckEntry& check = checks[i];
    // The check that ends a run stabilised or fallen draws nothing, as in the run itself.
    if (!check.hasForce) break;
    if (i == drawable) {
      game::PrintAt(pc, kHelpRow, 1, std::string(40, ' '));
      PrintCentred(pc, kHelpRow, texts::Text(texts::Msg::ReplayCartGone));
      pc.CountedPause(static_cast<int>(kCartGoneMs / pc::Pc::kCountStepMs));
      return Action::Next;
    }
    game::EraseOutline(pc, estimate);
    game::ShowCheck(pc, scene, previous, check.x, check.t, pace.intervalMs() >= kShortestToneGapMs);
    if (check.observed) game::DrawOutline(pc, scene, estimate, check.estimate);
    previous = check.x;
    if (mode == core::RunMode::Game) {
      const bool lawForce = record.mode == Mode::Lab && record.hasGains && check.typedKgp.empty();
      ShowForce(pc, lawForce ? LawForceText(check.forceN) : check.typedKgp);
    }
    const Action action = WaitForNextCheck(pc, pace);
    if (action != Action::Next) return action;
  }
  if (record.end == core::RunEnd::Fallen) game::PlayFallSound(pc);
  return Action::Next;
}

}  // namespace

double ReplayPace::intervalMs() const { return kCheckMs / kPaceFactors[level]; }

ShowingEnd ShowRun(pc::Pc& pc, const RunRecord& record, const std::string& fileName, ReplayPace& pace,
                   std::size_t* drawnChecks) {
  if (record.checks.empty())
    throw pc::PlatformError(pc::FileMessage(fileName, texts::String(texts::Msg::ReplayNoChecks)));
  pace.paused = false;
  switch (Play(pc, record, fileName, pace, true, drawnChecks)) {
    case Action::Quit:
      return ShowingEnd::Quit;
    case Action::Restart:
      return ShowingEnd::Restart;
    case Action::Next:
      break;
  }
  return ShowingEnd::Finished;
}

void Replay(pc::Pc& pc, const RunRecord& record, const std::string& fileName) {
  if (record.checks.empty())
    throw pc::PlatformError(pc::FileMessage(fileName, texts::String(texts::Msg::ReplayNoChecks)));
  const Verdict verdict = VerifyRecord(record);
  Pace pace;
  for (;;) {
    pace.paused = false;
    const Action action = Play(pc, record, fileName, pace, false);
    if (action == Action::Quit) return;
    if (action == Action::Restart) continue;
    if (!ShowEnd(pc, record, verdict)) return;
  }
}

}  // namespace records
