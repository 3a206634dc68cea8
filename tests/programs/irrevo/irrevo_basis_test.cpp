// Basis functions: the functions of every irrep, read back from the .mld block, span a space
// that every operator of G_k maps onto itself, with the trace N(nu) chi_nu(g); the textbook case
// of Mn at 4b of P n m a with k = 0, whose irreps are told apart by the time-reversal signs of
// the three glide and mirror planes; and the Fourier-coefficient expressions.
#include <algorithm>
#include <array>
#include <set>
#include <sstream>

#include "irrevo_test_support.h"

namespace {

using namespace irrevo_test;

// For every block of the .mld file: O(g) of each function lies in the span of the block's
// functions, and the trace of O(g) on that span is N(nu) chi_nu(g).
void Check_Transformation(const std::string& mld) {
    const auto& L = irrevo::Little_Group_Irreps;
    const auto blocks = Read_Blocks(mld);
    ASSERT_FALSE(blocks.empty());
    for (const auto& b : blocks) {
        // The site representation in the records is that of the last site.
        if (b.site != irrevo::Irreps_Site_Table.site_count) continue;
        SCOPED_TRACE("irrep " + std::to_string(b.irrep));
        ASSERT_EQ(static_cast<int>(b.functions.size()),
                  irrevo::Gamma_Multiplicities.N_G(b.irrep) * L.irrep_dims(b.irrep));
        for (int g = 1; g <= L.op_count; ++g) {
            std::complex<double> trace = 0.0;
            for (std::size_t n = 0; n < b.functions.size(); ++n) {
                std::vector<std::complex<double>> c;
                const double residual = Expand(b.functions, Apply_Operator(g, b.functions[n]), c);
                EXPECT_LT(residual, 2e-3) << "operator " << g;
                trace += c[n];
            }
            const std::complex<double> expected =
                static_cast<double>(irrevo::Gamma_Multiplicities.N_G(b.irrep)) *
                std::complex<double>(L.irrep_character(b.irrep, g));
            EXPECT_LT(std::abs(trace - expected), 5e-3) << "operator " << g;
        }
    }
}

TEST(IrrevoBasisFunctions, TransformAsTheirIrrep) {
    Scratch_Directory dir;
    const std::string cases[] = {
        "SPGR P n m a\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Mn Mn 0 0 0.5\n",
        "SPGR P n m a\nKVEC 0 0.5 0 Y\nBASIR AXI\nATOM Fe Fe 0.11 0.25 0.37\n",
        "SPGR P 63/m m c\nKVEC 0.333333 0.333333 0 K\nBASIR AXI\nATOM Co Co 0.3333333 0.6666667 "
        "0.25\n",
        "SPGR P 4/m m m\nKVEC 0.5 0.5 0.5 A\nBASIR\nATOM Ni Ni 0.5 0 0\n",
        "SPGR I 4/m m m\nKVEC 0.5 0.5 0 X\nBASIR AXI CELL\nATOM Cu Cu 0.1 0.2 0.3\n",
        "SPGR P 21/c\nKVEC 0.5 0 0 B\nBASIR AXI\nATOM V V 0.2 0.1 0.3\n",
    };
    for (const auto& smb : cases) {
        SCOPED_TRACE(smb);
        ASSERT_EQ(Run_Job(smb), 0);
        Check_Transformation("job.mld");
    }
}

// The rank of a set of complex vectors, by Gaussian elimination with partial pivoting; a pivot
// counts above 1e-3 of the largest component (the block file gives four decimals).
int Rank_Of(std::vector<Field> rows) {
    double largest = 0.0;
    for (const auto& r : rows)
        for (const auto& z : r) largest = std::max(largest, std::abs(z));
    int rank = 0;
    const std::size_t columns = rows.empty() ? 0 : rows[0].size();
    for (std::size_t c = 0; c < columns && rank < static_cast<int>(rows.size()); ++c) {
        const std::size_t top = static_cast<std::size_t>(rank);
        std::size_t pivot = top;
        for (std::size_t r = top; r < rows.size(); ++r)
            if (std::abs(rows[r][c]) > std::abs(rows[pivot][c])) pivot = r;
        if (std::abs(rows[pivot][c]) <= 1e-3 * largest) continue;
        std::swap(rows[top], rows[pivot]);
        for (std::size_t r = top + 1; r < rows.size(); ++r) {
            const auto f = rows[r][c] / rows[top][c];
            for (std::size_t j = c; j < columns; ++j) rows[r][j] -= f * rows[top][j];
        }
        ++rank;
    }
    return rank;
}

// Sites of Wyckoff orbits that split under G_k, in hexagonal and trigonal groups at K, H and
// (1/2, 0, 1/2): every block of the file holds as many functions as the irrep's multiplicity
// times its dimension (from the block's own heading), and they are independent. The functions
// of the last site also transform as the irrep.
TEST(IrrevoBasisFunctions, SplitOrbitsOfHexagonalGroupsGiveIndependentSets) {
    Scratch_Directory dir;
    const std::string cases[] = {
        "SPGR P 62 2 2\nKVEC 0.5 0 0.5 L\nBASIR AXI\nATOM Fe Fe 0.5 0 0\n",
        "SPGR P 32 2 1\nKVEC 0.5 0 0.5 L\nBASIR AXI\nATOM Fe Fe 0 0 0\n",
        "SPGR P 3 2 1\nKVEC 0.333333 0.333333 0 K\nBASIR AXI\nATOM Fe Fe 0.333333 0.666667 0.25\n",
        "SPGR P 63/m\nKVEC 0.333333 0.333333 0.5 H\nBASIR AXI\nATOM Fe Fe 0.333333 0.666667 0\n",
        "SPGR P 63 m c\nKVEC 0.333333 0.333333 0.5 H\nBASIR\nATOM Fe Fe 0.333333 0.666667 0.25\n",
        "SPGR P 6/m m m\nKVEC 0.333333 0.333333 0 K\nBASIR AXI\nATOM Fe Fe 0.333333 0.666667 0\n",
    };
    for (const auto& smb : cases) {
        SCOPED_TRACE(smb);
        ASSERT_EQ(Run_Job(smb), 0);
        std::vector<std::pair<int, int>> expected;  // dimension, multiplicity of each block
        for (const auto& l : File_Lines("job.mld")) {
            const std::string head = " => Basis functions of Representation IRrep(";
            if (l.rfind(head, 0) != 0) continue;
            const std::size_t d = l.find("of dimension "), n = l.find(" contained");
            expected.push_back({std::stoi(l.substr(d + 13, 2)), std::stoi(l.substr(n + 10, 2))});
        }
        const auto blocks = Read_Blocks("job.mld");
        ASSERT_EQ(blocks.size(), expected.size());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const auto& b = blocks[i];
            SCOPED_TRACE("site " + std::to_string(b.site) + " irrep " + std::to_string(b.irrep));
            const int count = static_cast<int>(b.functions.size());
            EXPECT_EQ(count, expected[i].first * expected[i].second);
            EXPECT_EQ(Rank_Of(b.functions), count);
        }
        EXPECT_EQ(Read_File("job.zbk").find("Look for linear dependencies"), std::string::npos);
        Check_Transformation("job.mld");
    }
}

// The sign with which the moments of the configuration come back onto themselves under the
// operators of G_k (+1 unprimed, -1 primed, 0 neither), from the moments alone.
int Time_Reversal_Sign(int g, const Field& moments) {
    const Field image = Apply_Operator(g, moments);
    double plus = 0.0, minus = 0.0;
    for (std::size_t e = 0; e < moments.size(); ++e)
        plus += std::abs(image[e] - moments[e]), minus += std::abs(image[e] + moments[e]);
    return plus < 1e-6 ? 1 : minus < 1e-6 ? -1 : 0;
}

TEST(IrrevoBasisFunctions, ManganeseAt4bOfPnmaAtGamma) {
    Scratch_Directory dir;
    ASSERT_EQ(Run_Job("TITLE LaMnO3\nSPGR P n m a\nKVEC 0 0 0 GM\nBASIR AXI\n"
                      "ATOM Mn2 Mn 0.0 0.0 0.5\n"),
              0);
    const auto& L = irrevo::Little_Group_Irreps;
    const auto& Gm = irrevo::Gamma_Multiplicities;
    ASSERT_EQ(L.op_count, 8);
    ASSERT_EQ(irrevo::Irreps_Site_Table.site(1).atom_count, 4);
    int contained = 0, sum = 0;
    int inversion = 0;
    for (int g = 1; g <= L.op_count; ++g)
        if (L.op_rotation(g)(1, 1) + L.op_rotation(g)(2, 2) + L.op_rotation(g)(3, 3) == -3)
            inversion = g;
    ASSERT_GT(inversion, 0);
    for (int nu = 1; nu <= L.irrep_count; ++nu) {
        if (Gm.N_G(nu) == 0) continue;
        ++contained;
        sum += Gm.N_G(nu) * L.irrep_dims(nu);
        EXPECT_EQ(L.irrep_dims(nu), 1);
        EXPECT_EQ(Gm.N_G(nu), 3);
        EXPECT_NEAR(L.irrep_character(nu, inversion).real(), 1.0, 1e-5) << "irrep " << nu;
    }
    EXPECT_EQ(contained, 4);
    EXPECT_EQ(sum, 12);

    // The n glide (rotation diag(-1,1,1)), the mirror m (diag(1,-1,1)) and the a glide
    // (diag(1,1,-1)): the four irreps give Pnma, Pnm'a', Pn'ma' and Pn'm'a'.
    auto plane = [&](int i) {
        for (int g = 1; g <= L.op_count; ++g) {
            quarnel::IMat3 R = quarnel::IMat3::identity();
            R(i, i) = -1;
            if (L.op_rotation(g) == R) return g;
        }
        return 0;
    };
    const int n = plane(1), m = plane(2), a = plane(3);
    std::set<std::array<int, 3>> signs;
    const auto blocks = Read_Blocks("job.mld");
    ASSERT_EQ(blocks.size(), 4u);
    int a_type_irrep = 0;
    for (const auto& b : blocks) {
        for (const Field& f : b.functions) {
            const std::array<int, 3> s = {Time_Reversal_Sign(n, f), Time_Reversal_Sign(m, f),
                                          Time_Reversal_Sign(a, f)};
            signs.insert(s);
            for (int g = 1; g <= L.op_count; ++g)
                EXPECT_NEAR(Time_Reversal_Sign(g, f), L.irrep_character(b.irrep, g).real(), 1e-6);
        }
        // The A-type mode along a of the published model: moments along x, antiparallel from
        // the layer y = 0 (atoms 1, 2) to the layer y = 1/2 (atoms 3, 4).
        const Field mode = {1, 0, 0, 1, 0, 0, -1, 0, 0, -1, 0, 0};
        std::vector<std::complex<double>> c;
        if (Expand(b.functions, mode, c) < 1e-9) a_type_irrep = b.irrep;
    }
    const std::set<std::array<int, 3>> expected = {
        {1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    EXPECT_EQ(signs, expected);
    ASSERT_GT(a_type_irrep, 0);
    EXPECT_NEAR(L.irrep_character(a_type_irrep, n).real(), -1.0, 1e-6);  // n'
    EXPECT_NEAR(L.irrep_character(a_type_irrep, m).real(), 1.0, 1e-6);   // m
    EXPECT_NEAR(L.irrep_character(a_type_irrep, a).real(), -1.0, 1e-6);  // a'
}

TEST(IrrevoExpressions, FactorsAndCombinations) {
    using irrevo::Combine_Fourier_Expression;
    using irrevo::Factor_Vector_Expression;
    EXPECT_EQ(Factor_Vector_Expression("r0.u", "-r0.v", "2r0.w"), "r0.(u,-v,2w)");
    EXPECT_EQ(Factor_Vector_Expression("u", "-v", "2w"), "(u,-v,2w)");
    EXPECT_EQ(Factor_Vector_Expression("r0.u+v", "0", "w"), "(r0.u+v,0,w)");
    const std::vector<float> constants = {0.8660254f, 0.5000f};
    EXPECT_EQ(
        Combine_Fourier_Expression("       Sk( 1): r0.(u,v,w)", "  + i  r1.(u,v,w)", constants),
        "       Sk(1): (r0+i.r1).(u,v,w) = (u,v,w) . exp{ 2.pi.i. 0.0833333}");
    EXPECT_EQ(
        Combine_Fourier_Expression("       Sk( 1): r0.(u,v,w)", "  + i  r1.(-u,-v,-w)", constants),
        "       Sk(1): (r0-i.r1).(u,v,w) = (u,v,w) . exp{-2.pi.i. 0.0833333}");
    EXPECT_EQ(Combine_Fourier_Expression("       Sk( 1): (u,v,w)", "  + i  (0,0,0)", {}),
              "       Sk(1): (u,v,w)+i.(0,0,0)");
    EXPECT_EQ(Combine_Fourier_Expression("       Sk( 1): ", "", {}), "       Sk(1):");
}

TEST(IrrevoBlock, LayoutOfTheBlockOfLines) {
    Scratch_Directory dir;
    ASSERT_EQ(Run_Job("SPGR P n m a\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Mn Mn 0 0 0.5\n"), 0);
    const auto lines = File_Lines("job.mld");
    ASSERT_GE(lines.size(), 30u);
    EXPECT_EQ(lines[1], "   Output of irrevo for Marlinde");
    const auto start = std::find(lines.begin(), lines.end(),
                                 " ----- Block-of-lines for ZID start just below this line");
    ASSERT_NE(start, lines.end());
    EXPECT_EQ(start[1], "P -1                           <--Space group symbol for hkl generation");
    EXPECT_EQ(start[2], "! Nsym   Cen  Laue Ireps N_Bas ");
    EXPECT_EQ(start[3], "     4     1     1    -1     3");
    EXPECT_EQ(start[5], "  0  0  0");
    EXPECT_EQ(start[6].substr(0, 10), "SYMM x,y,z");
    EXPECT_EQ(start[7], "BASR   1  0  0   0  1  0   0  0  1");
    EXPECT_EQ(start[8], "BASI   0  0  0   0  0  0   0  0  0");
    EXPECT_EQ(start[18], " ----- End-of-block of lines for ZID ");
}

}  // namespace

namespace {

using namespace irrevo_test;

// The action on the vector fields of a site multiplies as the irreps do: O(g1) O(g2) equals
// exp(2 pi i k.L) O(g3) for g1 g2 = {R3 | t3 + L}.
TEST(IrrevoSiteRepresentation, ActionMultipliesAsTheIrreps) {
    Scratch_Directory dir;
    ASSERT_EQ(Run_Job("SPGR P 63/m m c\nKVEC 0.333333 0.333333 0 K\nBASIR AXI\n"
                      "ATOM Co Co 0.3333333 0.6666667 0.25\n"),
              0);
    const auto& L = irrevo::Little_Group_Irreps;
    const auto& k = irrevo::Irreps_Job.k_vector;
    const int na = irrevo::Irreps_Site_Table.site(1).atom_count;
    Field f;
    for (int i = 0; i < 3 * na; ++i) f.push_back({0.3 + 0.1 * i, 0.05 * i * i - 0.2});
    for (int g1 = 1; g1 <= L.op_count; ++g1)
        for (int g2 = 1; g2 <= L.op_count; ++g2) {
            quarnel::IMat3 R;
            quarnel::Vec3 t;
            for (int i = 1; i <= 3; ++i) {
                t(i) = L.op_translation(g1)(i);
                for (int j = 1; j <= 3; ++j) {
                    int s = 0;
                    for (int m = 1; m <= 3; ++m)
                        s += L.op_rotation(g1)(i, m) * L.op_rotation(g2)(m, j);
                    R(i, j) = s;
                    t(i) += static_cast<float>(L.op_rotation(g1)(i, j)) * L.op_translation(g2)(j);
                }
            }
            int g3 = 0;
            for (int g = 1; g <= L.op_count; ++g)
                if (L.op_rotation(g) == R) g3 = g;
            ASSERT_GT(g3, 0);
            double kl = 0.0;
            for (int i = 1; i <= 3; ++i) kl += k(i) * (t(i) - L.op_translation(g3)(i));
            const Field left = Apply_Operator(g1, Apply_Operator(g2, f));
            const Field right = Apply_Operator(g3, f);
            const auto phase = std::polar(1.0, 2.0 * std::numbers::pi * kl);
            for (std::size_t e = 0; e < f.size(); ++e)
                EXPECT_LT(std::abs(left[e] - phase * right[e]), 1e-4) << g1 << " " << g2;
        }
}

}  // namespace

namespace {

using namespace irrevo_test;

// A read block with one eight-dimensional representation of P m m m (the regular one, turned by
// a rotation that mixes its first two rows) gives 24 functions with non-integral components on
// a general position: their BASR lines pass the 256 columns a control file takes. They are
// written whole, and the site and irrep are reported.
TEST(IrrevoBlock, LinesLongerThanTheControlFileTakesAreWrittenWholeAndReported) {
    Scratch_Directory dir;
    const int signs[8][3] = {{1, 1, 1},    {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1},
                             {-1, -1, -1}, {1, 1, -1},  {1, -1, 1},  {-1, 1, 1}};
    auto index_of = [&](const int s[3]) {
        for (int i = 0; i < 8; ++i)
            if (signs[i][0] == s[0] && signs[i][1] == s[1] && signs[i][2] == s[2]) return i;
        return -1;
    };
    const double c = 0.6, s = 0.8;
    std::ostringstream block;
    block << "LITTLE_GROUP 8 1 8\n";
    for (int g = 0; g < 8; ++g) {
        block << "SG_SYMM: " << (signs[g][0] > 0 ? "x" : "-x") << ","
              << (signs[g][1] > 0 ? "y" : "-y") << "," << (signs[g][2] > 0 ? "z" : "-z") << "\n";
        double P[8][8] = {};
        for (int b = 0; b < 8; ++b) {
            const int p[3] = {signs[g][0] * signs[b][0], signs[g][1] * signs[b][1],
                              signs[g][2] * signs[b][2]};
            P[index_of(p)][b] = 1.0;
        }
        double U[8][8] = {};
        for (int i = 0; i < 8; ++i) U[i][i] = 1.0;
        U[0][0] = c, U[0][1] = -s, U[1][0] = s, U[1][1] = c;
        block << "IRREPR#1 ";
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) {
                double v = 0.0;
                for (int m = 0; m < 8; ++m)
                    for (int n = 0; n < 8; ++n) v += U[i][m] * P[m][n] * U[j][n];
                block << " " << v;
            }
        block << "\n";
    }
    std::string console;
    ASSERT_EQ(Run_Job("SPGR P m m m\n" + block.str() +
                          "KVEC 0 0 0 GM\nBASIR AXI\nATOM Fe Fe 0.1234 0.2345 0.3456\n",
                      "job", &console),
              0);
    std::size_t longest = 0;
    for (const auto& line : File_Lines("job.mld"))
        if (line.rfind("BASR", 0) == 0) longest = std::max(longest, line.size());
    EXPECT_GT(longest, 256u);
    const std::string warning = " => Warning! BASR/BASI lines of site  1 and IRrep( 1) are longer";
    EXPECT_NE(Read_File("job.mld").find(warning), std::string::npos);
    EXPECT_NE(console.find(warning), std::string::npos);
    // Every function is still read back whole from the lines.
    const auto blocks = Read_Blocks("job.mld");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].functions.size(), 24u);
}

}  // namespace

namespace {

using namespace irrevo_test;

bool Has_Line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Lines of the report whose numbers follow from the case: at k = (1/2, 0, 1/2) in P -1 the
// inversion maps the atom at x onto -x, the second atom; k is equivalent to -k and the sign
// factor of the moments is (-1)^(L1 + L3).
TEST(IrrevoReport, ExplanatoryTextAndDecompositionLines) {
    Scratch_Directory dir;
    ASSERT_EQ(Run_Job("SPGR P -1\nKVEC 0.5 0 0.5 XX\nBASIR AXI\nATOM Fe Fe 0.1 0.2 0.3\n"), 0);
    const auto lines = File_Lines("job.zbk");
    EXPECT_TRUE(Has_Line(lines,
                         "       In the present case k = ( 0.50000, 0.00000, 0.50000) is "
                         "equivalent to -k and all Sk(j) should be real"));
    EXPECT_TRUE(Has_Line(lines,
                         "       Up to a sign, the magnetic moments are identified to the "
                         "Fourier coefficients Sk(j):  m(L,j) = Sk(j)(-1)^{1 L1 + 0 L2 + "
                         "1 L3 }"));
    // Two atoms, two one-dimensional irreps: each three times.
    EXPECT_TRUE(Has_Line(lines, " -> GAMMA(Magnetic):   3 Irep_k( 1) + 3 Irep_k( 2)"));
    EXPECT_TRUE(Has_Line(lines, " -> GAMMA(Permutation):   1 Irep_k( 1) + 1 Irep_k( 2)"));
    EXPECT_TRUE(Has_Line(lines,
                         "       The index 'j' labels the sublatices (j=1,2,...na) of the "
                         "current site: Fe_1 Fe_2 "));
    ASSERT_EQ(Run_Job("SPGR P -1\nKVEC 0 0 0 GM\nATOM Fe Fe 0.1 0.2 0.3\n"), 0);
    const auto polar = File_Lines("job.zbk");
    EXPECT_TRUE(Has_Line(polar,
                         " => Warning no BASIR keyword given ... default calculation for "
                         "polar vectors"));
    EXPECT_TRUE(Has_Line(polar, " -> GAMMA(Mechanic):   3 Irep_k( 1) + 3 Irep_k( 2)"));
    EXPECT_TRUE(Has_Line(polar,
                         "       The magnetic moments are equal to the Fourier "
                         "coefficients Sk(j):  m(L,j) = Sk(j) for all L  "));
}

}  // namespace
