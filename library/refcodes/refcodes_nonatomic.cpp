/*
 * Turns gfix and gvary lines into codes on the entries of a parameter list, and keeps those codes
 * in step with the shared vector of refined parameters. Read_NonAtomic_Directives cuts a line into
 * pieces, Set_NonAtomic_Codes resolves a piece to names and bounds, and Set_NonAtomic_Code applies
 * them, through Vary_Cell when a crystal system rules the cell. Code 0 means not refined; a
 * positive code is the number of a vector entry, which several parameters may share. Codes change
 * together with the vector, in Add_NonAtomic_Param and Release_NonAtomic_Param. Failures go to the
 * shared parser error, and changes made before one stay in place.
 */
#include "refcodes/refcodes_nonatomic.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "refcodes/refcodes_apply.h"
#include "refcodes/refcodes_atoms.h"
#include "refcodes/refcodes_reports.h"

namespace quarnel {

namespace {

// The array size must equal the number of names, since a spare element would be a null pointer
// handed to Upper_Case. The order has no effect on the pieces, because Split_NonAtomic_Line sorts
// the places it finds.
constexpr std::array<const char*, 86> NonAtomic_Code_Names = {
    "Scalef", "Cell-a", "Cell-b", "Cell-c", "C-alpha", "C-beta", "C-gamma", "Cell",   "Up",
    "Vp",     "Wp",     "Xp",     "Yp",     "Xfract",  "Size",   "Gsize",   "Strain", "LStrain",
    "Qbroad", "Qdamp",  "delta1", "delta2", "Lratio",  "Sratio", "Zero",    "Diff1",  "Diff2",
    "eta",    "sig2",   "sig1",   "sig0",   "gamm2",   "gamm1",  "gamm0",   "alph0",  "alph1",
    "beta0",  "beta1",  "kappa",  "Bover",  "Abs1",    "Abs2",   "Extinct", "BCExt1", "BCExt2",
    "Ext11",  "Ext22",  "Ext33",  "Ext12",  "Ext13",   "Ext23",  "S400",    "S040",   "S004",
    "S220",   "S202",   "S022",   "S211",   "S121",    "S112",   "S310",    "S301",   "S130",
    "S103",   "S013",   "S031",   "Sizh2",  "Sizk2",   "Sizl2",  "Siz2hk",  "Siz2hl", "Siz2kl",
    "kx",     "ky",     "kz",     "bkg",    "bkg_",    "kx_",    "ky_",     "kz_",    "Sc_",
    "sycos",  "sysin",  "Dom_",   "sycos_", "sysin_"};

// The place of a word, counted from 1, is the option number that In_Group switches on: bkg is 1,
// cell 2, all 8. A new word needs its case there and a longer loop in Read_NonAtomic_Directives.
constexpr const char* Option_Words[] = {"bkg",     "cell",    "uvw",     "asize",
                                        "astrain", "extinct", "scalefs", "all"};

// Keeps the last two digits, with a leading zero: 2 gives "02", and so does 102.
std::string Two_Digits(int number) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", number % 100);
    return buf;
}

bool Starts(const std::string& s, std::string_view p) {
    return s.compare(0, p.size(), p) == 0;
}

bool Contains(const std::string& s, std::string_view p) {
    return s.find(p) != std::string::npos;
}

// Whether a parameter (name lower-cased) belongs to the group of an option.
bool In_Group(int option, const std::string& name, bool fix, std::optional<int> number) {
    // Names arrive in lower case, so the literals must be lower case too. Option 0, a single named
    // parameter, matches no group. The number narrows the cell group alone: with number 2,
    // "cell-a_02" belongs and "cell-a_01" does not.
    switch (option) {
        case 1:
            return Starts(name, "bkg");
        case 2:
            return Contains(name, "cell") && (!number || Contains(name, Two_Digits(*number)));
        case 3:
            return name == "up" || name == "vp" || name == "wp";
        case 4:
            return Starts(name, "siz") || Starts(name, "gsiz");
        case 5:
            return Starts(name, "str") || Starts(name, "lstr");
        case 6:
            // A group fix also takes the names beginning with bcext, while a group vary leaves
            // them alone.
            return Starts(name, "ext") || (fix && Starts(name, "bcext"));
        case 7:
            return Starts(name, "sc");
        case 8:
            return true;
        default:
            return false;
    }
}

std::string Lower_Name(const NonAtomic_Parameter& p) {
    return Lower_Case(Trimmed(p.Name));
}

// The code is copied before the call because Release_NonAtomic_Param works on the codes of the
// whole list, this one included.
void Release_If_Coded(NonAtomic_Parameter_List& list, int i) {
    const int code = list.Param(i).Code;
    if (code != 0) Release_NonAtomic_Param(code, list);
}

// The cell rule; false (error set) when the six cell parameters are not all in the list.
void Vary_Cell(NonAtomic_Parameter_List& list, std::string_view crystal_system,
               std::optional<int> number, float lower, float upper, float step, int boundary) {
    // The cell is found by its first member and the other five are taken by position, in the order
    // a, b, c, alpha, beta, gamma, without a look at their names. A list without such a member is
    // left unchanged.
    int a = 0;
    for (int i = 1; i <= list.N_Param && a == 0; ++i)
        if (In_Group(2, Lower_Name(list.Param(i)), false, number)) a = i;
    if (a == 0) return;
    if (a + 5 > list.N_Param) {
        Set_Code_Parser_Error("The cell needs six parameters from " +
                              std::string(Trimmed(list.Param(a).Name)));
        return;
    }
    // Only the first 15 characters count, and the spelling is case-sensitive: "Monoclinic b" gives
    // the system "Monoclinic" and the axis "b". A system not listed below returns before a code or
    // value is touched.
    const std::string cs(
        Trimmed(crystal_system.substr(0, std::min<std::size_t>(15, crystal_system.size()))));
    const std::size_t blank = cs.find(' ');
    const std::string system = cs.substr(0, blank);
    const std::string axis = blank == std::string::npos ? std::string() : cs.substr(blank + 1, 5);
    // Which of a, b, c, alpha, beta, gamma (0..5) are refined: 'n' new, 't' tied to the last.
    std::string plan;
    float values[6];
    bool set[6] = {false, false, false, false, false, false};
    // The present values are copied first and put changes only the copy, so the list keeps its own
    // values until the vector is known to have room.
    for (int k = 0; k < 6; ++k) values[k] = list.Param(a + k).Value;
    auto put = [&](int k, float v) {
        values[k] = v;
        set[k] = true;
    };
    // With a = 5, the tetragonal plan "ntn---" copies 5 into b, ties b to a's entry and gives c an
    // entry of its own, so two entries are needed; the cubic "ntt---" needs one.
    if (system == "Triclinic") {
        plan = "nnnnnn";
    } else if (system == "Monoclinic") {
        if (Contains(axis, "b")) {
            put(3, 90), put(5, 90), plan = "nnn-n-";
        } else if (Contains(axis, "c")) {
            put(3, 90), put(4, 90), plan = "nnn--n";
        } else if (Contains(axis, "a")) {
            put(4, 90), put(5, 90), plan = "nnnn--";
        } else {
            // Without a usable axis letter the angles keep their values and are not refined.
            plan = "nnn---";
        }
    } else if (system == "Orthorhombic") {
        put(3, 90), put(4, 90), put(5, 90), plan = "nnn---";
    } else if (system == "Tetragonal") {
        put(1, values[0]), put(3, 90), put(4, 90), put(5, 90), plan = "ntn---";
    } else if (system == "Trigonal" || system == "Hexagonal") {
        put(1, values[0]), put(3, 90), put(4, 90), put(5, 120), plan = "ntn---";
    } else if (system == "Cubic") {
        put(1, values[0]), put(2, values[0]), put(3, 90), put(4, 90), put(5, 90), plan = "ntt---";
    } else {
        return;
    }
    int needed = 0;
    for (char c : plan) needed += c == 'n';
    // The six parameters give up their earlier entries first: left behind, an entry no field
    // refers to would stay in the vector, and a fixed angle would go on being refined.
    for (int k = 0; k < 6; ++k) Release_If_Coded(list, a + k);
    // Room is tested for the whole plan at once, so a cell is not taken up in part, and after the
    // releases, so that places freed by its old entries count.
    if (Num_Refinable + needed > Max_Refinable) {
        Refuse_Refinable_Entry(list.Param(a).Name);
        return;
    }
    // Values go in before the entries are made, because Add_NonAtomic_Param starts an entry from
    // the parameter's Value.
    for (int k = 0; k < 6; ++k)
        if (set[k]) list.Param(a + k).Value = values[k];
    // Ascending order matters: a 't' takes the number of the newest entry, so it must come
    // straight after the 'n' or 't' it belongs with.
    for (int k = 0; k < 6; ++k)
        if (plan[static_cast<std::size_t>(k)] != '-')
            Add_NonAtomic_Param(lower, upper, step, boundary, list, a + k, plan[k] == 'n');
}

}  // namespace

void Add_NonAtomic_Param(float lower, float upper, float step, int boundary,
                         NonAtomic_Parameter_List& list, int position,
                         std::optional<bool> new_param) {
    // When Add_Refinable_Entry gives 0, Code and Mult stay as they were. A tied parameter takes
    // the number of the last entry, so no other entry may be added in between; multiplier 1 makes
    // both follow the entry alike.
    NonAtomic_Parameter& p = list.Param(position);
    if (new_param.value_or(true)) {
        const int n = Add_Refinable_Entry(p.Value, p.Name, lower, upper, step, boundary, position);
        if (n == 0) return;
        p.Code = n;
    } else {
        p.Code = Num_Refinable;
    }
    p.Mult = 1.0f;
}

// Each code and multiplier in the list passes through Renumber_Code, so that the codes still fit
// once entry n has gone from the vector. The entry is deleted only if found was set, which leaves
// alone a number this list does not hold.
void Release_NonAtomic_Param(int n, NonAtomic_Parameter_List& list) {
    if (n < 1) return;
    bool found = false;
    for (int i = 1; i <= list.N_Param; ++i)
        refcodes_detail::Renumber_Code(list.Param(i).Code, list.Param(i).Mult, n, found);
    if (found) Delete_Refinable_Param(n);
}

void Set_NonAtomic_Code(int option, std::string_view mode, std::string_view name, float lower,
                        float upper, float step, int boundary, NonAtomic_Parameter_List& list,
                        std::optional<std::string_view> crystal_system, std::optional<int> number) {
    Clear_Code_Parser_Error();
    if (Len_Trim(name) == 0) {
        Set_Code_Parser_Error("No name for a parameter to be refined");
        return;
    }
    const std::string wanted = Lower_Case(Fixed_Text(name, 20));
    const bool fix = mode == "gfix";
    if (!fix && mode != "gvar") return;
    // A single name acts on one parameter. A fix takes the first of that name; a vary passes over
    // those already refined and takes the first with code 0. A name that matches none is ignored
    // without an error.
    if (option == 0) {
        for (int i = 1; i <= list.N_Param; ++i) {
            if (Lower_Case(Fixed_Text(list.Param(i).Name, 20)) != wanted) continue;
            if (fix) {
                Release_If_Coded(list, i);
                return;
            }
            if (list.Param(i).Code == 0) {
                Add_NonAtomic_Param(lower, upper, step, boundary, list, i);
                return;
            }
        }
        return;
    }
    // Vary_Cell also renews the entries of a cell already refined. Without a crystal system the
    // cell group is treated like the others.
    if (!fix && option == 2 && crystal_system) {
        Vary_Cell(list, *crystal_system, number, lower, upper, step, boundary);
        return;
    }
    // Parameters already refined keep their entry and bounds, so repeating a group vary adds
    // nothing. The loop ends at the first error.
    for (int i = 1; i <= list.N_Param; ++i) {
        if (!In_Group(option, Lower_Name(list.Param(i)), fix, number)) continue;
        if (fix)
            Release_If_Coded(list, i);
        else if (list.Param(i).Code == 0)
            Add_NonAtomic_Param(lower, upper, step, boundary, list, i);
        if (Code_Parser_Error) return;
    }
}

void Set_NonAtomic_Codes(int option, std::string_view mode, std::string_view piece,
                         std::string_view name, NonAtomic_Parameter_List& list,
                         std::optional<std::string_view> crystal_system,
                         std::optional<int> number) {
    Clear_Code_Parser_Error();
    // An empty piece is an option word without bounds: bounds, step and condition all go in as 0.
    if (Len_Trim(piece) == 0) {
        Set_NonAtomic_Code(option, mode, name, 0, 0, 0, 0, list, crystal_system, number);
        return;
    }
    std::vector<refcodes_detail::Named_Bounds> names;
    refcodes_detail::Named_Bounds numbers;
    if (!refcodes_detail::Read_Group(piece, names, numbers)) {
        // The error left by Read_Group is recognised by its opening words, so a change of wording
        // there would disable this replacement.
        if (Code_Parser_Error_Text.rfind("Only numbers in ", 0) == 0)
            Set_Code_Parser_Error("Maximum of 4 numbers in " + std::string(Trimmed(name)));
        return;
    }
    if (names.empty()) {
        Set_NonAtomic_Code(option, mode, name, numbers.lower, numbers.upper, numbers.step,
                           numbers.boundary, list, crystal_system, number);
        return;
    }
    // All labels are looked up before a code is changed, so one unknown label leaves the list
    // untouched.
    std::vector<int> found;
    for (const auto& nb : names) {
        std::string wanted = Upper_Case(Trimmed(nb.name));
        // The label may stand anywhere in a name, and the first match wins. With number 2,
        // "Scalef" becomes "SCALEF_02", while "Scalef_02" already carries the digits and is kept.
        if (number && !Contains(wanted, Two_Digits(*number))) wanted += "_" + Two_Digits(*number);
        int at = 0;
        for (int i = 1; i <= list.N_Param && at == 0; ++i)
            if (Contains(Upper_Case(Trimmed(list.Param(i).Name)), wanted)) at = i;
        if (at == 0) {
            Set_Code_Parser_Error(" NonAtomic label not found for " + std::string(Trimmed(piece)));
            return;
        }
        found.push_back(at);
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
        Set_NonAtomic_Code(option, mode, list.Param(found[k]).Name, names[k].lower, names[k].upper,
                           names[k].step, names[k].boundary, list, crystal_system, number);
        if (Code_Parser_Error) return;
    }
}

void Split_NonAtomic_Line(std::string_view text, int& count, Array<std::string, 1>& pieces) {
    if (pieces.size() < 5) pieces.resize(5);
    for (auto& p : pieces) p.clear();
    count = 0;
    // Blanks after the text let a code name end where the text does.
    const std::string source = Padded(text, std::max<std::size_t>(150, text.size() + 10));
    const std::string upper = Upper_Case(source);
    std::vector<std::size_t> hits;
    for (const char* code : NonAtomic_Code_Names) {
        const std::size_t at = upper.find(Padded(Upper_Case(code), 10));
        if (at != std::string::npos && std::find(hits.begin(), hits.end(), at) == hits.end())
            hits.push_back(at);
    }
    // count goes on past the room in pieces while the surplus text is dropped; the caller learns
    // from count that there were too many.
    auto put = [&](std::string_view piece) {
        ++count;
        if (count <= pieces.size()) pieces(count) = std::string(Trimmed(piece));
    };
    if (hits.empty()) {
        put(source);
        return;
    }
    std::sort(hits.begin(), hits.end());
    // Text before the first code-name becomes a piece of its own. Each later piece runs up to the
    // start of the next, so bounds stay with the name they follow: with starts at 0 and 20, the
    // first piece is characters 0 to 19.
    if (hits[0] > 0) put(std::string_view(source).substr(0, hits[0]));
    for (std::size_t h = 0; h < hits.size(); ++h) {
        const std::size_t end = h + 1 < hits.size() ? hits[h + 1] : source.size();
        put(std::string_view(source).substr(hits[h], end - hits[h]));
    }
}

void Read_NonAtomic_Directives(const File_Lines& lines, int first, int last,
                               NonAtomic_Parameter_List& list,
                               std::optional<std::string_view> crystal_system,
                               std::optional<int> number) {
    Clear_Code_Parser_Error();
    if (last < first) return;
    first = std::max(first, 1);
    last = std::min(last, lines.Number_Of_Lines);
    Array<std::string, 1> pieces(5);
    for (int i = first; i <= last; ++i) {
        std::string text = lines.Lines(i);
        if (Len_Trim(text) == 0 || text[0] == '!') continue;
        if (const std::size_t bang = text.find('!'); bang != std::string::npos) text.erase(bang);
        // The key is the first five characters of the line, so "gfix" needs a blank after it, and
        // a line that starts with a blank is no directive.
        std::string key = Lower_Case(Padded(text, 5));
        const bool fix = key == "gfix ";
        if (!fix && key != "gvary") continue;
        Cut_First_Word(text);
        int count = 0;
        Split_NonAtomic_Line(text, count, pieces);
        // Tested before the loop, which would otherwise index pieces beyond those stored.
        if (count > 5) {
            Set_Code_Parser_Error("Too many pieces in " + std::string(Trimmed(lines.Lines(i))));
            return;
        }
        for (int k = 1; k <= count; ++k) {
            std::string piece = pieces(k);
            const std::string name = Lower_Case(Fixed_Text(piece, 20));
            int option = 0;
            // The whole piece must equal the word: "bkg" alone is option 1, but "bkg" followed by
            // numbers stays option 0 and is read as a name with bounds.
            for (int w = 0; w < 8; ++w)
                if (Trimmed(name) == Option_Words[w]) option = w + 1;
            // Removing the word leaves an empty piece, which Set_NonAtomic_Codes takes as zero
            // bounds.
            if (option != 0) Cut_First_Word(piece);
            Set_NonAtomic_Codes(option, fix ? "gfix" : "gvar", piece, name, list,
                                fix ? std::nullopt : crystal_system, number);
            if (Code_Parser_Error) return;
        }
    }
}

void Apply_State_To_Atoms(NonAtomic_Parameter_List& list, std::optional<std::string_view> mode) {
    Clear_Code_Parser_Error();
    const refcodes_detail::Apply_Mode m = refcodes_detail::Mode_Of(mode);
    // Each parameter is handed over with its own multiplier and code, so those sharing an entry
    // are handled one by one. A refusal ends the transfer, with the parameters before it already
    // done.
    for (int i = 1; i <= list.N_Param; ++i) {
        NonAtomic_Parameter& p = list.Param(i);
        if (!refcodes_detail::Apply_Field(p.Value, p.Mult, p.Code, m, &p.Value_Std)) return;
    }
}

void Write_Refinable_Parameters(const NonAtomic_Parameter_List& list, std::optional<int> unit) {
    if (Num_Refinable < 1) return;
    const int u = unit.value_or(6);
    refcodes_detail::Write_Parameter_Head(
        u, " => Non-atomic refinable Parameters: ", list.N_Param,
        "    Name      N.Param   Code-Name       Value        L.Bound       "
        "U.Bound         Step    Condition   Multiplier   Order in Model",
        125);
    // A tied parameter gets a row of its own, with the shared number and its own multiplier.
    for (int i = 1; i <= list.N_Param; ++i) {
        const NonAtomic_Parameter& p = list.Param(i);
        if (p.Code > 0) refcodes_detail::Write_Parameter_Row(u, p.Name, p.Code, p.Mult);
    }
}

}  // namespace quarnel
