#include "engine/rigid_bodies/rigid_groups.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/rigid_bodies/group_lanes.h"
#include "engine/rigid_bodies/rigid_group_options.h"
#include "engine/rigid_bodies/rigid_listing.h"
#include "engine/rigid_bodies/rigid_molecules.h"
#include "engine/storage/data_model.h"
#include "engine/storage/phase_table.h"
#include "engine/structure/object_form_factors.h"
#include "engine/structure/sash_form_factor.h"
#include "engine/structure/structure_common.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/vector_lanes.h"

namespace engine {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr double Two_Pi = 2.0 * Pi;
constexpr double Two_Pi_Sq = 2.0 * Pi * Pi;

struct Element {
    const char* symbol;
    float mass;
};
constexpr Element Masses[] = {
    {"H", 1.0f},     {"D", 2.0f},     {"LI", 6.94f},   {"BE", 9.01f},   {"B", 10.81f},
    {"C", 12.01f},   {"N", 14.01f},   {"O", 16.0f},    {"F", 19.0f},    {"NA", 22.99f},
    {"MG", 24.31f},  {"AL", 26.98f},  {"SI", 28.09f},  {"P", 30.97f},   {"S", 32.06f},
    {"CL", 35.45f},  {"K", 39.1f},    {"CA", 40.08f},  {"SC", 44.96f},  {"TI", 47.9f},
    {"V", 50.94f},   {"CR", 52.0f},   {"MN", 54.94f},  {"FE", 55.85f},  {"CO", 58.93f},
    {"NI", 58.71f},  {"CU", 63.55f},  {"ZN", 65.38f},  {"GA", 69.74f},  {"GE", 72.59f},
    {"AS", 74.92f},  {"SE", 78.96f},  {"BR", 79.9f},   {"RB", 85.47f},  {"SR", 87.62f},
    {"Y", 88.91f},   {"ZR", 91.22f},  {"NB", 92.91f},  {"MO", 95.94f},  {"TC", 98.91f},
    {"RU", 101.07f}, {"RH", 102.91f}, {"PD", 106.4f},  {"AG", 107.87f}, {"CD", 112.41f},
    {"IN", 114.82f}, {"SN", 118.69f}, {"SB", 121.75f}, {"TE", 127.6f},  {"I", 126.9f},
    {"CS", 132.91f}, {"BA", 137.33f}, {"LA", 138.91f}, {"HF", 178.49f}, {"TA", 180.95f},
    {"W", 183.85f},  {"RE", 186.21f}, {"OS", 190.2f},  {"IR", 192.22f}, {"PT", 195.09f},
    {"AU", 196.97f}, {"HG", 200.59f}, {"TL", 204.37f}, {"PB", 207.2f},  {"BI", 208.98f},
    {"PO", 209.0f},  {"AT", 210.0f},  {"FR", 223.0f},  {"RA", 226.03f}, {"AC", 227.0f},
    {"CE", 140.12f}, {"PR", 140.91f}, {"ND", 144.24f}, {"PM", 145.0f},  {"SM", 150.4f},
    {"EU", 151.96f}, {"GD", 157.25f}, {"TB", 158.93f}, {"DY", 162.5f},  {"HO", 164.93f},
    {"ER", 167.26f}, {"TM", 168.93f}, {"YB", 173.04f}, {"LU", 174.97f}, {"TH", 232.04f},
    {"PA", 231.04f}, {"U", 238.03f},  {"NP", 237.05f}, {"PU", 244.0f},  {"AM", 243.0f},
    {"CM", 247.0f},  {"BK", 247.0f},  {"CF", 251.0f},  {"ES", 254.0f},  {"FM", 257.0f},
    {"MD", 258.0f},  {"NO", 259.0f},  {"LR", 260.0f}};

constexpr int TLS_Lanes = 24;
// Two doubles side by side (one SSE register): the operator sums of the derivatives go in pairs.
typedef double Double2 __attribute__((vector_size(16)));
// h' (3) and six quadratic terms, and one pad.
constexpr int Row_Pairs = 5;
static_assert(TLS_Lanes % 8 == 0 && TLS_Lanes >= TLS_Block_Size);

// What the set-up keeps of a TLS atom: U (11, 22, 33, 12, 13, 23) and its changes by the 21
// TLS parameters and by the atom's Cartesian offset, in the same six terms.
struct Atom_TLS_Terms {
    double U[6] = {};
    // dU by the 21 parameters, term u of U by parameter p in dU[u][p] (single precision, the
    // rows padded to whole lanes), so that the parameters' derivatives of a reflection are six
    // lane products.
    alignas(32) float dU[6][TLS_Lanes] = {};
    double dUr[3][6] = {};
};

struct Group_State {
    std::array<Rigid_Group, Max_Rigid_Groups + 1> groups;
    int count = 0;
    std::array<int, NPHT + 2> before{};
    std::array<int, NPHT + 2> ready{};
    int ready_cycle = -1, ready_calculation = -1;
    // The phase's .ort file of atom and displacement lines is written (once a run).
    std::array<bool, NPHT + 2> ort_written{};
    std::vector<int> atom_group = std::vector<int>(NATS + 1, 0);
    // Cartesian offset of a group atom from its group origin (a free atom: its Cartesian
    // position), and its local vector before the group's rotation.
    std::vector<std::array<double, 3>> cart = std::vector<std::array<double, 3>>(NATS + 1);
    std::vector<std::array<double, 3>> local = std::vector<std::array<double, 3>>(NATS + 1);
    // The atom's share of its group's mass when the group's centre is its mass centre, else 0.
    std::vector<double> mass_share = std::vector<double>(NATS + 1, 0.0);
    // The local vector's derivatives by the atom's three internal coordinates (column k by c_k).
    std::vector<std::array<std::array<double, 3>, 3>> local_d =
        std::vector<std::array<std::array<double, 3>, 3>>(NATS + 1);
    // The offset's derivatives by the internal coordinates, Rot times local_d (column k by c_k):
    // a coordinate's derivative is the Cartesian gradient times its column, formed at the set-up.
    std::vector<std::array<std::array<double, 3>, 3>> offset_d =
        std::vector<std::array<std::array<double, 3>, 3>>(NATS + 1);
    std::vector<Atom_TLS_Terms> tls_terms = std::vector<Atom_TLS_Terms>(NATS + 1);
};
Group_State state;
// The run's check built every group from the job's own values: a set-up that fails after it
// stands on values the refinement made.
bool job_values_built = false;

// Per-call work of one atom: the operator sums of cos and sin (times the temperature factor)
// and their derivatives by the fractional position, the betas and the TLS parameters.
struct Atom_Sums {
    double C = 0, S = 0;
    double dC_dx[3] = {}, dS_dx[3] = {};
    // Sums of C and S times the quadratic terms of the exponent (of h' for a free atom, of m
    // for a TLS atom): the betas' derivatives, and those of U, which the TLS parameters and the
    // atom's offset change.
    double Cq[6] = {}, Sq[6] = {};
    double e = 0, q = 0, e_occ = 0, q_occ = 0;  // f Occ Tiso, f'' Occ Tiso, and per unit Occ
    int tls_group = 0;  // the group whose tensors displace the atom (TLS_Group), 0 for none
    double kC = 0, kS = 0, kE = 0, kQ = 0;  // the result's change by C, S, e and q
    int object = -1;  // an object atom: its entry in object_work; C and S are those of fr
};
std::vector<Atom_Sums> work;

// What an object atom adds to an atom's sums: those of its form factor's imaginary part fi
// (C and S of the atom's record hold those of fr, as f'' is 0 for an object), and the sums of
// the changes of fr and fi by its form-factor parameters (slot p: dfr C, dfr S, dfi C, dfi S).
struct Object_Sums {
    double Ci = 0, Si = 0;
    double dCi_dx[3] = {}, dSi_dx[3] = {};
    double Cqi[6] = {}, Sqi[6] = {};
    double kCi = 0, kSi = 0;  // the result's change by Ci and Si
    std::array<std::array<double, 4>, NAT_P + 1> dff{};
};
std::vector<Object_Sums> object_work;
std::vector<std::array<double, 3>> w_offset;

// The TLS group whose tensors give the atoms of group gn their displacements: gn itself, or the
// main group of a satellite hung on a TLS group; 0 for none.
int TLS_Group(int gn) {
    if (gn <= 0) return 0;
    const Rigid_Group& g = state.groups[gn];
    if (g.Is_TLS) return gn;
    if (std::abs(g.Option) == 2 && g.Ref_Group > 0 && state.groups[g.Ref_Group].Is_TLS)
        return g.Ref_Group;
    return 0;
}

// The Cartesian offset of a group atom from the origin of its group, or, for a satellite atom,
// from the origin of its main group (its offset from reference atom 1 plus that atom's).
void Main_Offset(int iat, double o[3]) {
    const int gn = state.atom_group[iat];
    const Rigid_Group& g = state.groups[gn];
    const bool satellite = gn > 0 && std::abs(g.Option) == 2 && g.Ref_Atom1 > 0;
    for (int k = 0; k < 3; ++k)
        o[k] = state.cart[iat][k] + (satellite ? state.cart[g.Ref_Atom1][k] : 0.0);
}

int Nint(double v) {
    return static_cast<int>(std::lround(v));
}

void Mat_Mul(const double a[3][3], const double b[3][3], double c[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

void Rz(double a, double m[3][3], bool derivative) {
    const double c = std::cos(a), s = std::sin(a);
    const double d[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    const double e[3][3] = {{-s, -c, 0}, {c, -s, 0}, {0, 0, 0}};
    std::copy(&(derivative ? e : d)[0][0], &(derivative ? e : d)[0][0] + 9, &m[0][0]);
}

void Ry(double a, double m[3][3], bool derivative) {
    const double c = std::cos(a), s = std::sin(a);
    const double d[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    const double e[3][3] = {{-s, 0, c}, {0, 0, 0}, {-c, 0, -s}};
    std::copy(&(derivative ? e : d)[0][0], &(derivative ? e : d)[0][0] + 9, &m[0][0]);
}

// Rot = Rz(Phi) Ry(Theta) Rz(Chi) and its derivatives by the three angles.
void Group_Matrices(Rigid_Group& g) {
    double zp[3][3], yt[3][3], zc[3][3], dzp[3][3], dyt[3][3], dzc[3][3], t[3][3];
    Rz(g.Phi, zp, false);
    Ry(g.Theta, yt, false);
    Rz(g.Chi, zc, false);
    Rz(g.Phi, dzp, true);
    Ry(g.Theta, dyt, true);
    Rz(g.Chi, dzc, true);
    Mat_Mul(zp, yt, t);
    Mat_Mul(t, zc, g.Rot);
    Mat_Mul(t, dzc, g.dRot_dChi);
    Mat_Mul(dzp, yt, t);
    Mat_Mul(t, zc, g.dRot_dPhi);
    Mat_Mul(zp, dyt, t);
    Mat_Mul(t, zc, g.dRot_dTheta);
}

// The local vector of internal coordinates (c1, c2, c3) of a KIND, and its derivatives by them
// (column k the derivative by c_k).
void Local_Vector(int kind, const double c[3], double l[3], double dl[3][3]) {
    if (kind == 1) {
        for (int i = 0; i < 3; ++i) {
            l[i] = c[i];
            for (int k = 0; k < 3; ++k) dl[i][k] = i == k ? 1.0 : 0.0;
        }
        return;
    }
    if (kind == 2) {
        const double cp = std::cos(c[1]), sp = std::sin(c[1]);
        l[0] = c[0] * cp, l[1] = c[0] * sp, l[2] = c[2];
        const double d[3][3] = {{cp, -c[0] * sp, 0}, {sp, c[0] * cp, 0}, {0, 0, 1}};
        std::copy(&d[0][0], &d[0][0] + 9, &dl[0][0]);
        return;
    }
    // Spherical (r, theta, phi); kind 3 holds its angles as kind 0 does.
    const double r = c[0], st = std::sin(c[1]), ct = std::cos(c[1]), sp = std::sin(c[2]),
                 cp = std::cos(c[2]);
    l[0] = r * st * cp, l[1] = r * st * sp, l[2] = r * ct;
    const double d[3][3] = {{st * cp, r * ct * cp, -r * st * sp},
                            {st * sp, r * ct * sp, r * st * cp},
                            {ct, -r * st, 0}};
    std::copy(&d[0][0], &d[0][0] + 9, &dl[0][0]);
}

double Param(int iat, int slot) {
    return Atom_Arrays.xl(iat, slot);
}

std::string Label_Of(int iat) {
    return std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(iat)));
}

// A refusal of the set-up on atom iat (0: none to name): its message, the atom's line, the stop.
void Stop_Group(std::string_view message, std::string_view stop_text, int iat) {
    if (!message.empty()) Write_Message(message);
    Write_Atom_Record_Place(iat);
    Show_Stop_Warning(stop_text, 1);
}

// The first atom of a phase of too many atoms that the set-up cannot take, 0 when there is none.
int Atom_Beyond_Maximum(int Nat, int offset) {
    const int a = offset + Max_Rigid_Phase_Atoms + 1;
    return Nat > Max_Rigid_Phase_Atoms && offset >= 0 && a <= NATS ? a : 0;
}

// U of a TLS group from a vector of its 21 parameters, in Cartesian 3 x 3 form.
void TLS_Matrix(const double t[6], const double l[6], const double s[9], const double r[3],
                double U[3][3]) {
    const double T[3][3] = {{t[0], t[3], t[4]}, {t[3], t[1], t[5]}, {t[4], t[5], t[2]}};
    const double L[3][3] = {{l[0], l[3], l[4]}, {l[3], l[1], l[5]}, {l[4], l[5], l[2]}};
    const double S[3][3] = {{s[0], s[3], s[4]}, {s[6], s[1], s[5]}, {s[7], s[8], s[2]}};
    const double A[3][3] = {{0, r[2], -r[1]}, {-r[2], 0, r[0]}, {r[1], -r[0], 0}};
    double AL[3][3], AS[3][3];
    Mat_Mul(A, L, AL);
    Mat_Mul(A, S, AS);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double ala = 0;
            for (int k = 0; k < 3; ++k) ala += AL[i][k] * A[j][k];
            U[i][j] = T[i][j] + ala + AS[i][j] + AS[j][i];
        }
}

// The matrices dU/dp of the 21 parameters at offset r (U is linear in them); S22 follows from
// S11 and S33, so its own entry is zero and those of S11 and S33 carry its change.
void TLS_Unit_Matrices(const double r[3], double dU[TLS_Block_Size][3][3]) {
    for (int p = 0; p < TLS_Block_Size; ++p) {
        double t[6] = {}, l[6] = {}, s[9] = {};
        if (p < 6)
            t[p] = 1;
        else if (p < 12)
            l[p - 6] = 1;
        else if (p != 13) {
            s[p - 12] = 1;
            if (p == 12 || p == 14) s[1] = -1;
        }
        TLS_Matrix(t, l, s, r, dU[p]);
    }
}

// dU/dr_k of the group's tensors at offset r (U is quadratic in r through A).
void TLS_Offset_Matrices(const Rigid_Group& g, const double r[3], double dUr[3][3][3]) {
    const double* t = g.T;
    for (int k = 0; k < 3; ++k) {
        // U(r + e) - U(r - e) over 2 is exact for a quadratic in r: take e = 1 along k.
        double rp[3] = {r[0], r[1], r[2]}, rm[3] = {r[0], r[1], r[2]};
        rp[k] += 1.0;
        rm[k] -= 1.0;
        double Up[3][3], Um[3][3];
        TLS_Matrix(t, g.L, g.S, rp, Up);
        TLS_Matrix(t, g.L, g.S, rm, Um);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) dUr[k][i][j] = 0.5 * (Up[i][j] - Um[i][j]);
    }
}

// r of a TLS atom: its offset from the group's centre.
void TLS_Offset(const Rigid_Group& g, int iat, double r[3]) {
    double o[3];
    Main_Offset(iat, o);
    for (int k = 0; k < 3; ++k) r[k] = o[k] - g.Mass_Centre[k];
}

float Phase_Angle(double A, double B) {
    const double w = A * A + B * B;
    double x = w >= 1.0e-5 ? B / std::sqrt(w) : 0.0;
    x = std::clamp(x, -1.0, 1.0);
    double a = w >= 1.0e-6 ? std::asin(x) : 0.0;
    if (A < 0) a = Pi - a;
    if (a < 0) a += Two_Pi;
    return static_cast<float>(a);
}

// The phase's .ort file (job code, phase number, ".ort"): for each free atom and each TLS atom an
// ATOM line (type, number in the phase, x, y, z) and a BETA line (the betas of a free atom;
// 2 pi^2 M U M' of a TLS atom, the fractional form of its Cartesian U). Written once a run for
// each phase, at its first structure factor, and closed; without a job code nothing is written.
void Write_Ort_File(int iph, int Nat, int offset) {
    state.ort_written[iph] = true;
    const std::string code(quarnel::Trimmed(Run_File_Names(0)));
    if (code.empty()) return;
    namespace rt = quarnel::runtime;
    const int unit = rt::First_Free_Unit();
    if (unit < 0) return;
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    const std::string file = code + std::to_string(iph) + ".ort";
    if (rt::Open_Unit(unit, file, how) != 0) {
        Write_Message(" => The file " + file + " could not be written");
        return;
    }
    double M[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) M[i][j] = Phase_Flags.Phase_Orth_Cr(iph, i + 1, j + 1);
    for (int j = 1; j <= Nat; ++j) {
        const int a = offset + j;
        const int gn = state.atom_group[a];
        if (gn != 0 && TLS_Group(gn) == 0) continue;
        const std::string type = std::string(Atom_Arrays.Atom_Type(a)).substr(0, 2);
        float beta[6];
        if (gn == 0) {
            for (int u = 0; u < 6; ++u) beta[u] = static_cast<float>(Param(a, atom_slot::B11 + u));
        } else {
            const double* u6 = state.tls_terms[a].U;
            const double U[3][3] = {
                {u6[0], u6[3], u6[4]}, {u6[3], u6[1], u6[5]}, {u6[4], u6[5], u6[2]}};
            double X[3][3];
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k) {
                    X[i][k] = 0;
                    for (int m = 0; m < 3; ++m)
                        for (int n = 0; n < 3; ++n) X[i][k] += M[i][m] * U[m][n] * M[k][n];
                }
            const double x6[6] = {X[0][0], X[1][1], X[2][2], X[0][1], X[0][2], X[1][2]};
            for (int u = 0; u < 6; ++u) beta[u] = static_cast<float>(Two_Pi_Sq * x6[u]);
        }
        // What rounds to zero in the field is written as zero, not as -0.00000.
        for (float& b : beta)
            if (std::fabs(b) < 5e-6f) b = 0.0f;
        Write_Listing(unit, "(a,a2,i2,3f8.5)", "ATOM      ", type, j,
                      static_cast<float>(Param(a, atom_slot::X)),
                      static_cast<float>(Param(a, atom_slot::Y)),
                      static_cast<float>(Param(a, atom_slot::Z)));
        Write_Listing(unit, "(a,a2,i2,1x,6f8.5)", "BETA      ", type, j, beta[0], beta[1], beta[2],
                      beta[3], beta[4], beta[5]);
    }
    rt::Close_Unit(unit);
}

}  // namespace

bool Split_Group_Label(std::string_view label, std::string& prefix, int& seq) {
    std::string_view t = quarnel::Trimmed(label);
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    const std::size_t first = t.find_first_of("0123456789");
    if (first == std::string_view::npos) {
        prefix = std::string(t.substr(0, 2));
        seq = 0;
        return true;
    }
    if (first == 0 || first > 2) return false;
    int value = 0;
    for (std::size_t k = first; k < t.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(t[k])) || value > 99999) return false;
        value = 10 * value + (t[k] - '0');
    }
    prefix = std::string(t.substr(0, first));
    seq = value;
    return true;
}

float Element_Mass(std::string_view species) {
    std::string key;
    for (char c : quarnel::Trimmed(species)) {
        if (!std::isalpha(static_cast<unsigned char>(c)) || key.size() == 2) break;
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (const Element& e : Masses)
        if (key == e.symbol) return e.mass;
    return 0.0f;
}

void Reset_Rigid_Groups() {
    job_values_built = false;
    state.count = 0;
    state.before.fill(0);
    state.ready.fill(0);
    state.ready_cycle = state.ready_calculation = -1;
    state.ort_written.fill(false);
    std::fill(state.atom_group.begin(), state.atom_group.end(), 0);
    Reset_Rigid_Listing();
}

bool Rigid_Groups_Due(int iph) {
    if (Run_Controls.Current_Cycle != state.ready_cycle ||
        Run_Controls.Model_Calculation != state.ready_calculation) {
        state.ready.fill(0);
        state.ready_cycle = Run_Controls.Current_Cycle;
        state.ready_calculation = Run_Controls.Model_Calculation;
    }
    return iph < 0 || iph >= static_cast<int>(state.ready.size()) || state.ready[iph] != 1;
}

const Rigid_Group& Group_Of_Number(int g) {
    return state.groups[std::clamp(g, 0, Max_Rigid_Groups)];
}
int Rigid_Group_Count() {
    return state.count;
}
int Atom_Rigid_Group(int iat) {
    return iat >= 1 && iat <= NATS ? state.atom_group[iat] : 0;
}

std::array<double, 6> TLS_Displacement(const Rigid_Group& g, const double r[3]) {
    double U[3][3];
    TLS_Matrix(g.T, g.L, g.S, r, U);
    return {U[0][0], U[1][1], U[2][2], U[0][1], U[0][2], U[1][2]};
}

namespace {

// The group prefix and sequence number of atom a's label; a label that has none stops the run.
std::string Group_Label_Of(int a, std::string& prefix, int& seq) {
    const std::string label = Label_Of(a);
    if (!Split_Group_Label(label, prefix, seq))
        Stop_Group(" => Atom label " + label +
                       ": a label is a prefix of one or two characters and a number",
                   "  Atoms in a group must have the same label", a);
    return label;
}

// The next group of the set-up, opened by atom a (sequence number 1): its option and IPG from P6
// (a search takes |P6|; 0 is option 1).
Rigid_Group& Open_Group(int a, const std::string& prefix, int iph, int& gn) {
    if (state.count + 1 > Max_Rigid_Groups)
        Stop_Group("", "  Number of groups greater than maximum:  90", a);
    gn = ++state.count;
    Rigid_Group& g = state.groups[gn];
    g = Rigid_Group{};
    g.Prefix = prefix;
    g.Phase = iph;
    g.First_Atom = a;
    float& p6 = Atom_Arrays.xl(a, rigid_slot::P6);
    if (std::abs(Run_Controls.Cry) >= 2) p6 = std::abs(p6);
    int opt = Nint(p6);
    g.IPG = std::abs(Nint((p6 - opt) * 100.0));
    if (opt == 0) {
        opt = 1;
        p6 = 1.0f;
    }
    g.Option = opt;
    return g;
}

// The open group that atom a continues; an atom before any group of its phase, or of another
// prefix than the open group's, stops the run.
Rigid_Group& Continued_Group(int a, const std::string& label, const std::string& prefix,
                             int first_group) {
    if (state.count == first_group)
        Stop_Group(" => Atom " + label + " continues a group that its phase has not opened",
                   "  Atoms in a group must have the same label", a);
    Rigid_Group& g = state.groups[state.count];
    if (prefix != g.Prefix)
        Stop_Group(" =>PB : Atoms in a group must have the same label i.e, \"" + g.Prefix + "\"",
                   "  Atoms in a group must have the same label", a);
    return g;
}

// Marks the phase's satellites whose reference atom 2 is an atom of the satellite itself or of a
// later group: the set-up reads that atom's position before it places it. Their number.
int Mark_Later_References(int first_group) {
    int later = 0;
    for (int gn = first_group + 1; gn <= state.count; ++gn) {
        Rigid_Group& g = state.groups[gn];
        g.Ref2_Later =
            std::abs(g.Option) == 2 && g.Ref_Atom2 > 0 && state.atom_group[g.Ref_Atom2] >= gn;
        later += g.Ref2_Later ? 1 : 0;
    }
    return later;
}

// After a first placement `place` of the phase's groups: when satellites take their direction
// from atoms placed after them, placed again until every direction follows the placed atoms
// (one more placement for each such satellite is enough for any chain of them). Satellites that
// place one another through their reference atoms stop the run. What the first placement
// changes for good (a group given by positions becomes a standard one) keeps its option for
// this cycle's listing.
void Settle_Later_References(int first_group, const std::function<void()>& place) {
    const int later = Mark_Later_References(first_group);
    if (later == 0) return;
    // 0 not seen, 1 on the path, 2 done: a satellite on the path again closes a circle.
    std::vector<int> mark(state.count + 1, 0);
    const std::function<bool(int)> circular = [&](int gn) {
        if (gn <= first_group || gn > state.count || std::abs(state.groups[gn].Option) != 2)
            return false;
        if (mark[gn] != 0) return mark[gn] == 1;
        mark[gn] = 1;
        const Rigid_Group& g = state.groups[gn];
        const int refs[2] = {g.Ref_Atom1, g.Ref_Atom2};
        for (int r : refs)
            if (r > 0 && circular(state.atom_group[r])) return true;
        mark[gn] = 2;
        return false;
    };
    for (int gn = first_group + 1; gn <= state.count; ++gn)
        if (circular(gn)) {
            char text[96];
            std::snprintf(text, sizeof text,
                          " => The satellite group No%2d and the groups of its reference atoms "
                          "place each other",
                          gn);
            Stop_Group(text, " Satellite groups that place each other",
                       state.groups[gn].First_Atom);
        }
    std::vector<int> options(state.count + 1, 0);
    for (int gn = first_group + 1; gn <= state.count; ++gn) options[gn] = state.groups[gn].Option;
    for (int pass = 0; pass < later; ++pass) {
        place();
        for (int gn = first_group + 1; gn <= state.count; ++gn)
            if (std::abs(options[gn]) == 3) state.groups[gn].Option = options[gn];
        Mark_Later_References(first_group);
    }
}

// The set-up of phase iph's groups, once: recognised, placed, mass centres and TLS terms.
void Place_Phase_Groups(int ipat, int iph, int Nat, int offset) {
    const int first_group = iph == 1 ? 0 : state.before[iph];
    state.count = first_group;
    int tls_slot = First_TLS_Slot;
    double F[3][3], M[3][3], position_frame[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            F[i][j] = Phase_Flags.Phase_Cr_Orth(iph, i + 1, j + 1);
            M[i][j] = Phase_Flags.Phase_Orth_Cr(iph, i + 1, j + 1);
        }
    auto& values = Phase_Pattern_Params.Phase_Param_Values;
    // A molecule is placed once its last atom is registered: a satellite hung on one of its atoms
    // (its main group comes first) then starts from where that atom stands in this cycle, and a
    // satellite that takes its direction from a later molecule follows it when the phase is
    // placed again. What cannot be placed stays where it was, for Apply_Molecules to stop on.
    int open_molecule = 0, molecule_atoms = 0;
    const auto close_molecule = [&] {
        if (open_molecule != 0) Place_Molecule_Group(open_molecule, molecule_atoms);
        open_molecule = molecule_atoms = 0;
    };
    for (int i = 1; i <= Nat; ++i) {
        const int a = offset + i;
        std::string prefix;
        int seq = 0;
        const std::string label = Group_Label_Of(a, prefix, seq);
        state.atom_group[a] = 0;
        if (seq <= 1) close_molecule();
        if (seq == 0) {
            for (int k = 0; k < 3; ++k)
                state.cart[a][k] = F[k][0] * Param(a, atom_slot::X) +
                                   F[k][1] * Param(a, atom_slot::Y) +
                                   F[k][2] * Param(a, atom_slot::Z);
            continue;
        }
        if (seq == 1) {
            int gn = 0;
            Rigid_Group& g = Open_Group(a, prefix, iph, gn);
            const int opt = g.Option;
            if (std::abs(opt) > 5) {
                char text[48];
                std::snprintf(text, sizeof text, " => Group No%2d unknown option", gn);
                Stop_Group(text, " abs(P6) must be equal to: 1, 2, 3, 4 OR 5", a);
            }
            if (std::abs(opt) == 2)
                Setup_Satellite_Reference(g, gn, a, Nat, offset, first_group, F);
            if (std::abs(opt) == 3) Setup_Position_Frame(a, F, position_frame);
            g.Theta = Param(a, rigid_slot::Theta);
            g.Phi = Param(a, rigid_slot::Phi);
            g.Chi = Param(a, rigid_slot::Chi);
            if (std::abs(opt) == 5) {
                if (tls_slot + TLS_Block_Size - 1 > MPAR) {
                    Write_Message("==> Dimension of MPAR = " + std::to_string(MPAR) +
                                  " too low ! Dimension required : " +
                                  std::to_string(tls_slot + TLS_Block_Size - 1));
                    Stop_Group("", "Dimension out of range with TLS option", a);
                }
                g.Is_TLS = true;
                g.TLS_Slot = tls_slot;
                auto v = [&](int k) -> float& { return values(iph, tls_slot + k, ipat); };
                v(13) = -(v(12) + v(14));
                for (int k = 0; k < 6; ++k) g.T[k] = v(k), g.L[k] = v(6 + k);
                for (int k = 0; k < 9; ++k) g.S[k] = v(12 + k);
                tls_slot += TLS_Block_Size;
            }
            Group_Matrices(g);
            for (int k = 0; k < 3; ++k) g.Origin[k] = Param(a, rigid_slot::X0 + k);
        }
        Rigid_Group& g = Continued_Group(a, label, prefix, first_group);
        state.atom_group[a] = state.count;
        if (std::abs(g.Option) == 4) {
            // Placed by the molecule's Z-matrix once all its atoms are registered.
            state.local[a] = state.cart[a] = {0, 0, 0};
            state.local_d[a] = {};
            state.offset_d[a] = {};
            open_molecule = state.count;
            ++molecule_atoms;
            continue;
        }
        if (std::abs(g.Option) == 3) Position_Internal_Coordinates(a, g.Origin, F, position_frame);
        const double c[3] = {Param(a, rigid_slot::Coord1), Param(a, rigid_slot::Coord2),
                             Param(a, rigid_slot::Coord3)};
        double l[3], dl[3][3];
        Local_Vector(Atom_Arrays.Mag(a), c, l, dl);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) state.local_d[a][i][k] = dl[i][k];
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                state.offset_d[a][i][k] =
                    g.Rot[i][0] * dl[0][k] + g.Rot[i][1] * dl[1][k] + g.Rot[i][2] * dl[2][k];
        for (int k = 0; k < 3; ++k) {
            state.local[a][k] = l[k];
            state.cart[a][k] = g.Rot[k][0] * l[0] + g.Rot[k][1] * l[1] + g.Rot[k][2] * l[2];
        }
        for (int k = 0; k < 3; ++k) {
            const auto& w = state.cart[a];
            Atom_Arrays.xl(a, atom_slot::X + k) =
                static_cast<float>(g.Origin[k] + M[k][0] * w[0] + M[k][1] * w[1] + M[k][2] * w[2]);
        }
        // A satellite's atoms count in its main group's mass centre, where they stand.
        Rigid_Group& mg = std::abs(g.Option) == 2 ? state.groups[g.Ref_Group] : g;
        if (mg.IPG == 1 && std::abs(mg.Option) != 2) {
            const std::string type(quarnel::Trimmed(Atom_Arrays.Atom_Type(a)));
            const double m = Element_Mass(type);
            if (m <= 0) {
                Stop_Group(" => Undefined atom : " + type + " in centre of mass calculations",
                           " Problem with IPG=1 option", a);
            }
            double o[3];
            Main_Offset(a, o);
            for (int k = 0; k < 3; ++k)
                mg.Mass_Centre[k] = (mg.Mass_Centre[k] * mg.Mass + o[k] * m) / (mg.Mass + m);
            mg.Mass += m;
        }
    }
    close_molecule();
    for (int i = 1; i <= Nat; ++i) {
        const int a = offset + i;
        const int gn = state.atom_group[a];
        state.mass_share[a] = 0.0;
        if (gn == 0) continue;
        const int mg = std::abs(state.groups[gn].Option) == 2 ? state.groups[gn].Ref_Group : gn;
        if (state.groups[mg].IPG != 1 || state.groups[mg].Mass <= 0 ||
            std::abs(state.groups[mg].Option) == 2)
            continue;
        const std::string type(quarnel::Trimmed(Atom_Arrays.Atom_Type(a)));
        state.mass_share[a] = Element_Mass(type) / state.groups[mg].Mass;
    }
    for (int i = 1; i <= Nat; ++i) {
        const int a = offset + i;
        const int gn = state.atom_group[a];
        if (TLS_Group(gn) == 0) continue;
        const Rigid_Group& g = state.groups[TLS_Group(gn)];
        Atom_TLS_Terms& t = state.tls_terms[a];
        double r[3], U[3][3], dU[TLS_Block_Size][3][3], dUr[3][3][3];
        TLS_Offset(g, a, r);
        TLS_Matrix(g.T, g.L, g.S, r, U);
        TLS_Unit_Matrices(r, dU);
        TLS_Offset_Matrices(g, r, dUr);
        const auto six = [](const double m[3][3], double* v) {
            v[0] = m[0][0], v[1] = m[1][1], v[2] = m[2][2], v[3] = m[0][1], v[4] = m[0][2],
            v[5] = m[1][2];
        };
        six(U, t.U);
        for (int p = 0; p < TLS_Block_Size; ++p) {
            double d6[6];
            six(dU[p], d6);
            for (int u = 0; u < 6; ++u) t.dU[u][p] = static_cast<float>(d6[u]);
        }
        for (int k = 0; k < 3; ++k) six(dUr[k], t.dUr[k]);
    }
}

// Two atoms of one group at one place (a member given the origin atom's internal coordinates, a
// bond of length zero) make a structure no data can refine: the run stops, naming the phase and
// both atoms. The distance of "zero" is the one the satellites' listing calls so.
void Refuse_Coincident_Members(int iph, int Nat, int offset, int first_group) {
    constexpr double Zero_Distance = 1.0e-6;
    for (int i = 1; i <= Nat; ++i) {
        const int a = offset + i, gn = state.atom_group[a];
        if (gn <= first_group) continue;
        for (int j = i + 1; j <= Nat; ++j) {
            const int b = offset + j;
            if (state.atom_group[b] != gn) continue;
            double d2 = 0.0;
            for (int k = 0; k < 3; ++k) {
                const double d = state.cart[a][k] - state.cart[b][k];
                d2 += d * d;
            }
            if (d2 >= Zero_Distance * Zero_Distance) continue;
            const std::string name(quarnel::Trimmed(Phase_Flags.Phase_Name(iph)));
            const std::string phase =
                "phase " + std::to_string(iph) + (name.empty() ? "" : " (" + name + ")");
            const std::string atoms = Label_Of(a) + " and " + Label_Of(b);
            Stop_Group(" => The atoms " + atoms + " of rigid group " +
                           std::string(quarnel::Trimmed(state.groups[gn].Prefix)) + " (Nr " +
                           std::to_string(gn) + ") of " + phase + " stand at the same place",
                       " Atoms of a rigid group at the same place (a bond of length zero): " +
                           atoms + " of " + phase,
                       b);
        }
    }
}

}  // namespace

void Setup_Rigid_Groups(int ipat, int iph, int Nat, int offset) {
    if (Nat > Max_Rigid_Phase_Atoms || offset < 0 || offset + Nat > NATS)
        Stop_Group("", " Number of atoms greater than the maximum:830",
                   Atom_Beyond_Maximum(Nat, offset));
    Begin_Rigid_Listing();
    state.ready[iph] = 1;
    const auto place = [&] { Place_Phase_Groups(ipat, iph, Nat, offset); };
    place();
    const int first_group = iph == 1 ? 0 : state.before[iph];
    Settle_Later_References(first_group, place);
    if (iph + 1 <= NPHT + 1) state.before[iph + 1] = state.count;
    List_Rigid_Groups(iph, Nat, offset);
    // The molecules' records, their listings (first cycle) and the changes of their atoms by the
    // internal coordinates, after the groups' listing.
    for (int gn = first_group + 1; gn <= state.count; ++gn)
        if (std::abs(state.groups[gn].Option) == 4) {
            Apply_Molecules(iph);
            break;
        }
    Refuse_Coincident_Members(iph, Nat, offset, first_group);
}

std::string Atom_Record_Place(int iat) {
    if (iat < 1 || iat > NATS || Atom_Arrays.Atom_Line(iat) <= 0) return {};
    return Control_File_Name() + ", line " + std::to_string(Atom_Arrays.Atom_Line(iat));
}

void Write_Atom_Record_Place(int iat) {
    const std::string place = Atom_Record_Place(iat);
    if (!place.empty()) Write_Message(" => " + place + ": the record of atom " + Label_Of(iat));
    if (job_values_built)
        Write_Message(
            " => The refinement ended abnormally: its cycles moved the atoms where their "
            "groups cannot be built; no results were written");
}

void Check_Rigid_Group_Setup() {
    const int patterns = std::clamp(Dimensions.Number_of_Patterns, 0, NPATT);
    struct Kept {
        int phase, pattern, offset, Nat;
        std::vector<float> atoms, params;
    };
    std::vector<Kept> kept;
    for (int p = 1; p <= std::min(Phase_Flags.Nph, NPHT); ++p) {
        if (Phase_Flags.Jbt(p) != 4) continue;
        // A phase that no pattern takes has no structure factor, and so no groups.
        int pattern = 0;
        for (int n = 1; n <= patterns && pattern == 0; ++n)
            if (Pattern_Block.Phase_Contribution(p, n) != 0) pattern = n;
        if (pattern == 0) continue;
        const int offset = Atoms_Before_Phase(p);
        Kept k{p, pattern, offset, Phase_Flags.Nat(p), {}, {}};
        for (int i = 1; i <= k.Nat && offset + i <= NATS; ++i)
            for (int s = 1; s <= NAT_P; ++s) k.atoms.push_back(Atom_Arrays.xl(offset + i, s));
        for (int n = 1; n <= patterns; ++n)
            for (int s = 1; s <= MPAR; ++s)
                k.params.push_back(Phase_Pattern_Params.Phase_Param_Values(p, s, n));
        kept.push_back(std::move(k));
    }
    if (kept.empty()) return;
    const std::int32_t dum = Run_Controls.Dum;
    {
        Quiet_Rigid_Listing quiet;
        Reset_Rigid_Groups();
        for (const Kept& k : kept) Setup_Rigid_Groups(k.pattern, k.phase, k.Nat, k.offset);
    }
    for (const Kept& k : kept) {
        std::size_t at = 0;
        for (int i = 1; i <= k.Nat && k.offset + i <= NATS; ++i)
            for (int s = 1; s <= NAT_P; ++s) Atom_Arrays.xl(k.offset + i, s) = k.atoms[at++];
        at = 0;
        for (int n = 1; n <= patterns; ++n)
            for (int s = 1; s <= MPAR; ++s)
                Phase_Pattern_Params.Phase_Param_Values(k.phase, s, n) = k.params[at++];
    }
    Run_Controls.Dum = dum;
    Reset_Rigid_Groups();
    job_values_built = true;
}

void Place_Group_Atom(int iat, const double l[3]) {
    const int gn = Atom_Rigid_Group(iat);
    if (gn == 0) return;
    const Rigid_Group& g = state.groups[gn];
    const int iph = g.Phase;
    for (int k = 0; k < 3; ++k) {
        state.local[iat][k] = l[k];
        state.cart[iat][k] = g.Rot[k][0] * l[0] + g.Rot[k][1] * l[1] + g.Rot[k][2] * l[2];
    }
    state.local_d[iat] = {};
    state.offset_d[iat] = {};
    for (int k = 0; k < 3; ++k) {
        double x = g.Origin[k];
        for (int m = 0; m < 3; ++m)
            x += Phase_Flags.Phase_Orth_Cr(iph, k + 1, m + 1) * state.cart[iat][m];
        Atom_Arrays.xl(iat, atom_slot::X + k) = static_cast<float>(x);
    }
}

namespace {

// What the stages of one reflection's structure factor share: the call's arguments, the phase's
// factors and frame, and the sums the stages build.
struct Reflection_Call {
    int ipat = 0, iref = 0, iph = 0, Nat = 0, offset = 0;
    float s2 = 0;
    bool derivs = false, acentric = false;
    int nops = 0;  // the operators summed
    double n2 = 0, n = 0;
    double M[3][3] = {};
    // P = sum e C, Q = sum q S, R = sum q C, S = sum e S: A = P - Q, B = R + S. An object
    // adds e Ci to R and e Si to Q.
    double P = 0, Q = 0, R = 0, S = 0;
    double A = 0, B = 0;
    bool friedel = false;  // the result is the Friedel average, not A^2 + B^2
};

// What every atom shares: per operator h' = h R, h.t, the quadratic terms of h' (the cross
// terms doubled) and those of the Cartesian m = M' h'.
// The rows of the derivative sums: h' and the quadratic terms of h' (of m for a TLS atom),
// padded to pairs, so that the sums of C and S times them go two at a time.
struct Operator_Terms {
    double hp[3], ht;
    alignas(16) Double2 row[2][Row_Pairs];
};
std::vector<Operator_Terms> terms;
alignas(32) float lane_E[N_EQ], lane_t[N_EQ], lane_C[N_EQ], lane_S[N_EQ];
// The quadratic terms of h' (0) and of m (1), operator by operator in lanes, for the
// exponents of all operators at once; the lanes after the last operator are zero.
alignas(32) float lane_q[2][6][N_EQ];
// h' and h.t by operator, for the phases two operators at a time.
alignas(32) double lane_hp[4][N_EQ];
// The isotropic factors exp(-B s2) of all atoms, in lanes.
std::vector<float> tiso_lanes;

// Per group: the gradient by the origin (fractional), by the angles, by the TLS atoms'
// offsets, the sum of c l' over its atoms, and the gradient by the TLS block.
double d_origin[Max_Rigid_Groups + 1][3], d_angle[Max_Rigid_Groups + 1][3],
    d_offset[Max_Rigid_Groups + 1][3], d_cl[Max_Rigid_Groups + 1][3][3];
alignas(32) float d_tls[Max_Rigid_Groups + 1][TLS_Lanes];
// Per phase atom: what satellites hand to it (fractional), and its Cartesian gradient.
std::vector<std::array<double, 3>> extra, cart_grad;

// The groups are set up at the first call of each cycle for the phase, and the phase's .ort
// file written at the first call after that.
void Set_Up_Groups_Of_Cycle(int ipat, int iph, int Nat, int offset) {
    if (Run_Controls.Current_Cycle != state.ready_cycle ||
        Run_Controls.Model_Calculation != state.ready_calculation) {
        state.ready.fill(0);
        state.ready_cycle = Run_Controls.Current_Cycle;
        state.ready_calculation = Run_Controls.Model_Calculation;
    }
    if (state.ready[iph] != 1) Setup_Rigid_Groups(ipat, iph, Nat, offset);
    if (iph >= 1 && iph <= NPHT && !state.ort_written[iph]) Write_Ort_File(iph, Nat, offset);
}

Reflection_Call Begin_Reflection(int ipat, int iref, int iph, int Nsym, int Nat, int offset,
                                 int Cen, float s2) {
    Reflection_Call c;
    c.ipat = ipat, c.iref = iref, c.iph = iph, c.Nat = Nat, c.offset = offset, c.s2 = s2;
    c.n2 = Phase_Flags.Lattice_Factor_Sq(iph);
    c.n = Phase_Flags.Lattice_Factor(iph) != 0.0f ? Phase_Flags.Lattice_Factor(iph) : 1.0;
    c.derivs = sf::Derivatives_Wanted(iph);
    c.acentric = Cen == 1;
    const auto& ops = Phase_Flags.Phase_SpaceGroup(iph).Operators;
    c.nops = std::clamp(Nsym, 0, std::min(static_cast<int>(ops.size()), N_EQ));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c.M[i][j] = Phase_Flags.Phase_Orth_Cr(iph, i + 1, j + 1);
    if (static_cast<int>(work.size()) < Nat) work.resize(Nat);
    if (static_cast<int>(w_offset.size()) < Nat) w_offset.resize(Nat);
    return c;
}

void Form_Operator_Terms(const Reflection_Call& c, const quarnel::Vec3& h) {
    const auto& ops = Phase_Flags.Phase_SpaceGroup(c.iph).Operators;
    const int nops = c.nops;
    const auto& M = c.M;
    if (static_cast<int>(terms.size()) < nops) terms.resize(nops);
    const int padded = (nops + 7) / 8 * 8;
    for (int L = nops; L < padded; ++L)
        for (int u = 0; u < 6; ++u) lane_q[0][u][L] = lane_q[1][u][L] = 0.0f;
    for (int L = nops; L < padded; ++L)
        for (int k = 0; k < 4; ++k) lane_hp[k][L] = 0.0;
    for (int L = 0; L < nops; ++L) {
        const auto& op = ops(L + 1);
        Operator_Terms& t = terms[L];
        for (int m = 1; m <= 3; ++m)
            t.hp[m - 1] =
                h(1) * op.Rotation(1, m) + h(2) * op.Rotation(2, m) + h(3) * op.Rotation(3, m);
        t.ht = h(1) * op.Translation(1) + h(2) * op.Translation(2) + h(3) * op.Translation(3);
        const double* hp = t.hp;
        double mc[3];
        for (int k = 0; k < 3; ++k) mc[k] = M[0][k] * hp[0] + M[1][k] * hp[1] + M[2][k] * hp[2];
        const double quad[6] = {hp[0] * hp[0],     hp[1] * hp[1],     hp[2] * hp[2],
                                2 * hp[0] * hp[1], 2 * hp[0] * hp[2], 2 * hp[1] * hp[2]};
        const double mq[6] = {mc[0] * mc[0],     mc[1] * mc[1],     mc[2] * mc[2],
                              2 * mc[0] * mc[1], 2 * mc[0] * mc[2], 2 * mc[1] * mc[2]};
        for (int k = 0; k < 3; ++k) lane_hp[k][L] = hp[k];
        lane_hp[3][L] = t.ht;
        for (int u = 0; u < 6; ++u) {
            lane_q[0][u][L] = static_cast<float>(quad[u]);
            lane_q[1][u][L] = static_cast<float>(mq[u]);
        }
        for (int r = 0; r < (c.derivs ? 2 : 0); ++r) {
            const double* q = r == 0 ? quad : mq;
            Double2* row = t.row[r];
            row[0] = Double2{hp[0], hp[1]};
            row[1] = Double2{hp[2], q[0]};
            row[2] = Double2{q[1], q[2]};
            row[3] = Double2{q[3], q[4]};
            row[4] = Double2{q[5], 0.0};
        }
    }
}

void Form_Isotropic_Factors(const Reflection_Call& c) {
    const int Nat = c.Nat;
    const int atom_lanes = (Nat + 7) / 8 * 8;
    if (static_cast<int>(tiso_lanes.size()) < atom_lanes) tiso_lanes.resize(atom_lanes);
    for (int j = 0; j < atom_lanes; ++j)
        tiso_lanes[j] = j < Nat ? c.s2 * Atom_Arrays.xl(c.offset + j + 1, atom_slot::Biso) : 0.0f;
    for (int k = 0; k < Nat; k += 8) {
        using quarnel::lanes::Float8;
        float* p = tiso_lanes.data() + k;
        quarnel::lanes::store_lanes(
            p, quarnel::lanes::exp_minus(quarnel::lanes::load_lanes<Float8>(p)));
    }
}

// The exponents of all operators of atom a side by side (single precision) and their phases
// (reduced to one cycle in double), then their exponentials, sines and cosines, into lane_C
// and lane_S. `coef` are the exponent's coefficients of the quadratic terms (of m for a TLS
// atom); an atom without them has no exponent.
void Form_Atom_Lanes(const Reflection_Call& c, int a, bool tls, bool quadratic,
                     const float coef[6]) {
    const int nops = c.nops;
    const double x[3] = {Param(a, atom_slot::X), Param(a, atom_slot::Y), Param(a, atom_slot::Z)};
    {
        using quarnel::lanes::Float8;
        const auto q = [&](int u, int k) {
            return quarnel::lanes::load_lanes<Float8>(lane_q[tls ? 1 : 0][u] + k);
        };
        for (int k = 0; k < nops; k += 8)
            quarnel::lanes::store_lanes(lane_E + k,
                                        quadratic ? (coef[0] * q(0, k) + coef[1] * q(1, k)) +
                                                        (coef[2] * q(2, k) + coef[3] * q(3, k)) +
                                                        (coef[4] * q(4, k) + coef[5] * q(5, k))
                                                  : Float8{});
    }
    for (int L = 0; L < nops; L += 2) {
        const auto pair = [&](int k) {
            Double2 v;
            std::memcpy(&v, lane_hp[k] + L, sizeof v);
            return v;
        };
        const Double2 cycles = pair(0) * x[0] + pair(1) * x[1] + pair(2) * x[2] + pair(3);
        // Less the nearest whole cycle (adding and removing 1.5 2^52), far below 2^51.
        const Double2 t = cycles - ((cycles + 6755399441055744.0) - 6755399441055744.0);
        lane_t[L] = static_cast<float>(t[0]);
        lane_t[L + 1] = static_cast<float>(t[1]);
    }
    Operator_Lane_Terms(lane_E, lane_t, lane_C, lane_S, nops);
}

// The operator sums of an object atom a of species sp: its form factor changes with h', so the
// sums of fr go into the atom's record and those of fi into its object record.
void Sum_Object_Operators(Reflection_Call& c, int a, int sp, bool free_atom, bool tls,
                          bool quadratic, Atom_Sums& w) {
    const bool derivs = c.derivs, acentric = c.acentric;
    const auto& M = c.M;
    Object_Sums& ob = object_work[w.object];
    ob = Object_Sums{};
    const bool sash = Atom_Arrays.Atom_Type(a).compare(0, 4, "SASH") == 0;
    // Form-factor parameters are a free atom's, refined with its N_t above 1.
    const bool ff_derivs = derivs && free_atom && Atom_Arrays.N_t(a) > 1;
    static Slot_Derivs dGr, dGi;
    double Cr = 0, Sr = 0, sCr[3] = {}, sSr[3] = {}, sCi[3] = {}, sSi[3] = {};
    double qCr[6] = {}, qSr[6] = {};
    for (int L = 0; L < c.nops; ++L) {
        const double* hp = terms[L].hp;
        const quarnel::Vec3 hv{
            {static_cast<float>(hp[0]), static_cast<float>(hp[1]), static_cast<float>(hp[2])}};
        float fr = 0, fi = 0;
        if (sash)
            Calc_SASH_Form_Factor(c.ipat, c.iph, sp, a, c.s2, hv, fr, fi, derivs ? &dGr : nullptr,
                                  derivs ? &dGi : nullptr);
        else
            Set_Object_Form_Factors(c.ipat, c.iph, sp, a, c.s2, hv, fr, fi, derivs ? &dGr : nullptr,
                                    derivs ? &dGi : nullptr);
        const double C = lane_C[L], sine = lane_S[L], Sn = acentric ? sine : 0.0;
        Cr += fr * C, ob.Ci += fi * C;
        Sr += fr * Sn, ob.Si += fi * Sn;
        if (!derivs) continue;
        // dC/dx = -2 pi sum S h', dS/dx = 2 pi sum C h' (none in a centric phase).
        const double Cn = acentric ? C : 0.0;
        for (int k = 0; k < 3; ++k) {
            sCr[k] += fr * sine * hp[k], sCi[k] += fi * sine * hp[k];
            sSr[k] += fr * Cn * hp[k], sSi[k] += fi * Cn * hp[k];
        }
        if (quadratic) {
            double mc[3], qv[6];
            for (int k = 0; k < 3; ++k)
                mc[k] = tls ? M[0][k] * hp[0] + M[1][k] * hp[1] + M[2][k] * hp[2] : hp[k];
            qv[0] = mc[0] * mc[0], qv[1] = mc[1] * mc[1], qv[2] = mc[2] * mc[2];
            qv[3] = 2 * mc[0] * mc[1], qv[4] = 2 * mc[0] * mc[2], qv[5] = 2 * mc[1] * mc[2];
            for (int u = 0; u < 6; ++u) {
                qCr[u] += fr * C * qv[u], qSr[u] += fr * Sn * qv[u];
                ob.Cqi[u] += fi * C * qv[u], ob.Sqi[u] += fi * Sn * qv[u];
            }
        }
        if (!ff_derivs) continue;
        for (int p = Form_Factor_Slot(1); p <= NAT_P; ++p) {
            if (std::abs(fr) > 1.0e-6f) {
                ob.dff[p][0] += dGr[p] * C;
                ob.dff[p][1] += dGr[p] * Sn;
            }
            if (std::abs(fi) > 1.0e-6f) {
                ob.dff[p][2] += dGi[p] * C;
                ob.dff[p][3] += dGi[p] * Sn;
            }
        }
    }
    w.C = Cr;
    w.S = Sr;
    for (int k = 0; k < 3; ++k) {
        w.dC_dx[k] = -Two_Pi * sCr[k], ob.dCi_dx[k] = -Two_Pi * sCi[k];
        w.dS_dx[k] = Two_Pi * sSr[k], ob.dSi_dx[k] = Two_Pi * sSi[k];
    }
    for (int u = 0; u < 6; ++u) w.Cq[u] = qCr[u], w.Sq[u] = qSr[u];
    c.P += w.e * w.C;
    c.S += w.e * w.S;
    c.R += w.e * ob.Ci;
    c.Q += w.e * ob.Si;
}

// The operator sums of an atom of one scattering factor, from the lanes of its operators.
void Sum_Atom_Operators(Reflection_Call& c, bool tls, bool quadratic, Atom_Sums& w) {
    const bool derivs = c.derivs, acentric = c.acentric;
    double sum_C = 0, sum_S = 0;
    // Sums of C and of S times h' and the quadratic terms, two at a time.
    Double2 acc_C[Row_Pairs] = {}, acc_S[Row_Pairs] = {};
    const int r = tls ? 1 : 0;
    for (int L = 0; L < c.nops; ++L) {
        // A centric phase sums only half of its operators: the sine sums of the other half
        // cancel these, so neither they nor their derivatives are formed (but the sine
        // times h' is the cosine's derivative).
        const double C = lane_C[L], sine = lane_S[L];
        sum_C += C;
        sum_S += sine;
        if (!derivs) continue;
        const Double2* row = terms[L].row[r];
        // Unrolled, so that the sums stay in registers.
        if (quadratic) {
#pragma GCC unroll 5
            for (int k = 0; k < Row_Pairs; ++k) {
                acc_C[k] += C * row[k];
                acc_S[k] += sine * row[k];
            }
        } else {
#pragma GCC unroll 2
            for (int k = 0; k < 2; ++k) {
                acc_C[k] += C * row[k];
                acc_S[k] += sine * row[k];
            }
        }
    }
    double sums_C[2 * Row_Pairs], sums_S[2 * Row_Pairs];
    for (int k = 0; k < Row_Pairs; ++k) {
        sums_C[2 * k] = acc_C[k][0], sums_C[2 * k + 1] = acc_C[k][1];
        sums_S[2 * k] = acc_S[k][0], sums_S[2 * k + 1] = acc_S[k][1];
    }
    // The sums were kept in locals: the atom's record may share memory with the terms.
    w.C = sum_C;
    w.S = acentric ? sum_S : 0.0;
    for (int k = 0; k < 3; ++k) {
        w.dC_dx[k] = -Two_Pi * sums_S[k];
        w.dS_dx[k] = acentric ? Two_Pi * sums_C[k] : 0.0;
    }
    if (derivs && quadratic)
        for (int u = 0; u < 6; ++u) {
            w.Cq[u] = sums_C[3 + u];
            w.Sq[u] = acentric ? sums_S[3 + u] : 0.0;
        }
    c.P += w.e * w.C;
    c.Q += w.q * w.S;
    c.R += w.q * w.C;
    c.S += w.e * w.S;
}

// Every atom of the phase: its scattering factor and weights, its displacement exponent, and
// its operator sums added to P, Q, R and S.
void Sum_Atoms(Reflection_Call& c) {
    int objects = 0;
    // The scattering factors of the pattern's species, each formed once for the reflection.
    std::array<bool, N_SPE + 1> known{};
    std::array<float, N_SPE + 1> species_f{}, species_fpp{};
    for (int j = 1; j <= c.Nat; ++j) {
        const int a = c.offset + j;
        Atom_Sums& w = work[j - 1];
        // The sums that the operators add to; the derivative sums of a kind are set whole below.
        w.C = w.S = 0;
        std::fill(w.dC_dx, w.dC_dx + 3, 0.0);
        std::fill(w.dS_dx, w.dS_dx + 3, 0.0);
        const int sp = Atom_Arrays.Atom_Species(a, c.ipat);
        // An object scatters as f = 1, f'' = 0 times its form factor at each operator.
        float f = 1, fpp = 0;
        w.object = -1;
        if (sp < 0) {
            w.object = objects++;
            if (static_cast<int>(object_work.size()) < objects) object_work.resize(objects);
        } else if (sp >= 1 && sp <= N_SPE) {
            if (!known[sp]) {
                sf::Nuclear_Scattering_Factor(c.ipat, c.iph, sp, c.s2, species_f[sp],
                                              species_fpp[sp]);
                known[sp] = true;
            }
            f = species_f[sp], fpp = species_fpp[sp];
        } else {
            sf::Nuclear_Scattering_Factor(c.ipat, c.iph, sp, c.s2, f, fpp);
        }
        const double tiso = tiso_lanes[j - 1];
        const double occ = Param(a, atom_slot::Occ);
        w.e_occ = f * tiso, w.q_occ = fpp * tiso;
        w.e = w.e_occ * occ, w.q = w.q_occ * occ;
        const int gn = state.atom_group[a];
        const Rigid_Group* g = gn > 0 ? &state.groups[gn] : nullptr;
        w.tls_group = TLS_Group(gn);
        const bool tls = w.tls_group != 0;
        // The exponent's coefficients of the quadratic terms: the betas of a free atom, or
        // 2 pi^2 U of a TLS atom (of the terms of m); none for other group atoms.
        float coef[6] = {};
        if (g == nullptr)
            for (int u = 0; u < 6; ++u) coef[u] = static_cast<float>(Param(a, atom_slot::B11 + u));
        else if (tls)
            for (int u = 0; u < 6; ++u)
                coef[u] = static_cast<float>(Two_Pi_Sq * state.tls_terms[a].U[u]);
        const bool quadratic = g == nullptr || tls;
        Form_Atom_Lanes(c, a, tls, quadratic, coef);
        if (w.object >= 0)
            Sum_Object_Operators(c, a, sp, g == nullptr, tls, quadratic, w);
        else
            Sum_Atom_Operators(c, tls, quadratic, w);
    }
}

// A and B with the part stored for the reflection, the result, and the phase angle.
void Form_Result(Reflection_Call& c, float& result) {
    const int ipat = c.ipat, iref = c.iref, iph = c.iph;
    double &P = c.P, &Q = c.Q, &R = c.R, &S = c.S;
    double A = P - Q, B = R + S;
    const int irf = Pattern_Block.Irf(iph, ipat);
    const auto& asfa = Reflection_Arrays.ASFA;
    const bool stored = iref >= 1 && iref <= asfa.extent(1) && ipat >= 1 && ipat <= asfa.extent(2);
    if (irf == 3 || irf == -4) {
        if (stored) {
            // The stored part is F(h) of what this phase does not sum. Its Friedel mate is that
            // of a structure factor without dispersion, F(-h) = F(h)* in an acentric phase, so
            // its imaginary part goes with the sine sum of f; in a centric phase F(-h) = F(h),
            // so with the cosine sum of f''. (In the other sum the average would drop the cross
            // term of the stored part with the atoms' own.)
            const double fa = Reflection_Arrays.ASFA(iref, ipat) / c.n;
            const double fb = Reflection_Arrays.BSFA(iref, ipat) / c.n;
            A += fa, P += fa, B += fb;
            (c.acentric ? S : R) += fb;
        }
    } else if (stored) {
        Reflection_Arrays.ASFA(iref, ipat) = static_cast<float>(c.n * A);
        Reflection_Arrays.BSFA(iref, ipat) = static_cast<float>(c.n * B);
    }
    c.friedel = !(std::abs(irf) == 4 && std::abs(Pattern_Block.iPow(iph, ipat)) < 2);
    result = static_cast<float>(c.n2 * (c.friedel ? P * P + Q * Q + R * R + S * S : A * A + B * B));
    if (stored && (Pattern_Block.Fou(ipat) != 0 || Run_Controls.Rpa == -1))
        Reflection_Arrays.FHASEN(iref, ipat) = Phase_Angle(A, B);
    c.A = A, c.B = B;
}

// The result is linear in each atom's P, Q, R, S shares (e C, q S, q C, e S): its change
// for changes dC, dS of the atom's sums and de, dq of its weights is
// kC dC + kS dS + kE de + kQ dq, the four factors formed once per atom.
void Form_Change_Factors(const Reflection_Call& c) {
    const double P = c.P, Q = c.Q, R = c.R, S = c.S, A = c.A, B = c.B;
    const bool friedel = c.friedel;
    for (int j = 1; j <= c.Nat; ++j) {
        Atom_Sums& w = work[j - 1];
        const double k = 2.0 * c.n2;
        w.kC = k * (friedel ? P * w.e + R * w.q : A * w.e + B * w.q);
        w.kS = k * (friedel ? Q * w.q + S * w.e : B * w.e - A * w.q);
        w.kE = k * (friedel ? P * w.C + S * w.S : A * w.C + B * w.S);
        w.kQ = k * (friedel ? Q * w.S + R * w.C : B * w.C - A * w.S);
        if (w.object < 0) continue;
        Object_Sums& ob = object_work[w.object];
        ob.kCi = k * (friedel ? R * w.e : B * w.e);
        ob.kSi = k * (friedel ? Q * w.e : -A * w.e);
        w.kE += k * (friedel ? R * ob.Ci + Q * ob.Si : B * ob.Ci - A * ob.Si);
    }
}

double Change(const Atom_Sums& w, double dC, double dS, double de, double dq) {
    return w.kC * dC + w.kS * dS + w.kE * de + w.kQ * dq;
}

// The change by the atom's coordinate k, and by the coefficient of the exponent's quadratic
// term u; an object's sums of fi change with them too.
double Position_Change(const Atom_Sums& w, int k) {
    double v = Change(w, w.dC_dx[k], w.dS_dx[k], 0, 0);
    if (w.object >= 0) {
        const Object_Sums& ob = object_work[w.object];
        v += ob.kCi * ob.dCi_dx[k] + ob.kSi * ob.dSi_dx[k];
    }
    return v;
}

double Quadratic_Change(const Atom_Sums& w, int u) {
    double v = Change(w, -w.Cq[u], -w.Sq[u], 0, 0);
    if (w.object >= 0) {
        const Object_Sums& ob = object_work[w.object];
        v -= ob.kCi * ob.Cqi[u] + ob.kSi * ob.Sqi[u];
    }
    return v;
}

void Add_Slot_Deriv(const sf::Atom_Slots& slots, int iat, int slot, double v) {
    const int np = slots.number(iat, slot);
    if (np != 0) sf::Add_Deriv(np, static_cast<float>(slots.multiplier(iat, slot) * v));
}

void Clear_Group_Gradients(int first_group) {
    for (int gn = first_group + 1; gn <= state.count; ++gn) {
        std::fill(d_origin[gn], d_origin[gn] + 3, 0.0);
        std::fill(d_angle[gn], d_angle[gn] + 3, 0.0);
        std::fill(d_offset[gn], d_offset[gn] + 3, 0.0);
        std::fill(&d_cl[gn][0][0], &d_cl[gn][0][0] + 9, 0.0);
        std::fill(d_tls[gn], d_tls[gn] + TLS_Lanes, 0.0f);
    }
}

// The gradient of each TLS atom by its offset from the centre; with a mass centre, each
// atom's offset also moves with every other atom of the group by its mass share.
void Form_TLS_Gradients(const Reflection_Call& c) {
    for (int j = 1; j <= c.Nat; ++j) {
        const int a = c.offset + j, G = work[j - 1].tls_group;
        if (G == 0) continue;
        const Atom_Sums& w = work[j - 1];
        const Atom_TLS_Terms& at = state.tls_terms[a];
        // The result's change by the atom's U (an exponent of -2 pi^2 m'Um), then by the TLS
        // parameters and the offset, which U is linear and quadratic in.
        double gU[6];
        for (int u = 0; u < 6; ++u) gU[u] = Two_Pi_Sq * Quadratic_Change(w, u);
        for (int k = 0; k < 3; ++k) {
            const double* r = at.dUr[k];
            const double v = (r[0] * gU[0] + r[1] * gU[1]) + (r[2] * gU[2] + r[3] * gU[3]) +
                             (r[4] * gU[4] + r[5] * gU[5]);
            w_offset[j - 1][k] = v;
            d_offset[G][k] += v;
        }
        using quarnel::lanes::Float8;
        const auto lane = [](const float* p) { return quarnel::lanes::load_lanes<Float8>(p); };
        const float g[6] = {static_cast<float>(gU[0]), static_cast<float>(gU[1]),
                            static_cast<float>(gU[2]), static_cast<float>(gU[3]),
                            static_cast<float>(gU[4]), static_cast<float>(gU[5])};
        for (int k = 0; k < TLS_Lanes; k += 8) {
            // One expression: the lanes stay in registers, with no chain through memory.
            const Float8 v = lane(d_tls[G] + k) +
                             (g[0] * lane(at.dU[0] + k) + g[1] * lane(at.dU[1] + k)) +
                             (g[2] * lane(at.dU[2] + k) + g[3] * lane(at.dU[3] + k)) +
                             (g[4] * lane(at.dU[4] + k) + g[5] * lane(at.dU[5] + k));
            quarnel::lanes::store_lanes(d_tls[G] + k, v);
        }
    }
}

// Satellites hand their gradients to the atoms and angles that place them.
void Hand_Over_Satellites(const Reflection_Call& c, int first_group) {
    const int Nat = c.Nat, offset = c.offset;
    extra.assign(Nat, {0, 0, 0});
    cart_grad.assign(Nat, {0, 0, 0});
    double F[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) F[i][k] = Phase_Flags.Phase_Cr_Orth(c.iph, i + 1, k + 1);
    // A satellite atom of a TLS group: its displacement follows its offset from the main
    // group's centre, which moves with the atom but not with the main group's origin.
    for (int j = 1; j <= Nat; ++j) {
        const int a = offset + j, gn = state.atom_group[a], G = work[j - 1].tls_group;
        if (G == 0 || G == gn) continue;
        double cw[3];
        for (int k = 0; k < 3; ++k)
            cw[k] = w_offset[j - 1][k] - state.mass_share[a] * d_offset[G][k];
        for (int k = 0; k < 3; ++k) {
            const double fx = F[0][k] * cw[0] + F[1][k] * cw[1] + F[2][k] * cw[2];
            extra[j - 1][k] += fx;
            d_origin[G][k] -= fx;
        }
    }
    Hand_Over_Satellite_Gradients(
        offset, Nat, first_group, state.count, c.M, F,
        [&](int j) {
            const Atom_Sums& w = work[j - 1];
            std::array<double, 3> gx;
            for (int k = 0; k < 3; ++k) gx[k] = Position_Change(w, k);
            return gx;
        },
        [&](int iat) { return static_cast<const double*>(state.local[iat].data()); }, extra,
        d_angle);
}

// The derivatives of the atoms' own parameters: B and occupancy of every atom, the positions,
// betas and form-factor parameters of free atoms, and the internal coordinates of group atoms;
// a group atom's gradient goes on to its group's origin and angles.
void Add_Atom_Derivatives(const Reflection_Call& c, const sf::Atom_Slots& slots) {
    const auto& M = c.M;
    const float s2 = c.s2;
    for (int j = 1; j <= c.Nat; ++j) {
        const int a = c.offset + j;
        const Atom_Sums& w = work[j - 1];
        Add_Slot_Deriv(slots, a, atom_slot::Biso, Change(w, 0, 0, -s2 * w.e, -s2 * w.q));
        Add_Slot_Deriv(slots, a, atom_slot::Occ, Change(w, 0, 0, w.e_occ, w.q_occ));
        double gx[3];
        for (int k = 0; k < 3; ++k) gx[k] = Position_Change(w, k) + extra[j - 1][k];
        const int gn = state.atom_group[a];
        if (gn == 0) {
            for (int k = 0; k < 3; ++k) Add_Slot_Deriv(slots, a, atom_slot::X + k, gx[k]);
            if (Atom_Arrays.N_t(a) > 1)
                for (int u = 0; u < 6; ++u)
                    Add_Slot_Deriv(slots, a, atom_slot::B11 + u, Quadratic_Change(w, u));
            if (w.object >= 0 && Atom_Arrays.N_t(a) > 1) {
                const Object_Sums& ob = object_work[w.object];
                for (int p = Form_Factor_Slot(1); p <= NAT_P; ++p) {
                    const auto& d = ob.dff[p];
                    Add_Slot_Deriv(slots, a, p,
                                   w.kC * d[0] + w.kS * d[1] + ob.kCi * d[2] + ob.kSi * d[3]);
                }
            }
            continue;
        }
        const Rigid_Group& g = state.groups[gn];
        // Cartesian gradient: x = origin + M w.
        double cg[3];
        for (int k = 0; k < 3; ++k) cg[k] = M[0][k] * gx[0] + M[1][k] * gx[1] + M[2][k] * gx[2];
        if (g.Is_TLS)
            for (int k = 0; k < 3; ++k)
                cg[k] += w_offset[j - 1][k] - state.mass_share[a] * d_offset[gn][k];
        for (int k = 0; k < 3; ++k) d_origin[gn][k] += gx[k];
        for (int k = 0; k < 3; ++k) cart_grad[j - 1][k] = cg[k];
        // The angles' gradient is sum c' dR l over the group's atoms: the sum of c l' is formed
        // here and the three matrices applied to it once per group.
        const double* l = state.local[a].data();
        for (int i = 0; i < 3; ++i)
            for (int m = 0; m < 3; ++m) d_cl[gn][i][m] += cg[i] * l[m];
        const auto& od = state.offset_d[a];
        for (int k = 0; k < 3; ++k)
            Add_Slot_Deriv(slots, a, rigid_slot::Coord1 + k,
                           cg[0] * od[0][k] + cg[1] * od[1][k] + cg[2] * od[2][k]);
    }
}

// The derivatives of the groups' parameters, held by each group's first atom: origin, angles
// (a satellite: CHI alone) and the TLS block.
void Add_Group_Derivatives(const Reflection_Call& c, const sf::Atom_Slots& slots, int first_group) {
    const int ipat = c.ipat, iph = c.iph;
    const auto& numbers = Phase_Pattern_Params.Phase_Param_Numbers;
    const auto& codes = Phase_Pattern_Params.Phase_Param_Codes;
    for (int gn = first_group + 1; gn <= state.count; ++gn) {
        const Rigid_Group& g = state.groups[gn];
        if (g.Phase != iph) continue;
        const int a = g.First_Atom;
        const double(*dR[3])[3] = {g.dRot_dTheta, g.dRot_dPhi, g.dRot_dChi};
        for (int t = 0; t < 3; ++t)
            for (int i = 0; i < 3; ++i)
                for (int m = 0; m < 3; ++m) d_angle[gn][t] += dR[t][i][m] * d_cl[gn][i][m];
        if (std::abs(g.Option) == 2) {
            // Its origin and direction follow its reference atoms: only CHI is its own.
            Add_Slot_Deriv(slots, a, rigid_slot::Chi, d_angle[gn][2]);
            continue;
        }
        for (int k = 0; k < 3; ++k) Add_Slot_Deriv(slots, a, rigid_slot::X0 + k, d_origin[gn][k]);
        Add_Slot_Deriv(slots, a, rigid_slot::Theta, d_angle[gn][0]);
        Add_Slot_Deriv(slots, a, rigid_slot::Phi, d_angle[gn][1]);
        Add_Slot_Deriv(slots, a, rigid_slot::Chi, d_angle[gn][2]);
        if (!g.Is_TLS) continue;
        for (int p = 0; p < TLS_Block_Size; ++p) {
            const int slot = g.TLS_Slot + p;
            const int np = numbers(iph, slot, ipat);
            if (np == 0) continue;
            sf::Add_Deriv(np, static_cast<float>(codes(iph, slot, ipat) * d_tls[gn][p]));
        }
    }
}

void Add_Rigid_Group_Derivatives(const Reflection_Call& c) {
    Form_Change_Factors(c);
    const sf::Atom_Slots slots;
    const int first_group = c.iph == 1 ? 0 : state.before[c.iph];
    Clear_Group_Gradients(first_group);
    Form_TLS_Gradients(c);
    Hand_Over_Satellites(c, first_group);
    Add_Atom_Derivatives(c, slots);
    const int offset = c.offset;
    Add_Molecule_Internal_Derivatives(
        c.iph,
        [&](int iat) { return static_cast<const double*>(cart_grad[iat - offset - 1].data()); },
        [&](int iat, int slot, double v) { Add_Slot_Deriv(slots, iat, slot, v); });
    Add_Group_Derivatives(c, slots, first_group);
}

}  // namespace

void Apply_Rigid_Groups(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                        const quarnel::Vec3& h, float s2, float& result) {
    Set_Up_Groups_Of_Cycle(ipat, iph, Nat, offset);
    Reflection_Call c = Begin_Reflection(ipat, iref, iph, Nsym, Nat, offset, Cen, s2);
    Form_Operator_Terms(c, h);
    Form_Isotropic_Factors(c);
    Sum_Atoms(c);
    Form_Result(c, result);
    if (c.derivs) Add_Rigid_Group_Derivatives(c);
}

}  // namespace engine

namespace engine {

int Setup_Satellite_Groups(int iph, int Nat, int offset) {
    state.ready[iph] = 1;
    if (Nat > Max_Rigid_Phase_Atoms || offset < 0 || offset + Nat > NATS)
        Stop_Group("", " Number of atoms greater than the maximum:830",
                   Atom_Beyond_Maximum(Nat, offset));
    const int first_group = iph == 1 ? 0 : state.before[iph];
    int molecules = 0;
    double F[3][3], M[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            F[i][j] = Phase_Flags.Phase_Cr_Orth(iph, i + 1, j + 1);
            M[i][j] = Phase_Flags.Phase_Orth_Cr(iph, i + 1, j + 1);
        }
    const auto place = [&] {
        state.count = first_group;
        molecules = 0;
        for (int i = 1; i <= Nat; ++i) {
            const int a = offset + i;
            std::string prefix;
            int seq = 0;
            const std::string label = Group_Label_Of(a, prefix, seq);
            state.atom_group[a] = 0;
            if (seq == 0) continue;
            if (seq == 1) {
                int gn = 0;
                Rigid_Group& g = Open_Group(a, prefix, iph, gn);
                const int opt = g.Option;
                if (std::abs(opt) == 2)
                    Setup_Satellite_Reference(g, gn, a, Nat, offset, first_group, F);
                if (std::abs(opt) == 4) ++molecules;
                g.Theta = Param(a, rigid_slot::Theta);
                g.Phi = Param(a, rigid_slot::Phi);
                // Groups that this set-up does not place turn by THETA and PHI alone; a molecule's
                // rotation keeps its CHI, which its placement reads.
                const int o = std::abs(opt);
                g.Chi = o == 1 || o == 2 || o == 4 ? Param(a, rigid_slot::Chi) : 0.0;
                Group_Matrices(g);
                for (int k = 0; k < 3; ++k) g.Origin[k] = Param(a, rigid_slot::X0 + k);
            }
            const Rigid_Group& g = Continued_Group(a, label, prefix, first_group);
            state.atom_group[a] = state.count;
            if (std::abs(g.Option) != 1 && std::abs(g.Option) != 2) continue;
            const double c[3] = {Param(a, rigid_slot::Coord1), Param(a, rigid_slot::Coord2),
                                 Param(a, rigid_slot::Coord3)};
            double l[3], dl[3][3], w[3];
            Local_Vector(Atom_Arrays.Mag(a), c, l, dl);
            for (int k = 0; k < 3; ++k)
                w[k] = g.Rot[k][0] * l[0] + g.Rot[k][1] * l[1] + g.Rot[k][2] * l[2];
            for (int k = 0; k < 3; ++k)
                Atom_Arrays.xl(a, atom_slot::X + k) = static_cast<float>(
                    g.Origin[k] + M[k][0] * w[0] + M[k][1] * w[1] + M[k][2] * w[2]);
        }
    };
    place();
    Settle_Later_References(first_group, place);
    if (iph + 1 <= NPHT + 1) state.before[iph + 1] = state.count;
    return molecules;
}

}  // namespace engine
