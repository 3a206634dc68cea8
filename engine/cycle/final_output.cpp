// The end-of-run driver: the order of the end of a run and the condition of every output.

#include "engine/cycle/final_output.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/output/anomalous_files.h"
#include "engine/output/atm_file.h"
#include "engine/output/bond_valence_run.h"
#include "engine/output/bragg_intensities.h"
#include "engine/output/cif_report.h"
#include "engine/output/dimension_report.h"
#include "engine/output/final_listings.h"
#include "engine/output/mcif_file.h"
#include "engine/output/mode_structures.h"
#include "engine/output/grace_project.h"
#include "engine/output/igor_waves.h"
#include "engine/output/phase_contributions.h"
#include "engine/output/plot_pairs.h"
#include "engine/output/point_files.h"
#include "engine/output/point_listing.h"
#include "engine/output/prf_columns.h"
#include "engine/output/prf_file.h"
#include "engine/output/qvs_file.h"
#include "engine/output/saved_intensities.h"
#include "engine/output/solution_inputs.h"
#include "engine/output/spin_density_map.h"
#include "engine/output/spr_file.h"
#include "engine/output/structure_plot.h"
#include "engine/output/tof_resolution_file.h"
#include "engine/reports/refinement_analysis.h"
#include "engine/storage/data_model.h"
#include "engine/structure/magnetic_files.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr int Control_Unit = 1;
constexpr int Rpa_Unit = 2;
constexpr int Microstructure_Unit = 29;
constexpr int Fourier_Unit = 9;
constexpr int Hkl_Unit = 10;

int npatt() {
    return Dimensions.Number_of_Patterns;
}

// A pattern whose flag is 0 is passed over by the writing loops below; the loop that closes the
// Fourier and Hkl units and the last loop over Ipr do not ask.
bool in_use(int p) {
    return Pattern_Block.Pattern_Flags(p) != 0;
}

bool is_profile(int p) {
    return !Pattern_Block.Int_Flag(p);
}

// Every opening through the layer is followed by the test of its error flag.
void open_or_stop(int option, int pattern, int phase) {
    Open_Run_File(option, pattern, phase);
    if (Engine_Error) Show_Stop_Warning(Engine_Error_Text, 1);
}

// Whether every refined pattern is a refinement, not a calculated pattern (|Job| > 1, Job 4
// aside).
bool refinement_flag() {
    // Jobs 0, 1, -1 and 4 pass; a single used pattern with Job 2 or -4 makes the answer false for
    // the whole run, since only +4 is exempt.
    for (int p = 1; p <= npatt(); ++p) {
        if (!in_use(p)) continue;
        const int job = Pattern_Block.Job(p);
        if (std::abs(job) > 1 && job != 4) return false;
    }
    return true;
}

// Both start values survive where a pattern is skipped or has no points: imax then stays 0 and
// bmin 1.0e20. A profile that is negative throughout also reports an imax of 0.
struct Pattern_Extremes {
    float imax = 0.0f;
    float bmin = 1.0e20f;
};

// YC becomes the total calculated profile; a calculated pattern takes it as its observed one.
Pattern_Extremes complete_profile(int p) {
    // The background is added to YC in place, so this may run only once for a pattern: with a
    // Bragg part of 120 and a background of 30 the first call leaves 150, a second would leave
    // 180. Whatever needs the Bragg part alone must come before it.
    auto& pa = Point_Arrays;
    Pattern_Extremes e;
    if (!pa.YC.is_allocated() || !pa.BK.is_allocated() || !pa.Y.is_allocated()) return e;
    const int points = std::min(Pattern_Block.NPTS(p), pa.YC.extent(1));
    const int job = Pattern_Block.Job(p);
    const bool calculated = std::abs(job) >= 2 && job != 4;
    for (int i = 1; i <= points; ++i) {
        const float bk = pa.BK(i, p);
        pa.YC(i, p) += bk;
        // Replaced before the maximum is taken, so for a calculated pattern imax comes from YC
        // alone and no former Y can raise it.
        if (calculated) pa.Y(i, p) = pa.YC(i, p);
        e.imax = std::max({e.imax, pa.Y(i, p), pa.YC(i, p)});
        e.bmin = std::min(e.bmin, bk);
    }
    return e;
}

int reflections_of(int p) {
    int count = 0;
    for (int n = 1; n <= Phase_Flags.Nph; ++n) count += Pattern_Block.Phase_Refl_Count(n, p);
    return count;
}

int vectors_of_job() {
    int count = 0;
    for (int n = 1; n <= Phase_Flags.Nph; ++n) count += Phase_Flags.Nvk(n);
    return count;
}

void write_profile_file(int p, const Pattern_Extremes& e) {
    const int prf = Pattern_Block.Prf(p);
    // Codes 4 to 7 (plot-file pairs, Grace project) open files of their own; other codes
    // without a writer leave the file empty.
    if (prf == 4) Write_Plot_Pair_A(p, reflections_of(p), e.bmin, e.imax);
    if (prf == 5) Write_Plot_Pair_B(p, reflections_of(p), e.bmin, e.imax);
    if (prf == 6) Write_Plot_Pair_C(p, reflections_of(p), e.bmin, e.imax);
    if (prf == 7) Write_Grace_Project(p, reflections_of(p), e.imax, Pattern_Block.NPTS(p));
    // These codes leave before the shared opening and closing of the profile file, which serve
    // only the remaining codes.
    if (prf >= 4 && prf <= 7) return;
    open_or_stop(11, p, 1);
    if (prf == 2) Write_Igor_Waves(p, reflections_of(p), Phase_Flags.Nph, Pattern_Block.NPTS(p));
    if (prf == 1)
        Write_PRF_Blocks(p, vectors_of_job(), reflections_of(p),
                         Global_Params.Global_Param_Values(global_slot::Zero, p), e.imax);
    if (prf == 3 || prf == -3)
        Write_PRF_Columns(p, reflections_of(p), vectors_of_job(), e.bmin, e.imax);
    rt::Close_Unit(PRF_Unit);
}

}  // namespace

// Works in a fixed order: first the files that need YC without its background, then
// complete_profile for every used pattern, then the output of each pattern, last the listings that
// cover the whole run. The argument is not used.
void Final_Output(int Phase_Table_Size) {
    (void)Phase_Table_Size;
    auto& rc = Run_Controls;
    if (rc.Cycles_Ended_Abnormally) return;
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;

    End_Run_Tables tables;
    // One set of tables serves the whole run, so it is reset once, ahead of the loops: the phase
    // blocks and the Bragg summary of each pattern receive it, and the analyses and the sequential
    // record take it afterwards.
    tables.Reset(npatt());
    Weight_Fractions last_fractions;
    Recompute_Cell_Masses();

    // Background and difference files, and the anomalous differences, while YC is still the
    // Bragg part alone.
    for (int p = 1; p <= npatt(); ++p)
        if (in_use(p)) Write_Background_File(p);
    Write_Anomalous_Differences();

    const bool refined = refinement_flag();
    if (rc.Zid != 0) Write_Control_File(refined);
    rt::Close_Unit(Control_Unit);

    for (int n = 1; n <= pf.Nph; ++n)
        if (std::abs(pf.Jbt(n)) == 6) Write_Mode_Structures(n, pf.Nat(n));
    for (int n = 1; n <= pf.Nph; ++n)
        if (pf.Mag_Domain_Set(n) != 0) Write_QVS_Domains(n);

    if (rc.Num_Refined_Params > 1 && rc.Mat != 0) {
        Write_Inverse_Matrix_Listing();
        Write_Correlation_Listing();
    }

    std::vector<Pattern_Extremes> extremes(npatt() + 1);
    for (int p = 1; p <= npatt(); ++p) {
        if (!in_use(p)) continue;
        // Comes before complete_profile, so YC still holds the Bragg part alone; swapping the two
        // lines would hand this writer the total profile.
        if (pb.Ipr(p) == -1 && rc.Cry == 0) Write_SPR_File(p, pb.NPTS(p));
        extremes[p] = complete_profile(p);
    }

    Open_TOF_Resolution_File();
    bool first_pattern = true;
    for (int p = 1; p <= npatt(); ++p) {
        if (!in_use(p)) continue;
        const Weight_Fractions fractions = Compute_Weight_Fractions(p);
        if (pb.Fou(p) != 0) open_or_stop(7, p, 1);
        if (pb.Hkl(p) != 0 && pb.Hkl(p) != 10) open_or_stop(8, p, 1);
        // The sign of Fou is dropped for the three choices below: -3 and 3 both lead to the map
        // template, 2 to SHELX, 7 to Superflip and EDMA, while 1 opens the file and writes none of
        // these. The spin density further down tests the signed value 4.
        const int fou = std::abs(pb.Fou(p));
        if (fou == 2) Write_SHELX_Input(p);
        if (fou == 7) Write_Superflip_Input(p), Write_EDMA_Input(p);
        if (fou > 2 && fou != 7) Write_Map_Input_Template(p);
        if (rc.Rpa == 2) {
            open_or_stop(9, p, 1);
            Write_Sav_Header(p);
        }
        Begin_TOF_Bank(p);
        for (int n = 1; n <= pf.Nph; ++n)
            if (Phase_Is_Active(n) && pb.Phase_Contribution(n, p) != 0)
                Write_Phase_Block(p, n, tables);
        End_TOF_Bank(p);
        if (rc.Cry == 0 && is_profile(p)) Write_Bragg_Summary(p, fractions, tables);
        if (rc.Rpa == 2) Close_Sav_Block();
        // After the loop this holds the fractions of the last pattern handled, the ones passed to
        // the sequential record.
        last_fractions = fractions;
        if (std::abs(pb.Job(p)) > 1 && rc.Dum != 0) Write_Simulated_Pattern(p);
        // The offset is the number of atoms in the phases before n: phases of 5, 3 and 7 atoms
        // give 0, 5 and 8. It has to advance before n does, for Nat(n) must still be that of the
        // phase just done. The same loop head recurs below.
        if (p == 1 && pb.Fou(1) == 4)
            for (int n = 1, offset = 0; n <= pf.Nph; offset += pf.Nat(n), ++n)
                if (pf.itypd(n) == 2) {
                    Write_Message(" => Generating binary file with calculated spin density ...");
                    Write_Spin_Density_Map(p, n, offset, pf.Nat(n));
                }
        if (p == 1)
            for (int n = 1, offset = 0; n <= pf.Nph; offset += pf.Nat(n), ++n)
                if (pf.Jdi(n) != 0) Write_ATM_File(n, offset);
        if (p == 1)
            for (int n = 1, offset = 0; n <= pf.Nph; offset += pf.Nat(n), ++n)
                if ((std::abs(pf.Jbt(n)) == 1 || std::abs(pf.Jbt(n)) == 10) && pf.Nvk(n) <= 2)
                    Write_MCIF_File(n, offset);
        // Once, with the first refined pattern, whichever it is.
        if (first_pattern) {
            first_pattern = false;
            for (int n = 1, offset = 0; n <= pf.Nph; offset += pf.Nat(n), ++n) {
                if (pf.Jvi(n) == 1 || pf.Jvi(n) == 2)
                    Write_Structure_Plot_Input(n);
                else if (std::abs(pf.Jbt(n)) != 2 && std::abs(pf.Jbt(n)) != 3)
                    Write_Phase_QVS(n, offset);
                if (pf.Jdi(n) == 3 || pf.Jdi(n) == 4) Run_Bond_Valence_Phase(n);
            }
            Close_Phase_QVS_Units();
        }
        // Leaves only the pattern loop: with Cry set, one used pattern is handled up to here, then
        // the closings and the final listings still run.
        if (rc.Cry != 0) break;
        if (Sequential_Mode != 0 && Save_Calc_File) Write_Calc_XYData(p, extremes[p].imax);
        // The extremes were taken before this call, so the imax and bmin passed to the profile
        // writer do not follow any change it makes to the counts.
        if (pb.Prf(p) != 0 && is_profile(p) && pb.Ins(p) == -11) Restore_Raw_Counts(p);
        if (pb.Prf(p) != 0 && is_profile(p)) write_profile_file(p, extremes[p]);
        if (pb.Ipr(p) == 1) Write_Point_Blocks(p);
        for (int n = 1; n <= pf.Nph; ++n) {
            const int irf = pb.Irf(n, p);
            if (pf.Isy(n) != 0 && irf < 1 && irf != -4)
                Write_Magnetic_SF_File(p, reflections_of(p), n);
        }
    }

    Close_TOF_Resolution_File();

    for (int p = 1; p <= npatt(); ++p) {
        if (pb.Fou(p) != 0) rt::Close_Unit(Fourier_Unit);
        if (pb.Hkl(p) != 0) rt::Close_Unit(Hkl_Unit);
    }

    Write_Refinement_Analyses(tables.Chi2);

    Write_Final_Parameter_List();
    if (rc.Rpa == -1) Write_CIF_Set();
    if (rc.Rpa == -2 || rc.Rpa == -3) Write_Sequential_Record(tables, last_fractions);
    // Rpa chooses one ending: -1 the CIF set, -2 or -3 the sequential record, a positive value a
    // rule of 80 dashes on the unit, 0 nothing. Both units are closed in every case.
    if (rc.Rpa > 0) rt::Write_Line(Rpa_Unit, std::string(80, '-'));
    rt::Close_Unit(Rpa_Unit);
    rt::Close_Unit(Microstructure_Unit);

    for (int p = 1; p <= npatt(); ++p)
        if (pb.Ipr(p) > 1)
            for (int n = 1; n <= pf.Nph; ++n)
                if (pb.Phase_Contribution(n, p) != 0) Write_Phase_Contributions(p, n);
    Write_Dimension_Report(7);
}

}  // namespace engine
