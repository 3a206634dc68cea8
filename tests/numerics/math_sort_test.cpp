/*
 * Tests index sorting, text sorting and partitioning, stable counting sort by key, and evenly
 * spaced points on a plane segment. Small cases are compared with literal results, while larger
 * ones use fixed random seeds and are checked by a property or against a standard library sort.
 * Failures are reported through the global Math_Error flag, which outlives a call and a test.
 * Tests that expect a failure from a routine not shown to reset the flag therefore clear it first,
 * and some fill the output with a marker value to see whether it was written.
 */
#include "numerics/math_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "numerics/array.h"
#include "numerics/math_core.h"

using quarnel::Array;

namespace {

// The index is a permutation of 1..n that visits the keys in ascending order.
template <class K>
void Expect_Sorted_Permutation(const Array<K, 1>& keys, const Array<int, 1>& index, int n) {
    // One slot more than n, so that the one-based positions can be used directly; slot 0 stays
    // unused.
    std::vector<int> seen(static_cast<std::size_t>(n) + 1, 0);
    for (int m = 1; m <= n; ++m) {
        // The range checks must be fatal and come first: a wrong entry would otherwise index
        // outside both seen and keys. ASSERT leaves only this helper, and the calling test goes
        // on.
        ASSERT_GE(index(m), 1);
        ASSERT_LE(index(m), n);
        ++seen[index(m)];
        if (m > 1) {
            EXPECT_LE(keys(index(m - 1)), keys(index(m)));
        }
    }
    // With n entries inside 1..n, a count of one for each position proves that none is missing or
    // repeated.
    for (int m = 1; m <= n; ++m) EXPECT_EQ(seen[m], 1);
}

Array<std::string, 1> Texts(std::initializer_list<const char*> list) {
    Array<std::string, 1> t(static_cast<int>(list.size()));
    int k = 1;
    for (const char* s : list) t(k++) = s;
    return t;
}

std::vector<std::string> As_Vector(const Array<std::string, 1>& t) {
    return std::vector<std::string>(t.begin(), t.end());
}

}  // namespace

TEST(SORT, SmallCases) {
    Array<float, 1> keys{3, 1, 2};
    Array<int, 1> index(3);
    quarnel::SORT(keys, 3, index);
    // The result holds positions, not ranks: the smallest key, 1, stands at position 2, so
    // index(1) is 2.
    EXPECT_EQ(index(1), 2);
    EXPECT_EQ(index(2), 3);
    EXPECT_EQ(index(3), 1);

    Array<int, 1> one{42}, one_index{0};
    quarnel::SORT(one, 1, one_index);
    EXPECT_EQ(one_index(1), 1);
    Array<int, 1> untouched{-5};
    // A count of 0 must leave the index as it was, shown by the -5 that survives.
    quarnel::SORT(one, 0, untouched);
    EXPECT_EQ(untouched(1), -5);
    EXPECT_FALSE(quarnel::Math_Error);
}

TEST(SORT, ClearsAnEarlierError) {
    // The error state is set by hand to imitate an earlier failure; SORT has to reset both the
    // flag and the text.
    quarnel::Math_Error = true;
    quarnel::Math_Error_Text = " earlier failure";
    Array<int, 1> keys{2, 1}, index(2);
    quarnel::SORT(keys, 2, index);
    EXPECT_FALSE(quarnel::Math_Error);
    EXPECT_TRUE(quarnel::Math_Error_Text.empty());
}

TEST(SORT, InsertionAndPartitionPathsOrderRandomKeys) {
    std::mt19937 gen(7u);
    for (int n : {7, 8, 9, 50, 1000, 20000}) {
        // Few distinct integer keys (many ties) and real keys of both signs.
        std::uniform_int_distribution<int> small(-3, 3);
        std::uniform_real_distribution<float> real(-100.0f, 100.0f);
        Array<int, 1> ikeys(n);
        Array<float, 1> rkeys(n);
        // Only seven integer values are possible, so from n = 8 on ties are certain. SORT is not
        // required to keep tied keys in their original order, and the helper accepts either order.
        for (int m = 1; m <= n; ++m) ikeys(m) = small(gen), rkeys(m) = real(gen);
        const Array<int, 1> ikeys_before = ikeys;
        Array<int, 1> index(n);
        quarnel::SORT(ikeys, n, index);
        EXPECT_FALSE(quarnel::Math_Error);
        Expect_Sorted_Permutation(ikeys, index, n);
        // Only the index may be rearranged; the keys must stay in place.
        EXPECT_TRUE(std::equal(ikeys.begin(), ikeys.end(), ikeys_before.begin()));
        quarnel::SORT(rkeys, n, index);
        Expect_Sorted_Permutation(rkeys, index, n);
    }
}

TEST(SORT, EqualAndDescendingKeys) {
    Array<int, 1> equal(1000), index(1000);
    equal.fill(4);
    quarnel::SORT(equal, 1000, index);
    EXPECT_FALSE(quarnel::Math_Error);
    Expect_Sorted_Permutation(equal, index, 1000);

    const int n = 300;
    Array<float, 1> descending(n);
    // The keys fall from 149.5 to 0 in steps of 0.5 and are all different, so just one permutation
    // is correct: position 300 comes first and position 1 last.
    for (int m = 1; m <= n; ++m) descending(m) = static_cast<float>(n - m) * 0.5f;
    Array<int, 1> p(n);
    quarnel::SORT(descending, n, p);
    for (int m = 1; m <= n; ++m) EXPECT_EQ(p(m), n + 1 - m);
}

TEST(SORT, CountBeyondTheVectorsIsReported) {
    Array<int, 1> keys{1, 2, 3}, index(2);
    // Three keys exist but the index holds only two entries, so writing the third would run past
    // it.
    quarnel::SORT(keys, 3, index);
    EXPECT_TRUE(quarnel::Math_Error);
}

TEST(Sort_Texts, CharacterOrder) {
    struct Case {
        Array<std::string, 1> in;
        std::vector<std::string> out;
    };
    const Case cases[] = {
        {Texts({"pear", "Fig", "apple", "fig"}), {"Fig", "apple", "fig", "pear"}},
        {Texts({"a", "b", "c"}), {"a", "b", "c"}},
        {Texts({"x", "x", "x"}), {"x", "x", "x"}},
        {Texts({"only"}), {"only"}},
        // Blank-filled texts: "a" is "a " and so comes after "a" followed by a TAB (code 9).
        {Texts({"a", "a\t", "ab", "A"}), {"A", "a\t", "a", "ab"}},
        // Codes above 127 count as unsigned bytes, after the ASCII letters.
        {Texts({"\xe9t\xe9", "zoo", "abc"}), {"abc", "zoo", "\xe9t\xe9"}},
    };
    for (const Case& c : cases) {
        // The sort works in place and the cases are const, so each one is copied first.
        Array<std::string, 1> t = c.in;
        quarnel::Sort_Texts(t);
        EXPECT_EQ(As_Vector(t), c.out);
    }
    Array<std::string, 1> empty;
    // Nothing is compared here; the call only has to return on an empty vector.
    quarnel::Sort_Texts(empty);
}

TEST(Sort_Texts, AgreesWithAByteSortOfPaddedTexts) {
    std::mt19937 gen(3u);
    std::uniform_int_distribution<int> len(0, 6), ch(0, 4);
    const char alphabet[] = {'a', 'b', 'B', ' ', '\t'};
    for (int n : {2, 17, 500}) {
        Array<std::string, 1> t(n);
        std::vector<std::string> padded;
        for (int k = 1; k <= n; ++k) {
            std::string s;
            for (int c = len(gen); c > 0; --c) s += alphabet[ch(gen)];
            while (!s.empty() && s.back() == ' ') s.pop_back();
            t(k) = s;
            // Texts have at most six characters, so 8 - s.size() cannot wrap around and each
            // padded text has the same length. Byte order on these equals the blank-filled order
            // that the sort must follow.
            padded.push_back(s + std::string(8 - s.size(), ' '));
        }
        // std::string compares its characters as unsigned bytes.
        std::sort(padded.begin(), padded.end());
        quarnel::Sort_Texts(t);
        for (int k = 1; k <= n; ++k)
            EXPECT_EQ(t(k) + std::string(8 - t(k).size(), ' '), padded[k - 1]);
    }
}

TEST(Partition_Texts, SplitsAroundTheFirstText) {
    struct Case {
        Array<std::string, 1> in;
        std::vector<std::string> out;
        // Expected first position of the upper part: texts before it are not greater than the
        // original first text, those from it on are not smaller. For a single text it is 2, one
        // past the end.
        int marker;
    };
    const Case cases[] = {
        {Texts({"b", "a", "c"}), {"a", "b", "c"}, 2},
        {Texts({"c", "b", "a"}), {"a", "b", "c"}, 3},
        {Texts({"b", "b", "a", "c"}), {"a", "b", "b", "c"}, 3},
        {Texts({"z"}), {"z"}, 2},
        {Texts({"a", "a"}), {"a", "a"}, 2},
    };
    for (const Case& c : cases) {
        Array<std::string, 1> t = c.in;
        // Preset to 0, which is no expected result, so the value must come from the call.
        int marker = 0;
        quarnel::Partition_Texts(t, marker);
        EXPECT_EQ(As_Vector(t), c.out);
        EXPECT_EQ(marker, c.marker);
    }
    // Without this an error left by an earlier test could satisfy the check below.
    quarnel::Clear_Math_Error();
    Array<std::string, 1> empty;
    int marker = 0;
    quarnel::Partition_Texts(empty, marker);
    EXPECT_TRUE(quarnel::Math_Error);
    EXPECT_EQ(marker, 1);
}

TEST(Sort_Index_By_Key, StableCountingSort) {
    Array<int, 1> keys{5, 3, 5, 1}, list{1, 2, 3, 4}, out(4);
    quarnel::Sort_Index_By_Key(keys, 4, list, out);
    // Keys in list order are 5, 3, 5, 1. Entry 4 has the smallest, then 2, and the tied entries 1
    // and 3 keep their order.
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{4, 2, 1, 3}));

    Array<int, 1> two{2, 1}, repeated{1, 2, 1}, out3(3);
    // The count belongs to the list, not to the keys: three entries refer to two keys, and a
    // repeated entry appears twice in the result.
    quarnel::Sort_Index_By_Key(two, 3, repeated, out3);
    EXPECT_EQ(std::vector<int>(out3.begin(), out3.end()), (std::vector<int>{2, 1, 1}));

    // Keys that no index refers to widen the counters only; negative keys come first.
    Array<int, 1> wide{-1000, 7, -2, 7, 5000}, some{4, 2, 3}, out_some(3);
    // Stability follows the order of the list, not of the positions: 4 and 2 both have key 7, and
    // 4 stays first because the list names it first.
    quarnel::Sort_Index_By_Key(wide, 3, some, out_some);
    EXPECT_EQ(std::vector<int>(out_some.begin(), out_some.end()), (std::vector<int>{3, 4, 2}));

    Array<int, 1> none{-9};
    quarnel::Sort_Index_By_Key(keys, 0, list, none);
    EXPECT_EQ(none(1), -9);
}

TEST(Sort_Index_By_Key, AgreesWithAStableSort) {
    std::mt19937 gen(19u);
    std::uniform_int_distribution<int> key(-20, 20);
    const int nk = 400, n = 900;
    Array<int, 1> keys(nk), list(n), out(n);
    for (int k = 1; k <= nk; ++k) keys(k) = key(gen);
    std::uniform_int_distribution<int> pos(1, nk);
    for (int i = 1; i <= n; ++i) list(i) = pos(gen);
    std::vector<int> expected(list.begin(), list.end());
    // Stability fixes the order of ties completely, so the two results can be compared element by
    // element. With 900 entries drawn from 400 positions, repeated entries are certain.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return keys(a) < keys(b); });
    quarnel::Sort_Index_By_Key(keys, n, list, out);
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), expected);
}

TEST(Sort_Index_By_Key, ArgumentsThatDoNotFitAreReported) {
    Array<int, 1> keys{1, 2}, bad{1, 3}, out(2);
    out.fill(-1);
    quarnel::Clear_Math_Error();
    // Entry 3 points past the two keys. The first output element keeps its -1 even though the
    // first entry is valid, so the error is found before that element is written.
    quarnel::Sort_Index_By_Key(keys, 2, bad, out);
    EXPECT_TRUE(quarnel::Math_Error);
    EXPECT_EQ(out(1), -1);

    quarnel::Clear_Math_Error();
    // The keys span 4,000,000,000, more than a 32-bit int can hold, so one counter per key value
    // is out of the question.
    Array<int, 1> extreme{-2000000000, 2000000000}, list{1, 2};
    quarnel::Sort_Index_By_Key(extreme, 2, list, out);
    EXPECT_TRUE(quarnel::Math_Error);
    EXPECT_EQ(out(1), -1);

    quarnel::Clear_Math_Error();
    quarnel::Sort_Index_By_Key(keys, 3, list, out);
    EXPECT_TRUE(quarnel::Math_Error);
}

namespace {

// One segment with its two end points, the number of points wanted and the points expected, both
// ends included.
struct Segment_Case {
    float x1, y1, x2, y2;
    int n;
    std::vector<std::pair<float, float>> points;
};

}  // namespace

TEST(Points_On_Segment_2D, EvenlySpacedPoints) {
    // The step is the length divided by n - 1: from (0, 0) to (3, 4) the length is 5, so six
    // points lie 1 apart and the second is (0.6, 0.8).
    const Segment_Case cases[] = {
        {0, 0, 3, 0, 4, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {0, 0, -3, 0, 4, {{0, 0}, {-1, 0}, {-2, 0}, {-3, 0}}},
        {1, 1, 1, 5, 3, {{1, 1}, {1, 3}, {1, 5}}},
        {0, 0, 3, 4, 6, {{0, 0}, {0.6f, 0.8f}, {1.2f, 1.6f}, {1.8f, 2.4f}, {2.4f, 3.2f}, {3, 4}}},
        {3, 4, 0, 0, 6, {{3, 4}, {2.4f, 3.2f}, {1.8f, 2.4f}, {1.2f, 1.6f}, {0.6f, 0.8f}, {0, 0}}},
        {2, -1, 5, 3, 2, {{2, -1}, {5, 3}}},
        // Far from the origin the roots are still found to the precision of the coordinates.
        {1000,
         1000,
         1003,
         1004,
         6,
         {{1000, 1000},
          {1000.6f, 1000.8f},
          {1001.2f, 1001.6f},
          {1001.8f, 1002.4f},
          {1002.4f, 1003.2f},
          {1003, 1004}}},
    };
    for (const Segment_Case& c : cases) {
        Array<float, 2> pts(2, 10);
        // The fill makes columns past n visible: they must be set to zero by the call.
        pts.fill(7.0f);
        const quarnel::Vec<float, 2> p1{{c.x1, c.y1}}, p2{{c.x2, c.y2}};
        quarnel::Points_On_Segment_2D(p1, p2, c.n, pts);
        // The tolerance grows with the first end point, since float spacing grows with the
        // coordinates: 20 * tol is 2e-5 at the origin and about 0.04 at (1000, 1000).
        const float tol = 1.0e-6f * (1.0f + std::abs(c.x1) + std::abs(c.y1));
        for (int k = 1; k <= c.n; ++k) {
            EXPECT_NEAR(pts(1, k), c.points[k - 1].first, 20 * tol) << k;
            EXPECT_NEAR(pts(2, k), c.points[k - 1].second, 20 * tol) << k;
        }
        for (int k = c.n + 1; k <= 10; ++k) {
            EXPECT_EQ(pts(1, k), 0.0f);
            EXPECT_EQ(pts(2, k), 0.0f);
        }
    }
}

TEST(Points_On_Segment_2D, DegenerateInputGivesZeros) {
    Array<float, 2> pts(2, 5);
    pts.fill(7.0f);
    // One point leaves no interval to divide, so the whole array is zeroed, not just the first
    // column.
    quarnel::Points_On_Segment_2D(Array<float, 1>{0, 0}, Array<float, 1>{1, 1}, 1, pts);
    for (float v : pts) EXPECT_EQ(v, 0.0f);
    pts.fill(7.0f);
    // The end points differ, but a length of about 7e-5 is treated as no segment at all.
    quarnel::Points_On_Segment_2D(Array<float, 1>{0, 0}, Array<float, 1>{0.00005f, 0.00005f}, 5,
                                  pts);
    for (float v : pts) EXPECT_EQ(v, 0.0f);

    quarnel::Clear_Math_Error();
    pts.fill(7.0f);
    // Six points do not fit into five columns; unlike degenerate input, this is an error and
    // leaves the first element as it was.
    quarnel::Points_On_Segment_2D(Array<float, 1>{0, 0}, Array<float, 1>{1, 1}, 6, pts);
    EXPECT_TRUE(quarnel::Math_Error);
    EXPECT_EQ(pts(1, 1), 7.0f);
}
