/*
 * Prints the tables of a refinement: the refined parameters, the relations between positions that
 * share one, the restraints as given, and their fit with its cost. Each model is first flattened
 * into Items holding a name, a code and a multiplier, grouped by atom or as a molecule's own
 * positions. Write_Rows prints the coded Items of a group, and Write_Relations_For searches the
 * groups for positions with the same code. Codes index the shared parameter vector and restraints
 * come from shared arrays, so the model and the vector must belong to the same state when a report
 * is written. The model itself is not changed.
 */
#include "refcodes/refcodes_reports.h"

#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "refcodes/refcodes_core.h"
#include "symmetry/symmetry_magnetic.h"
#include "symmetry/symmetry_texts.h"

namespace quarnel {

namespace refcodes_detail {

// The rule is drawn rule_length characters wide after one blank, so a change to the column header
// calls for a matching length.
void Write_Parameter_Head(int unit, std::string_view title, int count, std::string_view columns,
                          int rule_length) {
    runtime::Write_Line(unit, " ");
    runtime::Write_Formatted(unit, "(a,i5)", title, count);
    runtime::Write_Line(unit, " ");
    runtime::Write_Line(unit, columns);
    runtime::Write_Line(unit, " " + std::string(static_cast<std::size_t>(rule_length), '='));
}

// The row shows two names: the one passed in is the position, and Param_Name(code) is the entry it
// follows. If Y_Fe1 shares the entry named X_Fe1, the row reads Y_Fe1 with the code-name X_Fe1.
// Param_Bounds 1, 2 and 3 fill the lower bound, upper bound and step columns.
void Write_Parameter_Row(int unit, std::string_view name, int code, float mult) {
    // Codes outside the vector are dropped here, since the Param_ calls below use the code as an
    // index.
    if (code < 1 || code > Num_Refinable) return;
    // The value, its bounds and its step as the job gives them, each written whole.
    runtime::Write_Formatted_Whole(
        unit, "(t5,a,t16,i3,t27,a,t33,4(tr6,f8.4),tr8,i2,tr6,f8.3,i9)",
        Fixed_Text(name, Param_Name_Length), code, Trimmed(Param_Name(code)), Param_Value(code),
        Param_Bounds(1, code), Param_Bounds(2, code), Param_Bounds(3, code), Param_Boundary(code),
        mult, Param_Atom(code));
}

}  // namespace refcodes_detail

namespace {

using refcodes_detail::Write_Parameter_Head;
using refcodes_detail::Write_Parameter_Row;

// One refinable position, detached from the record it came from. A code of 0 marks a position that
// is not refined.
struct Item {
    std::string name;  // item name, cut to 20 characters
    int code = 0;
    float mult = 0.0f;
    bool ends_atom = false;  // Biso and occupancy: the visit of table 2 leaves the atom after it
};

using Item_Group = std::vector<Item>;

// Write_Relations_For compares the names built here with Param_Name, so a position is known as a
// parameter's own only if prefix, label and cut length agree with the name of the entry.
Item Make(std::string_view prefix, std::string_view label, int code, float mult,
          bool ends_atom = false) {
    return {Fixed_Text(std::string(prefix) + std::string(Trimmed(label)), Param_Name_Length), code,
            mult, ends_atom};
}

// An atom's positions in the order of table 1 (x, y, z, occupancy, Biso, betas) or of table 2
// (x, y, z, Biso, occupancy, betas).
Item_Group Atom_Items(const Atom_Record& a, bool table1) {
    // The order decides more than the look of table 2: Write_Relations_For leaves the atom once it
    // meets the parameter's own name on a Biso or occupancy. With Biso as the named position, the
    // occupancy and betas of that atom are passed over.
    Item_Group g;
    const char* xyz[] = {"X_", "Y_", "Z_"};
    for (int j = 1; j <= 3; ++j)
        g.push_back(Make(xyz[j - 1], a.Label, a.Position_Code(j), a.Position_Mult(j)));
    // ends_atom is set for both orders, but Write_Rows does not look at it, so it has no effect on
    // table 1.
    const Item occ = Make("Occ_", a.Label, a.Occ_Code, a.Occ_Mult, true);
    const Item biso = Make("B_", a.Label, a.Biso_Code, a.Biso_Mult, true);
    g.push_back(table1 ? occ : biso);
    g.push_back(table1 ? biso : occ);
    const char* b[] = {"B11_", "B22_", "B33_", "B12_", "B13_", "B23_"};
    for (int j = 1; j <= 6; ++j)
        g.push_back(Make(b[j - 1], a.Label, a.Aniso_Code(j), a.Aniso_Mult(j)));
    return g;
}

Item_Group Molecule_Atom_Items(const Molecule_Record& m, int i, bool table1) {
    // A molecule atom gives five positions against the eleven of an Atom_Record, as no betas are
    // taken from it. In the coordinate arrays the coordinate comes first, then the atom.
    Item_Group g;
    const std::string& label = m.Atom_Label(i);
    const char* xyz[] = {"X_", "Y_", "Z_"};
    for (int j = 1; j <= 3; ++j)
        g.push_back(Make(xyz[j - 1], label, m.Coordinates_Code(j, i), m.Coordinates_Mult(j, i)));
    const Item occ = Make("Occ_", label, m.Occ_Code(i), m.Occ_Mult(i), true);
    const Item biso = Make("B_", label, m.Biso_Code(i), m.Biso_Mult(i), true);
    g.push_back(table1 ? occ : biso);
    g.push_back(table1 ? biso : occ);
    return g;
}

// A molecule's own positions: centre, orientation, T (named Th_L_), L (named Th_T_), S by rows.
Item_Group Molecule_Items(const Molecule_Record& m) {
    // The group has 27 positions: 3 + 3 + 6 + 6 + 9. The names carry no molecule number, so they
    // are the same for each molecule; "Xc_" with "entre" gives "Xc_entre".
    Item_Group g;
    const char* centre[] = {"Xc_", "Yc_", "Zc_"};
    const char* orient[] = {"Theta_", "Phi_", "Chi_"};
    for (int j = 1; j <= 3; ++j)
        g.push_back(Make(centre[j - 1], "entre", m.Centre_Code(j), m.Centre_Mult(j)));
    for (int j = 1; j <= 3; ++j)
        g.push_back(Make(orient[j - 1], "Orient", m.Orientation_Code(j), m.Orientation_Mult(j)));
    for (int j = 1; j <= 6; ++j) g.push_back(Make("Th_L_", "", m.T_Code(j), m.T_Mult(j)));
    for (int j = 1; j <= 6; ++j) g.push_back(Make("Th_T_", "", m.L_Code(j), m.L_Mult(j)));
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) g.push_back(Make("Th_S_", "", m.S_Code(i, j), m.S_Mult(i, j)));
    return g;
}

void Write_Rows(int unit, const Item_Group& g) {
    // A row is written per position, not per entry: three coordinates sharing code 4 give three
    // rows with the number 4, each with its own multiplier.
    for (const Item& it : g)
        if (it.code != 0) Write_Parameter_Row(unit, it.name, it.code, it.mult);
}

// The spacing goes with the tab stops in Write_Parameter_Row, so the two must be changed together.
constexpr std::string_view Atom_Columns =
    "    Name      N.Param   Code-Name       Value        L.Bound       "
    "U.Bound         Step    Condition   Multiplier    N.Atom";

// The number in the title is Num_Constraints, while the rows are numbered by the callers' counter.
void Write_Relations_Head(int unit) {
    runtime::Write_Line(unit, " ");
    runtime::Write_Formatted(unit, "(a,i5)", " => Constraints relations: ", Num_Constraints);
    runtime::Write_Line(unit, " ");
    runtime::Write_Line(unit, "       N.Constr     Name      Father    Factor");
    runtime::Write_Line(unit, "    " + std::string(45, '='));
}

// The relation rows of parameter p over the groups: when at least two positions hold p, every
// one whose name is not the parameter's own; after the named one the visit goes on with the
// group's next position, or with the next group after a position that ends its atom.
void Write_Relations_For(int unit, int p, const std::vector<Item_Group>& groups, int& counter) {
    // The first pass only counts, because a parameter held by one position has no relation to
    // show. If X_Fe1 and Y_Fe1 both hold the parameter named X_Fe1, the count is 2 and one row
    // follows: Y_Fe1, father X_Fe1, with the multiplier of Y_Fe1.
    int count = 0;
    for (const Item_Group& g : groups)
        for (const Item& it : g) count += it.code == p;
    if (count < 2) return;
    const std::string_view father = Trimmed(Param_Name(p));
    for (const Item_Group& g : groups)
        for (const Item& it : g) {
            if (it.code != p) continue;
            if (Trimmed(it.name) == father) {
                // The break ends the inner loop alone, so the next group is still visited.
                if (it.ends_atom) break;
                continue;
            }
            // counter belongs to the caller, so the numbering runs on from one parameter to the
            // next and over several calls.
            runtime::Write_Formatted(unit, "(t10,i3,t21,a,t31,a,t39,f8.4)", ++counter,
                                     Trimmed(it.name), father, it.mult);
        }
}

// One group per atom keeps the early exit after Biso or occupancy within that atom; a single list
// of all atoms would end the search for the atoms after it too.
std::vector<Item_Group> Atom_Groups(const Array<Atom_Record, 1>& atoms, int n, bool table1) {
    std::vector<Item_Group> groups;
    for (int i = 1; i <= n; ++i) groups.push_back(Atom_Items(atoms(i), table1));
    return groups;
}

// The symmetry text of a restraint atom: ": " and the operator of its code with the code's
// lattice translation added, cut to 25 characters.
std::string Symmetry_Text(std::string_view code, const SpaceGroup_Record& group) {
    std::string text;
    // Without a code the operator part stays empty, and only the colon is left once the callers
    // have trimmed the text.
    if (Len_Trim(code) > 0) {
        int k = 1;
        Vec3 t{};
        {
            // Parsing may change the symmetry error state. The guard puts the earlier state back
            // at the end of this block, so writing a report leaves no error of its own.
            Scoped_Restore keep(Symmetry_Error_State);
            Parse_Site_Symmetry_Code(code, k, t);
        }
        // The operator number is checked against the group before it serves as an index.
        if (k >= 1 && k <= group.Multiplicity) {
            const Sym_Operator_Record& op = group.Operators(k);
            // The two translations add up: 1/2 from the operator and 1 from the code make 3/2.
            for (int i = 1; i <= 3; ++i) t(i) += op.Translation(i);
            Format_Operator_Text(op.Rotation, t, text, 25);
        } else {
            // An operator the group does not have: the code as written.
            text = std::string(Trimmed(code));
        }
    }
    // The colon and blank use two of the 25 characters, which leaves 23 for the operator.
    return Fixed_Text(": " + text, 25);
}

std::string Label_Of(const Atom_List_Record& list, int atom) {
    // An index outside the list gives "?" in place of a lookup, so the restraint's row is still
    // written.
    if (atom < 1 || atom > list.Atom_Count) return "?";
    return std::string(Trimmed(list.Atoms(atom).Label));
}

void Write_Restraint_Relations(int unit, const Atom_List_Record& list,
                               const SpaceGroup_Record& group) {
    // Each kind of restraint has its own count and is skipped, heading included, when that is
    // zero. The first atom of a restraint is printed by its label alone; the others carry their
    // symmetry text after the label.
    if (Num_Dist_Restraints >= 1) {
        runtime::Write_Line(unit, " ");
        runtime::Write_Formatted(unit, "(a,i5)",
                                 " => Distance Restraints relations: ", Num_Dist_Restraints);
        runtime::Write_Line(unit, " ");
        runtime::Write_Line(unit, "   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op");
        runtime::Write_Line(unit, " " + std::string(63, '='));
        for (int i = 1; i <= Num_Dist_Restraints; ++i) {
            const Dist_Restraint_Rec& r = Dist_Restraints(i);
            runtime::Write_Formatted_Whole(
                unit, "(i7,tr3,f8.4,tr4,f6.3,t34,a,t43,a)", i, r.Obs, r.Sigma,
                Label_Of(list, r.Atoms(1)),
                Label_Of(list, r.Atoms(2)) +
                    std::string(Trimmed(Symmetry_Text(r.Sym_Code, group))));
        }
    }
    if (Num_Angle_Restraints >= 1) {
        runtime::Write_Line(unit, " ");
        runtime::Write_Formatted(unit, "(a,i5)",
                                 " => Angle Restraints relations: ", Num_Angle_Restraints);
        runtime::Write_Line(unit, " ");
        runtime::Write_Line(unit,
                            "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op"
                            "              Angle   Sigma");
        runtime::Write_Line(unit, " " + std::string(94, '='));
        for (int i = 1; i <= Num_Angle_Restraints; ++i) {
            const Angle_Restraint_Rec& r = Angle_Restraints(i);
            // Sym_Codes counts from the second atom: entry 1 belongs to atom 2 and entry 2 to atom
            // 3.
            runtime::Write_Formatted_Whole(
                unit, "(i7,tr5,a,t22,a,t50,a,t75,f12.4,tr3,f7.4)", i, Label_Of(list, r.Atoms(1)),
                Label_Of(list, r.Atoms(2)) +
                    std::string(Trimmed(Symmetry_Text(r.Sym_Codes(1), group))),
                Label_Of(list, r.Atoms(3)) +
                    std::string(Trimmed(Symmetry_Text(r.Sym_Codes(2), group))),
                r.Obs, r.Sigma);
        }
    }
    if (Num_Torsion_Restraints >= 1) {
        runtime::Write_Line(unit, " ");
        runtime::Write_Formatted(
            unit, "(a,i5)", " => Torsion Angle Restraints relations: ", Num_Torsion_Restraints);
        runtime::Write_Line(unit, " ");
        runtime::Write_Line(unit,
                            "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op"
                            "      Atom4: Symmetry_Op              Angle   Sigma");
        runtime::Write_Line(unit, " " + std::string(118, '='));
        for (int i = 1; i <= Num_Torsion_Restraints; ++i) {
            const Torsion_Restraint_Rec& r = Torsion_Restraints(i);
            std::string texts[3];
            // k starts at 0, so texts[0] pairs atom 2 with code 1, and texts[2] pairs atom 4 with
            // code 3.
            for (int k = 0; k < 3; ++k)
                texts[k] = Label_Of(list, r.Atoms(k + 2)) +
                           std::string(Trimmed(Symmetry_Text(r.Sym_Codes(k + 1), group)));
            runtime::Write_Formatted_Whole(unit, "(i7,tr5,a,t26,a,t34,a,t52,a,t75,f12.4,tr3,f7.4)",
                                           i, Label_Of(list, r.Atoms(1)), texts[0], texts[1],
                                           texts[2], r.Obs, r.Sigma);
        }
    }
}

}  // namespace

void Write_Refinable_Parameters(const Atom_List_Record& list, const SpaceGroup_Record& group,
                                std::optional<int> unit) {
    const int u = unit.value_or(6);
    // Each of the two tables depends on its own count, whereas the restraint relations are asked
    // for even when nothing is refined.
    if (Num_Refinable >= 1) {
        Write_Parameter_Head(u, " => Refinable Parameters: ", Num_Refinable, Atom_Columns, 123);
        for (int i = 1; i <= list.Atom_Count; ++i) Write_Rows(u, Atom_Items(list.Atoms(i), true));
    }
    if (Num_Constraints >= 1) {
        Write_Relations_Head(u);
        // Table 2 needs the groups in its own order, so they are built anew, once for the whole
        // loop. The loop goes by parameter number, so relations come out sorted by parameter and
        // not by atom.
        const std::vector<Item_Group> groups = Atom_Groups(list.Atoms, list.Atom_Count, false);
        int counter = 0;
        for (int p = 1; p <= Num_Refinable; ++p) Write_Relations_For(u, p, groups, counter);
    }
    Write_Restraint_Relations(u, list, group);
}

void Write_Refinable_Parameters(const Molecular_Crystal_Record& crystal, std::optional<int> unit) {
    const int u = unit.value_or(6);
    if (Num_Refinable >= 1) {
        Write_Parameter_Head(u, " =>  Refinable Parameters: ", Num_Refinable, Atom_Columns, 123);
        for (int i = 1; i <= crystal.N_Free_Atoms; ++i)
            Write_Rows(u, Atom_Items(crystal.Free_Atoms(i), true));
        // The molecules follow the free atoms in order, each with its atoms first, then a blank
        // line and the positions of the molecule as a whole.
        for (int k = 1; k <= crystal.N_Molecules; ++k) {
            const Molecule_Record& m = crystal.Molecules(k);
            for (int i = 1; i <= m.N_Atoms; ++i) Write_Rows(u, Molecule_Atom_Items(m, i, true));
            runtime::Write_Line(u, " ");
            Write_Rows(u, Molecule_Items(m));
        }
    }
    if (Num_Constraints >= 1) {
        Write_Relations_Head(u);
        const std::vector<Item_Group> atoms =
            Atom_Groups(crystal.Free_Atoms, crystal.N_Free_Atoms, false);
        // One counter serves both loops below, so the molecules' relations continue the numbering
        // of the free atoms.
        int counter = 0;
        for (int p = 1; p <= Num_Refinable; ++p) Write_Relations_For(u, p, atoms, counter);
        for (int p = 1; p <= Num_Refinable; ++p)
            for (int k = 1; k <= crystal.N_Molecules; ++k)
                Write_Relations_For(u, p, {Molecule_Items(crystal.Molecules(k))}, counter);
    }
}

void Write_Refinable_Parameters(const Molecule_Record& molecule, std::optional<int> unit) {
    const int u = unit.value_or(6);
    if (Num_Refinable >= 1) {
        Write_Parameter_Head(u, " => Refinable Parameters: ", Num_Refinable, Atom_Columns, 123);
        for (int i = 1; i <= molecule.N_Atoms; ++i)
            Write_Rows(u, Molecule_Atom_Items(molecule, i, true));
        runtime::Write_Line(u, " ");
        Write_Rows(u, Molecule_Items(molecule));
    }
    if (Num_Constraints >= 1) {
        Write_Relations_Head(u);
        // The atoms form one set of groups and the molecule's own positions another, searched one
        // after the other with a single counter running through both.
        std::vector<Item_Group> atoms;
        for (int i = 1; i <= molecule.N_Atoms; ++i)
            atoms.push_back(Molecule_Atom_Items(molecule, i, false));
        int counter = 0;
        for (int p = 1; p <= Num_Refinable; ++p) Write_Relations_For(u, p, atoms, counter);
        const std::vector<Item_Group> own = {Molecule_Items(molecule)};
        for (int p = 1; p <= Num_Refinable; ++p) Write_Relations_For(u, p, own, counter);
    }
}

namespace {

// The fixed texts of one table: rule is the length of the '=' lines around the title, and cost is
// the label printed before the sum.
struct Restraint_Table {
    int rule;
    const char* title;
    const char* header;
    const char* cost;
};

// The rows and the cost of one kind: atom texts of 14 characters, the first the label, the
// others the label followed by the whole 8-character symmetry code.
template <int N, class Rec, class Codes>
void Write_Restraint_Table(int unit, const Restraint_Table& t, const Atom_List_Record& list,
                           const Array<Rec, 1>& rows, int count, Codes&& codes) {
    // N is the number of atoms in a restraint, and Rec is deduced from the array. codes(r, j - 1)
    // must give the symmetry code of atom j for j from 2 to N; it is not called for atom 1.
    runtime::Write_Line(unit, "");
    const std::string rule = " " + std::string(static_cast<std::size_t>(t.rule), '=');
    runtime::Write_Line(unit, rule);
    runtime::Write_Line(unit, t.title);
    runtime::Write_Line(unit, rule);
    runtime::Write_Line(unit, "");
    runtime::Write_Line(unit, t.header);
    float cost = 0.0f;
    for (int k = 1; k <= count; ++k) {
        // Calc is printed as stored in the restraint. Nothing here computes it, so it must be up
        // to date before the report is asked for.
        const Rec& r = rows(k);
        std::string texts;
        for (int j = 1; j <= N; ++j) {
            std::string text = Label_Of(list, r.Atoms(j));
            // The code takes eight of the 14 characters, which leaves six for the label; the fixed
            // width keeps the number columns in line.
            if (j > 1) text += Padded(codes(r, j - 1), 8);
            texts += Padded(text, 14);
        }
        // The ratio keeps its sign and the cost adds its square: Obs 2.00, Calc 1.98 and Sigma
        // 0.01 give a ratio of 2 and add 4 to the cost. Both need a Sigma other than zero.
        const float ratio = (r.Obs - r.Calc) / r.Sigma;
        cost += (r.Obs - r.Calc) * (r.Obs - r.Calc) / (r.Sigma * r.Sigma);
        runtime::Write_Formatted_Whole(unit, "(i6,tr4,a,4f12.5)", k, texts, r.Obs, r.Calc, r.Sigma,
                                       ratio);
    }
    runtime::Write_Line(unit, "");
    runtime::Write_Formatted_Whole(unit, "(a,f12.5)", t.cost, cost);
}

}  // namespace

void Write_Restraints_Report(const Atom_List_Record& list, std::optional<int> unit) {
    const int u = unit.value_or(6);
    // The distance lambda ignores its index, because a distance has a single symmetry code, that
    // of its second atom.
    if (Num_Dist_Restraints >= 1)
        Write_Restraint_Table<2>(
            u,
            {60, "   Distance Restraints: Atoms, Dobs, Dcalc, Sigma, delt/Sigma",
             " Rest#    Atom1         Atom2              Dobs        Dcalc       Sigma   "
             "(Do-Dc)/Sigma",
             "   Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} = "},
            list, Dist_Restraints, Num_Dist_Restraints,
            [](const Dist_Restraint_Rec& r, int) -> const std::string& { return r.Sym_Code; });
    // The lambda returns a reference into the restraint array, which spares a copy of the code for
    // each row; the array outlives the call.
    if (Num_Angle_Restraints >= 1)
        Write_Restraint_Table<3>(
            u,
            {61, "   Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
             " Rest#    Atom1         Atom2          Atom3            Ang_obs    Ang_calc      "
             "Sigma   (Ao-Ac)/Sigma",
             "   Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = "},
            list, Angle_Restraints, Num_Angle_Restraints,
            [](const Angle_Restraint_Rec& r, int j) -> const std::string& {
                return r.Sym_Codes(j);
            });
    // Three of the four atoms carry a code here, so the index handed to the lambda runs from 1 to
    // 3.
    if (Num_Torsion_Restraints >= 1)
        Write_Restraint_Table<4>(
            u,
            {69, "   Torsion Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
             " Rest#    Atom1         Atom2          Atom3          Atom4            Ang_obs    "
             "Ang_calc      Sigma   (Ao-Ac)/Sigma",
             "   Torsion Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = "},
            list, Torsion_Restraints, Num_Torsion_Restraints,
            [](const Torsion_Restraint_Rec& r, int j) -> const std::string& {
                return r.Sym_Codes(j);
            });
}

}  // namespace quarnel
