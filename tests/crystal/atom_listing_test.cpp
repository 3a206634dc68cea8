/*
 * Checks the text that Print_Atom_List writes, down to its columns. Records made by atom or
 * aniso_atom are gathered with list_of, printed to a scratch file by listing, and examined as a
 * vector of lines, either whole or from a header found in them. The level selects the atom table,
 * anisotropic atoms add a tensor table, and a cell adds further conversions and the principal
 * axes. Expected numbers are worked out by hand or from simple cells, so they do not rest on the
 * code being tested.
 */
#include "crystal/atom_listing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/runtime_units.h"

using namespace quarnel;
namespace rt = quarnel::runtime;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

constexpr int unit = 31;

// Line ends are dropped and blank lines stay as empty strings, so an index into the result is a
// line position in the listing. A missing file gives no lines.
Lines read_lines(const std::string& path) {
    Lines out;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class AtomListing : public ::testing::Test {
  protected:
    void SetUp() override {
        path = (fs::temp_directory_path() /
                ("marlinde_listing_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
    }
    void TearDown() override {
        // Closed before the removal, in case a test ended while the unit was still open.
        rt::Close_All_Units();
        // Removing a path that does not exist is no error, which matters for the test that prints
        // to standard output and never creates the file.
        fs::remove(path);
    }

    Lines listing(const Atom_List_Record& atoms, std::optional<int> level,
                  const std::optional<Cell_Type>& cell = std::nullopt) {
        // Replace makes each call start with an empty file; several tests call this more than once
        // and would otherwise find earlier output.
        EXPECT_EQ(rt::Open_Unit(unit, path, {.status = rt::File_Status::Replace}), rt::IO_OK);
        Print_Atom_List(atoms, level, unit, cell);
        rt::Close_Unit(unit);
        return read_lines(path);
    }

    std::string path;
};

// Lengths come first, then the angles in degrees; the metrics have to be set up before the cell is
// handed to the listing.
Cell_Type make_cell(float a, float b, float c, float alpha, float beta, float gamma) {
    Cell_Type cell;
    Setup_Cell_Metrics(Vec3{{a, b, c}}, Vec3{{alpha, beta, gamma}}, cell);
    return cell;
}

// Fields not given here keep the defaults of the record, and the tests rely on two of them: Info
// is "None", which the tables print, and the atom is active.
Atom_Record atom(const char* label, const char* chem, Vec3 xyz, float biso, float occ, int mult) {
    Atom_Record a;
    a.Label = label;
    a.Chem_Symbol = chem;
    a.Position = xyz;
    a.Biso = biso;
    a.Occ = occ;
    a.Mult = mult;
    return a;
}

// An atom gets tensor lines only if Thermal_Type is "aniso" and Aniso_Type names a known
// convention, so both are set. The terms are in the order 11, 22, 33, 12, 13, 23.
Atom_Record aniso_atom(const char* label, const char* type, Vec6 t) {
    Atom_Record a = atom(label, "X", {}, 0, 1, 1);
    a.Thermal_Type = "aniso";
    a.Aniso_Type = type;
    a.Aniso = t;
    return a;
}

Atom_List_Record list_of(std::initializer_list<Atom_Record> atoms) {
    Atom_List_Record list;
    Allocate_Atom_List(static_cast<int>(atoms.size()), list);
    int i = 1;
    for (const Atom_Record& a : atoms) list.Atoms(i++) = a;
    return list;
}

const Lines heading = {"", "        Atoms information:", "        ------------------", ""};

// Lines from the first one that starts with `prefix` (after leading blanks) on.
Lines from_line(const Lines& lines, const std::string& prefix, std::size_t skip = 0) {
    auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        auto p = l.find_first_not_of(' ');
        return p != std::string::npos && l.compare(p, prefix.size(), prefix) == 0;
    });
    return Lines(std::min(it + skip, lines.end()), lines.end());
}

// One printed axis. When has_rms is false the eigenvalue was not positive, no root was printed,
// and rms stays 0.
struct Axis {
    double value;
    Vec3 vector;
    bool has_rms;
    double rms;
};

// The principal axes of the lines after the eigenvalue header, read by their columns.
std::vector<Axis> axes_after(const Lines& lines, std::size_t header) {
    std::vector<Axis> out;
    for (std::size_t k = header + 1; k <= header + 3; ++k) {
        // Checked access: a listing that ends too early throws here and fails the test.
        const std::string& l = lines.at(k);
        Axis ax{};
        ax.value = std::stod(l.substr(15, 10));
        // The components start at columns 40, 51 and 62 counted from 0, each 10 wide with one
        // separator. The last ends at 71, so the closing bracket is at 72 and the root mean square
        // begins at 73.
        for (int c = 0; c < 3; ++c) ax.vector(c + 1) = std::stof(l.substr(40 + 11 * c, 10));
        ax.has_rms = l.size() > 73 && l[72] == ')';
        if (ax.has_rms) ax.rms = std::stod(l.substr(73, 14));
        out.push_back(ax);
    }
    // Sorted by rising eigenvalue, so the tests can name the axes without depending on the order
    // in which they are printed.
    std::sort(out.begin(), out.end(),
              [](const Axis& a, const Axis& b) { return a.value < b.value; });
    return out;
}

// Compares whole lines. Without a match the result is the number of lines, which the callers catch
// by asserting that h + 5 is still inside the listing.
std::size_t index_of(const Lines& lines, const std::string& text) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), text) - lines.begin());
}

const std::string eigen_header =
    "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S "
    "(Angstroms)";
const std::string aniso_header =
    "    Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23";

}  // namespace

TEST_F(AtomListing, EmptyListSaysSo) {
    Atom_List_Record empty;
    // A count of zero gives the message in place of the heading, not below it.
    EXPECT_EQ(listing(empty, 0), (Lines{"", "  => No atoms provided!", ""}));
}

TEST_F(AtomListing, ShortTableColumns) {
    Atom_Record fe = atom("Fe1", "Fe", {{0.125f, 0.25f, -0.5f}}, 0.75f, 1.0f, 4);
    // This Biso has no exact float; the nearest is 123456.703125, which is why the expected line
    // shows 123456.7031.
    Atom_Record long_label = atom("ABCDEFGHIJKLMNOPQRST", "Cu", {{1, 2, 3}}, 123456.7f, 0.5f, 192);
    long_label.Info.clear();
    Lines got = listing(list_of({fe, long_label}), std::nullopt);
    Lines want = heading;
    want.push_back(
        "    Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult");
    want.push_back("    " + std::string(75, '='));
    // Label from column 5, symbol at 16, five reals of 10 columns from 21, multiplicity in 9.
    want.push_back(
        "    Fe1        Fe   "
        "    0.1250"
        "    0.2500"
        "   -0.5000"
        "    0.7500"
        "    1.0000"
        "        4"
        "  None");
    // The symbol and the numbers cover the label's characters 12, 13 and 17 on; a Biso too wide
    // for its field is written whole, after a blank, and the columns after it move on.
    want.push_back(
        "    ABCDEFGHIJKCuNOP"
        "    1.0000"
        "    2.0000"
        "    3.0000"
        " 123456.7031"
        "    0.5000"
        "      192");
    EXPECT_EQ(got, want);
}

TEST_F(AtomListing, LongTableShowsTheActiveMark) {
    Atom_Record on = atom("Mn2", "Mn", {{0, 0.5f, 0}}, 0.4f, 1.0f, 2);
    on.Moment = 4.25f;
    on.Charge = 2.0f;
    // Only the trailing blanks are removed. The expected line has four blanks before the text: two
    // that separate it from the multiplicity and the two it starts with.
    on.Info = "  high spin  ";
    Atom_Record off = on;
    off.Active = false;
    Lines got = listing(list_of({on, off}), 1);
    // Four heading lines, the header, the rule and two atoms. The indexes below depend on this
    // count.
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[4],
              "    Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment"
              "    Charge   Active   Mult");
    EXPECT_EQ(got[5], "    " + std::string(102, '='));
    // Seven values of 10 columns: the position, Biso, Occ, Moment and Charge. They fill indexes 20
    // to 89; after five blanks the mark stands at index 95, and the multiplicity starts at 96.
    std::string numbers = "    0.0000    0.5000    0.0000    0.4000    1.0000    4.2500    2.0000";
    EXPECT_EQ(got[6], "    Mn2        Mn   " + numbers + "      " + "        2" + "    high spin");
    EXPECT_EQ(got[7].substr(20, 70), numbers);
    // The mark is a minus for an inactive atom and a blank for an active one.
    EXPECT_EQ(got[7][95], '-');
    EXPECT_EQ(got[6][95], ' ');
    EXPECT_EQ(got[7].substr(96, 9), "        2");

    // A blank information text adds nothing; a long one is cut at its 40 characters.
    on.Info = "   ";
    // 38 characters and "yz" make exactly 40, so the cut falls right before the hyphen.
    off.Info = std::string(38, 'x') + "yz-cut-here";
    got = listing(list_of({on, off}), 1);
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[6], "    Mn2        Mn   " + numbers + "      " + "        2");
    EXPECT_EQ(got[7].substr(105), "  " + std::string(38, 'x') + "yz");
}

// A value of the long table too wide for its field is written whole; the active mark keeps its
// column 96 while the line falls short of it, and follows a blank after a line that reached it.
TEST_F(AtomListing, LongTableWritesAWideValueWholeBeforeTheMark) {
    Atom_Record far = atom("Mn2", "Mn", {{-12345.5f, 0.5f, 0}}, 0.4f, 1.0f, 2);
    far.Moment = 4.25f;
    far.Active = false;
    far.Info.clear();
    Atom_Record strong = far;
    strong.Position = {{0, 0.5f, 0}};
    strong.Moment = 1234567.0f;
    strong.Charge = -123456.0f;
    const Lines got = listing(list_of({far, strong}), 1);
    ASSERT_EQ(got.size(), 8u);
    const std::string head = "    Mn2        Mn   ";
    // The value takes 11 characters and needs no extra blank, since the symbol's field already
    // ends in blanks. The numbers then end at 91 characters, and four blanks bring the mark to
    // column 96.
    EXPECT_EQ(got[6], head +
                          "-12345.5000    0.5000    0.0000    0.4000    1.0000    4.2500"
                          "    0.0000    -        2");
    // Both wide values get a blank in front because a digit precedes them. The numbers end at 20 +
    // 50 + 13 + 13 = 96 characters, past the mark's place, so it follows after one more blank.
    EXPECT_EQ(got[7], head +
                          "    0.0000    0.5000    0.0000    0.4000    1.0000 1234567.0000"
                          " -123456.0000 -        2");
}

TEST_F(AtomListing, OtherLevelsAndNegativeCounts) {
    Atom_Record iso = atom("O1", "O", {}, 1, 1, 1);
    // Level 2 selects neither atom table, which leaves the heading alone.
    EXPECT_EQ(listing(list_of({iso}), 2), heading);

    Atom_List_Record negative = list_of({iso});
    // Only a count of exactly zero brings the "No atoms" message; a negative one gives heading,
    // header and rule without rows.
    negative.Atom_Count = -1;
    Lines got = listing(negative, 0);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(Lines(got.begin(), got.begin() + 4), heading);

    // A list whose array was released lists only its heading and header.
    Atom_List_Record freed = list_of({iso});
    // The count still says 1 here, so the rows have to be limited by the array as well, or a
    // released atom would be accessed.
    Free_Atom_List(freed);
    EXPECT_EQ(listing(freed, 0).size(), 6u);

    // The anisotropic table still follows the level-2 heading.
    Atom_Record u = aniso_atom("O2", "u_ij", {{0.01f, 0.01f, 0.01f, 0, 0, 0}});
    got = listing(list_of({iso, u}), 2);
    ASSERT_GE(got.size(), 8u);
    EXPECT_EQ(Lines(got.begin(), got.begin() + 4), heading);
    EXPECT_EQ(got[4], "");
    EXPECT_EQ(got[5], "");
    EXPECT_EQ(got[6], aniso_header);
    EXPECT_EQ(got[7], "    " + std::string(85, '='));
}

TEST_F(AtomListing, TensorsWithoutACell) {
    Vec6 t{{0.01f, 0.02f, 0.03f, 0.001f, -0.002f, 0.0f}};
    // The convention is compared with its case: "U_IJ" is not recognised, so A4 gets no line at
    // all and is absent from the expected text. A1 has no conversion either, since turning beta
    // into U or B takes the reciprocal lengths of a cell.
    Atom_List_Record list = list_of({aniso_atom("A1", "beta", t), aniso_atom("A2", "u_ij", t),
                                     aniso_atom("A3", "b_ij", t), aniso_atom("A4", "U_IJ", t)});
    // Level 5 prints no atom table, but the tensor table does not depend on the level.
    Lines got = from_line(listing(list, 5), "Atom       Type");
    const std::string values =
        "    0.010000    0.020000    0.030000    0.001000   -0.002000    0.000000";
    Lines want = {aniso_header, "    " + std::string(85, '='), "    A1         beta" + values,
                  "    A2         u_ij" + values,
                  // B = 8 pi^2 U with 8 pi^2 = 78.95683
                  "               B_ij    0.789568    1.579137    2.368705    0.078957   -0.157914"
                  "    0.000000",
                  "    A3         b_ij" + values,
                  "               U_ij    0.000127    0.000253    0.000380    0.000013   -0.000025"
                  "    0.000000"};
    EXPECT_EQ(got, want);
}

// A term that fills its f12.6 field (a U of 1e3 is a B of 78956.8) or goes beyond it stands
// apart from the tensor's name and from the term before it: every line reads as its name and six
// numbers, the stored terms and their conversions by 8 pi^2.
TEST_F(AtomListing, TermsThatFillTheirFieldsStandApartFromTheNameAndEachOther) {
    const double eight_pi2 = 78.95683520871486;
    struct Case {
        const char* type;
        Vec6 t;
        const char* converted;  // the name of the conversion's line, none: no conversion
        double factor;          // of the conversion
    };
    // 12345.5 prints as 12345.500000 and -1234.5 as -1234.500000, 12 characters that fill the
    // field exactly. 1234567 needs 14 and overflows it. A U of 1e5 does so only after its
    // conversion to about 7.9e6.
    const Case cases[] = {
        {"beta", {{12345.5f, 0.02f, 0.03f, 0.0f, 0.0f, 0.0f}}, nullptr, 0.0},
        {"beta", {{-1234.5f, 0.02f, 0.03f, 0.0f, 0.0f, 0.0f}}, nullptr, 0.0},
        {"beta", {{0.01f, 1234567.0f, 12345.5f, -1234.5f, 0.0f, 0.0f}}, nullptr, 0.0},
        {"u_ij", {{1000.0f, 0.02f, 1e5f, 0.0f, 0.0f, 0.0f}}, "B_ij", eight_pi2},
        {"b_ij", {{0.01f, 0.02f, 0.03f, 0.0f, 0.0f, 0.0f}}, "U_ij", 1.0 / eight_pi2},
    };
    // Splits at blanks, so two numbers printed without a gap count as one word and the word count
    // gives them away.
    const auto words = [](const std::string& line) {
        std::vector<std::string> w;
        std::istringstream in(line);
        for (std::string x; in >> x;) w.push_back(x);
        return w;
    };
    // first is the number of words before the terms: 2 on an atom's own line, label and
    // convention, and 1 on a conversion line.
    const auto expect_terms = [&](const std::string& line, std::size_t first, const Vec6& t,
                                  double factor) {
        const std::vector<std::string> w = words(line);
        ASSERT_EQ(w.size(), first + 6) << line;
        for (int i = 0; i < 6; ++i) {
            const double want = static_cast<double>(t(i + 1)) * factor;
            // Absolute to the sixth decimal for small terms and relative for large ones, where a
            // float carries only about seven digits.
            EXPECT_NEAR(std::stod(w[first + static_cast<std::size_t>(i)]), want,
                        1e-6 * std::max(1.0, std::fabs(want)))
                << line;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const Lines got = from_line(listing(list_of({aniso_atom("A1", c.type, c.t)}), 5), "A1");
        ASSERT_GE(got.size(), c.converted ? 2u : 1u);
        const std::vector<std::string> w = words(got[0]);
        ASSERT_GE(w.size(), 2u);
        EXPECT_EQ(w[0], "A1");
        EXPECT_EQ(w[1], c.type);
        expect_terms(got[0], 2, c.t, 1.0);
        if (c.converted) {
            EXPECT_EQ(words(got[1]).at(0), c.converted);
            expect_terms(got[1], 1, c.t, c.factor);
        }
    }
}

TEST_F(AtomListing, IsotropicTensorInACubicCell) {
    Cell_Type cubic = make_cell(10, 10, 10, 90, 90, 90);
    Atom_List_Record list = list_of({aniso_atom("Si1", "u_ij", {{0.01f, 0.01f, 0.01f, 0, 0, 0}})});
    // The tensor lines follow the header of the anisotropic table and its rule.
    Lines got = from_line(listing(list, 0, cubic), "Atom       Type", 2);
    // The atom's line, B_ij, Beta, the eigenvalue header, three axes, Uequiv, Bequiv and a closing
    // blank line.
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[1],
              "               B_ij    0.789568    0.789568    0.789568    0.000000    0.000000"
              "    0.000000");
    // Beta = 2 pi^2 a*^2 U = 19.739208 x 0.01 x 0.01
    EXPECT_EQ(got[2],
              "               Beta    0.001974    0.001974    0.001974    0.000000    0.000000"
              "    0.000000");
    EXPECT_EQ(got[3], eigen_header);
    // The three eigenvalues are equal, so any three perpendicular directions would be right; the
    // vectors are therefore not checked.
    for (const Axis& ax : axes_after(got, 3)) {
        // Half a unit of the fifth decimal, which is the last one printed.
        EXPECT_NEAR(ax.value, 0.01, 5e-6);
        ASSERT_TRUE(ax.has_rms);
        EXPECT_NEAR(ax.rms, 0.1, 5e-6);
    }
    EXPECT_EQ(got[4].substr(15, 10), "   0.01000");
    EXPECT_EQ(got[4].substr(25, 14), "          ---(");
    EXPECT_EQ(got[4].substr(73), "       0.10000");
    EXPECT_EQ(got[7], "               Isotropic temperature factor Uequiv(A**2):   0.0100");
    EXPECT_EQ(got[8], "               Isotropic temperature factor Bequiv(A**2):   0.7896");
}

// U with U11 = U22 = 0.02, U12 = 0.01, U33 = 0.015 has, by hand, the eigenvalues 0.03 along
// (1, 1, 0), 0.01 along (1, -1, 0) and 0.015 along z.
TEST_F(AtomListing, PrincipalAxesOfAHandDiagonalisedTensor) {
    Cell_Type cubic = make_cell(10, 10, 10, 90, 90, 90);
    Atom_List_Record list =
        list_of({aniso_atom("C1", "u_ij", {{0.02f, 0.02f, 0.015f, 0.01f, 0, 0}})});
    Lines got = listing(list, 0, cubic);
    std::size_t h = index_of(got, eigen_header);
    ASSERT_LT(h + 5, got.size());
    std::vector<Axis> axes = axes_after(got, h);
    const float r = std::sqrt(0.5f);
    const double values[3] = {0.01, 0.015, 0.03};
    // In the order of rising eigenvalue, to match the sorted axes: 0.01, then 0.015, then 0.03.
    const Vec3 vectors[3] = {{{r, -r, 0}}, {{0, 0, 1}}, {{r, r, 0}}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(axes[k].value, values[k], 5e-6);
        EXPECT_NEAR(axes[k].rms, std::sqrt(values[k]), 5e-6);
        // Either sign of an eigenvector is right.
        float dot = 0;
        for (int i = 1; i <= 3; ++i) dot += axes[k].vector(i) * vectors[k](i);
        // The dot product of two unit vectors is 1 or -1 only if they lie on the same line, so one
        // number checks the whole direction.
        EXPECT_NEAR(std::fabs(dot), 1.0f, 2e-5) << k;
    }
    // A third of the trace: (0.02 + 0.02 + 0.015) / 3 = 0.01833. Multiplied by 78.95683 it gives
    // the Bequiv of 1.4475.
    EXPECT_EQ(got[h + 4], "               Isotropic temperature factor Uequiv(A**2):   0.0183");
    EXPECT_EQ(got[h + 5], "               Isotropic temperature factor Bequiv(A**2):   1.4475");
    EXPECT_EQ(got[h + 6], "");
}

TEST_F(AtomListing, NonPositiveDefiniteAxis) {
    Cell_Type cubic = make_cell(10, 10, 10, 90, 90, 90);
    // Eigenvalues 0.03, -0.01 and 0.01.
    Atom_List_Record list =
        list_of({aniso_atom("H1", "u_ij", {{0.01f, 0.01f, 0.01f, 0.02f, 0, 0}})});
    Lines got = listing(list, 0, cubic);
    std::size_t h = index_of(got, eigen_header);
    ASSERT_LT(h + 5, got.size());
    int negative = 0;
    for (std::size_t k = h + 1; k <= h + 3; ++k) {
        const std::string& l = got[k];
        if (l.substr(15, 10) == "  -0.01000") {
            ++negative;
            EXPECT_EQ(l.substr(25, 14), "          --- ");
            // The warning takes the place of the root, which does not exist for a negative
            // eigenvalue; the opening bracket before the vector is missing as well.
            EXPECT_EQ(l.substr(72), "   -> Matrix U non-positive definite!");
        } else {
            EXPECT_EQ(l.substr(25, 14), "          ---(");
        }
    }
    EXPECT_EQ(negative, 1);
    for (const Axis& ax : axes_after(got, h)) EXPECT_EQ(ax.has_rms, ax.value > 0);
    // The equivalent value is still printed, as the trace is positive: (0.03 - 0.01 + 0.01) / 3 =
    // 0.01.
    EXPECT_EQ(got[h + 4], "               Isotropic temperature factor Uequiv(A**2):   0.0100");
}

// An isotropic tensor in an oblique cell is isotropic in the orthonormal frame: with
// B_ij = B cos(angle*_ij), C U* C^T = (B / 8 pi^2) times the identity.
TEST_F(AtomListing, IsotropicTensorInAMonoclinicCell) {
    Cell_Type mono = make_cell(5.5f, 7.0f, 9.0f, 90, 110, 90);
    // With beta = 110 degrees the reciprocal angle is 70, and its cosine is -cos(110) = 0.342. It
    // goes into the 13 term, fifth in the order; with a zero there the tensor would not be
    // isotropic in this cell.
    const float cos_beta_star = static_cast<float>(-std::cos(110.0 * 3.141592653589793 / 180));
    Atom_List_Record list =
        list_of({aniso_atom("Zr1", "b_ij", {{1.0f, 1.0f, 1.0f, 0, cos_beta_star, 0}})});
    Lines got = listing(list, 0, mono);
    std::size_t h = index_of(got, eigen_header);
    ASSERT_LT(h + 5, got.size());
    // The expected eigenvalue for B = 1: 1 / 78.95683 = 0.012665, printed as 0.0127 in the Uequiv
    // line.
    const double u = 1.0 / 78.95683520871486;
    for (const Axis& ax : axes_after(got, h)) EXPECT_NEAR(ax.value, u, 5e-6);
    EXPECT_EQ(got[h + 4], "               Isotropic temperature factor Uequiv(A**2):   0.0127");
    EXPECT_EQ(got[h + 5], "               Isotropic temperature factor Bequiv(A**2):   1.0000");
}

TEST_F(AtomListing, BetaTensorInAnOrthorhombicCell) {
    Cell_Type ortho = make_cell(5, 10, 20, 90, 90, 90);
    // Beta_ii = 2 pi^2 a*_i^2 U_ii for U = (0.01, 0.02, 0.04).
    const double two_pi2 = 19.739208802178716;
    // With right angles a* is 1/a, so the divisors are the squares 25, 100 and 400. The first term
    // is 19.739209 x 0.01 / 25 = 0.007896, and the listing has to lead back to U = 0.01.
    Vec6 beta{{float(two_pi2 * 0.01 / 25), float(two_pi2 * 0.02 / 100), float(two_pi2 * 0.04 / 400),
               0, 0, 0}};
    Lines got = from_line(listing(list_of({aniso_atom("K1", "beta", beta)}), 0, ortho),
                          "Atom       Type", 2);
    ASSERT_GE(got.size(), 7u);
    // Stored as beta, the tensor is converted to the two other conventions, U first and then B.
    EXPECT_EQ(got[1],
              "               U_ij    0.010000    0.020000    0.040000    0.000000    0.000000"
              "    0.000000");
    EXPECT_EQ(got[2],
              "               B_ij    0.789568    1.579137    3.158273    0.000000    0.000000"
              "    0.000000");
    std::vector<Axis> axes = axes_after(got, 3);
    EXPECT_NEAR(axes[0].value, 0.01, 5e-6);
    EXPECT_NEAR(axes[1].value, 0.02, 5e-6);
    EXPECT_NEAR(axes[2].value, 0.04, 5e-6);
    EXPECT_NEAR(axes[2].rms, 0.2, 5e-6);
}

TEST_F(AtomListing, UnknownConventionAndIsotropicAtomsGetNoTensorLines) {
    Cell_Type cubic = make_cell(10, 10, 10, 90, 90, 90);
    Atom_Record odd = aniso_atom("Q1", "none", {{0.01f, 0.01f, 0.01f, 0, 0, 0}});
    Atom_Record iso = aniso_atom("Q2", "u_ij", {{0.01f, 0.01f, 0.01f, 0, 0, 0}});
    // The tensor and its convention are valid here; the thermal type alone keeps this atom out of
    // the table.
    iso.Thermal_Type = "isotr";
    Lines got = from_line(listing(list_of({odd, iso}), 0, cubic), "Atom       Type");
    // Q1 counts as anisotropic and so brings up the header and rule, but with an unknown
    // convention it adds no line.
    EXPECT_EQ(got, (Lines{aniso_header, "    " + std::string(85, '=')}));
    // Without any anisotropic atom the listing ends after the atom table.
    got = listing(list_of({iso}), 0, cubic);
    // Four heading lines, the header, the rule and one atom, with no blank lines or tensor header
    // after them.
    EXPECT_EQ(got.size(), 7u);
}

TEST_F(AtomListing, StandardOutputByDefault) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // The console output goes to a temporary file, so the call below can leave out level, unit and
    // cell and still be checked.
    rt::Set_Console_Streams(nullptr, out);
    Print_Atom_List(Atom_List_Record{});
    // The file is taken off the console before it is closed, so later console output cannot go to
    // a closed stream.
    rt::Set_Console_Streams(nullptr, nullptr);
    // C requires repositioning between writing and reading the same stream, and the text has to be
    // read from its start.
    std::rewind(out);
    char buf[64] = {};
    std::size_t n = std::fread(buf, 1, sizeof buf - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(buf, n), "\n  => No atoms provided!\n\n");
}
