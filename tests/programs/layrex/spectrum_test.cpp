// Powder spectra of perfect and faulted close-packed stackings against cctbx's powder
// reflections of fcc and hcp copper (make_reference.py), the symmetry of the integration wedge,
// the quadrature rule and the instrumental broadening.
#include "layrex_test_support.h"
#include "stacking_broadening.h"

namespace layrex_test {
namespace {

// The single layer type always follows itself with the same stacking vector, so the shift repeats
// in one direction and gives cubic stacking. Such a crystal has no disorder, and the integration
// must notice this and set Sharp_Spots.
TEST(Powder_Spectrum, One_Layer_Type_Stacked_Without_Faults_Is_FCC) {
    console_test::Console_Capture console;
    Close_Packed_Model(1, Radiation_X_Ray, 6);
    Stacking_Core_Data.Transition_Probability(1, 1) = 1.0;
    Set_Powder_Range(30.0, 122.0, Step);
    ASSERT_TRUE(Prepare_Model());
    ASSERT_TRUE(GETSPC(AGLQ16));
    EXPECT_TRUE(Sharp_Spots);
    Expect_Reference_Pattern("fcc");
}

TEST(Powder_Spectrum, Two_Alternating_Types_Are_HCP) {
    console_test::Console_Capture console;
    // The first argument sets the disorder: 0.0 gives strict alternation here, while the random
    // stacking tests pass 0.5.
    Shift_Direction_Model(0.0, Radiation_X_Ray, 10);
    Set_Powder_Range(30.0, 122.0, Step);
    ASSERT_TRUE(Prepare_Model());
    // The pair factor 0.999 gives every peak Lorentzian tails; the weak 10.3 peak sits on the
    // tail of the strong 11.2 peak, so the tails are shortened to compare areas within 1 %.
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) Pair_Factors(j, i) = 0.9999;
    // The factors are changed after the set-up and before this call, so the integration uses the
    // new ones. Their distance from 1 falls from 0.001 to 0.0001, which makes the tails about ten
    // times narrower.
    ASSERT_TRUE(GETSPC(AGLQ16));
    Expect_Reference_Pattern("hcp");
}

// Integrates the same model twice, first over the wedge of the group found from the intensities
// and then over that of the lowest symmetry. Equal spectra show that the wedge and its
// multiplicity belong together. The set-up steps are called one by one because the group search
// has to come between the scaling of the positions and OPTIMZ.
TEST(Powder_Spectrum, Random_Stacking_Is_The_Same_Under_Minus_One_And_Its_Found_Group) {
    console_test::Console_Capture console;
    Shift_Direction_Model(0.5, Radiation_Neutron, Symmetry_Unknown);
    Set_Powder_Range(20.0, 70.0, Step);
    // The second call runs only if the scattering data were loaded.
    ASSERT_TRUE(Load_Scattering_Data() && GET_G());
    Set_Reciprocal_Metric();
    Init_Pair_Factors();
    Scale_Atom_Positions();
    bool ok = true;
    auto& M = Stacking_Core_Data;
    M.Symmetry_Code = GET_SYM(ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(M.Symmetry_Code, 10);
    EXPECT_EQ(M.Point_Group_Symbol, "6/MMM       ");
    OPTIMZ("test", ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(GETSPC(AGLQ16));
    // The first spectrum is copied because the second integration writes into the same array. The
    // copy counts from 0 and Powder_Spectrum from 1, hence i - 1 in the comparison.
    std::vector<double> symmetric(Powder_Spectrum.begin(),
                                  Powder_Spectrum.begin() + M.Pattern_Point_Count);
    M.Symmetry_Code = 1;
    // A changed symmetry code takes effect only after OPTIMZ has worked out the wedge again.
    OPTIMZ("test", ok);
    ASSERT_TRUE(GETSPC(AGLQ16));
    double top = 0.0;
    for (double v : symmetric) top = std::max(top, v);
    ASSERT_GT(top, 0.0);
    // The margin is 0.1 percent of the point, but never less than a millionth of the highest one.
    // With a top of 1000, a point of 500 may differ by 0.5 and a point of 0.2 by 0.001.
    for (int i = 1; i <= M.Pattern_Point_Count; ++i)
        ASSERT_NEAR(Powder_Spectrum(i), symmetric[i - 1],
                    1e-3 * std::max(symmetric[i - 1], 1e-3 * top))
            << i;
}

// CHK_SYM needs the scattering data, metric, pair factors and scaled positions, so these are
// prepared first. It is called once with a group that fits and once with one that does not.
TEST(Powder_Spectrum, Named_Group_Is_Tested_Before_The_Set_Up) {
    console_test::Console_Capture console;
    Shift_Direction_Model(0.5, Radiation_Neutron, 10);
    ASSERT_TRUE(Load_Scattering_Data());
    Set_Reciprocal_Metric();
    Init_Pair_Factors();
    Scale_Atom_Positions();
    bool ok = true;
    CHK_SYM(ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Trial_Count, 25);
    const auto lines = console.lines();
    EXPECT_EQ(lines[lines.size() - 2],
              " => The diffraction data fits the point group symmetry '6/MMM'");

    // A cell that contradicts the group: the group is found from the intensities.
    Stacking_Core_Data.Symmetry_Code = 7;
    Stacking_Core_Data.Point_Group_Symbol = "4/M         ";
    // A wrong group is not an error: ok stays true, and the code is replaced by the one found.
    CHK_SYM(ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Stacking_Core_Data.Symmetry_Code, 10);
    const auto more = console.lines();
    EXPECT_NE(
        std::find(more.begin(), more.end(), "  is inconsistent with point group symmetry '4/M'"),
        more.end());
    EXPECT_NE(
        std::find(more.begin(), more.end(), " Diffraction point symmetry is found to be '6/MMM'"),
        more.end());
}

// The reference rows hold all 16 abscissas in rising order and their weights. The program keeps
// only the positive half, so entry i is compared with column 8 + i, and its negative with column 7
// - i: entry 0 belongs to columns 8 and 7.
TEST(Quadrature, Sixteen_Point_Rule_Is_Numpys_Leggauss) {
    const auto rows = Reference_Block("leggauss", 2);
    ASSERT_EQ(rows.size(), 2u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(GL16_Abscissas[i], rows[0][8 + i], 1e-15);
        EXPECT_NEAR(-GL16_Abscissas[i], rows[0][7 - i], 1e-15);
        EXPECT_NEAR(GL16_Weights[i], rows[1][8 + i], 1e-15);
    }
}

// A zero z component means the layer does not advance along the stacking direction. The set-up
// still accepts it, and the refusal comes only during integration, with the pair named in the last
// line.
TEST(Powder_Spectrum, Non_Physical_Stacking_Vector_Is_Refused) {
    console_test::Console_Capture console;
    Close_Packed_Model(1, Radiation_X_Ray, 1);
    Stacking_Core_Data.Transition_Probability(1, 1) = 1.0;
    Stacking_Core_Data.Stacking_Vector(3, 1, 1) = 0.0;
    Set_Powder_Range(30.0, 40.0, Step);
    ASSERT_TRUE(Prepare_Model());
    EXPECT_FALSE(GETSPC(AGLQ16));
    const auto lines = console.lines();
    EXPECT_EQ(lines[lines.size() - 2], " L_STEP: Non-physical z-component of stacking vector.");
    EXPECT_EQ(lines.back(), " Rz( 1, 1) = 0.0");
}

// Most cases start by filling the model again, because changes to the global model would otherwise
// carry over into the next case.
TEST(Set_Up, Bad_Models_Give_Messages_And_False) {
    console_test::Console_Capture console;
    // An atom type the data file does not offer.
    Close_Packed_Model(1, Radiation_X_Ray, 1);
    // The message shows the name as it is looked up, in upper case and padded to four characters.
    Stacking_Core_Data.Atom_Name(1, 1) = "Qx";
    EXPECT_FALSE(Load_Scattering_Data());
    auto lines = console.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        " => ERROR: Data for atom 'QX  ' NOT FOUND IN FILE '" + Sfc_Path() + "'"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), " Legal atom types are: "), lines.end());

    // An uncertainty factor C12 too large for C11 and C22.
    Close_Packed_Model(1, Radiation_X_Ray, 1);
    Stacking_Core_Data.Transition_Probability(1, 1) = 1.0;
    Stacking_Core_Data.Uncertainty_Factors(1, 1, 1) = 0.01;
    Stacking_Core_Data.Uncertainty_Factors(2, 1, 1) = 0.01;
    // Indices 1, 2 and 4 hold C11, C22 and C12. The square of C12 is 0.0004 and the product of C11
    // and C22 only 0.0001, so the factors cannot describe a real spread of positions.
    Stacking_Core_Data.Uncertainty_Factors(4, 1, 1) = 0.02;
    EXPECT_FALSE(Prepare_Model());
    lines = console.lines();
    EXPECT_EQ(lines[lines.size() - 3], " ERROR: Non-physical interlayer uncertainty factor C12");

    // A forbidden pair in an explicit sequence ends the set-up with its message.
    Close_Packed_Model(2, Radiation_X_Ray, 1);
    auto& M = Stacking_Core_Data;
    M.Transition_Probability(1, 1) = 0.0, M.Transition_Probability(2, 1) = 1.0;
    M.Recursive_Stacking = false;
    M.Explicit_Stacking = true;
    M.l_cnt = 3;
    // Layer 1 may only be followed by layer 2, so the sequence 1, 1, 2 already fails at its first
    // pair.
    M.Layer_Sequence(1) = 1, M.Layer_Sequence(2) = 1, M.Layer_Sequence(3) = 2;
    EXPECT_FALSE(Prepare_Model());
    EXPECT_EQ(console.lines().back(), " ERROR: Layer  1 cannot stack after layer  1");

    // An explicit sequence with a position not drawn, and a finite crystal without layers.
    M.Layer_Sequence(2) = 0;
    // The model is the one from the case before, with the sequence now 1, 0, 2. Zero marks a
    // position without a layer type.
    EXPECT_FALSE(Prepare_Model());
    EXPECT_EQ(console.lines().back(),
              " ERROR: Position    2 of the layer sequence holds no layer type.");
    Close_Packed_Model(1, Radiation_X_Ray, 1);
    Stacking_Core_Data.Infinite_Stacking = false;
    Stacking_Core_Data.l_cnt = 0;
    EXPECT_FALSE(Prepare_Model());

    // A finite crystal beyond 1022 layers.
    Close_Packed_Model(1, Radiation_X_Ray, 1);
    Stacking_Core_Data.Infinite_Stacking = false;
    // This is the first count that is refused: 1023 + 1 = 1024 needs an eleventh binary digit,
    // while 1022 layers still fit into ten.
    Stacking_Core_Data.l_cnt = 1023;
    EXPECT_FALSE(Prepare_Model());
    EXPECT_EQ(console.lines().back(), " The argument passed was l_cnt+1 =   1024");
}

// A single raw point broadened keeps its area and has the Thompson-Cox-Hastings width.
TEST(Broadening, Narrow_Spectrum_Keeps_Its_Area_And_Has_The_TCH_Width) {
    console_test::Console_Capture console;
    Reset_Stacking_Core();
    auto& M = Stacking_Core_Data;
    Set_Powder_Range(10.0, 90.0, 0.01);
    M.lambda1 = Cu_Lambda;
    M.u = 0.02, M.v = -0.01, M.w = 0.01;
    M.x = 0.05f, M.Dg = 2000.0f, M.Dl = 1500.0f;
    M.Broadening_Kind = Broadening_Pseudo_Voigt;
    // Point 1 lies at 10 degrees, so 50 degrees is (50 - 10) / 0.01 + 1 = 4001.
    const int source = 4001;  // 2 theta = 50
    Powder_Spectrum(source) = 1.0;
    double cutoff = 0.0;
    bool ok = true;
    PV(cutoff, ok);
    EXPECT_TRUE(ok);
    double area = 0.0, peak = 0.0;
    for (int i = 1; i <= M.Pattern_Point_Count; ++i)
        area += Broadened_Spectrum(i), peak = std::max(peak, Broadened_Spectrum(i));
    EXPECT_NEAR(area, 1.0, 1e-3);
    // The profile of point i is computed at theta = th2_min/2 + i d_theta.
    const double theta = M.th2_min / 2.0 + source * M.d_theta;
    const double t = std::tan(theta), k = std::cos(theta), r = 180.0 / std::numbers::pi;
    // The Gaussian width joins the instrument's u, v and w with the size term from Dg. The factor
    // r turns radians into degrees, and it is squared here because the sum under the root is a
    // squared width.
    const double HG = std::sqrt(M.u * t * t + M.v * t + M.w +
                                4.0 * std::log(2.0) * Cu_Lambda * Cu_Lambda * r * r /
                                    (std::numbers::pi * M.Dg * M.Dg * k * k));
    // The Lorentzian width is a plain sum, so r enters only once.
    const double HL = M.x * t + 2.0 * Cu_Lambda * r / (std::numbers::pi * M.Dl * k);
    const double H = std::pow(
        std::pow(HG, 5) + 2.69269 * std::pow(HG, 4) * HL + 2.42843 * std::pow(HG, 3) * HL * HL +
            4.47163 * HG * HG * std::pow(HL, 3) + 0.07842 * HG * std::pow(HL, 4) + std::pow(HL, 5),
        0.2);
    // Walks outwards from the source until the next point is at or below half the peak, then
    // interpolates linearly between the two. With values 0.6 and 0.4 around a half height of 0.5
    // it adds half a step. The profile must fall to half height inside the spectrum, since the
    // walk has no other end.
    auto crossing = [&](int direction) {
        int i = source;
        while (Broadened_Spectrum(i + direction) > 0.5 * peak) i += direction;
        const double a = Broadened_Spectrum(i), b = Broadened_Spectrum(i + direction);
        return i + direction * (a - 0.5 * peak) / (a - b);
    };
    // The crossings are positions in points, so the difference is multiplied by the step of 0.01
    // degrees.
    const double fwhm = (crossing(1) - crossing(-1)) * 0.01;
    EXPECT_NEAR(fwhm, H, 0.01 * H);
}

TEST(Broadening, Unusable_Profiles_Leave_The_Raw_Spectrum_And_Zero_Sizes_Mean_None) {
    console_test::Console_Capture console;
    Reset_Stacking_Core();
    auto& M = Stacking_Core_Data;
    Set_Powder_Range(10.0, 20.0, 0.01);
    M.lambda1 = Cu_Lambda;
    M.Broadening_Kind = Broadening_Gaussian;
    Powder_Spectrum(300) = 2.0;
    // The old value 7.0 makes it visible that PV replaces the whole range: point 299 must become
    // 0, not stay at 7.
    Broadened_Spectrum.fill(7.0);
    double cutoff = 0.0;
    bool pv_ok = true;
    PV(cutoff, pv_ok);
    // With all width parameters zero there is no profile to apply, so PV turns broadening off and
    // copies the raw spectrum.
    EXPECT_EQ(M.Broadening_Kind, Broadening_None);
    EXPECT_EQ(Broadened_Spectrum(300), 2.0);
    EXPECT_EQ(Broadened_Spectrum(299), 0.0);
    auto lines = console.lines();
    EXPECT_EQ(lines[lines.size() - 2], "  pseudo-Voigt parameters are zero in PV()");

    // Dg = Dl = 0: widths from u, v, w and x alone, no division by zero.
    M.Broadening_Kind = Broadening_Pseudo_Voigt;
    // The kind had to be set again because the call above turned it off. With w as the only
    // contribution the width is the root of 0.01, which is 0.1 degrees or ten points.
    M.w = 0.01;
    M.Dg = 0.0f, M.Dl = 0.0f;
    PV(cutoff, pv_ok);
    double area = 0.0;
    for (int i = 1; i <= M.Pattern_Point_Count; ++i) {
        ASSERT_TRUE(std::isfinite(Broadened_Spectrum(i)));
        area += Broadened_Spectrum(i);
    }
    // The area equals the raw point of 2.0, now spread over its neighbours, so point 300 itself
    // must be lower than before.
    EXPECT_NEAR(area, 2.0, 2e-3);
    EXPECT_LT(Broadened_Spectrum(300), 2.0);

    // More points than the spectrum holds are refused.
    M.Pattern_Point_Count = Max_Spectrum_Points + 1;
    bool ok = true;
    // The count is one more than the arrays hold, so it has to be refused before any point is
    // touched.
    GOSPEC(ok);
    EXPECT_FALSE(ok);
}

// Room for a single entry is enough to tell apart the three reasons for not adding one: it is
// already there, l is not close enough to an integer, or the list is full. Only the last may set
// Overflow.
TEST(Powder_Spectrum, Full_Bragg_Position_List_Refuses_Entries_With_A_Message) {
    console_test::Console_Capture console;
    Close_Packed_Model(1, Radiation_X_Ray, 1);
    Set_Reciprocal_Metric();
    Bragg_Position_List = {};
    Bragg_Position_List.Capacity = 1;
    Bragg_Position_List.Positions.resize(1);
    // The value 2.995 is close enough to an integer to be stored as l = 3, so the next call with
    // 3.0 repeats an entry and adds nothing.
    Add_Bragg_Position(0, 0, 2.995);
    Add_Bragg_Position(0, 0, 3.0);
    // At 0.02 from the nearest integer this is not taken as a Bragg position. It is dropped before
    // the capacity matters, so Overflow stays false.
    Add_Bragg_Position(1, 0, 2.98);
    EXPECT_EQ(Bragg_Position_List.Count, 1);
    EXPECT_FALSE(Bragg_Position_List.Overflow);
    EXPECT_EQ(Bragg_Position_List.Positions[0].l, 3);
    // This position is new and exactly on an integer, so it is the first one that really needs a
    // second place.
    Add_Bragg_Position(1, 0, 1.0);
    EXPECT_EQ(Bragg_Position_List.Count, 1);
    EXPECT_TRUE(Bragg_Position_List.Overflow);
    EXPECT_EQ(console.lines().back(),
              " Bragg_Position_List is full: further Bragg positions are not recorded.");
}

}  // namespace
}  // namespace layrex_test
