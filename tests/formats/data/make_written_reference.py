#!/usr/bin/python3
"""Writes written_reference.txt: what gemmi (Debian python3-gemmi) and numpy make of the files
the writers wrote (written_form0.cif, written_form1.cif, written_form2.cif,
written_structure.pdb, written_grid.vts). Run once, by hand, from this directory, after the
writer test has refreshed those files (MARLINDE_REFRESH_FIXTURES=1); the tests read the text it
writes and need neither package. Lines:
  blocks <file> <number of blocks> <name of the last block>
  cell a b c alpha beta gamma         (form 2, from gemmi's small structure)
  symbol <Hermann-Mauguin symbol>     (form 2)
  ops <number of symmetry operators>  (form 2)
  site <label> x y z occupancy u_iso u11 u22 u33 u12 u13 u23   (form 2; U from gemmi)
  cryst1 a b c alpha beta gamma / pdb_symbol <symbol>           (PDB)
  pdb_atom <element> f1 f2 f3         (SCALE matrix of the file times gemmi's position)
  vts <point bytes> <value bytes> X Y Z value                   (point and value 17 from 0)
"""
import re
import struct

import gemmi
import numpy as np

out = []
for name in ("written_form0.cif", "written_form1.cif", "written_form2.cif"):
    doc = gemmi.cif.read(name)
    out.append("blocks %s %d %s" % (name, len(doc), doc[len(doc) - 1].name))

block = gemmi.cif.read("written_form2.cif").sole_block()
small = gemmi.make_small_structure_from_block(block)
c = small.cell
out.append("cell %.6f %.6f %.6f %.6f %.6f %.6f" % (c.a, c.b, c.c, c.alpha, c.beta, c.gamma))
out.append("symbol %s" % block.find_value("_symmetry_space_group_name_H-M").strip("'"))
out.append("ops %d" % len(block.find_loop("_symmetry_equiv_pos_as_xyz")))
for site in small.sites:
    a = site.aniso
    out.append("site %s %.6f %.6f %.6f %.6f %.6f %.7f %.7f %.7f %.7f %.7f %.7f" % (
        site.label, site.fract.x, site.fract.y, site.fract.z, site.occ, site.u_iso,
        a.u11, a.u22, a.u33, a.u12, a.u13, a.u23))

st = gemmi.read_structure("written_structure.pdb")
c = st.cell
out.append("cryst1 %.4f %.4f %.4f %.3f %.3f %.3f" % (c.a, c.b, c.c, c.alpha, c.beta, c.gamma))
out.append("pdb_symbol %s" % st.spacegroup_hm)
scale = np.array([[float(v) for v in line[10:40].split()]
                  for line in open("written_structure.pdb") if line.startswith("SCALE")])
for model in st:
    for chain in model:
        for residue in chain:
            for atom in residue:
                f = scale @ np.array([atom.pos.x, atom.pos.y, atom.pos.z])
                out.append("pdb_atom %s %.6f %.6f %.6f" % (atom.element.name, f[0], f[1], f[2]))
    break

raw = open("written_grid.vts", "rb").read()
start = raw.index(b'<AppendedData encoding="raw">\n_') + len(b'<AppendedData encoding="raw">\n_')
offsets = [int(v) for v in re.findall(rb'offset="(\d+)"', raw)]
(point_bytes,) = struct.unpack_from("<i", raw, start + offsets[0])
points = np.frombuffer(raw, "<f4", point_bytes // 4, start + offsets[0] + 4).reshape(-1, 3)
(value_bytes,) = struct.unpack_from("<i", raw, start + offsets[1])
values = np.frombuffer(raw, "<f4", value_bytes // 4, start + offsets[1] + 4)
out.append("vts %d %d %.6f %.6f %.6f %.6f" % (point_bytes, value_bytes, points[17][0],
                                               points[17][1], points[17][2], values[17]))

with open("written_reference.txt", "w") as f:
    f.write("\n".join(out) + "\n")
