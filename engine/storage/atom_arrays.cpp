/*
 * Defines the shared atom table, resets its record counts and picks the codeword to write for an
 * atom's slot.
 */
#include "engine/storage/atom_arrays.h"

#include <algorithm>
#include <cstdlib>

#include "engine/storage/phase_flags.h"
#include "engine/storage/phase_table.h"

namespace engine {

Engine_Atom_Arrays Atom_Arrays;

float Written_Atom_Code(int atom, int slot) {
    const float c = Atom_Arrays.xl_Code(atom, slot);
    if (c != 0.0f) return c;
    for (int n = 1; n <= std::min(Phase_Flags.Nph, NPHT); ++n) {
        // Phase n owns the atoms after its own offset up to the next one: offsets 4 and 7 give
        // atoms 5 to 7.
        if (atom <= Atoms_Before_Phase(n) || atom > Atoms_Before_Phase(n + 1)) continue;
        return std::abs(Phase_Flags.Jbt(n)) == 2 ? Atom_Arrays.Unused_Atom_Codes(atom, slot) : c;
    }
    return c;
}

void Engine_Atom_Arrays::reset_scalars(Reset_Step step) {
    // Assigns the counts base alone, leaving the member tables untouched.
    if (step == Reset_Step::Parameters_Texts) static_cast<Atom_Arrays_Counts&>(*this) = {};
}

}  // namespace engine
