/*
 * Turns symmetry operators into finished space-group records. Triplet texts are parsed into
 * rotation and translation pairs, multiplied out until the set closes, then split into lattice,
 * centre and reduced operators. The full operator list is rebuilt from those three parts, and its
 * length is compared with that of the input as a check. Errors and the current lattice come back
 * through variables shared with the symmetry and table modules, so each is read straight after the
 * call that reports through it.
 */
#include "support/group_builder.h"

#include <sstream>

#include "numerics/math_predicates.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_pointgroup.h"
#include "symmetry/symmetry_texts.h"
#include "tables/spacegroup_tables.h"

namespace quarnel::group_builder {

namespace {

bool Is_Identity(const IMat3& r) {
    return r == IMat3::identity();
}

IMat3 Minus(IMat3 r) {
    for (int& x : r.m) x = -x;
    return r;
}

bool Is_Inversion(const IMat3& r) {
    return r == Minus(IMat3::identity());
}

// (-1 | 2c) . (R | t) = (-R | 2c - t), reduced into the cell.
Sym_Operator_Record Inverted_Through(const Sym_Operator_Record& op, const Vec3& centre) {
    Sym_Operator_Record p;
    p.Rotation = Minus(op.Rotation);
    for (int i = 1; i <= 3; ++i) p.Translation(i) = 2.0f * centre(i) - op.Translation(i);
    p.Translation = Reduce_To_Unit_Cell(p.Translation);
    return p;
}

// Multiplicity is set first because it sizes both arrays. The record's arrays count from 1 and the
// vector from 0, hence the k - 1.
void Set_Operators(SpaceGroup_Record& g, const std::vector<Sym_Operator_Record>& ops) {
    g.Multiplicity = static_cast<int>(ops.size());
    g.Operators.resize(g.Multiplicity);
    g.Operator_Texts.resize(g.Multiplicity);
    for (int k = 1; k <= g.Multiplicity; ++k) {
        g.Operators(k) = ops[static_cast<std::size_t>(k - 1)];
        g.Operator_Texts(k) = Text(g.Operators(k));
    }
}

// Laue class and point group from the reduced operators. Centric trigonal classes on hexagonal
// axes are told apart by their mirrors: the point-group routine then looks at the mirror
// images of the two-fold axes.
void Fill_Classes(SpaceGroup_Record& g, const std::vector<Sym_Operator_Record>& reduced) {
    Derive_Laue_And_Point_Group(g, g.Laue_Class, g.Point_Group);
    // A class already found is kept, and a group without a centre (Centring 1) has no mirror
    // images to try.
    if (!g.Laue_Class.empty() || g.Centring == 1) return;
    // The second attempt works on a copy, so g keeps its proper rotations and full operator list
    // and receives only the two class names.
    SpaceGroup_Record mirrors = g;
    std::vector<Sym_Operator_Record> ops = reduced;
    for (Sym_Operator_Record& op : ops)
        if (Classify_Rotation(op.Rotation) == 2) op = Inverted_Through(op, g.Centre_Position);
    Set_Operators(mirrors, ops);
    mirrors.Num_Reduced_Ops = static_cast<int>(ops.size());
    Derive_Laue_And_Point_Group(mirrors, g.Laue_Class, g.Point_Group);
}

}  // namespace

Sym_Operator_Record Op(std::string_view text, bool* ok) {
    Sym_Operator_Record op;
    Parse_Operator_Text(text, 1, op.Rotation, &op.Translation);
    // A failed parse shows only in the module's error flag; the operator is returned either way,
    // so a caller that passes no ok cannot tell.
    if (ok != nullptr) *ok = !Symmetry_Error;
    return op;
}

std::string Text(const Sym_Operator_Record& op) {
    std::string s;
    Format_Operator_Text(op.Rotation, op.Translation, s);
    return s;
}

bool Contains(const std::vector<Sym_Operator_Record>& set, const Sym_Operator_Record& op,
              std::string_view letter) {
    for (const Sym_Operator_Record& s : set)
        if (Operators_Equal_Mod_Lattice(s, op, letter)) return true;
    return false;
}

// The list is its own work queue: each member is multiplied from the left by every generator, and
// new products join the end to be multiplied in turn. From -x,-y,-z alone, the identity yields the
// inversion, whose own product is the identity again, so the scan ends with two operators.
std::vector<Sym_Operator_Record> Closure(const std::vector<Sym_Operator_Record>& generators) {
    std::vector<Sym_Operator_Record> group = {Op("x,y,z")};
    // 192 is the largest number of operators a space group has in its conventional cell. The bound
    // stops generators that never close; it is tested once per member, so such a list can end
    // slightly above 192.
    for (std::size_t next = 0; next < group.size() && group.size() <= 192; ++next)
        for (const Sym_Operator_Record& g : generators) {
            const Sym_Operator_Record p = Compose_Operators(g, group[next]);
            if (!Contains(group, p, "P")) group.push_back(p);
        }
    return group;
}

SpaceGroup_Record Group_From_Operators(const std::vector<Sym_Operator_Record>& ops,
                                       std::string_view name, int number, std::string_view setting,
                                       std::string* problem) {
    std::string trouble;
    // Sized for the extreme case in which every operator is a pure translation; n_centring counts
    // the entries in use.
    Array<Vec3, 1> centrings(static_cast<int>(ops.size()));
    int n_centring = 0;
    for (const Sym_Operator_Record& op : ops)
        if (Is_Identity(op.Rotation) && !Is_Integral_Vector(op.Translation))
            centrings(++n_centring) = Reduce_To_Unit_Cell(op.Translation);
    std::string letter;
    Lattice_Letter_From_Centring(n_centring, centrings, letter);
    Make_Centring_Vectors(letter, n_centring, &centrings);
    if (Symmetry_Error) trouble += "lattice: " + Symmetry_Error_Text + "; ";
    // From here on the letter is the one the module settled on, and the coset tests below use it.
    letter = Lattice_Letter;

    SpaceGroup_Record g;
    g.Number = number;
    g.HM_Symbol = name;
    g.Setting_Choice = setting;
    g.Lattice_Type = letter;
    g.Num_Lattice_Points = Lattice_Point_Count;
    g.Centring_Vectors.resize(Lattice_Point_Count);
    for (int L = 1; L <= Lattice_Point_Count; ++L) g.Centring_Vectors(L) = Lattice_Translations(L);

    // The centre at the origin when the inversion itself is among the operators modulo the
    // lattice, else half the translation of the first inversion.
    g.Centring = 1;
    // Centring becomes 1 without a centre, 0 with one away from the origin and 2 with one at the
    // origin. In a P lattice an inversion with translation (1/2, 1/2, 0) gives 0 and a centre at
    // (1/4, 1/4, 0). The scan continues after such a find, since a later inversion may lie at the
    // origin and takes precedence.
    for (const Sym_Operator_Record& op : ops) {
        if (!Is_Inversion(op.Rotation)) continue;
        if (Test_Lattice_Vector(op.Translation, letter)) {
            g.Centring = 2;
            g.Centre_Position = Vec3{};
            break;
        }
        if (g.Centring == 1) {
            g.Centring = 0;
            for (int i = 1; i <= 3; ++i) g.Centre_Position(i) = op.Translation(i) / 2.0f;
        }
    }

    // One operator per coset of the centring translations and, in a centrosymmetric group, of
    // the centre: the proper rotations stand for their inversion images.
    std::vector<Sym_Operator_Record> reduced;
    for (const Sym_Operator_Record& op : ops) {
        if (g.Centring != 1 && Determinant_3x3(op.Rotation) < 0) continue;
        // The first operator met of each coset represents it, so the identity leads the record
        // only if it leads the input.
        if (!Contains(reduced, op, letter)) reduced.push_back(op);
    }
    std::vector<Sym_Operator_Record> all = reduced;
    if (g.Centring != 1)
        for (const Sym_Operator_Record& op : reduced)
            all.push_back(Inverted_Through(op, g.Centre_Position));
    // Fixed before the list grows, so that each centring vector shifts the original block and not
    // the copies. Two reduced operators with a centre make a block of 4, and a lattice of two
    // points then gives 8.
    const std::size_t block = all.size();
    for (int L = 2; L <= g.Num_Lattice_Points; ++L)
        for (std::size_t j = 0; j < block; ++j) {
            Sym_Operator_Record copy = all[j];
            for (int i = 1; i <= 3; ++i) copy.Translation(i) += g.Centring_Vectors(L)(i);
            copy.Translation = Reduce_To_Unit_Cell(copy.Translation);
            all.push_back(copy);
        }
    g.Num_Reduced_Ops = static_cast<int>(reduced.size());
    Set_Operators(g, all);
    // Repeated operators in the input, or an incomplete group, show up here as differing counts.
    if (all.size() != ops.size())
        trouble += std::to_string(ops.size()) + " operators give a record of " +
                   std::to_string(all.size()) + "; ";

    Rotation_List list(g.Num_Reduced_Ops);
    for (int k = 1; k <= g.Num_Reduced_Ops; ++k)
        list(k) = reduced[static_cast<std::size_t>(k - 1)].Rotation;
    g.Hexagonal = Has_Hexagonal_Rotations(g.Num_Reduced_Ops, list);
    // By now g holds its operators, reduced count, centre and Hexagonal flag, all set before the
    // classes are derived from it.
    Fill_Classes(g, reduced);
    int system = 0;
    std::string family;
    Classify_Crystal_System(g.Num_Reduced_Ops, list, system, family);
    static const char* const names[] = {"Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal",
                                        "Trigonal",  "Hexagonal",  "Cubic"};
    // System 5 picks names[4], "Trigonal"; a number outside 1 to 7 leaves the name empty.
    g.Crystal_System = system >= 1 && system <= 7 ? names[system - 1] : "";
    g.Lattice_Symbol = family + g.Lattice_Type;
    if (problem != nullptr) *problem = trouble;
    return g;
}

std::vector<std::string> Tabulated_Generator_Texts(int number) {
    std::string row;
    Lookup_IT_Generators(std::to_string(number), row);
    std::vector<std::string> texts;
    if (Tables_Error) return texts;
    // The stream holds its own copy of row, so row can be reused for each piece. Blank pieces,
    // such as one after a closing semicolon, are dropped.
    for (std::istringstream s(row); std::getline(s, row, ';');)
        if (!Remove_Blanks(row).empty()) texts.push_back(row);
    return texts;
}

// With no generators the closure is the identity alone, so a record still comes back and only
// problem tells that the number gave nothing.
SpaceGroup_Record Tabulated_Group(int number, std::string_view setting, std::string* problem) {
    std::vector<Sym_Operator_Record> generators;
    std::string trouble;
    const std::vector<std::string> texts = Tabulated_Generator_Texts(number);
    if (texts.empty()) trouble += "no tabulated generators; ";
    for (const std::string& text : texts) {
        bool ok = false;
        generators.push_back(Op(text, &ok));
        if (!ok) trouble += "generator " + text + " not read; ";
    }
    std::string more;
    SpaceGroup_Record g = Group_From_Operators(
        Closure(generators), "group " + std::to_string(number), number, setting, &more);
    // Generator troubles come first, then those found while building the record.
    if (problem != nullptr) *problem = trouble + more;
    return g;
}

}  // namespace quarnel::group_builder
