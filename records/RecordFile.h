// The record file: CSV in UTF-8, "#" lines that say what the run was, a header row and a line
// per check. Numbers are written so that they read back to the same single-precision value.
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "records/Record.h"

namespace records {

// A file bigger than this is no record (a run of 160 s takes some 300 kB).
inline constexpr std::size_t kMaxRecordBytes = 8u << 20;

// The first field of a record's first line.
inline constexpr std::string_view kProgramName = "Il Palindreto";
// The header row above the checks.
inline constexpr std::string_view kColumnsRow =
    "controllo,t (s),x1 (m),x2 (m/s),x3 (rad),x4 (rad/s),x5 (rad),x6 (rad/s),forza (N),testo (kgp)";

// The header row of a run with sensors or a random force: the same columns, then the three
// measurements, the estimate and the random force (empty where a run has none of them), so that
// a reader of the first ten columns reads such a record as any other.
inline constexpr std::string_view kSensingColumnsRow =
    "controllo,t (s),x1 (m),x2 (m/s),x3 (rad),x4 (rad/s),x5 (rad),x6 (rad/s),forza (N),testo (kgp),"
    "misura x1 (m),misura x3 (rad),misura x5 (rad),stima x1 (m),stima x2 (m/s),stima x3 (rad),"
    "stima x4 (rad/s),stima x5 (rad),stima x6 (rad/s),disturbo (N)";

// A number of the model by its key in the file.
struct ModelField {
  const char* key;
  float core::SimulationRecord::*field;
};
// The model's six parameters, then its six start values, in the order they are written.
inline constexpr ModelField kModelFields[] = {
    {"gravita", &core::SimulationRecord::gravity},
    {"lunghezza1", &core::SimulationRecord::length1},
    {"lunghezza2", &core::SimulationRecord::length2},
    {"massaCarrello", &core::SimulationRecord::cartMass},
    {"massa1", &core::SimulationRecord::mass1},
    {"massa2", &core::SimulationRecord::mass2},
    {"angolo1", &core::SimulationRecord::initialAngle1},
    {"angolo2", &core::SimulationRecord::initialAngle2},
    {"posizione", &core::SimulationRecord::initialPosition},
    {"velocita", &core::SimulationRecord::initialVelocity},
    {"velocitaAngolare1", &core::SimulationRecord::initialRate1},
    {"velocitaAngolare2", &core::SimulationRecord::initialRate2},
};
inline constexpr std::size_t kModelParameters = 6;

std::string FormatRecord(const RunRecord& record);

// Reads a record (a UTF-8 byte-order mark at its start skipped, as the ranking's reader skips
// one); on a fault returns nothing, with a message that names the file (as fileName) and the
// line in *error.
std::optional<RunRecord> ParseRecord(std::string_view bytes, std::string_view fileName, std::string* error);

// A single-precision number in the shortest plain form that reads back to it, point as decimal
// separator ("0.05", "-116.718002", "1e-07").
std::string FormatFloat(float value);
// A number as FormatFloat writes it (sign, digits, point, exponent), of any number of digits;
// nothing for anything else or for a value out of single precision's range, which also sets
// *outOfRange when asked.
std::optional<float> ParseFloat(std::string_view text, bool* outOfRange = nullptr);

// A complex number as the record writes a pole: "-4.8", "-1+2.5i", "0.6-0.3i"; and back.
std::string FormatComplex(std::complex<float> value);
std::optional<std::complex<float>> ParseComplex(std::string_view text);

// The outcome as the file names it: "stabilizzato", "caduto" with the test, "tempo limite".
std::string OutcomeWords(core::RunEnd end, core::FallTest fall);

}  // namespace records
