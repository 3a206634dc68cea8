#include "red_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "frontend/keyword_values.h"
#include "numerics/fixed_text.h"
#include "numerics/kept_lines.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_digits.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"

namespace wredumo {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using quarnel::Trimmed;

namespace {

std::string From_Column(const std::string& line, std::size_t column) {
    return column - 1 < line.size() ? line.substr(column - 1) : std::string();
}
std::string After_First_Blank(const std::string& line) {
    const auto b = line.find(' ');
    return b == std::string::npos ? std::string()
                                  : std::string(quarnel::Trimmed_Both(line.substr(b + 1)));
}

// Free-format reading of n reals, each a finite number read whole (1+5 is no 100000), with no
// number after them (a decimal comma reads as two); false on a reading error.
bool Read_Reals(const std::string& text, double* values, int n) {
    if (!quarnel::frontend::Damaged_List_Value(text).empty()) return false;
    std::vector<float> v(static_cast<std::size_t>(n), 0.0f);
    const int status = quarnel::frontend::Read_Whole_List(text, v);
    for (int i = 0; i < n; ++i) values[i] = v[static_cast<std::size_t>(i)];
    return status == rt::IO_OK;
}

// What the form's fields are known by, as the window labels them (a domain's cell by its row).
constexpr const char* Cell_Label = "Cell Parameters";
constexpr const char* Wave_Label = "Wavelength";
constexpr const char* Trans_Label = "Transf. Matrix";
constexpr const char* Scale_Label = "Scale Factor";
constexpr const char* K_Label = "K-vector";
constexpr const char* UB_Label = "UB-Matrix";
constexpr const char* UB_Trf_Label = "UB-Matrix Transformation";
std::string Domain_Cell_Label(int domain) {
    return "row Domain " + std::to_string(domain) + ", column Domain matrix of Domain matrix";
}

// The numbers of a field: its words (blanks or tabs between them) each read whole by the grammar
// of a number. A word that is no number (1,5, 0x10, junk) or one no field can hold (NaN, 1e400)
// is refused, naming the field and the word: false, the refusal in `message`. Read word by word
// as GETNUM reads a line, a decimal comma would end the numbers there and a trailing word would
// be dropped without a word.
bool Field_Numbers(const std::string& text, const std::string& field, std::vector<double>& values,
                   std::string& message) {
    values.clear();
    const std::string typed(quarnel::Trimmed_Both(text, " \t"));
    for (std::size_t at = 0; at < typed.size();) {
        const std::size_t end = std::min(typed.find_first_of(" \t", at), typed.size());
        const std::string word = typed.substr(at, end - at);
        const quarnel::Number_Reading r = quarnel::Read_Number(word);
        if (r.Verdict != quarnel::Number_Verdict::Number) {
            message =
                quarnel::Number_Word_Refusal_Text(word, r.Verdict, "the field " + field, typed);
            return false;
        }
        // A number that is not 0 but that single precision holds as 0 (1e-320): another cell,
        // another matrix, as the window's other fields refuse it.
        if (r.Value == 0.0 &&
            word.substr(0, word.find_first_of("eE")).find_first_of("123456789") !=
                std::string::npos) {
            message = "The number " + word + " in the field " + field +
                      " is below what the field can hold: " + typed;
            return false;
        }
        values.push_back(r.Value);
        at = typed.find_first_not_of(" \t", end);
        if (at == std::string::npos) break;
    }
    return true;
}

// The form's message for a field of another count of numbers, with the field and what it holds.
std::string Counted(const char* message, const std::string& field, int count,
                    const std::string& text) {
    return std::string(message) + " The field " + field + " takes " + std::to_string(count) +
           " numbers: " + std::string(quarnel::Trimmed_Both(text, " \t"));
}

// A field of one number: false with the refusal when it holds a damaged word or more than one
// number; `given` tells whether it holds one (a blank field holds none).
bool Single_Number(const std::string& text, const std::string& field, double& value, bool& given,
                   std::string& message) {
    std::vector<double> v;
    if (!Field_Numbers(text, field, v, message)) return false;
    if (v.size() > 1) {
        message = "The field " + field +
                  " takes one number: " + std::string(quarnel::Trimmed_Both(text, " \t"));
        return false;
    }
    given = v.size() == 1;
    if (given) value = v[0];
    return true;
}

// The line (from 1) and the code of the first byte of the text that no text file holds: a
// control character other than a tab, a vertical tab, a form feed or the carriage return of a
// line's end (each of which the reader takes as a blank, or refuses with its line).
std::optional<std::pair<int, std::string>> Not_Text_Byte(const std::string& text) {
    int line = 1;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\n')
            ++line;
        else if ((b < 0x20 && b != '\t' && b != '\v' && b != '\f' && b != '\r') || b == 0x7f) {
            static const char digits[] = "0123456789abcdef";
            return std::pair{line, std::string("0x") + digits[b >> 4] + digits[b & 15]};
        }
    }
    return std::nullopt;
}

// The text with one more value's field after it, a blank between where the value fills its
// field: redumo, and the form, read the words of the line, and 5.000000100000.000000 would be
// one word to them.
void Add_Field(std::string& out, const std::string& field) {
    if (!out.empty() && !field.empty() && out.back() != ' ' && field.front() != ' ') out += ' ';
    out += field;
}

// The values as the form shows them, in the layout; one too wide for it whole, after a blank,
// never as asterisks (a field the user leaves alone gives back the value it shows).
std::string Shown_Numbers(const char* format, const double* values, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        Add_Field(out, rt::Format_Text_Whole(format, static_cast<float>(values[i])));
    return out;
}
std::string Shown_Matrix(const Matrix9& m, const char* format) {
    return std::string(Trimmed(Shown_Numbers(format, m.data(), 9)));
}

// The values in the layout, each with every digit it holds where the layout would cut it.
std::string Numbers(const char* format, const double* values, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        Add_Field(out, quarnel::Layout_Number_Field(static_cast<float>(values[i]), format));
    return out;
}

// The numbers of the field (as many as `values` holds), those of its words still as the form
// showed them from `shown` taken whole.
void Keep_Shown(const std::string& field, const std::string& shown, const double* shown_values,
                std::vector<double>& values) {
    const std::vector<double> kept(shown_values, shown_values + values.size());
    quarnel::Keep_Shown_Values(field, shown, kept, values);
}

// The lines of a control file as its reader knows them: the keyword by its first five
// characters, a twin line by its first eight.
quarnel::Kept_Text_Rules Red_Rules() {
    quarnel::Kept_Text_Rules rules;
    rules.key = [](std::string_view line) {
        const std::string key = quarnel::Keyword_Key(line, 8);
        return key.starts_with("TWIN_") ? key : key.substr(0, 5);
    };
    rules.comment_starts = "!#";
    return rules;
}
std::string Matrix_Text(const Matrix9& m, const char* format) {
    return std::string(Trimmed(Numbers(format, m.data(), 9)));
}

}  // namespace

bool Read_Red_File(const std::string& path, Red_Form_State& s, std::string& message,
                   Red_File_Source* source) {
    s = Red_Form_State{};
    s.twin_machine.clear();
    std::error_code error;
    if (!fs::exists(path, error)) {
        message = "Cannot Found the Input redumo File! " + path;
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        message = "Open procedure was impossible for the Input redumo File! " + path;
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    // A binary file holds no job: taken, it would show an empty form as if it had been read.
    if (const auto at = Not_Text_Byte(text)) {
        message = "The file " + path + " is not a text file: line " + std::to_string(at->first) +
                  " holds the byte " + at->second;
        return false;
    }
    // A line that holds a NUL or a carriage return within it (not at its end) is refused with
    // its place, as redumo refuses it.
    {
        std::istringstream lines(text);
        int n = 0;
        for (std::string l; std::getline(lines, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            if (const std::string fault = quarnel::frontend::Blank_Separators(l, path, ++n);
                !fault.empty()) {
                message = fault.substr(4);
                return false;
            }
        }
    }
    std::istringstream in(text);
    int number = 0;
    // The lines as redumo reads them: a tab stands where a blank was meant (CELL<tab>5.4 is the
    // keyword CELL and its values, INPFIL<tab>x.hkl names x.hkl).
    auto next = [&in, &number](std::string& line) {
        if (!std::getline(in, line)) return false;
        ++number;
        if (number == 1) quarnel::runtime::Drop_Byte_Order_Mark(line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        quarnel::frontend::Blank_Tabs(line);
        line = std::string(quarnel::Trimmed_Both(line));
        return true;
    };
    // Where the file fails, as every message of the reading names it.
    std::string line;
    auto place = [&](const std::string& text) {
        return "the file " + path + ", line " + std::to_string(number) + ": " + text;
    };
    auto unreadable = [&](const std::string& key) {
        message = "Unreadable value of " + std::string(Trimmed(key)) + " in " + place(line);
        return false;
    };
    // A line longer than redumo reads whole is refused by it; the form would show a job redumo
    // does not run.
    {
        std::istringstream lines(text);
        int n = 0;
        for (std::string l; std::getline(lines, l);)
            if (++n; l.size() > quarnel::frontend::Keyword_Line_Limit) {
                message = "The file " + path + ", line " + std::to_string(n) + ": longer than " +
                          std::to_string(quarnel::frontend::Keyword_Line_Limit) + " characters";
                return false;
            }
    }
    // A file without an HKL_T line is read by redumo in its format 1: the form shows the format
    // the run takes, and a save keeps it.
    s.format = 1;
    static constexpr std::string_view keys[] = {
        "TITLE", "INPFI", "OUTFI", "KVEC ", "TRANS", "SCALE", "SPGR ", "EPSIL",
        "NFRDL", "CELL ", "WAVE ", "HKL_T", "WARN ", "POWDE", "TWIN ", "DOMAI"};
    bool keyed = false;
    std::string first_line;
    while (next(line)) {
        if (first_line.empty()) first_line = line;
        if (line.empty() || line[0] == '!') continue;
        // A value written against its keyword (WAVE0.8302) is read as if a blank parted them, as
        // redumo reads it.
        static constexpr std::string_view valued[] = {"KVEC", "TRANS", "SCALE", "SPGR", "EPSIL",
                                                      "CELL", "WAVE",  "HKL_T", "WARN"};
        quarnel::Part_Glued_Keyword(line, valued);
        std::string key = line.substr(0, 5);
        key.resize(5, ' ');
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const bool known = std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
        keyed = keyed || known;
        // A line whose first word is no keyword gives nothing, but is named: a misspelt keyword
        // would leave its item as it was without a word.
        if (!known && line[0] != '#')
            message += quarnel::frontend::Unread_Line_Text(path, number,
                                                           quarnel::frontend::First_Word(line))
                           .substr(4) +
                       "\n";
        if (key == "TITLE")
            s.title = std::string(quarnel::Trimmed_Both(From_Column(line, 6))).substr(0, 80);
        // The names whole: one cut at a fixed width names another file.
        else if (key == "INPFI")
            s.reflection_file = After_First_Blank(line);
        else if (key == "OUTFI")
            s.output_code = After_First_Blank(line);
        else if (key == "KVEC ") {
            if (!Read_Reals(From_Column(line, 6), s.k.data(), 3)) {
                message = "Error reading the propagation vector! In " + place(line);
                return false;
            }
            s.k_given = true;
        } else if (key == "TRANS") {
            if (!Read_Reals(After_First_Blank(line), s.t.data(), 9)) return unreadable(key);
            s.t_given = true;
        } else if (key == "SCALE") {
            if (!Read_Reals(From_Column(line, 7), &s.scale, 1)) return unreadable(key);
            s.scale_given = true;
        } else if (key == "SPGR ")
            s.space_group = std::string(quarnel::Trimmed_Both(From_Column(line, 6)));
        else if (key == "EPSIL") {
            if (!Read_Reals(From_Column(line, 7), &s.epsilon, 1)) return unreadable(key);
            s.epsilon_given = true;
        } else if (key == "NFRDL")
            s.friedel = false;
        else if (key == "CELL ") {
            if (!Read_Reals(From_Column(line, 6), s.cell.data(), 6)) return unreadable(key);
            s.cell_given = true;
        } else if (key == "WAVE ") {
            if (!Read_Reals(From_Column(line, 6), &s.wavelength, 1)) return unreadable(key);
            s.wavelength_given = true;
        } else if (key == "HKL_T") {
            double f = 0;
            if (!Read_Reals(From_Column(line, 6), &f, 1) || f != std::trunc(f))
                return unreadable(key);
            // The form chooses among the codes 0 to 9 (redumo reads no other): another would be
            // shown, and saved, as one of them.
            if (f < 0 || f > 9) {
                message = "The value of HKL_T must be a format code from 0 to 9 in " + place(line);
                return false;
            }
            s.format = static_cast<int>(f);
        } else if (key == "WARN ") {
            if (!Read_Reals(From_Column(line, 7), &s.warn, 1)) return unreadable(key);
        } else if (key == "POWDE")
            s.powder = true;
        else if (key == "DOMAI")
            s.domain_average = true;
        else if (key == "TWIN ") {
            s.domains.clear();
            std::string t;
            bool ended = false;
            while (!ended && next(t)) {
                if (t.empty() || t[0] == '!' || t[0] == '#') continue;
                const std::string word = t.substr(0, 8);
                const auto bang = t.find('!');
                const std::string value = std::string(quarnel::Trimmed_Both(
                    From_Column(bang == std::string::npos ? t : t.substr(0, bang), 9)));
                auto nine = [&](Matrix9& m, const char* item) {
                    if (Read_Reals(value, m.data(), 9)) return true;
                    message = std::string("Error reading the TWIN law file, item: ") + item + " (" +
                              place(t) + ")";
                    return false;
                };
                // Left-adjusted (unlike the column rule), or every save would add a blank in front.
                if (word == "TWIN_nam")
                    s.twin_name =
                        std::string(quarnel::Trimmed_Both(From_Column(t, 9))).substr(0, 80);
                else if (word == "TWIN_typ") {
                    double v = 0;
                    if (!Read_Reals(value, &v, 1) || v != static_cast<int>(v)) {
                        message =
                            "Error reading the TWIN law file, item: TWIN_typ (" + place(t) + ")";
                        return false;
                    }
                    s.twin_type = static_cast<int>(v);
                    if (s.twin_type < 1 || s.twin_type > 3) {
                        message = "Illegal TWIN_typ: It should be 1,2 or 3! (" + place(t) + ")";
                        return false;
                    }
                } else if (word == "TWIN_trf") {
                    s.ub_trf_given = true;
                    if (!nine(s.ub_trf, "TWIN_trf")) return false;
                } else if (word == "TWIN_mat") {
                    s.domains.emplace_back();
                    if (!nine(s.domains.back(), "TWIN_mat")) return false;
                } else if (word == "TWIN_ubm") {
                    s.ub_given = true;
                    if (!nine(s.ub, "TWIN_ubm")) return false;
                } else if (word == "TWIN_mac")
                    s.twin_machine = value.substr(0, 20);
                else if (word == "TWIN_spg") {
                    s.twin_spg_given = true;
                    s.twin_spg = value;
                } else if (word == "TWIN_end")
                    ended = true;
                else
                    message += quarnel::frontend::Unread_Line_Text(
                                   path, number, quarnel::frontend::First_Word(t))
                                   .substr(4) +
                               "\n";
            }
            s.twin = true;
        }
    }
    // Nor does a text of another kind, which gives no keyword of a control file.
    if (!keyed) {
        message = "The file " + path + " holds no line of a redumo control file (TITLE, INPFIL, " +
                  "CELL, WAVE, ...)" +
                  (first_line.empty() ? std::string(": it holds no text")
                                      : "; its first line reads: " + first_line.substr(0, 80));
        return false;
    }
    if (source) *source = Red_File_Source{text, s};
    // What was read is shown; the message holds the lines named as not read.
    return true;
}

std::string Red_File_Text(const Red_Form_State& s, const std::string& code) {
    std::ostringstream out;
    auto line = [&out](const std::string& l) { out << l << '\n'; };
    line("TITLE " + std::string(Trimmed(s.title)));
    line("INPFIL " + std::string(Trimmed(s.reflection_file)));
    line("OUTFIL " + std::string(Trimmed(code)));
    if (s.cell_given) {
        std::string cell = Numbers("(f12.6)", s.cell.data(), 3);
        Add_Field(cell, Numbers("(f12.4)", s.cell.data() + 3, 3));
        line("CELL " + std::string(Trimmed(cell)));
    }
    if (!Trimmed(s.space_group).empty()) line("SPGR " + std::string(Trimmed(s.space_group)));
    if (s.wavelength_given)
        line("WAVE " + std::string(Trimmed(Numbers("(f12.5)", &s.wavelength, 1))));
    line("HKL_T " + rt::Format_Text("(i4)", s.format));
    if (s.t_given) line("TRANSF " + Matrix_Text(s.t, "(f12.4)"));
    if (!s.friedel) line("NFRDL ");
    if (s.scale_given) line("SCALE " + rt::Format_Text("(g12.4)", static_cast<float>(s.scale)));
    if (s.powder) line("POWDER ");
    if (s.epsilon_given)
        line("EPSIL " + rt::Format_Text_Whole("(f12.4)", static_cast<float>(s.epsilon)));
    if (s.k_given) line("KVEC " + Numbers("(f12.4)", s.k.data(), 3));
    if (s.domain_average) line("DOMAIN ");
    if (s.twin) {
        line("TWIN ");
        line("TWIN_nam " + std::string(Trimmed(s.twin_name)));
        line("TWIN_typ " + rt::Format_Text("(i4)", s.twin_type));
        if (s.ub_trf_given) line("TWIN_trf " + Matrix_Text(s.ub_trf, "(f12.4)"));
        for (const auto& m : s.domains) line("TWIN_mat " + Matrix_Text(m, "(f12.4)"));
        if (s.ub_given) line("TWIN_ubm " + Matrix_Text(s.ub, "(f12.4)"));
        line("TWIN_mac " + std::string(Trimmed(s.twin_machine)));
        if (s.twin_spg_given) line("TWIN_spg " + std::string(Trimmed(s.twin_spg)));
        line("TWIN_end ");
    }
    return out.str();
}

std::string Red_Save_Text(const Red_File_Source& source, const Red_Form_State& s,
                          const std::string& code) {
    if (source.text.empty()) return Red_File_Text(s, code);
    // The file read named its outputs by its own OUTFIL line, which a save sets to the code.
    return quarnel::Merge_Kept_Text(source.text,
                                    Red_File_Text(source.state, source.state.output_code),
                                    Red_File_Text(s, code), Red_Rules());
}

bool Write_Red_File(const std::string& path, const Red_Form_State& s, const std::string& code,
                    std::string& message, Red_File_Source* source) {
    const std::string text = Red_Save_Text(source ? *source : Red_File_Source{}, s, code);
    if (quarnel::runtime::Replace_File(path, text) == quarnel::runtime::IO_OK) {
        if (source) {
            *source = Red_File_Source{text, s};
            source->state.output_code = std::string(Trimmed(code));
        }
        return true;
    }
    message = "Save procedure was impossible for the Input redumo File!";
    return false;
}

void Put_Red_Form(const Red_Form_State& s, const std::string& code, Red_Form_Fields& f) {
    f.code = code;
    f.title = s.title;
    f.powder = s.powder;
    f.cell = s.cell_given ? std::string(Trimmed(Shown_Numbers("(f12.6)", s.cell.data(), 3) + "  " +
                                                Shown_Numbers("(f12.4)", s.cell.data() + 3, 3)))
                          : std::string();
    f.space_group = s.space_group;
    const double one = 1.0;
    f.wavelength = std::string(quarnel::Trimmed_Both(
        Shown_Numbers("(f12.5)", s.wavelength_given ? &s.wavelength : &one, 1)));
    f.reflection_file = s.reflection_file;
    f.format_item = s.format + 1;
    f.transformation = s.t_given ? Shown_Matrix(s.t, "(f12.4)") : std::string();
    f.friedel = s.friedel;
    const double scale = s.scale_given ? s.scale : 1.0;
    f.scale = std::string(quarnel::Trimmed_Both(Shown_Numbers("(g12.4)", &scale, 1)));
    f.k_vector =
        s.k_given ? std::string(Trimmed(Shown_Numbers("(f10.4)", s.k.data(), 3))) : std::string();
    if (!s.domain_average)
        f.average = false;
    else if (s.k_given)
        f.average = true;
    f.twin = s.twin;
    const int n = static_cast<int>(s.domains.size());
    f.domain_cells.assign(static_cast<std::size_t>(std::max(n, 3)), std::string());
    if (!s.twin) return;
    f.twin_name = s.twin_name;
    f.twin_machine = s.twin_machine;
    f.twin_type_item = s.twin_type;
    if (s.twin_spg_given) f.twin_spg = s.twin_spg;
    if (s.ub_given) f.ub = Shown_Matrix(s.ub, "(f10.4)");
    if (s.ub_trf_given) f.ub_trf = Shown_Matrix(s.ub_trf, "(f10.4)");
    f.domain_count = n;
    for (int i = 0; i < n; ++i)
        f.domain_cells[static_cast<std::size_t>(i)] =
            Shown_Matrix(s.domains[static_cast<std::size_t>(i)], "(f10.4)");
}

int Get_Red_Form(const Red_Form_Fields& f, Red_Form_State& s, std::string& code,
                 std::string& message, const Red_Form_State* shown) {
    std::vector<double> v;
    // What the form showed of the store it was put from, so that the numbers left alone keep
    // their digits.
    Red_Form_Fields was;
    if (shown) {
        was.cell = f.cell;
        Put_Red_Form(*shown, code, was);
    }
    auto keep = [&](const std::string& field, const std::string& shown_text, const double* values) {
        if (shown) Keep_Shown(field, shown_text, values, v);
    };
    auto matrix = [&v](Matrix9& m) {
        for (int i = 0; i < 9; ++i) m[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i)];
    };
    // The code, the reflection file and the space groups whole: a name cut at a fixed width
    // names another file, a symbol another group.
    code = std::string(quarnel::Trimmed_Both(f.code));
    s.title = std::string(Trimmed(f.title)).substr(0, 80);
    s.powder = f.powder;
    if (!Field_Numbers(f.cell, Cell_Label, v, message)) return 1;
    if (v.size() != 6) {
        s.cell_given = false;
        message = Counted("Bad Cell Parameters were introduced!", Cell_Label, 6, f.cell);
        return 1;
    }
    if (shown && shown->cell_given) keep(f.cell, was.cell, shown->cell.data());
    for (int i = 0; i < 6; ++i)
        s.cell[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i)];
    s.cell_given = true;
    s.space_group = std::string(quarnel::Trimmed_Both(f.space_group));
    // A single value: left as shown it keeps the shown store's value whole; one the file did
    // not give, which the form shows as its default, stays not given.
    // A damaged word, or a second number, is refused: the store keeps its value (the file its
    // line) and nothing is written.
    auto single = [&](const std::string& field, const char* label, const std::string& shown_text,
                      double& value, bool& given, double Red_Form_State::*member,
                      bool Red_Form_State::*was_given) {
        double typed = value;
        bool typed_given = false;
        if (!Single_Number(field, label, typed, typed_given, message)) return false;
        given = typed_given;
        if (given) value = typed;
        if (!shown) return true;
        if (given && shown->*was_given) {
            v = {value};
            keep(field, shown_text, &(shown->*member));
            value = v[0];
        } else if (!(shown->*was_given) &&
                   quarnel::Trimmed_Both(field) == quarnel::Trimmed_Both(shown_text)) {
            given = false;
            value = shown->*member;
        }
        return true;
    };
    if (!single(f.wavelength, Wave_Label, was.wavelength, s.wavelength, s.wavelength_given,
                &Red_Form_State::wavelength, &Red_Form_State::wavelength_given))
        return 1;
    s.reflection_file = std::string(quarnel::Trimmed_Both(f.reflection_file));
    s.format = f.format_item - 1;
    if (!Field_Numbers(f.transformation, Trans_Label, v, message)) return 1;
    if (v.empty()) {
        s.t_given = false;
    } else if (v.size() != 9) {
        s.t_given = false;
        message = Counted("Incorrect Transformation Matrix!", Trans_Label, 9, f.transformation);
        return 1;
    } else {
        if (shown && shown->t_given) keep(f.transformation, was.transformation, shown->t.data());
        matrix(s.t);
        s.t_given = true;
    }
    s.friedel = f.friedel;
    if (!single(f.scale, Scale_Label, was.scale, s.scale, s.scale_given, &Red_Form_State::scale,
                &Red_Form_State::scale_given))
        return 1;
    if (!Field_Numbers(f.k_vector, K_Label, v, message)) return 1;
    if (v.empty()) {
        s.k_given = false;
    } else if (v.size() != 3) {
        s.k_given = false;
        message = Counted("Incorrect Propagation Vector!", K_Label, 3, f.k_vector);
        return 1;
    } else {
        if (shown && shown->k_given) keep(f.k_vector, was.k_vector, shown->k.data());
        for (int i = 0; i < 3; ++i)
            s.k[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i)];
        s.k_given = true;
        s.domain_average = f.average;
    }
    if (!f.twin) {
        s.twin = false;
        return 0;
    }
    s.twin_name = std::string(Trimmed(f.twin_name)).substr(0, 80);
    s.twin_machine = std::string(Trimmed(f.twin_machine)).substr(0, 20);
    s.twin_spg_given = !Trimmed(f.twin_spg).empty();
    s.twin_spg = s.twin_spg_given ? std::string(quarnel::Trimmed_Both(f.twin_spg)) : std::string();
    s.twin_type = f.twin_type_item;
    s.domains.assign(static_cast<std::size_t>(std::max(0, f.domain_count)), Matrix9{});
    for (int i = 0; i < f.domain_count; ++i) {
        const std::string cell = i < static_cast<int>(f.domain_cells.size())
                                     ? f.domain_cells[static_cast<std::size_t>(i)]
                                     : "";
        if (!Field_Numbers(cell, Domain_Cell_Label(i + 1), v, message)) return 1;
        if (v.empty()) continue;
        if (v.size() != 9) {
            message = Counted("Bad TWIN Matrix parameters!", Domain_Cell_Label(i + 1), 9, cell);
            return 1;
        }
        if (shown && shown->twin && i < static_cast<int>(shown->domains.size()) &&
            i < static_cast<int>(was.domain_cells.size()))
            keep(cell, was.domain_cells[static_cast<std::size_t>(i)],
                 shown->domains[static_cast<std::size_t>(i)].data());
        matrix(s.domains[static_cast<std::size_t>(i)]);
    }
    s.ub = {};
    s.ub_given = false;
    if (!Field_Numbers(f.ub, UB_Label, v, message)) return 1;
    if (!v.empty()) {
        if (v.size() != 9) {
            message = Counted("Bad UB Matrix parameters!", UB_Label, 9, f.ub);
            return 1;
        }
        if (shown && shown->twin && shown->ub_given) keep(f.ub, was.ub, shown->ub.data());
        matrix(s.ub);
        s.ub_given = true;
    }
    s.ub_trf = {};
    s.ub_trf_given = false;
    if (!Field_Numbers(f.ub_trf, UB_Trf_Label, v, message)) return 1;
    if (!v.empty()) {
        if (v.size() != 9) {
            message = Counted("Bad UB-Tranf Vector parameters!", UB_Trf_Label, 9, f.ub_trf);
            return -1;
        }
        if (shown && shown->twin && shown->ub_trf_given)
            keep(f.ub_trf, was.ub_trf, shown->ub_trf.data());
        matrix(s.ub_trf);
        s.ub_trf_given = true;
    }
    s.twin = true;
    return 0;
}

}  // namespace wredumo
