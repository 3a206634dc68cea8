// The propagation vectors of a phase, each with its equivalence to its opposite, and the soft
// constraints of the phase with the operators applied to their atoms.

#include <algorithm>
#include <string>
#include <vector>

#include "crystal/kvector.h"
#include "engine/setup/phase_steps.h"
#include "engine/setup/setup_listing.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

void Report_Propagation_Vectors(int f) {
    auto& pf = Phase_Flags;
    const int nvk = std::min(pf.Nvk(f), N_EQ);
    if (nvk <= 0) return;
    const std::string& lattice = pf.Phase_SpaceGroup(f).Lattice_Type;
    std::vector<char> used(static_cast<std::size_t>(nvk) + 1, 1);
    for (int k = 1; k <= nvk; ++k) {
        const quarnel::Vec3 v{
            {pf.Kvec_Values(f, 1, k), pf.Kvec_Values(f, 2, k), pf.Kvec_Values(f, 3, k)}};
        pf.K_Minus_K_Flag(f, k) = quarnel::Test_K_Minus_K(v, lattice) ? 1 : 0;
    }
    if (quarnel::Trimmed(pf.Nvk_Sign(f)) == "N") {
        List_F("(/,a,i3)", " => Number of propagation vectors [K] = ", nvk);
    } else {
        // The second half holds the opposites: those equal to their vector are not used.
        for (int j = nvk / 2 + 1; j <= nvk; ++j)
            if (pf.K_Minus_K_Flag(f, j) == 1) used[j] = 0;
        List_F("(/,a,/)", " => The list of [K] vectors has been augmented with [-K]");
        List_F("(/,a,i3,a)", " => Number of propagation vectors [K]+[-K] = ", nvk,
               " -> The effective number may be lower if some Ks are equivalent to -K");
    }
    for (int k = 1; k <= nvk; ++k) {
        const std::string line = rt::Format_Text(
            "(' => Vector [K]: ',i3,3f8.4,a)", k, pf.Kvec_Values(f, 1, k), pf.Kvec_Values(f, 2, k),
            pf.Kvec_Values(f, 3, k), used[k] ? "" : " -> Not used (eq. to a previous k-vector)");
        List(quarnel::Trimmed(line));
        List_F("('          Code: ',i3,3f8.2)", k, pf.Kvec_Codes(f, 1, k), pf.Kvec_Codes(f, 2, k),
               pf.Kvec_Codes(f, 3, k));
    }
}

}  // namespace engine
