#include "engine/cycle/run_job.h"

#include <cstdlib>
#include <string>

#include "engine/control/zid_reader.h"
#include "engine/cycle/run_cycles.h"
#include "engine/cycle/run_services.h"
#include "engine/io/run_io.h"
#include "engine/output/final_output.h"
#include "engine/setup/run_setup.h"
#include "engine/storage/data_model.h"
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

}  // namespace

void Run_Job(int mode, std::optional<int> reader_flag) {
    Write_Cpu_Time(1);
    Open_Run_File(mode == 1 ? -1 : 1, 1, 0);
    stop_on_engine_error();
    Open_Run_File(2, 1, 0);
    stop_on_engine_error();

    const std::string frame = "        " + std::string(58, '*');
    for (int unit : {7, 8}) {
        rt::Write_Formatted(unit, "(/,/,a66,/,a66,/,a66,/,a66,/,a66,/,a,/,/)", frame,
                            "        ** PROGRAM Marlinde.2k (Version 5.60 - Jan2015-ZRN QMT) **",
                            frame,
                            "                       M U L T I -- P A T T E R N                 ",
                            "            Rietveld, Profile Matching & Integrated Intensity     ",
                            "                 Refinement of X-ray and/or Neutron Data");
    }
    std::string date, time;
    Get_Date_Time(date, time);
    for (int unit : {7, 8}) rt::Write_Formatted(unit, "(a70,/)", Date_Time_Text);
    Write_Message(" ");
    Write_Message(date_line(" => START Date:"));
    const std::string code{quarnel::Trimmed(Run_File_Names(0))};
    for (int unit : {7, 8}) rt::Write_Formatted(unit, "(a,a)", " => ZID file code: ", code);

    Write_Message(" => Reading control file *.ZID ...");
    quarnel::FindFMT_Error_Code = 0;
    Read_ZID_File(reader_flag);
    stop_on_engine_error();
    if (quarnel::FindFMT_Error_Code != 0) stop_with_reader_messages(" Error reading the ZID file:");
    if (Dimensions.Number_of_Patterns > 1) Open_Run_File(1000, 0, 0);

    Set_Up_Run();
    stop_on_engine_error();
    if (quarnel::FindFMT_Error_Code > 0)
        stop_with_reader_messages(" Error during treating the content of the ZID file:");

    int abnormal_end = 0;
    switch (std::abs(Run_Controls.Cry)) {
        case 3:
        case 2:
            Show_Stop_Warning(" The global optimisation of this job is not available in this build",
                              1);
            break;
        default:
            Run_Refinement_Cycles(abnormal_end, Run_Controls.Num_Refined_Params);
    }
    Run_Controls.Cycles_Ended_Abnormally = abnormal_end != 0;
    if (abnormal_end == 0) Final_Output(NPHT);
    if (Extinction_Warning) Write_Message(Extinction_Warning_Text);

    Write_Cpu_Time(2);
    Get_Date_Time(date, time);
    for (int unit : {7, 8})
        rt::Write_Formatted(unit, "(/,a,a70)", " => Run finished at: ", Date_Time_Text);
    Write_Message(" ");
    Write_Message(date_line(" => END   Date:"));
    rt::Close_Unit(7);
    rt::Close_Unit(8);
    // A refinement that gave up has no results: the run ends as a failure, its control file
    // untouched.
    if (abnormal_end != 0)
        Show_Stop_Warning(" The refinement ended abnormally: no results were written", 1);
}

}  // namespace engine
