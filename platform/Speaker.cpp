// Planning of tones on the speaker's timeline.
#include "platform/Speaker.h"

#include <algorithm>

namespace pc {

TonePlan Speaker::Schedule(double nowMs, double durationMs) {
  TonePlan plan;
  plan.startMs = std::max(nowMs, endMs_);
  if (mode_ == MusicMode::Foreground) {
    plan.resumeMs = plan.startMs;
    startsMs_.clear();
  } else {
    // The queue holds the tones not yet started at the moment the program may go on.
    while (!startsMs_.empty() && startsMs_.front() <= nowMs) startsMs_.pop_front();
    double resume = nowMs;
    if (startsMs_.size() >= kQueueCapacity) {
      resume = startsMs_[startsMs_.size() - kQueueCapacity];
      while (!startsMs_.empty() && startsMs_.front() <= resume) startsMs_.pop_front();
    }
    plan.resumeMs = resume;
    startsMs_.push_back(plan.startMs);
  }
  endMs_ = plan.startMs + durationMs;
  return plan;
}

}  // namespace pc
