#!/usr/bin/python3
"""Writes site_constraints.txt: for one point of every special Wyckoff position of the keyed
settings in wyckoff_positions.json, the free coordinates and the free anisotropic displacement
parameters as cctbx's site constraints give them.

Run once with the Debian Python that carries cctbx:
    /usr/bin/python3 tests/refcodes/make_site_constraints.py ../shared/data/wyckoff_positions.json

Each line: key | Hall symbol | letter | x y z | k | 3 x k matrix | m | 6 x m matrix, the
matrices row by row. Column j of the first matrix is the change of (x, y, z) per unit of free
parameter j; column j of the second the change of (b11, b22, b33, b12, b13, b23) per unit of
free ADP parameter j (the linear relations of the site on beta, those of cctbx's u_star).
"""
import json
import sys
from pathlib import Path

from cctbx import sgtbx

GENERIC = (0.1123, 0.2457, 0.3791)


def linear_map(all_params, n_free, n_out):
    zero = list(all_params([0.0] * n_free)) if n_free else None
    cols = []
    for j in range(n_free):
        unit = [0.0] * n_free
        unit[j] = 1.0
        v = list(all_params(unit))
        cols.append([v[i] - (zero[i] if zero else 0.0) for i in range(n_out)])
    return [[cols[j][i] for j in range(n_free)] for i in range(n_out)]


def fmt(m):
    return " ".join("%.6g" % v for row in m for v in row)


def main():
    source = Path(sys.argv[1])
    out = Path(__file__).with_name("site_constraints.txt")
    rows = json.loads(source.read_text())["rows"]
    lines = ["# key | hall | letter | x y z | k | position map 3 x k | m | beta map 6 x m",
             "# made by make_site_constraints.py from wyckoff_positions.json with cctbx"]
    for row in rows:
        info = sgtbx.space_group_info(symbol="Hall: " + row["hall_symbol"].strip())
        group = info.group()
        table = info.wyckoff_table()
        cell = info.any_compatible_unit_cell(volume=1000)
        letters = {table.position(i).letter(): i for i in range(table.size())}
        for pos in row["positions"]:
            wp = table.position(letters[pos["cctbx_letter"]])
            point = wp.special_op() * GENERIC
            site = sgtbx.site_symmetry(cell, group, point, min_distance_sym_equiv=0.01,
                                       assert_min_distance_sym_equiv=True)
            exact = site.exact_site()
            sc = site.site_constraints()
            k = sc.n_independent_params()
            pmap = linear_map(sc.all_params, k, 3)
            ac = site.adp_constraints()
            m = ac.n_independent_params()
            amap = linear_map(ac.all_params, m, 6)
            lines.append(" | ".join([
                row["key"], row["hall_symbol"].strip(), pos["letter"],
                " ".join("%.9f" % (c % 1.0) for c in exact),
                str(k), fmt(pmap), str(m), fmt(amap)]))
    out.write_text("\n".join(lines) + "\n")
    print("%d positions written to %s" % (len(lines) - 2, out))


if __name__ == "__main__":
    main()
