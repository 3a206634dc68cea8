#!/usr/bin/python3
"""Runs ganterix on every job of a synthetic set (make_synthetic.py) and reports, per crystal
system, how often the true cell is the best solution (largest M) and how often it is among the
listed solutions, with the run times. Cells are compared after Niggli reduction by cctbx.

    rate.py <ganterix program> <directory of the set> [time limit per job, s]"""
import os
import subprocess
import sys
import time

from cctbx import uctbx


def same_lattice(a, b):
    na = uctbx.unit_cell(a).niggli_cell().parameters()
    nb = uctbx.unit_cell(b).niggli_cell().parameters()
    return (all(abs(x - y) <= 0.002 * x for x, y in zip(na[:3], nb[:3])) and
            all(abs(x - y) <= 0.3 for x, y in zip(na[3:], nb[3:])))


def solutions(ucp):
    found = []
    with open(ucp) as f:
        lines = f.read().splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith("-----")), len(lines)) + 1
    for line in lines[start:]:
        items = line.split()
        if len(items) < 11:
            continue
        cell = tuple(float(v) for v in items[:6])
        found.append((float(items[9]), cell))
    return found


def main():
    program, directory = os.path.abspath(sys.argv[1]), sys.argv[2]
    limit = float(sys.argv[3]) if len(sys.argv) > 3 else None
    rows = [line.split() for line in open(os.path.join(directory, "truth.txt")) if line.strip()]
    tally = {}
    for name, system, *cell_kind in rows:
        cell = tuple(float(v) for v in cell_kind[:6])
        start = time.perf_counter()
        try:
            subprocess.run([program, name], cwd=directory, stdout=subprocess.DEVNULL,
                           stdin=subprocess.DEVNULL, check=False, timeout=limit)
        except subprocess.TimeoutExpired:
            print("time limit: %s" % name)
        elapsed = time.perf_counter() - start
        found = solutions(os.path.join(directory, name[:-4] + ".ucp"))
        best = max(found, key=lambda s: s[0])[1] if found else None
        t = tally.setdefault(system, [0, 0, 0, 0.0, 0.0])
        t[0] += 1
        t[1] += best is not None and same_lattice(cell, best)
        t[2] += any(same_lattice(cell, s[1]) for s in found)
        t[3] += elapsed
        t[4] = max(t[4], elapsed)
        if not (best is not None and same_lattice(cell, best)):
            print("not best: %s %s (%s)" % (name, " ".join(cell_kind[:3]), cell_kind[6]))
    for system, (n, best, listed, total, longest) in tally.items():
        print("%-13s cases %4d  best %5.1f %%  listed %5.1f %%  time %.2f s (longest %.2f s)" %
              (system, n, 100 * best / n, 100 * listed / n, total, longest))


if __name__ == "__main__":
    main()
