// The driver of stochar: the job read, the cost terms, observations and annealing conditions
// set up, the annealing run with the general cost function, and the result files written.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "annealing/annealing_core.h"
#include "annealing/annealing_multi.h"
#include "annealing/annealing_single.h"
#include "bondvalence/bond_valence_sums.h"
#include "crystal/atom_listing.h"
#include "crystal/cell_files.h"
#include "crystal/structure_checks.h"
#include "formats/formats_cif_write.h"
#include "formats/formats_loader.h"
#include "formats/formats_qkf.h"
#include "formats/formats_qkf_write.h"
#include "frontend/console_io.h"
#include "frontend/keyword_values.h"
#include "frontend/program_options.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"
#include "refcodes/refcodes_apply.h"
#include "refcodes/refcodes_atoms.h"
#include "refcodes/refcodes_core.h"
#include "refcodes/refcodes_reports.h"
#include "sfactors/structure_factors.h"
#include "stochar.h"
#include "symmetry/symmetry_report.h"

namespace stochar {

using namespace quarnel;
// The listing writes a value too wide for its field (a cost, a temperature, a step the job
// gives or the run reaches) in the width it needs: it never holds asterisks.
using runtime::Format_Text_Whole;

namespace {

namespace fe = quarnel::frontend;

std::string_view Cols(std::string_view s, std::size_t from) {
    return from - 1 < s.size() ? s.substr(from - 1) : std::string_view();
}

void Console(std::string_view s) {
    runtime::Write_Line(6, quarnel::Trimmed(s));
}
void Listing(std::string_view s) {
    runtime::Write_Line(Listing_Unit, s);
}

// The first job line whose upper-cased, left-adjusted copy starts with the key (0: none).
int Find_Key(std::string_view key, bool left_adjust = true) {
    for (int i = 1; i <= Job.job_lines.Number_Of_Lines; ++i) {
        std::string u = Upper_Case(Job.job_lines.Lines(i));
        if (left_adjust) u = std::string(quarnel::Trimmed_Left(u));
        if (u.starts_with(key)) return i;
    }
    return 0;
}

// The value of a file-name key: the line as written, cut before its first "!", from column
// `col`, left-adjusted.
std::string Name_From(int line, std::size_t col) {
    std::string l = Job.job_lines.Lines(line);
    if (const auto b = l.find('!'); b != std::string::npos) l.resize(b);
    return std::string(quarnel::Trimmed_Both(Cols(l, col)));
}

const char* Banner[] = {
    "                                         S T O C H A R",
    "                     ------ Global Optimization by Simulated Annealing ------",
    "                             ------  of Crystal Structures  ------",
    "                              ---- Version 0.5 February-2015 ----",
    "    ****************************************************************************************",
    "    * Optimizes X-tal structures against combined cost functions described in a *.QKF file *"};
const char* Credit =
    "    Marlinde Suite: structure optimisation by simulated annealing (2015, revised 2026)";

// The lines of the d-spacing cut, shown when the observations are read and listed later.
std::vector<std::string> Cut_Lines;
// The warnings of the lines no reader of the job takes, said when the job is read and listed
// after the head of the listing.
std::vector<std::string> Unread_Lines;
// The name the PROFILE-OBS key gives, for the messages about its file.
std::string Profile_Name;

void Reset_Run() {
    Cut_Lines.clear();
    Unread_Lines.clear();
    Profile_Name.clear();
    Job = Job_State{};
    Cost = Cost_Table{};
    Obs = Observations{};
    Annealing_Error_State.Clear();
    Code_Parser_Error_State.Clear();
    Reset_Cost_Function();
    Num_Refinable = 0;
    Num_Dist_Restraints = Num_Angle_Restraints = Num_Torsion_Restraints = 0;
}

// The line of the job's first line that starts with the key (as Find_Key finds it), for a
// message; 0 when there is none.
std::string Job_Line_Text(int line) {
    return line >= 1 ? "line " + std::to_string(line) + " of " + Job.code +
                           ".qkf: " + std::string(quarnel::Trimmed(Job.job_lines.Lines(line)))
                     : Job.code + ".qkf";
}

// Ends the reading of a job the run cannot use: the reason on the console, nothing written.
bool Refuse(std::string_view reason, int line = 0) {
    Console(reason);
    Console("    " + Job_Line_Text(line));
    return false;
}

// Bounds of the structure and of the refined parameters (Structure_Within_Bounds,
// Limits_Within_Bounds).
constexpr float Largest_Cell_Edge = 1.0e6f;
constexpr float Largest_Occupancy = 1.0e6f;
constexpr float Smallest_Biso = -100.0f, Largest_Biso = 1.0e6f;
constexpr float Largest_Limit = 1.0e6f;

// The first job line whose first word is `key` (in any case) and, with a label, whose second
// word is the label: the line of a structure's record, for a message; 0 when there is none.
int Record_Line(std::string_view key, std::string_view label = {}) {
    for (int i = 1; i <= Job.job_lines.Number_Of_Lines; ++i) {
        std::string rest = Job.job_lines.Lines(i), word, second;
        Cut_First_Word(rest, nullptr, &word);
        if (Upper_Case(word) != Upper_Case(key)) continue;
        Cut_First_Word(rest, nullptr, &second);
        if (label.empty() || Upper_Case(second) == Upper_Case(label)) return i;
    }
    return 0;
}

// The structure's numbers within what the cost terms can evaluate and the listings write as
// numbers: a cell edge of more than a million angstrom, an occupancy of more than a million
// or a temperature factor below -100 or above a million square angstrom gives structure
// factors, distances or costs beyond single precision (written as Infinity or NaN). False after
// the message naming the line.
bool Structure_Within_Bounds() {
    for (int i = 1; i <= 3; ++i)
        if (!(Job.cell.Lengths(i) <= Largest_Cell_Edge))
            return Refuse(" => The cell edges must be at most " +
                              runtime::List_Directed_Text(static_cast<int>(Largest_Cell_Edge)) +
                              " angstrom",
                          Record_Line("cell"));
    for (int n = 1; n <= Job.atoms.Atom_Count; ++n) {
        const Atom_Record& a = Job.atoms.Atoms(n);
        const int line = Record_Line("atom", quarnel::Trimmed(a.Label));
        if (!(a.Occ <= Largest_Occupancy))
            return Refuse(" => Atom " + std::string(quarnel::Trimmed(a.Label)) +
                              ": the occupancy must be at most 1000000",
                          line);
        if (!(a.Biso >= Smallest_Biso && a.Biso <= Largest_Biso))
            return Refuse(" => Atom " + std::string(quarnel::Trimmed(a.Label)) +
                              ": the temperature factor must be from -100 to 1000000",
                          line);
    }
    return true;
}

// The PROFILE-OBS key and the WEIGHT lines before it, then the profile file. False after a
// reading error or a missing file (reported).
bool Read_Observed_Profile() {
    std::string name;
    int key_line = 0;
    for (int i = 1; i <= Job.job_lines.Number_Of_Lines; ++i) {
        const std::string u(quarnel::Trimmed_Left(Upper_Case(Job.job_lines.Lines(i))));
        if (u.starts_with("PROFILE-OBS")) {
            name = Name_From(i, 12);
            key_line = i;
            break;
        }
        if (u.starts_with("WEIGHT")) {
            Obs.profile_weighting = true;
            if (Read_Key_Values(Cols(u, 7), Obs.profile_weight_mode) != 0)
                return Refuse(" => The WEIGHT key needs the number of a weighting mode", i);
        }
    }
    Profile_Name = name;
    // The job asks for the profile terms: without their profile it cannot be run.
    if (name.empty() || !runtime::File_Exists(Spr_File_Path(name)))
        return Refuse(" => No profile-file (or wrong name!) has been provided! ", key_line);
    Read_Spr_File(name);
    if (Obs.error) {
        Console(" => Error reading powder profile file");
        return Refuse(std::string(quarnel::Trimmed(Obs.error_text)), key_line);
    }
    return true;
}

// A zero sum of the observed values would make the agreement terms NaN. (Restraint sigmas
// cannot be zero: the directive reader raises them to a smallest value.)
bool Check_Denominators() {
    auto fail = [](std::string_view t) {
        Cost.error = true;
        Cost.error_text = std::string(t);
        return false;
    };
    if ((Cost.active[0] || Cost.active[1] || Cost.active[7]) && !(Obs.sum > 0.0f))
        return fail(" => Cost_Error: the sum of the observed values (Sobs) is zero");
    if (Cost.active[10] || Cost.active[11]) {
        const Spr_File_Record& spr = Obs.profile;
        if (!Obs.profile_weighting && !(spr.Sum_Yobs > 0.0f))
            return fail(" => Cost_Error: the sum of the observed profile (Syobs) is zero");
        if (Obs.profile_weighting && spr.Npoi <= Num_Refinable)
            return fail(" => Cost_Error: the profile has no more points than refined parameters");
        const int mode = Obs.profile_weight_mode;
        if (Obs.profile_weighting && mode == 1 && !(spr.Mean_Sigma2 > 0.0f))
            return fail(" => Cost_Error: the mean variance of the profile is zero");
        if (Obs.profile_weighting && mode != 1)
            for (int i = 0; i < spr.Npoi; ++i)
                if (!(spr.Points[i].Sigma2 > 0.0f))
                    return fail(" => Cost_Error: a point of the profile has a zero variance");
    }
    return true;
}

// The numbers of the job's lines after its SIM_ANN line (the block has no end).
std::vector<int> Annealing_Block() {
    std::vector<int> block;
    bool in_block = false;
    for (int i = 1; i <= Job.job_lines.Number_Of_Lines; ++i) {
        if (in_block) block.push_back(i);
        in_block = in_block || std::string_view(Job.job_lines.Lines(i)).starts_with("SIM_ANN");
    }
    return block;
}

// The line of the SIM_ANN block that starts with the key, for a message; 0 when none does.
int Annealing_Line(std::string_view key) {
    for (const int i : Annealing_Block())
        if (Upper_Case(Job.job_lines.Lines(i)).starts_with(key)) return i;
    return 0;
}

// The numbers of the SIM_ANN block's key lines read whole, where the conditions reader reads
// them (free format, from the upper-cased line read whole): that reader refuses a
// damaged value but takes the values its items need and leaves a number after them unread, so
// that a decimal comma (0,9 reads as 0 and 9) would shift the values without a word. False
// after the message naming the line.
bool Annealing_Numbers_Read_Whole() {
    for (const int i : Annealing_Block()) {
        const std::string& l = Job.job_lines.Lines(i);
        const std::string key = Upper_Case(l);
        float x = 0.0f, y = 0.0f;
        int n[4] = {0, 0, 0, 0};
        // A line the reader takes is one read whole; one it refuses is its to name.
        const auto whole = [](std::string_view text, auto&... items) {
            return runtime::Read_List(text, items...) != runtime::IO_OK ||
                   Read_Key_Values(text, items...) == runtime::IO_OK;
        };
        const bool read = key.starts_with("THRESHO")   ? whole(Cols(key, 10), x)
                          : key.starts_with("TEMPARM") ? whole(Cols(key, 8), x, y, n[0])
                          : key.starts_with("ALGOR_T")
                              ? whole(Cols(key, 8), n[0], n[1], n[2], n[3], x)
                          : key.starts_with("SEEDVAL") ? whole(Cols(key, 8), n[0])
                                                       : true;
        if (!read)
            return Refuse(" => The numbers of the " + key.substr(0, 7) +
                              " line cannot be read whole: a number follows its values (a "
                              "decimal comma reads as two), one is not finite or one runs on "
                              "past a \"/\", where the values end",
                          i);
    }
    return true;
}

// The highest temperature of an annealing: the engines keep it in single precision.
constexpr double Largest_Temperature = std::numeric_limits<float>::max();
// The most evaluations of the cost an annealing may ask for (some hours of a small job).
constexpr double Most_Cost_Evaluations = 1.0e9;

// The annealing conditions that the engines can run with: every number finite, cycles that
// leave counted ones, configurations and parameters within the engines' tables, temperatures
// single precision holds and a count of evaluations of the cost a run can make.
bool Check_Annealing_Conditions(const Annealing_Conditions& c) {
    if (!std::isfinite(c.T_ini) || !std::isfinite(c.anneal))
        return Refuse(" => The TEMPARM line needs finite T_ini and anneal",
                      Annealing_Line("TEMPARM"));
    if (!std::isfinite(c.accept))
        return Refuse(" => The ALGOR_T line needs a finite acceptance", Annealing_Line("ALGOR_T"));
    if (!std::isfinite(c.threshold))
        return Refuse(" => The THRESHOLD line needs a finite threshold", Annealing_Line("THRESHO"));
    if (c.nm_cycl < 2)
        return Refuse(" => The ALGOR_T line needs 2 or more Monte Carlo cycles per temperature",
                      Annealing_Line("ALGOR_T"));
    if (c.num_therm >= c.nm_cycl)
        return Refuse(" Too many thermalization cycles: num_therm must be below NM_CYCL",
                      Annealing_Line("ALGOR_T"));
    if (c.num_conf < 1 || c.num_conf > Anneal_Max_Configs)
        return Refuse(" => Wrong number of configurations! Simulated Anneling module limited to " +
                          std::to_string(Anneal_Max_Configs) + " configurations",
                      Annealing_Line("ALGOR_T"));
    // The temperatures the engines reach, with the completions their checks make (T_ini 5 for
    // one of 0 or less, anneal 0.9 for one of 0.001 or less, at least one temperature): from
    // T_ini / anneal on, each within single precision.
    const double t_ini = c.T_ini > 0.0f ? c.T_ini : 5.0;
    const double anneal = c.anneal > 0.001f ? c.anneal : 0.9;
    const double temps = std::max(c.num_temps, 1);
    if (!(t_ini / anneal <= Largest_Temperature) ||
        !(std::log(t_ini) + (temps - 1.0) * std::log(anneal) <= std::log(Largest_Temperature)))
        return Refuse(
            " => The temperatures of the TEMPARM line (T_ini / anneal, then times anneal "
            "at each temperature) pass " +
                runtime::List_Directed_Text(Largest_Temperature),
            Annealing_Line("TEMPARM"));
    // A run of more evaluations of the cost than a run can make in a day is no run: the
    // temperatures times the Monte Carlo cycles, the parameters and the configurations.
    const double evaluations =
        temps * c.nm_cycl * std::max(Num_Refinable, 1) * std::max(c.num_conf, 1);
    if (evaluations > Most_Cost_Evaluations) {
        Console(" => The annealing asks for more than " +
                runtime::List_Directed_Text(static_cast<int>(Most_Cost_Evaluations)) +
                " evaluations of the cost (temperatures x Monte Carlo cycles x parameters x "
                "configurations)");
        Console("    " + Job_Line_Text(Annealing_Line("TEMPARM")));
        Console("    " + Job_Line_Text(Annealing_Line("ALGOR_T")));
        return false;
    }
    if (Num_Refinable < 1)
        return Refuse(" => No parameter is refined: the job has no vary directive that frees one");
    if (Num_Refinable > Anneal_Max_Params)
        return Refuse(" => Too many parameters! Simulated Anneling module limited to " +
                      std::to_string(Anneal_Max_Params) + " parameters");
    return true;
}

// The observations of the agreement terms: the HKL-OBS file, the d-spacing cut and, for the
// profile terms, the observed profile; then the structure factors of the starting structure,
// tried here so that a structure they refuse stops the run before it writes.
bool Read_Observations(bool groups, bool profile) {
    const int l = Find_Key("HKL-OBS");
    const std::string name = l ? Name_From(l, 9) : std::string();
    if (name.empty() || !runtime::File_Exists(name))
        return Refuse(" => No hkl-file (or wrong name!) has been provided! ", l);
    float dmin = 0.0f;
    Obs.cut_count = 0;
    if (const int m = Find_Key("MIN-DSPACING", false)) {
        if (Read_Key_Values(Cols(Upper_Case(Job.job_lines.Lines(m)), 14), dmin) != 0 || dmin < 0.0f)
            return Refuse(" => MIN-DSPACING needs a d-spacing of 0 or more (angstrom)", m);
    }
    if (groups)
        Read_Observed_Groups(name, Job.cell, Job.group, true, Obs.groups, Obs.reflections);
    else
        Read_Observed_Reflections(name, Job.cell, Job.group, true, Obs.reflections);
    if (Obs.error) {
        Console(" => Error reading observations");
        return Refuse(std::string(quarnel::Trimmed(Obs.error_text)), l);
    }
    if (groups || profile) Cost.wavelength = Obs.wavelength;
    if (dmin > 0.001f) {
        Apply_Resolution_Cut(dmin, groups);
        Cut_Lines = {"",
                     Format_Text_Whole("(a,i5)", " => Number of reflections to consider: ",
                                       Obs.reflections.Count),
                     Format_Text_Whole("(a,f8.4)", "    Resolution: ", dmin)};
        if (groups)
            Cut_Lines.push_back(Format_Text_Whole(
                "(a,i5)",
                " => Number of Observations to consider: ", static_cast<int>(Obs.groups.size())));
        for (const std::string& line : Cut_Lines) runtime::Write_Line(6, line);
    }
    if (profile && !Read_Observed_Profile()) return false;
    StructureFactor_Error_State.Clear();
    Init_SF_Tables(Obs.reflections, Job.atoms, Job.group, Cost.radiation, Given_Wavelength());
    if (StructureFactor_Error) {
        Console(" => Error in Structure factor calculations");
        return Refuse(StructureFactor_Error_Text);
    }
    return true;
}

// The words of a directive line after its keyword, the comment cut off.
std::vector<std::string> Directive_Words(std::string_view line) {
    std::string text(quarnel::Trimmed_Left(line));
    if (const auto b = text.find('!'); b != std::string::npos) text.resize(b);
    std::vector<std::string> words;
    // A value written against the keyword (dfix1.53) is a word of its own, as the reader takes it.
    std::string rest = text, word;
    for (quarnel::Cut_Keyword(rest, 4, &word); !word.empty(); Cut_First_Word(rest, nullptr, &word))
        words.push_back(word);
    return words;
}

// What is wrong with the limits of the refined parameters from `first` on, those a line added:
// each within a million in magnitude (a range of 3.4e38 to -3.4e38 leaves single precision
// and moves a parameter to NaN), a temperature factor's from -100 on as the structure's; ""
// when they can be used.
std::string Limits_Fault(int first) {
    for (int i = first; i <= Num_Refinable; ++i) {
        const float low = Param_Bounds(1, i), high = Param_Bounds(2, i), step = Param_Bounds(3, i);
        const std::string name(quarnel::Trimmed(Param_Name(i)));
        if (!(std::fabs(low) <= Largest_Limit && std::fabs(high) <= Largest_Limit) ||
            !std::isfinite(step))
            return "The limits of " + name + " must be at most 1000000 in magnitude";
        if (name.starts_with("B_") && !(low >= Smallest_Biso && high >= Smallest_Biso))
            return "The limits of " + name + " must be -100 or more, as a temperature factor";
    }
    return {};
}

// The refinement directives and restraints of the file, one line at a time, so that the first
// line that cannot be taken stops the reading with its place (a restraint the reader refused
// would otherwise be dropped once a later line cleared its error). A word of such a line that
// begins as a number (a digit, a sign, a point) is one of its numbers: a limit, a step, a
// target or its sigma, read whole by the grammar of a number; NaN or Inf is no atom's name.
// False after the message.
bool Read_Directives(const File_Lines& lines, const std::string& file) {
    static const std::vector<std::string> keys = {"fix",  "fixe", "vary", "equa",
                                                  "afix", "dfix", "tfix"};
    const auto place = [&](int i) {
        return "    line " + std::to_string(i) + " of " + file + ": " +
               std::string(quarnel::Trimmed(lines.Lines(i)));
    };
    for (int i = 1; i <= lines.Number_Of_Lines; ++i) {
        const std::vector<std::string> words = Directive_Words(lines.Lines(i));
        const std::string key = words.empty() ? std::string() : Lower_Case(words[0].substr(0, 4));
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) continue;
        for (std::size_t w = 1; w < words.size(); ++w) {
            const Number_Reading r = Read_Number(words[w]);
            if (r.Verdict == Number_Verdict::Number ||
                (r.Verdict == Number_Verdict::Not_A_Number && !fe::Begins_As_Number(words[w])))
                continue;
            Console(" => " + Number_Word_Refusal_Text(words[w], r.Verdict,
                                                      "line " + std::to_string(i) + " of " + file,
                                                      lines.Lines(i)));
            return false;
        }
        Clear_Code_Parser_Error();
        const int before = Num_Refinable;
        Read_Refinement_Directives(lines, i, i, Job.atoms, Job.group);
        if (Code_Parser_Error) {
            Console(" => " + std::string(quarnel::Trimmed(Code_Parser_Error_Text)));
            Console(place(i));
            return false;
        }
        if (const std::string fault = Limits_Fault(before + 1); !fault.empty()) {
            Console(" => " + fault);
            Console(place(i));
            return false;
        }
    }
    return true;
}

// The driver's own keys, as Find_Key finds them (the start of the upper-cased, left-adjusted
// line).
bool Driver_Key_Line(std::string_view line) {
    const std::string u(quarnel::Trimmed_Left(Upper_Case(line)));
    for (const char* k :
         {"RESTR_FILE", "QVS_CMD", "LOCAL_OPT", "HKL-OBS", "MIN-DSPACING", "PROFILE-OBS", "WEIGHT"})
        if (u.starts_with(k)) return true;
    return false;
}

// Names each line of the file that no reader of the job takes (a misspelt keyword) on the
// console, and keeps the warning for the listing: the lines of the job file are the structure's,
// the directives', the cost terms', the annealing conditions' and the driver's keys; those of a
// restraint file are directives alone.
void Name_Unread_Lines(const File_Lines& lines, const std::string& file, bool job_file) {
    const auto structure = QKF_Line_Readings(lines.Lines, lines.Number_Of_Lines);
    for (int i = 1; i <= lines.Number_Of_Lines; ++i) {
        const std::string& line = lines.Lines(i);
        const std::string_view text = quarnel::Trimmed_Both(line);
        if (text.empty() || text[0] == '!' || text[0] == '#' || Atom_Directive_Line(line)) continue;
        if (job_file && structure[std::size_t(i - 1)].read_from > 0) {
            Unread_Lines.push_back(fe::Read_Elsewhere_Text(
                file, i, fe::First_Word(line), structure[std::size_t(i - 1)].read_from));
            Console(Unread_Lines.back());
            continue;
        }
        if (job_file)
            for (const std::string& word : Unread_Cost_Words(line)) {
                Unread_Lines.push_back(" => Warning! " + file + ", line " + std::to_string(i) +
                                       ": " + word +
                                       " is no cost term of the opti line; it is not read");
                Console(Unread_Lines.back());
            }
        if (job_file && (structure[std::size_t(i - 1)].taken || Cost_Directive_Line(line) ||
                         Annealing_Condition_Line(line) || Driver_Key_Line(line)))
            continue;
        Unread_Lines.push_back(fe::Unread_Line_Text(file, i, fe::First_Word(line)));
        Console(Unread_Lines.back());
    }
}

// Everything the run reads, before it writes: the structure and the job lines, the cost terms,
// the restraint file, the refinement directives, the driver's keys, the observations and the
// annealing conditions. False, after the message, when the job cannot be run.
bool Read_Job(const std::string& code, Annealing_Conditions& cond) {
    if (!runtime::File_Exists(code + ".qkf")) {
        Console(" File: " + code + ".cif (or .qkf) does not exist!");
        return false;
    }
    Format_Error_State.Clear();
    Load_Crystal_Structure(code + ".qkf", Job.cell, Job.group, Job.atoms, "QKF", std::nullopt,
                           nullptr, &Job.job_lines);
    // Named before the structure is judged: a misspelt cell or atom is the likely reason of a
    // structure the loader cannot build.
    Name_Unread_Lines(Job.job_lines, code + ".qkf", true);
    if (Format_Error) {
        Console(Format_Error_Text);
        // A symbol the loader cannot build is named with its line.
        if (const int l = Record_Line("spgr");
            l > 0 && Lower_Case(Format_Error_Text).find("space group") != std::string::npos)
            return Refuse(" => Input file: " + code + ".qkf", l);
        Console(" => Input file: " + code + ".qkf");
        return false;
    }
    if (const std::string fault = Structure_Number_Fault(Job.cell, Job.atoms); !fault.empty())
        return Refuse(" => " + fault);
    if (!Structure_Within_Bounds()) return false;
    Allocate_Refinable_Vectors(11 * Job.atoms.Atom_Count);
    std::string restraint_name;
    Readn_Set_CostFunctPars(Job.job_lines);
    if (Cost.error) {
        Console(Cost.error_text);
        Console(" => Input file: " + code + ".qkf");
        return false;
    }
    if (Cost.active[2] || Cost.active[3] || Cost.active[4]) {
        if (const int l = Find_Key("RESTR_FILE")) {
            std::string name(quarnel::Trimmed_Left(Job.job_lines.Lines(l)));
            if (const auto b = name.find('!'); b != std::string::npos) name.resize(b);
            name = std::string(quarnel::Trimmed_Both(Cols(name, 12)));
            Format_Error_State.Clear();
            Load_File_Lines(name, Job.restraint_lines);
            if (Format_Error) return Refuse(Format_Error_Text, l);
            Job.restraint_file = true;
            restraint_name = name;
            Name_Unread_Lines(Job.restraint_lines, name, false);
        }
        Allocate_Restraint_Lists(Job.restraint_file ? Job.restraint_lines : Job.job_lines);
    }
    // A directive that names what the job does not have (an atom label, a parameter), or whose
    // numbers cannot be read whole, would leave part of the search undone: the run stops.
    Clear_Refinement_Codes(&Job.atoms);
    if (!Read_Directives(Job.job_lines, Job.code + ".qkf")) return false;
    if (Job.restraint_file && !Read_Directives(Job.restraint_lines, restraint_name)) return false;
    if (const int l = Find_Key("QVS_CMD")) {
        std::string line = Job.job_lines.Lines(l);
        const std::string adj(quarnel::Trimmed_Left(line));
        std::size_t end = line.size();
        if (const auto b = adj.find('!'); b != std::string::npos) end = std::min(end, b);
        Job.qvs = true;
        Job.qvs_commands =
            std::string(quarnel::Trimmed_Both(end >= 9 ? line.substr(8, end - 8) : std::string()));
    }
    Job.local_opt = Find_Key("LOCAL_OPT") != 0;

    // The agreement terms compare with the observation file: reflections, or groups of
    // overlapping powder reflections for term 7.
    const bool groups = Cost.active[7] != 0;
    const bool profile = Cost.active[10] || Cost.active[11];
    if ((Cost.active[0] || Cost.active[1] || groups || profile) &&
        !Read_Observations(groups, profile))
        return false;
    if (!Check_Denominators()) {
        Console(Cost.error_text);
        // The points a profile keeps end where one's reflections reach beyond those read.
        if (profile && Obs.profile.End_Line > 0)
            Console("    the points end at line " + std::to_string(Obs.profile.End_Line) + " of " +
                    Spr_File_Path(Profile_Name) + ", whose reflections lie beyond those kept");
        return false;
    }
    if (!Annealing_Numbers_Read_Whole()) return false;
    Set_Annealing_Conditions(Job.job_lines, cond);
    if (Annealing_Error) {
        Console(" => Error setting Simulated Annealing conditions");
        const std::string& text = Annealing_Error_Text;
        const int line = text.find("TemParM") != std::string::npos   ? Annealing_Line("TEMPARM")
                         : text.find("Algor_T") != std::string::npos ? Annealing_Line("ALGOR_T")
                         : text.find("SEEDVAL") != std::string::npos ? Annealing_Line("SEEDVAL")
                                                                     : 0;
        return Refuse(text, line);
    }
    return Check_Annealing_Conditions(cond);
}

// The listing's head: banner, cell, group, atoms, cost terms, anti-bump relations and free
// parameters.
void Write_Listing_Head() {
    Listing("");
    Listing("");
    for (int i = 0; i < 6; ++i) Listing(Banner[i]);
    Listing("");
    Listing(Banner[4]);
    Listing(Credit);
    Listing("");
    Print_Cell_Metrics(Job.cell, Listing_Unit);
    Print_SpaceGroup_Info(Job.group, Listing_Unit);
    Print_Atom_List(Job.atoms, std::nullopt, Listing_Unit);
    List_Cost_Terms(Listing_Unit);
    if (!Cost.bumps.empty()) {
        Listing("");
        Listing(Format_Text_Whole(
            "(a,i5)", " =>   Anti-Bump relations: ", static_cast<int>(Cost.bumps.size())));
        Listing(" => Repulsion of the form: (dmin/d)**power ");
        Listing(" ");
        Listing("   N.A-Bump   Minimal-Distance   Power    Species1  Species2");
        Listing(" ===========================================================");
        for (std::size_t i = 0; i < Cost.bumps.size(); ++i) {
            const Anti_Bump_Relation& b = Cost.bumps[i];
            Listing(Format_Text_Whole("(i7,8x,f8.4,i11,9x,a,9x,a)", static_cast<int>(i + 1), b.dmin,
                                      b.power, b.species1, b.species2));
        }
    }
    Write_Refinable_Parameters(Job.atoms, Job.group, Listing_Unit);
}

// A stop after the job was read: the reason on the console and at the end of the listing; no
// solution, CIF or project file is written.
int Stop_After_Reading(std::string_view reason, std::string_view text) {
    for (const std::string_view line : {reason, text}) {
        Console(line);
        Listing(std::string(quarnel::Trimmed(line)));
    }
    runtime::Close_Unit(Listing_Unit);
    return Stop_After_Enter(1);
}

int Run(const std::vector<std::string>& args) {
    Reset_Run();
    std::string code;
    if (!args.empty()) code = fe::Job_Code(args[0], {".qkf"});
    Console("");
    Console("");
    for (int i = 0; i < 5; ++i) Console(Banner[i]);
    Console(Banner[5]);
    Console(Banner[4]);
    Console("");
    Console(Credit);
    Console("");
    runtime::Write_Line(6, " ");
    if (args.empty()) {
        fe::Console_Prompt(" => Code of the file xx.qkf (give xx): ");
        const std::string line = fe::Console_Answer().value_or("");
        // No code, no run: it ends at once, leaving no file.
        if (quarnel::Trimmed(line).empty()) return 1;
        code = fe::Job_Code(line, {".qkf"});
    }
    code = std::string(quarnel::Trimmed(code));
    Job.code = code;

    // The job is read and checked whole before any output is made: a job that cannot be run
    // leaves the files of an earlier run as they were. From then on the outputs are written as
    // usual, each whole through a temporary, so that the structure viewer follows the file
    // written at each improvement while the annealing goes on.
    fe::Hold_Run_Outputs(code);
    Annealing_Conditions cond;
    if (!Read_Job(code, cond)) {
        runtime::Discard_Outputs();
        return Stop_After_Enter(1);
    }
    runtime::Commit_Outputs();

    runtime::Open_Options o;
    o.status = runtime::File_Status::Replace;
    if (runtime::Open_Unit(Listing_Unit, code + ".out", o) != runtime::IO_OK) {
        Console(" => Error opening the listing file " + code + ".out: " + runtime::IO_Message);
        return Stop_After_Enter(1);
    }
    Write_Listing_Head();
    for (const std::string& line : Unread_Lines) Listing(line);
    for (const std::string& line : Cut_Lines) Listing(line);
    const bool observed =
        Cost.active[0] || Cost.active[1] || Cost.active[7] || Cost.active[10] || Cost.active[11];
    if (observed) {
        StructureFactor_Error_State.Clear();
        Init_SF_Tables(Obs.reflections, Job.atoms, Job.group, Cost.radiation, Given_Wavelength(),
                       Listing_Unit);
        if (!StructureFactor_Error)
            Calc_SF_Reflection_List(Job.atoms, Job.group, Obs.reflections, Cost.radiation,
                                    Given_Wavelength());
        if (StructureFactor_Error)
            return Stop_After_Reading(" => Error in Structure factor calculations",
                                      StructureFactor_Error_Text);
    }
    Write_Annealing_Conditions(Listing_Unit, cond);
    const double start = runtime::Cpu_Time();

    const int np = Num_Refinable;
    std::vector<int> bcond(np);
    std::vector<Anneal_Limits> limits(np);
    std::vector<std::string> names(np);
    std::vector<float> values(np);
    for (int i = 1; i <= np; ++i) {
        bcond[i - 1] = Param_Boundary(i);
        limits[i - 1] = {Param_Bounds(1, i), Param_Bounds(2, i), Param_Bounds(3, i)};
        names[i - 1] = Param_Name(i);
        values[i - 1] = Param_Value(i);
    }
    const std::string qvs_file = code + ".qvs";
    const Annealing_Viewer viewer = [&qvs_file](std::span<const float> v, float c) {
        Write_QVS(qvs_file, Job.qvs_commands, v, c);
    };
    const Annealing_Viewer* view = Job.qvs ? &viewer : nullptr;
    auto write_solution = [&](const std::string& file, const std::string& title) {
        const int u = runtime::First_Free_Unit();
        if (runtime::Open_Unit(u, file, o) != runtime::IO_OK) return;
        Write_QKF(u, Job.cell, Job.group, Job.solution, title);
        runtime::Close_Unit(u);
    };
    if (cond.num_conf == 1) {
        Annealing_State state;
        Set_Annealing_State(np, bcond, limits, names, values, state);
        if (Annealing_Error)
            return Stop_After_Reading(" => Error setting Simulated Annealing State Vector",
                                      Annealing_Error_Text);
        Write_Annealing_State(Listing_Unit, state, "INITIAL STATE");
        Simanneal_Gen(Calc_Total_Cost, cond, state, Listing_Unit, std::nullopt, view);
        if (Annealing_Error)
            return Stop_After_Reading(" => Error in the simulated annealing", Annealing_Error_Text);
        Write_Annealing_State(Listing_Unit, state, "FINAL STATE");
        Clone_Atom_List(Job.atoms, Job.solution);
        write_solution(
            code + "_sol.qkf",
            Format_Text_Whole("(a,f12.2)",
                              "  Best Configuration found by Simanneal_Gen,  cost=", state.Cost));
    } else {
        Annealing_Multi_State state;
        Set_Annealing_Multi_State(np, cond.num_conf, bcond, limits, names, values, state);
        if (Annealing_Error)
            return Stop_After_Reading(" => Error setting Simulated Annealing State Vector",
                                      Annealing_Error_Text);
        Write_Annealing_Multi_State(Listing_Unit, state, "INITIAL STATE");
        if (Job.local_opt)
            SimAnneal_MultiConf_LocalOpt(Calc_Total_Cost, cond, state, Listing_Unit, std::nullopt,
                                         view);
        else
            SimAnneal_MultiConf(Calc_Total_Cost, cond, state, Listing_Unit, std::nullopt, view);
        if (Annealing_Error)
            return Stop_After_Reading(" => Error in the simulated annealing", Annealing_Error_Text);
        Write_Annealing_Multi_State(Listing_Unit, state, "FINAL STATE", true);
        Clone_Atom_List(Job.atoms, Job.solution);
        // The values of the best configuration stay in the parameter list for the reports.
        std::vector<float> best(Param_Value.size());
        for (int i = 1; i <= np; ++i) best[i - 1] = Param_Value(i);
        for (int j = 1; j <= state.num_conf; ++j) {
            for (int i = 1; i <= np; ++i) Param_Value(i) = state.Value[j - 1][i - 1];
            Apply_State_To_Atoms(Job.solution, "V");
            write_solution(
                code + Format_Text_Whole("(a,i2.2,a)", "_sol", j, ".qkf"),
                Format_Text_Whole("(a,i2,a,f12.2)", "  Configuration #", j,
                                  " found by SimAnneal_MultiConf,  cost=", state.Cost[j - 1]));
        }
        for (int i = 1; i <= np; ++i) Param_Value(i) = best[i - 1];
    }
    List_Final_Costs(Listing_Unit);
    Print_Atom_List(Job.atoms, std::nullopt, Listing_Unit);
    if (Cost.active[1] || Cost.active[0])
        Write_Reflection_Agreement(Listing_Unit, Obs.reflections, Cost.radiation);
    if (Cost.active[7])
        Write_Group_Agreement(Listing_Unit, Obs.groups, Obs.reflections, Cost.radiation);
    if (Cost.active[2] || Cost.active[3] || Cost.active[4])
        Write_Restraints_Report(Job.atoms, Listing_Unit);
    if (Cost.active[5] || Cost.active[6]) Calc_BVS(Cost.bv_config, Listing_Unit);
    if (Cost.active[10] || Cost.active[11]) Write_Anneal_PRF(code);
    Write_CIF_Submission_Form(code + "_gen.cif", 2, Job.cif_title, Job.cell, Job.group, Job.atoms);
    Write_Anneal_VESTA();

    Console(" Normal End of: PROGRAM FOR OPTIMIZING X-TAL STRUCTURES ");
    Console(" Results in File: " + code + ".out");
    const float t = static_cast<float>(runtime::Cpu_Time() - start);
    Console(Format_Text_Whole("(a,f10.2,a)", "  CPU-Time: ", t, " seconds"));
    Console(Format_Text_Whole("(a,f10.2,a)", "  CPU-Time: ", t / 60.0f, " minutes"));
    Listing("");
    Listing(Format_Text_Whole("(a,f10.2,a)", "  CPU-Time: ", t, " seconds"));
    runtime::Close_Unit(Listing_Unit);
    return Stop_After_Enter(0);
}

}  // namespace

bool Read_Stochar_Job(const std::string& code, Annealing_Conditions& conditions) {
    Reset_Run();
    Job.code = code;
    return Read_Job(code, conditions);
}

int Main_Anneal_Structure(const std::vector<std::string>& args) {
    const int status = Run(args);
    if (runtime::Unit_Is_Open(Listing_Unit)) runtime::Close_Unit(Listing_Unit);
    return status;
}

}  // namespace stochar
