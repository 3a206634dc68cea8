# Reference intensities of the .dat export: a cubic spline whose end slopes are those of the
# first and last chords, evaluated on the equidistant grid of the same end points and number
# of points. Run with /usr/bin/python3 (scipy); the numbers are pasted into export_test.cpp.
import numpy as np
from scipy.interpolate import CubicSpline

cases = {
    "three": ([10.0, 10.5, 11.5], [100.0, 250.0, 180.0]),
    "six": ([5.0, 5.3, 5.9, 6.0, 6.8, 7.5], [12.5, 40.0, 33.0, 35.5, 8.25, 20.0]),
}
for name, (x, y) in cases.items():
    x = np.array(x); y = np.array(y)
    s1 = (y[1] - y[0]) / (x[1] - x[0])
    sn = (y[-1] - y[-2]) / (x[-1] - x[-2])
    cs = CubicSpline(x, y, bc_type=((1, s1), (1, sn)))
    grid = np.linspace(x[0], x[-1], len(x))
    print(name, ", ".join("%.7f" % v for v in cs(grid)))
