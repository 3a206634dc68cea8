#!/usr/bin/python3
# Writes little_groups.txt, the rotations of the little groups G_k that the irrevo tests compare
# with: operators from gemmi, the test k R - k = a reciprocal-lattice vector of the centred cell
# (integral, with an integral product with every centring translation) in numpy.
# Run once with the Debian Python (gemmi, numpy): /usr/bin/python3 make_little_groups.py
from fractions import Fraction

import gemmi
import numpy as np

CASES = [
    ("P -1", (0, 0, 0), "GM"), ("P 21/c", (0, 0, 0), "GM"), ("P 21/c", (0.5, 0, 0), "B"),
    ("P n m a", (0, 0, 0), "GM"), ("P n m a", (0, 0.5, 0), "Y"), ("P n m a", (0.5, 0.5, 0), "S"),
    ("P 4/m m m", (0, 0, 0), "GM"), ("P 4/m m m", (0.5, 0.5, 0), "M"),
    ("P 4/m m m", (0.5, 0.5, 0.5), "A"), ("I 4/m m m", (0.5, 0.5, 0), "X"),
    ("R -3 m", (0.5, 0, 0.5), "L"), ("R -3 m", (0, 0, 1.5), "T"),
    ("P 63/m m c", (0, 0, 0), "GM"), ("P 63/m m c", (1 / 3, 1 / 3, 0), "K"),
    ("F d -3 m", (0, 0, 0), "GM"), ("F d -3 m", (0, 1, 0), "X"),
    ("F d -3 m", (0.5, 0.5, 0.5), "L"),
]

with open("little_groups.txt", "w") as out:
    out.write("# group | label | rotations of G_k, 9 integers each row by row, ';' between\n")
    for symbol, k, label in CASES:
        ops = gemmi.SpaceGroup(symbol).operations()
        centring = [np.array(c) / gemmi.Op.DEN for c in ops.cen_ops]
        kv = np.array(k, dtype=float)
        rotations = []
        for op in ops.sym_ops:
            R = np.array(op.rot) // gemmi.Op.DEN
            d = kv @ R - kv
            ok = np.all(np.abs(d - np.round(d)) < 1e-6)
            ok = ok and all(abs(d @ c - round(d @ c)) < 1e-6 for c in centring)
            key = tuple(int(x) for x in R.flatten())
            if ok and key not in rotations:
                rotations.append(key)
        out.write("%s | %s | %s\n" % (symbol, label,
                                      ";".join(" ".join(str(x) for x in r) for r in rotations)))
