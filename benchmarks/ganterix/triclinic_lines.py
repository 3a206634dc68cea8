#!/usr/bin/env python3
"""Writes a ganterix job for a triclinic cell: the lines of every hkl from the quadratic form
Q = h^2 A + k^2 B + l^2 C + hk D + kl E + hl F of the cell's reciprocal parameters, at the
copper K-alpha1 wavelength, lines closer than 0.04 deg. 2-theta seen as one (at their mean),
positions on a 0.02 deg. grid as a scan of that step gives them, the first 25 lines.

    triclinic_lines.py TITLE a b c alpha beta gamma VOLMAX > job.gnx
"""
import math
import sys

WAVE = 1.540598


def reciprocal(a, b, c, alpha, beta, gamma):
    ca, cb, cg = (math.cos(math.radians(x)) for x in (alpha, beta, gamma))
    sa, sb, sg = (math.sin(math.radians(x)) for x in (alpha, beta, gamma))
    v = a * b * c * math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg)
    ar, br, cr = b * c * sa / v, a * c * sb / v, a * b * sg / v
    car = (cb * cg - ca) / (sb * sg)
    cbr = (ca * cg - cb) / (sa * sg)
    cgr = (ca * cb - cg) / (sa * sb)
    return (ar * ar, br * br, cr * cr, 2 * ar * br * cgr, 2 * br * cr * car, 2 * ar * cr * cbr)


def lines(cell, count=25, merge=0.04, grid=0.02):
    A, B, C, D, E, F = reciprocal(*cell)
    angles = []
    for h in range(-12, 13):
        for k in range(-12, 13):
            for l in range(-12, 13):
                if (h, k, l) == (0, 0, 0):
                    continue
                q = h * h * A + k * k * B + l * l * C + h * k * D + k * l * E + h * l * F
                s = math.sqrt(q) * WAVE / 2
                if s < 1:
                    angles.append(2 * math.degrees(math.asin(s)))
    angles.sort()
    groups = []
    for t in angles:
        if groups and t - groups[-1][-1] < merge:
            groups[-1].append(t)
        else:
            groups.append([t])
    return [round(round(sum(g) / len(g) / grid) * grid, 3) for g in groups][:count]


def main():
    title = sys.argv[1]
    cell = [float(x) for x in sys.argv[2:8]]
    volmax = sys.argv[8]
    print(f"{title}, Cu K-alpha1, triclinic search only")
    print("20 2 0 0 0 0 0 1")
    print(f"0 0 0 0 {volmax} 0 0")
    print(f"{WAVE} 0 0 0")
    print("0.03 10.0 1 0.0 0")
    for t in lines(cell):
        print(f"{t:.3f}")


if __name__ == "__main__":
    main()
