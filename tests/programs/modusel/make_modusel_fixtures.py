#!/usr/bin/python3
# Writes the satellite files of the modusel tests: the positions |H - k| of the lowest
# satellites of a known propagation vector, computed here with numpy from the reciprocal
# metric of the cell, with small errors added. Run once: /usr/bin/python3 make_modusel_fixtures.py
import numpy as np

rng = np.random.default_rng(54)


def recip_metric(a, b, c, al, be, ga):
    al, be, ga = np.radians([al, be, ga])
    g = np.array([[a * a, a * b * np.cos(ga), a * c * np.cos(be)],
                  [a * b * np.cos(ga), b * b, b * c * np.cos(al)],
                  [a * c * np.cos(be), b * c * np.cos(al), c * c]])
    return np.linalg.inv(g)


def satellites(cell, allowed, k, n, reach=6):
    gs = recip_metric(*cell)
    s = set()
    r = range(-reach, reach + 1)
    for h in r:
        for kk in r:
            for l in r:
                if not allowed(h, kk, l):
                    continue
                for sign in (1, -1):
                    q = np.array((h, kk, l), float) - sign * np.array(k)
                    v = np.sqrt(q @ gs @ q)
                    if v > 1e-6:
                        s.add(round(v, 6))
    return sorted(s)[:n]


def write(name, head, keyword, values, fmt):
    with open(name, "w") as f:
        f.write(head)
        f.write("%s %d\n" % (keyword, len(values)))
        for v in values:
            f.write(fmt % v + "\n")


lam = 1.5406
# k = (1/2, 0, 0) in a P lattice: 2theta list, errors up to 0.02 degrees.
cell = (5.2, 6.1, 7.3, 90, 90, 90)
s = np.array(satellites(cell, lambda h, k, l: True, (0.5, 0, 0), 10))
tth = 2 * np.degrees(np.arcsin(lam * s / 2)) + rng.uniform(-0.02, 0.02, s.size)
write("kp.sat", "TITLE half along a, primitive\nCELL 5.2 6.1 7.3 90 90 90\nSPGR P m m m\n"
      "CWTOL 1.5406 0.2\nNSOL 5\nK_COMMENSURATE\n", "2THETA_LIST", tth, "%10.4f")

# k = (0, 0, 1/2) in an I lattice, as a list of d in increasing d (reversed on reading).
cell = (4.1, 4.1, 9.7, 90, 90, 90)
s = np.array(satellites(cell, lambda h, k, l: (h + k + l) % 2 == 0, (0, 0, 0.5), 10))
tth = 2 * np.degrees(np.arcsin(lam * s / 2)) + rng.uniform(-0.02, 0.02, s.size)
d = lam / (2 * np.sin(np.radians(tth / 2)))
write("ki.sat", "TITLE half along c, body centred\nCELL 4.1 4.1 9.7 90 90 90\nSPGR I 4/m m m\n"
      "CWTOL 1.5406 0.2\nK_RANGE 0 0.5 0 0.5 0 0.5\nK_DIV 5 5 5\nNO-OUTPUT\n", "D_LIST",
      d[::-1], "%10.5f")

# An incommensurate k = (0.137, 0, 0.41) in a P lattice, as d* values. The search takes its
# parents from the box of indices up to the largest d* times the cell edge (here 1 in each
# direction), so the satellites are those of parents in that box.
cell = (5.2, 6.1, 7.3, 90, 90, 90)
s = np.array(satellites(cell, lambda h, k, l: True, (0.137, 0, 0.41), 16, reach=1))
tth = 2 * np.degrees(np.arcsin(lam * s / 2)) + rng.uniform(-0.01, 0.01, s.size)
dstar = 2 * np.sin(np.radians(tth / 2)) / lam
write("kx.sat", "TITLE incommensurate\nCELL 5.2 6.1 7.3 90 90 90\nSPGR P 1\n"
      "CWTOL 1.5406 0.1\nK_RANGE 0 0.5 0 0.5 0 0.5\nK_DIV 50 50 50\nNSOL 4\n", "D*_LIST",
      dstar, "%10.6f")
