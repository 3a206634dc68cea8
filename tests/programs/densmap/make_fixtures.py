# Writes the fixtures of densmap's tests once: the NaCl reflection file (amplitudes and phases of
# cctbx structure factors) and the plot-grid values that scipy's map_coordinates (order 1,
# periodic) gives over boxes inside and across the cell. Run with the Debian Python:
#   /usr/bin/python3 make_fixtures.py
import math
import numpy as np
from scipy import ndimage
from cctbx import crystal, xray
from cctbx.array_family import flex

# NaCl, Fm-3m, a = 5.64 A: Na at 0 0 0, Cl at 1/2 1/2 1/2.
sym = crystal.symmetry(unit_cell=(5.64, 5.64, 5.64, 90, 90, 90), space_group_symbol="F m -3 m")
xs = xray.structure(crystal_symmetry=sym, scatterers=flex.xray_scatterer([
    xray.scatterer("Na", (0, 0, 0), u=0.01),
    xray.scatterer("Cl", (0.5, 0.5, 0.5), u=0.01)]))
f = xs.structure_factors(d_min=0.9, algorithm="direct").f_calc()
with open("nacl.fou", "w") as out:
    for (h, k, l), v in zip(f.indices(), f.data()):
        amp = abs(v)
        ph = math.degrees(math.atan2(v.imag, v.real)) % 360.0
        out.write("%4d%4d%4d%12.4f%10.2f\n" % (h, k, l, amp, ph))

# A 5 x 4 x 6 grid with the values the test computes the same way; first index fastest.
na, nb, nc = 5, 4, 6
rho = np.zeros((na, nb, nc), dtype=np.float64)
for i in range(na):
    for j in range(nb):
        for k in range(nc):
            rho[i, j, k] = ((7 * i + 13 * j + 29 * k) % 17) / 3.0 - 2.0
boxes = [(0.1, 0.7, 0.25, 0.75, 0.0, 0.5), (-0.25, 0.85, 0.3, 1.2, -0.4, 0.6)]
with open("plot_grid_expected.txt", "w") as out:
    for box in boxes:
        out.write("box " + " ".join("%.6f" % b for b in box) + "\n")
        steps = [(box[1] - box[0]) / na, (box[3] - box[2]) / nb, (box[5] - box[4]) / nc]
        pts = []
        for k in range(nc + 1):
            for j in range(nb + 1):
                for i in range(na + 1):
                    u = box[0] + i * steps[0]
                    v = box[2] + j * steps[1]
                    w = box[4] + k * steps[2]
                    pts.append((u * na, v * nb, w * nc))
        coords = np.array(pts).T
        vals = ndimage.map_coordinates(rho, coords, order=1, mode="grid-wrap")
        for v in vals:
            out.write("%.6f\n" % v)
