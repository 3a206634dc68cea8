// The pattern operations: every per-pattern item moves with its pattern, every other item stays,
// and the limits refuse with their messages.

#include "engine/storage/pattern_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "member_probe.h"
#include "storage_test_support.h"

namespace {

using namespace engine;
using storage_test::Index_Map;
using storage_test::Message_Capture;
using storage_test::Snapshot;

// Second and third of the sizes given to Dimensions. They are small because whole jobs are filled
// and compared, and they enter the expected byte counts: 121 * 2 + 24 * 3 = 314 for a pattern
// column.
constexpr int P = 3, R = 2;

// Builds a job in which content tells its position. The old arrays are released before the sizes
// change, and the sizes are set before the new arrays are allocated.
void Set_Up_Job(int patterns) {
    Deallocate_Refinement_Arrays();
    // Several tests set up more than one job, with no TearDown in between, so the total is put
    // back here as well.
    Array_Memory_Total = Fixed_Array_Memory;
    Dimensions = {patterns, P, R, 2, 2};
    Allocate_Refinement_Arrays();
    storage_test::Fill_Everything();
    // The whole range is written whatever the number of patterns, so that a change beyond the
    // job's last pattern is noticed too. Index 0 gets a run file name only.
    for (int k = 0; k <= 80; ++k) {
        Run_File_Names(k) = "data_" + std::to_string(k);
        if (k == 0) continue;
        Data_File_Extensions(k) = "." + std::to_string(k);
        Resolution_File_Names(k) = "irf_" + std::to_string(k);
        Reflection_File_Is_Data_File(k) = k % 3 == 0;
    }
}

// Every fixed member moved along its pattern dimension by `source`, all others unchanged.
void Expect_Fixed_Members(const Snapshot& before, const Index_Map& source) {
    // Counts along with the loops, which visit the members in the order Take_Snapshot saved them;
    // the pairing breaks if either order changes.
    std::size_t i = 0;
    for (Fixed_Block* block : Fixed_Blocks()) {
        for (Fixed_Member* m : block->members()) {
            SCOPED_TRACE(std::string(m->name()));
            // A result of 0 makes Elements_Not_Moved demand unchanged content and ignore source.
            const int dim = m->dim_of(Dim_Role::Pattern);
            EXPECT_EQ(storage_test::Elements_Not_Moved(storage_test::View_Of(*m), before.members[i],
                                                       dim, source),
                      0);
            ++i;
        }
    }
}

// Every per-pattern run-time array of the table, and the intensity factors' weights that go
// with REFS, re-allocated with the columns the rule gives, its columns taken from `source`;
// Code_ph moved within its fixed columns by `code_ph_source`; every other array unchanged.
void Expect_Run_Arrays(const Snapshot& before, int patterns, const Index_Map& source,
                       const Index_Map& code_ph_source) {
    std::size_t i = 0;
    for (Run_Array_Base* a : Run_Arrays()) {
        SCOPED_TRACE(std::string(a->name()));
        const storage_test::View x = storage_test::View_Of(*a);
        const storage_test::Saved& old = before.arrays[i];
        if ((a->row() > 0 || a == &Reflection_Arrays.Intensity_Weight) && a->per_pattern()) {
            const bool two = a->name() == "Y" || a->name() == "VAR";
            // Y and VAR keep at least two columns: one pattern gives 2, three patterns give 3.
            // After a delete from two patterns, source is therefore asked for column 2 as well.
            const int columns = two ? std::max(patterns, 2) : patterns;
            EXPECT_EQ(storage_test::Columns_Not_Moved(x, old, columns, source), 0);
        } else if (a->name() == "Code_ph") {
            // Dimension 2 is the pattern here. The extents must equal the saved ones, or the check
            // reports a mismatch.
            EXPECT_EQ(storage_test::Elements_Not_Moved(x, old, 2, code_ph_source), 0);
        } else {
            EXPECT_EQ(storage_test::Elements_Not_Moved(x, old, 0, storage_test::Same_Index), 0);
        }
        ++i;
    }
}

void Expect_Run_Files(const Index_Map& source) {
    EXPECT_EQ(Run_File_Names(0), "data_0");
    for (int k = 1; k <= 80; ++k) {
        // Texts name their old position exactly, while the flag only tells whether that position
        // was a multiple of 3.
        const int s = source(k);
        EXPECT_EQ(Run_File_Names(k), "data_" + std::to_string(s));
        EXPECT_EQ(Data_File_Extensions(k), "." + std::to_string(s));
        EXPECT_EQ(Resolution_File_Names(k), "irf_" + std::to_string(s));
        EXPECT_EQ(Reflection_File_Is_Data_File(k), s % 3 == 0);
    }
}

// TearDown also runs after a failed ASSERT, so one test's arrays and byte total do not reach the
// next.
class Pattern_Table : public ::testing::Test {
  protected:
    // The pattern operations count by their own figures, which the release of the arrays does
    // not take back: the total goes back to where a job starts.
    void TearDown() override {
        Deallocate_Refinement_Arrays();
        Array_Memory_Total = Fixed_Array_Memory;
    }
};

TEST_F(Pattern_Table, CopyPutsTheSourceAfterTheLastPattern) {
    // Covers a first copy, a source that is not the last pattern, and a copy that lands in
    // position 80, the last one Set_Up_Job names.
    const std::pair<int, int> cases[] = {{1, 1}, {3, 2}, {79, 1}};
    for (const auto& [n, s] : cases) {
        SCOPED_TRACE("n = " + std::to_string(n) + ", source = " + std::to_string(s));
        Set_Up_Job(n);
        const Snapshot before = storage_test::Take_Snapshot();
        const std::int64_t total = Array_Memory_Total;
        Message_Capture messages;
        Copy_Pattern(s);
        // The captures are spelled out because C++17 lambdas cannot capture structured bindings by
        // name. With n = 3 and s = 2, position 4 takes pattern 2 and the others keep their own.
        const Index_Map source = [n = n, s = s](int k) { return k == n + 1 ? s : k; };
        Expect_Fixed_Members(before, source);
        Expect_Run_Arrays(before, n + 1, source, source);
        Expect_Run_Files(source);
        // The arrays now have n + 1 columns, but the count is expected to stay n; raising it is
        // left to the caller.
        EXPECT_EQ(Dimensions.Number_of_Patterns, n);
        // From one pattern the total rises by 314. From more it rises by 314 + 12 = 326, as Y then
        // needs a new column; with n = 1 its second column already exists.
        EXPECT_EQ(Array_Memory_Total, total + 121 * R + 24 * P + (n > 1 ? 4 * P : 0));
        EXPECT_TRUE(messages.lines().empty());
    }
}

TEST_F(Pattern_Table, DeleteMovesTheLaterPatternsDown) {
    // The pair 3, 3 deletes the last pattern, where source maps each position to itself; 2, 1 is
    // the case in which Y and VAR keep both columns.
    const std::pair<int, int> cases[] = {{3, 1}, {3, 3}, {2, 1}, {80, 1}};
    for (const auto& [n, p] : cases) {
        SCOPED_TRACE("n = " + std::to_string(n) + ", p = " + std::to_string(p));
        Set_Up_Job(n);
        const Snapshot before = storage_test::Take_Snapshot();
        const std::int64_t total = Array_Memory_Total;
        Message_Capture messages;
        Delete_Pattern(p);
        // Positions p to n - 1 take the next pattern; position n keeps the former last one.
        const Index_Map source = [n = n, p = p](int k) { return k >= p && k < n ? k + 1 : k; };
        Expect_Fixed_Members(before, source);
        // The run-time arrays lose a column, whereas the fixed members keep their extents, so
        // position n is still compared there.
        Expect_Run_Arrays(before, n - 1, source, source);
        Expect_Run_Files(source);
        EXPECT_EQ(Dimensions.Number_of_Patterns, n);
        // The extra 12 bytes come off only from three patterns up: going from 2 to 1 frees no
        // column of Y.
        EXPECT_EQ(Array_Memory_Total, total - 121 * R - 24 * P - (n > 2 ? 4 * P : 0));
        EXPECT_TRUE(messages.lines().empty());
    }
}

// One refused call with the job size it needs and the exact message expected. The operation is a
// plain function pointer, so the lambdas in the table cannot capture anything.
struct Refusal {
    const char* what;
    int patterns;
    void (*operation)();
    std::string message;
};

TEST_F(Pattern_Table, LimitsAndBadPatternNumbersChangeNothing) {
    const Refusal cases[] = {
        {"copy with the table full", NPATT, [] { Copy_Pattern(1); },
         " => Error copying the Pattern. You already have the maximum number of patterns "
         "allowed!"},
        {"grow with the table full", NPATT, [] { Grow_Pattern_Arrays(); },
         " => Error increasing the number of Patterns. You have the maximum possible!"},
        {"copy of pattern 0", 2, [] { Copy_Pattern(0); },
         " => Error copying the Pattern. The pattern to copy does not exist!"},
        {"copy of a pattern beyond the count", 2, [] { Copy_Pattern(3); },
         " => Error copying the Pattern. The pattern to copy does not exist!"},
        {"delete in a one-pattern job", 1, [] { Delete_Pattern(1); },
         " => Error decreasing the number of Patterns. You have 0 Patterns to delete!"},
        {"shrink of a one-pattern job", 1, [] { Shrink_Pattern_Arrays(1); },
         " => Error decreasing the number of Patterns. You have 0 Patterns to delete!"},
        {"delete of a pattern beyond the count", 3, [] { Delete_Pattern(4); },
         " => Error deleting the Pattern. The pattern to delete does not exist!"},
        {"shrink of pattern 0", 3, [] { Shrink_Pattern_Arrays(0); },
         " => Error decreasing the number of Patterns. The pattern does not exist!"},
    };
    // A refusal changes nothing, so cases of one pattern count share their set-up.
    int patterns = -1;
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // The start value -1 matches no case, so the first one sets up its job. Cases of one size
        // stand together in the table, which makes four set-ups serve all eight.
        if (c.patterns != patterns) Set_Up_Job(patterns = c.patterns);
        const std::uint64_t before = storage_test::Fingerprint();
        const std::int64_t total = Array_Memory_Total;
        Message_Capture messages;
        c.operation();
        // The hash covers extents as well as values, so an array re-allocated to another shape
        // would show up even with equal content.
        EXPECT_EQ(storage_test::Fingerprint(), before);
        Expect_Run_Files(storage_test::Same_Index);
        EXPECT_EQ(Array_Memory_Total, total);
        // Comparing the whole list also fails on a second message or on none.
        EXPECT_EQ(messages.lines(), std::vector<std::string>{c.message});
    }
}

TEST_F(Pattern_Table, GrowAndShrinkCountTheParts_Figures) {
    // With the standard sizes a pattern column adds 4,100,000 bytes, and 4,380,000 once Y
    // needs a column of its own.
    Deallocate_Refinement_Arrays();
    // These sizes give the figures above: 121 * 20,000 + 24 * 70,000 = 2,420,000 + 1,680,000 =
    // 4,100,000, and a column of Y adds 4 * 70,000 = 280,000.
    Dimensions = {1, 70000, 20000, 20, 20};
    Allocate_Refinement_Arrays();
    // Read after the allocation, so the checks below concern differences alone.
    const std::int64_t start = Array_Memory_Total;
    ASSERT_TRUE(Grow_Pattern_Arrays());
    EXPECT_EQ(Array_Memory_Total, start + 4100000);
    EXPECT_EQ(Point_Arrays.Y.extent(2), 2);
    EXPECT_EQ(Point_Arrays.VAR.extent(2), 2);
    // Growing does not raise the count itself. Without this line the next call would again start
    // from one pattern, and Y would not get its third column.
    Dimensions.Number_of_Patterns = 2;
    ASSERT_TRUE(Grow_Pattern_Arrays());
    EXPECT_EQ(Array_Memory_Total, start + 4100000 + 4380000);
    Dimensions.Number_of_Patterns = 3;
    // Undoes the step from two to three patterns, so the 4,380,000 bytes come off, including the
    // third column of Y.
    ASSERT_TRUE(Shrink_Pattern_Arrays(2));
    EXPECT_EQ(Point_Arrays.Y.extent(2), 2);
    EXPECT_EQ(Array_Memory_Total, start + 4100000);
    Dimensions.Number_of_Patterns = 2;
    ASSERT_TRUE(Shrink_Pattern_Arrays(1));
    EXPECT_EQ(Array_Memory_Total, start);
    EXPECT_EQ(Point_Arrays.TXV.extent(2), 1);
    EXPECT_EQ(Point_Arrays.WGHT.extent(1), 1);
}

TEST_F(Pattern_Table, GrowKeepsTheColumnsAndLeavesTheNewOneAtStartValues) {
    Set_Up_Job(2);
    const Snapshot before = storage_test::Take_Snapshot();
    ASSERT_TRUE(Grow_Pattern_Arrays());
    // Source 0 tells Columns_Not_Moved to expect start values in column 3 rather than old content.
    const Index_Map source = [](int k) { return k <= 2 ? k : 0; };
    std::size_t i = 0;
    for (Run_Array_Base* a : Run_Arrays()) {
        // Same choice of arrays as in Expect_Run_Arrays. Y and VAR need no exception here, since
        // three patterns are already above their minimum of two columns.
        if ((a->row() > 0 || a == &Reflection_Arrays.Intensity_Weight) && a->per_pattern()) {
            EXPECT_EQ(storage_test::Columns_Not_Moved(storage_test::View_Of(*a), before.arrays[i],
                                                      3, source),
                      0)
                << a->name();
        }
        ++i;
    }
    // The new pattern's weighting record starts from the record's defaults.
    EXPECT_EQ(Point_Arrays.WGHT(3).Coefficients(1), 0.2f);
}

// Calls the shrink step directly rather than through Delete_Pattern. Code_ph is then expected to
// stay as it was, hence the separate map for it, while both columns of Y and VAR end up with the
// old column 2.
TEST_F(Pattern_Table, ShrinkOfTwoPatternsKeepsTwoColumnsOfYAndVAR) {
    Set_Up_Job(2);
    const Snapshot before = storage_test::Take_Snapshot();
    ASSERT_TRUE(Shrink_Pattern_Arrays(1));
    // Column 1 takes the second pattern; column 2 keeps what it held.
    Expect_Run_Arrays(
        before, 1, [](int) { return 2; }, storage_test::Same_Index);
}

}  // namespace
