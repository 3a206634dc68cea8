#!/usr/bin/python3
"""Reference neighbours, angles and bond-valence sums of the structures of valoria's tests.

Run once with the Debian Python (gemmi, numpy): /usr/bin/python3 make_valoria_reference.py
It writes valoria_reference.txt beside itself. Neighbours come from gemmi's neighbour search,
R0 and B from the suite's copy of the published bond-valence table (bond_valence.tsv), and each
sum is occupancy x exp((R0 - d) / B) over the neighbours of opposite charge within dmax.
"""
import math
import os
import sys

import gemmi
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
# The published tables sit beside the repository (or give the table's path as the argument).
TABLE = os.path.join(HERE, "..", "..", "..", "..", "shared", "data", "bond_valence.tsv")
if len(sys.argv) > 1:
    TABLE = sys.argv[1]
elif not os.path.exists(TABLE):
    TABLE = "/work/shared/data/bond_valence.tsv"

# name, cell, group, dmax, dangl, atoms (label, element, charge, x, y, z, site fraction)
STRUCTURES = [
    ("nacl", (5.6402, 5.6402, 5.6402, 90, 90, 90), "F m -3 m", 3.0, 3.0,
     [("Na1", "Na", 1, 0.0, 0.0, 0.0, 1.0), ("Cl1", "Cl", -1, 0.5, 0.5, 0.5, 1.0)]),
    ("fap", (9.371724, 9.371724, 6.885867, 90, 90, 120), "P 63/m", 3.0, 2.6,
     [("CA1", "Ca", 2, 0.333333, 0.666667, 0.001913, 1.0),
      ("CA2", "Ca", 2, 0.241976, 0.992603, 0.250000, 1.0),
      ("P3", "P", 5, 0.397416, 0.367704, 0.250000, 1.0),
      ("F4", "F", -1, 0.0, 0.0, 0.25, 1.0),
      ("O5", "O", -2, 0.325053, 0.484763, 0.250000, 1.0),
      ("O6", "O", -2, 0.591494, 0.469954, 0.250000, 1.0),
      ("O7", "O", -2, 0.339510, 0.258126, 0.070641, 1.0)]),
    ("garnet", (12.19, 12.19, 12.19, 90, 90, 90), "I a -3 d", 2.6, 0.0,
     [("Y1", "Y", 3, 0.125, 0.0, 0.25, 1.0),
      ("Fe2", "Fe", 3, 0.0, 0.0, 0.0, 0.5),
      ("Al3", "Al", 3, 0.0, 0.0, 0.0, 0.5),
      ("Al4", "Al", 3, 0.375, 0.0, 0.25, 0.5),
      ("Fe5", "Fe", 3, 0.375, 0.0, 0.25, 0.5),
      ("O6", "O", -2, -0.03, 0.05, 0.15, 1.0)]),
]


def key(element, charge):
    return "%s%+d" % (element.upper(), charge)


def read_table(path):
    rows = {}
    with open(path) as f:
        header = f.readline().rstrip("\n").split("\t")
        for line in f:
            cols = line.rstrip("\n").split("\t")
            rows[cols[1].strip()] = dict(zip(header, cols))
    return rows


def main():
    table = read_table(TABLE)
    out = []
    for name, cell, group, dmax, dangl, atoms in STRUCTURES:
        small = gemmi.SmallStructure()
        small.cell = gemmi.UnitCell(*cell)
        small.spacegroup_hm = group
        for label, element, charge, x, y, z, occ in atoms:
            site = gemmi.SmallStructure.Site()
            site.label = label
            site.element = gemmi.Element(element)
            site.charge = charge
            site.fract = gemmi.Fractional(x, y, z)
            site.occ = occ
            small.add_site(site)
        small.setup_cell_images()
        # Every site of the cell from gemmi's symmetry expansion, then every lattice image of
        # them near the central atom (gemmi's own search keeps one image per cell site).
        cell_sites = small.get_all_unit_cell_sites()
        frac = np.array([[c.fract.x, c.fract.y, c.fract.z] for c in cell_sites])
        labels = [c.label for c in cell_sites]
        orth = np.array(small.cell.orth.mat.tolist())
        shifts = np.array([(i, j, k) for i in range(-3, 4) for j in range(-3, 4)
                           for k in range(-3, 4)], dtype=float)
        by_label = {a[0]: a for a in atoms}
        out.append("structure %s" % name)
        for site in small.sites:
            x0 = np.array([site.fract.x, site.fract.y, site.fract.z])
            c = orth @ x0
            neighbours = []
            for f, label in zip(frac, labels):
                images = (f - np.floor(f))[None, :] + shifts
                cart = images @ orth.T
                dist = np.linalg.norm(cart - c, axis=1)
                for d, p in zip(dist, cart):
                    if 0.01 < d <= dmax:
                        neighbours.append((float(d), label, p))
            neighbours.sort(key=lambda n: (n[0], n[1]))
            me = by_label[site.label]
            bvs = 0.0
            for d, label, _ in neighbours:
                other = by_label[label]
                if (me[2] > 0) == (other[2] > 0):
                    continue
                cation, anion = (me, other) if me[2] > 0 else (other, me)
                row = table[key(cation[1], cation[2])]
                anion_key = key(anion[1], anion[2])
                r0 = float(row["d0_" + anion_key])
                b = float(row["b0_" + anion_key])
                bvs += other[6] * math.exp((r0 - d) / b)
            out.append("atom %s %.6f %d" % (site.label, bvs, len(neighbours)))
            for d, label, _ in neighbours:
                out.append("nb %s %.5f" % (label, d))
            if dangl > 0.001:
                close = [n for n in neighbours if n[0] <= dangl]
                for i in range(len(close)):
                    for j in range(i + 1, len(close)):
                        u = close[i][2] - c
                        v = close[j][2] - c
                        cosang = np.dot(u, v) / (np.linalg.norm(u) * np.linalg.norm(v))
                        out.append("angle %.5f" % math.degrees(math.acos(max(-1, min(1, cosang)))))
    with open(os.path.join(HERE, "valoria_reference.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
