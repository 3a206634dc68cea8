// Basis functions of the irreps contained in GAMMA by projection operators, their listing, the
// block of lines of the .mld file for a control file, and the general expressions of the
// Fourier coefficients Sk(j) as linear combinations of the basis functions.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "irrevo.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"

namespace irrevo {

namespace rt = quarnel::runtime;

namespace {

constexpr std::string_view Coefficient_Letters = "uvwpqrabcdefglmnstUVWPQRABCDEFGLMNST";

// A projection is a new basis function when its part outside the span of the functions kept
// so far exceeds this fraction of its length. The single-precision phases of the irreps and
// of the returning vectors leave a few 1e-6 of a projection that depends on the others, which
// an absolute rank tolerance of 1e-6 counts as independent (two functions (0,-1,0) and
// (0,1,0) on one atom); the remainders of independent projections, sums of a few phase
// factors, lie far above it.
constexpr double Rank_Tolerance = 0.002;
constexpr int Max_Constants = 50;

std::string Constant_Name(std::size_t m) {
    static constexpr std::string_view heads = "rpqst";
    return std::string(1, heads[m / 10]) + std::string(1, static_cast<char>('0' + m % 10));
}

std::string F(std::string_view format, float v) {
    return rt::Format_Text_Whole(format, v);
}

std::string Pos(const Vec3& x) {
    return rt::Format_Text_Whole("(3f8.4)", x(1), x(2), x(3));
}

struct Basis_Function_Store {
    int count = 0;
    int nc = 0;
    Array<std::complex<float>, 2> f =
        Array<std::complex<float>, 2>(3 * Max_Site_Atoms, Max_Basis_Functions);
    std::vector<bool> imaginary = std::vector<bool>(Max_Basis_Functions + 1, false);
};

// The index of the listed constant within 0.001 of v, or -1.
int Find_Constant(const std::vector<float>& list, float v) {
    for (std::size_t m = 0; m < list.size(); ++m)
        if (std::abs(list[m] - v) <= 0.001f) return static_cast<int>(m);
    return -1;
}

void Add_Constant(std::vector<float>& list, float v) {
    if (Find_Constant(list, v) < 0 && static_cast<int>(list.size()) < Max_Constants)
        list.push_back(v);
}

// The factor that makes a set of functions readable, by the rules for one function applied to
// all its components: when every real and imaginary part is a multiple of 1/6, the smallest
// part above 0.02 becomes 1; otherwise the largest integral part, when above 1, does. Partners
// share one factor, so that the set keeps transforming by the matrices of its irrep.
float Set_Scale(const Basis_Function_Store& B, const std::vector<int>& members) {
    const int nc = B.nc;
    const int size = static_cast<int>(members.size()) * nc;
    Array<float, 1> re6(size), im6(size);
    int at = 0;
    for (int n : members)
        for (int i = 1; i <= nc; ++i) {
            ++at;
            re6(at) = 6.0f * B.f(i, n).real();
            im6(at) = 6.0f * B.f(i, n).imag();
        }
    if (!quarnel::Is_Integral_Vector(re6) || !quarnel::Is_Integral_Vector(im6)) {
        float s = 1.0f;
        for (int n : members)
            for (int i = 1; i <= nc; ++i)
                for (float v : {B.f(i, n).real(), B.f(i, n).imag()})
                    if (quarnel::Is_Integral(v)) s = std::max(s, std::abs(v));
        return s;
    }
    float s = 0.0f;
    for (int n : members)
        for (int i = 1; i <= nc; ++i)
            s = std::max({s, std::abs(B.f(i, n).real()), std::abs(B.f(i, n).imag())});
    for (int n : members)
        for (int i = 1; i <= nc; ++i)
            for (float v : {std::abs(B.f(i, n).real()), std::abs(B.f(i, n).imag())})
                if (v > 0.02f && v < s) s = v;
    return s > 0.0f ? s : 1.0f;
}

void Scale_Set(Basis_Function_Store& B, const std::vector<int>& members) {
    const float s = Set_Scale(B, members);
    if (s == 1.0f) return;
    for (int n : members)
        for (int i = 1; i <= B.nc; ++i) B.f(i, n) /= s;
}

// The non-integral parts of function n (real parts first), halves and thirds left by a
// division included, are named like the other constants.
void Add_Constants(const Basis_Function_Store& B, int n, std::vector<float>& constants) {
    for (int part = 0; part < 2; ++part)
        for (int i = 1; i <= B.nc; ++i) {
            const float v = part == 0 ? B.f(i, n).real() : B.f(i, n).imag();
            if (!quarnel::Is_Integral(v)) Add_Constant(constants, std::abs(v));
        }
}

// The projection of the unit vector along axis e on atom 1 with the element (lambda, mu) of
// irrep nu: the sum over the operators g of conj(D(g)(lambda, mu)) times g applied to it.
std::vector<std::complex<double>> Projection(int nu, int lambda, int mu, int e, int nc) {
    const auto& L = Little_Group_Irreps;
    const auto& S = Site_Representation;
    std::vector<std::complex<double>> acc(static_cast<std::size_t>(nc), 0.0);
    for (int g = 1; g <= L.op_count; ++g) {
        const double theta =
            -2.0 * std::numbers::pi *
            (static_cast<double>(S.returning_phase(g, 1)) + L.irrep_phase(lambda, mu, g, nu));
        const std::complex<double> f = static_cast<double>(L.irrep_amplitude(lambda, mu, g, nu)) *
                                       std::complex<double>(std::cos(theta), std::sin(theta));
        const int p = S.image_atom(g, 1);
        for (int i = 1; i <= 3; ++i)
            acc[static_cast<std::size_t>(3 * (p - 1) + i - 1)] +=
                f * static_cast<double>(S.vector_matrix(g)(i, e));
    }
    return acc;
}

// Keeps the projections that are non-null and independent of those kept so far: what is left
// of the candidate, taken to unit length, outside the span of the kept ones decides, so that
// the set written is independent within the tolerance the report states.
class Independent_Set {
  public:
    bool Accept(const std::vector<std::complex<double>>& acc) {
        double modulus = 0.0;
        for (const auto& z : acc) modulus += std::abs(z);
        if (modulus <= 0.002) return false;
        double norm = 0.0;
        for (const auto& z : acc) norm += std::norm(z);
        norm = std::sqrt(norm);
        std::vector<std::complex<double>> rest(acc.size());
        for (std::size_t i = 0; i < acc.size(); ++i) rest[i] = acc[i] / norm;
        for (const auto& q : orthonormal_) {
            std::complex<double> dot = 0.0;
            for (std::size_t i = 0; i < rest.size(); ++i) dot += std::conj(q[i]) * rest[i];
            for (std::size_t i = 0; i < rest.size(); ++i) rest[i] -= dot * q[i];
        }
        double left = 0.0;
        for (const auto& z : rest) left += std::norm(z);
        left = std::sqrt(left);
        if (left <= Rank_Tolerance) return false;
        for (auto& z : rest) z /= left;
        orthonormal_.push_back(std::move(rest));
        return true;
    }

  private:
    std::vector<std::vector<std::complex<double>>> orthonormal_;
};

void Store(Basis_Function_Store& B, int n, const std::vector<std::complex<double>>& acc) {
    double imag = 0.0;
    for (int i = 1; i <= B.nc; ++i) {
        const auto z = acc[static_cast<std::size_t>(i - 1)];
        B.f(i, n) = std::complex<float>(z);
        imag += std::abs(z.imag());
    }
    B.imaginary[static_cast<std::size_t>(n)] = imag > 0.002;
}

void Too_Many_Functions() {
    Both(" => Warning! more than 36 independent functions: the others are not kept");
}

// The functions of an irreducible representation of dimension d come as d sets of partners:
// the projections with the elements (lambda, mu) of one column mu on one axis, lambda = 1 .. d,
// go into each other as g maps (f_1 .. f_d) onto (f_1 .. f_d) D(g). The columns and axes are
// chosen on the first row; each choice brings its d partners, which share one scale. Of m
// choices, partner lambda of choice i is function (lambda - 1) m + i: the rows in order.
void Project_Partners(int nu, Basis_Function_Store& B) {
    const int d = Little_Group_Irreps.irrep_dims(nu);
    std::vector<std::vector<std::vector<std::complex<double>>>> sets;
    Independent_Set first_row;
    bool full = false;
    for (int mu = 1; mu <= d && !full; ++mu)
        for (int e = 1; e <= 3 && !full; ++e) {
            auto acc = Projection(nu, 1, mu, e, B.nc);
            if (!first_row.Accept(acc)) continue;
            if (static_cast<int>(sets.size() + 1) * d > Max_Basis_Functions) {
                Too_Many_Functions();
                full = true;
                continue;
            }
            std::vector<std::vector<std::complex<double>>> partners{std::move(acc)};
            for (int lambda = 2; lambda <= d; ++lambda)
                partners.push_back(Projection(nu, lambda, mu, e, B.nc));
            sets.push_back(std::move(partners));
        }
    const int m = static_cast<int>(sets.size());
    B.count = m * d;
    for (int i = 1; i <= m; ++i) {
        std::vector<int> members;
        for (int lambda = 1; lambda <= d; ++lambda) {
            const int n = (lambda - 1) * m + i;
            Store(B, n,
                  sets[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(lambda - 1)]);
            members.push_back(n);
        }
        Scale_Set(B, members);
    }
}

// Whether the representation is irreducible: the squares of its characters add up to the order
// of the group. The partners of a reducible one (a read block may hold any) need not come in
// sets of d.
bool Is_Irreducible(int nu) {
    const auto& L = Little_Group_Irreps;
    double sum = 0.0;
    for (int g = 1; g <= L.op_count; ++g) sum += std::norm(L.irrep_character(nu, g));
    return std::abs(sum - L.op_count) < 0.01 * L.op_count;
}

// A reducible representation, or one of the physically irreducible representations of a whole
// space group (real, and reducible over the complex numbers): the projections of every
// element are tried, and each function kept is scaled alone.
void Project_Each(int nu, Basis_Function_Store& B) {
    const int d = Little_Group_Irreps.irrep_dims(nu);
    Independent_Set kept;
    for (int lambda = 1; lambda <= d; ++lambda)
        for (int mu = 1; mu <= d; ++mu)
            for (int e = 1; e <= 3; ++e) {
                const auto acc = Projection(nu, lambda, mu, e, B.nc);
                if (!kept.Accept(acc)) continue;
                if (B.count >= Max_Basis_Functions) return Too_Many_Functions();
                Store(B, ++B.count, acc);
                Scale_Set(B, {B.count});
            }
}

// Places text in the line from column `column` (1-based) on.
void Place(std::string& line, int column, const std::string& text) {
    const std::size_t at = static_cast<std::size_t>(column - 1);
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
}

std::string Coefficient_Term(float value, char letter, bool integral,
                             const std::vector<float>& constants) {
    std::string term = value <= 0.0f ? "-" : "+";
    const float a = std::abs(value);
    if (!integral) {
        const int m = Find_Constant(constants, a);
        term += m >= 0 ? Constant_Name(static_cast<std::size_t>(m)) + "."
                       : quarnel::Remove_Blanks(F("(f6.3)", a)) + ".";
    } else {
        const int r = static_cast<int>(std::lround(a));
        if (r != 1) term += r > 9 ? std::string("*") : std::to_string(r);
    }
    return term + letter;
}

struct Atom_Expression {
    std::string basr, basi, real_part, imaginary_part;
};

Atom_Expression Atom_Lines(const Basis_Function_Store& B, int j,
                           const std::vector<float>& constants) {
    Atom_Expression out;
    for (int part = 0; part < 2; ++part) {
        std::string comp[3];
        std::string line = part == 0 ? "BASR " : "BASI ";
        int column = 6;
        for (int n = 1; n <= B.count; ++n) {
            const char letter = Coefficient_Letters[static_cast<std::size_t>(n - 1)];
            Vec3 c;
            for (int e = 1; e <= 3; ++e) {
                const auto z = B.f(3 * (j - 1) + e, n);
                c(e) = part == 0 ? z.real() : z.imag();
            }
            if (quarnel::Is_Integral_Vector(c)) {
                int k[3];
                for (int e = 1; e <= 3; ++e) {
                    k[e - 1] = static_cast<int>(std::lround(c(e)));
                    if (k[e - 1] != 0)
                        comp[e - 1] +=
                            Coefficient_Term(static_cast<float>(k[e - 1]), letter, true, constants);
                }
                Place(line, column, rt::Format_Text_Whole("(3i3)", k[0], k[1], k[2]));
                column += 10;
            } else {
                for (int e = 1; e <= 3; ++e)
                    if (std::abs(c(e)) > 0.001f)
                        comp[e - 1] +=
                            Coefficient_Term(c(e), letter, quarnel::Is_Integral(c(e)), constants);
                Place(line, column, rt::Format_Text_Whole("(3f8.4)", c(1), c(2), c(3)));
                column += 25;
            }
        }
        for (auto& t : comp) {
            if (!t.empty() && t[0] == '+') t.erase(0, 1);
            if (t.empty() && B.count > 0) t = "0";
        }
        line = std::string(quarnel::Trimmed(line));
        const std::string joined =
            B.count > 0 ? Factor_Vector_Expression(comp[0], comp[1], comp[2]) : std::string();
        if (part == 0) {
            out.basr = line;
            out.real_part = "       Sk(" + rt::Format_Text_Whole("(i2)", j) + "): " + joined;
        } else {
            out.basi = line;
            out.imaginary_part = B.count > 0 ? "  + i  " + joined : std::string();
        }
    }
    return out;
}

std::string Values_Text(const Basis_Function_Store& B, int n, int j1, int j2, bool imaginary) {
    Array<float, 1> all(B.nc);
    for (int i = 1; i <= B.nc; ++i) all(i) = imaginary ? B.f(i, n).imag() : B.f(i, n).real();
    const bool integral = quarnel::Is_Integral_Vector(all);
    std::string text;
    for (int j = j1; j <= j2; ++j) {
        text += "(";
        for (int e = 1; e <= 3; ++e) {
            const float v = all(3 * (j - 1) + e);
            text += integral ? rt::Format_Text_Whole("(i5)", static_cast<int>(std::lround(v)))
                             : F("(f5.2)", v);
        }
        text += ") ";
    }
    return text;
}

void Write_Constants(const std::vector<float>& constants) {
    if (constants.empty()) return;
    const int u = Report_Unit;
    Line(u, "");
    Line(u, "");
    Line(u, "        Values of real constants r0,r1,...");
    std::string line(10, ' ');
    for (std::size_t m = 0; m < constants.size(); ++m) {
        if (m > 0 && m % 10 == 0) {
            Line(u, line);
            line.clear();
        }
        line += "    " + Constant_Name(m) + " = " + F("(f10.6)", constants[m]);
    }
    Line(u, line);
    Line(u, "");
    const std::string seven(7, ' ');
    Line(u, seven +
                " To simplify the expressions of the Fourier vector coefficients Sk(j), check "
                "combinations of values by pairs ");
    Line(u, seven +
                " Usually these real constants are related to k-vector, they can constitute "
                "real and/or imaginary parts of exp{+/-2.pi.i.K.T },");
    Line(u, seven + " being T the translation associated to a symmetry operator");
    Line(u, seven + " In many simple cases r0=cos(2.pi.k.t) and r1=sin(2.pi.k.t), etc ...");
    Line(u, seven +
                " Look for common factors and conjugation operations to further simplify the "
                "expressions ");
}

// A site's, a representation's or a basis function's number: a job takes up to 250 sites, and a
// number beyond the field is written whole.
std::string I2(int v) {
    return rt::Format_Text_Whole("(i2)", v);
}

}  // namespace

std::string Factor_Vector_Expression(const std::string& x, const std::string& y,
                                     const std::string& z) {
    const std::string comp[3] = {std::string(quarnel::Trimmed(x)), std::string(quarnel::Trimmed(y)),
                                 std::string(quarnel::Trimmed(z))};
    const std::string joined = "(" + comp[0] + "," + comp[1] + "," + comp[2] + ")";
    const std::size_t dot = joined.find('.');
    if (dot == std::string::npos || dot < 2) return joined;
    const std::string factor = joined.substr(dot - 2, 2);
    for (const auto& c : comp) {
        if (c.find_first_of("+-") == std::string::npos) {
            if (c.find(factor) == std::string::npos && c != "0") return joined;
            continue;
        }
        std::size_t start = 0;
        while (start < c.size()) {
            std::size_t next = c.find_first_of("+-", start + 1);
            if (next == std::string::npos) next = c.size();
            if (c.substr(start, next - start).find(factor) == std::string::npos) return joined;
            start = next;
        }
    }
    std::string out[3];
    for (int e = 0; e < 3; ++e) {
        out[e] = comp[e];
        for (std::size_t p; (p = out[e].find(factor + ".")) != std::string::npos;)
            out[e].erase(p, factor.size() + 1);
        out[e] = quarnel::Remove_Blanks(out[e]);
    }
    return factor + ".(" + out[0] + "," + out[1] + "," + out[2] + ")";
}

std::string Combine_Fourier_Expression(const std::string& real_part,
                                       const std::string& imaginary_part,
                                       const std::vector<float>& constants) {
    std::string L = quarnel::Remove_Blanks(real_part) + quarnel::Remove_Blanks(imaginary_part);
    const std::size_t p1 = L.find('.'), p2 = L.rfind('.'), pi = L.find('i');
    auto rewrite = [&](char sign, const std::string& A) {
        // Positions are 0-based here: the vector texts after both factors go, the closing
        // parenthesis of the second stays and closes the new group.
        std::string M = L;
        for (std::size_t q = p1 + 1; q + 2 <= pi; ++q) M[q] = ' ';
        for (std::size_t q = p2 + 1; q + 1 < M.size(); ++q) M[q] = ' ';
        M[p1] = ' ';
        M[p2] = ' ';
        M[pi - 1] = sign;
        M = quarnel::Remove_Blanks(M);
        const std::size_t colon = M.find(':');
        if (colon != std::string::npos) M.insert(colon + 1, " (");
        const std::size_t i = M.find('i');
        if (i != std::string::npos) M.insert(i + 1, ".");
        return M + ".(" + A + ")";
    };
    if (p1 != std::string::npos && p2 != p1 && pi != std::string::npos && pi > p1 + 3 &&
        p2 + 2 < L.size()) {
        const std::string A = L.substr(p1 + 2, pi - 2 - (p1 + 2));
        const std::string B = L.substr(p2 + 2, L.size() - 1 - (p2 + 2));
        if (A == B) {
            L = rewrite('+', A);
        } else {
            std::string changed;
            std::size_t start = 0;
            for (int part = 0; part < 3; ++part) {
                std::size_t comma = B.find(',', start);
                std::string piece =
                    B.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!piece.empty() && piece[0] == '-')
                    piece.erase(0, 1);
                else if (piece.empty() || piece[0] != '0')
                    piece.insert(0, "-");
                changed += (part > 0 ? "," : "") + piece;
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            if (A == changed) L = rewrite('-', A);
        }
    }
    const std::size_t colon = L.find(':');
    if (colon != std::string::npos && (colon + 1 >= L.size() || L[colon + 1] != ' '))
        L.insert(colon + 1, " ");
    const std::size_t i = L.find('i');
    if (i != std::string::npos && (i + 1 >= L.size() || L[i + 1] != '.')) L.insert(i + 1, ".");
    const std::size_t z = L.find(").(");
    if (z != std::string::npos && z >= 7) {
        auto value = [&](const std::string& name) {
            for (std::size_t m = 0; m < constants.size(); ++m)
                if (Constant_Name(m) == name) return constants[m];
            return 0.0f;
        };
        const float cr = value(L.substr(z - 7, 2)), ci = value(L.substr(z - 2, 2));
        const float s = L[z - 5] == '-' ? -1.0f : 1.0f;
        const float phi = std::atan2(s * ci, cr) / (2.0f * std::numbers::pi_v<float>);
        L += " = " + std::string(quarnel::Trimmed(L.substr(z + 2))) +
             (phi < 0 ? " . exp{-2.pi.i." : " . exp{ 2.pi.i.") + F("(f10.7)", std::abs(phi)) + "}";
    }
    return "       " + std::string(quarnel::Trimmed(L));
}

void Project_Basis_Functions(int site) {
    const auto& L = Little_Group_Irreps;
    const auto& J = Irreps_Job;
    const auto& Gm = Gamma_Multiplicities;
    const Irreps_Site_Record& r = Irreps_Site_Table.site(site);
    const int na = r.atom_count;
    const int u = Report_Unit, b = Block_Unit;
    // A site whose atoms are not all found again by the operators has meaningless functions:
    // they are reported but no block is offered for a control file.
    const bool write_block = !Site_Representation.returning_vector_missing;
    Line(u, "");
    Line(u, std::string(80, '-'));
    Line(u, "");
    Line(u, " => Atomic components of the BASIS FUNCTIONS using PROJECTION OPERATORS: ");
    Line(u, "                    Calculation for SITE number: " + I2(site));
    Line(u, "                (Only non-null functions are written) ");
    Line(u,
         rt::Format_Text_Whole(
             "(a,f5.3,a)", "                (Only independent functions are kept: rank tolerance ",
             static_cast<float>(Rank_Tolerance),
             " of a projection's length outside the span of those kept) "));
    Line(u, "");
    quarnel::Set_Math_Tolerance(0.002f);
    if (!write_block) {
        Line(b, "");
        Line(b, " => No block of lines for site " + I2(site) +
                    ": no returning vector was found for some of its atoms (see the report)");
    }
    for (int nu = 1; nu <= L.irrep_count; ++nu) {
        if (Gm.N_G(nu) == 0) continue;
        quarnel::Clear_Math_Error();
        Basis_Function_Store B;
        B.nc = 3 * na;
        std::vector<float> constants;
        if (na > 0 && (J.full_group_irreps || !Is_Irreducible(nu)))
            Project_Each(nu, B);
        else if (na > 0)
            Project_Partners(nu, B);
        for (int n = 1; n <= B.count; ++n) Add_Constants(B, n, constants);
        const int dim = L.irrep_dims(nu);
        const std::string head = " => Basis functions of Representation IRrep(" + I2(nu) +
                                 ") of dimension " + I2(dim) + " contained" + I2(Gm.N_G(nu)) +
                                 " times in GAMMA";
        const std::string plus = "   " + std::string(87, '+');
        Line(u, "");
        Line(u, plus);
        Line(u, head);
        Line(u, plus);
        Line(u, "");
        if (write_block) {
            if (nu == 1) {
                Line(b, "                 X       Y       Z           for site: " + I2(site));
                for (int j = 1; j <= na; ++j) {
                    std::string label = r.atom_label(j), image = r.image_text(j);
                    label.insert(0, std::string(8 - std::min<std::size_t>(8, label.size()), ' '));
                    image.resize(60, ' ');
                    Line(b, " -> " + label + ": " + Pos(r.atom_position(j)) + "  : " + image);
                }
            }
            Line(b, "");
            Line(b, head);
            Line(b, "    Representation number    : " + I2(nu) + " for Site: " + I2(site));
            Line(b, "    Number of basis functions: " + I2(B.count));
        }
        const int expected = Gm.N_G(nu) * dim;
        if (!J.full_group_irreps && B.count != expected) {
            if (B.count > expected) {
                const std::string w =
                    " => Warning! more basis functions than allowed! Look for linear dependencies "
                    "...";
                Line(Console_Unit, w);
                Line(u, "");
                Line(u, w);
                if (write_block) Line(b, w);
            } else {
                Line(Console_Unit,
                     " => Warning! less basis functions than expected ... continue ...");
                Line(u, "");
                Line(u, " => Warning! less basis functions than expected ... continue ...");
                if (write_block) Line(b, " => Warning! less basis functions than allowed! ");
            }
        }
        for (int j1 = 1; j1 <= na; j1 += 4) {
            const int j2 = std::min(na, j1 + 3);
            std::string symm = "              SYMM  ", atoms = "              Atoms:    ";
            for (int j = j1; j <= j2; ++j) {
                symm += std::string(quarnel::Trimmed(r.operator_text(j))) + "   ";
                std::string label = r.atom_label(j);
                label.resize(8, ' ');
                atoms += "  " + label + std::string(8, ' ');
            }
            Line(u, symm);
            Line(u, atoms);
            for (int n = 1; n <= B.count; ++n) {
                Line(u, " BsV(" + I2(n) + "," + I2(j1) + ":" + I2(j2) + "):Re " +
                            Values_Text(B, n, j1, j2, false));
                if (B.imaginary[static_cast<std::size_t>(n)])
                    Line(u, "               Im " + Values_Text(B, n, j1, j2, true));
            }
            Line(u, " ");
        }
        Line(u, "");
        Line(u,
             " ----- The Fourier coefficients are LINEAR COMBINATIONS of Basis Functions: "
             "coefficients u,v,w,p,q ....(may be complex!)");
        Line(u, "       ");
        Line(u,
             "       The general expressions of the Fourier coefficients Sk(j) of the atoms "
             "non-related ");
        Line(u, "       by lattice translations are the following:");
        if (write_block) {
            Line(b, "");
            Line(b, " ----- Block-of-lines for ZID start just below this line");
            const char first = J.group_symbol.empty() ? ' ' : J.group_symbol[0];
            Line(b, std::string(1, first) +
                        " -1                           <--Space group symbol for hkl generation");
            Line(b, "! Nsym   Cen  Laue Ireps N_Bas ");
            Line(b, rt::Format_Text_Whole("(5i6)", na, 1, 1, -1, B.count));
            Line(b, "! Real(0)-Imaginary(1) indicator for Ci");
            std::string zeros;
            for (int n = 1; n <= B.count; ++n) {
                zeros += "  0";
                if (n % 9 == 0 && n < B.count) {
                    Line(b, zeros);
                    zeros.clear();
                }
            }
            Line(b, zeros);
        }
        bool too_long = false;
        for (int j = 1; j <= na; ++j) {
            std::string op = r.operator_text(j);
            op.resize(60, ' ');
            if (write_block) Line(b, "SYMM " + op);
            std::string label = r.atom_label(j);
            label.resize(8, ' ');
            Line(u, "");
            Line(u, "       SYMM " + op + "   Atom: " + label + Pos(r.atom_position(j)));
            const Atom_Expression x = Atom_Lines(B, j, constants);
            if (write_block) {
                Line(b, x.basr);
                Line(b, x.basi);
            }
            too_long = too_long || static_cast<int>(x.basr.size()) > Block_Line_Columns ||
                       static_cast<int>(x.basi.size()) > Block_Line_Columns;
            Line(u, Combine_Fourier_Expression(x.real_part, x.imaginary_part, constants));
        }
        if (write_block) Line(b, " ----- End-of-block of lines for ZID ");
        if (too_long && write_block) {
            const std::string w =
                " => Warning! BASR/BASI lines of site " + I2(site) + " and IRrep(" + I2(nu) +
                ") are longer than the " + std::to_string(Block_Line_Columns) +
                " columns a control file takes: they are written whole, shorten them by hand";
            Line(Console_Unit, w);
            Line(u, "");
            Line(u, w);
            Line(b, w);
        }
        Write_Constants(constants);
    }
    Line(u, std::string(80, '-'));
}

}  // namespace irrevo
