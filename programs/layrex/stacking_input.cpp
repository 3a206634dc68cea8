// The reader driver of the stacking-fault input file and the helpers its sections share.
#include "stacking_input.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "frontend/keyword_values.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_files.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"
#include "stacking_setup.h"

namespace layrex {

namespace rt = quarnel::runtime;

namespace {

const char* const Section_Keywords[8] = {"TITLE",    "INSTRUMENTAL", "STRUCTURAL",  "LAYER",
                                         "STACKING", "TRANSITIONS",  "CALCULATION", "EXPERIMENTAL"};

int Current_Section = 0;

// The section that holds line n (0 before the first section keyword).
int Section_Of_Line(int n) {
    int section = 0;
    for (int k = 1; k <= 8; ++k)
        if (Section_Line(k) > 0 && Section_Line(k) <= n) section = k;
    return section;
}

// A refusal of the checks: the message, the section and the line, on the console as the
// section readers give theirs.
bool Refuse(const std::string& message, int line) {
    Set_Input_Error(message, line);
    const int section = Section_Of_Line(line);
    Input_Error_Section = section > 0 ? Section_Keywords[section - 1] : "TITLE";
    Write_Console(" => " + Input_Error_Text);
    Write_Console(Location_Text());
    return false;
}

// Every number of the file after its title is finite and within single precision, each
// part of a fraction n/m too: a wavelength of Inf would never end the search for the
// integration's step, and a NaN passes every comparison that is meant to refuse it. Numbers
// beyond an int in a field that holds one are refused by that field's reader. A word that begins
// as a number does (a digit, a sign, a point) but is none (1e, 0x10, 0.1.5) is refused too: the
// readers of the sections would stop their numbers there, or take what the run time's reader
// takes of it; the lines of symbols, names and commands (SYMM -3M, LSYM, SPGR, the files, the
// viewer's commands) hold no numbers of that kind.
bool Check_Input_Numbers() {
    static const std::vector<std::string> texts = {"SYMM",    "LSYM",     "SPGR",    "FILE",
                                                   "FFORMAT", "BGRINTER", "BGRPATT", "QVS_CMD"};
    const int first = std::max(Section_Line(2), 1);
    for (int i = first; i <= Input_Line_Count; ++i) {
        const std::string line(quarnel::Trimmed_Both(Input_Lines(i)));
        if (line.empty() || line[0] == '!' || line[0] == '{') continue;
        const std::string key = quarnel::Upper_Case(line.substr(0, line.find(' ')));
        const bool numbers = std::find(texts.begin(), texts.end(), key) == texts.end();
        // A fraction n/m stands only where the readers take one (Read_Real_Or_Fraction): the
        // coordinates and the occupancy of an atom, the probability and the stacking vector of
        // a transition. Elsewhere the run time's reader would end the values at its "/" (1/2
        // read as 1).
        if (numbers)
            for (std::size_t at = 0, word = 1;
                 (at = line.find_first_not_of(" ,", at)) != std::string::npos; ++word) {
                const std::size_t end = std::min(line.find_first_of(" ,", at), line.size());
                const std::string w = line.substr(at, end - at);
                at = end;
                const bool fraction = (key == "ATOM" && ((word >= 4 && word <= 6) || word == 8)) ||
                                      (key == "LT" && word >= 2 && word <= 5);
                if (!fraction && quarnel::frontend::Begins_As_Number(w) &&
                    w.find('/') != std::string::npos && w.find('/') + 1 < w.size())
                    return Refuse("ERROR: " + w +
                                      " is no number here (a fraction n/m stands only in the x "
                                      "y z occ of an ATOM and in an LT line)",
                                  i);
            }
        std::size_t at = 0;
        while ((at = line.find_first_not_of(" ,/", at)) != std::string::npos) {
            const std::size_t end = line.find_first_of(" ,/", at);
            const std::string word = line.substr(at, end == std::string::npos ? end : end - at);
            at = end;
            double x = 0.0;
            const int status = rt::Read_List(word, x);
            if (status == rt::IO_Error_Overflow ||
                (status == rt::IO_OK && !(std::abs(x) <= std::numeric_limits<float>::max())))
                return Refuse("ERROR: the number " + word +
                                  " is not finite or beyond single "
                                  "precision",
                              i);
            if (numbers && quarnel::frontend::Begins_As_Number(word) &&
                !quarnel::Is_Number(word, {.D_Exponent = true}))
                return Refuse("ERROR: the word " + word + " is not a number", i);
        }
    }
    return true;
}

// The first section keyword up to section `last` that was not found, or 0.
int First_Missing_Section(int last) {
    for (int k = 1; k <= last; ++k)
        if (Section_Line(k) == 0) return k;
    return 0;
}

}  // namespace

void Init_Stacking_Model() {
    auto& S = Stacking_Model;
    S.Trim = S.Recursive = S.Explicit = S.Finite_Width = S.Infinite_Stack = false;
    S.Atom_Name.fill("");
    S.Bgr_Pattern_File.fill("");
    S.Bgr_Hkl_File.fill("");
    S.Layer_Symmetry = {};
    S.Atom_Number.fill(0);
    S.Layer_Sequence.fill(0);
    S.Layer_Type_Of = {};
    S.Layer_Atoms = {};
    S.Refined_Param.fill(0);
    S.Refined_Mult.fill(0.0f);
    S.Atom_Pos.fill(0.0f);
    S.Atom_Biso.fill(0.0f);
    S.Atom_Occ.fill(0.0f);
    S.Layer_Z_High = {};
    S.Layer_Z_Low = {};
    S.Trans_Alpha.fill(0.0f);
    S.Trans_Vector.fill(0.0f);
    S.Trans_FW.fill(0.0f);
    S.Cheb_Coeff = {};
    S.Bgr_Pattern_Scale = {};
    S.Refined_Value.fill(0.0f);
    S.Param_Value.fill(0.0f);
}

void Reset_Stacking_Program() {
    Stacking_Model = Stacking_Model_Record{};
    Refinement_Tables = Refinement_Tables_Record{};
    Refined_Name.fill("");
    Refined_Target.clear();
    Calculation = Calculation_Settings{};
    Experimental = Experimental_Settings{};
    LM_Conditions_Data = quarnel::LM_Conditions{};
    LM_State_Data = quarnel::LM_State_Vector{};
    Reader_Results = Reader_Results_Record{};
    Input_Error = false;
    Input_Error_Text.clear();
    Input_Error_Line = 0;
    Input_Error_Section.clear();
    Input_Lines.release();
    Input_Line_Count = 0;
    Section_Line = {};
    Input_File_Name.clear();
    Current_Section = 0;
}

std::string Own_Case_After(int n, std::size_t skip) {
    const std::string text = Input_Line_Left(n);
    return text.size() <= skip ? std::string()
                               : std::string(quarnel::Trimmed_Left(text.substr(skip)));
}

std::string Own_Case_Rest(int n) {
    const std::string text = Input_Line_Left(n);
    const auto blank = text.find(' ');
    return blank == std::string::npos ? std::string()
                                      : std::string(quarnel::Trimmed_Left(text.substr(blank)));
}

std::string Input_Line_Left(int n) {
    if (n < 1 || n > Input_Line_Count) return std::string();
    return std::string(quarnel::Trimmed_Both(Input_Lines(n)));
}

bool Split_Keyword_Line(std::string_view file_line, std::string& keyword, std::string& rest) {
    std::string line = quarnel::Upper_Case(quarnel::Trimmed_Both(file_line));
    if (line.empty() || line[0] == '!' || line[0] == '{') return false;
    const auto blank = line.find(' ');
    keyword = line.substr(0, std::min<std::size_t>(blank, 25));
    rest = blank == std::string::npos ? std::string()
                                      : std::string(quarnel::Trimmed_Left(line.substr(blank + 1)));
    return true;
}

void Set_Input_Error(std::string_view message, int line) {
    Input_Error = true;
    Input_Error_Text = std::string(message);
    Input_Error_Line = line;
}

void Note_Failing_Line(int line) {
    Input_Error_Line = line;
}

bool Codes_In_Range(const std::vector<float>& codes, int n) {
    for (float c : codes)
        if (!(std::abs(c) < 10.0f * (quarnel::LM_Max_Params + 1))) {
            Set_Input_Error("ERROR: a refinement code gives a parameter number above 3000", n);
            return false;
        }
    return true;
}

bool Read_Global_Codes(int n, const int* slots, int count) {
    std::vector<float> codes(static_cast<std::size_t>(count), 0.0f);
    const int status = rt::Read_List(Input_Line_Left(n), codes);
    if (status != rt::IO_OK) return false;
    if (!Codes_In_Range(codes, n)) return false;
    for (int k = 0; k < count; ++k) Refinement_Tables.Global_Code(slots[k]) = codes[k];
    return true;
}

void Section_Range(int s, int& first, int& last) {
    first = 1;
    last = 0;
    const int at = Section_Line(s);
    if (at == 0) return;
    first = s == 4 ? at : at + 1;
    if (s == 8) {
        last = Input_Line_Count;
    } else if (s == 7 && Section_Line(8) == 0) {
        last = Input_Line_Count;
    } else {
        last = Section_Line(s + 1) - 1;
    }
}

std::string Location_Text() {
    std::string text = " => Section " + Input_Error_Section;
    if (Input_Error_Line > 0) text += ", line " + std::to_string(Input_Error_Line);
    return text + " of " + Input_File_Name;
}

int Keyword_Line(int section, std::string_view keyword) {
    int first = 0, last = 0;
    Section_Range(section, first, last);
    std::string key, rest;
    for (int i = first; i <= last; ++i)
        if (Split_Keyword_Line(Input_Lines(i), key, rest) && key == keyword) return i;
    return 0;
}

std::string Keyword_Location(int section, std::string_view keyword) {
    const int line = Keyword_Line(section, keyword);
    return " => Section " + std::string(Section_Keywords[section - 1]) +
           (line > 0 ? ", line " + std::to_string(line) : std::string()) + " of " + Input_File_Name;
}

void Refuse_Input_Keyword(int section, std::string_view keyword, const std::string& message) {
    int first = 0, last = 0, at = Section_Line(section);
    Section_Range(section, first, last);
    std::string key, rest;
    for (int i = first; i <= last; ++i)
        if (Split_Keyword_Line(Input_Lines(i), key, rest) && key == keyword) {
            at = i;
            break;
        }
    Refuse(message, at);
}

void Read_Real_Or_Fraction(std::string_view text, float& value) {
    // The word whole, each part by the grammar of a number: a part cut at a width, or read as
    // far as the run time's reader goes (1/2/3 as 1/2), would be another number.
    const std::string t(quarnel::Trimmed_Both(text));
    constexpr quarnel::Number_Grammar grammar{.D_Exponent = true};
    const auto slash = t.find('/');
    if (slash != std::string::npos) {
        const std::string num_text = t.substr(0, slash);
        const std::string den_text = t.substr(slash + 1);
        float numerator = 0, denominator = 0;
        if (!quarnel::Read_Number(num_text, numerator, grammar)) {
            quarnel::Set_Strings_Error(" Error reading the numerator of a fraction! -> " +
                                       num_text);
            return;
        }
        if (!quarnel::Read_Number(den_text, denominator, grammar)) {
            quarnel::Set_Strings_Error(" Error reading the denominator of a fraction! -> " +
                                       den_text);
            return;
        }
        // A zero denominator has no value: it is refused like an unreadable one.
        if (denominator == 0.0f) {
            quarnel::Set_Strings_Error(" Zero denominator in a fraction! -> " + t);
            return;
        }
        // 1e30/1e-30 holds only finite parts, and no finite value.
        if (!std::isfinite(numerator / denominator)) {
            quarnel::Set_Strings_Error(" The fraction is beyond single precision! -> " + t);
            return;
        }
        value = numerator / denominator;
        return;
    }
    float v = 0;
    if (!quarnel::Read_Number(t, v, grammar)) {
        quarnel::Set_Strings_Error(" Error reading a real number! ");
        return;
    }
    value = v;
}

void Find_Section_Lines() {
    Section_Line = {};
    int from = 1;
    for (int s = 1; s <= 8; ++s) {
        const std::string key = Section_Keywords[s - 1];
        int found = 0;
        for (int i = from; i <= Input_Line_Count; ++i) {
            const std::string line = quarnel::Upper_Case(quarnel::Trimmed_Left(Input_Lines(i)));
            if (line.compare(0, key.size(), key) == 0) {
                found = i;
                break;
            }
        }
        if (found == 0) return;
        Section_Line(s) = found;
        from = found + 1;
    }
}

void Load_Stacking_File(std::string_view file_name, bool& ok) {
    int count = 0;
    quarnel::Count_File_Lines(file_name, count);
    if (count <= 0) {
        Set_Input_Error(
            "ERROR :  The file " + std::string(quarnel::Trimmed(file_name)) + " contains nothing",
            0);
        ok = false;
        return;
    }
    Input_Line_Count = count;
    Input_Lines = Array<std::string, 1>(count);
    Input_Lines.fill(std::string(File_Line_Length, ' '));
    quarnel::Read_File_Lines(file_name, count, Input_Lines);
    for (int i = 1; i <= count; ++i) {
        std::string& line = Input_Lines(i);
        // A tab, a form feed, a vertical tab or a no-break space stands where a blank was
        // meant; a NUL or a carriage return within the line is no text of the format.
        if (const quarnel::Line_Fault fault = quarnel::Blank_Line_Separators(line);
            fault != quarnel::Line_Fault::None) {
            Set_Input_Error("ERROR :  the input, line " + std::to_string(i) + " of " +
                                std::string(quarnel::Trimmed(file_name)) + ", " +
                                quarnel::Line_Fault_Description(fault),
                            i);
            ok = false;
            return;
        }
        // Text beyond the kept columns would be lost without a word: a value across them read
        // in part, one beyond them dropped for its default.
        if (line.size() > static_cast<std::size_t>(File_Line_Length) &&
            line.find_first_not_of(" \t\r", File_Line_Length) != std::string::npos) {
            Set_Input_Error("ERROR :  line " + std::to_string(i) + " is longer than " +
                                std::to_string(File_Line_Length) + " characters",
                            i);
            ok = false;
            return;
        }
        line.resize(File_Line_Length, ' ');
    }
    // A value written against its keyword (ABERRATIONS0.01, LAYER1) is read as if a blank parted
    // them, from the first section after the title on: the title is a free text.
    static const char* const valued[] = {"INSTRUMENTAL",
                                         "STRUCTURAL",
                                         "LAYER",
                                         "STACKING",
                                         "TRANSITIONS",
                                         "CALCULATION",
                                         "EXPERIMENTAL",
                                         "ABERRATIONS",
                                         "ACC",
                                         "ATOM",
                                         "AVERCELL",
                                         "BGRCHEB",
                                         "BGRINTER",
                                         "BGRNUM",
                                         "BGRPATT",
                                         "BOXP",
                                         "CALCAVERCELL",
                                         "CELL",
                                         "CORRMAX",
                                         "EPS",
                                         "EXCLUDED_REGIONS",
                                         "EXPLICIT",
                                         "FFORMAT",
                                         "FILE",
                                         "FW",
                                         "GAUSSIAN",
                                         "IOUT",
                                         "LMA",
                                         "LOCAL_OPTIMIZER",
                                         "LORENTZIAN",
                                         "LSYM",
                                         "LT",
                                         "LWIDTH",
                                         "MAXFUN",
                                         "MXFUN",
                                         "NLAYERS",
                                         "NPRINT",
                                         "POWDER",
                                         "PSEUDO-VOIGT",
                                         "QVS_CMD",
                                         "RADIATION",
                                         "RECURSIVE",
                                         "REPLACE_FILES",
                                         "SADP",
                                         "SIMULATION",
                                         "SPGR",
                                         "SYMM",
                                         "TOL",
                                         "WAVELENGTH"};
    bool titled = true;
    for (int i = 1; i <= count; ++i) {
        std::string& line = Input_Lines(i);
        if (titled && !quarnel::Upper_Case(quarnel::Trimmed_Left(line)).starts_with("INSTRUMENTAL"))
            continue;
        titled = false;
        // The blank put in takes one of the line's trailing blanks where it has one.
        if (quarnel::Part_Glued_Keyword(line, valued) &&
            quarnel::Trimmed(line).size() <= static_cast<std::size_t>(File_Line_Length))
            line.resize(File_Line_Length, ' ');
    }
    Find_Section_Lines();
    ok = true;
}

void Read_Stacking_Title(bool& ok) {
    int first = 0, last = 0;
    Section_Range(1, first, last);
    if (Section_Line(2) == 0) last = 0;
    int title_line = 0;
    for (int i = first; i <= last; ++i) {
        const std::string line = Input_Line_Left(i);
        if (!line.empty() && line[0] != '!' && line[0] != '{') {
            // The last line of the section is the title: an earlier one is no line it takes.
            if (title_line > 0) Warn_Unknown_Keyword(title_line, Input_Line_Word(title_line));
            title_line = i;
            Stacking_Model.Title = line.substr(0, std::min<std::size_t>(line.size(), 132));
        }
    }
    ok = true;
}

std::string Input_Line_Word(int n) {
    return quarnel::frontend::First_Word(Input_Line_Left(n));
}

void Warn_Unknown_Words(int line, std::string_view rest, std::size_t values,
                        std::initializer_list<std::string_view> keywords) {
    std::vector<std::string> words;
    for (std::size_t at = 0; (at = rest.find_first_not_of(" ,", at)) != std::string_view::npos;) {
        const std::size_t end = std::min(rest.find_first_of(" ,", at), rest.size());
        words.emplace_back(rest.substr(at, end - at));
        at = end;
    }
    for (std::size_t k = values; k < words.size(); ++k) {
        const bool known = std::any_of(keywords.begin(), keywords.end(), [&](std::string_view w) {
            return words[k].find(w) != std::string::npos;
        });
        if (!known) Warn_Unknown_Keyword(line, words[k]);
        // The number after a word is its value.
        if (k + 1 < words.size() && quarnel::frontend::Begins_As_Number(words[k + 1])) ++k;
    }
}

void Warn_Unknown_Keyword(int line, std::string_view word) {
    const int section = Section_Of_Line(line);
    const std::string warning[] = {
        " => WARNING! Unknown keyword: " + std::string(quarnel::Trimmed(word)),
        " => Section " + std::string(section > 0 ? Section_Keywords[section - 1] : "TITLE") +
            ", line " + std::to_string(line) + " of " + Input_File_Name + ", not read"};
    for (const std::string& text : warning) {
        Write_Console(text);
        Unknown_Keyword_Warnings.push_back(text);
    }
}

void Read_Stacking_Input(std::string_view file_name, bool& ok) {
    ok = true;
    Init_Stacking_Model();
    auto& T = Refinement_Tables;
    T.Global_Param.fill(0);
    T.Global_Code.fill(0.0f);
    T.Atom_Code.fill(0.0f);
    T.Atom_Param.fill(0);
    T.Trans_Code.fill(0.0f);
    T.Trans_Param.fill(0);
    T.Trans_Value.fill(0.0f);
    Input_File_Name = std::string(quarnel::Trimmed(file_name));
    Input_Error = false;
    Input_Error_Text.clear();
    Input_Error_Line = 0;
    Input_Error_Section.clear();
    Unknown_Keyword_Warnings.clear();

    if (!rt::File_Exists(std::string(quarnel::Trimmed(file_name)))) {
        Set_Input_Error(
            "ERROR :  The file " + std::string(quarnel::Trimmed(file_name)) + " doesn't exist", 0);
        ok = false;
        return;
    }
    Load_Stacking_File(std::string(quarnel::Trimmed(file_name)), ok);
    if (!ok) return;
    // The lines before the TITLE line belong to no section.
    for (int i = 1; i < Section_Line(1); ++i)
        if (const std::string line = Input_Line_Left(i);
            !line.empty() && line[0] != '!' && line[0] != '{')
            Warn_Unknown_Keyword(i, Input_Line_Word(i));
    Read_Stacking_Title(ok);
    if (!Check_Input_Numbers()) {
        ok = false;
        return;
    }

    using Reader = void (*)(bool&);
    const Reader readers[7] = {Read_Instrumental_Section, Read_Structural_Section,
                               Read_Layer_Section,        Read_Stacking_Section,
                               Read_Transitions_Section,  Read_Calculation_Section,
                               Read_Experimental_Section};
    for (int s = 2; s <= 8; ++s) {
        if (s == 8 && Calculation.Calc_Mode == Calc_Simulation) break;
        Current_Section = s;
        // A missing keyword leaves its own section and the one before it without lines, and
        // the search for the later keywords stops there: the reader of such a section would
        // only report its values as missing, so the missing keyword is named instead.
        const int missing = First_Missing_Section(s < 7 ? s + 1 : s);
        if (missing > 0) {
            const std::string key = Section_Keywords[missing - 1];
            Set_Input_Error(
                "ERROR: the " + key + " section is missing: no line begins with " + key +
                    (missing > 1
                         ? " after the " + std::string(Section_Keywords[missing - 2]) + " line"
                         : std::string()),
                0);
            Input_Error_Section = key;
            ok = false;
        } else {
            readers[s - 2](ok);
            if (!ok) Input_Error_Section = Section_Keywords[s - 1];
        }
        if (!ok) {
            Write_Console(" => " + Input_Error_Text);
            Write_Console(Location_Text());
            return;
        }
    }

    const int n = Number_Refinement_Codes();
    if (n < 0 || !Build_Refined_List(n)) {
        ok = false;
        Write_Console(" => " + Input_Error_Text);
        return;
    }

    if (Calculation.Calc_Mode == Calc_LMA) {
        if (Stacking_Model.N_Refined == 0)
            Write_Console(" => WARNING: No parameters are being refined!");
        LM_Conditions_Data.nfree = n;
        for (int p = 1; p <= n; ++p) LM_State_Data.value(p) = Stacking_Model.Param_Value(p);
        for (int k = 1; k <= Stacking_Model.N_Refined; ++k)
            LM_State_Data.code(Stacking_Model.Refined_Param(k)) = 1;
        LM_State_Data.npar = n;
    }
}

}  // namespace layrex
