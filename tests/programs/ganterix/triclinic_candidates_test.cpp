// The candidate lists that the triclinic descent keeps for all the sub-boxes of a box at once,
// and for the final level's combinations, against the plain rule applied to each sub-box on
// its own: a triple stays in a line's list when Box_Q_Range of the sub-box meets the line's
// window, a sub-box passes when fewer lines than allowed lose every triple and the neighbour
// test holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "triclinic_search.h"

namespace {

namespace tri = ganterix::triclinic;
using ganterix::Hkl;
using ganterix::Q_Int;

struct Plain_Result {
    bool passes = false;
    int unindexed = 0;
    std::vector<std::vector<Hkl>> lists;  // by line
};

// The plain rule on one box, from the lists of level `from`.
Plain_Result Plain(const tri::Tri_Box& box, int from) {
    const auto& job = ganterix::job;
    Plain_Result r;
    r.unindexed = ganterix::candidates.unindexed[from];
    r.lists.resize(static_cast<std::size_t>(job.n_lines) + 1);
    for (int i = 1; i <= job.n_lines; ++i) {
        const auto& in = ganterix::candidates.list[from][i];
        for (const Hkl& t : in) {
            Q_Int lo = 0, hi = 0;
            tri::Box_Q_Range(box, t, lo, hi);
            if (ganterix::Fits_Window(lo, hi, i)) r.lists[static_cast<std::size_t>(i)].push_back(t);
        }
        if (!in.empty() && r.lists[static_cast<std::size_t>(i)].empty()) ++r.unindexed;
    }
    if (r.unindexed >= job.unindexed_limit) return r;
    int x = 0;
    for (int i = 1; i <= job.n_search - 1; ++i) {
        const auto& a = r.lists[static_cast<std::size_t>(i)];
        const auto& b = r.lists[static_cast<std::size_t>(i + 1)];
        if (a.size() == 1 && b.size() == 1 && a[0] == b[0] &&
            r.unindexed + ++x == job.unindexed_limit)
            return r;
    }
    r.passes = true;
    return r;
}

// A job of `lines` lines with windows, level-1 lists of random triples around a box, and the
// box: its parameters of about 0.01 .. 0.1 A^-2 in integers of 1e-8.
class Random_Job {
  public:
    explicit Random_Job(unsigned seed) : rng_(seed) {}

    tri::Tri_Box Set_Up(int lines, int unindexed_limit) {
        ganterix::Reset_Run_State();
        auto& job = ganterix::job;
        job.n_search = job.n_lines = lines;
        job.unindexed_limit = unindexed_limit;
        tri::Tri_Box box;
        for (int p = 0; p < 6; ++p) {
            box.ilo[p] = Uniform(p < 3 ? 1000000 : -3000000, p < 3 ? 10000000 : 3000000);
            box.ihi[p] = box.ilo[p] + Uniform(1000, 60000);
        }
        // The lines' Q grow; each has a few triples of which some meet its window on the box.
        Q_Int q = 2000000;
        for (int i = 1; i <= lines; ++i) {
            q += Uniform(20000, 3000000);
            auto& list = ganterix::candidates.list[1][i];
            for (int n = Uniform(0, 4); n > 0; --n) {
                const Hkl t{Uniform(0, 4), Uniform(-4, 4), Uniform(-4, 4)};
                if (t.h == 0 && t.k == 0 && t.l == 0) continue;
                list.push_back(t);
            }
            // The window sits where the first triple's range on the box lies, or nearby.
            Q_Int centre = q;
            if (!list.empty()) {
                Q_Int lo = 0, hi = 0;
                tri::Box_Q_Range(box, list.front(), lo, hi);
                centre = lo + Uniform(-40000,
                                      static_cast<int>(std::min<Q_Int>(hi - lo, 400000)) + 40000);
            }
            job.iq_obs[i] = static_cast<std::int32_t>(centre);
            job.iq_err[i] = Uniform(2000, 30000);
        }
        ganterix::candidates.unindexed[1] = 0;
        return box;
    }

    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  private:
    std::mt19937 rng_;
};

// Sub-box `number` of a shape: halves by the bits, derived intervals by the low bits.
tri::Tri_Box Sub_Box(const tri::Tri_Box& box, const tri::Sub_Box_Shape& shape, int number) {
    tri::Tri_Box b = box;
    const int low = (1 << shape.derivation_bits) - 1;
    for (int p = 0; p < 6; ++p) {
        if (shape.bit[p] >= 0) {
            const int j = number >> shape.bit[p] & 1;
            b.ilo[p] = shape.lo[p][static_cast<std::size_t>(j)];
            b.ihi[p] = shape.hi[p][static_cast<std::size_t>(j)];
        } else if (shape.derived[p]) {
            b.ilo[p] = shape.derived_lo[p][static_cast<std::size_t>(number & low)];
            b.ihi[p] = shape.derived_hi[p][static_cast<std::size_t>(number & low)];
        }
    }
    return b;
}

// The halves of the halved parameters of `box` (those `like` halves, or drawn), and random
// intervals by the halves of A, B and C for up to `derive` parameters beyond them (those `like`
// derives, or the first ones not halved).
tri::Sub_Box_Shape Random_Shape(const tri::Tri_Box& box, Random_Job& random, int derive,
                                const tri::Sub_Box_Shape* like) {
    tri::Sub_Box_Shape shape;
    shape.bit.fill(-1);
    for (int p = 0; p < 6; ++p) {
        if (like != nullptr ? like->bit[p] < 0 : random.Uniform(0, 2) == 0) continue;
        shape.varying[p] = true;
        shape.param[static_cast<std::size_t>(shape.bits)] = p;
        shape.bit[p] = shape.bits++;
        const Q_Int mid = (box.ilo[p] + box.ihi[p]) / 2;
        shape.lo[p] = {box.ilo[p], mid + random.Uniform(-1, 1)};
        shape.hi[p] = {mid + random.Uniform(-1, 1), box.ihi[p] + random.Uniform(-1, 1)};
    }
    int abc = 0;
    for (int p = 0; p <= 2; ++p) abc += shape.bit[p] >= 0 ? 1 : 0;
    for (int p = 3; p < 6 && derive > 0; ++p) {
        if (like != nullptr ? !like->derived[p] : shape.bit[p] >= 0) continue;
        --derive;
        shape.derived[p] = shape.varying[p] = true;
        shape.derivation_bits = abc;
        for (int s = 0; s < 1 << abc; ++s) {
            shape.derived_lo[p][static_cast<std::size_t>(s)] =
                box.ilo[p] + random.Uniform(-20000, 20000);
            shape.derived_hi[p][static_cast<std::size_t>(s)] =
                shape.derived_lo[p][static_cast<std::size_t>(s)] + random.Uniform(0, 40000);
        }
    }
    return shape;
}

// Sub-box `number` of `kept` against the plain rule's `want`: whether it passes and, when it
// does, its count of lines without a candidate and its lists written as level `level`. True
// when both pass.
bool Agrees(const tri::Sub_Box_Candidates& kept, int number, const Plain_Result& want, int level,
            unsigned seed) {
    const bool passes = kept.Passes(number);
    EXPECT_EQ(passes, want.passes) << "seed " << seed << " sub-box " << number;
    if (!passes || !want.passes) return false;
    EXPECT_EQ(kept.Unindexed(number), want.unindexed) << "seed " << seed;
    kept.Write_Level(level, number);
    for (int i = 1; i <= ganterix::job.n_lines; ++i)
        EXPECT_EQ(ganterix::candidates.list[level][i], want.lists[static_cast<std::size_t>(i)])
            << "seed " << seed << " line " << i;
    return true;
}

TEST(Sub_Box_Candidates, AgreeWithThePlainRuleOnEverySubBox) {
    int compared = 0, passed = 0, compared_below = 0, passed_below = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        Random_Job random(seed);
        const int lines = random.Uniform(6, 12);
        const tri::Tri_Box box = random.Set_Up(lines, random.Uniform(1, 3));
        // Halved parameters, and one or two derived from the halves of A, B and C now and then.
        const tri::Sub_Box_Shape shape = Random_Shape(box, random,
                                                      seed % 6 == 0   ? 2
                                                      : seed % 3 == 0 ? 1
                                                                      : 0,
                                                      nullptr);
        tri::Sub_Box_Candidates kept;
        kept.Begin(1, box, shape);
        for (int number = 0; number < 1 << shape.bits; ++number) {
            ++compared;
            if (!Agrees(kept, number, Plain(Sub_Box(box, shape, number), 1), 2, seed)) continue;
            ++passed;
            // One level further down, from what the sub-box kept: the same rule on its halves.
            const tri::Tri_Box sub = Sub_Box(box, shape, number);
            const tri::Sub_Box_Shape below = Random_Shape(sub, random, 3, &shape);
            tri::Sub_Box_Candidates child;
            child.Begin(kept, number, below);
            for (int inner = 0; inner < 1 << below.bits; ++inner) {
                ++compared_below;
                if (Agrees(child, inner, Plain(Sub_Box(sub, below, inner), 2), 3, seed))
                    ++passed_below;
            }
        }
    }
    // Both outcomes were met often, at both levels.
    EXPECT_GT(passed, 100);
    EXPECT_GT(compared - passed, 100);
    EXPECT_GT(passed_below, 100);
    EXPECT_GT(compared_below - passed_below, 100);
}

// The level-7 lists of `box`: every triple of level 1, one sub-box, nothing halved; false when
// the box does not pass.
bool Level7_Lists(const tri::Tri_Box& box, tri::Sub_Box_Candidates& level7) {
    tri::Sub_Box_Shape whole;
    whole.bit.fill(-1);
    level7.Begin(1, box, whole);
    if (!level7.Passes(0)) return false;
    level7.Write_Level(7, 0);
    return true;
}

// The window of line i around the range of triple t on the box, `margin` wider on each side.
void Window_Around(int i, const tri::Tri_Box& box, const Hkl& t, Q_Int margin) {
    Q_Int lo = 0, hi = 0;
    tri::Box_Q_Range(box, t, lo, hi);
    ganterix::job.iq_obs[i] = static_cast<std::int32_t>((lo + hi) / 2);
    ganterix::job.iq_err[i] = static_cast<std::int32_t>((hi - lo) / 2 + margin);
}

// Lines of one triple each on a fixed box, every window around its triple's range, so that
// every triple stays; the lines `shared` and `shared` + 1 hold the same triple, the others
// triples of their own. A pair of neighbours that hold one triple counts as one more line
// without a candidate wherever it stands, the last pair of the searched lines included: in the
// plain rule of the descent, in the sub-boxes' rule and in the final level's.
TEST(Neighbour_Test, EveryPairOfNeighbourLinesCountsTheLastOneToo) {
    const int lines = 6;
    for (int shared = 0; shared < lines; ++shared) {
        SCOPED_TRACE(testing::Message() << "lines " << shared << " and " << shared + 1);
        const bool pair = shared >= 1;  // 0: no two lines hold one triple
        ganterix::Reset_Run_State();
        auto& job = ganterix::job;
        job.n_search = job.n_lines = lines;
        job.unindexed_limit = 1;
        tri::Tri_Box box;
        for (int p = 0; p < 6; ++p) {
            box.ilo[p] = p < 3 ? 2000000 * (p + 1) : 100000 * p;
            box.ihi[p] = box.ilo[p] + 20000;
        }
        for (int i = 1; i <= lines; ++i) {
            const Hkl t = i == shared + 1 ? Hkl{1, shared, 1} : Hkl{1, i, 1};
            ganterix::candidates.list[1][i] = {t};
            Window_Around(i, box, t, 1000);
        }
        ganterix::candidates.unindexed[1] = 0;
        const Plain_Result want = Plain(box, 1);
        ASSERT_EQ(want.unindexed, 0);
        EXPECT_EQ(want.passes, !pair);
        for (int i = 1; i <= lines; ++i)
            ganterix::candidates.list[2][i] = want.lists[static_cast<std::size_t>(i)];
        ganterix::candidates.unindexed[2] = 0;
        EXPECT_EQ(tri::Neighbour_Test(2), !pair);
        tri::Sub_Box_Candidates kept;
        tri::Sub_Box_Shape whole;
        whole.bit.fill(-1);
        kept.Begin(1, box, whole);
        EXPECT_EQ(kept.Passes(0), !pair);

        // The final level: one line more allowed, so that the box passes with its pair; on a
        // piece of A on which another line loses its triple, the pair then fails the piece.
        job.unindexed_limit = 2;
        const int lost = shared >= 3 ? 1 : lines;
        const Hkl along_a{1, 0, 0};
        ganterix::candidates.list[1][lost] = {along_a};
        tri::Tri_Box low_a = box;
        low_a.ihi[0] = box.ilo[0] + 1000;
        Window_Around(lost, low_a, along_a, 0);
        tri::Tri_Box piece = box;
        piece.ilo[0] = box.ilo[0] + 10000;
        Q_Int lo = 0, hi = 0;
        tri::Box_Q_Range(piece, along_a, lo, hi);
        ASSERT_FALSE(ganterix::Fits_Window(lo, hi, lost));
        ASSERT_TRUE(Plain(box, 1).passes);
        tri::Sub_Box_Candidates level7;
        ASSERT_TRUE(Level7_Lists(box, level7));
        std::array<bool, 6> split{};
        split[0] = true;
        tri::Final_Candidates final_level;
        final_level.Begin(level7, 0, box, split);
        const Plain_Result on_piece = Plain(piece, 7);
        EXPECT_EQ(on_piece.unindexed, 1);
        EXPECT_EQ(on_piece.passes, !pair);
        EXPECT_EQ(final_level.Passes(piece), !pair);
    }
}

TEST(Final_Candidates, AgreeWithThePlainRuleOnEveryCombination) {
    int compared = 0, passed = 0, bounded = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        Random_Job random(seed);
        const int lines = random.Uniform(6, 12);
        const tri::Tri_Box box = random.Set_Up(lines, random.Uniform(1, 3));
        tri::Sub_Box_Candidates level7;
        if (!Level7_Lists(box, level7)) continue;
        std::array<bool, 6> split{};
        for (int p = 0; p < 6; ++p) split[p] = random.Uniform(0, 1) == 0;
        tri::Final_Candidates final_level;
        final_level.Begin(level7, 0, box, split);
        // Pieces of the split parameters, and the bounds of all the pieces.
        tri::Box_Bounds bounds;
        for (int p = 0; p < 6; ++p) bounds[p] = tri::Exact_Bounds(box, p);
        for (int n = 0; n < 6; ++n) {
            tri::Tri_Box piece = box;
            for (int p = 0; p < 6; ++p) {
                if (!split[p]) continue;
                const Q_Int width = std::max<Q_Int>(1, (box.ihi[p] - box.ilo[p]) / 4);
                piece.ilo[p] = box.ilo[p] + width * random.Uniform(0, 4);
                piece.ihi[p] = piece.ilo[p] + width;
                bounds[p] = {box.ilo[p], box.ilo[p] + 4 * width, box.ilo[p] + width,
                             box.ilo[p] + 5 * width};
            }
            const Plain_Result want = Plain(piece, 7);
            ASSERT_EQ(final_level.Passes(piece), want.passes) << "seed " << seed;
            ++compared;
            if (!want.passes) continue;
            ++passed;
            final_level.Write_Level(8);
            for (int i = 1; i <= lines; ++i)
                EXPECT_EQ(ganterix::candidates.list[8][i], want.lists[static_cast<std::size_t>(i)])
                    << "seed " << seed << " line " << i;
            // A look over all the pieces never leaves out one that passes.
            EXPECT_TRUE(final_level.May_Pass(bounds)) << seed;
            ++bounded;
        }
    }
    EXPECT_GT(passed, 100);
    EXPECT_GT(compared - passed, 100);
    EXPECT_GT(bounded, 100);
}

// The pieces of the last split parameter that pass the candidate test, all at once: each is
// the set of pieces on which fewer lines than allowed lose every triple, by the plain rule.
TEST(Final_Candidates, PassingPiecesAreThoseWithFewerUnindexedLinesThanAllowed) {
    int pieces_seen = 0, pieces_passing = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        Random_Job random(seed);
        const int lines = random.Uniform(6, 12);
        const tri::Tri_Box box = random.Set_Up(lines, random.Uniform(1, 3));
        tri::Sub_Box_Candidates level7;
        if (!Level7_Lists(box, level7)) continue;
        std::array<bool, 6> split{};
        int last = -1;
        for (int p = 0; p < 6; ++p) {
            split[p] = random.Uniform(0, 1) == 0;
            if (split[p]) last = p;
        }
        if (last < 0) continue;
        tri::Final_Candidates final_level;
        final_level.Begin(level7, 0, box, split);
        // The other split parameters on a piece of their own; the last cut into up to 64
        // pieces that overlap a little, as truncated float ends do.
        tri::Tri_Box piece = box;
        for (int p = 0; p < last; ++p) {
            if (!split[p]) continue;
            const Q_Int width = std::max<Q_Int>(1, (box.ihi[p] - box.ilo[p]) / 3);
            piece.ilo[p] = box.ilo[p] + width * random.Uniform(0, 2);
            piece.ihi[p] = piece.ilo[p] + width;
        }
        const int count = random.Uniform(1, 64);
        const Q_Int width = std::max<Q_Int>(1, (box.ihi[last] - box.ilo[last]) / count);
        std::vector<Q_Int> lo(static_cast<std::size_t>(count)), hi(lo.size());
        for (int j = 0; j < count; ++j) {
            lo[static_cast<std::size_t>(j)] = box.ilo[last] + width * j;
            hi[static_cast<std::size_t>(j)] = lo[static_cast<std::size_t>(j)] + width + 1;
        }
        const std::uint64_t passing = final_level.Passing_Pieces(piece, last, lo, hi);
        for (int j = 0; j < count; ++j) {
            piece.ilo[last] = lo[static_cast<std::size_t>(j)];
            piece.ihi[last] = hi[static_cast<std::size_t>(j)];
            const Plain_Result want = Plain(piece, 7);
            const bool counted = want.unindexed < ganterix::job.unindexed_limit;
            ASSERT_EQ((passing >> j & 1) != 0, counted) << "seed " << seed << " piece " << j;
            ++pieces_seen;
            pieces_passing += counted ? 1 : 0;
        }
    }
    EXPECT_GT(pieces_passing, 100);
    EXPECT_GT(pieces_seen - pieces_passing, 100);
}

}  // namespace
