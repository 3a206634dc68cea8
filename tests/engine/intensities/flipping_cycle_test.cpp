// The single-reflection path of integrated intensities on phases built directly (the structure
// tests' job helper). Flipping ratios in the integrated pattern loop: ratios simulated from a known
// magnetic scale, the scale displaced by 7 % and brought back by the loop's normal equations alone
// (each step VX / RJAC), and the agreement factors of the ratios then 0.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/data/integrated_file.h"
#include "engine/intensities/flipping_ratio.h"
#include "engine/intensities/integrated_intensities.h"
#include "engine/intensities/integrated_sets.h"
#include "engine/storage/data_model.h"
#include "engine/structure/magnetic_sf.h"
#include "engine/structure/structure_test_support.h"
#include "numerics/runtime_units.h"
#include "support/console_files.h"
#include "support/unit_multipliers.h"
#include "symmetry/symmetry_reference.h"

namespace {

using namespace engine;
using namespace sf_test;

const float Fe3_j0[7] = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f};

// Phase 1's lattice factors and its one magnetic operator, the identity of P 1.
void Set_Identity_Magnetic_Operator() {
    const quarnel::SpaceGroup_Record& g = Phase_Flags.Phase_SpaceGroup(1);
    Phase_Flags.Lattice_Factor(1) = static_cast<float>(g.Num_Lattice_Points);
    Phase_Flags.Lattice_Factor_Sq(1) = g.Num_Lattice_Points * g.Num_Lattice_Points;
    Phase_Flags.MagMat(1) = 1;
    int code = 0;
    quarnel::Find_Ref_Rotation(g.Operators(1).Rotation, 1, 36, code);
    Phase_Flags.Mag_Op_Rotation(1, 1, 1) = std::abs(code);
}

class Flipping_Cycle : public Structure_Job {
  protected:
    void SetUp() override {
        Structure_Job::SetUp();
        engine_test::Set_Unit_Multipliers();
        Reset_Integrated_Data();
        Set_Phase(1, "P 1", V(5, 6, 7), V(90, 90, 90), 10);
        Set_Neutron_Species(1, "Fe", 0.945f);
        Set_Magnetic_Species(2, "MFE3", Fe3_j0);
        Set_Neutron_Species(3, "O", 0.5803f);
        const int mpol = Add_Atom(1, "Fe1", "MPOL", V(0.1f, 0.2f, 0.3f), 0.3f, 1.0f, -1);
        Atom_Arrays.Atom_Mag_Species(mpol, 1) = -2;
        Atom_Arrays.N_t(mpol) = 4;
        Atom_Arrays.xl(mpol, 19) = 1.2f;
        Add_Atom(1, "O1", "O", V(0.4f, 0.1f, 0.7f), 0.5f, 1.0f, 3);
        Pattern_Block.Irf(1, 1) = 4;
        Pattern_Block.Job(1) = 1;  // neutrons, refined
        Pattern_Block.Rmua(1, 1) = 1.0f;
        Pattern_Block.W_PAT(1) = 1.0f;
        Pattern_Block.Lambda(1, 1) = 0.84f;
        auto& v = Phase_Pattern_Params.Phase_Param_Values;
        v(1, phase_slot::Cell_A, 1) = 1.0f / 25;
        v(1, phase_slot::Cell_B, 1) = 1.0f / 36;
        v(1, phase_slot::Cell_C, 1) = 1.0f / 49;
        Flip_Polarisation_Plus = Flip_Polarisation_Minus = 1.0f;
        Flip_Nuclear_Given = false;
        Integrated_Phase_Data& d = Int_Data(1, 1);
        d.Itypdata = 2;
        d.Lambda = 0.84f;
        const int hkl[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1},
                              {0, 1, 1}, {1, 1, 1}, {2, 1, 0}, {1, 2, 1}, {2, 0, 1}};
        for (const auto& r : hkl) {
            const int i = Dimensions.MaxREFLX - d.Nref_Int;
            ++d.Nref_Int;
            Reflection_Arrays.IREFS(i, 1) = Pack_Integrated_Code(r[0], r[1], r[2], 1);
            Reflection_Arrays.ICOD(i, 1) = 1;
            // q = sin^2(alpha) of 0.3 keeps every ratio away from a vanishing I-.
            Reflection_Arrays.GAM(i, 1) = 0.3f;
            Reflection_Arrays.SIGM(i, 1) = 0.01f;
            Reflection_Arrays.REFS(i, refs_column::flipping::Sin_Theta_Lambda, 1) =
                std::sqrt(S2_Of(1, V(r[0], r[1], r[2])));
        }
    }
    static void Cycle() {
        Parameter_Arrays.VX(1) = 0.0f;
        Parameter_Arrays.RJAC(1, 1) = 0.0f;
        Calc_Integrated_Intensities(1, 1);
    }
};

TEST_F(Flipping_Cycle, AMagneticScaleComesBack) {
    auto& scale = Phase_Pattern_Params.Phase_Param_Values(1, 1, 1);
    scale = 1.5f;
    Cycle();
    Integrated_Phase_Data& d = Int_Data(1, 1);
    int first = 0, last = 0;
    ASSERT_TRUE(Integrated_Phase_Slots(1, 1, first, last));
    for (int i = first; i >= last; --i) {
        const float R = Reflection_Arrays.FF(i, 1);
        Reflection_Arrays.FOBS(i, 1) = R;
        // One per cent of each ratio: the strongly magnetic reflections weigh no more than the
        // others.
        Reflection_Arrays.SIGM(i, 1) = 0.01f * R;
        ++d.Nobs_Int;
        d.SumF2 += std::abs(R - 1.0f);
        d.SumR_Flip += R;
        d.SumF = d.SumF2;
    }
    // The ratios must move with the scale for the test to mean anything.
    EXPECT_GT(d.SumF2, 0.05f);
    Phase_Pattern_Params.Phase_Param_Numbers(1, 1, 1) = 1;
    Run_Controls.Num_Refined_Params = 1;
    scale = 1.4f;
    for (int step = 0; step < 10; ++step) {
        Cycle();
        ASSERT_GT(Parameter_Arrays.RJAC(1, 1), 0.0f);
        scale += Parameter_Arrays.VX(1) / Parameter_Arrays.RJAC(1, 1);
    }
    EXPECT_NEAR(scale, 1.5f, 1.5e-4f);
    Cycle();
    RFactors_Integrated(1, 1, 2, 1);
    EXPECT_LT(d.RF2, 0.01f);
    EXPECT_LT(d.Sxtal_Chi2, 1.0e-3f);
}

// The simulation gives the ratios of the refinement path; in a simulation job they replace the
// observed ones, so that observed and calculated sums agree.
TEST_F(Flipping_Cycle, TheSimulatedRatiosAreThoseOfTheRefinement) {
    Cycle();
    int first = 0, last = 0;
    ASSERT_TRUE(Integrated_Phase_Slots(1, 1, first, last));
    std::vector<float> refined;
    for (int i = first; i >= last; --i) {
        refined.push_back(Reflection_Arrays.FF(i, 1));
        Reflection_Arrays.FOBS(i, 1) = 0.0f;
        Reflection_Arrays.FF(i, 1) = -1.0f;
    }
    Run_Controls.Cry = 4;
    Simulate_Flipping_Ratios(1);
    Run_Controls.Cry = 0;
    for (int i = first, n = 0; i >= last; --i, ++n) {
        EXPECT_FLOAT_EQ(Reflection_Arrays.FF(i, 1), refined[n]);
        EXPECT_FLOAT_EQ(Reflection_Arrays.FOBS(i, 1), refined[n]);
        EXPECT_FLOAT_EQ(Reflection_Arrays.CORR(i, 1), 1.0f);
    }
    EXPECT_NEAR(Ratio_Obs_Calc[1], 1.0f, 1e-6f);
}

// The first calculation before the cycles: the observed ratios set to c times the calculated
// ones, so that the observed sum is c times the calculated sum; what moves, by the phase's kind,
// whether its scale is refined, and c.
TEST_F(Flipping_Cycle, TheFirstCalculationBringsTheStartToTheData) {
    // A third atom with moment components, numbered where the case says.
    const int m = Add_Atom(1, "Fe2", "MFE3", V(0.7f, 0.6f, 0.5f), 0.3f, 1.0f, 1);
    Atom_Arrays.N_t(m) = 1;
    Atom_Arrays.Mag(m) = 1;  // the moment of a magnetic phase (kind 1)
    Atom_Arrays.Atom_Mag_Species(m, 1) = 2;
    // The magnetic operator of P 1 for the cases of kind 1.
    Set_Identity_Magnetic_Operator();
    Dimensions.Number_of_Patterns = 1;
    Pattern_Block.Uni(1) = 0;
    struct Case {
        int jbt;
        bool scale_refined;
        float c;
        bool twins;
        float scale_after;    // from 1
        float moments_after;  // of the numbered Rx, Ry and Ix (Rz has no number: it stays)
        bool slots_6_and_9;   // Ry kept as well
    };
    const Case cases[] = {
        {10, true, 3.0f, false, 3.0f, 1.0f, false},
        {10, false, 3.0f, false, 1.0f, std::sqrt(3.0f), false},
        {-10, false, 3.0f, false, 1.0f, std::sqrt(3.0f), true},
        {10, false, 0.3f, false, 1.0f, std::sqrt(0.3f), false},
        {10, true, 1.4f, false, 1.0f, 1.0f, false},  // within half of the data: kept
        {10, true, 3.0f, true, 1.0f, 1.0f, false},   // twins: no first calculation
        {10, true, 0.0f, false, 1.0f, 1.0f, false},  // nothing observed: kept, not zeroed
        {10, false, 0.0f, false, 1.0f, 1.0f, false},
        {1, true, 3.0f, false, 1.0f, 1.0f, false},  // a magnetic phase keeps its scale
        {1, false, 3.0f, false, 1.0f, std::sqrt(3.0f), false},
        {-1, false, 3.0f, false, 1.0f, std::sqrt(3.0f), true},
        {0, false, 3.0f, false, 1.0f, 1.0f, false},  // no moments in a nuclear phase
    };
    for (const Case& k : cases) {
        Phase_Flags.Jbt(1) = k.jbt;
        Run_Controls.Twin_Domains_Present = k.twins;
        auto& pp = Phase_Pattern_Params;
        pp.Phase_Param_Values(1, 1, 1) = 1.0f;
        pp.Phase_Param_Values(1, 2, 1) = 0.7f;  // a second scale, never numbered
        pp.Phase_Param_Numbers(1, 1, 1) = k.scale_refined ? 1 : 0;
        Run_Controls.Num_Refined_Params = 3;
        for (int slot : {moment_slot::Rx, moment_slot::Ry, moment_slot::Rz, moment_slot::Ix}) {
            Atom_Arrays.xl(m, slot) = 2.0f;
            Atom_Arrays.xl_Number(m, slot) = slot == moment_slot::Rz ? 0 : slot;
        }
        Simulate_Flipping_Ratios(1);
        int first = 0, last = 0;
        ASSERT_TRUE(Integrated_Phase_Slots(1, 1, first, last));
        for (int i = first; i >= last; --i)
            Reflection_Arrays.FOBS(i, 1) = k.c * Reflection_Arrays.FF(i, 1);
        Carry_Over_Integrated_Scales();
        const std::string what = "Jbt " + std::to_string(k.jbt) + ", c " + std::to_string(k.c);
        if (!k.twins) {
            EXPECT_NEAR(Ratio_Obs_Calc[1], k.c, 1e-5f * k.c + 1e-7f) << what;
        }
        EXPECT_NEAR(pp.Phase_Param_Values(1, 1, 1), k.scale_after, 1e-5f) << what;
        EXPECT_FLOAT_EQ(pp.Phase_Param_Values(1, 2, 1), 0.7f) << what;
        EXPECT_NEAR(Atom_Arrays.xl(m, moment_slot::Rx), 2.0f * k.moments_after, 1e-5f) << what;
        EXPECT_NEAR(Atom_Arrays.xl(m, moment_slot::Ry),
                    k.slots_6_and_9 ? 2.0f : 2.0f * k.moments_after, 1e-5f)
            << what;
        EXPECT_FLOAT_EQ(Atom_Arrays.xl(m, moment_slot::Rz), 2.0f) << what;
        EXPECT_NEAR(Atom_Arrays.xl(m, moment_slot::Ix), 2.0f * k.moments_after, 1e-5f) << what;
    }
    Run_Controls.Twin_Domains_Present = false;
}

}  // namespace

namespace {

// The magnetic-domain list of the first cycle: a phase with a domain set but no magnetic part
// in the call lists the reflection's H and a magnetic part of 0, and nothing after the first
// cycle.
TEST_F(Structure_Job, TheDomainListHasALineForEachCallOfTheFirstCycle) {
    console_test::Scratch_Directory scratch;
    Set_Phase(1, "P 1", V(5, 6, 7), V(90, 90, 90), 0);
    Set_Neutron_Species(1, "Fe", 0.945f);
    Add_Atom(1, "Fe1", "FE", V(0.1f, 0.2f, 0.3f), 0.3f, 1.0f, 1);
    Phase_Flags.Mag_Domain_Set(1) = 1;
    Phase_Flags.Mag_Domain_Sets(1).Domain_Count = 2;
    Pattern_Block.Hkl(1) = 10;
    Pattern_Block.Irf(1, 1) = 4;
    quarnel::runtime::Open_Unit(
        30, "job_mdom.hkl",
        {quarnel::runtime::File_Status::Replace, quarnel::runtime::File_Action::Write});
    const int j = Dimensions.MaxREFLX;
    const Vec3 H = V(1, 2, 0);
    float r = 0.0f;
    for (const int cycle : {1, 2}) {
        Run_Controls.Current_Cycle = cycle;
        Calc_Integrated_Reflection(1, j, 1, Phase_Flags.Nsym(1), 1, 0, Phase_Flags.Cen(1),
                                   quarnel::IVec3{{1, 2, 0}}, H, S2_Of(1, H), r);
    }
    quarnel::runtime::Close_Unit(30);
    EXPECT_GT(r, 0.0f);
    const auto lines = console_test::File_Lines("job_mdom.hkl");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "   1.00   2.00   0.00    0.0000");
}

}  // namespace

namespace {

const float Mn3_j0[7] = {0.4198f, 14.2829f, 0.6054f, 5.4689f, 0.9241f, -0.0088f, -0.9498f};

// A magnetic phase (kind 1) in P 1 with one Mn3+ moment, for the domain and chirality rules of
// the reflection's magnetic part.
class Magnetic_Reflection : public Structure_Job {
  protected:
    void SetUp() override {
        Structure_Job::SetUp();
        Set_Phase(1, "P 1", V(4, 5, 6), V(90, 90, 90), 1);
        Set_Identity_Magnetic_Operator();
        Set_Magnetic_Species(1, "MMN3", Mn3_j0);
        Pattern_Block.Jtyp(1, 1) = 1;
        Pattern_Block.Job(1) = 1;
        const int iat = Add_Atom(1, "Mn", "MMN3", V(0.1f, 0.2f, 0.3f), 0.3f, 1.0f, 1);
        Atom_Arrays.Atom_Mag_Species(iat, 1) = 1;
        Atom_Arrays.N_t(iat) = 1;
        Atom_Arrays.Mag(iat) = 1;
        const float m[3] = {1.0f, 2.0f, 3.0f}, mi[3] = {0.5f, 0.0f, -0.7f};
        for (int c = 1; c <= 3; ++c) {
            Atom_Arrays.xl(iat, 5 + c) = m[c - 1];
            Atom_Arrays.xl(iat, 8 + c) = mi[c - 1];
        }
        Run_Controls.Num_Refined_Params = 2;
    }
    // The magnetic routine alone, with the options of one domain or chirality.
    float Direct(const Vec3& h, const Magnetic_SF_Options& opt) {
        float r = 0.0f;
        Phase_Flags.Phase_Prepared_Flag(1) = 0;
        Calc_Magnetic_SF(1, Slot(), 1, Phase_Flags.Nsym(1), Phase_Flags.Nat(1), 0,
                         Phase_Flags.Cen(1), h, S2_Of(1, h), r, opt);
        return r;
    }
    float Integrated(const Vec3& h) {
        Parameter_Arrays.DERIV(1) = Parameter_Arrays.DERIV(2) = 0.0f;
        Phase_Flags.Phase_Prepared_Flag(1) = 0;
        float r = 0.0f;
        Calc_Integrated_Reflection(
            1, Slot(), 1, Phase_Flags.Nsym(1), Phase_Flags.Nat(1), 0, Phase_Flags.Cen(1),
            quarnel::IVec3{{int(h(1)), int(h(2)), int(h(3))}}, h, S2_Of(1, h), r);
        return r;
    }
    static int Slot() { return Dimensions.MaxREFLX; }
};

TEST_F(Magnetic_Reflection, ThreeDomainsWeighTheirPopulations) {
    auto& set = Phase_Flags.Mag_Domain_Sets(1);
    Phase_Flags.Mag_Domain_Set(1) = 1;
    set = Mag_Domain_Set_Record{};
    set.Domain_Count = 3;
    set.Operators(1) = quarnel::IMat3::identity();
    set.Operators(2) = quarnel::IMat3::from_rows({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
    set.Operators(3) = quarnel::IMat3::from_rows({{1, 0, 0}, {0, 0, 1}, {0, 1, 0}});
    const float population[3] = {0.5f, 0.3f, 0.2f};
    for (int k = 1; k <= 3; ++k) set.Populations(1, k) = population[k - 1];
    set.Population_Numbers(1, 1) = 1.0f;
    set.Population_Numbers(1, 2) = 2.0f;
    const Vec3 h = V(1, 2, 1);
    float I[4] = {};
    for (int k = 1; k <= 3; ++k) {
        Magnetic_SF_Options opt;
        opt.domain = set.Operators(k);
        I[k] = Direct(h, opt);
    }
    ASSERT_GT(std::abs(I[1] - I[3]) + std::abs(I[2] - I[3]), 1.0e-4f);
    EXPECT_NEAR(Integrated(h), 0.5f * I[1] + 0.3f * I[2] + 0.2f * I[3], 1e-5f * I[1]);
    EXPECT_NEAR(Parameter_Arrays.DERIV(1), I[1] - I[3], 1e-5f * I[1]);
    EXPECT_NEAR(Parameter_Arrays.DERIV(2), I[2] - I[3], 1e-5f * I[1]);
    EXPECT_NEAR(Magnetic_Store(Slot(), 1), 0.5f * I[1] + 0.3f * I[2] + 0.2f * I[3], 1e-5f * I[1]);
}

TEST_F(Magnetic_Reflection, ChiralityWithoutDomainsMixesTheTwoHands) {
    Phase_Flags.Mag_Domain_Set(1) = 0;
    Phase_Flags.Chirality_Flag(1) = true;
    Phase_Pattern_Params.Phase_Param_Values(1, phase_slot::Chir_frac, 1) = 0.0f;
    Phase_Pattern_Params.Phase_Param_Numbers(1, phase_slot::Chir_frac, 1) = 2;
    // The two hands differ for a satellite of a propagation vector.
    Phase_Flags.Nvk(1) = 1;
    Phase_Flags.Kvec_Values(1, 1, 1) = 0.3f;
    Reflection_Arrays.IHKL(Slot(), 1) = 1;
    // A second moment, whose real and imaginary parts interfere with the first one's.
    const int iat = Add_Atom(1, "Mn2", "MMN3", V(0.6f, 0.1f, 0.8f), 0.3f, 1.0f, 1);
    Atom_Arrays.Atom_Mag_Species(iat, 1) = 1;
    Atom_Arrays.N_t(iat) = 1;
    Atom_Arrays.Mag(iat) = 1;
    Atom_Arrays.xl(iat, 7) = 2.0f;
    Atom_Arrays.xl(iat, 9) = 1.5f;
    const Vec3 h = V(1.3f, 2, 1);
    Magnetic_SF_Options opposite;
    opposite.reverse_imaginary = true;
    const float I1 = Direct(h, {}), I2 = Direct(h, opposite);
    ASSERT_GT(std::abs(I1 - I2), 1.0e-4f);
    EXPECT_NEAR(Integrated(h), I1, 1e-5f * I1);
    EXPECT_NEAR(Parameter_Arrays.DERIV(2), I2 - I1, 1e-5f * I1);
    Phase_Pattern_Params.Phase_Param_Values(1, phase_slot::Chir_frac, 1) = 0.25f;
    EXPECT_NEAR(Integrated(h), 0.75f * I1 + 0.25f * I2, 1e-5f * I1);
}

}  // namespace
