#!/usr/bin/python3
"""Reference structure factors of the garnet model in garnet.zid, from cctbx (Debian
python3-cctbx), for the reflection-file test of refine_garnet_test.cpp.

Usage: /usr/bin/python3 make_reference.py garnet.hkl > reference.txt

Only the indices h k l of the reflection file are read (the reflections the engine lists);
every value is cctbx's. The engine's scattering lengths are in 1e-12 cm, cctbx's in fm, so |F|
is divided by 10. Columns: h k l |F| phase(degrees) F^2.
"""
import math
import sys

from cctbx import crystal, miller, xray
from cctbx.array_family import flex

# The model of garnet.zid: cell, space group and atoms (Occ of the file times 96 / site
# multiplicity is the site occupancy; Biso as given).
a = 12.184017
sym = crystal.symmetry(unit_cell=(a, a, a, 90, 90, 90), space_group_symbol="I a -3 d")
atoms = [
    ("Y1", "Y", (0.125, 0.0, 0.25), 0.52363, 0.25000 * 96 / 24),
    ("Fe2", "Fe", (0.0, 0.0, 0.0), 0.43248, 0.09593 * 96 / 16),
    ("Al3", "Al", (0.0, 0.0, 0.0), 0.43248, 0.07073 * 96 / 16),
    ("Al4", "Al", (0.375, 0.0, 0.25), 0.20679, 0.17527 * 96 / 24),
    ("Fe5", "Fe", (0.375, 0.0, 0.25), 0.20679, 0.07473 * 96 / 24),
    ("O6", "O", (-0.02940, 0.05392, 0.15070), 0.60109, 1.00000 * 96 / 96),
]
scatterers = flex.xray_scatterer(
    [xray.scatterer(label=l, site=s, b=b, occupancy=o, scattering_type=t)
     for l, t, s, b, o in atoms])
structure = xray.structure(crystal_symmetry=sym, scatterers=scatterers)
structure.scattering_type_registry(table="neutron")

indices = flex.miller_index()
with open(sys.argv[1]) as f:
    for line in f:
        parts = line.split()
        if len(parts) == 9 and all(p.lstrip("-").isdigit() for p in parts[:4]):
            indices.append(tuple(int(p) for p in parts[:3]))
ms = miller.set(sym, indices, anomalous_flag=False)
fc = ms.structure_factors_from_scatterers(structure, algorithm="direct").f_calc()
print("# h k l |F| phase(deg) F^2 of garnet.zid by cctbx (neutron lengths, 1e-12 cm)")
for h, v in zip(fc.indices(), fc.data()):
    F = abs(v) / 10.0
    phase = math.degrees(math.atan2(v.imag, v.real)) % 360.0
    if abs(phase - 360.0) < 1e-6:
        phase = 0.0
    print("%4d%4d%4d %14.7f %10.4f %16.7f" % (h[0], h[1], h[2], F, phase, F * F))
