# Reads a CIF report with gemmi (and with cctbx's strict reader and spglib where present) and
# prints what the test compares, one fact a line:
#   blocks <name> ...
#   ops <block> <1 when the operator loop is the group of the Hermann-Mauguin symbol>
#   spglib <block> <space-group number found on the structure expanded from the CIF>
#   site <block> <label> <x> <y> <z> <occupancy> <U_iso> <orbit size>
#   iotbx <1 when iotbx.cif reads the file in strict mode>
import sys

import gemmi

path, out_path = sys.argv[1], sys.argv[2]
out = open(out_path, "w")
doc = gemmi.cif.read_file(path)
print("blocks", *[b.name for b in doc], file=out)


def number(text):
    return float(text.split("(")[0])


def same(p, q):
    return all(min(abs(a - b) % 1.0, 1.0 - abs(a - b) % 1.0) < 1e-4 for a, b in zip(p, q))


def ops_of_symbol(hm):
    try:
        from cctbx import sgtbx
        group = sgtbx.space_group_info(hm).group()
        return {sgtbx.rt_mx(op.as_xyz()).mod_positive().as_xyz() for op in group}, sgtbx
    except ImportError:
        group = gemmi.find_spacegroup_by_name(hm)
        return {op.wrap().triplet() for op in group.operations()}, None


for block in doc:
    if block.name == "global":
        continue
    hm = block.find_value("_symmetry_space_group_name_H-M").strip("'")
    reference, sgtbx = ops_of_symbol(hm)
    given = [gemmi.cif.as_string(v) for v in block.find_loop("_symmetry_equiv_pos_as_xyz")]
    if sgtbx is not None:
        written = {sgtbx.rt_mx(t).mod_positive().as_xyz() for t in given}
    else:
        written = {gemmi.Op(t).wrap().triplet() for t in given}
    print("ops", block.name, int(written == reference and len(given) == len(reference)), file=out)
    cell = [number(block.find_value("_cell_" + k)) for k in
            ("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma")]
    uc = gemmi.UnitCell(*cell)
    table = block.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z",
                                        "U_iso_or_equiv", "occupancy", "type_symbol"])
    group_ops = [gemmi.Op(t) for t in given]
    lattice, positions, kinds = [], [], []
    for row in table:
        xyz = [number(row[i]) for i in (1, 2, 3)]
        images = []
        for op in group_ops:
            p = [v % 1.0 for v in op.apply_to_xyz(xyz)]
            if not any(same(p, q) for q in images):
                images.append(p)
        print("site", block.name, row[0], *xyz, number(row[5]),
              number(row[4]) if row[4] not in (".", "?") else 0.0, len(images), file=out)
        # The atoms of a mixed site count once for the symmetry search.
        if any(same(p, images[0]) for p in positions):
            continue
        positions.extend(images)
        kinds.extend([len(lattice)] * len(images))
        lattice.append(row[0])
    try:
        import spglib
        lat = [[uc.orthogonalize(gemmi.Fractional(*v)).x, uc.orthogonalize(gemmi.Fractional(*v)).y,
                uc.orthogonalize(gemmi.Fractional(*v)).z] for v in ((1, 0, 0), (0, 1, 0), (0, 0, 1))]
        data = spglib.get_symmetry_dataset((lat, positions, kinds), symprec=1e-3)
        print("spglib", block.name, data.number if hasattr(data, "number") else data["number"],
              file=out)
    except ImportError:
        pass

try:
    import iotbx.cif
    iotbx.cif.reader(file_path=path, strict=True)
    print("iotbx 1", file=out)
except ImportError:
    pass
except Exception as e:  # a parse error is the finding
    print("iotbx 0", str(e).replace("\n", " "), file=out)
out.close()
