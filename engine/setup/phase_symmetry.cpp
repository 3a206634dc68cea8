// The symmetry of a phase in the listing and the symmetry file: the tables of rotation parts
// and their symbols, the operators of the phase with their displacement and moment matrices or
// basis vectors, and the site symmetry and orbit of each atom.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/setup/phase_report.h"
#include "engine/setup/phase_steps.h"
#include "engine/setup/setup_listing.h"
#include "engine/storage/data_model.h"
#include "engine/storage/record_lines.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "symmetry/symmetry_elements.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_orbits.h"
#include "symmetry/symmetry_pointgroup.h"
#include "symmetry/symmetry_report.h"
#include "symmetry/symmetry_texts.h"
#include "tables/pointgroup_lists.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

namespace {

// Entries 25 to 48 are entries 1 to 24 multiplied by -1.
constexpr std::array<std::string_view, 48> Cubic_Rotations = {
    "( x, y, z)", "(-x,-y, z)", "(-x, y,-z)", "( x,-y,-z)", "( z, x, y)", "( z,-x,-y)",
    "(-z,-x, y)", "(-z, x,-y)", "( y, z, x)", "(-y, z,-x)", "( y,-z,-x)", "(-y,-z, x)",
    "( y, x,-z)", "(-y,-x,-z)", "( y,-x, z)", "(-y, x, z)", "( x, z,-y)", "(-x, z, y)",
    "(-x,-z,-y)", "( x,-z, y)", "( z, y,-x)", "( z,-y, x)", "(-z, y, x)", "(-z,-y,-x)",
    "(-x,-y,-z)", "( x, y,-z)", "( x,-y, z)", "(-x, y, z)", "(-z,-x,-y)", "(-z, x, y)",
    "( z, x,-y)", "( z,-x, y)", "(-y,-z,-x)", "( y,-z, x)", "(-y, z, x)", "( y, z,-x)",
    "(-y,-x, z)", "( y, x, z)", "(-y, x,-z)", "( y,-x,-z)", "(-x,-z, y)", "( x,-z,-y)",
    "( x, z, y)", "(-x, z,-y)", "(-z,-y, x)", "(-z, y,-x)", "( z,-y,-x)", "( z, y, x)"};

// Entries 13 to 24 are entries 1 to 12 multiplied by -1.
constexpr std::array<std::string_view, 24> Hexagonal_Rotations = {
    "( x  ,   y, z)", "(  -y, x-y, z)", "(-x+y,-x  , z)", "(-x  ,  -y, z)", "(   y,-x+y, z)",
    "( x-y, x  , z)", "(   y, x  ,-z)", "( x-y,  -y,-z)", "(-x  ,-x+y,-z)", "(  -y,-x  ,-z)",
    "(-x+y,   y,-z)", "( x  , x-y,-z)", "(-x  ,  -y,-z)", "(   y,-x+y,-z)", "( x-y, x  ,-z)",
    "( x  ,   y,-z)", "(  -y, x-y,-z)", "(-x+y,-x  ,-z)", "(  -y,-x  , z)", "(-x+y,   y, z)",
    "( x  , x-y, z)", "(   y, x  , z)", "( x-y,  -y, z)", "(-x  ,-x+y, z)"};

// Entries count from 1 and are checked against the size of the table in use. An entry outside it,
// such as the 0 that the lookups below return for no match, gives an empty text, which
// Rotation_Text and Matrix_Text turn into blanks.
std::string_view rotation_of(int entry, bool hexagonal) {
    if (hexagonal) return entry >= 1 && entry <= 24 ? Hexagonal_Rotations[entry - 1] : "";
    return entry >= 1 && entry <= 48 ? Cubic_Rotations[entry - 1] : "";
}

// The three components of a rotation text "(c1,c2,c3)", blanks kept.
std::array<std::string, 3> components(std::string_view text) {
    // Three empty strings are also the result for a text too short to hold its two parentheses.
    std::array<std::string, 3> c;
    if (text.size() < 2) return c;
    const std::string_view inner = text.substr(1, text.size() - 2);
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = inner.find(',', start);
        c[i] = std::string(inner.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        // The next search starts just behind the comma. When no comma is left the start moves to
        // the end of the text, where substr is still valid and gives an empty string, so "(x,y)"
        // yields "x", "y" and "".
        start = comma == std::string_view::npos ? inner.size() : comma + 1;
    }
    return c;
}

// Blanks go in front. A text already as wide as the column is returned whole, so a longer one
// widens the line instead of losing characters.
std::string right_justified(std::string_view text, std::size_t width) {
    if (text.size() >= width) return std::string(text);
    return std::string(width - text.size(), ' ') + std::string(text);
}

// The element symbol of a rotation through the origin: its kind right-justified in three
// columns and the location of the axis or plane, each component in two, such as
// " 3+ ( x, x, x)" or "  m ( x, y, 0)".
std::string derived_symbol(std::string_view rotation) {
    // The parser gets the bare operator without parentheses and blanks: "(-x, y,-z)" becomes
    // "-x,y,-z".
    std::string op;
    for (const char c : rotation)
        if (c != '(' && c != ')' && c != ' ') op += c;
    quarnel::IMat3 r{};
    quarnel::Parse_Operator_Text(op, 0, r);
    std::string element;
    // The zero translation puts the element through the origin, so the symbol depends on the
    // rotation alone and not on the translation listed beside it.
    quarnel::Get_Symmetry_Element(r, quarnel::Vec3{}, element);
    element = std::string(quarnel::Trimmed(element));
    // The first blank separates the kind from the location. Without one, find gives npos, the
    // whole string becomes the kind and no location is written.
    const std::size_t blank = element.find(' ');
    const std::string kind = element.substr(0, blank);
    std::string text = right_justified(kind, 3);
    if (blank != std::string::npos) {
        std::string location = element.substr(blank + 1);
        // Whatever follows a semicolon is dropped; without one, npos keeps the whole location. The
        // parentheses are put back on the next line because components strips the first and last
        // character.
        location = location.substr(0, location.find(';'));
        const std::array<std::string, 3> c = components("(" + location + ")");
        text += " (" + right_justified(c[0], 2) + "," + right_justified(c[1], 2) + "," +
                right_justified(c[2], 2) + ")";
    }
    // Three columns for the kind and eleven for the location make 14, the width of the a14 field
    // in List_Phase_Symmetry and of the blanks that Symmetry_Symbol returns for an unknown entry.
    return quarnel::Padded(text, 14);
}

// A rotation component with D or M before each variable, widened to `width`: the blanks go
// on the side where the component had them.
std::string matrix_component(std::string_view c, std::size_t width, char variable) {
    // With variable D and width 6, "-x+y" becomes "-Dx+Dy" and fits exactly. " x  " becomes " Dx
    // ", ends in a blank and gets its missing column on the right, while "   y" becomes "   Dy"
    // and gets it on the left, so the columns of the rotation table survive the widening.
    std::string out;
    for (const char ch : c) {
        if (ch == 'x' || ch == 'y' || ch == 'z') out += variable;
        out += ch;
    }
    if (out.size() >= width) return out;
    const bool right_aligned = !c.empty() && c.back() != ' ';
    const std::string pad(width - out.size(), ' ');
    return right_aligned ? pad + out : out + pad;
}

}  // namespace

// Finds the entry by comparing integer matrices, for operators that come as a matrix rather than
// as a code; Rotation_Entry does the same job for codes. The result counts from 1, and 0 means
// that the chosen table has no such rotation.
int Rotation_Entry_Of(const quarnel::IMat3& rotation, bool hexagonal) {
    // Both tables are parsed on the first call and kept, since the search runs once for each
    // operator listed. The order of the texts is preserved, so position k in the matrices is entry
    // k + 1 in the texts.
    static const auto parsed = [](auto const& table) {
        std::vector<quarnel::IMat3> m;
        for (const std::string_view text : table) {
            std::string op;
            for (const char c : text)
                if (c != '(' && c != ')' && c != ' ') op += c;
            quarnel::IMat3 r{};
            quarnel::Parse_Operator_Text(op, 0, r);
            m.push_back(r);
        }
        return m;
    };
    static const std::vector<quarnel::IMat3> cubic = parsed(Cubic_Rotations);
    static const std::vector<quarnel::IMat3> hexa = parsed(Hexagonal_Rotations);
    const std::vector<quarnel::IMat3>& table = hexagonal ? hexa : cubic;
    for (std::size_t k = 0; k < table.size(); ++k)
        if (table[k] == rotation) return static_cast<int>(k) + 1;
    return 0;
}

// Turns a signed rotation code into a table entry, where a negative code means the rotation
// multiplied by -1. Codes that select nothing give 0, which the text functions show as blanks.
int Rotation_Entry(int code, bool hexagonal) {
    const int a = std::abs(code);
    if (!hexagonal) {
        // The second half of the cubic table holds the negated rotations, so code -3 gives 24 + 3
        // = 27, "( x,-y, z)", the negative of entry 3. Code 0 would come out as 24 here and is
        // rejected by the test on a. Positive codes from 25 to 48 pass as direct entries.
        const int h = code > 0 ? code : 24 + a;
        return a >= 1 && h <= 48 ? h : 0;
    }
    // Hexagonal codes run from 25 to 36, after the 24 cubic ones, and select a table of their own.
    // Code 26 gives entry 2, and -26 gives 14, which is entry 2 multiplied by -1.
    if (a < 25 || a > 36) return 0;
    return code > 0 ? a - 24 : a - 12;
}

// A hexagonal text already fills the 14 columns and a cubic one has 10, so cubic rotations get
// four leading blanks. An unknown entry gives 14 blanks and the translation after it stays in its
// column.
std::string Rotation_Text(int entry, bool hexagonal) {
    return right_justified(rotation_of(entry, hexagonal), 14);
}

// The entry numbering is that of the rotation tables, because the symbols are derived from them in
// the same order. Reordering a rotation table therefore moves its symbols along with it.
std::string Symmetry_Symbol(int entry, bool hexagonal) {
    // The symbols follow from the rotations; they are worked out once.
    static const std::vector<std::string> cubic = [] {
        std::vector<std::string> t;
        for (const std::string_view r : Cubic_Rotations) t.push_back(derived_symbol(r));
        return t;
    }();
    static const std::vector<std::string> hexa = [] {
        std::vector<std::string> t;
        for (const std::string_view r : Hexagonal_Rotations) t.push_back(derived_symbol(r));
        return t;
    }();
    const std::vector<std::string>& table = hexagonal ? hexa : cubic;
    if (entry < 1 || entry > static_cast<int>(table.size())) return std::string(14, ' ');
    return table[entry - 1];
}

// The result has a fixed width for each family, also for an unknown entry: 1+6+1+6+1+3+1 = 19
// columns for hexagonal and 1+3+1+3+1+3+1 = 13 for cubic. The formats in operator_matrices use a19
// and a13 to match, so the widths must change together.
std::string Matrix_Text(int entry, bool hexagonal, char variable) {
    const std::string_view rotation = rotation_of(entry, hexagonal);
    if (rotation.empty()) return std::string(hexagonal ? 19 : 13, ' ');
    const std::array<std::string, 3> c = components(rotation);
    const std::size_t w1 = hexagonal ? 6 : 3, w3 = 3;
    return "(" + matrix_component(c[0], w1, variable) + "," + matrix_component(c[1], w1, variable) +
           "," + matrix_component(c[2], w3, variable) + ")";
}

// Adds up the atom counts of the phases before f, which count from 1. With 3 and 5 atoms in the
// first two phases, phase 3 has offset 8; phase 1 has offset 0.
int Atom_Offset(int f) {
    int offset = 0;
    for (int g = 1; g < f; ++g) offset += Phase_Flags.Nat(g);
    return offset;
}

// ---------------------------------------------------------------------------------------------
// The operators of a phase

namespace {

// The sign of the code does not matter. Kind 15 counts as magnetic too, which List_Phase_Symmetry
// has to allow for when it orders its tests.
bool magnetic_kind(int jbt) {
    const int a = std::abs(jbt);
    return a == 1 || a == 5 || a == 10 || a == 15;
}

// The first representation of phase f in the one numbering of the representations of all
// phases given by basis functions.
int representation_offset(int f) {
    const auto& pf = Phase_Flags;
    int offset = 0;
    // The absolute value is needed because MagMat is negative for a phase whose basis functions
    // also have imaginary parts. Earlier phases with -2 and 3 give an offset of 5. Phases that do
    // not use basis functions take no place in the numbering.
    for (int g = 1; g < f; ++g)
        if (pf.Isy(g) == -2 && magnetic_kind(pf.Jbt(g))) offset += std::abs(pf.MagMat(g));
    return offset;
}

// Besides writing the heading, this stores the Laue index and the centring of the phase in
// Phase_Flags, taken from its space group. Centring is raised to at least 1.
void symbol_head(int f, int u) {
    auto& pf = Phase_Flags;
    const auto& spg = pf.Phase_SpaceGroup(f);
    pf.Laue(f) = quarnel::Find_Laue_Index(spg.Laue_Class);
    pf.Cen(f) = std::max(spg.Centring, 1);
    Line_F(u, "(/,a,a)", " => Symmetry information on space group: ",
           quarnel::Padded(pf.Space_Group_Symbol(f), 20));
    // Number 0 marks a symbol that gave no space group. The place in the control file is written
    // first, if one is known, so that the user can find the record; the clamp keeps the phase
    // number inside the array of record positions.
    if (spg.Number == 0) {
        const std::string place = Control_File_Place(
            Record_Lines.Space_Group[static_cast<std::size_t>(std::clamp(f, 0, NPHT))],
            "the space-group symbol of phase " + std::to_string(f));
        if (!place.empty()) Write_Message(place);
        Show_Stop_Warning(Message_Line("(a,a,a)", " Space Group Symbol ",
                                       std::string(quarnel::Trimmed(pf.Space_Group_Symbol(f))),
                                       " is illegal: reflections cannot be generated!"),
                          1);
    }
    quarnel::Make_Centring_Vectors(pf.Space_Group_Symbol(f));
    Line_F(u, "(a,i4)", " -> The multiplicity of the general position is:", spg.Multiplicity);
    Line_F(u, "(a,a)", " -> The space group is ", quarnel::Padded(spg.Centre_Text, 25));
    // find counts from 0 and the descriptions from 1, hence letter + 1 below. An empty lattice
    // type or an unknown letter ends as npos and leaves the description blank.
    const std::size_t letter = spg.Lattice_Type.empty()
                                   ? std::string_view::npos
                                   : quarnel::Lattice_Letters.find(spg.Lattice_Type.front());
    const std::string_view lattice =
        letter == std::string_view::npos ? "" : quarnel::Centring_Descriptions(letter + 1);
    Line_F(u, "(a,a51)", " -> Lattice type", lattice);
    Line_F(u, "(a,/)", " -> Reduced set of symmetry operators:");
    Line_F(u, "(a,a)", "  No.  IT   Symmetry symbol    Rotation part",
           "     Associated Translation");
}

// The heading for operators read from the file. It reports the values stored for the phase itself
// and, unlike symbol_head, changes none of them.
void operator_head(int f, int u) {
    const auto& pf = Phase_Flags;
    Line_F(u, "(/,a,/)", " => Symmetry operators read from file");
    Line_F(u, "(a,i3,a,i3,/)", "  => NUMSPG:", pf.Laue(f), " NMAGR:", pf.MagMat(f));
    Line_F(u, "(a,i4)", " -> The multiplicity of the general position is:", pf.Nsym(f));
    Line_F(u, "(a,a20)", " -> The structure is treated as",
           pf.Cen(f) == 1 ? " non-centrosymmetric" : " centrosymmetric");
    Line_F(u, "(/,a,a)", "  No.  IT   Symmetry symbol    Rotation part",
           "     Associated Translation");
}

// Writes the vectors that belong to operator k, one block for each representation of the phase.
// With imaginary set, the real block is followed by an imaginary one for the same representation.
void basis_vectors(int f, int k, int u, bool imaginary) {
    const auto& pf = Phase_Flags;
    const int first = representation_offset(f);
    for (int r = 1; r <= std::abs(pf.MagMat(f)); ++r) {
        // Representations of all phases share one index, so the offset of the phase is added; the
        // minimum keeps the index inside the arrays.
        const int rep = std::min(first + r, NIREPS);
        for (int part = 0; part < (imaginary ? 2 : 1); ++part) {
            const auto& basis = part == 0 ? pf.Basis_Real : pf.Basis_Imag;
            // Six vectors a line; the second line starts under the first vector.
            std::string text = Listing_Text(
                "(1x,a)", part == 0 ? "  Basis Vectors (Real) : " : "  Basis Vectors (Imag) : ");
            // With 8 vectors the first line holds 1 to 6 and the second 7 and 8. The 26 blanks are
            // the 1x of the format plus the 25 characters of the heading.
            for (int j = 1; j <= std::min(pf.N_Bas(f), NBASIS); ++j) {
                if (j == 7) {
                    Line(u, text);
                    text = std::string(26, ' ');
                }
                text += Listing_Text("(a,3f8.4,a)", "(", basis(1, j, rep, k), basis(2, j, rep, k),
                                     basis(3, j, rep, k), ") ");
            }
            Line(u, text);
        }
    }
}

// One routine serves both sets of matrices: displacements selects DepMat with D variables and
// DPhas, otherwise MagMat with M variables and MPhas. A count of zero or less writes nothing.
void operator_matrices(int f, int k, int u, bool hexagonal, bool displacements) {
    const auto& pf = Phase_Flags;
    const std::string_view format =
        hexagonal ? "(4x,a,i2,a,a19,a,f12.4)" : "(4x,a,i2,a,a13,a,f12.4)";
    const int count = std::min(displacements ? pf.DepMat(f) : pf.MagMat(f), NMAGM);
    for (int i = 1; i <= count; ++i) {
        const int code = displacements ? pf.Disp_Op_Rotation(f, i, k) : pf.Mag_Op_Rotation(f, i, k);
        const float phase = displacements ? pf.Disp_Op_Phase(f, i, k) : pf.Mag_Op_Phase(f, i, k);
        Line_F(u, format, "  (", i, "): ",
               Matrix_Text(Rotation_Entry(code, hexagonal), hexagonal, displacements ? 'D' : 'M'),
               displacements ? " DPhas: " : " MPhas: ", phase);
    }
}

}  // namespace

// The operators come from one of two sources: with Isy 0 from the space group of the symbol,
// otherwise from the codes and translations stored for the phase. The heading must come first,
// because symbol_head stores values of the phase and can report an illegal symbol. Each operator
// then gets one line, followed by its basis vectors or matrices.
void List_Phase_Symmetry(int f, int u) {
    const auto& pf = Phase_Flags;
    const bool magnetic = magnetic_kind(pf.Jbt(f));
    const bool basis = pf.Isy(f) == -2 && magnetic;
    // The sign of MagMat says whether imaginary parts are listed as well; its size is the number
    // of representations.
    const bool imaginary = basis && pf.MagMat(f) < 0;
    bool hexagonal = false;
    if (pf.Isy(f) != 0) {
        operator_head(f, u);
        // Operators from the file carry no space group to ask, so the family follows from the Laue
        // index, with 8 to 12 taken as hexagonal.
        hexagonal = pf.Laue(f) >= 8 && pf.Laue(f) <= 12;
    } else {
        symbol_head(f, u);
        hexagonal = pf.Phase_SpaceGroup(f).Hexagonal;
    }
    // This flag is shared, so after the call it describes the phase listed last.
    Hexa_Family_Flag = hexagonal;
    // A phase given by its symbol lists the reduced operators of its space group.
    const auto& spg = pf.Phase_SpaceGroup(f);
    const bool from_group = pf.Isy(f) == 0;
    const int nsym = std::min(from_group ? spg.Num_Reduced_Ops : pf.Nsym(f), N_EQ);
    for (int k = 1; k <= nsym; ++k) {
        quarnel::Vec3 t{};
        int h = 0;
        // A space group operator holds its rotation as a matrix and is looked up by comparison,
        // while a stored one holds a code. An entry of 0 still gets its line, with the number 0,
        // blank texts and the translation.
        if (from_group && k <= spg.Operators.size()) {
            h = Rotation_Entry_Of(spg.Operators(k).Rotation, hexagonal);
            t = spg.Operators(k).Translation;
        } else if (!from_group) {
            h = Rotation_Entry(pf.Phase_Op_Rotation(f, k), hexagonal);
            for (int i = 1; i <= 3; ++i) t(i) = pf.Phase_Op_Translation(f, i, k);
        }
        Line_F(u, "(i4,a,i2,a,a14,a,a14,a,3f8.4,a)", k, ": (", h, ") ",
               Symmetry_Symbol(h, hexagonal), " --> ", Rotation_Text(h, hexagonal), " + {", t(1),
               t(2), t(3), "}");
        // The order of these tests matters. A phase with basis functions is magnetic as well, and
        // so is kind 15, so the general magnetic case has to come last; otherwise the basis
        // vectors or the displacement matrices would be skipped.
        if (basis) {
            basis_vectors(f, k, u, imaginary);
        } else if (std::abs(pf.Jbt(f)) == 15) {
            operator_matrices(f, k, u, hexagonal, true);
            operator_matrices(f, k, u, hexagonal, false);
        } else if (magnetic) {
            operator_matrices(f, k, u, hexagonal, false);
        }
    }
    if (basis) {
        Line_F(u, "(/,a)", " => Real(0)-Imaginary(1) indicators of basis functions coefficients");
        std::string line = "    ";
        const std::string_view separator = hexagonal ? "  " : ",";
        for (int j = 1; j <= std::min(pf.N_Bas(f), NBASIS); ++j) {
            // Nine indicators go on a line: the break comes before j = 10, 19 and so on.
            if (j > 1 && (j - 1) % 9 == 0) {
                Line(u, line);
                line = "    ";
            }
            line +=
                Listing_Text("(a,i1,a,i1,a)", "  C", j, ":", pf.Basis_Coeff_Kind(f, j), separator);
        }
        Line(u, line);
    }
    // The centre of the magnetic structure is kept in the time reversal slot just after the last
    // operator, so the array needs one place more than N_EQ. Values other than -1 and 1 write
    // nothing.
    const int centre = pf.Phase_Op_Time_Reversal(f, std::min(pf.Nsym(f), N_EQ) + 1);
    if (centre == -1) Line_F(u, "(/,a,/)", " => The magnetic structure is non-centrosymmetric");
    if (centre == 1) Line_F(u, "(/,a,/)", " => The magnetic structure is centrosymmetric");
}

// ---------------------------------------------------------------------------------------------
// Site symmetry in the symmetry file

void Write_Symmetry_File_Heading(int f) {
    const int u = Symmetry_File;
    Line_F(u, "(/,a)", "            --------------------------------");
    Line_F(u, "(a,i2)", "            SYMMETRY INFORMATION ON PHASE:", f);
    Line_F(u, "(a,/)", "            --------------------------------");
    // Operators read from the file are listed here, since the space group information that follows
    // describes the group and not the stored codes.
    if (Phase_Flags.Isy(f) != 0) List_Phase_Symmetry(f, u);
    quarnel::Print_SpaceGroup_Info(Phase_Flags.Phase_SpaceGroup(f), u, true);
    Line_F(u, "(/,a)", "       -------------------------------------------------");
    Line_F(u, "(a,i2)", "       INFORMATION ON SITE SYMMETRY OF ATOMS IN PHASE:", f);
    Line_F(u, "(a,/)", "       -------------------------------------------------");
}

// Works out the site group and the orbit of one atom from its coordinates and writes both. The
// position is printed as given, but the calculation uses it reduced to the unit cell, so the orbit
// can start from a point shifted by whole cells.
void Write_Site_Symmetry(int atom, int f) {
    const int u = Symmetry_File;
    const auto& aa = Atom_Arrays;
    const auto& spg = Phase_Flags.Phase_SpaceGroup(f);
    const quarnel::Vec3 x{
        {aa.xl(atom, atom_slot::X), aa.xl(atom, atom_slot::Y), aa.xl(atom, atom_slot::Z)}};
    const quarnel::Vec3 r = quarnel::Reduce_To_Unit_Cell(x);
    // An orbit or a site group cannot have more members than the general multiplicity. One place
    // is added, and the maximum keeps the size positive for a group without a multiplicity.
    const int room = std::max(spg.Multiplicity, 1) + 1;
    int n = 0;
    quarnel::Array<quarnel::Vec3, 1> orbit(room);
    quarnel::Array<int, 1> generators(room);
    quarnel::Generate_Orbit(r, spg, n, orbit, &generators);
    int m = 0;
    quarnel::Array<int, 1> site_ops(room);
    quarnel::Array<quarnel::Vec3, 1> site_latt(room);
    quarnel::Find_Site_Stabilizer(r, spg, m, site_ops, site_latt);
    const std::string label(quarnel::Trimmed(aa.Atom_Label(atom)));
    Line_F(u, "(/,a,a,a,3f10.5,a,i3)", "  -> Information on Atom: ", quarnel::Padded(label, 6),
           " at position: ", x(1), x(2), x(3), "  Multiplicity: ", aa.Site_Mult(atom));
    // The identity leaves every position fixed, so a count of 1 means a general position. The loop
    // below starts at 2 to pass over it.
    if (m < 2) {
        Line(u, "     The above atom is in a general position (no constraints in atom positions)");
    } else {
        Line(u, "     List of symmetry operators and symmetry elements of the site point group:");
        for (int k = 2; k <= m; ++k) {
            const auto& op = spg.Operators(site_ops(k));
            quarnel::Vec3 t = op.Translation;
            // The lattice translation brings the image back onto the atom. For an atom at (1/2, 0,
            // 0), inversion gives (-1/2, 0, 0); adding (1, 0, 0) returns it, and the symbol then
            // describes the centre at the atom instead of the one at the origin.
            for (int i = 1; i <= 3; ++i) t(i) += site_latt(k)(i);
            std::string text, element;
            quarnel::Format_Operator_Text(op.Rotation, t, text, 40);
            quarnel::Get_Symmetry_Element_Text(text, element, 80);
            Line_F(u, "(a,i2,a,t20,a,t50,a)", "     Operator ", k, ": ", text,
                   std::string(quarnel::Trimmed(element)));
        }
        // The codes are written just for special positions and with automatic constraints switched
        // on.
        if (Run_Controls.Aut_Flag) {
            Line_F(u, "(a,3f10.4)", "     Codes for atom coordinates  (Automatic Constraints):",
                   aa.xl_Code(atom, atom_slot::X), aa.xl_Code(atom, atom_slot::Y),
                   aa.xl_Code(atom, atom_slot::Z));
            Line_F(u, "(a,6f10.4)", "     Codes for anisotropic betas (Automatic Constraints):",
                   aa.xl_Code(atom, atom_slot::B11), aa.xl_Code(atom, atom_slot::B22),
                   aa.xl_Code(atom, atom_slot::B33), aa.xl_Code(atom, atom_slot::B12),
                   aa.xl_Code(atom, atom_slot::B13), aa.xl_Code(atom, atom_slot::B23));
        }
    }
    Line_F(u, "(/,a,a,/)", "     --> Complete orbit of the atom: ", quarnel::Padded(label, 6));
    for (int k = 1; k <= n; ++k) {
        // The generator is the number of the operator that produced this point. A number outside
        // the list of operator texts leaves the text blank, and the coordinates are still written.
        const int g = generators(k);
        const std::string op =
            g >= 1 && g <= spg.Operator_Texts.size()
                ? quarnel::Fixed_Text(quarnel::Trimmed(spg.Operator_Texts(g)), 50)
                : std::string();
        Line_F(u, "(a,i3,a,t20,3f9.5,4x,a)", "         " + label + "(", k, ")", orbit(k)(1),
               orbit(k)(2), orbit(k)(3), op);
    }
}

}  // namespace engine
