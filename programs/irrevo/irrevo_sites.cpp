// Atom sites of irrevo from ATOM and SUBL lines, the site report, and the site representations:
// how every operator of G_k permutes the atoms of a site, with the returning lattice vectors,
// their phases for k and the matrices that act on an atomic vector.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "irrevo.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "numerics/strings_format.h"
#include "numerics/strings_words.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_orbits.h"
#include "symmetry/symmetry_reference.h"
#include "symmetry/symmetry_texts.h"

namespace irrevo {

namespace rt = quarnel::runtime;

namespace {

// A character or a returning lattice vector's component, each written on its own: one too wide
// for its field (the character of a site of more than 33 images, 3 x 48 = 144 in a cubic
// group) in the width it needs, every one that fits as the field writes it.
std::string W(float v, std::string_view format = "(f4.1)") {
    return rt::Format_Text_Whole(format, v);
}

std::string Pos(const Vec3& x) {
    return rt::Format_Text_Whole("(3f8.4)", x(1), x(2), x(3));
}

// Atoms are numbered within their site: site label "Fe" and a = 2 give "Fe_2".
std::string Atom_Label(const std::string& site_label, int a) {
    return std::string(quarnel::Trimmed(site_label)) + "_" + std::to_string(a);
}

std::string Operator_Text(const IMat3& R, const Vec3& t) {
    std::string text;
    quarnel::Format_Operator_Text(R, t, text, 60);
    return quarnel::Remove_Blanks(text);
}

std::string Fraction_Vector(const Vec3& v) {
    std::string text;
    quarnel::Format_Fraction_Vector_1Digit(v, text);
    return text;
}

// The image R x + t in lattice coordinates, not reduced into the cell. With R = -1 and t =
// (0,0,0.5), x = (0.1,0.2,0.3) goes to (-0.1,-0.2,0.2). Callers compare such images modulo the
// lattice, and the difference is the returning vector, so reducing here would lose it.
Vec3 Apply(int n, const Vec3& x) {
    const auto& L = Little_Group_Irreps;
    Vec3 y;
    for (int i = 1; i <= 3; ++i) {
        float s = L.op_translation(n)(i);
        for (int j = 1; j <= 3; ++j) s += static_cast<float>(L.op_rotation(n)(i, j)) * x(j);
        y(i) = s;
    }
    return y;
}

// Sites are numbered from 1, and the count is raised before the new record is fetched by it. The
// resize may move the records, so a reference to an earlier site should not be kept across this
// call. Callers compare the count with Max_Sites first.
Irreps_Site_Record& New_Site() {
    auto& T = Irreps_Site_Table;
    ++T.site_count;
    T.sites.resize(static_cast<std::size_t>(T.site_count));
    return T.site(T.site_count);
}

// Generates the orbit of x under the operators of the little group, one atom for each position
// that is new modulo the lattice. Operator 1 is taken as the identity: x is stored as it stands
// with that operator's symbol, and the loop starts at 2. An atom on a symmetry element gets fewer
// images than there are operators.
void Build_Site_From_Atom(const Vec3& x, const std::string& label, Irreps_Site_Record& site) {
    const auto& L = Little_Group_Irreps;
    const std::string& letter = Irreps_Job.lattice_letter;
    site.atom_count = 1;
    site.atom_position(1) = x;
    site.atom_label(1) = Atom_Label(label, 1);
    site.image_text(1) = "(" + L.op_symbol(1) + ")";
    site.operator_text(1) = quarnel::Remove_Blanks(L.op_symbol(1));
    for (int n = 2; n <= L.op_count; ++n) {
        const Vec3 raw = Apply(n, x);
        // `raw` keeps the untouched image for jobs that do not reduce positions. `shift` is the
        // translation that takes `raw` to `y`: a coordinate of -0.25 becomes 0.75 with a shift of
        // 1.
        Vec3 y = raw, shift;
        for (int i = 1; i <= 3; ++i) Reduce_Into_Cell(y(i), shift(i));
        if (letter != "P") {
            quarnel::Make_Centring_Vectors(letter);
            for (int c = 2; c <= quarnel::Lattice_Point_Count; ++c) {
                const Vec3& cv = quarnel::Lattice_Translations(c);
                // The first centring vector that leaves no negative coordinate is taken off, from
                // the position and the shift alike, so that they stay consistent. With
                // (0.5,0.5,0.5), y = (0.75,0.5,0.6) becomes (0.25,0,0.1), while (0.75,0.2,0.6)
                // stays. The loop starts at 2 because the first lattice point is the origin.
                if (y(1) - cv(1) >= 0 && y(2) - cv(2) >= 0 && y(3) - cv(3) >= 0) {
                    for (int i = 1; i <= 3; ++i) y(i) -= cv(i), shift(i) -= cv(i);
                    break;
                }
            }
        }
        bool known = false;
        for (int a = 1; a <= site.atom_count && !known; ++a) {
            Vec3 d;
            for (int i = 1; i <= 3; ++i) d(i) = y(i) - site.atom_position(a)(i);
            // The test takes the lattice letter, so two positions that differ by a centring vector
            // count as the same atom and the site lists the atoms of a primitive cell.
            known = quarnel::Test_Lattice_Vector(d, letter);
        }
        if (known) continue;
        if (site.atom_count >= Max_Site_Atoms) break;
        const int a = ++site.atom_count;
        site.atom_label(a) = Atom_Label(label, a);
        // Position and texts have to agree: a reduced position is reached by the operator only
        // with the shift added to its translation, whereas the raw image belongs to the operator
        // as it stands.
        if (Irreps_Job.reduce_positions) {
            site.atom_position(a) = y;
            site.image_text(a) = "(" + L.op_symbol(n) + ") + " + Fraction_Vector(shift);
            Vec3 t;
            for (int i = 1; i <= 3; ++i) t(i) = L.op_translation(n)(i) + shift(i);
            site.operator_text(a) = Operator_Text(L.op_rotation(n), t);
        } else {
            site.atom_position(a) = raw;
            site.image_text(a) = "(" + L.op_symbol(n) + ")";
            site.operator_text(a) = Operator_Text(L.op_rotation(n), L.op_translation(n));
        }
    }
}

// Checks that the listed positions are exactly one orbit of the little group, by following atom 1
// under every operator. On the way it fills the image and operator texts of the atoms it reaches.
// It reads the first position, so the site must have an atom, and atom_count must already be set.
bool Check_Sublattice_Site(int s) {
    const auto& L = Little_Group_Irreps;
    Irreps_Site_Record& site = Irreps_Site_Table.site(s);
    const int na = site.atom_count;
    std::vector<bool> marked(static_cast<std::size_t>(na) + 1, false);
    int count = 0;
    const Vec3 x0 = site.atom_position(1);
    // The first image of atom 1 that no atom of the site takes up: the site is not a whole
    // orbit, and the operators could not be followed on it.
    int missing = 0;
    Vec3 missing_image;
    for (int g = 1; g <= L.op_count; ++g) {
        const Vec3 y = Apply(g, x0);
        // `found` says that the image is a listed atom, `marked_one` that this atom had not been
        // reached before. An operator that brings atom 1 to a position already taken sets only
        // `found`, so it is neither counted again nor reported as missing.
        bool found = false, marked_one = false;
        for (int a = 1; a <= na && !marked_one; ++a) {
            Vec3 d;
            for (int i = 1; i <= 3; ++i) d(i) = site.atom_position(a)(i) - y(i);
            if (!quarnel::Test_Lattice_Vector(d, Irreps_Job.lattice_letter)) continue;
            found = true;
            if (marked[static_cast<std::size_t>(a)]) continue;
            marked[static_cast<std::size_t>(a)] = marked_one = true;
            ++count;
            // d leads from the image to the position as listed, so adding it to the translation
            // gives the operator that takes atom 1 to exactly the listed coordinates.
            site.image_text(a) = "(" + L.op_symbol(g) + ") + " + Fraction_Vector(d);
            Vec3 t;
            for (int i = 1; i <= 3; ++i) t(i) = L.op_translation(g)(i) + d(i);
            site.operator_text(a) = Operator_Text(L.op_rotation(g), t);
        }
        if (!found && missing == 0) missing = g, missing_image = y;
    }
    // Both conditions are needed. Three atoms listed from an orbit of four are all reached, count
    // 3 of 3, but one image is missing; four atoms of the orbit plus a foreign one leave no image
    // missing, but count is 4 of 5.
    if (count == na && missing == 0) return true;
    // The run stops and its outputs are dropped: the reason goes to the console as well.
    Both("");
    Both("");
    Both(" Fatal error: analysis for site " + rt::Format_Text_Whole("(i2)", s));
    for (int a = 1; a <= na; ++a)
        if (!marked[static_cast<std::size_t>(a)])
            Both(" => The atom at (" + Pos(site.atom_position(a)) +
                 ") does not belong to the same sublattice as that of (" + Pos(x0) + ")");
    if (missing != 0)
        Both(" => The image (" + Pos(missing_image) + ") of the atom at (" + Pos(x0) +
             ") by operator " + L.op_symbol(missing) + " is not among the positions of the site");
    Line(Console_Unit, " => The program has finished with errors!");
    Stop_Run();
    return false;
}

}  // namespace

// Turns one ATOM line into one or more sites. The orbit of the atom under the whole space group
// can fall apart under the smaller group G_k, and the site representations need sets of atoms that
// the operators of G_k map onto themselves, so each part becomes a site with its own label.
void Add_Atom_Sites(const std::string& input_line) {
    auto& J = Irreps_Job;
    std::string label, why;
    Vec3 x;
    if (!Parse_Atom_Line(input_line, label, x, why)) {
        Both(" => " + why + ": " + std::string(quarnel::Trimmed(input_line)));
        Stop_Run();
        return;
    }
    if (J.reduce_positions) x = quarnel::Reduce_To_Unit_Cell(x);

    // Sub-orbits of the orbit under G_k (under the whole group for full-group irreps).
    const auto& G = Irreps_Space_Group;
    quarnel::Array<int, 1> sub_ops(std::max(1, G.Multiplicity));
    if (J.full_group_irreps) {
        for (int i = 1; i <= G.Multiplicity; ++i) sub_ops(i) = i;
    } else {
        int n = 0;
        // The identity goes first and is skipped in the list below, so it is entered once wherever
        // the list holds it. The bound on n keeps the writes inside the array, which has one place
        // per operator of the space group.
        sub_ops(++n) = 1;
        for (int i = 1; i <= Irreps_K_Group.Ngk && n < G.Multiplicity; ++i)
            if (Irreps_K_Group.Gk_Ops(i) != 1) sub_ops(++n) = Irreps_K_Group.Gk_Ops(i);
    }
    int mult = 0;
    quarnel::Array<Vec3, 1> orbit;
    quarnel::Array<int, 1> sub_orbit;
    quarnel::Split_Orbit_Subgroup(x, G, sub_ops, mult, orbit, sub_orbit);
    int nsub = 1;
    // The given position stands for sub-orbit 1; each other sub-orbit is represented by its first
    // position in the orbit. With numbers 1,1,2,1,3,2 the third and fifth positions are added.
    // This relies on the numbers first appearing in rising order.
    std::vector<Vec3> representative{x};
    for (int p = 1; p <= mult; ++p)
        if (sub_orbit(p) > nsub) {
            nsub = sub_orbit(p);
            representative.push_back(orbit(p));
        }
    // The note is made with the label as given, before the digit is added: "Fe" is reported as
    // split, and its sites are then named Fe1, Fe2 and so on. A label of five characters has no
    // room for the added 1 and keeps its last character for the first site.
    if (nsub > 1) {
        std::string field = label;
        field.insert(0, std::string(5 - std::min<std::size_t>(5, field.size()), ' '));
        if (static_cast<int>(J.split_notes.size()) < Max_Split_Notes)
            J.split_notes.push_back("   -> The atom site: " + field + " is split in " +
                                    rt::Format_Text_Whole("(i2)", nsub) + " orbits");
        label = (std::string(quarnel::Trimmed(label)) + "1").substr(0, 5);
    }
    const std::string first_label = label;
    for (int s = 1; s <= nsub; ++s) {
        // Tested before a site is made, so the table never exceeds Max_Sites here. The flag is
        // acted on in Write_Site_Report, which returns at once unless atoms_given is set; hence it
        // is set here when an earlier part of this atom has already become a site.
        if (Irreps_Site_Table.site_count + 1 > Max_Sites) {
            J.too_many_sites = true;
            if (s > 1) J.atoms_given = true;
            return;
        }
        if (s > 1) {
            // The number of the sub-orbit replaces the last character of the first label;
            // from the tenth on it takes two places, so that the labels stay apart.
            std::string base(quarnel::Trimmed(first_label));
            // This is reached only for a split site, whose label has had its 1 added, so there is
            // a character to remove.
            base.pop_back();
            // The width grows when needed: base "Fe" gives "Fe10" for the tenth part, and base
            // "Fe1a" gives "Fe1a10", six characters, because the limit is the larger of 5 and 4 +
            // 2.
            label = (base + std::to_string(s)).substr(0, std::max<std::size_t>(5, base.size() + 2));
        }
        Irreps_Site_Record& site = New_Site();
        Build_Site_From_Atom(representative[static_cast<std::size_t>(s - 1)], label, site);
    }
    J.atoms_given = true;
}

// Reads the n positions that follow the head of a SUBL block, where line_index is the index of the
// head in Input_Lines. The positions are taken as listed, without generating images, and
// Check_Sublattice_Site then decides whether they form an orbit. A refusal stops the run.
void Add_Sublattice_Site(const std::string& input_line, int line_index) {
    std::string label, why;
    int n = 0;
    // Captures `why` by reference, so it prints the reason set last, by a parser or by the test
    // for the end of the file.
    const auto refuse = [&](const std::string& line) {
        Both(" => " + why + ": " + std::string(quarnel::Trimmed(line)));
        Stop_Run();
    };
    if (!Parse_Sublattice_Head(input_line, label, n, why)) return refuse(input_line);
    if (Irreps_Site_Table.site_count >= Max_Sites) {
        Both(" => Too many sites! The number of sites is limited to: 250");
        Stop_Run();
        return;
    }
    Irreps_Site_Record& site = New_Site();
    const int s = Irreps_Site_Table.site_count;
    for (int a = 1; a <= n; ++a) {
        const std::size_t at = static_cast<std::size_t>(line_index + a);
        Vec3 x;
        // With the head at index 10 and 13 lines in all, the positions at 11 and 12 are read and a
        // = 3 asks for index 13, so the message names position 3.
        if (at >= Input_Lines.size()) {
            why = "The file ends before position " + std::to_string(a) + " of the SUBL block";
            return refuse(input_line);
        }
        if (!Parse_Sublattice_Position(Input_Lines[at], x, why)) return refuse(Input_Lines[at]);
        site.atom_position(a) = x;
        site.atom_label(a) = Atom_Label(label, a);
    }
    // Set only once all positions are read, and before the check, which takes the number of atoms
    // from it.
    site.atom_count = n;
    // The test for n = 0 comes first because the check needs a first atom. When the check fails,
    // atoms_given is left as it was and the run is already marked as stopped.
    if (n == 0 || Check_Sublattice_Site(s)) Irreps_Job.atoms_given = true;
}

// Reports the sites once they have all been entered, and also decides whether they may be used:
// with too many sites it clears atoms_given, so Run_Irrevo calculates none of them.
void Write_Site_Report() {
    auto& J = Irreps_Job;
    if (!J.atoms_given) return;
    const int u = Report_Unit;
    Line(u, "");
    Line(u, "");
    Line(u, "      DATA ABOUT ATOMS ");
    Line(u, "      ================ ");
    Line(u, "");
    for (const auto& note : J.split_notes) Line(u, note);
    if (!J.split_notes.empty())
        Line(u, "   -> The total number of sites has been increased consequently");
    Line(u, "");
    Line(u, " => No. of sites:" + rt::Format_Text_Whole("(i5)", Irreps_Site_Table.site_count));
    if (J.too_many_sites) {
        Both(
            "  => Too many sites! Diminish the input number of atoms! => The number of sites "
            "is limited to: " +
            rt::Format_Text_Whole("(i3)", Max_Sites));
        J.atoms_given = false;
        return;
    }
    if (!J.basir_given) {
        Line(u, "");
        Line(u, " => Warning no BASIR keyword given ... default calculation for polar vectors");
    }
    Line(u, "");
    Line(u, J.vector_kind == 0 ? " => Calculation for axial vectors"
                               : " => Calculation for polar vectors");
    Line(u, "");
    Line(u, " => List of atoms within a primitive unit cell: ");
    for (int s = 1; s <= Irreps_Site_Table.site_count; ++s) {
        Line(u, "                 X       Y       Z           for site: " +
                    rt::Format_Text_Whole("(i2)", s));
        const auto& site = Irreps_Site_Table.site(s);
        for (int a = 1; a <= site.atom_count; ++a) {
            std::string label = site.atom_label(a);
            label.insert(0, std::string(8 - std::min<std::size_t>(8, label.size()), ' '));
            std::string image = site.image_text(a);
            // Sets a fixed width: a shorter text is filled with blanks, a longer one is cut at 60
            // characters.
            image.resize(60, ' ');
            Line(u, " -> " + label + ": " + Pos(site.atom_position(a)) + "  : " + image);
        }
    }
}

// For each operator g and atom a it finds the atom b that the image coincides with modulo the
// lattice, and the vector d from the image to b. Image, vector and phase, together with the 3x3
// matrix and the two characters, go into Site_Representation for the stages that follow, replacing
// the previous site's values.
void Calculate_Site_Representations(int s) {
    const auto& L = Little_Group_Irreps;
    const auto& J = Irreps_Job;
    auto& S = Site_Representation;
    const Irreps_Site_Record& site = Irreps_Site_Table.site(s);
    const int na = site.atom_count;
    const int u = Report_Unit;
    S.returning_vector_missing = false;
    Line(u, "");
    Line(u, "");
    Line(u, "     CALCULATIONS FOR SITE :" + rt::Format_Text_Whole("(i2)", s));
    Line(u, "");
    Line(u, std::string(80, '='));
    Line(u, "       Sym.Op.     Atoms Numbers, phases and returning Vectors");
    Line(u, "      Vector Rep.    Character(V)    Character(Perm)(r,i)  ChM ");
    Line(u, std::string(80, '='));
    std::vector<char> sign(static_cast<std::size_t>(na) + 1, '+');
    for (int g = 1; g <= L.op_count; ++g) {
        // An axial vector takes the determinant of the rotation as an extra factor. Under the
        // inversion the matrix is -1 times -1, the unit matrix with character 3, whereas a polar
        // vector gets character -3.
        const int f = J.vector_kind == 0 ? L.op_determinant(g) : 1;
        IMat3 M;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) M(i, j) = f * L.op_rotation(g)(i, j);
        S.vector_matrix(g) = M;
        S.vector_character(g) = static_cast<float>(M(1, 1) + M(2, 2) + M(3, 3));
        std::complex<double> perm = 0.0;
        for (int a = 1; a <= na; ++a) {
            const Vec3 y = Apply(g, site.atom_position(a));
            int b = 0;
            Vec3 d;
            // The search ends as soon as b is set, before d is computed again, so d still belongs
            // to atom b afterwards. Changing the loop to run on after a match would store the
            // wrong returning vector.
            for (int c = 1; c <= na && b == 0; ++c) {
                for (int i = 1; i <= 3; ++i) d(i) = site.atom_position(c)(i) - y(i);
                if (quarnel::Test_Lattice_Vector(d, J.lattice_letter)) b = c;
            }
            if (b == 0) {
                // Keeps the stored index within 1..na, and na is also the atom that d was last
                // computed for. The site is still written out in full, then the stop ends the run.
                b = na;
                const std::string text =
                    " => Warning! no returning vector found for atom at: " + Pos(y);
                Line(Console_Unit, text);
                Line(u, text);
                Both(" subsequent calculations are wrong!!!");
                Both(" => Check the list of atoms in your input file!");
                S.returning_vector_missing = true;
                Stop_Run();
            }
            S.image_atom(g, a) = b;
            S.returning_vector(g, a) = d;
            // The phase is k.d in turns. For k = (0,0,0.5) and d = (0,0,-1) it is -0.5, a factor
            // of -1, printed below as a minus sign.
            const float phi = J.k_vector(1) * d(1) + J.k_vector(2) * d(2) + J.k_vector(3) * d(3);
            S.returning_phase(g, a) = phi;
            if (!J.k_equals_minus_k) {
                // Only an atom that returns to itself, up to a lattice vector, lies on the
                // diagonal of the permutation matrix, so only such atoms add to its character.
                if (b == a) perm += std::polar(1.0, -2.0 * std::numbers::pi * phi);
            } else {
                // With k equivalent to -k the phase is a whole or half number of turns and the
                // cosine is +1 or -1; rounding removes the error of the float arithmetic, so the
                // character is a sum of exact integers.
                const double c = std::round(std::cos(2.0 * std::numbers::pi * phi));
                sign[static_cast<std::size_t>(a)] = c > 0 ? '+' : '-';
                if (b == a) perm += c;
            }
        }
        S.permutation_character(g) = std::complex<float>(perm);

        std::string reference, vector_text;
        // Two different matrices are described: the rotation of the operator itself, and M, which
        // includes the determinant for axial vectors. They differ for improper operators then.
        quarnel::Get_Ref_Rotation_Symbol(L.op_rotation(g), reference);
        quarnel::Get_Ref_Rotation_Text(M, vector_text);
        std::string name = L.op_name(g), symbol = L.op_symbol(g);
        name.resize(10, ' ');
        symbol.resize(30, ' ');
        reference.resize(30, ' ');
        Line(u, " " + name + ": " + symbol + " : " + reference);
        // Atoms are printed four to a block: a site of 6 gives one block for atoms 1 to 4 and one
        // for 5 and 6.
        for (int first = 1; first <= na; first += 4) {
            const int last = std::min(na, first + 3);
            std::string atoms = first == 1 ? "       Atoms:" : std::string(11, ' ');
            std::string phases = "       Phase:", vectors = "      Vector:";
            if (J.k_equals_minus_k) phases = "       Phase:          ";
            for (int a = first; a <= last; ++a) {
                const bool lead = a == first;
                // The widths keep the columns aligned: the 13-character heading plus i11 and the
                // 11 blanks of a later block plus i13 both end at column 24. Each further atom
                // takes 16 places, which the phase (13 + 3, or 15 blanks and a sign) and the
                // vector (4 + 12) match.
                atoms += rt::Format_Text_Whole(lead ? (first == 1 ? "(i11)" : "(i13)") : "(i16)",
                                               S.image_atom(g, a));
                if (!J.k_equals_minus_k)
                    phases += rt::Format_Text_Whole("(f13.4)", S.returning_phase(g, a)) + "   ";
                else
                    phases += (lead ? "" : std::string(15, ' ')) +
                              std::string(1, sign[static_cast<std::size_t>(a)]);
                const Vec3& v = S.returning_vector(g, a);
                vectors += "    " + rt::Format_Text_Whole("(3f4.1)", v(1), v(2), v(3));
            }
            Line(u, atoms);
            Line(u, phases);
            Line(u, vectors);
        }
        vector_text.resize(19, ' ');
        Line(u, "      Vector Representation: " + vector_text);
        const float cv = S.vector_character(g);
        const auto cp = S.permutation_character(g);
        // The total representation is the product of the permutation and vector ones, so its
        // character is the product of theirs: 4 and -1 give -4. The vector character is real, so
        // it multiplies the real and imaginary parts separately; with k equivalent to -k there is
        // no imaginary part to print.
        if (!J.k_equals_minus_k)
            Line(u, "      Ch(V): " + W(cv, "(f6.3)") + " Chr(P): " + W(cp.real(), "(f6.3)") +
                        " Chi(P): " + W(cp.imag(), "(f6.3)") + " Chr(T): " +
                        W(cp.real() * cv, "(f6.3)") + " Chi(T): " + W(cv * cp.imag(), "(f6.3)"));
        else
            Line(u, "      Ch(V): " + W(cv) + "  Chr(P): " + W(cp.real()) +
                        "  Chr(T): " + W(cv * cp.real()));
        Line(u, std::string(80, '-'));
    }
}

}  // namespace irrevo
