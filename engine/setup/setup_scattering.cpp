// The refusal of a phase that scatters nothing: every occupancy of its atoms 0.

#include <cstdlib>
#include <string>

#include "engine/io/run_io.h"
#include "engine/setup/setup_listing.h"
#include "engine/setup/setup_steps.h"
#include "engine/storage/atom_slots.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"

namespace engine {

using namespace setup_io;

namespace {

// A phase whose intensities come from its atoms in some refined pattern: not a profile-matching
// phase, and there generated or listed reflections (not intensities read from a file).
bool intensities_from_atoms(int f) {
    const auto& pb = Pattern_Block;
    const int jbt = std::abs(Phase_Flags.Jbt(f));
    if (jbt == 2 || jbt == 3 || Phase_Flags.Nat(f) < 1) return false;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
        if (pb.Pattern_Flags(p) != 0 && pb.Phase_Contribution(f, p) != 0 &&
            (pb.Irf(f, p) == 0 || pb.Irf(f, p) == 1))
            return true;
    return false;
}

}  // namespace

void Refuse_Phases_Without_Scattering() {
    const auto& pf = Phase_Flags;
    for (int f = 1, first = 1; f <= pf.Nph; first += pf.Nat(f), ++f) {
        if (!intensities_from_atoms(f)) continue;
        bool scatters = false;
        for (int a = first; a < first + pf.Nat(f) && a <= NATS && !scatters; ++a)
            scatters = Atom_Arrays.xl(a, atom_slot::Occ) != 0.0f;
        if (scatters) continue;
        // The atoms' own lines, where the reader kept them (an occupancy of 1e-300 reads as 0).
        std::string lines;
        for (int a = first; a < first + pf.Nat(f) && a <= NATS; ++a) {
            const int line = Atom_Arrays.Atom_Line(a);
            if (line > 0) lines += (lines.empty() ? "" : ", ") + ("line " + std::to_string(line));
        }
        const std::string text =
            " => Phase " + std::to_string(f) + " (" +
            std::string(quarnel::Trimmed(pf.Phase_Name(f))) + ") of the control file " +
            Control_File_Name() +
            ": the occupancies of all its atoms are 0, it scatters nothing and cannot be refined" +
            (lines.empty() ? std::string() : " (its atoms on " + lines + ")");
        List(text);
        Show_Stop_Warning(text, 1);
    }
}

}  // namespace engine
