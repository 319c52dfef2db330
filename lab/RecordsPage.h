// "Rivedi una partita": the records of the folder, newest first, a page at a time; the one
// chosen is plotted, and can then be replayed at the true pace.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lab/Laboratory.h"
#include "platform/Pc.h"
#include "records/Record.h"

namespace lab {

inline constexpr int kRecordsPerPage = 15;  // numbered 1 to 15, in two columns

// The record files of a listing, newest first: by the date and time of the name, then by its
// suffix (a second record of the same second is newer); other files left out.
std::vector<std::string> NewestFirst(const std::vector<std::string>& names);

// A record's name as the list shows it: "2026-12-24 15.04.22 Ada".
std::string ListedName(const std::string& fileName);

// What a run was, for the list (UTF-8): "partita: Ada", "dimostrazione", "lezione", "prova: poli
// in z" (the trial of a law, named short), "allenamento"; a laboratory record written before
// it said its kind is a training when its forces were typed.
std::string RunLabel(const records::RunRecord& record);

// A record's row in the list after its number, in code page 437: the date and time of its name
// and what it was, "24/12/26 15:04:22 prova: LQR in z", within 37 characters (a long name cut at a blank); "non si
// legge" for a record that cannot be read (none).
std::string ListedRun(const std::string& fileName, const std::optional<records::RunRecord>& record);

void ReviewRecords(pc::Pc& pc, const LabServices& services);

}  // namespace lab
