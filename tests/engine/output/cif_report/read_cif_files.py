# Parses each CIF named on the command line with gemmi and with cctbx's iotbx.cif in strict
# mode (where present) and prints one line a reader and file:
#   gemmi <file> <1 when it parses> <number of blocks> <first error line>
#   iotbx <file> <1 when it parses> <first error line>
import sys

import gemmi

out = open(sys.argv[1], "w")
try:
    import iotbx.cif
except ImportError:
    iotbx = None
for path in sys.argv[2:]:
    try:
        doc = gemmi.cif.read_file(path)
        print("gemmi", path, 1, len(doc), file=out)
    except Exception as e:
        print("gemmi", path, 0, 0, str(e).replace("\n", " "), file=out)
    if iotbx is not None:
        try:
            iotbx.cif.reader(file_path=path, strict=True)
            print("iotbx", path, 1, file=out)
        except Exception as e:
            print("iotbx", path, 0, str(e).replace("\n", " "), file=out)
out.close()
