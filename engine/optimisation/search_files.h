#pragma once
// The structure files that follow an annealing run: the multi-frame file <code>.snl (Ls2 = 6),
// with a head per phase and one frame after every cycle, and the structure-viewer file
// simann.qvs (Ls2 = 4 or 5), written anew after every cycle.

#include <string>

namespace engine {

void Open_Structure_Frames(const std::string& name);
void Write_Structure_Frames_Head(int pat, int ph);
// One frame of the phase's current configuration: for nuclear phases and phases of rigid
// groups every atom expanded to its orbit in the conventional cell.
void Write_Structure_Frame(int pat, int ph, int offset);
void Close_Structure_Frames();

// Every point of each atom's orbit (x, y, z 3F14.8, ten blanks, a label) after a line of three
// blanks; the labels (species, two blanks, atom label) only in the first frame of the run.
void Write_Orbit_Frame(int ph, int offset, int unit);
// One frame of a magnetic phase (kinds 1, 5 and 10): the image of every atom with N_t 1 under
// the phase's operators (their inverses too when the phase is centrosymmetric), with its moment
// parts and phase; the operator lines once per phase number in the program's life.
void Write_SA_Structure_Atoms(int ph, int offset, int unit);
inline bool Orbit_Frame_Labels = true;

// The whole structure-viewer file of a phase whose atoms are placed by symmetry modes (kind 6)
// on an open unit: title, SPACEG, CELL and box lines, one atom line per atom at its displaced
// position with the display piece of its trailing text (a colour name after COLOR turned into
// its red, green, blue and 1.0), then the BOND, CONN and POLY lines of the trailing texts.
void Write_SA_Structure_Head(int ph, int unit);

// simann.qvs of the phase's current configuration; a file that cannot be opened is skipped.
void Write_Running_Structure(int pat, int ph, int offset);

}  // namespace engine
