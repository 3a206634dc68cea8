#!/usr/bin/python3
"""The synthetic indexing set: for each of the cubic, tetragonal, hexagonal and orthorhombic
systems, random cells (volumes 100-2000 A^3, axis ratios up to 3, edges below 24 A) with a
random space group of the system; the 20 lowest-angle lines that the group allows (cctbx),
Gaussian errors of 0.01 degrees 2-theta; in a fifth of the cases a zero shift of 0.05 degrees
or one foreign line (searched with N_IMP 1). Cu K-alpha1.
With "low", the monoclinic (volumes 200-1500 A^3, beta 90-125 degrees) and triclinic (volumes
100-800 A^3, Niggli-reduced cells) systems instead; with "plain" no zero shift nor foreign line,
with "foreign" one foreign line in every case.

    make_synthetic.py <directory> <cases per system> [seed] [down] [low] [plain|foreign]

searches each job's own system, or with "down" every system from cubic down to its own; writes
<system>_<n>.gnx and truth.txt (file, system, a, b, c, alpha, beta, gamma, kind)."""
import math
import os
import random
import sys

from cctbx import crystal, miller, sgtbx, uctbx

WAVE = 1.540598
SYSTEMS = {
    "cubic": (range(195, 231), "1 0 0 0 0 0", "1 0 0 0 0 0"),
    "tetragonal": (range(75, 143), "0 1 0 0 0 0", "1 1 0 0 0 0"),
    "hexagonal": (range(143, 195), "0 0 1 0 0 0", "1 1 1 0 0 0"),
    "orthorhombic": (range(16, 75), "0 0 0 1 0 0", "1 1 1 1 0 0"),
}
LOW_SYSTEMS = {
    "monoclinic": (range(3, 16), "0 0 0 0 1 0", "1 1 1 1 1 0"),
    "triclinic": (range(1, 3), "0 0 0 0 0 1", "1 1 1 1 1 1"),
}


def edge_ratios(rng):
    while True:
        r1 = math.exp(rng.uniform(0, math.log(3)))
        r2 = math.exp(rng.uniform(0, math.log(3)))
        if r1 * r2 <= 3:
            return r1, r2


def random_cell(system, rng):
    while True:
        volume = rng.uniform(100, 2000)
        if system == "cubic":
            a = volume ** (1 / 3)
            cell = (a, a, a, 90, 90, 90)
        elif system in ("tetragonal", "hexagonal"):
            ratio = math.exp(rng.uniform(math.log(1 / 3), math.log(3)))  # c / a
            f = 1.0 if system == "tetragonal" else math.sqrt(3) / 2
            a = (volume / (f * ratio)) ** (1 / 3)
            cell = (a, a, a * ratio, 90, 90, 120 if system == "hexagonal" else 90)
        elif system == "monoclinic":
            volume = rng.uniform(200, 1500)
            beta = rng.uniform(90.5, 125)
            r1, r2 = edge_ratios(rng)
            edges = [1, r1, r1 * r2]
            rng.shuffle(edges)
            scale = (volume / (edges[0] * edges[1] * edges[2] * math.sin(math.radians(beta)))) ** (1 / 3)
            a, b, c = (x * scale for x in edges)
            cell = (a, b, c, 90, beta, 90)
            reduced = uctbx.unit_cell(cell).niggli_cell().parameters()
            if max(reduced[:3]) > 24 or min(reduced[:3]) < 2.6:
                continue
        elif system == "triclinic":
            volume = rng.uniform(100, 800)
            r1, r2 = edge_ratios(rng)
            edges = [1, r1, r1 * r2]
            while True:
                angles = [rng.uniform(60, 120) for _ in range(3)]
                try:
                    unit = uctbx.unit_cell(edges + angles)
                except RuntimeError:
                    continue
                if unit.volume() > 0.5 * edges[0] * edges[1] * edges[2]:
                    break
            scale = (volume / unit.volume()) ** (1 / 3)
            reduced = uctbx.unit_cell([x * scale for x in edges] + angles).niggli_cell()
            cell = reduced.parameters()
            if max(abs(x - 90) for x in cell[3:]) < 2:
                continue
        else:
            r1, r2 = edge_ratios(rng)
            c = (volume / (r1 * r2 * r1)) ** (1 / 3)
            edges = [c, c * r1, c * r1 * r2]
            rng.shuffle(edges)
            cell = (edges[0], edges[1], edges[2], 90, 90, 90)
        if max(cell[:3]) < 24 and min(cell[:3]) > 2.6:
            return cell


def lines_of(cell, group_number, count):
    symmetry = crystal.symmetry(unit_cell=uctbx.unit_cell(cell),
                                space_group_info=sgtbx.space_group_info(group_number))
    d_min = WAVE / 2 / math.sin(math.radians(75))
    indices = miller.build_set(symmetry, anomalous_flag=False, d_min=d_min)
    absent = indices.sys_absent_flags().data()
    d_values = sorted((d for d, a in zip(indices.d_spacings().data(), absent) if not a),
                      reverse=True)
    angles = []
    for d in d_values:
        angle = 2 * math.degrees(math.asin(WAVE / 2 / d))
        if not angles or angle - angles[-1] > 1e-4:
            angles.append(angle)
    return angles[:count]


def main():
    directory, per_system = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 2024)
    os.makedirs(directory, exist_ok=True)
    truth = []
    words = sys.argv[4:]
    down = "down" in words
    systems = LOW_SYSTEMS if "low" in words else SYSTEMS
    for system, (groups, own_flags, down_flags) in systems.items():
        flags = down_flags if down else own_flags
        for n in range(1, per_system + 1):
            while True:
                cell = random_cell(system, rng)
                group = rng.choice(list(groups))
                angles = lines_of(cell, group, 20)
                if len(angles) == 20:
                    break
            kind = "plain"
            if "foreign" in words:
                kind = "foreign"
            elif n % 5 == 0 and "plain" not in words:
                kind = "zero" if (n // 5) % 2 == 1 else "foreign"
            observed = [t + rng.gauss(0, 0.01) for t in angles]
            if kind == "zero":
                observed = [t + 0.05 for t in observed]
            n_imp, zero = 0, 0.0
            if kind == "foreign":
                while True:
                    extra = rng.uniform(angles[0], angles[-1])
                    if min(abs(extra - t) for t in angles) > 0.3:
                        break
                observed.append(extra)
                n_imp = 1
            if kind == "zero":
                zero = 1.0
            name = "%s_%03d.gnx" % (system, n)
            with open(os.path.join(directory, name), "w") as f:
                f.write("synthetic %s cell, space group %d (%s)\n" % (system, group, kind))
                f.write("%d 2 %s\n" % (len(observed), flags))
                f.write("0 0 0 0 2500 0 0\n")
                f.write("%.6f 0 0 0\n" % WAVE)
                f.write("0.03 10.0 %d %.1f 1\n" % (n_imp, zero))
                for t in sorted(observed):
                    f.write("%.4f\n" % t)
            truth.append("%s %s %.5f %.5f %.5f %.3f %.3f %.3f %s" % ((name, system) + cell + (kind,)))
    with open(os.path.join(directory, "truth.txt"), "w") as f:
        f.write("\n".join(truth) + "\n")


if __name__ == "__main__":
    main()
