// The services of the emulated PC: each checks what it is given and acts on the units.
#include "platform/Pc.h"

#include <cmath>
#include <cstdio>

#include "platform/Cp437.h"
#include "platform/Errors.h"
#include "platform/NumberFormat.h"
#include "texts/Texts.h"

namespace pc {
namespace {

// Carries the program's requests to the screen, keyboard, speaker and files, with the frontend
// supplying clock, keys and sound. Services that act on a unit call Touch first, directly or
// through another service, which raises activity_. Inkey leaves that counter alone and compares it
// between polls, to tell a program that is only waiting for a key from one that is working. Sound
// and WaitForSound share the speaker's timeline and wait through WaitUntil.
constexpr int kBeepHz = 800;
constexpr float kBeepTicks = 0.25f * 18.2f;
constexpr int kSecondsPerDay = 24 * 60 * 60;

}  // namespace

// The frontend is held by reference and must outlive this object.
Pc::Pc(Frontend& frontend, FileStore& files) : frontend_(frontend), files_(files) {
  if (frontend_.WatchesLayout()) screen_.WatchLayout();
}

void Pc::SelectTextScreen() {
  Touch();
  screen_.SelectText();
}

void Pc::SelectGraphicsScreen() {
  Touch();
  screen_.SelectGraphics();
}

void Pc::SetWidth(int columns) {
  Touch();
  screen_.SetWidth(columns);
}

void Pc::SetTextColours(int foreground, int background, int border) {
  Touch();
  screen_.SetTextColours(foreground, background, border);
}

void Pc::SetGraphicsColours(int background, int palette) {
  Touch();
  screen_.SetGraphicsColours(background, palette);
}

void Pc::FunctionKeyLineOff() {
  Touch();
  screen_.SetFunctionKeyLine(false);
}

void Pc::Locate(int row, int column) {
  Touch();
  screen_.Locate(row, column);
}

void Pc::Locate(int row, int column, Cursor cursor) {
  Locate(row, column);
  screen_.SetCursorHidden(cursor == Cursor::Hidden);
}

void Pc::ClearScreen() {
  Touch();
  screen_.Clear();
}

void Pc::Print(std::string_view text) {
  Touch();
  screen_.PutText(text);
}

void Pc::PrintLine(std::string_view text) {
  Print(text);
  screen_.NewLine();
}

void Pc::PrintNumber(float value) { Print(PlainNumber(value)); }

// Tells the frontend whether the program is just waiting: true from the second empty poll in a row
// with no Touch between. A Print between two empty polls makes the next one false again.
std::string Pc::Inkey() {
  frontend_.PumpKeys(screen_, keyboard_);
  std::string key = keyboard_.Take();
  const bool empty = key.empty();
  if (empty) {
    const bool waiting = lastPollEmpty_ && activity_ == activityAtLastPoll_;
    lastPollEmpty_ = true;
    activityAtLastPoll_ = activity_;
    frontend_.IdlePoll(waiting, screen_, keyboard_);
  } else {
    lastPollEmpty_ = false;
    activityAtLastPoll_ = activity_;
  }
  return key;
}

// Pumps first, so that keys still held by the frontend are discarded too.
void Pc::FlushKeyboard() {
  Touch();
  frontend_.PumpKeys(screen_, keyboard_);
  keyboard_.Flush();
}

// Has no time limit and calls no Touch, so repeated empty polls count as waiting.
std::string Pc::WaitForKey() {
  std::string key;
  while ((key = Inkey()).empty()) {}
  return key;
}

void Pc::Sound(int freqHz, float ticks) {
  Touch();
  if (freqHz < kLowestHz || freqHz > kSilentHz) {
    throw PlatformError("frequenza del suono fuori dai limiti (37-32767 Hz): " + std::to_string(freqHz));
  }
  // The negated test also refuses NaN. Both checks precede Schedule, so a refused tone leaves the
  // speaker's timeline alone.
  if (!(ticks >= 0.0f && ticks <= static_cast<float>(kLongestToneTicks))) {
    throw PlatformError("durata del suono fuori dai limiti (0-65535): " + PlainNumber(ticks));
  }
  const double durationMs = TicksToMs(ticks);
  const TonePlan plan = speaker_.Schedule(frontend_.NowMs(), durationMs);
  // The wait comes before StartTone, which is given the start time planned above.
  WaitUntil(plan.resumeMs);
  frontend_.StartTone(plan.startMs, freqHz, durationMs, speaker_.mode() == MusicMode::Background);
}

void Pc::WaitUntil(double ms) {
  if (ms > frontend_.NowMs()) frontend_.WaitUntil(ms, screen_, keyboard_);
}

void Pc::Beep() { Sound(kBeepHz, kBeepTicks); }

void Pc::WaitForSound() {
  Touch();
  if (speaker_.mode() != MusicMode::Foreground) return;
  WaitUntil(speaker_.endMs());
}

void Pc::SetMusicMode(MusicMode mode) {
  Touch();
  speaker_.SetMode(mode);
}

std::string Pc::TimeOfDay() {
  Touch();
  // The remainder wraps past midnight: a start at 86390 plus 15 s gives 86405, shown as 00:00:05.
  const long seconds =
      (frontend_.StartTimeOfDaySeconds() + static_cast<long>(std::floor(frontend_.NowMs() / 1000.0))) % kSecondsPerDay;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

void Pc::End() {
  Touch();
  // Files are closed before the throw, which does not return here. A catch-all handler further up
  // must let ProgramEnd through.
  files_.CloseAll();
  throw ProgramEnd{exit_status::kEnd};
}

void Pc::ShowErrorReport(const std::string& message) {
  // The report goes below whatever is on the screen, in colours that always show.
  if (screen_.mode() == ScreenMode::Text) screen_.SetTextColours(15, 4, screen_.border());
  if (screen_.cursorColumn() != 1) screen_.NewLine();
  // The screen takes code page 437, so the text is converted here; the frontend below gets the
  // message as it came.
  screen_.PutText(Utf8ToCp437(texts::Format(texts::Msg::ErrorReport, {message})));
  screen_.NewLine();
  frontend_.ShowErrorReport(message, screen_);
}

}  // namespace pc
