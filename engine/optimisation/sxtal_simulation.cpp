/*
 * Fills FF and CORR for one pattern, phase by phase. A phase with |Irf| of 4, or any phase when
 * Cry is 4, has its atom tables built first, and its slots are then walked from high down to low.
 * Jbt picks the structure-factor routine, whose result goes to FF before the extinction step runs
 * on the same slot. The extinction warning is written once, after all phases.
 */
#include "engine/optimisation/sxtal_simulation.h"

#include <cmath>
#include <cstdlib>

#include "engine/data/integrated_file.h"
#include "engine/intensities/integrated_intensities.h"
#include "engine/intensities/sxtal_extinction.h"
#include "engine/io/run_io.h"
#include "engine/optimisation/annealing_cost.h"
#include "engine/optimisation/annealing_tables.h"
#include "engine/rigid_bodies/group_sf.h"
#include "engine/storage/data_model.h"

namespace engine {

void Simulate_Sxtal_Intensities(int pat) {
    // The images held for a phase are let go however the call ends.
    struct Release {
        ~Release() { SA_Release_Atom_Images(); }
    } release;
    auto& ra = Reflection_Arrays;
    const auto& pf = Phase_Flags;
    int offset = 0;
    // The offset moves on in the loop header, so a phase skipped by `continue` still has its atoms
    // counted. With 3 and 5 atoms in the first two phases, the offsets are 0, 3 and 8.
    for (int q = 1; q <= pf.Nph; offset += pf.Nat(q), ++q) {
        if (std::abs(Pattern_Block.Irf(q, pat)) != 4 && Run_Controls.Cry != 4) continue;
        int high = 0, low = 0;
        if (!Integrated_Phase_Slots(pat, q, high, low)) continue;
        const Reciprocal_Metric m = Phase_Reciprocal_Metric(pat, q);
        // The table also sets the extinction factor of every slot.
        Build_Atom_Reflection_Tables(pat, q, offset, high, low, m);
        const bool flips = std::abs(pf.Jbt(q)) == 10 && Int_Data(q, pat).Itypdata == 2;
        if (pf.Jbt(q) == 0) SA_Hold_Atom_Images(pat, q, offset);
        const float lambda0 = Int_Data(q, pat).Lambda;
        for (int j = high; j >= low; --j) {
            float H[3];
            Slot_Indices(pat, q, j, H);
            const float s2 = Metric_S2(m, H[0], H[1], H[2]);
            // Set to zero for each slot, so a Jbt that falls to the default case stores 0 and not
            // the previous slot's intensity.
            float I = 0.0f;
            switch (pf.Jbt(q)) {
                case 0:
                    SA_Structure_Factor(pat, high, j, q, pf.Nsym(q), pf.Nat(q), offset, pf.Cen(q),
                                        H, s2, I);
                    break;
                case 4:
                    Calc_SF_With_Groups(pat, j, q, pf.Nsym(q), pf.Nat(q), offset, pf.Cen(q),
                                        quarnel::Vec3{{H[0], H[1], H[2]}}, s2, I);
                    break;
                case 1:
                case -1:
                case 5:
                case -5:
                case 6:
                case -6:
                case 10:
                case -10: {
                    int h = 0, k = 0, l = 0;
                    Unpack_Integrated_Code(ra.IREFS(j, pat), h, k, l);
                    Calc_Integrated_Reflection_From_Table(
                        pat, high, j, q, pf.Nsym(q), pf.Nat(q), offset, pf.Cen(q),
                        quarnel::IVec3{{h, k, l}}, quarnel::Vec3{{H[0], H[1], H[2]}}, s2, I);
                    break;
                }
                default:
                    break;  // kinds without a structure factor here add nothing
            }
            ra.FF(j, pat) = I;
            // These phases get a factor of 1, which replaces whatever the table step left in CORR.
            if (flips) {
                ra.CORR(j, pat) = 1.0f;
            } else {
                // With Jtyp of -1 each reflection carries its own wavelength; otherwise the
                // phase's single one serves all slots.
                const float lambda = Pattern_Block.Jtyp(q, pat) == -1
                                         ? ra.REFS(j, refs_column::integrated::Wavelength, pat)
                                         : lambda0;
                Calc_Sxtal_Extinction(pat, j, q, quarnel::Vec3{{H[0], H[1], H[2]}}, s2, lambda);
            }
        }
        // Let go before the next phase takes its own images; the guard above covers an exit by
        // exception.
        SA_Release_Atom_Images();
    }
    if (Extinction_Warning) Write_Message(Extinction_Warning_Text);
}

}  // namespace engine
