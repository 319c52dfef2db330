#!/usr/bin/python3
"""The reference values of the laboratory's observer tests, computed independently of the program.

- The noise generator (SplitMix64, xoshiro256**, the polar method with its own logarithm) in
  Python's integers and floats: the same numbers bit for bit, and the logarithm's distance from
  the C library's.
- Luenberger's observer at 50 digits in mpmath, by the explicit change to the observer's
  canonical form (three blocks of two, one a sensor), not by the program's dual Ackermann formula.
- The steady-state Kalman filter from SciPy's solve_discrete_are, refined by Newton's method at
  50 digits.
- Runs of the lesson's law on an observer's estimate from the game's start, with the sensors'
  default noise, in NumPy's single precision, operation for operation as the game's model, its
  law and the laboratory's observer compute them.
- The map of robustness of the lesson's law over rod 1's length and sphere 2's mass.

It is run once, by hand, to write the tables of tests/core/Noise_tests.cpp, Observer_tests.cpp,
Sensing_tests.cpp and ParameterMap_tests.cpp; the tests never run it. It needs Debian's
python3-scipy and python3-mpmath:

    apt-get install python3-scipy python3-mpmath && /usr/bin/python3 tools/observer_reference.py
"""

import math
import struct
import sys

import mpmath as mp
import numpy as np
import scipy
import scipy.linalg as sl

from design_reference import fmt, kron, model, norm, sampled, to_mp, to_numpy, unvec, vec

mp.mp.dps = 50
PERIOD = mp.mpf(0.05)
MASK = (1 << 64) - 1
MEASURED = (0, 2, 4)

# ---------------------------------------------------------------------------------------------
# The generator.


def splitmix64(state):
    state = (state + 0x9E3779B97F4A7C15) & MASK
    z = state
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
    return state, z ^ (z >> 31)


def rotl(x, k):
    return ((x << k) | (x >> (64 - k))) & MASK


class Generator:
    def __init__(self, seed, stream=0):
        s = seed & MASK
        for _ in range(4 * stream):
            s, _ = splitmix64(s)
        self.state = []
        for _ in range(4):
            s, v = splitmix64(s)
            self.state.append(v)
        self.spare = None

    def bits(self):
        s = self.state
        result = (rotl((s[1] * 5) & MASK, 7) * 9) & MASK
        t = (s[1] << 17) & MASK
        s[2] ^= s[0]
        s[3] ^= s[1]
        s[1] ^= s[2]
        s[0] ^= s[3]
        s[2] ^= t
        s[3] = rotl(s[3], 45)
        return result

    def uniform(self):
        return (self.bits() >> 11) * 2.0**-53

    def open_uniform(self):
        return ((self.bits() >> 11) + 0.5) * 2.0**-53

    def tail(self, negative):
        while True:
            x = series_log(self.open_uniform()) / ZIGGURAT_R
            y = series_log(self.open_uniform())
            if not (-2 * y < x * x):
                break
        return x - ZIGGURAT_R if negative else ZIGGURAT_R - x

    def normal(self):
        x_table, ratio = ziggurat()
        while True:
            bits = self.bits()
            u = 2 * ((bits >> 11) * 2.0**-53) - 1
            i = bits & 0x7F
            if abs(u) < ratio[i]:
                return u * x_table[i]
            if i == 0:
                return self.tail(u < 0)
            x = u * x_table[i]
            f0 = series_exp(-0.5 * (x_table[i] * x_table[i] - x * x))
            f1 = series_exp(-0.5 * (x_table[i + 1] * x_table[i + 1] - x * x))
            if f1 + self.uniform() * (f0 - f1) < 1.0:
                return x


ZIGGURAT_R = 3.442619855899
ZIGGURAT_V = 9.91256303526217e-3
_ZIGGURAT = []


def ziggurat():
    """The program's 128 layers, computed as it computes them."""
    if not _ZIGGURAT:
        x = [0.0] * 129
        f = series_exp(-0.5 * ZIGGURAT_R * ZIGGURAT_R)
        x[0] = ZIGGURAT_V / f
        x[1] = ZIGGURAT_R
        for i in range(2, 128):
            x[i] = math.sqrt(-2 * series_log(ZIGGURAT_V / x[i - 1] + f))
            f = series_exp(-0.5 * x[i] * x[i])
        _ZIGGURAT.extend([x, [x[i + 1] / x[i] for i in range(128)]])
    return _ZIGGURAT


LN2_HIGH = 6.93147180369123816490e-01
LN2_LOW = 1.90821492927058770002e-10


def series_log(x):
    """The program's logarithm, operation for operation (Python's floats are IEEE doubles)."""
    m, e = math.frexp(x)  # m in [0.5, 1): the program's m in [1, 2) halved, the same digits
    m *= 2
    e -= 1
    if m >= 2 * 0.70710678118654752440:
        m /= 2
        e += 1
    s = (m - 1) / (m + 1)
    s2 = s * s
    series = 1.0 / 23
    for k in range(10, -1, -1):
        series = series * s2 + 1.0 / (2 * k + 1)
    return e * LN2_HIGH + (e * LN2_LOW + 2 * s * series)


def series_exp(x):
    """The program's exponential, operation for operation."""
    if x > 709.8:
        return math.inf
    if x < -745.2:
        return 0.0
    k = math.floor(x * 1.44269504088896338700 + 0.5)
    r = (x - k * LN2_HIGH) - k * LN2_LOW
    total = 1.0
    for n in range(14, 0, -1):
        total = 1 + r * total * (1.0 / n)
    return math.ldexp(total, int(k))


def ulps(a, b):
    ia = struct.unpack("<q", struct.pack("<d", a))[0]
    ib = struct.unpack("<q", struct.pack("<d", b))[0]
    return abs(ia - ib)


# ---------------------------------------------------------------------------------------------
# The observers.


def measurements():
    c = mp.zeros(3, 6)
    for i, j in enumerate(MEASURED):
        c[i, j] = 1
    return c


def luenberger(ad, pairs):
    """M of x^ = x^- + M (y - C x^-) with (I - M C) Ad's eigenvalues the pairs', through the
    observer's canonical form: the dual pair (Ad', C') changed to three chains of two, each
    block's last row then set to its pair's polynomial."""
    a = ad.T
    b = measurements().T
    cols = []
    for i in range(3):
        cols += [b[:, i], a * b[:, i]]
    w = mp.matrix(6, 6)
    for j, col in enumerate(cols):
        for i in range(6):
            w[i, j] = col[i]
    wi = mp.inverse(w)
    rows = []
    for i in range(3):
        q = wi[2 * i + 1, :]
        rows += [q, q * a]
    t = mp.matrix(6, 6)
    for i, r in enumerate(rows):
        for j in range(6):
            t[i, j] = r[j]
    az = t * a * mp.inverse(t)
    bz = t * b
    bm = mp.matrix(3, 3)
    target = mp.zeros(3, 6)
    for i, (p1, p2) in enumerate(pairs):
        for j in range(3):
            bm[i, j] = bz[2 * i + 1, j]
        target[i, 2 * i] = -mp.re(p1 * p2)
        target[i, 2 * i + 1] = mp.re(p1 + p2)
        for j in range(6):
            target[i, j] -= az[2 * i + 1, j]
    kz = mp.inverse(bm) * target
    k = kz * t
    return mp.inverse(ad) * (-k.T)


def accelerations(a):
    """The state one period on per unit of each of the three accelerations held through it."""
    aug = mp.zeros(9, 9)
    for i in range(6):
        for j in range(6):
            aug[i, j] = a[i, j] * PERIOD
    for i, j in enumerate(MEASURED):
        aug[j + 1, 6 + i] = PERIOD
    e = mp.expm(aug)
    return mp.matrix([[e[i, 6 + j] for j in range(3)] for i in range(6)])


def filter_residual(a, b, q, r, x):
    s = r + b.T * x * b
    bxa = b.T * x * a
    return a.T * x * a - x - bxa.T * mp.inverse(s) * bxa + q


def kalman(deviations, weight, disturbance_kgp=0.0, params=None):
    a, bu = model(**(params or {}))
    ad, bd = sampled(a, bu)
    g = accelerations(a)
    c = measurements()
    force = mp.mpf(disturbance_kgp) * mp.mpf(9.8)
    q = force**2 * bd * bd.T + mp.mpf(weight) ** 2 * g * g.T
    r = mp.diag([mp.mpf(d) ** 2 for d in deviations])
    p0 = sl.solve_discrete_are(to_numpy(ad.T), to_numpy(c.T), to_numpy(q), to_numpy(r))
    fa, fb = ad.T, c.T
    p = to_mp(p0)
    eye36 = mp.eye(36)
    for _ in range(30):
        res = filter_residual(fa, fb, q, r, p)
        if norm(res) < mp.mpf(10) ** -45 * (1 + norm(p)):
            break
        k = -mp.inverse(r + fb.T * p * fb) * (fb.T * p * fa)
        f = fa + fb * k
        p = p + unvec(mp.lu_solve(kron(f.T, f.T) - eye36, -vec(res)), 6)
        p = (p + p.T) / 2
    m = p * c.T * mp.inverse(c * p * c.T + r)
    m0 = to_mp(p0) * c.T * mp.inverse(c * to_mp(p0) * c.T + r)
    gap = max(abs(m[i, j] - m0[i, j]) for i in range(6) for j in range(3)) / max(
        abs(m[i, j]) for i in range(6) for j in range(3))
    posterior = (mp.eye(6) - m * c) * p
    return m, posterior, ad, float(gap)


# ---------------------------------------------------------------------------------------------
# The game's model, law and observer in single precision.

F = np.float32
PI_F = F(3.1415927)
COEFFICIENTS = [F(v) for v in (0, 0, .5, 0, .5, .5, .292893, 1.70711, .166667, 2, 1, 1, 2, .5, .292893, 1.70711, .5)]
H = F(0.05)


class Params:
    def __init__(self, g=9.8, l1=1.0, l2=1.0, M=1.0, m1=1.0, m2=1.0):
        self.g, self.l1, self.l2, self.M, self.m1, self.m2 = (F(v) for v in (g, l1, l2, M, m1, m2))


def derivatives(p, x, u):
    g, M, m1, m2, l1, l2 = p.g, p.M, p.m1, p.m2, p.l1, p.l2
    f = [F(0)] * 7
    f[1] = x[2]
    f[2] = ((-x[3]) * (m1 + m2) * g) / M + u / M
    f[3] = x[4]
    f[4] = ((((m2 / m1 + m1 / M) + m2 / M) + F(1)) * x[3] * g) / l1 - ((x[5] / (m1 * l1)) * m2 * g) - u / (M * l1)
    f[5] = x[6]
    f[6] = (((-x[3]) * (m1 + m2)) / (l2 * m1)) * g + ((m1 + m2) / (l2 * m1)) * x[5] * g
    return f


def gill_step(p, x, q, t, u):
    c = COEFFICIENTS
    for j in range(1, 5):
        t = t + c[j] * H
        f = derivatives(p, x, u)
        for i in range(1, 7):
            r = c[j + 4] * (f[i] - c[j + 8] * q[i])
            x[i] = x[i] + H * r
            q[i] = (q[i] - c[j + 12] * f[i]) + F(3) * r
    return t


def stabilised(x):
    return (abs(x[1]) < F(0.001) and abs(x[3]) < F(0.05) and abs(x[5]) < F(0.05) and abs(x[2]) < F(0.005)
            and abs(x[4]) < F(0.05) and abs(x[6]) < F(0.05))


def fallen(p, x, track):
    return (abs(x[3]) > PI_F * F(0.5) or (track and abs(x[1]) > F(0.72)) or abs(x[5]) > PI_F
            or not (p.l1 * np.cos(x[3]) > (-p.l2) * np.cos(x[5])))


def step_matrix(p):
    """The observer's step: one Gill step of the linear model from accumulators at 0, in
    double on the columns of the identity, then in single precision."""
    g, M, m1, m2, l1, l2 = (float(v) for v in (p.g, p.M, p.m1, p.m2, p.l1, p.l2))
    a = [[0.0] * 7 for _ in range(6)]
    a[0][1] = 1
    a[1][2] = -(m1 + m2) * g / M
    a[1][6] = 1 / M
    a[2][3] = 1
    a[3][2] = (((m2 / m1 + m1 / M) + m2 / M) + 1) * g / l1
    a[3][4] = -m2 * g / (m1 * l1)
    a[3][6] = -1 / (M * l1)
    a[4][5] = 1
    a[5][2] = -(m1 + m2) / (l2 * m1) * g
    a[5][4] = (m1 + m2) / (l2 * m1) * g
    c = [float(v) for v in COEFFICIENTS]
    h = float(H)
    columns = []
    for column in range(7):
        x = [0.0] * 7
        x[column] = 1.0
        q = [0.0] * 6
        for j in range(1, 5):
            f = [0.0] * 6
            for i in range(6):
                for k in range(7):
                    f[i] = f[i] + a[i][k] * x[k]
            for i in range(6):
                r = c[j + 4] * (f[i] - c[j + 8] * q[i])
                x[i] = x[i] + h * r
                q[i] = (q[i] - c[j + 12] * f[i]) + 3 * r
        columns.append([F(v) for v in x[:6]])
    return [[columns[j][i] for j in range(6)] for i in range(6)], [columns[6][i] for i in range(6)]


def law(k, x):
    u = F(0)
    for i in range(1, 7):
        u = k[i] * x[i] + u
    return u


def observed_run(m, deviations_deg, seed, design=None, pendulum=None, gains=(-86, -102, 355, -72, -994, -263),
                 angles=(-5, 5), track=True):
    """The laboratory's run of a law on the observer's estimate: (outcome, checks)."""
    design = design or Params()
    pendulum = pendulum or design
    k = [F(0)] + [F(v) for v in gains]
    mf = [[F(float(m[i, j])) for j in range(3)] for i in range(6)]
    # The deviations in single precision, as the record keeps them.
    kept = [float(F(v)) for v in deviations_deg]
    sd = [kept[0], kept[1] * 3.14159265358979323846 / 180, kept[2] * 3.14159265358979323846 / 180]
    gen = Generator(seed, 0)
    g_step, g_force = step_matrix(design)
    x = [F(0)] * 7
    x[3] = F(angles[0]) * PI_F / F(180)
    x[5] = F(angles[1]) * PI_F / F(180)
    q = [F(0)] * 7
    xh = None
    t = F(0)
    last = F(0)
    checks = 0
    noisy = any(v != 0 for v in sd)
    while True:
        checks += 1
        if stabilised(x):
            return "stabilizzato", checks
        if fallen(pendulum, x, track):
            return "caduto", checks
        y = [F(float(x[j + 1]) + sd[i] * gen.normal()) if noisy else x[j + 1] for i, j in enumerate(MEASURED)]
        if xh is None:
            xh = [F(0)] * 7
            for i, j in enumerate(MEASURED):
                xh[j + 1] = y[i]
        else:
            predicted = [F(0)] * 7
            for i in range(6):
                total = g_step[i][0] * xh[1]
                for j in range(1, 6):
                    total = total + g_step[i][j] * xh[j + 1]
                predicted[i + 1] = total + g_force[i] * last
            xh = predicted
            r = [y[i] - xh[j + 1] for i, j in enumerate(MEASURED)]
            for i in range(6):
                xh[i + 1] = xh[i + 1] + ((mf[i][0] * r[0] + mf[i][1] * r[1]) + mf[i][2] * r[2])
        u = law(k, xh)
        if t - F(160) >= 0:
            return "tempo limite", checks
        t = gill_step(pendulum, x, q, t, u)
        last = u


def state_run(pendulum, gains=(-86, -102, 355, -72, -994, -263), track=True):
    """The law on the state itself, the game's own run: (outcome, checks)."""
    k = [F(0)] + [F(v) for v in gains]
    x = [F(0)] * 7
    x[3] = F(-5) * PI_F / F(180)
    x[5] = F(5) * PI_F / F(180)
    q = [F(0)] * 7
    t = F(0)
    checks = 0
    while True:
        checks += 1
        if stabilised(x):
            return "stabilizzato", checks
        if fallen(pendulum, x, track):
            return "caduto", checks
        u = law(k, x)
        if t - F(160) >= 0:
            return "tempo limite", checks
        t = gill_step(pendulum, x, q, t, u)


def main():
    print(f"// scipy {scipy.__version__}, mpmath {mp.__version__}, numpy {np.__version__}")
    print("// xoshiro256** from SplitMix64: the first four 64-bit numbers for seeds 0, 1, 123456789")
    for seed in (0, 1, 123456789):
        g = Generator(seed)
        print(f"  seed {seed}: " + ", ".join(f"0x{g.bits():016X}ull" for _ in range(4)))
    print("// the first eight normal numbers for seed 1, as hexadecimal doubles")
    g = Generator(1)
    print("  " + ", ".join(float.hex(g.normal()) for _ in range(8)))
    g = Generator(1)
    total, squares, count = 0.0, 0.0, 1000000
    for _ in range(count):
        v = g.normal()
        total += v
        squares += v * v
    print(f"// a million of them: mean {total / count:.6f}, mean square {squares / count:.6f}")
    worst = 0
    probe = Generator(7)
    for _ in range(200000):
        x = probe.uniform() * 2.0 ** (probe.bits() % 200 - 100) + 5e-324
        worst = max(worst, ulps(series_log(x), math.log(x)))
    print(f"// the logarithm against the C library's over 200000 numbers: at most {worst} units in the last place")
    worst = 0
    for _ in range(200000):
        x = -probe.uniform() * 700
        worst = max(worst, ulps(series_exp(x), math.exp(x)))
    print(f"// the exponential against the C library's over 200000 numbers: at most {worst} units in the last place")

    a, b = model()
    ad, bd = sampled(a, b)
    twice = [mp.exp(PERIOD * mp.mpf(v)) for v in (-9.6, -9.8, -10, -10.2, -10.4, -10.6)]
    m_twice = luenberger(ad, [(twice[0], twice[1]), (twice[2], twice[3]), (twice[4], twice[5])])
    print("// Luenberger, the lesson's poles twice (-9.6 ... -10.6 in s), M row by row")
    for i in range(6):
        print("  {" + ", ".join(fmt(m_twice[i, j], 16) for j in range(3)) + "},")
    mixed = [mp.mpc(0.7, 0.2), mp.mpc(0.7, -0.2), mp.mpf(0.5), mp.mpf(-0.3), mp.mpc(0.6, 0.3), mp.mpc(0.6, -0.3)]
    m_mixed = luenberger(ad, [(mixed[0], mixed[1]), (mixed[2], mixed[3]), (mixed[4], mixed[5])])
    print("// Luenberger, z = 0.7+-0.2i, 0.5, -0.3, 0.6+-0.3i, M row by row")
    for i in range(6):
        print("  {" + ", ".join(fmt(m_mixed[i, j], 16) for j in range(3)) + "},")

    default_deg = (0.001, 0.1, 0.1)
    default_rad = (0.001, 0.1 * 3.14159265358979323846 / 180, 0.1 * 3.14159265358979323846 / 180)
    m_kalman, posterior, _, gap = kalman(default_rad, 0.1)
    print(f"// Kalman, the default noise, acceleration weight 0.1: M row by row (SciPy's own off by {gap:.1e})")
    for i in range(6):
        print("  {" + ", ".join(fmt(m_kalman[i, j], 16) for j in range(3)) + "},")
    print("// its estimate's standard deviations after the correction, x1..x6")
    print("  " + ", ".join(fmt(mp.sqrt(posterior[i, i]), 10) for i in range(6)))
    closed = to_numpy((mp.eye(6) - m_kalman * measurements()) * ad)
    ev = np.linalg.eigvals(closed)
    print("// its poles in z and in s: " + ", ".join(f"{v:.6f}" for v in sorted(ev, key=lambda z: (z.real, z.imag))))
    print("//   " + ", ".join(f"{np.log(v) / 0.05:.4f}" for v in sorted(ev, key=lambda z: (z.real, z.imag))))
    m_dist, _, _, gap = kalman(default_rad, 0.1, disturbance_kgp=0.5)
    print(f"// Kalman, the default noise, a disturbance of 0.5 kgp, weight 0.1 (gap {gap:.1e})")
    for i in range(6):
        print("  {" + ", ".join(fmt(m_dist[i, j], 16) for j in range(3)) + "},")

    print("// the lesson's law on the estimate, from the game's start, the default noise: seed, outcome, check")
    for name, m in (("Luenberger at twice the lesson's poles", m_twice), ("Kalman, weight 0.1", m_kalman)):
        for seed in (1, 2, 3):
            print(f"  {name}, seed {seed}: {observed_run(m, default_deg, seed)}")
        print(f"  {name}, without noise: {observed_run(m, (0, 0, 0), 1)}")
    print("  Kalman, sphere 2's mass x1.3: " + ", ".join(
        str(observed_run(m_kalman, default_deg, seed, pendulum=Params(m2=1.3))) for seed in (1, 2, 3)))

    print("// the lesson's law on the state, linear model, 16 x 12 map of rod 1's length and sphere 2's mass")
    columns, rows = 16, 12
    count = 0
    grid = []
    for row in range(rows):
        m2 = 0.5 + (row + 0.5) * 1.0 / rows
        line = ""
        for column in range(columns):
            l1 = 0.5 + (column + 0.5) * 1.0 / columns
            outcome, _ = state_run(Params(l1=l1, m2=m2))
            line += "s" if outcome == "stabilizzato" else "."
            count += outcome == "stabilizzato"
        grid.append(line)
    print(f"  {count} of {columns * rows} stabilised; rows from sphere 2's mass 0.54 down:")
    for line in grid:
        print("  " + line)
    for l1, m2 in ((1.0, 1.3), (0.6, 1.0), (1.0, 0.6), (1.5, 1.5)):
        print(f"  rod 1 x{l1}, sphere 2 x{m2}: {state_run(Params(l1=l1, m2=m2))}")


if __name__ == "__main__":
    sys.exit(main())
