# Reference values for stochar's tests, made once with cctbx and numpy:
#   /usr/bin/python3 make_fixtures.py > fixtures.h
# A monoclinic structure of our own making from the fluoroapatite atoms (Ca, P, F, O of
# data/powder/fap-lab-xray/structure.txt moved to general positions of P 21/c, cell lengths
# from its a and c): neutron structure-factor moduli of the true structure (the observations,
# scaled by 3) and of a displaced one (what the job starts from); numpy distances, angles and
# a torsion of the displaced structure.
import numpy as np
from cctbx import crystal, xray, miller
from cctbx.array_family import flex

cell = (9.3717, 6.8859, 9.3717, 90.0, 104.3, 90.0)
group = "P 1 21/c 1"
true_atoms = [
    ("Ca1", "Ca", (0.2420, 0.2010, 0.9926), 0.48),
    ("P1", "P", (0.3974, 0.3677, 0.2800), 0.31),
    ("F1", "F", (0.0700, 0.1200, 0.2500), 1.09),
    ("O1", "O", (0.3251, 0.4848, 0.1350), 0.39),
    ("O2", "O", (0.5915, 0.4700, 0.2640), 0.52),
]
# Job start: P1 and O1 displaced.
shift = {"P1": (0.021, -0.013, 0.017), "O1": (-0.015, 0.024, -0.011)}
job_atoms = [(l, e, tuple(np.add(x, shift.get(l, (0, 0, 0)))), b) for l, e, x, b in true_atoms]

sym = crystal.symmetry(unit_cell=cell, space_group_symbol=group)

def structure(atoms):
    xs = xray.structure(crystal_symmetry=sym)
    for l, e, x, b in atoms:
        xs.add_scatterer(xray.scatterer(label=l, site=x, b=b, occupancy=1.0, scattering_type=e))
    xs.scattering_type_registry(table="neutron")
    return xs

ms = miller.build_set(sym, anomalous_flag=False, d_min=1.6)
ms = ms.select(ms.d_spacings().data() > 1.6)
f_true = structure(true_atoms).structure_factors(d_min=1.6, algorithm="direct").f_calc()
f_job = structure(job_atoms).structure_factors(d_min=1.6, algorithm="direct").f_calc()
f_job = f_job.common_set(f_true)
f_true = f_true.common_set(f_job)
hkl = list(f_true.indices())
ft = np.abs(np.array(f_true.data()))
fj = np.abs(np.array(f_job.data()))
keep = ft > 0.05  # observed reflections only, as a measurement would give

uc = sym.unit_cell()
def cart(x):
    return np.array(uc.orthogonalize(tuple(x)))
pos = {l: np.array(x) for l, e, x, b in job_atoms}
d_p_o1 = np.linalg.norm(cart(pos["P1"]) - cart(pos["O1"]))
d_p_o2 = np.linalg.norm(cart(pos["P1"]) - cart(pos["O2"]))
# O2 image under -x+1, -y+1, -z: "_2" is operator 2 of the group? use translation only: O2_1.556
o2_shift = pos["O2"] + np.array([0.0, 0.0, 1.0])
d_p_o2t = np.linalg.norm(cart(pos["P1"]) - cart(o2_shift))
def angle(a, b, c):
    u, v = cart(a) - cart(b), cart(c) - cart(b)
    return np.degrees(np.arccos(np.dot(u, v) / np.linalg.norm(u) / np.linalg.norm(v)))
ang = angle(pos["O1"], pos["P1"], pos["O2"])
def dihedral(p1, p2, p3, p4):
    b0, b1, b2 = p1 - p2, p3 - p2, p4 - p3
    b1n = b1 / np.linalg.norm(b1)
    v = b0 - np.dot(b0, b1n) * b1n
    w = b2 - np.dot(b2, b1n) * b1n
    return np.degrees(np.arctan2(np.dot(np.cross(b1n, v), w), np.dot(v, w)))
tor = dihedral(cart(pos["F1"]), cart(pos["O1"]), cart(pos["P1"]), cart(pos["O2"]))

print("// Made by make_fixtures.py (cctbx neutron structure factors, numpy geometry).")
print("#pragma once")
print("namespace stochar_fixture {")
print("struct Ref { int h, k, l; float f_true, f_job; };")
print("inline constexpr Ref Reflections[] = {")
for (h, k, l), a, b, kp in zip(hkl, ft, fj, keep):
    if kp:
        print(f"    {{{h}, {k}, {l}, {a:.6f}f, {b:.6f}f}},")
print("};")
for l, e, x, b in true_atoms:
    print(f'inline constexpr double True_{l}[3] = {{{x[0]}, {x[1]}, {x[2]}}};')
print(f"inline constexpr double D_P1_O1 = {d_p_o1:.7f};")
print(f"inline constexpr double D_P1_O2 = {d_p_o2:.7f};")
print(f"inline constexpr double D_P1_O2_c = {d_p_o2t:.7f};")
print(f"inline constexpr double A_O1_P1_O2 = {ang:.6f};")
print(f"inline constexpr double T_F1_O1_P1_O2 = {tor:.6f};")
print("}  // namespace stochar_fixture")
