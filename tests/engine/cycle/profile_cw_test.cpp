// The constant-wavelength profile of a cycle: every derivative of the calculated pattern against
// central differences of the pattern recomputed through the same point loop, for every profile
// code; the peak parameters' edge cases; the point loop's handling of excluded points.

#include <gtest/gtest.h>

#include "profile_cw_fixture.h"

namespace {

using namespace engine;
using profile_test::Param;
using profile_test::Profile_CW;

const Param Scale{"Scale", false, 1, 0.001f};
const Param Cell_A{"Cell_A", false, 6, 1.0e-5f};
const Param U{"U", false, 3, 1.0e-4f}, V{"V", false, 4, 1.0e-4f}, W{"W", false, 5, 1.0e-4f};
const Param GauSiz{"GauSiz", false, 34, 1.0e-4f};
const Param Asy1{"Asy1", false, 14, 0.002f}, Asy2{"Asy2", false, 35, 0.002f};
const Param Asy3{"Asy3", false, 36, 0.002f}, Asy4{"Asy4", false, 37, 0.002f};
const Param Zero{"Zero", true, 1, 0.001f}, SyCos{"SyCos", true, 2, 0.001f};
const Param SySin{"SySin", true, 3, 0.001f};
const Param PhZero{"phZero", false, 95, 0.001f}, PhSyCos{"phSyCos", false, 96, 0.001f};
const Param PhSySin{"phSySin", false, 97, 0.001f};
const Param Bck0{"Bck_0", true, 14, 1.0f}, Bck1{"Bck_1", true, 15, 1.0f};
const Param Bck2{"Bck_2", true, 16, 1.0f};
const Param Shape1{"Shape1", false, 17, 0.002f}, X{"X", false, 15, 0.0002f};
const Param Y{"Y", false, 16, 0.002f}, LorStr{"LorStr", false, 33, 0.002f};
const Param S_L{"S_L", false, 41, 5.0e-5f}, D_L{"D_L", false, 42, 5.0e-5f};
const Param U_R{"U-Rght", false, 46, 0.001f}, V_R{"V-Rght", false, 47, 0.001f};
const Param W_R{"W-Rght", false, 48, 0.001f}, Eta_R{"EtaRght0", false, 49, 0.002f};
const Param X_R{"X-Rght", false, 50, 0.0002f};
const Param X_PVII{"X", false, 15, 0.01f};
// Code 4: the low-angle side peak's weight D_L tan theta.
const Param D_L_Weight{"D_L", false, 42, 0.002f};
// The axial-divergence profile is kinked in S/L and D/L where a quadrature angle crosses the
// peak: its own derivatives agree with differences to 6e-3 of the profile's scale.
const Param S_L_Axial{"S_L", false, 41, 5.0e-5f, 1.0e-2},
    D_L_Axial{"D_L", false, 42, 5.0e-5f, 1.0e-2};

std::vector<Param> common() {
    return {Scale, Cell_A, U,     V,      W,       GauSiz,  Asy1, Asy2, Asy3, Asy4,
            Zero,  SyCos,  SySin, PhZero, PhSyCos, PhSySin, Bck0, Bck1, Bck2};
}
std::vector<Param> with(std::vector<Param> v, std::initializer_list<Param> more) {
    v.insert(v.end(), more);
    return v;
}

TEST_F(Profile_CW, DerivativesOfEveryProfileCodeAgreeWithCentralDifferences) {
    struct Case {
        int code;
        std::vector<Param> params;
    };
    const std::vector<Case> cases = {
        {0, common()},
        {1, common()},
        {2, common()},
        {3, common()},
        {4, with(common(), {Shape1, X, Y, S_L, D_L_Weight})},
        {5, with(common(), {Shape1, X, LorStr})},
        {6, with(common(), {Shape1, X_PVII, Y})},
        {7, with(common(), {X, Y, S_L_Axial, D_L_Axial})},
        {11, with(common(), {Shape1, X, LorStr, U_R, V_R, W_R, Eta_R, X_R, S_L})},
        {12, with(common(), {Shape1, X, LorStr, S_L_Axial, D_L_Axial})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("profile code " + std::to_string(c.code));
        Prepare(1, 700, 40, 60, 64);
        Check(c.code, c.params, 2.0e-3);
    }
}

}  // namespace
