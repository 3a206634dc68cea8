#!/usr/bin/env python3
"""Independent checks of the density-map routines, run by the C++ tests.

iso GRID VERTICES: GRID holds "nx ny nz level x1 x2 y1 y2 z1 z2" and then the values, x
  fastest; the midpoints of the crossed cube edges of the box, found here with numpy, must be
  the vertex set in VERTICES (x y z per line).
stats GRID VALUES: GRID holds "nx ny nz" and the values; VALUES holds max min mean sigma.
contour GRID SEGMENTS: GRID holds "ni nj nlev", the levels, x, y and the values (i fastest);
  SEGMENTS holds "x y k" per segment end. Segment ends on cell sides must be exactly the points
  where contourpy's lines cross the sides.
Exit status 0 when the check holds, 1 with a message otherwise.
"""
import sys

import numpy as np


def words(path):
    with open(path) as f:
        return f.read().split()


def iso(grid_path, vert_path):
    w = words(grid_path)
    nx, ny, nz = (int(v) for v in w[:3])
    level = float(w[3])
    lim = [float(v) for v in w[4:10]]
    rho = np.array(w[10:], dtype=np.float32).reshape((nz, ny, nx)).transpose(2, 1, 0)
    n = (nx, ny, nz)
    ranges = []
    for d in range(3):
        lo, hi = min(lim[2 * d:2 * d + 2]), max(lim[2 * d:2 * d + 2])
        # Cube loop from the grid index nearest the lower limit minus 1 to the one nearest the
        # upper limit plus 1 (rounding half away from zero).
        r = lambda t: int(np.floor(abs(t) + 0.5)) * (1 if t >= 0 else -1)
        ranges.append(np.arange(r(lo * n[d]) - 1, r(hi * n[d]) + 2))
    I, J, K = np.meshgrid(*ranges, indexing="ij")
    inside = rho >= np.float32(level)
    expected = set()
    corner = lambda di, dj, dk: inside[(I - 1 + di) % nx, (J - 1 + dj) % ny, (K - 1 + dk) % nz]
    for axis in range(3):
        for a in (0, 1):
            for b in (0, 1):
                off = [0, 0, 0]
                others = [d for d in range(3) if d != axis]
                off[others[0]], off[others[1]] = a, b
                lo = corner(*off)
                up = list(off)
                up[axis] = 1
                crossed = lo != corner(*up)
                mid = [np.float64(off[0]), np.float64(off[1]), np.float64(off[2])]
                mid[axis] = 0.5
                for i, j, k in zip(I[crossed], J[crossed], K[crossed]):
                    p = ((i - 1 + mid[0]) / nx, (j - 1 + mid[1]) / ny, (k - 1 + mid[2]) / nz)
                    expected.add(tuple(round(c, 4) for c in p))
    got = set()
    with open(vert_path) as f:
        for line in f:
            got.add(tuple(round(float(c), 4) for c in line.split()))
    if got != expected:
        print("vertex sets differ:", len(got), "emitted,", len(expected), "expected;",
              sorted(got ^ expected)[:5])
        return 1
    return 0


def stats(grid_path, values_path):
    w = words(grid_path)
    rho = np.array(w[3:], dtype=np.float64)
    got = [float(v) for v in words(values_path)]
    want = [rho.max(), rho.min(), rho.mean(), rho.std()]
    if not np.allclose(got, want, rtol=2e-5, atol=1e-6):
        print("statistics differ:", got, want)
        return 1
    return 0


def contour(grid_path, seg_path):
    import contourpy

    w = words(grid_path)
    ni, nj, nlev = (int(v) for v in w[:3])
    pos = 3
    levels = [float(v) for v in w[pos:pos + nlev]]
    pos += nlev
    x = np.array(w[pos:pos + ni], dtype=np.float64)
    pos += ni
    y = np.array(w[pos:pos + nj], dtype=np.float64)
    pos += nj
    z = np.array(w[pos:], dtype=np.float64).reshape((nj, ni))
    ends = {}
    with open(seg_path) as f:
        for line in f:
            px, py, k = (float(v) for v in line.split())
            ends.setdefault(int(round(k)), []).append((px, py))
    gen = contourpy.contour_generator(x, y, z, name="serial", line_type="Separate")
    tol = 1e-4
    on_side = lambda p: np.min(np.abs(x - p[0])) < 1e-6 or np.min(np.abs(y - p[1])) < 1e-6
    for k, level in enumerate(levels, start=1):
        crossings = [tuple(p) for line in gen.lines(level) for p in line]
        mine = [p for p in ends.get(k, []) if on_side(p)]
        for group, other, what in ((mine, crossings, "segment end"), (crossings, mine, "crossing")):
            if not other and group:
                print("level", level, ": no match for", what, group[0])
                return 1
            o = np.array(other)
            for p in group:
                if np.min(np.hypot(o[:, 0] - p[0], o[:, 1] - p[1])) > tol:
                    print("level", level, ":", what, p, "has no counterpart")
                    return 1
    return 0


if __name__ == "__main__":
    sys.exit({"iso": iso, "stats": stats, "contour": contour}[sys.argv[1]](*sys.argv[2:]))
