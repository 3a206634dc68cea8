// The database of physically irreducible representations: a fixture in the layout of
// PIR_data.txt, written here from the irreps irrevo computes for groups whose irreps at Gamma
// are real, gives a FULL_GROUP_IR block that leads irrevo to its own decomposition; the names
// of the groups, the constants, the translation matrices and the checks of a bad file.
#include <sstream>

#include "irrevo_test_support.h"
#include "numerics/runtime_units.h"
#include "wirrevo_database.h"

namespace {

using namespace irrevo_test;
namespace rt = quarnel::runtime;

// Writes small databases in the PIR_data.txt layout into a scratch directory and checks what the
// wirrevo reader makes of them. In the main test a first irrevo run fills the global irrep
// records, which are copied into the database file; the reader turns that file into a block, and a
// second run fed with the block must reach the same multiplicities. The records describe the last
// run alone, so they have to be copied out before the next job starts. The other tests look up
// names, constants and translations directly and feed the reader bad files, reading the reason for
// a failure from PIR_Error_State.
const char* Header = "Physically Irreducible Representations (fixture)\nfixture version\nnone\n";

// The entries of the irreps in the records of the last run, numbered from `first`; false when a
// matrix element is not real.
bool Append_Entries(std::ostringstream& out, int first, int group, const std::string& symbol) {
    const auto& L = irrevo::Little_Group_Irreps;
    for (int nu = 1; nu <= L.irrep_count; ++nu) {
        const int d = L.irrep_dims(nu);
        // Each irrep takes its own entry number: with first = 2776 the irreps become 2776, 2777
        // and so on, so the ranges of two groups in one file must not overlap.
        out << first + nu - 1 << " " << group << " '" << symbol << "' 'GM" << nu << "' " << d
            << " 1 1 1 " << L.op_count << "\n";
        // The k vector comes as numerators with a common denominator in fourth place, so 0 0 0 1
        // is Gamma.
        out << "0 0 0 1  0 0 0 0  0 0 0 0  0 0 0 0\n";
        for (int g = 1; g <= L.op_count; ++g) {
            for (int r = 1; r <= 3; ++r) {
                // Operators are 4x4 integer matrices over the denominator in their last element,
                // here 12: a rotation element 1 is written as 12 and a translation of 1/2 as 6.
                for (int c = 1; c <= 3; ++c) out << 12 * L.op_rotation(g)(r, c) << " ";
                // Translations are floats, so 12 times 1/3 may miss 4 slightly; rounding restores
                // the integer the layout needs.
                out << std::lround(12 * L.op_translation(g)(r)) << " ";
            }
            out << "0 0 0 12\n";
            for (int r = 1; r <= d; ++r)
                for (int c = 1; c <= d; ++c) {
                    const auto z = irrevo::Irrep_Element(nu, g, r, c);
                    // On this return the stream already holds part of an entry, so the caller must
                    // drop the text.
                    if (std::abs(z.imag()) > 1e-4) return false;
                    // With r and c at most d, the product reaches d * d only at the last element,
                    // which ends the line.
                    out << z.real() << (r * c == d * d ? "\n" : " ");
                }
        }
    }
    return true;
}

std::vector<int> Multiplicities() {
    std::vector<int> m;
    for (int nu = 1; nu <= irrevo::Little_Group_Irreps.irrep_count; ++nu)
        m.push_back(irrevo::Gamma_Multiplicities.N_G(nu));
    // Sorting makes the comparison independent of irrep numbering, which may differ between
    // irrevo's own irreps and those from the block. Zeros are kept: Mn at 4b of P n m a gives 0 0
    // 0 0 3 3 3 3.
    std::sort(m.begin(), m.end());
    return m;
}

std::string Block_Of(const std::string& group, bool& ok) {
    bool loaded = false;
    rt::Open_Options out;
    out.status = rt::File_Status::Replace;
    out.action = rt::File_Action::Write;
    EXPECT_EQ(rt::Open_Unit(40, "block.txt", out), rt::IO_OK);
    wirrevo::Write_Full_Group_IR(40, std::nullopt, group, {0, 0, 0}, loaded, ok);
    // The unit is closed before the file is read back, so that buffered lines are on disk.
    rt::Close_Unit(40);
    return Read_File("block.txt");
}

TEST(IrrevoDatabase, FullGroupBlockGivesTheOwnDecomposition) {
    Scratch_Directory dir;
    struct Case {
        const char *group, *symbol, *atom;
        int number, first;
    } cases[] = {{"P n m a", "Pnma", "Mn Mn 0 0 0.5", 62, 2776},
                 {"P 4/m m m", "P4/mmm", "Ni Ni 0.5 0 0.21", 123, 5000}};
    std::ostringstream file;
    file << Header;
    std::vector<std::vector<int>> own;
    for (const auto& c : cases) {
        const std::string tail = std::string("KVEC 0 0 0 GM\nBASIR AXI\nATOM ") + c.atom + "\n";
        ASSERT_EQ(Run_Job(std::string("SPGR ") + c.group + "\n" + tail), 0);
        own.push_back(Multiplicities());
        // Has to follow the run of the same group, since it reads that run's records.
        ASSERT_TRUE(Append_Entries(file, c.first, c.number, c.symbol));
    }
    Write_File("PIR_data.txt", file.str());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].group);
        bool ok = false;
        const std::string block = Block_Of(cases[i].group, ok);
        ASSERT_TRUE(ok) << wirrevo::PIR_Error_State.Text;
        ASSERT_EQ(Run_Job(std::string("SPGR ") + cases[i].group + "\n" + block +
                          "KVEC 0 0 0 GM\nBASIR AXI\nATOM " + cases[i].atom + "\n"),
                  0);
        // Shows that the second run took its irreps from the block; without this, equal
        // multiplicities could come from irrevo's own calculation.
        EXPECT_TRUE(irrevo::Irreps_Job.full_group_irreps);
        EXPECT_LT(Homomorphism_Deviation(), 1e-4);
        EXPECT_EQ(Multiplicities(), own[i]);
    }
}

TEST(IrrevoDatabase, NamesOfGroupsAndConstants) {
    const std::pair<const char*, int> names[] = {
        {"P 21/c", 14},    {"P2_1/c", 14},   {"P 21 21 21", 19}, {"P 63/m m c", 194},
        {"F d -3 m", 227}, {"14", 14},       {"62 P n m a", 62}, {"P 42/m n m", 136},
        {"P42/mnm", 84},   {"P 3 1 2", 149}, {"P312", 0},        {"p 21/c", 0},
        {"P 21/n", 0},
    };
    // A result of 0 means no match: the lower-case "p 21/c" and the setting "P 21/n" are not
    // recognised, while a leading number is enough by itself.
    for (const auto& [text, number] : names)
        EXPECT_EQ(wirrevo::Find_PIR_Space_Group(text), number) << text;
    int index = 0;
    for (double x : {0.86603, 0.866, std::sqrt(3.0) / 2}) {
        // Mode 2 finds the index of a value, mode 1 the value of an index. The match has a
        // tolerance: 0.866 is about 0.000025 from sqrt(3)/2 and passes, 0.8665 is about 0.0005
        // away and fails.
        EXPECT_TRUE(wirrevo::pir_data_constant(2, index, x));
        EXPECT_EQ(index, 8);
    }
    double x = 0.8665;
    EXPECT_FALSE(wirrevo::pir_data_constant(2, index, x));
    EXPECT_EQ(wirrevo::PIR_Error_State.Text, "Error in pir_data_constant: value of x not found.");
    index = 14;
    ASSERT_TRUE(wirrevo::pir_data_constant(1, index, x));
    EXPECT_DOUBLE_EQ(x, (1 + std::sqrt(3.0)) / 4);
}

TEST(IrrevoDatabase, TranslationsOfOperators) {
    Scratch_Directory dir;
    // Entry 1: P1 with k = (0, 0, 1/2); entry 2: C2 at Gamma; entry 3: P1 on the line
    // (alpha, 0, 0), with a translation after its operator.
    Write_File("PIR_data.txt", std::string(Header) +
                                   "1 1 'P1' 'Z1' 1 1 1 1 1\n0 0 1 2 0 0 0 0 0 0 0 0 0 0 0 0\n"
                                   "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n1\n"
                                   "2 5 'C2' 'GM1' 1 1 1 1 1\n0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0\n"
                                   "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n1\n"
                                   "3 1 'P1' 'LD1' 2 1 2 1 1\n0 0 0 1 1 0 0 1 0 0 0 0 0 0 0 0\n"
                                   "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n0 0 0 1\n1 0 0 1\n");
    ASSERT_TRUE(wirrevo::Read_PIR_Database()) << wirrevo::PIR_Error_State.Text;
    wirrevo::Real_Matrix D;
    // The lattice vector (0, 0, 1) at k = (0, 0, 1/2): minus the stored matrix.
    wirrevo::Operator_Matrix M = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}}};
    // The phase is exp(2 pi i * 1/2) = -1, and the stored matrix is 1.
    ASSERT_TRUE(wirrevo::pir_data_get_irmatrix(1, {0, 0, 0}, M, 1, D));
    EXPECT_DOUBLE_EQ(D[0], -1.0);
    // A centring translation of C passes; half a cell along a in P is refused, and reported.
    M = {{{2, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 2, 0}, {0, 0, 0, 2}}};
    // Over the denominator 2 this is the translation (1/2, 1/2, 0), a lattice vector of the C
    // cell.
    EXPECT_TRUE(wirrevo::pir_data_get_irmatrix(2, {0, 0, 0}, M, 1, D));
    M = {{{2, 0, 0, 1}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 2}}};
    EXPECT_FALSE(wirrevo::pir_data_get_irmatrix(1, {0, 0, 0}, M, 1, D));
    EXPECT_EQ(wirrevo::PIR_Error_State.Text,
              "Error in pir_data_get_irmatrix: translational part of operator is invalid");
    // On the line (alpha, 0, 0) with alpha = 1/4, the lattice vector (1, 0, 0): a rotation by
    // 90 degrees in the two-dimensional block.
    const auto k = wirrevo::Evaluate_PIR_K_Vector(3, 1, 0.25, 0, 0);
    EXPECT_DOUBLE_EQ(k[0], 0.25);
    wirrevo::Real_Matrix T;
    // The angle is 2 pi * 1/4 * 1, so the cosine is 0 and the sine 1; the signs of T[1] and T[2]
    // fix the sense of the rotation.
    ASSERT_TRUE(wirrevo::pir_data_get_irmatrix_translation(3, {0.25, 0, 0}, {1, 0, 0, 1}, 2, T));
    EXPECT_NEAR(T[0], 0.0, 1e-12);
    EXPECT_NEAR(T[1], 1.0, 1e-12);
    EXPECT_NEAR(T[2], -1.0, 1e-12);
    // The point (1/2, 0, 0) lies on the line of entry 3 at alpha = 1/2, so a k vector with a free
    // parameter is matched as well as a fixed one.
    EXPECT_EQ(wirrevo::Select_PIR_Entries(1, {0.5f, 0, 0}, 2), std::vector<int>{3});
    EXPECT_EQ(wirrevo::Select_PIR_Entries(1, {0, 0, 0.5f}, 1), std::vector<int>{1});
    // Numbers outside the database are reported, not followed.
    EXPECT_FALSE(wirrevo::pir_data_unpack_operatormatrix(20000, 1, M));
    EXPECT_FALSE(wirrevo::pir_data_unpack_operatormatrix(1, 2, M));
}

TEST(IrrevoDatabase, MissingHeaderOnlyAndBadFiles) {
    Scratch_Directory dir;
    // Starts as true so that the check below proves the call itself clears it.
    bool ok = true;
    EXPECT_TRUE(Block_Of("P n m a", ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_NE(wirrevo::PIR_Error_State.Text.find("does not ship PIR_data.txt"), std::string::npos);
    Write_File("PIR_data.txt", Header);
    // A header without entries is a valid, empty database: reading succeeds, and the failure comes
    // later, when no irreps are found for the group.
    EXPECT_TRUE(wirrevo::Read_PIR_Database());
    EXPECT_TRUE(wirrevo::Select_PIR_Entries(62, {0, 0, 0}, 1).empty());
    EXPECT_TRUE(Block_Of("P n m a", ok).empty());
    EXPECT_FALSE(ok);
    const std::string op = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n";
    const std::string k0 = "0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0\n";
    // Each body breaks one thing in an otherwise readable entry. The fifth, for example, declares
    // dimension 2, which needs four matrix elements, and ends after three.
    const std::pair<std::string, std::string> bad[] = {
        {"20000 1 'P1' 'GM1' 1 1 1 1 1\n" + k0 + op + "1\n", "entry number 20000"},
        {"1 1 'P1' 'GM1' 60 1 1 1 1\n" + k0 + op + "1\n", "dimension 60"},
        {"1 1 'P1' 'GM1' 1 1 1 1 49\n" + k0 + op + "1\n", "operator count 49"},
        {"1 1 'P1' 'GM1' 1 1 1 1 1\n" + k0 + op + "0.8665\n", "value of x not found"},
        {"1 1 'P1' 'GM1' 2 1 1 1 1\n" + k0 + op + "1 0 0\n", "cut short"},
        {"1 1 'P1' 'GM1' 1 1 1 1 1\n" + k0 + "1 0 0 0 0 300 0 0 0 0 1 0 0 0 0 1\n1\n",
         "cannot be read"},
    };
    for (const auto& [body, message] : bad) {
        Write_File("PIR_data.txt", std::string(Header) + body);
        EXPECT_FALSE(wirrevo::Read_PIR_Database());
        EXPECT_NE(wirrevo::PIR_Error_State.Text.find(message), std::string::npos)
            << wirrevo::PIR_Error_State.Text;
        EXPECT_NE(wirrevo::PIR_Error_State.Text.find("Bad database file"), std::string::npos);
    }
}

}  // namespace
