// The laboratory: a second program on the same machine, in the game's look and language. Its
// menu leads to the design of a feedback law (poles, LQR, gains typed), its trial on the run
// screen, a game with the law's advice, the plots, the records of earlier runs, the pole plane
// and the map of recovery.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/LabRun.h"
#include "core/LinearModel.h"
#include "core/Lqr.h"
#include "core/Observer.h"
#include "core/ParameterMap.h"
#include "core/Sampled.h"
#include "lab/PolePlane.h"
#include "platform/Pc.h"
#include "records/Record.h"
#include "records/RecordKeeper.h"
#include "records/RecordStore.h"

namespace lab {

// What the laboratory is given by whoever starts it.
struct LabServices {
  records::RecordKeeper* keeper = nullptr;  // keeps a record of every run; none: no records
  records::RecordStore* store = nullptr;    // the records' folder, for "Rivedi una partita"
  std::function<records::DateTime()> now;   // the local date and time, for the records
};

// How the law is tried: the model, the start and the law's limits.
struct TrialSettings {
  core::lab::ModelKind model = core::lab::ModelKind::Linear;
  double angle1 = -5;                   // rod 1 at the start, degrees
  double angle2 = 5;                    // rod 2 at the start, degrees
  std::optional<double> forceLimitKgp;  // none: no limit
  bool roundAsTyped = false;
  bool delayOneCheck = false;
  bool trackLimit = true;  // a cart beyond 0.72 m falls, as in a game
  // The pendulum the law is tried on: the design's times these factors.
  core::lab::ParameterFactors factors;
};

// The lesson's six poles, -4.8 to -5.3.
core::lab::Poles LessonPoles();

// How the law sees the pendulum: the state itself, or an observer's estimate from the sensors.
struct ObserverSettings {
  bool on = false;        // the law on the observer's estimate
  bool kalman = false;    // a steady-state Kalman filter; else Luenberger's, by the poles
  bool polesInZ = false;  // Luenberger's poles typed in z; else in s
  // Twice the lesson's: the estimate settles twice as fast as the law.
  core::lab::Poles sPoles = {{{-9.6, 0}, {-9.8, 0}, {-10, 0}, {-10.2, 0}, {-10.4, 0}, {-10.6, 0}}};
  core::lab::Poles zPoles = core::lab::MapPolesToZ(sPoles);
  double accelerationWeight = core::lab::kDefaultAccelerationWeight;
  core::lab::NoiseSettings noise;  // the sensors' deviations, a random force, the seed
  core::lab::ObserverGains gains = core::lab::ObserverGains::Zero();  // designed last
};

// How the poles of a design are asked: in s (the eigenvalues of A + bk'), in z (those of the
// loop sampled every 0.05 s, Ad + bd k'), or in s and placed in z as z = e^(sT).
enum class PolesIn { S = 1, Z = 2, SMappedToZ = 3 };

// What the laboratory keeps from page to page.
struct LabState {
  core::lab::ModelParameters parameters;                // the game's pendulum
  core::lab::Vector6 gains = core::lab::LessonGains();  // the law designed last
  std::string lawName = "della lezione";                // how the law was made, for the pages
  core::lab::Poles poles{};                             // the poles typed last in s
  // The poles typed last in z: at first the lesson's, mapped by z = e^(sT).
  core::lab::Poles zPoles = core::lab::MapPolesToZ(LessonPoles());
  PolesIn polesIn = PolesIn::S;  // how the poles were asked last
  bool lqrInZ = false;           // the last LQR design: on the sampled loop
  bool lawInZ = false;           // the law was designed on the sampled loop: its poles are drawn in z
  core::lab::LqrWeights weights = core::lab::DefaultLqrWeights();
  TrialSettings trial;
  ObserverSettings observer;
  core::lab::ParameterMapSettings parameterMap;  // the map of robustness asked last
  std::optional<records::RunRecord> lastRun;     // the last run, for the plot page
};

// The largest gain a law may have: what "Scrivi i guadagni" accepts, and what the pages show in
// their columns. A design that asks for more is refused.
inline constexpr double kLargestGain = 1e5;

// The plane the law's poles are drawn on: z for a law designed on the sampled loop (with the
// delay when the trial has it), s for the others.
PlaneOptions PlaneOfLaw(const LabState& state);

// The options of a run of the law from the settings.
core::lab::LabRunOptions OptionsOf(const LabState& state);

// How a law was made, as the pages say it: the law's name of a record ("dai poli in z"), whose
// file keeps its Italian words, in the player's language.
std::string LawWords(std::string_view law);

// The six gains on two rows from row on, to two decimals (fewer where a gain is large).
void ShowGains(pc::Pc& pc, int row, const core::lab::Vector6& gains);

// The menu and its pages until "Fine", which ends the program.
[[noreturn]] void RunLaboratory(pc::Pc& pc, const LabServices& services);

// The menu's pages, each returning to the menu when done or when the player goes back.
void DesignByPoles(pc::Pc& pc, LabState& state, const LabServices& services);

// Why a design was refused, in a few words of the player's language ("rumore di misura nullo").
std::string RefusalWords(core::lab::DesignRefusal refusal);
void DesignLqr(pc::Pc& pc, LabState& state, const LabServices& services);
void TypeGains(pc::Pc& pc, LabState& state, const LabServices& services);
// "Pendolo diverso dal progetto": the factors of the pendulum the law is tried on, then a trial
// or the map of robustness over two of them.
void ChangePendulum(pc::Pc& pc, LabState& state, const LabServices& services);

}  // namespace lab
