#include "engine/cycle/run_job.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/cycle/final_output.h"
#include "engine/cycle/run_cycles.h"
#include "engine/intensities/flipping_ratio.h"
#include "engine/intensities/sxtal_extinction.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/optimisation/global_search.h"
#include "engine/output/final_listings.h"
#include "engine/output/zid_writer.h"
#include "engine/rigid_bodies/rigid_groups.h"
#include "engine/setup/run_setup.h"
#include "engine/storage/data_model.h"
#include "engine/sums/fast_profile_nuclear.h"
#include "engine/sums/profile_cw.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

void stop_on_engine_error() {
    if (Engine_Error) Show_Stop_Warning(Engine_Error_Text, 1);
}

// The reader's message lines, then the stop.
void stop_with_reader_messages(const char* head) {
    Write_Message(head);
    const auto& m = quarnel::FindFMT_Messages;
    for (int i = 1; i <= std::clamp(m.nlines, 0, 5); ++i) Write_Message(m.lines(i));
    Show_Stop_Warning(" Program interrupted", 1);
}

// " => START Date:dd/mm/yyyy  Time => hh:mm:ss.sss" from the clock's last reading.
std::string date_line(const char* head) {
    const auto& v = Date_Time_Values;
    return rt::Format_Text("(a,i2.2,a,i2.2,a,i4.4,a,i2.2,a,i2.2,a,i2.2,a,i3.3)", head, v[2], "/",
                           v[1], "/", v[0], "  Time => ", v[4], ":", v[5], ":", v[6], ".", v[7]);
}

// Output that did not reach the disk (a full disk, a device that refuses it) or a control file
// that could not be replaced make the run a failure, with every such file named.
void stop_on_lost_output() {
    const std::vector<std::string> lost = rt::Failed_Output_Files();
    if (lost.empty() && Control_File_Not_Written.empty()) return;
    for (const auto& name : lost) Write_Message(" => Error writing file: " + name);
    if (!Control_File_Not_Written.empty())
        Write_Message(" => The refined control file was not written: " + Control_File_Not_Written);
    rt::Clear_Failed_Output_Files();
    Show_Stop_Warning(" The run's output files are incomplete", 1);
}

// The job stays locked until the run returns or stops.
struct Job_Lock_Holder {
    ~Job_Lock_Holder() { Unlock_Job(); }
};

// The run's outputs are held until its inputs are read and set up: a run that stops before
// leaves every file as it was and makes none.
struct Held_Run_Outputs {
    Held_Run_Outputs() { rt::Hold_Outputs(); }
    ~Held_Run_Outputs() {
        if (!committed) rt::Discard_Outputs();
    }
    void Commit() {
        rt::Commit_Outputs();
        committed = true;
    }
    bool committed = false;
};

}  // namespace

// The structure-factor factors of each crystal phase from its space group, where nothing has set
// them: the operators summed (the reduced set; with a centre off the origin its inversion
// partners too), the centric code, and the factors that carry the centring and the centre at the
// origin into the stored parts (m) and into F^2 (m^2).
void Set_Phase_SF_Factors() {
    auto& pf = Phase_Flags;
    for (int p = 1; p <= std::min(pf.Nph, NPHT); ++p) {
        if (pf.SF_Operator_Count(p) != 0) continue;
        if (pf.Isy(p) != 0 && pf.Nsym(p) >= 1) {
            // Operators given in the control file: the sum runs over the block's operators with
            // its own centric code, since the moment matrices belong to the operators by their
            // place in the block. The group built from them may count the centre among them.
            pf.SF_Operator_Count(p) = pf.Nsym(p);
            pf.Centric_Code(p) = pf.Cen(p) >= 2 ? 2 : 1;
            pf.SF_Part_Factor(p) = pf.Lattice_Factor(p) != 0.0f ? pf.Lattice_Factor(p) : 1.0f;
            pf.SF_Mult_Factor(p) = std::max(pf.Lattice_Factor_Sq(p), 1);
            continue;
        }
        const auto& g = pf.Phase_SpaceGroup(p);
        if (g.Num_Reduced_Ops < 1) continue;
        const bool centre_at_origin = g.Centring == 2, centre_off_origin = g.Centring == 0;
        pf.SF_Operator_Count(p) = centre_off_origin ? 2 * g.Num_Reduced_Ops : g.Num_Reduced_Ops;
        pf.Centric_Code(p) = centre_at_origin ? 2 : 1;
        const int m = std::max(g.Num_Lattice_Points, 1) * (centre_at_origin ? 2 : 1);
        pf.SF_Part_Factor(p) = static_cast<float>(m);
        pf.SF_Mult_Factor(p) = m * m;
    }
}

// A pattern whose background coefficients carry refined parameters has its background refined,
// whatever the model; the profile sums form the background derivatives only then.
void Set_Background_Refined_Flags() {
    auto& pb = Pattern_Block;
    for (int n = 1; n <= Dimensions.Number_of_Patterns; ++n)
        for (int s = 14; s <= NGL && !pb.Background_Refined(n); ++s)
            if (Global_Params.Global_Param_Numbers(s, n) != 0) pb.Background_Refined(n) = true;
}

void Run_Job(int mode, std::optional<int> reader_flag) {
    // A series asked to end between two of its runs ends before the next one opens a file.
    Check_Interrupt();
    Write_Cpu_Time(1);
    const std::string job_code{quarnel::Trimmed(Run_File_Names(0))};
    std::string lock_file, refusal;
    if (!Lock_Job(job_code, lock_file, refusal)) Show_Stop_Warning(refusal, 1);
    Job_Lock_Holder holder;
    // With the lock held no other run of the job is alive: what a killed one left can go.
    rt::Remove_Left_Temporaries(job_code);
    rt::Clear_Failed_Output_Files();
    Held_Run_Outputs held;
    Control_File_Not_Written.clear();
    // Each job names its files afresh: a job of several patterns switches the per-pattern
    // suffixes on below, and a job run after it in the same process must not inherit them.
    File_Suffix_Mode = false;
    File_Suffix.clear();
    Open_Run_File(mode == 1 ? -1 : 1, 1, 0);
    stop_on_engine_error();
    Open_Run_File(2, 1, 0);
    stop_on_engine_error();

    const std::string frame = "        " + std::string(58, '*');
    for (int unit : {7, 8}) {
        Write_Listing(unit, "(/,/,a66,/,a66,/,a66,/,a66,/,a66,/,a,/,/)", frame,
                      "        ** PROGRAM Marlinde.2k (Version 5.60 - Jan2015-ZRN QMT) **", frame,
                      "                       M U L T I -- P A T T E R N                 ",
                      "            Rietveld, Profile Matching & Integrated Intensity     ",
                      "                 Refinement of X-ray and/or Neutron Data");
    }
    std::string date, time;
    Get_Date_Time(date, time);
    for (int unit : {7, 8}) Write_Listing(unit, "(a70,/)", Date_Time_Text);
    Write_Message(" ");
    Write_Message(date_line(" => START Date:"));
    const std::string code{quarnel::Trimmed(Run_File_Names(0))};
    for (int unit : {7, 8}) Write_Listing(unit, "(a,a)", " => ZID file code: ", code);

    Write_Message(" => Reading control file *.ZID ...");
    quarnel::FindFMT_Error_Code = 0;
    Read_ZID_File(reader_flag);
    stop_on_engine_error();
    if (quarnel::FindFMT_Error_Code != 0) stop_with_reader_messages(" Error reading the ZID file:");
    Check_Interrupt();
    if (Dimensions.Number_of_Patterns > 1) Open_Run_File(1000, 0, 0);

    Set_Phase_SF_Factors();
    Reset_Rigid_Groups();
    // The peak routines' slots may still hold the reflections of a job run before in this
    // process, under the same numbers.
    profile::Forget_CW_Reflections();
    Forget_Nuclear_Reflections();
    Set_Up_Run();
    stop_on_engine_error();
    if (quarnel::FindFMT_Error_Code > 0)
        stop_with_reader_messages(" Error during treating the content of the ZID file:");
    Check_Interrupt();
    held.Commit();
    Carry_Over_Integrated_Scales();
    Set_Background_Refined_Flags();

    int abnormal_end = 0;
    switch (std::abs(Run_Controls.Cry)) {
        case 3:
            Run_Simulated_Annealing(1, Run_Controls.Nre);
            break;
        case 2:
            Run_Montecarlo_Search(1);
            break;
        default:
            Run_Refinement_Cycles(abnormal_end, Run_Controls.Num_Refined_Params);
    }
    Run_Controls.Cycles_Ended_Abnormally = abnormal_end != 0;
    // The end-of-run output, once begun, is written whole: the control file is not left half
    // rewritten by a signal that came meanwhile.
    Check_Interrupt();
    if (abnormal_end == 0) Final_Output(NPHT);
    Check_Interrupt("the end-of-run output had been written");
    if (Extinction_Warning) Write_Message(Extinction_Warning_Text);

    Write_Cpu_Time(2);
    Get_Date_Time(date, time);
    for (int unit : {7, 8})
        Write_Listing(unit, "(/,a,a70)", " => Run finished at: ", Date_Time_Text);
    Write_Message(" ");
    Write_Message(date_line(" => END   Date:"));
    // A refinement that gave up, or that ended far from a fit, has no results: the run ends as
    // a failure, its control file untouched, and its listing and summary end with the reason.
    if (abnormal_end == Abnormal_Far_From_Fit)
        Show_Stop_Warning(" The refinement ended far from a fit: no results were written", 1);
    if (abnormal_end != 0)
        Show_Stop_Warning(" The refinement ended abnormally: no results were written", 1);
    // The summary is closed first, so that what the listing says of the control file's backups
    // holds for every output but the listing, whose loss leaves the earlier one in its place.
    rt::Close_Unit(8);
    List_Waiting_Control_File();
    rt::Close_Unit(7);
    stop_on_lost_output();
}

}  // namespace engine
