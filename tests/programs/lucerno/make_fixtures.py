#!/usr/bin/python3
"""Reference values of lucerno's tests, from numpy and gemmi (run once with the Debian Python):
reference_values.txt here, and window/absences.txt for the window's tests."""
import math
import os

import gemmi
import numpy as np

here = os.path.dirname(os.path.abspath(__file__))


def reciprocal_frame(a, b, c, al, be, ga):
    """Rows: a*, b*, c* in the frame with a* along x and b* in the xy plane."""
    al, be, ga = map(math.radians, (al, be, ga))
    av = np.array([a, 0, 0])
    bv = np.array([b * math.cos(ga), b * math.sin(ga), 0])
    cx = c * math.cos(be)
    cy = c * (math.cos(al) - math.cos(be) * math.cos(ga)) / math.sin(ga)
    cv = np.array([cx, cy, math.sqrt(c * c - cx * cx - cy * cy)])
    v = np.dot(av, np.cross(bv, cv))
    rec = np.array([np.cross(bv, cv), np.cross(cv, av), np.cross(av, bv)]) / v
    # Turn so that a* lies along x and b* in the xy plane, c* with a positive z.
    e1 = rec[0] / np.linalg.norm(rec[0])
    e3 = np.cross(rec[0], rec[1])
    e3 /= np.linalg.norm(e3)
    e2 = np.cross(e3, e1)
    return rec @ np.array([e1, e2, e3]).T


out = []
# Cartesian coordinates of B h in the frame of a* and b*.
for name, cell in (("hexagonal", (3.0, 3.0, 5.0, 90, 90, 120)),
                   ("monoclinic", (5.0, 6.0, 7.0, 90, 100, 90))):
    r = reciprocal_frame(*cell)
    for h in ((1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 2, -1), (-2, 1, 3)):
        x = np.array(h) @ r
        out.append("cartesian %s %d %d %d %.7f %.7f %.7f" % ((name,) + h + tuple(x)))

# |Fc| of rock salt (X-rays, no dispersion) summed over the atoms of the whole cell.
cell = gemmi.UnitCell(5.64, 5.64, 5.64, 90, 90, 90)
ops = gemmi.SpaceGroup("F m -3 m").operations()
atoms = (("Na", (0.0, 0.0, 0.0), 0.5), ("Cl", (0.5, 0.5, 0.5), 0.8))
sites = []
for el, xyz, b in atoms:
    seen = []
    for op in ops:
        p = np.mod(np.array(op.apply_to_xyz(list(xyz))), 1.0)
        if not any(np.allclose(p, q, atol=1e-6) or np.allclose(np.abs(p - q), 1, atol=1e-6)
                   for q in seen):
            seen.append(p)
    sites += [(el, p, b) for p in seen]
for h in ((1, 1, 1), (2, 0, 0), (2, 2, 0), (3, 1, 1), (2, 2, 2), (4, 0, 0), (4, 2, 0)):
    stol2 = cell.calculate_1_d2(list(h)) / 4.0
    f = 0j
    for el, p, b in sites:
        f0 = gemmi.Element(el).it92.calculate_sf(stol2)
        f += f0 * math.exp(-b * stol2) * np.exp(2j * math.pi * np.dot(h, p))
    out.append("nacl %d %d %d %.5f" % (h + (abs(f),)))
# |F|^2 of single reflections at Cu K-alpha, with f' and f'' of International Tables.
dispersion = {"Na": (0.130, 0.124), "Cl": (0.347, 0.702)}
for h in ((2, 0, 0), (1, 1, 1)):
    stol2 = cell.calculate_1_d2(list(h)) / 4.0
    f = 0j
    for el, p, b in sites:
        f0 = gemmi.Element(el).it92.calculate_sf(stol2) + dispersion[el][0] + 1j * dispersion[el][1]
        f += f0 * math.exp(-b * stol2) * np.exp(2j * math.pi * np.dot(h, p))
    out.append("nacl_cu %d %d %d %.5f" % (h + (abs(f) ** 2,)))

# Niggli cells of the lattices the cell-search tests build.
for name, cell in (("orthorhombic", (4.0, 5.0, 6.0, 90, 90, 90)),
                   ("hexagonal", (4.0, 4.0, 7.0, 90, 90, 120))):
    gv = gemmi.GruberVector(gemmi.UnitCell(*cell), None)
    gv.niggli_reduce()
    p = gv.cell_parameters()
    out.append("niggli %s %.5f %.5f %.5f %.4f %.4f %.4f" % ((name,) + tuple(p)))

with open(os.path.join(here, "reference_values.txt"), "w") as f:
    f.write("\n".join(out) + "\n")

# Systematic absences of three groups on layers 0 and 1 of the principal planes.
lines = []
for symbol in ("F m -3 m", "I 41/a", "P 1 21/c 1"):
    sg = gemmi.SpaceGroup(symbol)
    ops = sg.operations()
    for h in range(-8, 9):
        for k in range(-8, 9):
            for l in range(-8, 9):
                if min(abs(h), abs(k), abs(l)) > 1 or (h, k, l) == (0, 0, 0):
                    continue
                lines.append("%s|%d %d %d %d" % (symbol, h, k, l,
                                                 int(ops.is_systematically_absent([h, k, l]))))
with open(os.path.join(here, "window", "absences.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
