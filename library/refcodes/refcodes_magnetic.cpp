/*
 * Turns fix, vary and equality directives into refinement codes and multipliers on magnetic atoms
 * and domain populations, then applies or lists the coded parameters. Read_Magnetic_Directives
 * sends each piece of a line to the atom or domain setters, which check it and end in a call that
 * appends or releases one vector entry. Atoms and domains share one vector, so each release takes
 * both models where the caller supplies them. Failures are reported through the module's error
 * state, which the setters clear on entry, so a loop over several items has to test it after each
 * one. An equality line needs its reference parameter to have been varied beforehand.
 */
#include "refcodes/refcodes_magnetic.h"

#include <algorithm>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "refcodes/refcodes_apply.h"
#include "refcodes/refcodes_atoms.h"
#include "refcodes/refcodes_reports.h"

namespace quarnel {

using Mag_List = refcodes::Magnetic_Atom_List_Record;
using Mag_Atom = refcodes::Magnetic_Atom_Record;
using refcodes_detail::Single_Number;

namespace {

// Pointers into one atom record, so that reading, coding, releasing and applying can treat moment
// components, phases and basis coefficients alike. They stay usable only while the atom array is
// not reallocated.
struct Field {
    float* value;
    float* std;
    float* mult;
    int* code;
};

// Field `index` (1..25) of an atom at column k; indices 7..12 give the spherical value of the
// component that 1..6 give in the crystal frame (one code and multiplier for both).
Field Field_Of(Mag_Atom& a, int index, int k) {
    // Worked case: index 11 gives (11 - 1) % 6 = 4, so the imaginary part, is at least 7, so
    // spherical, and has j = 10 % 3 + 1 = 2, which selects Fourier_Im_Sph(2, k).
    if (index <= 12) {
        const bool im = (index - 1) % 6 >= 3;
        const bool sph = index >= 7;
        const int j = (index - 1) % 3 + 1;
        if (!im)
            return {sph ? &a.Fourier_Re_Sph(j, k) : &a.Fourier_Re(j, k),
                    sph ? &a.Fourier_Re_Sph_Std(j, k) : &a.Fourier_Re_Std(j, k),
                    &a.Fourier_Re_Mult(j, k), &a.Fourier_Re_Code(j, k)};
        return {sph ? &a.Fourier_Im_Sph(j, k) : &a.Fourier_Im(j, k),
                sph ? &a.Fourier_Im_Sph_Std(j, k) : &a.Fourier_Im_Std(j, k),
                &a.Fourier_Im_Mult(j, k), &a.Fourier_Im_Code(j, k)};
    }
    if (index == 13)
        return {&a.Mag_Phase(k), &a.Mag_Phase_Std(k), &a.Mag_Phase_Mult(k), &a.Mag_Phase_Code(k)};
    // Indices 14 to 25 map to basis coefficients 1 to 12.
    const int c = index - 13;
    return {&a.Basis_Coeff(c, k), &a.Basis_Coeff_Std(c, k), &a.Basis_Coeff_Mult(c, k),
            &a.Basis_Coeff_Code(c, k)};
}

// Num_Kvec serves here as the column to work on, not just as a count, so it has to lie in
// 1..Max_Kvectors before Field_Of indexes the arrays with it.
bool Column_Ok(const Mag_Atom& a) {
    if (a.Num_Kvec >= 1 && a.Num_Kvec <= Max_Kvectors) return true;
    Set_Code_Parser_Error("Number of propagation vectors out of range for " +
                          std::string(Trimmed(a.Label)));
    return false;
}

// Returns three kinds of result: -1 when the word has no underscore, 0 when its prefix is not a
// known code-name, otherwise the 1-based position in Magnetic_Code_Names. That position is also
// the index Field_Of takes, so the name table and Field_Of must keep the same order. Case is
// ignored.
int Magnetic_Index(std::string_view name) {
    const std::size_t under = name.find('_');
    if (under == std::string_view::npos) return -1;
    const std::string prefix = Upper_Case(name.substr(0, under + 1));
    for (int i = 0; i < 25; ++i)
        if (prefix == Upper_Case(Magnetic_Code_Names[i])) return i + 1;
    return 0;
}

// The first matching atom wins when several labels match; 0 means none.
int Find_Magnetic_Atom(const Mag_List& list, std::string_view label_part) {
    for (int i = 1; i <= list.Atom_Count; ++i)
        if (refcodes_detail::Label_Matches(list.Atoms(i).Label, label_part)) return i;
    return 0;
}

// Only crystal-frame indices are needed, because the spherical counterparts share the same code
// and multiplier.
std::vector<int> Option_Fields(int option) {
    if (option == 1) return {1, 2, 3};
    if (option == 2) return {4, 5, 6};
    if (option == 3) return {1, 2, 3, 4, 5, 6};
    return {};
}

// The refusal a fix or vary meets before it changes anything (empty when none). Fixing by
// C11_ or C12_ is refused as by C10_: their coefficients cannot be varied either.
std::string Refusal(int option, bool fix, int index) {
    // The group options 1 to 3 carry their own field list, so the code-name index is not examined
    // for them. Option 0 needs a real index.
    if (option >= 1 && option <= 3) return {};
    if (option != 0 || index <= 0) return "Option not defined";
    // Index 23 is basis coefficient 10, so this refuses coefficients 10 to 12.
    if (index >= 23)
        return fix ? "Option not defined for this type of variable "
                   : "Option Not defined by this type of variables";
    return {};
}

}  // namespace

// Withdraws entry n from both models first and deletes it from the vector last, once, and only if
// some field held it. If domains is null, population codes above n are not lowered, so a caller
// whose domains carry codes has to pass them.
void Release_Magnetic_Param(int n, Mag_List& list, Magnetic_Domain_Record* domains) {
    if (n < 1) return;
    bool found = refcodes_detail::Renumber_Magnetic_Atoms(n, list);
    // The call stands left of the || so that it runs even when an atom already held n; the other
    // way round, short-circuiting would leave the population codes without renumbering.
    if (domains) found = refcodes_detail::Renumber_Domains(n, *domains) || found;
    if (found) Delete_Refinable_Param(n);
}

void Set_Magnetic_Atom_Code(int option, std::string_view mode, int atom, int code_name, float lower,
                            float upper, float step, int boundary, Mag_List& list,
                            Magnetic_Domain_Record* domains) {
    Clear_Code_Parser_Error();
    if (atom < 1 || atom > list.Atom_Count) {
        Set_Code_Parser_Error("Number of atom no defined");
        return;
    }
    // A mode other than "fix" or "var" leaves the models unchanged and sets no error.
    const bool fix = mode == "fix";
    if (!fix && mode != "var") return;
    if (const std::string r = Refusal(option, fix, code_name); !r.empty()) {
        Set_Code_Parser_Error(r);
        return;
    }
    Mag_Atom& a = list.Atoms(atom);
    if (!Column_Ok(a)) return;
    const int k = a.Num_Kvec;
    const std::vector<int> fields =
        option != 0 ? Option_Fields(option) : std::vector<int>{code_name};
    for (int index : fields) {
        Field f = Field_Of(a, index, k);
        if (fix) {
            // The code is read afresh for each field because a release renumbers the rest: with
            // codes 5, 6, 7, releasing 5 turns the others into 5 and 6, so the next release is
            // again of 5. A release also clears every other field tied to the same entry, so
            // fixing one member of an equality frees them all.
            if (*f.code != 0) Release_Magnetic_Param(*f.code, list, domains);
            continue;
        }
        // A field that already has a code keeps it, so varying it twice adds no second entry and
        // leaves its bounds as they were.
        if (*f.code != 0) continue;
        const int n = Add_Refinable_Entry(
            *f.value, Magnetic_Code_Names[index - 1] + std::string(Trimmed(a.Label)), lower, upper,
            step, boundary, atom);
        // When the vector is full the error is already set; fields coded earlier in this loop keep
        // their new entries.
        if (n == 0) return;
        *f.mult = 1.0f;
        *f.code = n;
    }
}

void Set_Magnetic_Codes(int option, std::string_view mode, std::string_view piece, Mag_List& list,
                        Magnetic_Domain_Record* domains) {
    Clear_Code_Parser_Error();
    std::vector<refcodes_detail::Named_Bounds> names;
    refcodes_detail::Named_Bounds numbers;
    if (!refcodes_detail::Read_Group(piece, names, numbers)) return;
    // Without names the directive covers the whole atom list with one common set of bounds. The
    // index passed is 0, so this form is accepted only with options 1 to 3; with option 0, Refusal
    // rejects it.
    if (names.empty()) {
        refcodes_detail::For_Every_Item(refcodes_detail::Item_Range(list.Atom_Count), [&](int i) {
            Set_Magnetic_Atom_Code(option, mode, i, 0, numbers.lower, numbers.upper, numbers.step,
                                   numbers.boundary, list, domains);
        });
        return;
    }
    // All names are resolved and checked before any code changes, so a misspelt label late in the
    // group does not leave the earlier ones half applied.
    std::vector<std::pair<int, int>> targets;
    for (const auto& nb : names) {
        // A word without an underscore (-1) becomes index 0: a plain atom label is acceptable with
        // options 1 to 3 and is refused with option 0. An underscore with an unknown prefix is an
        // error in both cases.
        const int index = std::max(Magnetic_Index(nb.name), 0);
        if (Magnetic_Index(nb.name) == 0) {
            Set_Code_Parser_Error("Code-name not found for " + std::string(Trimmed(nb.name)));
            return;
        }
        const int atom = Find_Magnetic_Atom(list, refcodes_detail::Label_Part(nb.name));
        if (atom == 0) {
            Set_Code_Parser_Error(" Atom label not found for " + std::string(Trimmed(piece)));
            return;
        }
        if (const std::string r = Refusal(option, mode == "fix", index); !r.empty()) {
            Set_Code_Parser_Error(r);
            return;
        }
        targets.emplace_back(atom, index);
    }
    // Targets were stored in the order of names, so t indexes both lists. This pass can still stop
    // on a full vector or a bad column number, and the targets before that point stay changed.
    for (std::size_t t = 0; t < targets.size(); ++t) {
        Set_Magnetic_Atom_Code(option, mode, targets[t].first, targets[t].second, names[t].lower,
                               names[t].upper, names[t].step, names[t].boundary, list, domains);
        if (Code_Parser_Error) return;
    }
}

void Set_Domain_Code(int option, std::string_view mode, int domain, int chirality, float lower,
                     float upper, float step, int boundary, Magnetic_Domain_Record& domains,
                     Mag_List* atoms) {
    (void)option;
    Clear_Code_Parser_Error();
    if (domain < 1 || domain > std::min(domains.N_Domains, Max_Magnetic_Domains)) {
        Set_Code_Parser_Error("Number of domains no defined");
        return;
    }
    // Values outside 1..2 are brought to the nearer index, so a chirality of 0 addresses the first
    // population.
    const int h = std::clamp(chirality, 1, 2);
    const int code = domains.Population_Code(h, domain);
    if (mode == "fix") {
        // Passing the atoms lets their codes above the withdrawn one drop too; with a null pointer
        // only the populations are renumbered.
        if (code != 0) Release_Domain_Param(code, domains, atoms);
        return;
    }
    if (mode != "var" || code != 0) return;
    // The entry is recorded with atom 0, since a population belongs to no atom.
    const int n =
        Add_Refinable_Entry(domains.Population(h, domain), domains.Domain_Label(h, domain), lower,
                            upper, step, boundary, 0);
    if (n == 0) return;
    domains.Population_Mult(h, domain) = 1.0f;
    domains.Population_Code(h, domain) = n;
}

void Set_Domain_Codes(int option, std::string_view mode, std::string_view piece,
                      Magnetic_Domain_Record& domains, Mag_List* atoms) {
    Clear_Code_Parser_Error();
    Array<std::string, 1> words;
    int count = 0;
    if (!refcodes_detail::Split_Words(piece, 30, 20, words, count)) {
        Set_Code_Parser_Error("Too many words in " + std::string(Trimmed(piece)));
        return;
    }
    const int nh = domains.Chirality ? 2 : 1;
    for (int d = 1; d <= std::min(domains.N_Domains, Max_Magnetic_Domains); ++d)
        for (int h = 1; h <= nh; ++h)
            for (int w = 1; w <= count; ++w) {
                // Labels are compared without regard to case, and every population bearing the
                // label is taken. A word that matches no label is passed over without an error.
                if (Upper_Case(Trimmed(words(w))) !=
                    Upper_Case(Trimmed(domains.Domain_Label(h, d))))
                    continue;
                // Populations take fixed limits here, 0 to 1 with step 0.01, rather than bounds
                // from the directive.
                Set_Domain_Code(option, mode, d, h, 0.0f, 1.0f, 0.01f, 1, domains, atoms);
                if (Code_Parser_Error) return;
            }
}

// Ties each target to the reference's vector entry. A number after a target is its own multiplier,
// not a factor on the reference's: with a reference multiplier of 2, a target followed by 1 ends
// up at half the reference's value, and a target without a number takes 2. An error part way along
// the line leaves the earlier targets tied.
void Read_Magnetic_Equal(std::string_view text, Mag_List& list, Magnetic_Domain_Record* domains) {
    Array<std::string, 1> words;
    int count = 0;
    std::string first;
    if (!refcodes_detail::Equal_Words(text, '_', false, words, count, first)) return;
    const std::string line(Trimmed(text));
    const int ref_atom = Find_Magnetic_Atom(list, refcodes_detail::Label_Part(first));
    if (ref_atom == 0) {
        Set_Code_Parser_Error(" Atom label not found for " + line);
        return;
    }
    const int ref_index = Magnetic_Index(first);
    if (ref_index == 0) {
        Set_Code_Parser_Error("Code-name not found for parameter name: " + first);
        return;
    }
    if (ref_index >= 23) {
        Set_Code_Parser_Error("Incompatible Code-name for parameter name: " + first);
        return;
    }
    if (!Column_Ok(list.Atoms(ref_atom))) return;
    // Looked up anew at each use, because releasing a target's old entry can lower the reference's
    // code.
    auto reference = [&]() {
        return Field_Of(list.Atoms(ref_atom), ref_index, list.Atoms(ref_atom).Num_Kvec);
    };
    if (*reference().code == 0) {
        Set_Code_Parser_Error("No refinable parameter was selected for " + first);
        return;
    }
    // Taken once before the loop, so the default factor stays the same even if the reference
    // itself appears among the targets with a new number.
    const float ref_mult = *reference().mult;
    for (int w = 2; w <= count; ++w) {
        const std::string word(Trimmed(words(w)));
        if (word.find('_') == std::string::npos) {
            Set_Code_Parser_Error("No Quarnel code-name was found for " + word);
            return;
        }
        const int atom = Find_Magnetic_Atom(list, refcodes_detail::Label_Part(word));
        if (atom == 0) {
            Set_Code_Parser_Error(" Atom label not found for " + word);
            return;
        }
        const int index = Magnetic_Index(word);
        if (index <= 0) {
            Set_Code_Parser_Error("Code-name not found for " + word);
            return;
        }
        if (!Column_Ok(list.Atoms(atom))) return;
        float factor = ref_mult;
        float v = 0.0f;
        // Looks one word ahead; if it is a number it belongs to this target, and w moves past it
        // so that it is not taken for a parameter name.
        if (w + 1 <= count && Single_Number(words(w + 1), &v)) {
            factor = v;
            ++w;
        }
        Field target = Field_Of(list.Atoms(atom), index, list.Atoms(atom).Num_Kvec);
        // A target already on the reference's parameter keeps it and takes the new factor.
        if (*target.code != 0 && *target.code != *reference().code)
            Release_Magnetic_Param(*target.code, list, domains);
        *target.mult = factor;
        *target.code = *reference().code;
        ++Num_Constraints;
    }
}

void Split_Magnetic_Options(std::string_view text, int& count, Array<std::string, 1>& pieces) {
    // The keywords stand in the same order as in the Option_Of call of Read_Magnetic_Directives;
    // keep the two lists alike.
    refcodes_detail::Split_At_Words(text, {"rxyz", "ixyz", "mxyz", "magd"}, count, pieces);
}

void Read_Magnetic_Directives(const File_Lines& lines, int first, int last, Mag_List& list,
                              Magnetic_Domain_Record& domains) {
    Clear_Code_Parser_Error();
    Array<std::string, 1> pieces(5);
    // Remembers the option of the last piece of the latest fix or vary line, which decides whether
    // a following equality line concerns domains or atoms. Before any such line it is 0, so
    // equalities go to the atoms.
    int last_option = 0;
    for (const refcodes_detail::Directive& d :
         refcodes_detail::Directive_Lines(lines, first, last, true)) {
        if (d.key == "fix " || d.key == "fixe" || d.key == "vary") {
            const std::string mode = d.key == "vary" ? "var" : "fix";
            int count = 0;
            if (!refcodes_detail::Option_Groups(d, Split_Magnetic_Options, count, pieces)) return;
            for (int k = 1; k <= count; ++k) {
                std::string piece = pieces(k);
                const int option =
                    refcodes_detail::Option_Of(piece, {"rxyz", "ixyz", "mxyz", "magd"});
                last_option = option;
                if (option == 4) {
                    Set_Domain_Codes(option, mode, piece, domains, &list);
                } else {
                    // The option keyword is removed so that it is not read as an atom name. Domain
                    // pieces keep theirs, since Set_Domain_Codes ignores words that match no
                    // label.
                    if (option != 0) Cut_First_Word(piece);
                    Set_Magnetic_Codes(option, mode, piece, list, &domains);
                }
                if (Code_Parser_Error) return;
            }
        } else if (d.key == "equa") {
            if (last_option == 4)
                Read_Domain_Equal(d.rest, domains, &list);
            else
                Read_Magnetic_Equal(d.rest, list, &domains);
        }
    }
}

// Passes the coded fields' values through Apply_Field and stops at the first failure, leaving the
// fields already handled as they are.
void Apply_State_To_Atoms(Mag_List& list, const Magnetic_Symmetry_Record& symmetry,
                          Magnetic_Domain_Record& domains, std::optional<std::string_view> mode) {
    using refcodes_detail::Apply_Field;
    Clear_Code_Parser_Error();
    const refcodes_detail::Apply_Mode m = refcodes_detail::Mode_Of(mode);
    const bool spherical = symmetry.Component_Frame == "Spherical_Frame";
    // With mode None the moment components are applied without a standard deviation pointer;
    // phases, basis coefficients and populations pass theirs in every mode.
    const bool moment_std = m != refcodes_detail::Apply_Mode::None;
    for (int i = 1; i <= list.Atom_Count; ++i) {
        Mag_Atom& a = list.Atoms(i);
        if (!Column_Ok(a)) return;
        const int k = a.Num_Kvec;
        for (int index = 1; index <= 6; ++index) {
            // Adding 6 moves to the spherical value of the same component, for example from 2 to
            // 8, while code and multiplier stay the same ones. Only the components of the chosen
            // frame are passed on; the other frame's values are not recomputed here.
            Field f = Field_Of(a, spherical ? index + 6 : index, k);
            if (!Apply_Field(*f.value, *f.mult, *f.code, m, moment_std ? f.std : nullptr)) return;
        }
        for (int index = 13; index <= 25; ++index) {
            Field f = Field_Of(a, index, k);
            if (!Apply_Field(*f.value, *f.mult, *f.code, m, f.std)) return;
        }
    }
    const int nh = domains.Chirality ? 2 : 1;
    for (int d = 1; d <= std::min(domains.N_Domains, Max_Magnetic_Domains); ++d)
        for (int h = 1; h <= nh; ++h)
            if (!Apply_Field(domains.Population(h, d), domains.Population_Mult(h, d),
                             domains.Population_Code(h, d), m, &domains.Population_Std(h, d)))
                return;
}

void Write_Refinable_Parameters(const Mag_List& list, const Magnetic_Domain_Record& domains,
                                const Magnetic_Symmetry_Record& symmetry, std::optional<int> unit) {
    if (Num_Refinable < 1) return;
    const int u = unit.value_or(6);
    refcodes_detail::Write_Parameter_Head(
        u, " => Refinable Parameters: ", Num_Refinable,
        "    Name      N.Param   Code-Name       Value        L.Bound       "
        "U.Bound         Step    Condition   Multiplier    N.Atom",
        123);
    const bool spherical = symmetry.Component_Frame == "Spherical_Frame";
    // The row's name index is separate from its field index because the frame changes only the
    // printed code-name; both indices lead to the same code and multiplier. One row is written per
    // coded field, so an entry shared through an equality appears several times.
    auto row = [&](Mag_Atom& a, int index, int name_index) {
        Field f = Field_Of(a, index, a.Num_Kvec);
        if (*f.code != 0)
            refcodes_detail::Write_Parameter_Row(
                u, Magnetic_Code_Names[name_index - 1] + std::string(Trimmed(a.Label)), *f.code,
                *f.mult);
    };
    // The report reads the record through the same accessors as the readers.
    Mag_List& atoms = const_cast<Mag_List&>(list);
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        Mag_Atom& a = atoms.Atoms(i);
        // Atoms with an unusable column number are left out of the listing rather than reported as
        // an error.
        if (a.Num_Kvec < 1 || a.Num_Kvec > Max_Kvectors) continue;
        for (int index = 1; index <= 6; ++index) row(a, index, spherical ? index + 6 : index);
        row(a, 13, 13);
    }
    // A second pass over the atoms places all basis coefficients after the moments and phases of
    // the whole list.
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        Mag_Atom& a = atoms.Atoms(i);
        if (a.Num_Kvec < 1 || a.Num_Kvec > Max_Kvectors) continue;
        for (int index = 14; index <= 25; ++index) row(a, index, index);
    }
    const int nh = domains.Chirality ? 2 : 1;
    for (int d = 1; d <= std::min(domains.N_Domains, Max_Magnetic_Domains); ++d)
        for (int h = 1; h <= nh; ++h)
            if (domains.Population_Code(h, d) != 0)
                refcodes_detail::Write_Parameter_Row(u, domains.Domain_Label(h, d),
                                                     domains.Population_Code(h, d),
                                                     domains.Population_Mult(h, d));
}

}  // namespace quarnel
