# Reference numbers of the single-crystal geometry tests, from cctbx (Debian python3-cctbx):
# d-spacings of a triclinic cell (unit_cell.d) and the direct and reciprocal cells of UB
# matrices, derived from the metric UB^T UB. Run once with /usr/bin/python3; it writes
# sxtal_reference_values.h beside itself. The inputs are written with the digits the test
# reads, so both sides start from the same numbers.
import os
import random

from cctbx import uctbx
from scitbx import matrix

random.seed(20261228)
out = []
out.append("// Written by make_sxtal_reference.py from cctbx; do not edit by hand.")
out.append("#pragma once")
out.append("")
out.append("namespace sxtal_reference {")
out.append("")

cell = (5.4321, 7.1234, 9.8765, 78.5, 101.25, 115.75)
uc = uctbx.unit_cell(cell)
out.append("inline constexpr float Triclinic_Cell[6] = {%s};" % ", ".join("%.4ff" % v for v in cell))
out.append("struct D_Case { float h, k, l, d; };")
out.append("inline constexpr D_Case D_Cases[] = {")
for hkl in [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (1, -1, 0), (0, 1, 1), (1, 0, -1),
            (2, 3, -1), (-3, 1, 4), (4, -2, 3)]:
    out.append("    {%d, %d, %d, %.7ff}," % (hkl + (uc.d(hkl),)))
out.append("};")
out.append("")

out.append("struct UB_Case { float ub[3][3]; float direct[6]; float reciprocal[6]; };")
out.append("inline constexpr UB_Case UB_Cases[] = {")
for n in range(4):
    # U B of an oblique cell turned by a random rotation, rounded to the digits written.
    lengths = [random.uniform(3.0, 15.0) for _ in range(3)]
    angles = [random.uniform(65.0, 115.0) for _ in range(3)]
    b = matrix.sqr(uctbx.unit_cell(lengths + angles).reciprocal().orthogonalization_matrix())
    q = matrix.col([random.gauss(0.0, 1.0) for _ in range(4)]).normalize()
    u = matrix.col(q).unit_quaternion_as_r3_rotation_matrix()
    ub = u * b
    rows = [[round(ub[3 * i + j], 6) for j in range(3)] for i in range(3)]
    ub = matrix.sqr([x for r in rows for x in r])
    g_star = ub.transpose() * ub
    rec = uctbx.unit_cell(metrical_matrix=(g_star[0], g_star[4], g_star[8], g_star[1],
                                           g_star[2], g_star[5]))
    direct = rec.reciprocal()
    text = "{{" + "}, {".join(", ".join("%.6ff" % x for x in r) for r in rows) + "}}"
    out.append("    {%s," % text)
    out.append("     {%s}," % ", ".join("%.6ff" % v for v in direct.parameters()))
    out.append("     {%s}}," % ", ".join("%.8ff" % v for v in rec.parameters()))
out.append("};")
out.append("")
out.append("}  // namespace sxtal_reference")

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "sxtal_reference_values.h"), "w") as f:
    f.write("\n".join(out) + "\n")
