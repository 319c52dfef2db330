// A small program on the PC for the window test and the benchmark: it shows a few screens,
// echoes every key it reads (on the screen and, as numbers, on standard output) and can time a
// run of tones. It runs in the window, or headless with a key script for the same screens.
//
//   palindreto_key_probe [--window] [--integer-scale] [--settings FILE] [--tones | --report | --sound | --pause]
//   palindreto_key_probe --headless --keys FILE --screens DIR [--report]
// --report shows the platform's error report on a screen and ends with status 1. --sound plays
// twenty seconds of tones in the background (440 and 660 Hz, a second each) while it echoes
// keys. --pause plays a tone, waits for a key on a page where nothing blinks, then plays two
// tones of one tick (660 and 880 Hz) in foreground and times them. --settings: the window's
// settings file (none without it).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "frontends/headless/HeadlessFrontend.h"
#include "frontends/headless/KeyScript.h"
#include "frontends/posix/PosixFileStore.h"
#include "frontends/sdl/SdlFrontend.h"
#include "platform/Errors.h"
#include "platform/Pc.h"

namespace {

void Say(const std::string& line) {
  std::cout << line << std::endl;  // flushed: the test reads it while the probe runs
}

// Reads keys until Escape, echoing each one's codes.
void EchoKeys(pc::Pc& pc) {
  pc.SelectTextScreen();
  pc.SetWidth(40);
  pc.SetTextColours(14, 1, 4);
  pc.ClearScreen();
  pc.Locate(2, 3);
  pc.Print("Prova della tastiera (Esc: avanti)");
  pc.SetTextColours(12 + 16, 1, 4);
  pc.Locate(4, 3);
  pc.Print("\x03 lampeggia");
  pc.SetTextColours(15, 1, 4);
  pc.Locate(6, 1);
  Say("ready");
  for (;;) {
    const std::string key = pc.Inkey();
    if (key.empty()) continue;
    std::string codes;
    for (const char c : key) {
      if (!codes.empty()) codes += ' ';
      codes += std::to_string(static_cast<unsigned char>(c));
    }
    Say("key " + codes);
    const bool printable = key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32;
    pc.Print(codes + (printable ? "=" + key : std::string()) + " ");
    if (key == "\x1b") return;
  }
}

void ShowWideText(pc::Pc& pc) {
  pc.SelectTextScreen();
  pc.SetWidth(80);
  pc.SetTextColours(7, 0, 2);
  pc.ClearScreen();
  for (int row = 1; row <= 25; row += 3) {
    pc.Locate(row, row);
    pc.SetTextColours(1 + row % 15, row % 8, 2);
    pc.Print("Ottanta colonne: \x85 \x8A \x8D \x95 \x97 \x82 \xB0\xB1\xB2\xDB");
  }
  pc.Locate(25, 70, pc::Cursor::Hidden);
  Say("wide");
  pc.WaitForKey();
}

void ShowGraphics(pc::Pc& pc) {
  pc.SelectGraphicsScreen();
  pc.SetGraphicsColours(1, 1);
  pc::Screen& screen = pc.screen();
  for (int x = 0; x < pc::kGraphicsWidth; ++x) {
    screen.SetPixel(x, x * 199 / 319, 3);
    screen.SetPixel(x, 199 - x * 199 / 319, 2);
  }
  for (int y = 150; y < 190; ++y) {
    for (int x = 20; x < 120; ++x) screen.SetPixel(x, y, 1 + (x / 10 + y / 10) % 3);
  }
  pc.Locate(3, 5);
  pc.Print("Grafica 320 x 200");
  Say("graphics");
  pc.WaitForKey();
}

// Fifty tones of one tick each, in foreground: the program goes on when the last has ended.
void TimeTones(pc::Pc& pc) {
  constexpr int kTones = 50;
  const auto start = std::chrono::steady_clock::now();
  const double clockStart = pc.NowMs();
  for (int i = 0; i < kTones; ++i) pc.Sound(440 + 20 * i, 1);
  pc.Sound(pc::kSilentHz, 0);  // waits for the last tone's end
  const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  char line[96];
  std::snprintf(line, sizeof line, "tones %.1f %.1f %.1f", wallMs, pc.NowMs() - clockStart, pc::TicksToMs(kTones));
  Say(line);
}

// A tone, a key wait as long as the player likes (nothing moves on the page), and two tones after
// it, timed as TimeTones does.
void PauseTones(pc::Pc& pc) {
  pc.Sound(440, 1);
  pc.WaitForSound();
  pc.SelectTextScreen();
  pc.SetWidth(40);
  pc.SetTextColours(15, 1, 1);
  pc.ClearScreen();
  pc.Locate(12, 14, pc::Cursor::Hidden);
  pc.Print("Pausa: un tasto");
  Say("paused");
  pc.WaitForKey();
  const auto start = std::chrono::steady_clock::now();
  const double clockStart = pc.NowMs();
  pc.Sound(660, 1);
  pc.Sound(880, 1);
  pc.Sound(pc::kSilentHz, 0);  // waits for the last tone's end
  const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  char line[96];
  std::snprintf(line, sizeof line, "tones %.1f %.1f %.1f", wallMs, pc.NowMs() - clockStart, pc::TicksToMs(2));
  Say(line);
  pc.WaitForKey();  // while the device plays the tones out
}

// Twenty one-second tones queued in the background: the keys are read while they sound.
void QueueTones(pc::Pc& pc) {
  pc.SetMusicMode(pc::MusicMode::Background);
  for (int i = 0; i < 20; ++i) pc.Sound(i % 2 == 0 ? 440 : 660, 18.2f);
}

void ShowReport(pc::Pc& pc) {
  pc.SelectTextScreen();
  pc.SetWidth(80);
  pc.SetTextColours(10, 0, 0);
  pc.ClearScreen();
  pc.Print("Una schermata qualunque");
  Say("report");
  pc.ShowErrorReport("il file \"classgio\" non c'\u00E8");
  Say("end");
}

enum class Mode { Screens, Tones, Report, Sound, Pause };

int Run(pc::Frontend& frontend, Mode mode) {
  pc::posix::PosixFileStore pcFiles{};
  pc::Pc pc(frontend, pcFiles);
  int status = 0;
  try {
    pc.FunctionKeyLineOff();
    if (mode == Mode::Report) {
      ShowReport(pc);
      frontend.Finish(pc.screen());
      return 1;
    }
    if (mode == Mode::Tones) {
      TimeTones(pc);
    } else if (mode == Mode::Pause) {
      PauseTones(pc);
    } else if (mode == Mode::Sound) {
      QueueTones(pc);
      EchoKeys(pc);
    } else {
      EchoKeys(pc);
      ShowWideText(pc);
      ShowGraphics(pc);
    }
    Say("end");
    pc.End();
  } catch (const pc::ProgramEnd& end) {
    status = end.exitStatus;
  }
  frontend.Finish(pc.screen());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  bool headless = false, window = false, integerScale = false;
  Mode mode = Mode::Screens;
  std::string keysPath, screensFolder, settingsPath;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--headless") {
      headless = true;
    } else if (args[i] == "--window") {
      window = true;
    } else if (args[i] == "--tones") {
      mode = Mode::Tones;
    } else if (args[i] == "--report") {
      mode = Mode::Report;
    } else if (args[i] == "--sound") {
      mode = Mode::Sound;
    } else if (args[i] == "--pause") {
      mode = Mode::Pause;
    } else if (args[i] == "--integer-scale") {
      integerScale = true;
    } else if (args[i] == "--settings" && i + 1 < args.size()) {
      settingsPath = args[++i];
    } else if (args[i] == "--keys" && i + 1 < args.size()) {
      keysPath = args[++i];
    } else if (args[i] == "--screens" && i + 1 < args.size()) {
      screensFolder = args[++i];
    } else {
      std::cerr << "usage: palindreto_key_probe [--window] [--integer-scale] [--settings FILE]"
                   " [--tones | --report | --sound | --pause]"
                   " | --headless --keys FILE --screens DIR [--report]\n";
      return 2;
    }
  }
  if (headless) {
    std::ifstream in(keysPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto script = pc::headless::ParseKeyScript(text, &error);
    pc::headless::Options options;
    if (!in || !script) {
      std::cerr << "palindreto_key_probe: " << keysPath << ": " << (in ? error : "cannot read") << "\n";
      return 2;
    }
    options.script = std::move(*script);
    options.screensFolder = screensFolder;
    pc::headless::HeadlessFrontend frontend;
    if (!frontend.Open(std::move(options), &error)) {
      std::cerr << "palindreto_key_probe: " << error << "\n";
      return 2;
    }
    return Run(frontend, mode);
  }
  pc::sdl::Options options;
  options.fullScreen = !window;
  options.scaling = integerScale ? pc::sdl::Scaling::Whole : pc::sdl::Scaling::Smooth;
  options.settingsPath = settingsPath;
  if (const char* trace = std::getenv("PALINDRETO_TRACE")) options.tracePath = trace;
  pc::sdl::SdlFrontend frontend;
  std::string error;
  if (!frontend.Open(options, &error)) {
    std::cerr << "palindreto_key_probe: " << error << "\n";
    return 1;
  }
  return Run(frontend, mode);
}
