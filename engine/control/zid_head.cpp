// Head and pattern records of the control file: title, head comments, the multi-pattern header,
// the global flags and job records, WGHT lines, data and resolution file names and the output
// flags.

#include <array>
#include <cmath>
#include <span>
#include <string>

#include "engine/control/zid_lines.h"
#include "engine/control/zid_sections.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/record_lines.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "patterns/pattern_formats.h"

namespace engine::zid {

namespace rt = quarnel::runtime;

namespace {

constexpr std::string_view Chi2_Comment = "! Current global Chi2 (Bragg contrib.) = ";
constexpr std::size_t Title_Length = 150;

int npatt() {
    return Dimensions.Number_of_Patterns;
}

std::string_view from_column(std::string_view line, std::size_t column) {
    return column <= line.size() ? line.substr(column - 1) : std::string_view{};
}

bool open_debug_listing() {
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::ReadWrite;
    return rt::Open_Unit(Debug_Listing_Unit, "debug_ZID.lst", how) == rt::IO_OK;
}

// The NPATT line: the count from columns 6 to 15, the pattern flags from column 15 on.
bool read_npatt_line(std::string_view line) {
    int n = 0;
    const std::string_view count = line.substr(5, std::min<std::size_t>(10, line.size() - 5));
    if (Refused_List_Words(count, "i", line)) return false;
    if (rt::Read_List(count, n) != rt::IO_OK) {
        Set_Error(" Error reading the number of patterns on the NPATT line",
                  Line_Number_Line(quarnel::FindFMT_Line_Number));
        return false;
    }
    if (n < 1 || n > NPATT) {
        Set_Error("             Number of patterns:" + I_Field(n, 4),
                  "     Maximum number of patterns:" + I_Field(NPATT, 4),
                  n < 1 ? " Wrong number of patterns " : " Too many patterns ");
        return false;
    }
    Dimensions.Number_of_Patterns = n;
    std::span<std::int32_t> flags(Pattern_Block.Pattern_Flags.data(), static_cast<std::size_t>(n));
    if (Refused_List_Words(from_column(line, 15), std::string(static_cast<std::size_t>(n), 'i'),
                           line))
        return false;
    if (rt::Read_List(from_column(line, 15), flags) != rt::IO_OK)
        for (std::int32_t& f : flags) f = 1;
    Name_Untaken_List_Values(from_column(line, 15), n, quarnel::FindFMT_Line_Number);
    // A pattern is refined (1) or excluded (0): another flag would be read as neither.
    for (std::size_t k = 0; k < flags.size(); ++k) {
        if (flags[k] == 0 || flags[k] == 1) continue;
        Set_Error(" The flag of pattern#" + I_Field(static_cast<long>(k) + 1, 3) +
                      " on the NPATT line is " + std::to_string(flags[k]) +
                      ": 1 refines the pattern, 0 excludes it",
                  Line_Number_Line(quarnel::FindFMT_Line_Number));
        Refused_Line = quarnel::FindFMT_Line_Number;
        return false;
    }
    return true;
}

// The W_PAT line, after the NPATT line and any comment lines.
bool read_w_pat_line() {
    std::string line;
    const Line_Status status = Read_Own_Line_Skipping(line, Line_Length, false, false);
    if (status != Line_Status::Ok) {
        Report_Own_Line_Failure(status, "the W_PAT line");
        return false;
    }
    std::span<float> weights(Pattern_Block.W_PAT.data(), static_cast<std::size_t>(npatt()));
    if (Refused_List_Words(from_column(line, 6), std::string(weights.size(), 'f'), line))
        return false;
    if (rt::Read_List(from_column(line, 6), weights) != rt::IO_OK)
        for (float& w : weights) w = 1.0f;
    Name_Untaken_List_Values(from_column(line, 6), npatt(), quarnel::FindFMT_Line_Number);
    return true;
}

// The single-pattern form takes its data file from the front end or from the user.
void ask_data_file() {
    std::string& job = Run_File_Names(0);
    Write_Message("==> Give the name of data file (yy for yy.dat)  ");
    Write_Message("                           (yy.uxd, or yy.acq)  ");
    Write_Message("                 (<cr> =" + std::string(quarnel::Trimmed(job)) + "): ");
    // Read far past what a run holds, so that a longer name is refused rather than cut.
    std::string answer;
    Read_Answer(answer, 8 * Run_File_Name_Length);
    const std::string_view given = quarnel::Trimmed_Both(answer);
    if (given.empty()) {
        Run_File_Names(1) = job;
        Data_File_Extensions(1).clear();
        return;
    }
    std::string name, extension;
    Split_Data_File_Name(given, name, extension);
    if (const std::string fault = Run_Names_Fault("", name, extension); !fault.empty())
        Show_Stop_Warning(fault, 1);
    Run_File_Names(1) = name;
    Data_File_Extensions(1) = extension;
}

// The job record of pattern t in the multi-pattern form, as a refusal names it.
std::string Job_Record_Name(int t) {
    return "the job record of pattern " + std::to_string(t) + " (Job Npr Nba ...)";
}

// The choices of a pattern's job record that the run gives a meaning, held where they are read:
// the kind of data (|Job| up to 4), the preferred-orientation model (Nor 0 to 3, as the
// scattering variable has them), the scattering variable (Uni) and the correction of the
// intensities (Cor, a table or a function). Another value would stop the run
// in its set-up or its cycles, with no line.
bool job_record_held(int t) {
    const auto& pb = Pattern_Block;
    const int line = Job_Record_Line(t);
    const std::string of = " of pattern#" + I_Field(t, 3);
    const int uni = pb.Uni(t);
    // The preferred-orientation models of each scattering variable: the modified March model
    // (3) has no form in time of flight, and energy dispersion has the first two only.
    const int max_nor = uni == 1 ? 2 : uni == 2 ? 1 : 3;
    return Selector_Held("Job" + of, pb.Job(t), pb.Job(t) >= -4 && pb.Job(t) <= 4, "-4 to 4",
                         line) &&
           Selector_Held("Nor" + of, pb.Nor(t), pb.Nor(t) >= 0 && pb.Nor(t) <= max_nor,
                         max_nor == 3   ? "0 to 3"
                         : max_nor == 2 ? "0 to 2 for a time-of-flight pattern"
                                        : "0 or 1 for an energy-dispersive pattern",
                         line) &&
           Selector_Held("Uni" + of, uni, (uni >= 0 && uni <= 4) || uni == 10, "0 to 4 or 10",
                         line) &&
           Selector_Held("Cor" + of, pb.Cor(t), pb.Cor(t) >= 0 && pb.Cor(t) <= 2, "0, 1 or 2",
                         line);
}

}  // namespace

void Split_Data_File_Name(std::string_view text, std::string& name, std::string& extension) {
    text = quarnel::Trimmed(text);
    const std::size_t last_separator = text.find_last_of("/\\");
    const std::size_t component = last_separator == std::string_view::npos ? 0 : last_separator + 1;
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos || dot < component) {
        name = std::string(text);
        extension.clear();
        return;
    }
    name = std::string(text.substr(0, dot));
    extension = std::string(text.substr(dot));
}

bool Read_Title_And_Head() {
    auto& rc = Run_Controls;
    std::string line;
    if (Read_Own_Line(line) != Line_Status::Ok) {
        quarnel::FindFMT_Error_Code = -2;
        quarnel::FindFMT_Messages.nlines = 1;
        quarnel::FindFMT_Messages.lines(1) = "  Error reading the *.ZID at the first line";
        return false;
    }
    quarnel::Set_Text(rc.Job_Title, line, Title_Length);
    rc.Debug_Listing = false;
    rc.Debug_Unit = 0;
    if (Contains(quarnel::Lower_Case(rc.Job_Title), "print_zid") && open_debug_listing()) {
        rc.Debug_Listing = true;
        rc.Debug_Unit = Debug_Listing_Unit;
        Echo_Line(rc.Job_Title);
    }

    // Head comments, then the line that tells the two forms apart.
    for (;;) {
        const Line_Status status = Read_Own_Line(line);
        if (status != Line_Status::Ok) {
            Report_Own_Line_Failure(status, "the head of the file");
            return false;
        }
        line.erase(0, line.size() - quarnel::Trimmed_Left(line).size());
        Echo_Line(line);
        if (!Comment_Line(line)) break;
        if (Contains(line, Chi2_Comment)) {
            float chi2 = 0.0f;
            const std::string_view value = from_column(line, Chi2_Comment.size() + 1);
            if (Refused_List_Words(value, "f", line)) return false;
            if (rt::Read_List(value, chi2) == rt::IO_OK) rc.Previous_Chi2 = chi2;
        }
    }
    const std::string_view key = std::string_view(line).substr(0, 5);
    if (key == "NPATT" || key == "npatt") {
        rc.Single_Pattern_Form = false;
        return read_npatt_line(line) && read_w_pat_line();
    }
    Give_Back_Line(true);
    if (quarnel::Trimmed(Run_File_Names(1)).empty()) ask_data_file();
    return true;
}

bool Read_Job_Records() {
    auto& rc = Run_Controls;
    auto& pb = Pattern_Block;
    auto set_job_ilo_flag = [&](int t) {
        pb.Job_Ilo_Flag(t) = pb.Job(t) == 1 || pb.Job(t) == 3 || pb.Ilo(t) == 3 || pb.Ilo(t) == -2;
    };
    std::int32_t opt = 0, aut = 0, nph = 0;
    if (rc.Single_Pattern_Form) {
        Reading("the job record (Job Npr Nph ...)");
        std::array<std::int32_t, 19> f{};
        if (!Read_Record("iiiiiiiiiiiiiiiiiii", f)) return false;
        pb.Job(1) = f[0];
        pb.Npr(1) = f[1];
        nph = f[2];
        pb.Nba(1) = f[3];
        pb.Nex(1) = f[4];
        pb.Nsc(1) = f[5];
        pb.Nor(1) = f[6];
        rc.Dum = f[7];
        pb.Iwg(1) = f[8];
        pb.Ilo(1) = f[9];
        rc.Ias = f[10];
        pb.Res(1) = f[11];
        pb.Ste(1) = f[12];
        rc.Nre = f[13];
        rc.Cry = f[14];
        pb.Uni(1) = f[15];
        pb.Cor(1) = f[16];
        opt = f[17];
        aut = f[18];
        Job_Record_Line(1) = quarnel::FindFMT_Line_Number;
        Record_Lines.Run = quarnel::FindFMT_Line_Number;
        set_job_ilo_flag(1);
        if (pb.Uni(1) == 10 && rc.Cry == 0) rc.Cry = 1;
    } else {
        Reading("the phases and run record (Nph Dum Ias ...)");
        if (!Read_Record("iiiiiii", nph, rc.Dum, rc.Ias, rc.Nre, rc.Cry, opt, aut)) return false;
        Record_Lines.Run = quarnel::FindFMT_Line_Number;
    }
    // Cry chooses the kind of refinement (0 powder, 1 to 4 and -2, -3 integrated intensities):
    // another value, which no part of the run gives a meaning, is refused on its line (-2147483648
    // has no magnitude an int holds).
    if (!Selector_Held("Cry", rc.Cry, rc.Cry >= -4 && rc.Cry <= 4, "-4 to 4",
                       quarnel::FindFMT_Line_Number))
        return false;
    // Opt and Aut switch the routine optimisations and the automatic numbering of the codes on
    // (1) or off (0): another value the run would take as off and the writer write as 0.
    if (!Selector_Held("Opt", opt, opt == 0 || opt == 1, "0 or 1", quarnel::FindFMT_Line_Number) ||
        !Selector_Held("Aut", aut, aut == 0 || aut == 1, "0 or 1", quarnel::FindFMT_Line_Number))
        return false;
    rc.Opt_Flag = opt == 1;
    rc.Aut_Flag = aut == 1;
    if (nph < 0 || nph > NPHT) {
        Set_Error("            Number of phases:" + I_Field(nph, 4),
                  "    Maximum number of phases:" + I_Field(NPHT, 4),
                  nph < 0 ? " Wrong number of phases " : " Too many phases ");
        return false;
    }
    Phase_Flags.Nph = nph;
    if (!rc.Single_Pattern_Form) {
        for (int t = 1; t <= npatt(); ++t) {
            Reading(Job_Record_Name(t));
            std::array<std::int32_t, 14> f{};
            if (!Read_Record("iiiiiiiiiiiiii", f)) return false;
            pb.Job(t) = f[0];
            pb.Npr(t) = f[1];
            pb.Nba(t) = f[2];
            pb.Nex(t) = f[3];
            pb.Nsc(t) = f[4];
            pb.Nor(t) = f[5];
            pb.Iwg(t) = f[6];
            pb.Ilo(t) = f[7];
            pb.Res(t) = f[8];
            pb.Ste(t) = f[9];
            pb.Uni(t) = f[10];
            pb.Cor(t) = f[11];
            pb.Anm(t) = f[12];
            pb.Int_Flag(t) = f[13] != 0;
            Job_Record_Line(t) = quarnel::FindFMT_Line_Number;
            set_job_ilo_flag(t);
        }
    }
    for (int t = 1; t <= npatt(); ++t) {
        Reading(Job_Record_Name(t));
        if (!job_record_held(t)) return false;
        if (pb.Nsc(t) < -N_SPE || pb.Nsc(t) > N_SPE) {
            Set_Error("    Number of additional scattering factors:" + I_Field(pb.Nsc(t), 4) +
                          "  -> Pattern#" + I_Field(t, 3),
                      "   Maximum number of additional scattering factors:" + I_Field(N_SPE, 4),
                      " Too many scattering factor entries ");
            Refused_Line = Job_Record_Line(t);
            return false;
        }
    }
    return true;
}

bool Read_WGHT_Lines() {
    const bool single = Run_Controls.Single_Pattern_Form;
    for (int t = 1; t <= npatt(); ++t) {
        if (Pattern_Block.Iwg(t) != 3) continue;
        WGHT_Record& w = Point_Arrays.WGHT(t);
        std::string line;
        // Comment lines stand before a pattern's WGHT lines; any other line ends them.
        Line_Status status = Read_Own_Line_Skipping(line, Line_Length, false, false);
        for (;;) {
            if (status != Line_Status::Ok) {
                Report_Own_Line_Failure(status, "the WGHT lines of pattern#" + I_Field(t, 3));
                return false;
            }
            const std::string_view key = std::string_view(line).substr(0, 4);
            if (key != "WGHT" && key != "Wght" && key != "wght") {
                Give_Back_Line(false);
                break;
            }
            quarnel::Vec<float, 6> c{};
            std::string word;
            if (Refused_List_Words(from_column(line, 5), "ffffffa", line)) return false;
            if (rt::Read_List(from_column(line, 5), c, word) == rt::IO_OK) {
                Name_Untaken_List_Values(from_column(line, 5), 7, quarnel::FindFMT_Line_Number);
                w.Coefficients = c;
                if (quarnel::Fixed_Text(word, 6) == "refine") w.Refine = true;
            } else {
                w.Coefficients = {{single ? 0.1f : 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.33333334f}};
                w.Refine = false;
            }
            status = Read_Own_Line(line);
        }
    }
    return true;
}

namespace {

// The data file the front end set for pattern 1 when it is not simply the job's own name.
std::string data_file_given() {
    const std::string name(quarnel::Trimmed(Run_File_Names(1)));
    if (name.empty() || name == quarnel::Trimmed(Run_File_Names(0))) return {};
    return name + std::string(quarnel::Trimmed(Data_File_Extensions(1)));
}

}  // namespace

bool Read_Data_File_Names() {
    if (Run_Controls.Single_Pattern_Form) return true;
    const bool from_sequence = Sequential_Mode == 1 && !Multi_Pattern_Sequence;
    // A blank line here is the name left blank, not a comment: taking the next record for the
    // name would look for a file no one meant.
    const auto marked_comment = [](std::string_view l) {
        return !l.empty() && (l[0] == '!' || l[0] == '#');
    };
    for (int t = 1; t <= npatt(); ++t) {
        std::string line;
        const Line_Status status =
            Read_Own_Line_Skipping(line, Line_Length, true, false, marked_comment);
        if (status != Line_Status::Ok) {
            Report_Own_Line_Failure(status, "the data file name of pattern#" + I_Field(t, 3));
            return false;
        }
        if (!from_sequence && Blank_Or_Hash_Line(line)) {
            Set_Error(" The data file name of pattern#" + I_Field(t, 3) + " is blank",
                      Line_Number_Line(quarnel::FindFMT_Line_Number));
            return false;
        }
        std::string& name = Run_File_Names(t);
        std::string& extension = Data_File_Extensions(t);
        // A data file named on the command line gives way to the control file's own.
        const std::string given = t == 1 && !from_sequence ? data_file_given() : std::string();
        if (from_sequence) {
            name = Run_File_Names(1);
            extension = Data_File_Extensions(1);
        } else {
            Split_Data_File_Name(line, name, extension);
            if (const std::string fault = Run_Names_Fault("", name, extension); !fault.empty()) {
                Set_Error(fault, Line_Number_Line(quarnel::FindFMT_Line_Number));
                return false;
            }
            if (extension.empty()) {
                extension = ".dat";
                if (!rt::File_Exists(std::string(quarnel::Trimmed(name)) + ".dat"))
                    extension = ".int";
            }
        }
        const std::string file =
            std::string(quarnel::Trimmed(name)) + std::string(quarnel::Trimmed(extension));
        if (!given.empty() && given != file)
            Write_Message(" => The command line names the data file " + given +
                          ", the control file " + file + ": " + file + " is used");
        if (!rt::File_Exists(file)) {
            Set_Error(" The data file: " + file + " does not exist! -> Pattern#" + I_Field(t, 3));
            return false;
        }
    }
    return true;
}

bool Read_Resolution_File_Names() {
    for (int t = 1; t <= npatt(); ++t) {
        if (Pattern_Block.Res(t) == 0) continue;
        std::string line;
        if (Read_Own_Line_Skipping(line, Line_Length, true, false) != Line_Status::Ok) {
            Set_Error(" Error reading the name of resolution file of pattern " + I_Field(t, 3));
            return false;
        }
        std::string& name = Resolution_File_Names(t);
        name = std::string(quarnel::Trimmed(line));
        if (!rt::File_Exists(name)) {
            Set_Error(" The IRF file: " + name + " does not exist! -> Pattern#" + I_Field(t, 3));
            return false;
        }
    }
    return true;
}

bool Read_Output_Flags() {
    auto& rc = Run_Controls;
    auto& pb = Pattern_Block;
    if (rc.Single_Pattern_Form) {
        Reading("the output flags (Ipr Ppl Ioc ...)");
        std::array<std::int32_t, 17> f{};
        if (!Read_Record("iiiiiiiiiiiiiiiii", f)) return false;
        pb.Ipr(1) = f[0];
        pb.Ppl(1) = f[1];
        pb.Ioc(1) = f[2];
        rc.Mat = f[3];
        rc.Zid = f[4];
        pb.Ls1(1) = f[5];
        pb.Ls2(1) = f[6];
        pb.Ls3(1) = f[7];
        rc.NLI = f[8];
        pb.Prf(1) = f[9];
        pb.Ins(1) = f[10];
        rc.Rpa = f[11];
        rc.Sym = f[12];
        pb.Hkl(1) = f[13];
        pb.Fou(1) = f[14];
        rc.Sho = f[15];
        pb.Ana(1) = f[16];
    } else {
        Reading("the output flags of the job (Mat Zid NLI ...)");
        if (!Read_Record("iiiiii", rc.Mat, rc.Zid, rc.NLI, rc.Rpa, rc.Sym, rc.Sho)) return false;
    }
    for (int t = 1; t <= npatt(); ++t) {
        if (!rc.Single_Pattern_Form)
            Reading("the output flags of pattern " + std::to_string(t) + " (Ipr Ppl Ioc ...)");
        if (!rc.Single_Pattern_Form &&
            !Read_Record("iiiiiiiiiii", pb.Ipr(t), pb.Ppl(t), pb.Ioc(t), pb.Ls1(t), pb.Ls2(t),
                         pb.Ls3(t), pb.Prf(t), pb.Ins(t), pb.Hkl(t), pb.Fou(t), pb.Ana(t)))
            return false;
        // A pattern whose counts are read from its data file names the file's format by Ins.
        const int job = pb.Job(t);
        const bool counts_read = !pb.Int_Flag(t) && pb.Uni(t) != 10 && rc.Cry != 4 &&
                                 (job == -1 || job == 0 || job == 1 || job == 4);
        if (counts_read &&
            !Selector_Held("Ins of pattern#" + I_Field(t, 3), pb.Ins(t),
                           quarnel::Known_Instrument_Code(pb.Ins(t)),
                           "the code of a format of data files", quarnel::FindFMT_Line_Number))
            return false;
        if (pb.Res(t) != 0 && pb.Ioc(t) == 0) pb.Ioc(t) = 1;
        if (pb.Ipr(t) == -2) {
            std::string line;
            if (Read_Own_Line_Skipping(line, Line_Length, true, false) != Line_Status::Ok) {
                Set_Error(" Error reading the name of *.spr file of pattern " + I_Field(t, 3));
                return false;
            }
            pb.Spr_File_Name(t) = std::string(quarnel::Trimmed(line));
        } else if (pb.Ipr(t) == -1) {
            pb.Spr_File_Name(t) = Run_File_Names(0);
        }
    }
    return true;
}

void Apply_Cry_And_Sequential_Rules() {
    auto& rc = Run_Controls;
    auto& pb = Pattern_Block;
    if (std::abs(rc.Cry) >= 2) {
        for (int t = 1; t <= NPATT; ++t) {
            pb.Ppl(t) = pb.Ls1(t) = pb.Ls3(t) = pb.Hkl(t) = pb.Ana(t) = 0;
            pb.Ioc(t) = 1;
        }
        rc.Mat = rc.Sho = 0;
    }
    if (rc.Cry == 4) {
        Phase_Flags.Nph = 1;
        std::int32_t& job = pb.Job(1);
        if (job == 0)
            job = 2;
        else if (job == 1)
            job = 3;
        else if (job == 4)
            job = -4;
    }
    if (Sequential_Mode == 1) {
        if (rc.Rpa == -1 || rc.Rpa == 0) rc.Rpa = -2;
        rc.Sym = rc.Mat = 0;
        rc.Zid = rc.Sho = 1;
        for (int t = 1; t <= NPATT; ++t) {
            pb.Ipr(t) = pb.Ppl(t) = pb.Ls1(t) = pb.Ls3(t) = pb.Hkl(t) = pb.Fou(t) = pb.Ana(t) = 0;
            pb.Ioc(t) = 1;
        }
    }
}

}  // namespace engine::zid
