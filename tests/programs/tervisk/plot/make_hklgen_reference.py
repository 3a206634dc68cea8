#!/usr/bin/python3
# Writes hklgen_reference.txt: the unique reflections of silicon (F d -3 m, a = 5.43095 A) that
# lie between 10 and 150 degrees 2theta for a wavelength of 1.5406 A, from cctbx, with their
# d-spacings and 2theta. Run once with the Debian Python: /usr/bin/python3 make_hklgen_reference.py
import math

from cctbx import crystal, miller

A, WAVELENGTH, T1, T2 = 5.43095, 1.5406, 10.0, 150.0
d_max = WAVELENGTH / (2.0 * math.sin(math.radians(T1 / 2.0)))
d_min = WAVELENGTH / (2.0 * math.sin(math.radians(T2 / 2.0)))
symmetry = crystal.symmetry(unit_cell=(A, A, A, 90, 90, 90), space_group_symbol="F d -3 m :2")
indices = miller.build_set(symmetry, anomalous_flag=False, d_min=d_min * 0.999)
indices = indices.select(indices.d_spacings().data() < d_max)
rows = []
for hkl, d in zip(indices.indices(), indices.d_spacings().data()):
    if d_min <= d <= d_max:
        two_theta = 2.0 * math.degrees(math.asin(WAVELENGTH / (2.0 * d)))
        rows.append((d, sorted(abs(i) for i in hkl), two_theta))
rows.sort(key=lambda r: -r[0])
with open("hklgen_reference.txt", "w") as out:
    out.write("# silicon F d -3 m a=%.5f lambda=%.4f 2theta %.1f..%.1f: h k l d 2theta\n"
              % (A, WAVELENGTH, T1, T2))
    for d, hkl, t in rows:
        out.write("%3d %3d %3d %12.7f %12.6f\n" % (hkl[2], hkl[1], hkl[0], d, t))
