#!/usr/bin/python3
"""Timed examples of ganterix, one core, outside the test suite:
- the three measured jobs (garnet.gnx, fap.gnx, lamno3.gnx) with their best solutions;
- the fluoroapatite lines searched through cubic, tetragonal and hexagonal (target 0.2 s);
- 20 lines of an orthorhombic cell of about 1500 A^3 (ortho1500.gnx, made by this script with
  cctbx from the cell and group below), searched from cubic to orthorhombic (target 3 s);
- 20 lines of a P 21 cell of about 700 A^3 (mono700.gnx) searched from cubic to monoclinic
  (target 30 s), and 20 lines of a P -1 cell of about 500 A^3 (tric500.gnx) searched as
  triclinic (target 120 s), both made by this script with cctbx;
- with --synthetic, the full synthetic rate: 100 cells per system (synthetic/make_synthetic.py,
  seed 2024), run through synthetic/rate.py; with --low, the monoclinic (100 cells) and
  triclinic (50 cells) rates, without and with one foreign line (N_IMP 1).

    timing.py <ganterix program> [--synthetic]"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "synthetic"))

ORTHO_CELL = (13.1, 11.2, 10.2, 90, 90, 90)  # 1496.5 A^3
ORTHO_GROUP = 19                             # P 21 21 21
MONO_CELL = (9.1, 7.3, 11.2, 90, 107, 90)    # 711.5 A^3
MONO_GROUP = 4                               # P 21
TRIC_CELL = (6.9, 8.2, 9.4, 81, 77, 86)      # 511.5 A^3
TRIC_GROUP = 2                               # P -1


def write_ortho_job(path):
    import make_synthetic
    angles = make_synthetic.lines_of(ORTHO_CELL, ORTHO_GROUP, 20)
    with open(path, "w") as f:
        f.write("orthorhombic cell of 1496.5 A^3, P 21 21 21, lines from cctbx\n")
        f.write("20 2 1 1 1 1 0 0\n0 0 0 0 2500 0 0\n1.540598 0 0 0\n0.03 10.0 0 0.0 1\n")
        for t in angles:
            f.write("%.4f\n" % t)


def write_job(path, title, cell, group, flags):
    import make_synthetic
    angles = make_synthetic.lines_of(cell, group, 20)
    with open(path, "w") as f:
        f.write(title + "\n20 2 %s\n0 0 0 0 2500 0 0\n1.540598 0 0 0\n0.03 10.0 0 0.0 1\n" % flags)
        for t in angles:
            f.write("%.4f\n" % t)


def timed(program, directory, name, repeats=5):
    best = None
    for _ in range(repeats):
        start = time.perf_counter()
        subprocess.run([program, name], cwd=directory, stdout=subprocess.DEVNULL,
                       stdin=subprocess.DEVNULL, check=True)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def best_solution(ucp):
    lines = open(ucp).read().splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("-----")) + 1
    rows = [line.split() for line in lines[start:] if len(line.split()) >= 11]
    return max(rows, key=lambda r: float(r[9])) if rows else None


def main():
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="ganterix_timing_")
    for name in ("garnet.gnx", "fap.gnx", "lamno3.gnx"):
        shutil.copy(os.path.join(here, name), work)
    with open(os.path.join(here, "fap.gnx")) as f:
        fap = f.read().splitlines()
    fap[1] = "20 2 1 1 1 0 0 0"
    with open(os.path.join(work, "fap_cth.gnx"), "w") as f:
        f.write("\n".join(fap) + "\n")
    write_ortho_job(os.path.join(work, "ortho1500.gnx"))
    write_job(os.path.join(work, "mono700.gnx"), "monoclinic cell of 711.5 A^3, P 21, lines from cctbx",
              MONO_CELL, MONO_GROUP, "1 1 1 1 1 0")
    write_job(os.path.join(work, "tric500.gnx"), "triclinic cell of 511.5 A^3, P -1, lines from cctbx",
              TRIC_CELL, TRIC_GROUP, "0 0 0 0 0 1")
    for name in ("garnet.gnx", "fap.gnx", "lamno3.gnx", "fap_cth.gnx", "ortho1500.gnx",
                 "mono700.gnx", "tric500.gnx"):
        t = timed(program, work, name, 1 if name.startswith(("mono", "tric")) else 5)
        best = best_solution(os.path.join(work, name[:-4] + ".ucp"))
        print("%-14s %8.3f s  best: %s" % (name, t, " ".join(best) if best else "none"))
    if "--synthetic" in sys.argv:
        import make_synthetic  # noqa: F401  (the set is made by its command line)
        directory = os.path.join(work, "synthetic")
        subprocess.run([sys.executable, os.path.join(here, "synthetic", "make_synthetic.py"),
                        directory, "100", "2024"], check=True)
        start = time.perf_counter()
        subprocess.run([sys.executable, os.path.join(here, "synthetic", "rate.py"), program,
                        directory], check=True)
        print("synthetic set: %.1f s in all" % (time.perf_counter() - start))
    if "--low" in sys.argv:
        for kind, seed in (("plain", 2026), ("foreign", 2027)):
            directory = os.path.join(work, "low_" + kind)
            subprocess.run([sys.executable, os.path.join(here, "synthetic", "make_synthetic.py"),
                            directory, "100", str(seed), "low", kind], check=True)
            rows = open(os.path.join(directory, "truth.txt")).read().splitlines()
            triclinic = [r for r in rows if r.startswith("triclinic")][:50]
            with open(os.path.join(directory, "truth.txt"), "w") as f:
                f.write("\n".join([r for r in rows if r.startswith("monoclinic")] + triclinic) + "\n")
            subprocess.run([sys.executable, os.path.join(here, "synthetic", "rate.py"), program,
                            directory, "120"], check=True)
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
