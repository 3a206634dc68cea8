// The initial parameters of the atoms of a phase, by model kind: crystal phases, rigid bodies
// (with their angles turned into radians), and the site multiplicity of every atom.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/control/phase_records.h"
#include "engine/io/run_io.h"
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
    // The call also stores both results, so it is needed even where the number is not shown. With
    // an occupancy of 0.5, a space group multiplicity of 8 and a site multiplicity of 4, the
    // stored occupancy is 0.5 * 8 / 4 = 1. A site multiplicity of 0 cannot be divided by, so the
    // occupancy is then stored unscaled.
    auto& aa = Atom_Arrays;
    const auto& spg = Phase_Flags.Phase_SpaceGroup(f);
    const quarnel::Vec3 x{
        {aa.xl(atom, atom_slot::X), aa.xl(atom, atom_slot::Y), aa.xl(atom, atom_slot::Z)}};
    const int m = quarnel::Calc_Site_Multiplicity(x, spg);
    aa.Site_Mult(atom) = m;
    Normalised_Occupations(atom) = m > 0 ? aa.xl(atom, atom_slot::Occ) *
                                               static_cast<float>(spg.Multiplicity) /
                                               static_cast<float>(m)
                                         : aa.xl(atom, atom_slot::Occ);
    return m;
}

// Slots first..last of the atom: values, or their codewords.
template <int N>
std::array<float, N> slots(int atom, int first, bool codes) {
    // The result is a copy taken at this moment; later changes to the atom, such as the turn to
    // radians, do not reach it.
    std::array<float, N> v{};
    for (int k = 0; k < N; ++k)
        v[k] = codes ? Atom_Arrays.xl_Code(atom, first + k) : Atom_Arrays.xl(atom, first + k);
    return v;
}

// One value of a row in the item's field, or, where the field cannot hold it, whole after a
// blank: the rows list the values as given and refined, which no reader bounds.
std::string whole_item(std::string_view item, float value) {
    const std::string text = rt::Format_Text(item, value);
    // A field too narrow for its number is filled with asterisks: 12345.678 in f10.5 would need 11
    // characters. The number is then written in full, which pushes the rest of the row to the
    // right.
    if (text.find('*') == std::string::npos) return text;
    return " " + rt::Format_Text_Whole(item, value);
}

void value_row(std::string_view format, std::string_view label, int atom, int first, int count,
               bool codes) {
    // The label follows 17 blanks, then come count consecutive slots from first. The format
    // describes a single item and is applied anew for each slot, so it carries no repeat count.
    std::string line = rt::Format_Text("(17x,a)", label);
    const std::string_view item = format;
    for (int k = 0; k < count; ++k) {
        const int s = first + k;
        line += whole_item(item, codes ? Atom_Arrays.xl_Code(atom, s) : Atom_Arrays.xl(atom, s));
    }
    List(line);
}

// The symmetry-adapted spherical harmonics of an atom of type "SASH": kind, count, the matrix
// to its local axes and the indices of its terms.
void sash_block(int atom) {
    // Atoms of other types are passed over silently, so callers need not test the type. For this
    // type Spc holds the number of the SASH record, counted from 1.
    const auto& aa = Atom_Arrays;
    if (quarnel::Trimmed(aa.Atom_Type(atom)) != "SASH") return;
    const int r = aa.Spc(atom);
    if (r < 1 || r > Max_SASH_Records) return;
    const std::string kind = quarnel::Padded(aa.SASH_Type(r), 4);
    // The clamped count bounds the loop over the terms, while the heading shows the count as
    // stored.
    const int n = std::clamp(aa.SASH_Count(r), 0, Max_SASH_Terms);
    List_Whole_F("(2x,a,a,a,i3)", "Symmetry Adapted Spherical Harmonics: ", kind,
                 "   Number of coefficients: ", aa.SASH_Count(r));
    List_Whole_F("(2x,a)", "Transformation matrix to local cartesian axes: ");
    for (int i = 1; i <= 3; ++i)
        List_Whole_F("(15x,3f10.4)", aa.SASH_Matrix(i, 1, r), aa.SASH_Matrix(i, 2, r),
                     aa.SASH_Matrix(i, 3, r));
    const bool ylmp = quarnel::Trimmed(kind) == "ylmp";
    // Other kinds get no index list, so their block ends after the matrix.
    if (!ylmp && quarnel::Trimmed(kind) != "klj") return;
    std::string line = ylmp ? "  Indices of ylmp (l,m,p): " : "  Indices of Klj (l,j): ";
    for (int t = 1; t <= n; ++t) {
        if (ylmp)
            line += Listing_Text("(3i3)", aa.SASH_Terms(1, t, r), aa.SASH_Terms(2, t, r),
                                 aa.SASH_Terms(3, t, r));
        else
            line += Listing_Text("(2i3)", aa.SASH_Terms(1, t, r), aa.SASH_Terms(2, t, r));
        line += "  ";
    }
    List(quarnel::Trimmed(line));
}

void crystal_atoms(int f) {
    // For each atom the multiplicity is worked out first, because the first row shows it; then
    // come rows of values, each followed by the row of its codes.
    const auto& aa = Atom_Arrays;
    List_Whole_F(
        "(/,a,/,a,/,a)", " => Initial parameters ==>",
        " Atom    Ntyp                  X         Y         Z         B         occ.         "
        "in  fin  Spc  Mult",
        "                             B11       B22       B33       B12       B13       B23");
    const int offset = Atom_Offset(f);
    for (int i = offset + 1; i <= offset + Phase_Flags.Nat(f); ++i) {
        const int m = site_multiplicity(i, f);
        if (Run_Controls.Sym == 1) Write_Site_Symmetry(i, f);
        List_Whole_F("(1x,a,1x,a,12x,5f10.5,7x,4i5)", label6(i), type4(i), aa.xl(i, atom_slot::X),
                     aa.xl(i, atom_slot::Y), aa.xl(i, atom_slot::Z), aa.xl(i, atom_slot::Biso),
                     aa.xl(i, atom_slot::Occ), aa.In(i), aa.Fin(i), aa.Spc(i), m);
        value_row("(f10.5)", "Codes: ", i, atom_slot::X, 5, true);
        // The sign of N_t is ignored here. 2 and 5 list the betas; 4 lists 14 form factor
        // coefficients in two rows of seven, and the harmonics if the type is SASH. Other values
        // stop after the first two rows.
        const int nt = std::abs(aa.N_t(i));
        if (nt == 2 || nt == 5) {
            value_row("(f10.5)", "Betas: ", i, atom_slot::B11, atom_slot::Beta_Count, false);
            value_row("(f10.5)", "Codes: ", i, atom_slot::B11, atom_slot::Beta_Count, true);
        } else if (nt == 4) {
            value_row("(f10.5)", "Formf: ", i, Form_Factor_Slot(1), 7, false);
            value_row("(f10.5)", "Codes: ", i, Form_Factor_Slot(1), 7, true);
            value_row("(f10.5)", "Formf: ", i, Form_Factor_Slot(8), 7, false);
            value_row("(f10.5)", "Codes: ", i, Form_Factor_Slot(8), 7, true);
            sash_block(i);
        }
    }
}

// The search limits and step of an angular rigid-body parameter of the annealing, in radians,
// once for each parameter.
void annealing_angles() {
    // VL_Ch marks a parameter already converted. Without it the values would be scaled again at
    // each call, and rigid_body_atoms makes this call once for every atom when Cry is 3 or -3.
    auto& pa = Parameter_Arrays;
    for (int j = 1; j <= Run_Controls.Nre; ++j) {
        const std::string_view name = quarnel::Trimmed(pa.NAMPAR(j));
        // This takes names such as PhiIn_, ThRGB_, PhRGB_ and ChRGB_, but not X_RGB_, whose second
        // character is an underscore, so a position is not scaled. The length test keeps substr
        // from throwing on an empty name.
        const bool angle =
            name.substr(0, 5) == "PhiIn" || (name.size() >= 5 && name.substr(1, 4) == "hRGB");
        if (!angle || pa.VL_Ch(j)) continue;
        pa.VL_Ch(j) = true;
        // The limits belong to the parameter number k, the step to the list entry j. A k outside
        // the limit arrays leaves the limits alone and shows them as 0, but the step is converted
        // all the same.
        const int k = pa.NUMPAR(j);
        if (k >= 1 && k <= pa.VLIM1.size()) {
            pa.VLIM1(k) = static_cast<float>(pa.VLIM1(k) * Degrees_To_Radians);
            pa.VLIM2(k) = static_cast<float>(pa.VLIM2(k) * Degrees_To_Radians);
        }
        pa.DVX(j) = static_cast<float>(pa.DVX(j) * Degrees_To_Radians);
        List_Whole_F("(15x,a,/,15x,a,a,3f10.4)",
                     "WARNING! (Angular parameters changed internally to radians: ",
                     "Limits and step for Simulated Annealing: ", std::string(name),
                     k >= 1 && k <= pa.VLIM1.size() ? pa.VLIM1(k) : 0.0f,
                     k >= 1 && k <= pa.VLIM2.size() ? pa.VLIM2(k) : 0.0f, pa.DVX(j));
    }
}

void to_radians(int atom, int slot) {
    // The product is formed in double, rounded once to float and stored in place; 180 becomes
    // 3.14159. Nothing here records that it was done, so a slot must pass only once.
    auto& x = Atom_Arrays.xl(atom, slot);
    x = static_cast<float>(x * Degrees_To_Radians);
}

void rigid_body_atoms(int f) {
    // The rows of an atom are written before its angles are converted, so the listing shows the
    // angles as they stood on entry, and what runs later finds radians. Moving the conversion up
    // would change the listed values.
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
        const auto p = slots<16>(i, atom_slot::X, false);
        // P6 not 0 marks an atom of a group. The columns that can hold angles (P7, P8, P10, P11
        // and P15) then get three decimals, while the positions keep five.
        const bool group = p[5] != 0.0f;
        List_Whole_F(group ? "(1x,a,1x,a,12x,6f10.5,2f10.3,2i5)" : "(1x,a,1x,a,12x,8f10.5,2i5)",
                     label6(i), type4(i), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], aa.Spc(i),
                     m);
        value_row("(f10.2)", "Codes: ", i, atom_slot::X, 8, true);
        List_Whole_F(group ? "(17x,a,f10.5,2f10.3,3f10.5,2f10.3)" : "(17x,a,8f10.5)", " P9--> ",
                     p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
        // Seven codes stand against the eight values above, because P16, the indicator or
        // connectivity, gets none here.
        value_row("(f10.2)", "Codes: ", i, rigid_slot::Coord1, 7, true);
        // The control file gives a group's angles in degrees when its DEG is set (the reader
        // has turned radians given with a negative DEG into degrees); the kind of the internal
        // coordinates is the KIND column. The writer turns them back by the same rule.
        if (aa.Vek(i) >= 1) {
            // One atom with Vek of 1 or more is enough to set the flag of the whole phase; an atom
            // with Vek 0 or less keeps its own values as they are.
            Phase_Flags.Rigid_Angles_In_Radians(f) = true;
            // The orientation angles are converted only on an atom whose label passes
            // Is_Index_One; the internal coordinates below are converted on each atom with Vek of
            // 1 or more.
            if (Is_Index_One(aa.Atom_Label(i))) {
                to_radians(i, rigid_slot::Theta);
                to_radians(i, rigid_slot::Phi);
                to_radians(i, rigid_slot::Chi);
            }
            // The kinds follow the heading: 0 is r, theta, phi and 3 is distance, bond angle,
            // torsion angle, so the second and third coordinates are angles. 2 is rho, phi, zeta,
            // where only the second is one. Cartesian coordinates need no conversion.
            const int kind = aa.Mag(i);
            if (kind == 0 || kind == 3) {
                to_radians(i, rigid_slot::Coord2);
                to_radians(i, rigid_slot::Coord3);
            } else if (kind == 2) {
                to_radians(i, rigid_slot::Coord2);
            }
        }
        if (std::abs(Run_Controls.Cry) == 3) annealing_angles();
    }
}

// The heading of the atoms of a magnetic phase, by its kind and moment description.
void magnetic_heading(int f) {
    // The order of the tests matters: Jbt -1 with Hel 2 is a special case of Jbt -1 and must come
    // first, and Isy -2 is reached only when Jbt is not 5, -5 or -1. The second and third lines
    // name the columns of the two value rows that magnetic_atoms writes.
    const auto& pf = Phase_Flags;
    const int jbt = pf.Jbt(f);
    const char* first = " => Initial parameters ==>";
    const char* second;
    const char* third;
    if (std::abs(jbt) == 5) {
        second =
            " Atom   Ntyp   R-Mag          x         y         z         B      occ.       Mom     "
            "Theta     Phase  ";
        third =
            "                            THETA       PHI       P11       P13       P14       P15   "
            "    P12";
    } else if (jbt == -1 && pf.Hel(f) == 2) {
        second =
            " Atom    Ntyp   R-Mag          x         y         z         B      occ.       Mr     "
            "   Mi        Chi";
        third =
            "                            Phi       Theta    unused       b11       b22      b33    "
            "Mag-Phase";
    } else if (jbt == -1) {
        second =
            " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Momr    "
            " Phir     Thetr";
        third =
            "                             Moi       Phi       Thi       b11       b22      b33    "
            "Magnetic Phase";
    } else if (pf.Isy(f) == -2) {
        first = " => Initial parameters (Ci-> Coefficients of basis vectors) ==>";
        second =
            " Atom    Ntyp   R-Mag          x         y         z         B      occ.       C1     "
            "   C2        C3 ";
        third =
            "                              C4        C5        C6        C7        C8       C9     "
            "MagPhase";
    } else {
        second =
            " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr     "
            "  Myr       Mzr";
        third =
            "                             Mxi       Myi       Mzi       b11       b22      b33    "
            "Magnetic Phase";
    }
    List_Whole_F("(/,a,/,a,/,a)", first, second, third);
}

// The four rows of every atom of a magnetic phase; an atom with a magnetic set marks its
// propagation vector as magnetic.
void magnetic_atoms(int f) {
    auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    magnetic_heading(f);
    // Each of the three labels has seven characters, as has "Codes: ", so that values and codes
    // stand under each other.
    const char* label = " Imm-> ";
    if (std::abs(pf.Jbt(f)) == 5)
        label = "P9-15->";
    else if (pf.Isy(f) == -2 || pf.Hel(f) == 2)
        label = "       ";
    // Ix Iy Iz B11 B22 B33 MagPh: the second line of the heading.
    constexpr int second[7] = {moment_slot::Ix, moment_slot::Iy, moment_slot::Iz,   atom_slot::B11,
                               atom_slot::B22,  atom_slot::B33,  moment_slot::MagPh};
    const int offset = Atom_Offset(f);
    for (int i = offset + 1; i <= offset + pf.Nat(f); ++i) {
        // The rows show no multiplicity, but the summary's atom table does.
        site_multiplicity(i, f);
        const auto p = slots<8>(i, atom_slot::X, false);
        List_Whole_F("(1x,a,1x,a,3x,i4,2x,i2,1x,8f10.5)", label6(i), type4(i), aa.Mag(i), aa.Vek(i),
                     p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        value_row("(f10.2)", "Codes: ", i, atom_slot::X, 8, true);
        // value_row takes consecutive slots only, so this row is built item by item in the order
        // of the heading: first the values, then the codes of the same slots.
        for (const bool codes : {false, true}) {
            std::string line = rt::Format_Text("(17x,a)", codes ? "Codes: " : label);
            for (const int s : second)
                line += whole_item("(f10.5)", codes ? aa.xl_Code(i, s) : aa.xl(i, s));
            List(line);
        }
        // A vector 0 (a phase without propagation vectors) has no flag to set.
        const int k = std::abs(aa.Vek(i));
        // The sign of Vek is dropped, so 2 and -2 both mark vector 2. A number above N_EQ marks
        // nothing.
        if (aa.Mag(i) != 0 && k >= 1 && k <= N_EQ) pf.K_Magnetic_Flag(f, k) = 1;
    }
}

void form_factor_groups(int atom, int groups) {
    // A group is seven coefficients, shown as a row of values and a row of codes. Group g begins
    // at coefficient 1 + 7g, so two groups cover 1 to 14 and five cover 1 to 35.
    for (int g = 0; g < groups; ++g) {
        value_row("(f10.5)", "Formf: ", atom, Form_Factor_Slot(1 + 7 * g), 7, false);
        value_row("(f10.5)", "Codes: ", atom, Form_Factor_Slot(1 + 7 * g), 7, true);
    }
}

void moment_rows(int atom) {
    // 16 blanks and eight characters take up 24 columns, like the 17 blanks and seven characters
    // of value_row, so the codes fall below their values.
    std::string line = rt::Format_Text("(16x,a)", "Mag Par ");
    for (int s = moment_slot::Rx; s <= moment_slot::MagPh; ++s)
        line += whole_item("(f10.5)", Atom_Arrays.xl(atom, s));
    List(line);
    value_row("(f10.2)", "Codes: ", atom, moment_slot::Rx, 7, true);
}

void beta_rows(int atom) {
    value_row("(f10.5)", "Betas: ", atom, atom_slot::B11, atom_slot::Beta_Count, false);
    value_row("(f10.2)", "Codes: ", atom, atom_slot::B11, atom_slot::Beta_Count, true);
}

// The spin-density model of an atom of a crystal and magnetic phase: the model, the names of
// its coefficients in their order, its radial functions and the definition of its local axes.
void density_model(int atom) {
    const auto& aa = Atom_Arrays;
    // Four characters of the type select the model. A type that is none of the five is left
    // without any output, so the caller can pass every atom.
    const std::string type = quarnel::Fixed_Text(aa.Atom_Type(atom), 4);
    struct Model {
        const char* code;
        const char* heading;
        const char* count;
        std::vector<const char*> names;
    };
    // Built on the first call and kept. Each text in names becomes one row. Those of MULT follow
    // the rows of seven that form_factor_groups writes: four full rows and a last one of four
    // names make 28 + 4 = 32.
    static const Model models[] = {
        {"MULT",
         " Scattering density approximated by multipolar development ",
         " List of 32 coefficients read:",
         {"     A(00+), Zed(s1), B(00+), Zed(s2), A(11+), A(11-), A(10+)",
          "     Zed(1),  A(22+), A(22-),  A(21+), A(21-), A(20+), Zed(2)",
          "     A(33+),  A(33-), A(32+),  A(32-), A(31+), A(31-), A(30-)",
          "     Zed(3),  A(44+), A(44-),  A(43+), A(43-), A(42+), A(42-)",
          "     A(41+),  A(41-), A(40+),  Zed(4)"}},
        {"DIPO",
         " Scattering density from a p-orbital (l=1) ",
         " List of 6+1 coefficients read:",
         {"     Occ, A(11+), A(11-), Phi(11-), A(10+), Phi(10+), Zeff"}},
        {"QUAD",
         " Scattering density from a d-orbital (l=2) ",
         " List of 10+1 coefficients read:",
         {"          Occ, A(22+),   A(22-), Phi(22-), A(21+), Phi(21+), A(21-)",
          "     Phi(21-), A(20+), Phi(20+), Zeff"}},
        {"HXAP",
         " Scattering density from a f-orbital (l=3) ",
         " List of 14+1 coefficients read:",
         {"     Occ,      A(33+),   A(33-), Phi(33-),   A(32+), Phi(32+),   A(32-)",
          "     Phi(32-), A(31+), Phi(31+),   A(31-), Phi(31-),   A(30+), Phi(30+)", "     Zeff"}},
        {"DISP",
         " Scattering density from a hybrid sp-orbital ",
         " List of 8+1 coefficients read:",
         {"          Occ,  A(11+),   A(11-), Phi(11-),   A(10+), Phi(10+),   A(00+)",
          "     Phi(00+), Zeff(p),  Zeff(s)"}},
    };
    const Model* model = nullptr;
    for (const Model& m : models)
        if (type == m.code) model = &m;
    if (!model) return;
    const auto two = [](std::string_view text) { List(std::string("  ") + std::string(text)); };
    two(model->heading);
    two(model->count);
    for (const char* names : model->names) two(names);
    const int m = aa.Density_Model_Number(atom);
    // The model number indexes the density arrays and counts from 1. Without a valid one the
    // exponents are shown as 0 and the local axes are left out.
    const bool known = m >= 1 && m <= NATS;
    const auto exponent = [&](int k) { return known ? aa.Density_Model_Exponents(k, m) : 0; };
    if (type == "MULT")
        List_Whole_F("(2x,a,6i3)",
                     " Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):", exponent(1),
                     exponent(2), exponent(3), exponent(4), exponent(5), exponent(6));
    else if (type == "DISP")
        List_Whole_F("(2x,a,2i3)", " Radial Model (np, ns):", exponent(1), exponent(2));
    else
        List_Whole_F("(2x,a,i3)", " Radial Model (n):", exponent(1));
    if (!known) return;
    // The frame is shown either as the text that defines it, when the flag is not 0, or as a
    // rotation angle about an axis.
    if (aa.Density_Model_Frame_Flag(m) != 0) {
        two(" Local cartesian axes obtained from the following info: ");
        two(" -> V1 V2  Atoms 1->4 : " +
            std::string(quarnel::Trimmed(aa.Density_Model_Frame_Text(m))));
    } else {
        two(" Rotation to local cartesian axes: ");
        List_Whole_F("(2x,15x,a,f8.4,a,3f8.4)", " -> Angle: ", aa.Density_Model_Angle(m),
                     "    -> Axis: ", aa.Density_Model_Axis(1, m), aa.Density_Model_Axis(2, m),
                     aa.Density_Model_Axis(3, m));
    }
}

// The atoms of a phase carrying nuclear and magnetic parameters together (kinds 10 and 15).
void combined_atoms(int f) {
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    // Kind 15 shows the number of waves Nki where kind 10 shows Spc, and takes its own path
    // through the loop.
    const bool modulated = std::abs(pf.Jbt(f)) == 15;
    List_Whole_F("(/,a,/,a)", " => Initial parameters ==>",
                 modulated
                     ? " Atom    Ntyp  Imag  Ikv      x         y         z         B         "
                       "occ.     Icod   Mult "
                     : " Atom    Ntyp  Imag  Ikv      x         y         z         B         "
                       "occ.     Icod  Spc  Mult");
    const int offset = Atom_Offset(f);
    for (int i = offset + 1; i <= offset + pf.Nat(f); ++i) {
        const int m = site_multiplicity(i, f);
        if (Run_Controls.Sym == 1) Write_Site_Symmetry(i, f);
        const auto p = slots<5>(i, atom_slot::X, false);
        const int nt = aa.N_t(i);
        if (!modulated) {
            List_Whole_F("(1x,a,1x,a,3x,i4,2x,i2,1x,5f10.5,i8,2i5)", label6(i), type4(i), aa.Mag(i),
                         aa.Vek(i), p[0], p[1], p[2], p[3], p[4], nt, aa.Spc(i), m);
            value_row("(f10.2)", "Codes: ", i, atom_slot::X, 5, true);
            // MULT needs five groups for its 32 coefficients, since four hold only 28; other types
            // get two.
            const int groups = quarnel::Fixed_Text(aa.Atom_Type(i), 4) == "MULT" ? 5 : 2;
            // These tests do not exclude each other: N_t 3 lists moments and betas, and 5 lists
            // betas and form factors.
            if (nt == 1 || nt == 3) moment_rows(i);
            if (nt == 2 || nt == 3 || nt == 5) beta_rows(i);
            if (nt == 4 || nt == 5) {
                form_factor_groups(i, groups);
                sash_block(i);
            }
            density_model(i);
            continue;
        }
        List_Whole_F("(1x,a,1x,a,3x,i4,2x,i2,1x,5f10.5,2i4,i5)", label6(i), type4(i), aa.Mag(i),
                     aa.Vek(i), p[0], p[1], p[2], p[3], p[4], nt, aa.Nki(i), m);
        value_row("(f10.2)", "Codes: ", i, atom_slot::X, 5, true);
        // Here at most one block is listed: 4 gives form factors, 2 gives betas, and other values
        // except 0 give the moments, so N_t 3 shows moments without betas.
        if (nt == 4)
            form_factor_groups(i, 2);
        else if (nt == 2)
            beta_rows(i);
        else if (nt != 0)
            moment_rows(i);
        // The row above shows Nki as stored; the loop is held to Max_Atom_Waves.
        const int waves = std::clamp(aa.Nki(i), 0, Max_Atom_Waves);
        for (int k = 1; k <= waves; ++k) {
            std::string line = rt::Format_Text("(17x,a)", "depla: ");
            // A wave takes seven slots in a row. Dep and Dvek close the line of values and have no
            // codes below them.
            for (int s = wave_slot::Wave_Slot(k, 1); s <= wave_slot::Wave_Slot(k, 7); ++s)
                line += whole_item("(f10.5)", aa.xl(i, s));
            line += Listing_Text("(2i4)", aa.Dep(i, k), aa.Dvek(i, k));
            List(line);
            value_row("(f10.2)", "Codes: ", i, wave_slot::Wave_Slot(k, 1), 7, true);
        }
    }
}

// The polarisation vectors of the symmetry modes of a phase and the amplitudes of its modes; a
// vector whose atom is not one of the phase's takes no part in the structure and is reported.
void symmetry_modes(int f) {
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    const int vectors = std::max(pf.N_Vector_Modes(f), 0);
    List_Whole_F("(/,a)", " ==>  Polarisation Vectors of Symmetry Modes for each atom ");
    List_Whole_F("(a,i4)", "      Number of vector modes: ", vectors);
    List_Whole_F(
        "(/,a)",
        " NumMode    Atom_Label    Mode_label              Vx        Vy        Vz       Coeff");
    // Without a table for this phase the headings and the count are still written, but no rows.
    // Otherwise the rows stop at the smaller of the count and the table's size.
    const bool table = Mode_Table.allocated() && f <= Mode_Table.extent(2);
    const int rows = table ? std::min(vectors, Mode_Table.extent(1)) : 0;
    for (int v = 1; v <= rows; ++v) {
        const Symmetry_Mode_Record& m = Mode_Table(v, f);
        List_Whole_F("(i8,2(8x,a),2x,3f10.6,f12.6)", m.Nm, quarnel::Padded(m.Atm, 6),
                     quarnel::Padded(m.Irrep, 12), m.V(1), m.V(2), m.V(3), m.Coeff);
    }
    const int offset = Atom_Offset(f);
    // A second pass puts the warnings after the complete table. Both labels are padded to six
    // characters, so trailing blanks within that width make no difference.
    for (int v = 1; v <= rows; ++v) {
        const Symmetry_Mode_Record& m = Mode_Table(v, f);
        const std::string label = quarnel::Padded(m.Atm, 6);
        bool found = false;
        for (int i = offset + 1; i <= offset + pf.Nat(f) && !found; ++i)
            found = quarnel::Padded(aa.Atom_Label(i), 6) == label;
        if (found) continue;
        List_Whole_F(
            "(/,a)",
            "  W A R N I N G! The following polarisation vector contribution not applied ");
        List_Whole_F("(i8,2(8x,a),2x,3f10.6)", m.Nm, label, quarnel::Padded(m.Irrep, 12), m.V(1),
                     m.V(2), m.V(3));
        List("  The atom label " + label + " is not in the asymmetric unit! ");
        Write_Message("  W A R N I N G! The atom label " + label +
                      " is not in the asymmetric unit! ");
    }
    // The names of the amplitudes sit in the slots from 98 on, so at most MPAR - 97 are listed.
    // Values and codes are taken for pattern 1, whatever the number of patterns.
    const int modes = std::clamp(pf.N_Amplitudes(f), 0, MPAR - 97);
    List_Whole_F("(/,a)", " ==>   Amplitudes of Symmetry Modes  ");
    List_Whole_F("(a,i4)", "       Number of independent modes: ", modes);
    List_Whole_F("(/,a)", "   Amplitude_Name         Amplitude_value      Refinement_code     ");
    const auto& pp = Phase_Pattern_Params;
    for (int i = 1; i <= modes; ++i)
        List_Whole_F("(6x,a,3x,f14.6,10x,f10.4)",
                     quarnel::Padded(pf.Phase_Param_Names(f, 97 + i), 14),
                     pp.Phase_Param_Values(f, Amplitude_Slot(i), 1),
                     pp.Phase_Param_Codes(f, Amplitude_Slot(i), 1));
}

}  // namespace

// Besides listing, this changes data: the multiplicity and normalised occupancy of each atom are
// stored, vectors may be marked as magnetic, and angles of a rigid body phase go to radians. It
// must therefore run once for such a phase, and before code that needs these values.
void List_Initial_Atoms(int f) {
    const auto& pf = Phase_Flags;
    const int jbt = pf.Jbt(f);
    const int a = std::abs(jbt);
    // The first match wins. Isy 2 sends a phase to crystal_atoms before kinds 10 and 15 are looked
    // at, while kind 4 comes ahead of it; whatever is left is listed as magnetic.
    if (a == 4)
        rigid_body_atoms(f);
    else if (jbt == 0 || a == 2 || a == 6 || pf.Isy(f) == 2)
        crystal_atoms(f);
    else if (a == 10 || a == 15)
        combined_atoms(f);
    else
        magnetic_atoms(f);
    // Kind 6 has already been listed as a crystal phase and gets its modes in addition.
    if (a == 6) symmetry_modes(f);
}

}  // namespace engine
