// Verification of a record: the run computed again from the record's start and its forces (in
// a game the texts typed, converted as the game converts them) on the same bit-exact core.
#pragma once

#include <string>

#include "records/Record.h"

namespace records {

struct Verdict {
  bool agrees = false;
  int firstBadCheck = 0;  // the first check that disagrees; 0 when none or when the end does
  std::string message;    // Italian, one line: what agrees, or what differs first
};

Verdict VerifyRecord(const RunRecord& record);

// Whether a text could have been typed in the force field: one to six characters, digits and
// points, a minus only in front.
bool IsTypeableForce(std::string_view text);

}  // namespace records
