#!/usr/bin/python3
"""Reference fit of a window of the laboratory X-ray pattern FAP.XRA (27.51 to 29.61 degrees,
two copper doublets) with scipy, independent of the workbench: the same symmetric pseudo-Voigt
doublets on the same polyline background, in double precision. Writes cw_fit_reference.txt.

Model: per peak k, position T, integrated intensity I, FWHM shift dG and eta shift dE refined;
FWHM H = dG + sqrt(W) (U = V = Z = 0), eta = Eta0 + dE; K-alpha2 at
2 asin(l2/l1 sin(T/2)) with I R/(1+R), K-alpha1 with I/(1+R). Background: straight segments
through nodes at 27.51, 28.56 and 29.61 degrees with refined heights.
"""
import math
import os

import numpy as np
from scipy.optimize import least_squares

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "..", "..", "shared", "data", "powder", "fap-lab-xray",
                    "FAP.XRA")
DATA = os.path.normpath(DATA)
if not os.path.exists(DATA):
    DATA = "/work/shared/data/powder/fap-lab-xray/FAP.XRA"

L1, L2, R, W, ETA0 = 1.5405, 1.5443, 0.5, 0.0016, 0.3
LOW, HIGH = 27.51, 29.61
NODES = np.array([27.51, 28.56, 29.61])


def read_gsas_std(path):
    lines = open(path).read().splitlines()
    bank = lines[1].split()
    start, step = float(bank[5]) / 100.0, float(bank[6]) / 100.0
    counts = []
    for line in lines[2:]:
        for i in range(0, 80, 8):
            s = line[i:i + 8].strip()
            if s:
                counts.append(float(s))
    x = start + step * np.arange(len(counts))
    return x, np.array(counts)


def pv(x, t, h, eta):
    g = 2.0 / h * math.sqrt(math.log(2.0) / math.pi) * np.exp(-4.0 * math.log(2.0) * (x - t) ** 2 / h ** 2)
    lo = 2.0 / (math.pi * h) / (1.0 + 4.0 * (x - t) ** 2 / h ** 2)
    return eta * lo + (1.0 - eta) * g


def model(p, x):
    b = p[:3]
    y = np.interp(x, NODES, b)
    for k in range(2):
        t, inten, dg, de = p[3 + 4 * k:7 + 4 * k]
        h = dg + math.sqrt(W)
        eta = ETA0 + de
        t2 = 2.0 * math.degrees(math.asin(L2 / L1 * math.sin(math.radians(t / 2.0))))
        y = y + inten / (1.0 + R) * (pv(x, t, h, eta) + R * pv(x, t2, h, eta))
    return y


def main():
    x, y = read_gsas_std(DATA)
    keep = (x > LOW + 1e-9) & (x < HIGH - 1e-9)
    x, y = x[keep], y[keep]
    sd = np.sqrt(y)
    start = np.array([215.0, 205.0, 190.0, 28.07, 250.0, 0.05, 0.0, 29.03, 350.0, 0.05, 0.0])
    fit = least_squares(lambda p: (y - model(p, x)) / sd, start, method="lm", xtol=1e-14,
                        ftol=1e-14, gtol=1e-14, max_nfev=20000)
    m, n = len(x), len(start)
    chi2 = float(np.sum(fit.fun ** 2) / (m - n))
    J = fit.jac
    cov = np.linalg.inv(J.T @ J)
    sig = np.sqrt(np.diag(cov))
    with open(os.path.join(HERE, "cw_fit_reference.txt"), "w") as out:
        out.write("# scipy least_squares of FAP.XRA 27.51-29.61: points, chi2, then per parameter "
                  "(3 background heights, then T I dG dE of two peaks) value and unscaled sd\n")
        out.write(f"{m} {chi2:.9g}\n")
        for v, s in zip(fit.x, sig):
            out.write(f"{v:.9g} {s:.9g}\n")


if __name__ == "__main__":
    main()
