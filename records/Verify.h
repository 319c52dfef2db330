// Verification of a record: first that it is one the program could have written (a game, the
// demonstration and the lesson on the program's own model from its own start, points in a game
// alone, a laboratory's model of positive parameters), then the run computed again from its
// start on the same bit-exact core, with the forces its mode allows: in a game the texts typed,
// converted as the game converts them; none in the demonstration; the lesson's law in the
// lesson; in the laboratory the texts of a training game, or the law as the run's options
// limit, round and delay its force.
#pragma once

#include <string>

#include "records/Record.h"

namespace records {

struct Verdict {
  bool agrees = false;
  int firstBadCheck = 0;  // the first check that disagrees; 0 when none, or when a line or the end does
  int line = 0;           // the line of the file that no run of the program can have; 0 for none
  std::string message;    // Italian, one line: "la registrazione torna: ..." or what is wrong first
  std::string reason;     // the message after its opening words ("la registrazione non torna: ")
  bool computed = true;   // false for a run the game's core cannot compute again (the full model's)
};

Verdict VerifyRecord(const RunRecord& record);

// Whether a text could have been typed in the force field: one to six characters, digits and
// points, a minus only in front.
bool IsTypeableForce(std::string_view text);

}  // namespace records
