// Decomposition of the magnetic or mechanical representation GAMMA of a site and of its
// permutational representation into the irreps of G_k, with the exchange multiplets of a
// magnetic job.
#include <cmath>

#include "irrevo.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"

namespace irrevo {

namespace rt = quarnel::runtime;

namespace {

// Applies the reduction formula: the sum over the group of character products, divided by the
// order n, is how often an irrep occurs. A sum of 8 over 4 operators gives 2. A quotient that is
// not a whole number, or has an imaginary part above 0.0002, only produces a console warning; the
// rounded value is still returned, so a sum of 6 over 4 warns and yields 2.
int Multiplicity(std::complex<double> sum, int n, std::string_view what) {
    const std::complex<double> N = sum / static_cast<double>(n);
    if (!quarnel::Is_Integral(static_cast<float>(N.real())))
        Line(Console_Unit, " => Warning! Non-integer N_nu" + std::string(what) + " ->" +
                               rt::Format_Text_Whole("(f8.5)", N.real()));
    if (std::abs(N.imag()) > 0.0002)
        Line(Console_Unit, " => Warning! Imaginary N_nu" + std::string(what) + " ->" +
                               rt::Format_Text_Whole("(f8.5)", N.imag()));
    return static_cast<int>(std::lround(N.real()));
}

// Entry 0 is skipped because irreps are numbered from 1, and zero multiplicities are left out.
// When nothing remains, the lone starting blank is trimmed away and the result is empty, which the
// exchange listing relies on to drop a line.
std::string Decomposition_Text(const std::vector<int>& m) {
    std::string buffer = " ";
    for (std::size_t nu = 1; nu < m.size(); ++nu) {
        if (m[nu] == 0) continue;
        buffer = std::string(quarnel::Trimmed(buffer)) + " +" +
                 rt::Format_Text_Whole("(i2)", m[nu]) + " Irep_k(" +
                 rt::Format_Text_Whole("(i2)", static_cast<int>(nu)) + ")";
    }
    // The first term was appended to an emptied buffer, so its plus sign stands at index 1 and is
    // blanked here: " + 1 Irep_k( 2)" becomes "   1 Irep_k( 2)". Later plus signs stay.
    if (buffer.size() > 1) buffer[1] = ' ';
    return std::string(quarnel::Trimmed(buffer));
}

// Ten leading blanks match the width of the row labels "  GAMMA   " and "Irep_k( 1)", and each
// value takes nine characters like a heading "    G( 1)", so numbers stand under their operators.
// Changing one width means changing the other.
std::string Character_Row(const std::vector<std::complex<float>>& chi) {
    std::string row(10, ' ');
    for (const auto& c : chi)
        // Each part on its own, so that one too wide for its field (the character 144 of the
        // identity on 48 images) is written whole and every other as its field writes it.
        row += " " + rt::Format_Text_Whole("(f4.1)", c.real()) +
               rt::Format_Text_Whole("(f4.1)", c.imag());
    return row;
}

}  // namespace

// Needs the irreps of G_k and the site characters already filled, both in the same operator order,
// since they are multiplied index by index. Results go to Gamma_Multiplicities as well as to the
// report.
void Decompose_Site_Representations() {
    const auto& L = Little_Group_Irreps;
    const auto& S = Site_Representation;
    auto& Gm = Gamma_Multiplicities;
    const int n = L.op_count, ni = L.irrep_count;
    const int u = Report_Unit;
    std::vector<int> NG(static_cast<std::size_t>(ni) + 1, 0), NP = NG;
    for (int nu = 1; nu <= ni; ++nu) {
        std::complex<double> sg = 0.0, sp = 0.0;
        for (int g = 1; g <= n; ++g) {
            const std::complex<double> cp(S.permutation_character(g));
            const std::complex<double> cn =
                std::conj(std::complex<double>(L.irrep_character(nu, g)));
            // The character of GAMMA is the permutation character times the vector character. With
            // two operators, permutation (2, 0), vector (3, -1) and irrep (1, 1), sg is 6 and N_G
            // is 3, while sp is 2 and N_P is 1.
            sg += cp * static_cast<double>(S.vector_character(g)) * cn;
            sp += cp * cn;
        }
        NG[static_cast<std::size_t>(nu)] = Gm.N_G(nu) = Multiplicity(sg, n, "!");
        NP[static_cast<std::size_t>(nu)] = Gm.N_P(nu) = Multiplicity(sp, n, "(Perm)!");
    }
    Line(u, "");
    Line(u, " => Decomposition of the Magnetic/Mechanic representation:");
    Line(u, "");
    Line(u, " -> Characters of GAMMA and IRreps:");
    Line(u, "");
    std::string heads;
    for (int g = 1; g <= n; ++g) heads += "    G(" + rt::Format_Text_Whole("(i2)", g) + ")";
    Line(u, "  GAMMA   " + heads);
    std::vector<std::complex<float>> chi;
    for (int g = 1; g <= n; ++g) chi.push_back(S.permutation_character(g) * S.vector_character(g));
    Line(u, Character_Row(chi));
    for (int nu = 1; nu <= ni; ++nu) {
        Line(u, "");
        Line(u, "Irep_k(" + rt::Format_Text_Whole("(i2)", nu) + ")" + heads);
        chi.clear();
        for (int g = 1; g <= n; ++g) chi.push_back(L.irrep_character(nu, g));
        Line(u, Character_Row(chi));
    }
    const bool axial = Irreps_Job.vector_kind == 0;
    Line(u, "");
    Line(u, std::string(axial ? " -> GAMMA(Magnetic):" : " -> GAMMA(Mechanic):") +
                Decomposition_Text(NG));
    Line(u, "  ");
    Line(u, std::string(80, '-'));
    Line(u, "");
    Line(u, " => Decomposition of the Permutational Representation:");
    Line(u, "");
    Line(u, " -> GAMMA(Permutation):" + Decomposition_Text(NP));
    if (axial) {
        Line(u, "");
        Line(u, " => Exchange multiplets: ");
        bool written = false;
        // Only irreps h present in the permutational representation are multiplied by the axial
        // character. For vector (3, -1) and h = (1, 1), the irrep (1, 1) occurs (3-1)/2 = 1 time
        // and (1, -1) occurs (3+1)/2 = 2 times, which adds up to the dimension 3.
        for (int h = 1; h <= ni; ++h) {
            if (NP[static_cast<std::size_t>(h)] == 0) continue;
            std::vector<int> M(static_cast<std::size_t>(ni) + 1, 0);
            for (int nu = 1; nu <= ni; ++nu) {
                std::complex<double> s = 0.0;
                for (int g = 1; g <= n; ++g)
                    s += static_cast<double>(S.vector_character(g)) *
                         std::complex<double>(L.irrep_character(h, g)) *
                         std::conj(std::complex<double>(L.irrep_character(nu, g)));
                M[static_cast<std::size_t>(nu)] = Multiplicity(s, n, "! (In exchange Multiplets)");
            }
            const std::string text = Decomposition_Text(M);
            if (text.empty()) continue;
            Line(u, "");
            Line(u, "    Representation Irep_k(" + rt::Format_Text_Whole("(i2)", h) +
                        ") x Axial:" + text);
            written = true;
        }
        // Reached when no irrep h produced a line, so the heading above is never left without text
        // below it.
        if (!written) Line(u, "    No mixing of representations allowed for isotropic exchange   ");
    }
    Line(u, "  ");
    Line(u, std::string(80, '-'));
}

}  // namespace irrevo
