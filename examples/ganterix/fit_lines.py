#!/usr/bin/python3
"""Line positions of the three measured patterns of examples/ by peak fits of our own, written
as ganterix input files (garnet.gnx, fap.gnx, lamno3.gnx). Run once; the .gnx files are kept.

Peaks are found on the smoothed pattern, grouped where their windows overlap, and each group is
fitted by pseudo-Voigt peaks on a straight background (for the laboratory X-ray pattern every
peak is a K-alpha1/K-alpha2 doublet with the intensity ratio 0.5); the fitted centres (of
K-alpha1) are the positions. Nothing is computed from a cell."""
import os
import sys

import numpy as np
from scipy.optimize import least_squares
from scipy.signal import find_peaks, savgol_filter

here = os.path.dirname(os.path.abspath(__file__))
examples = os.path.dirname(here)


def read_gsas(path):
    """GSAS STD or ESD data with CONST binning: (2-theta, intensity)."""
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    bank = lines[1].split()
    n, start, step = int(bank[2]), float(bank[5]) / 100, float(bank[6]) / 100
    esd = len(bank) > 9 and bank[9] == "ESD"
    values = []
    for line in lines[2:]:
        line = line.ljust(80)
        if esd:
            values += [float(line[i:i + 8]) if line[i:i + 8].strip() else 0.0
                       for i in range(0, 80, 16)]
        else:
            for i in range(0, 80, 8):
                field = line[i + 2:i + 8]
                values.append(float(field) if field.strip() else 0.0)
    y = np.array(values[:n])
    x = start + step * np.arange(n)
    return x, y


def pseudo_voigt(x, x0, fwhm, eta, asym=1.0):
    # Split profile: the low-angle side is `asym` times as wide (axial divergence), so that x0
    # stays at the maximum of an asymmetric line.
    fwhm = np.where(x < x0, fwhm * asym, fwhm)
    g = np.exp(-4 * np.log(2) * ((x - x0) / fwhm) ** 2)
    l = 1 / (1 + 4 * ((x - x0) / fwhm) ** 2)
    return eta * l + (1 - eta) * g


def fit_lines(x, y, count, fwhm, prominence, doublet=None, skip_below=0.0, asymmetric=False,
              noise=3.0):
    smooth = savgol_filter(y, 7, 2)
    found, _ = find_peaks(smooth, prominence=prominence, distance=max(2, int(0.4 * fwhm / (x[1] - x[0]))))
    found = [p for p in found if x[p] > skip_below]
    groups, current = [], [found[0]]
    for p in found[1:]:
        if x[p] - x[current[-1]] < 2.5 * fwhm:
            current.append(p)
        else:
            groups.append(current)
            current = [p]
    groups.append(current)
    positions = []
    for group in groups:
        lo, hi = x[group[0]] - 3 * fwhm, x[group[-1]] + 3 * fwhm
        if doublet:
            hi += 0.3
        mask = (x >= lo) & (x <= hi)
        xs, ys = x[mask], y[mask]

        def model(p):
            out = p[0] + p[1] * (xs - xs[0])
            w, eta, asym = p[2], p[3], p[-1]
            for j in range(len(group)):
                x0, amp = p[4 + 2 * j], p[5 + 2 * j]
                out = out + amp * pseudo_voigt(xs, x0, w, eta, asym)
                if doublet:
                    l1, l2 = doublet
                    x2 = 2 * np.degrees(np.arcsin(l2 / l1 * np.sin(np.radians(x0 / 2))))
                    out = out + 0.5 * amp * pseudo_voigt(xs, x2, w, eta, asym)
            return out

        start = [min(ys), 0.0, fwhm, 0.5]
        for p in group:
            start += [x[p], max(y[p] - min(ys), 1.0)]
        start += [1.0]
        low = [-np.inf, -np.inf, 0.2 * fwhm, 0.0] + [v for p in group for v in (x[p] - fwhm, 0.0)]
        high = [np.inf, np.inf, 5 * fwhm, 1.0] + [v for p in group for v in (x[p] + fwhm, np.inf)]
        low.append(1.0 if asymmetric else 0.999999)
        high.append(4.0 if asymmetric else 1.000001)
        fit = least_squares(lambda p: (model(p) - ys) / np.sqrt(np.maximum(ys, 1.0)), start,
                            bounds=(low, high))
        # A hump wider than the instrument allows or barely above the counting noise is no line.
        background = max(fit.x[0], 1.0)
        for j in range(len(group)):
            if fit.x[2] > 2.2 * fwhm or fit.x[5 + 2 * j] < noise * np.sqrt(background):
                print("  dropped %.3f width %.3f height %.0f background %.0f" % (fit.x[4 + 2 * j], fit.x[2], fit.x[5 + 2 * j], background), file=sys.stderr)
                continue
            positions.append(fit.x[4 + 2 * j])
        if len(positions) >= count:
            break
    return sorted(positions)[:count]


def write_job(name, title, wave, positions, search, n_imp, eps=0.03, zero=0.0, n_search=20):
    path = os.path.join(here, name)
    with open(path, "w") as f:
        f.write("%s, lines of %s\n" % title)
        f.write("%d 2 %s ! N,ITYPE,JC,JT,JH,JO,JM,JTR\n" % (n_search, search))
        f.write("0 0 0 0 2500 0 0 ! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX\n")
        f.write("%.6f 0 0 0 ! WAVE,POIMOL,DENS,DELDEN\n" % wave)
        f.write("%.2f 10.0 %d %.1f 1 ! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement\n" % (eps, n_imp, zero))
        for p in positions:
            f.write("%10.4f\n" % p)
    print(name, len(positions), " ".join("%.3f" % p for p in positions))


def main():
    x, y = read_gsas(os.path.join(examples, "garnet", "garnet.raw"))
    write_job("garnet.gnx", ("Y3(Fe,Al)5O12 garnet, D1A neutrons 1.909 A", "garnet.raw"), 1.909,
              fit_lines(x, y, 25, 0.35, 50, asymmetric=True, noise=5.0), "1 0 0 0 0 0", 0, 0.08, 0.0)
    x, y = read_gsas(os.path.join(examples, "fap", "FAP.XRA"))
    write_job("fap.gnx", ("Fluoroapatite Ca5(PO4)3F, Cu K-alpha", "FAP.XRA"), 1.540593,
              fit_lines(x, y, 25, 0.09, 150, doublet=(1.540593, 1.544427)), "1 1 1 1 0 0", 0)
    x, y = read_gsas(os.path.join(examples, "lamno3", "LaMnO3_50k.gsas"))
    write_job("lamno3.gnx", ("LaMnO3 at 50 K, BT-1 neutrons 1.5403 A", "LaMnO3_50k.gsas"), 1.5403,
              fit_lines(x, y, 25, 0.3, 60, skip_below=10.0, asymmetric=True), "1 1 1 1 0 0", 1, 0.05, 0.0,
              n_search=22)


if __name__ == "__main__":
    sys.exit(main())
