#!/usr/bin/python3
# Writes reference.txt, the values the calcora tests compare with: space groups, reflections
# and their equivalents from cctbx, geometry in a triclinic cell from numpy with the metric
# tensors. Run once with the Debian Python (cctbx, numpy): /usr/bin/python3 make_reference.py
import math
from fractions import Fraction

import numpy as np
from cctbx import crystal, miller, sgtbx

# (answer typed into calcora, the same group for cctbx)
GROUPS = [
    ("1", "P 1"), ("P -1", "P -1"),
    ("P 21/c", "P 1 21/c 1"), ("C 2/c", "C 1 2/c 1"), ("P 21/n", "P 1 21/n 1"),
    ("C 2/c 1 1", "C 2/c 1 1"), ("P 21/n 1 1", "P 21/n 1 1"), ("15", "C 1 2/c 1"),
    ("P 21 21 21", "P 21 21 21"), ("P n m a", "P n m a"), ("C m c m", "C m c m"),
    ("I b a m", "I b a m"), ("P b n m", "P b n m"), ("F d d d:1", "F d d d :1"),
    ("A b m 2", "A b m 2"),
    ("P 4/m m m", "P 4/m m m"), ("I 41/a", "I 41/a :2"), ("P 4/n", "P 4/n :2"),
    ("P -4 21 m", "P -4 21 m"), ("P -4 m 2", "P -4 m 2"), ("I 41/a m d", "I 41/a m d :2"),
    ("R -3 c", "R -3 c :H"), ("R 3:R", "R 3 :R"), ("P 3 1 2", "P 3 1 2"),
    ("P 31 2 1", "P 31 2 1"), ("P -3 1 m", "P -3 1 m"),
    ("P 63/m m c", "P 63/m m c"), ("P 6 2 2", "P 6 2 2"), ("P -6 2 m", "P -6 2 m"),
    ("P 61", "P 61"),
    ("F d -3 m", "F d -3 m :2"), ("I a -3 d", "I a -3 d"), ("P m -3", "P m -3"),
    ("F m -3 m", "F m -3 m"), ("P 21 3", "P 21 3"), ("I -4 3 d", "I -4 3 d"),
    ("227", "F d -3 m :1"),
]

# Reflections asked of every group: absences, multiplicities, equivalents with a phase.
HKLS = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (1, 0, 1), (0, 1, 1), (1, 1, 1),
        (2, 0, 0), (0, 2, 0), (0, 0, 2), (0, 0, 3), (0, 0, 4), (0, 0, 6), (2, 1, 0),
        (1, 2, 3), (-1, 2, 3), (2, -1, 4), (3, 3, 0), (2, 2, 2), (4, 0, 0), (1, 3, 5), (0, 3, 1)]
PHASE = 37.5

# The cell and limits of the unique-reflection list, per crystal family.
CELLS = {
    "triclinic": (5.1, 6.2, 7.3, 81.0, 95.0, 101.0),
    "monoclinic": (5.1, 6.2, 7.3, 90.0, 103.0, 90.0),
    "orthorhombic": (5.1, 6.2, 7.3, 90.0, 90.0, 90.0),
    "tetragonal": (5.1, 5.1, 7.3, 90.0, 90.0, 90.0),
    "trigonal": (5.1, 5.1, 7.3, 90.0, 90.0, 120.0),
    "hexagonal": (5.1, 5.1, 7.3, 90.0, 90.0, 120.0),
    "cubic": (6.3, 6.3, 6.3, 90.0, 90.0, 90.0),
}
S_LIMITS = (0.12, 0.45)


def monoclinic_cell(sg_info):
    # The unique axis of the setting carries the oblique angle.
    p = sg_info.group().build_derived_point_group()
    for op in p.all_ops():
        r = np.array(op.r().as_double()).reshape(3, 3)
        if abs(np.trace(r) + 1) < 1e-6 and round(np.linalg.det(r)) == 1:
            axis = [i for i in range(3) if abs(r[i, i] - 1) < 1e-6][0]
            angles = [90.0, 90.0, 90.0]
            angles[axis] = 103.0
            return (5.1, 6.2, 7.3, *angles)
    raise RuntimeError("no twofold axis")


def rhombohedral_cell(sg_info):
    return (5.7, 5.7, 5.7, 77.0, 77.0, 77.0)


def frac(x):
    f = Fraction(x).limit_denominator(24)
    return f"{f.numerator}/{f.denominator}"


def main():
    out = []
    for answer, symbol in GROUPS:
        info = sgtbx.space_group_info(symbol)
        sg = info.group()
        system = sg.crystal_system().lower()
        if system == "monoclinic":
            cell = monoclinic_cell(info)
        elif symbol.endswith(":R"):
            cell = rhombohedral_cell(info)
        else:
            cell = CELLS[system]
        out.append(f"GROUP {answer}")
        out.append(f"NUMBER {info.type().number()}")
        out.append(f"HALL {sgtbx.space_group_symbols(symbol).hall().strip()}")
        out.append(f"LAUE {sg.laue_group_type()}")
        out.append(f"POINT {sg.point_group_type()}")
        out.append(f"CENTRIC {int(sg.is_centric())}")
        ops = [op.as_xyz() for op in sg.all_ops()]
        out.append(f"OPS {len(ops)}")
        out.extend(ops)
        for h in HKLS:
            absent = int(sg.is_sys_absent(h))
            mult = miller.set(crystal.symmetry(unit_cell=cell, space_group=sg),
                              miller.array_indices_type_of([h]) if False else
                              __import__("cctbx.array_family.flex", fromlist=["flex"]).miller_index([h]),
                              anomalous_flag=False).multiplicities().data()[0]
            # Equivalents h R under every operator, phase - 360 h.t reduced into [0, 360).
            eq = {}
            for op in sg.all_ops():
                r = np.array(op.r().as_double()).reshape(3, 3)
                t = np.array(op.t().as_double())
                k = tuple(int(round(v)) for v in np.array(h) @ r)
                p = (PHASE - 360.0 * float(np.dot(h, t))) % 360.0
                eq.setdefault(k, p)
            items = " ".join(f"{k[0]} {k[1]} {k[2]} {p:.3f}" for k, p in sorted(eq.items()))
            out.append(f"HKL {h[0]} {h[1]} {h[2]} ABSENT {absent} MULT {mult} NEQ {len(eq)} {items}")
        cs = crystal.symmetry(unit_cell=cell, space_group=sg)
        d_min = 1.0 / (2 * S_LIMITS[1])
        ms = miller.build_set(cs, anomalous_flag=False, d_min=d_min * 0.999)
        uc = cs.unit_cell()
        laue = sg.build_derived_laue_group()
        keys = []
        for h in ms.indices():
            s = 1.0 / (2 * uc.d(h))
            if S_LIMITS[0] <= s <= S_LIMITS[1] and not sg.is_sys_absent(h):
                keys.append(max(tuple(int(round(v)) for v in np.array(h) @
                                      np.array(op.r().as_double()).reshape(3, 3))
                                for op in laue.all_ops()))
        keys.sort()
        out.append("CELL " + " ".join(f"{v:g}" for v in cell))
        out.append(f"UNIQUE {len(keys)} " + " ".join(f"{k[0]} {k[1]} {k[2]}" for k in keys))
        out.append("END")
    out.extend(transforms())
    out.extend(dipole())
    out.extend(geometry())
    with open("reference.txt", "w") as f:
        f.write("\n".join(out) + "\n")


# Groups in a new basis and origin: P by rows as typed (its columns are a', b', c' on a, b, c)
# and the origin shift p; x' = P^-1 (x - p), so W' = P^-1 W P and w' = P^-1 (w + W p - p).
TRANSFORMS = [
    ("P 4/m m m", [[1, 1, 0], [-1, 1, 0], [0, 0, 1]], [0.25, 0, 0]),
    ("P 21/c", [[0, 0, -1], [0, 1, 0], [1, 0, -1]], [0, 0.5, 0]),
    ("I b a m", [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [0, 0, 0]),
]


def transforms():
    out = []
    for symbol, p, origin in TRANSFORMS:
        sg = sgtbx.space_group_info(symbol).group()
        pm = np.array(p, dtype=float)
        pi = np.linalg.inv(pm)
        org = np.array(origin, dtype=float)
        lattice = set()
        for i in range(-3, 4):
            for j in range(-3, 4):
                for k in range(-3, 4):
                    v = (pi @ np.array([i, j, k])) % 1.0
                    lattice.add(tuple(round(x * 24) % 24 for x in v))
        ops = set()
        for op in sg.all_ops():
            w = np.array(op.r().as_double()).reshape(3, 3)
            t = np.array(op.t().as_double())
            wn = pi @ w @ pm
            tn = pi @ (t + w @ org - org)
            for l in lattice:
                tt = tuple((round(x * 24) + l[n]) % 24 for n, x in enumerate(tn))
                ops.add((tuple(int(round(x)) for x in wn.flatten()), tt))
        out.append(f"TRANSFORM {symbol}")
        out.append("P " + " ".join(str(x) for row in p for x in row))
        out.append("ORIGIN " + " ".join(f"{x:g}" for x in origin))
        out.append(f"OPS {len(ops)}")
        for r, t in sorted(ops):
            out.append(" ".join(str(x) for x in r) + " " + " ".join(str(x) for x in t))
    return out


def dipole():
    # polar.qkf by hand: the orbits in P 4 m m (Ba at the origin, Ti on the fourfold axis,
    # O1 on it at z = 0, O2 at (1/2,0,1/2) and (0,1/2,1/2)), each zero coordinate doubling the
    # position on the opposite face with half the charge.
    def copies(p, q):
        zeros = [i for i in range(3) if abs(p[i]) < 1e-5]
        out = []
        for mask in range(1 << len(zeros)):
            y = list(p)
            for k, z in enumerate(zeros):
                if mask & (1 << k):
                    y[z] += 1.0
            out.append((y, q / (1 << len(zeros))))
        return out
    atoms = [((0.0, 0.0, 0.0), 2.0), ((0.5, 0.5, 0.52), 4.0), ((0.5, 0.5, 0.0), -2.0),
             ((0.5, 0.0, 0.5), -2.0), ((0.0, 0.5, 0.5), -2.0)]
    pos = [c for p, q in atoms for c in copies(p, q)]
    plus = np.array([p for p, q in pos if q > 0])
    minus = np.array([p for p, q in pos if q <= 0])
    qplus = 2.0 + 4.0
    cp, cm = plus.mean(axis=0), minus.mean(axis=0)
    m = np.diag([4.0, 4.0, 4.1])
    d = m @ (qplus * (cp - cm))
    vol = 4.0 * 4.0 * 4.1
    dist = np.linalg.norm(m @ (cp - cm))
    moment = np.linalg.norm(d)
    return ["DIPOLE " + " ".join(f"{v:.6f}" for v in (*cp, *cm, dist, moment, *d,
                                                      moment * 16.021765 / vol))]


def cart_matrix(cell, frame):
    a, b, c, al, be, ga = cell
    al, be, ga = (math.radians(x) for x in (al, be, ga))
    if frame == "C":
        cv = np.array([0, 0, c])
        bv = np.array([0, b * math.sin(al), b * math.cos(al)])
        az = a * math.cos(be)
        ay = (a * b * math.cos(ga) - az * bv[2]) / bv[1]
        av = np.array([math.sqrt(a * a - ay * ay - az * az), ay, az])
    else:
        av = np.array([a, 0, 0])
        bv = np.array([b * math.cos(ga), b * math.sin(ga), 0])
        cx = c * math.cos(be)
        cy = (b * c * math.cos(al) - cx * bv[0]) / bv[1]
        cv = np.array([cx, cy, math.sqrt(c * c - cx * cx - cy * cy)])
    return np.column_stack([av, bv, cv])


def geometry():
    cell = (5.3, 7.1, 9.4, 72.5, 101.2, 84.3)
    out = ["GEOMETRY " + " ".join(f"{v:g}" for v in cell)]
    for frame in ("C", "A"):
        m = cart_matrix(cell, frame)
        g = m.T @ m
        gr = np.linalg.inv(g)
        def ang(u, v, gm):
            return math.degrees(math.acos(u @ gm @ v / math.sqrt(u @ gm @ u) / math.sqrt(v @ gm @ v)))
        t1, t2 = np.array([1.0, 2.0, -1.0]), np.array([0.0, 1.0, 3.0])
        h1, h2 = np.array([1.0, -1.0, 2.0]), np.array([2.0, 1.0, 0.0])
        out.append(f"FRAME {frame}")
        out.append("DIRECT " + " ".join(f"{v:.6f}" for v in (ang(t1, t2, g), *(m @ t1), *(g @ t1))))
        out.append("RECIPROCAL " + " ".join(f"{v:.6f}" for v in (ang(h1, h2, gr), *(m @ gr @ h1), *(gr @ h1))))
        mixed = math.degrees(math.acos(h1 @ t1 / math.sqrt(h1 @ gr @ h1) / math.sqrt(t1 @ g @ t1)))
        out.append(f"MIXED {mixed:.6f}")
        d = math.sqrt(t1 @ g @ t1)
        r = g @ t1
        out.append("UNIT_OF_DIRECT " + " ".join(f"{v:.6f}" for v in (*(t1 / d), *(m @ t1 / d), *(r / math.sqrt(r @ gr @ r)))))
        dr = math.sqrt(h1 @ gr @ h1)
        t = gr @ h1
        out.append("UNIT_OF_RECIPROCAL " + " ".join(f"{v:.6f}" for v in (*(h1 / dr), *(m @ gr @ h1 / dr), *(t / math.sqrt(t @ g @ t)))))
    # New basis 2a+b, c, -b.
    m = cart_matrix(cell, "C")
    g = m.T @ m
    p = np.array([[2, 1, 0], [0, 0, 1], [0, -1, 0]], dtype=float)
    gn = p @ g @ p.T
    ln = np.sqrt(np.diag(gn))
    angs = [math.degrees(math.acos(gn[1, 2] / ln[1] / ln[2])),
            math.degrees(math.acos(gn[0, 2] / ln[0] / ln[2])),
            math.degrees(math.acos(gn[0, 1] / ln[0] / ln[1]))]
    out.append("NEWCELL " + " ".join(f"{v:.5f}" for v in (*ln, *angs)))
    return out


if __name__ == "__main__":
    main()
