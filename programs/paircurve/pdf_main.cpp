// The run of paircurve: the code of the job, the listing, the job read, the weights, the r grid
// of the first pattern, the curve of its first phase and the four output files.
#include <cmath>
#include <string>

#include "formats/formats_core.h"
#include "frontend/console_io.h"
#include "frontend/program_options.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "pdf_model.h"
#include "pdf_strings.h"

namespace paircurve {

namespace rt = quarnel::runtime;
namespace fe = quarnel::frontend;

namespace {

// The job's input once it is known to exist, named in every stop.
std::string Input_File_Name;

void Banner(int unit) {
    const std::string stars = "    " + std::string(70, '*');
    fe::Write_Banner(
        unit,
        {std::string(22, ' ') + "------ PROGRAM: PAIRCURVE ------",
         std::string(22, ' ') + "---- Version 0.4 June 2014----", stars,
         "    *          Calculation of PDF patterns from *.QKF files              *", stars,
         std::string(16, ' ') + "The Marlinde Suite's pair distribution function program"},
        2, 1);
}

void Wait_For_Enter() {
    rt::Write_Line(6, "");
    fe::Pause_At_End(" => Press <enter> to finish ");
}

}  // namespace

int Abort_Run(std::string_view message) {
    rt::Write_Line(6, "");
    rt::Write_Line(6, message);
    if (!Input_File_Name.empty()) rt::Write_Line(6, " => Input file: " + Input_File_Name);
    rt::Write_Line(6, " => paircurve aborted! ");
    Wait_For_Enter();
    // Every stop comes before the results: the listing begun stays as it was before the run.
    rt::Abandon_Unit(Job.Report_Unit);
    return 1;
}

int Main_PDF_Calculator(const std::vector<std::string>& args) {
    const double t0 = rt::Cpu_Time();
    Banner(6);
    std::string code;
    Input_File_Name.clear();
    if (!args.empty()) {
        code = fe::Job_Code(args[0], {".qkf"});
    } else {
        rt::Write_Text(6, " => Code of the file xx.qkf (give xx): ");
        rt::Flush_Unit(6);
        std::string line;
        if (rt::Read_Line(rt::Console_Input_Unit, line) != rt::IO_OK) line.clear();
        code = line;
        if (quarnel::Trimmed_Both(code).empty()) return Abort_Run(" => No input file provided!");
    }
    code = std::string(quarnel::Trimmed_Both(code));
    const std::string input = code + ".qkf";
    if (!rt::File_Exists(input)) return Abort_Run(" =>  File: " + input + " doesn't exist!");
    Input_File_Name = input;
    const std::size_t new_at = code.find("_new");
    const std::string base = new_at == std::string::npos ? code : code.substr(0, new_at);

    rt::Open_Options out;
    out.status = rt::File_Status::Replace;
    out.action = rt::File_Action::Write;
    if (rt::Open_Unit(Job.Report_Unit, base + "_pdf.out", out) != rt::IO_OK)
        return Abort_Run(" => The listing " + base + "_pdf.out cannot be written");
    Banner(Job.Report_Unit);

    rt::Write_Line(6, " => Reading the input file ...");
    Read_PDF_Input(code, "QKF");
    if (quarnel::Format_Error) {
        // The messages may span lines (the species check): each is written as it stands.
        return Abort_Run(Reader_Message.empty()
                             ? std::string(quarnel::Trimmed_Both(quarnel::Format_Error_Text))
                             : Reader_Message);
    }
    rt::Write_Line(6, " => Initializing and allocating resources...");
    Set_Radiation_Weights();
    PDF_Pattern& pattern = Job.Patterns[0];
    if (pattern.Radiation == 0) rt::Write_Line(6, " => Calculations of PDF for X-rays");
    if (pattern.Radiation == 1) rt::Write_Line(6, " => Calculations of PDF for Neutrons");

    if (pattern.Rmax < 1.01f) pattern.Rmax = 20.0f;
    pattern.Rmin = std::max(pattern.Rmin, 0.1f);
    if (pattern.Rstep < 0.005f) pattern.Rstep = 0.01f;
    const double points =
        std::round((static_cast<double>(pattern.Rmax) - pattern.Rmin) / pattern.Rstep) + 1.0;
    if (points > Max_PDF_Points)
        return Abort_Run(
            " => The r range of the first pattern holds more points than the "
            "largest curve, " +
            std::to_string(static_cast<long>(Max_PDF_Points)));
    const int npts = static_cast<int>(points);
    const int pattern_first = Job.Pattern_Block_Start[0],
              pattern_last = Job.Pattern_Block_Start[1] - 1;
    const int phase_first = Job.Phase_Block_Start[0], phase_last = Job.Phase_Block_Start[1] - 1;
    if (npts < 1)
        return Abort_Run(" => The r range of the first pattern holds no point (Rmax below Rmin)" +
                         Keyword_Places(pattern_first, pattern_last, {"PDF_RANGE"}));
    // The step is the distance between two points of the curve and the width within which the
    // pair list joins distances: one beyond the range gives a curve of one point and joins
    // pairs that lie apart.
    if (pattern.Rmax > pattern.Rmin && pattern.Rstep > pattern.Rmax - pattern.Rmin)
        return Abort_Run(
            " => The step of the r range of the first pattern is larger than the range from "
            "Rmin to Rmax" +
            Keyword_Places(pattern_first, pattern_last, {"PDF_RANGE"}));
    Allocate_PDF_Pattern(pattern, npts);
    for (int k = 1; k <= npts; ++k)
        pattern.R[static_cast<std::size_t>(k - 1)] =
            pattern.Rmin + static_cast<float>(k - 1) * pattern.Rstep;
    pattern.Observed_File = base;
    PDF_Phase& phase = Job.Phases[0];
    phase.Pairs_Wanted = true;
    phase.Pairs_File = base + "_pairs.lst";
    // A phase without a super-cell has no neighbours: its curve would be 0/0. The phase's
    // SUPCEL line, when it has one that could not be read (a count that is no whole number), is
    // the line to mend.
    if (Job.Phase_Super_Cell_Atoms[0].Atom_Count < 1)
        return Abort_Run(" => Phase 1 (" + std::string(quarnel::Trimmed_Both(phase.Title)) +
                         ") has no usable SUPCEL line: its super-cell holds no atom" +
                         Keyword_Places(phase_first, phase_last, {"SUPCEL"}));

    if (!Compute_PDF_Curve(1, 1, pattern)) {
        // The lines to mend: those whose values made the widths, the peaks or the curve's
        // values, or the cell's (the translations).
        std::string atoms, atom_lines;
        for (const std::string& a : Curve_Fault_Atoms) {
            atoms += (atoms.empty() ? "" : " and ") + a;
            atom_lines += Keyword_Places(phase_first, phase_last, {"ATOM"}, a);
        }
        switch (Last_Curve_Fault) {
            case Curve_Fault::Width:
                return Abort_Run(
                    " => The pairs of atom" +
                    std::string(Curve_Fault_Atoms.size() > 1 ? "s " : " ") + atoms +
                    " of phase 1 get a width beyond single precision, or too narrow for a "
                    "Gaussian of finite height, from the lines below" +
                    atom_lines + Keyword_Places(pattern_first, pattern_last, {"BROAD"}) +
                    Keyword_Places(phase_first, phase_last, {"DELTAS", "SRATIO"}));
            case Curve_Fault::Peaks:
                return Abort_Run(
                    " => The peaks of the pairs of phase 1 sum beyond single "
                    "precision: the occupancy of atom " +
                    atoms + " is far beyond one" + atom_lines);
            case Curve_Fault::Values:
                return Abort_Run(
                    " => The curve of phase 1 has values beyond single precision, from the "
                    "scale, the density and the termination of the lines below" +
                    Keyword_Places(pattern_first, pattern_last, {"SCALE_FACTOR", "QMAX"}) +
                    Keyword_Places(phase_first, phase_last, {"PHASE_", "DNS"}));
            default: {
                // The pairs reach as far as the range: its line is named beside the cell's.
                std::string where = Keyword_Places(phase_first, phase_last, {"CELL"});
                where = where.substr(0, where.find('\n', 1));
                return Abort_Run(
                    " => The pairs of phase 1 reach across more lattice translations than the "
                    "program can go through (a cell edge far longer than the others, or a range "
                    "far longer than the cell?)" +
                    where + Keyword_Places(pattern_first, pattern_last, {"PDF_RANGE"}));
            }
        }
    }
    pattern.Gobs = pattern.Gcalc;
    rt::Write_Line(6, " => Writing Files: " + std::string(quarnel::Trimmed_Both(phase.Pairs_File)) +
                          ", " + base + ".xys, " + base + ".prf");
    Write_Pairs_List(1, 1, Pair_Table, phase.Pairs_File);
    Write_PDF_Curve_File(&pattern, base + ".xys");
    Write_PDF_Prf_File(pattern, base);

    const float t = static_cast<float>(rt::Cpu_Time() - t0);
    float factor = 1.0f;
    std::string unit = " seconds";
    Choose_Time_Unit(t, factor, unit);
    rt::Write_Line(
        6, " => CPU-time used for everything: " + rt::Format_Text("(f10.4)", t * factor) + unit);
    Wait_For_Enter();
    rt::Close_Unit(Job.Report_Unit);
    return rt::Failed_Output_Files().empty() ? 0 : 1;
}

}  // namespace paircurve
