#!/usr/bin/python3
# Writes the unmerged P 21/c data set p21c.col (code 9 layout) and the merged values that the
# reduction must give, p21c_expected.txt, computed here with numpy from the weighting, sigma,
# dubious and agreement formulas of the reduction. Structure factors from cctbx.
# Run once with the Debian python: /usr/bin/python3 make_p21c_fixture.py
import numpy as np
from cctbx import crystal, xray, miller
from cctbx.array_family import flex

rng = np.random.default_rng(29)
sym = crystal.symmetry(unit_cell=(5.1, 7.3, 8.9, 90, 103.2, 90), space_group_symbol="P 1 21/c 1")
sites = [("Fe1", "Fe", (0.12, 0.23, 0.31)), ("O1", "O", (0.41, 0.07, 0.18)),
         ("O2", "O", (0.77, 0.36, 0.44)), ("C1", "C", (0.29, 0.41, 0.05))]
scatterers = flex.xray_scatterer()
for label, el, xyz in sites:
    scatterers.append(xray.scatterer(label=label, site=xyz, u=0.01, scattering_type=el))
xs = xray.structure(crystal_symmetry=sym, scatterers=scatterers)
wave = 0.7107
ms = miller.build_set(sym, anomalous_flag=False, d_min=1.6)
icalc = xs.structure_factors(d_min=1.6).f_calc().intensities()
icalc = icalc.common_set(ms)
scale = 3000.0 / flex.max(icalc.data())
ops = [op.r().as_double() for op in sym.space_group().all_ops()]
ops = [np.array(r).reshape(3, 3) for r in ops]

obs = []  # (h, k, l, I, sigma, tth, key)
for (h, k, l), ic in zip(icalc.indices(), icalc.data()):
    d = sym.unit_cell().d((h, k, l))
    tth = 2.0 * np.degrees(np.arcsin(wave / (2.0 * d)))
    n = int(rng.integers(2, 7))
    shift = n >= 4 and rng.random() < 0.3
    for i in range(n):
        r = ops[rng.integers(len(ops))]
        hh = np.array((h, k, l)) @ r   # indices transform as rows
        if rng.random() < 0.5:
            hh = -hh
        inten = max(float(rng.poisson(ic * scale + 20.0)), 1.0)
        t = tth + (0.5 if (shift and i < 2) else 0.0)
        obs.append((int(hh[0]), int(hh[1]), int(hh[2]), inten, np.sqrt(inten), t, (h, k, l), shift and i < 2))

# Systematic absences: h0l with l odd, 0k0 with k odd.
absent = [(1, 0, 1), (2, 0, -3), (-1, 0, 1), (0, 1, 0), (0, 3, 0), (0, -3, 0), (3, 0, 1)]
for (h, k, l) in absent:
    d = sym.unit_cell().d((h, k, l))
    tth = 2.0 * np.degrees(np.arcsin(wave / (2.0 * d)))
    obs.append((h, k, l, float(rng.poisson(5.0)) + 1.0, 2.0, tth, None, False))

order = rng.permutation(len(obs))
lines = []
parsed = []
for numor, j in enumerate(order, start=1):
    h, k, l, inten, sig, t, key, shifted = obs[j]
    line = "%6d%10.4f%10.4f%10.4f%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f" % (
        numor, h, k, l, inten, sig, t, t / 2, 10.0, 20.0)
    lines.append(line)
    # The values as the file holds them.
    parsed.append((float(line[36:46]), float(line[46:56]), float(line[56:64]), key, shifted))
open("p21c.col", "w").write("\n".join(lines) + "\n")

groups = {}
for inten, sig, t, key, shifted in parsed:
    if key is None:
        continue
    groups.setdefault((key, shifted), []).append((inten, sig, t))

out = []
s_i = s_d = s_num = s_den = 0.0
n_eqv = 0
sig_sum = 0.0
for (key, shifted), members in groups.items():
    I = np.array([m[0] for m in members])
    s = np.array([m[1] for m in members])
    w = (1 / s**2) / np.sum(1 / s**2)
    avg = np.sum(w * I)
    s_exp = np.sqrt(np.sum(w * (I - avg) ** 2))
    s_prop = np.sqrt(np.sum(s**2)) / len(I)
    s_mean = np.sum(s) / len(I)
    sigma = max(s_mean, s_exp)
    dub = int(np.any(np.abs(avg - I) / avg > 0.25))
    sig_sum += sigma
    if len(I) >= 2:
        v = 1.0 / np.sum(1 / s**2)
        dd = avg - I
        s_i += np.sum(I)
        s_d += np.sum(np.abs(dd))
        s_num += np.sum(v * dd**2 / s**2)
        s_den += np.sum(v * (I / s) ** 2)
        n_eqv += len(I)
    h, k, l = key
    out.append("%4d%4d%4d %8.2f %3d %14.6f %14.6f %14.6f %d" % (
        h, k, l, members[0][2], len(I), avg, sigma, s_prop, dub))
M = len(groups)
with open("p21c_expected.txt", "w") as f:
    f.write("# observations absences merged n_eqv R_int R_w avg_I avg_sigma\n")
    f.write("%d %d %d %d %.6f %.6f %.6f %.6f\n" % (
        len(parsed), len(absent), M, n_eqv, 100 * s_d / max(1, s_i),
        100 * np.sqrt(s_num / max(1, s_den)), s_i / M, sig_sum / M))
    f.write("# h k l (a reflection of the group) 2theta NEqv average sigma sigma_stat dubious\n")
    f.write("\n".join(out) + "\n")
