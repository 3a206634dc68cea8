#!/usr/bin/python3
"""Time-of-flight fixtures, independent of the workbench and the engine:

tof_convolution.txt: back-to-back exponentials (rise alpha, decay beta, unit area) convolved
numerically (scipy.integrate.quad) with a unit-area Gaussian of FWHM H, at a table of distances
from the peak.

tof_simulated.txt: three peaks on a sloping background from the closed form
N (e^u erfc(y) + e^v erfc(z)) (scipy.special.erfc; the scaled form erfcx where erfc would
underflow), with Poisson noise from a fixed seed; the true parameters in its header.
"""
import math
import os

import numpy as np
from scipy import integrate, special

HERE = os.path.dirname(os.path.abspath(__file__))
C = 0.18033688011112042  # sigma^2 / H^2


def b2b(t, a, b):
    n2 = a * b / (a + b)
    return n2 * math.exp(a * t) if t < 0 else n2 * math.exp(-b * t)


def gauss(x, h):
    s2 = C * h * h
    return math.exp(-x * x / (2 * s2)) / math.sqrt(2 * math.pi * s2)


def numeric(delta, a, b, h):
    s = math.sqrt(C) * h
    f = lambda t: b2b(t, a, b) * gauss(delta - t, h)
    lo, hi = delta - 12 * s, delta + 12 * s
    pts = [p for p in (0.0,) if lo < p < hi]
    return integrate.quad(f, lo, hi, points=pts or None, epsabs=1e-14, epsrel=1e-12, limit=400)[0]


def closed(delta, a, b, h):
    s2 = C * h * h
    n = a * b / (2 * (a + b))
    u = a * (a * s2 + 2 * delta) / 2
    v = b * (b * s2 - 2 * delta) / 2
    y = (a * s2 + delta) / math.sqrt(2 * s2)
    z = (b * s2 - delta) / math.sqrt(2 * s2)

    def term(e, w):
        if w <= 0:
            return math.exp(e) * special.erfc(w)
        return math.exp(e - w * w) * special.erfcx(w)

    return n * (term(u, y) + term(v, z))


def main():
    with open(os.path.join(HERE, "tof_convolution.txt"), "w") as out:
        out.write("# delta alpha beta H  numerical convolution\n")
        for a, b, h in [(0.3, 0.05, 30.0), (0.05, 0.02, 12.0), (1.2, 0.4, 4.0)]:
            for delta in [-120.0, -40.0, -15.0, -3.0, 0.0, 2.5, 10.0, 35.0, 90.0, 200.0]:
                out.write(f"{delta} {a} {b} {h} {numeric(delta, a, b, h):.12e}\n")

    dtt = 5000.0
    alpha, beta, sig2, sig1, sig0 = 0.1, 0.03, 0.0, 10.0, 10.0
    peaks = [(9500.0, 60000.0), (10200.0, 40000.0), (10800.0, 90000.0)]
    x = np.arange(9000.0, 11500.0 + 1e-9, 5.0)
    y = 80.0 - 0.002 * (x - 9000.0)
    for t, inten in peaks:
        d = t / dtt
        s = (sig2 * d * d + sig1) * d * d + sig0
        h = 2.35482 * math.sqrt(s)
        y = y + inten * np.array([closed(xi - t, alpha, beta, h) for xi in x])
    rng = np.random.default_rng(5)
    counts = rng.poisson(y)
    with open(os.path.join(HERE, "tof_simulated.txt"), "w") as out:
        out.write(f"# dtt {dtt} alpha {alpha} beta {beta} sig2 {sig2} sig1 {sig1} sig0 {sig0}"
                  " background 80 - 0.002 (x - 9000)\n")
        out.write("# peaks " + " ".join(f"{t} {i}" for t, i in peaks) + "\n")
        for xi, ci in zip(x, counts):
            out.write(f"{xi:.1f} {ci}\n")


if __name__ == "__main__":
    main()
