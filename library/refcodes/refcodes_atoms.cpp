/*
 * Turns directive lines into changes of the codes and multipliers held in atom and magnetic-domain
 * records, with matching entries in the shared parameter vector. Read_Refinement_Directives cuts
 * lines into groups; a fix or vary group goes to Set_Atom_Codes, which resolves its names to atoms
 * and items, and then to Set_Atom_Code, which applies them. Code 0 marks an unrefined item and a
 * positive code is the index of its entry, so a release can renumber codes and a copy taken before
 * it may be stale. Results come back through the records and the shared Num_Refinable,
 * Num_Constraints and parser error state.
 */
#include "refcodes/refcodes_atoms.h"

#include <algorithm>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "refcodes/refcodes_restraints.h"
#include "refcodes/refcodes_site.h"

namespace quarnel {

using refcodes_detail::Named_Bounds;
using refcodes_detail::Single_Number;

namespace refcodes_detail {

// Compares the whole prefix, underscore included and case ignored, so "b_Fe1" gives 4 and cannot
// be mistaken for "B11_". The result is the table position plus one, which leaves 0 free for an
// unknown prefix and -1 for a bare label.
int Code_Name_Index(std::string_view name) {
    const std::size_t under = name.find('_');
    if (under == std::string_view::npos) return -1;
    const std::string prefix = Upper_Case(name.substr(0, under + 1));
    for (std::size_t i = 0; i < Code_Names.size(); ++i)
        if (prefix == Upper_Case(Code_Names[i])) return static_cast<int>(i) + 1;
    return 0;
}

std::string Label_Part(std::string_view name) {
    const std::size_t under = name.find('_');
    // The cut is at the first underscore, so a label may hold further ones: "X_Fe_1" gives "Fe_1".
    // A bare label that holds an underscore is split too, which makes its beginning count as a
    // code-name.
    const std::string_view rest = under == std::string_view::npos ? name : name.substr(under + 1);
    return std::string(Trimmed(rest.substr(0, std::min<std::size_t>(6, rest.size()))));
}

bool Label_Matches(std::string_view item_label, std::string_view label_part) {
    // An empty label part is refused first, since a name such as "X_" would otherwise match an
    // atom whose label is blank.
    return !label_part.empty() && Upper_Case(Trimmed(item_label)) == Upper_Case(label_part);
}

int Find_Atom(const Atom_List_Record& list, std::string_view label_part) {
    for (int i = 1; i <= list.Atom_Count; ++i)
        if (Label_Matches(list.Atoms(i).Label, label_part)) return i;
    return 0;
}

int Option_Of(std::string_view group, std::initializer_list<const char*> words) {
    std::string head = Lower_Case(group.substr(0, std::min<std::size_t>(4, group.size())));
    // The head is filled up to four characters so that a short word at the end of a group still
    // compares equal: "all" becomes "all ". A code-name keeps its underscore, so "occ_Fe1" gives
    // "occ_", which differs from "occ " and is not taken for the option.
    head.resize(4, ' ');
    int k = 0;
    for (const char* w : words) {
        ++k;
        if (head == Padded(w, 4)) return k;
    }
    return 0;
}

// Walks the words once, attaching numbers to the name before them: "X_Fe1 0.1 0.4 0.01 1" gives
// lower 0.1, upper 0.4, step 0.01 and boundary 1. An empty group succeeds with no names and zero
// bounds, which Set_Atom_Codes takes as a request for all atoms.
bool Read_Group(std::string_view group, std::vector<Named_Bounds>& names, Named_Bounds& numbers) {
    names.clear();
    numbers = Named_Bounds{};
    const std::string text(Trimmed(group));
    Array<std::string, 1> words;
    int count = 0;
    if (!Split_Words(group, 30, 20, words, count)) {
        Set_Code_Parser_Error("Too many words in " + text);
        return false;
    }
    auto put = [](Named_Bounds& b, int k, float v) {
        // A first number sets both limits, so a name followed by one number gets lower equal to
        // upper until a second number replaces the upper one.
        if (k == 1) b.lower = b.upper = v;
        if (k == 2) b.upper = v;
        if (k == 3) b.step = v;
        if (k == 4) b.boundary = static_cast<int>(v);
    };
    int given = 0;
    bool any_name = false;
    for (int w = 1; w <= count; ++w) {
        float v = 0.0f;
        int iv = 0;
        if (Single_Number(words(w), &v, &iv)) {
            // Numbers that come before the first name are dropped, and so are those after the
            // fourth for a name. The count starts again at 0 with the next name.
            if (!names.empty() && ++given <= 4) {
                if (given == 4)
                    names.back().boundary = iv;
                else
                    put(names.back(), given, v);
            }
            continue;
        }
        any_name = true;
        names.push_back(Named_Bounds{words(w)});
        given = 0;
    }
    // A group with a name, or with no words, is complete here. What follows handles numbers alone,
    // which are read again from the full text as one set of bounds.
    if (any_name || count == 0) return true;
    Array<float, 1> reals(5);
    Array<int, 1> ints(5);
    int n = 0;
    GETNUM(text, reals, ints, n);
    if (n < 1 || n > 4) {
        Set_Code_Parser_Error("Only numbers in " + text);
        return false;
    }
    for (int k = 1; k <= n; ++k) put(numbers, k, reals(k));
    // Takes the boundary from the integer reading, replacing the one put had converted from a
    // float, because a float cannot hold all large integers exactly.
    if (n == 4) numbers.boundary = ints(4);
    return true;
}

namespace {

// The component's new code from the site routine, with the other components left as they were
// unless the site ties an unrefined one to it: a refined component keeps its own parameter, and
// an unrefined one gets no code of its own from this call.
template <class Codes, class Mults, class Call>
bool Vary_One_Component(Codes& codes, Mults& mults, int j, Call&& site_call) {
    const Codes old_codes = codes;
    const Mults old_mults = mults;
    // Multipliers of the other unrefined components are zeroed and that of j is set to 1, so the
    // site routine receives j as the component asked for. Components that already have a code go
    // in with their multipliers unchanged.
    for (int k = 1; k <= codes.size(); ++k)
        if (k != j && codes(k) == 0) mults(k) = 0.0f;
    mults(j) = 1.0f;
    site_call(codes, mults);
    for (int k = 1; k <= codes.size(); ++k) {
        if (k == j) continue;
        // A component counts as tied when it had no code before and now shares the nonzero code of
        // j. It keeps the code and multiplier the site gave it; the rest get their saved ones
        // back, so an earlier refinement is not overwritten.
        const bool tied = old_codes(k) == 0 && codes(k) != 0 && codes(k) == codes(j);
        if (!tied) {
            codes(k) = old_codes(k);
            mults(k) = old_mults(k);
        }
    }
    // The site routine works on Num_Refinable itself. If the counter goes from 7 to 8 and j comes
    // back with code 8, entry 8 is new and the caller must fill it; otherwise the counter is taken
    // back by one, so that no unfilled entry is counted.
    if (codes(j) == Num_Refinable && codes(j) != 0) return true;
    --Num_Refinable;
    return false;
}

}  // namespace

bool Vary_Site_Coordinate(const Vec3& position, IVec3& codes, Vec3& mults, int j,
                          const SpaceGroup_Record& group) {
    return Vary_One_Component(codes, mults, j, [&](IVec3& c, Vec3& m) {
        Get_Site_Position_Codes(position, group, Num_Refinable, c, m);
    });
}

bool Vary_Site_Beta(const Vec3& position, Vec6& betas, IVec6& codes, Vec6& mults, int j,
                    const SpaceGroup_Record& group) {
    return Vary_One_Component(codes, mults, j, [&](IVec6& c, Vec6& m) {
        Get_Site_Beta_Codes(position, betas, group, Num_Refinable, c, m);
    });
}

}  // namespace refcodes_detail

namespace {

using refcodes_detail::Code_Name_Index;
using refcodes_detail::Find_Atom;
using refcodes_detail::Label_Part;

// The code name must lie in 1..21 because it indexes the table directly. For code 1 and label
// "Fe1" the name is "X_Fe1", the same form the directives use.
std::string Item_Name(int code_name, const Atom_Record& a) {
    return std::string(Code_Names[code_name - 1]) + std::string(Trimmed(a.Label));
}

// The value, multiplier and code of item `code_name` (1..11) of an atom.
struct Item_Ref {
    float* value;
    float* mult;
    int* code;
};

// Maps 1..3 to the position, 4 to Biso, 5 to the occupancy and 6..11 to Aniso components 1..6.
// Code 12 stands for the whole tensor and must be expanded before the call, since here it would
// ask for component 7.
Item_Ref Item_Of(Atom_Record& a, int code_name) {
    if (code_name <= 3)
        return {&a.Position(code_name), &a.Position_Mult(code_name), &a.Position_Code(code_name)};
    if (code_name == 4) return {&a.Biso, &a.Biso_Mult, &a.Biso_Code};
    if (code_name == 5) return {&a.Occ, &a.Occ_Mult, &a.Occ_Code};
    return {&a.Aniso(code_name - 5), &a.Aniso_Mult(code_name - 5), &a.Aniso_Code(code_name - 5)};
}

// The code-name indices an option names (fix and vary alike), in order.
std::vector<int> Items_Of_Option(int option) {
    // The cases follow the order of the option words in Read_Refinement_Directives: xyz, occ,
    // biso, bani, all. They return code-names, not options, so occ is option 2 but item 5. With
    // option 5 the order of the list is also the order in which new entries are numbered.
    switch (option) {
        case 1:
            return {1, 2, 3};
        case 2:
            return {5};
        case 3:
            return {4};
        case 4:
            return {12};
        case 5:
            return {1, 2, 3, 5, 4, 12};
        default:
            return {};
    }
}

// The refusal a fix or vary would meet before it changes anything (empty when none).
std::string Refusal(int option, bool fix, int code_name) {
    // The option is judged before the code-name: options 1..5 are accepted whatever the code-name
    // is, as they choose the items themselves. Without an option the code-name must lie in 1..12,
    // so a bare label, passed as 0, is refused.
    if (option >= 6)
        return fix ? "Incompatible information for this type of variable "
                   : "Option Not defined by this type of variables";
    if (option >= 1) return {};
    if (code_name == 0) return "Option not defined";
    if (code_name >= 13)
        return fix ? "Option not defined for this type of variable "
                   : "Option Not defined by this type of variables";
    return {};
}

// Set_Atom_Code fills this by position, so the order of the fields must stay lower, upper, step,
// boundary.
struct Item_Bounds {
    float lower, upper, step;
    int boundary;
};

// Writes an entry that has already been counted, taking the item's present value from the atom.
// The const_cast is needed because Item_Of returns writable pointers; the atom is only read
// through them here.
void Fill_Entry(int n, const Atom_Record& a, int code_name, const Item_Bounds& b, int atom) {
    Set_Refinable_Entry(n, *Item_Of(const_cast<Atom_Record&>(a), code_name).value,
                        Item_Name(code_name, a), b.lower, b.upper, b.step, b.boundary, atom);
}

void Vary_Plain(Atom_Record& a, int code_name, const Item_Bounds& b, int atom) {
    Item_Ref item = Item_Of(a, code_name);
    // An item that already has a parameter is left alone without an error, so a repeated vary
    // keeps the first bounds and uses no second entry.
    if (*item.code != 0) return;
    const int n = Add_Refinable_Entry(*item.value, Item_Name(code_name, a), b.lower, b.upper,
                                      b.step, b.boundary, atom);
    // Zero means the vector was full and the error is set. Code and multiplier are written after
    // this test, so a refused item stays unrefined.
    if (n == 0) return;
    *item.mult = 1.0f;
    *item.code = n;
}

void Vary_Coordinate(Atom_Record& a, int j, const SpaceGroup_Record& group, const Item_Bounds& b,
                     int atom) {
    // The code is tested before the room, so a component that is already refined raises no error
    // when the vector is full. The room must be checked before the site call, because that call
    // advances the counter without looking at the limit kept here.
    if (a.Position_Code(j) != 0 || !Refinable_Room(Item_Name(j, a))) return;
    if (refcodes_detail::Vary_Site_Coordinate(a.Position, a.Position_Code, a.Position_Mult, j,
                                              group))
        Fill_Entry(Num_Refinable, a, j, b, atom);
}

void Vary_Beta(Atom_Record& a, int j, const SpaceGroup_Record& group, const Item_Bounds& b,
               int atom) {
    // Here j runs over 1..6 within the tensor, while names and values use the code-name index j +
    // 5: B11 is component 1 and code-name 6.
    if (a.Aniso_Code(j) != 0 || !Refinable_Room(Item_Name(j + 5, a))) return;
    if (refcodes_detail::Vary_Site_Beta(a.Position, a.Aniso, a.Aniso_Code, a.Aniso_Mult, j, group))
        Fill_Entry(Num_Refinable, a, j + 5, b, atom);
}

// All six components at once: components the site ties together share one new entry.
void Vary_All_Betas(Atom_Record& a, const SpaceGroup_Record& group, const Item_Bounds& b,
                    int atom) {
    // Keeps the whole atom, since the site routine is given the tensor, its codes and its
    // multipliers to write to, and all of these must return to their old state if the vector has
    // too little room.
    const Atom_Record saved = a;
    a.Aniso_Mult = Vec6{{1, 1, 1, 1, 1, 1}};
    const int s = Num_Refinable;
    // The routine advances a copy of the counter. Num_Refinable itself moves later, one step for
    // each entry actually stored.
    int counter = s;
    Get_Site_Beta_Codes(a.Position, a.Aniso, group, counter, a.Aniso_Code, a.Aniso_Mult);
    int fresh = 0;
    for (int j = 1; j <= 6; ++j) {
        bool earlier = false;
        // Counts the distinct codes above s, which is the number of new entries needed. With s =
        // 10 and returned codes 11, 11, 12, 0, 0, 0 the result is 2, so the vector must hold at
        // least 12.
        for (int k = 1; k < j; ++k) earlier = earlier || a.Aniso_Code(k) == a.Aniso_Code(j);
        if (a.Aniso_Code(j) > s && !earlier) ++fresh;
    }
    if (s + fresh > Max_Refinable) {
        a = saved;
        Refuse_Refinable_Entry(Item_Name(6, a));
        return;
    }
    // The loop overwrites the atom's codes with final numbers, so ties are looked up in this
    // untouched copy. Comparing with the atom itself could confuse a new number with one the
    // routine returned.
    const IVec6 returned = a.Aniso_Code;
    for (int j = 1; j <= 6; ++j) {
        if (returned(j) <= s) continue;
        int k = 1;
        while (k < j && returned(k) != returned(j)) ++k;
        // An earlier component with the same returned code already has its entry, so its final
        // code is copied. Returned codes 11, 11, 13 after s = 10 become 11, 11, 12, which leaves
        // no gap in the vector.
        if (k < j) {
            a.Aniso_Code(j) = a.Aniso_Code(k);
            continue;
        }
        ++Num_Refinable;
        a.Aniso_Code(j) = Num_Refinable;
        Fill_Entry(Num_Refinable, a, j + 5, b, atom);
    }
}

void Fix_Item(Atom_List_Record& list, int atom, int code_name) {
    // The whole tensor is fixed one component at a time. Each nested call reads its code afresh,
    // because the release before it may have removed that code or lowered it.
    if (code_name == 12) {
        for (int j = 6; j <= 11; ++j) Fix_Item(list, atom, j);
        return;
    }
    const int code = *Item_Of(list.Atoms(atom), code_name).code;
    // The release goes by entry number through the whole list, so items of other atoms tied to the
    // same parameter lose it as well.
    if (code != 0) Release_Atom_Param(code, list);
}

// Coordinates and betas go through the site routines because symmetry can fix or tie them; Biso
// and occupancy take an entry directly. The last branch takes whatever exceeds 11, so callers must
// refuse codes of 13 and above beforehand, as Refusal does.
void Vary_Item(Atom_List_Record& list, int atom, int code_name, const SpaceGroup_Record& group,
               const Item_Bounds& b) {
    Atom_Record& a = list.Atoms(atom);
    if (code_name <= 3)
        Vary_Coordinate(a, code_name, group, b, atom);
    else if (code_name <= 5)
        Vary_Plain(a, code_name, b, atom);
    else if (code_name <= 11)
        Vary_Beta(a, code_name - 5, group, b, atom);
    else
        Vary_All_Betas(a, group, b, atom);
}

}  // namespace

void Set_Atom_Code(int option, std::string_view mode, int atom, int code_name, float lower,
                   float upper, float step, int boundary, Atom_List_Record& list,
                   const SpaceGroup_Record& group) {
    Clear_Code_Parser_Error();
    if (atom < 1 || atom > list.Atom_Count) {
        Set_Code_Parser_Error("Number of atom no defined");
        return;
    }
    const bool fix = mode == "fix";
    // A mode other than "fix" or "var" changes nothing and leaves the error state clear. The
    // comparison is case-sensitive.
    if (!fix && mode != "var") return;
    const std::string refusal = Refusal(option, fix, code_name);
    if (!refusal.empty()) {
        Set_Code_Parser_Error(refusal);
        return;
    }
    // A given option replaces the code-name altogether: option 1 with code-name 2 acts on x, y and
    // z, not on y alone.
    const std::vector<int> items =
        option >= 1 ? Items_Of_Option(option) : std::vector<int>{code_name};
    const Item_Bounds b{lower, upper, step, boundary};
    for (int item : items) {
        if (fix)
            Fix_Item(list, atom, item);
        else
            Vary_Item(list, atom, item, group, b);
        // Stops at the first refusal, but items done before it keep their change. If the vector
        // fills up after x, y and z of an "all", those three stay refined.
        if (Code_Parser_Error) return;
    }
}

void Set_Atom_Codes(int option, std::string_view mode, std::string_view group_text,
                    Atom_List_Record& list, const SpaceGroup_Record& group) {
    Clear_Code_Parser_Error();
    std::vector<Named_Bounds> names;
    Named_Bounds numbers;
    if (!refcodes_detail::Read_Group(group_text, names, numbers)) return;
    // Without names the same bounds go to all atoms, with code-name 0, so an option is needed to
    // say which items are meant. For_Every_Item keeps the first error, which the next
    // Set_Atom_Code would otherwise clear.
    if (names.empty()) {
        refcodes_detail::For_Every_Item(refcodes_detail::Item_Range(list.Atom_Count), [&](int i) {
            Set_Atom_Code(option, mode, i, 0, numbers.lower, numbers.upper, numbers.step,
                          numbers.boundary, list, group);
        });
        return;
    }
    // Holds a name already resolved to atom and item. The bounds pointer refers into the names
    // vector, which must therefore not change until the second loop has finished.
    struct Target {
        int atom, code_name;
        const Named_Bounds* bounds;
    };
    std::vector<Target> targets;
    const bool fix = mode == "fix";
    for (const Named_Bounds& nb : names) {
        int index = Code_Name_Index(nb.name);
        if (index == 0) {
            Set_Code_Parser_Error("Code-name not found for " + std::string(Trimmed(nb.name)));
            return;
        }
        // A bare label gives -1, which becomes 0 here: with an option it names just the atom, and
        // without one Refusal turns it down.
        index = std::max(index, 0);
        const int atom = Find_Atom(list, Label_Part(nb.name));
        if (atom == 0) {
            Set_Code_Parser_Error(" Atom label not found for " + std::string(Trimmed(group_text)));
            return;
        }
        if (const std::string r = Refusal(option, fix, index); !r.empty()) {
            Set_Code_Parser_Error(r);
            return;
        }
        targets.push_back({atom, index, &nb});
    }
    // Names and options have passed by now, but a full vector can still stop this loop, and
    // targets handled before that stay changed.
    for (const Target& t : targets) {
        Set_Atom_Code(option, mode, t.atom, t.code_name, t.bounds->lower, t.bounds->upper,
                      t.bounds->step, t.bounds->boundary, list, group);
        if (Code_Parser_Error) return;
    }
}

namespace refcodes_detail {

void Split_At_Words(std::string_view text, std::initializer_list<const char*> stems, int& count,
                    Array<std::string, 1>& groups) {
    if (groups.size() < Max_Option_Groups) groups.resize(Max_Option_Groups);
    for (auto& g : groups) g.clear();
    count = 0;
    // The whole text: a group cut at a width would lose its last numbers (a step) or read a
    // part of one as another.
    const std::string_view source = text;
    // The upper-case copy serves the search, while the groups are cut from the source at the same
    // positions, so labels keep their case.
    const std::string upper = Upper_Case(source);
    std::vector<std::size_t> hits;
    for (const char* stem : stems) {
        const std::size_t at = upper.find(Upper_Case(stem));
        if (at == std::string::npos) continue;
        std::string_view word = std::string_view(upper).substr(at, 10);
        word = word.substr(0, word.find(' '));
        // An underscore in the word marks a code-name such as "Occ_Fe1", which must stay within
        // its group and not start a new one.
        if (word.find('_') == std::string_view::npos) hits.push_back(at);
    }
    auto put = [&](std::string_view piece) {
        // The count goes on when no slot is left, which is how Option_Groups learns that a line
        // held too many groups.
        ++count;
        if (count <= groups.size()) groups(count) = std::string(Trimmed_Both(piece));
    };
    // With no option word the whole text is one group, even when it is empty, so the count is
    // never 0.
    if (hits.empty()) {
        put(source);
        return;
    }
    // Hits are found in the order of the stems and must be put in text order before cutting. "xyz
    // Fe1 occ Fe2" has hits at 0 and 8 and gives "xyz Fe1" and "occ Fe2"; text before the first
    // hit forms a group of its own.
    std::sort(hits.begin(), hits.end());
    if (hits[0] > 0) put(source.substr(0, hits[0]));
    for (std::size_t h = 0; h < hits.size(); ++h) {
        const std::size_t end = h + 1 < hits.size() ? hits[h + 1] : source.size();
        put(source.substr(hits[h], end - hits[h]));
    }
}

std::vector<int> Item_Range(int n) {
    std::vector<int> items;
    for (int i = 1; i <= n; ++i) items.push_back(i);
    return items;
}

std::vector<Directive> Directive_Lines(const File_Lines& lines, int first, int last,
                                       bool skip_blank_start) {
    std::vector<Directive> out;
    // The range is clipped to the lines the record holds, so a first below 1 or a last beyond the
    // end is harmless, and a reversed range gives an empty result.
    for (int i = std::max(first, 1); i <= std::min(last, lines.Number_Of_Lines); ++i) {
        Directive d;
        d.text = Directive_Text(lines.Lines(i), skip_blank_start);
        if (d.text.empty()) continue;
        d.key = Lower_Case(Padded(d.text, 4));
        // A value written against the keyword (dfix1.53) is the first of the rest.
        d.rest = d.text;
        Cut_Keyword(d.rest, Trimmed(d.key).size());
        out.push_back(std::move(d));
    }
    return out;
}

bool Option_Groups(const Directive& d,
                   void (*split)(std::string_view, int&, Array<std::string, 1>&), int& count,
                   Array<std::string, 1>& groups) {
    split(d.rest, count, groups);
    if (count <= Max_Option_Groups) return true;
    Set_Code_Parser_Error("Too many option groups in " + d.text);
    return false;
}

bool Equal_Words(std::string_view text, char marker, bool cut, Array<std::string, 1>& words,
                 int& count, std::string& first) {
    Clear_Code_Parser_Error();
    const std::string line(Trimmed(text));
    if (!Split_Words(text, 30, 20, words, count)) {
        if (!cut) {
            Set_Code_Parser_Error("Too many words in EQUAL line: " + line);
            return false;
        }
        // On overflow Split_Words reports one word more than it stored, so the count is brought
        // back to the 30 that can be read.
        count = 30;
    }
    if (count < 2) {
        Set_Code_Parser_Error("EQUAL keyword needs two labels: " + line);
        return false;
    }
    first = std::string(Trimmed(words(1)));
    if (first.find(marker) == std::string::npos) {
        Set_Code_Parser_Error("The name " + first +
                              " does not fit any known code-name of Quarnel ");
        return false;
    }
    return true;
}

}  // namespace refcodes_detail

void Split_Option_Groups(std::string_view text, int& count, Array<std::string, 1>& groups) {
    refcodes_detail::Split_At_Words(text, {"XYZ", "OCC", "BIS", "BAN", "ALL", "CEN", "ORI", "THE"},
                                    count, groups);
}

void Read_Atom_Equal(std::string_view text, Atom_List_Record& list) {
    Array<std::string, 1> words;
    int count = 0;
    std::string first;
    if (!refcodes_detail::Equal_Words(text, '_', false, words, count, first)) return;
    const std::string line(Trimmed(text));
    const int ref_atom = Find_Atom(list, Label_Part(first));
    if (ref_atom == 0) {
        Set_Code_Parser_Error(" Atom label not found for " + line);
        return;
    }
    // The first word is known to hold an underscore, so -1 cannot occur and 0 is the one failure
    // left to test. The same holds for the targets below.
    const int ref_index = Code_Name_Index(first);
    if (ref_index == 0) {
        Set_Code_Parser_Error("Code-name not found for parameter name: " + first);
        return;
    }
    if (ref_index >= 13) {
        Set_Code_Parser_Error("Incompatible Code-name for parameter name: " + first);
        return;
    }
    // Code 12 is tested first because Item_Of cannot take it, and because six components offer no
    // single code to tie to.
    if (ref_index == 12 || *Item_Of(list.Atoms(ref_atom), ref_index).code == 0) {
        Set_Code_Parser_Error("No refinable parameter was selected for " + first);
        return;
    }
    const float ref_mult = *Item_Of(list.Atoms(ref_atom), ref_index).mult;
    auto ref_code = [&](int index) { return *Item_Of(list.Atoms(ref_atom), index).code; };
    // A target's own parameter, unless it is the reference's already, is withdrawn first; the
    // reference's code is read after that release, which may have lowered it.
    auto tie = [&](int atom, int index, int ref_index_of_target, float factor) {
        Item_Ref target = Item_Of(list.Atoms(atom), index);
        const int own = *target.code;
        // For example, with the reference at code 5 and the target at its own code 3, releasing 3
        // lowers the reference to 4, and 4 is what the target must receive.
        if (own != 0 && own != ref_code(ref_index_of_target)) Release_Atom_Param(own, list);
        *target.mult = factor;
        *target.code = ref_code(ref_index_of_target);
    };
    int w = 2;
    // Targets are applied as they are read, so an error in a later word leaves the earlier ties in
    // place.
    while (w <= count) {
        const std::string word(Trimmed(words(w)));
        if (word.find('_') == std::string::npos) {
            Set_Code_Parser_Error("No Quarnel code-name was found for " + word);
            return;
        }
        const int atom = Find_Atom(list, Label_Part(word));
        if (atom == 0) {
            Set_Code_Parser_Error(" Atom label not found for " + word);
            return;
        }
        const int index = Code_Name_Index(word);
        if (index == 0) {
            Set_Code_Parser_Error("Code-name not found for " + word);
            return;
        }
        float factor = ref_mult;
        int next = w + 1;
        float v = 0.0f;
        // A number after a target is its factor; without one the reference's multiplier is used.
        // In "X_Fe1 X_Fe2 0.5 X_Fe3" the second atom gets 0.5, word 3 is skipped, and the third
        // atom gets the multiplier of X_Fe1.
        if (w + 1 <= count && Single_Number(words(w + 1), &v)) {
            factor = v;
            next = w + 2;
        }
        if (index >= 13) {
            Set_Code_Parser_Error("Incompatible Code-name for parameter name: " + first);
            return;
        }
        if (index == 12) {
            // For a whole tensor each component is tied to the same component of the reference
            // atom, whichever item the first word named, so six constraints are counted.
            for (int j = 6; j <= 11; ++j) tie(atom, j, j, factor);
            Num_Constraints += 6;
        } else {
            tie(atom, index, ref_index, factor);
            ++Num_Constraints;
        }
        w = next;
    }
}

void Read_Domain_Equal(std::string_view text, Magnetic_Domain_Record& domains,
                       refcodes::Magnetic_Atom_List_Record* atoms) {
    Array<std::string, 1> words;
    int count = 0;
    std::string first;
    if (!refcodes_detail::Equal_Words(text, 'd', false, words, count, first)) return;
    // The population a word names: the domain label equal to the word's first k + 8
    // characters, k the position of its "d"; the later domain wins, within a domain index 1.
    auto population = [&](const std::string& word, int& h_out, int& d_out) {
        h_out = d_out = 0;
        const std::size_t k = word.find('d');
        const std::string key = Upper_Case(word.substr(0, k + 1 + 8));
        const int nh = domains.Chirality ? 2 : 1;
        for (int d = 1; d <= std::min(domains.N_Domains, Max_Magnetic_Domains); ++d)
            for (int h = nh; h >= 1; --h)
                if (Upper_Case(Trimmed(domains.Domain_Label(h, d))) == Trimmed(key)) {
                    h_out = h;
                    d_out = d;
                }
    };
    int rh = 0, rd = 0;
    population(first, rh, rd);
    // An rd of 0 means that the first word matched no population; the default factor is then 0.
    const float ref_mult = rd ? domains.Population_Mult(rh, rd) : 0.0f;
    int w = 2;
    while (w <= count) {
        const std::string word(Trimmed(words(w)));
        if (word.find('d') == std::string::npos) {
            Set_Code_Parser_Error("No Quarnel code-name was found for " + word);
            return;
        }
        float factor = ref_mult;
        int next = w + 1;
        float v = 0.0f;
        if (w + 1 <= count && Single_Number(words(w + 1), &v)) {
            factor = v;
            next = w + 2;
        }
        int h = 0, d = 0;
        population(word, h, d);
        // A word that names no population leaves the record as it is.
        if (d != 0) {
            const int ref_code = rd ? domains.Population_Code(rh, rd) : 0;
            const int own = domains.Population_Code(h, d);
            if (own != 0 && own != ref_code) Release_Domain_Param(own, domains, atoms);
            domains.Population_Mult(h, d) = factor;
            // The reference's code is read again here and not taken from ref_code, since the
            // release above may have lowered it.
            domains.Population_Code(h, d) = rd ? domains.Population_Code(rh, rd) : 0;
            ++Num_Constraints;
        }
        w = next;
    }
}

bool Atom_Directive_Line(std::string_view line) {
    // The keys listed below must match the branches of Read_Refinement_Directives. A blank or
    // comment line yields four blanks, which equal none of them.
    const std::string key = Lower_Case(Padded(refcodes_detail::Directive_Text(line), 4));
    for (const char* k : {"fix ", "fixe", "vary", "equa", "afix", "dfix", "tfix"})
        if (key == k) return true;
    return false;
}

void Read_Refinement_Directives(const File_Lines& lines, int first, int last,
                                Atom_List_Record& list, const SpaceGroup_Record& group) {
    Clear_Code_Parser_Error();
    Array<std::string, 1> groups(Max_Option_Groups);
    for (const refcodes_detail::Directive& d :
         refcodes_detail::Directive_Lines(lines, first, last)) {
        if (d.key == "fix " || d.key == "fixe" || d.key == "vary") {
            const std::string mode = d.key == "vary" ? "var" : "fix";
            int count = 0;
            if (!refcodes_detail::Option_Groups(d, Split_Option_Groups, count, groups)) return;
            for (int g = 1; g <= count; ++g) {
                std::string piece = groups(g);
                if (refcodes_detail::Option_Of(piece, {"cent", "orie", "ther"}) != 0) return;
                // The position of each word is the option number that Items_Of_Option expects, so
                // the two orders must change together.
                const int option =
                    refcodes_detail::Option_Of(piece, {"xyz ", "occ ", "biso", "bani", "all "});
                // The first word is removed only when it was an option; otherwise it is already a
                // name or a number that Set_Atom_Codes needs.
                if (option != 0) Cut_First_Word(piece);
                Set_Atom_Codes(option, mode, piece, list, group);
                if (Code_Parser_Error) return;
            }
        } else if (d.key == "equa") {
            Read_Atom_Equal(d.rest, list);
        } else if (d.key == "afix") {
            Read_AFIX_Line(d.rest, list);
        } else if (d.key == "dfix") {
            Read_DFIX_Line(d.rest, list);
        } else if (d.key == "tfix") {
            Read_TFIX_Line(d.rest, list);
        }
    }
}

}  // namespace quarnel
