#!/usr/bin/python3
"""Writes silicon_origin_1.cif and anatase_origin_1.cif: diamond-type silicon (F d -3 m) and
anatase (I 41/a m d) in origin choice 1, as crystallographic databases write them, with both a
symbol that names no origin choice and the operators of origin choice 1.

The operators are the published general positions of origin choice 2 (tests/symmetry/
general_positions.txt) moved to origin choice 1: x1 = x2 + p gives t1 = t2 + (I - R) p, with
p = (1/8, 1/8, 1/8) for F d -3 m and p = (0, -1/4, 1/8) for I 41/a m d, which put the centre of
symmetry of origin choice 2, at its origin, where choice 1 has it: (1/8, 1/8, 1/8) and
(0, -1/4, 1/8) (2p is the inversion's translation). The atoms are moved the same way: Si 8a
(1/8, 1/8, 1/8) to (1/4, 1/4, 1/4), of the 8a orbit that the file writes as (0, 0, 0); Ti 4a
(0, 3/4, 1/8) to (0, 1/2, 1/4), of the orbit written (0, 0, 0); O 8e (0, 1/4, 0.0816) to
(0, 0, 0.2066).
Run once, by hand, from this directory.
"""
from fractions import Fraction as F


def parse(text):
    rows = []
    for comp in text.split(","):
        r = [0, 0, 0]
        t = F(0)
        i = 0
        sign = 1
        while i < len(comp):
            c = comp[i]
            if c in "+-":
                sign = 1 if c == "+" else -1
                i += 1
            elif c in "xyz":
                r["xyz".index(c)] = sign
                sign = 1
                i += 1
            else:
                j = i
                while j < len(comp) and comp[j] not in "+-xyz":
                    j += 1
                t += sign * F(comp[i:j])
                sign = 1
                i = j
        rows.append((r, t))
    return rows


def text(rows):
    out = []
    for r, t in rows:
        c = ""
        for j in range(3):
            if r[j]:
                c += ("-" if r[j] < 0 else ("+" if c else "")) + "xyz"[j]
        t = t - (t.numerator // t.denominator)
        if t:
            c += "+%s" % t
        out.append(c)
    return ",".join(out)


def operators(number, p):
    for line in open("../../symmetry/general_positions.txt"):
        if line.startswith("%d|" % number):
            _, centring, positions = line.strip().split("|")
            break
    ops = []
    for c in centring.split(";"):
        cv = [F(x) for x in c.split(",")]
        for pos in positions.split(";"):
            rows = parse(pos)
            moved = []
            for i, (r, t) in enumerate(rows):
                rp = sum(r[j] * p[j] for j in range(3))
                moved.append((r, t + cv[i] + p[i] - rp))
            ops.append(text(moved))
    return ops


si = operators(227, [F(1, 8)] * 3)
ti = operators(141, [F(0), F(-1, 4), F(1, 8)])
assert len(si) == 192 and len(ti) == 32

with open("silicon_origin_1.cif", "w") as f:
    f.write("# Silicon, diamond type, origin choice 1 (written by make_origin_choice_1.py)\n")
    f.write("data_silicon\n_chemical_formula_sum 'Si'\n")
    for k in "abc":
        f.write("_cell_length_%s 5.431\n" % k)
    for k in ("alpha", "beta", "gamma"):
        f.write("_cell_angle_%s 90\n" % k)
    f.write("_symmetry_space_group_name_H-M 'F d -3 m'\n_symmetry_Int_Tables_number 227\n")
    f.write("loop_\n_symmetry_equiv_pos_site_id\n_symmetry_equiv_pos_as_xyz\n")
    for i, op in enumerate(si, 1):
        f.write("%d '%s'\n" % (i, op))
    f.write("loop_\n_atom_type_symbol\n_atom_type_oxidation_number\nSi0+ 0\n")
    f.write("loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_symmetry_multiplicity\n"
            "_atom_site_Wyckoff_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
            "_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n_atom_site_occupancy\n")
    f.write("Si1 Si0+ 8 a 0 0 0 0.46 1\n")

with open("anatase_origin_1.cif", "w") as f:
    f.write("# Anatase, origin choice 1 (written by make_origin_choice_1.py)\n")
    f.write("data_anatase\n_chemical_name_mineral Anatase\n_chemical_formula_sum 'O2 Ti'\n")
    f.write("_cell_length_a 3.785\n_cell_length_b 3.785\n_cell_length_c 9.514\n")
    f.write("_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n")
    f.write("_space_group_IT_number 141\n_space_group_name_H-M_alt 'I 41/a m d'\n")
    # The displacements before the sites they belong to, as some programs write them.
    f.write("loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
            "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
            "_atom_site_aniso_U_23\n")
    f.write("Ti1 0.0060 0.0060 0.0080 0 0 0\nO1 0.0070 0.0050 0.0090 0 0 0\n\n")
    f.write("loop_\n_space_group_symop_operation_xyz\n")
    for op in ti:
        f.write("%s\n" % op)
    f.write("\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
            "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n")
    f.write("Ti1 Ti4+ 0 0 0 1\nO1 O2- 0 0 0.2066 1\n")
