// The laboratory's page of the poles: the eigenvalues of the open loop and of the chosen law's
// closed loop on the complex plane, with its axes, its scale and the stable half-plane.
#pragma once

#include <complex>
#include <span>
#include <vector>

#include "core/LinearModel.h"
#include "platform/Pc.h"

namespace lab {

// Which plane the page draws: s, with the continuous loops A and A + bk' and the stable half to
// the left; or z, with the loops sampled every 0.05 s, Ad and Ad + bd k' (or the loop of the
// force one check late), and the stable disk inside the unit circle.
struct PlaneOptions {
  bool inZ = false;
  bool delayed = false;  // in z only: the closed loop's seven eigenvalues with the force one check late
};

// The open-loop poles (x) and the closed-loop poles of gains (o) on the complex plane; a page wait.
void ShowPolePlane(pc::Pc& pc, const core::lab::ModelParameters& parameters, const core::lab::Vector6& gains,
                   const PlaneOptions& options = {});

// The same page, drawn on the graphics screen without the wait.
void DrawPolePlane(pc::Pc& pc, const core::lab::ModelParameters& parameters, const core::lab::Vector6& gains,
                   const PlaneOptions& options = {});

// Where the page puts the plane: the same length on the screen for a unit of either axis (a tick
// is 36 pixels across and 30 down, the screen's pixels being 6/5 as tall as wide).
struct PlaneScale {
  double tick = 1;             // 1/s between two labelled ticks: 1, 2, 2.5 or 5 times a power of ten
  int zeroX = 0;               // pixel x of the imaginary axis (may lie off the plot)
  int zeroY = 0;               // pixel y of the real axis
  std::vector<bool> offScale;  // for each pole given, true when it lies off the plot

  double PixelsPerUnitAcross() const;
  double PixelsPerUnitDown() const;
  // The pixel of a point of the plane; off the plot for a pole off the scale.
  int X(double real) const;
  int Y(double imaginary) const;
};

// The plot's frame on the screen, inclusive.
inline constexpr int kPlotLeft = 40;
inline constexpr int kPlotRight = 311;
inline constexpr int kPlotTop = 16;
inline constexpr int kPlotBottom = 159;

// The scale that shows every pole given, and the origin, at least 8 pixels inside the frame, with
// the smallest tick that does. Only one pole or two (a pair) more than 20 times as far from the
// origin as any other, so far that the others would crowd at the origin, are left off, to be
// drawn at the edge; so are poles beyond a tick of 1000/s, and those that are not finite. The
// points of alsoShown (the unit circle's, in z) are fitted as the poles are, and never left off.
PlaneScale ChoosePlaneScale(std::span<const std::complex<double>> poles,
                            std::span<const std::complex<double>> alsoShown = {});

}  // namespace lab
