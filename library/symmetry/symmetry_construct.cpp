#include "symmetry/symmetry_construct.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_generators.h"
#include "symmetry/symmetry_genhall.h"
#include "symmetry/symmetry_hall.h"
#include "symmetry/symmetry_hallderive.h"
#include "symmetry/symmetry_hm.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_pointgroup.h"
#include "symmetry/symmetry_reference.h"
#include "symmetry/symmetry_texts.h"
#include "tables/pointgroup_lists.h"
#include "tables/spacegroup_tables.h"
#include "tables/wyckoff_table.h"

namespace quarnel {

namespace {

constexpr std::size_t Work_Symbol_Length = 20;
constexpr std::string_view Non_Conventional = "Non-Conventional (user-given operators)";
constexpr std::string_view From_Hall = "Generated from Hall symbol";
constexpr std::string_view From_HM = "IT (Generated from Hermann-Mauguin symbol)";
constexpr std::string_view From_IT_Generators = "Generated from explicit IT generators";
constexpr std::string_view Centre_Texts[] = {"Centric (-1 not at origin)", "Acentric",
                                             "Centric (-1 at origin)"};

// The reduced operator list that a reader or the generator routine hands over.
struct Reduced_List {
    int System_Number = 0;
    int Centric_Code = 1;
    int IBRAVL = 0;
    int N = 0;
    int N_Generators = 0;
    Rotation_List Rotations = Rotation_List(Max_Given_Operators);
    Translation_List Translations = Translation_List(Max_Given_Operators);
    std::string Bravais_Symbol;
    Vec3 Centre;
    // The cleared state of the counts and codes; the operator entries are the readers' to fill.
    void Reset() {
        System_Number = 0;
        Centric_Code = 1;
        IBRAVL = 0;
        N = 0;
        N_Generators = 0;
        Bravais_Symbol.clear();
        Centre = Vec3{};
    }
};

enum class Route { FIX, GEN, HAL, HMS, ITC, None };

struct Request {
    std::string S;  // the symbol work text: left-justified, upper case
    Route Mode = Route::None;
    int Entry = -1;        // row of the space-group table, -1 for none
    bool Written = false;  // S is the table's symbol of a text written without its blanks
    int Inversion = 0;     // FIX: the given operator that is the inversion off the origin
};

std::string Work_Text(std::string_view text, std::size_t length) {
    const std::size_t first = text.find_first_not_of(' ');
    std::string s =
        first == std::string_view::npos ? std::string() : Upper_Case(text.substr(first));
    Set_Text(s, s, length);
    return s;
}

Route Route_Of(std::string_view mode) {
    if (mode == "FIX") return Route::FIX;
    if (mode == "GEN") return Route::GEN;
    if (mode == "HAL") return Route::HAL;
    if (mode == "HMS") return Route::HMS;
    if (mode == "ITC") return Route::ITC;
    return Route::None;
}

// The first table row of each key, built from the table when first asked: the built-in rows
// never change, and a search of 612 rows for every group costs more than reading its symbol.
// A row found is checked against the table, so a table changed since falls back to the search.
class Row_Index {
  public:
    template <class Key_Of>
    int Find(std::string_view key, Key_Of key_of) {
        if (built_for_ != SpaceGroup_Table.size()) {
            rows_.clear();
            for (int row = 1; row <= SpaceGroup_Table.size(); ++row)
                rows_.emplace(key_of(SpaceGroup_Table(row)), row);
            built_for_ = SpaceGroup_Table.size();
        }
        const auto it = rows_.find(std::string(key));
        if (it != rows_.end() && key_of(SpaceGroup_Table(it->second)) == key) return it->second;
        if (it != rows_.end() || rows_.empty()) {
            for (int row = 1; row <= SpaceGroup_Table.size(); ++row)
                if (key_of(SpaceGroup_Table(row)) == key) return row;
        }
        return -1;
    }

  private:
    std::unordered_map<std::string, int> rows_;
    int built_for_ = -1;
};

int Find_HM_Row(std::string_view key) {
    static Row_Index index;
    return index.Find(
        key, [](const SpaceGroup_Table_Entry& e) { return std::string(Trimmed(e.HM_Symbol)); });
}

// The row of a symbol with a setting suffix, written as other programs write it: ":1" and ":R"
// are the table's own suffixes, ":2" (origin choice 2) and ":H" (hexagonal axes) name the row
// without a suffix of a group that has the other setting too; blanks may stand around the colon.
int Find_Setting_Row(std::string_view S, std::size_t colon, int (*find_row)(std::string_view)) {
    const std::string base(Trimmed_Both(S.substr(0, colon)));
    const std::string suffix(Trimmed_Both(S.substr(colon + 1)));
    if (base.empty()) return -1;
    if (suffix == "1" || suffix == "R") return find_row(base + ":" + suffix);
    const char* other = suffix == "2" ? ":1" : suffix == "H" ? ":R" : nullptr;
    if (!other || find_row(base + other) <= 0) return -1;
    return find_row(base);
}

int Find_HM_Entry(std::string_view S) {
    const std::size_t colon = S.find(':');
    if (colon != std::string_view::npos) return Find_Setting_Row(S, colon, Find_HM_Row);
    return Find_HM_Row(Trimmed(S.substr(0, std::min(S.size(), HM_Symbol_Length))));
}

// The groups with a double glide plane e, by the symbols of the newer tables (C m c e for
// C m c a), and the symbols that the space-group table keys the same settings by. A symbol
// written for either setting of a pair that shares one (C m m e: C m m a and C m m b) stands
// for the first, as other programs read it.
constexpr std::pair<std::string_view, std::string_view> Double_Glide_Symbols[] = {
    {"A E M 2", "A B M 2"}, {"B M E 2", "B M A 2"}, {"B 2 E M", "B 2 C M"}, {"C 2 M E", "C 2 M B"},
    {"C M 2 E", "C M 2 A"}, {"A E 2 M", "A C 2 M"}, {"A E A 2", "A B A 2"}, {"B B E 2", "B B A 2"},
    {"B 2 E B", "B 2 C B"}, {"C 2 C E", "C 2 C B"}, {"C C 2 E", "C C 2 A"}, {"A E 2 A", "A C 2 A"},
    {"C M C E", "C M C A"}, {"C C M E", "C C M B"}, {"A E M A", "A B M A"}, {"A E A M", "A C A M"},
    {"B B E M", "B B C M"}, {"B M E B", "B M A B"}, {"C M M E", "C M M A"}, {"A E M M", "A B M M"},
    {"B M E M", "B M C M"}, {"C C C E", "C C C A"}, {"A E A A", "A B A A"}, {"B B E B", "B B C B"},
};

// The text with an e-glide symbol (spaced or not, with its setting suffix) written as the
// table's symbol of the same setting; any other text unchanged.
std::string Without_Double_Glide(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::string_view base = std::string_view(text).substr(0, colon);
    for (const auto& [e_symbol, table_symbol] : Double_Glide_Symbols)
        if (HM_Symbol_Written_As(e_symbol, base))
            return std::string(table_symbol) +
                   (colon == std::string::npos ? std::string() : text.substr(colon));
    return text;
}

// A symbol written without the table's blanks (Fm-3m, P2_1/c, R-3c:H), or with the e of a
// double glide (C m c e, Cmce), stands for the row it writes. The work text becomes that row's
// symbol, with the text's own setting suffix, so that every route reads it as it reads the
// spaced symbol.
int Find_Written_HM_Entry(Request& q) {
    const std::string text = Without_Double_Glide(q.S);
    const std::size_t colon = text.find(':');
    const int entry = colon == std::string::npos
                          ? Find_Written_HM_Row(text)
                          : Find_Setting_Row(text, colon, Find_Written_HM_Row);
    if (entry <= 0) return entry;
    const std::string& spaced = SpaceGroup_Table(entry).HM_Symbol;
    std::string S = spaced.substr(0, spaced.find(':'));
    if (colon != std::string::npos) S += ":" + std::string(Trimmed_Both(text.substr(colon + 1)));
    q.S = S;
    q.Written = true;
    return entry;
}

int Find_Hall_Entry(std::string_view S) {
    static Row_Index index;
    const std::string_view key = Trimmed(S.substr(0, std::min(S.size(), Hall_Symbol_Length)));
    return index.Find(
        key, [](const SpaceGroup_Table_Entry& e) { return Upper_Case(Trimmed(e.Hall_Symbol)); });
}

int Find_Number_Entry(int number) {
    for (int row = 1; row <= SpaceGroup_Table.size(); ++row)
        if (SpaceGroup_Table(row).Group_Number == number) return row;
    return -1;
}

// The tabulated generators describe the setting without an origin-choice suffix; where a
// group's first setting is its origin choice 1, the row of the generators is the next one.
int Find_Generator_Entry(int number) {
    for (int row = 1; row <= SpaceGroup_Table.size(); ++row) {
        const SpaceGroup_Table_Entry& e = SpaceGroup_Table(row);
        if (e.Group_Number == number && e.HM_Symbol.find(':') == std::string::npos) return row;
    }
    return -1;
}

// Settings whose Hermann-Mauguin symbols the symbol reader does not turn into the tabulated
// group; they are built from the table's Hall symbol instead.
bool Needs_Hall_Route(int entry) {
    constexpr std::string_view symbols[] = {"P N M 21", "P 21 N M", "P M 21 N", "B A M B",
                                            "C 4 2 21", "C -4 B 2", "F -4 D 2"};
    const std::string& hm = SpaceGroup_Table(entry).HM_Symbol;
    return std::any_of(std::begin(symbols), std::end(symbols),
                       [&hm](std::string_view s) { return Same_Text(hm, s); });
}

// The table entry and mode for an explicit Mode.
void Choose_Given_Mode(std::string_view mode_text, Request& q) {
    q.Mode = Route_Of(Work_Text(mode_text, 3));
    switch (q.Mode) {
        case Route::HMS:
            q.Entry = Find_HM_Entry(q.S);
            if (q.Entry <= 0) q.Entry = Find_Written_HM_Entry(q);
            break;
        case Route::ITC: {
            int number = 0;
            const std::string_view head = std::string_view(q.S).substr(0, 12);
            if (runtime::Read_List(head, number) == 0)
                q.Entry = Find_Generator_Entry(number);
            else if ((q.Entry = Find_HM_Entry(q.S)) <= 0)
                q.Entry = Find_Written_HM_Entry(q);
            break;
        }
        case Route::HAL:
            q.Entry = Find_Hall_Entry(q.S);
            break;
        default:
            break;
    }
}

// The table entry and mode found from the text itself; false when the text is a number out of
// range, or a symbol whose setting suffix names none of the table.
bool Choose_Mode(Request& q, bool has_gen, bool force_hall) {
    // Kept between calls: GETNUM clears them, and two arrays per group cost their allocation.
    thread_local Array<float, 1> reals(Work_Symbol_Length);
    thread_local Array<int, 1> integers(Work_Symbol_Length);
    int count = 0;
    GETNUM(q.S, reals, integers, count);
    if (count == 1) {
        // A group's number is an integer: 14.5 or 1E1 is no number of a group, where its digits
        // before the point would name one.
        std::string rest(q.S), word;
        Cut_First_Word(rest, nullptr, &word);
        const Number_Verdict verdict =
            Read_Number(word, {.Plus_Sign = false, .Integer = true}).Verdict;
        if (verdict == Number_Verdict::Not_A_Number) {
            Set_Symmetry_Error(" The space-group number " + std::string(word) +
                               " is not an integer");
            return false;
        }
        const int number = integers(1);
        if (verdict != Number_Verdict::Number || number < 1 || number > 230) {
            Set_Symmetry_Error(" Number of Space Group out of limits");
            return false;
        }
        q.Entry = Find_Number_Entry(number);
        q.S = SpaceGroup_Table(q.Entry).Hall_Symbol;
        q.Mode = Route::HAL;
        return true;
    }
    q.Entry = Find_HM_Entry(q.S);
    // A tabulated Hall symbol is read as one before a symbol written without its blanks is
    // looked for.
    if (q.Entry <= 0 && Find_Hall_Entry(q.S) <= 0) q.Entry = Find_Written_HM_Entry(q);
    if (q.Entry > 0) {
        q.Mode = Route::HMS;
        if (force_hall || Needs_Hall_Route(q.Entry)) {
            q.Mode = Route::HAL;
            q.S = SpaceGroup_Table(q.Entry).Hall_Symbol;
        }
        return true;
    }
    q.Entry = Find_Hall_Entry(q.S);
    if (q.Entry > 0) {
        q.Mode = Route::HAL;
    } else if (has_gen) {
        q.Mode = Route::GEN;
    } else if (q.S.find(':') != std::string::npos) {
        // No Hall symbol holds a colon: the Hall reader's message would name the wrong fault.
        Set_Symmetry_Error(" The setting after the colon of " + std::string(Trimmed(q.S)) +
                           " is not one of the tabulated settings of the group");
        return false;
    } else {
        q.Mode = Route::HAL;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Fills shared by the routes.

void Table_Fill(int entry, SpaceGroup_Record& Spg) {
    const SpaceGroup_Table_Entry& e = SpaceGroup_Table(entry);
    Spg.Number = e.Group_Number;
    Set_Text(Spg.HM_Symbol, e.HM_Symbol, HM_Symbol_Length);
    Set_Text(Spg.Hall_Symbol, e.Hall_Symbol, Spg_Hall_Symbol_Length);
    Get_Laue_Class_Name(e.Laue_Number, Spg.Laue_Class);
    Get_Point_Group_Name(e.Point_Group_Number, Spg.Point_Group);
    Set_Text(Spg.Setting_Choice, e.Setting_Code, Spg_Setting_Choice_Length);
    for (int k = 1; k <= 6; ++k)
        Spg.Asym_Unit((k - 1) % 3 + 1, (k - 1) / 3 + 1) = static_cast<float>(e.Asu_Limits(k)) / 24;
}

// The current lattice, as the last reader left it.
void Lattice_Fill(SpaceGroup_Record& Spg) {
    Set_Text(Spg.Lattice_Type, Lattice_Letter, Spg_Lattice_Type_Length);
    Spg.Num_Lattice_Points = Lattice_Point_Count;
    Spg.Centring_Vectors.resize(std::max(Lattice_Point_Count, 0));
    for (int L = 1; L <= Spg.Num_Lattice_Points; ++L)
        Spg.Centring_Vectors(L) = Lattice_Translations(L);
    Spg.Bravais_Lattice.clear();
    if (Lattice_Index >= 1 && Lattice_Index <= Centring_Descriptions.size())
        Set_Text(Spg.Bravais_Lattice, Centring_Descriptions(Lattice_Index),
                 Spg_Bravais_Lattice_Length);
}

std::string_view Centre_Text_Of(int code) {
    return code >= 0 && code <= 2 ? Centre_Texts[code] : std::string_view();
}

void Post_Fill(const Reduced_List& list, SpaceGroup_Record& Spg) {
    Spg.Crystal_System.clear();
    if (list.System_Number >= 1 && list.System_Number <= Crystal_System_Names.size())
        Set_Text(Spg.Crystal_System, Crystal_System_Names(list.System_Number),
                 Spg_Crystal_System_Length);
    Set_Text(Spg.Lattice_Symbol, list.Bravais_Symbol, Spg_Lattice_Symbol_Length);
    Set_Text(Spg.Centre_Text, Centre_Text_Of(list.Centric_Code), Spg_Centre_Text_Length);
    Spg.Centring = list.Centric_Code;
    Spg.Centre_Position = list.Centre;
    Spg.Num_Reduced_Ops = list.N;
    Spg.Num_Generators = std::max(list.N_Generators, 0);
}

// Generators of a tabulated group built from its Hermann-Mauguin symbol, by group number.
int Generators_By_Number(int number) {
    if (number <= 2) return 0;
    if (number <= 15) return 1;
    if (number <= 74) return 2;
    if (number <= 88) return 1;
    if (number <= 142) return 2;
    if (number <= 148) return 1;
    if (number <= 167) return 2;
    if (number <= 176) return 1;
    if (number <= 194) return 2;
    return 3;
}

// Reads the first n operator texts into the list; false at the first that cannot be read,
// whose message stays in the error state.
template <class Texts>
bool Read_Operators(const Texts& texts, int n, Reduced_List& list) {
    for (int k = 1; k <= n; ++k) {
        Parse_Operator_Text(texts(k), 1, list.Rotations(k), &list.Translations(k), true);
        if (Symmetry_Error) return false;
    }
    list.N = n;
    return true;
}

bool Check_Given_Count(const Array<std::string, 1>* Gen, std::optional<int> NGen,
                       std::string_view missing) {
    if (Gen == nullptr || !NGen.has_value() || *NGen < 1) {
        Set_Symmetry_Error(missing);
        return false;
    }
    if (*NGen > Gen->size() || *NGen > Max_Given_Operators) {
        Set_Symmetry_Error(" More operator texts asked for than given (at most 384)");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The routes. Each leaves the reduced list and the filled fields; false when it stopped early.

IMat3 Negative(const IMat3& R) {
    IMat3 m;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) m(i, j) = -R(i, j);
    return m;
}

// The lattice letter of a complete operator list, from the translations of its pure
// translations; the translations found are appended to Found.
char Lattice_From_Operators(const Reduced_List& list, Array<Vec3, 1>& Found, int& N_Found) {
    static const IVec3 reference[] = {IVec3{{0, 6, 6}}, IVec3{{6, 0, 6}}, IVec3{{6, 6, 0}},
                                      IVec3{{6, 6, 6}}, IVec3{{8, 4, 4}}, IVec3{{4, 8, 8}}};
    constexpr std::string_view letters = "ABCIRR";
    bool flag[8] = {};  // P A B C I R F Z
    N_Found = 0;
    for (int k = 1; k <= list.N; ++k) {
        if (list.Rotations(k) != IMat3::identity()) continue;
        const IVec3 v = detail::In_Twelfths(list.Translations(k));
        if (v == IVec3{}) continue;
        if (N_Found < Max_Lattice_Points - 1) Found(++N_Found) = list.Translations(k);
        bool matched = false;
        for (int r = 0; r < 6; ++r)
            if (v == reference[r]) {
                flag[Lattice_Letters.find(letters[r])] = true;
                matched = true;
            }
        if (!matched) flag[7] = true;
    }
    if (flag[1] + flag[2] + flag[3] >= 2) {
        flag[6] = true;
        flag[1] = flag[2] = flag[3] = flag[4] = false;
    } else {
        flag[0] = true;
    }
    char letter = 'P';
    for (int k = 0; k < 8; ++k)
        if (flag[k]) letter = Lattice_Letters[k];
    return letter;
}

bool Route_FIX(std::string_view Symbol_Text, const Array<std::string, 1>* Gen,
               std::optional<int> NGen, Request& q, Reduced_List& list, SpaceGroup_Record& Spg) {
    if (!Check_Given_Count(Gen, NGen, " Generators should be provided if FIX option is Used"))
        return false;
    if (!Read_Operators(*Gen, *NGen, list)) return false;

    const char given = Symbol_Text.empty() ? ' ' : Symbol_Text[0];
    Array<Vec3, 1> found(Max_Lattice_Points);
    int n_found = 0;
    const char derived = Lattice_From_Operators(list, found, n_found);
    const char letter = given == ' ' || given == 'P' || given == 'p'
                            ? derived
                            : static_cast<char>(std::toupper(static_cast<unsigned char>(given)));
    Make_Centring_Vectors(std::string(1, letter), n_found, &found);

    // A complete list of a centred group holds the inversion with every centring translation
    // too; the group has its centre at the origin when any of them is the plain inversion.
    list.Centric_Code = 1;
    for (int k = 1; k <= list.N; ++k) {
        if (list.Rotations(k) != Negative(IMat3::identity())) continue;
        if (detail::In_Twelfths(list.Translations(k)) == IVec3{}) {
            list.Centric_Code = 2;
        } else if (list.Centric_Code != 2) {
            list.Centric_Code = 0;
            for (int i = 1; i <= 3; ++i) list.Centre(i) = list.Translations(k)(i) / 2;
            q.Inversion = k;
        }
    }
    if (list.Centric_Code == 2) list.Centre = Vec3{};
    std::string family;
    Classify_Crystal_System(list.N, list.Rotations, list.System_Number, family);

    Spg.HM_Symbol = "unknown";
    Spg.Hall_Symbol = "unknown";
    Spg.Setting_Choice = "Fixed";
    Spg.Setting_Type = Non_Conventional;
    Spg.Crystal_System.clear();
    Lattice_Fill(Spg);
    Spg.Lattice_Symbol = family.substr(0, 1) + Spg.Lattice_Type;
    Spg.Num_Generators = std::max(*NGen - 1, 0);
    Spg.Centre_Position = list.Centre;
    Spg.Centring = list.Centric_Code;
    Set_Text(Spg.Centre_Text, Centre_Text_Of(list.Centric_Code), Spg_Centre_Text_Length);
    Spg.Num_Reduced_Ops = *NGen;
    return true;
}

void Build_From_Generators(Reduced_List& list) {
    std::string letter;
    Build_Group_From_Generators(list.System_Number, list.Centric_Code, list.IBRAVL, list.N,
                                list.Rotations, list.Translations, list.Bravais_Symbol, list.Centre,
                                list.N_Generators, letter);
}

bool Route_GEN(const Array<std::string, 1>* Gen, std::optional<int> NGen, Reduced_List& list,
               SpaceGroup_Record& Spg) {
    if (!Check_Given_Count(Gen, NGen,
                           " Generators should be provided in GEN calling Set_SpaceGroup"))
        return false;
    for (int k = 1; k <= *NGen; ++k) {
        bool ok = false;
        Read_Generator_Text((*Gen)(k), ok);
        if (!ok) return false;
    }
    Build_Gen_Hall_Symbol(std::span<const std::string>(Gen->data(), *NGen), *NGen,
                          Spg.Gen_Hall_Symbol);
    if (!Read_Operators(*Gen, *NGen, list)) return false;
    Build_From_Generators(list);
    Spg.Setting_Type = Non_Conventional;
    Lattice_Fill(Spg);
    Post_Fill(list, Spg);
    return true;
}

void Read_Hall(std::string_view text, Reduced_List& list) {
    // The reader clears the lists it is given over their whole length: it gets lists of the
    // length of its table, and its operators are copied into the longer one.
    thread_local Rotation_List rotations(Max_Table_Operators);
    thread_local Translation_List translations(Max_Table_Operators);
    Read_Hall_Symbol(list.System_Number, list.Centric_Code, list.IBRAVL, list.N, rotations,
                     translations, list.Bravais_Symbol, list.Centre, list.N_Generators, text);
    const int n = std::clamp(list.N, 0, std::min(rotations.extent(), list.Rotations.extent()));
    for (int k = 1; k <= n; ++k) {
        list.Rotations(k) = rotations(k);
        list.Translations(k) = translations(k);
    }
}

bool Route_HAL(const Request& q, Reduced_List& list, SpaceGroup_Record& Spg) {
    Read_Hall(q.S, list);
    if (Symmetry_Error) return false;
    if (q.Entry > 0)
        Table_Fill(q.Entry, Spg);
    else
        Set_Text(Spg.Hall_Symbol, Upper_Case(q.S), Spg_Hall_Symbol_Length);
    Spg.Setting_Type = From_Hall;
    Lattice_Fill(Spg);
    Post_Fill(list, Spg);
    return true;
}

bool Route_HMS(std::string_view Symbol_Text, Request& q, Reduced_List& list,
               SpaceGroup_Record& Spg) {
    const std::size_t colon = Symbol_Text.find(':');
    const bool suffix_found = colon != std::string_view::npos && q.Entry > 0;
    if (suffix_found) {
        q.S = SpaceGroup_Table(q.Entry).Hall_Symbol;
        Read_Hall(q.S, list);
    } else {
        Read_HM_Symbol(list.System_Number, list.Centric_Code, list.IBRAVL, list.N, list.Rotations,
                       list.Translations, list.Bravais_Symbol, Symbol_Text.substr(0, colon));
        list.N_Generators = 0;
    }
    // The fills below call routines that clear the error state, and the current lattice is
    // the reader's only when it succeeded.
    if (Symmetry_Error) return false;
    if (q.Entry > 0) {
        Table_Fill(q.Entry, Spg);
    } else {
        Set_Text(Spg.HM_Symbol, Symbol_Text, Spg_HM_Symbol_Length);
    }
    Spg.Setting_Type = suffix_found ? From_Hall : From_HM;
    Lattice_Fill(Spg);
    Post_Fill(list, Spg);
    if (!suffix_found)
        Spg.Num_Generators = q.Entry > 0 && Spg.Number > 0 ? Generators_By_Number(Spg.Number) : 0;
    return true;
}

// Splits the generator list at its semicolons; every piece but the last loses its leading
// blanks, and every piece is cut to 20 characters.
std::vector<std::string> Split_Generators(std::string_view list) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = list.find(';', start);
        std::string_view piece = list.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end != std::string_view::npos) {
            const std::size_t first = piece.find_first_not_of(' ');
            piece = first == std::string_view::npos ? std::string_view() : piece.substr(first);
        }
        pieces.push_back(Fixed_Text(piece, Work_Symbol_Length));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return pieces;
}

bool Route_ITC(std::string_view Symbol_Text, const Request& q, Reduced_List& list,
               SpaceGroup_Record& Spg) {
    std::string generators;
    Lookup_IT_Generators(q.S, generators);
    if (Tables_Error) {
        Set_Symmetry_Error(" Problems in SpaceGroup: " + std::string(Trimmed(q.S)) +
                           " => the HM symbol or the number is incorrect ");
        return false;
    }
    const std::vector<std::string> pieces = Split_Generators(generators);
    if (static_cast<int>(pieces.size()) > Max_Given_Operators) {
        Set_Symmetry_Error(" Too many generators in the tabulated list");
        return false;
    }
    if (!Read_Operators([&pieces](int k) -> const std::string& { return pieces[k - 1]; },
                        static_cast<int>(pieces.size()), list))
        return false;
    Build_From_Generators(list);
    if (q.Entry > 0) {
        Table_Fill(q.Entry, Spg);
        Spg.Setting_Type = From_IT_Generators;
    } else {
        Set_Text(Spg.HM_Symbol, Symbol_Text, Spg_HM_Symbol_Length);
    }
    Lattice_Fill(Spg);
    Post_Fill(list, Spg);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Completion.

Sym_Operator_Record Reduced_Operator(const IMat3& R, const Vec3& t) {
    return Sym_Operator_Record{R, Reduce_To_Unit_Cell(t)};
}

void Expand_Operators(const Reduced_List& list, Route mode, SpaceGroup_Record& Spg) {
    const int n = list.N;
    for (int k = 1; k <= n; ++k)
        Spg.Operators(k) = Sym_Operator_Record{list.Rotations(k), list.Translations(k)};
    if (mode == Route::FIX) return;
    int m = n;
    if (Spg.Centring == 0 || Spg.Centring == 2) {
        for (int i = 1; i <= n; ++i) {
            Vec3 t;
            for (int c = 1; c <= 3; ++c)
                t(c) = (Spg.Centring == 0 ? 2 * Spg.Centre_Position(c) : 0.0f) -
                       list.Translations(i)(c);
            Spg.Operators(n + i) = Reduced_Operator(Negative(list.Rotations(i)), t);
        }
        m = 2 * n;
    }
    int next = m;
    for (int L = 2; L <= Spg.Num_Lattice_Points; ++L)
        for (int j = 1; j <= m; ++j) {
            Vec3 t;
            for (int c = 1; c <= 3; ++c)
                t(c) = Spg.Operators(j).Translation(c) + Spg.Centring_Vectors(L)(c);
            Spg.Operators(++next) = Reduced_Operator(Spg.Operators(j).Rotation, t);
        }
}

// Position texts already written for one site, by their exact matrix and translation: the
// images of a special position repeat, and writing the text is the costly part. Entries are
// told apart by a hash of their bits first.
class Position_Texts {
  public:
    const std::string& Text(const Mat3& m, const Vec3& t) {
        const std::uint64_t key = Hash_Of(m, t);
        for (const Entry& e : entries_)
            if (e.key == key && Same_Bits(e.m.m, m.m) && Same_Bits(e.t.v, t.v)) return e.text;
        Entry& e = entries_.emplace_back(Entry{key, m, t, {}});
        Format_Position_Text(m, t, e.text, Point_Text_Length);
        return e.text;
    }

  private:
    struct Entry {
        std::uint64_t key;
        Mat3 m;
        Vec3 t;
        std::string text;
    };
    template <std::size_t N>
    static bool Same_Bits(const std::array<float, N>& a, const std::array<float, N>& b) {
        return std::memcmp(a.data(), b.data(), sizeof(float) * N) == 0;
    }
    static std::uint64_t Hash_Of(const Mat3& m, const Vec3& t) {
        std::uint64_t h = 1469598103934665603ULL;  // FNV-1a over the bits of the floats
        auto mix = [&h](float x) {
            std::uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            h = (h ^ bits) * 1099511628211ULL;
        };
        for (float x : m.m) mix(x);
        for (float x : t.v) mix(x);
        return h;
    }
    std::deque<Entry> entries_;
};

// The texts stored for a site, with their hashes, for the test whether an image is among them.
class Stored_Points {
  public:
    explicit Stored_Points(const Wyckoff_Site_Record& site) : site_(site) {}
    bool Holds(const std::string& text) const {
        const std::size_t h = std::hash<std::string>{}(text);
        for (int p = 1; p <= site_.Num_Points; ++p)
            if (hashes_[static_cast<std::size_t>(p - 1)] == h && site_.Point_Texts(p) == text)
                return true;
        return false;
    }
    void Added() {
        hashes_.resize(static_cast<std::size_t>(site_.Num_Points));
        hashes_.back() = std::hash<std::string>{}(site_.Point_Texts(site_.Num_Points));
    }

  private:
    const Wyckoff_Site_Record& site_;
    std::vector<std::size_t> hashes_;
};

// The orbit texts of one representative position under the operators of the first lattice
// point, an image counted once whatever centring translation relates it to a stored one.
void Fill_Site_By_Texts(const SpaceGroup_Record& Spg, std::string_view representative,
                        Wyckoff_Site_Record& site) {
    const std::size_t first = representative.find_first_not_of(' ');
    site.Num_Points = 1;
    site.Point_Texts(1) = Fixed_Text(representative.substr(first), Point_Text_Length);
    Stored_Points stored(site);
    stored.Added();
    IMat3 R0;
    Vec3 t0;
    Parse_Operator_Text(representative, 1, R0, &t0, false);
    // A representative position is a singular map; its reading never counts as a failure.
    Symmetry_Error = false;
    const int per_lattice_point = Spg.Multiplicity / std::max(Spg.Num_Lattice_Points, 1);
    Position_Texts texts;
    for (int j = 2; j <= per_lattice_point && site.Num_Points < Max_Site_Points; ++j) {
        const Sym_Operator_Record& op = Spg.Operators(j);
        Mat3 m;
        Vec3 t;
        for (int i = 1; i <= 3; ++i) {
            for (int c = 1; c <= 3; ++c) {
                int s = 0;
                for (int k = 1; k <= 3; ++k) s += op.Rotation(i, k) * R0(k, c);
                m(i, c) = static_cast<float>(s);
            }
            float s = op.Translation(i);
            for (int k = 1; k <= 3; ++k) s += static_cast<float>(op.Rotation(i, k)) * t0(k);
            t(i) = s;
        }
        t = Reduce_To_Unit_Cell(t);
        const std::string& text = texts.Text(m, t);
        if (stored.Holds(text)) continue;
        bool seen = false;
        for (int L = 2; L <= Spg.Num_Lattice_Points && !seen; ++L) {
            Vec3 u;
            for (int i = 1; i <= 3; ++i) u(i) = t(i) + Spg.Centring_Vectors(L)(i);
            seen = stored.Holds(texts.Text(m, Reduce_To_Unit_Cell(u)));
        }
        if (seen) continue;
        site.Point_Texts(++site.Num_Points) = Fixed_Text(text, Point_Text_Length);
        stored.Added();
    }
    site.Multiplicity = site.Num_Points * Spg.Num_Lattice_Points;
}

// ---------------------------------------------------------------------------------------------
// Texts by translation codes.
//
// The translations of a tabulated group and of its representative positions are multiples of a
// 24th of the cell. A translation within the slack of k/24 (k from 1 to 23), or exactly 0, has
// code k: the writers' fraction search finds k/24 in its lowest terms for it and for no other
// code as long as the tolerance lies within Max_Grid_Tolerance (other fractions of denominators
// up to 24 are at least 1/576 away) and the slack well within the tolerance. Images then
// compare by integer keys, and texts are put together from the fragments of the codes. A value
// off the grid sends the work to the general writers, which decide by the texts themselves.

constexpr int Grid = 24;
constexpr std::size_t Fraction_Text_Width = 6;   // the writers' longest translation text
constexpr float Image_Text_Tolerance = 0.0002f;  // below it a started row omits its translation
constexpr float Max_Grid_Tolerance = 1.0e-3f;
constexpr int Off_Grid = -1;
constexpr int Max_Site_Operators = 48;  // operators of one lattice point of a space group

struct Grid_Fragments {
    std::uint32_t tolerance = 0;
    bool filled = false;
    float slack = 0.0f;             // within the tolerance; 0 when codes cannot be used
    bool eighths_distinct = false;  // the texts of the eighths tell them apart
    std::array<std::array<char, 8>, Grid> text{};
    std::array<std::uint8_t, Grid> length{};
};

thread_local Grid_Fragments Kept_Fragments;

// The fragments for the current tolerance.
const Grid_Fragments& Fragments() {
    Grid_Fragments& f = Kept_Fragments;
    std::uint32_t t = 0;
    std::memcpy(&t, &Math_Tolerance, sizeof t);
    if (f.filled && f.tolerance == t) return f;
    f.tolerance = t;
    f.filled = true;
    f.slack =
        Math_Tolerance <= Max_Grid_Tolerance ? std::min(4.0e-6f, 0.4f * Math_Tolerance) : 0.0f;
    for (int k = 0; k < Grid; ++k) {
        const std::string_view s =
            detail::Fraction_Text_Of(static_cast<float>(k) / static_cast<float>(Grid));
        // A fraction text of a code has at most six characters; longer ones are off the grid.
        if (s.size() > 6 || s.find(' ') != std::string_view::npos) f.slack = 0.0f;
        const std::size_t n = std::min<std::size_t>(s.size(), 7);
        std::memcpy(f.text[static_cast<std::size_t>(k)].data(), s.data(), n);
        f.length[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(n);
    }
    // The eighths are exact in single precision, so their texts are the writers' for any
    // tolerance; keys stand for texts as long as the texts differ and fit.
    f.eighths_distinct = true;
    for (int k = 0; k < Grid; k += 3) {
        const std::string_view a(f.text[static_cast<std::size_t>(k)].data(),
                                 f.length[static_cast<std::size_t>(k)]);
        if (a.size() > Fraction_Text_Width || a.find(' ') != std::string_view::npos)
            f.eighths_distinct = false;
        for (int l = 0; l < k; l += 3)
            if (a == std::string_view(f.text[static_cast<std::size_t>(l)].data(),
                                      f.length[static_cast<std::size_t>(l)]))
                f.eighths_distinct = false;
    }
    return f;
}

// The code of a translation reduced into the cell, or Off_Grid.
int Grid_Code(float t, float slack) {
    if (t == 0.0f) return 0;
    const float s = t * static_cast<float>(Grid);
    // Codes 1 to 23 only; the test also refuses values that are not numbers.
    if (!(s > 0.5f && s < Grid - 0.5f)) return Off_Grid;
    const int k = static_cast<int>(s + 0.5f);
    return std::abs(s - static_cast<float>(k)) <= static_cast<float>(Grid) * slack ? k : Off_Grid;
}

// An image of a representative position: coefficients (column by column) and the codes of its
// reduced translation, 0 for a translation that the text leaves out.
struct Grid_Image {
    int m[9];
    int code[3];
};

bool Row_Started(const int* m, int i) {
    return m[i] != 0 || m[i + 3] != 0 || m[i + 6] != 0;
}

// The codes of the reduced translation t of an image; false when one is off the grid.
bool Image_Codes(const Vec3& t, float slack, Grid_Image& g) {
    for (int i = 0; i < 3; ++i) {
        const float x = t.v[static_cast<std::size_t>(i)];
        if (Row_Started(g.m, i) && std::abs(x) <= Image_Text_Tolerance) {
            g.code[i] = 0;
            continue;
        }
        g.code[i] = Grid_Code(x, slack);
        if (g.code[i] == Off_Grid) return false;
    }
    return true;
}

// The coefficients in four bits each and the codes in five: equal keys, equal texts.
std::uint64_t Image_Key(const Grid_Image& g) {
    std::uint64_t key = 0;
    for (int b = 0; b < 9; ++b)
        key |= static_cast<std::uint64_t>(static_cast<unsigned>(g.m[b]) & 15u) << (4 * b);
    for (int i = 0; i < 3; ++i) key |= static_cast<std::uint64_t>(g.code[i]) << (36 + 5 * i);
    return key;
}

constexpr std::uint64_t Coefficient_Mask = (std::uint64_t{1} << 36) - 1;

// Whether the coefficients fit the key and their text, with the longest translations, stays
// within the width at which a position text is cut.
bool Keyed_Coefficients(const int* m) {
    std::size_t length = 4 + 3 * Fraction_Text_Width;  // ", " twice, and the translations
    for (int b = 0; b < 9; ++b) {
        const int a = m[b];
        if (a == 0) continue;
        if (a < -7 || a > 7) return false;
        length += a == 1 || a == -1 ? 2 : 3;
    }
    return length <= Point_Text_Length;
}

// The position text of an image as Format_Position_Text writes it, without blanks; its length.
std::size_t Write_Grid_Position(const Grid_Image& g, const Grid_Fragments& f, char* out) {
    constexpr char letters[3] = {'x', 'y', 'z'};
    std::size_t n = 0;
    for (int i = 0; i < 3; ++i) {
        const int a0 = g.m[i], a1 = g.m[i + 3], a2 = g.m[i + 6];
        bool started = false;
        if (a0 >= -1 && a0 <= 1 && a1 >= -1 && a1 <= 1 && a2 >= -1 && a2 <= 1) {
            // Unit coefficients: the terms as the operator writer gives them, from its table.
            const detail::Unit_Terms& terms =
                detail::Unit_Terms_Table[static_cast<std::size_t>(9 * a0 + 3 * a1 + a2 + 13)];
            std::memcpy(out + n, terms.text, sizeof terms.text);
            n += terms.length;
            started = terms.length > 0;
        } else {
            for (int j = 0; j < 3; ++j) {
                const int a = g.m[3 * j + i];
                if (a == 0) continue;
                if (a < 0)
                    out[n++] = '-';
                else if (started)
                    out[n++] = '+';
                if (a > 1 || a < -1) out[n++] = static_cast<char>('0' + std::abs(a));
                out[n++] = letters[j];
                started = true;
            }
        }
        const int k = g.code[i];
        if (!started || k != 0) {
            const char* s = f.text[static_cast<std::size_t>(k)].data();
            std::size_t length = f.length[static_cast<std::size_t>(k)];
            if (!started && length > 0 && s[0] == '+') ++s, --length;
            std::memcpy(out + n, s, length);
            n += length;
        }
        if (i < 2) out[n++] = ',';
    }
    return n;
}

// x reduced into the cell as Reduce_To_Unit_Cell reduces it; the truncation of a value within
// the integer range is the conversion to an integer, which needs no call.
inline float Into_Unit_Cell(float x) {
    const float shifted = x + 10.0f;
    if (!(std::abs(shifted) < 2.0e9f)) return shifted - std::trunc(shifted);
    return shifted - static_cast<float>(static_cast<int>(shifted));
}

// The operators of the first lattice point as the site fill uses them: rotations by rows, also
// in single precision, and translations, also in eighths of the cell where all of them and
// the centring vectors are such multiples (Eighths true).
struct Site_Operator {
    int r[9];
    float f[9];
    float t[3];
    int t8[3];
    // Whether each row i holds one element, 1 or -1, in column Source_Row[i].
    bool Signed_Permutation;
    int Source_Row[3];
};

constexpr int Max_Eighths_Lattice_Points = 4;

struct Site_Operators {
    int n = 0;
    bool Eighths = false;
    bool Distinct_Rotations = false;  // no two operators share a rotation
    int n_lattice = 0;
    int c8[Max_Eighths_Lattice_Points][3];
    Site_Operator op[Max_Site_Operators];
};

// x as a whole number of eighths, below 2 in magnitude; false for any other value. Sums and
// products by small integers of such values are exact in single precision, and so is their
// reduction into the cell: what the general fill computes is then their exact value.
bool In_Eighths(float x, int& k) {
    const float s = x * 8.0f;
    if (!(std::abs(s) < 16.0f)) return false;
    k = static_cast<int>(s);
    return static_cast<float>(k) == s;
}

void Prepare_Site_Operators(const SpaceGroup_Record& Spg, Site_Operators& ops) {
    ops.n = Spg.Multiplicity / std::max(Spg.Num_Lattice_Points, 1);
    if (ops.n > Max_Site_Operators) return;
    bool eighths = Spg.Num_Lattice_Points >= 1 &&
                   Spg.Num_Lattice_Points <= Max_Eighths_Lattice_Points &&
                   Spg.Centring_Vectors.extent() >= Spg.Num_Lattice_Points;
    for (int j = 1; j <= ops.n; ++j) {
        const Sym_Operator_Record& o = Spg.Operators(j);
        Site_Operator& s = ops.op[j - 1];
        for (int i = 1; i <= 3; ++i) {
            for (int k = 1; k <= 3; ++k) {
                s.r[3 * (i - 1) + (k - 1)] = o.Rotation(i, k);
                s.f[3 * (i - 1) + (k - 1)] = static_cast<float>(o.Rotation(i, k));
                eighths &= o.Rotation(i, k) >= -1 && o.Rotation(i, k) <= 1;
            }
            s.t[i - 1] = o.Translation(i);
            eighths = eighths && In_Eighths(o.Translation(i), s.t8[i - 1]);
        }
        s.Signed_Permutation = true;
        for (int i = 0; i < 3; ++i) {
            int count = 0;
            for (int k = 0; k < 3; ++k) {
                const int x = s.r[3 * i + k];
                if (x == 0) continue;
                ++count;
                s.Source_Row[i] = k;
                s.Signed_Permutation &= x == 1 || x == -1;
            }
            s.Signed_Permutation &= count == 1;
        }
    }
    // Rotations compared by their elements packed in a word (Signed_Permutation or not, the
    // elements of a space group's rotations fit two bits each).
    std::uint64_t rotation_key[Max_Site_Operators];
    bool keyed = true;
    for (int j = 0; j < ops.n; ++j) {
        std::uint64_t key = 0;
        for (int b = 0; b < 9; ++b) {
            const int x = ops.op[j].r[b];
            keyed &= x >= -1 && x <= 1;
            key |= static_cast<std::uint64_t>(x + 1) << (2 * b);
        }
        rotation_key[j] = key;
    }
    ops.Distinct_Rotations = keyed;
    for (int j = 1; j < ops.n && ops.Distinct_Rotations; ++j)
        for (int k = 0; k < j; ++k)
            if (rotation_key[j] == rotation_key[k]) ops.Distinct_Rotations = false;
    ops.n_lattice = Spg.Num_Lattice_Points;
    for (int L = 1; L <= Spg.Num_Lattice_Points && eighths; ++L)
        for (int i = 1; i <= 3; ++i)
            eighths = eighths && In_Eighths(Spg.Centring_Vectors(L)(i), ops.c8[L - 1][i - 1]);
    ops.Eighths = eighths;
}

// The image of (R0, t0) under an operator, translation reduced, as the general fill forms it.
// R0 is held by columns, as the image's coefficients are.
void Form_Image(const Site_Operator& op, const int* R0, bool R0_zero, const Vec3& t0, int* m,
                Vec3& t) {
    for (int i = 0; i < 3; ++i) {
        const int* r = op.r + 3 * i;
        if (R0_zero) {
            m[i] = m[i + 3] = m[i + 6] = 0;
        } else {
            for (int c = 0; c < 3; ++c)
                m[3 * c + i] = r[0] * R0[3 * c] + r[1] * R0[3 * c + 1] + r[2] * R0[3 * c + 2];
        }
        const float* f = op.f + 3 * i;
        float s = op.t[i];
        s += f[0] * t0.v[0];
        s += f[1] * t0.v[1];
        s += f[2] * t0.v[2];
        t.v[static_cast<std::size_t>(i)] = Into_Unit_Cell(s);
    }
}

// The codes of an image in eighths into its image: 0 for a translation a started row leaves
// out, else the code in 24ths of the fragments.
void Eighths_Codes(const int* u, Grid_Image& g) {
    for (int i = 0; i < 3; ++i) g.code[i] = 3 * (u[i] & 7);
}

// Fill_Site for a group and representative whose translations are all in eighths: the images
// are formed in integers, with the exact values the general fill computes in single precision.
// False, with the site untouched, when the representative or the fragments do not allow it.
bool Fill_Site_In_Eighths(const Site_Operators& ops, const IMat3& R0, const Vec3& t0,
                          std::string_view point_1, const Grid_Fragments& f,
                          Wyckoff_Site_Record& site) {
    if (!ops.Eighths || !f.eighths_distinct) return false;
    int r0[9], t08[3];
    for (int b = 0; b < 9; ++b) r0[b] = R0.m[static_cast<std::size_t>(b)];
    for (int i = 0; i < 3; ++i)
        if (!In_Eighths(t0.v[static_cast<std::size_t>(i)], t08[i])) return false;
    // The coefficients of an image under a signed permutation are those of R0, rows permuted
    // and signs changed: one test holds for all of them, and their key is put together from
    // the keys of R0's rows.
    if (!Keyed_Coefficients(r0)) return false;
    // Row k of R0, negated or not, in the nibbles of row 0 of a key; row i is 4 i bits up.
    std::uint64_t row_key[3][2];
    for (int k = 0; k < 3; ++k)
        for (int negated = 0; negated < 2; ++negated) {
            std::uint64_t key = 0;
            for (int c = 0; c < 3; ++c) {
                const int a = negated ? -r0[3 * c + k] : r0[3 * c + k];
                key |= static_cast<std::uint64_t>(static_cast<unsigned>(a) & 15u) << (12 * c);
            }
            row_key[k][negated] = key;
        }
    auto codes_key = [](const int* u) {
        std::uint64_t key = 0;
        for (int i = 0; i < 3; ++i) key |= static_cast<std::uint64_t>(u[i] & 7) << (36 + 3 * i);
        return key;
    };
    // Under an invertible R0 images of different rotations have different coefficients: all
    // of them are kept.
    const bool all_kept = ops.Distinct_Rotations && Determinant_3x3(R0) != 0;
    int kept_op[Max_Site_Points];
    int kept_u[Max_Site_Points][3];
    std::uint64_t keys[Max_Site_Points];
    char text[Point_Text_Length + 8];
    Grid_Image g;
    std::memcpy(g.m, r0, sizeof r0);
    Eighths_Codes(t08, g);
    if (std::string_view(text, Write_Grid_Position(g, f, text)) != point_1) return false;
    keys[0] = Image_Key(g) & Coefficient_Mask;
    keys[0] |= codes_key(t08);
    int n = 1;
    for (int j = 2; j <= ops.n && n < Max_Site_Points; ++j) {
        const Site_Operator& op = ops.op[j - 1];
        int* u = kept_u[n];
        std::uint64_t coefficients = 0;
        if (op.Signed_Permutation) {
            for (int i = 0; i < 3; ++i) {
                const int k = op.Source_Row[i];
                const bool negated = op.r[3 * i + k] < 0;
                coefficients |= row_key[k][negated] << (4 * i);
                u[i] = op.t8[i] + (negated ? -t08[k] : t08[k]);
            }
        } else {
            for (int i = 0; i < 3; ++i) {
                const int* r = op.r + 3 * i;
                for (int c = 0; c < 3; ++c)
                    g.m[3 * c + i] = r[0] * r0[3 * c] + r[1] * r0[3 * c + 1] + r[2] * r0[3 * c + 2];
                u[i] = op.t8[i] + r[0] * t08[0] + r[1] * t08[1] + r[2] * t08[2];
            }
            if (!Keyed_Coefficients(g.m)) return false;
            coefficients = Image_Key(g) & Coefficient_Mask;
        }
        kept_op[n] = j;
        if (all_kept) {
            ++n;
            continue;
        }
        const std::uint64_t key = coefficients | codes_key(u);
        bool seen = false, same_coefficients = false;
        for (int p = 0; p < n; ++p) {
            seen |= keys[p] == key;
            same_coefficients |= ((keys[p] ^ key) & Coefficient_Mask) == 0;
        }
        for (int L = 1; L < ops.n_lattice && same_coefficients && !seen; ++L) {
            int v[3];
            for (int i = 0; i < 3; ++i) v[i] = u[i] + ops.c8[L][i];
            const std::uint64_t shifted_key = coefficients | codes_key(v);
            for (int p = 0; p < n; ++p) seen |= keys[p] == shifted_key;
        }
        if (!seen) keys[n++] = key;
    }
    site.Num_Points = n;
    site.Point_Texts(1).assign(point_1);
    for (int p = 1; p < n; ++p) {
        const Site_Operator& op = ops.op[kept_op[p] - 1];
        for (int i = 0; i < 3; ++i) {
            const int* r = op.r + 3 * i;
            for (int c = 0; c < 3; ++c)
                g.m[3 * c + i] = r[0] * r0[3 * c] + r[1] * r0[3 * c + 1] + r[2] * r0[3 * c + 2];
        }
        Eighths_Codes(kept_u[p], g);
        site.Point_Texts(p + 1).assign(text, Write_Grid_Position(g, f, text));
    }
    site.Multiplicity = site.Num_Points * ops.n_lattice;
    return true;
}

// The orbit texts of one representative position under the operators of the first lattice
// point, an image counted once whatever centring translation relates it to a stored one. The
// images compare by their keys and only those kept are written; a site with a translation off
// the grid, coefficients the keys cannot hold, or a representative not written as the writer
// would write it, is compared by its texts.
void Fill_Site(const SpaceGroup_Record& Spg, const Site_Operators& ops,
               std::string_view representative, Wyckoff_Site_Record& site) {
    const Grid_Fragments& f = Fragments();
    if (ops.n > Max_Site_Operators) return Fill_Site_By_Texts(Spg, representative, site);
    const std::size_t first = representative.find_first_not_of(' ');
    IMat3 R0;
    Vec3 t0;
    Parse_Operator_Text(representative, 1, R0, &t0, false);
    // A representative position is a singular map; its reading never counts as a failure.
    Symmetry_Error = false;
    const std::string_view point_1 = Trimmed(
        representative.substr(first, std::min(representative.size() - first, Point_Text_Length)));
    if (Fill_Site_In_Eighths(ops, R0, t0, point_1, f, site)) return;
    if (f.slack <= 0.0f) return Fill_Site_By_Texts(Spg, representative, site);

    Grid_Image kept[Max_Site_Points];
    std::uint64_t keys[Max_Site_Points];
    char text[Point_Text_Length + 8];
    int r0[9];
    bool r0_zero = true;
    for (int b = 0; b < 9; ++b) {
        r0[b] = R0.m[static_cast<std::size_t>(b)];
        r0_zero &= r0[b] == 0;
    }
    {
        Grid_Image& g = kept[0];
        std::memcpy(g.m, r0, sizeof r0);
        if (!Keyed_Coefficients(g.m) || !Image_Codes(Reduce_To_Unit_Cell(t0), f.slack, g))
            return Fill_Site_By_Texts(Spg, representative, site);
        const std::size_t n = Write_Grid_Position(g, f, text);
        if (std::string_view(text, n) != point_1)
            return Fill_Site_By_Texts(Spg, representative, site);
        keys[0] = Image_Key(g);
    }

    int n = 1;
    for (int j = 2; j <= ops.n && n < Max_Site_Points; ++j) {
        Grid_Image& g = kept[n];
        Vec3 t;
        Form_Image(ops.op[j - 1], r0, r0_zero, t0, g.m, t);
        if ((!r0_zero && !Keyed_Coefficients(g.m)) || !Image_Codes(t, f.slack, g))
            return Fill_Site_By_Texts(Spg, representative, site);
        const std::uint64_t key = Image_Key(g);
        bool seen = false, same_coefficients = false;
        for (int p = 0; p < n; ++p) {
            seen |= keys[p] == key;
            same_coefficients |= ((keys[p] ^ key) & Coefficient_Mask) == 0;
        }
        // Texts differ where coefficients do: centring translations matter only for images
        // with the coefficients of a kept one.
        for (int L = 2; L <= Spg.Num_Lattice_Points && same_coefficients && !seen; ++L) {
            Vec3 u;
            for (int i = 1; i <= 3; ++i) u(i) = Into_Unit_Cell(t(i) + Spg.Centring_Vectors(L)(i));
            Grid_Image shifted = g;
            if (!Image_Codes(u, f.slack, shifted))
                return Fill_Site_By_Texts(Spg, representative, site);
            const std::uint64_t shifted_key = Image_Key(shifted);
            for (int p = 0; p < n; ++p) seen |= keys[p] == shifted_key;
        }
        if (!seen) keys[n++] = key;
    }
    site.Num_Points = n;
    site.Point_Texts(1).assign(point_1);
    for (int p = 1; p < n; ++p)
        site.Point_Texts(p + 1).assign(text, Write_Grid_Position(kept[p], f, text));
    site.Multiplicity = site.Num_Points * Spg.Num_Lattice_Points;
}

void Write_Operator_Texts(SpaceGroup_Record& Spg) {
    for (int i = 1; i <= Spg.Multiplicity; ++i)
        Format_Operator_Text(Spg.Operators(i).Rotation, Spg.Operators(i).Translation,
                             Spg.Operator_Texts(i));
}

// Find_Wyckoff_Row through an index of the first row of each symbol, built when first asked
// and again when the table's size changes: a search of the table's 273 rows costs a good part
// of a small group's construction.
int Find_Wyckoff_Row_Indexed(std::string_view hm_symbol) {
    static std::unordered_map<std::string, int> rows;
    static int built_for = -1;
    if (Trimmed(hm_symbol).empty() || !Wyckoff_Table.allocated()) return 0;
    if (built_for != Wyckoff_Table.size()) {
        rows.clear();
        for (int k = Wyckoff_Table.lbound(); k <= Wyckoff_Table.ubound(); ++k)
            rows.emplace(Wyckoff_Table(k).HM_Symbol, k);
        built_for = Wyckoff_Table.size();
    }
    const std::string key(Trimmed(hm_symbol.substr(0, Wyckoff_Symbol_Length)));
    const auto it = rows.find(key);
    if (it == rows.end()) return 0;
    // A table changed in place since is searched as Find_Wyckoff_Row searches it.
    if (Wyckoff_Table(it->second).HM_Symbol != key) return Find_Wyckoff_Row(hm_symbol);
    return it->second;
}

void Fill_Wyckoff(SpaceGroup_Record& Spg) {
    const int row = Find_Wyckoff_Row_Indexed(Spg.HM_Symbol.substr(0, HM_Symbol_Length));
    if (row == 0) return;
    const Wyckoff_Table_Entry& e = Wyckoff_Table(row);
    Spg.Wyckoff_Info.Num_Sites = std::min(e.Num_Orbits, Max_Wyckoff_Sites);
    Site_Operators ops;
    Prepare_Site_Operators(Spg, ops);
    for (int k = 1; k <= Spg.Wyckoff_Info.Num_Sites; ++k) {
        Wyckoff_Site_Record& site = Spg.Wyckoff_Info.Sites(k);
        // The record was reset at the start, so its point texts are blank already.
        site.Num_Points = 0;
        if (Trimmed(e.Representatives(k)).empty()) continue;
        Fill_Site(Spg, ops, e.Representatives(k), site);
    }
}

void Complete(const Reduced_List& list, const Request& q, SpaceGroup_Record& Spg) {
    const int n = list.N;
    Spg.Hexagonal = Has_Hexagonal_Rotations(n, list.Rotations);
    Last_Group_Hexagonal = Spg.Hexagonal;
    if (q.Mode == Route::FIX)
        Spg.Multiplicity = n;
    else
        Spg.Multiplicity = (Spg.Centring == 1 ? 1 : 2) * n * Spg.Num_Lattice_Points;
    Spg.Operators.resize(Spg.Multiplicity);
    Spg.Operator_Texts.resize(Spg.Multiplicity);
    Expand_Operators(list, q.Mode, Spg);
    Write_Operator_Texts(Spg);
    if (q.Entry <= 0) Derive_Laue_And_Point_Group(Spg, Spg.Laue_Class, Spg.Point_Group);
    if (Spg.Centring == 0) {
        const int inversion = q.Mode == Route::FIX ? q.Inversion : n + 1;
        Set_Text(
            Spg.Centre_Text,
            std::string(Trimmed(Spg.Centre_Text)) + "  Gen(-1):" + Spg.Operator_Texts(inversion),
            Spg_Centre_Text_Length);
    }
    if (q.Mode == Route::GEN) Derive_Hall_Symbol(Spg);
    if (Trimmed(Spg.HM_Symbol).empty()) return;
    Fill_Wyckoff(Spg);
    if (Spg.HM_Symbol.size() > 1)
        Spg.HM_Symbol = Spg.HM_Symbol.substr(0, 1) + Lower_Case(Spg.HM_Symbol.substr(1));
}

void Clear_Failed_Record(SpaceGroup_Record& Spg) {
    Reset_SpaceGroup(Spg);
    for (int i = 1; i <= 3; ++i) Spg.Asym_Unit(i, 2) = 1.0f;
}

}  // namespace

void detail::Drop_Kept_Group_Texts() {
    Kept_Fragments = {};
}

void Set_SpaceGroup(std::string_view Symbol_Text, SpaceGroup_Record& Spg,
                    const Array<std::string, 1>* Gen, std::optional<int> NGen,
                    std::optional<std::string_view> Mode,
                    std::optional<std::string_view> Force_Hall) {
    Clear_Failed_Record(Spg);
    Clear_Symmetry_Error();
    // The built-in tables are constant once filled: refilling them on every call would cost
    // more than building the group.
    if (!SpaceGroup_Table.allocated()) Load_SpaceGroup_Table();
    if (!Wyckoff_Table.allocated()) Load_Wyckoff_Table();

    Request q;
    q.S = Work_Text(Symbol_Text, Work_Symbol_Length);
    if (Mode.has_value())
        Choose_Given_Mode(*Mode, q);
    else if (!Choose_Mode(q, Gen != nullptr, Force_Hall.has_value()))
        return Clear_Failed_Record(Spg);

    // The lists of earlier calls are reused: a fresh one would be most of the cost of a small
    // group. A call made while another is under way (the Hall-symbol derivation builds groups)
    // takes a list of its own.
    thread_local std::vector<std::unique_ptr<Reduced_List>> lists;
    thread_local std::size_t depth = 0;
    if (lists.size() <= depth) lists.push_back(std::make_unique<Reduced_List>());
    struct Depth_Guard {
        std::size_t& d;
        ~Depth_Guard() { --d; }
    } guard{++depth};
    Reduced_List& list = *lists[depth - 1];
    list.Reset();
    // A copy: the routes may rewrite the work text.
    const std::string symbol = q.Written ? q.S : std::string(Symbol_Text);
    bool read = false;
    switch (q.Mode) {
        case Route::FIX:
            read = Route_FIX(Symbol_Text, Gen, NGen, q, list, Spg);
            break;
        case Route::GEN:
            read = Route_GEN(Gen, NGen, list, Spg);
            break;
        case Route::HAL:
            read = Route_HAL(q, list, Spg);
            break;
        case Route::HMS:
            read = Route_HMS(symbol, q, list, Spg);
            break;
        case Route::ITC:
            read = Route_ITC(symbol, q, list, Spg);
            break;
        case Route::None:
            Set_Symmetry_Error(" Problems in SpaceGroup");
            break;
    }
    // A failed reading leaves no half-built group behind: nothing of it may be taken for a
    // group, least of all a lattice that an earlier call left.
    if (!read || Symmetry_Error) return Clear_Failed_Record(Spg);
    Complete(list, q, Spg);
}

bool Symbol_Builds_Group(std::string_view Symbol, const SpaceGroup_Record& Spg) {
    if (Trimmed(Symbol).empty() || Spg.Multiplicity <= 0) return false;
    const Saved_Group_State state;
    const Scoped_Restore error(Symmetry_Error_State);
    SpaceGroup_Record built;
    Set_SpaceGroup(Symbol, built);
    return !Symmetry_Error && Same_Operator_Set(built, Spg);
}

}  // namespace quarnel
