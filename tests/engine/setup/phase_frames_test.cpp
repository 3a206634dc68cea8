// The local Cartesian frames of the density-model atoms: built from the atoms their frame line
// names or from their angle and axis, stored for the structure factors and listed; frame lines
// that define no frame give the unit matrix and the warning.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "engine/setup/phase_report.h"
#include "engine/setup/phase_steps.h"
#include "setup_job.h"

namespace {

using namespace engine;
using namespace setup_test;
using Lines = std::vector<std::string>;

// Sets up one phase with four atoms in an orthogonal 4 x 5 x 6 cell, so that the expected frames
// can be worked out by hand. A test fills the frame flag with a frame line or with an angle and
// axis, calls Set_Up_Local_Frames(1), and then reads the result back twice: the matrix through
// Stored and the text through Listing.
class Local_Frames : public Setup_Job {
  protected:
    void SetUp() override {
        Setup_Job::SetUp();
        Phase_Flags.Nph = 1;
        // The count is set by hand because Atom does not raise it; it has to agree with the four
        // calls below.
        Phase_Flags.Nat(1) = 4;
        quarnel::Setup_Cell_Metrics(quarnel::Vec3{{4.0f, 5.0f, 6.0f}},
                                    quarnel::Vec3{{90.0f, 90.0f, 90.0f}},
                                    Phase_Flags.Phase_Cell(1));
        // O2 lies along x of O1, O3 along y.
        Atom("Ni1", "QUAD", {0.0f, 0.0f, 0.0f}, 1);
        // The cell lengths turn the fractional steps into unit vectors: O1 to O2 is 0.25 * 4 = 1
        // along x, O1 to O3 is 0.2 * 5 = 1 along y.
        Atom("O1", "O", {0.2f, 0.2f, 0.2f}, 0);
        Atom("O2", "O", {0.45f, 0.2f, 0.2f}, 0);
        Atom("O3", "O", {0.2f, 0.4f, 0.2f}, 0);
    }
    // The 1-based row that the next call of Atom fills. A test that runs SetUp again must put it
    // back to 1 first, or the four atoms land in rows 5 to 8 while Nat still counts 4.
    int next_ = 1;
    // The last argument is the density-model number, 0 for the oxygens. It is this number, not the
    // row of the atom, that selects the frame flag, text, angle, axis and matrix.
    void Atom(const char* label, const char* type, quarnel::Vec3 x, int model) {
        auto& aa = Atom_Arrays;
        aa.Atom_Label(next_) = label;
        aa.Atom_Type(next_) = type;
        for (int k = 1; k <= 3; ++k) aa.xl(next_, k) = x(k);
        aa.Density_Model_Number(next_) = model;
        ++next_;
    }
    // Copies the frame of density model m, the third index of the table, into a matrix; m is not
    // an atom row, though for Ni1 both are 1.
    static quarnel::Mat3 Stored(int m) {
        quarnel::Mat3 R{};
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) R(r, c) = Atom_Arrays.Local_Frame_Matrix(r, c, m);
        return R;
    }
};

const std::string Warning =
    "  => WARNING! The given atom information cannot be used for calculating the rotation matrix";

// Orthonormal columns and a determinant of +1.
void Expect_Rotation(const quarnel::Mat3& R) {
    for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b) {
            double dot = 0.0;
            for (int i = 1; i <= 3; ++i) dot += R(i, a) * R(i, b);
            EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-6) << a << b;
        }
    // Expansion along the first row. A mirrored frame also passes the dot products above but gives
    // -1 here, so this is the check that rejects a left-handed set of axes.
    const double det = R(1, 1) * (R(2, 2) * R(3, 3) - R(2, 3) * R(3, 2)) -
                       R(1, 2) * (R(2, 1) * R(3, 3) - R(2, 3) * R(3, 1)) +
                       R(1, 3) * (R(2, 1) * R(3, 2) - R(2, 2) * R(3, 1));
    EXPECT_NEAR(det, 1.0, 1e-6);
}

TEST_F(Local_Frames, AtomsOfTheFrameLineGiveTheAxesAndTheListing) {
    // The flag -1 makes the frame come from the text; 0, in the next test, takes the angle and
    // axis instead.
    Atom_Arrays.Density_Model_Frame_Flag(1) = -1;
    // The first number names the axis laid along the first atom pair, the second the axis that the
    // second pair helps to fix; the number left over, here 2, is the normal of the plane.
    Atom_Arrays.Density_Model_Frame_Text(1) = "3 1 O1 O2 O1 O3";
    Set_Up_Local_Frames(1);
    // Axis 3 along O1->O2 (x), axis 2 normal to the plane of the two vectors (z), axis 1 = y.
    const quarnel::Mat3 R = Stored(1);
    // The local axes are the columns: y, z and x for axes 1, 2 and 3. The order is right-handed
    // because y x z = x.
    const float expected[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_NEAR(R(r, c), expected[r - 1][c - 1], 1e-6);
    Expect_Rotation(R);
    // Rows of R in 3f12.4 (a product with a zero factor may print as -0.0000).
    const Lines listing = Listing();
    ASSERT_EQ(listing.size(), 6u);
    EXPECT_EQ(listing[0], "");
    EXPECT_EQ(listing[1], " => Rotation matrix to local cartesian axis for atom: Ni1     QUAD");
    for (int r = 1; r <= 3; ++r) {
        ASSERT_EQ(listing[1 + r].size(), 36u);
        for (int c = 1; c <= 3; ++c) {
            const std::string field = listing[1 + r].substr(12 * (c - 1), 12);
            // With four decimals in twelve columns the sign of a one-digit number stands in column
            // 5, so cutting at 6 compares the digits alone. The number comparison that follows
            // accepts -0.0 as 0 but still catches a -1.
            EXPECT_EQ(field.substr(6), expected[r - 1][c - 1] ? "1.0000" : "0.0000");
            EXPECT_EQ(std::stof(field), expected[r - 1][c - 1]) << field;
        }
    }
    EXPECT_EQ(listing[5], "");
}

TEST_F(Local_Frames, AngleAndAxisGiveTheRotationByMinusTheAngle) {
    Atom_Arrays.Density_Model_Frame_Flag(1) = 0;
    Atom_Arrays.Density_Model_Angle(1) = 30.0f;
    for (int k = 1; k <= 3; ++k) Atom_Arrays.Density_Model_Axis(k, 1) = k == 3 ? 1.0f : 0.0f;
    Set_Up_Local_Frames(1);
    // A right-handed rotation by -30 degrees about z (c of the orthogonal cell).
    const quarnel::Mat3 R = Stored(1);
    // With c = 0.866 and s = 0.5 the first row is 0.866, 0.5, 0. A rotation by +30 degrees would
    // have -0.5 in the second place, so the sign of s fixes the sense of rotation.
    const double c = std::cos(30.0 * M_PI / 180.0), s = std::sin(30.0 * M_PI / 180.0);
    const double expected[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    for (int r = 1; r <= 3; ++r)
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(R(r, k), expected[r - 1][k - 1], 1e-6);
    Expect_Rotation(R);
}

TEST_F(Local_Frames, LinesThatDefineNoFrameGiveTheUnitMatrixAndTheWarning) {
    // In order: the same axis twice, axis 0 and axis 4 outside 1 to 3, a first vector of zero
    // length (O1 to O1), two parallel vectors, and axis numbers that are not numbers.
    const char* lines[] = {"1 1 O1 O2 O1 O3", "0 2 O1 O2 O1 O3", "1 4 O1 O2 O1 O3",
                           "1 2 O1 O1 O1 O3", "1 2 O1 O2 O1 O2", "x y O1 O2 O1 O3"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Prepare(1);
        // SetUp adds the atoms from next_ onwards, so the reset has to come before it in each
        // pass.
        next_ = 1;
        SetUp();
        Atom_Arrays.Density_Model_Frame_Flag(1) = -1;
        Atom_Arrays.Density_Model_Frame_Text(1) = line;
        Set_Up_Local_Frames(1);
        const quarnel::Mat3 R = Stored(1);
        // Compared exactly, without a tolerance: the fallback is made of plain ones and zeros, not
        // of a computed frame that carries rounding.
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) EXPECT_EQ(R(r, c), r == c ? 1.0f : 0.0f);
        const Lines listing = Listing();
        EXPECT_GE(Find_Block(listing, {"", Warning,
                                       "     The input line is:" + std::string(line) +
                                           " -> The rotation matrix is fixed to be the unit matrix",
                                       ""}),
                  0);
    }
}

TEST_F(Local_Frames, OnlyDensityModelAtomsInUpperCaseGetAFrame) {
    // Neither atom qualifies: Ni1 now has a type that is not taken, and Cu1 has its type in lower
    // case. Both keep a nonzero model number, so the number alone does not bring a frame.
    Atom_Arrays.Atom_Type(1) = "MPOL";
    Atom("Cu1", "mult", {0.5f, 0.5f, 0.5f}, 2);
    Phase_Flags.Nat(1) = 5;
    // A marker value that no rotation matrix can hold; finding it unchanged shows that the slot of
    // model 2 was not written.
    Atom_Arrays.Local_Frame_Matrix(1, 1, 2) = 7.0f;
    Set_Up_Local_Frames(1);
    EXPECT_EQ(Listing(), Lines{});
    EXPECT_EQ(Atom_Arrays.Local_Frame_Matrix(1, 1, 2), 7.0f);
}

TEST(Build_Local_Frame, RightHandedFrameAndItsTwoFailures) {
    // The vectors are both input and output. Here a shrinks from length 2 to 1, b loses its part
    // along a, (1, 3, 0) becoming (0, 1, 0), and c receives a x b = z.
    quarnel::Vec3 a{{2.0f, 0.0f, 0.0f}}, b{{1.0f, 3.0f, 0.0f}}, c{};
    // Starts at a value that is neither result, so the 0 below must come from the call.
    int error = -1;
    engine::Build_Local_Frame(a, b, c, error);
    EXPECT_EQ(error, 0);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(a(i), i == 1 ? 1.0f : 0.0f, 1e-6);
        EXPECT_NEAR(b(i), i == 2 ? 1.0f : 0.0f, 1e-6);
        EXPECT_NEAR(c(i), i == 3 ? 1.0f : 0.0f, 1e-6);
    }
    // Parallel vectors: the first normalised, error 1.
    a = {{0.0f, 0.0f, 3.0f}};
    b = {{0.0f, 0.0f, 1.0f}};
    engine::Build_Local_Frame(a, b, c, error);
    EXPECT_EQ(error, 1);
    EXPECT_NEAR(a(3), 1.0f, 1e-6);
    // A zero first vector changes nothing.
    a = {};
    // b and c get recognisable values because the call must leave them as they are when a has no
    // direction.
    b = {{1.0f, 2.0f, 3.0f}};
    c = {{4.0f, 5.0f, 6.0f}};
    engine::Build_Local_Frame(a, b, c, error);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(b(2), 2.0f);
    EXPECT_EQ(c(3), 6.0f);
}

}  // namespace
