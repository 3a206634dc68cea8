// The indexing input file: name, header lines, value lines, observation lines and their order.
// It is read and checked whole before the run writes anything.
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "frontend/program_options.h"
#include "ganterix.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_numbers.h"

namespace ganterix {

namespace {

// What the numbers of the input file may hold: the lines whose positions take them, and
// limits within which the searches' counts, steps and scaled integers stay in range (the
// widths of the listing's fields for the largest edges, volumes and wavelengths).
const std::vector<Input_Number> input_numbers = {
    // The condensed results write the three in f8.5.
    {"LAMBDA1", Input_Number::wave_line, 0, false, 0, 99.99999, false, false, false,
     "must be from 0 to 99.99999 A"},
    {"LAMBDA2", Input_Number::wave_line, 1, false, 0, 99.99999, false, false, false,
     "must be from 0 to 99.99999 A"},
    {"RATIO", Input_Number::wave_line, 2, false, 0, 99.99999, false, false, false,
     "must be from 0 to 99.99999"},
    {"N", 2, 0, true, 1, INT_MAX, false, false, false, "must be at least 1"},
    {"ITYPE", 2, 1, true, 1, 4, false, false, false, "must be 1, 2, 3 or 4"},
    {"JC", 2, 2, true, 0, INT_MAX, false, false, false, "must not be negative"},
    {"JT", 2, 3, true, 0, INT_MAX, false, false, false, "must not be negative"},
    {"JH", 2, 4, true, 0, INT_MAX, false, false, false, "must not be negative"},
    {"JO", 2, 5, true, 0, INT_MAX, false, false, false, "must not be negative"},
    {"JM", 2, 6, true, 0, INT_MAX, false, false, false, "must not be negative"},
    {"JTR", 2, 7, true, 0, INT_MAX, false, false, false, "must not be negative"},
    {"AMAX", 3, 0, false, 0, 999.99, true, false, true, "must be at most 999.99 A"},
    {"BMAX", 3, 1, false, 0, 999.99, true, false, true, "must be at most 999.99 A"},
    {"CMAX", 3, 2, false, 0, 999.99, true, false, true, "must be at most 999.99 A"},
    {"VOLMIN", 3, 3, false, 0, 99999.99, false, false, false, "must be from 0 to 99999.99 A**3"},
    {"VOLMAX", 3, 4, false, 0, 99999.99, true, false, true, "must be at most 99999.99 A**3"},
    {"BEMIN", 3, 5, false, 89, 180, true, true, true, "must be above 89 and below 180 degrees"},
    {"BEMAX", 3, 6, false, 89, 180, true, true, true, "must be above 89 and below 180 degrees"},
    // 99.999999 itself is 100 in single precision, which the listing's f9.6 cannot hold.
    {"WAVE", 4, 0, false, 0, 99.99999, true, false, true, "must be at most 99.99999 A"},
    {"POIMOL", 4, 1, false, 0, 9999.9999, false, false, false, "must be from 0 to 9999.9999"},
    {"DENS", 4, 2, false, 0, 999.9999, false, false, false, "must be from 0 to 999.9999 g cm(-3)"},
    {"DELDEN", 4, 3, false, 0, 99.9999, false, false, false, "must be from 0 to 99.9999 g cm(-3)"},
    {"EPS", 5, 0, false, 0, 999.999, true, false, true, "must be at most 999.999"},
    {"FOM", 5, 1, false, 0, 999.9, true, false, true, "must be at most 999.9"},
    {"N_IMP", 5, 2, true, -max_search_lines, max_search_lines, false, false, false,
     "must be from -50 to 50"},
    {"ZERO_search", 5, 3, false, -1.00001, 1.00001, false, false, false, "must be from -1 to 1"},
    {"ZERO_refinement", 5, 4, true, 0, INT_MAX, false, false, false, "must not be negative"},
    {"GANTERIX06_OPTION", 5, 5, true, INT_MIN, INT_MAX, false, false, false, ""},
    {"ISUP", 5, 6, true, 0, 2, false, false, false, "must be 0, 1 or 2"},
    {"POSITION", Input_Number::observation_line, 0, false, 0, 1000, true, true, false,
     "must be above 0 and below 1000"},
    {"ERROR", Input_Number::observation_line, 1, false, 0, 999.999, false, false, false,
     "must be from 0 to 999.999"},
    // The third column is kept and never written; the fourth is the background of the control
    // files, whose column holds 13 characters with 3 decimals.
    {"COLUMN3", Input_Number::observation_line, 2, false, -FLT_MAX, FLT_MAX, false, false, false,
     ""},
    {"COLUMN4", Input_Number::observation_line, 3, false, -999999999.999, 999999999.999, false,
     false, false, "must lie within +-999999999.999"},
};

const Input_Number& Rule(const char* name) {
    for (const Input_Number& n : input_numbers)
        if (std::strcmp(n.name, name) == 0) return n;
    std::abort();  // every name asked for is in the table
}

[[noreturn]] void Stop_With(const std::string& message) {
    Print_Line(message);
    throw Program_Stop{failure_status};
}

[[noreturn]] void Refuse(const std::string& what, int line) {
    Stop_With(" ! " + what + ": line " + std::to_string(line) + " of the " +
              std::string(quarnel::Trimmed(job.input_name)) + " file");
}

// The next line of the input file, counted in job.line_counter by the caller; a line that holds
// a NUL or a carriage return within it ends the run with the file and the line.
bool Read_Input_Line(std::FILE* input, std::string& line) {
    quarnel::Line_Fault fault = quarnel::Line_Fault::None;
    if (!Read_Text_Line(input, line, &fault)) return false;
    if (fault != quarnel::Line_Fault::None)
        Refuse("The line " + quarnel::Line_Fault_Description(fault), job.line_counter);
    return true;
}

// The value of a number of the table read from `text` on input line `line`: a text that is no
// number of its kind ends the run with the file error, one outside its limits with the rule.
double Take(const Input_Number& rule, const std::string& text, int line,
            const std::string* content = nullptr) {
    double value = 0;
    if (rule.integer) {
        int n = 0;
        if (!Parse_Integer(text, n)) Report_File_Error(job.input_name, line, content);
        value = n;
    } else {
        float x = 0;
        if (!Parse_Real(text, x)) Report_File_Error(job.input_name, line, content);
        value = x;
    }
    if (!rule.Accepts(value)) Refuse(std::string(rule.name) + " " + rule.rule, line);
    return value;
}

// A line that holds a value after the last its statement takes: a decimal comma (1,5 reads as
// 1 and 5) or a value too many, which the reading would leave unread without a word; or a
// statement begun on an earlier line, short of its values, that ends inside this one.
[[noreturn]] void Refuse_Values_Left(int line, int first, const std::string& layout = "") {
    if (first != line)
        Refuse("Line " + std::to_string(first) +
                   " holds fewer values than its statement needs: they run on into this line "
                   "and end inside it" +
                   layout,
               line);
    Refuse(
        "The line holds more values than its statement takes (a decimal comma reads as two "
        "values)" +
            layout,
        line);
}

// Reads one free-format statement of `count` values, going on to the next lines when a line
// holds fewer; each value keeps the number of the line it stands on. False at the end of the
// file before the first value; a value of the wrong kind or the end of the file within the
// statement ends the run with the file error, a value left on the statement's last line with
// its own message.
struct Statement_Reader {
    std::FILE* file;
    std::vector<std::string> values;
    std::vector<int> lines;
    // What set the number of values, for a refusal of a value left over ("" for none).
    std::string layout = {};
    bool Read(std::size_t count, bool end_is_error) {
        values.clear();
        lines.clear();
        std::string line;
        while (values.size() < count) {
            ++job.line_counter;
            if (!Read_Input_Line(file, line)) {
                if (values.empty() && !end_is_error) return false;
                Report_File_Error(job.input_name, job.line_counter);
            }
            for (const std::string& item : Free_Format_Items(line)) {
                if (values.size() == count)
                    Refuse_Values_Left(job.line_counter, lines.front(), layout);
                values.push_back(item);
                lines.push_back(job.line_counter);
            }
        }
        return true;
    }
    double Take(std::size_t i, const char* name) const {
        return ganterix::Take(Rule(name), values[i], lines[i]);
    }
};

// The lines of the observations and of the densities in the file, for the messages about them.
Line_Array<int> observation_lines{};
int density_line = 0;
int eps_line = 0;           // of the common error of the positions
bool common_error = false;  // the positions take their error from EPS

// The positions in the domain of their unit, their conversions within range; with a known
// zero shift, the shifted lines too.
void Check_Observations() {
    const float w = job.wavelength, hw = w / 2;
    for (int n = 1; n <= job.n_read; ++n) {
        const float x = job.d_obs[n];
        const int line = observation_lines[n];
        switch (job.data_kind) {
            case 1:
                if (!(x > 0 && x < 90))
                    Refuse("POSITION must be above 0 and below 90 degrees theta", line);
                break;
            case 2:
                if (!(x > 0 && x < 180))
                    Refuse("POSITION must be above 0 and below 180 degrees 2-theta", line);
                break;
            case 3:
                if (!(x > hw))
                    Refuse("POSITION must be above half the wavelength (" +
                               std::string(quarnel::Trimmed(Fmt_F(hw, 12, 6))) + " A)",
                           line);
                break;
            default:
                if (!(x > 0 && x < 4 / (w * w)))
                    Refuse("POSITION must be above 0 and below 4/WAVE**2 (" +
                               std::string(quarnel::Trimmed(Fmt_F(4 / (w * w), 12, 6))) + " A**-2)",
                           line);
                break;
        }
        // The converted line must give what the searches hold.
        const Converted_Line c = Convert_Line(job.data_kind, x, job.d_err[n], hw, job.deg_to_rad);
        // A common error that makes a line's window of d no smaller than d is the fault of the
        // EPS that gave it, named with its line.
        if (const char* why = Line_Out_Of_Range(c)) {
            if (common_error && !(c.d_err >= 0 && c.d_err < c.d) && c.d > 0 && c.d < 1000)
                Refuse("EPS gives the observation on line " + std::to_string(line) +
                           " a window of d no smaller than d",
                       eps_line);
            Refuse(std::string("POSITION: ") + why, line);
        }
        if (job.zero_mode == 2) {
            const Converted_Line shifted = Shifted_Line(c, job.zero_shift, hw, job.deg_to_rad);
            const char* why = !(shifted.tt > 0 && shifted.tt < 180)
                                  ? "2-theta must be above 0 and below 180 degrees"
                                  : Line_Out_Of_Range(shifted);
            if (why != nullptr) Refuse(std::string("POSITION with the zero shift: ") + why, line);
        }
    }
    if (job.mol_weight * job.density * job.density_err > 1e-4f && !(job.density_err < job.density))
        Refuse("DELDEN must be below DENS", density_line);
}

}  // namespace

// A real is read in single precision: its limits are too, so that a limit typed as it stands
// is taken.
bool Input_Number::Accepts(double value) const {
    if (std::isnan(value)) return false;
    if (takes_default && value <= 1e-5) return true;
    const double lo = integer ? low : static_cast<float>(low);
    const double hi = integer ? high : static_cast<float>(high);
    const bool above = low_open ? value > lo : value >= lo;
    const bool below = high_open ? value < hi : value <= hi;
    return above && below;
}

const std::vector<Input_Number>& Input_Numbers() {
    return input_numbers;
}

bool Read_Text_Line(std::FILE* file, std::string& line, quarnel::Line_Fault* fault) {
    line.clear();
    const bool first = std::ftell(file) == 0;
    int c;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A byte-order mark is no text of the first line, as a carriage return is none of its end.
    if (first && line.starts_with(quarnel::runtime::Utf8_Byte_Order_Mark))
        line.erase(0, quarnel::runtime::Utf8_Byte_Order_Mark.size());
    // A tab, a form feed, a vertical tab or a no-break space parts the values as a blank does.
    const quarnel::Line_Fault found = quarnel::Blank_Line_Separators(line);
    if (fault != nullptr) *fault = found;
    return any;
}

// Blank- or comma-separated items of a free-format line; an item that begins with "!" opens
// the comment that the workbench writes after the values.
std::vector<std::string> Free_Format_Items(const std::string& line) {
    std::vector<std::string> items;
    std::string item;
    for (char c : line + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!item.empty()) items.push_back(item);
            item.clear();
            continue;
        }
        if (item.empty() && c == '!') break;
        item.push_back(c);
    }
    if (!item.empty() && item[0] != '!') items.push_back(item);
    return items;
}

// A real read whole by the grammar of a number (the D exponent of Fortran's output too) that
// single precision holds.
bool Parse_Real(const std::string& text, float& value) {
    return quarnel::Read_Number(text, value, {.D_Exponent = true});
}

// An integer read whole that `int` holds.
bool Parse_Integer(const std::string& text, int& value) {
    return quarnel::Read_Number(text, value);
}

void Get_Input_File_Name() {
    if (!command_arguments.empty()) {
        std::string name = std::string(quarnel::Trimmed(command_arguments[0]));
        bool quoted = !name.empty() && (name.front() == '"' || name.back() == '"');
        if (quoted && name.size() >= 2) name = name.substr(1, name.size() - 2);
        // The input by its full name or its stem (the launcher's jobs are .gnx files).
        job.input_name = quarnel::frontend::Job_File(name, {".gnx"});
        return;
    }
    std::fputs(" => Please enter the name of the input file: ", stdout);
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line)) line.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    job.input_name = std::string(quarnel::Trimmed(line));
}

void Read_Indexing_Input(std::FILE* input) {
    std::string line;
    job.line_counter = 1;
    do {
        if (!Read_Input_Line(input, line)) Report_File_Error(job.input_name, job.line_counter);
    } while (!line.empty() && line[0] == '#');
    job.line_counter = 2;
    if (!Read_Input_Line(input, line)) Report_File_Error(job.input_name, job.line_counter);
    if (line.rfind("! INSTRM:", 0) == 0) {
        // The code holds three characters: it is read whole, and a longer one, which would be
        // read in part, is refused.
        const std::string field(quarnel::Trimmed_Both(line.substr(line.find(':') + 1)));
        int code = 0;
        if (field.size() > 3 || (!field.empty() && !Parse_Integer(field, code)))
            Report_File_Error(job.input_name, job.line_counter);
        job.instrument = code;
        ++job.line_counter;
        if (!Read_Input_Line(input, line)) Report_File_Error(job.input_name, job.line_counter);
    } else {
        job.instrument = -99;
        std::rewind(input);
        job.line_counter = 1;
        if (!Read_Input_Line(input, line)) Report_File_Error(job.input_name, job.line_counter);
    }
    if (line.rfind("! WAVE:", 0) == 0) {
        std::vector<std::string> items = Free_Format_Items(line.substr(line.find(':') + 1));
        if (items.size() < 3) Report_File_Error(job.input_name, job.line_counter);
        if (items.size() > 3) Refuse_Values_Left(job.line_counter, job.line_counter);
        job.lambda1 = static_cast<float>(Take(Rule("LAMBDA1"), items[0], job.line_counter));
        job.lambda2 = static_cast<float>(Take(Rule("LAMBDA2"), items[1], job.line_counter));
        job.ratio = static_cast<float>(Take(Rule("RATIO"), items[2], job.line_counter));
        job.wave_given = true;
        ++job.line_counter;
        if (!Read_Input_Line(input, line)) Report_File_Error(job.input_name, job.line_counter);
    }
    // L1: the title.
    job.title = line.substr(0, std::min<std::size_t>(64, line.size()));
    job.title.resize(64, ' ');

    Statement_Reader reader{input, {}, {}};
    reader.Read(8, true);
    int n_given = static_cast<int>(reader.Take(0, "N"));
    job.data_kind = static_cast<int>(reader.Take(1, "ITYPE"));
    job.search_cubic = static_cast<int>(reader.Take(2, "JC"));
    job.search_tetragonal = static_cast<int>(reader.Take(3, "JT"));
    job.search_hexagonal = static_cast<int>(reader.Take(4, "JH"));
    job.search_orthorhombic = static_cast<int>(reader.Take(5, "JO"));
    job.search_monoclinic = static_cast<int>(reader.Take(6, "JM"));
    job.search_triclinic = static_cast<int>(reader.Take(7, "JTR"));
    if (n_given > max_search_lines) {
        Print_Line(" Only the first 50 lines will be considered !");
        n_given = max_search_lines;
    }
    job.n_search = n_given;

    reader.Read(7, true);
    job.a_max = static_cast<float>(reader.Take(0, "AMAX"));
    job.b_max = static_cast<float>(reader.Take(1, "BMAX"));
    job.c_max = static_cast<float>(reader.Take(2, "CMAX"));
    job.v_min = static_cast<float>(reader.Take(3, "VOLMIN"));
    job.v_max_input = static_cast<float>(reader.Take(4, "VOLMAX"));
    job.beta_min = static_cast<float>(reader.Take(5, "BEMIN"));
    job.beta_max = static_cast<float>(reader.Take(6, "BEMAX"));

    reader.Read(4, true);
    job.wavelength = static_cast<float>(reader.Take(0, "WAVE"));
    job.mol_weight = static_cast<float>(reader.Take(1, "POIMOL"));
    job.density = static_cast<float>(reader.Take(2, "DENS"));
    job.density_err = static_cast<float>(reader.Take(3, "DELDEN"));
    density_line = reader.lines[3];
    if (job.a_max <= 1e-5f) job.a_max = 25;
    if (job.b_max <= 1e-5f) job.b_max = 25;
    if (job.c_max <= 1e-5f) job.c_max = 25;
    if (job.v_max_input <= 1e-5f) job.v_max_input = 2500;
    if (job.beta_min <= 1e-5f) job.beta_min = 90;
    if (job.beta_max <= 1e-5f) job.beta_max = 125;
    if (job.wavelength <= 1e-5f) job.wavelength = 1.540598f;
    if (!job.wave_given) {
        job.lambda1 = job.lambda2 = job.wavelength;
        job.ratio = 1.0f;
    }

    // L5: tolerances and options, by the number of its items.
    job.n_imp = 0;
    job.zero_search = 0;
    job.zero_refine = 0;
    job.extra_columns = 0;
    ++job.line_counter;
    if (!Read_Input_Line(input, line)) Report_File_Error(job.input_name, job.line_counter);
    std::string text = line.substr(0, line.find('!'));
    std::string counted = text;
    int items = Count_Line_Items(counted);
    if (items < 2)
        Stop_With("  ERROR IN READING !\n ! The line needs 2 to 7 values (EPS FOM ...): line " +
                  std::to_string(job.line_counter) + " of the " +
                  std::string(quarnel::Trimmed(job.input_name)) +
                  " file: " + std::string(quarnel::Trimmed(line)));
    if (items == 4 || items > 7) Report_File_Error(job.input_name, job.line_counter);
    // The items are counted between blanks, the values between blanks or commas: a comma
    // within an item reads it as two values (a decimal comma) and shifts every value after it.
    std::vector<std::string> values = Free_Format_Items(text);
    if (static_cast<int>(values.size()) != items)
        Report_File_Error(job.input_name, job.line_counter, &line);
    auto take = [&](int i, const char* name) {
        return Take(Rule(name), values[static_cast<std::size_t>(i)], job.line_counter, &line);
    };
    const float eps_given = static_cast<float>(take(0, "EPS"));
    eps_line = job.line_counter;
    common_error = std::fabs(eps_given - 1.0f) > 1e-5f;
    const float fom = static_cast<float>(take(1, "FOM"));
    int option = 0;
    if (items == 3) job.extra_columns = static_cast<int>(take(2, "ISUP"));
    if (items >= 5) {
        job.n_imp = static_cast<int>(take(2, "N_IMP"));
        job.zero_search = static_cast<float>(take(3, "ZERO_search"));
        job.zero_refine = static_cast<int>(take(4, "ZERO_refinement"));
    }
    if (items == 6) job.extra_columns = static_cast<int>(take(5, "ISUP"));
    if (items == 7) {
        option = static_cast<int>(take(5, "GANTERIX06_OPTION"));
        job.extra_columns = static_cast<int>(take(6, "ISUP"));
    }
    job.extended_search = option == 0 ? 0 : 1;
    float z = std::fabs(job.zero_search);
    if ((z > 0.5f && z < 0.99999f) || z > 1.00001f)
        Stop_With("  Error in reading : too big value for zero ! ");
    if (z <= 5e-6f) {
        job.zero_mode = 0;
        job.zero_shift = 0;
    } else if (z <= 0.5f) {
        job.zero_mode = 2;
        job.zero_shift = job.zero_search;
    } else {
        job.zero_mode = Nint(job.zero_search);
        job.zero_shift = 0;
    }
    job.unindexed_limit = std::abs(job.n_imp) + 1;
    job.unindexed_limit_max = job.unindexed_limit;
    job.fom_min = fom <= 1e-5f ? 10.0f : fom;
    job.eps = eps_given;

    Read_Observation_Lines(input);
    Check_Observations();
    Sort_Observations();
}

void Read_Observation_Lines(std::FILE* input) {
    const bool per_line = std::fabs(job.eps - 1.0f) <= 1e-5f;
    const std::size_t count = 1 + (per_line ? 1 : 0) + static_cast<std::size_t>(job.extra_columns);
    // EPS (an error on each line or not) and ISUP set how many values each line holds.
    Statement_Reader reader{input,
                            {},
                            {},
                            "; EPS and ISUP, line " + std::to_string(eps_line) + " of the " +
                                std::string(quarnel::Trimmed(job.input_name)) +
                                " file, give each observation line " + std::to_string(count) +
                                " value" + (count == 1 ? "" : "s")};
    int n = 0;
    job.err_max = 0;
    const float w = job.wavelength;
    const float r2d = 180.0f / job.pi;
    // Blank lines between observations are skipped.
    while (reader.Read(count, false)) {
        if (n == max_lines)
            Stop_With(" ! More than 150 observation lines: line " +
                      std::to_string(reader.lines[0]) + " of the " +
                      std::string(quarnel::Trimmed(job.input_name)) + " file");
        ++n;
        observation_lines[n] = reader.lines[0];
        std::size_t i = 0;
        job.d_obs[n] = static_cast<float>(reader.Take(i++, "POSITION"));
        job.raw_position[n] = job.d_obs[n];
        if (per_line) job.d_err[n] = static_cast<float>(reader.Take(i++, "ERROR"));
        if (job.extra_columns >= 1)
            job.column3[n] = static_cast<float>(reader.Take(i++, "COLUMN3"));
        if (job.extra_columns >= 2)
            job.column4[n] = static_cast<float>(reader.Take(i++, "COLUMN4"));
        if (per_line) {
            float e = 0, x = job.d_obs[n], err = job.d_err[n];
            switch (job.data_kind) {
                case 1:
                    e = 2 * err;
                    break;
                case 2:
                    e = err;
                    break;
                case 3:
                    e = r2d * 2 * w * err / (x * std::sqrt(4 * x * x - w * w));
                    break;
                default:
                    e = r2d * 2 * w * err / std::sqrt(x * (4 - w * w * x));
                    break;
            }
            job.err_max = std::max(job.err_max, e + 0.015f);
        }
    }
    job.n_read = job.raw_count = n;
    if (!per_line) {
        if (job.eps <= 1e-5f) job.eps = 0.03f * w / 1.540598f;
        job.err_max = job.eps + 0.015f;
        const float dtheta = job.eps / 2 * job.pi / 180.0f;
        const float eps = job.eps;
        for (int k = 1; k <= n; ++k) {
            float x = job.d_obs[k];
            switch (job.data_kind) {
                case 1:
                    job.d_err[k] = eps / 2;
                    break;
                case 2:
                    job.d_err[k] = eps;
                    break;
                case 3:
                    job.d_err[k] = x * std::sqrt(4 * x * x - w * w) / w * dtheta;
                    break;
                default:
                    job.d_err[k] = 2 * std::sqrt(x * (4 - w * w * x)) / w * dtheta;
                    break;
            }
        }
        if (job.data_kind != 2) job.eps = eps / 2;
    }
}

void Sort_Observations() {
    const bool decreasing = job.data_kind == 3;
    auto before = [&](float x, float y) { return decreasing ? x > y : x < y; };
    int count = job.n_read;
    bool ordered = true;
    for (int i = 2; i <= count; ++i)
        if (!before(job.d_obs[i - 1], job.d_obs[i])) ordered = false;
    if (!ordered) {
        for (int i = 1; i <= count - 1; ++i) {
            for (int j = i + 1; j <= count; ++j) {
                while (j <= count && job.d_obs[j] == job.d_obs[i]) {
                    job.d_obs[j] = job.d_obs[count];
                    job.d_err[j] = job.d_err[count];
                    --count;
                    if (j > count) break;
                }
                if (j > count) break;
                if (before(job.d_obs[j], job.d_obs[i])) {
                    std::swap(job.d_obs[i], job.d_obs[j]);
                    std::swap(job.d_err[i], job.d_err[j]);
                }
            }
        }
        job.n_read = count;
    }
    job.n_search = std::min(job.n_search, job.n_read);
    if (job.n_search < 5 || job.n_read < 5)
        Stop_With(" ! At least 5 observation lines are needed (N and the lines of the " +
                  std::string(quarnel::Trimmed(job.input_name)) + " file)");
}

}  // namespace ganterix
