# Reference bond-valence cost of rutile for stochar's tests, made once with cctbx and numpy:
#   /usr/bin/python3 make_bv_fixture.py > bv_fixture.h
# Neighbours of each atom within 3.0 A (images under the group and the lattice), the bond
# valence exp((R0 - d)/B) with R0 and B of data/bond_valence.tsv (Ti+4 - O-2), summed per atom;
# the cost is 100 x the multiplicity-weighted mean of |V - |q||.
import csv, itertools, numpy as np
from cctbx import crystal

a, c, x = 4.5937, 2.9587, 0.30476
sym = crystal.symmetry(unit_cell=(a, a, c, 90, 90, 90), space_group_symbol="P 42/m n m")
uc, sg = sym.unit_cell(), sym.space_group()
rows = {r["key"]: r for r in csv.DictReader(open("/work/shared/data/bond_valence.tsv"), delimiter="\t")}
r0, b = float(rows["TI+4"]["d0_O-2"]), float(rows["TI+4"]["b0_O-2"])
sites = {"Ti1": ((0.0, 0.0, 0.0), 4, "cation"), "O1": ((x, x, 0.0), 2, "anion")}
def orbit(p):
    pts = []
    for op in sg.all_ops():
        q = np.array(op * p) % 1.0
        if not any(np.allclose(q, r, atol=1e-6) for r in pts):
            pts.append(q)
    return pts
orbits = {k: orbit(v[0]) for k, v in sites.items()}
mult = {k: len(v) for k, v in orbits.items()}
def vsum(label):
    p = np.array(sites[label][0])
    other = "O1" if label == "Ti1" else "Ti1"
    s = 0.0
    for q in orbits[other]:
        for t in itertools.product(range(-2, 3), repeat=3):
            d = uc.length(tuple(q + np.array(t) - p))
            if d < 3.0:
                s += np.exp((r0 - d) / b)
    return s
v = {k: vsum(k) for k in sites}
cost = 100.0 * sum(mult[k] * abs(v[k] - sites[k][1]) for k in sites) / sum(mult.values())
print("// Made by make_bv_fixture.py (cctbx symmetry, numpy sums, R0 and B of bond_valence.tsv).")
print("#pragma once")
print("namespace stochar_fixture {")
print(f"inline constexpr double Rutile_a = {a}, Rutile_c = {c}, Rutile_x = {x};")
print(f"inline constexpr double Rutile_Bvs_Ti = {v['Ti1']:.6f}, Rutile_Bvs_O = {v['O1']:.6f};")
print(f"inline constexpr double Rutile_Bv_Cost = {cost:.6f};  // multiplicities {mult['Ti1']} and {mult['O1']}")
print("}  // namespace stochar_fixture")
