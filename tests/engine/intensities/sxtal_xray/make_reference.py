"""X-ray F^2 of the P 21 21 21 model of sxray.zid, Friedel pairs apart, made with cctbx.

The engine's own scattering data for Cu K-alpha1 (its listing of sxray.zid) are given to cctbx:
the Gaussian coefficients a1 b1 .. a4 b4 c of Fe and O, and f', f'' (Fe -1.1790, 3.2040;
O 0.0470, 0.0320). Fe carries the betas of exp(-(b11 h^2 + .. + 2 b12 hk + ..)), turned into
U* = beta / (2 pi^2); the O atoms Biso, U = B / (8 pi^2). Writes sxray.int: every reflection h
and its Friedel mate -h with sin(theta)/lambda up to 0.5 A^-1, F^2 as observation, sigma
0.01 F^2 + 0.1. Run with /usr/bin/python3 from this folder.
"""
import math

from cctbx import adptbx, crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

symmetry = crystal.symmetry(unit_cell=(5.1, 6.2, 7.3, 90, 90, 90), space_group_symbol="P 21 21 21")
betas = (0.006, 0.004, 0.003, 0.001, -0.0005, 0.0008)  # b11 b22 b33 b12 b13 b23
u_star = tuple(b / (2 * math.pi ** 2) for b in betas)
fe = xray.scatterer(label="Fe1", scattering_type="Fe", site=(0.12, 0.23, 0.34), fp=-1.1790,
                    fdp=3.2040)
fe.u_star = u_star
fe.flags.set_use_u_iso(False)
fe.flags.set_use_u_aniso(True)
scatterers = [fe]
for label, site, b in (("O1", (0.41, 0.05, 0.77), 0.8), ("O2", (0.71, 0.38, 0.15), 0.7)):
    scatterers.append(xray.scatterer(label=label, scattering_type="O", site=site,
                                     u=b / (8 * math.pi ** 2), fp=0.0470, fdp=0.0320))
structure = xray.structure(crystal_symmetry=symmetry, scatterers=flex.xray_scatterer(scatterers))
structure.scattering_type_registry(custom_dict={
    "Fe": xray_scattering.gaussian([11.7695, 7.3573, 3.5222, 2.3045],
                                   [4.7611, 0.3072, 15.3535, 76.8805], 1.0369),
    "O": xray_scattering.gaussian([3.0485, 2.2868, 1.5463, 0.8670],
                                  [13.2771, 5.7011, 0.3239, 32.9089], 0.2508)})
indices = miller.build_set(symmetry, anomalous_flag=True, d_min=1.0)
f2 = indices.structure_factors_from_scatterers(structure, algorithm="direct").f_calc().norm()
with open("sxray.int", "w") as out:
    out.write("X-ray F^2 of the anomalous test model (cctbx), Friedel pairs apart\n")
    out.write("(3i4,2f13.4,i3,3f8.4)\n")
    out.write("  1.5406   0   0\n")
    for (h, k, l), v in zip(f2.indices(), f2.data()):
        out.write("%4d%4d%4d%13.4f%13.4f%3d\n" % (h, k, l, v, 0.01 * v + 0.1, 1))
