"""Three Laue sets of the three-atom P 21 21 21 neutron model of laue.zid, made with cctbx.

The F^2 of the model come from cctbx (the engine's scattering lengths, Fe 0.9450 and O 0.5803
10^-12 cm, as constant form factors; U = B / (8 pi^2)); the corrections of each observation
are written out here from their formulas, independently of the engine:

  I = scale(set) * Lp * y * Flux * Eff * F^2
  Lp   = 4 (d / lambda)^2                         (Laue base factor, 1 / sin^2 theta)
  y    = (1 + C E)^(-1/2), E = 0.001 F^2 lambda^3 / sin 2theta   (isotropic extinction C)
  Flux = exp(-c1 (x - x0)), x = 2 (lambda - (lmin + lmax) / 2) / (lmax - lmin), x0 for lnorm
  Eff  = 1 / cos(beta)

Set scales 1, 2 and 0.5, C = 0.05, c1 = 0.4, lambda from 0.8 to 3.2 A, norm 1.5 A. Set 1 holds
every independent reflection up to sin(theta)/lambda 0.45, set 2 every second one given as its
equivalent (h, -k, l), set 3 every third one as its Friedel mate (-h, -k, -l). sigma = 0.03 I +
0.2. Writes set1.dat, set2.dat, set3.dat and unique_f2.dat (h k l F^2 of every independent
reflection). Run with /usr/bin/python3 from this folder.
"""
import math
import random

from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

SCALES = (1.0, 2.0, 0.5)
C_EXT, C1 = 0.05, 0.4
LMIN, LMAX, LNORM = 0.8, 3.2, 1.5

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
cell = symmetry.unit_cell()


def chebyshev_x(lam):
    return 2 * (lam - 0.5 * (LMIN + LMAX)) / (LMAX - LMIN)


rng = random.Random(47)
sets = [[], [], []]
with open("unique_f2.dat", "w") as out:
    for n, ((h, k, l), F2) in enumerate(zip(f2.indices(), f2.data())):
        out.write("%4d%4d%4d %.6f\n" % (h, k, l, F2))
        d = cell.d((h, k, l))
        s = 0.5 / d
        for set_no, hkl in ((0, (h, k, l)), (1, (h, -k, l)), (2, (-h, -k, -l))):
            if set_no == 1 and n % 2:
                continue
            if set_no == 2 and n % 3:
                continue
            lam = rng.uniform(LMIN + 0.05, min(LMAX - 0.1, 0.9 / s))
            beta = rng.uniform(0.0, 60.0)
            st = s * lam
            s2t = math.sin(2 * math.asin(st))
            E = 0.001 * F2 * lam ** 3 / s2t
            y = 1 / math.sqrt(1 + C_EXT * E)
            lp = 4 * (d / lam) ** 2
            flux = math.exp(-C1 * (chebyshev_x(lam) - chebyshev_x(LNORM)))
            eff = 1 / math.cos(math.radians(beta))
            I = SCALES[set_no] * lp * y * flux * eff * F2
            sets[set_no].append((hkl, I, 0.03 * I + 0.2, d, beta, lam))
for set_no, obs in enumerate(sets):
    with open("set%d.dat" % (set_no + 1), "w") as out:
        out.write("Laue set %d of the three-atom model (cctbx), scale %g\n" %
                  (set_no + 1, SCALES[set_no]))
        for (h, k, l), I, sig, d, beta, lam in obs:
            out.write("%4d%4d%4d %14.6f %12.6f  0.0 %10.6f  0.0 %9.4f %9.6f  0.0  0.0\n" %
                      (h, k, l, I, sig, d, beta, lam))
