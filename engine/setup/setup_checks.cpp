// The end of the run set-up: holes in the normal matrix, observations without counts, the
// capacity of the point arrays, the reflection sources of profile-matching phases, the profile
// codes of energy-dispersive patterns, and the calculation mode of every pattern.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/io/run_io.h"
#include "engine/profiles/energy_profile_codes.h"
#include "engine/setup/setup_listing.h"
#include "engine/setup/setup_steps.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

using namespace setup_io;

namespace {

int npatt() {
    return Dimensions.Number_of_Patterns;
}

// "the control file job.zid, line 27": where the number of refined parameters stands.
std::string count_place() {
    return "the control file " + Control_File_Name() + ", line " +
           std::to_string(Refined_Count_Line);
}

// Every parameter number 1..npar that some item carries. A number is looked for in the global
// and phase slots of every pattern first, then in the atoms (where the phase of the first atom
// carrying it counts it), then in the propagation vectors and magnetic domains.
void hole_check() {
    const int npar = Run_Controls.Num_Refined_Params;
    const int nph = Phase_Flags.Nph;
    std::vector<char> found(static_cast<std::size_t>(std::max(npar, 0)) + 1, 0);
    const auto mark = [&](int n) {
        if (n >= 1 && n <= npar) found[n] = 1;
    };
    for (int p = 1; p <= npatt(); ++p) {
        for (int s = 1; s <= NGL; ++s) mark(Global_Params.Global_Param_Numbers(s, p));
        for (int s = 1; s <= MPAR; ++s)
            for (int f = 1; f <= nph; ++f) mark(Phase_Pattern_Params.Phase_Param_Numbers(f, s, p));
    }
    auto& counts = Phase_Flags.Phase_Atom_Param_Count;
    int atom = 0;
    for (int f = 1; f <= nph; ++f) {
        counts(f) = 0;
        for (int i = 1; i <= Phase_Flags.Nat(f) && atom < NATS; ++i) {
            ++atom;
            for (int s = 1; s <= NAT_P; ++s) {
                const int n = Atom_Arrays.xl_Number(atom, s);
                if (n < 1 || n > npar || found[n]) continue;
                found[n] = 1;
                ++counts(f);
            }
        }
    }
    for (int f = 1; f <= nph; ++f) {
        for (int k = 1; k <= std::min(Phase_Flags.Nvk(f), N_EQ); ++k)
            for (int c = 1; c <= 3; ++c) mark(Phase_Flags.Kvec_Numbers(f, c, k));
        const int set = Phase_Flags.Mag_Domain_Set(f);
        if (set < 1 || set > Max_Mag_Domain_Sets) continue;
        const auto& domains = Phase_Flags.Mag_Domain_Sets(set);
        for (int d = 1; d <= std::min(domains.Domain_Count, Max_Mag_Domains); ++d)
            for (int item = 1; item <= 2; ++item)
                mark(static_cast<int>(domains.Population_Numbers(item, d)));
    }
    // A count far above the codes would fill the screen: the first holes are shown, all
    // are counted.
    constexpr int Holes_Shown = 20;
    int holes = 0, first_hole = 0;
    for (int n = 1; n <= npar; ++n) {
        if (found[n]) continue;
        if (++holes == 1) first_hole = n;
        if (holes > Holes_Shown) continue;
        Write_Message_Num(" => Hole in the matrix!, missing element:", n, 0.0f, 1);
        List_F("(a,i3,a)", " => Hole in the matrix!, element ", n,
               "in the Normal matrix is missing");
    }
    if (holes == 0) return;
    Write_Message(" => " + std::to_string(holes) + " of the parameter numbers 1 to " +
                  std::to_string(npar) +
                  " carry no code (the first: " + std::to_string(first_hole) + ")");
    Write_Message(" => Please check the codes and the number of refined parameters in " +
                  count_place());
    Show_Stop_Warning(" Hole(s) in the Normal Matrix ", 1);
}

// Codes numbered above the count given would silently fall out of the refinement, and the
// cycles would report convergence of a different model than the one the user wrote.
void codes_within_count() {
    const auto& rc = Run_Controls;
    const int npar = rc.Num_Refined_Params;
    if (rc.Aut_Flag || npar <= 0 || rc.Highest_Param_Number <= npar) return;
    Write_Message(" => Refinement codes number parameters up to " +
                  std::to_string(rc.Highest_Param_Number) + ", but the number of refined " +
                  "parameters is " + std::to_string(npar));
    Write_Message(" => Please check the number of refined parameters in " + count_place());
    Show_Stop_Warning(" Codes above the number of refined parameters ", 1);
}

// A pattern without a single point of non-zero variance has no weights: every intensity would
// become 1 and the refinement would fit nothing.
void require_some_variance(int p) {
    const auto& pa = Point_Arrays;
    const int points = Pattern_Block.NPTS(p);
    for (int i = 1; i <= points; ++i)
        if (pa.VAR(i, p) > 1.0e-6f) return;
    if (points <= 0) return;
    Write_Message(" => All " + std::to_string(points) + " points of pattern " + std::to_string(p) +
                  " (data file " + std::string(quarnel::Trimmed(Run_File_Names(p))) +
                  std::string(quarnel::Trimmed(Data_File_Extensions(p))) +
                  ") have zero counts or zero variance");
    Show_Stop_Warning(" No observation of the pattern can be weighted ", 1);
}

void zero_counts() {
    auto& pa = Point_Arrays;
    for (int p = 1; p <= npatt(); ++p) {
        if (Pattern_Block.Int_Flag(p)) continue;
        require_some_variance(p);
        for (int i = 1; i <= Pattern_Block.NPTS(p); ++i) {
            if (pa.VAR(i, p) > 1.0e-6f) continue;
            List_F("(a,i7,a,f14.4,a)", " => Zero counts at step no.", i,
                   " at 2theta/TOF/E(KeV): ", pa.TXV(i, p),
                   "  Intensity fixed to 1.0 and variance to 1E6");
            pa.Y(i, p) = 1.0f;
            pa.VAR(i, p) = 1.0e6f;
        }
    }
}

void capacity_and_sources() {
    auto& pb = Pattern_Block;
    for (int p = 1; p <= npatt(); ++p) {
        long long observations = 0, reflections = 0;
        for (int f = 1; f <= Phase_Flags.Nph; ++f) {
            observations += pb.Int_Obs_Count(f, p);
            reflections += pb.Phase_Refl_Count(f, p);
            if (std::abs(Phase_Flags.Jbt(f)) == 2 && pb.Irf(f, p) != 2) pb.Irf(f, p) = 2;
        }
        if (Dimensions.MaxPOINT - observations - reflections <= pb.NPTS(p))
            Show_Stop_Warning(" Too many reflections or too many points! ", 1);
        // The carry-over of the integrated phases' starting values from a first calculation
        // (Carry_Over_Integrated_Scales) follows the set-up in the run sequence: it needs the
        // integrated cycle's routines, which live above the set-up.
    }
}

}  // namespace

// A profile code without meaning in energy space would otherwise stop the run in the middle of
// its first cycle, after the whole set-up.
void Check_Energy_Profile_Codes() {
    const auto& pb = Pattern_Block;
    for (int p = 1; p <= npatt(); ++p) {
        if (pb.Uni(p) != 2) continue;
        for (int f = 1; f <= Phase_Flags.Nph; ++f) {
            const int code = pb.Phase_Npr(f, p);
            if (pb.Phase_Contribution(f, p) == 0 || !Energy_Profile_Code_Refused(code)) continue;
            List(Energy_Profile_Refusal(code, f, p));
            Show_Stop_Warning(Energy_Profile_Refusal(code, f, p), 1);
        }
    }
}

namespace {

constexpr std::array<std::string_view, 19> Mode_Names = {
    "CM_GENERAL     ", "CM_NEUTRONS_N  ", "CM_NEUTRONS_NM ", "CM_NEUTRONS_MIC", "CM_NEUTRONS_RB ",
    "CM_XRAYS       ", "CM_XRAYS_MIC   ", "CM_XRAYS_RB    ", "CM_PROFILEMATCH", "CM_GENERAL     ",
    "CM_PSEUDO_VOIGT", "PV_NEUTRONS_N  ", "PV_NEUTRONS_NM ", "PV_NEUTRONS_MIC", "PV_NEUTRONS_RB ",
    "PV_XRAYS       ", "PV_XRAYS_MIC   ", "PV_XRAYS_RB    ", "PV_PROFILEMATCH"};

int phase_mode(int f, int p) {
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const int npr = pb.Phase_Npr(f, p);
    const bool simple = pf.Size_Model(f) == 0 && pf.Str(f) == 0 && pf.Strain_Model(f) == 0 &&
                        (npr == 5 || npr == 12 || (npr == 7 && pb.Uni(p) == 0));
    const int jbt = pf.Jbt(f);
    const int jtyp = pb.Jtyp(f, p);
    if (jbt == 0 || std::abs(jbt) == 2 || std::abs(jbt) == 3) {
        if (jtyp == 0 || jtyp == 2) return simple ? 5 : 6;
        if (jtyp == 1 || jtyp == 3) return simple ? 1 : 3;
        return 0;
    }
    if (std::abs(jbt) == 1) return 2;
    if (jbt == 4) {
        if (jtyp == 0 || jtyp == 2) return 7;
        if (std::abs(jtyp) == 1 || std::abs(jtyp) == 3) return 4;
    }
    return 0;
}

}  // namespace

void Check_Normal_Matrix_And_Counts() {
    if (std::abs(Run_Controls.Cry) < 2) {
        codes_within_count();
        hole_check();
    }
    if (Run_Controls.Cry == 0) zero_counts();
    capacity_and_sources();
}

void Select_Calculation_Modes() {
    auto& cm = Pattern_Block.Calculation_Mode;
    const auto& pb = Pattern_Block;
    const int nph = Phase_Flags.Nph;
    List(" ");
    for (int p = 1; p <= NPATT; ++p) cm(p) = 0;
    std::array<int, NPHT + 1> modes{};
    if (!Run_Controls.Opt_Flag) {
        List(" => No optimization for routine tasks");
        return;
    }
    for (int p = 1; p <= npatt(); ++p) {
        int base = 10;
        for (int f = 1; f <= nph; ++f)
            if (pb.Phase_Contribution(f, p) != 0 && pb.Phase_Npr(f, p) != 7) base = 0;
        for (int f = 1; f <= nph; ++f)
            if (pb.Phase_Contribution(f, p) != 0) modes[f] = phase_mode(f, p);
        bool all_one = true, all_five = true;
        for (int f = 1; f <= nph; ++f) {
            all_one = all_one && modes[f] == 1;
            all_five = all_five && modes[f] == 5;
        }
        cm(p) = base + (all_one ? 1 : all_five ? 5 : 0);
    }
    List(" => Optimizations for routine tasks applied:");
    for (int p = 1; p <= npatt(); ++p)
        List_F("(a,i3,2x,a)", " => Calculation mode for patter#: ", p, Mode_Names[cm(p)]);
    List(" ");
}

}  // namespace engine
