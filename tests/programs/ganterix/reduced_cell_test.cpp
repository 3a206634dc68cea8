#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "crystal/cell_reduction.h"
#include "ganterix.h"

namespace {

struct Reduction_Case {
    std::array<float, 6> input;
    std::array<float, 7> expected;  // A, B, C, alpha, beta, gamma, V
};

// The volumes are the cell volumes worked out from the expected cells; the cells are the
// settings the reduction rules give (shortest vectors, then the unique angle as beta >= 90).
TEST(Reduce_Cell, SettingsAndShortestVectors) {
    const Reduction_Case cases[] = {
        {{5, 6, 7, 90, 100, 90}, {5, 6, 7, 90, 100, 90, 206.81f}},
        {{5, 7, 6, 90, 110, 90}, {5, 7, 6, 90, 110, 90, 197.34f}},
        {{3, 10, 4, 90, 90, 90}, {3, 10, 4, 90, 90, 90, 120.0f}},
        {{4, 4, 6, 90, 90, 120}, {4, 6, 4, 90, 120, 90, 83.14f}},
        {{6, 4, 4, 120, 90, 90}, {4, 6, 4, 90, 120, 90, 83.14f}},
        {{5, 6, 12, 90, 120, 90}, {5, 6, 10.4403f, 90, 95.4964f, 90, 311.77f}},
        {{5.1f, 6.3f, 7.2f, 92, 101, 88}, {5.1f, 6.3f, 7.2f, 88, 79, 88, 226.85f}},
        {{5, 5, 5, 90, 90, 90}, {5, 5, 5, 90, 90, 90, 125.0f}},
    };
    for (const auto& c : cases) {
        std::array<float, 7> r{};
        ganterix::Reduce_Cell(c.input[0], c.input[1], c.input[2], c.input[3], c.input[4],
                              c.input[5], r);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(r[i], c.expected[i], 2e-3f) << c.input[0] << " " << i;
        for (int i = 3; i < 6; ++i)
            EXPECT_NEAR(r[i], c.expected[i], 2e-3f) << c.input[0] << " " << i;
        EXPECT_NEAR(r[6], c.expected[6], 0.02f) << c.input[0];
    }
}

// The volume of every result equals that of the input lattice (a reduction keeps the lattice)
// and no edge is longer than before.
TEST(Reduce_Cell, KeepsTheVolumeOfTheLattice) {
    const std::array<float, 6> inputs[] = {{7.1f, 5.3f, 9.7f, 90, 117.3f, 90},
                                           {6.2f, 8.4f, 5.9f, 103.1f, 96.4f, 78.8f}};
    for (const auto& c : inputs) {
        const double rad = 3.14159265358979 / 180;
        const double ca = std::cos(c[3] * rad), cb = std::cos(c[4] * rad),
                     cg = std::cos(c[5] * rad);
        const double v =
            c[0] * c[1] * c[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
        std::array<float, 7> r{};
        ganterix::Reduce_Cell(c[0], c[1], c[2], c[3], c[4], c[5], r);
        EXPECT_NEAR(r[6], v, 1e-3 * v);
        // Shortest vectors: no edge grows, and the shortest edge stays.
        EXPECT_NEAR(std::min(r[0], std::min(r[1], r[2])), std::min(c[0], std::min(c[1], c[2])),
                    1e-4f);
        EXPECT_LE(r[0] + r[1] + r[2], c[0] + c[1] + c[2] + 1e-4f);
    }
}

// ganterix keeps its own Niggli reduction (it runs without the library): its cells equal the
// library's, for triclinic solutions in the settings the search gives them.
TEST(Niggli_Cell, EqualsTheLibrarysReduction) {
    const std::array<float, 6> cells[] = {
        {21.9847f, 6.7459f, 6.7976f, 69.065f, 136.309f, 122.016f},
        {12.4824f, 8.1239f, 7.1798f, 82.978f, 106.459f, 104.498f},
        {13.5644f, 6.6613f, 10.1563f, 56.023f, 120.552f, 116.369f},
        {7.3355f, 7.2474f, 5.4695f, 107.838f, 100.658f, 101.943f},
        {10.16012f, 6.09155f, 17.7501f, 90, 122.385f, 90},
        {4, 4, 4, 60, 60, 60},
        {5, 5, 5, 90, 90, 90},
    };
    for (const auto& c : cells) {
        std::array<float, 7> mine{};
        ASSERT_TRUE(ganterix::Niggli_Cell(c[0], c[1], c[2], c[3], c[4], c[5], mine)) << c[0];
        quarnel::Vec<float, 6> library{{c[0], c[1], c[2], c[3], c[4], c[5]}};
        quarnel::Clear_Metrics_Error();
        quarnel::Niggli_Reduce_Cell(library);
        ASSERT_FALSE(quarnel::Metrics_Error) << quarnel::Metrics_Error_Text;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(mine[i], library(i + 1), 2e-4f * mine[i]) << c[0];
        for (int i = 3; i < 6; ++i) EXPECT_NEAR(mine[i], library(i + 1), 0.01f) << c[0] << " " << i;
        // The lattice keeps its volume.
        const double rad = 3.14159265358979 / 180;
        const double ca = std::cos(c[3] * rad), cb = std::cos(c[4] * rad),
                     cg = std::cos(c[5] * rad);
        const double v =
            c[0] * c[1] * c[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
        EXPECT_NEAR(mine[6], v, 1e-4 * v) << c[0];
    }
}

}  // namespace
