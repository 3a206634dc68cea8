/*
 * Turns fix, vary and EQUAL lines into refinement codes on the atoms, centres and orientations of
 * a molecular crystal or of a single molecule. A directive reader splits each line into option
 * groups, Apply_Group resolves the names or default atoms of a group, and a setter then varies or
 * releases one item at a time. Both kinds of model reach their numbers through Ref, a triple of
 * pointers into the record, so the same helpers serve them. The codes index a shared parameter
 * list counted by Num_Refinable, and withdrawing a parameter renumbers the fields of the model
 * along with that list. Codes therefore have to be read again after any release, and
 * Code_Parser_Error is tested between steps to stop a group early.
 */
#include "refcodes/refcodes_molecules.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "refcodes/refcodes_atoms.h"
#include "refcodes/refcodes_core.h"

namespace quarnel {

namespace {

using refcodes_detail::Code_Name_Index;
using refcodes_detail::Label_Matches;
using refcodes_detail::Label_Part;
using refcodes_detail::Named_Bounds;
using refcodes_detail::Single_Number;

// Filled by position as lower, upper, step, boundary, so the order of the members matters to the
// brace initialisers below.
struct Item_Bounds {
    float lower = 0.0f, upper = 0.0f, step = 0.0f;
    int boundary = 0;
};

// A refinable field: its value, multiplier and code.
struct Ref {
    // The pointers lead into the model itself: a write through them changes the atom or molecule,
    // and a code read through them shows any renumbering done since the Ref was made.
    float* value;
    float* mult;
    int* code;
};

// One atom item: a free atom, or atom `index` of a molecule.
struct Atom_Target {
    // One of free and mol has to be set before use; free is tested first, and when it is null
    // label() and Atom_Field go through mol without a further test.
    Atom_Record* free = nullptr;
    Molecule_Record* mol = nullptr;
    int index = 0;
    int item = 0;
    std::string label() const { return free ? free->Label : mol->Atom_Label(index); }
};

// Field cn (1..3 coordinate, 4 Biso, 5 occupancy, 6..11 betas of a free atom) of an atom item.
Ref Atom_Field(const Atom_Target& t, int cn) {
    if (t.free) {
        Atom_Record& a = *t.free;
        if (cn <= 3) return {&a.Position(cn), &a.Position_Mult(cn), &a.Position_Code(cn)};
        if (cn == 4) return {&a.Biso, &a.Biso_Mult, &a.Biso_Code};
        if (cn == 5) return {&a.Occ, &a.Occ_Mult, &a.Occ_Code};
        // The betas follow the occupancy in the numbering: cn 6 gives Aniso(1) and cn 11 gives
        // Aniso(6).
        return {&a.Aniso(cn - 5), &a.Aniso_Mult(cn - 5), &a.Aniso_Code(cn - 5)};
    }
    Molecule_Record& m = *t.mol;
    const int i = t.index;
    if (cn <= 3)
        return {&m.Atom_Coordinates(cn, i), &m.Coordinates_Mult(cn, i), &m.Coordinates_Code(cn, i)};
    if (cn == 4) return {&m.Biso(i), &m.Biso_Mult(i), &m.Biso_Code(i)};
    // Any cn above 4 ends here for an atom of a molecule, so callers must refuse the betas (6..11)
    // first; otherwise a beta would be taken for the occupancy.
    return {&m.Occ(i), &m.Occ_Mult(i), &m.Occ_Code(i)};
}

// Coordinate j runs from 1 to 3. Callers get it from a code-name number by subtracting 12, so 13
// is the first centre coordinate and 15 the last.
Ref Centre_Field(Molecule_Record& m, int j) {
    return {&m.Centre(j), &m.Centre_Mult(j), &m.Centre_Code(j)};
}

// Same scheme as the centre with 15 subtracted: code-name 16 is orientation angle 1 and 18 is
// angle 3.
Ref Orientation_Field(Molecule_Record& m, int j) {
    return {&m.Orientation(j), &m.Orientation_Mult(j), &m.Orientation_Code(j)};
}

// Varies field cn of an atom item, coordinates and betas through the site routines.
void Vary_Atom_Field(const Atom_Target& t, int cn, const SpaceGroup_Record& group,
                     const Item_Bounds& b, int param_atom) {
    Ref r = Atom_Field(t, cn);
    // A field that already has a code is left alone, so varying it again keeps its parameter,
    // multiplier and bounds.
    if (*r.code != 0) return;
    const std::string name = Code_Names[cn - 1] + std::string(Trimmed(t.label()));
    // Room is tested before any counter or code is touched, so a refused field leaves the atom as
    // it was.
    if (!Refinable_Room(name)) return;
    bool fresh = true;
    // The site routine is given all three coordinates with their codes and multipliers, since site
    // symmetry can tie one coordinate to another. They are gathered into small vectors because a
    // molecule keeps them in arrays indexed by atom as well.
    if (cn <= 3) {
        Vec3 pos, mults;
        IVec3 codes;
        for (int j = 1; j <= 3; ++j) {
            Ref c = Atom_Field(t, j);
            pos(j) = *c.value;
            mults(j) = *c.mult;
            codes(j) = *c.code;
        }
        fresh = refcodes_detail::Vary_Site_Coordinate(pos, codes, mults, cn, group);
        // Codes and multipliers of all three coordinates go back, not just those of cn, so that
        // ties made by the site routine reach the atom. The positions are not written.
        for (int j = 1; j <= 3; ++j) {
            Ref c = Atom_Field(t, j);
            *c.mult = mults(j);
            *c.code = codes(j);
        }
    } else if (cn >= 6) {
        // Reads t.free without a test: the callers let cn 6 and above through for free atoms
        // alone.
        Atom_Record& a = *t.free;
        fresh = refcodes_detail::Vary_Site_Beta(a.Position, a.Aniso, a.Aniso_Code, a.Aniso_Mult,
                                                cn - 5, group);
    } else {
        // The counter moves first because the entry below is written at Num_Refinable, and the
        // field has to carry that same number.
        ++Num_Refinable;
        *r.mult = 1.0f;
        *r.code = Num_Refinable;
    }
    // When the site routine reports nothing new, no entry is written; writing one would overwrite
    // the entry that Num_Refinable already stands for.
    if (fresh)
        Set_Refinable_Entry(Num_Refinable, *r.value, name, b.lower, b.upper, b.step, b.boundary,
                            param_atom);
}

// Varies one field of a molecule (centre or orientation) under the given name.
void Vary_Molecule_Field(Ref r, const std::string& name, const Item_Bounds& b, int param_atom) {
    // This test makes repeated calls harmless: the "all" option comes here again for each atom of
    // a group, and just the first pass adds the parameters.
    if (*r.code != 0) return;
    const int n =
        Add_Refinable_Entry(*r.value, name, b.lower, b.upper, b.step, b.boundary, param_atom);
    // A result of 0 means that no entry was made, so the field must stay uncoded rather than take
    // a multiplier of 1.
    if (n == 0) return;
    *r.mult = 1.0f;
    *r.code = n;
}

std::string Mol_Number(int m) {
    return std::to_string(m);
}

// The six characters after the underscore of a name, compared with the atoms of a molecule.
int Find_In_Molecule(const Molecule_Record& m, std::string_view label_part) {
    for (int i = 1; i <= m.N_Atoms; ++i)
        if (Label_Matches(m.Atom_Label(i), label_part)) return i;
    // Atoms count from 1, which leaves 0 free to mean no match; callers use the result directly as
    // a condition.
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Molecular crystals.

int Molecule_Atoms_Before(const Molecular_Crystal_Record& c, int m) {
    // Items number the free atoms first and then the atoms of each molecule in turn. With 2 free
    // atoms and molecules of 3 and 4 atoms, the count before molecule 2 is 2 + 3 = 5, so its first
    // atom is item 6. A negative atom count is taken as 0.
    int n = c.N_Free_Atoms;
    for (int k = 1; k < m; ++k) n += std::max(c.Molecules(k).N_Atoms, 0);
    return n;
}

// The atom item of an item number; false when the number designates nothing.
bool Locate(Molecular_Crystal_Record& c, int item, Atom_Target& t) {
    // The target is reset first, so after a false result both of its pointers are null.
    t = Atom_Target{};
    t.item = item;
    if (item < 1) return false;
    if (item <= c.N_Free_Atoms) {
        t.free = &c.Free_Atoms(item);
        return true;
    }
    // Undoes the numbering of Molecule_Atoms_Before. With 2 free atoms and molecules of 3 and 4
    // atoms, item 6 leaves rest 4; molecule 1 takes off 3, and rest 1 is atom 1 of molecule 2. The
    // counts must be clamped the same way in both places.
    int rest = item - c.N_Free_Atoms;
    for (int m = 1; m <= c.N_Molecules; ++m) {
        const int n = std::max(c.Molecules(m).N_Atoms, 0);
        if (rest <= n) {
            t.mol = &c.Molecules(m);
            t.index = rest;
            return true;
        }
        rest -= n;
    }
    return false;
}

// Selectors: -1 stands for the free atoms, 0 for all molecules, and n above 0 for molecule n. Only
// a number beyond the last molecule is an error here; negative values pass and are handled by the
// callers.
bool Selector_Ok(const Molecular_Crystal_Record& c, int selector) {
    if (selector <= c.N_Molecules) return true;
    Set_Code_Parser_Error("No molecule " + std::to_string(selector) + " in the molecular crystal");
    return false;
}

// The item a label names for a selector, 0 when none.
int Find_MolCrys_Item(const Molecular_Crystal_Record& c, std::string_view label_part,
                      int selector) {
    if (selector == -1) {
        for (int i = 1; i <= c.N_Free_Atoms; ++i)
            if (Label_Matches(c.Free_Atoms(i).Label, label_part)) return i;
        return 0;
    }
    if (selector > 0) {
        if (selector > c.N_Molecules) return 0;
        const int i = Find_In_Molecule(c.Molecules(selector), label_part);
        return i ? Molecule_Atoms_Before(c, selector) + i : 0;
    }
    if (selector < -1) return 0;
    // The search goes on after a match, so when several molecules hold the label the item comes
    // from the last of them. Inside one molecule the first matching atom is taken.
    int item = 0;
    for (int m = 1; m <= c.N_Molecules; ++m)
        if (const int i = Find_In_Molecule(c.Molecules(m), label_part); i)
            item = Molecule_Atoms_Before(c, m) + i;
    return item;
}

// Fix or vary the centre (kind 0) or orientation (kind 1) coordinate j (0: all three) of the
// molecules of the selector; false (error set) for the free atoms' selector.
bool MolCrys_Molecule_Fields(bool fix, int kind, int j, bool by_code_name,
                             Molecular_Crystal_Record& c, int selector, const Item_Bounds& b) {
    if (selector == -1) {
        Set_Code_Parser_Error("Option Not defined");
        return false;
    }
    // Selectors below -1 name nothing and count as success, so the caller goes on without an
    // error.
    if (selector < -1) return true;
    if (!Selector_Ok(c, selector)) return false;
    const int from = selector == 0 ? 1 : selector, to = selector == 0 ? c.N_Molecules : selector;
    for (int m = from; m <= to; ++m) {
        // A j of 0 opens the range to 1..3, while any other j gives a loop of one step.
        for (int k = j ? j : 1; k <= (j ? j : 3); ++k) {
            Molecule_Record& mol = c.Molecules(m);
            Ref r = kind == 0 ? Centre_Field(mol, k) : Orientation_Field(mol, k);
            if (fix) {
                // The code is passed by value, so the release can clear or renumber this very
                // field while it works. Later passes fetch their Ref and code afresh and so see
                // the new numbers.
                if (*r.code != 0) Release_MolCrys_Param(*r.code, c);
                continue;
            }
            // The name table counts from 0 while code-names count from 1: for the centre with k =
            // 1 the index is 12, which is code-name 13; for the orientation it is 15, which is
            // code-name 16.
            const char* prefix = Code_Names[(kind == 0 ? 12 : 15) + k - 1];
            const std::string middle =
                kind == 0 ? (by_code_name && selector == 0 ? "Mol" : "entre_Mol") : "Orient_Mol";
            // The entry is tagged with -m, which keeps molecules apart from atoms, whose entries
            // carry a positive item number.
            Vary_Molecule_Field(r, prefix + middle + Mol_Number(m), b, -m);
            if (Code_Parser_Error) return false;
        }
    }
    return true;
}

// The items a blank or numbers-only group reaches for a selector.
std::vector<int> Selector_Items(const Molecular_Crystal_Record& c, int selector) {
    std::vector<int> items;
    if (selector == -1) {
        for (int i = 1; i <= c.N_Free_Atoms; ++i) items.push_back(i);
    } else if (selector == 0) {
        // Selector 0 covers the atoms of the molecules and leaves out the free atoms; those are
        // reached through -1.
        for (int m = 1; m <= c.N_Molecules; ++m)
            for (int i = 1; i <= c.Molecules(m).N_Atoms; ++i)
                items.push_back(Molecule_Atoms_Before(c, m) + i);
    } else if (selector > 0 && selector <= c.N_Molecules) {
        for (int i = 1; i <= c.Molecules(selector).N_Atoms; ++i)
            items.push_back(Molecule_Atoms_Before(c, selector) + i);
    }
    // A selector that designates nothing gives an empty list and no error, which is why the line
    // reader checks the selector beforehand.
    return items;
}

// Applies a fix or vary group to items, after checking every name: the bounds of the names,
// or (no name) of the numbers for every item of the default list.
template <class Find, class Apply>
void Apply_Group(std::string_view text, const std::vector<int>& default_items, Find&& find,
                 Apply&& apply) {
    std::vector<Named_Bounds> names;
    Named_Bounds numbers;
    if (!refcodes_detail::Read_Group(text, names, numbers)) return;
    if (names.empty()) {
        refcodes_detail::For_Every_Item(default_items, [&](int item) { apply(item, 0, numbers); });
        return;
    }
    // All names are resolved before the first one is applied, so an unknown code-name or label
    // late in the group leaves the model untouched. targets and names run in parallel: entry k of
    // one belongs to entry k of the other.
    std::vector<std::pair<int, int>> targets;
    for (const Named_Bounds& nb : names) {
        const int index = Code_Name_Index(nb.name);
        if (index == 0) {
            Set_Code_Parser_Error("Code-name not found for " + std::string(Trimmed(nb.name)));
            return;
        }
        const int item = find(Label_Part(nb.name));
        if (item == 0) {
            Set_Code_Parser_Error(" Atom label not found for " + std::string(Trimmed(text)));
            return;
        }
        // A negative table index is handed on as 0, the value the setters treat as no code-name.
        targets.emplace_back(item, std::max(index, 0));
    }
    for (std::size_t k = 0; k < targets.size(); ++k) {
        apply(targets[k].first, targets[k].second, names[k]);
        if (Code_Parser_Error) return;
    }
}

// The father or a child of a molecular-crystal EQUAL line.
struct MolCrys_Name {
    // The selector follows Equal_Selector, and atom may be used only when has_atom is true. Names
    // of centres and orientations (cn 13 and up) are accepted without an atom.
    int selector = -1;
    int cn = 0;
    Atom_Target atom;
    bool has_atom = false;
};

// Finds MOL anywhere in the word, in either case, and reads at most two digits after it: MOL12
// gives 12, MOL7A stops at the letter and gives 7, and MOL123 gives 12. MOL without a digit gives
// 0, and a word without MOL gives -1.
int Equal_Selector(const std::string& word) {
    const std::string upper = Upper_Case(word);
    const std::size_t at = upper.find("MOL");
    if (at == std::string::npos) return -1;
    std::string_view rest = std::string_view(upper).substr(at + 3);
    rest = Trimmed_Left(rest);
    const std::string two(rest.substr(0, std::min<std::size_t>(2, rest.size())));
    int value = 0;
    for (char ch : two) {
        if (ch < '0' || ch > '9') break;
        value = 10 * value + (ch - '0');
    }
    return value;
}

// Resolves a name; false with the error set (not_found_text for a code-name not in the table).
bool Resolve(Molecular_Crystal_Record& c, const std::string& word, const std::string& not_found,
             MolCrys_Name& r) {
    r = MolCrys_Name{};
    r.selector = Equal_Selector(word);
    const std::string label = Label_Part(word);
    int item = 0;
    // Free atoms are searched before the molecules, so a free atom wins when a molecule has an
    // atom of the same label. The selector in the word does not narrow this search.
    for (int i = 1; i <= c.N_Free_Atoms && item == 0; ++i)
        if (Label_Matches(c.Free_Atoms(i).Label, label)) item = i;
    if (item == 0) item = Find_MolCrys_Item(c, label, 0);
    r.has_atom = item != 0 && Locate(c, item, r.atom);
    r.cn = Code_Name_Index(word);
    if (r.cn <= 0) {
        Set_Code_Parser_Error(not_found + word);
        return false;
    }
    // Code-names below 13 are fields of an atom and mean nothing without one; from 13 up the name
    // belongs to a molecule, and a missing atom is accepted.
    if (r.cn < 13 && !r.has_atom) {
        Set_Code_Parser_Error("Incompatible option for parameter name: " + word);
        return false;
    }
    return true;
}

// The field of a resolved name that has one code (atoms, the centre or orientation of the
// molecule its selector names; for selector 0 the first molecule); nullptr for code 0 (Bns_,
// TLS), false with the error set where the name has no such field.
bool Single_Field(Molecular_Crystal_Record& c, const MolCrys_Name& r, Ref*& field, Ref& storage) {
    field = nullptr;
    if (r.cn <= 11) {
        // Has to come before Atom_Field, which would answer a beta of a molecule's atom with the
        // occupancy.
        if (r.cn >= 6 && !r.atom.free) {
            Set_Code_Parser_Error("Option no valid");
            return false;
        }
        storage = Atom_Field(r.atom, r.cn);
        field = &storage;
        return true;
    }
    // Success with field left null: the name is valid but has no single code, and the caller must
    // test the pointer.
    if (r.cn == 12 || r.cn >= 19) return true;
    if (r.selector == -1) {
        Set_Code_Parser_Error("Option no valid");
        return false;
    }
    const int m = r.selector == 0 ? 1 : r.selector;
    if (m < 1 || m > c.N_Molecules) {
        Set_Code_Parser_Error("No molecule " + std::to_string(m) + " in the molecular crystal");
        return false;
    }
    storage = r.cn <= 15 ? Centre_Field(c.Molecules(m), r.cn - 12)
                         : Orientation_Field(c.Molecules(m), r.cn - 15);
    field = &storage;
    return true;
}

// A child field takes the father's parameter; its own, unless it is the father's already, is
// withdrawn first and the father's code is read after that.
template <class Release>
void Take_Father(Ref child, const std::function<int()>& father_code, float factor,
                 Release&& release) {
    // A code equal to the father's is kept, since releasing it would withdraw the father's own
    // parameter. In the other case the release can shift numbers: with the child on 2 and the
    // father on 5, a father code saved beforehand could be out of date, hence the second call
    // below.
    if (*child.code != 0 && *child.code != father_code()) release(*child.code);
    *child.mult = factor;
    *child.code = father_code();
}

}  // namespace

// One code can sit on many fields after an EQUAL line, so the whole crystal is swept before the
// parameter itself is deleted. Codes below 1 mark fields that are not refined and are ignored.
void Release_MolCrys_Param(int n, Molecular_Crystal_Record& crystal) {
    if (n < 1) return;
    bool found = false;
    // The call stands to the left of || on purpose: with found first, the sweep would skip the
    // remaining atoms after the first hit and leave their codes unchanged.
    for (int i = 1; i <= crystal.N_Free_Atoms; ++i)
        found = refcodes_detail::Renumber_Atom(n, crystal.Free_Atoms(i)) || found;
    for (int m = 1; m <= crystal.N_Molecules; ++m)
        found = refcodes_detail::Renumber_Molecule(n, crystal.Molecules(m)) || found;
    if (found) Delete_Refinable_Param(n);
}

// Option 0 goes by code_name; 1 is the coordinates, 2 the occupancy, 3 Biso, 4 the betas, 5
// everything, 6 the centre and 7 the orientation. Key must be "fix" or "var"; with any other key
// nothing is changed.
void Set_MolCrys_Item_Codes(int option, std::string_view key, int item, int code_name, float lower,
                            float upper, float step, int boundary,
                            Molecular_Crystal_Record& crystal, int selector) {
    Clear_Code_Parser_Error();
    Atom_Target t;
    const bool is_item = Locate(crystal, item, t);
    // Centre and orientation depend on the selector and not on the atom, so for them an item that
    // designates no atom is accepted, provided it is at least 1.
    const bool molecule_only = option == 6 || option == 7 || (option == 0 && code_name >= 13);
    if (item < 1 || (!is_item && !molecule_only)) {
        Set_Code_Parser_Error("Number of atom no defined");
        return;
    }
    const bool fix = key == "fix";
    if (!fix && key != "var") return;
    const Item_Bounds b{lower, upper, step, boundary};
    // Works through the fields in the order given, which also sets the order of new parameter
    // numbers. It stops at the first error, and fields already handled keep their change.
    auto atom_fields = [&](std::initializer_list<int> fields) {
        for (int cn : fields) {
            if (fix) {
                // Read at the moment of use: releasing x may already have renumbered the codes of
                // y and z.
                const int code = *Atom_Field(t, cn).code;
                if (code != 0) Release_MolCrys_Param(code, crystal);
            } else {
                Vary_Atom_Field(t, cn, crystal.Space_Group, b, item);
            }
            if (Code_Parser_Error) return false;
        }
        return true;
    };
    auto not_defined = [] { Set_Code_Parser_Error("Option Not defined"); };
    switch (option) {
        case 1:
            atom_fields({1, 2, 3});
            return;
        case 2:
            atom_fields({5});
            return;
        case 3:
            atom_fields({4});
            return;
        case 4:
            if (!t.free) return not_defined();
            atom_fields({6, 7, 8, 9, 10, 11});
            return;
        case 5: {
            const bool done = t.free ? atom_fields({1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 11})
                                     : atom_fields({1, 2, 3, 5, 4});
            if (!done) return;
            if (selector == -1) return not_defined();
            if (selector < -1 || !Selector_Ok(crystal, selector)) return;
            const int from = selector == 0 ? 1 : selector,
                      to = selector == 0 ? crystal.N_Molecules : selector;
            // Each molecule is passed as its own selector. The step is repeated for each atom item
            // of the group, but centres and orientations that are already varied, or already
            // fixed, are skipped on the later passes.
            for (int m = from; m <= to; ++m)
                if (!MolCrys_Molecule_Fields(fix, 0, 0, false, crystal, m, b) ||
                    !MolCrys_Molecule_Fields(fix, 1, 0, false, crystal, m, b))
                    return;
            return;
        }
        case 6:
            MolCrys_Molecule_Fields(fix, 0, 0, false, crystal, selector, b);
            return;
        case 7:
            MolCrys_Molecule_Fields(fix, 1, 0, false, crystal, selector, b);
            return;
        case 0:
            break;
        default:
            return;
    }
    if (code_name == 0) return not_defined();
    if (code_name <= 5) {
        atom_fields({code_name});
    } else if (code_name <= 12) {
        if (!t.free) return not_defined();
        // Code-name 12 has no field of its own and stands for the six betas together.
        if (code_name == 12)
            atom_fields({6, 7, 8, 9, 10, 11});
        else
            atom_fields({code_name});
    } else if (code_name <= 15) {
        MolCrys_Molecule_Fields(fix, 0, code_name - 12, true, crystal, selector, b);
    } else if (code_name <= 18) {
        MolCrys_Molecule_Fields(fix, 1, code_name - 15, true, crystal, selector, b);
    }
}

void Read_MolCrys_Fix_Vary_Line(int option, std::string_view key, std::string_view text,
                                Molecular_Crystal_Record& crystal, int selector) {
    Clear_Code_Parser_Error();
    // Checked up front because Selector_Items would answer a molecule number that is too high with
    // an empty list, and the line would then do nothing without a message.
    if (!Selector_Ok(crystal, selector)) return;
    Apply_Group(
        text, Selector_Items(crystal, selector),
        [&](std::string_view label) { return Find_MolCrys_Item(crystal, label, selector); },
        [&](int item, int cn, const Named_Bounds& nb) {
            Set_MolCrys_Item_Codes(option, key, item, cn, nb.lower, nb.upper, nb.step, nb.boundary,
                                   crystal, selector);
        });
}

// The first word is the father, and each later word is a child that may be followed by its own
// factor. Children are tied from left to right, so an error leaves those before it tied.
void Read_MolCrys_Equal_Line(std::string_view text, Molecular_Crystal_Record& crystal) {
    Array<std::string, 1> words;
    int count = 0;
    std::string first;
    if (!refcodes_detail::Equal_Words(text, '_', false, words, count, first)) return;
    MolCrys_Name father;
    if (!Resolve(crystal, first, "Code-name not found for parameter name: ", father)) return;
    Ref storage{};
    Ref* field = nullptr;
    if (!Single_Field(crystal, father, field, storage)) return;
    // Copies the pointers and not the code, so father_code still gives the right number after a
    // child's release has renumbered the father.
    const Ref father_field = field ? *field : Ref{nullptr, nullptr, nullptr};
    auto father_code = [&]() { return father_field.code ? *father_field.code : 0; };
    if (father_code() == 0 && father.cn != 21) {
        Set_Code_Parser_Error("No refinable parameter was selected for " + first);
        return;
    }
    const float father_mult = father_field.mult ? *father_field.mult : 0.0f;
    auto release = [&](int code) { Release_MolCrys_Param(code, crystal); };
    for (int w = 2; w <= count; ++w) {
        const std::string word(Trimmed(words(w)));
        if (word.find('_') == std::string::npos) {
            Set_Code_Parser_Error("No Quarnel code-name was found for " + word);
            return;
        }
        MolCrys_Name child;
        if (!Resolve(crystal, word, "Code-name not found for ", child)) return;
        float factor = father_mult;
        float v = 0.0f;
        // A number after a child replaces the father's multiplier and is consumed here. With words
        // father, A, 0.5, B, the pass for A takes 0.5 and moves w to 3; the next pass starts at B,
        // which gets the father's multiplier.
        if (w + 1 <= count && Single_Number(words(w + 1), &v)) {
            factor = v;
            ++w;
        }
        if (child.cn <= 11) {
            if (child.cn >= 6 && !child.atom.free) {
                Set_Code_Parser_Error("Option no valid");
                return;
            }
            Take_Father(Atom_Field(child.atom, child.cn), father_code, factor, release);
            ++Num_Constraints;
        } else if (child.cn == 12) {
            // Atoms of molecules have no betas, so both sides have to be free atoms.
            if (!child.atom.free || !father.atom.free) {
                Set_Code_Parser_Error("Option no valid");
                return;
            }
            for (int j = 6; j <= 11; ++j) {
                // Component j of the child follows component j of the father, so each of the six
                // needs its own reader in place of father_code. j is captured by value, the atoms
                // by reference.
                const std::function<int()> code_j = [&, j]() {
                    return *Atom_Field(father.atom, j).code;
                };
                Take_Father(Atom_Field(child.atom, j), code_j, factor, release);
            }
            Num_Constraints += 6;
        } else if (child.cn <= 18) {
            if (child.selector == -1) {
                Set_Code_Parser_Error("Option no valid");
                return;
            }
            if (!Selector_Ok(crystal, child.selector)) return;
            const int from = child.selector == 0 ? 1 : child.selector;
            const int to = child.selector == 0 ? crystal.N_Molecules : child.selector;
            // With selector 0 the same coordinate of each molecule is tied to the one father. If
            // the father is among them, its code is already equal, so it is not released and only
            // its multiplier is set to the factor.
            for (int m = from; m <= to; ++m) {
                Molecule_Record& mol = crystal.Molecules(m);
                Take_Father(child.cn <= 15 ? Centre_Field(mol, child.cn - 12)
                                           : Orientation_Field(mol, child.cn - 15),
                            father_code, factor, release);
            }
            Num_Constraints += 1 + (child.selector == 0 ? crystal.N_Molecules : 0);
        } else {
            ++Num_Constraints;
        }
    }
}

void Read_MolCrys_Refinement_Directives(const File_Lines& lines, int first, int last,
                                        Molecular_Crystal_Record& crystal) {
    Clear_Code_Parser_Error();
    Array<std::string, 1> groups(Max_Option_Groups);
    // The directive is taken by value because cutting the selector word below shortens d.rest.
    for (refcodes_detail::Directive d : refcodes_detail::Directive_Lines(lines, first, last)) {
        if (d.key == "equa") {
            Read_MolCrys_Equal_Line(d.rest, crystal);
            continue;
        }
        if (d.key != "fix " && d.key != "fixe" && d.key != "vary") continue;
        // The word after the keyword is always the selector word: MOLn, MOL or any other.
        int selector = -1;
        std::string word;
        Cut_First_Word(d.rest, nullptr, &word);
        // MOL2 gives selector 2, and MOL followed by something other than a single number gives 0,
        // all molecules. Any other word leaves -1, the free atoms. The comparison guarantees three
        // characters, so substr(3) cannot run past the end of the word.
        if (Upper_Case(word.substr(0, std::min<std::size_t>(3, word.size()))) == "MOL") {
            int number = 0;
            selector = Single_Number(word.substr(3), nullptr, &number) ? number : 0;
        }
        int count = 0;
        if (!refcodes_detail::Option_Groups(d, Split_Option_Groups, count, groups)) return;
        for (int g = 1; g <= count; ++g) {
            std::string piece = groups(g);
            // The option is the 1-based place of the keyword in this list, so "cent" gives 6. The
            // order has to agree with the cases of Set_MolCrys_Item_Codes.
            const int option = refcodes_detail::Option_Of(
                piece, {"xyz ", "occ ", "biso", "bani", "all ", "cent", "orie", "ther"});
            // The keyword is cut off so that Apply_Group sees just names and numbers. With option
            // 0 there is no keyword, and the first word may already be a parameter name.
            if (option != 0) Cut_First_Word(piece);
            Read_MolCrys_Fix_Vary_Line(option, d.key == "vary" ? "var" : "fix", piece, crystal,
                                       selector);
            if (Code_Parser_Error) return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A single molecule.

void Release_Molecule_Param(int n, Molecule_Record& molecule) {
    // Code 0 means not refined, so there is nothing to withdraw. The sweep covers this one
    // molecule, where the crystal version visits all atoms and molecules.
    if (n < 1) return;
    if (refcodes_detail::Renumber_Molecule(n, molecule)) Delete_Refinable_Param(n);
}

// Options have the same numbers as for the crystal. The atom must be valid even when a centre or
// orientation is meant, since the range test comes before the option is looked at.
void Set_Molecule_Atom_Code(int option, std::string_view directive, int atom, int code_name,
                            float lower, float upper, float step, int boundary,
                            Molecule_Record& molecule, const SpaceGroup_Record& group) {
    Clear_Code_Parser_Error();
    if (atom < 1 || atom > molecule.N_Atoms) {
        Set_Code_Parser_Error("Number of atom no defined");
        return;
    }
    // Betas are refused in all their forms here, because Atom_Field has no beta for an atom of a
    // molecule and would return its occupancy.
    if (option == 4 || (option == 0 && (code_name == 0 || (code_name >= 6 && code_name <= 12)))) {
        Set_Code_Parser_Error("Option not defined");
        return;
    }
    const bool fix = directive == "fix";
    if (!fix && directive != "var") return;
    Atom_Target t;
    t.mol = &molecule;
    t.index = atom;
    t.item = atom;
    const Item_Bounds b{lower, upper, step, boundary};
    // Ref is passed by value, but its pointers still lead to the molecule, so the code tested is
    // the present one.
    auto release = [&](Ref r) {
        if (*r.code != 0) Release_Molecule_Param(*r.code, molecule);
    };
    auto atom_field = [&](int cn) {
        if (fix)
            release(Atom_Field(t, cn));
        else
            Vary_Atom_Field(t, cn, group, b, atom);
    };
    // Centre or orientation coordinate j under the given name ending and boundary condition.
    auto own_field = [&](bool centre, int j, const char* ending, int cond) {
        Ref r = centre ? Centre_Field(molecule, j) : Orientation_Field(molecule, j);
        if (fix) return release(r);
        // A copy takes the boundary condition of this field, leaving b unchanged for the atom
        // fields that share it.
        Item_Bounds bb = b;
        bb.boundary = cond;
        Vary_Molecule_Field(r, Code_Names[(centre ? 12 : 15) + j - 1] + std::string(ending), bb, 0);
    };
    // The work is queued first, so one loop at the end can run the steps in order and stop at the
    // first error, whichever option was chosen.
    std::vector<std::function<void()>> steps;
    switch (option) {
        case 1:
            // j is captured by value because the steps run after this loop has ended; a reference
            // to it would no longer be valid by then.
            for (int j = 1; j <= 3; ++j) steps.push_back([&, j] { atom_field(j); });
            break;
        case 2:
            steps.push_back([&] { atom_field(5); });
            break;
        case 3:
            steps.push_back([&] { atom_field(4); });
            break;
        case 5:
            // Occupancy (5) comes before Biso (4), as in the crystal version, which fixes the
            // order in which new parameters are numbered.
            for (int cn : {1, 2, 3, 5, 4}) steps.push_back([&, cn] { atom_field(cn); });
            for (int j = 1; j <= 3; ++j)
                steps.push_back([&, j] { own_field(true, j, "entre_Mol", boundary); });
            for (int j = 1; j <= 3; ++j)
                steps.push_back([&, j] { own_field(false, j, "Orient_Mol", 0); });
            break;
        case 6:
            for (int j = 1; j <= 3; ++j)
                steps.push_back([&, j] { own_field(true, j, "Mol", boundary); });
            break;
        case 7:
            for (int j = 1; j <= 3; ++j)
                steps.push_back([&, j] { own_field(false, j, "Mol", boundary); });
            break;
        case 0:
            if (code_name <= 5)
                steps.push_back([&] { atom_field(code_name); });
            else if (code_name <= 15)
                steps.push_back([&] { own_field(true, code_name - 12, "Mol", boundary); });
            else if (code_name <= 18)
                steps.push_back([&] { own_field(false, code_name - 15, "Mol", 0); });
            break;
        default:
            break;
    }
    for (auto& s : steps) {
        s();
        if (Code_Parser_Error) return;
    }
}

void Set_Molecule_Codes(int option, std::string_view directive, std::string_view group_text,
                        Molecule_Record& molecule, const SpaceGroup_Record& group) {
    Clear_Code_Parser_Error();
    // A group without names goes to each atom of the molecule, so an option such as the centre is
    // applied repeatedly; after the first pass its fields are already coded, or already released,
    // and are skipped.
    Apply_Group(
        group_text, refcodes_detail::Item_Range(molecule.N_Atoms),
        [&](std::string_view label) { return Find_In_Molecule(molecule, label); },
        [&](int atom, int cn, const Named_Bounds& nb) {
            Set_Molecule_Atom_Code(option, directive, atom, cn, nb.lower, nb.upper, nb.step,
                                   nb.boundary, molecule, group);
        });
}

void Read_Molecule_Equal(std::string_view text, Molecule_Record& molecule) {
    Array<std::string, 1> words;
    int count = 0;
    std::string first;
    if (!refcodes_detail::Equal_Words(text, '_', true, words, count, first)) return;
    // Valid for cn 1..5 and 13..18. The callers turn away 6..12 and keep 19 and above from coming
    // here; atom is used for 1..5 only and may be 0 for the rest.
    auto field_of = [&](int cn, int atom) -> Ref {
        if (cn <= 5) {
            Atom_Target t;
            t.mol = &molecule;
            t.index = atom;
            return Atom_Field(t, cn);
        }
        return cn <= 15 ? Centre_Field(molecule, cn - 12) : Orientation_Field(molecule, cn - 15);
    };
    const int father_atom = Find_In_Molecule(molecule, Label_Part(first));
    const int father_cn = Code_Name_Index(first);
    if (father_cn <= 0) {
        Set_Code_Parser_Error("Code-name not found for parameter name: " + first);
        return;
    }
    // An atom field needs an atom of that label, while a centre or orientation name may go without
    // a match.
    if (father_cn < 6 && father_atom == 0) {
        Set_Code_Parser_Error("Incompatible relation: " + first);
        return;
    }
    if (father_cn >= 6 && father_cn <= 12) {
        Set_Code_Parser_Error("Incompatible Code-name for parameter name: " + first);
        return;
    }
    const bool tensor = father_cn >= 19;
    // Looks the field up at each call, so Take_Father gets the father's present code even after a
    // release has renumbered the molecule.
    auto father_code = [&]() { return tensor ? 0 : *field_of(father_cn, father_atom).code; };
    if (father_code() == 0 && father_cn < 21) {
        Set_Code_Parser_Error("No refinable parameter was selected for " + first);
        return;
    }
    const float father_mult = tensor ? 0.0f : *field_of(father_cn, father_atom).mult;
    for (int w = 2; w <= count; ++w) {
        const std::string word(Trimmed(words(w)));
        if (word.find('_') == std::string::npos) {
            Set_Code_Parser_Error("No Quarnel code-name was found for " + word);
            return;
        }
        const int atom = Find_In_Molecule(molecule, Label_Part(word));
        const int cn = Code_Name_Index(word);
        if (cn <= 0) {
            Set_Code_Parser_Error("Code-name not found for " + word);
            return;
        }
        float factor = father_mult;
        float v = 0.0f;
        if (w + 1 <= count && Single_Number(words(w + 1), &v)) {
            factor = v;
            ++w;
        }
        if (cn < 6 && atom == 0) {
            Set_Code_Parser_Error("Incompatible relation: " + word);
            return;
        }
        if (cn >= 6 && cn <= 12) {
            Set_Code_Parser_Error("Incompatible Code-name for " + word);
            return;
        }
        // Only names up to 18 have a field that can be tied, and field_of must not be called
        // beyond them.
        if (cn <= 18)
            Take_Father(field_of(cn, atom), father_code, factor,
                        [&](int code) { Release_Molecule_Param(code, molecule); });
        ++Num_Constraints;
    }
}

void Read_Molecule_Directives(const File_Lines& lines, int first, int last,
                              Molecule_Record& molecule, const SpaceGroup_Record& group) {
    Clear_Code_Parser_Error();
    Array<std::string, 1> groups(Max_Option_Groups);
    for (const refcodes_detail::Directive& d :
         refcodes_detail::Directive_Lines(lines, first, last)) {
        if (d.key == "equa") {
            Read_Molecule_Equal(d.rest, molecule);
            continue;
        }
        if (d.key != "fix " && d.key != "fixe" && d.key != "vary") continue;
        int count = 0;
        if (!refcodes_detail::Option_Groups(d, Split_Option_Groups, count, groups)) return;
        for (int g = 1; g <= count; ++g) {
            std::string piece = groups(g);
            // Betas have no place in a single molecule, so a "bani" group ends the whole read,
            // including the lines that follow.
            if (refcodes_detail::Option_Of(piece, {"bani"}) == 1) return;
            // The dashes hold the fourth place, where the crystal list has "bani", so that "all "
            // stays 5 and "cent" stays 6, as the cases of Set_Molecule_Atom_Code expect.
            const int option = refcodes_detail::Option_Of(
                piece, {"xyz ", "occ ", "biso", "----", "all ", "cent", "orie", "ther"});
            if (option != 0) Cut_First_Word(piece);
            Set_Molecule_Codes(option, d.key == "vary" ? "var" : "fix", piece, molecule, group);
            if (Code_Parser_Error) return;
        }
    }
}

}  // namespace quarnel
