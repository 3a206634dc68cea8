// The initial parameters of the atoms of a phase, by model kind: crystal phases, rigid bodies
// (with their angles turned into radians), and the site multiplicity of every atom.

#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/control/phase_records.h"
#include "engine/setup/phase_steps.h"
#include "engine/setup/setup_listing.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "symmetry/symmetry_orbits.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

namespace {

constexpr double Degrees_To_Radians = 0.017453292519943295;

std::string label6(int atom) {
    return quarnel::Padded(Atom_Arrays.Atom_Label(atom), 6);
}
std::string type4(int atom) {
    return quarnel::Padded(Atom_Arrays.Atom_Type(atom), 4);
}

// The multiplicity of the atom's site and its occupancy over m/M.
int site_multiplicity(int atom, int f) {
    auto& aa = Atom_Arrays;
    const auto& spg = Phase_Flags.Phase_SpaceGroup(f);
    const quarnel::Vec3 x{{aa.xl(atom, 1), aa.xl(atom, 2), aa.xl(atom, 3)}};
    const int m = quarnel::Calc_Site_Multiplicity(x, spg);
    aa.Site_Mult(atom) = m;
    Normalised_Occupations(atom) =
        m > 0 ? aa.xl(atom, 5) * static_cast<float>(spg.Multiplicity) / static_cast<float>(m)
              : aa.xl(atom, 5);
    return m;
}

// Slots first..last of the atom: values, or their codewords.
template <int N>
std::array<float, N> slots(int atom, int first, bool codes) {
    std::array<float, N> v{};
    for (int k = 0; k < N; ++k)
        v[k] = codes ? Atom_Arrays.xl_Code(atom, first + k) : Atom_Arrays.xl(atom, first + k);
    return v;
}

void value_row(std::string_view format, std::string_view label, int atom, int first, int count,
               bool codes) {
    std::string line = rt::Format_Text("(17x,a)", label);
    const std::string_view item = format;
    for (int k = 0; k < count; ++k) {
        const int s = first + k;
        line +=
            rt::Format_Text(item, codes ? Atom_Arrays.xl_Code(atom, s) : Atom_Arrays.xl(atom, s));
    }
    List(line);
}

void crystal_atoms(int f) {
    const auto& aa = Atom_Arrays;
    List_F("(/,a,/,a,/,a)", " => Initial parameters ==>",
           " Atom    Ntyp                  X         Y         Z         B         occ.         "
           "in  fin  Spc  Mult",
           "                             B11       B22       B33       B12       B13       B23");
    const int offset = Atom_Offset(f);
    for (int i = offset + 1; i <= offset + Phase_Flags.Nat(f); ++i) {
        const int m = site_multiplicity(i, f);
        if (Run_Controls.Sym == 1) Write_Site_Symmetry(i, f);
        List_F("(1x,a,1x,a,12x,5f10.5,7x,4i5)", label6(i), type4(i), aa.xl(i, 1), aa.xl(i, 2),
               aa.xl(i, 3), aa.xl(i, 4), aa.xl(i, 5), aa.In(i), aa.Fin(i), aa.Spc(i), m);
        value_row("(f10.5)", "Codes: ", i, 1, 5, true);
        const int nt = std::abs(aa.N_t(i));
        if (nt == 2 || nt == 5) {
            value_row("(f10.5)", "Betas: ", i, 13, 6, false);
            value_row("(f10.5)", "Codes: ", i, 13, 6, true);
        } else if (nt == 4) {
            value_row("(f10.5)", "Formf: ", i, 19, 7, false);
            value_row("(f10.5)", "Codes: ", i, 19, 7, true);
            value_row("(f10.5)", "Formf: ", i, 26, 7, false);
            value_row("(f10.5)", "Codes: ", i, 26, 7, true);
        }
    }
}

// The search limits and step of an angular rigid-body parameter of the annealing, in radians,
// once for each parameter.
void annealing_angles() {
    auto& pa = Parameter_Arrays;
    for (int j = 1; j <= Run_Controls.Nre; ++j) {
        const std::string_view name = quarnel::Trimmed(pa.NAMPAR(j));
        const bool angle =
            name.substr(0, 5) == "PhiIn" || (name.size() >= 5 && name.substr(1, 4) == "hRGB");
        if (!angle || pa.VL_Ch(j)) continue;
        pa.VL_Ch(j) = true;
        const int k = pa.NUMPAR(j);
        if (k >= 1 && k <= pa.VLIM1.size()) {
            pa.VLIM1(k) = static_cast<float>(pa.VLIM1(k) * Degrees_To_Radians);
            pa.VLIM2(k) = static_cast<float>(pa.VLIM2(k) * Degrees_To_Radians);
        }
        pa.DVX(j) = static_cast<float>(pa.DVX(j) * Degrees_To_Radians);
        List_F("(15x,a,/,15x,a,a,3f10.4)",
               "WARNING! (Angular parameters changed internally to radians: ",
               "Limits and step for Simulated Annealing: ", std::string(name),
               k >= 1 && k <= pa.VLIM1.size() ? pa.VLIM1(k) : 0.0f,
               k >= 1 && k <= pa.VLIM2.size() ? pa.VLIM2(k) : 0.0f, pa.DVX(j));
    }
}

void to_radians(int atom, int slot) {
    auto& x = Atom_Arrays.xl(atom, slot);
    x = static_cast<float>(x * Degrees_To_Radians);
}

void rigid_body_atoms(int f) {
    auto& aa = Atom_Arrays;
    List(" => Initial parameters ==>");
    List(" => The meaning of the following list of 15 (Pi,i=1,15) atomic parameters");
    List("    is:=> x,y,z,Biso,occ, P6:indicator for RGB, Theta_RGB, Phi_RGB");
    List(
        "    (r/xc/rho),(theta/yc/phi),(phi/zc/zeta), Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, "
        "P16:indicator   OR");
    List(
        "     dist,       Bond-Angle,  Torsion-angle, Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, "
        "CONNECTIVITY");
    List(
        " Atom    Ntyp                  P1        P2        P3        P4        P5        P6   "
        "     P7        P8     Spc   Mult ");
    List(
        "                               P9       P10       P11       P12       P13       P14   "
        "    P15       P16");
    const int offset = Atom_Offset(f);
    for (int i = offset + 1; i <= offset + Phase_Flags.Nat(f); ++i) {
        const int m = site_multiplicity(i, f);
        const auto p = slots<16>(i, 1, false);
        const bool group = p[5] != 0.0f;
        List_F(group ? "(1x,a,1x,a,12x,6f10.5,2f10.3,2i5)" : "(1x,a,1x,a,12x,8f10.5,2i5)",
               label6(i), type4(i), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], aa.Spc(i), m);
        value_row("(f10.2)", "Codes: ", i, 1, 8, true);
        List_F(group ? "(17x,a,f10.5,2f10.3,3f10.5,2f10.3)" : "(17x,a,8f10.5)", " P9--> ", p[8],
               p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
        value_row("(f10.2)", "Codes: ", i, 9, 7, true);
        if (p[5] >= 1.0f) {
            if (Is_Index_One(aa.Atom_Label(i))) {
                to_radians(i, 7);
                to_radians(i, 8);
                to_radians(i, 15);
            }
            const float kind = p[15];
            if (kind == 0.0f || kind == 3.0f) {
                to_radians(i, 10);
                to_radians(i, 11);
            } else if (kind == 2.0f) {
                to_radians(i, 10);
            }
        }
        if (Run_Controls.Cry == 3) annealing_angles();
    }
}

}  // namespace

void List_Initial_Atoms(int f) {
    const auto& pf = Phase_Flags;
    const int jbt = pf.Jbt(f);
    const int a = std::abs(jbt);
    if (a == 4)
        rigid_body_atoms(f);
    else if (jbt == 0 || a == 2 || a == 6 || pf.Isy(f) == 2)
        crystal_atoms(f);
}

}  // namespace engine
