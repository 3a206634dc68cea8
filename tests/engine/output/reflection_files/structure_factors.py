# Structure factors of a model with cctbx, at the indices of reflection files, one line each:
#   <h> <k> <l> <|F|> <phase in degrees>
# The model file holds the cell on its first line, then one atom a line:
#   <label> <x> <y> <z> <Biso> <chemical occupancy> <scattering length>
# and the space-group symbol on a line "group <symbol>". Each atom scatters with its own constant
# length, so only the sums over the atoms and the symmetry are cctbx's.
# With "hklf3 <file>" cctbx's SHELX HKLF 3 reader reads the file and its records are printed as
#   hklf3 <h> <k> <l> <F> <sigma>
import math
import sys

from cctbx import crystal, miller, sgtbx, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

model_path, out_path = sys.argv[1], sys.argv[2]
lines = [l.split() for l in open(model_path) if l.strip()]
cell = tuple(float(v) for v in lines[0])
symbol = None
atoms, indices, hklf3 = [], [], None
for w in lines[1:]:
    if w[0] == "group":
        symbol = " ".join(w[1:])
    elif w[0] == "index":
        indices.append(tuple(int(v) for v in w[1:4]))
    elif w[0] == "hklf3":
        hklf3 = w[1]
    else:
        atoms.append(w)

symmetry = crystal.symmetry(unit_cell=cell, space_group_info=sgtbx.space_group_info(symbol))
scatterers = flex.xray_scatterer()
lengths = {}
for i, w in enumerate(atoms):
    kind = "Q%d" % i
    lengths[kind] = xray_scattering.gaussian(float(w[6]))
    scatterers.append(xray.scatterer(label=w[0], site=tuple(float(v) for v in w[1:4]),
                                     u=float(w[4]) / (8.0 * math.pi ** 2), occupancy=float(w[5]),
                                     scattering_type=kind))
structure = xray.structure(crystal_symmetry=symmetry, scatterers=scatterers)
structure.scattering_type_registry(custom_dict=lengths)

out = open(out_path, "w")
if indices:
    ms = miller.set(symmetry, flex.miller_index(indices), anomalous_flag=False)
    f = ms.structure_factors_from_scatterers(structure, algorithm="direct").f_calc()
    for hkl, v in zip(f.indices(), f.data()):
        print(*hkl, abs(v), math.degrees(math.atan2(v.imag, v.real)), file=out)
if hklf3:
    from iotbx import reflection_file_reader
    source = reflection_file_reader.any_reflection_file(hklf3 + "=hklf3")
    for a in source.as_miller_arrays(crystal_symmetry=symmetry, merge_equivalents=False):
        if a.is_xray_amplitude_array():
            for hkl, v, s in zip(a.indices(), a.data(), a.sigmas()):
                print("hklf3", *hkl, v, s, file=out)
out.close()
