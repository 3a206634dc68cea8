#!/usr/bin/python3
"""Reference values of reciprocal_volume_test.cpp, computed with numpy from the detector
geometry alone: a pixel (column c, row r, from 0) of a flat (type 2) or vertical-cylinder
(type 3) detector seen from the sample, its scattering angles gamma and nu with the arm at
2theta, z4 = (sin g cos n, cos g cos n - 1, sin n) / lambda, z1 = Phi^T Chi^T Omega^T z4 and
(h, k, l) = UB^-1 z1; then the grid of the scan (extent over the numor's hkl limits and every
pixel of every frame, steps of one pixel and one frame at the middle, cells rescaled to the
number of pixels, cell i centred on min + (i - 1) step) and the cell of the bright pixel.

Run: /usr/bin/python3 make_reciprocal_reference.py  (prints the C++ constants)
"""
import math

import numpy as np


def rz(a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return np.array([[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]])


def ry(a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return np.array([[c, 0.0, s], [0.0, 1.0, 0.0], [-s, 0.0, c]])


class Fixture:
    def __init__(self, name, geom, angles, wave, ub_rows, omegas, spot):
        self.name = name
        self.R, self.pw, self.ph, self.nc, self.nr, self.type = geom
        self.phi, self.chi, self.omega0, self.gamma = angles
        self.wave = wave
        self.ub = np.array(ub_rows, dtype=float)
        self.omegas = omegas  # omega of frame f = omegas[f - 1]
        self.spot = spot  # (x, y, f), from 1

    def hkl(self, x, y, f):
        """(h, k, l) of pixels (x, y) of frame f, from 1; x and y may be arrays."""
        x = np.asarray(x, dtype=float)
        y = np.asarray(y, dtype=float)
        c, r = x - 1, y - 1  # the geometry numbers pixels from 0
        c0, r0 = (self.nc - 1) / 2.0, (self.nr - 1) / 2.0
        X = (c0 - c) * self.pw
        Y = self.R + 0.0 * X
        if self.type == 2:
            Z = (r - r0) * self.ph
            g = np.degrees(np.arctan2(X, Y))
            n = np.degrees(np.arctan2(Z, np.hypot(X, Y)))
        else:
            Z = (r0 - r) * self.ph
            g = X / Y * 57.29578
            n = np.degrees(np.arctan2(Z, Y))
        gp = np.radians(self.gamma + g)
        n = np.radians(n)
        z4 = np.stack([np.sin(gp) * np.cos(n), np.cos(gp) * np.cos(n) - 1.0, np.sin(n)]) / self.wave
        z3 = rz(self.omegas[f - 1]).T @ z4.reshape(3, -1)
        z1 = rz(self.phi).T @ ry(self.chi).T @ z3
        h = np.linalg.solve(self.ub, z1)
        return h[:, 0] if x.ndim == 0 else h

    def all_pixels(self, f):
        y, x = np.mgrid[1:self.nr + 1, 1:self.nc + 1]
        return self.hkl(x.ravel(), y.ravel(), f)


def nint(v):
    return int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)


def grid(fx, limits):
    nx, ny, nf = fx.nc, fx.nr, len(fx.omegas)
    lo = np.array(limits, dtype=float)
    hi = np.array(limits, dtype=float)
    corner_lo, corner_hi = lo.copy(), hi.copy()
    for f in (1, nf):
        for x in (1, nx):
            for y in (1, ny):
                q = fx.hkl(x, y, f)
                corner_lo = np.minimum(corner_lo, q)
                corner_hi = np.maximum(corner_hi, q)
    # The extent of every pixel of every frame, beyond that of the corners on a wide arc.
    for f in range(1, nf + 1):
        q = fx.all_pixels(f)
        lo = np.minimum(lo, q.min(axis=1))
        hi = np.maximum(hi, q.max(axis=1))
    print("// corners only: min %s max %s" % (cpp(corner_lo), cpp(corner_hi)))
    ym, xm, fm = max(1, ny // 2), max(1, nx // 2), max(1, nf // 2)
    zm = fx.hkl(xm, ym, fm)
    step = np.zeros(3)
    for (x, y, f) in ((xm, ym + 1, fm), (xm + 1, ym, fm), (xm, ym, fm + 1)):
        step = np.maximum(step, np.abs(fx.hkl(x, y, f) - zm))
    rng = hi - lo
    n0 = [nint(rng[c] / step[c]) for c in range(3)]
    factor = (max(n0[0], 1) * max(n0[1], 1) * max(n0[2], 1) / (nf * nx * ny)) ** (1.0 / 3.0)
    step2 = step * factor
    ratios = rng / step2
    n = [nint(v) + 1 for v in ratios]
    for v in list(rng / step) + list(ratios):
        frac = abs(v) - math.floor(abs(v))
        if abs(frac - 0.5) < 0.02:
            print("// warning: a division count lies near a half:", v)
    return lo, hi, step, n0, step2, n


def cpp(v):
    return "{" + ", ".join("%.6ff" % x for x in v) + "}"


def show(fx, pixels):
    centre = fx.hkl(fx.nc // 2, fx.nr // 2, (len(fx.omegas) + 1) // 2)
    limits = [round(v, 2) for v in centre]
    print("// %s: hkl limits of the numor" % fx.name)
    print("const Triple %s_Limits = %s;" % (fx.name, cpp(limits)))
    for (x, y, f) in pixels:
        print("// (h, k, l) of pixel (%d, %d) of frame %d" % (x, y, f))
        print(cpp(fx.hkl(x, y, f)) + ",")
    lo, hi, step, n0, step2, n = grid(fx, limits)
    print("const Triple %s_Min = %s, %s_Max = %s;" % (fx.name, cpp(lo), fx.name, cpp(hi)))
    print("const Triple %s_Pixel_Steps = %s;" % (fx.name, cpp(step)))
    print("const std::array<int, 3> %s_Initial = {%d, %d, %d};" % (fx.name, *n0))
    print("const Triple %s_Steps = %s;" % (fx.name, cpp(step2)))
    print("const std::array<int, 3> %s_Grid = {%d, %d, %d};" % (fx.name, *n))
    q = fx.hkl(*fx.spot)
    cell = [nint((q[c] - lo[c]) / step2[c]) + 1 for c in range(3)]
    print("const std::array<int, 3> %s_Spot_Cell = {%d, %d, %d};" % (fx.name, *cell))
    print()


w7 = Fixture("W7", (488.0, 2.0, 2.0, 32, 32, 2), (20.0, 10.0, 15.0, 40.0), 1.2,
             [[0.11, 0.01, 0.02], [-0.02, 0.13, 0.01], [0.015, -0.01, 0.09]],
             [18.0 + 0.5 * f for f in range(1, 6)], (20, 7, 3))
show(w7, [(1, 1, 1), (20, 7, 3), (32, 17, 5)])

j26 = Fixture("J26", (760.0, 2.5, 1.56, 640, 256, 3), (-15.0, 5.0, 0.0, 30.0), 1.5,
              [[0.09, 0.0, 0.01], [0.01, 0.12, 0.0], [-0.01, 0.02, 0.07]],
              [10.0 + 0.3 * f for f in range(1, 4)], (500, 40, 2))
show(j26, [(500, 40, 2)])
