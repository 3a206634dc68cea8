// Read_ZID_File: the order of the reader's steps, the state it sets between the records, the final
// plot record and the settings made after everything was read.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "engine/control/constraints.h"
#include "engine/control/phase_atom_reading.h"
#include "engine/control/zid_lines.h"
#include "engine/control/zid_reader.h"
#include "engine/control/zid_sections.h"
#include "engine/data/resolution_file.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "engine/storage/record_lines.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "tables/spacegroup_tables.h"

namespace engine {

namespace {

namespace rt = quarnel::runtime;
using namespace zid;

int npatt() {
    return Dimensions.Number_of_Patterns;
}

// The debug listing belongs to the reader while it runs, whichever way it returns.
struct Debug_Listing_Closer {
    ~Debug_Listing_Closer() {
        if (rt::Unit_Is_Open(Debug_Listing_Unit)) rt::Close_Unit(Debug_Listing_Unit);
    }
};

// Every line is read cut to its first 512 characters. A data line with text beyond them would
// lose that text without a word, so the file is refused before anything is read; blanks there,
// comment lines, the title (which keeps its first 150 characters anyway) and the lines after
// the plot record are harmless.
bool check_line_lengths() {
    const std::string name = rt::Unit_File_Name(Control_Unit);
    if (name.empty()) return true;
    std::ifstream in(name, std::ios::binary);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // What follows the plot record is never read.
        if (Contains(line, "Pattern to plot")) break;
        if (number == 1 || static_cast<int>(line.size()) <= Line_Length) continue;
        if (line.back() == '\r') line.pop_back();
        const std::string_view text = quarnel::Trimmed_Left(line);
        if (Comment_Line(text)) continue;
        if (std::string_view(line).substr(Line_Length).find_first_not_of(" \t") ==
            std::string_view::npos)
            continue;
        Set_Error(" Line longer than " + std::to_string(Line_Length) +
                      " characters: the text after column " + std::to_string(Line_Length) +
                      " would be lost",
                  " '" + std::string(quarnel::Trimmed(text.substr(0, 60))) + " ...'",
                  Line_Number_Line(number));
        // Nothing has been read yet, so the reader's place would not name the line.
        Append_Error(" => " + name + ", line " + std::to_string(number) +
                     ", before any record was read");
        return false;
    }
    return true;
}

void set_initial_state() {
    auto& rc = Run_Controls;
    rc.Opt_Flag = rc.Aut_Flag = false;
    rc.Single_Pattern_Form = true;
    Dimensions.Number_of_Patterns = 1;
    Pattern_Block.W_PAT(1) = 1.0f;
    Pattern_Block.Pattern_Flags.fill(1);
    rc.Previous_Chi2 = 1.0e8f;
    // The file fills the code cells with codewords; a run before it in the same process (the
    // windowed engine, the editor) leaves them decoded, and the writer would rebuild the new
    // job's codewords from the old job's parameter numbers.
    rc.Codes_Decoded = false;
    Phase_Flags.Phase_Cell_Ready.fill(false);
    quarnel::FindFMT_Error_Code = 0;
    quarnel::Reset_FindFMT(0);
}

void start_job() {
    Deallocate_Refinement_Arrays();
    Read_Dimension_File();
    Allocate_Refinement_Arrays();
    Reset_Job_Defaults();
    auto& pb = Pattern_Block;
    pb.Dum_Scale.fill(0.0f);
    pb.Pattern_Kind_Code.fill(0);
    pb.Vary_Flag.fill(false);
    pb.Fix_Flag.fill(false);
    Run_Controls.Divergence_Test = 1;
}

// The weights of the refined patterns become fractions of their sum.
bool normalise_weights() {
    auto& pb = Pattern_Block;
    float s = 0.0f;
    for (int t = 1; t <= npatt(); ++t)
        if (pb.Pattern_Flags(t) != 0) s += pb.W_PAT(t);
    if (!(s != 0.0f) || !std::isfinite(s)) {
        Set_Error(
            " The weights (W_PAT) of the refined patterns sum to zero: no "
            "pattern can"
            " be weighted",
            Line_Number_Line(quarnel::FindFMT_Line_Number));
        return false;
    }
    for (int t = 1; t <= npatt(); ++t) pb.W_PAT(t) /= s;
    return true;
}

void apply_cry_limits() {
    auto& rc = Run_Controls;
    auto& pb = Pattern_Block;
    if (rc.Cry != 0) {
        Dimensions.Number_of_Patterns = 1;
        for (int t = 1; t <= NPATT; ++t) pb.Npr(t) = pb.Nba(t) = pb.Nex(t) = pb.Res(t) = 0;
        for (int t = 1; t <= NPATT; ++t) pb.Ste(t) = 0;
        rc.Dum = 0;
    }
    if (rc.Dum == 3) pb.Dum_Scale.fill(1.0f);
    if (Phase_Flags.Nph == 0) Phase_Flags.Nph = 1;
}

// Background-model signs, the limits of the background and excluded-region tables, and the
// resolution files.
bool check_pattern_counts() {
    auto& pb = Pattern_Block;
    for (int t = 1; t <= npatt(); ++t) {
        // A count beyond its table in either sign (the most negative integer has no sign to
        // take off) is refused naming the pattern's job record.
        if (pb.Nba(t) < -IBACP || pb.Nba(t) > IBACP) {
            Set_Error("         Number of backg. points/pattern:" + I_Field(pb.Nba(t), 4),
                      " Maximum Number of backg. points/pattern:" + I_Field(IBACP, 4),
                      " Too many background points ");
            Refused_Line = Job_Record_Line(t);
            return false;
        }
        if (pb.Nba(t) < 0) {
            pb.Nba(t) = -pb.Nba(t);
            pb.Nba_Sign(t) = -1;
        }
        if (pb.Nex(t) > IEXCL) {
            Set_Error("          Number of excl. regions/pattern: " + I_Field(pb.Nex(t), 4),
                      "  Maximum number of excl. regions/pattern: " + I_Field(IEXCL, 4),
                      " Too many excluded regions ");
            Refused_Line = Job_Record_Line(t);
            return false;
        }
        if (pb.Nex(t) < 0) {
            Set_Error("          Number of excl. regions/pattern: " + I_Field(pb.Nex(t), 4),
                      " The number of excluded regions must not be negative");
            Refused_Line = Job_Record_Line(t);
            return false;
        }
        if (pb.Res(t) != 0) {
            // The file's job, geometry and profile replace the record's, and the rewritten
            // control file holds them: a record's own that differs would be lost without a word.
            const std::array<std::pair<const char*, std::int32_t*>, 3> chosen = {
                {{"Job", &pb.Job(t)}, {"Ilo", &pb.Ilo(t)}, {"Npr", &pb.Npr(t)}}};
            std::array<std::int32_t, 3> given{};
            for (std::size_t k = 0; k < chosen.size(); ++k) given[k] = *chosen[k].second;
            Read_Resolution_File(t);
            if (Engine_Error) return false;
            for (std::size_t k = 0; k < chosen.size(); ++k)
                if (*chosen[k].second != given[k])
                    Name_Value_Not_Taken(
                        std::string("the ") + chosen[k].first + " " + std::to_string(given[k]) +
                            " is not read: the resolution file gives " +
                            std::to_string(*chosen[k].second),
                        Job_Record_Line(t), "the job record of pattern " + std::to_string(t));
        }
    }
    return true;
}

void apply_plot_request(std::optional<int> request) {
    if (!request || *request != 1) return;
    for (int t = 1; t <= npatt(); ++t)
        if (Pattern_Block.Ls2(t) == 4) return;
    Pattern_Block.Ls2(1) = 4;
}

// The optional plot record at the end of the file: a line holding "Pattern to plot", then the range
// and the pattern. False (the error set) for a number of the range line that is not read whole.
bool read_plot_record() {
    auto& pb = Pattern_Block;
    auto& rc = Run_Controls;
    rc.Plot_Pattern = 1;
    pb.Plot_Start(1) = pb.Thmin(1);
    pb.Plot_End(1) = pb.Thmax(1);
    std::string line;
    for (;;) {
        if (Read_Own_Line(line) != Line_Status::Ok) return true;
        Echo_Line(line);
        if (Contains(line, "Pattern to plot")) break;
    }
    if (Read_Own_Line(line) != Line_Status::Ok) return true;
    Echo_Line(line);
    float start = 0.0f, end = 0.0f;
    int pattern = 0;
    if (Refused_List_Words(line, "ffi", line)) return false;
    if (rt::Read_List(line, start, end, pattern) != rt::IO_OK) return true;
    Name_Untaken_List_Values(line, 3, quarnel::FindFMT_Line_Number);
    // A pattern the job does not have is no plot request.
    if (pattern < 1 || pattern > npatt()) return true;
    rc.Plot_Pattern = pattern;
    pb.Plot_Start(pattern) = start;
    pb.Plot_End(pattern) = end;
    return true;
}

void apply_final_settings() {
    auto& pb = Pattern_Block;
    auto& rc = Run_Controls;
    if (npatt() == 1) {
        if (rc.Cry == 0) {
            for (int k = 1; k <= Phase_Flags.Nph; ++k)
                if (pb.Irf(k, 1) == 4) pb.Ls2(1) = 0;
        } else if (pb.Irf(1, 1) == 0) {
            pb.Irf(1, 1) = 4;
        }
    }
    if (rc.Plot_Pattern == 0) rc.Plot_Pattern = 1;
    if (pb.Ls2(rc.Plot_Pattern) == 0) pb.Ls2(rc.Plot_Pattern) = 4;
}

bool read_file(std::optional<int> plot_request) {
    auto& rc = Run_Controls;
    set_initial_state();
    if (!check_line_lengths()) return false;
    Reading("the title and the head records");
    if (!Read_Title_And_Head()) return false;
    start_job();
    Keep_Control_File_Lines();
    if (!normalise_weights()) return false;
    quarnel::Reset_FindFMT(quarnel::FindFMT_Line_Number);
    if (!Read_Job_Records()) return false;
    // The searches of negative Cry (-2 a grid search, -3) work as those of positive Cry.
    if (rc.Cry >= 1 || rc.Cry == -2 || rc.Cry == -3) {
        Pattern_Block.Int_Flag(1) = true;
        if (std::abs(rc.Cry) == 3) Allocate_SimAnneal_Array();
    }
    Reading("the data-file names");
    if (!Read_WGHT_Lines() || !Read_Data_File_Names()) return false;
    quarnel::Load_SpaceGroup_Table();
    apply_cry_limits();
    Reading("the resolution-file names");
    if (!Read_Resolution_File_Names()) return false;
    Reading("the background and excluded-region counts (Nba, Nex)");
    if (!check_pattern_counts()) return false;
    if (!Read_Output_Flags()) return false;
    apply_plot_request(plot_request);
    Apply_Cry_And_Sequential_Rules();
    if (!Read_Instrument_Records()) return false;
    if (!Read_Cycle_And_Range_Records()) return false;
    Reading("the background records");
    if (rc.Cry == 0 && !Read_Background_Records()) return false;
    Reading("the scattering-factor records");
    if (!Read_Scattering_Factors()) return false;
    Read_Global_Params_And_Phases();
    if (quarnel::FindFMT_Error_Code != 0) return false;
    Set_Symmetry_Constraints(false);
    Reading("the plot record");
    if (!read_plot_record()) return false;
    apply_final_settings();
    return true;
}

}  // namespace

void Read_ZID_File(std::optional<int> Plot_Request) {
    Debug_Listing_Closer closer;
    Reading_Section.clear();
    Refused_Line = 0;
    Forget_Record_Lines();
    Faulty_Line = 0;
    phase_reading::Forget_Beta_Record_Lines();
    Name_Untaken_Values(false);
    const bool read = read_file(Plot_Request);
    // A line that holds a NUL or a carriage return within it is no line of a control file,
    // whatever its reader took of it (a file whose lines end in CR alone is one line): the file
    // is refused with it.
    if (Faulty_Line > 0 && !Engine_Error) {
        Name_Untaken_Values(false);
        Set_Error(quarnel::Line_Fault_Text(rt::Unit_File_Name(Control_Unit), Faulty_Line,
                                           Faulty_Line_Fault));
        Refused_Line = Faulty_Line;
        return;
    }
    Name_Untaken_Values(read);
    if (!read && quarnel::FindFMT_Error_Code != 0 && !Engine_Error && !Reading_Section.empty())
        Add_Reading_Place();
}

}  // namespace engine
