#!/usr/bin/python3
"""Reference distances of the symmetry-mode test (mode_structures_test.cpp).

Run once with the Debian Python (cctbx): /usr/bin/python3 make_mode_reference.py
It prints, for each pair of fractional points of the test's monoclinic cell, the distance that
cctbx's unit cell gives; the test keeps the printed values.
"""
from cctbx import uctbx

CELL = (5.0, 6.0, 7.0, 90.0, 100.0, 90.0)
# (what, stored position, displaced position)
PAIRS = [
    ("Ti1 all modes", (0.1, 0.2, 0.3), (0.105, 0.194, 0.31)),
    ("O1 all modes", (0.25, 0.25, 0.25), (0.254, 0.252, 0.26)),
    ("Ti1 mode 1", (0.1, 0.2, 0.3), (0.105, 0.2, 0.31)),
    ("O1 mode 1", (0.25, 0.25, 0.25), (0.25, 0.25, 0.26)),
]

cell = uctbx.unit_cell(CELL)
for what, a, b in PAIRS:
    print("%-14s %.6f" % (what, cell.distance(a, b)))
