// The Atomistics and Chemical Information menus: site multiplicities against cctbx's site
// symmetry, loading and showing a structure with its charges, the dipole of NaCl (zero) and of
// a polar structure of our own (numpy by hand), and element lookups.
#include <gtest/gtest.h>

#include <string>

#include "calcora_test_support.h"

namespace {

using namespace calcora_test;

// TEST_DATA_DIR comes from the build. It is turned into a std::string first because two character
// pointers cannot be joined with +.
std::string Data(const char* name) {
    return std::string(TEST_DATA_DIR) + "/" + name;
}

// The expected occupancy is the site multiplicity divided by that of the general position: 1/48 =
// 0.0208, 8/192 = 0.0417, 2/4 = 0.5000, 2/24 = 0.0833 and 4/16 = 0.2500. A case therefore checks
// both numbers of the group at once.
TEST(Calcora_Atomistics, MultiplicityAndOccupancyOfPositions) {
    // Multiplicities of special positions (International Tables, cctbx site symmetry):
    // Pm-3m 0,0,0 -> 1 of 48; Fd-3m:2 1/8,1/8,1/8 -> 8 of 192; P21/c 0,0,0 -> 2 of 4;
    // P63/mmc 1/3,2/3,1/4 -> 2 of 24; I41/a:2 0,1/4,1/8 -> 4 of 16.
    struct Case {
        // Typed as it stands, so either a space group number ("221") or a symbol will do.
        const char* group;
        const char* position;
        const char* line;
    } cases[] = {
        {"221", "0 0 0",
         " Multiplicity:    1     Occupancy(SHELX/Marlinde) proportional to:  0.0208"},
        {"F d -3 m", "0.125 0.125 0.125",
         " Multiplicity:    8     Occupancy(SHELX/Marlinde) proportional to:  0.0417"},
        {"P 21/c", "0 0 0",
         " Multiplicity:    2     Occupancy(SHELX/Marlinde) proportional to:  0.5000"},
        {"P 63/m m c", "0.333333 0.666667 0.25",
         " Multiplicity:    2     Occupancy(SHELX/Marlinde) proportional to:  0.0833"},
        {"I 41/a", "0 0.25 0.125",
         " Multiplicity:    4     Occupancy(SHELX/Marlinde) proportional to:  0.2500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // The position is first answered with two numbers only, then in full. The empty lines
        // after it answer the pause and leave the option, and the two zeros close the menu and the
        // program.
        const std::string out = Run_Calcora(std::string("3\n1\n") + c.group + "\n0.1 0.2\n" +
                                            c.position + "\n\n\n\n0\n0\n\n");
        // The newline on both sides makes this a match of a whole line, so a change in the column
        // widths fails too.
        EXPECT_NE(out.find(std::string("\n") + c.line + "\n"), std::string::npos) << out;
        // Two numbers ask again silently.
        EXPECT_EQ(Split_At(out, " Position: ").size(), 4u);
    }
}

TEST(Calcora_Atomistics, LoadShowAndChargeTotals) {
    console_test::Scratch_Directory dir;
    console_test::Write_File("polar.qkf", console_test::Read_File(Data("polar.qkf")));
    // This file is there so that the refusal of the upper-case name below comes from the name
    // itself and not from a missing file.
    console_test::Write_File("POLAR.QKF", "x");
    // Option 3 is tried before anything is loaded, then option 2 gets a refused name, a missing
    // file and a good one in turn, with an empty line for each pause. The last 3 shows the
    // structure, which must have survived the way back through the menu.
    const std::string out =
        Run_Calcora("3\n3\n\n2\nPOLAR.QKF\n\nnone.qkf\n\npolar.qkf\n\n3\n\n\n\n0\n0\n\n");
    EXPECT_NE(out.find(" => A CIF or QKF file must read before using this option! "),
              std::string::npos);
    EXPECT_NE(out.find(" => Illegal File name: POLAR.QKF\n"), std::string::npos);
    EXPECT_NE(out.find(" => File: none.qkf  does not exist!\n"), std::string::npos);
    EXPECT_NE(out.find(" => File: polar.qkf successfully read!\n"), std::string::npos);
    // The two totals cancel, so the cell is neutral.
    EXPECT_NE(out.find(" => Total positive charge per unit cell:   6.0000\n"), std::string::npos);
    EXPECT_NE(out.find(" => Total negative charge per unit cell:  -6.0000\n"), std::string::npos);
    EXPECT_NE(out.find("Hermann-Mauguin Symbol: P 4 m m"), std::string::npos);

    // The geometry menu takes the structure's cell when none was entered.
    const std::string geo = Run_Calcora("3\n2\npolar.qkf\n\n0\n5\n1\n2\n\n\n0\n0\n\n");
    EXPECT_NE(geo.find("x // a; y is in the ab-plane"), std::string::npos);
    EXPECT_EQ(geo.find(" -> You have to provide first the cell parameters!"), std::string::npos);
}

TEST(Calcora_Atomistics, DipoleOfRockSaltIsZeroAndOfThePolarCellEqualsNumpy) {
    console_test::Scratch_Directory dir;
    console_test::Write_File("nacl.qkf", console_test::Read_File(Data("nacl.qkf")));
    console_test::Write_File("polar.qkf", console_test::Read_File(Data("polar.qkf")));
    std::string out = Run_Calcora("3\n2\nnacl.qkf\n\n4\n\n0\n0\n\n");
    EXPECT_NE(out.find(" => Distance between  Q+  and  Q- (Angstrom):       0.0000\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" => Ionic Dipolar Moment (electron.Angstrom):       0.0000\n"),
              std::string::npos);
    // A zero dipole has no direction, so no angle line may appear.
    EXPECT_EQ(out.find("Angle of Polarisation"), std::string::npos);
    // In F m -3 m Na has 4 orbit positions: the origin (three zeros, 7 corner copies) and three
    // face centres (one zero, one copy each): 4 + 7 + 3 = 14.
    EXPECT_NE(out.find(" => Atom:  Na1,  Charge:     1.00     Modified Multiplicity: 14\n"),
              std::string::npos);

    // Option 4 is run twice in one session; the comparison of the two runs further down needs
    // both.
    out = Run_Calcora("3\n2\npolar.qkf\n\n4\n\n4\n\n0\n0\n\n");
    // The blank at the start of the key belongs to it, and at() throws if the entry is absent.
    // Entries 6, 7 and 11 are the charge distance, the moment and the polarisation.
    const std::vector<double> want = Load_Reference().geometry.at(" DIPOLE");
    // Captures out by reference, so it reads the session assigned last. std::stod skips the blanks
    // before the number and stops at the first character after it; a field without a number throws
    // and fails the test.
    auto value = [&out](const std::string& marker) {
        const std::string line = Line_With(out, marker);
        return std::stod(line.substr(line.find(marker) + marker.size()));
    };
    EXPECT_NEAR(value(" => Distance between  Q+  and  Q- (Angstrom): "), want[6], 1e-4);
    EXPECT_NEAR(value(" => Ionic Dipolar Moment (electron.Angstrom): "), want[7], 1e-4);
    EXPECT_NEAR(value(" => Ionic Polarisation (Coulomb/m^2)  : "), want[11], 1e-4);
    // In P 4 m m the fourfold axis runs along c and leaves no other polar direction, hence 0
    // degrees to c and 90 to a.
    EXPECT_NEAR(value(" => Angle of Polarisation vector with c-axis: "), 0.0, 1e-3);
    EXPECT_NEAR(value(" => Angle of Polarisation vector with a-axis: "), 90.0, 1e-3);
    // By the counting used for Na1, 8 is one orbit position at a cell corner and its 7 copies: 1 +
    // 7.
    EXPECT_NE(out.find(" => Atom:  Ba1,  Charge:     2.00     Modified Multiplicity:  8\n"),
              std::string::npos);
    // Twice on the same structure, the same output.
    const auto runs = Split_At(out, " Calculating the ionic polarisation");
    // An ASSERT, because runs[2] is read next and would not exist if the second calculation had
    // not started.
    ASSERT_EQ(runs.size(), 3u);
    // Each run is cut at the next menu title, since what follows differs: another calculation
    // after the first run, the exit after the second.
    EXPECT_EQ(runs[1].substr(0, runs[1].find("Atomistic Calculations")),
              runs[2].substr(0, runs[2].find("Atomistic Calculations")));
    // Without charges the calculation is refused.
    console_test::Write_File("plain.qkf", "CELL 4 4 4 90 90 90\nSPGR P 1\nATOM X1 C 0 0 0\n");
    // The atom line of plain.qkf stops after its coordinates, so the file loads but carries no
    // charge.
    out = Run_Calcora("3\n2\nplain.qkf\n\n4\n\n0\n0\n\n");
    EXPECT_NE(out.find(" => Calculation of P impossible. No charges have been provided! "),
              std::string::npos);
}

TEST(Calcora_Chemistry, ElementsBySymbolAndByNumber) {
    const std::string out = Run_Calcora("4\n1\nFe\n\n26\n\n0\n\n109\n\nXx\n\nH\n\n\n0\n0\n\n");
    const auto passes =
        Split_At(out, " => Enter chemical symbol or atomic number of the Element: ");
    // Seven prompts: six answers and the empty one that leaves the option. passes[i] is thus the
    // reply to answer number i, with passes[0] holding what comes before the first prompt.
    ASSERT_EQ(passes.size(), 8u);
    EXPECT_NE(passes[1].find("\n                 Name: Iron        \n"), std::string::npos);
    // The symbol is typed as Fe and shown in capitals.
    EXPECT_NE(passes[1].find("\n               Symbol: FE\n"), std::string::npos);
    EXPECT_NE(passes[1].find("\n        Atomic Number:  26\n"), std::string::npos);
    EXPECT_NE(passes[1].find("\n        Atomic Weight:  55.8470\n"), std::string::npos);
    EXPECT_NE(passes[1].find("\n      Covalent Radius:    1.170\n"), std::string::npos);
    EXPECT_NE(passes[1].find("\n     Oxidation States:   2  3              \n"), std::string::npos);
    // The lookup by number prints the same values in another layout than the lookup by symbol:
    // 55.84700 against 55.8470, and a narrower radius field. Both layouts are fixed here.
    EXPECT_NE(passes[2].find("\n        Atomic Weight:   55.84700\n"), std::string::npos);
    EXPECT_NE(passes[2].find("\n      Covalent Radius:  1.170\n"), std::string::npos);
    // 0, 109 and Xx find nothing: only the pause.
    for (int i : {3, 4, 5}) {
        // rfind with position 0 can match only at the start, so this says that the reply begins
        // with the pause and nothing is printed before it.
        EXPECT_EQ(passes[i].rfind(" \n => Press <enter> to continue ...", 0), 0u) << passes[i];
        EXPECT_EQ(passes[i].find("Name:"), std::string::npos);
    }
    // The symbol field is two characters wide, so H is followed by a blank.
    EXPECT_NE(passes[6].find("Symbol: H \n"), std::string::npos);
}

}  // namespace
