#!/usr/bin/python3
"""Reference distances and bond-valence sums of the bond-valence run test
(bond_valence_run_test.cpp): rutile, TiO2.

Run once with the Debian Python (cctbx): /usr/bin/python3 make_bond_valence_reference.py
It prints, for each atom of the asymmetric unit, the distances to its neighbours within dmax
from cctbx's pair search, and the bond-valence sum over them with R0 and B of the suite's copy
of the published table (bond_valence.tsv): the sum of exp((R0 - d) / B) over the neighbours of
opposite charge.
"""
import math
import os
import sys

from cctbx import crystal, xray
from cctbx.array_family import flex

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "..", "..", "..", "..", "shared", "data", "bond_valence.tsv")
if len(sys.argv) > 1:
    TABLE = sys.argv[1]
elif not os.path.exists(TABLE):
    TABLE = "/work/shared/data/bond_valence.tsv"

CELL = (4.5937, 4.5937, 2.9587, 90, 90, 90)
GROUP = "P 42/m n m"
DMAX = 2.6
ATOMS = [("Ti1", "TI+4", +4, (0.0, 0.0, 0.0)), ("O1", "O-2", -2, (0.3048, 0.3048, 0.0))]


def table_row(key):
    with open(TABLE) as f:
        head = f.readline().rstrip("\n").split("\t")
        for line in f:
            row = dict(zip(head, line.rstrip("\n").split("\t")))
            if row["key"] == key:
                return row
    raise KeyError(key)


symmetry = crystal.symmetry(unit_cell=CELL, space_group_symbol=GROUP)
scatterers = flex.xray_scatterer([xray.scatterer(label, site) for label, _, _, site in ATOMS])
structure = xray.structure(crystal_symmetry=symmetry, scatterers=scatterers)
asu = structure.asu_mappings(buffer_thickness=DMAX)
table = structure.pair_asu_table(distance_cutoff=DMAX)
distances = {label: [] for label, _, _, _ in ATOMS}
sites = structure.sites_frac()
uc = structure.unit_cell()
for i, asu_dict in enumerate(table.table()):
    rt_mx_i_inv = asu.get_rt_mx(i, 0).inverse()
    for j, j_sym_groups in asu_dict.items():
        for j_sym_group in j_sym_groups:
            for j_sym in j_sym_group:
                rt_mx_ji = rt_mx_i_inv.multiply(asu.get_rt_mx(j, j_sym))
                d = uc.distance(sites[i], rt_mx_ji * sites[j])
                distances[ATOMS[i][0]].append((d, ATOMS[j][0]))

r0 = float(table_row("TI+4")["d0_O-2"])
b0 = float(table_row("TI+4")["b0_O-2"])
for label, key, charge, _ in ATOMS:
    ds = sorted(distances[label])
    total = sum(math.exp((r0 - d) / b0) for d, other in ds if (charge > 0) != (other == "Ti1"))
    print("atom %s bvs %.6f" % (label, total))
    for d, other in ds:
        print("  %s %.6f" % (other, d))
