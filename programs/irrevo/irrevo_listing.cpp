// The listing of G_k and its irreps. It also brings the operators into the form the later
// stages use: translations reduced into [0, 1), the matrices multiplied by the phase factor of
// the lattice vector that the reduction added, operator texts, determinants and characters.
#include <cmath>
#include <numbers>

#include "irrevo.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_elements.h"
#include "symmetry/symmetry_reference.h"
#include "symmetry/symmetry_texts.h"

namespace irrevo {

namespace rt = quarnel::runtime;

namespace {

std::string Int_Text(float x) {
    return quarnel::Remove_Blanks(rt::Format_Text("(i4)", static_cast<int>(std::lround(x))));
}

std::string Real_Text(float x) {
    return quarnel::Remove_Blanks(rt::Format_Text("(f8.4)", x));
}

// The text of a matrix element re + i im, with a leading blank for texts that do not begin
// with "-".
std::string Element_Text(float re, float im) {
    std::string t;
    if (quarnel::Is_Negligible(im)) {
        t = quarnel::Is_Integral(re) ? Int_Text(re) : Real_Text(re);
    } else if (quarnel::Is_Integral(re) && quarnel::Is_Integral(im)) {
        const bool re_written = !quarnel::Is_Negligible(re);
        if (re_written) t = Int_Text(re);
        if (im > 0 && re_written) t += "+";
        const int ii = static_cast<int>(std::lround(im));
        t += ii == 1 ? "i" : ii == -1 ? "-i" : std::to_string(ii) + "i";
    } else {
        t = Real_Text(re) + (im > 0 ? "+" : "") + Real_Text(im) + "i";
    }
    const bool blank = quarnel::Is_Negligible(im) ? re >= 0
                       : im > 0                   ? (re >= 0 || quarnel::Is_Negligible(re))
                                                  : re > 0;
    return blank ? " " + t : t;
}

}  // namespace

void List_Gk_Irreps() {
    auto& L = Little_Group_Irreps;
    const int u = Report_Unit;
    const Vec3& k = Irreps_Job.k_vector;
    Line(u, "");
    Line(u, " ---------------------------------------------------------- ");
    Line(u, " => Number of elements of G_k: " + rt::Format_Text("(i3)", L.op_count));
    Line(u, " => Number of irreducible representations of G_k: " +
                rt::Format_Text("(i3)", L.irrep_count));
    std::string dims = " => Dimensions: ";
    for (int i = 1; i <= L.irrep_count; ++i) dims += rt::Format_Text("(i2)", L.irrep_dims(i));
    Line(u, dims);
    Line(u, "");
    Line(u, " => Symmetry elements of G_k and irreps:");
    Line(u, "    Symmetry elements reduced to the standard form (positive translations < 1) ");
    Line(u, "    The matrices of IRreps have been multiplied by the appropriate phase factor");
    Line(u, "");
    for (int e = 1; e <= L.op_count; ++e) {
        Vec3& t = L.op_translation(e);
        Vec3 lattice;
        for (int i = 1; i <= 3; ++i) {
            while (t(i) < 0.0f) t(i) += 1.0f, lattice(i) += 1.0f;
            while (t(i) >= 1.0f) t(i) -= 1.0f, lattice(i) -= 1.0f;
        }
        L.op_k_phase(e) = k(1) * lattice(1) + k(2) * lattice(2) + k(3) * lattice(3);
        quarnel::Format_Operator_Text(L.op_rotation(e), t, L.op_symbol(e), 30);
        std::string reference, symbol;
        quarnel::Get_Ref_Rotation_Symbol(L.op_rotation(e), reference);
        quarnel::Get_Symmetry_Element_Text(L.op_symbol(e), symbol, 40);
        std::string op = L.op_symbol(e);
        op.resize(25, ' ');
        std::string name = L.op_name(e);
        name.resize(10, ' ');
        reference.resize(30, ' ');
        Line(u, " -> " + name + ":  " + op + ": " + reference +
                    "  Int. symbol: " + std::string(quarnel::Trimmed(symbol)));
        Line(u, "    Phase factor for correcting input data:" +
                    rt::Format_Text("(f8.4)", L.op_k_phase(e)));
        for (int i = 1; i <= L.irrep_count; ++i) {
            const int d = L.irrep_dims(i);
            Line(u, "    Matrix of IRrep(" + rt::Format_Text("(i2)", i) + "):");
            for (int r = 1; r <= d; ++r) {
                std::string row(20, ' ');
                for (int c = 1; c <= d; ++c) {
                    float& p = L.irrep_phase(r, c, e, i);
                    // In double precision: a single-precision sum near 10 keeps only six
                    // digits of the phase, too few for the dependence tests of the projection.
                    const double shifted = static_cast<double>(p) + L.op_k_phase(e) + 10.0;
                    p = static_cast<float>(shifted - std::trunc(shifted));
                    const float a = L.irrep_amplitude(r, c, e, i);
                    const float re = a * std::cos(2.0f * std::numbers::pi_v<float> * p);
                    const float im = a * std::sin(2.0f * std::numbers::pi_v<float> * p);
                    if (c <= 6)
                        row += " " + std::string(quarnel::Trimmed(Element_Text(re, im))) + " ";
                }
                Line(u, row);
            }
        }
    }
    for (int e = 1; e <= L.op_count; ++e)
        L.op_determinant(e) = quarnel::Determinant_3x3(L.op_rotation(e));
    for (int i = 1; i <= L.irrep_count; ++i)
        for (int e = 1; e <= L.op_count; ++e) {
            std::complex<double> s = 0.0;
            for (int r = 1; r <= L.irrep_dims(i); ++r) s += Irrep_Element(i, e, r, r);
            L.irrep_character(i, e) = std::complex<float>(s);
        }
}

}  // namespace irrevo
