# Reads a SHELX instruction file with cctbx and prints the symmetry and the atoms, one line each:
#   symmetry <a> <b> <c> <alpha> <beta> <gamma> <space-group number> <operators in the cell>
#   atom <label> <x> <y> <z> <occupancy> <U_iso>
import sys

from cctbx import xray

xs = xray.structure.from_shelx(file=open(sys.argv[1]))
out = open(sys.argv[2], "w")
print("symmetry", *xs.unit_cell().parameters(), xs.space_group_info().type().number(),
      xs.space_group().order_z(), file=out)
for sc in xs.scatterers():
    print("atom", sc.label, *sc.site, sc.occupancy, sc.u_iso, file=out)
out.close()
