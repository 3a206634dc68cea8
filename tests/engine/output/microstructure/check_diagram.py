"""Independent readings of a microstructure diagram: the .ggrid file by its published layout
(152-byte header, little-endian), the .vts file through VTK's structured-grid reader when VTK
is installed, and the solid checked with numpy against the sphere of radius `radius`.

Usage: check_diagram.py <base name> <radius> <facts file>
"""
import struct
import sys

import numpy as np

base, radius, out_name = sys.argv[1], float(sys.argv[2]), sys.argv[3]
facts = []

with open(base + ".ggrid", "rb") as f:
    raw = f.read()
head = struct.unpack("<4i", raw[:16])
title = raw[16:95].decode("ascii")
kind, _, _, _, na, nb, nc, count = struct.unpack("<8i", raw[96:128])
cell = struct.unpack("<6f", raw[128:152])
values = np.frombuffer(raw[152:], dtype="<f4")
facts.append("ggrid_head %d %d %d %d" % head)
facts.append("ggrid_kind %d" % kind)
facts.append("ggrid_extent %d %d %d %d" % (na, nb, nc, count))
facts.append("ggrid_cell " + " ".join("%.3f" % c for c in cell))
facts.append("ggrid_values %d" % values.size)
grid = values.reshape((nc, nb, na))  # [z, y, x], x fastest

# Point (i, j, k) lies at -1 + 2 i / 60 along each axis.
axis = -1.0 + 2.0 * np.arange(na) / (na - 1)
z, y, x = np.meshgrid(axis, axis, axis, indexing="ij")
r = np.sqrt(x * x + y * y + z * z)
inside = grid == 20.0
facts.append("solid_points %d" % int(inside.sum()))
facts.append("other_values %d" % int(np.count_nonzero((grid != 20.0) & (grid != 0.0))))
# Points within a rounding of the radius are left out of the comparison.
clear = np.abs(r - radius) > 1.0e-5
facts.append("sphere_mismatch %d" % int(np.count_nonzero((inside != (r <= radius)) & clear)))
facts.append("mirror_mismatch %d" % int(np.count_nonzero(grid != grid[::-1, :, :])))
facts.append("ggrid_sum %.1f" % float(grid.sum(dtype=np.float64)))

try:
    import vtk
    from vtk.util.numpy_support import vtk_to_numpy
except ImportError:
    vtk = None
if vtk is not None:
    reader = vtk.vtkXMLStructuredGridReader()
    reader.SetFileName(base + ".vts")
    reader.Update()
    data = reader.GetOutput()
    facts.append("vts_dims %d %d %d" % data.GetDimensions())
    array = data.GetPointData().GetArray(0)
    v = vtk_to_numpy(array)
    facts.append("vts_values %d" % v.size)
    facts.append("vts_vs_ggrid %g" % float(np.abs(v - values).max()))

with open(out_name, "w") as f:
    f.write("\n".join(facts) + "\n")
