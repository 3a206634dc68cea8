// The anisotropic strain, size and shift models: invariance of every Laue-class model under the
// operations of its Laue group, every derivative against central differences of the value, the
// general model's gradient against the derivative of 1/d^2 by the cell parameters, and the
// edge cases of each model.

#include "engine/profiles/broadening_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crystal/cell_conversions.h"
#include "engine/support/cycle_test_job.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;
using cycle_test::Inverse_D2;
using cycle_test::Metric_Of;
using cycle_test::Set_Phase_Cell;
using quarnel::Mat3;
using quarnel::Vec3;

constexpr float F_CW = 1.8203743e-4f;

float slot(int s) {
    return Phase_Pattern_Params.Phase_Param_Values(1, s, 1);
}
void set_slot(int s, float v) {
    Phase_Pattern_Params.Phase_Param_Values(1, s, 1) = v;
}

// Coefficients that differ from slot to slot, of either sign, in the model's slots.
void fill_slots(int first, int count, float scale) {
    for (int i = 0; i < count; ++i)
        set_slot(first + i,
                 scale * (0.3f + 0.17f * static_cast<float>(i)) * (i % 2 ? -1.0f : 1.0f));
}

struct Laue_Case {
    const char* group;  // Hermann-Mauguin symbol of a group of the Laue class
    int laue;           // the phase's Laue-class number
    float cell[6];
    int quartic;   // Strain-Model of Str 1 (99: none)
    int harmonic;  // Strain-Model of Str 4 (99: none)
    int size;      // Size-Model of the size harmonics (0: none)
    int shift;     // ModS of the polynomial shift (0: none)
};

const Laue_Case Laue_Cases[] = {
    {"P -1", 1, {5.1f, 6.3f, 7.2f, 81.0f, 95.0f, 103.0f}, 1, 1, 22, 101},
    {"P 1 2/m 1", 2, {5.1f, 6.3f, 7.2f, 90.0f, 101.0f, 90.0f}, 2, 2, 15, 102},
    {"P 1 1 2/m", 2, {5.1f, 6.3f, 7.2f, 90.0f, 90.0f, 108.0f}, -2, -2, 0, -102},
    {"P m m m", 3, {5.1f, 6.3f, 7.2f, 90.0f, 90.0f, 90.0f}, 3, 3, 18, 103},
    {"P 4/m", 4, {5.1f, 5.1f, 7.2f, 90.0f, 90.0f, 90.0f}, 4, 4, 21, 104},
    {"P 4/m m m", 5, {5.1f, 5.1f, 7.2f, 90.0f, 90.0f, 90.0f}, 5, 5, 0, 105},
    {"R -3", 6, {5.1f, 5.1f, 13.2f, 90.0f, 90.0f, 120.0f}, 6, 6, 20, 106},
    {"R -3 m", 7, {5.1f, 5.1f, 13.2f, 90.0f, 90.0f, 120.0f}, 7, 7, 16, 107},
    {"P -3", 8, {5.1f, 5.1f, 7.2f, 90.0f, 90.0f, 120.0f}, 8, 8, 20, 108},
    {"P -3 m 1", 9, {5.1f, 5.1f, 7.2f, 90.0f, 90.0f, 120.0f}, 9, 9, 16, 109},
    {"P -3 1 m", 10, {5.1f, 5.1f, 7.2f, 90.0f, 90.0f, 120.0f}, 10, 10, 16, 110},
    {"P 6/m", 11, {5.1f, 5.1f, 7.2f, 90.0f, 90.0f, 120.0f}, 11, 11, 19, 111},
    {"P 6/m m m", 12, {5.1f, 5.1f, 7.2f, 90.0f, 90.0f, 120.0f}, 12, 12, 0, 112},
    {"P m -3", 13, {5.1f, 5.1f, 5.1f, 90.0f, 90.0f, 90.0f}, 13, 13, 17, 0},
    {"P m -3 m", 14, {5.1f, 5.1f, 5.1f, 90.0f, 90.0f, 90.0f}, 14, 14, 0, 0},
};

const std::vector<Vec3> Generic_Reflections = {{{1, 2, 3}},  {{3, -1, 2}}, {{-2, 5, 1}},
                                               {{4, 1, -3}}, {{2, 3, 7}},  {{5, -3, 4}}};

// The reflection h transformed by the rotation R of an operator: h' = h R.
Vec3 transform(const Vec3& h, const quarnel::IMat3& R) {
    Vec3 r{};
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) r(j) += h(i) * static_cast<float>(R(i, j));
    return r;
}

class Broadening : public cycle_test::Cycle_Job {
  protected:
    void SetUp() override {
        Cycle_Job::SetUp();
        Pattern_Block.Uni(1) = 0;
        Pattern_Block.Lambda(1, 1) = 1.54056f;
        Pattern_Block.Lambda(2, 1) = 1.54439f;
    }
    void Use_Cell(const float c[6]) { Set_Phase_Cell(1, 1, c[0], c[1], c[2], c[3], c[4], c[5]); }
    float s2_of(const Vec3& h) { return Inverse_D2(Metric_Of(1, 1), h); }
    float Strain(const Vec3& h, float* d = nullptr) {
        return STRAIN(1, 1, h, 1, s2_of(h), Metric_Of(1, 1), d);
    }
    float Size(const Vec3& h, float* d = nullptr, int j = 1) {
        return Calc_Size_Broadening(1, 1, j, h, 1, s2_of(h), Metric_Of(1, 1), d);
    }
    float Shift(const Vec3& h, float g, float* d = nullptr) {
        return Calc_Aniso_Shift(1, 1, 1, h, 1, g, s2_of(h), Metric_Of(1, 1), d);
    }
    // tan theta of the reflection at the first wavelength.
    float tan_theta(const Vec3& h) {
        const float lam = Pattern_Block.Lambda(1, 1);
        const float s = 0.25f * s2_of(h) * lam * lam;
        return std::sqrt(s / (1.0f - s));
    }
};

// Each value of `f` at every reflection equals its value at every image of the reflection under
// the operators of the group.
template <class F>
void expect_invariant(const std::string& what, const char* group, F f) {
    quarnel::SpaceGroup_Record g;
    quarnel::Set_SpaceGroup(group, g);
    ASSERT_GT(g.Multiplicity, 0) << group;
    for (const Vec3& h : Generic_Reflections) {
        const float v = f(h);
        ASSERT_NE(v, 0.0f) << what << " " << group;
        for (int k = 1; k <= g.Multiplicity; ++k) {
            const Vec3 hk = transform(h, g.Operators(k).Rotation);
            // Single-precision harmonics of degree 8 carry a few 1e-5 of rounding; a term that
            // breaks the symmetry moves the value by far more, since every coefficient and every
            // harmonic is of the same order.
            EXPECT_NEAR(f(hk), v, 3.0e-4f * std::fabs(v))
                << what << " in " << group << ", operator " << k << ", hkl " << h(1) << " " << h(2)
                << " " << h(3);
        }
    }
}

TEST_F(Broadening, LaueClassModelsAreInvariantUnderTheirLaueGroup) {
    for (const Laue_Case& c : Laue_Cases) {
        Reset_Job_Defaults();
        Phase_Flags.Nph = 1;
        Pattern_Block.Uni(1) = 0;
        Pattern_Block.Lambda(1, 1) = 1.54056f;
        Use_Cell(c.cell);
        Phase_Flags.Laue(1) = c.laue;
        fill_slots(18, 15, 0.01f);
        fill_slots(51, 9, 1.0f);
        fill_slots(64, 21, 0.01f);
        Phase_Flags.Str(1) = 1;
        Phase_Flags.Strain_Model(1) = c.quartic;
        expect_invariant("quartic strain", c.group, [&](const Vec3& h) { return Strain(h); });
        Phase_Flags.Str(1) = 4;
        Phase_Flags.Strain_Model(1) = c.harmonic;
        expect_invariant("harmonic strain", c.group, [&](const Vec3& h) { return Strain(h); });
        Phase_Flags.Str(1) = 0;
        if (c.size != 0) {
            Phase_Flags.Size_Model(1) = c.size;
            expect_invariant("harmonic size", c.group, [&](const Vec3& h) { return Size(h); });
        }
        if (c.shift != 0) {
            Phase_Flags.ModS(1) = c.shift;
            expect_invariant("polynomial shift", c.group,
                             [&](const Vec3& h) { return Shift(h, 0.3f); });
        }
    }
}

// A model of a routine: the family, model numbers and the slots its derivatives belong to.
struct Model_Case {
    const char* name;
    int str, model;
    int first_slot, count;
    float scale;
    const float* cell;
    int laue = 0;
};

constexpr float Cubic[6] = {5.1f, 5.1f, 5.1f, 90, 90, 90};
constexpr float Ortho[6] = {5.1f, 6.3f, 7.2f, 90, 90, 90};
constexpr float Tetra[6] = {5.1f, 5.1f, 7.2f, 90, 90, 90};
constexpr float Mono[6] = {5.1f, 6.3f, 7.2f, 90, 101, 90};
constexpr float Mono_C[6] = {5.1f, 5.1f, 7.2f, 90, 90, 100};
constexpr float Mono_C2[6] = {5.1f, 5.3f, 7.2f, 90, 90, 100};
constexpr float Hexa[6] = {5.1f, 5.1f, 7.2f, 90, 90, 120};
constexpr float Rhombo_Hex[6] = {5.1f, 5.1f, 13.2f, 90, 90, 120};
constexpr float Tric[6] = {5.1f, 6.3f, 7.2f, 81, 95, 103};

// Central differences of the value by each slot of the model, against its derivative vector.
template <class F>
void expect_derivatives(const std::string& what, int first, int count, F value) {
    float d[21];
    const float v0 = value(d);
    (void)v0;
    for (int i = 0; i < count; ++i) {
        const float x = slot(first + i);
        const float step = std::max(1.0e-3f, std::fabs(x) * 1.0e-2f);
        set_slot(first + i, x + step);
        const double up = value(nullptr);
        set_slot(first + i, x - step);
        const double down = value(nullptr);
        set_slot(first + i, x);
        const double numeric = (up - down) / (2.0 * step);
        const double scale = std::max({std::fabs(numeric), std::fabs(double(d[i])),
                                       1.0e-3 * std::fabs(double(v0)) / std::max(step, 1e-6f)});
        EXPECT_NEAR(d[i], numeric, 2.0e-3 * scale + 1.0e-12) << what << ", entry " << i;
    }
}

TEST_F(Broadening, StrainDerivativesAgreeWithCentralDifferences) {
    const Model_Case cases[] = {
        {"classic 1", 0, 1, 18, 1, 0.2f, Ortho},
        {"classic 2", 0, 2, 18, 1, 0.2f, Ortho},
        {"classic 3", 0, 3, 18, 1, 0.2f, Mono_C},
        {"classic 4", 0, 4, 18, 2, 0.2f, Mono_C2},
        {"classic 5", 0, 5, 18, 3, 0.2f, Mono},
        {"classic 6", 0, 6, 18, 3, 0.2f, Mono},
        {"classic 7", 0, 7, 18, 1, 0.2f, Mono},
        {"classic 8", 0, 8, 18, 3, 0.2f, Hexa},
        {"classic 9", 0, 9, 18, 4, 0.2f, Mono},
        {"classic 10", 0, 10, 18, 6, 0.2f, Tric},
        {"classic 11", 0, 11, 18, 8, 0.2f, Tric},
        {"quartic -1", 1, 1, 18, 15, 0.01f, Tric},
        {"quartic -3R", 1, 6, 18, 4, 0.01f, Rhombo_Hex},
        {"quartic m3m", 1, 14, 18, 2, 0.01f, Cubic},
        {"harmonic 4/m", 4, 4, 18, 8, 0.01f, Tetra},
        {"harmonic m3", 4, 13, 18, 5, 0.01f, Cubic},
        {"general monoclinic", 2, 0, 18, 10, 0.01f, Mono, 2},
        {"general hexagonal", 2, 0, 18, 3, 0.01f, Hexa, 12},
    };
    const Vec3 h{{2, 3, 5}};
    for (const Model_Case& c : cases) {
        Reset_Job_Defaults();
        Use_Cell(c.cell);
        Phase_Flags.Str(1) = c.str;
        Phase_Flags.Strain_Model(1) = c.model;
        Phase_Flags.Laue(1) = c.laue;
        Phase_Flags.Strain_Axial_Vector(1, 1) = 1.0f;
        Phase_Flags.Strain_Axial_Vector(1, 2) = 1.0f;
        Phase_Flags.Strain_Axial_Vector(1, 4) = Inverse_D2(Metric_Of(1, 1), {{1, 1, 0}});
        fill_slots(18, 15, c.scale);
        if (c.str == 2)  // correlation angles in degrees
            for (int i = 4; i < 10; ++i) set_slot(18 + i, 10.0f + 7.0f * i);
        expect_derivatives(c.name, 18, c.count, [&](float* d) { return Strain(h, d); });
    }
}

// The general model is the variance of 1/d^2 that the standard deviations of a, b, c and beta
// produce: one at a time, it is F (sigma_p d(1/d^2)/dp)^2 / s2^2, the derivative taken here
// numerically from the reciprocal metric of perturbed cells.
TEST_F(Broadening, GeneralModelIsTheVarianceOfInverseD2FromTheCellParameters) {
    struct Case {
        float cell[6];
        int laue;
        int parameter;  // 0 a, 1 b, 2 c, 3 beta (degrees); for the hexagonal metric 0 a, 1 c
    };
    const Case cases[] = {
        {{5.1f, 6.3f, 7.2f, 90, 101, 90}, 2, 0}, {{5.1f, 6.3f, 7.2f, 90, 101, 90}, 2, 1},
        {{5.1f, 6.3f, 7.2f, 90, 101, 90}, 2, 2}, {{5.1f, 6.3f, 7.2f, 90, 101, 90}, 2, 3},
        {{5.1f, 6.3f, 7.2f, 90, 90, 90}, 3, 3},  {{5.1f, 5.1f, 7.2f, 90, 90, 120}, 9, 0},
        {{5.1f, 5.1f, 7.2f, 90, 90, 120}, 9, 1},
    };
    const Vec3 h{{2, 1, 3}};
    for (const Case& c : cases) {
        Reset_Job_Defaults();
        Use_Cell(c.cell);
        Phase_Flags.Str(1) = 2;
        Phase_Flags.Laue(1) = c.laue;
        const float sigma = 0.01f;
        set_slot(18 + c.parameter, sigma);
        const bool hex = c.laue >= 6 && c.laue <= 12;
        // Which cell values move with the parameter.
        std::vector<int> moved;
        if (hex)
            moved = c.parameter == 0 ? std::vector<int>{0, 1} : std::vector<int>{2};
        else
            moved = {c.parameter == 3 ? 4 : c.parameter};
        const auto inv_d2 = [&](double delta) {
            float p[6];
            for (int k = 0; k < 6; ++k) p[k] = c.cell[k];
            for (int k : moved) p[k] += static_cast<float>(delta);
            quarnel::Cell_Type cell;
            quarnel::Setup_Cell_Metrics({{p[0], p[1], p[2]}}, {{p[3], p[4], p[5]}}, cell, "A");
            double s = 0.0;
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) s += h(i) * double(cell.GR(i, j)) * h(j);
            return s;
        };
        const double step = 1.0e-2;
        const double g = (inv_d2(step) - inv_d2(-step)) / (2.0 * step);
        const double s2 = inv_d2(0.0);
        const double expected = F_CW * (sigma * g) * (sigma * g) / (s2 * s2);
        EXPECT_NEAR(Strain(h), expected, 2.0e-3 * expected + 1e-14)
            << "Laue " << c.laue << ", parameter " << c.parameter;
    }
}

TEST_F(Broadening, StrainEdgeCases) {
    // A cubic phase with the quartic form of m3m and t1 = t2.
    Use_Cell(Cubic);
    Phase_Flags.Str(1) = 1;
    Phase_Flags.Strain_Model(1) = 14;
    set_slot(18, 0.02f);
    set_slot(19, 0.02f);
    {
        const Vec3 h{{1, 2, 3}};
        const float s2 = s2_of(h);
        const float expected = F_CW * 0.02f * (1 + 16 + 81 + 4 + 9 + 36) / (s2 * s2);
        EXPECT_NEAR(Strain(h), expected, 1e-6f * expected);
    }
    // Harmonics of m3m with only t1: F t1^2 everywhere, the derivatives 2 F t1 times the cubic
    // harmonics of the direction.
    Phase_Flags.Str(1) = 4;
    set_slot(19, 0.0f);
    {
        const Vec3 h{{1, 2, 3}};
        float d[21];
        EXPECT_NEAR(Strain(h, d), F_CW * 0.02f * 0.02f, 1e-6f * F_CW * 0.0004f);
        // Direction (1, 2, 3)/sqrt(14): sum x^4 = 98/196, sum x^6 = 794/2744,
        // sum x^8 = 6818/38416.
        const double s4 = 98.0 / 196.0, s6 = 794.0 / 2744.0, s8 = 6818.0 / 38416.0;
        const double K41 = 2.5 * s4 - 1.5;
        const double K61 = 21.65625 * s6 - 29.53125 * s4 + 8.4375;
        const double K81 = (97.5 * s8 - 182.0 * s6 + 105.0 * s4 - 17.5) / 3.0;
        const double t = 2.0 * F_CW * 0.02;
        EXPECT_NEAR(d[0], t, 1e-6 * t);
        EXPECT_NEAR(d[1], t * K41, 1e-5 * t);
        EXPECT_NEAR(d[2], t * K61, 1e-5 * t);
        EXPECT_NEAR(d[3], t * K81, 1e-5 * t);
        for (int i = 4; i < 21; ++i) EXPECT_EQ(d[i], 0.0f) << i;
    }
    // Along the unique axis of 6/mmm every harmonic with x or y vanishes and P2 = P4 = P6 = 1.
    Use_Cell(Hexa);
    Phase_Flags.Strain_Model(1) = 12;
    for (int i = 0; i < 5; ++i) set_slot(18 + i, 0.01f * (i + 1));
    EXPECT_NEAR(Strain({{0, 0, 2}}), F_CW * 0.1f * 0.1f, 1e-5f * F_CW * 0.01f);
    // Time of flight without a conversion constant gives no strain.
    Pattern_Block.Uni(1) = 1;
    Pattern_Block.Dtt1_Total(1) = 0.0f;
    EXPECT_EQ(Strain({{1, 2, 3}}), 0.0f);
    Pattern_Block.Uni(1) = 0;
    // Model 9 of the classic family: every term a function of the direction alone.
    Use_Cell(Cubic);
    Phase_Flags.Str(1) = 0;
    Phase_Flags.Strain_Model(1) = 9;
    const float t[4] = {0.5f, 0.25f, 0.125f, 2.0f};
    for (int i = 0; i < 4; ++i) set_slot(18 + i, t[i]);
    for (const Vec3& h : {Vec3{{1, 2, 3}}, Vec3{{2, 4, 6}}}) {
        const float N = 14.0f;
        EXPECT_NEAR(Strain(h),
                    t[0] + t[1] * 81 / (N * N) + t[2] * (36 + 4) / (N * N) + t[3] * 4 / (N * N),
                    1e-6f);
    }
    // A reflection number beyond MaxREFLX stops the run.
    try {
        STRAIN(1, Dimensions.MaxREFLX + 1, {{1, 0, 0}}, 1, 0.1f, Metric_Of(1, 1));
        ADD_FAILURE() << "no stop";
    } catch (const Run_Stop& stop) {
        EXPECT_NE(std::string(stop.what()).find("Too many reflections passed to STRAIN!"),
                  std::string::npos);
    }
}

TEST_F(Broadening, SizeDerivativesAgreeWithCentralDifferences) {
    const Model_Case cases[] = {
        {"quadratic form", 2, 0, 51, 6, 1.0f, Tric}, {"needle", 0, 1, 51, 1, 1.0f, Mono},
        {"platelet", 0, -1, 51, 1, 1.0f, Mono},      {"plain", 0, 11, 51, 1, 1.0f, Mono},
        {"harmonic 2/m", 0, 15, 51, 9, 1.0f, Mono},  {"harmonic 6/m", 0, 19, 51, 6, 1.0f, Hexa},
        {"harmonic 4/m", 0, 21, 51, 8, 1.0f, Tetra},
    };
    const Vec3 h{{2, 3, 5}};
    for (const Model_Case& c : cases) {
        Reset_Job_Defaults();
        Pattern_Block.Lambda(1, 1) = 1.54056f;
        Use_Cell(c.cell);
        Phase_Flags.Str(1) = c.str;
        Phase_Flags.Size_Model(1) = c.model;
        Phase_Flags.Platelet_Vector(1, 3) = 1.0f;
        Phase_Flags.Platelet_Vector(1, 4) = Inverse_D2(Metric_Of(1, 1), {{0, 0, 1}});
        fill_slots(51, 9, c.scale);
        expect_derivatives(c.name, 51, c.count, [&](float* d) { return Size(h, d); });
    }
}

TEST_F(Broadening, SizeEdgeCases) {
    Use_Cell(Cubic);
    const float Q = 0.036475625f * 1.54056f;
    set_slot(51, 2.0f);
    struct Case {
        int model;
        Vec3 h;
        bool plain;
    };
    const Case cases[] = {
        {2, {{0, 0, 4}}, true},      {2, {{1, 0, 4}}, false},     {-14, {{2, 0, 0}}, false},
        {-14, {{1, 1, 1}}, false},   {-14, {{1, 0, 0}}, true},    {10, {{1, 0, 1}}, true},
        {10, {{1, 0, 2}}, false},    {10, {{1, 1, 1}}, false},    {12, {{2.5f, 1, 0}}, true},
        {12, {{-2.5f, 1, 0}}, true}, {12, {{2.4f, 1, 0}}, false}, {14, {{1, 1, 1}}, true},
        {14, {{2, 2, 1}}, false},    {-11, {{1, 2, 3}}, true},    {25, {{1, 2, 3}}, true},
    };
    for (const Case& c : cases) {
        Phase_Flags.Size_Model(1) = c.model;
        float d[21];
        const float v = Size(c.h, d);
        EXPECT_NEAR(v, c.plain ? Q * 2.0f : 0.0f, 1e-7f) << "model " << c.model;
        EXPECT_NEAR(d[0], c.plain ? Q : 0.0f, 1e-7f) << "model " << c.model;
        for (int i = 1; i < 21; ++i) EXPECT_EQ(d[i], 0.0f);
    }
    // The second wavelength's Q.
    Phase_Flags.Size_Model(1) = 25;
    EXPECT_NEAR(Size({{1, 0, 0}}, nullptr, 2), 0.036475625f * 1.54439f * 2.0f, 1e-7f);
    // Needle and platelet about c: along the axis the needle has the plain value and the
    // platelet none; perpendicular to it the other way round.
    Phase_Flags.Platelet_Vector(1, 3) = 2.0f;
    Phase_Flags.Platelet_Vector(1, 4) = Inverse_D2(Metric_Of(1, 1), {{0, 0, 2}});
    Phase_Flags.Size_Model(1) = 1;
    EXPECT_NEAR(Size({{0, 0, 3}}), Q * 2.0f, 1e-6f);
    EXPECT_NEAR(Size({{2, 1, 0}}), 0.0f, 1e-6f);
    Phase_Flags.Size_Model(1) = -1;
    EXPECT_NEAR(Size({{0, 0, 3}}), 0.0f, 2e-4f);
    EXPECT_NEAR(Size({{2, 1, 0}}), Q * 2.0f, 1e-6f);
    // The quadratic form with only z1 on a cubic cell: Q z1 h^2 d^2.
    Phase_Flags.Size_Model(1) = 30;
    EXPECT_NEAR(Size({{1, 2, 3}}), Q * 2.0f * 1.0f / s2_of({{1, 2, 3}}), 1e-5f);
    // Harmonics of -1 with only z1: Q z1 for every reflection.
    Phase_Flags.Size_Model(1) = 22;
    for (const Vec3& h : Generic_Reflections) EXPECT_NEAR(Size(h), Q * 2.0f, 1e-6f);
    // A reflection without a scattering vector.
    EXPECT_EQ(Size({{0, 0, 0}}), 0.0f);
}

TEST_F(Broadening, SizeConditions) {
    Use_Cell(Cubic);
    const float Q = 0.036475625f * 1.54056f;
    auto& pf = Phase_Flags;
    // Condition 1: h = 2n (all sign codes 0); condition 2: reflections with positive h, k = 0,
    // positive l and l = 2n + 1; condition 3: k with n4 = n5 = 0, which holds only for k = 0.
    const float values[3][5] = {{1, 0, 0, 2, 0}, {0, 0, 1, 2, 1}, {0, 1, 0, 0, 0}};
    const int signs[3][3] = {{0, 0, 0}, {1, 0, 3}, {0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        for (int m = 0; m < 5; ++m) pf.Size_Condition_Values(1, m + 1, i + 1) = values[i][m];
        for (int m = 0; m < 3; ++m) pf.Size_Condition_Indices(1, m + 1, i + 1) = signs[i][m];
    }
    for (int i = 1; i <= 3; ++i) set_slot(50 + i, 10.0f * i);
    pf.Size_Model(1) = -3;
    struct Case {
        Vec3 h;
        int condition;
    };
    const Case cases[] = {{{{2, 0, 0}}, 1},  {{{2, 1, 3}}, 1}, {{{1, 0, 3}}, 2}, {{{1, 0, 2}}, 3},
                          {{{-1, 0, 3}}, 3}, {{{1, 1, 3}}, 0}, {{{3, 1, 2}}, 0}};
    for (const Case& c : cases) {
        float d[21];
        const float v = Size(c.h, d);
        const float expected = c.condition ? Q * 10.0f * c.condition : 0.0f;
        EXPECT_NEAR(v, expected, 1e-6f) << c.h(1) << c.h(2) << c.h(3);
        for (int i = 0; i < 21; ++i)
            EXPECT_EQ(d[i], i + 1 == c.condition ? Q : 0.0f) << "entry " << i;
    }
    // The conditions with zero index factors that the reader counted are left out at the end.
    EXPECT_NEAR(Size({{3, 0, 2}}), Q * 30.0f, 1e-6f);
    pf.Size_Zero_Hkl_Count(1) = 1;
    EXPECT_NEAR(Size({{3, 0, 2}}), 0.0f, 1e-6f);
}

TEST_F(Broadening, ShiftDerivativesAgreeWithCentralDifferences) {
    const Vec3 h{{2, 3, 5}};
    for (int model : {101, 102, -102, 103, 104, 106, 108, 113}) {
        Reset_Job_Defaults();
        Pattern_Block.Lambda(1, 1) = 1.54056f;
        Use_Cell(Tric);
        Phase_Flags.ModS(1) = model;
        fill_slots(64, 21, 0.01f);
        const float g = tan_theta(h);
        expect_derivatives("shift " + std::to_string(model), 64, 21,
                           [&](float* d) { return Shift(h, g, d); });
    }
    for (int model : {1, -1, 2}) {
        Reset_Job_Defaults();
        Pattern_Block.Lambda(1, 1) = 1.54056f;
        Use_Cell(Mono);
        Phase_Flags.ModS(1) = model;
        Phase_Flags.Shift_Axis(1, 1) = 1.0f;
        Phase_Flags.Shift_Axis(1, 4) = Inverse_D2(Metric_Of(1, 1), {{1, 0, 0}});
        Reflection_Arrays.FHASEN(1, 1) = 0.7f;
        set_slot(38, 0.05f);
        EXPECT_EQ(Shift_Derivative_Slot(1, 0), 38);
        expect_derivatives("shift " + std::to_string(model), 38, 1,
                           [&](float* d) { return Shift(h, tan_theta(h), d); });
    }
}

TEST_F(Broadening, ShiftEdgeCases) {
    Use_Cell(Mono);
    Phase_Flags.ModS(1) = 103;
    set_slot(64, 0.3f);
    const Vec3 h{{2, 1, 1}};
    const float s2 = s2_of(h), g = tan_theta(h);
    EXPECT_NEAR(Shift(h, g), 0.02f * g * 0.3f * 4.0f / s2, 1e-6f);
    // Time of flight: the same coefficients shift the other way, by -0.01 d dtt1 / s2.
    Pattern_Block.Uni(1) = 1;
    Pattern_Block.Dtt1_Total(1) = 7000.0f;
    const float d = 1.0f / std::sqrt(s2);
    EXPECT_NEAR(Shift(h, d), -0.01f * d * 7000.0f / s2 * 0.3f * 4.0f, 1e-3f);
    Pattern_Block.Uni(1) = 0;
    // Shift conditions: (1 0 0; n4 2, n5 1) and (0 1 0; n4 2, n5 0).
    Phase_Flags.ModS(1) = -2;
    const int cond[2][5] = {{1, 0, 0, 2, 1}, {0, 1, 0, 2, 0}};
    for (int i = 0; i < 2; ++i)
        for (int m = 0; m < 5; ++m) Phase_Flags.Shift_Conditions(1, m + 1, i + 1) = cond[i][m];
    set_slot(64, 0.5f);
    set_slot(65, 0.7f);
    const auto b = [&](const Vec3& r) { return 2.0f * tan_theta(r) / s2_of(r) * 0.01f; };
    EXPECT_NEAR(Shift({{1, 0, 0}}, tan_theta({{1, 0, 0}})), 0.5f * b({{1, 0, 0}}), 1e-7f);
    EXPECT_EQ(Shift({{2, 1, 0}}, tan_theta({{2, 1, 0}})), 0.0f);
    EXPECT_NEAR(Shift({{2, 2, 0}}, tan_theta({{2, 2, 0}})), 0.7f * b({{2, 2, 0}}), 1e-7f);
    // (0 0 1) meets t = 0 in condition 1, whose n4 and n5 differ: no shift, and condition 2 is
    // not tried.
    EXPECT_EQ(Shift({{0, 0, 1}}, tan_theta({{0, 0, 1}})), 0.0f);
    // A condition with n4 = n5 = 0 holds only where its t is 0, and never divides.
    Phase_Flags.ModS(1) = -3;
    const int zero[5] = {0, 0, 1, 0, 0};
    for (int m = 0; m < 5; ++m) Phase_Flags.Shift_Conditions(1, m + 1, 3) = zero[m];
    set_slot(66, 0.9f);
    EXPECT_NEAR(Shift({{2, 1, 0}}, tan_theta({{2, 1, 0}})), 0.9f * b({{2, 1, 0}}), 1e-7f);
    EXPECT_EQ(Shift({{2, 1, 1}}, tan_theta({{2, 1, 1}})), 0.0f);
    // Axial shift: a reflection perpendicular to the axis is not shifted.
    Phase_Flags.ModS(1) = 1;
    Phase_Flags.Shift_Axis(1, 2) = 1.0f;
    Phase_Flags.Shift_Axis(1, 4) = Inverse_D2(Metric_Of(1, 1), {{0, 1, 0}});
    set_slot(38, 0.25f);
    EXPECT_NEAR(Shift({{1, 0, 1}}, 0.3f), 0.0f, 1e-7f);
    EXPECT_NEAR(Shift({{0, 2, 0}}, 0.3f), 0.25f, 1e-6f);
    // The shift by the structure-factor phase: Shift1 tan(theta) phase.
    Phase_Flags.ModS(1) = 2;
    Reflection_Arrays.FHASEN(1, 1) = 1.25f;
    EXPECT_NEAR(Shift({{1, 1, 1}}, 0.0f), 0.25f * tan_theta({{1, 1, 1}}) * 1.25f, 1e-6f);
    // No model, no shift.
    Phase_Flags.ModS(1) = 0;
    EXPECT_EQ(Shift({{1, 1, 1}}, 0.3f), 0.0f);
}

// Energy-dispersive data: the size term and the shift scale with the pattern's conversion
// constant, the control file's Dtt1 plus the resolution file's, as the peak position does; the
// refined Dtt1 alone is only the correction to the instrument's.
TEST_F(Broadening, EnergyModelsScaleWithTheWholeConversionConstant) {
    Use_Cell(Mono);
    Pattern_Block.Uni(1) = 2;
    Pattern_Block.Dtt1_Total(1) = 71.1f;
    Global_Params.Global_Param_Values(2, 1) = 1.1f;
    const Vec3 h{{2, 1, 1}};
    Phase_Flags.Size_Model(1) = 25;
    set_slot(51, 2.0f);
    EXPECT_NEAR(Size(h), 0.00063661975f * 71.1f * 2.0f, 1e-6f);
    // ModS 103 with only its first coefficient: 0.5 Dtt1 / (1/d) 0.01 times 0.3 h^2.
    Phase_Flags.Size_Model(1) = 0;
    Phase_Flags.ModS(1) = 103;
    set_slot(64, 0.3f);
    const float s = std::sqrt(s2_of(h));
    EXPECT_NEAR(Shift(h, s), 0.005f * 71.1f / s * 0.3f * 4.0f, 1e-5f);
}

}  // namespace
