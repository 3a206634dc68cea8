// The atom step of the symmetry constraints: directives, shared sites and site symmetry.

#include <cmath>
#include <string>
#include <string_view>

#include "engine/control/codes_items.h"
#include "engine/control/constraints.h"
#include "engine/control/constraints_detail.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_orbits.h"

namespace engine {

using namespace constraints_detail;

namespace {

// Both sides are trimmed, so the blank padding of stored labels does not matter, while upper and
// lower case do. An empty list matches nothing.
bool In_List(const Directive_Label_List& list, std::string_view label) {
    for (int i = 1; i <= list.Count; ++i)
        if (quarnel::Trimmed(list.Labels(i)) == quarnel::Trimmed(label)) return true;
    return false;
}

// Only the positive kinds count. An atom stored as -2 or -5 passes here only after
// Constrain_Phase_Atoms has flipped its sign and filled its betas.
bool Anisotropic(int nt) {
    return nt == 2 || nt == 5;
}

// The first four characters of a word, as the type of an atom is compared with it.
std::string_view Type_Part(std::string_view word) {
    return quarnel::Trimmed(word.substr(0, 4));
}

// Gives each unset displacement code of the atom (the six betas, or Biso) a number of its own.
void Vary_Displacements(int atom, int& highest) {
    // Codes that are already set keep their number, so an atom reached both by the phase-wide B
    // directive and by its own label is not numbered afresh.
    auto& A = Atom_Arrays;
    if (Anisotropic(A.N_t(atom))) {
        for (int s = atom_slot::B11; s <= atom_slot::B23; ++s)
            if (Is_Unset(A.xl_Code(atom, s))) A.xl_Code(atom, s) = Allot_Number(highest);
    } else if (Is_Unset(A.xl_Code(atom, atom_slot::Biso))) {
        A.xl_Code(atom, atom_slot::Biso) = Allot_Number(highest);
    }
}

void Fix_Displacements(int atom) {
    auto& A = Atom_Arrays;
    if (Anisotropic(A.N_t(atom))) {
        for (int s = atom_slot::B11; s <= atom_slot::B23; ++s) A.xl_Code(atom, s) = 0.0f;
    } else {
        A.xl_Code(atom, atom_slot::Biso) = 0.0f;
    }
}

// The earlier atom of the phase on the same stored position with the same kind of
// displacements, searched backwards from the atom before; 0 for none.
int Atom_On_Same_Site(int atom, int first) {
    // The kinds are compared after the sign flip in Constrain_Phase_Atoms, which has already
    // treated all atoms from first up to this one. The atom found therefore carries final codes.
    // Atom numbers start above 0, so 0 is free to mean none.
    auto& A = Atom_Arrays;
    const quarnel::Vec3 x{
        {A.xl(atom, atom_slot::X), A.xl(atom, atom_slot::Y), A.xl(atom, atom_slot::Z)}};
    for (int o = atom - 1; o >= first; --o) {
        const quarnel::Vec3 y{
            {A.xl(o, atom_slot::X), A.xl(o, atom_slot::Y), A.xl(o, atom_slot::Z)}};
        if (quarnel::Vectors_Equal(x, y, 3) && A.N_t(o) == A.N_t(atom)) return o;
    }
    return 0;
}

// The directives that act on the codes of one atom before its site constraints, in their order.
void Apply_Atom_Directives(int atom, const Phase_Directives& d) {
    auto& A = Atom_Arrays;
    const std::string& label = A.Atom_Label(atom);
    const Directive_Label_List& vary_xyz = d.Vary_Labels(Xyz_Labels);
    for (int j = 1; j <= 3; ++j) {
        // The slots of x, y, z and the prefixes X_Labels, Y_Labels, Z_Labels both run
        // consecutively, so one j serves both: j = 2 gives the y slot and list 3.
        const int s = atom_slot::X + j - 1;
        const bool listed =
            In_List(vary_xyz, label) || In_List(d.Vary_Labels(X_Labels + j - 1), label);
        // A code of 1 is multiplier 1 with parameter number 0, that is, refined but not yet
        // numbered.
        if (listed && Is_Unset(A.xl_Code(atom, s))) A.xl_Code(atom, s) = 1.0f;
    }
    // Runs after the label lists and fills only what is still unset, so a coordinate listed by
    // label keeps multiplier 1 whatever Xyz_Multiplier is.
    if (d.Vary_Xyz)
        for (int s = atom_slot::X; s <= atom_slot::Z; ++s)
            if (Is_Unset(A.xl_Code(atom, s))) A.xl_Code(atom, s) = d.Xyz_Multiplier;

    const std::string_view type = quarnel::Trimmed(A.Atom_Type(atom));
    for (int i = 1; i <= d.Fix_Type_Count; ++i) {
        if (quarnel::Trimmed(d.Fix_Types(i)) == type) {
            // Clears what the VARY steps set before. A SAME pair for the same type comes later and
            // can still give Biso a code again.
            for (int s = 1; s <= NAT_P; ++s) A.xl_Code(atom, s) = 0.0f;
            break;
        }
    }
    // Words are taken in pairs: i = 2 reads the type from word 3, its B from word 4 and its number
    // from Same_Params(2). The integer division drops an unpaired last word, and the first pair
    // that fits the type wins.
    for (int i = 1; i <= d.Same_Word_Count / 2; ++i) {
        if (Type_Part(d.Same_Words(2 * i - 1)) != type) continue;
        float b = 0.0f;
        if (quarnel::runtime::Read_List(d.Same_Words(2 * i), b) == quarnel::runtime::IO_OK &&
            b < 0.0f)
            A.xl(atom, atom_slot::Biso) = std::fabs(b);
        // Every atom that takes this pair gets the same number with multiplier 1, so their B
        // values refine as one parameter: parameter 12 gives code 121.
        A.xl_Code(atom, atom_slot::Biso) = 10.0f * static_cast<float>(d.Same_Params(i)) + 1.0f;
        break;
    }

    // The FIX directives come last so that they override VARY and SAME for the same atom.
    const Directive_Label_List& fix_xyz = d.Fix_Labels(Xyz_Labels);
    for (int j = 1; j <= 3; ++j)
        if (In_List(fix_xyz, label) || In_List(d.Fix_Labels(X_Labels + j - 1), label))
            A.xl_Code(atom, atom_slot::X + j - 1) = 0.0f;
    if (In_List(d.Fix_Labels(B_Labels), label)) Fix_Displacements(atom);
    if (d.Fix_Xyz)
        for (int s = atom_slot::X; s <= atom_slot::Z; ++s) A.xl_Code(atom, s) = 0.0f;
    if (d.Fix_B) {
        A.xl_Code(atom, atom_slot::Biso) = 0.0f;
        if (Anisotropic(A.N_t(atom))) Fix_Displacements(atom);
    }
}

// A label of a VARY or FIX line that no atom of the phase carries does nothing; the user is told,
// since a misspelt label would otherwise leave refined what was meant to be fixed.
void Warn_Unknown_Labels(int phase, int first, int last, const Phase_Directives& d) {
    // In the order of Label_Prefix, hence the index l - 1 below.
    constexpr std::string_view prefixes[5] = {"xyz_", "x_", "y_", "z_", "b_"};
    for (int kind = 0; kind < 2; ++kind) {
        const auto& lists = kind == 0 ? d.Vary_Labels : d.Fix_Labels;
        for (int l = 1; l <= 5; ++l)
            for (int i = 1; i <= lists(l).Count; ++i) {
                const std::string_view label = quarnel::Trimmed(lists(l).Labels(i));
                bool known = false;
                for (int a = first; a <= last && !known; ++a)
                    known = quarnel::Trimmed(Atom_Arrays.Atom_Label(a)) == label;
                if (known) continue;
                Write_Message(std::string(" Warning!!, no atom of phase ") + std::to_string(phase) +
                              " has the label \"" + std::string(label) + "\" of " +
                              (kind == 0 ? "VARY " : "FIX ") + std::string(prefixes[l - 1]));
            }
    }
}

}  // namespace

void Convert_Atom_Biso_To_Betas(int phase, float B, float B_code, quarnel::Vec<float, 6>& betas,
                                quarnel::Vec<float, 6>& codes) {
    const quarnel::Mat3& m = Phase_Flags.Phase_Cell(phase).Orth_Cr_cel;
    // Element i, j of the matrix times its own transpose. It is symmetric, so six of the nine
    // elements are enough.
    const auto g = [&](int i, int j) {
        float s = 0.0f;
        for (int k = 1; k <= 3; ++k) s += m(i, k) * m(j, k);
        return s;
    };
    // Each beta is B/4 times a metric element: with B = 2 and g(1, 1) = 0.04, beta11 is 0.02.
    const float quarter = B / 4.0f;
    betas = {{quarter * g(1, 1), quarter * g(2, 2), quarter * g(3, 3), quarter * g(1, 2),
              quarter * g(1, 3), quarter * g(2, 3)}};
    // beta11 follows B; the five others are refined with numbers still to be given.
    if (std::fabs(B_code) > 1.0e-5f) {
        codes = {{B_code, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}};
    } else {
        codes = {};
    }
}

void Constrain_Phase_Atoms(int phase, const Phase_Directives& directives,
                           std::optional<int> listing) {
    const quarnel::SpaceGroup_Record& spg = Phase_Flags.Phase_SpaceGroup(phase);
    quarnel::Make_Centring_Vectors(spg.Lattice_Type);
    // A reference, so each number allotted by the helpers raises the count of the run at once and
    // none is given twice.
    int& highest = Run_Controls.Highest_Param_Number;
    auto& A = Atom_Arrays;
    static quarnel::Array<int, 1> stab_ops(Max_Stabilizer_Entries);
    static quarnel::Array<quarnel::Vec3, 1> stab_latt(Max_Stabilizer_Entries);
    // For a phase without atoms last is first - 1, and the atom loop does not run.
    const int first = codes_detail::Atoms_Before(phase) + 1;
    const int last = first + codes_detail::Phase_Atom_Count(phase) - 1;
    Warn_Unknown_Labels(phase, first, last, directives);
    for (int a = first; a <= last; ++a) {
        // Must come before the other steps, which recognise only positive kinds. The flipped sign
        // also keeps a second pass from converting the atom again.
        if (A.N_t(a) == -2 || A.N_t(a) == -5) {
            A.N_t(a) = -A.N_t(a);
            quarnel::Vec<float, 6> betas, codes;
            Convert_Atom_Biso_To_Betas(phase, A.xl(a, atom_slot::Biso),
                                       A.xl_Code(a, atom_slot::Biso), betas, codes);
            for (int i = 1; i <= 6; ++i) {
                A.xl(a, atom_slot::B11 + i - 1) = betas(i);
                A.xl_Code(a, atom_slot::B11 + i - 1) = codes(i);
            }
            A.xl(a, atom_slot::Biso) = 0.0f;
            A.xl_Code(a, atom_slot::Biso) = 0.0f;
        }
        if (directives.Vary_B) Vary_Displacements(a, highest);
        if (In_List(directives.Vary_Labels(B_Labels), A.Atom_Label(a)))
            Vary_Displacements(a, highest);

        // An atom on the site of an earlier one takes that atom's position and codes.
        if (const int o = Atom_On_Same_Site(a, first); o != 0) {
            for (int s = atom_slot::X; s <= atom_slot::Z; ++s) {
                A.xl(a, s) = A.xl(o, s);
                A.xl_Code(a, s) = A.xl_Code(o, s);
            }
            // Testing the earlier atom is enough, as both are of the same kind.
            if (A.N_t(o) != 0) {
                for (int s = atom_slot::B11; s <= atom_slot::B23; ++s)
                    A.xl_Code(a, s) = A.xl_Code(o, s);
            } else {
                A.xl_Code(a, atom_slot::Biso) = A.xl_Code(o, atom_slot::Biso);
            }
            continue;
        }

        const quarnel::Vec3 x{
            {A.xl(a, atom_slot::X), A.xl(a, atom_slot::Y), A.xl(a, atom_slot::Z)}};
        int order = 1;
        // Found once per atom and handed to both constraint routines, which then need no search of
        // their own. The arrays are static and overwritten for the next atom.
        quarnel::Find_Site_Stabilizer(quarnel::Reduce_To_Unit_Cell(x), spg, order, stab_ops,
                                      stab_latt);
        order = std::min(order, Max_Stabilizer_Entries);

        // Must precede the site constraints, which give numbers to the codes set here and tie or
        // clear those that the site does not leave free.
        Apply_Atom_Directives(a, directives);

        quarnel::Vec3 position_codes{
            {A.xl_Code(a, atom_slot::X), A.xl_Code(a, atom_slot::Y), A.xl_Code(a, atom_slot::Z)}};
        Get_atompos_ctr(x, spg, highest, position_codes, order, &stab_ops, &stab_latt, listing);
        for (int j = 1; j <= 3; ++j) A.xl_Code(a, atom_slot::X + j - 1) = position_codes(j);

        if (Anisotropic(A.N_t(a))) {
            quarnel::Vec<float, 6> betas, codes;
            for (int i = 1; i <= 6; ++i) {
                betas(i) = A.xl(a, atom_slot::B11 + i - 1);
                codes(i) = A.xl_Code(a, atom_slot::B11 + i - 1);
            }
            // Values as well as codes are written back, because the site can change both. Where it
            // makes beta12 half of beta11, beta12 is set to that half and takes beta11's number
            // with multiplier 0.5: for parameter 7, codes 71 and 70.5.
            get_atombet_ctr(x, betas, spg, highest, codes, order, &stab_ops, &stab_latt, listing);
            for (int i = 1; i <= 6; ++i) {
                A.xl(a, atom_slot::B11 + i - 1) = betas(i);
                A.xl_Code(a, atom_slot::B11 + i - 1) = codes(i);
            }
        }
    }
}

}  // namespace engine
