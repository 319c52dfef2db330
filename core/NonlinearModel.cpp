// The double inverted pendulum on a cart by Lagrange's method.
//
// Coordinates q = (s, a, c): the cart position s, the angles a (rod 1) and c (rod 2) from the
// upright vertical, positive leaning right; y upwards from the hinge on the cart. The point
// masses sit at
//   sphere 1: (s + l1 sin a, l1 cos a)
//   sphere 2: (s + l1 sin a + l2 sin c, l1 cos a + l2 cos c)
// so that
//   T = M s'^2/2 + m1 [(s' + l1 a' cos a)^2 + (l1 a' sin a)^2]/2
//       + m2 [(s' + l1 a' cos a + l2 c' cos c)^2 + (l1 a' sin a + l2 c' sin c)^2]/2
//   V = m1 g l1 cos a + m2 g (l1 cos a + l2 cos c)
// and T = q'' D(q) q' / 2 with the mass matrix (symmetric, positive definite for positive masses)
//   D = | M + m1 + m2        (m1 + m2) l1 cos a    m2 l2 cos c        |
//       | (m1 + m2) l1 cos a (m1 + m2) l1^2        m2 l1 l2 cos(a-c)  |
//       | m2 l2 cos c        m2 l1 l2 cos(a-c)     m2 l2^2            |
// Lagrange's equations d/dt dL/dq' - dL/dq = (u, 0, 0), L = T - V, give D q'' = r with
//   r1 = u + (m1 + m2) l1 a'^2 sin a + m2 l2 c'^2 sin c
//   r2 = (m1 + m2) g l1 sin a - m2 l1 l2 c'^2 sin(a - c)
//   r3 = m2 g l2 sin c + m2 l1 l2 a'^2 sin(a - c)
// solved for q'' = (s'', a'', c'') by a Cholesky factorisation of D at every evaluation.
// About the upright rest (sin a = a, cos a = 1, squares of rates dropped) these become the
// game's linearised equations: the first row less the second divided by l1 gives
// M s'' = u - (m1 + m2) g a, and so on.
#include "core/NonlinearModel.h"

#include <cassert>
#include <cmath>

namespace core::lab {
namespace {

struct Accelerations {
  double cart, rod1, rod2;
};

Accelerations Solve(const ModelParameters& p, const Vector6& x, double u) {
  const double M = p.cartMass, m1 = p.mass1, m2 = p.mass2, l1 = p.length1, l2 = p.length2, g = p.gravity;
  const double a = x(2), ar = x(3), c = x(4), cr = x(5);
  const double sa = std::sin(a), ca = std::cos(a), sc = std::sin(c), cc = std::cos(c);
  const double sd = std::sin(a - c), cd = std::cos(a - c);
  const double m12 = m1 + m2;
  Eigen::Matrix3d d;
  d << M + m12, m12 * l1 * ca, m2 * l2 * cc, m12 * l1 * ca, m12 * l1 * l1, m2 * l1 * l2 * cd, m2 * l2 * cc,
      m2 * l1 * l2 * cd, m2 * l2 * l2;
  const Eigen::Vector3d r(u + m12 * l1 * ar * ar * sa + m2 * l2 * cr * cr * sc,
                          m12 * g * l1 * sa - m2 * l1 * l2 * cr * cr * sd,
                          m2 * g * l2 * sc + m2 * l1 * l2 * ar * ar * sd);
  const Eigen::Vector3d q = d.llt().solve(r);
  return {q(0), q(1), q(2)};
}

}  // namespace

Vector6 NonlinearDerivatives(const ModelParameters& p, const Vector6& x, double u) {
  const Accelerations acc = Solve(p, x, u);
  Vector6 f;
  f << x(1), acc.cart, x(3), acc.rod1, x(5), acc.rod2;
  return f;
}

double Energy(const ModelParameters& p, const Vector6& x) {
  const double M = p.cartMass, m1 = p.mass1, m2 = p.mass2, l1 = p.length1, l2 = p.length2, g = p.gravity;
  const double v = x(1), a = x(2), ar = x(3), c = x(4), cr = x(5);
  const double v1x = v + l1 * ar * std::cos(a), v1y = -l1 * ar * std::sin(a);
  const double v2x = v1x + l2 * cr * std::cos(c), v2y = v1y - l2 * cr * std::sin(c);
  const double kinetic = (M * v * v + m1 * (v1x * v1x + v1y * v1y) + m2 * (v2x * v2x + v2y * v2y)) / 2;
  const double potential = m1 * g * l1 * std::cos(a) + m2 * g * (l1 * std::cos(a) + l2 * std::cos(c));
  return kinetic + potential;
}

void Rk4Advance(const ModelParameters& p, Vector6& x, double u, double seconds, int substeps) {
  assert(substeps >= 1);
  const double h = seconds / substeps;
  for (int i = 0; i < substeps; ++i) {
    const Vector6 k1 = NonlinearDerivatives(p, x, u);
    const Vector6 k2 = NonlinearDerivatives(p, x + h / 2 * k1, u);
    const Vector6 k3 = NonlinearDerivatives(p, x + h / 2 * k2, u);
    const Vector6 k4 = NonlinearDerivatives(p, x + h * k3, u);
    x += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
  }
}

void AdvanceCheck(const ModelParameters& p, Vector6& x, double u) {
  Rk4Advance(p, x, u, kCheckSeconds, kCheckSubsteps);
}

}  // namespace core::lab
