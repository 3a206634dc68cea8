// The calling convention shared by the conversions, the dispatcher of molecules to atom lists,
// and formulas and weights.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "molecule_test_support.h"
#include "molecules/molecule_atoms.h"
#include "molecules/molecule_frames.h"
#include "molecules/molecule_zmatrix.h"

namespace {

using namespace quarnel;
using namespace molecules_test;

using Call = std::function<void(Molecule_Record&, Molecule_Record*)>;

// The cell is built on the first call and lives until the program ends. The lambdas of Conversions
// and of the route table refer to it rather than copy it, so it must not become a local value.
const Cell_Type& Cell() {
    static const Cell_Type cell = Make_Cell(6, 7, 8, 85, 95, 105);
    return cell;
}

// A placed molecule with atom 1 at the origin, in each of the four descriptions.
Molecule_Record Base(char letter) {
    // Four atoms are the smallest molecule in which a Z-matrix row carries a full distance, angle
    // and torsion. With atom 1 at the origin the molecule can become a Z-matrix with or without a
    // cell.
    Molecule_Record m =
        Make_Molecule("C", {{0, 0, 0}, {1.5, 0.1, 0}, {2.0, 1.4, 0.2}, {3.4, 1.6, -0.4}});
    m.In_Crystal = true;
    m.Angle_Type = "P";
    m.Orientation = {{20, 30, 40}};
    m.Centre = {{0.25f, 0.5f, 0.75f}};
    // Atoms 2, 3 and 4 each get one distinguishing value. The tests look for these values after a
    // conversion or in an atom list, to see that data other than the coordinates travel with their
    // atom.
    m.Atom_Type(2) = "Fe3+";
    m.Coordinates_Mult(2, 3) = 0.5f;
    m.Biso_Code(4) = 7;
    Clear_Molecule_Error();
    // The connectivity has to be derived while the molecule is still Cartesian, because
    // Connectivity refuses other coordinate types. Setting the flag afterwards lets later
    // conversions use these references instead of deriving them on their input.
    Connectivity(m);
    m.Connectivity_Set = true;
    if (letter == 'S') Cartesian_to_Spherical(m);
    if (letter == 'F') Cartesian_to_Fractional(m, Cell());
    if (letter == 'Z') Cartesian_to_Zmatrix(m, nullptr, &Cell());
    // 'Q' changes the letter alone; the numbers stay Cartesian. This gives a molecule of a type
    // that has no conversion.
    if (letter == 'Q') m.Coordinates_Type = "Q";
    // EXPECT rather than ASSERT, since the fatal form of GoogleTest can only be used in functions
    // that return void.
    EXPECT_FALSE(Molecule_Error) << Molecule_Error_Text;
    return m;
}

// Equality is exact, with no tolerance, so two results pass only if they went through the same
// arithmetic. Labels, references, centre and Euler matrix are compared, but not the orientation
// angles, occupancies or thermal data; tests that care about those check them separately.
bool Same(const Molecule_Record& a, const Molecule_Record& b) {
    // The atom counts are compared first, which keeps the loops below from indexing atoms that b
    // does not have. Two records without atoms are equal when these header fields agree.
    if (a.N_Atoms != b.N_Atoms || a.Coordinates_Type != b.Coordinates_Type ||
        a.Euler_Matrix_Set != b.Euler_Matrix_Set || !(a.Euler_Matrix == b.Euler_Matrix) ||
        !(a.Centre == b.Centre) || a.Connectivity_Set != b.Connectivity_Set) {
        return false;
    }
    for (int i = 1; i <= a.N_Atoms; ++i) {
        for (int k = 1; k <= 3; ++k) {
            if (a.Atom_Coordinates(k, i) != b.Atom_Coordinates(k, i) ||
                a.Atom_Conn(k, i) != b.Atom_Conn(k, i)) {
                return false;
            }
        }
        if (a.Atom_Label(i) != b.Atom_Label(i)) return false;
    }
    return true;
}

// One row of the contract: the letter the input must carry, the letter the result gets, and the
// two full error texts. A null second argument of call means a conversion in place; otherwise the
// result goes into that record.
struct Conversion {
    std::string name;
    char source, result;
    Call call;
    std::string wrong_type, no_atoms;
};

// Lists the conversions for all twelve ordered pairs of the letters C, F, S and Z. A new
// conversion added here is covered by the whole contract test without further code.
std::vector<Conversion> Conversions() {
    const Cell_Type& c = Cell();
    // Builds the full text, so that E("Zmatrix_to_Spherical", "No atoms found") gives "Error in
    // Zmatrix_to_Spherical: No atoms found". The wording differs between routines and is compared
    // character by character, so a row has to repeat its routine's own spelling.
    const auto E = [](const std::string& routine, const std::string& text) {
        return "Error in " + routine + ": " + text;
    };
    // The routines do not share one signature: some take the cell by reference before the output,
    // others as a pointer after it, and some take none. The lambdas bring them to the common form
    // of Call. Their captured c refers to the static cell and stays valid after this function
    // returns.
    return {
        {"Zmatrix_to_Cartesian", 'Z', 'C', [](auto& m, auto* o) { Zmatrix_to_Cartesian(m, o); },
         E("Zmatrix_to_Cartesian", "the input molecule is not a Z-matrix"),
         E("Zmatrix_to_Cartesian", "Not atoms are defined")},
        {"Cartesian_to_Zmatrix", 'C', 'Z',
         [&](auto& m, auto* o) { Cartesian_to_Zmatrix(m, o, &c); },
         E("Cartesian_to_Zmatrix", "the input molecule is not in Cartesian coordinates"),
         E("Cartesian_to_Zmatrix", "Not atoms are defined")},
        {"Spherical_to_Cartesian", 'S', 'C', [](auto& m, auto* o) { Spherical_to_Cartesian(m, o); },
         E("Spherical_to_Cartesian", "the input molecule is not in Spherical coordinates"),
         E("Spherical_to_Cartesian", "No atoms are defined")},
        {"Fractional_to_Cartesian", 'F', 'C',
         [&](auto& m, auto* o) { Fractional_to_Cartesian(m, c, o); },
         E("Fractional_to_Cartesian", "the input molecule is not in fractional coordinates"),
         E("Fractional_to_Cartesian", "No atoms are defined")},
        {"Cartesian_to_Fractional", 'C', 'F',
         [&](auto& m, auto* o) { Cartesian_to_Fractional(m, c, o); },
         E("Cartesian_to_Fractional", "the input molecule is not in Cartesian coordinates"),
         E("Cartesian_to_Fractional", "No atoms are defined on molecule variable")},
        {"Cartesian_to_Spherical", 'C', 'S', [](auto& m, auto* o) { Cartesian_to_Spherical(m, o); },
         E("Cartesian_to_Spherical", "the input molecule is not in Cartesian coordinates"),
         E("Cartesian_to_Spherical", "No atoms are defined")},
        {"Spherical_to_ZMatrix", 'S', 'Z',
         [&](auto& m, auto* o) { Spherical_to_ZMatrix(m, o, &c); },
         E("Spherical_to_ZMatrix", "the input molecule is not in Spherical coordinates"),
         E("Spherical_to_ZMatrix", "No atoms are defined")},
        {"Fractional_to_Zmatrix", 'F', 'Z',
         [&](auto& m, auto* o) { Fractional_to_Zmatrix(m, c, o); },
         E("Fractional_to_Zmatrix", "the input molecule is not in Fractional coordinates"),
         E("Fractional_to_Zmatrix", "No atoms are defined")},
        {"Zmatrix_to_Fractional", 'Z', 'F',
         [&](auto& m, auto* o) { Zmatrix_to_Fractional(m, c, o); },
         E("Zmatrix_to_Fractional", "the input molecule is not in Zmatrix coordinates"),
         E("Zmatrix_to_Fractional", "No atoms found")},
        {"Zmatrix_to_Spherical", 'Z', 'S', [](auto& m, auto* o) { Zmatrix_to_Spherical(m, o); },
         E("Zmatrix_to_Spherical", "the input molecule is not in Zmatrix coordinates"),
         E("Zmatrix_to_Spherical", "No atoms found")},
        {"Spherical_to_Fractional", 'S', 'F',
         [&](auto& m, auto* o) { Spherical_to_Fractional(m, c, o); },
         E("Spherical_to_Fractional", "the input molecule is not in Spherical coordinates"),
         E("Spherical_to_Fractional", "No atoms are defined")},
        {"Fractional_to_Spherical", 'F', 'S',
         [&](auto& m, auto* o) { Fractional_to_Spherical(m, c, o); },
         E("Fractional_to_Spherical", "the input molecule is not in fractional coordinates"),
         E("Fractional_to_Spherical", "No atoms are defined")},
    };
}

// Each conversion passes through the same sequence: success in place and with an output, an
// earlier error, a wrong letter, no atoms, and one record used for both roles. The error state is
// global, so each stage clears it before the next one reads it.
TEST(ConversionContract, EveryConversion) {
    for (const Conversion& conv : Conversions()) {
        SCOPED_TRACE(conv.name);
        const Molecule_Record input = Base(conv.source);
        // In place and into an output record give the same molecule; the input of the second
        // stays as it was.
        Molecule_Record in_place = input, kept = input, out = Base('C');
        Clear_Molecule_Error();
        conv.call(in_place, nullptr);
        ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
        // The output record already holds a Cartesian molecule of four atoms, so the comparison
        // below also shows that its old contents are replaced.
        conv.call(kept, &out);
        ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
        EXPECT_EQ(out.Coordinates_Type, std::string(1, conv.result));
        EXPECT_TRUE(Same(in_place, out));
        // This holds because Base has already derived the connectivity. Without it,
        // Cartesian_to_Zmatrix would derive and reorder on the input even when an output is given.
        EXPECT_TRUE(Same(kept, input));
        EXPECT_EQ(out.Biso_Code(4), 7);
        EXPECT_EQ(out.Coordinates_Mult(2, 3), 0.5f);
        // A successful conversion leaves an earlier error as it was.
        if (conv.source != 'F') {
            Molecule_Record again = input;
            Set_Molecule_Error("earlier");
            // Four conversions pass this test: Zmatrix_to_Cartesian, Spherical_to_Cartesian and
            // the two named here. Two-step conversions must stay out, because they read the error
            // flag after their first step and take an earlier error for a failure of that step.
            if (conv.name.find("_to_Cartesian") != std::string::npos ||
                conv.name == "Cartesian_to_Fractional" || conv.name == "Cartesian_to_Spherical") {
                conv.call(again, nullptr);
                EXPECT_EQ(Molecule_Error_Text, "earlier");
                EXPECT_EQ(again.Coordinates_Type, std::string(1, conv.result));
            }
            // Placed outside the inner condition because the error was set whether or not the
            // conversion was run.
            Clear_Molecule_Error();
        }
        // Wrong letters, capitals only.
        const char other = conv.source == 'C' ? 'F' : 'C';
        for (const std::string& letter :
             std::vector<std::string>{std::string(1, char(std::tolower(conv.source))),
                                      std::string(1, other), std::string()}) {
            Molecule_Record wrong = input, o = Base('C');
            wrong.Coordinates_Type = letter;
            // The copy is taken after the letter was changed, since Same also compares the letter.
            const Molecule_Record before = wrong;
            conv.call(wrong, &o);
            EXPECT_EQ(Molecule_Error_Text, conv.wrong_type) << letter;
            // A refused conversion still empties its output: the four atoms put there are gone and
            // the coordinate array is released, so a caller cannot mistake old contents for a
            // result.
            EXPECT_EQ(o.N_Atoms, 0);
            EXPECT_FALSE(o.Atom_Coordinates.allocated());
            EXPECT_TRUE(Same(wrong, before));
            // Each letter expects the same text, so a message left over from one round could
            // satisfy the next.
            Clear_Molecule_Error();
        }
        // No atoms; the letter is tested first.
        Molecule_Record none;
        Setup_Molecule(none);
        // The letter must be the right one here; otherwise the type check would answer first and
        // the missing atoms would not be reached.
        none.Coordinates_Type = std::string(1, conv.source);
        conv.call(none, nullptr);
        EXPECT_EQ(Molecule_Error_Text, conv.no_atoms);
        Clear_Molecule_Error();
        // The same record as input and output: emptied at entry, then refused.
        Molecule_Record same = input;
        conv.call(same, &same);
        // The message is the one for a wrong type, not for missing atoms: emptying the output also
        // takes away the letter of the input, and the letter is tested first.
        EXPECT_EQ(Molecule_Error_Text, conv.wrong_type);
        EXPECT_EQ(same.N_Atoms, 0);
        Clear_Molecule_Error();
    }
}

TEST(ConversionContract, FailedConversionsDeliverNothing) {
    // A Z-matrix outside a crystal cannot become fractional: neither the output nor, in place,
    // the input receives the Cartesian intermediate.
    Molecule_Record z = Base('Z');
    z.In_Crystal = false;
    const Molecule_Record before = z;
    Molecule_Record out = Base('C');
    Zmatrix_to_Fractional(z, Cell(), &out);
    // The step from Z-matrix to Cartesian succeeds and the second step refuses, so the message
    // names Cartesian_to_Fractional and not the routine that was called.
    EXPECT_EQ(Molecule_Error_Text,
              "Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
    EXPECT_EQ(out.N_Atoms, 0);
    Zmatrix_to_Fractional(z, Cell());
    EXPECT_TRUE(Same(z, before));
    Clear_Molecule_Error();

    // A singular cell and too few atoms for the frame of a molecule outside a crystal.
    Molecule_Record f = Base('F');
    const Cell_Type flat{};
    Fractional_to_Cartesian(f, flat);
    EXPECT_EQ(Molecule_Error_Text, "Error in Fractional_to_Cartesian: the cell is singular");
    // Base clears the error on its way, so the text checked below cannot be the one left by the
    // fractional case.
    Molecule_Record c = Base('C');
    Cartesian_to_Fractional(c, flat);
    EXPECT_EQ(Molecule_Error_Text, "Error in Cartesian_to_Fractional: the cell is singular");
    EXPECT_EQ(c.Coordinates_Type, "C");
    Molecule_Record two = Make_Molecule("F", {{0, 0, 0}, {0.1, 0, 0}});
    Fractional_to_Cartesian(two, Cell());
    EXPECT_TRUE(Molecule_Error);
    EXPECT_EQ(two.Coordinates_Type, "F");
    Clear_Molecule_Error();

    // Composites report their step; an earlier failure stops them after step I.
    Molecule_Record s = Make_Molecule("S", {{0, 0, 0}, {1, 90, 0}});
    Spherical_to_ZMatrix(s);
    EXPECT_EQ(Molecule_Error_Text,
              "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!");
    EXPECT_EQ(s.Coordinates_Type, "S");
    Molecule_Record zs = Base('Z'), zs_out;
    // The first step itself would succeed and leave this error standing. The composite sees the
    // flag set afterwards, reports (I) and delivers nothing.
    Set_Molecule_Error("earlier");
    Zmatrix_to_Spherical(zs, &zs_out);
    EXPECT_EQ(Molecule_Error_Text,
              "Error in Zmatrix_to_Spherical: Intermediate procedure fail (I)!");
    EXPECT_EQ(zs_out.N_Atoms, 0);
    Clear_Molecule_Error();
    // A free fractional molecule passes the frame routine, which clears the flag.
    Molecule_Record free_f = Base('F');
    free_f.In_Crystal = false;
    Set_Molecule_Error("earlier");
    Fractional_to_Zmatrix(free_f, Cell());
    EXPECT_FALSE(Molecule_Error) << Molecule_Error_Text;
    EXPECT_EQ(free_f.Coordinates_Type, "Z");

    // The connectivity of the input is derived on the input itself, also with an output.
    Molecule_Record chain =
        Make_Molecule("C", {{0, 0, 0}, {3.5, 0, 0}, {1.5, 0, 0}, {1.5, 1.5, 0}});
    Molecule_Record zc;
    Cartesian_to_Zmatrix(chain, &zc);
    ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
    // Atom 2 starts 3.5 A from atom 1 while atom 3 is 1.5 A away, so deriving the connectivity
    // moves A3 to second place. The input is therefore reordered and flagged, although it stays
    // Cartesian.
    EXPECT_TRUE(chain.Connectivity_Set);
    EXPECT_EQ(chain.Atom_Label(2), "A3");
    EXPECT_EQ(chain.Coordinates_Type, "C");
    // References of atom 4 onwards must exist; the label in the message is padded to 20.
    chain.Atom_Conn(3, 4) = 0;
    // The flag is now set, so the stored references are used as they are and the zero is noticed.
    // After the reordering the fourth atom is A2, which is why that label is reported.
    Cartesian_to_Zmatrix(chain, &zc);
    EXPECT_EQ(Molecule_Error_Text,
              "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: A2");
    EXPECT_EQ(zc.N_Atoms, 0);
    Clear_Molecule_Error();
    Molecule_Record two_c = Make_Molecule("C", {{0, 0, 0}, {1, 0, 0}});
    Cartesian_to_Zmatrix(two_c);
    EXPECT_EQ(Molecule_Error_Text, "Error in Cartesian_to_Zmatrix: You need at least three atoms");
    Clear_Molecule_Error();
}

TEST(ConvertMolecule, TableOfTypes) {
    const Cell_Type& c = Cell();
    // Molecule letter + requested letter -> the conversion; "cell" marks the ones that need it.
    std::map<std::string, std::pair<std::function<void(Molecule_Record&)>, bool>> route = {
        {"FC", {[&](auto& m) { Fractional_to_Cartesian(m, c); }, true}},
        {"SC", {[](auto& m) { Spherical_to_Cartesian(m); }, false}},
        {"ZC", {[](auto& m) { Zmatrix_to_Cartesian(m); }, false}},
        {"CF", {[&](auto& m) { Cartesian_to_Fractional(m, c); }, true}},
        {"SF", {[&](auto& m) { Spherical_to_Fractional(m, c); }, true}},
        {"ZF", {[&](auto& m) { Zmatrix_to_Fractional(m, c); }, true}},
        {"CS", {[](auto& m) { Cartesian_to_Spherical(m); }, false}},
        {"FS", {[&](auto& m) { Fractional_to_Spherical(m, c); }, true}},
        {"ZS", {[](auto& m) { Zmatrix_to_Spherical(m); }, false}},
        {"CZ", {[&](auto& m) { Cartesian_to_Zmatrix(m, nullptr, &c); }, false}},
        {"FZ", {[&](auto& m) { Fractional_to_Zmatrix(m, c); }, true}},
        {"SZ", {[&](auto& m) { Spherical_to_ZMatrix(m, nullptr, &c); }, false}},
    };
    // Fifty combinations: five stored types, five requests, with and without a cell. 'Q' and the
    // request "q" have no entry in the table, and neither has a request for the type already
    // present; the list then has to carry the coordinates unchanged.
    for (char have : {'C', 'F', 'S', 'Z', 'Q'}) {
        for (const std::string& want : std::vector<std::string>{"C", "F", " Z", "Sph", "q"}) {
            for (bool with_cell : {true, false}) {
                SCOPED_TRACE(std::string(1, have) + "->" + want + (with_cell ? " cell" : ""));
                const Molecule_Record m = Base(have);
                Molecule_Record expected = m;
                const auto r =
                    route.find(std::string(1, have) + want.substr(want.find_first_not_of(' '), 1));
                // Only table entries marked true are refused without a cell. CZ and SZ are marked
                // false although they pass one, because atom 1 lies at the origin and the same
                // distances, angles and torsions come out either way.
                const bool refused = r != route.end() && r->second.second && !with_cell;
                if (r != route.end() && !refused) r->second.first(expected);
                ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
                Atom_List_Record list;
                // The list starts with two entries, so a success has to enlarge it to four and a
                // refusal has to empty it.
                Allocate_Atom_List(2, list);
                const Molecule_Record original = m;
                Convert_Molecule(m, list, want, with_cell ? &c : nullptr);
                EXPECT_TRUE(Same(m, original));
                if (refused) {
                    EXPECT_EQ(Molecule_Error_Text, "You need the Cell_Type on this routine");
                    EXPECT_EQ(list.Atom_Count, 0);
                    Clear_Molecule_Error();
                    continue;
                }
                ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
                ASSERT_EQ(list.Atom_Count, 4);
                for (int i = 1; i <= 4; ++i) {
                    const Atom_Record& a = list.Atoms(i);
                    for (int k = 1; k <= 3; ++k)
                        EXPECT_EQ(a.Position(k), expected.Atom_Coordinates(k, i));
                    EXPECT_EQ(a.Label, m.Atom_Label(i));
                    EXPECT_EQ(a.Mult, 1);
                    EXPECT_TRUE(a.Active);
                    EXPECT_EQ(a.Biso, m.Biso(i));
                    EXPECT_EQ(a.Occ, m.Occ(i));
                }
                EXPECT_EQ(list.Atoms(2).Scatt_Symbol, "Fe3+");
                EXPECT_EQ(list.Atoms(2).Chem_Symbol, "Fe");
                EXPECT_EQ(list.Atoms(3).Position_Mult(2), 0.5f);
                EXPECT_EQ(list.Atoms(4).Biso_Code, 7);
            }
        }
    }
    Atom_List_Record list;
    Convert_Molecule(Base('C'), list);
    // From a Cartesian molecule, fractional coordinates are the one target that needs a cell. The
    // message thus shows that a call without a requested type asks for fractional coordinates.
    EXPECT_EQ(Molecule_Error_Text, "You need the Cell_Type on this routine");
    Clear_Molecule_Error();
    Molecule_Record empty;
    Convert_Molecule(empty, list, "C");
    // A molecule without atoms is no error here, unlike in the conversions themselves; the result
    // is an empty list.
    EXPECT_FALSE(Molecule_Error);
    EXPECT_EQ(list.Atom_Count, 0);
}

TEST(ConvertMolecule, CrystalToAtomList) {
    Molecular_Crystal_Record cr;
    Reset_Molecular_Crystal(cr, 2, 3);
    cr.Cell = Cell();
    cr.Free_Atoms(1).Label = "Na1";
    cr.Free_Atoms(2).Label = "Cl1";
    cr.Free_Atoms(2).Position = {{0.5f, 0.5f, 0.5f}};
    cr.Molecules(1) = Base('C');
    cr.Molecules(2) = Make_Molecule("C", {{0, 0, 0}, {1, 0, 0}});  // not placed: left out
    cr.Molecules(3) = Base('Z');
    // Molecules 1 and 3 both come from Base and would carry the same labels; renaming these makes
    // the order in the list visible.
    for (int i = 1; i <= 4; ++i) cr.Molecules(3).Atom_Label(i) = "B" + std::to_string(i);
    Atom_List_Record list;
    Clear_Molecule_Error();
    Molecular_Crystal_to_Atom_List(cr, list);
    ASSERT_FALSE(Molecule_Error) << Molecule_Error_Text;
    // Two free atoms plus four atoms from each of the two placed molecules. The free atoms come
    // first, then the molecules by index.
    ASSERT_EQ(list.Atom_Count, 10);
    const std::vector<std::string> labels = {"Na1", "Cl1", "A1", "A2", "A3",
                                             "A4",  "B1",  "B2", "B3", "B4"};
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(list.Atoms(i).Label, labels[i - 1]);
    EXPECT_EQ(list.Atoms(2).Position(3), 0.5f);
    Molecule_Record f = Base('F');
    for (int i = 1; i <= 4; ++i) {
        for (int k = 1; k <= 3; ++k) {
            EXPECT_EQ(list.Atoms(2 + i).Position(k), f.Atom_Coordinates(k, i));
            // Entries 7 to 10 went from Z-matrix through Cartesian to fractional and pick up
            // rounding, so they get a tolerance. Entries 3 to 6 took the same direct step as f and
            // must match exactly.
            EXPECT_NEAR(list.Atoms(6 + i).Position(k), f.Atom_Coordinates(k, i), 1e-5);
        }
    }
}

TEST(Formula, FormsAgreeOnOneFormula) {
    // Ethanol, atoms in no particular order; the carbon of the molecule written "C12".
    const std::vector<std::string> types = {"O", "C12", "H", "h1", "C", "H", "H", "H", "H"};
    Atom_List_Record list;
    Allocate_Atom_List(int(types.size()), list);
    Molecule_Record m = Make_Molecule("C", std::vector<P3>(types.size(), P3{0, 0, 0}));
    for (int i = 1; i <= int(types.size()); ++i) {
        m.Atom_Type(i) = types[i - 1];
        // Takes the first character as it stands, so the list holds "h" for "h1" and the formula
        // has to ignore case for lists as well. The molecule gets the full type and has to drop
        // the digits too.
        std::string symbol = types[i - 1].substr(0, 1);
        list.Atoms(i).Chem_Symbol = symbol;
    }
    Molecular_Crystal_Record cr;
    Reset_Molecular_Crystal(cr, 2, 1);
    cr.Free_Atoms(1).Chem_Symbol = "o";
    cr.Free_Atoms(2).Chem_Symbol = "C";
    cr.Molecules(1) = Make_Molecule("C", std::vector<P3>(7, P3{0, 0, 0}));
    // One carbon and six hydrogens, which with the free oxygen and carbon add up to the same
    // ethanol, now split between free atoms and a molecule.
    for (int i = 1; i <= 7; ++i) cr.Molecules(1).Atom_Type(i) = i == 1 ? "C12" : "H";
    // Weights of the element table: 6 x 1.008 + 2 x 12.011 + 15.999 = 46.071.
    std::string formula;
    float weight = 0;
    Calc_Formula(list, formula, &weight);
    // The element order does not follow the order of the atoms, and a count of one is written out,
    // as in O1.
    EXPECT_EQ(formula, "H6C2O1");
    EXPECT_NEAR(weight, 46.07, 0.01);
    Calc_Formula(m, formula, &weight);
    EXPECT_EQ(formula, "H6C2O1");
    EXPECT_NEAR(weight, 46.07, 0.01);
    Calc_Formula(cr, formula, &weight);
    EXPECT_EQ(formula, "H6C2O1");
    EXPECT_NEAR(weight, 46.07, 0.01);
    Calc_Formula(list, formula, nullptr, 4);
    EXPECT_EQ(formula, "H6C2");

    Molecule_Record methane = Make_Molecule("C", std::vector<P3>(5, P3{0, 0, 0}));
    for (int i = 2; i <= 5; ++i) methane.Atom_Type(i) = "H";
    Calc_Formula(methane, formula, &weight);
    EXPECT_EQ(formula, "H4C1");
    EXPECT_NEAR(weight, 16.04, 0.01);
    Molecule_Record none;
    // A nonzero start value shows that the weight is written even when there is nothing to add up.
    weight = 5;
    Calc_Formula(none, formula, &weight);
    EXPECT_EQ(formula, "");
    EXPECT_EQ(weight, 0.0f);
    // Symbols that are not in the element table add neither a term nor weight, so a molecule made
    // of them alone gives an empty formula.
    methane.Atom_Type(1) = "Xx";
    for (int i = 2; i <= 5; ++i) methane.Atom_Type(i) = "Qq";
    Calc_Formula(methane, formula, &weight);
    EXPECT_EQ(formula, "");
    EXPECT_EQ(weight, 0.0f);
}

}  // namespace
