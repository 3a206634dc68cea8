/*
 * Tests the generators of counts and permutations, the log-gamma and probability functions beside
 * them, and the dialogue that reads seeds from a unit. Distributions are judged by moments or by a
 * chi-square fit to an exact probability function. Choices of method are pinned down by reseeding
 * and checking which uniform comes next. The dialogue tests go through scratch files and a
 * captured console, then compare the generator state with the seeds expected.
 */
#include "numerics/random_discrete.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "numerics/runtime_units.h"
#include "support/sample_moments.h"
#include "support/scratch_files.h"

using namespace quarnel;

namespace {

void seed(int a, int b) {
    runtime::Put_Uniform_Seed({a, b});
}

// Two equal snapshots mean that no uniform was drawn between them.
runtime::Uniform_Seed current_seed() {
    runtime::Uniform_Seed s{};
    runtime::Get_Uniform_Seed(s);
    return s;
}

double binomial_pmf(int n, double p, int r) {
    // Working in logarithms avoids factorials that overflow for n in the thousands. r must lie in
    // 0..n and p strictly between 0 and 1: at either end a term becomes 0 times infinity, which is
    // NaN, so the tests check p = 0 and p = 1 by exact counts instead.
    return std::exp(std::lgamma(n + 1.0) - std::lgamma(r + 1.0) - std::lgamma(n - r + 1.0) +
                    r * std::log(p) + (n - r) * std::log1p(-p));
}

// Chi-square goodness of fit of the counts against the probabilities, cells with fewer than
// 5 expected pooled into their neighbours; the statistic must stay within 5 standard
// deviations of its mean.
void expect_distribution(const std::function<int()>& draw, const std::function<double(int)>& pmf,
                         int lo, int hi, int n, const std::string& what) {
    std::map<int, int> counts;
    for (int i = 0; i < n; ++i) {
        const int k = draw();
        // ASSERT returns from this helper at once, so a count out of range is not stored and no
        // statistic is formed; the calling test carries on with its next case.
        ASSERT_GE(k, lo) << what;
        ASSERT_LE(k, hi) << what;
        ++counts[k];
    }
    double stat = 0.0, e = 0.0, o = 0.0;
    int cells = 0;
    for (int k = lo; k <= hi; ++k) {
        e += n * pmf(k);
        o += counts.count(k) ? counts[k] : 0;
        // Neighbouring counts are merged until 5 are expected: with n = 200000 and a probability
        // of 1e-5 each adds 2, so three of them close a cell at 6. The last cell is closed at hi
        // whatever it holds.
        if (e >= 5.0 || k == hi) {
            // The floor on e avoids 0 / 0 when a last cell expects nothing and holds nothing; a
            // draw in such a cell makes the statistic huge instead.
            stat += (o - e) * (o - e) / std::max(e, 1e-300);
            ++cells;
            e = o = 0.0;
        }
    }
    // The counts add up to n, which takes away one degree of freedom. Chi-square has mean df and
    // variance 2 df, so with df = 10 the limit is 10 + 5 * sqrt(20), about 32.4.
    const double df = cells - 1;
    EXPECT_LT(stat, df + 5.0 * std::sqrt(2.0 * df)) << what << " chi-square over " << df;
}

}  // namespace

TEST(Poisson, RangesAndDraws) {
    seed(1, 2);
    const runtime::Uniform_Seed s = current_seed();
    int n = 99;
    Poisson_Deviate(-3.7f, n);
    // A negative mean is no error here: it is cut toward zero and returned as the count, so -3.7
    // gives -3.
    EXPECT_EQ(n, -3);
    EXPECT_EQ(current_seed(), s);  // nothing drawn

    // Mean 0: one draw, count 0.
    seed(4, 5);
    runtime::Uniform_Random();
    const float second = runtime::Uniform_Random();
    seed(4, 5);
    Poisson_Deviate(0.0f, n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(runtime::Uniform_Random(), second);

    // 29.9 multiplies n + 1 uniforms; 30 takes the two of Box-Muller.
    seed(6, 7);
    // The recorded stream serves to count draws: after reseeding, the uniform that follows a call
    // equals stream[d] if the call drew d values. A mean near 30 stays far below the 200 kept.
    std::vector<float> stream;
    for (int i = 0; i < 200; ++i) stream.push_back(runtime::Uniform_Random());
    seed(6, 7);
    Poisson_Deviate(29.9f, n);
    EXPECT_EQ(runtime::Uniform_Random(), stream[n + 1]);
    seed(6, 7);
    Poisson_Deviate(30.0f, n);
    EXPECT_EQ(runtime::Uniform_Random(), stream[2]);

    // Several means sit close together in pairs, such as 29.9 and 30, which the checks above show
    // to use different methods, so both sides of a change are tested.
    for (float mean :
         {0.5f, 3.0f, 29.9f, 30.0f, 50.0f, 86.9f, 87.0f, 300.0f, 499.0f, 500.0f, 2000.0f, 1.0e6f}) {
        // The normal approximations are accurate to a fraction of a count in the mean.
        int lowest = 1 << 30;
        test_support::Expect_Moments(
            [&] {
                int k = 0;
                Poisson_Deviate(mean, k);
                lowest = std::min(lowest, k);
                return k;
            },
            mean, mean, 20000, "Poisson " + std::to_string(mean));
        // A normal deviate has no lower bound, so an approximation built on one has to keep its
        // count from going below 0.
        EXPECT_GE(lowest, 0);
    }
    // Spread of a large mean: 1000 around 1.0e6.
    test_support::Expect_Moments(
        [] {
            int k = 0;
            Poisson_Deviate(1.0e6f, k);
            return (k - 1.0e6) / 1000.0;
        },
        0.0, 1.0, 20000, "Poisson 1e6 scaled");

    // The sum stops at 40, where the remaining probability is below 1e-20, so a larger count would
    // mean a broken generator rather than bad luck.
    expect_distribution(
        [] {
            int k = 0;
            Poisson_Deviate(4.5f, k);
            return k;
        },
        [](int k) { return std::exp(k * std::log(4.5) - 4.5 - std::lgamma(k + 1.0)); }, 0, 40,
        200000, "Poisson 4.5");
}

TEST(Poisson, ProductAndNormalApproximations) {
    seed(8, 9);
    for (float mean : {2.0f, 40.0f, 150.0f, 400.0f}) {
        // Above about 87 exp(-mean) underflows in single precision.
        test_support::Expect_Moments(
            [&] {
                int k = 0;
                Poisson_Deviate_By_Product(mean, k);
                return k;
            },
            mean, mean, 20000, "product " + std::to_string(mean));
    }
    for (int method : {2, 3})
        for (int kind : {0, 1})
            test_support::Expect_Moments(
                [&] {
                    int k = 0;
                    Poisson_Deviate_Normal_Approx(200.0f, method, kind, k);
                    return k;
                },
                200.0, 200.0, 20000, "normal approximation");
    int n = 7;
    Poisson_Deviate_Normal_Approx(50.0f, 2, 4, n);
    // Kind 4 gives a count of 0 and overwrites the 7; it does not leave the output alone.
    EXPECT_EQ(n, 0);
    Poisson_Deviate_Normal_Approx(50.4f, 9, 0, n);  // no normal deviate: z = 0
    EXPECT_EQ(n, 50);
    // With mean 0.1 the standard deviation is about 0.32, so mean plus z deviations turns negative
    // for z below about -0.32, and the result must still not be negative.
    Poisson_Deviate_Normal_Approx(0.1f, 2, 0, n);
    EXPECT_GE(n, 0);

    // Converting NaN or infinity to int is undefined in C++, so these means have to be refused
    // before a count is formed.
    for (float bad : {NAN, INFINITY}) {
        n = 7;
        Poisson_Deviate(bad, n);
        EXPECT_TRUE(Random_Error);
        EXPECT_EQ(n, 7);
        Poisson_Deviate_By_Product(bad, n);
        EXPECT_EQ(n, 7);
        Poisson_Deviate_Normal_Approx(bad, 2, 0, n);
        EXPECT_EQ(n, 7);
    }
    Poisson_Deviate(3.0f, n);
    EXPECT_FALSE(Random_Error);
}

TEST(LogGamma, AgainstTheStandardLibrary) {
    EXPECT_NEAR(Log_Gamma(1.0), 0.0, 1e-14);
    EXPECT_NEAR(Log_Gamma(2.0), 0.0, 1e-14);
    // Gamma has poles at 0 and at the negative integers; this function returns 0 there, where
    // std::lgamma gives infinity.
    EXPECT_EQ(Log_Gamma(0.0), 0.0);
    EXPECT_EQ(Log_Gamma(-3.0), 0.0);
    EXPECT_NEAR(Log_Gamma(0.5), 0.5 * std::log(3.14159265358979323846), 1e-14);
    // Only arguments with a positive gamma value are compared. Gamma is positive at -1.5 and -3.5
    // but negative at -4.25, which is therefore skipped; at 1.0e5 std::tgamma overflows to
    // infinity, which still counts as positive.
    for (double x :
         {1e-3, 0.1, 0.7, 1.5, 3.3, 9.99, 10.0, 10.5, 25.0, 170.2, 1.0e5, -1.5, -3.5, -4.25})
        if (std::tgamma(x) > 0) {
            // The added 1 keeps the tolerance from shrinking to nothing where the logarithm is
            // near 0; for large values it acts as a relative error.
            EXPECT_NEAR(Log_Gamma(x), std::lgamma(x), 1e-12 * (1 + std::abs(std::lgamma(x)))) << x;
        }
}

TEST(Binomial, ProbabilityAndDistributions) {
    EXPECT_NEAR(Binomial_Probability(4, 0.5f, 2), 0.375f, 1e-6);
    for (int r = 0; r <= 10; ++r)
        EXPECT_NEAR(Binomial_Probability(10, 0.3f, r), binomial_pmf(10, 0.3f, r), 1e-6);

    seed(10, 11);
    struct Case {
        int n;
        float p;
    };
    // Inversion (n p <= 30, 120 x 0.25 exactly 30), BTPE above, and p > 0.5 by reflection.
    for (const Case& c : {Case{20, 0.3f},
                          {120, 0.25f},
                          {121, 0.25f},
                          {50, 0.75f},
                          {1000, 0.4f},
                          {400, 0.9f},
                          {5000, 0.02f}}) {
        bool first = true;
        expect_distribution(
            [&] {
                const int k = Binomial_Deviate(c.n, c.p, first);
                // The set-up belongs to one pair of n and p, so the flag starts as true for each
                // case and is cleared after the first draw.
                first = false;
                return k;
            },
            [&](int k) { return binomial_pmf(c.n, c.p, k); }, 0, c.n, 200000,
            "BTPE/inversion " + std::to_string(c.n) + " " + std::to_string(c.p));
    }
    for (const Case& c : {Case{20, 0.3f}, {1, 0.5f}, {200, 0.6f}}) {
        bool first = true;
        expect_distribution(
            [&] {
                const int k = Binomial_Deviate_From_Mode(c.n, c.p, first);
                first = false;
                return k;
            },
            [&](int k) { return binomial_pmf(c.n, c.p, k); }, 0, c.n, 100000,
            "modal search " + std::to_string(c.n) + " " + std::to_string(c.p));
    }
    // p = 0.75 works on 0.25 and returns n minus that count.
    for (int i = 0; i < 50; ++i) {
        seed(200 + i, 1);
        const int a = Binomial_Deviate(300, 0.75f, true);
        seed(200 + i, 1);
        EXPECT_EQ(a, 300 - Binomial_Deviate(300, 0.25f, true));
    }
    // Inversion with n p = 30 draws a single uniform.
    seed(12, 13);
    runtime::Uniform_Random();
    const float second = runtime::Uniform_Random();
    seed(12, 13);
    Binomial_Deviate(120, 0.25f, true);
    EXPECT_EQ(runtime::Uniform_Random(), second);

    // The end points: every count 0, or every count n.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(Binomial_Deviate_From_Mode(7, 0.0f, true), 0);
        EXPECT_EQ(Binomial_Deviate_From_Mode(7, 1.0f, true), 7);
        EXPECT_EQ(Binomial_Deviate(7, 0.0f, true), 0);
        EXPECT_EQ(Binomial_Deviate(7, 1.0f, true), 7);
    }
    for (auto [n, p] : {std::pair{-1, 0.5f}, {5, 1.5f}, {5, -0.1f}, {5, NAN}}) {
        EXPECT_EQ(Binomial_Deviate(n, p, true), 0);
        // The 0 returned on failure is also a valid count, so a caller can tell the two apart only
        // by Random_Error.
        EXPECT_TRUE(Random_Error);
        EXPECT_EQ(Random_Error_Text, "Impermissible Distribution Parameter Values");
        EXPECT_EQ(Binomial_Deviate_From_Mode(n, p, true), 0);
        EXPECT_TRUE(Random_Error);
    }
}

TEST(NegativeBinomial, MomentsPathsAndErrors) {
    seed(14, 15);
    struct Case {
        float sk, p;
    };
    for (const Case& c :
         {Case{2.5f, 0.5f}, {3.0f, 0.8f}, {4.0f, 0.7f}, {2.3f, 0.9f}, {0.4f, 0.2f}}) {
        // For sk = 2.5 and p = 0.5 the mean is 2.5 * 0.5 / 0.5 = 2.5 and the variance 2.5 / 0.5 =
        // 5.
        const double mean = c.sk * c.p / (1 - c.p), var = mean / (1 - c.p);
        test_support::Expect_Moments(
            [&] {
                int k = 0;
                Negative_Binomial_Deviate(c.sk, c.p, k);
                return k;
            },
            mean, var, 100000,
            "negative binomial " + std::to_string(c.sk) + " " + std::to_string(c.p));
        EXPECT_FALSE(Random_Error);
    }
    // sk = 2 and p = 0.8: two geometric counts, then nothing more for the remaining sk = 0.
    for (int i = 0; i < 20; ++i) {
        seed(300 + i, 2);
        const float u1 = runtime::Uniform_Random(), u2 = runtime::Uniform_Random();
        // Both logarithms are negative, so the ratio is positive and the cast rounds it down: u1 =
        // 0.5 gives 0.693 / 0.223 = 3.1, a count of 3.
        const int want = static_cast<int>(std::log(u1) / std::log(0.8f)) +
                         static_cast<int>(std::log(u2) / std::log(0.8f));
        seed(300 + i, 2);
        int k = -1;
        Negative_Binomial_Deviate(2.0f, 0.8f, k);
        EXPECT_EQ(k, want);
    }
    struct Bad {
        float sk, p;
        const char* message;
    };
    for (const Bad& b : {Bad{0.0f, 0.5f, "impermissible distribution parameter values"},
                         {1.0f, 0.0f, "impermissible distribution parameter values"},
                         {1.0f, 1.0f, "impermissible distribution parameter values"},
                         {NAN, 0.5f, "impermissible distribution parameter values"},
                         {INFINITY, 0.9f, "impermissible distribution parameter values"},
                         {200.0f, 0.5f, " P Is Too Large For This Value Of Sk"}}) {
        int k = 55;
        Negative_Binomial_Deviate(b.sk, b.p, k);
        EXPECT_TRUE(Random_Error) << b.message;
        // The whole text is compared, including the leading space of one message and the
        // lower-case wording of the others.
        EXPECT_EQ(Random_Error_Text, b.message);
        EXPECT_EQ(k, 55);
    }
}

TEST(RandomOrder, PermutationsAreUniform) {
    seed(16, 17);
    Array<int, 1> order{9, 9, 9};
    Random_Order(order, 0);
    EXPECT_EQ(order(1), 9);
    const runtime::Uniform_Seed s = current_seed();
    Random_Order(order, 1);
    EXPECT_EQ(order(1), 1);
    // With one element there is nothing to shuffle, so no uniform may be used up.
    EXPECT_EQ(current_seed(), s);

    Array<int, 1> big;
    Random_Order(big, 50);
    // The array was empty, so the routine itself must give it n elements.
    ASSERT_EQ(big.size(), 50);
    std::vector<int> seen(51, 0);
    for (int v : big) ++seen[v];
    for (int v = 1; v <= 50; ++v) EXPECT_EQ(seen[v], 1);

    std::map<std::vector<int>, int> counts;
    const int n = 60000;
    for (int i = 0; i < n; ++i) {
        Random_Order(order, 3);
        ++counts[{order(1), order(2), order(3)}];
    }
    ASSERT_EQ(counts.size(), 6u);
    // Each of the 3! = 6 orders is expected 10000 times. Its count is binomial with variance n * 5
    // / 36, a standard deviation of about 91, so the tolerance is about 456.
    for (const auto& [perm, c] : counts) EXPECT_NEAR(c, n / 6.0, 5 * std::sqrt(n * 5.0 / 36.0));
}

namespace {
std::string temp_file(const std::string& name, const std::string& text) {
    const std::string path = test_support::Scratch_Path(name).string();
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // text is on disk before a unit opens the path.
    std::ofstream(path) << text;
    return path;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the dialogue with the given input text; returns the console text and the output unit's.
std::pair<std::string, std::string> seed_dialogue(const std::string& input) {
    const std::string in = temp_file("seed_dialogue_in.txt", input);
    const std::string out = temp_file("seed_dialogue_out.txt", "");
    std::FILE* console = std::tmpfile();
    runtime::Set_Console_Streams(nullptr, console);
    // EXPECT is used because ASSERT needs a function returning void.
    EXPECT_EQ(runtime::Open_Unit(31, in, {runtime::File_Status::Old}), runtime::IO_OK);
    EXPECT_EQ(runtime::Open_Unit(32, out, {runtime::File_Status::Replace}), runtime::IO_OK);
    Seed_Random_Numbers(31, 32);
    runtime::Close_Unit(31, true);
    // The output unit is closed before its file is read, so that no text is still waiting to be
    // written.
    runtime::Close_Unit(32);
    // The capture is undone before the temporary file is closed, or later console output would go
    // to a closed stream.
    runtime::Set_Console_Streams(nullptr, nullptr);
    // C requires a repositioning call between writing a stream and reading it. Below, c is an int
    // so that EOF stays distinct from each possible byte.
    std::rewind(console);
    std::string text;
    for (int c; (c = std::fgetc(console)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(console);
    const std::string written = read_all(out);
    std::filesystem::remove(out);
    return {text, written};
}
}  // namespace

TEST(SeedDialogue, ReadsEchoesAndSeeds) {
    seed(1, 1);
    const auto [console, written] = seed_dialogue("  12, -34  \n");
    EXPECT_FALSE(Random_Error);
    EXPECT_EQ(console, " Enter  2 integers for random no. seeds: \n");
    EXPECT_EQ(written, " Random no. seeds:         12       -34\n");
    EXPECT_EQ(current_seed(), (runtime::Uniform_Seed{12, -34}));

    // Free format: over several lines, and with a repeat count.
    seed_dialogue("\n5\n6\n");
    EXPECT_EQ(current_seed(), (runtime::Uniform_Seed{5, 6}));
    // The form 2*v stands for v given twice, and 2147483647 is the largest 32-bit int.
    seed_dialogue("2*2147483647\n");
    EXPECT_EQ(current_seed(), (runtime::Uniform_Seed{2147483647, 2147483647}));

    // A slash ends the input and a null value skips a seed: those words stay as they were.
    seed(8, 9);
    seed_dialogue("3 / 4\n");
    EXPECT_EQ(current_seed(), (runtime::Uniform_Seed{3, 9}));
    seed(8, 9);
    seed_dialogue(",4\n");
    EXPECT_EQ(current_seed(), (runtime::Uniform_Seed{8, 4}));

    // Input that does not give two integers leaves the generator as it was.
    for (const char* bad : {"abc 5\n", "7\n", "1.5 2\n", "99999999999 1\n", ""}) {
        seed(8, 8);
        const auto [c, w] = seed_dialogue(bad);
        EXPECT_TRUE(Random_Error) << bad;
        EXPECT_EQ(Random_Error_Text, "Error reading the 2 integers for random no. seeds");
        EXPECT_EQ(current_seed(), (runtime::Uniform_Seed{8, 8})) << bad;
        // The echo must not appear for refused input either.
        EXPECT_TRUE(w.empty()) << bad;
    }
}
