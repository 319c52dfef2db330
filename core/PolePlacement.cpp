// Ackermann's formula, k' = -e6' K^-1 p(A) for the closed loop A + b k', with K the
// reachability matrix and p the polynomial of the asked poles; K^-1 is never formed: the row
// e6' K^-1 is the solution w of K' w = e6.
#include "core/PolePlacement.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace core::lab {
namespace {

double Scale(const std::complex<double>& p) { return std::max(1.0, std::abs(p)); }

bool Finite(const std::complex<double>& p) { return std::isfinite(p.real()) && std::isfinite(p.imag()); }

bool HasConjugate(const Poles& poles, std::size_t i) {
  const std::complex<double> wanted = std::conj(poles[i]);
  for (std::size_t j = 0; j < poles.size(); ++j) {
    if (j != i && std::abs(poles[j] - wanted) <= kPoleTolerance * Scale(wanted)) return true;
  }
  return false;
}

bool HasRepeats(const Poles& poles) {
  for (std::size_t i = 0; i < poles.size(); ++i) {
    for (std::size_t j = i + 1; j < poles.size(); ++j) {
      if (std::abs(poles[i] - poles[j]) <= kPoleTolerance * std::max(Scale(poles[i]), Scale(poles[j]))) return true;
    }
  }
  return false;
}

// Multiplies the monic polynomial held in c (degree d, c[d] = 1) by s^2 + p1 s + p0 or s + p0.
void MultiplyBy(std::array<double, 7>& c, int& degree, double p1, double p0, bool quadratic) {
  std::array<double, 7> r{};
  for (int i = 0; i <= degree; ++i) {
    r[static_cast<std::size_t>(i)] += p0 * c[static_cast<std::size_t>(i)];
    if (quadratic) {
      r[static_cast<std::size_t>(i) + 1] += p1 * c[static_cast<std::size_t>(i)];
      r[static_cast<std::size_t>(i) + 2] += c[static_cast<std::size_t>(i)];
    } else {
      r[static_cast<std::size_t>(i) + 1] += c[static_cast<std::size_t>(i)];
    }
  }
  c = r;
  degree += quadratic ? 2 : 1;
}

}  // namespace

Polynomial6 PolynomialFromPoles(const Poles& poles) {
  // Real poles one factor each; a complex pole with positive imaginary part brings the real
  // quadratic of itself and its conjugate, and its partner with negative part adds nothing.
  std::array<double, 7> c{};
  c[0] = 1;
  int degree = 0;
  for (const std::complex<double>& p : poles) {
    if (p.imag() == 0) {
      MultiplyBy(c, degree, 0, -p.real(), false);
    } else if (p.imag() > 0) {
      MultiplyBy(c, degree, -2 * p.real(), std::norm(p), true);
    }
  }
  // Without every conjugate the degree falls short; the caller refuses such sets first.
  Polynomial6 result{};
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = c[i];
  return result;
}

Matrix6 ReachabilityMatrix(const LinearModel& model) {
  Matrix6 k;
  Vector6 column = model.b;
  for (int i = 0; i < 6; ++i) {
    k.col(i) = column;
    column = model.A * column;
  }
  return k;
}

Matrix6 PolynomialOfMatrix(const Polynomial6& c, const Matrix6& a) {
  Matrix6 p = a + c[5] * Matrix6::Identity();
  for (int i = 4; i >= 0; --i) p = p * a + c[static_cast<std::size_t>(i)] * Matrix6::Identity();
  return p;
}

double PoleMiss(const Poles& asked, const Poles& found) {
  std::array<std::size_t, 6> order{};
  std::iota(order.begin(), order.end(), std::size_t{0});
  double best = INFINITY;
  do {
    double worst = 0;
    for (std::size_t i = 0; i < 6 && worst < best; ++i) worst = std::max(worst, std::abs(asked[i] - found[order[i]]));
    best = std::min(best, worst);
  } while (std::next_permutation(order.begin(), order.end()));
  return best;
}

PolePlacement PlacePoles(const ModelParameters& parameters, const Poles& poles) {
  PolePlacement result;
  const auto refuse = [&result](DesignRefusal why) {
    result.refusal = why;
    result.gains.setZero();
    return result;
  };
  if (!ParametersAreFinite(parameters) ||
      !std::all_of(poles.begin(), poles.end(), [](const auto& p) { return Finite(p); })) {
    return refuse(DesignRefusal::NonFinite);
  }
  if (!ParametersAreValid(parameters)) return refuse(DesignRefusal::InvalidModel);
  if (std::any_of(poles.begin(), poles.end(), [](const auto& p) { return p.real() >= 0; })) {
    return refuse(DesignRefusal::RightHalfPlane);
  }
  for (std::size_t i = 0; i < poles.size(); ++i) {
    if (poles[i].imag() != 0 && !HasConjugate(poles, i)) return refuse(DesignRefusal::MissingConjugate);
  }
  if (HasRepeats(poles)) return refuse(DesignRefusal::RepeatedPole);

  const LinearModel model = Linearise(parameters);
  const Matrix6 k = ReachabilityMatrix(model);
  const Eigen::ColPivHouseholderQR<Matrix6> kt(k.transpose());
  if (!kt.isInvertible()) return refuse(DesignRefusal::NotReachable);
  const Vector6 w = kt.solve(Vector6::Unit(5));
  result.gains = -PolynomialOfMatrix(PolynomialFromPoles(poles), model.A).transpose() * w;

  result.achieved = ClosedLoopPoles(model, result.gains);
  result.miss = PoleMiss(poles, result.achieved);
  double largest = 1;
  for (const auto& p : poles) largest = std::max(largest, std::abs(p));
  if (!std::isfinite(result.miss) || result.miss > kPlacementTolerance * largest) {
    // The eigenvalues found stay, so that the page can show how far they fell.
    return refuse(DesignRefusal::IllConditioned);
  }
  return result;
}

}  // namespace core::lab
