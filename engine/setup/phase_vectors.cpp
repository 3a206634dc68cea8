// The propagation vectors of a phase, each with its equivalence to its opposite, and the soft
// constraints of the phase with the operators applied to their atoms.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystal/kvector.h"
#include "engine/setup/phase_steps.h"
#include "engine/setup/setup_listing.h"
#include "engine/storage/data_model.h"
#include "engine/storage/engine_limits.h"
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
    // Each component in its eight columns after a blank of its own, so that one that fills them
    // (-10.5000) stands apart from the one before, as a component wider does.
    for (int k = 1; k <= nvk; ++k) {
        const std::string line =
            Listing_Text("(' => Vector [K]: ',i3,3(1x,f7.4),a)", k, pf.Kvec_Values(f, 1, k),
                         pf.Kvec_Values(f, 2, k), pf.Kvec_Values(f, 3, k),
                         used[k] ? "" : " -> Not used (eq. to a previous k-vector)");
        List(quarnel::Trimmed(line));
        List_F("('          Code: ',i3,3(1x,f7.2))", k, pf.Kvec_Codes(f, 1, k),
               pf.Kvec_Codes(f, 2, k), pf.Kvec_Codes(f, 3, k));
    }
}

namespace {

// "     (", entry, ") ", rotation part, " + {", translation, "}": the list by |code| (cubic up to
// 24, hexagonal above), the entry the code selects in it. A code that selects no entry shows its
// own number and a blank rotation part.
void operator_line(int code, float t1, float t2, float t3) {
    const bool hexagonal = std::abs(code) > 24;
    const int entry = Rotation_Entry(code, hexagonal);
    List_F("(a,i2,a,a14,a,3f8.4,a)", "     (", entry != 0 ? entry : code, ") ",
           Rotation_Text(entry, hexagonal), " + {", t1, t2, t3, "}");
}

}  // namespace

void List_Soft_Constraints(int f) {
    const auto& pf = Phase_Flags;
    const auto& sc = Soft_Constraints;
    const std::string_view heading = "    ITnum  Rotation part       Associated Translation";
    const std::string_view details = "    (See output file *.OUT for symmetry details)";
    const int distances = std::min(pf.Dis(f), NCONST);
    if (distances > 0) {
        List_F("(/,a,i3,/)", " => Constraints on distances for phase", f);
        Sum_F("(a,i3)", " => Constraints on distances for phase", f);
        for (int i = 1; i <= distances; ++i) {
            const std::string line =
                Listing_Text("(a,a,a,a,a,f9.5,a,f9.5)", "    Distance between ",
                             quarnel::Padded(sc.Dist_Atom_Names(f, i, 1), 4), " and ",
                             quarnel::Padded(sc.Dist_Atom_Names(f, i, 2), 4), " is ",
                             sc.Dist_Value(f, i), " with standard error: ", sc.Dist_Sigma(f, i));
            List(line);
            List_F("(a,/,a)",
                   " -> The following operation will be applied to the second atom:", heading);
            operator_line(sc.Dist_ITnum(f, i), sc.Dist_Translation(f, i, 1),
                          sc.Dist_Translation(f, i, 2), sc.Dist_Translation(f, i, 3));
            Sum(line);
        }
        Sum(details);
    }
    const int angles = std::min(pf.Ang(f), NCONST);
    if (angles > 0) {
        List_F("(/,a,i3,/)", " => Constraints on angles for phase", f);
        Sum_F("(a,i3)", " => Constraints on angles for phase", f);
        for (int i = 1; i <= angles; ++i) {
            const std::string line =
                Listing_Text("(a,a,a,a,a,a,a,f9.5,a,f9.5)", "    Angle between atoms ",
                             quarnel::Padded(sc.Angle_Atom_Names(f, i, 1), 4), ", ",
                             quarnel::Padded(sc.Angle_Atom_Names(f, i, 2), 4), " and ",
                             quarnel::Padded(sc.Angle_Atom_Names(f, i, 3), 4), " is ",
                             sc.Angle_Value(f, i), " with standard error: ", sc.Angle_Sigma(f, i));
            List(line);
            List_F("(a,/,a)",
                   " -> The following operation will be applied to the second and third atoms:",
                   heading);
            for (int a = 1; a <= 2; ++a)
                operator_line(sc.Angle_ITnum(f, i, a), sc.Angle_Translation(f, i, 1, a),
                              sc.Angle_Translation(f, i, 2, a), sc.Angle_Translation(f, i, 3, a));
            Sum(line);
        }
        Sum(details);
    }
    const int moments = std::min(pf.Soft_Moment_Count(f), NCONST);
    if (moments > 0) {
        List_F("(/,a,i3,/)", " => Constraints on magnetic moments for phase", f);
        Sum_F("(a,i3)", " => Constraints on magnetic moments for phase", f);
        for (int i = 1; i <= moments; ++i)
            List_And_Sum_F("(a,a2,a,f8.3,a,f8.5,/)", "    Moment of ", sc.Moment_Id(f, i), " is ",
                           sc.Moment_Value(f, i), " with standard error: ", sc.Moment_Sigma(f, i));
    }
}

}  // namespace engine
