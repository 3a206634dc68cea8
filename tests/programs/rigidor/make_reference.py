#!/usr/bin/python3
# Writes reference.txt for the rigidor tests with numpy: the frame of each molecule's xyz_frame
# points (x along a Cartesian frame, z towards P1, x in the plane on the side of P2), its polar
# angles, and the Cartesian positions of the atoms in the crystal frame (x // a).
# Run once: /usr/bin/python3 make_reference.py
import math

import numpy as np

CELL = (7.5, 8.2, 9.1, 90.0, 104.5, 90.0)
PYRA = [(0.10, 0.20, 0.30), (0.25, 0.22, 0.28), (0.15, 0.38, 0.31), (0.22, 0.30, 0.45)]
PYRA_FRAME = [(0.25, 0.22, 0.28), (0.15, 0.38, 0.31), (0.10, 0.20, 0.30)]
WATER = [(0.0, 0.0, 0.0), (0.96, 0.0, 0.0), (-0.24, 0.93, 0.0)]  # internal Cartesian
WATER_FRAME = [(0.6, 0.5, 0.5), (0.5, 0.62, 0.48), (0.5, 0.5, 0.5)]


def cr_orth():
    a, b, c, al, be, ga = CELL
    al, be, ga = (math.radians(x) for x in (al, be, ga))
    av = np.array([a, 0, 0])
    bv = np.array([b * math.cos(ga), b * math.sin(ga), 0])
    cx = c * math.cos(be)
    cy = (b * c * math.cos(al) - cx * bv[0]) / bv[1]
    cv = np.array([cx, cy, math.sqrt(c * c - cx * cx - cy * cy)])
    return np.column_stack([av, bv, cv])


def frame(m, p1, p2, p3):
    d1 = m @ (np.array(p1) - p3)
    d2 = m @ (np.array(p2) - p3)
    z = d1 / np.linalg.norm(d1)
    w = d2 / np.linalg.norm(d2)
    y = np.cross(z, w)
    y /= np.linalg.norm(y)
    x = np.cross(y, z)
    f = np.column_stack([x, y, z])
    theta = math.degrees(math.acos(f[2, 2]))
    phi = math.degrees(math.atan2(f[1, 2], f[0, 2]))
    chi = math.degrees(math.atan2(f[2, 1], -f[2, 0]))
    return f, (phi, theta, chi)


def main():
    m = cr_orth()
    out = ["CRORTH " + " ".join(f"{v:.8f}" for v in m.flatten())]
    f, angles = frame(m, *PYRA_FRAME)
    out.append("PYRA_FRAME " + " ".join(f"{v:.8f}" for v in (*f.flatten(), *angles)))
    for x in PYRA:
        out.append("PYRA_ATOM " + " ".join(f"{v:.8f}" for v in m @ np.array(x)))
    f, angles = frame(m, *WATER_FRAME)
    out.append("WATER_FRAME " + " ".join(f"{v:.8f}" for v in (*f.flatten(), *angles)))
    p3 = np.array(WATER_FRAME[2])
    for xc in WATER:
        cart = m @ p3 + f @ np.array(xc)
        frac = np.linalg.solve(m, cart)
        out.append("WATER_ATOM " + " ".join(f"{v:.8f}" for v in (*cart, *frac)))
    with open("reference.txt", "w") as fh:
        fh.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
