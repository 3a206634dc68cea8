#pragma once
// The VESTA file of a run, <code>.vesta: the structure viewer imports the run's CIF report of
// phase 1 and its density grid, with the drawing box, the bond rules and the polyhedra that the
// control file's cell and atom texts ask for (BOX, CONN, POLY).

namespace engine {

// Writes <code>.vesta and closes it; false, with a message naming the file, when it cannot.
bool Write_VESTA_File();

}  // namespace engine
