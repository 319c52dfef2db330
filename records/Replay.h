// A record shown again in real time on the classic run screen, one check every 0.05 s, with
// keys to pause, change the pace, step, start again and quit.
#pragma once

#include <string>

#include "platform/Pc.h"
#include "records/Record.h"

namespace records {

// The keys are said on the screen's free top row (the run screen leaves row 1 empty), and how
// to quit between the track labels of row 25, beside the pace.

// The paces, as factors of real time.
inline constexpr double kPaceFactors[] = {0.125, 0.25, 0.5, 1, 2, 4, 8};
inline constexpr int kNormalPace = 3;

// Shows the record; returns once the player quits or leaves the end screen. fileName names the
// record in the error report of a record whose cart or rods cannot be drawn.
void Replay(pc::Pc& pc, const RunRecord& record, const std::string& fileName);

// The pace of a showing, kept from one showing to the next.
struct ReplayPace {
  int level = kNormalPace;  // index into kPaceFactors
  bool paused = false;
  double shownMs = 0;  // when the last check was shown, on the machine's clock
  double intervalMs() const;
};

// How one showing ended: at the run's last check, by R (again from the start), or by Esc.
enum class ShowingEnd { Finished, Restart, Quit };

// One showing of the run on the classic run screen, from its first check, one check every
// 0.05 s at the normal pace from the first on (the scene's beep has ended before it), with the
// replay's keys; the falling sweeps after a fall. Without an end screen: the caller says what
// follows. The force field shows the text typed at each check
// or, in a laboratory run driven by a law, the force applied in kgp. A laboratory run without the
// track's limit whose cart leaves the screen is drawn up to the check before, and says so;
// *drawnChecks, when given, gets the checks drawn (all of them when the cart stayed on).
ShowingEnd ShowRun(pc::Pc& pc, const RunRecord& record, const std::string& fileName, ReplayPace& pace,
                   std::size_t* drawnChecks = nullptr);

}  // namespace records
