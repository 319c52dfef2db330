// The regulator's weights and designs, on the linear model and on the model sampled at the checks.
#include "core/Lqr.h"

#include <algorithm>
#include <cmath>

#include "core/Riccati.h"

namespace core::lab {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

double Square(double v) { return v * v; }

// Element i weights x(i+1), so the order of w.state must match the state's order in Linearise.
Vector6 StateWeight(const LqrWeights& w) {
  Vector6 q;
  for (int i = 0; i < 6; ++i) q(i) = w.state[static_cast<std::size_t>(i)];
  return q;
}

// The refusals that come before any solving, in the order the page's reader needs them.
DesignRefusal CheckInput(const ModelParameters& parameters, const LqrWeights& weights) {
  // NaN has to be caught here, since the test v < 0 further down is false for NaN and would let it
  // through.
  const bool finiteWeights = std::isfinite(weights.force) && std::all_of(weights.state.begin(), weights.state.end(),
                                                                         [](double v) { return std::isfinite(v); });
  // Tested before validity because ParametersAreValid also fails on NaN or infinity, which would
  // then be reported as InvalidModel.
  if (!ParametersAreFinite(parameters) || !finiteWeights) return DesignRefusal::NonFinite;
  if (!ParametersAreValid(parameters)) return DesignRefusal::InvalidModel;
  // A state weight of zero passes, but a force weight of zero does not, since the gains divide by
  // r.
  if (!(weights.force > 0) || std::any_of(weights.state.begin(), weights.state.end(), [](double v) { return v < 0; })) {
    return DesignRefusal::InvalidWeight;
  }
  return DesignRefusal::None;
}

}  // namespace

LqrWeights DefaultLqrWeights() {
  LqrWeights w;
  // The angles are in radians, so 5 degrees is 0.0873 and its weight about 131, against 16 for the
  // cart's 0.25 m.
  w.state = {1 / Square(0.25), 1 / Square(1.0),         1 / Square(5 * kDegree),
             1 / Square(1.0),  1 / Square(5 * kDegree), 1 / Square(1.0)};
  w.force = 0.02;
  return w;
}

double RiccatiResidual(const LinearModel& model, const LqrWeights& weights, const Matrix6& x) {
  return ContinuousRiccatiResidual(model.A, model.b, StateWeight(weights), weights.force, x);
}

double DiscreteRiccatiResidual(const SampledModel& model, const LqrWeights& weights, const Matrix6& x) {
  return DiscreteRiccatiResidual(model.Ad, model.bd, StateWeight(weights), weights.force, x);
}

LqrDesign DesignLqr(const ModelParameters& parameters, const LqrWeights& weights) {
  LqrDesign d;
  d.refusal = CheckInput(parameters, weights);
  // An early return leaves gains, riccati and closedLoop at their zero defaults, so callers must
  // test Ok() before using them.
  if (!d.Ok()) return d;
  const LinearModel model = Linearise(parameters);
  const RiccatiSolution s = SolveContinuousRiccati(model.A, model.b, StateWeight(weights), weights.force);
  d.refusal = s.refusal;
  if (!d.Ok()) return d;
  d.gains = s.gains;
  d.riccati = s.x;
  d.residual = s.residual;
  // The gains already carry the minus sign of u = -r^-1 b'X x, so the loop is A + b k' with a
  // plus.
  d.closedLoop = ClosedLoopPoles(model, d.gains);
  return d;
}

DiscreteLqrDesign DesignDiscreteLqr(const ModelParameters& parameters, const LqrWeights& weights) {
  DiscreteLqrDesign d;
  d.refusal = CheckInput(parameters, weights);
  if (!d.Ok()) return d;
  const SampledModel model = SampleModel(Linearise(parameters));
  // Valid parameters can still overflow in Linearise: with cartMass and length1 both 1e-200, M *
  // l1 underflows to zero and b(3) becomes infinite.
  if (!model.Ad.allFinite() || !model.bd.allFinite()) {
    d.refusal = DesignRefusal::NonFinite;
    return d;
  }
  const RiccatiSolution s = SolveDiscreteRiccati(model.Ad, model.bd, StateWeight(weights), weights.force);
  d.refusal = s.refusal;
  if (!d.Ok()) return d;
  d.gains = s.gains;
  d.riccati = s.x;
  d.residual = s.residual;
  // These poles are in z, so a decaying loop has magnitudes below 1, not negative real parts as in
  // DesignLqr.
  d.closedLoop = Eigenvalues(model.Ad + model.bd * d.gains.transpose());
  return d;
}

}  // namespace core::lab
