#!/usr/bin/python3
"""Writes <file>.xylib beside each instrument-layout file of this folder: the points that
xylib's converter (Debian package libxy-bin, `xyconv -t TYPE in out`) reads from it. The
reader tests compare the engine's points with these. Run again after changing a file."""
import pathlib
import subprocess

here = pathlib.Path(__file__).resolve().parent
types = {".uxd": "uxd", ".xrdml": "xrdml", ".xy": "text"}
for f in sorted(here.iterdir()):
    kind = types.get(f.suffix)
    if kind is None:
        continue
    out = f.with_name(f.name + ".xylib")
    subprocess.run(["xyconv", "-s", "-t", kind, str(f), str(out)], check=True)
