#!/usr/bin/python3
"""Writes what two independent readers make of the test structures: reference_values.txt for the
reader tests' structures, hand_made_reference.txt for the hand-made files of the field tests
(groups named by their e-glide symbols, an R symbol whose axes suffix fits its cell or not, an
anisotropic SHELX atom on one line, a keyword file's tensors after comment lines, labels with a
blank).

gemmi (Debian python3-gemmi) reads the CIF blocks and cctbx (python3-cctbx) the SHELX files.
Run once, by hand, from this directory; the tests read the text it writes and need neither
package. Lines:
  file <name> <block number>
  cell a b c alpha beta gamma
  ops <count>            followed by <count> lines "op r11 r12 r13 r21 .. r33 t1 t2 t3" (t in [0,1))
  atom <label> x y z occupancy biso b11 b22 b33 b12 b13 b23
The occupancy is the site fraction m/M times the occupancy written for CIF, and cctbx's weight
(occupancy times m/M) for SHELX; biso is 8 pi^2 Uiso (for CIF the U_iso_or_equiv of anisotropic
sites too, for SHELX the equivalent of their tensors; betas are 2 pi^2 U_ij a*_i a*_j). A blank in a label is
written as an underscore.
"""
import math

import gemmi
from cctbx import adptbx, xray

EIGHT_PI2 = 8.0 * math.pi ** 2
out = []


def write_ops(ops):
    out.append("ops %d" % len(ops))
    for rot, tran in ops:
        t = [x - math.floor(x + 1e-9) for x in tran]
        out.append("op " + " ".join("%d" % round(v) for row in rot for v in row) + " " +
                   " ".join("%.6f" % v for v in t))


def orbit_size(ops, site):
    images = []
    for rot, tran in ops:
        p = [sum(rot[i][j] * site[j] for j in range(3)) + tran[i] for i in range(3)]
        p = [v - math.floor(v + 1e-6) for v in p]
        if not any(all(min(abs(a - b), 1 - abs(a - b)) < 1e-4 for a, b in zip(p, q)) for q in images):
            images.append(p)
    return len(images)


def cif_blocks(name):
    doc = gemmi.cif.read(name)
    number = 0
    for block in doc:
        if block.name.lower() == "global":
            continue
        number += 1
        small = gemmi.make_small_structure_from_block(block)
        if small.spacegroup_hm:
            group = gemmi.find_spacegroup_by_name(small.spacegroup_hm)
            gops = list(group.operations())
        else:
            texts = list(block.find_loop("_space_group_symop_operation_xyz"))
            gops = [gemmi.Op(t.strip("'")) for t in texts]
        ops = [([[v / 24.0 for v in row] for row in op.rot], [v / 24.0 for v in op.tran])
               for op in gops]
        c = small.cell
        out.append("file %s %d" % (name, number))
        out.append("cell %.6f %.6f %.6f %.6f %.6f %.6f" % (c.a, c.b, c.c, c.alpha, c.beta, c.gamma))
        write_ops(ops)
        rec = c.reciprocal()
        ar = (rec.a, rec.b, rec.c)
        for site in small.sites:
            f = site.fract
            m = orbit_size(ops, (f.x, f.y, f.z))
            occ = site.occ * m / len(ops)
            betas = [0.0] * 6
            biso = EIGHT_PI2 * site.u_iso
            if site.aniso.nonzero():
                u = site.aniso
                betas = [2 * math.pi ** 2 * x for x in (
                    u.u11 * ar[0] ** 2, u.u22 * ar[1] ** 2, u.u33 * ar[2] ** 2,
                    u.u12 * ar[0] * ar[1], u.u13 * ar[0] * ar[2], u.u23 * ar[1] * ar[2])]
            label = site.label.replace(" ", "_")
            out.append("atom %s %.6f %.6f %.6f %.6f %.6f " % (label, f.x, f.y, f.z, occ, biso) +
                       " ".join("%.8f" % b for b in betas))


def shelx_file(name):
    xs = xray.structure.from_shelx(filename=name, strictly_shelxl=False)
    out.append("file %s 1" % name)
    out.append("cell " + " ".join("%.6f" % v for v in xs.unit_cell().parameters()))
    ops = []
    for op in xs.space_group().all_ops():
        r = op.r().as_double()
        ops.append(([list(r[0:3]), list(r[3:6]), list(r[6:9])], list(op.t().as_double())))
    write_ops(ops)
    for sc in xs.scatterers():
        betas = [0.0] * 6
        biso = EIGHT_PI2 * sc.u_iso
        if sc.flags.use_u_aniso():
            betas = [2 * math.pi ** 2 * x for x in sc.u_star]
            # cctbx orders U* as 11 22 33 12 13 23, as the readers do.
            biso = EIGHT_PI2 * adptbx.u_star_as_u_iso(xs.unit_cell(), sc.u_star)
        out.append("atom %s %.6f %.6f %.6f %.6f %.6f " % (sc.label, *sc.site, sc.weight(), biso) +
                   " ".join("%.8f" % b for b in betas))


def write(name):
    with open(name, "w") as f:
        f.write("\n".join(out) + "\n")
    out.clear()


cif_blocks("two_blocks.cif")
shelx_file("sample.ins")
shelx_file("sample.res")
write("reference_values.txt")
cif_blocks("double_glide.cif")
cif_blocks("corundum_axes_suffix.cif")
shelx_file("one_line_aniso.ins")
cif_blocks("beta_after_comment.cif")
cif_blocks("label_with_blank.cif")
write("hand_made_reference.txt")
