// The structure-factor factors each phase gets before the cycles: from its space group, or,
// where the control file gives the operators, from the block itself, whose moment matrices go
// with the operators by their place in the block.

#include <gtest/gtest.h>

#include "engine/cycle/run_job.h"
#include "engine/storage/data_model.h"
#include "engine/support/cycle_test_job.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;

class Phase_SF_Factors : public cycle_test::Cycle_Job {};

TEST_F(Phase_SF_Factors, GroupOfTheSymbolOrTheGivenOperators) {
    auto& pf = Phase_Flags;
    pf.Nph = 3;
    // 1: P n m a from its symbol: the four operators of the reduced set and the centre.
    quarnel::Set_SpaceGroup("P n m a", pf.Phase_SpaceGroup(1));
    // 2: the eight operators of P n m a given one by one, acentric as the block says, with
    //    their moment matrices; the group built from them holds the centre among them.
    const char* ops[8] = {"x,y,z",
                          "-x,y+1/2,-z",
                          "-x,-y,-z",
                          "x,-y+1/2,z",
                          "x+1/2,-y+1/2,-z+1/2",
                          "-x+1/2,-y,z+1/2",
                          "-x+1/2,y+1/2,z+1/2",
                          "x+1/2,y,-z+1/2"};
    quarnel::Array<std::string, 1> texts(8);
    for (int i = 1; i <= 8; ++i) texts(i) = ops[i - 1];
    quarnel::Set_SpaceGroup("P n m a", pf.Phase_SpaceGroup(2), &texts, 8, "FIX");
    ASSERT_EQ(pf.Phase_SpaceGroup(2).Num_Reduced_Ops, 8);
    ASSERT_EQ(pf.Phase_SpaceGroup(2).Centring, 2);
    pf.Jbt(2) = 1, pf.Isy(2) = -1, pf.Nsym(2) = 8, pf.Cen(2) = 1, pf.MagMat(2) = 1;
    pf.Lattice_Factor(2) = 1.0f, pf.Lattice_Factor_Sq(2) = 1;
    // 3: a centric block of the four operators of I 2/m with its lattice factor L Cen = 4.
    quarnel::Set_SpaceGroup("I 2/m", pf.Phase_SpaceGroup(3));
    pf.Isy(3) = 1, pf.Nsym(3) = 2, pf.Cen(3) = 2;
    pf.Lattice_Factor(3) = 4.0f, pf.Lattice_Factor_Sq(3) = 16;
    Set_Phase_SF_Factors();

    struct Expected {
        int ops, cen, mult;
        float part;
    };
    const Expected expected[3] = {{4, 2, 4, 2.0f}, {8, 1, 1, 1.0f}, {2, 2, 16, 4.0f}};
    for (int p = 1; p <= 3; ++p) {
        const Expected& e = expected[p - 1];
        EXPECT_EQ(pf.SF_Operator_Count(p), e.ops) << p;
        EXPECT_EQ(pf.Centric_Code(p), e.cen) << p;
        EXPECT_EQ(pf.SF_Mult_Factor(p), e.mult) << p;
        EXPECT_EQ(pf.SF_Part_Factor(p), e.part) << p;
    }
}

}  // namespace
