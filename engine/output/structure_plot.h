#pragma once
// The input of an outside structure-drawing program for one phase, <code><n>.sch: the SCHAKAL
// layout (Jvi 1) or the STRUPLO layout (Jvi 2).

namespace engine {

// Writes the file of phase n and closes it; any other Jvi leaves it empty. A file that cannot be
// opened gets the opening layer's message and is skipped.
void Write_Structure_Plot_Input(int n);

}  // namespace engine
