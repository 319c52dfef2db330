// The PC speaker's timeline: when each tone sounds, in foreground or background music mode.
#pragma once

#include <deque>

namespace pc {

enum class MusicMode { Foreground, Background };

inline constexpr double kTicksPerSecond = 18.2;
inline constexpr int kSilentHz = 32767;
// The longest tone the speaker plays, in ticks.
inline constexpr int kLongestToneTicks = 65535;
inline constexpr int kLowestHz = 37;

inline double TicksToMs(double ticks) { return ticks * 1000.0 / kTicksPerSecond; }

// When a tone starts and when the program may go on after asking for it.
struct TonePlan {
  double startMs = 0;   // the tone sounds from here
  double resumeMs = 0;  // the program waits until here before it goes on
};

class Speaker {
 public:
  static constexpr std::size_t kQueueCapacity = 32;  // background tones waiting to start

  MusicMode mode() const { return mode_; }
  void SetMode(MusicMode mode) { mode_ = mode; }

  // Plans a tone asked for at nowMs. In foreground mode a tone waits until the previous one
  // has ended; in background mode it is queued and waits only while the queue is full.
  TonePlan Schedule(double nowMs, double durationMs);
  // When the last planned tone ends.
  double endMs() const { return endMs_; }

 private:
  MusicMode mode_ = MusicMode::Foreground;
  double endMs_ = 0;             // end of the last planned tone
  std::deque<double> startsMs_;  // start times of planned tones, for the queue's fill
};

}  // namespace pc
