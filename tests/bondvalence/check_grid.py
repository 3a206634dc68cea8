#!/usr/bin/env python3
"""Reads a grid file (.pgrid) with numpy and compares it with the DENSITY_MAP block of the
text map written beside it, run by the C++ tests.

check_grid.py GRID MAP: GRID holds a 152-byte little-endian header (four int32, a title of 79
characters and a newline, eight int32 whose last four are the three dimensions and the point
count, six float32 cell parameters) and then the values, a fastest; MAP is the text map whose
"GRID" line gives the dimensions and whose values follow the "DENSITY_MAP" line.
Exit status 0 when the two agree (the five significant digits of the text), 1 with a message.
"""
import sys

import numpy as np


def main(grid_path, map_path):
    raw = open(grid_path, "rb").read()
    head = np.frombuffer(raw[:16], dtype="<i4")
    title = raw[16:95].decode("ascii").rstrip()
    ints = np.frombuffer(raw[96:128], dtype="<i4")
    cell = np.frombuffer(raw[128:152], dtype="<f4")
    values = np.frombuffer(raw[152:], dtype="<f4")
    n = tuple(int(v) for v in ints[4:7])
    if list(head) != [3, 0, 0, 0] or int(ints[7]) != n[0] * n[1] * n[2] or values.size != ints[7]:
        return "bad header or size: %s %s %d" % (head, ints, values.size)
    lines = open(map_path).read().splitlines()
    grid = next(l for l in lines if l.startswith("GRID"))
    dims = tuple(int(v) for v in grid[4:].split()[:3])
    if dims != n:
        return "dimensions %s in the map, %s in the grid file" % (dims, n)
    cell_line = next(l for l in lines if l.startswith("CELL"))
    text_cell = np.array(cell_line[5:].split(), dtype=float)
    if not np.allclose(text_cell, cell, atol=1e-3):
        return "cell %s against %s" % (text_cell, cell)
    start = lines.index("DENSITY_MAP") + 1
    text = np.array(" ".join(lines[start:]).split(), dtype=float)
    if text.size != values.size:
        return "%d values in the map, %d in the grid file" % (text.size, values.size)
    if not np.allclose(text, values, rtol=6e-5, atol=1e-30):
        worst = np.argmax(np.abs(text - values))
        return "value %d: %g against %g" % (worst, text[worst], values[worst])
    print(title)
    return None


if __name__ == "__main__":
    failure = main(sys.argv[1], sys.argv[2])
    if failure:
        print(failure)
        sys.exit(1)
