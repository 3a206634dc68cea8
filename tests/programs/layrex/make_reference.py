#!/usr/bin/python3
# Writes the reference values of the stacking-core tests, once, with cctbx and numpy:
#   reference_values.txt  powder reflections of fcc and hcp Cu (2theta, m|F|^2, X-rays 1.5406 A,
#                         B = 0, it1992 form factors), stationary vectors of random 5-type
#                         transition matrices, the 16-point Gauss-Legendre rule;
#   markov_sequences.txt  2000 Markov sequences of 200 layers of two types.
# Run: /usr/bin/python3 make_reference.py (in this directory).
import math
import numpy as np
from cctbx import crystal, xray
from cctbx.array_family import flex

LAMBDA = 1.5406
A_FCC = 3.615


def reflections(symmetry, sites, two_theta_max):
    xs = xray.structure(crystal_symmetry=symmetry,
                        scatterers=flex.xray_scatterer(
                            [xray.scatterer(label="Cu%d" % i, site=s, u=0.0)
                             for i, s in enumerate(sites)]))
    xs.scattering_type_registry(table="it1992")
    d_min = LAMBDA / (2.0 * math.sin(math.radians(two_theta_max / 2.0)))
    miller = xs.build_miller_set(anomalous_flag=False, d_min=d_min)
    f = miller.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    mult = miller.multiplicities().data()
    out = []
    for h, fc, m, d in zip(miller.indices(), f.data(), mult, miller.d_spacings().data()):
        f2 = abs(fc) ** 2
        if f2 < 1e-6:
            continue
        tt = 2.0 * math.degrees(math.asin(LAMBDA / (2.0 * d)))
        out.append((tt, m * f2, h))
    return sorted(out)


with open("reference_values.txt", "w") as ref:
    fcc = crystal.symmetry(unit_cell=(A_FCC, A_FCC, A_FCC, 90, 90, 90), space_group_symbol="F m -3 m")
    rows = reflections(fcc, [(0, 0, 0)], 125.0)
    ref.write("fcc %d\n" % len(rows))
    for tt, mf2, h in rows:
        ref.write("%.8f %.8e\n" % (tt, mf2))
    a = A_FCC / math.sqrt(2.0)
    c = 2.0 * A_FCC / math.sqrt(3.0)
    hcp = crystal.symmetry(unit_cell=(a, a, c, 90, 90, 120), space_group_symbol="P 63/m m c")
    rows = reflections(hcp, [(1.0 / 3, 2.0 / 3, 0.25)], 125.0)
    ref.write("hcp %d\n" % len(rows))
    for tt, mf2, h in rows:
        ref.write("%.8f %.8e\n" % (tt, mf2))
    rng = np.random.default_rng(20261228)
    ref.write("stationary 5\n")
    for case in range(5):
        alpha = rng.random((5, 5))          # alpha[j, i]: type i followed by type j
        alpha /= alpha.sum(axis=0)
        w, v = np.linalg.eig(alpha)
        g = np.real(v[:, np.argmin(abs(w - 1.0))])
        g /= g.sum()
        ref.write(" ".join("%.17e" % x for x in alpha.flatten(order="F")) + "\n")
        ref.write(" ".join("%.17e" % x for x in g) + "\n")
    x, wt = np.polynomial.legendre.leggauss(16)
    ref.write("leggauss 16\n")
    ref.write(" ".join("%.17e" % t for t in x) + "\n")
    ref.write(" ".join("%.17e" % t for t in wt) + "\n")

# Two types: alpha(1,1) = 0.7, alpha(2,1) = 0.3, alpha(1,2) = 0.4, alpha(2,2) = 0.6; the first
# layer from the stationary vector (4/7, 3/7).
rng = np.random.default_rng(76)
follow = {1: (0.7, 0.3), 2: (0.4, 0.6)}
with open("markov_sequences.txt", "w") as seqs:
    for s in range(2000):
        t = 1 if rng.random() < 4.0 / 7.0 else 2
        layers = [t]
        for p in range(199):
            t = 1 if rng.random() < follow[t][0] else 2
            layers.append(t)
        seqs.write("".join(str(x) for x in layers) + "\n")
