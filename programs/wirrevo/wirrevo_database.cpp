// The database of physically irreducible representations: loading, names of the groups,
// selection of the entries, matrices of any operator of the group and the FULL_GROUP_IR block.
#include "wirrevo_database.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>

#include "crystal/kvector.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_texts.h"

namespace wirrevo {

namespace rt = quarnel::runtime;

// A matrix value is stored as its place in this table counted from 1, in one byte, so the order
// must agree with every index already stored. Index 4 is 0.5 and index 8 is half the square root
// of 3. The closest two values differ by about 0.024, far above the 0.0001 used in the search by
// value.
const std::array<double, 17> PIR_Constants = {
    0.0,
    1.0,
    -1.0,
    0.5,
    -0.5,
    0.25,
    -0.25,
    std::sqrt(3.0) / 2,
    -std::sqrt(3.0) / 2,
    std::sqrt(2.0) / 2,
    -std::sqrt(2.0) / 2,
    std::sqrt(3.0) / 4,
    -std::sqrt(3.0) / 4,
    (1 + std::sqrt(3.0)) / 4,
    -(1 + std::sqrt(3.0)) / 4,
    (std::sqrt(3.0) - 1) / 4,
    -(std::sqrt(3.0) - 1) / 4,
};

// The position gives the space-group number less 1, so the order must not change. The spelling is
// the one Find_PIR_Space_Group builds: no blanks and an underscore in each screw axis. The longest
// symbol, such as P2_12_12_1, has 10 characters.
const std::array<std::string_view, 230> PIR_Space_Group_Symbols = {
    "P1",       "P-1",      "P2",         "P2_1",     "C2",         "Pm",       "Pc",
    "Cm",       "Cc",       "P2/m",       "P2_1/m",   "C2/m",       "P2/c",     "P2_1/c",
    "C2/c",     "P222",     "P222_1",     "P2_12_12", "P2_12_12_1", "C222_1",   "C222",
    "F222",     "I222",     "I2_12_12_1", "Pmm2",     "Pmc2_1",     "Pcc2",     "Pma2",
    "Pca2_1",   "Pnc2",     "Pmn2_1",     "Pba2",     "Pna2_1",     "Pnn2",     "Cmm2",
    "Cmc2_1",   "Ccc2",     "Amm2",       "Abm2",     "Ama2",       "Aba2",     "Fmm2",
    "Fdd2",     "Imm2",     "Iba2",       "Ima2",     "Pmmm",       "Pnnn",     "Pccm",
    "Pban",     "Pmma",     "Pnna",       "Pmna",     "Pcca",       "Pbam",     "Pccn",
    "Pbcm",     "Pnnm",     "Pmmn",       "Pbcn",     "Pbca",       "Pnma",     "Cmcm",
    "Cmca",     "Cmmm",     "Cccm",       "Cmma",     "Ccca",       "Fmmm",     "Fddd",
    "Immm",     "Ibam",     "Ibca",       "Imma",     "P4",         "P4_1",     "P4_2",
    "P4_3",     "I4",       "I4_1",       "P-4",      "I-4",        "P4/m",     "P4_2/m",
    "P4/n",     "P4_2/n",   "I4/m",       "I4_1/a",   "P422",       "P42_12",   "P4_122",
    "P4_12_12", "P4_222",   "P4_22_12",   "P4_322",   "P4_32_12",   "I422",     "I4_122",
    "P4mm",     "P4bm",     "P4_2cm",     "P4_2nm",   "P4cc",       "P4nc",     "P4_2mc",
    "P4_2bc",   "I4mm",     "I4cm",       "I4_1md",   "I4_1cd",     "P-42m",    "P-42c",
    "P-42_1m",  "P-42_1c",  "P-4m2",      "P-4c2",    "P-4b2",      "P-4n2",    "I-4m2",
    "I-4c2",    "I-42m",    "I-42d",      "P4/mmm",   "P4/mcc",     "P4/nbm",   "P4/nnc",
    "P4/mbm",   "P4/mnc",   "P4/nmm",     "P4/ncc",   "P4_2/mmc",   "P4_2/mcm", "P4_2/nbc",
    "P4_2/nnm", "P4_2/mbc", "P4_2/mnm",   "P4_2/nmc", "P4_2/ncm",   "I4/mmm",   "I4/mcm",
    "I4_1/amd", "I4_1/acd", "P3",         "P3_1",     "P3_2",       "R3",       "P-3",
    "R-3",      "P312",     "P321",       "P3_112",   "P3_121",     "P3_212",   "P3_221",
    "R32",      "P3m1",     "P31m",       "P3c1",     "P31c",       "R3m",      "R3c",
    "P-31m",    "P-31c",    "P-3m1",      "P-3c1",    "R-3m",       "R-3c",     "P6",
    "P6_1",     "P6_5",     "P6_2",       "P6_4",     "P6_3",       "P-6",      "P6/m",
    "P6_3/m",   "P622",     "P6_122",     "P6_522",   "P6_222",     "P6_422",   "P6_322",
    "P6mm",     "P6cc",     "P6_3cm",     "P6_3mc",   "P-6m2",      "P-6c2",    "P-62m",
    "P-62c",    "P6/mmm",   "P6/mcc",     "P6_3/mcm", "P6_3/mmc",   "P23",      "F23",
    "I23",      "P2_13",    "I2_13",      "Pm-3",     "Pn-3",       "Fm-3",     "Fd-3",
    "Im-3",     "Pa-3",     "Ia-3",       "P432",     "P4_232",     "F432",     "F4_132",
    "I432",     "P4_332",   "P4_132",     "I4_132",   "P-43m",      "F-43m",    "I-43m",
    "P-43n",    "F-43c",    "I-43d",      "Pm-3m",    "Pn-3n",      "Pm-3n",    "Pn-3m",
    "Fm-3m",    "Fm-3c",    "Fd-3m",      "Fd-3c",    "Im-3m",      "Ia-3d",
};

namespace {

// Records the reason only; the caller still has to return false itself. The text stays until the
// next Fail or until an entry point clears the state at its start.
void Fail(const std::string& message) {
    PIR_Error_State.Set(message);
}

// Groups of free-format values, each beginning on a new line and ending with the rest of its
// last line.
class Group_Reader {
  public:
    // Only a reference to the stream is kept, so the stream must outlive the reader, and lines
    // read from it elsewhere would not be counted.
    explicit Group_Reader(std::ifstream& in) : in_(in) {}
    int line() const { return line_number_; }

    // The next n values (texts without their quotes); false at the end of the file.
    bool Next(std::size_t n, std::vector<std::string>& values) {
        // On false the vector holds whatever was read before the file ended, so a caller must not
        // use it then.
        values.clear();
        std::string line;
        while (values.size() < n) {
            if (!std::getline(in_, line)) return false;
            ++line_number_;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::size_t p = 0;
            // Once n values are found the rest of the line is lost, because `line` is local.
            // Asking for 4 values from "1 0 0 1 7" gives the first four, and the next call begins
            // on the following line.
            while (values.size() < n && p < line.size()) {
                // A run of separators counts as one, so "1,,2" gives two values and no empty one
                // between them.
                while (p < line.size() && (line[p] == ' ' || line[p] == ',' || line[p] == '\t'))
                    ++p;
                if (p >= line.size()) break;
                // Quotes keep blanks and commas inside one value, and a pair with nothing between
                // them still counts as a value. A quote that is not closed takes the rest of the
                // line.
                if (line[p] == '\'' || line[p] == '"') {
                    const char q = line[p];
                    const std::size_t e = line.find(q, p + 1);
                    values.push_back(
                        line.substr(p + 1, e == std::string::npos ? std::string::npos : e - p - 1));
                    p = e == std::string::npos ? line.size() : e + 1;
                } else {
                    std::size_t e = p;
                    while (e < line.size() && line[e] != ' ' && line[e] != ',' && line[e] != '\t')
                        ++e;
                    values.push_back(line.substr(p, e - p));
                    p = e;
                }
            }
        }
        return true;
    }
    // Counts the line as Next does, so that line() stays the true position in the file for the
    // error messages.
    bool Skip_Line() {
        std::string line;
        if (!std::getline(in_, line)) return false;
        ++line_number_;
        return true;
    }

  private:
    std::ifstream& in_;
    int line_number_ = 0;
};

// A value of the file read whole by the grammar of a number (the file is Fortran's: a real may
// carry a D exponent): a list read would take 2*3 for 3, 1+5 for 100000 and NaN for a value.
bool To_Int(const std::string& s, int& v) {
    return quarnel::Read_Number(s, v);
}

bool To_Real(const std::string& s, double& v) {
    return quarnel::Read_Number(s, v, quarnel::Number_Grammar{.D_Exponent = true, .Single = false});
}

// Dimension 0 marks an entry as absent, which is what Valid_Entry tests, and a range of {0, 0}
// marks a group without entries. Matrix index 0 names no constant, so a cleared place in the
// matrix store is refused when it is unpacked.
void Reset_Database() {
    auto& D = PIR_Database;
    for (int e = 1; e <= PIR_Max_Entries; ++e) {
        D.group_number(e) = D.dimension(e) = D.k_count(e) = D.operator_count(e) = 0;
        D.k_position(e) = 0;
        D.group_symbol(e).clear();
        D.label(e).clear();
        D.k_fixed(e) = true;
    }
    D.operator_store.assign(PIR_Operator_Store_Size, 0);
    D.k_store.assign(PIR_K_Store_Size, 0);
    D.matrix_store.assign(PIR_Matrix_Store_Size, 0);
    for (auto& r : D.entry_ranges) r = {0, 0};
}

// Writes from the zero-based offset `at` without checking the size of the store: the caller must
// have made sure that all of v fits. On false the values before the bad one are already stored.
bool Small_Integers(const std::vector<std::string>& v, std::vector<std::int8_t>& store,
                    std::size_t at) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        int x = 0;
        // The stores hold signed bytes; a larger number would change its value in the cast below.
        if (!To_Int(v[i], x) || x < -128 || x > 127) return false;
        store[at + i] = static_cast<std::int8_t>(x);
    }
    return true;
}

// A zero does not affect the divisor, since gcd(0, x) is x; four zeros give 0, which Reduced
// leaves undivided.
int Gcd_Of(const std::array<long long, 4>& v) {
    long long g = 0;
    for (long long x : v) g = std::gcd(g, std::llabs(x));
    return static_cast<int>(g);
}

// A rational vector (three numerators, a denominator) with the common divisor taken out.
std::array<long long, 4> Reduced(std::array<long long, 4> v) {
    // With {2, 0, -4, -6} the divisor 2 gives {1, 0, -2, -3}, and the change of sign then gives
    // {-1, 0, 2, 3}. The denominator ends up positive, so a whole vector can be recognised by a
    // denominator of exactly 1.
    const long long g = Gcd_Of(v);
    if (g > 1)
        for (auto& x : v) x /= g;
    if (v[3] < 0)
        for (auto& x : v) x = -x;
    return v;
}

// The range is tested before the dimension is looked up, so any number may be passed. `routine` is
// the name the message shows.
bool Valid_Entry(int e, const char* routine) {
    if (e >= 1 && e <= PIR_Max_Entries && PIR_Database.dimension(e) > 0) return true;
    Fail(std::string("Error in ") + routine + ": invalid value of irnumber");
    return false;
}

}  // namespace

// Works both ways: mode 1 turns an index into its value, and any other mode looks for x and gives
// its index. The argument that is the result is left as it was on failure.
bool pir_data_constant(int mode, int& index, double& x) {
    if (mode == 1) {
        if (index < 1 || index > 17) {
            Fail("Error in pir_data_constant: invalid index");
            return false;
        }
        x = PIR_Constants[static_cast<std::size_t>(index - 1)];
        return true;
    }
    // The tolerance lets rounded decimals of the file match: 0.86603 differs from half the square
    // root of 3 by about 0.000005 and gives index 8.
    for (std::size_t i = 0; i < PIR_Constants.size(); ++i)
        if (std::abs(PIR_Constants[i] - x) < 0.0001) {
            index = static_cast<int>(i) + 1;
            return true;
        }
    Fail("Error in pir_data_constant: value of x not found.");
    return false;
}

// The file name is put straight after the directory, so the directory must end with its separator.
// Without a directory the name is relative to the current one.
bool Read_PIR_Database(std::optional<std::string_view> directory) {
    PIR_Error_State.Clear();
    const std::string name =
        (directory ? std::string(quarnel::Trimmed(*directory)) : std::string()) + "PIR_data.txt";
    std::ifstream in(name);
    if (!in) {
        // The suite does not ship the database: the user fetches it and puts it there. The
        // reason comes first, since the message is cut after 150 characters.
        Fail("The suite does not ship PIR_data.txt, the database of irreducible "
             "representations; it is not found: " + name);
        return false;
    }
    // The reset comes after the file has been opened, so a missing file leaves the entries of an
    // earlier load in place.
    Reset_Database();
    auto& D = PIR_Database;
    Group_Reader reader(in);
    for (int i = 0; i < 3; ++i) reader.Skip_Line();
    // Zero-based offsets of the next free place in the k, operator and matrix stores. Entries are
    // packed one after another, and the positions kept for them are these offsets plus 1.
    std::size_t pk = 0, po = 0, pm = 0;
    std::vector<std::string> v;
    auto bad = [&](const std::string& why) {
        Fail("Bad database file " + name + " near line " + std::to_string(reader.line()) + ": " +
             why);
        return false;
    };
    for (;;) {
        if (!reader.Next(9, v)) break;
        // The header holds, in order, entry number, group number, symbol, label, dimension, type,
        // star size, number of k vectors and number of operators.
        int e = 0, group = 0, dim = 0, type = 0, star = 0, nk = 0, nop = 0;
        if (!To_Int(v[0], e) || !To_Int(v[1], group) || !To_Int(v[4], dim) || !To_Int(v[5], type) ||
            !To_Int(v[6], star) || !To_Int(v[7], nk) || !To_Int(v[8], nop))
            break;
        // These checks come before any store is written, because the numbers are used as indices
        // and sizes from here on.
        if (e < 1 || e > PIR_Max_Entries) return bad("entry number " + v[0] + " out of 1 to 10294");
        if (group < 1 || group > 230) return bad("space-group number " + v[1] + " out of 1 to 230");
        if (dim < 1 || dim > PIR_Max_Dimension) return bad("dimension " + v[4] + " out of 1 to 48");
        if (nop < 1 || nop > PIR_Max_Operators)
            return bad("operator count " + v[8] + " out of 1 to 48");
        // The dimension is later divided by this count to get the block of one arm, so it must not
        // be 0.
        if (nk < 1) return bad("k-vector count " + v[7] + " below 1");
        // Room for the whole entry is checked once here, since the writes below do no checking. An
        // entry of dimension 3 with 48 operators needs 48 * 16 = 768 places for operators and 48 *
        // 9 = 432 for matrices.
        if (pk + 16 * static_cast<std::size_t>(nk) > PIR_K_Store_Size ||
            po + 16 * static_cast<std::size_t>(nop) > PIR_Operator_Store_Size ||
            pm + static_cast<std::size_t>(nop * dim * dim) > PIR_Matrix_Store_Size)
            return bad("the entries exceed the stores of the database");
        D.group_number(e) = group;
        D.group_symbol(e) = v[2].substr(0, 10);
        D.label(e) = v[3].substr(0, 8);
        D.dimension(e) = dim;
        D.representation_type(e) = type;
        D.star_size(e) = star;
        D.k_count(e) = nk;
        D.operator_count(e) = nop;
        D.k_position(e) = static_cast<int>(pk) + 1;
        if (!reader.Next(16 * static_cast<std::size_t>(nk), v) || !Small_Integers(v, D.k_store, pk))
            return bad("the k vectors of entry " + std::to_string(e) + " cannot be read");
        bool fixed = true;
        // Each k vector takes four groups of four: three numerators and a denominator for the
        // constant part, then the same for each of three parameters. The entry is fixed when all
        // parameter numerators of its first vector are 0; the denominators at 7, 11 and 15 do not
        // matter.
        for (int i : {4, 5, 6, 8, 9, 10, 12, 13, 14}) fixed = fixed && D.k_store[pk + i] == 0;
        D.k_fixed(e) = fixed;
        pk += 16 * static_cast<std::size_t>(nk);
        for (int j = 1; j <= nop; ++j) {
            D.operator_position(j, e) = static_cast<int>(po) + 1;
            // The last of the 16 numbers is the common denominator of the operator, by which its
            // other elements are divided later.
            if (!reader.Next(16, v) || !Small_Integers(v, D.operator_store, po) ||
                D.operator_store[po + 15] == 0)
                return bad("operator " + std::to_string(j) + " of entry " + std::to_string(e) +
                           " cannot be read");
            po += 16;
            // Only an entry with free parameters has a line of translation after each operator.
            // Reading one for a fixed entry would swallow the start of its matrix.
            if (!fixed) {
                if (!reader.Next(4, v)) return bad("a translation is missing");
                for (int i = 0; i < 4; ++i)
                    if (!To_Int(v[static_cast<std::size_t>(i)], D.translation(i + 1, j, e)))
                        return bad("a translation cannot be read");
                if (D.translation(4, j, e) == 0) return bad("a translation has denominator 0");
            }
            D.matrix_position(j, e) = static_cast<int>(pm) + 1;
            if (!reader.Next(static_cast<std::size_t>(dim * dim), v))
                return bad("the matrix of operator " + std::to_string(j) + " of entry " +
                           std::to_string(e) + " is cut short");
            for (const auto& s : v) {
                double x = 0.0;
                int index = 0;
                if (!To_Real(s, x)) return bad("the matrix value " + s + " cannot be read");
                // The reason left by pir_data_constant is joined into the new message before Fail
                // replaces it.
                if (!pir_data_constant(2, index, x)) return bad(PIR_Error_State.Text);
                D.matrix_store[pm++] = static_cast<std::uint8_t>(index);
            }
        }
        // Keeps the lowest and highest entry number of the group, whatever order the file has:
        // entries 12 and then 10 give {10, 12}. Numbers between the two may belong to other groups
        // or be absent, so users of the range must test each one.
        auto& r = D.entry_ranges[static_cast<std::size_t>(group)];
        r[0] = r[0] == 0 ? e : std::min(r[0], e);
        r[1] = std::max(r[1], e);
    }
    return true;
}

// Takes a group number or a symbol and gives 0 when the symbol is not in the table. A number is
// returned without a range check, 231 as well as 225, so the caller must test for 1 to 230.
int Find_PIR_Space_Group(std::string_view text) {
    const std::string t(quarnel::Trimmed(text));
    if (t.find_first_not_of(' ') == std::string::npos) return 0;
    {
        int n = 0;
        const std::string first = t.substr(t.find_first_not_of(' '));
        // A group by its number is an integer read whole: 2*7, 1,5 or 2e2 name no group.
        if (quarnel::Read_Number(first.substr(0, first.find(' ')), n) && n != 0) return n;
    }
    // The text is split at each single blank into at most 16 words; two blanks in a row give an
    // empty word, which adds nothing to the joined symbol.
    std::vector<std::string> words;
    std::size_t start = 0;
    int blanks = 0;
    for (;;) {
        const std::size_t b = t.find(' ', start);
        words.push_back(t.substr(start, b == std::string::npos ? std::string::npos : b - start));
        if (b == std::string::npos || ++blanks > 15) break;
        start = b + 1;
    }
    std::string joined;
    for (std::string w : words) {
        w = w.substr(0, 6);
        // The first two neighbouring digits of a word are read as a screw axis, so "P 21 21 21"
        // becomes P2_12_12_1. This must be done before the words are joined: "P 3 1 2" has to give
        // P312, while "P 31 1 2" gives P3_112. A word that already has its underscore is
        // unchanged.
        for (std::size_t g = 0; g + 1 < w.size(); ++g) {
            const auto digit = [](char c) { return c >= '1' && c <= '6'; };
            if (digit(w[g]) && digit(w[g + 1])) {
                w = (w.substr(0, g + 1) + "_" + w.substr(g + 1)).substr(0, 6);
                break;
            }
        }
        joined += std::string(quarnel::Trimmed(w));
    }
    joined = quarnel::Remove_Blanks(joined).substr(0, 10);
    // The comparison is exact, capitals included.
    for (std::size_t n = 0; n < PIR_Space_Group_Symbols.size(); ++n)
        if (joined == PIR_Space_Group_Symbols[n]) return static_cast<int>(n) + 1;
    return 0;
}

namespace {

// The k vector of an arm: its constant part, and with `parameters` the parameter directions,
// a zero denominator read as 1 (`zero_as_one`) or its term left out.
std::array<double, 3> K_Of(int entry, int arm, double alpha, double beta, double gamma,
                           bool parameters, bool zero_as_one) {
    const auto& D = PIR_Database;
    // Both the stored position and the arm count from 1, while k_store is indexed from 0. Arm 2
    // begins 16 places after arm 1.
    const std::size_t at = static_cast<std::size_t>(D.k_position(entry) - 1 + 16 * (arm - 1));
    auto q = [&](int i) { return static_cast<int>(D.k_store[at + static_cast<std::size_t>(i)]); };
    auto den = [&](int i) { return q(i) == 0 ? 1.0 : static_cast<double>(q(i)); };
    std::array<double, 3> k{};
    const double p[3] = {alpha, beta, gamma};
    for (int i = 0; i < 3; ++i) {
        k[static_cast<std::size_t>(i)] = q(i) / den(3);
        if (!parameters) continue;
        // Group g holds the direction of parameter g in places 4g to 4g + 2 and its denominator in
        // 4g + 3. With the group 0 1 0 2 for g = 1 and alpha = 0.3, the second component grows by
        // 0.3 * 1 / 2 = 0.15.
        for (int g = 1; g <= 3; ++g)
            if (zero_as_one || q(4 * g + 3) != 0)
                k[static_cast<std::size_t>(i)] += p[g - 1] * q(4 * g + i) / den(4 * g + 3);
    }
    return k;
}

}  // namespace

// An entry or arm out of range gives the zero vector, the same as a real k = 0, so a caller that
// must tell them apart has to check first. An absent entry has no arms and ends here too.
std::array<double, 3> Evaluate_PIR_K_Vector(int entry, int arm, double alpha, double beta,
                                            double gamma) {
    if (entry < 1 || entry > PIR_Max_Entries || arm < 1 || arm > PIR_Database.k_count(entry))
        return {0, 0, 0};
    return K_Of(entry, arm, alpha, beta, gamma, true, true);
}

// Uses the components of k as the three parameters and keeps an entry whose first arm then gives k
// back. For k = (0.3, 0, 0) an arm (alpha, 0, 0) fits exactly, while the fixed arm (0, 0, 0) is
// off by 0.3 and is dropped.
std::vector<int> Select_PIR_Entries(int n, const std::array<float, 3>& k, int star_size) {
    std::vector<int> out;
    if (n < 1 || n > 230) return out;
    const auto& r = PIR_Database.entry_ranges[static_cast<std::size_t>(n)];
    if (r[0] == 0) return out;
    for (int e = r[0]; e <= r[1]; ++e) {
        if (PIR_Database.group_number(e) != n) continue;
        const auto q = Evaluate_PIR_K_Vector(e, 1, k[0], k[1], k[2]);
        const double d = std::abs(q[0] - k[0]) + std::abs(q[1] - k[1]) + std::abs(q[2] - k[2]);
        // The vector alone is not enough: a general arm (alpha, beta, gamma) gives back every k.
        // The star size excludes such an entry when k has fewer arms.
        if (PIR_Database.star_size(e) == star_size && d <= 0.001) out.push_back(e);
    }
    return out;
}

// Gives the 4 by 4 matrix row by row as stored, still multiplied by its denominator M[3][3]. A
// first row 2 0 0 1 with denominator 2 means x + 1/2.
bool pir_data_unpack_operatormatrix(int irnumber, int opnumber, Operator_Matrix& M) {
    PIR_Error_State.Clear();
    if (!Valid_Entry(irnumber, "pir_data_unpack_operatormatrix")) return false;
    if (opnumber < 1 || opnumber > PIR_Database.operator_count(irnumber)) {
        Fail("Error in pir_data_unpack_operatormatrix: invalid value of opnumber");
        return false;
    }
    const std::size_t at =
        static_cast<std::size_t>(PIR_Database.operator_position(opnumber, irnumber) - 1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            M[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                PIR_Database.operator_store[at + static_cast<std::size_t>(4 * r + c)];
    return true;
}

bool irr_data_unpack_irmatrix_pointoperator(int irnumber, int opnumber, int nr, Real_Matrix& P) {
    PIR_Error_State.Clear();
    if (!Valid_Entry(irnumber, "irr_data_unpack_irmatrix_pointoperator")) return false;
    const int n = PIR_Database.dimension(irnumber);
    if (opnumber < 1 || opnumber > PIR_Database.operator_count(irnumber)) {
        Fail("Error in irr_data_unpack_irmatrix_pointoperator: invalid value of opnumber");
        return false;
    }
    // nr is only a lower bound for the room the caller offers, not a row length: P is always
    // packed as n by n.
    if (nr < n) {
        Fail("Error in irr_data_unpack_irmatrix_pointoperator: invalid value of nr");
        return false;
    }
    P.assign(static_cast<std::size_t>(n * n), 0.0);
    const std::size_t at =
        static_cast<std::size_t>(PIR_Database.matrix_position(opnumber, irnumber) - 1);
    for (std::size_t i = 0; i < P.size(); ++i) {
        const int index = PIR_Database.matrix_store[at + i];
        if (index < 1 || index > 17) {
            Fail("Error in irr_data_unpack_irmatrix_pointoperator: invalid constant index");
            return false;
        }
        P[i] = PIR_Constants[static_cast<std::size_t>(index - 1)];
    }
    return true;
}

// Builds the matrix of a pure translation, which has one diagonal block for each arm of the star
// and zeros elsewhere.
bool pir_data_get_irmatrix_translation(int irnumber, const std::array<double, 3>& parameters,
                                       const std::array<int, 4>& tvector, int nr, Real_Matrix& T) {
    PIR_Error_State.Clear();
    if (!Valid_Entry(irnumber, "pir_data_get_irmatrix_translation")) return false;
    if (tvector[3] == 0) {
        Fail("Error in pir_data_get_irmatrix_translation: invalid value of tvector(4)");
        return false;
    }
    const int n = PIR_Database.dimension(irnumber);
    if (nr < n) {
        Fail("Error in pir_data_get_irmatrix_translation: invalid value of nr");
        return false;
    }
    const int nk = PIR_Database.k_count(irnumber);
    // A dimension of 6 with 3 arms gives blocks of s = 2 and halves of h = 1. With s = 1 there is
    // no second half, and the block is the cosine alone.
    const int s = n / nk, h = s / 2;
    T.assign(static_cast<std::size_t>(n * n), 0.0);
    auto at = [&](int r, int c) -> double& {
        return T[static_cast<std::size_t>((r - 1) * n + c - 1)];
    };
    for (int a = 1; a <= nk; ++a) {
        // A parameter term with denominator 0 is left out here, whereas Evaluate_PIR_K_Vector
        // reads that denominator as 1.
        const auto k = K_Of(irnumber, a, parameters[0], parameters[1], parameters[2],
                            !PIR_Database.k_fixed(irnumber), false);
        double kt = 0.0;
        for (int i = 0; i < 3; ++i)
            kt += k[static_cast<std::size_t>(i)] * tvector[static_cast<std::size_t>(i)] /
                  static_cast<double>(tvector[3]);
        const double phi = 6.283185307179586 * kt;
        const int b = (a - 1) * s;
        for (int i = 1; i <= s; ++i) at(b + i, b + i) = std::cos(phi);
        // Each block is a rotation by phi between its two halves, cosine on the diagonal and sine
        // and minus sine off it. A sine that is only rounding noise is left as an exact 0: k.t =
        // 1/2 gives phi = pi, cosine -1 and a sine near 1e-16.
        if (std::abs(std::sin(phi)) > 0.000001 && h >= 1)
            for (int i = 1; i <= h; ++i) {
                at(b + i, b + h + i) = std::sin(phi);
                at(b + h + i, b + i) = -std::sin(phi);
            }
    }
    return true;
}

// Finds the stored operator with the same rotation part as M, expresses what is left as a lattice
// translation, and multiplies the matrix of that translation by the stored matrix. D is filled
// only when all checks have passed.
bool pir_data_get_irmatrix(int irnumber, const std::array<double, 3>& parameters,
                           const Operator_Matrix& M, int nr, Real_Matrix& D) {
    PIR_Error_State.Clear();
    if (!Valid_Entry(irnumber, "pir_data_get_irmatrix")) return false;
    static const std::string letters = "PABCFIR";
    // One matrix for each letter above, in the same order. It takes a translation to primitive
    // axes, where every lattice vector is whole: with C, (1/2, 1/2, 0) becomes (1, 0, 0), but
    // (1/2, 0, 0) becomes (1/2, -1/2, 0) and is no lattice vector.
    static const int lattice[7][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},    {{1, 0, 0}, {0, 1, 1}, {0, -1, 1}},
        {{1, 0, 1}, {0, 1, 0}, {-1, 0, 1}},   {{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}},
        {{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}, {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}},
        {{1, 0, 1}, {-1, 1, 1}, {0, -1, 1}},
    };
    const std::string& symbol = PIR_Database.group_symbol(irnumber);
    const std::size_t centring = symbol.empty() ? std::string::npos : letters.find(symbol[0]);
    if (centring == std::string::npos) {
        Fail("Error in pir_data_get_irmatrix: centering type not found");
        return false;
    }
    if (M[3][3] == 0) {
        Fail("Error in pir_data_get_irmatrix: operator not found");
        return false;
    }
    int j = 0;
    Operator_Matrix Mj{};
    for (int m = 1; m <= PIR_Database.operator_count(irnumber) && j == 0; ++m) {
        Operator_Matrix X;
        if (!pir_data_unpack_operatormatrix(irnumber, m, X)) return false;
        bool same = true;
        // Each element is divided by the denominator of its own matrix, so the same rotation
        // written over 1 and over 2 is found equal. Translations are not compared here.
        for (int r = 0; r < 3 && same; ++r)
            for (int c = 0; c < 3 && same; ++c)
                same = X[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] / X[3][3] ==
                       M[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] / M[3][3];
        if (same) j = m, Mj = X;
    }
    if (j == 0) {
        Fail("Error in pir_data_get_irmatrix: operator not found");
        return false;
    }
    // The translation of M less that of the stored operator, over the product of both
    // denominators. For 3/2 and 1/2 this is 3 * 2 - 1 * 2 = 4 over 4, reduced to 1.
    std::array<long long, 4> tau{};
    for (std::size_t i = 0; i < 3; ++i)
        tau[i] =
            static_cast<long long>(M[i][3]) * Mj[3][3] - static_cast<long long>(Mj[i][3]) * M[3][3];
    tau[3] = static_cast<long long>(M[3][3]) * Mj[3][3];
    tau = Reduced(tau);
    std::array<long long, 4> lt{};
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t c = 0; c < 3; ++c) lt[i] += lattice[centring][i][c] * tau[c];
    lt[3] = tau[3];
    // A reduced denominator of 1 means that all three components are whole on the primitive axes.
    // Anything else cannot belong to the group of this entry.
    if (Reduced(lt)[3] != 1) {
        Fail("Error in pir_data_get_irmatrix: translational part of operator is invalid");
        return false;
    }
    if (!PIR_Database.k_fixed(irnumber)) {
        // With free parameters the translation stored with the operator is added as a fraction.
        // This has to follow the lattice test, which concerns only the difference between M and
        // the stored operator.
        const long long d = PIR_Database.translation(4, j, irnumber);
        std::array<long long, 4> sum{};
        for (std::size_t i = 0; i < 3; ++i)
            sum[i] = tau[i] * d +
                     PIR_Database.translation(static_cast<int>(i) + 1, j, irnumber) * tau[3];
        sum[3] = tau[3] * d;
        tau = Reduced(sum);
    }
    // Bounds the numbers before they are narrowed to int below.
    for (long long x : tau)
        if (std::llabs(x) > 1000000) {
            Fail("Error in pir_data_get_irmatrix: translational part of operator is invalid");
            return false;
        }
    Real_Matrix T, P;
    const std::array<int, 4> tv = {static_cast<int>(tau[0]), static_cast<int>(tau[1]),
                                   static_cast<int>(tau[2]), static_cast<int>(tau[3])};
    // The largest dimension is passed as nr, so the size test in both routines holds for every
    // entry; the caller's own nr is tested after them.
    if (!pir_data_get_irmatrix_translation(irnumber, parameters, tv, PIR_Max_Dimension, T) ||
        !irr_data_unpack_irmatrix_pointoperator(irnumber, j, PIR_Max_Dimension, P))
        return false;
    const int n = PIR_Database.dimension(irnumber);
    if (nr < n) {
        Fail("Error in irr_data_unpack_irmatrix_pointoperator: invalid value of nr");
        return false;
    }
    // The translation matrix stands on the left, because the operator is the stored one followed
    // by the translation. The two do not commute in general.
    D.assign(static_cast<std::size_t>(n * n), 0.0);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            double s = 0.0;
            for (int m = 0; m < n; ++m)
                s +=
                    T[static_cast<std::size_t>(r * n + m)] * P[static_cast<std::size_t>(m * n + c)];
            D[static_cast<std::size_t>(r * n + c)] = s;
        }
    return true;
}

// Everything is computed before the first line is written, so a failure in the lookup or the
// matrices leaves no partial block in the output. `ok` turns true only at the end.
void Write_Full_Group_IR(int unit, std::optional<std::string_view> directory,
                         std::string_view group_text, const std::array<float, 3>& k, bool& loaded,
                         bool& ok) {
    ok = false;
    // The flag is set only after a successful read, so the next call tries again when the file was
    // missing or bad.
    if (!loaded) {
        if (!Read_PIR_Database(directory)) return;
        loaded = true;
    }
    PIR_Error_State.Clear();
    const std::string text(quarnel::Trimmed(group_text));
    // A blank group text returns with `ok` false and no message.
    if (text.find_first_not_of(' ') == std::string::npos) return;
    const int number = Find_PIR_Space_Group(text);
    quarnel::SpaceGroup_Record G;
    quarnel::Set_SpaceGroup(text, G);
    if (number < 1 || number > 230) {
        Fail("The text names no space group of the database: " + text);
        return;
    }
    if (quarnel::Symmetry_Error) {
        Fail(quarnel::Symmetry_Error_Text);
        return;
    }
    quarnel::K_Group_Record Gk;
    quarnel::Build_K_Little_Group(quarnel::Vec3{k[0], k[1], k[2]}, G, Gk);
    const std::vector<int> entries = Select_PIR_Entries(number, k, Gk.Nk);
    if (entries.empty()) {
        Fail("No representation of the database belongs to this group and k");
        return;
    }
    if (entries.size() > 24) {
        Fail("More than 24 representations selected");
        return;
    }
    // The lowest number of the range is always an entry of this group, and its operator count sets
    // the length of the whole block.
    const int first = PIR_Database.entry_ranges[static_cast<std::size_t>(number)][0];
    const int nops = PIR_Database.operator_count(first);
    std::vector<std::vector<Real_Matrix>> matrices(entries.size());
    std::vector<std::string> texts(static_cast<std::size_t>(nops));
    for (std::size_t g = 0; g < entries.size(); ++g) {
        const int e = entries[g];
        // The block has one matrix per operator for every entry, so a shorter entry would leave
        // gaps. From a longer one only the first nops operators are used.
        if (PIR_Database.operator_count(e) < nops) {
            Fail("An entry of the group lists fewer operators than the first one");
            return;
        }
        // The texts are made anew for each entry and those of the last one are written, so the
        // entries of a group must list their operators in the same order.
        std::fill(texts.begin(), texts.end(), std::string());
        const auto p = Evaluate_PIR_K_Vector(e, 1, k[0], k[1], k[2]);
        for (int m = 1; m <= nops; ++m) {
            Operator_Matrix M;
            if (!pir_data_unpack_operatormatrix(e, m, M)) return;
            quarnel::IMat3 R;
            quarnel::Vec3 t;
            for (int r = 1; r <= 3; ++r) {
                for (int c = 1; c <= 3; ++c)
                    R(r, c) = M[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] /
                              M[3][3];
                t(r) = static_cast<float>(M[static_cast<std::size_t>(r - 1)][3]) /
                       static_cast<float>(M[3][3]);
            }
            quarnel::Format_Operator_Text(R, t, texts[static_cast<std::size_t>(m - 1)], 40);
            Real_Matrix D;
            // M is the stored operator itself, so the remaining translation is 0. For a fixed
            // entry the result is then just the stored matrix; otherwise it also carries the phase
            // of the translation stored with the operator.
            if (!pir_data_get_irmatrix(e, p, M, PIR_Database.dimension(e), D)) return;
            matrices[g].push_back(D);
        }
    }
    rt::Write_Line(unit,
                   "! Put the number of operators, irreps and dimensions of each irrep   " + text);
    // For 8 operators and two representations of dimensions 1 and 2 the line ends in 8, 2, 1 and
    // 2, the first two in columns of four and the dimensions in columns of three.
    std::string head = "FULL_GROUP_IR " + rt::Format_Text("(i4)", nops) +
                       rt::Format_Text("(i4)", static_cast<int>(entries.size()));
    for (int e : entries) head += rt::Format_Text("(i3)", PIR_Database.dimension(e));
    rt::Write_Line(unit, head);
    for (int f = 0; f < nops; ++f) {
        rt::Write_Line(
            unit, "SG_SYMM: " + std::string(quarnel::Trimmed(texts[static_cast<std::size_t>(f)])));
        for (std::size_t g = 0; g < entries.size(); ++g) {
            const Real_Matrix& D = matrices[g][static_cast<std::size_t>(f)];
            // One value that is not whole puts the entire matrix in the wide decimal format, so a
            // line never mixes the two. The choice is made afresh for each operator and
            // representation.
            bool integral = true;
            for (double x : D) integral = integral && quarnel::Is_Integral(static_cast<float>(x));
            std::string line = "IRREPR#" + std::to_string(g + 1) + "  ";
            // The elements follow row by row. Rounding is needed for the whole numbers, since a
            // sum such as 0.9999999999999999 becomes 1 as a float but would be cut to 0 by a plain
            // cast.
            for (double x : D)
                line += integral ? rt::Format_Text("(i3)", static_cast<int>(std::lround(x)))
                                 : rt::Format_Text("(f10.5)", static_cast<float>(x));
            rt::Write_Line(unit, line);
        }
    }
    ok = true;
}

}  // namespace wirrevo
