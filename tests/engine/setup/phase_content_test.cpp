// The content of the unit cell (ATZ kept or replaced, a phase without atoms, a cell without
// volume) and the site-symmetry report of atoms on a general and a special position against
// the library's orbits and stabilisers.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "engine/setup/phase_report.h"
#include "engine/setup/phase_steps.h"
#include "setup_job.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_orbits.h"

namespace {

using namespace engine;
using namespace setup_test;
using Lines = std::vector<std::string>;

// Checks three setup steps against values worked out independently of them: the content of the
// cell (ATZ and density), the site-symmetry report written to unit 3, and the conversion of limits
// on cell parameters into limits on reciprocal metric terms. Each has its own fixture on top of
// Setup_Job, which fills global tables before the step is called. Report_Cell_Content and
// Convert_Cell_Limits write back into those tables, so the tests read both the text and the
// changed values.
class Cell_Content : public Setup_Job {
  protected:
    void SetUp() override {
        Setup_Job::SetUp();
        Silicon_Job();
    }
};

TEST_F(Cell_Content, GivenAtzIsKeptFromTwoOnOutsideSequentialMode) {
    // 8 x 28.0855 = 224.684, which the listing rounds to 224.68.
    const double computed = 8.0 * 28.0855;  // Occ_Norm 1: ATZ is the mass of the content
    // A given 1.5 is replaced, 250 is kept, and the same 250 is replaced once Sequential_Mode is
    // 1.
    const struct {
        float given;
        int sequential;
        bool kept;
    } cases[] = {{1.5f, 0, false}, {250.0f, 0, true}, {250.0f, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given + c.sequential);
        Prepare(1);
        Silicon_Job();
        // Set after Silicon_Job, so that the case's own ATZ is the one in place when the report
        // runs.
        Phase_Flags.ATZ(1) = c.given;
        Sequential_Mode = c.sequential;
        Report_Cell_Content(1);
        const Lines listing = Listing();
        if (c.kept) {
            // When the given value is kept, the listing still shows the computed one beside it.
            EXPECT_FLOAT_EQ(Phase_Flags.ATZ(1), c.given);
            EXPECT_GE(Find_Line(listing,
                                " => The given value of ATZ is        250.00 the program "
                                "has calculated:         224.68"),
                      0);
        } else {
            EXPECT_NEAR(Phase_Flags.ATZ(1), computed, 0.01);
            EXPECT_GE(Find_Line(listing, " => The suggested value of ATZ is    224.68"), 0);
        }
    }
    // The last case leaves this global at 1. The checks in the loop are EXPECTs, which do not
    // return from the test, so the reset is reached even when one fails.
    Sequential_Mode = 0;
}

TEST_F(Cell_Content, NoAtomsOrNoCellVolumeWriteNoDensity) {
    // The atoms of the silicon job stay in place; the volume alone is removed, so the density has
    // nothing to divide by.
    Phase_Flags.Phase_Cell(1).Volume = 0.0f;
    Report_Cell_Content(1);
    EXPECT_EQ(Find_Line(Listing(),
                        " => The density (volumic mass) of the compound is:    2.329 "
                        "g/cm3"),
              -1);
    EXPECT_NE(Messages().back().find("no cell volume: no density for phase:"), std::string::npos);
    Prepare(1);
    Silicon_Job();
    // Without atoms the step writes nothing at all, hence the comparison with an empty listing.
    Phase_Flags.Nat(1) = 0;
    Report_Cell_Content(1);
    EXPECT_EQ(Listing(), Lines{});
}

// Two atoms in P -1: Fe1 on a general position, and O, whose coordinates are not set here and
// which is listed at the origin, on the inversion centre.
class Site_Symmetry : public Setup_Job {
  protected:
    void SetUp() override {
        Setup_Job::SetUp();
        // The report goes to this unit rather than to the main listing, so the unit must be open
        // before List_Initial_Atoms runs. The test reads the file back by its name.
        rt::Open_Unit(3, "job.sym", {rt::File_Status::Replace, rt::File_Action::Write});
        Run_Controls.Sym = 1;
        Phase_Flags.Nph = 1;
        Phase_Flags.Nat(1) = 2;
        quarnel::Set_SpaceGroup("P -1", Phase_Flags.Phase_SpaceGroup(1));
        Atom_Arrays.Atom_Label(1) = "Fe1";
        Atom_Arrays.Atom_Type(1) = "FE";
        const float x[3] = {0.1f, 1.2f, 0.3f};  // y outside the cell: listed as given
        for (int k = 1; k <= 3; ++k) Atom_Arrays.xl(1, k) = x[k - 1];
        Atom_Arrays.Atom_Label(2) = "O";
        Atom_Arrays.Atom_Type(2) = "O";
    }
};

TEST_F(Site_Symmetry, GeneralAndSpecialPositionsAgreeWithTheLibrary) {
    // Turns on the automatic constraints, whose codes line is checked for the special position
    // below.
    Run_Controls.Aut_Flag = true;
    Atom_Arrays.xl_Code(2, 1) = 0.0f;
    List_Initial_Atoms(1);
    const Lines sym = Lines_Of(3, "job.sym");
    const auto& spg = Phase_Flags.Phase_SpaceGroup(1);
    // The library's orbits: two points for the general position, the origin alone.
    int n = 0;
    quarnel::Array<quarnel::Vec3, 1> orbit(3);
    quarnel::Array<int, 1> ops(3);
    // The library gets y = 0.2, while the atom holds 1.2: the heading of the report shows the
    // given 1.2, but the orbit rows show coordinates brought into the cell. The inverse image is
    // likewise (0.9, 0.8, 0.7).
    quarnel::Generate_Orbit(quarnel::Vec3{{0.1f, 0.2f, 0.3f}}, spg, n, orbit, &ops);
    ASSERT_EQ(n, 2);
    int m = 0;
    quarnel::Array<int, 1> stab(3);
    quarnel::Array<quarnel::Vec3, 1> latt(3);
    quarnel::Find_Site_Stabilizer(quarnel::Vec3{{0.0f, 0.0f, 0.0f}}, spg, m, stab, latt);
    // The identity and the inversion both leave the origin in place. The report's operator list
    // nevertheless starts at operator 2.
    ASSERT_EQ(m, 2);
    const auto text = [&](int g) { return std::string(quarnel::Trimmed(spg.Operator_Texts(g))); };
    // Builds an orbit row as the report lays it out. The label part is padded to 19 columns, so
    // Fe1 (17 characters) and O (15 characters) put their coordinates in the same place.
    const auto orbit_line = [&](const std::string& label, int k, const char* xyz, int g) {
        std::string line = "         " + label + "(" + rt::Format_Text("(i3)", k) + ")";
        line.resize(19, ' ');
        return line + xyz + "    " + text(g);
    };
    EXPECT_GE(Find_Block(sym, {"",
                               "  -> Information on Atom: Fe1    at position:    0.10000   1.20000 "
                               "  0.30000  Multiplicity:   2",
                               "     The above atom is in a general position (no constraints in "
                               "atom positions)",
                               "", "     --> Complete orbit of the atom: Fe1   ", "",
                               orbit_line("Fe1", 1, "  0.10000  0.20000  0.30000", ops(1)),
                               orbit_line("Fe1", 2, "  0.90000  0.80000  0.70000", ops(2))}),
              0);
    const int origin = Find_Line(sym,
                                 "  -> Information on Atom: O      at position:    0.00000   "
                                 "0.00000   0.00000  Multiplicity:   1");
    ASSERT_GE(origin, 0);
    // The checks below index up to origin + 8.
    ASSERT_GE(sym.size(), origin + 9u);
    EXPECT_EQ(sym[origin + 1],
              "     List of symmetry operators and symmetry elements of the site point group:");
    EXPECT_EQ(sym[origin + 2].substr(0, 19), "     Operator  2:  ");
    EXPECT_EQ(sym[origin + 2].substr(19, 8), "-x,-y,-z");
    const std::string codes = "     Codes for atom coordinates  (Automatic Constraints):";
    // Compares the start of the line alone; the codes that follow it are left unchecked.
    EXPECT_EQ(sym[origin + 3].substr(0, codes.size()), codes);
    // The special position has a single orbit point, produced by operator 1.
    EXPECT_EQ(sym[origin + 8], orbit_line("O", 1, "  0.00000  0.00000  0.00000", 1));
}

}  // namespace

namespace {

class Cell_Limits : public Setup_Job {
  protected:
    // Phase 1 of pattern 1 with the cell a, b, c, 90, 90, gamma and limit record 1 on
    // parameter `number`, carried by cell slot `slot`.
    static void Limit(int slot, int number, float low, float high, float gamma = 90.0f) {
        const float cell[6] = {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, gamma};
        Pattern_Block.Pattern_Flags(1) = 1;
        Phase_Flags.Nph = 1;
        for (int k = 1; k <= 6; ++k) Pattern_Block.Saved_Cell(1, k, 1) = cell[k - 1];
        // This entry ties a cell slot to a parameter number. The limit record names the number,
        // not the slot, so the conversion has to find the slot through this table.
        Phase_Pattern_Params.Phase_Param_Numbers(1, slot, 1) = number;
        Run_Controls.Nre = 1;
        Parameter_Arrays.ILI(1) = number;
        // The limits are indexed by parameter number, not by limit record.
        Parameter_Arrays.VLIM1(number) = low;
        Parameter_Arrays.VLIM2(number) = high;
    }
};

TEST_F(Cell_Limits, LengthLimitsBecomeReciprocalTermsInTheirOrder) {
    Limit(6, 1, 5.0f, 5.2f);
    ASSERT_TRUE(Convert_Cell_Limits());
    // The reciprocal reverses the order: the upper length 5.2 gives the lower limit 0.03698, and
    // 5.0 gives the upper limit 0.04.
    EXPECT_NEAR(Parameter_Arrays.VLIM1(1), 1.0 / (5.2 * 5.2), 1e-7);
    EXPECT_NEAR(Parameter_Arrays.VLIM2(1), 1.0 / (5.0 * 5.0), 1e-7);
    // The limits are overwritten in place, so the original lengths survive in this table. It holds
    // low and high pairs: entry 3 is the low end of b, which has no limit and takes its cell value
    // 6.0.
    EXPECT_FLOAT_EQ(Phase_Flags.Cell_Limit_Table(1, 1), 5.0f);
    EXPECT_FLOAT_EQ(Phase_Flags.Cell_Limit_Table(1, 2), 5.2f);
    EXPECT_FLOAT_EQ(Phase_Flags.Cell_Limit_Table(1, 3), 6.0f);
}

TEST_F(Cell_Limits, AngleLimitOfSlotElevenIsTwiceTheReciprocalTermOneTwo) {
    // Slots 9, 10, 11 hold 2 G*23, 2 G*13, 2 G*12 (the working metric of the profile takes them
    // as the elements (2,3), (1,3), (1,2)); with alpha = beta = 90 degrees,
    // G*12 = -cos(gamma) / (a b sin^2(gamma)).
    Limit(11, 4, 100.0f, 110.0f, 105.0f);
    ASSERT_TRUE(Convert_Cell_Limits());
    // Evaluates the term for a = 5 and b = 6. An angle of 100 degrees gives about 0.01194 and 110
    // gives about 0.02582, so here, unlike for lengths, the low limit stays the low one.
    const auto term = [](double gamma) {
        const double g = gamma * 3.141592653589793 / 180.0;
        return 2.0 * -std::cos(g) / (5.0 * 6.0 * std::sin(g) * std::sin(g));
    };
    EXPECT_NEAR(Parameter_Arrays.VLIM1(4), term(100.0), 1e-6);
    EXPECT_NEAR(Parameter_Arrays.VLIM2(4), term(110.0), 1e-6);
    // A limit on a parameter that no cell slot carries converts nothing.
    Prepare(1);
    Limit(6, 1, 5.0f, 5.2f);
    // The limit record still names parameter 1, but slot 6 now carries number 2, so no slot
    // matches.
    Phase_Pattern_Params.Phase_Param_Numbers(1, 6, 1) = 2;
    EXPECT_FALSE(Convert_Cell_Limits());
    // The limit is still the length 5.0, so a call that returns false has left it unconverted.
    EXPECT_FLOAT_EQ(Parameter_Arrays.VLIM1(1), 5.0f);
}

// A hexagonal cell ties b and gamma to a's number (gamma's metric term 2 G*12 equals G*11): the
// limits of a are lengths, G*11 = 4 / (3 a^2), and gamma stays at 120 degrees.
TEST_F(Cell_Limits, HexagonalGammaSharingTheNumberOfAIsNoAngleLimit) {
    Limit(6, 1, 9.3f, 9.4f, 120.0f);
    // Slots 6, 7 and 11 now share number 1. The limits must be read as lengths of a, even though
    // the angle slot carries the same number.
    for (int slot : {7, 11}) Phase_Pattern_Params.Phase_Param_Numbers(1, slot, 1) = 1;
    // Replaces the unequal a and b that Limit stored, so that the cell is truly hexagonal.
    for (int k : {1, 2}) Pattern_Block.Saved_Cell(1, k, 1) = 9.37f;
    ASSERT_TRUE(Convert_Cell_Limits());
    // 4 / (3 x 9.4 x 9.4) = 0.01509 becomes the low limit, and 9.3 gives the high one, 0.01542.
    EXPECT_NEAR(Parameter_Arrays.VLIM1(1), 4.0 / (3.0 * 9.4 * 9.4), 1e-7);
    EXPECT_NEAR(Parameter_Arrays.VLIM2(1), 4.0 / (3.0 * 9.3 * 9.3), 1e-7);
    // Low and high pairs for a, b, c and the three angles. The limits of a also apply to b through
    // the shared number, while c and the angles have equal ends, their cell values.
    const float table[12] = {9.3f,  9.4f,  9.3f,  9.4f,  7.0f,   7.0f,
                             90.0f, 90.0f, 90.0f, 90.0f, 120.0f, 120.0f};
    for (int k = 1; k <= 12; ++k)
        EXPECT_FLOAT_EQ(Phase_Flags.Cell_Limit_Table(1, k), table[k - 1]) << k;
    EXPECT_TRUE(Phase_Flags.Cell_Limit_Stored(1));
}

}  // namespace
