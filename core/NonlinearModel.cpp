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
// solved for q'' = (s'', a'', c'') by the adjugate of D: its cofactors and its determinant
//   det D = m2 l1^2 l2^2 (M m1 + M m2 sin^2(a-c) + m1 (m1 + m2) sin^2 a),
// a sum of terms that are never negative, divided by the common factor m2 l1^2 l2^2.
// About the upright rest (sin a = a, cos a = 1, squares of rates dropped) these become the
// game's linearised equations: the first row less the second divided by l1 gives
// M s'' = u - (m1 + m2) g a, and so on.
#include "core/NonlinearModel.h"

#include <cassert>
#include <cmath>
#include <cstddef>

#include "core/SineCosine.h"

// The lanes' steps are compiled for the widest vectors a PC may have as well, and the one the
// machine has is chosen when the program starts. Without fused operations, which the build
// never makes, every vector width gives the same results, bit for bit.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__) && !defined(__EMSCRIPTEN__)
#define PALINDRETO_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#define PALINDRETO_INLINE __attribute__((always_inline)) inline
#else
#define PALINDRETO_VECTOR_CLONES
#define PALINDRETO_INLINE inline
#endif

namespace core::lab {
namespace {

// The parameters and their products that every evaluation uses.
struct Constants {
  explicit Constants(const ModelParameters& p)
      : M(p.cartMass),
        m1(p.mass1),
        m2(p.mass2),
        m12(p.mass1 + p.mass2),
        g(p.gravity),
        A(m12 * p.length1),
        B(m2 * p.length2),
        C(m2 * p.length1 * p.length2),
        totalMass(M + m12),
        cartAndMass1(M + m1),
        cartTimesMass1(M * m1),
        cartTimesMass2(M * m2),
        mass1TimesBoth(m1 * m12),
        inverseL1(1 / p.length1),
        m12OverL2(m12 / p.length2),
        inverseL1Squared(1 / (p.length1 * p.length1)),
        inverseL1L2(1 / (p.length1 * p.length2)),
        m12OverM2L2Squared(m12 / (m2 * p.length2 * p.length2)) {}
  double M, m1, m2, m12, g;
  double A, B, C;  // (m1 + m2) l1, m2 l2, m2 l1 l2
  double totalMass, cartAndMass1, cartTimesMass1, cartTimesMass2, mass1TimesBoth;
  double inverseL1, m12OverL2, inverseL1Squared, inverseL1L2, m12OverM2L2Squared;
};

// The same for each of N lanes, each lane its own pendulum's.
template <std::size_t N>
struct LaneConstants {
  explicit LaneConstants(const std::array<ModelParameters, N>& p) {
    for (std::size_t i = 0; i < N; ++i) {
      const Constants k(p[i]);
      M[i] = k.M, m1[i] = k.m1, m2[i] = k.m2, m12[i] = k.m12, g[i] = k.g;
      A[i] = k.A, B[i] = k.B, C[i] = k.C;
      totalMass[i] = k.totalMass, cartAndMass1[i] = k.cartAndMass1, cartTimesMass1[i] = k.cartTimesMass1;
      cartTimesMass2[i] = k.cartTimesMass2, mass1TimesBoth[i] = k.mass1TimesBoth;
      inverseL1[i] = k.inverseL1, m12OverL2[i] = k.m12OverL2, inverseL1Squared[i] = k.inverseL1Squared;
      inverseL1L2[i] = k.inverseL1L2, m12OverM2L2Squared[i] = k.m12OverM2L2Squared;
    }
  }
  std::array<double, N> M, m1, m2, m12, g;
  std::array<double, N> A, B, C;
  std::array<double, N> totalMass, cartAndMass1, cartTimesMass1, cartTimesMass2, mass1TimesBoth;
  std::array<double, N> inverseL1, m12OverL2, inverseL1Squared, inverseL1L2, m12OverM2L2Squared;
};

// A constant for lane i: the one of all lanes, or the lane's own.
PALINDRETO_INLINE double Get(double value, std::size_t) { return value; }
template <std::size_t N>
PALINDRETO_INLINE double Get(const std::array<double, N>& values, std::size_t i) {
  return values[i];
}

template <std::size_t N>
using Block = std::array<std::array<double, N>, 6>;

// f = x' for N states at once, lane by lane; every lane's operations are those of a lone state.
// (The loops work on copies, which nothing else can change, so that they can be vectorised.)
template <std::size_t N, typename K>
PALINDRETO_INLINE void Derivatives(const K& constants, const Block<N>& x, const std::array<double, N>& u, Block<N>& f) {
  const K k = constants;
  std::array<double, N> sa, ca, sc, cc;
  for (std::size_t i = 0; i < N; ++i) {
    const SineCosine a = FastSineCosine(x[2][i]), c = FastSineCosine(x[4][i]);
    sa[i] = a.sin;
    ca[i] = a.cos;
    sc[i] = c.sin;
    cc[i] = c.cos;
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (!IsFastSineCosineRange(x[2][i])) {
      sa[i] = std::sin(x[2][i]);
      ca[i] = std::cos(x[2][i]);
    }
    if (!IsFastSineCosineRange(x[4][i])) {
      sc[i] = std::sin(x[4][i]);
      cc[i] = std::cos(x[4][i]);
    }
  }
  const std::array<double, N> ar = x[3], cr = x[5], force = u;
  std::array<double, N> cart, rod1, rod2;
  for (std::size_t i = 0; i < N; ++i) {
    // sin(a - c) and cos(a - c)
    const double sd = sa[i] * cc[i] - ca[i] * sc[i], cd = ca[i] * cc[i] + sa[i] * sc[i];
    const double ar2 = ar[i] * ar[i], cr2 = cr[i] * cr[i];
    const double r0 = force[i] + Get(k.A, i) * ar2 * sa[i] + Get(k.B, i) * cr2 * sc[i];
    const double r1 = Get(k.A, i) * Get(k.g, i) * sa[i] - Get(k.C, i) * cr2 * sd;
    const double r2 = Get(k.B, i) * Get(k.g, i) * sc[i] + Get(k.C, i) * ar2 * sd;
    // The cofactors and the determinant, each divided by m2 l1^2 l2^2.
    const double c00 = Get(k.m1, i) + Get(k.m2, i) * sd * sd;
    const double c01 = (Get(k.m2, i) * cc[i] * cd - Get(k.m12, i) * ca[i]) * Get(k.inverseL1, i);
    const double c02 = (ca[i] * cd - cc[i]) * Get(k.m12OverL2, i);
    const double c11 = (Get(k.cartAndMass1, i) + Get(k.m2, i) * sc[i] * sc[i]) * Get(k.inverseL1Squared, i);
    const double c12 = (Get(k.m12, i) * ca[i] * cc[i] - Get(k.totalMass, i) * cd) * Get(k.inverseL1L2, i);
    const double c22 = (Get(k.M, i) + Get(k.m12, i) * sa[i] * sa[i]) * Get(k.m12OverM2L2Squared, i);
    const double det =
        Get(k.cartTimesMass1, i) + Get(k.cartTimesMass2, i) * sd * sd + Get(k.mass1TimesBoth, i) * sa[i] * sa[i];
    const double inverse = 1 / det;
    cart[i] = (c00 * r0 + c01 * r1 + c02 * r2) * inverse;
    rod1[i] = (c01 * r0 + c11 * r1 + c12 * r2) * inverse;
    rod2[i] = (c02 * r0 + c12 * r1 + c22 * r2) * inverse;
  }
  f[0] = x[1];
  f[1] = cart;
  f[2] = ar;
  f[3] = rod1;
  f[4] = cr;
  f[5] = rod2;
}

// The classical Runge-Kutta steps for N states at once, in the order of Rk4Advance's formulas.
template <std::size_t N, typename K>
PALINDRETO_INLINE void Advance(const K& k, Block<N>& x, const std::array<double, N>& u, double seconds, int substeps) {
  assert(substeps >= 1);
  const double h = seconds / substeps, halfH = h / 2, sixthH = h / 6;
  Block<N> k1, k2, k3, k4, y;
  for (int step = 0; step < substeps; ++step) {
    Derivatives(k, x, u, k1);
    for (std::size_t j = 0; j < 6; ++j) {
      for (std::size_t i = 0; i < N; ++i) y[j][i] = x[j][i] + halfH * k1[j][i];
    }
    Derivatives(k, y, u, k2);
    for (std::size_t j = 0; j < 6; ++j) {
      for (std::size_t i = 0; i < N; ++i) y[j][i] = x[j][i] + halfH * k2[j][i];
    }
    Derivatives(k, y, u, k3);
    for (std::size_t j = 0; j < 6; ++j) {
      for (std::size_t i = 0; i < N; ++i) y[j][i] = x[j][i] + h * k3[j][i];
    }
    Derivatives(k, y, u, k4);
    for (std::size_t j = 0; j < 6; ++j) {
      for (std::size_t i = 0; i < N; ++i) {
        x[j][i] = x[j][i] + sixthH * (((k1[j][i] + 2 * k2[j][i]) + 2 * k3[j][i]) + k4[j][i]);
      }
    }
  }
}

Block<1> OneLane(const Vector6& x) {
  Block<1> block;
  for (std::size_t j = 0; j < 6; ++j) block[j][0] = x(static_cast<Eigen::Index>(j));
  return block;
}

Vector6 FromOneLane(const Block<1>& block) {
  Vector6 x;
  for (std::size_t j = 0; j < 6; ++j) x(static_cast<Eigen::Index>(j)) = block[j][0];
  return x;
}

}  // namespace

Vector6 NonlinearDerivatives(const ModelParameters& p, const Vector6& x, double u) {
  Block<1> f;
  Derivatives(Constants(p), OneLane(x), {u}, f);
  return FromOneLane(f);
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
  Block<1> block = OneLane(x);
  Advance(Constants(p), block, {u}, seconds, substeps);
  x = FromOneLane(block);
}

void AdvanceCheck(const ModelParameters& p, Vector6& x, double u) {
  Rk4Advance(p, x, u, kCheckSeconds, kCheckSubsteps);
}

PALINDRETO_VECTOR_CLONES
void Rk4AdvanceLanes(const ModelParameters& p, LaneStates& x, const Lanes& u, double seconds, int substeps) {
  Advance(Constants(p), x, u, seconds, substeps);
}

PALINDRETO_VECTOR_CLONES
void Rk4AdvanceLanes(const LaneParameters& p, LaneStates& x, const Lanes& u, double seconds, int substeps) {
  Advance(LaneConstants<kLanes>(p), x, u, seconds, substeps);
}

}  // namespace core::lab
