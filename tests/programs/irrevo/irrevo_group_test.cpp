// The little group and its irreps: the elements of G_k against a test of k R - k written here
// (a reciprocal-lattice vector of a centred cell has an integral product with every centring
// translation), the dimensions, the orthogonality of the characters and the multiplication of
// the listed matrices with the factor exp(2 pi i k.L) of the lattice translation a product
// leaves over; then the sweep of general positions over the 230 groups.
#include <fstream>
#include <sstream>

#include "irrevo_test_support.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace irrevo_test;

// One row of the table. The group symbol and label together are the key by which the comparison
// with little_groups.txt finds its row, so no two rows may share both; the components of k are the
// ones written on the KVEC line.
struct Case {
    const char* group;
    float k[3];
    const char* label;
};

// Each row needs a line of its own in little_groups.txt, since the number of cases read there is
// compared with the size of this table.
const Case Table[] = {
    {"P -1", {0, 0, 0}, "GM"},
    {"P 21/c", {0, 0, 0}, "GM"},
    {"P 21/c", {0.5f, 0, 0}, "B"},
    {"P n m a", {0, 0, 0}, "GM"},
    {"P n m a", {0, 0.5f, 0}, "Y"},
    {"P n m a", {0.5f, 0.5f, 0}, "S"},
    {"P 4/m m m", {0, 0, 0}, "GM"},
    {"P 4/m m m", {0.5f, 0.5f, 0}, "M"},
    {"P 4/m m m", {0.5f, 0.5f, 0.5f}, "A"},
    {"I 4/m m m", {0.5f, 0.5f, 0}, "X"},
    {"R -3 m", {0.5f, 0, 0.5f}, "L"},
    {"R -3 m", {0, 0, 1.5f}, "T"},
    {"P 63/m m c", {0, 0, 0}, "GM"},
    {"P 63/m m c", {1.0f / 3, 1.0f / 3, 0}, "K"},
    {"F d -3 m", {0, 0, 0}, "GM"},
    {"F d -3 m", {0, 1, 0}, "X"},
    {"F d -3 m", {0.5f, 0.5f, 0.5f}, "L"},
};

// The f10.6 fields are ten wide, so the values of the table keep a blank between them, and 1/3
// goes into the job as 0.333333. Without axial the BASIR line stays but carries no AXI.
std::string Smb(const std::string& group, const float k[3], const std::string& label,
                const std::string& atoms, bool axial = true) {
    auto num = [](float x) { return quarnel::runtime::Format_Text("(f10.6)", x); };
    return "TITLE test\nSPGR " + group + "\nKVEC " + num(k[0]) + num(k[1]) + num(k[2]) + " " +
           label + "\nBASIR " + (axial ? "AXI" : "") + "\n" + atoms;
}

// Rotations R of the group with k R - k a reciprocal-lattice vector of its centred lattice.
std::vector<quarnel::IMat3> Expected_Rotations(const float k[3]) {
    // The group is the one left in the shared record by the last run, so Run_Job must have been
    // called for the same group before this.
    const auto& G = irrevo::Irreps_Space_Group;
    std::vector<quarnel::IMat3> out;
    for (int n = 1; n <= G.Multiplicity; ++n) {
        const auto& R = G.Operators(n).Rotation;
        double d[3];
        for (int i = 1; i <= 3; ++i) {
            // The row vector k multiplies R from the left, hence R(j, i). For the inversion and k
            // = (1/2, 0, 0) this gives d = (-1, 0, 0), which is kept; for k = (1/3, 1/3, 0) it
            // gives (-2/3, -2/3, 0), which is not.
            d[i - 1] = -k[i - 1];
            for (int j = 1; j <= 3; ++j) d[i - 1] += k[j - 1] * R(j, i);
        }
        bool ok = true;
        // Whole numbers in d are not enough in a centred cell. With k = (1/2, 1/2, 0) the mirror x
        // -> -x gives d = (-1, 0, 0); its product with the body centring (1/2, 1/2, 1/2) is -1/2,
        // so the mirror belongs to G_k in P 4/m m m but not in I 4/m m m.
        for (int c = 1; c <= G.Num_Lattice_Points && ok; ++c) {
            const auto& t = G.Centring_Vectors(c);
            const double q = d[0] * t(1) + d[1] * t(2) + d[2] * t(3);
            ok = std::abs(q - std::round(q)) < 1e-4;
        }
        // The components must be integral as well: in a primitive cell there is no centring
        // translation other than zero, and the product with zero would let any d pass.
        for (int i = 0; i < 3 && ok; ++i) ok = std::abs(d[i] - std::round(d[i])) < 1e-4;
        if (!ok) continue;
        // Operators that differ only by a translation share their rotation, and the little group
        // is counted by rotations, so each is kept once.
        bool known = false;
        for (const auto& r : out) known = known || r == R;
        if (!known) out.push_back(R);
    }
    return out;
}

TEST(IrrevoLittleGroup, ElementsDimensionsCharactersAndProducts) {
    Scratch_Directory dir;
    for (const Case& c : Table) {
        SCOPED_TRACE(std::string(c.group) + " " + c.label);
        ASSERT_EQ(Run_Job(Smb(c.group, c.k, c.label, "")), 0);
        const auto& L = irrevo::Little_Group_Irreps;
        const auto expected = Expected_Rotations(c.k);
        ASSERT_EQ(L.op_count, static_cast<int>(expected.size()));
        // The expected rotations are all different, so equal counts and exactly one match for each
        // make the two sets the same, whatever order irrevo lists them in.
        for (const auto& R : expected) {
            int found = 0;
            for (int g = 1; g <= L.op_count; ++g) found += L.op_rotation(g) == R;
            EXPECT_EQ(found, 1);
        }
        // The squared dimensions of a complete set of irreps add up to the order of the group:
        // eight elements allow eight irreps of dimension 1 or two of dimension 2. A missing irrep
        // makes the sum too small.
        int squares = 0;
        for (int nu = 1; nu <= L.irrep_count; ++nu) squares += L.irrep_dims(nu) * L.irrep_dims(nu);
        EXPECT_EQ(squares, L.op_count);
        for (int a = 1; a <= L.irrep_count; ++a)
            for (int b = 1; b <= L.irrep_count; ++b) {
                // The sum over the group is op_count for an irrep with itself and 0 for two
                // inequivalent ones, so an irrep listed twice shows up as op_count off the
                // diagonal.
                std::complex<double> s = 0.0;
                for (int g = 1; g <= L.op_count; ++g)
                    s += std::complex<double>(L.irrep_character(a, g)) *
                         std::conj(std::complex<double>(L.irrep_character(b, g)));
                EXPECT_NEAR(std::abs(s - (a == b ? 1.0 * L.op_count : 0.0)), 0.0, 1e-3);
            }
        // The characters hold only the traces; the products have to be tested on the matrices
        // themselves.
        EXPECT_LT(Homomorphism_Deviation(), 1e-4);
        // Unitary matrices, which the projection operators take for granted.
        for (int nu = 1; nu <= L.irrep_count; ++nu)
            for (int g = 1; g <= L.op_count; ++g) {
                const int d = L.irrep_dims(nu);
                const Mat a = Matrix(nu, g);
                for (int r = 0; r < d; ++r)
                    for (int c = 0; c < d; ++c) {
                        // Matrix gives the elements row by row in a flat array counted from 0,
                        // unlike the records, which count from 1. The sum is the element (r, c) of
                        // the matrix times its conjugate transpose; this c hides the table row of
                        // the outer loop.
                        std::complex<double> s = 0.0;
                        for (int m = 0; m < d; ++m) s += a[r * d + m] * std::conj(a[c * d + m]);
                        EXPECT_NEAR(std::abs(s - (r == c ? 1.0 : 0.0)), 0.0, 1e-4)
                            << "irrep " << nu << " operator " << g;
                    }
            }
    }
}

// The rotations of G_k that gemmi's operators and numpy give (make_little_groups.py wrote
// little_groups.txt) against those of irrevo's little group.
TEST(IrrevoLittleGroup, RotationsAsGemmiAndNumpyFindThem) {
    Scratch_Directory dir;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/little_groups.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int cases = 0;
    // A line reads group | label | matrices, with a semicolon between matrices and nine integers,
    // row by row, in each. Empty lines and those starting with # are passed over.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto bar1 = line.find('|'), bar2 = line.find('|', bar1 + 1);
        const std::string group(quarnel::Trimmed(line.substr(0, bar1)));
        std::string label = line.substr(bar1 + 1, bar2 - bar1 - 1);
        label.erase(0, label.find_first_not_of(' '));
        label = std::string(quarnel::Trimmed(label));
        const Case* c = nullptr;
        // Only the group and label come from the file; k is taken from the table, so the matrices
        // of the file must have been made for that same k.
        for (const Case& t : Table)
            if (group == t.group && label == t.label) c = &t;
        ASSERT_NE(c, nullptr) << line;
        SCOPED_TRACE(group + " " + label);
        ASSERT_EQ(Run_Job(Smb(c->group, c->k, c->label, "")), 0);
        std::vector<quarnel::IMat3> expected;
        std::stringstream rows(line.substr(bar2 + 1));
        std::string piece;
        while (std::getline(rows, piece, ';')) {
            std::stringstream numbers(piece);
            quarnel::IMat3 R;
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) numbers >> R(i, j);
            expected.push_back(R);
        }
        const auto& L = irrevo::Little_Group_Irreps;
        ASSERT_EQ(L.op_count, static_cast<int>(expected.size()));
        for (const auto& R : expected) {
            int found = 0;
            for (int g = 1; g <= L.op_count; ++g) found += L.op_rotation(g) == R;
            EXPECT_EQ(found, 1);
        }
        ++cases;
    }
    // Without this count a file with no usable lines would pass, as the loop would test nothing.
    EXPECT_EQ(cases, static_cast<int>(std::size(Table)));
}

// A general position carries the regular permutation representation: every irrep nu occurs
// 3 dim(nu) times in the magnetic and in the mechanical representation.
void Check_General_Position() {
    // Only the identity leaves a general position in place, so it alone adds to the character sum:
    // with 3 components per atom the multiplicity is 3 dim(nu). The sign an axial vector takes
    // under improper operations therefore does not matter here.
    const auto& L = irrevo::Little_Group_Irreps;
    const auto& Gm = irrevo::Gamma_Multiplicities;
    int total = 0;
    for (int nu = 1; nu <= L.irrep_count; ++nu) {
        EXPECT_EQ(Gm.N_G(nu), 3 * L.irrep_dims(nu)) << "irrep " << nu;
        EXPECT_EQ(Gm.N_P(nu), L.irrep_dims(nu)) << "irrep " << nu;
        total += Gm.N_G(nu) * L.irrep_dims(nu);
    }
    // With multiplicities of 3 dim(nu) the sum is 3 times that of the squared dimensions, 24 for a
    // group of eight. Only the first site is looked at: where G_k is smaller than the point group
    // the orbit splits, and each part has op_count atoms.
    EXPECT_EQ(total, 3 * irrevo::Irreps_Site_Table.site(1).atom_count);
    EXPECT_EQ(irrevo::Irreps_Site_Table.site(1).atom_count, L.op_count);
}

TEST(IrrevoLittleGroup, GeneralPositionsOfAllGroupsAtGammaAndOfTheTable) {
    Scratch_Directory dir;
    const float gamma[3] = {0, 0, 0};
    const std::string atom = "ATOM Fe1 Fe 0.1234 0.2345 0.3456\n";
    for (int n = 1; n <= 230; ++n) {
        SCOPED_TRACE("group " + std::to_string(n));
        // The parity of the number switches between axial and polar vectors, so each group is run
        // once; the rows of the table below are run both ways.
        ASSERT_EQ(Run_Job(Smb(std::to_string(n), gamma, "GM", atom, n % 2 == 0)), 0);
        Check_General_Position();
    }
    for (const Case& c : Table)
        for (bool axial : {true, false}) {
            SCOPED_TRACE(std::string(c.group) + " " + c.label);
            ASSERT_EQ(Run_Job(Smb(c.group, c.k, c.label, atom, axial)), 0);
            Check_General_Position();
        }
}

}  // namespace
