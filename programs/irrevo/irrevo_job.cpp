// The job reader of irrevo: the lines of an .smb or QKF file as the run keeps them, the parsers
// of the lines that carry numbers (KVEC, ATOM, SUBL and the representation blocks), and the
// check of a whole input before any output is opened, so that a job that cannot be run leaves
// the files of an earlier run as they were.
#include <algorithm>
#include <cmath>

#include "frontend/keyword_values.h"
#include "irrevo.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"
#include "symmetry/symmetry_texts.h"
#include "tables/spacegroup_tables.h"

namespace irrevo {

namespace rt = quarnel::runtime;

namespace {

// How far past 1 an amplitude may stand by the rounding of its written decimals (1.0001).
constexpr float Amplitude_Tolerance = 1.0e-3f;

std::string Limit_Text() {
    return rt::List_Directed_Text(static_cast<int>(Max_Input_Value));
}

// A value the reader can hold: finite, and small enough for single precision to keep its
// fraction well inside the tolerances of the lattice tests.
bool Usable(float v) {
    return std::isfinite(v) && std::abs(v) <= Max_Input_Value;
}

bool Usable(const Vec3& v) {
    return Usable(v(1)) && Usable(v(2)) && Usable(v(3));
}

std::string Unusable(std::string_view what) {
    return std::string(what) + " is not a finite number of at most " + Limit_Text() +
           " in magnitude";
}

// The refusal of a number written across a "/" (1/2 for one half): the run time's reader takes
// what stands before the "/" and ends the values there, so that KVEC 1/2 0 0 would give
// k = (1, 0, 0). Empty when the text holds none.
std::string Slash_Refusal(std::string_view text) {
    const std::string word = quarnel::frontend::Word_Cut_By_Slash(text);
    return word.empty() ? std::string()
                        : "The word " + word +
                              " is no number: the values end at its \"/\" (write a fraction as "
                              "a decimal number)";
}

// The text of the line from `column` (from 1) on, the columns before it unread (the front end
// writes a word there: At, SG_SYMM:, IRREPR#1). A word that begins before the column and goes
// on past it is read whole, from where it begins (At 1.5 would read .5, At -0.5 read 0.5);
// when it is the line's first word, the values run into the word the front end writes, and the
// line is refused: false, with the reason in `why`.
bool From_Column(const std::string& line, std::size_t column, std::string& text, std::string& why) {
    std::size_t from = column - 1;
    if (from >= 1 && from < line.size() && line[from - 1] != ' ' && line[from] != ' ') {
        const std::size_t blank = line.rfind(' ', from - 1);
        if (blank == std::string::npos) {
            why = "A word runs on past column " + std::to_string(column - 1) +
                  ", after which the values are read: write a blank before them";
            return false;
        }
        from = blank + 1;
    }
    text = from < line.size() ? line.substr(from) : std::string();
    return true;
}

// Three reals read free-format from `column` (from 1) on, that the reader can hold; false with
// `unreadable` or `what` in `why`.
bool Read_Triple(const std::string& line, std::size_t column, Vec3& x, std::string_view unreadable,
                 std::string_view what, std::string& why) {
    float v[3] = {0, 0, 0};
    std::string text;
    if (!From_Column(line, column, text, why)) return false;
    if (why = Slash_Refusal(text); !why.empty()) return false;
    if (rt::Read_List(text, v) != rt::IO_OK) {
        why = std::string(unreadable);
        return false;
    }
    x = Vec3{v[0], v[1], v[2]};
    if (!Usable(x)) {
        why = Unusable(what);
        return false;
    }
    // A number after the three (a decimal comma reads as two) is none of them.
    if (std::vector<float> w(3); quarnel::frontend::Read_Whole_List(text, w) != rt::IO_OK) {
        why = std::string(unreadable) +
              ": a number follows the three values (a decimal comma "
              "reads as two)";
        return false;
    }
    return true;
}

// The integers of a representation block's head from column 14: as many as stand there before
// a word that is not one; `damaged` tells that word began as a number does (1e, 2.5, 0x10).
std::vector<int> Head_Integers(const std::string& head, bool& damaged) {
    damaged = false;
    std::string work, why;
    if (!From_Column(head, 14, work, why)) {
        damaged = true;
        return {};
    }
    std::replace(work.begin(), work.end(), ',', ' ');
    std::vector<int> values;
    std::size_t p = 0;
    while (p < work.size()) {
        p = work.find_first_not_of(' ', p);
        if (p == std::string::npos) break;
        std::size_t e = work.find(' ', p);
        if (e == std::string::npos) e = work.size();
        int v = 0;
        if (!quarnel::Read_Number(work.substr(p, e - p), v)) {
            damaged = quarnel::frontend::Begins_As_Number(work.substr(p, e - p));
            break;
        }
        values.push_back(v);
        p = e;
    }
    return values;
}

// Whether the symbol is one of the table of IT generators, as the reader looks it up.
bool Is_Table_Symbol(const std::string& symbol) {
    std::string generators;
    quarnel::Lookup_IT_Generators(symbol, generators);
    return !quarnel::Tables_Error;
}

}  // namespace

std::string Prepare_Input_Line(std::string line, quarnel::Line_Fault* fault) {
    const quarnel::Line_Fault found = quarnel::Blank_Line_Separators(line);
    if (fault) *fault = found;
    // A value written against its keyword (KVEC0.5) is read as if a blank parted them. The
    // title is a free text, and TITLE2 no title.
    static const char* const valued[] = {"SPGR", "GEN",   "LITTLE_GROUP", "FULL_GROUP_IR",
                                         "KVEC", "BASIR", "ATOM",         "SUBL"};
    quarnel::Part_Glued_Keyword(line, valued);
    const auto first = line.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : line.substr(first);
}

std::string Space_Group_Symbol(const std::string& line) {
    std::string rest = line;
    quarnel::Cut_First_Word(rest);
    return quarnel::Single_Blanks(rest);
}

std::string Generator_Text(const std::string& line) {
    std::string rest = line;
    quarnel::Cut_First_Word(rest);
    return rest;
}

std::string Input_Keyword(const std::string& line) {
    const std::string word = line.substr(0, line.find(' '));
    if (word.empty() || word[0] == '!' || word[0] == '#') return {};
    return quarnel::Upper_Case(word.substr(0, 13));
}

bool Parse_KVEC_Line(const std::string& line, Vec3& k, std::string& label, std::string& why) {
    if (!Read_Triple(line, 6, k, "Error reading the propagation vector",
                     "A component of the propagation vector", why))
        return false;
    const std::string t(quarnel::Trimmed(line));
    label = t.size() >= 2 ? t.substr(t.size() - 2) : " " + t;
    return true;
}

bool Parse_Atom_Line(const std::string& input_line, std::string& label, Vec3& x, std::string& why) {
    std::string line = input_line;
    quarnel::Cut_First_Word(line);
    quarnel::Cut_First_Word(line, nullptr, &label);
    label = label.substr(0, 5);
    std::string skipped;
    quarnel::Cut_First_Word(line, nullptr, &skipped);
    quarnel::Array<float, 1> reals(20);
    quarnel::Array<int, 1> ints(20);
    int count = 0;
    quarnel::GETNUM(line, reals, ints, count);
    if (count < 3 || label.empty()) {
        why = "Error reading the atom position (a label, a species and three coordinates)";
        return false;
    }
    // The numbers end at a word that is none, not at a damaged number (1e, 0x10, 1,5).
    std::string after = line, word;
    for (int i = 0; i <= count; ++i) quarnel::Cut_First_Word(after, nullptr, &word);
    if (quarnel::frontend::Begins_As_Number(word)) {
        why = "Error reading the atom position: the word " + word + " is not a number";
        return false;
    }
    x = Vec3{reals(1), reals(2), reals(3)};
    if (!Usable(x)) {
        why = Unusable("A coordinate of the atom");
        return false;
    }
    return true;
}

bool Parse_Sublattice_Head(const std::string& input_line, std::string& label, int& n,
                           std::string& why) {
    std::string line = input_line;
    quarnel::Cut_First_Word(line);
    quarnel::Cut_First_Word(line, nullptr, &label);
    label = label.substr(0, 5);
    n = 0;
    if (why = Slash_Refusal(line); !why.empty()) return false;
    if (quarnel::frontend::Read_Whole_List(line, n) != rt::IO_OK) {
        why = "Error reading the number of positions";
        return false;
    }
    if (n < 0 || n > Max_Site_Atoms) {
        why = "The number of positions of a SUBL block must be 0 to " +
              std::to_string(Max_Site_Atoms);
        return false;
    }
    return true;
}

bool Parse_Sublattice_Position(const std::string& line, Vec3& x, std::string& why) {
    if (!Read_Triple(line, 5, x,
                     "Error reading a position of the SUBL block (three coordinates from column 5)",
                     "A coordinate of the position", why))
        return false;
    return true;
}

int Parse_Representation_Block(const std::vector<std::string>& lines, std::size_t index,
                               Little_Group_Irreps_Record& L, std::string& why, std::size_t* end) {
    const int line_number = static_cast<int>(index) + 1;
    bool damaged = false;
    const std::vector<int> values = Head_Integers(lines[index], damaged);
    const auto fail = [&](std::string text, int at) {
        why = std::move(text);
        return at;
    };
    if (damaged) return fail("A number of the block's head is no whole number", line_number);
    if (values.size() < 2)
        return fail("The numbers of operators and irreps are missing", line_number);
    const int nops = values[0], nirr = values[1];
    if (nops < 1 || nops > Max_Operators)
        return fail("The number of operators must be 1 to " + std::to_string(Max_Operators),
                    line_number);
    if (nirr < 1 || nirr > Max_Irreps)
        return fail("The number of irreps must be 1 to " + std::to_string(Max_Irreps), line_number);
    if (static_cast<int>(values.size()) < 2 + nirr)
        return fail("A dimension is missing for every irrep", line_number);
    // One dimension to an irrep: a number more tells of a decimal comma (1,5 reads as two).
    if (static_cast<int>(values.size()) > 2 + nirr)
        return fail("A number follows the dimensions of the irreps", line_number);
    int dmax = 1;
    for (int j = 1; j <= nirr; ++j) {
        const int d = values[static_cast<std::size_t>(1 + j)];
        if (d == 0 || d < -Max_Irrep_Dim || d > Max_Irrep_Dim)
            return fail("The dimensions must be 1 to " + std::to_string(Max_Irrep_Dim) +
                            " in absolute value",
                        line_number);
        dmax = std::max(dmax, std::abs(d));
    }
    Resize_Irrep_Tables(L, dmax);
    L.op_count = nops;
    L.irrep_count = nirr;
    for (int j = 1; j <= nirr; ++j) {
        const int d = values[static_cast<std::size_t>(1 + j)];
        L.irrep_dims(j) = std::abs(d);
        L.irrep_has_phase(j) = d < 0;
    }
    std::size_t at = index + 1;
    for (int n = 1; n <= nops; ++n) {
        if (at >= lines.size())
            return fail("The block ends before its operator " + std::to_string(n), line_number);
        const std::string& op_line = lines[at++];
        const int op_number = static_cast<int>(at);
        std::string text;
        if (!From_Column(op_line, 10, text, why)) return fail(why, op_number);
        text = std::string(quarnel::Trimmed(text));
        IMat3 rotation;
        Vec3 translation;
        quarnel::Clear_Symmetry_Error();
        quarnel::Parse_Operator_Text(text, 1, rotation, &translation);
        if (quarnel::Symmetry_Error || text.empty())
            return fail("Operator of the representation block that cannot be read (" +
                            std::string(quarnel::Trimmed(quarnel::Symmetry_Error_Text)) + ")",
                        op_number);
        if (!Usable(translation)) return fail(Unusable("A translation of the operator"), op_number);
        L.op_rotation(n) = rotation;
        L.op_translation(n) = translation;
        L.op_name(n) = "SYMM_K(" + rt::Format_Text_Whole("(i2)", n) + ")";
        for (int j = 1; j <= nirr; ++j) {
            const int d = L.irrep_dims(j);
            std::vector<float> a(static_cast<std::size_t>(d * d), 0.0f);
            std::vector<float> p(a.size(), 0.0f);
            for (int pass = 0; pass < (L.irrep_has_phase(j) ? 2 : 1); ++pass) {
                if (at >= lines.size())
                    return fail("The block ends before the matrix of irrep " + std::to_string(j) +
                                    " for operator " + std::to_string(n),
                                line_number);
                const std::string& values_line = lines[at++];
                const int values_number = static_cast<int>(at);
                std::vector<float>& target = pass == 0 ? a : p;
                std::string body;
                if (!From_Column(values_line, 10, body, why)) return fail(why, values_number);
                if (const std::string slash = Slash_Refusal(body); !slash.empty())
                    return fail(slash, values_number);
                if (body.empty() || rt::Read_List(body, target) != rt::IO_OK)
                    return fail(" => Error reading " + std::string(quarnel::Trimmed(values_line)),
                                values_number);
                for (float v : target)
                    if (!Usable(v))
                        return fail(Unusable(pass == 0 ? "An amplitude" : "A phase"),
                                    values_number);
                // The matrices of an irreducible representation are unitary: no element is
                // more than 1 in magnitude, and one that is gives characters, and numbers of
                // times each irrep occurs, that no representation has.
                if (pass == 0)
                    for (float v : target)
                        if (std::abs(v) > 1.0f + Amplitude_Tolerance)
                            return fail(
                                "An amplitude of the matrix is more than 1 in magnitude, "
                                "which no element of a unitary matrix is",
                                values_number);
                // As many values as the matrix holds: a number more is a decimal comma.
                if (quarnel::frontend::Read_Whole_List(body, target) != rt::IO_OK)
                    return fail(" => A number follows the values of the matrix: " +
                                    std::string(quarnel::Trimmed(values_line)),
                                values_number);
            }
            for (int r = 1; r <= d; ++r)
                for (int c = 1; c <= d; ++c) {
                    const std::size_t e = static_cast<std::size_t>((r - 1) * d + c - 1);
                    L.irrep_amplitude(r, c, n, j) = a[e];
                    L.irrep_phase(r, c, n, j) = p[e];
                }
        }
    }
    if (end) *end = at;
    return 0;
}

std::string Check_Irreps_Input(const std::vector<std::string>& lines, std::string_view file,
                               std::vector<std::string>* unread) {
    bool group = false, kvec = false;
    // The lines of a block (its operators and matrices, its positions) are its own: no keyword
    // is looked for in them.
    std::size_t after_block = 0;
    int sublattices = 0;
    const auto refuse = [&](std::string why, int number) {
        // Parser texts that quote their line already begin with " => ".
        if (why.rfind(" => ", 0) != 0) why = " => " + why;
        return why + "\n    line " + std::to_string(number) + " of " + std::string(file) +
               (number >= 1 && number <= static_cast<int>(lines.size())
                    ? ": " +
                          std::string(quarnel::Trimmed(lines[static_cast<std::size_t>(number - 1)]))
                    : std::string());
    };
    std::string message;
    for (std::size_t i = 0; i < lines.size() && message.empty(); ++i) {
        const std::string& line = lines[i];
        const int number = static_cast<int>(i) + 1;
        const std::string key = Input_Keyword(line);
        std::string why, label;
        if (key == "SPGR" || key == "GEN") {
            const std::string text =
                key == "SPGR" ? Space_Group_Symbol(line) : Generator_Text(line);
            if (text.empty())
                message = refuse(
                    key == "SPGR" ? "SPGR without a space-group symbol" : "GEN without generators",
                    number);
            // The group is built from at most Max_Generators of them: one more would be left
            // out and another group built without a word.
            else if (key == "GEN" && std::count(text.begin(), text.end(), ';') + 1 > Max_Generators)
                message = refuse("More than " + std::to_string(Max_Generators) +
                                     " generators (parted by \";\") on the GEN line",
                                 number);
            // A symbol or generators that build no group are refused here, with their line,
            // before any output (a symbol of the table as the table's, another as a Hall
            // symbol, as the stages build them).
            else if (quarnel::SpaceGroup_Record g; !Build_Space_Group(
                         text, key == "GEN", key == "SPGR" && Is_Table_Symbol(text), g))
                message =
                    refuse("The space group could not be built from: " + text + " (" +
                               std::string(quarnel::Trimmed(quarnel::Symmetry_Error_Text)) + ")",
                           number);
            group = true;
        } else if (key == "LITTLE_GROUP" || key == "FULL_GROUP_IR") {
            Little_Group_Irreps_Record block;
            const int at = Parse_Representation_Block(lines, i, block, why, &after_block);
            if (at != 0) message = refuse(why, at);
        } else if (key == "KVEC") {
            Vec3 k;
            if (!Parse_KVEC_Line(line, k, label, why))
                message = refuse(why, number);
            else if (!group)
                message = refuse(
                    "No information on space group is given, please provide SPGR/GEN before "
                    "KVEC !",
                    number);
            kvec = true;
        } else if (key == "ATOM" || key == "SUBL") {
            Vec3 x;
            int n = 0;
            if (!kvec) {
                message = refuse(key +
                                     " line before KVEC: the sites are built from the operators "
                                     "of the group of k, which the KVEC line brings",
                                 number);
            } else if (key == "ATOM") {
                if (!Parse_Atom_Line(line, label, x, why)) message = refuse(why, number);
            } else if (!Parse_Sublattice_Head(line, label, n, why)) {
                message = refuse(why, number);
            } else if (after_block = i + static_cast<std::size_t>(n) + 1;
                       ++sublattices > Max_Sites) {
                message = refuse("Too many sites! The number of sites is limited to: " +
                                     std::to_string(Max_Sites),
                                 number);
            } else {
                for (int a = 1; a <= n && message.empty(); ++a) {
                    const std::size_t at = i + static_cast<std::size_t>(a);
                    if (at >= lines.size())
                        message = refuse("The file ends before position " + std::to_string(a) +
                                             " of the SUBL block",
                                         number);
                    else if (!Parse_Sublattice_Position(lines[at], x, why))
                        message = refuse(why, static_cast<int>(at) + 1);
                }
            }
        } else if (!key.empty() && i >= after_block && key != "TITLE" && key != "BASIR" && unread) {
            // A line whose first word is no keyword is left, as the format has it, but named: a
            // misspelt keyword would otherwise leave its item as it was without a word.
            unread->push_back(quarnel::frontend::Unread_Line_Text(
                file, number, quarnel::frontend::First_Word(line)));
        }
    }
    if (message.empty() && !kvec)
        message = " => Calculation of IRreps omitted ... no KVEC keyword given! \n    in " +
                  std::string(file);
    return message;
}

}  // namespace irrevo
