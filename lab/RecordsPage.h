// "Rivedi una partita": the records of the folder, newest first, a page at a time; the one
// chosen is plotted, and can then be replayed at the true pace.
#pragma once

#include <string>
#include <vector>

#include "lab/Laboratory.h"
#include "platform/Pc.h"

namespace lab {

inline constexpr int kRecordsPerPage = 15;

// The record files of a listing, newest first: by the date and time of the name, then by its
// suffix (a second record of the same second is newer); other files left out.
std::vector<std::string> NewestFirst(const std::vector<std::string>& names);

// A record's name as the list shows it: "2026-12-24 15.04.22 Ada".
std::string ListedName(const std::string& fileName);

void ReviewRecords(pc::Pc& pc, const LabServices& services);

}  // namespace lab
