"""F^2 of the three-atom P 21 21 21 neutron model of sxtal.zid, made with cctbx.

The engine's own scattering lengths (Fe 0.9450, O 0.5803, 10^-12 cm) are given to cctbx as
constant form factors; B is turned into U = B / (8 pi^2). Writes sxtal.int: the F^2 of every
independent reflection with sin(theta)/lambda up to 0.45 A^-1, times the scale 2.5, with sigma
= 0.03 F^2 + 0.2. Run with /usr/bin/python3 from this folder.
"""
import math

from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

SCALE = 2.5
symmetry = crystal.symmetry(unit_cell=(5.1, 6.2, 7.3, 90, 90, 90), space_group_symbol="P 21 21 21")
sites = [("Fe1", "Fe", (0.12, 0.23, 0.34), 0.5), ("O1", "O", (0.41, 0.05, 0.77), 0.8),
         ("O2", "O", (0.71, 0.38, 0.15), 0.7)]
scatterers = [xray.scatterer(label=l, scattering_type=t, site=x, u=b / (8 * math.pi ** 2))
              for l, t, x, b in sites]
structure = xray.structure(crystal_symmetry=symmetry, scatterers=flex.xray_scatterer(scatterers))
structure.scattering_type_registry(custom_dict={
    "Fe": xray_scattering.gaussian(0.9450), "O": xray_scattering.gaussian(0.5803)})
indices = miller.build_set(symmetry, anomalous_flag=False, d_min=1 / (2 * 0.45))
f2 = indices.structure_factors_from_scatterers(structure, algorithm="direct").f_calc().norm()
with open("sxtal.int", "w") as out:
    out.write("F^2 of the three-atom test model (cctbx), scale 2.5\n")
    out.write("(3i4,2f13.4,i3,3f8.4)\n")
    out.write("  0.8400   0   0\n")
    for (h, k, l), v in zip(f2.indices(), f2.data()):
        y = SCALE * v
        out.write("%4d%4d%4d%13.4f%13.4f%3d\n" % (h, k, l, y, 0.03 * y + 0.2, 1))
