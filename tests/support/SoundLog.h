// The headless runner's sound log read back: one tone a line, start, frequency, duration, mode.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

struct LoggedTone {
  double startMs = 0;
  int freqHz = 0;
  double durationMs = 0;
  bool background = false;
};

inline std::vector<LoggedTone> ParseSoundLog(const std::string& text) {
  std::vector<LoggedTone> tones;
  std::istringstream in(text);
  LoggedTone tone;
  std::string mode;
  while (in >> tone.startMs >> tone.freqHz >> tone.durationMs >> mode) {
    tone.background = mode == "bg";
    tones.push_back(tone);
  }
  return tones;
}

// Clock ticks of 1/18.2 s in a logged duration.
inline double MsToTicks(double ms) { return ms * 18.2 / 1000.0; }

}  // namespace testing_support
