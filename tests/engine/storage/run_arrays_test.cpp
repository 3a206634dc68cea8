// The arrays sized at run time: their extents, the memory total they add up to, and the stop
// when an allocation is refused.

#include "engine/storage/run_arrays.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "storage_test_support.h"

namespace {

using namespace engine;
using storage_test::Message_Capture;

// A number right-aligned in 10 columns, as the allocation message writes it.
std::string I10(std::int64_t n) {
    std::string s = std::to_string(n);
    return std::string(10 - s.size(), ' ') + s;
}

void Set_Dimensions(int points, int reflections, int params, int overlaps, int patterns) {
    Dimensions = {patterns, points, reflections, params, overlaps};
}

// The memory the allocation table counts, written out row by row from the table's bounds and
// its "counted" column.
std::int64_t Counted_By_Table(std::int64_t P, std::int64_t R, std::int64_t Q, std::int64_t O,
                              std::int64_t N) {
    const std::int64_t parameter = 20 * Q                // NAMPAR
                                   + 7 * 4 * Q           // ILI NUMPAR JPOUT IANA SHF VLIM1 VLIM2
                                   + 1 * Q               // VL_Ch
                                   + 3 * 4 * Q           // DERIV VX DVX
                                   + 2 * 4 * Q           // VALX SVALX, counted for Q elements
                                   + 4 * Q * Q           // RJAC
                                   + 4 * Q * 10;         // SOLUC
    const std::int64_t overlap = 3 * 4 * O + 4 * O * Q;  // TANN TANN2 HSS, DERSTO
    const std::int64_t reflection = 1 * R * N            // SPEC_REF
                                    + 4 * R * N          // IREFS
                                    + 60 * R * N         // extraSXinfo
                                    + 3 * 4 * R * N      // MLT ICOD IHKL
                                    + 1 * R * 80         // Code_ph
                                    + 16 * 4 * R * N     // FF .. CORR
                                    + 4 * R * 6 * N      // REFS
                                    + 4 * 3 * R;         // Mhv
    const std::int64_t point = 25 * N                    // WGHT
                               + 6 * 4 * P * N           // TXV Y YC BK KR IWW
                               + 4 * P * std::max<std::int64_t>(2, N);  // VAR
    return parameter + overlap + reflection + point;
}

class Run_Arrays_Test : public ::testing::Test {
  protected:
    void SetUp() override {
        Deallocate_Refinement_Arrays();
        Array_Memory_Total = Fixed_Array_Memory;
    }
    void TearDown() override { Deallocate_Refinement_Arrays(); }
};

TEST_F(Run_Arrays_Test, StandardDimensionsAndOnePatternCountAsTheTableSays) {
    Set_Dimensions(70000, 20000, 500, 2024, 1);
    Allocate_Refinement_Arrays();
    EXPECT_EQ(Array_Memory_Total, 97726916 + Counted_By_Table(70000, 20000, 500, 2024, 1));
    // The four groups by hand: parameter, overlap, reflection and point arrays.
    EXPECT_EQ(Array_Memory_Total, 97726916 + 1054500 + 4072288 + 5140000 + 2240025);
    // VAR has two columns also for one pattern; every other point array one.
    EXPECT_EQ(Point_Arrays.VAR.extent(2), 2);
    for (auto* a : {&Point_Arrays.TXV, &Point_Arrays.Y, &Point_Arrays.YC, &Point_Arrays.BK}) {
        EXPECT_EQ(a->extent(1), 70000);
        EXPECT_EQ(a->extent(2), 1);
    }
    EXPECT_EQ(Reflection_Arrays.Code_ph.extent(2), NPATT);
    EXPECT_EQ(Reflection_Arrays.Mhv.extent(1), 3);
    EXPECT_EQ(Reflection_Arrays.Mhv.extent(2), 20000);
    EXPECT_EQ(Reflection_Arrays.REFS.extent(2), 6);
    EXPECT_EQ(Parameter_Arrays.VALX.lbound(1), 0);
    EXPECT_EQ(Parameter_Arrays.VALX.ubound(1), 500);
    EXPECT_EQ(Parameter_Arrays.RJAC.extent(2), 500);
    EXPECT_EQ(Overlap_Arrays.DERSTO.extent(2), 2024);
    EXPECT_EQ(Parameter_Arrays.SOLUC.extent(2), 10);
    const WGHT_Record& w = Point_Arrays.WGHT(1);
    EXPECT_FALSE(w.Refine);
    EXPECT_EQ(w.Coefficients(1), 0.2f);
    for (int k = 2; k <= 5; ++k) EXPECT_EQ(w.Coefficients(k), 0.0f);
    EXPECT_EQ(w.Coefficients(6), 1.0f / 3.0f);
}

TEST_F(Run_Arrays_Test, ThreePatternsGiveThreeColumnsEverywhere) {
    Set_Dimensions(100, 50, 7, 5, 3);
    Allocate_Refinement_Arrays();
    EXPECT_EQ(Array_Memory_Total, Fixed_Array_Memory + Counted_By_Table(100, 50, 7, 5, 3));
    for (const Run_Array_Base* a : std::vector<const Run_Array_Base*>{
             &Point_Arrays.TXV, &Point_Arrays.Y, &Point_Arrays.VAR, &Point_Arrays.IWW})
        EXPECT_EQ(a->current_extents()[1], 3) << a->name();
    EXPECT_EQ(Reflection_Arrays.REFS.extent(3), 3);
    EXPECT_EQ(Point_Arrays.WGHT.extent(1), 3);
    EXPECT_EQ(Reflection_Arrays.Code_ph.extent(2), NPATT);
}

TEST_F(Run_Arrays_Test, ReleasingTwiceLeavesTheTotalAtTheFixedArrays) {
    Set_Dimensions(100, 50, 7, 5, 2);
    Message_Capture messages;
    Allocate_Refinement_Arrays();
    Deallocate_Refinement_Arrays();
    EXPECT_EQ(Array_Memory_Total, Fixed_Array_Memory);
    EXPECT_FALSE(Point_Arrays.WGHT.is_allocated());
    EXPECT_FALSE(Parameter_Arrays.NAMPAR.is_allocated());
    Deallocate_Refinement_Arrays();
    EXPECT_EQ(Array_Memory_Total, Fixed_Array_Memory);
    EXPECT_TRUE(messages.lines().empty());
}

struct Stop_Case {
    const char* what;
    std::vector<std::string> lines;
};

// Runs the allocation, which must stop; returns the message lines.
std::vector<std::string> Allocation_Stop(void (*allocate)()) {
    Message_Capture messages;
    bool stopped = false;
    try {
        allocate();
    } catch (const Run_Stop& stop) {
        stopped = true;
        EXPECT_EQ(std::string(stop.what()), "    Deallocation of memory and stop proceeds");
    }
    EXPECT_TRUE(stopped);
    return messages.lines();
}

TEST_F(Run_Arrays_Test, ArrayBeyond32BitsStopsAtItsRow) {
    // NAMPAR would need 6e9 bytes: refused at the first array, with the fixed arrays' size.
    Set_Dimensions(70000, 20000, 300000000, 2024, 1);
    EXPECT_EQ(Allocation_Stop(Allocate_Refinement_Arrays),
              (std::vector<std::string>{" => Error allocating NAMPAR",
                                        " =>     Already allocated memory:   97726916 bytes",
                                        " =>     Deallocation of memory and stop proceeds"}));
    // 150 million names of 20 characters are 3e9 bytes by the table but more than 2^32 bytes
    // as they are held: refused all the same.
    Set_Dimensions(70000, 20000, 150000000, 2024, 1);
    EXPECT_EQ(Allocation_Stop(Allocate_Refinement_Arrays)[0], " => Error allocating NAMPAR");
    // RJAC of 40000 x 40000 reals (6.4e9 bytes): the rows before it are counted, then released.
    Set_Dimensions(70000, 20000, 40000, 2024, 1);
    const std::int64_t before_rjac = 40000LL * (20 + 7 * 4 + 1 + 3 * 4 + 2 * 4);
    EXPECT_EQ(Allocation_Stop(Allocate_Refinement_Arrays)[1],
              " =>     Already allocated memory: " + I10(97726916 + before_rjac) + " bytes");
    EXPECT_EQ(Array_Memory_Total, Fixed_Array_Memory);
    EXPECT_FALSE(Parameter_Arrays.NAMPAR.is_allocated());
}

TEST_F(Run_Arrays_Test, SecondAllocationWithoutReleaseStopsAtNAMPAR) {
    Set_Dimensions(100, 50, 7, 5, 1);
    Allocate_Refinement_Arrays();
    const std::int64_t total = Array_Memory_Total;
    const std::vector<std::string> lines = Allocation_Stop(Allocate_Refinement_Arrays);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], " => Error allocating NAMPAR");
    EXPECT_EQ(lines[1], " =>     Already allocated memory: " + I10(total) + " bytes");
    EXPECT_EQ(Array_Memory_Total, Fixed_Array_Memory);
    EXPECT_FALSE(Point_Arrays.Y.is_allocated());
}

TEST_F(Run_Arrays_Test, SimAnnealArrayReshapesY) {
    Set_Dimensions(100, 50, 7, 5, 3);
    Allocate_Refinement_Arrays();
    const std::int64_t total = Array_Memory_Total;
    Allocate_SimAnneal_Array();
    EXPECT_EQ(Point_Arrays.Y.extent(1), 100);
    EXPECT_EQ(Point_Arrays.Y.extent(2), 2);
    EXPECT_EQ(Array_Memory_Total, total - 100 * 3 * 4 + 100 * 2 * 4);
    Deallocate_Refinement_Arrays();
    EXPECT_EQ(Array_Memory_Total, Fixed_Array_Memory);
}

TEST_F(Run_Arrays_Test, SimAnnealArrayBeyond32BitsStops) {
    Set_Dimensions(100, 50, 7, 5, 1);
    Allocate_Refinement_Arrays();
    Dimensions.MaxPOINT = 600000000;  // Y of (P, 2) would need 4.8e9 bytes
    const std::vector<std::string> lines = Allocation_Stop(Allocate_SimAnneal_Array);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], " => Error allocating Y_SimAnneal");
    EXPECT_EQ(Array_Memory_Total, Fixed_Array_Memory);
}

TEST_F(Run_Arrays_Test, DimensionsBelowOneGiveArraysWithoutElements) {
    Set_Dimensions(0, -3, 0, 0, 1);
    Allocate_Refinement_Arrays();
    EXPECT_TRUE(Point_Arrays.Y.is_allocated());
    EXPECT_EQ(Point_Arrays.Y.size(), 0);
    EXPECT_EQ(Parameter_Arrays.VALX.size(), 1);  // (0:0)
    EXPECT_EQ(Array_Memory_Total, Fixed_Array_Memory + 25);
}

}  // namespace
