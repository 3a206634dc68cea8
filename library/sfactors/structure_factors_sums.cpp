// Calculations of the structure-factor module: the temperature and trigonometric tables, the
// summation kernels, the reflection-list and single-reflection entry points, the update after
// an atom change and the listing of a reflection list.
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/vector_lanes.h"
#include "scattering/scattering_tables_xray.h"
#include "sfactors/structure_factors.h"
#include "sfactors/structure_factors_detail.h"

namespace quarnel {

using runtime::Write_Formatted;
using runtime::Write_Formatted_Whole;
using runtime::Write_Line;
namespace sd = sf_detail;

namespace {

// Enters through the derivatives: phases are counted in cycles, so differentiating the cosine of a
// phase by a fractional coordinate brings out a factor of 2 pi times the index. The sine and
// cosine calls take cycles as they are.
constexpr double Two_Pi = 6.283185307179586;

// Chooses the summation kernel. Electrons share Xrays because their factors also stand in AF0, one
// per atom and reflection, while neutron lengths stand in AFP, one per atom whatever the
// reflection. With Unknown neither kernel runs and the reflections keep the values they had.
enum class Sum_Radiation { Xrays, Neutrons, Unknown };

// The calculations compare the radiation text as it stands (trailing blanks aside); "NEU" is
// taken for neutrons as the table set-up takes it. Any other text raises the module's error, so
// that nothing is left looking computed.
Sum_Radiation Radiation_Of(std::optional<std::string_view> text) {
    // Absent text means X-rays, the same default that Table_Mode gives the table set-up, so a call
    // without a mode fills and sums alike.
    if (!text) return Sum_Radiation::Xrays;
    const std::string_view t = Trimmed(*text);
    if (t == "XRA" || t == "ELE") return Sum_Radiation::Xrays;
    if (t == "NUC" || t == "NEU") return Sum_Radiation::Neutrons;
    StructureFactor_Error_State.Set("Unknown radiation mode for the structure factors: " +
                                    std::string(t));
    return Sum_Radiation::Unknown;
}

using sd::Aniso_Factor;
using sd::Is_Aniso;
using sd::Phase_Cycles;

// The tables of the last initialisation fit this atom list and reflection list.
bool Tables_Fit(const Atom_List_Record& atoms, const Reflection_List_Record& reflections,
                const SpaceGroup_Record& group) {
    const int natoms = std::max(atoms.Atom_Count, 0);
    const int nref = std::max(reflections.Count, 0);
    const int nops = sd::Num_Ops(group);
    // Atoms or operators index the rows and reflections the columns. The kernels take raw pointers
    // to whole columns and run over natoms entries without a further check, so this test has to
    // pass before they are called. It compares extents, not contents.
    const bool fit = AF0.rows() == natoms && AF0.cols() == nref && TH.rows() == natoms &&
                     TH.cols() == nref && Aj.rows() == natoms && Aj.cols() == nref &&
                     Bj.rows() == natoms && Bj.cols() == nref && AFP.size() == natoms &&
                     AFPP.size() == natoms && HR.rows() == nops && HR.cols() == nref &&
                     HTR.rows() == nops && HTR.cols() == nref;
    if (!fit)
        StructureFactor_Error_State.Set(
            "The structure-factor tables were not built for this atom and reflection list");
    return fit;
}

// The one place where a complex sum becomes the four stored results, so Fc and Phase agree with
// F_Real and F_Imag: a = 3 and b = 4 give Fc = 5. Phase_Degrees takes the imaginary part first.
void Store(Reflection_Record& ref, float a, float b) {
    ref.F_Real = a;
    ref.F_Imag = b;
    ref.Fc = std::sqrt(a * a + b * b);
    ref.Phase = sd::Phase_Degrees(b, a);
}

// The phases of eight reflections at a time go through one sine and cosine of eight lanes; the
// lanes give the scalar function's values bit for bit, and each reflection's operators are still
// added in their order, so the columns are those of a loop over single reflections.
void Fill_Aj_Bj_Column(const Reflection_List_Record& reflections, const Atom_List_Record& atoms,
                       const SpaceGroup_Record& group, int i) {
    using lanes::Float8;
    // Eight floats of four bytes fill the 32 bytes to which the buffers below are aligned; the
    // lane type, Width and the alignment have to change together.
    constexpr int Width = 8;
    const int nops = sd::Num_Ops(group);
    const int nref = std::max(reflections.Count, 0);
    const bool centre = group.Centring == 2;
    const Atom_Record& atom = atoms.Atoms(i);
    const bool aniso = Is_Aniso(atom);
    alignas(32) float phase[Width], factor[Width], a_out[Width], b_out[Width];
    // With ten reflections the blocks start at 1 and 9. In the second n is 2, so the lanes read
    // reflections 9, 10, 10 and so on up to the eighth lane, and the store loop at the end writes
    // entries 9 and 10 alone.
    for (int r0 = 1; r0 <= nref; r0 += Width) {
        const int n = std::min(Width, nref - r0 + 1);
        Float8 a{}, b{};
        for (int j = 1; j <= nops; ++j) {
            for (int k = 0; k < Width; ++k) {
                // Lanes past the last reflection repeat it; their sums are not stored.
                const int r = r0 + std::min(k, n - 1);
                // The symmetry operation has been moved from the atom to the indices: HR holds the
                // rotated indices and HTR the phase of the translation. Moving an atom therefore
                // leaves both tables valid, and its position enters here alone.
                phase[k] = Phase_Cycles(HR(j, r), atom.Position, HTR(j, r));
                // The anisotropic factor depends on the rotated indices, so it differs between
                // operators and must be multiplied in before the sum over j. Aj and Bj thus carry
                // the anisotropic displacement, while the isotropic one, equal for all operators,
                // stands in TH.
                factor[k] = aniso ? Aniso_Factor(atom, HR(j, r)) : 1.0f;
            }
            Float8 sn, cs;
            lanes::sin_cos_cycles(lanes::load_lanes<Float8>(phase), sn, cs);
            const Float8 t = lanes::load_lanes<Float8>(factor);
            a += cs * t;
            // With the centre at the origin the sine sums vanish: they are not formed.
            if (!centre) b += sn * t;
        }
        lanes::store_lanes(a_out, a);
        lanes::store_lanes(b_out, b);
        // Atom i stays fixed while the reflection runs, so refreshing one atom touches one entry
        // in each reflection's column and leaves the other atoms' entries as they are.
        for (int k = 0; k < n; ++k) {
            Aj(i, r0 + k) = a_out[k];
            if (!centre) Bj(i, r0 + k) = b_out[k];
        }
    }
}

// Computes the part of the atom's weight that does not depend on the operators. With Occ = 0.5,
// Biso = 2 and Sinthl = 0.5 the exponent is -0.25 * 2 = -0.5 and the entry is 0.5 * 0.6065, about
// 0.303.
void Fill_TH_Column(const Reflection_List_Record& reflections, const Atom_Record& atom, int i) {
    for (int r = 1; r <= std::max(reflections.Count, 0); ++r) {
        const float s = reflections.Reflections(r).Sinthl;
        TH(i, r) = atom.Occ * std::exp(-s * s * atom.Biso);
    }
}

// The code handed on is the group's Centring; the value 2 means a centre at the origin and makes
// the kernels leave out the sine sums.
void Sum_By_Radiation(Sum_Radiation radiation, Reflection_List_Record& reflections,
                      const Atom_List_Record& atoms, int code) {
    if (radiation == Sum_Radiation::Xrays) Sum_SF_Xray(reflections, atoms, code);
    if (radiation == Sum_Radiation::Neutrons) Sum_SF_Neutron(reflections, atoms, code);
}

}  // namespace

// Depends on Occ, Biso and Sinthl alone, so it can be redone after a change of those without
// touching the other tables.
void Calc_TH_Table(const Reflection_List_Record& reflections, const Atom_List_Record& atoms) {
    sd::Fit_Table(TH, std::max(atoms.Atom_Count, 0), std::max(reflections.Count, 0));
    for (int i = 1; i <= std::max(atoms.Atom_Count, 0); ++i)
        Fill_TH_Column(reflections, atoms.Atoms(i), i);
}

void Calc_Aj_Bj_Tables(const Reflection_List_Record& reflections, const Atom_List_Record& atoms,
                       const SpaceGroup_Record& group) {
    sd::Fit_Table(Aj, std::max(atoms.Atom_Count, 0), std::max(reflections.Count, 0));
    sd::Fit_Table(Bj, std::max(atoms.Atom_Count, 0), std::max(reflections.Count, 0));
    // Needed for a group with its centre at the origin: Fill_Aj_Bj_Column then writes no Bj entry,
    // and without this fill the table could keep sines from an earlier group.
    Aj.fill(0.0f);
    Bj.fill(0.0f);
    for (int i = 1; i <= std::max(atoms.Atom_Count, 0); ++i)
        Fill_Aj_Bj_Column(reflections, atoms, group, i);
}

namespace {

// Sums over the atoms of one reflection's column in eight running parts, added at the end: the
// loops are then vectorised, where one running sum would wait on every addition.
constexpr int Parts = 8;

// With 19 atoms two blocks cover terms 0 to 15 in the parts and the tail loop adds terms 16 to 18;
// the tail goes into the sum first, then the parts in order. Float addition depends on its order,
// so a change of Parts or of this sequence can alter the last digits. Fewer than eight terms give
// a plain running sum, and none gives zero.
template <class Term>
float Column_Sum(int natoms, Term term) {
    float part[Parts] = {};
    int i = 0;
    for (; i + Parts <= natoms; i += Parts)
        for (int k = 0; k < Parts; ++k) part[k] += term(i + k);
    // The parts are indexed by constants only, so that they stay in registers.
    float sum = 0.0f;
    for (; i < natoms; ++i) sum += term(i);
    for (int k = 0; k < Parts; ++k) sum += part[k];
    return sum;
}

// Two such sums in one pass over the column, each in the order Column_Sum adds it.
template <class Term_A, class Term_B>
void Column_Sums(int natoms, Term_A term_a, Term_B term_b, float& a, float& b) {
    // Both sums have their own parts but share the index, so each result has the rounding that a
    // separate Column_Sum would give. The results are assigned at the end, after the last term has
    // been read.
    float pa[Parts] = {}, pb[Parts] = {};
    int i = 0;
    for (; i + Parts <= natoms; i += Parts)
        for (int k = 0; k < Parts; ++k) {
            pa[k] += term_a(i + k);
            pb[k] += term_b(i + k);
        }
    float sa = 0.0f, sb = 0.0f;
    for (; i < natoms; ++i) {
        sa += term_a(i);
        sb += term_b(i);
    }
    for (int k = 0; k < Parts; ++k) {
        sa += pa[k];
        sb += pb[k];
    }
    a = sa;
    b = sb;
}

}  // namespace

// Sums (f + i f'') (Aj + i Bj) TH over the atoms. The real part is f Aj - f'' Bj and the imaginary
// part f Bj + f'' Aj, each times TH. AF0 already includes f' and, like AFPP, the centring
// multiplier, so neither is applied here.
void Sum_SF_Xray(Reflection_List_Record& reflections, const Atom_List_Record& atoms, int code) {
    const int natoms = std::max(atoms.Atom_Count, 0);
    const float* fpp = AFPP.data();
    for (int r = 1; r <= std::max(reflections.Count, 0); ++r) {
        float a = 0.0f, b = 0.0f;
        // Without atoms the tables have no first row whose address could be taken; the reflection
        // then gets a zero structure factor.
        if (natoms > 0) {
            const float* aj = &Aj(1, r);
            const float* th = &TH(1, r);
            const float* af = &AF0(1, r);
            // With a centre at the origin the sine terms drop out of both parts: f Aj is left in
            // the real part and f'' Aj in the imaginary one. The result is still complex when
            // there is dispersion, so the full amplitude and phase are stored.
            if (code == 2) {
                Column_Sums(
                    natoms, [&](int k) { return aj[k] * th[k] * af[k]; },
                    [&](int k) { return aj[k] * th[k] * fpp[k]; }, a, b);
            } else {
                // The pointers address atom k + 1 at offset k, since the tables count from one and
                // the terms from zero.
                const float* bj = &Bj(1, r);
                a = Column_Sum(natoms,
                               [&](int k) { return th[k] * (af[k] * aj[k] - fpp[k] * bj[k]); });
                b = Column_Sum(natoms,
                               [&](int k) { return th[k] * (af[k] * bj[k] + fpp[k] * aj[k]); });
            }
        }
        Store(reflections.Reflections(r), a, b);
    }
}

// The scattering lengths in AFP are real and the same for every reflection, so the cosine and sine
// sums separate and no f'' term appears. AFP already holds the centring multiplier when
// Fill_SF_Tables has filled it.
void Sum_SF_Neutron(Reflection_List_Record& reflections, const Atom_List_Record& atoms, int code) {
    const int natoms = std::max(atoms.Atom_Count, 0);
    const float* b_atom = AFP.data();
    for (int r = 1; r <= std::max(reflections.Count, 0); ++r) {
        Reflection_Record& ref = reflections.Reflections(r);
        float a = 0.0f, b = 0.0f;
        if (natoms > 0) {
            const float* aj = &Aj(1, r);
            const float* th = &TH(1, r);
            a = Column_Sum(natoms, [&](int k) { return aj[k] * th[k] * b_atom[k]; });
            if (code != 2) {
                const float* bj = &Bj(1, r);
                b = Column_Sum(natoms, [&](int k) { return bj[k] * th[k] * b_atom[k]; });
            }
        }
        // A real sum has only two possible phases, so they are set exactly, without a square root
        // or an arctangent: a = -3.5 gives Fc = 3.5 and Phase = 180, and a = 0 gives phase 0.
        if (code == 2) {
            ref.Fc = std::fabs(a);
            ref.Phase = a < 0.0f ? 180.0f : 0.0f;
            ref.F_Real = a;
            ref.F_Imag = 0.0f;
            continue;
        }
        Store(ref, a, b);
    }
}

void Calc_SF_Reflection_List(const Atom_List_Record& atoms, const SpaceGroup_Record& group,
                             Reflection_List_Record& reflections,
                             std::optional<std::string_view> mode, std::optional<float> lambda) {
    // The set-up runs on the first call; after that AF0, AFP, AFPP, HR and HTR are used as they
    // stand and lambda is not read again. A new wavelength, radiation or set of indices needs
    // Init_SF_Tables to be called first.
    if (!SF_Tables_Ready) {
        Init_SF_Tables(reflections, atoms, group, mode, lambda);
        // Tables that failed to fill are zero: summing them would look like a result.
        if (StructureFactor_Error) return;
    }
    if (!Tables_Fit(atoms, reflections, group)) return;
    // TH, Aj and Bj are rebuilt on each call, so changed positions, occupancies and displacement
    // parameters of the same atoms are taken up without a new initialisation.
    Calc_TH_Table(reflections, atoms);
    Calc_Aj_Bj_Tables(reflections, atoms, group);
    Sum_By_Radiation(Radiation_Of(mode), reflections, atoms, group.Centring);
}

void Update_SF_For_Atom(Reflection_List_Record& reflections, const Atom_List_Record& atoms,
                        const SpaceGroup_Record& group, std::span<const int> atom_numbers, int n,
                        std::optional<std::string_view> mode,
                        std::optional<std::string_view> radiation) {
    // Needs the tables of an earlier full calculation: just the listed atoms are refreshed, and
    // the other atoms' entries go into the new sums as they stand.
    if (!Tables_Fit(atoms, reflections, group)) return;
    // Two letters decide what is refreshed: "CO" Aj and Bj, "TH" the TH table; any other mode just
    // sums again. Occupancy and Biso go with "TH", but anisotropic parameters stand in Aj and Bj
    // and so go with "CO". A mode given as " coor" is cut to "COO" and then to "CO".
    const std::string m = mode ? sd::Table_Mode(mode).substr(0, 2) : "CO";
    // The count is held to the length of the span, and a negative one becomes zero; the
    // reflections are still summed then.
    const int count = std::clamp(n, 0, static_cast<int>(atom_numbers.size()));
    for (int k = 0; k < count; ++k) {
        const int t = atom_numbers[static_cast<std::size_t>(k)];
        // Atom numbers count from one. A number outside the list raises the module's error and is
        // passed over, while the remaining atoms are still refreshed and the sums still made, so
        // the caller has to look at the error state.
        if (t < 1 || t > atoms.Atom_Count) {
            StructureFactor_Error_State.Set("Atom number " + std::to_string(t) +
                                            " is not in the atom list");
            continue;
        }
        if (m == "CO") Fill_Aj_Bj_Column(reflections, atoms, group, t);
        if (m == "TH") Fill_TH_Column(reflections, atoms.Atoms(t), t);
    }
    Sum_By_Radiation(Radiation_Of(radiation), reflections, atoms, group.Centring);
}

// ---------------------------------------------------------------------------------------------
// Single reflections.

void Init_SF_Single_HKL(const Atom_List_Record& atoms, std::optional<std::string_view> mode,
                        std::optional<float> lambda, std::optional<int> unit) {
    // Prepares what Calc_SF_Single_HKL reads: AFP and AFPP per atom and, except for neutrons, the
    // coefficients per species. No reflection list is involved, because form factors are evaluated
    // when a reflection is asked for.
    const std::string m = sd::Table_Mode(mode);
    StructureFactor_Error = false;
    const int natoms = std::max(atoms.Atom_Count, 0);
    // Releasing before the resize gives zeroed arrays even when the size is unchanged. Zeros are
    // the right values for f' and f'' without a wavelength, and for f'' with electrons and
    // neutrons, where nothing below writes them.
    AFP.release();
    AFP.resize(natoms);
    AFPP.release();
    AFPP.resize(natoms);
    if (m == "XRA") {
        Set_Species_Xray_Coefs(atoms, lambda, false, unit);
    } else if (m == "ELE") {
        Set_Species_Xray_Coefs(atoms, std::nullopt, true, unit);
    } else if (m == "NUC" || m == "NEU") {
        Fill_AFP_Neutrons(atoms, unit);
    } else {
        StructureFactor_Error_State.Set("Unknown radiation mode for the structure factors: " +
                                        std::string(mode.value_or("")));
    }
    if (!StructureFactor_Error) SF_Tables_Ready = true;
}

void Set_Species_Xray_Coefs(const Atom_List_Record& atoms, std::optional<float> lambda,
                            bool electrons, std::optional<int> unit) {
    StructureFactor_Error = false;
    Load_Xray_Factor_Table();
    const int natoms = std::max(atoms.Atom_Count, 0);
    // Fresh zeros mark atoms without a species. If the search fails below, they stay zero and
    // Calc_SF_Single_HKL refuses to run, as it asks for species numbers of at least one.
    Atom_Species.release();
    Atom_Species.resize(natoms);
    const sd::Species_Search found = sd::Search_Xray_Species(atoms);
    // Each way out after the table has been loaded has to free it, this early one included. The
    // coefficient arrays and Num_Species are not touched on this path.
    if (!found.Missing.empty()) {
        StructureFactor_Error_State.Set("The Species " + found.Missing + " was not found");
        Free_Xray_Factor_Table();
        return;
    }
    for (int i = 1; i <= natoms; ++i) Atom_Species(i) = found.Species[static_cast<std::size_t>(i)];
    const int n = static_cast<int>(found.Distinct.size());
    Num_Species = n;
    Coef_A.resize(4, n);
    Coef_B.resize(4, n);
    Coef_C.resize(n);
    Coef_Z.resize(n);
    // The rows are copied because the factor table is freed at the end of the call, whereas the
    // single-reflection sums need the coefficients later. Species count from one and the Distinct
    // list from zero, hence k - 1.
    for (int k = 1; k <= n; ++k) {
        const Xray_Factor_Entry& row =
            Xray_Factor_Table(found.Distinct[static_cast<std::size_t>(k - 1)]);
        for (int m = 1; m <= 4; ++m) {
            Coef_A(m, k) = row.A(m);
            Coef_B(m, k) = row.B(m);
        }
        Coef_C(k) = row.C;
        Coef_Z(k) = static_cast<float>(row.Z);
    }
    if (electrons) {
        if (unit) sd::Write_Electron_Listing(*unit, atoms, found);
    } else {
        if (unit) sd::Write_Xray_Heading(*unit);
        // The corrections are set before the coefficients are listed, since the listing prints f'
        // and f'' from the same arrays.
        if (lambda) {
            sd::Set_Dispersion(atoms, *lambda, AFP, AFPP);
        } else if (unit) {
            sd::Write_Missed_Lambda(*unit);
        }
        if (unit) sd::Write_Xray_Coefficients(*unit, atoms, found, AFP, AFPP);
    }
    Free_Xray_Factor_Table();
}

namespace {

// The per-atom sums over the operators: C, S and the derivative sums U(1..9), V(1..9).
struct Atom_Sums {
    float C = 0.0f, S = 0.0f;
    float U[9] = {}, V[9] = {};
};

// Adds up cosine and sine over the operators for one atom, with the anisotropic factor inside the
// sum. With derivs it also gathers, in entries 0 to 2, sums weighted by h, k, l for the position
// and, in entries 3 to 8, sums weighted by hh, kk, ll, hk, hl, kl for the anisotropic terms.
template <class Op_Of>
Atom_Sums Operator_Sums(const Atom_Record& atom, int nops, bool centre, bool derivs, Op_Of op_of) {
    Atom_Sums sum;
    const bool aniso = Is_Aniso(atom);
    for (int j = 1; j <= nops; ++j) {
        IVec3 h;
        float shift = 0.0f;
        op_of(j, h, shift);
        float sn = 0.0f, cs = 0.0f;
        lanes::sin_cos_cycles(Phase_Cycles(h, atom.Position, shift), sn, cs);
        const float t = aniso ? Aniso_Factor(atom, h) : 1.0f;
        const float c = cs * t, s = sn * t;
        sum.C += c;
        if (!centre) sum.S += s;
        if (!derivs) continue;
        const float h1 = static_cast<float>(h(1)), h2 = static_cast<float>(h(2)),
                    h3 = static_cast<float>(h(3));
        const float hv[3] = {h1, h2, h3};
        const float q[6] = {h1 * h1, h2 * h2, h3 * h3, h1 * h2, h1 * h3, h2 * h3};
        // A position derivative turns the cosine into a sine, so U takes s here, but c for the
        // quadratic terms below, which come from the exponential and leave the cosine as it is. V
        // mirrors this for the sine sum.
        for (int m = 0; m < 3; ++m) sum.U[m] += s * hv[m];
        for (int m = 0; m < 6; ++m) sum.U[3 + m] += c * q[m];
        // With a centre the sine sum S is zero for any position, so its derivatives in V stay zero
        // as well.
        if (centre) continue;
        for (int m = 0; m < 3; ++m) sum.V[m] += c * hv[m];
        for (int m = 0; m < 6; ++m) sum.V[3 + m] += s * q[m];
    }
    return sum;
}

// Scattering factors of one atom: f and f'' (centring included) and exp(-Biso s2) times the
// occupancy (oth) and without it (e, the occupancy derivative's factor).
struct Atom_Factors {
    float f = 0.0f, fpp = 0.0f, oth = 0.0f, e = 0.0f;
};

// Adds the derivative to the refinement code's slot. Several parameters may share a code, so
// contributions accumulate on what the vector holds and the caller has to zero it beforehand.
// Codes of zero or below mean that the parameter is not refined. Of mult only the sign is used:
// -0.5 subtracts g and 0.5 adds it.
void Add_Derivative(Array<float, 1>& derivatives, int code, float mult, float g) {
    if (code <= 0) return;
    if (code < derivatives.lbound() || code > derivatives.ubound()) {
        StructureFactor_Error_State.Set("Refinement code " + std::to_string(code) +
                                        " is beyond the derivative vector");
        return;
    }
    derivatives(code) += (mult < 0.0f ? -1.0f : 1.0f) * g;
}

template <class Factors_Of, class Op_Of>
void One_Reflection(bool powder, float s2, const Atom_List_Record& atoms,
                    const SpaceGroup_Record& group, float& value, Array<float, 1>* derivatives,
                    std::complex<float>* F, Factors_Of factors_of, Op_Of op_of) {
    // Works in two passes: the first sums all atoms, the second forms the derivatives, which need
    // the finished totals. The callers differ only in how factors_of and op_of supply the factors
    // and the rotated indices, so the mathematics stands here once.
    const int natoms = std::max(atoms.Atom_Count, 0);
    const int nops = sd::Num_Ops(group);
    const bool centre = group.Centring == 2;
    const bool derivs = derivatives != nullptr;
    std::vector<Atom_Sums> sums(static_cast<std::size_t>(natoms));
    std::vector<Atom_Factors> fac(static_cast<std::size_t>(natoms));
    // The rotated indices and phase shifts are the same for every atom: taken once.
    std::vector<IVec3> rotated(static_cast<std::size_t>(std::max(nops, 0)));
    std::vector<float> shifts(rotated.size());
    for (int j = 1; j <= nops; ++j)
        op_of(j, rotated[static_cast<std::size_t>(j - 1)], shifts[static_cast<std::size_t>(j - 1)]);
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    for (int i = 1; i <= natoms; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        sums[k] =
            Operator_Sums(atoms.Atoms(i), nops, centre, derivs, [&](int j, IVec3& h, float& shift) {
                h = rotated[static_cast<std::size_t>(j - 1)];
                shift = shifts[static_cast<std::size_t>(j - 1)];
            });
        fac[k] = factors_of(i);
        // Here w weights the atom by its real factor and v by f'', both with occupancy and
        // isotropic displacement. The four totals a, b, c and d keep cosine and sine apart for
        // each weight, as the powder value needs them separately.
        const float w = fac[k].f * fac[k].oth, v = fac[k].fpp * fac[k].oth;
        a += w * sums[k].C;
        b += w * sums[k].S;
        c += v * sums[k].C;
        d += v * sums[k].S;
    }
    const float A = a - d, B = c + b;
    // The powder value is the mean of the squares for hkl and its opposite, whose sine sums change
    // sign. With a = 3 and b = c = d = 1 the single value is 2 * 2 + 2 * 2 = 8, the opposite one 4
    // * 4 + 0 = 16, and the powder value 9 + 1 + 1 + 1 = 12.
    value = powder ? a * a + b * b + c * c + d * d : A * A + B * B;
    if (F) *F = {A, B};
    if (!derivs) return;
    // Two pi comes from the phase in cycles and the other factor of two from differentiating a
    // square.
    const float four_pi = static_cast<float>(2.0 * Two_Pi);
    for (int i = 1; i <= natoms; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        const Atom_Record& atom = atoms.Atoms(i);
        const Atom_Sums& u = sums[k];
        const float w = fac[k].f * fac[k].oth, v = fac[k].fpp * fac[k].oth;
        const float we = fac[k].f * fac[k].e, ve = fac[k].fpp * fac[k].e;
        for (int m = 0; m < 3; ++m) {
            const float g =
                powder ? four_pi * (w * (-a * u.U[m] + b * u.V[m]) + v * (-c * u.U[m] + d * u.V[m]))
                       : four_pi * (-A * (w * u.U[m] + v * u.V[m]) - B * (v * u.U[m] - w * u.V[m]));
            Add_Derivative(*derivatives, atom.Position_Code(m + 1), atom.Position_Mult(m + 1), g);
        }
        // Biso acts through exp(-Biso s2), so each derivative is the undifferentiated sum times
        // -s2, and the square brings the factor of two.
        const float gb = powder ? -2.0f * s2 * (w * (a * u.C + b * u.S) + v * (c * u.C + d * u.S))
                                : 2.0f * s2 * (-A * (w * u.C - v * u.S) - B * (w * u.S + v * u.C));
        Add_Derivative(*derivatives, atom.Biso_Code, atom.Biso_Mult, gb);
        // The occupancy enters through w and v alone, so their factors without it give the
        // derivative also at zero occupancy.
        const float go = powder ? 2.0f * (we * (a * u.C + b * u.S) + ve * (c * u.C + d * u.S))
                                : 2.0f * (A * (we * u.C - ve * u.S) + B * (we * u.S + ve * u.C));
        Add_Derivative(*derivatives, atom.Occ_Code, atom.Occ_Mult, go);
        for (int n = 1; n <= 6; ++n) {
            // The mixed terms hk, hl and kl count twice in the anisotropic exponent, the squares
            // once; entries 2 + n pick the quadratic sums at 3 to 8.
            const float kappa = n <= 3 ? 1.0f : 2.0f;
            const float uu = u.U[2 + n], vv = u.V[2 + n];
            const float g = powder
                                ? -2.0f * kappa * (w * (a * uu + b * vv) + v * (c * uu + d * vv))
                                : 2.0f * kappa * (-A * (w * uu - v * vv) - B * (w * vv + v * uu));
            Add_Derivative(*derivatives, atom.Aniso_Code(n), atom.Aniso_Mult(n), g);
        }
    }
}

bool Powder_Mode(std::string_view mode) {
    return !mode.empty() && (mode.front() == 'P' || mode.front() == 'p');
}

// Gives the outputs a defined value on the error paths; the derivative vector is left as it was.
void No_Value(float& value, std::complex<float>* F) {
    value = 0.0f;
    if (F) *F = {0.0f, 0.0f};
}

}  // namespace

void Calc_SF_Single_HKL(std::string_view mode, std::string_view radiation, const IVec3& hkl,
                        float s2, const Atom_List_Record& atoms, const SpaceGroup_Record& group,
                        float& value, Array<float, 1>* derivatives, std::complex<float>* F) {
    // The first letter alone decides and must be a capital, so "NUC" and "NEU" both work; an empty
    // text counts as unknown.
    const char kind = radiation.empty() ? ' ' : radiation.front();
    if (kind != 'N' && kind != 'X' && kind != 'E') {
        StructureFactor_Error_State.Set("Unknown radiation mode for the structure factors: " +
                                        std::string(radiation));
        return No_Value(value, F);
    }
    const int natoms = std::max(atoms.Atom_Count, 0);
    // Init_SF_Single_HKL must have run for this atom count. Except for neutrons each species
    // number is checked too, because it is used as an index into the form factors below.
    bool ready = AFP.size() == natoms && AFPP.size() == natoms;
    if (kind != 'N') {
        ready = ready && Atom_Species.size() == natoms;
        for (int i = 1; ready && i <= natoms; ++i)
            ready = Atom_Species(i) >= 1 && Atom_Species(i) <= Num_Species;
    }
    if (!ready) {
        StructureFactor_Error_State.Set(
            "The single-reflection tables were not prepared for this atom list");
        return No_Value(value, F);
    }
    // In this path AFP, AFPP and the coefficients are stored without the centring multiplier, so K
    // is applied here. Calc_SF_Table_HKL reads tables that already contain it and must not apply
    // it again.
    const float K = sd::Centring_Factor(group);
    // Form factors once per species.
    std::vector<float> fs(static_cast<std::size_t>(kind == 'N' ? 0 : Num_Species) + 1, 0.0f);
    for (int p = 1; kind != 'N' && p <= Num_Species; ++p) {
        if (kind == 'X') {
            float f0 = Coef_C(p);
            for (int m = 1; m <= 4; ++m) f0 += Coef_A(m, p) * std::exp(-Coef_B(m, p) * s2);
            fs[static_cast<std::size_t>(p)] = f0;
        } else {
            fs[static_cast<std::size_t>(p)] =
                sd::Mott_Bethe(Coef_Z(p), &Coef_A(1, p), &Coef_B(1, p), Coef_C(p), 0.0f, s2);
        }
    }
    auto factors = [&](int i) {
        const Atom_Record& atom = atoms.Atoms(i);
        Atom_Factors f;
        if (kind == 'N') {
            f.f = K * AFP(i);
        } else {
            const float base = fs[static_cast<std::size_t>(Atom_Species(i))];
            f.f = kind == 'X' ? K * (base + AFP(i)) : K * base;
        }
        f.fpp = K * AFPP(i);
        f.e = std::exp(-atom.Biso * s2);
        f.oth = atom.Occ * f.e;
        return f;
    };
    auto op = [&](int j, IVec3& h, float& shift) {
        const Sym_Operator_Record& o = group.Operators(j);
        // The translation phase uses the indices as given, not the rotated ones, just as
        // Calc_HR_HTR_Tables does.
        h = Rotate_Reflection(hkl, o.Rotation);
        shift = static_cast<float>(hkl(1)) * o.Translation(1) +
                static_cast<float>(hkl(2)) * o.Translation(2) +
                static_cast<float>(hkl(3)) * o.Translation(3);
    };
    One_Reflection(Powder_Mode(mode), s2, atoms, group, value, derivatives, F, factors, op);
}

void Calc_SF_Table_HKL(std::string_view mode, std::string_view radiation, int r, float s2,
                       const Atom_List_Record& atoms, const SpaceGroup_Record& group, float& value,
                       Array<float, 1>* derivatives, std::complex<float>* F) {
    const int natoms = std::max(atoms.Atom_Count, 0);
    const int nops = sd::Num_Ops(group);
    // Reflection r must lie within every table read below, and TH must already be filled, since it
    // is taken as it stands. HR and HTR may hold more columns than r but not fewer.
    if (r < 1 || r > AF0.cols() || AF0.rows() != natoms || TH.rows() != natoms ||
        TH.cols() != AF0.cols() || AFP.size() != natoms || AFPP.size() != natoms ||
        HR.rows() != nops || HR.cols() < r || HTR.rows() != nops || HTR.cols() < r) {
        StructureFactor_Error_State.Set("The structure-factor tables hold no reflection " +
                                        std::to_string(r) + " for this atom list");
        return No_Value(value, F);
    }
    // Only a leading capital N selects the lengths in AFP; any other text reads AF0, which holds
    // X-ray or electron factors according to the last set-up.
    const bool neutrons = !radiation.empty() && radiation.front() == 'N';
    auto factors = [&](int i) {
        const Atom_Record& atom = atoms.Atoms(i);
        Atom_Factors f;
        f.f = neutrons ? AFP(i) : AF0(i, r);
        f.fpp = AFPP(i);
        f.oth = TH(i, r);
        // Dividing out the occupancy recovers the exponential from TH: 0.4 at occupancy 0.5 gives
        // 0.8. At zero occupancy TH is zero too and the division has no value, so the exponential
        // is formed afresh.
        f.e = atom.Occ != 0.0f ? f.oth / atom.Occ : std::exp(-atom.Biso * s2);
        return f;
    };
    auto op = [&](int j, IVec3& h, float& shift) {
        h = HR(j, r);
        shift = HTR(j, r);
    };
    One_Reflection(Powder_Mode(mode), s2, atoms, group, value, derivatives, F, factors, op);
}

void Write_SF_List(int unit, const Reflection_List_Record& reflections,
                   std::optional<std::string_view> mode) {
    const std::string m = mode ? std::string(mode->substr(0, 3)) : std::string();
    if (!mode) {
        Write_Line(unit, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
        Write_Line(unit, "    =================================================");
    } else {
        Write_Line(unit, "");
        Write_Line(unit, "");
        if (m == "NUC" || m == "nuc") {
            Write_Line(unit, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
            Write_Line(unit, "    ===================================================");
        } else if (m == "ELE" || m == "ele") {
            Write_Line(unit, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(ELECTRONS)");
            Write_Line(unit, "    ====================================================");
        } else {
            Write_Line(unit, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
            Write_Line(unit, "    =================================================");
        }
    }
    Write_Line(unit, "");
    Write_Line(unit,
               "   H   K   L   Mult    SinTh/Lda       dspc          |Fc|         Phase         "
               " F-Real        F-Imag       |Fc|^2      Num");
    Write_Line(unit, "");
    for (int n = 1; n <= std::max(reflections.Count, 0); ++n) {
        const Reflection_Record& ref = reflections.Reflections(n);
        // The origin of reciprocal space has no spacing: its field shows asterisks. Every
        // other value is written whole, structure factors of any size too.
        const float d = ref.Sinthl > 0.0f ? 0.5f / ref.Sinthl : 1.0e30f;
        if (ref.Sinthl > 0.0f)
            Write_Formatted_Whole(unit, "(3i4,i5,6f14.5,f14.3,i8)", ref.Hkl(1), ref.Hkl(2),
                                  ref.Hkl(3), ref.Mult, ref.Sinthl, d, ref.Fc, ref.Phase,
                                  ref.F_Real, ref.F_Imag, ref.Fc * ref.Fc, n);
        else
            Write_Formatted(unit, "(3i4,i5,6f14.5,f14.3,i8)", ref.Hkl(1), ref.Hkl(2), ref.Hkl(3),
                            ref.Mult, ref.Sinthl, d, ref.Fc, ref.Phase, ref.F_Real, ref.F_Imag,
                            ref.Fc * ref.Fc, n);
    }
}

}  // namespace quarnel
