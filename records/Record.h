// A run on record: which program wrote it and when, the mode, the player, the model and its
// start, the law's gains, the outcome with its hundredths and points, and every check.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Model.h"
#include "core/RunLog.h"
#include "core/Sensing.h"

namespace records {

// What kind of run a record holds; each has its word in the file.
enum class Mode { Demo, Game, Lesson, Lab };

// "dimostrazione", "partita", "lezione", "laboratorio".
std::string_view ModeWord(Mode mode);
std::optional<Mode> ModeFromWord(std::string_view word);
// The run mode whose screen and tests a record's run had (the laboratory's are a game's).
core::RunMode RunModeOf(Mode mode);

struct DateTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

// What a laboratory run was: the trial of a law (a start of the map run again too), or the
// training game, whose forces the player types beside the law's advice.
enum class LabRunKind { Trial, Training };

// "prova", "allenamento".
std::string_view LabRunWord(LabRunKind kind);
std::optional<LabRunKind> LabRunFromWord(std::string_view word);

// What a laboratory run had that the game's run does not: the model, and how the law's force was
// limited, rounded or delayed on its way to the cart; and what the run was, with which law.
struct LabConditions {
  bool fullModel = false;              // the full equations of motion, in double
  std::optional<float> forceLimitKgp;  // the force held within +-this; none: no limit
  bool roundAsTyped = false;           // the force rounded as a player types it
  bool delayOneCheck = false;          // the force of a check applied at the next
  bool trackLimit = true;              // a cart beyond 0.72 m falls, as in a game
  std::optional<LabRunKind> kind;      // none: a record written before the run's kind was said
  std::string law;                     // UTF-8, how the law was made as the pages name it
                                       // ("dai poli in z (interi)"); empty: not said
  bool operator==(const LabConditions&) const = default;
  // Whether the law's force reached the cart as the law gave it.
  bool LawAsIs() const { return !forceLimitKgp && !roundAsTyped && !delayOneCheck; }
};

// How a laboratory run's law saw the pendulum when it did not see its whole state: an observer's
// estimate from the sensors' y = (x1, x3, x5).
struct ObserverConditions {
  bool kalman = false;  // a steady-state Kalman filter; else Luenberger's, by the poles below
  // Luenberger's: the six poles asked, in s or in z.
  bool polesInZ = false;
  std::array<std::complex<float>, 6> poles{};
  float accelerationWeight = 0;          // the Kalman filter's, m/s^2 and rad/s^2
  core::lab::GameObserverGains gains{};  // M, as the run held it
  bool operator==(const ObserverConditions&) const = default;
};

// The sensors' noise and a random force of a laboratory run, and the seed that drew them: the
// same seed gives the same run.
struct SensingConditions {
  std::optional<ObserverConditions> observer;  // the law on its estimate; none: on the state
  // The sensors' standard deviations (with an observer): m, degrees, degrees.
  float positionMetres = 0;
  float angle1Degrees = 0;
  float angle2Degrees = 0;
  float disturbanceKgp = 0;  // the random force's, kgp
  std::uint64_t seed = 0;
  bool operator==(const SensingConditions&) const = default;
  // The noise as a run takes it.
  core::lab::NoiseSettings Noise() const;
};

// Where the items of a record stood in the file it was read from, for messages that name a line:
// line numbers from 1; none for a record made in memory.
struct RecordLines {
  std::map<std::string, int, std::less<>> items;  // the "#" line of each item, by its key
  int columns = 0;                                // the header row above the checks
};

struct RunRecord {
  std::string version;  // of the program that wrote it
  DateTime when;        // local date and time it was written
  Mode mode = Mode::Game;
  std::string player;                     // UTF-8; empty when the run had no player
  core::SimulationRecord model;           // parameters and start values; gains where a law drove the run
  bool hasGains = false;                  // a law (the feedback gains of model) gave the forces
  core::RunEnd end = core::RunEnd::None;  // Stabilised, Fallen or TimeLimit
  core::FallTest fall = core::FallTest::None;
  int hundredthsCount = 0;
  std::optional<float> points;           // in a game
  std::vector<core::CheckEntry> checks;  // typedKgp in UTF-8
  std::optional<LabConditions> lab;      // in a laboratory run
  // In a laboratory run with sensors or a random force: what they were, and at each check the
  // measurements, the estimate and the force (CheckEntry).
  std::optional<SensingConditions> sensing;
  // In a laboratory run on a pendulum other than the one the law (and the observer) was
  // designed for: the design's six parameters (the model's are the pendulum's).
  std::optional<core::SimulationRecord> design;
  RecordLines lines;  // in a record read from a file
};

// The outcome in words, for people: "stabilizzato", "caduto: ...", "tempo limite (160 s)".
std::string DescribeOutcome(core::RunEnd end, core::FallTest fall);
// What fell, in the words that follow "caduto: " ("l'asta 1 oltre l'orizzontale", ...); empty for
// no fall test.
std::string_view FallReason(core::FallTest fall);
// Whose run it was: the mode's word, and " di " and the player when there is one.
std::string RunTitle(const RunRecord& record);
// The time of the run's last check (s); 0 for a run without checks.
float EndTime(const RunRecord& record);

// The points of a game: 9000 - t when stabilised, t otherwise (t in hundredths).
float GamePointsFor(core::RunEnd end, int hundredthsCount);

// The record of a finished run. playerCp437: the player's name as the game keeps it.
RunRecord RecordOfRun(const core::RunLog& log, Mode mode, std::string_view playerCp437, std::optional<float> points,
                      const DateTime& when);

}  // namespace records
