#!/usr/bin/python3
"""Writes double_glide_operators.txt: the operators gemmi (Debian python3-gemmi) gives each
symbol of a group with a double glide plane e, in every setting of the tables, and for both
origins of No. 68. Run once, by hand, from this directory; the test reads the text and needs no
gemmi. Lines: "symbol <name>", then "ops <count>" and <count> lines
"op r11 r12 r13 r21 .. r33 t1 t2 t3" (t in [0,1)).
"""
import math

import gemmi

NAMES = ["A e m 2", "B m e 2", "B 2 e m", "C 2 m e", "C m 2 e", "A e 2 m",
         "A e a 2", "B b e 2", "B 2 e b", "C 2 c e", "C c 2 e", "A e 2 a",
         "C m c e", "C c m e", "A e m a", "A e a m", "B b e m", "B m e b",
         "C m m e", "A e m m", "B m e m",
         "C c c e:1", "C c c e:2", "A e a a:1", "A e a a:2", "B b e b:1", "B b e b:2"]

out = []
for name in NAMES:
    group = gemmi.find_spacegroup_by_name(name)
    ops = list(group.operations())
    out.append("symbol %s" % name)
    out.append("ops %d" % len(ops))
    for op in ops:
        t = [v / 24.0 - math.floor(v / 24.0 + 1e-9) for v in op.tran]
        out.append("op " + " ".join("%d" % (v // 24) for row in op.rot for v in row) + " " +
                   " ".join("%.6f" % v for v in t))
with open("double_glide_operators.txt", "w") as f:
    f.write("\n".join(out) + "\n")
