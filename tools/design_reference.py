#!/usr/bin/python3
"""The reference values of the laboratory's design tests, computed independently of the program.

The Riccati solutions come from SciPy (scipy.linalg.solve_continuous_are and
solve_discrete_are) and are then refined by Newton's method at 50 digits in mpmath, so that
every digit stored is exact for the model's parameters as doubles; the sampled model is mpmath's
own matrix exponential at 50 digits; the pole placements match the characteristic polynomial's
coefficients at 50 digits (a method that shares nothing with Ackermann's formula).

It is run once, by hand, to write the tables in tests/core/*_tests.cpp; the tests never run it.
It needs Debian's python3-scipy and python3-mpmath:

    apt-get install python3-scipy python3-mpmath && /usr/bin/python3 tools/design_reference.py
"""

import mpmath as mp
import numpy as np
import scipy
import scipy.linalg as sl

mp.mp.dps = 50
PERIOD = mp.mpf(0.05)  # the check's period as the program holds it, a double


def model(g=9.8, l1=1.0, l2=1.0, M=1.0, m1=1.0, m2=1.0):
    """The linearised model x' = A x + b u, from the parameters as doubles, at 50 digits."""
    g, l1, l2, M, m1, m2 = (mp.mpf(v) for v in (g, l1, l2, M, m1, m2))
    a = mp.zeros(6, 6)
    b = mp.zeros(6, 1)
    a[0, 1] = 1
    a[1, 2] = -(m1 + m2) * g / M
    b[1] = 1 / M
    a[2, 3] = 1
    a[3, 2] = (m2 / m1 + m1 / M + m2 / M + 1) * g / l1
    a[3, 4] = -m2 * g / (m1 * l1)
    b[3] = -1 / (M * l1)
    a[4, 5] = 1
    a[5, 2] = -(m1 + m2) / (l2 * m1) * g
    a[5, 4] = (m1 + m2) / (l2 * m1) * g
    return a, b


def sampled(a, b):
    """Zero-order hold over the period: the exponential of the augmented matrix."""
    aug = mp.zeros(7, 7)
    for i in range(6):
        for j in range(6):
            aug[i, j] = a[i, j] * PERIOD
        aug[i, 6] = b[i] * PERIOD
    e = mp.expm(aug)
    ad = mp.matrix([[e[i, j] for j in range(6)] for i in range(6)])
    bd = mp.matrix([e[i, 6] for i in range(6)])
    return ad, bd


def to_numpy(m):
    return np.array([[float(m[i, j]) for j in range(m.cols)] for i in range(m.rows)])


def to_mp(m):
    return mp.matrix([[mp.mpf(float(v)) for v in row] for row in m])


def kron(x, y):
    out = mp.zeros(x.rows * y.rows, x.cols * y.cols)
    for i in range(x.rows):
        for j in range(x.cols):
            for k in range(y.rows):
                for l in range(y.cols):
                    out[i * y.rows + k, j * y.cols + l] = x[i, j] * y[k, l]
    return out


def vec(m):
    return mp.matrix([m[i, j] for j in range(m.cols) for i in range(m.rows)])


def unvec(v, n):
    return mp.matrix([[v[j * n + i] for j in range(n)] for i in range(n)])


def continuous_residual(a, b, q, r, x):
    return a.T * x + x * a - x * b * b.T * x / r + q


def discrete_gain(a, b, r, x):
    return -(b.T * x * a) / (r + (b.T * x * b)[0])  # a row


def discrete_residual(a, b, q, r, x):
    s = r + (b.T * x * b)[0]
    return a.T * x * a - x - a.T * x * b * (b.T * x * a) / s + q


def norm(m):
    return mp.sqrt(sum(m[i, j] ** 2 for i in range(m.rows) for j in range(m.cols)))


def refine_continuous(a, b, q, r, x):
    eye = mp.eye(6)
    for _ in range(30):
        res = continuous_residual(a, b, q, r, x)
        if norm(res) < mp.mpf(10) ** -40 * (1 + norm(x)):
            break
        f = a - b * b.T * x / r
        lhs = kron(eye, f.T) + kron(f.T, eye)
        x = x + unvec(mp.lu_solve(lhs, -vec(res)), 6)
        x = (x + x.T) / 2
    return x


def refine_discrete(a, b, q, r, x):
    eye36 = mp.eye(36)
    for _ in range(30):
        res = discrete_residual(a, b, q, r, x)
        if norm(res) < mp.mpf(10) ** -40 * (1 + norm(x)):
            break
        k = discrete_gain(a, b, r, x)
        f = a + b * k
        lhs = kron(f.T, f.T) - eye36
        x = x + unvec(mp.lu_solve(lhs, -vec(res)), 6)
        x = (x + x.T) / 2
    return x


def fmt(v, digits=15):
    return mp.nstr(v, digits, min_fixed=-4, max_fixed=6)


def relative_gap(k_ref, k_other):
    return float(max(abs(k_ref[i] - k_other[i]) for i in range(6)) / max(abs(k_ref[i]) for i in range(6)))


def lqr(q_diag, r, params=None, discrete=False):
    a, b = model(**(params or {}))
    if discrete:
        a, b = sampled(a, b)
    q = mp.diag([mp.mpf(v) for v in q_diag])
    r = mp.mpf(r)
    solve = sl.solve_discrete_are if discrete else sl.solve_continuous_are
    x0 = solve(to_numpy(a), to_numpy(b), to_numpy(q), np.array([[float(r)]]))
    x = (refine_discrete if discrete else refine_continuous)(a, b, q, r, to_mp(x0))
    if discrete:
        k = discrete_gain(a, b, r, x)
        k0 = discrete_gain(a, b, r, to_mp(x0))
    else:
        k = -(b.T * x) / r
        k0 = -(b.T * to_mp(x0)) / r
    return [k[i] for i in range(6)], relative_gap([k[i] for i in range(6)], [k0[i] for i in range(6)])


def charpoly(m):
    """Faddeev-LeVerrier: c0..c5 of the monic characteristic polynomial."""
    n = m.rows
    c = [mp.mpf(0)] * n
    acc = mp.zeros(n, n)
    prev = mp.mpf(1)
    for k in range(1, n + 1):
        acc = m * acc + prev * mp.eye(n)
        am = m * acc
        prev = -sum(am[i, i] for i in range(n)) / k
        c[n - k] = prev
    return c


def poly_from_roots(roots):
    c = [mp.mpc(1)]
    for p in roots:
        new = [mp.mpc(0)] * (len(c) + 1)
        for i, v in enumerate(c):
            new[i + 1] += v
            new[i] -= p * v
        c = new
    return [mp.re(v) for v in c[:6]]


def place(a, b, roots):
    """The gains k of u = k'x giving A + b k' these eigenvalues, by matching coefficients."""
    open_c = charpoly(a)
    cols = []
    for j in range(6):
        unit = mp.zeros(1, 6)
        unit[j] = 1
        cj = charpoly(a + b * unit)
        cols.append([cj[i] - open_c[i] for i in range(6)])
    mat = mp.matrix([[cols[j][i] for j in range(6)] for i in range(6)])
    target = poly_from_roots(roots)
    return mp.lu_solve(mat, mp.matrix([target[i] - open_c[i] for i in range(6)]))


def row(k):
    return mp.matrix([[k[i] for i in range(6)]])


def spectral_radius(m):
    ev = mp.eig(m, left=False, right=False)
    return max(abs(v) for v in ev)


def delayed(ad, bd, k):
    m = mp.zeros(7, 7)
    for i in range(6):
        for j in range(6):
            m[i, j] = ad[i, j]
        m[i, 6] = bd[i]
        m[6, i] = k[i]
    return m


def main():
    print(f"// scipy {scipy.__version__}, mpmath {mp.__version__}")
    default_q = [1 / 0.25**2, 1, 1 / (5 * np.pi / 180) ** 2, 1, 1 / (5 * np.pi / 180) ** 2, 1]
    other = dict(g=9.81, l1=0.5, l2=0.8, M=2.0, m1=0.3, m2=0.7)
    print("// continuous LQR: name, q, r, k1..k6 (the gap to SciPy's own gains, relative)")
    cases = [("Q = I, r = 1e-8", [1.0] * 6, 1e-8, None), ("Q = I, r = 1e-6", [1.0] * 6, 1e-6, None),
             ("Q = I, r = 1e-4", [1.0] * 6, 1e-4, None), ("Q = I, r = 0.01", [1.0] * 6, 1e-2, None),
             ("Q = I, r = 1", [1.0] * 6, 1.0, None), ("Q = I, r = 100", [1.0] * 6, 1e2, None),
             ("Q = I, r = 5.6e3", [1.0] * 6, 5.6e3, None), ("Q = I, r = 1e4", [1.0] * 6, 1e4, None),
             ("Q = I, r = 1e6", [1.0] * 6, 1e6, None), ("Q = I, r = 1e8", [1.0] * 6, 1e8, None),
             ("Q = 100 I, r = 1", [1e2] * 6, 1.0, None), ("Q = 1.8e4 I, r = 1", [1.8e4] * 6, 1.0, None),
             ("Q = 1e6 I, r = 1", [1e6] * 6, 1.0, None), ("Q = 1e8 I, r = 1", [1e8] * 6, 1.0, None),
             ("Q = 1e8 I, r = 1e-8", [1e8] * 6, 1e-8, None), ("Q = 1e-8 I, r = 1e8", [1e-8] * 6, 1e8, None),
             ("the default weights", default_q, 0.02, None),
             ("uneven weights", [1e8, 1e-4, 1.0, 1e4, 1e-2, 1e6], 1e-3, None),
             ("other parameters", [4.0, 1.0, 50.0, 0.5, 50.0, 0.5], 0.05, other)]
    for name, q, r, params in cases:
        k, gap = lqr(q, r, params)
        print(f'{{"{name}", ..., {{{", ".join(fmt(v) for v in k)}}}}},  // {gap:.1e}')
    print("// discrete LQR over 0.05 s")
    dcases = [("Q = I, r = 1e-8", [1.0] * 6, 1e-8), ("Q = I, r = 1e-4", [1.0] * 6, 1e-4),
              ("Q = I, r = 1", [1.0] * 6, 1.0), ("Q = I, r = 1e4", [1.0] * 6, 1e4),
              ("Q = I, r = 1e8", [1.0] * 6, 1e8), ("Q = 1e4 I, r = 1", [1e4] * 6, 1.0),
              ("Q = 1e8 I, r = 1", [1e8] * 6, 1.0), ("the default weights", default_q, 0.02),
              ("Bryson's force weight", default_q, 1 / 98.0**2)]
    for name, q, r in dcases:
        k, gap = lqr(q, r, discrete=True)
        print(f'{{"{name}", ..., {{{", ".join(fmt(v) for v in k)}}}}},  // {gap:.1e}')
    a, b = model()
    ad, bd = sampled(a, b)
    print("// sampled model: Ad row by row, then bd")
    for i in range(6):
        print("  " + ", ".join(fmt(ad[i, j], 17) for j in range(6)) + ",")
    print("  " + ", ".join(fmt(bd[i], 17) for i in range(6)))
    print("// placements in s: poles, k1..k6, spectral radius of the sampled loop, of the delayed loop")
    for roots in ([-3, -3, -4, -5, -6, -7], [-2, -2, -2, -2, -2, -2], [-10, -20, -30, -40, -50, -60],
                  [-1000, -2, -3, -4, -5, -6], [-4.8, -4.9, -5.0, -5.1, -5.2, -5.3]):
        k = place(a, b, [mp.mpf(v) for v in roots])
        rho = spectral_radius(ad + bd * row(k))
        rho_delayed = spectral_radius(delayed(ad, bd, k))
        print(f"{roots}: {{{', '.join(fmt(v) for v in k)}}}  rho {fmt(rho, 10)}  delayed {fmt(rho_delayed, 10)}")
    lesson = [-86, -102, 355, -72, -994, -263]
    print(f"lesson gains: rho {fmt(spectral_radius(ad + bd * row(lesson)), 10)} "
          f"delayed {fmt(spectral_radius(delayed(ad, bd, lesson)), 10)}")
    print("// placements in z: poles, k1..k6")
    zcases = [[0] * 6, [0.5, 0.5, 0.6, 0.6, 0.7, 0.8], [mp.mpc(0.8, 0.1), mp.mpc(0.8, -0.1), 0.7, -0.3, 0.2, 0.9],
              [mp.exp(PERIOD * mp.mpf(v)) for v in (-4.8, -4.9, -5.0, -5.1, -5.2, -5.3)]]
    for roots in zcases:
        k = place(ad, bd, [mp.mpc(v) for v in roots])
        print(f"{[mp.nstr(v, 6) for v in roots]}: {{{', '.join(fmt(v) for v in k)}}}")


if __name__ == "__main__":
    main()
