// The files written per solution at the end of a run: control files of the refinement engine
// (a profile-matching job per solution) after their console dialogue, EXPO input files, and
// the Crysfire cell and summary files; and the reader of the resolution file they may take
// their instrument from.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "ganterix.h"
#include "numerics/fixed_text.h"

namespace ganterix {

namespace {

// Bounds the points read from a background file; point 501 ends the run.
constexpr int max_background_points = 500;

// The `error_code` overload makes a path that cannot be examined count as absent instead of
// throwing. A directory or an empty name gives false too.
bool File_Exists(const std::string& name) {
    std::error_code error;
    return !name.empty() && std::filesystem::is_regular_file(name, error);
}

// The next console line; false at the end of the input.
bool Read_Answer(std::string& answer) {
    // Prompts end without a newline, so they could stay in the buffer while the program waits; the
    // flush puts them on the screen first.
    std::fflush(stdout);
    if (!std::getline(std::cin, answer)) {
        answer.clear();
        return false;
    }
    // Input with CR LF line ends leaves the CR in place, which would make an empty answer look
    // like a given one.
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    if (answer.size() > 256) answer.resize(256);
    return true;
}

// Writes without a line end, so the answer is typed on the same line; `Read_Answer` does the
// flush.
void Prompt(const std::string& text) {
    std::fputs(text.c_str(), stdout);
}

// Reads `count` reals from the free-format items of a text; false when they are not there.
bool Read_Reals(const std::string& text, float* values, std::size_t count) {
    // Items beyond `count` are ignored. On false, `values` may already be partly overwritten, so
    // callers that must keep old values read into a local array first.
    const std::vector<std::string> items = Free_Format_Items(text);
    if (items.size() < count) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!Parse_Real(items[i], values[i])) return false;
    return true;
}

// The same, and no number follows them: a decimal comma (1,5406) reads as two.
bool Read_Reals_Whole(const std::string& text, float* values, std::size_t count) {
    // Text that follows the numbers is accepted as long as it does not begin like a number. For
    // `count` 1, "1,5406" splits into 1 and 5406, and the second item makes the result false.
    const std::vector<std::string> items = Free_Format_Items(text);
    return Read_Reals(text, values, count) &&
           (items.size() == count || !quarnel::frontend::Begins_As_Number(items[count]));
}

// Turns a symbol such as "P 4/m m m" into "P4/mmm" for the cell files.
std::string No_Blanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out.push_back(c);
    return out;
}

// Solution number n in a file name: its digits (one for 1..9, two for 10..99, three for 100).
std::string Number_Text(int n) {
    return std::to_string(n);
}

std::string Base_Of(const std::string& file_name) {
    return quarnel::frontend::Without_Extension(std::string(quarnel::Trimmed(file_name)));
}

// The solution lines of the condensed-results file, after its header (six lines, seven with
// the WAVE line). The header line numbers and the instrument field are checked as the
// dialogue reads them; `instrument_line` asks for that check.
struct Results_Reader {
    // Open from `Open` to `Close`. There is no destructor, so the user of the reader has to call
    // `Close`; `Fail` closes the file itself.
    std::FILE* file = nullptr;
    std::string name;
    // Counts header and solution lines alike, from 1, for use in error reports.
    int line_number = 0;

    // Leaves the file just before the first solution line, so `Next` can follow directly. A file
    // that cannot be opened or has too short a header ends the run.
    void Open(const std::string& path, bool instrument_line) {
        name = path;
        file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) Report_File_Error(path, 0);
        std::string line;
        for (int i = 1; i <= 3; ++i) Header_Line(line);
        Header_Line(line);
        if (instrument_line) {
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) Fail(0);
            const std::string field =
                std::string(quarnel::Trimmed(Left_Adjust(line.substr(colon + 1, 3))));
            int code = 0;
            if (!Parse_Integer(field, code)) Fail(line_number);
            job.instrument = code;
        }
        Header_Line(line);
        const bool wave = line.rfind("   . WAVE:", 0) == 0;
        Header_Line(line);
        if (wave) Header_Line(line);
    }
    void Header_Line(std::string& line) {
        // Counted before the read, so a header that breaks off is reported with the number of the
        // line that is lacking.
        ++line_number;
        if (!Read_Text_Line(file, line)) Fail(line_number);
    }
    [[noreturn]] void Fail(int number) {
        // Closed first, because the report does not return.
        std::fclose(file);
        file = nullptr;
        Report_File_Error(name, number);
    }
    // The next solution line; false at the end of the file.
    bool Next(std::vector<std::string>& items) {
        std::string line;
        // Blank lines are counted but skipped, so they do not use up a solution number.
        while (Read_Text_Line(file, line)) {
            ++line_number;
            items = Free_Format_Items(line);
            if (!items.empty()) return true;
        }
        return false;
    }
    void Close() {
        // The test and the reset make a second call harmless.
        if (file != nullptr) std::fclose(file);
        file = nullptr;
    }
};

// Fills the record from the items of a solution line: the values it gave, zero for the others.
void Fill_Solution(const std::vector<std::string>& items) {
    Solution_Record& s = solution;
    // `solution` is shared by the writers of this file. Resetting the record keeps a short line
    // from inheriting values of the solution before it.
    s = Solution_Record{};
    // Items 0 to 5 are the cell, 6 the system and 8 the zero shift. `Write_Crysfire_Files` takes
    // the volume, the merit and the number of lines from items 7, 9 and 11 itself.
    for (std::size_t i = 0; i < 6 && i < items.size(); ++i) Parse_Real(items[i], s.cell[i]);
    if (items.size() > 6) s.system = items[6].substr(0, 32);
    if (items.size() > 8) Parse_Real(items[8], s.zero_shift);
    // Needs the system set above; for a word that is not in its table the symbol keeps its
    // default.
    Laue_Symbol_Of_System(s.system, s.laue_symbol);
}

// ---- Control-file dialogue ----------------------------------------------------------------

bool Ask_ZID_Question() {
    // A choice made in the settings file is taken without a question.
    if (settings.zid_choice_given) return settings.create_ZID_input_file;
    Prompt(" => Create ZID input files for Marlinde? (y/n): ");
    std::string answer;
    if (!Read_Answer(answer)) return false;  // the end of the input refuses
    // An empty answer means yes, and so does whatever does not begin with n or N. The answer is
    // kept in `settings`, which `Write_Indexing_Settings` writes back.
    settings.create_ZID_input_file = answer.empty() || (answer[0] != 'n' && answer[0] != 'N');
    return settings.create_ZID_input_file;
}

// Looks first in tervisk.set in the directory named by TERVISK, then asks. The result is
// `uvw_found` with the values in `user_uvw`; if the flag is still false on return,
// `Select_Instrument_Profile` gives up the dialogue.
void Get_UVW_Parameters() {
    const char* tervisk = std::getenv("TERVISK");
    std::string directory = tervisk != nullptr
                                ? std::string(quarnel::Trimmed(std::string(tervisk).substr(0, 256)))
                                : "";
    if (!directory.empty()) {
        // One trailing separator is dropped, as the next line adds the platform's own.
        if (directory.back() == '\\' || directory.back() == '/') directory.pop_back();
        const std::string path = directory + platform_separator + "tervisk.set";
        std::FILE* file = File_Exists(path) ? std::fopen(path.c_str(), "rb") : nullptr;
        if (file != nullptr) {
            std::string key = "MY RESOLUTION PARAMETERS (U,V,W", line;
            if (Find_Key_Line(file, key, line)) {
                // The first line after the key that does not begin with "!" decides. If it does
                // not hold three numbers the search in the file ends, and the question below is
                // asked instead.
                while (Read_Text_Line(file, line)) {
                    if (!line.empty() && line[0] == '!') continue;
                    float uvw[3];
                    // Read into a local array, so a line that fails halfway does not leave
                    // `user_uvw` half changed.
                    if (Read_Reals(line, uvw, 3)) {
                        for (int i = 0; i < 3; ++i) user_uvw[i] = uvw[i];
                        uvw_found = true;
                    }
                    break;
                }
            }
            std::fclose(file);
        }
    }
    if (uvw_found) return;
    Print_Line(" => Enter U,V,W instrumental resolution parameters: ");
    // The whole answer is read: a cut at 16 characters would silently drop W.
    std::string answer;
    // At the end of the input `uvw_found` stays false; this is not the same as an empty answer,
    // which takes the default values below.
    if (!Read_Answer(answer)) return;
    if (std::string(quarnel::Trimmed(answer)).empty()) {
        user_uvw = {0.0f, 0.0f, 0.02f};
        uvw_found = true;
        return;
    }
    float uvw[3];
    if (Read_Reals(answer, uvw, 3)) {
        for (int i = 0; i < 3; ++i) user_uvw[i] = uvw[i];
        uvw_found = true;
    }
}

bool Ask_IRF_File_Name() {
    Prompt(" => Enter the name of the IRF file: ");
    std::string answer;
    if (!Read_Answer(answer)) return false;
    settings.irf_file = std::string(quarnel::Trimmed(answer));
    // `irf_read` becomes true when the reader reaches the resolution line, so a missing file, or
    // one that ends before that line, gives false here.
    Read_IRF_Parameters();
    return irf_read;
}

// Entry i is option i + 1, in the same order as the table in `Select_Instrument_Profile`; the two
// must be changed together.
const char* const menu[9] = {"  Conventionnal powder diffractometer",
                             "  Synchrotron radiation",
                             "  my X-Ray diffractometer",
                             "  B76 (VPD) l=2.343A",
                             "  B73 (VPD) l=2.42A",
                             "  5K9 (VPD) l=1.225A",
                             "  P6V (ZRN) l=1.59A",
                             "  my neutron diffractometer",
                             "  Read IRF file"};

// False when the dialogue is to end without files.
bool Select_Instrument_Profile(Instrument_Profile& profile) {
    Print_Line(" => Select the option among those below (give a number < 10, <cr>=1 ):");
    for (int i = 0; i < 9; ++i) Print_Line(Blanks(9) + Fmt_I(i + 1, 2) + menu[i]);
    Print_Line(" => Option:");
    std::string answer;
    if (!Read_Answer(answer)) return false;
    int option = 1;
    // A blank answer keeps option 1, while text that is not a number ends the dialogue.
    if (!std::string(quarnel::Trimmed(answer)).empty()) {
        const std::vector<std::string> items = Free_Format_Items(answer);
        if (items.empty() || !Parse_Integer(items[0], option)) return false;
    }
    // Each entry holds `kind` and `neutron`. `Write_ZID_Solutions` uses `kind` - 1 as the row of
    // its U,V,W tables, except for X-ray kind 3 and neutron kind 5, which take the user's values,
    // and -1, which takes everything from the resolution file. Option 7, for example, is neutron
    // kind 4, the fourth neutron row.
    static const Instrument_Profile table[9] = {{1, false}, {2, false}, {3, false},
                                                {1, true},  {2, true},  {3, true},
                                                {4, true},  {5, true},  {-1, false}};
    // Checked before the table is indexed.
    if (option < 1 || option > 9) return false;
    profile = table[option - 1];
    // Options 3 and 8 are the entries with the user's own U,V,W, and without those values no
    // control file can be made.
    if (option == 3 || option == 8) {
        Get_UVW_Parameters();
        return uvw_found;
    }
    if (option == 9) {
        if (!Ask_IRF_File_Name()) return false;
        Read_IRF_Parameters();
    }
    return true;
}

}  // namespace

// The background file is an input of the job: it is read and checked with the input file,
// before the run writes anything. A file of more points than the control file takes ends the
// run naming the line of the first point too many.
void Read_Background_Points(const std::string& stem) {
    const std::string path = stem + "_background.xy";
    // Clears the points of an earlier call, so a file without usable lines leaves `present` false
    // and no points.
    background = Background_Points{};
    if (!File_Exists(path)) {
        // Without a background file the peaks serve as points: their positions, with the fourth
        // data column as intensity. The `job` arrays count from 1 and the background arrays from
        // 0, hence the `+ 1`.
        background.two_theta.assign(job.raw_position.begin() + 1,
                                    job.raw_position.begin() + 1 + job.raw_count);
        background.intensity.assign(job.column4.begin() + 1,
                                    job.column4.begin() + 1 + job.raw_count);
        background.Nba = job.raw_count;
        background.present = true;
        return;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) Report_File_Error(path, 0);
    std::vector<float> tt, intensity;
    std::string line;
    int number = 0;
    // The file is a plain handle that the exception would not close, so it is closed before the
    // throw.
    auto fail = [&](const std::string& message) {
        std::fclose(file);
        Print_Line(message);
        throw Program_Stop{failure_status};
    };
    while (Read_Text_Line(file, line)) {
        ++number;
        // Adjusted first, so an indented comment mark is recognised as well.
        line = Left_Adjust(line);
        if (std::string(quarnel::Trimmed(line)).empty() || line[0] == '!' || line[0] == '#')
            continue;
        float point[2];
        if (!Read_Reals(line, point, 2)) {
            std::fclose(file);
            Report_File_Error(path, number, &line);
        }
        // The control file's columns hold 13 characters with 3 decimals.
        if (std::fabs(point[0]) > 999999999.999f || std::fabs(point[1]) > 999999999.999f)
            fail(" ! A background point must lie within +-999999999.999: line " +
                 std::to_string(number) + " of the " + path + " file");
        // Tested before the point is added: the 500th point is accepted and the 501st ends the
        // run, with its own line number in the message.
        if (static_cast<int>(tt.size()) == max_background_points)
            fail(" ! More than " + std::to_string(max_background_points) +
                 " background points: line " + std::to_string(number) + " of the " + path +
                 " file");
        tt.push_back(point[0]);
        intensity.push_back(point[1]);
    }
    std::fclose(file);
    // A file with nothing but comments leaves `present` false, and the control file then gets
    // background coefficients instead of points.
    if (!tt.empty()) {
        background.two_theta = tt;
        background.intensity = intensity;
        background.Nba = static_cast<int>(tt.size());
        background.present = true;
    }
}

namespace {

// ---- EXPO input file ----------------------------------------------------------------------

void Ask_EXPO_Data() {
    // The answers go into `settings` and replace the values read from the settings file.
    // `Write_EXPO_Input` calls this for each solution, so the questions come once per solution.
    Print_Line(" => Creation of an input file for EXPO ");
    std::string answer;
    Prompt(" => Name of the structure: ");
    // The result is not tested: at the end of the input the answer is empty, and the default is
    // used.
    Read_Answer(answer);
    settings.structure = std::string(quarnel::Trimmed(answer)).empty() ? "expo structure" : answer;
    Prompt(" => The current Space group is: " +
           std::string(quarnel::Trimmed(solution.laue_symbol)) + "  accept it? (y/n): ");
    Read_Answer(answer);
    // Leading blanks are removed, so that " n" also counts as a refusal.
    answer = Left_Adjust(answer);
    if (!answer.empty() && (answer[0] == 'n' || answer[0] == 'N')) {
        Prompt(" => Space group: ");
        Read_Answer(answer);
        settings.space_group =
            std::string(quarnel::Trimmed(answer)).empty() ? "P 21 21 21" : answer;
    } else {
        // Accepting takes the Laue symbol itself as the space group, for example "P 2/m" for a
        // monoclinic solution.
        settings.space_group = solution.laue_symbol;
    }
    Prompt(" => Cell content: ");
    Read_Answer(answer);
    settings.cell_content = std::string(quarnel::Trimmed(answer)).empty() ? "C4 O6 H9 N1" : answer;
}

}  // namespace

// The words are the abbreviations of the results file, compared exactly and with their case. An
// unknown word leaves `symbol` unchanged, so the caller must give it a starting value.
void Laue_Symbol_Of_System(const std::string& word, std::string& symbol) {
    static const char* const table[6][2] = {{"Cubic", "P m 3 m"},    {"Tetrag.", "P 4/m m m"},
                                            {"Hexag.", "P 6/m m m"}, {"Orthorh.", "P m m m"},
                                            {"Monocl.", "P 2/m"},    {"Tricl.", "P -1"}};
    for (const auto& row : table)
        if (std::string(quarnel::Trimmed(word)) == row[0]) symbol = row[1];
}

// A line whose values do not read stops the run with the file and the line, as the other
// files do: the defaults kept in its place would index with another instrument than the file's.
void Read_IRF_Parameters() {
    // Cleared at the start, so an early return cannot pass off an earlier file as read. It becomes
    // true at the resolution line alone.
    irf_read = false;
    const std::string name(quarnel::Trimmed(settings.irf_file));
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return;
    IRF_Parameters_Record& p = irf;
    std::string line;
    int number = 1;
    // The first line is taken as a title and not interpreted; counting therefore starts at 1.
    Read_Text_Line(file, line);
    // Does not return, as the report ends the run; the file has to be closed first. The code after
    // a refusal can therefore rely on the values read.
    const auto refuse = [&]() {
        std::fclose(file);
        Report_File_Error(name, number, &line);
    };
    while (Read_Text_Line(file, line)) {
        ++number;
        line = Left_Adjust(line);
        if (quarnel::Trimmed(line).empty() || line[0] == '!' || line[0] == '#') continue;
        // Keys are four characters in upper case at the start of the line. A line without a known
        // key ends up in the last branch, where it must be the resolution line.
        const std::string key = line.substr(0, 4);
        const std::string rest = line.size() > 4 ? line.substr(4) : std::string();
        float v[4];
        auto first_word = [&]() {
            const std::size_t at = rest.find_first_not_of(' ');
            if (at == std::string::npos) return std::string();
            return rest.substr(at, rest.find(' ', at) == std::string::npos
                                       ? std::string::npos
                                       : rest.find(' ', at) - at);
        };
        if (key == "JOBT") {
            // The word is matched by its beginning, in lower or upper case. Another word leaves
            // the job type as it was, without a message.
            const std::string word = first_word();
            if (word.empty())
                Print_Line(" !! JOBT item not defined !!");
            else if (word.rfind("neu", 0) == 0 || word.rfind("NEU", 0) == 0)
                p.job_type = 1;
            else if (word.rfind("xr", 0) == 0 || word.rfind("XR", 0) == 0)
                p.job_type = 0;
        } else if (key == "THRG") {
            // The order in the file is start, step, end.
            if (!Read_Reals_Whole(rest, v, 3)) refuse();
            p.thmin = v[0];
            p.step = v[1];
            p.thmax = v[2];
        } else if (key == "CTHM") {
            if (!Read_Reals_Whole(rest, v, 1)) refuse();
            p.cthm = v[0];
        } else if (key.substr(0, 3) == "RKK") {
            // Read and not used.
        } else if (key == "GEOM") {
            const std::string word = first_word();
            static const char* const words[6][2] = {{"brag", "BRAG"}, {"deby", "DEBY"},
                                                    {"psd", "PSD"},   {"trmb", "TRMB"},
                                                    {"sync", "SYNC"}, {"trmf", "TRMF"}};
            static const int codes[6] = {0, 0, 1, 2, 3, 4};
            for (int w = 0; w < 6; ++w) {
                // Matches the beginning of the word in lower or in upper case, so "psd" and "PSD"
                // are found but "Psd" is not.
                const bool lower = word.rfind(words[w][0], 0) == 0;
                if (!lower && word.rfind(words[w][1], 0) != 0) continue;
                p.geometry = codes[w];
                // The entries "psd" and "trmf" can be followed by a number, the others take none.
                if (w == 2 || w == 5) {
                    // Looked up in the whole line, the lower-case spelling first. One of the two
                    // spellings is there, because the word has just matched.
                    std::size_t at = line.find(words[w][0]);
                    if (at == std::string::npos) at = line.find(words[w][1]);
                    const std::size_t length = std::string(words[w][0]).size();
                    const std::vector<std::string> items =
                        Free_Format_Items(line.substr(at + length));
                    // The number follows the word itself, not a longer word beginning with it.
                    float value = 0;
                    // Without a number the geometry value keeps what it had; something unreadable
                    // after the word ends the run.
                    if (!items.empty()) {
                        if (!Parse_Real(items[0], value)) refuse();
                        p.geometry_value = value;
                    }
                }
                break;
            }
        } else if (key == "PROF") {
            const std::vector<std::string> items = Free_Format_Items(rest);
            int profile = 0;
            // Profile 7 takes no shape values: its line may stop after the number.
            if (items.empty() || !Parse_Integer(items[0], profile)) refuse();
            // "PROF 7" alone is accepted, and so is "PROF 7 0.1 0.2 0.3". For other profiles the
            // three values are required.
            const bool shapes = profile != 7 || items.size() > 1;
            // The shape values are read from the text after the profile number, so the number is
            // not taken for the first of them.
            if (shapes && !Read_Reals_Whole(rest.substr(rest.find(items[0]) + items[0].size()), v, 3))
                refuse();
            p.profile = profile;
            // For profile 7 the array may be unset, so nothing is copied from it; shape values
            // given there are checked but not kept.
            if (profile != 7)
                for (int i = 0; i < 3; ++i) p.profile_values[i] = v[i];
        } else if (key == "ASYM") {
            if (!Read_Reals_Whole(rest, v, 3)) refuse();
            for (int i = 0; i < 3; ++i) p.asym[i] = v[i];
        } else if (key == "WAVE") {
            if (!Read_Reals_Whole(rest, v, 3)) refuse();
            for (int i = 0; i < 3; ++i) p.wave[i] = v[i];
        } else {
            float r[6];
            // Reads from the start of the line, since this line has no key. A misspelt key also
            // lands here and ends the run, because its text does not read as a number.
            if (!Read_Reals_Whole(line, r, 6)) refuse();
            for (int i = 0; i < 6; ++i) p.resolution[i] = r[i];
            // For these profiles the fourth value, and for profile 6 the fifth too, comes from the
            // PROF line and replaces the one just read. The PROF line must therefore stand before
            // the resolution line.
            if (p.profile == 5 || p.profile == 12) p.resolution[3] = p.profile_values[1];
            if (p.profile == 6) {
                p.resolution[3] = p.profile_values[1];
                p.resolution[4] = p.profile_values[2];
            }
            // The resolution line finishes the reading; lines after it are not looked at.
            irf_read = true;
            break;
        }
    }
    std::fclose(file);
}

std::string Fmt_G12_5(float value) {
    const float magnitude = std::fabs(value);
    // Gives five significant digits in 12 columns, in fixed form from 0.1 up to 100000 and with an
    // exponent outside that. 123.45 has three digits before the point, so two decimals follow,
    // then four blanks; 1 becomes 1.0000. A scale of 0.0001 and zero itself take the exponent
    // form.
    if (magnitude >= 0.1f && magnitude < 1e5f) {
        int before = 1;
        while (before < 5 && magnitude >= std::pow(10.0f, static_cast<float>(before))) ++before;
        return Fmt_F(value, 8, 5 - before) + Blanks(4);
    }
    return Fmt_E(value, 12, 5);
}

// Builds the text from the shared `solution`, `background` and `job` and writes it in one go.
// `Fill_Solution` must have run for this solution, and the `profile` must come from the dialogue,
// since its `kind` is used as an index without a check.
void Write_ZID_Solutions(const std::string& file_name, const Instrument_Profile& profile) {
    ZID_Values z;
    // Everything about the instrument comes from the resolution file, including the angular range,
    // which the built-in profiles do not have.
    if (profile.kind == -1) {
        z.Job = irf.job_type;
        z.Scale = z.Job == 1 ? 1.0f : 0.0001f;
        z.Npr = irf.profile;
        z.Shape1 = irf.profile_values[0];
        // The peak width range follows the profile: 3 for profile 0, 8 for 5, 10 for 7 and 7 for
        // the others.
        z.Wdt = z.Npr == 0 ? 3.0f : z.Npr == 5 ? 8.0f : z.Npr == 7 ? 10.0f : 7.0f;
        z.U = irf.resolution[0];
        z.V = irf.resolution[1];
        z.W = irf.resolution[2];
        z.X = irf.resolution[3];
        z.Y = irf.resolution[4];
        z.Asy3 = irf.asym[0];
        z.Asy4 = irf.asym[1];
        z.AsyLim = irf.asym[2];
        z.lambda1 = irf.wave[0];
        z.lambda2 = irf.wave[1];
        z.Ratio = irf.wave[2];
        z.Cthm = irf.cthm;
        z.Ilo = irf.geometry;
        z.PSD = irf.geometry_value;
        z.Thmin = irf.thmin;
        z.Step = irf.step;
        z.Thmax = irf.thmax;
    } else {
        static const float neutron_uvw[4][3] = {{0.113f, -0.208f, 0.223f},
                                                {0.81f, -0.28f, 0.08f},
                                                {0.306f, -0.468f, 0.236f},
                                                {0.086f, -0.229f, 0.254f}};
        static const float xray_uvw[2][3] = {{0.008f, -0.008f, 0.009f}, {0.0f, 0.0f, 0.002f}};
        const float* uvw;
        if (profile.neutron) {
            z.Job = 1;
            z.Npr = 0;
            z.Shape1 = 0.0f;
            z.Wdt = 3.0f;
            z.Scale = 1.0f;
            z.Cthm = 0.0f;
            // Kinds 1 to 4 pick a row of the table, and kind 5 takes the values found by
            // `Get_UVW_Parameters`.
            uvw = profile.kind == 5 ? user_uvw.data() : neutron_uvw[profile.kind - 1];
        } else {
            z.Job = 0;
            z.Npr = 5;
            z.Shape1 = 0.25f;
            z.Wdt = 7.0f;
            z.Scale = 0.0001f;
            uvw = profile.kind == 3 ? user_uvw.data() : xray_uvw[profile.kind - 1];
            // The value 0.79 is set when the two wavelengths agree within 0.0001 and the
            // instrument is not the synchrotron entry, kind 2; otherwise it is 0.
            z.Cthm =
                profile.kind != 2 && std::fabs(job.lambda2 - job.lambda1) < 0.0001f ? 0.79f : 0.0f;
        }
        z.U = uvw[0];
        z.V = uvw[1];
        z.W = uvw[2];
        z.lambda1 = job.lambda1;
        z.lambda2 = job.lambda2;
        z.Ratio = job.ratio;
        z.AsyLim = 30.0f;
    }
    z.Ins = job.instrument;
    z.Nba = background.Nba;
    float p_min = 0, p_max = 0;
    for (int i = 1; i <= job.raw_count; ++i) {
        const float p = job.raw_position[i];
        // The first peak sets both ends, so the result does not depend on the starting zeros or on
        // the order of the peaks.
        if (i == 1 || p < p_min) p_min = p;
        if (i == 1 || p > p_max) p_max = p;
    }
    // The range kept reaches a tenth of the peak span beyond the first and last peak. Peaks from
    // 20 to 120 give a margin of 10: the first excluded region ends at 10 and the second starts at
    // 130. Ends that would reach 0 or 180 are set to 0.1 and 179.9.
    const float d = (p_max - p_min) / 10;
    z.HighT[0] = p_min - d <= 0 ? 0.1f : p_min - d;
    z.LowT[1] = p_max + d >= 180.0f ? 179.9f : p_max + d;

    std::string file;
    auto line = [&](const std::string& text) { file += text + "\n"; };
    // Integers take four columns each, which lines them up under the names in the comment lines.
    auto ints = [](std::initializer_list<int> values) {
        std::string text;
        for (int v : values) text += Fmt_I(v, 4);
        return text;
    };
    // Decides the form of the background throughout: with points their number goes into the line
    // below and the points follow later, without them the number is 0 and two coefficient lines
    // are written. The places must agree.
    const bool points = background.present;
    line("COMM WGANTERIX04 solution (Automatic generated ZID file)");
    line("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
    line(ints({z.Job, z.Npr, z.Nph, points ? z.Nba : 0, z.Nex}) + "   0   1   1   0" +
         Fmt_I(z.Ilo, 4) +
         (points ? "   1   0   0   0   0   0   0   0   1"
                 : "    1   0   0   0   0   0   0   0   1"));
    line("!");
    line("!Ipr Ppl Ioc Mat Zid Ls1 Ls2 Ls3 Syo Prf Ins Rpa Sym Hkl Fou Sho Ana ");
    line(ints({0, 0, 1, 0, 1, 0, 0, 0, 0, z.Prf, z.Ins, 0, 0, -2, 0, 0, 0}));
    line("! >>> WARNING: Please check CTHM value  <<<");
    line("! lambda1 Lambda2    Ratio   Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz");
    line(Fmt_F(z.lambda1, 9, 6) + Fmt_F(z.lambda2, 9, 6) + Fmt_F(z.Ratio, 8, 4) +
         Fmt_F(z.Bkpos, 8, 4) + Fmt_F(z.Wdt, 8, 4) + Fmt_F(z.Cthm, 8, 4) + Fmt_F(z.muR, 8, 4) +
         Fmt_F(z.AsyLim, 8, 4) + Fmt_F(0.0, 8, 4));
    line("!");
    line("!NCY  Eps R_at R_an R_pr R_gl     Thmin      Step     Thmax       PSD    Sent0");
    std::string cycles = Fmt_I(z.NCY, 4) + Fmt_F(0.30, 5, 2) + Fmt_F(1.0, 5, 2) + Fmt_F(1.0, 5, 2) +
                         Fmt_F(1.0, 5, 2) + Fmt_F(1.0, 5, 2);
    // Without a resolution file these four columns stay empty.
    if (profile.kind == -1)
        cycles += Fmt_F(z.Thmin, 10, 4) + Fmt_F(z.Step, 10, 4) + Fmt_F(z.Thmax, 10, 4) +
                  Fmt_F(z.PSD, 10, 2);
    line(cycles);
    line("!");
    if (points) {
        line(
            "! >>> WARNING: Select manually background points to improve the quality of the "
            "background <<<");
        line("!  2Theta/TOF   Background");
        // Runs to `background.Nba`, the number announced in the control line, so the two cannot
        // differ.
        for (int i = 0; i < background.Nba; ++i)
            line(Fmt_F(background.two_theta[i], 13, 3) + Fmt_F(background.intensity[i], 13, 3));
    }
    line("!");
    line("! >>> WARNING: Extend the angular range to the whole measured pattern <<<");
    line("! Excluded regions (LowT  HighT)");
    for (int r = 0; r < 2; ++r) line(Fmt_F(z.LowT[r], 12, 2) + Fmt_F(z.HighT[r], 12, 2));
    line("!");
    line(Fmt_I(0, 4) + Blanks(10) + "!Number of refined parameters");
    line("!");
    line("!  Zero   Code   Sycos    Code   Sysin    Code  Lambda     Code");
    std::string zero = Fmt_F(solution.zero_shift, 8, 4);
    for (int i = 0; i < 5; ++i) zero += Blanks(2) + Fmt_F(0.0, 8, 4);
    line(zero);
    if (!points) {
        line("!");
        line("! Background coefficients");
        line("   50.0");
        line("    0.0");
    }
    line("!");
    line(" phase 1:");
    line("!");
    line("!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More");
    // The profile number is repeated here for the phase and must equal the one in the control line
    // at the top.
    line(ints({0, 0, 0}) + Fmt_F(0.0, 4, 1) + Fmt_F(0.0, 4, 1) + Fmt_F(0.0, 4, 1) +
         ints({2, 0, 0, 0, 0}) + Blanks(2) + Fmt_F(0.0, 10, 2) + ints({0, z.Npr, 0}));
    line("! >>> WARNING: The following space group corresponds to the Laue group     <<<");
    line("! >>> in the crystal system that has been found by GANTERIX06. Please check  <<<");
    line("! >>> carrefully possible extinctions and Bravais lattice to find the      <<<");
    line("! >>> correct space group.                                                 <<<");
    // Cut or padded to 32 characters, so the remark after the symbol starts in a fixed column.
    std::string symbol = solution.laue_symbol.substr(0, 32);
    symbol += Blanks(32 - static_cast<int>(symbol.size()));
    line(symbol + Blanks(10) + "<--Space group symbol");
    line("!  Scale       Shape1      Bov     Str1     Str2     Str3    Strain-Model");
    line(Fmt_G12_5(z.Scale) + Blanks(1) + Fmt_F(z.Shape1, 5, 2) +
         "   0.0000   0.0000   0.0000   0.0000       0");
    line("     0.00000    0.00     0.00     0.00     0.00     0.00");
    line("!      U       V       W         X         Y     GauSiz   LorSiz Size-Model");
    line(Fmt_F(z.U, 8, 4) + Fmt_F(z.V, 8, 4) + Fmt_F(z.W, 8, 4) + Fmt_F(z.X, 8, 4) +
         Fmt_F(z.Y, 8, 4) + "   0.00000   0.00000   0");
    line("   0.00    0.00    0.00      0.00      0.00      0.00      0.00");
    line("!     a          b         c        alpha      beta       gamma");
    std::string cell, zeros;
    for (int i = 0; i < 6; ++i) {
        cell += Fmt_F(solution.cell[i], 11, 6);
        zeros += Fmt_F(0.0, 11, 2);
    }
    line(cell);
    line(zeros);
    line("!  Pref1  Pref2   Asy1    Asy2    Asy3     Asy4");
    line(Fmt_F(1.0, 8, 5) + Fmt_F(0.0, 8, 5) + Fmt_F(0.0, 8, 5) + Fmt_F(0.0, 8, 5) +
         Fmt_F(z.Asy3, 8, 5) + Fmt_F(z.Asy4, 8, 5));
    std::string last;
    for (int i = 0; i < 6; ++i) last += Fmt_F(0.0, 8, 2);
    line(last);
    Write_Text_File(file_name, file);
}

void Write_EXPO_Input(const std::string& file_name, const Instrument_Profile& profile) {
    Ask_EXPO_Data();
    // The wavelength comes from the same source as in the control file of this solution.
    const float wave = profile.kind == -1 ? irf.wave[0] : job.lambda1;
    std::string file;
    auto line = [&](const std::string& text) {
        // Trailing blanks are dropped, so an empty setting leaves just its keyword.
        file += std::string(quarnel::Trimmed(text)) + "\n";
    };
    line("%struct  " + settings.structure);
    line("%job     " + settings.structure);
    line("%init");
    line("%data");
    line("   cont  " + settings.cell_content);
    line("   wave  " + Fmt_F(wave, 9, 6));
    std::string cell = "   cell  ";
    for (int i = 0; i < 6; ++i) cell += Fmt_F(solution.cell[i], 11, 6);
    line(cell);
    line("   space " + settings.space_group);
    line("   ref2  expo.hkl");
    line("%continue");
    // The message that the file was created is given only if it was written.
    if (!Write_Text_File(file_name, file)) return;
    std::string name, directory;
    Split_At_Last_Backslash(file_name, name, directory);
    Print_Line("");
    Print_Line(" ==> " + name + " file has been created (EXPO input file)");
}

void Ask_ZID_Creation(const std::string& stem) {
    // The questions come before the results file is opened, so a refusal or an unusable answer
    // leaves without a file having been read or written.
    if (!Ask_ZID_Question()) return;
    Instrument_Profile profile;
    // A resolution file named in the settings replaces the instrument menu.
    if (!std::string(quarnel::Trimmed(settings.irf_file)).empty()) {
        profile.kind = -1;
        Read_IRF_Parameters();
    } else if (!Select_Instrument_Profile(profile)) {
        return;
    }
    Results_Reader results;
    // Asks for the instrument check, which also sets `job.instrument` for the control files.
    results.Open(stem + ".ucp", true);
    std::string file_part, directory;
    Split_At_Last_Backslash(stem, file_part, directory);
    // The directory is split off before the extension is removed, and joined again for the names,
    // so "run" with two solutions gives run_1.zid and run_2.zid.
    const std::string base = directory + Base_Of(file_part);
    std::vector<std::string> items;
    for (int n = 1; results.Next(items); ++n) {
        // Must come before the writers, which take the solution from the shared record.
        Fill_Solution(items);
        const std::string zid_name = base + "_" + Number_Text(n) + ".zid";
        Write_ZID_Solutions(zid_name, profile);
        std::string name, dir;
        Split_At_Last_Backslash(zid_name, name, dir);
        Print_Line("");
        Print_Line(" ==> " + name + " file has been created (Marlinde input file)");
        if (settings.create_expo_input_file)
            Write_EXPO_Input(base + "_" + Number_Text(n) + "_expo.in", profile);
    }
    results.Close();
}

void Write_Crysfire_Files(const std::string& base_name) {
    if (!settings.create_CRY_input_file) return;
    const std::string base = std::string(quarnel::Trimmed(base_name));
    const std::string summary_path = base + "_ganterix_cell.sum";
    std::string summary;
    std::string file_part, directory;
    Split_At_Last_Backslash(base, file_part, directory);
    Results_Reader results;
    // The instrument field is not needed for these files, so it is left unchecked and
    // `job.instrument` stays as it is.
    results.Open(base + ".ucp", false);
    std::vector<std::string> items;
    static const char* const codes[6][2] = {{"Cubic", "CUBI"},   {"Tetrag.", "TETR"},
                                            {"Hexag.", "HEXA"},  {"Orthorh.", "ORTH"},
                                            {"Monocl.", "MONO"}, {"Tricl.", "TRIC"}};
    for (int k = 1; results.Next(items); ++k) {
        Fill_Solution(items);
        // A line too short to hold these values gives zeros in the summary, not those of the
        // solution before.
        float volume = 0, merit = 0;
        int n_lines = 0;
        if (items.size() > 7) Parse_Real(items[7], volume);
        if (items.size() > 9) Parse_Real(items[9], merit);
        if (items.size() > 11) Parse_Integer(items[11], n_lines);
        // Stays empty for a system word that is not in the table; the cell file then has an empty
        // second line.
        std::string code;
        for (const auto& row : codes)
            if (std::string(quarnel::Trimmed(solution.system)) == row[0]) code = row[1];
        const std::string path = directory + Base_Of(file_part) + "_" + Number_Text(k) + ".cry";
        std::string cell;
        for (int i = 0; i < 6; ++i) cell += Fmt_F(solution.cell[i], 10, 4);
        // The result is kept, because the summary row is built whether or not this file could be
        // written.
        const bool cry_written = Write_Text_File(
            path, "Ganterix04 solution: " + Number_Text(k) + " (Automatic generated CRY file)\n" +
                      code + "\n" + No_Blanks(solution.laue_symbol) + "\n" + cell + "\n");
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char date[16], clock[16];
        // Each text is eight characters and fits the buffers with its end mark.
        std::strftime(date, sizeof date, "%d/%m/%y", &local);
        std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
        // The row is made of fixed-width columns: two for the number of lines, eight for the
        // merit, eleven for the volume. Changing a width shifts the fields after it.
        std::string row = Fmt_I(n_lines, 2) + Fmt_F_Whole(merit, 8, 2) + Fmt_F(volume, 11, 3) +
                          Fmt_F(1.0, 6, 2) + " P" + "    GNTRX04C" + " " + date + " " + clock +
                          Blanks(7);
        for (int i = 0; i < 3; ++i) row += Fmt_F(solution.cell[i], 9, 4);
        for (int i = 3; i < 6; ++i) row += Fmt_F(solution.cell[i], 8, 3);
        row += "\n";
        summary += row;
        // Skips just the message; the row of this solution is already in the summary.
        if (!cry_written) continue;
        std::string name, dir;
        Split_At_Last_Backslash(path, name, dir);
        Print_Line("");
        Print_Line(" ==> " + name + " file has been created (CELREF format)");
    }
    results.Close();
    // The summary is written once, after the last solution, so it holds the rows of all of them or
    // is not written.
    if (!Write_Text_File(summary_path, summary)) return;
    std::string name, dir;
    Split_At_Last_Backslash(summary_path, name, dir);
    Print_Line("");
    Print_Line(" ==> " + name + " file has been created (Crysfire summary file)");
    Print_Line("");
}

}  // namespace ganterix
