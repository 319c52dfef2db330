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

// The checks common to both planes, before any solving; `inside` says whether a pole is stable.
template <typename Inside>
DesignRefusal CheckPoles(const ModelParameters& parameters, const Poles& poles, DesignRefusal outside, Inside inside) {
  if (!ParametersAreFinite(parameters) ||
      !std::all_of(poles.begin(), poles.end(), [](const auto& p) { return Finite(p); })) {
    return DesignRefusal::NonFinite;
  }
  if (!ParametersAreValid(parameters)) return DesignRefusal::InvalidModel;
  if (!std::all_of(poles.begin(), poles.end(), inside)) return outside;
  for (std::size_t i = 0; i < poles.size(); ++i) {
    if (poles[i].imag() != 0 && !HasConjugate(poles, i)) return DesignRefusal::MissingConjugate;
  }
  return DesignRefusal::None;
}

// c0..c5 of det(sI - A), by the Faddeev-LeVerrier recursion.
Polynomial6 CharacteristicPolynomial(const Matrix6& a) {
  Polynomial6 c{};
  Matrix6 m = Matrix6::Zero();
  double previous = 1;
  for (int k = 1; k <= 6; ++k) {
    m = a * m + previous * Matrix6::Identity();
    previous = -(a * m).trace() / k;
    c[static_cast<std::size_t>(6 - k)] = previous;
  }
  return c;
}

// The gains enter the closed loop's polynomial linearly, b k' being of rank one:
// det(sI - A - b k') = det(sI - A) - k' adj(sI - A) b, and the coefficient of s^m is
// a_m - k' w_(5-m) with w_0 = b, w_j = A w_(j-1) + a_(6-j) b. A relative change e of each gain
// moves it by up to e sum |w_(5-m),i| |k_i|; against the polynomial scaled to poles of size one,
// that is divided by scale^(6-m).
double GainCondition(const Matrix6& a, const Vector6& b, const Vector6& gains, double scale) {
  const Polynomial6 open = CharacteristicPolynomial(a);
  std::array<Vector6, 6> w;
  w[0] = b;
  for (std::size_t j = 1; j < 6; ++j) w[j] = a * w[j - 1] + open[6 - j] * b;
  double largest = 0;
  for (int m = 0; m < 6; ++m) {
    const double change = w[static_cast<std::size_t>(5 - m)].cwiseAbs().dot(gains.cwiseAbs());
    largest = std::max(largest, change / std::pow(scale, 6 - m));
  }
  return largest;
}

// Ackermann's formula on the pair (a, b), with its condition number (for poles of size
// `scale`) and the check.
PolePlacement Place(const Matrix6& a, const Vector6& b, const Poles& poles, double scale) {
  PolePlacement result;
  const Matrix6 k = ReachabilityMatrix(a, b);
  const Eigen::ColPivHouseholderQR<Matrix6> kt(k.transpose());
  if (!kt.isInvertible()) {
    result.refusal = DesignRefusal::NotReachable;
    return result;
  }
  const Vector6 w = kt.solve(Vector6::Unit(5));
  const Matrix6 p = PolynomialOfMatrix(PolynomialFromPoles(poles), a);
  result.gains = -p.transpose() * w;

  result.conditionNumber = GainCondition(a, b, result.gains, scale);

  result.achieved = Eigenvalues(a + b * result.gains.transpose());
  result.miss = PoleMiss(poles, result.achieved);
  if (!(result.conditionNumber <= kMaxGainCondition) || !result.gains.allFinite()) {
    result.refusal = DesignRefusal::IllConditioned;
    result.gains.setZero();
  }
  return result;
}

PolePlacement Refused(DesignRefusal why) {
  PolePlacement result;
  result.refusal = why;
  return result;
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

Matrix6 ReachabilityMatrix(const Matrix6& a, const Vector6& b) {
  Matrix6 k;
  Vector6 column = b;
  for (int i = 0; i < 6; ++i) {
    k.col(i) = column;
    column = a * column;
  }
  return k;
}

Matrix6 PolynomialOfMatrix(const Polynomial6& c, const Matrix6& a) {
  Matrix6 p = a + c[5] * Matrix6::Identity();
  for (int i = 4; i >= 0; --i) p = p * a + c[static_cast<std::size_t>(i)] * Matrix6::Identity();
  return p;
}

Poles PairWithPoles(const Poles& asked, const Poles& found) {
  std::array<std::size_t, 6> order{};
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::array<std::size_t, 6> best = order;
  double bestWorst = INFINITY, bestSum = INFINITY;
  do {
    double worst = 0, sum = 0;
    for (std::size_t i = 0; i < 6 && worst <= bestWorst; ++i) {
      const double distance = std::abs(asked[i] - found[order[i]]);
      worst = std::max(worst, distance);
      sum += distance;
    }
    if (worst < bestWorst || (worst == bestWorst && sum < bestSum)) {
      bestWorst = worst;
      bestSum = sum;
      best = order;
    }
  } while (std::next_permutation(order.begin(), order.end()));
  Poles paired{};
  for (std::size_t i = 0; i < 6; ++i) paired[i] = found[best[i]];
  return paired;
}

double PoleMiss(const Poles& asked, const Poles& found) {
  const Poles paired = PairWithPoles(asked, found);
  double worst = 0;
  for (std::size_t i = 0; i < 6; ++i) worst = std::max(worst, std::abs(asked[i] - paired[i]));
  return worst;
}

PolePlacement PlacePoles(const ModelParameters& parameters, const Poles& poles) {
  const DesignRefusal refusal = CheckPoles(parameters, poles, DesignRefusal::RightHalfPlane,
                                           [](const std::complex<double>& p) { return p.real() < 0; });
  if (refusal != DesignRefusal::None) return Refused(refusal);
  const LinearModel model = Linearise(parameters);
  double largest = 0;
  for (const auto& p : poles) largest = std::max(largest, std::abs(p));
  return Place(model.A, model.b, poles, largest);
}

PolePlacement PlaceDiscretePoles(const ModelParameters& parameters, const Poles& zPoles) {
  const DesignRefusal refusal = CheckPoles(parameters, zPoles, DesignRefusal::OutsideUnitCircle,
                                           [](const std::complex<double>& z) { return std::abs(z) < 1; });
  if (refusal != DesignRefusal::None) return Refused(refusal);
  const SampledModel model = SampleModel(Linearise(parameters));
  if (!model.Ad.allFinite() || !model.bd.allFinite()) return Refused(DesignRefusal::NonFinite);
  // The unit circle is the scale of the z plane, whatever the poles (six of them may be 0).
  return Place(model.Ad, model.bd, zPoles, 1);
}

}  // namespace core::lab
