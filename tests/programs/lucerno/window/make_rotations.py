# Reference rotations of the view in space for view3d_test.cpp: the product of the turns a
# sequence of drags gives, each an active right-handed turn about a Cartesian axis (degrees).
# Drags: +30 about Y; +45 about X; then one diagonal move, +15 about Y followed by -20 about X.
import numpy as np


def rx(a):
    a = np.radians(a)
    return np.array([[1, 0, 0], [0, np.cos(a), -np.sin(a)], [0, np.sin(a), np.cos(a)]])


def ry(a):
    a = np.radians(a)
    return np.array([[np.cos(a), 0, np.sin(a)], [0, 1, 0], [-np.sin(a), 0, np.cos(a)]])


r = rx(-20) @ ry(15) @ rx(45) @ ry(30)
for row in r:
    print("{" + ", ".join("%.8f" % x for x in row) + "},")
