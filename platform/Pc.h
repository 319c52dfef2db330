// The emulated PC as the game sees it: one object with the screen, keyboard, speaker, file,
// clock and random services, run on a frontend that supplies the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileStore.h"
#include "platform/Files.h"
#include "platform/Frontend.h"
#include "platform/Keyboard.h"
#include "platform/MusicMacro.h"
#include "platform/Random.h"
#include "platform/Screen.h"
#include "platform/Speaker.h"
#include "platform/SpriteImage.h"

namespace pc {

enum class Cursor { Shown, Hidden };

// What a line input had room for, for a caller that refuses a line cut short.
struct LineRoom {
  std::size_t mostBytes = 0;  // the longest line that fitted on the screen (255 at most)
  bool keysLeftOut = false;   // a character was typed while the line was full
};

class Pc {
 public:
  // The host: its clock, picture, sound and keys (frontend), and the program's folder (files).
  Pc(Frontend& frontend, FileStore& files);

  // --- Screen ---
  // Selecting another mode clears the screen; the text screen comes back with 40 columns.
  void SelectTextScreen();
  void SelectGraphicsScreen();
  // 40 or 80 columns; clears the screen.
  void SetWidth(int columns);
  // Text screen: foreground 0-15 (16-31 blinking), background 0-7, border 0-15.
  void SetTextColours(int foreground, int background, int border);
  // Graphics screen: background 0-15, palette 0 or 1.
  void SetGraphicsColours(int background, int palette);
  void FunctionKeyLineOff();
  void Locate(int row, int column);
  void Locate(int row, int column, Cursor cursor);
  void ClearScreen();
  // Code page 437 text at the cursor, without and with a line end.
  void Print(std::string_view text);
  void PrintLine(std::string_view text = {});
  // A number in the plain print form.
  void PrintNumber(float value);
  // A number through a format: "#" digit places, "+" a sign, "." the point, "_" makes the next
  // character literal; other characters print as they stand. Rounds half away from zero; a
  // number too wide for its field prints in full after a "%" (see FormatUsing).
  void PrintUsing(std::string_view format, float value);

  // --- Graphics screen: pixels x 0-319 right, y 0-199 down; clipped at the edges ---
  // Coordinates are 16-bit integers and colours 0-3; each call is a PlatformError on the text
  // screen. Clearing the screen puts the last point used at the centre.
  // A line from (x1, y1) to (x2, y2); the end becomes the last point used.
  void Line(int x1, int y1, int x2, int y2, int colour);
  // A line from the last point used.
  void LineTo(int x, int y, int colour);
  void Box(int x1, int y1, int x2, int y2, int colour);
  void FilledBox(int x1, int y1, int x2, int y2, int colour);
  // Corrected for the screen's pixels, taller than wide: radius across, 5/6 of it down.
  // The centre becomes the last point used.
  void Circle(int x, int y, int radius, int colour);
  // Flood fill from (x, y) with fillColour, bounded by borderColour; safe on any shape.
  // A start off the screen or on the border fills nothing.
  void Paint(int x, int y, int fillColour, int borderColour);
  // Captures the rectangle (x1, y1)-(x2, y2) into image, which must have room for it.
  void GetImage(int x1, int y1, int x2, int y2, SpriteImage& image);
  // Puts image with its top-left corner at (x, y); it must lie wholly on the screen.
  void PutImage(int x, int y, const SpriteImage& image, PutAction action = PutAction::Xor);
  // Runs a drawing macro (C, U, D, L, R, E, F, G, H with counts, M, the prefixes B and N) from
  // the last point used; a malformed macro is a PlatformError and draws nothing.
  void Draw(std::string_view macro);
  // Copies a screen-image file into the screen memory of the current mode, at offset or, when
  // offset is negative, at the offset its header gives.
  void LoadScreenImage(const std::string& name, int offset = -1);

  // --- Keyboard ---
  // Returns at once: an empty text, one character, or two for an extended key.
  std::string Inkey();
  // Discards every key typed and not yet read.
  void FlushKeyboard();
  // Polls until a key arrives and consumes it: the key, as Inkey gives it.
  std::string WaitForKey();
  // Prints the prompt and reads a line typed by the player, with echo and Backspace, up to
  // 255 characters, ended by Enter; never scrolls the screen. A character typed while the line
  // is full is left out; room, when given, says so and how long the line could be.
  std::string LineInput(std::string_view prompt, LineRoom* room = nullptr);

  // --- Sound ---
  // A tone of freqHz (37 to 32767; 32767 is silent) for a number of clock ticks (18.2 a second).
  void Sound(int freqHz, float ticks);
  // 800 Hz for a quarter of a second.
  void Beep();
  void SetMusicMode(MusicMode mode);
  // In foreground mode, waits until the last tone asked for has sounded to its end (a tone
  // itself returns as it starts); in background mode returns at once and the queue plays on.
  void WaitForSound();
  // Plays a music macro (MF, MB, T, O, L, MS, MN, ML, notes A-G with # + - and dots, N, P, < >).
  void PlayMusic(std::string_view macro);
  // An empty counting loop of a number of steps: every step lasts the same short real time.
  void CountedPause(int steps);
  // The real time of one counting step: 400 steps after each of the podium's 52 flag frames
  // last as long as its fanfare.
  static constexpr double kCountStepMs = 0.35;
  MusicMode musicMode() const { return speaker_.mode(); }

  // --- Clock, random numbers, end ---
  // The time of day as HH:MM:SS.
  std::string TimeOfDay();
  void SeedRandom(std::int16_t seed) { random_.Seed(seed); }
  float NextRandom() { return random_.Next(); }
  // Ends the program and returns to the operating system.
  [[noreturn]] void End();

  // The error report: the message on the screen, for the frontend to show.
  void ShowErrorReport(const std::string& message);

  // The units, for the services built on them and for tests.
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Keyboard& keyboard() { return keyboard_; }
  Files& files() { return files_; }
  Frontend& frontend() { return frontend_; }
  double NowMs() { return frontend_.NowMs(); }

  // Marks that the program did something other than polling the keyboard; the services call it.
  void Touch() { ++activity_; }

 private:
  // Waits for the clock to reach ms, when it has not yet.
  void WaitUntil(double ms);
  Frontend& frontend_;
  Screen screen_;
  Keyboard keyboard_;
  Speaker speaker_;
  MusicMacro music_;  // the macro settings, kept from one macro to the next
  Files files_;
  Random random_;
  std::uint64_t activity_ = 0;  // counts service calls other than key polls
  std::uint64_t activityAtLastPoll_ = 0;
  bool lastPollEmpty_ = false;
};

}  // namespace pc
