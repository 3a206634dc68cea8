# Reads a CIF block with gemmi and checks its geometry loops: every label is an atom-site label
# of the block, and the loops hold the given numbers of bonds and angles.
# Usage: check_geometry_cif.py file.cif bonds angles; exits 0 when all holds.
import sys

import gemmi

block = gemmi.cif.read_file(sys.argv[1]).sole_block()
sites = set(block.find_loop("_atom_site_label"))
bonds = [block.find_loop("_geom_bond_atom_site_label_" + k) for k in "12"]
angles = [block.find_loop("_geom_angle_atom_site_label_" + k) for k in "123"]
ok = len(bonds[0]) == int(sys.argv[2]) and len(angles[0]) == int(sys.argv[3])
for column in bonds + angles:
    for label in column:
        if label not in sites:
            print("not an atom site:", label)
            ok = False
if len(block.find_values("_geom_bond_distance")) != len(bonds[0]):
    ok = False
sys.exit(0 if ok else 1)
