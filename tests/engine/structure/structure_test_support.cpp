/*
 * Fills the global job storage directly and computes reference values from it. A test sets a
 * phase, appends atoms in phase order and gives pattern 1 its species; the storage must already be
 * allocated and reset. The reference sum reads the same phase and atom arrays, expands each atom
 * into its distinct images and adds them one by one. The difference quotient instead changes one
 * atom slot in place, calls the routine given to it and puts the slot back.
 */
#include "engine/structure/structure_test_support.h"

#include <cmath>

#include "crystal/cell_core.h"

namespace sf_test {

using namespace engine;

void Set_Phase(int iph, std::string_view symbol, const Vec3& lengths, const Vec3& angles, int jbt) {
    quarnel::SpaceGroup_Record& g = Phase_Flags.Phase_SpaceGroup(iph);
    quarnel::Clear_Symmetry_Error();
    quarnel::Set_SpaceGroup(symbol, g);
    // A failure leaves only this function, before any flag of the phase is written; the calling
    // test goes on. The error was cleared above so that an earlier symbol's cannot trip it.
    ASSERT_FALSE(quarnel::Symmetry_Error) << quarnel::Symmetry_Error_Text;
    const int L = g.Num_Lattice_Points;
    const int cen = g.Centring == 2 ? 2 : 1;
    // For R -3 m on hexagonal axes the multiplicity is 36 with 3 lattice points and a centre at
    // the origin: Nsym = 36 / (3 x 2) = 6, the lattice factor is 6 and its square 36.
    Phase_Flags.Nsym(iph) = g.Multiplicity / (L * cen);
    Phase_Flags.Cen(iph) = cen;
    Phase_Flags.Lattice_Factor(iph) = static_cast<float>(L * cen);
    Phase_Flags.Lattice_Factor_Sq(iph) = L * cen * L * cen;
    Phase_Flags.Jbt(iph) = jbt;
    // Kept from job to job in a run: a phase built here starts without them.
    Phase_Flags.Ext_Model(iph) = 0;
    Phase_Flags.Mag_Domain_Set(iph) = 0;
    quarnel::Setup_Cell_Metrics(lengths, angles, Phase_Flags.Phase_Cell(iph));
    for (int k = 1; k <= 3; ++k) {
        Pattern_Block.Phase_Pattern_Cell(iph, k, 1) = lengths(k);
        Pattern_Block.Phase_Pattern_Cell(iph, k + 3, 1) = angles(k);
    }
    if (Phase_Flags.Nph < iph) Phase_Flags.Nph = iph;
}

void Sum_Every_Operator(int iph) {
    const quarnel::SpaceGroup_Record& g = engine::Phase_Flags.Phase_SpaceGroup(iph);
    const int L = g.Num_Lattice_Points;
    // Call after Set_Phase, whose values these replace. R -3 m then has 36 / 3 = 12 operators with
    // factor 3 where it had 6 with factor 6, so the product stays 36.
    engine::Phase_Flags.Nsym(iph) = g.Multiplicity / L;
    engine::Phase_Flags.Cen(iph) = 1;
    engine::Phase_Flags.Lattice_Factor(iph) = static_cast<float>(L);
    engine::Phase_Flags.Lattice_Factor_Sq(iph) = L * L;
}

int Add_Atom(int iph, std::string_view label, std::string_view typ, const Vec3& r, float biso,
             float occ, int species) {
    int iat = 0;
    // Atoms of later phases are not moved, so phases are filled in order: with 4 atoms in phase 1
    // the first of phase 2 gets number 5.
    for (int p = 1; p <= iph; ++p) iat += Phase_Flags.Nat(p);
    ++iat;
    Phase_Flags.Nat(iph) += 1;
    Atom_Arrays.Atom_Label(iat) = std::string(label);
    Atom_Arrays.Atom_Type(iat) = std::string(typ);
    for (int k = 1; k <= 3; ++k) Atom_Arrays.xl(iat, k) = r(k);
    Atom_Arrays.xl(iat, 4) = biso;
    Atom_Arrays.xl(iat, 5) = occ;
    Atom_Arrays.Atom_Species(iat, 1) = species;
    return iat;
}

void Set_Neutron_Species(int j, std::string_view key, float b) {
    Pattern_Block.Scatt_Name(j, 1) = std::string(key);
    for (int k = 1; k <= N_FORM; ++k) Pattern_Block.Scatt_Table_Y(k, j, 1) = 0.0f;
    Pattern_Block.Scatt_Value1(j, 1) = b;
    Pattern_Block.Scatt_Value2(j, 1) = 0.0f;
}

void Set_Xray_Species(int j, std::string_view key, const float a[4], const float b[4], float c,
                      float fp, float fpp, float z) {
    Pattern_Block.Scatt_Name(j, 1) = std::string(key);
    auto& y = Pattern_Block.Scatt_Table_Y;
    for (int k = 1; k <= N_FORM; ++k) y(k, j, 1) = 0.0f;
    for (int i = 0; i < 4; ++i) {
        y(2 * i + 1, j, 1) = a[i];
        y(2 * i + 2, j, 1) = b[i];
    }
    y(9, j, 1) = c;
    y(10, j, 1) = a[0] + a[1] + a[2] + a[3] + c;
    y(11, j, 1) = z;
    Pattern_Block.Scatt_Value1(j, 1) = fp;
    Pattern_Block.Scatt_Value2(j, 1) = fpp;
}

void Set_Magnetic_Species(int j, std::string_view key, const float c[7]) {
    Pattern_Block.Scatt_Name(j, 1) = std::string(key);
    for (int k = 1; k <= N_FORM; ++k) Pattern_Block.Scatt_Table_Y(k, j, 1) = 0.0f;
    for (int k = 0; k < 7; ++k) Pattern_Block.Scatt_Table_Y(k + 1, j, 1) = c[k];
    Pattern_Block.Scatt_Value1(j, 1) = 0.0f;
    Pattern_Block.Scatt_Value2(j, 1) = 0.0f;
}

namespace {
// Into [0, 1): -0.25 becomes 0.75, and a value that rounding left just below 1 becomes 0.
double Reduced(double x) {
    x -= std::floor(x);
    return x > 1.0 - 1e-7 ? 0.0 : x;
}
// Expects reduced coordinates and measures round the cell edge: 0.999998 and 0.000001 differ by
// 0.999997, taken as 0.000003, so the points are the same.
bool Same_Point(const quarnel::DVec3& a, const quarnel::DVec3& b) {
    for (int i = 1; i <= 3; ++i) {
        double d = std::abs(a(i) - b(i));
        d = std::min(d, 1.0 - d);
        if (d > 1e-5) return false;
    }
    return true;
}
}  // namespace

std::vector<Image> Distinct_Images(const quarnel::SpaceGroup_Record& g, const quarnel::DVec3& r) {
    std::vector<Image> out;
    for (int k = 1; k <= g.Multiplicity; ++k) {
        const quarnel::Sym_Operator_Record& op = g.Operators(k);
        Image im;
        im.R = op.Rotation;
        for (int i = 1; i <= 3; ++i) {
            double v = op.Translation(i);
            for (int j = 1; j <= 3; ++j) v += op.Rotation(i, j) * r(j);
            im.r(i) = Reduced(v);
            im.t(i) = op.Translation(i);
        }
        bool known = false;
        for (const Image& o : out) known = known || Same_Point(o.r, im.r);
        // A later operator giving a known image is dropped with its rotation, so an atom's betas
        // must obey its site symmetry for the choice not to matter.
        if (!known) out.push_back(im);
    }
    return out;
}

std::complex<double> Direct_Sum(int iph, const Vec3& h, double s2,
                                const std::function<std::complex<double>(int iat)>& factor) {
    const quarnel::SpaceGroup_Record& g = Phase_Flags.Phase_SpaceGroup(iph);
    int offset = 0;
    for (int p = 1; p < iph; ++p) offset += Phase_Flags.Nat(p);
    std::complex<double> F = 0.0;
    for (int j = 1; j <= Phase_Flags.Nat(iph); ++j) {
        const int iat = offset + j;
        const quarnel::DVec3 r{
            {Atom_Arrays.xl(iat, 1), Atom_Arrays.xl(iat, 2), Atom_Arrays.xl(iat, 3)}};
        const std::vector<Image> images = Distinct_Images(g, r);
        // An atom at the origin of P -1 with Occ 0.5 has one image for two operators: 0.5 x 2 / 1
        // = 1, a full atom.
        const double occ = Atom_Arrays.xl(iat, 5) * g.Multiplicity / double(images.size());
        const double tiso = std::exp(-double(Atom_Arrays.xl(iat, 4)) * s2);
        double beta[3][3];
        const double b[6] = {Atom_Arrays.xl(iat, 13), Atom_Arrays.xl(iat, 14),
                             Atom_Arrays.xl(iat, 15), Atom_Arrays.xl(iat, 16),
                             Atom_Arrays.xl(iat, 17), Atom_Arrays.xl(iat, 18)};
        beta[0][0] = b[0], beta[1][1] = b[1], beta[2][2] = b[2];
        beta[0][1] = beta[1][0] = b[3];
        beta[0][2] = beta[2][0] = b[4];
        beta[1][2] = beta[2][1] = b[5];
        const std::complex<double> f = factor(iat);
        for (const Image& im : images) {
            // exp(-h^T beta' h) with the image's tensor beta' = R beta R^T.
            double hr[3];
            for (int m = 0; m < 3; ++m) {
                hr[m] = 0.0;
                for (int i = 0; i < 3; ++i) hr[m] += h(i + 1) * im.R(i + 1, m + 1);
            }
            double q = 0.0;
            for (int u = 0; u < 3; ++u)
                for (int v = 0; v < 3; ++v) q += hr[u] * beta[u][v] * hr[v];
            const double phase = 2.0 * M_PI * (h(1) * im.r(1) + h(2) * im.r(2) + h(3) * im.r(3));
            F += occ * tiso * std::exp(-q) * f * std::polar(1.0, phase);
        }
    }
    return F;
}

float S2_Of(int iph, const Vec3& h) {
    const quarnel::Mat3& G = Phase_Flags.Phase_Cell(iph).GR;
    double q = 0.0;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) q += h(i) * G(i, j) * h(j);
    // h G h is 1/d^2, and the result is a quarter of it: a cubic cell of edge 4 and h = (1, 0, 0)
    // give 1/16/4 = 0.015625.
    return static_cast<float>(q / 4.0);
}

double Slot_Difference(int iat, int slot, float step, const std::function<double()>& value) {
    const float keep = Atom_Arrays.xl(iat, slot);
    const auto at = [&](float v) {
        Atom_Arrays.xl(iat, slot) = v;
        // Without clearing these flags a phase prepared for the previous value could be reused and
        // the change of the slot missed.
        for (int p = 1; p <= NPHT; ++p) {
            Phase_Flags.Phase_Prepared_Flag(p) = 0;
            Phase_Flags.Modes_Prepared_Flag(p) = 0;
        }
        Run_Controls.Current_Cycle += 1;
        return value();
    };
    // Central differences at h and h/2, combined (Richardson) to cancel the h^2 term.
    const auto central = [&](float h) {
        // The slot is single precision, so keep + h is rounded; dividing by the difference of the
        // values actually stored, not by 2h, keeps that rounding out of the quotient.
        const float vu = keep + h, vd = keep - h;
        const double up = at(vu);
        const double down = at(vd);
        return (up - down) / (double(vu) - double(vd));
    };
    const double d1 = central(step), d2 = central(0.5f * step);
    Atom_Arrays.xl(iat, slot) = keep;
    // For x^3 at 1 the central quotient is 3 + h^2: steps 0.2 and 0.1 give 3.04 and 3.01, and
    // (12.04 - 3.04) / 3 = 3.
    return (4.0 * d2 - d1) / 3.0;
}
}  // namespace sf_test
