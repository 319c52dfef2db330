// The observer of the loop as the game runs it: at every check the sensors measure the cart's
// position and the two rods' angles, y = C x = (x1, x3, x5), and the estimate of the whole state
// is first carried over the last 0.05 s by the model with the force applied, x^- = Ad x^ + bd u,
// then corrected by what the measurement says, x^ = x^- + M (y - C x^-). Its gains M come from
// six poles placed (Luenberger's observer) or from the noises' variances (a steady-state Kalman
// filter); the estimate's error then goes from check to check by (I - M C) Ad. A law on the
// estimate and the observer make one loop of twelve states whose eigenvalues, by the separation
// principle, are the law's and the observer's together.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/Design.h"
#include "core/LinearModel.h"
#include "core/Sampled.h"
#include "core/Sensing.h"

namespace core::lab {

// M: the correction of x1..x6 (rows) per unit of what y1 = x1, y2 = x3 and y3 = x5 (columns)
// differ from their prediction.
using ObserverGains = Eigen::Matrix<double, 6, 3>;
using MeasurementMatrix = Eigen::Matrix<double, 3, 6>;

// C: y = (x1, x3, x5).
MeasurementMatrix Measurements();

// The gains as a run holds them, in single precision, and back.
GameObserverGains ToGameObserverGains(const ObserverGains& m);
ObserverGains FromGameObserverGains(const GameObserverGains& m);

// The three measurements' standard deviations in the state's units: m, rad, rad.
Eigen::Vector3d MeasurementDeviations(const NoiseSettings& noise);

// The six poles in three pairs, one pair for each sensor: the cart's position, rod 1's angle,
// rod 2's angle, in that order. A complex pole goes with its conjugate; the real poles go two by
// two in the order given; the pairs take the sensors in the order of their first poles. So the
// poles 1 and 2 are the cart's, 3 and 4 rod 1's, 5 and 6 rod 2's whenever each of these is a
// real pair or a conjugate pair. For a set in which every complex pole has its conjugate.
using SensorPairs = std::array<std::array<std::size_t, 2>, 3>;
SensorPairs PairPolesBySensor(const Poles& poles);

struct ObserverDesign {
  DesignRefusal refusal = DesignRefusal::None;
  ObserverGains gains = ObserverGains::Zero();  // M; zero when refused
  // The eigenvalues of (I - M C) Ad, in z, ordered as Eigenvalues orders them (PairWithPoles
  // puts them beside asked poles): the factor per check of each part of the estimate's error.
  Poles poles{};
  double miss = 0;  // a placement's PoleMiss between the poles asked (in z) and these
  // A Kalman filter's covariance of the estimate's error after the correction, (I - M C) P;
  // the square roots of its diagonal are the error expected of x1..x6. Zero for a placement.
  Matrix6 covariance = Matrix6::Zero();
  double residual = 0;  // a Kalman filter's relative residual of its Riccati equation
  bool Ok() const { return refusal == DesignRefusal::None; }
};

// Luenberger's observer with six poles in z (inside the unit circle; 0 included: six of them
// bring any error to nothing in two checks). Each pair of PairPolesBySensor is placed on its
// own sensor's part by the dual of Ackermann's formula for three outputs: with O the 6 x 6 rows
// c1, c1 Ad, c2, c2 Ad, c3, c3 Ad (ci the rows of C) and w_i the column of O^-1 under ci Ad, the
// prediction's gain L = Ad M has the columns p_i(Ad) w_i, p_i the pair's monic quadratic, and
// Ad - L C, whose eigenvalues are those of (I - M C) Ad, is similar to three 2 x 2 blocks with
// the pairs' polynomials. Any multiplicity is placed. Refuses what PlaceDiscretePoles refuses
// (but conditioning, which a double-precision observer does not lose) and NotObservable when O
// is singular.
ObserverDesign PlaceObserverPoles(const ModelParameters& parameters, const Poles& zPoles);
// The same from six poles in s (real part < 0), each placed at z = e^(s 0.05).
ObserverDesign PlaceObserverPolesInS(const ModelParameters& parameters, const Poles& sPoles);

// The filter's process noise: a force on the cart of the noise's disturbance (kgp) and, besides
// it, accelerations the model does not know, of the cart (m/s^2) and of each rod (rad/s^2), each
// of standard deviation accelerationWeight and held through a step as the force is, white from
// step to step and independent. Q = (9.8 d)^2 bd bd' + w^2 G G', with G the state one check on
// per unit of each acceleration held.
Matrix6 ProcessNoise(const ModelParameters& parameters, double disturbanceKgp, double accelerationWeight);

// The weight offered first: accelerations of 0.1 m/s^2 and 0.1 rad/s^2 unknown to the model.
// With the default sensors' noise it puts the filter's poles between -6 and -7.9 per second,
// faster than the lesson's law (its slowest at -2.7), and its estimate is better than the
// sensors: off by 0.71 mm on the cart's position and 0.07 degrees on each rod's angle (against
// 1 mm and 0.1 degrees), 8 mm/s and 0.6 degrees/s on the speeds.
inline constexpr double kDefaultAccelerationWeight = 0.1;

// The steady-state Kalman filter of the model sampled every 0.05 s, for the sensors' noise and
// the process noise above: P of the discrete Riccati equation
// P = Ad P Ad' - Ad P C' (C P C' + R)^-1 C P Ad' + Q, R the measurements' variances, and
// M = P C' (C P C' + R)^-1, the gain that makes the estimate's variance least. Refuses
// non-finite values, negative deviations or weight (InvalidWeight), a sensor without noise
// (NoMeasurementNoise: R singular, the filter would trust it without limit), no process noise
// at all (NoProcessNoise: the cart's two modes at z = 1 then never move and no steady filter
// exists), and a solution it cannot find (UnitCircleEigenvalue).
ObserverDesign DesignKalmanFilter(const ModelParameters& parameters, const NoiseSettings& noise,
                                  double accelerationWeight);

// The eigenvalues of a loop and its spectral radius, for any size.
LoopSpectrum SpectrumOfLoop(const Eigen::MatrixXd& loop);

// The loop of a law on an observer's estimate, on the model sampled every 0.05 s. Its state is
// the pendulum's x and the estimate x^ at a check (and, with the delay, the force pending):
//   x(n+1)  = Adp x(n) + bdp u(n)
//   x^(n+1) = (I - M C)(Ad x^(n) + bd u(n)) + M C x(n+1)
// with u(n) = k' x^(n), or with the delay u(n) = k' x^(n-1), the pending force a thirteenth
// state. (Adp, bdp) is the pendulum's, (Ad, bd) the one the observer holds: the same when the
// pendulum is the design's.
Eigen::MatrixXd ObservedLoop(const SampledModel& pendulum, const SampledModel& observer, const Vector6& gains,
                             const ObserverGains& m, bool delayOneCheck);

// The whole loop beside its two parts.
struct ObservedLoopReport {
  LoopSpectrum law;       // the law on the state itself: Ad + bd k' (with the delay, [Ad bd; k' 0])
  LoopSpectrum observer;  // (I - M C) Ad: the estimate's error
  LoopSpectrum whole;     // ObservedLoop: 12 eigenvalues (13 with the delay)
};

// On the design's pendulum (valid parameters, finite gains: the pages check both) the whole
// loop's eigenvalues are the law's and the observer's together.
ObservedLoopReport ReportObservedLoop(const ModelParameters& parameters, const Vector6& gains, const ObserverGains& m,
                                      bool delayOneCheck);

}  // namespace core::lab
