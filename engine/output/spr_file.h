#pragma once
// The profile contribution file (.spr) of a profile-matching run: for the points where the
// reflections of the profile-matching phase lie, the observed and calculated intensities, the
// background and every covering reflection's factors times its peak shape at the point, so that
// the global optimisation and the structure-optimisation program rebuild the phase's profile
// there from new squared structure factors alone (the reader: Read_Spr_File).

namespace engine {

// The file of pattern p, named by the pattern's profile contribution file name (".spr" added
// when the name holds no "."); a user's file of that name is kept as <name>.bak first. A job
// without a profile-matching phase, or without a reflection in range, gets a message and no
// file.
void Write_SPR_File(int p, int points);

}  // namespace engine
