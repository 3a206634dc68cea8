/*
 * Computes the cost of a trial configuration in a global search and supplies the arithmetic for
 * moving parameters and accepting moves. SA_Cost_Function first fills the calculated intensities
 * FF for its range of reflections, then compares them with the observations, either point by point
 * in profile_cost or by groups of overlapping reflections. Both ways may rescale the phase's
 * stored scale factors as they go. SA_Structure_Factor works from atom images in file-level state,
 * which must be prepared again after atoms move. SA_Apply_Move changes the stored parameters in
 * place, so a cost taken afterwards sees the new values.
 */
#include "engine/optimisation/annealing_cost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/control/phase_records.h"
#include "engine/data/integrated_file.h"
#include "engine/intensities/integrated_intensities.h"
#include "engine/intensities/observation_weights.h"
#include "engine/rigid_bodies/group_sf.h"
#include "engine/storage/data_model.h"
#include "numerics/vector_lanes.h"

namespace engine {

namespace {

// Limits the operators used per atom and sizes the stack buffer hq in SA_Structure_Factor, so
// prepare_images must clamp to it. At 192 it is a whole number of eight-lane blocks.
constexpr int Max_Images_Ops = 192;

// The sign of the code is ignored; only its magnitude selects the scale slot.
float scale_value(int ph, int code, int pat) {
    return Phase_Pattern_Params.Phase_Param_Values(ph, Scale_Slot(std::abs(code)), pat);
}

// The refined parameters of a phase: the distinct numbers of its atom and phase slots.
int phase_parameter_count(int pat, int ph, int offset) {
    // Indexed directly by parameter number, hence the extra element. Zero marks nothing to count,
    // and a number shared by several slots counts once: 5, 5, 0, 7 gives 2.
    std::vector<bool> seen(static_cast<std::size_t>(Parameter_Arrays.IANA.extent(1)) + 1, false);
    int n = 0;
    auto see = [&](int v) {
        if (v >= 1 && v < static_cast<int>(seen.size()) && !seen[v]) {
            seen[v] = true;
            ++n;
        }
    };
    for (int a = offset + 1; a <= offset + Phase_Flags.Nat(ph); ++a)
        for (int s = 1; s <= NAT_P; ++s) see(Atom_Arrays.xl_Number(a, s));
    for (int s = 1; s <= MPAR; ++s) see(Phase_Pattern_Params.Phase_Param_Numbers(ph, s, pat));
    return n;
}

// A denominator of zero or below, as when parameters are as many as observations, gives 0 and no
// division takes place.
float divided(double num, double den) {
    return den > 0.0 ? static_cast<float>(num / den) : 0.0f;
}

}  // namespace

namespace {

// The images R x + t of every atom of a phase under its operators, which do not depend on the
// reflection: the phase of an image is then 2 pi h.(R x + t). A cost evaluation prepares them
// once for all its reflections; a call outside one prepares them for itself. Each atom's images
// fill whole blocks of eight lanes; the padding lanes weigh 0.
struct Atom_Images {
    // The -1 values match no real phase or offset. padded is the distance between the blocks of
    // two successive atoms in x, y and z.
    int ph = -1, offset = -1, nat = 0, nops = 0, padded = 0;
    std::vector<float> x, y, z;  // image j padded + n
    std::vector<float> weight;   // per operator lane: 1, or 0 for padding
    std::vector<float> occ, biso, fpp;
    std::vector<char> aniso;
    std::vector<float> beta;  // six per atom
};
// One set shared by all calls without locking, so evaluations must not overlap. Its vectors keep
// their storage from one preparation to the next.
Atom_Images Images;
// While true, SA_Structure_Factor trusts Images for a matching phase and does not notice atoms
// that have moved since.
bool Images_Held = false;

void prepare_images(int pat, int ph, int offset, int Nat, int Nsym) {
    const auto& ops = Phase_Flags.Phase_SpaceGroup(ph).Operators;
    // Never more operators than the space group lists, nor than hq has room for; a negative Nsym
    // counts as 0.
    const int nops = std::clamp(Nsym, 0, std::min(static_cast<int>(ops.size()), Max_Images_Ops));
    Atom_Images& m = Images;
    m.ph = ph;
    m.offset = offset;
    m.nat = Nat;
    m.nops = nops;
    // Rounds up to whole blocks of eight: 5 operators take 8 lanes, 12 take 16, 0 take none.
    m.padded = (nops + 7) / 8 * 8;
    const std::size_t n = static_cast<std::size_t>(std::max(Nat, 0)) * m.padded;
    m.x.assign(n, 0.0f);
    m.y.assign(n, 0.0f);
    m.z.assign(n, 0.0f);
    m.weight.assign(m.padded, 0.0f);
    for (int k = 0; k < nops; ++k) m.weight[k] = 1.0f;
    m.occ.resize(Nat);
    m.biso.resize(Nat);
    m.fpp.resize(Nat);
    m.aniso.resize(Nat);
    m.beta.resize(6 * static_cast<std::size_t>(std::max(Nat, 0)));
    for (int j = 0; j < Nat; ++j) {
        const int a = offset + j + 1;
        // Positions are transformed in double and only the finished image is rounded to float.
        const double r[3] = {Atom_Arrays.xl(a, atom_slot::X), Atom_Arrays.xl(a, atom_slot::Y),
                             Atom_Arrays.xl(a, atom_slot::Z)};
        for (int k = 0; k < nops; ++k) {
            const auto& R = ops(k + 1).Rotation;
            const auto& t = ops(k + 1).Translation;
            double p[3];
            for (int c = 1; c <= 3; ++c)
                p[c - 1] = R(c, 1) * r[0] + R(c, 2) * r[1] + R(c, 3) * r[2] + t(c);
            m.x[j * m.padded + k] = static_cast<float>(p[0]);
            m.y[j * m.padded + k] = static_cast<float>(p[1]);
            m.z[j * m.padded + k] = static_cast<float>(p[2]);
        }
        m.occ[j] = Atom_Arrays.xl(a, atom_slot::Occ);
        m.biso[j] = Atom_Arrays.xl(a, atom_slot::Biso);
        // A species outside 1 to N_SPE contributes no imaginary scattering instead of reading
        // outside the table.
        const int sp = std::abs(Atom_Arrays.Atom_Species(a, pat));
        m.fpp[j] = sp >= 1 && sp <= N_SPE ? Pattern_Block.Scatt_Value2(sp, pat) : 0.0f;
        bool any = false;
        for (int b = 0; b < 6; ++b) {
            // Relies on six consecutive slots from B11 on, in the order in which
            // SA_Structure_Factor fills hq: the three squares, then the 12, 13 and 23 products.
            m.beta[6 * j + b] = Atom_Arrays.xl(a, atom_slot::B11 + b);
            any = any || m.beta[6 * j + b] != 0.0f;
        }
        // An atom whose six coefficients are all zero skips the anisotropic exponential, which
        // would be 1 in each lane.
        m.aniso[j] = any;
    }
}

// Holds the prepared images for the scope of one evaluation over many reflections.
struct Images_Scope {
    Images_Scope(int pat, int ph, int offset) {
        prepare_images(pat, ph, offset, Phase_Flags.Nat(ph), Phase_Flags.Nsym(ph));
        Images_Held = true;
    }
    // Running in the destructor, this ends the hold even when an exception leaves the evaluation.
    ~Images_Scope() { Images_Held = false; }
};

}  // namespace

// Sums f and the imaginary part fpp over atoms separately, A and B for the first, A2 and B2 for
// the second, and returns the squared modulus times the lattice factor. Depending on Irf it also
// reads or writes ASFA and BSFA.
void SA_Structure_Factor(int pat, int last, int i, int ph, int Nsym, int Nat, int offset, int Cen,
                         const float (&H)[3], float s2, float& result) {
    namespace ln = quarnel::lanes;
    using V = ln::Float8;
    const Atom_Images& m = Images;
    // Phase, offset and atom count are compared, but not pat or Nsym, so whoever holds the images
    // must keep those two the same.
    if (!Images_Held || m.ph != ph || m.offset != offset || m.nat != Nat)
        prepare_images(pat, ph, offset, Nat, Nsym);
    const int padded = m.padded;
    const auto& ops = Phase_Flags.Phase_SpaceGroup(ph).Operators;
    const bool acentric = Cen == 1;
    const V h0 = ln::splat_lanes<V>(H[0]), h1 = ln::splat_lanes<V>(H[1]),
            h2 = ln::splat_lanes<V>(H[2]);
    // The rotated indices h R of every operator, for the anisotropic factors.
    alignas(32) float hq[6][Max_Images_Ops + 8];
    // The products depend on the reflection and not on the atom, so they are built once, at the
    // first anisotropic atom, and not at all without one.
    bool hq_ready = false;
    double A = 0, B = 0, A2 = 0, B2 = 0;
    for (int j = 0; j < Nat; ++j) {
        const float f = Table_Scattering_Factor(last, i, Nat, j + 1);
        const float U = m.occ[j] * std::exp(-m.biso[j] * s2);
        const float* px = m.x.data() + j * padded;
        const float* py = m.y.data() + j * padded;
        const float* pz = m.z.data() + j * padded;
        if (m.aniso[j] && !hq_ready) {
            // Runs over the padding too, because whole blocks are loaded later; zeros there keep
            // the exponential finite before the weight of 0 removes the lane.
            for (int n = 0; n < padded; ++n) {
                float u = 0, v = 0, w = 0;
                if (n < m.nops) {
                    const auto& R = ops(n + 1).Rotation;
                    u = H[0] * R(1, 1) + H[1] * R(2, 1) + H[2] * R(3, 1);
                    v = H[0] * R(1, 2) + H[1] * R(2, 2) + H[2] * R(3, 2);
                    w = H[0] * R(1, 3) + H[1] * R(2, 3) + H[2] * R(3, 3);
                }
                hq[0][n] = u * u;
                hq[1][n] = v * v;
                hq[2][n] = w * w;
                // The tensor is symmetric, so each off-diagonal coefficient counts twice.
                hq[3][n] = 2 * u * v;
                hq[4][n] = 2 * u * w;
                hq[5][n] = 2 * v * w;
            }
            hq_ready = true;
        }
        V c{}, sn{};
        for (int n = 0; n < padded; n += 8) {
            // t is in cycles, not radians: H = (1, 0, 0) with an image at x = 0.25 gives t = 0.25,
            // so cosine 0 and sine 1.
            const V t = h0 * ln::load_lanes<V>(px + n) + h1 * ln::load_lanes<V>(py + n) +
                        h2 * ln::load_lanes<V>(pz + n);
            V s8, c8;
            ln::sin_cos_cycles(t, s8, c8);
            V w = ln::load_lanes<V>(m.weight.data() + n);
            if (m.aniso[j]) {
                const float* b = m.beta.data() + 6 * j;
                V q{};
                for (int u = 0; u < 6; ++u) q = q + ln::load_lanes<V>(hq[u] + n) * b[u];
                w = w * ln::exp_minus(q);
            }
            c = c + w * c8;
            sn = sn + w * s8;
        }
        const float C = ln::sum_lanes(c);
        // With a centre of symmetry the sines of x and -x cancel, so S is set to 0 and B and B2
        // gain nothing from the atoms.
        const float S = acentric ? ln::sum_lanes(sn) : 0.0f;
        A += double(f) * U * C;
        B += double(f) * U * S;
        A2 += double(U) * m.fpp[j] * C;
        B2 += double(U) * m.fpp[j] * S;
    }
    auto& ra = Reflection_Arrays;
    const int irf = Pattern_Block.Irf(ph, pat);
    // For these two values ASFA and BSFA are input, a contribution added to the atoms' sum, and
    // must be filled beforehand. Otherwise they receive the total: (f + i fpp)(C + iS) has real
    // part A - B2 and imaginary part B + A2.
    if (irf == 3 || irf == -4) {
        A += ra.ASFA(i, pat);
        B += ra.BSFA(i, pat);
    } else {
        ra.ASFA(i, pat) = static_cast<float>(A - B2);
        ra.BSFA(i, pat) = static_cast<float>(B + A2);
    }
    double I = A * A + B * B + A2 * A2 + B2 * B2;
    // The cross term changes sign between h and -h, so leaving it out gives the mean of the two.
    // With A = 3, B = 1, A2 = 0.5, B2 = 0.2 the squares sum to 10.29 and the term adds -0.2, which
    // equals 2.8² + 1.5² = 10.09.
    if (std::abs(irf) == 4 && std::abs(Pattern_Block.iPow(ph, pat)) < 2) I += 2 * (B * A2 - B2 * A);
    result = static_cast<float>(Phase_Flags.Lattice_Factor_Sq(ph) * I);
}

// Spares repeated preparation over a series of SA_Structure_Factor calls. Call it again after
// moving atoms. A call of SA_Cost_Function ends the hold, since its own scope clears the same
// flag.
void SA_Hold_Atom_Images(int pat, int ph, int offset) {
    prepare_images(pat, ph, offset, Phase_Flags.Nat(ph), Phase_Flags.Nsym(ph));
    Images_Held = true;
}

void SA_Release_Atom_Images() {
    Images_Held = false;
}

// The kinds accepted here are those slot_intensity will be asked to evaluate, so the two must be
// changed together. why points to a string literal and is not to be freed.
bool Search_Can_Cost_Phase(int ph, const char*& why) {
    switch (Phase_Flags.Jbt(ph)) {
        case 0:
        case 1:
        case -1:
        case 5:
        case -5:
        case 6:
        case -6:
        case 10:
        case -10:
        case 4:
            why = "";
            return true;
        default:
            why = " The global search cannot evaluate phases of this kind (Jbt)";
            return false;
    }
}

namespace {

// The intensity of one slot by the phase's kind: the table for nuclear phases, the dispatch of
// the integrated intensities for the others, whose magnetic parts take their form factors from
// the table as well.
float slot_intensity(int pat, int ph, int offset, int high, int i, const Reciprocal_Metric& m) {
    float H[3];
    Slot_Indices(pat, ph, i, H);
    const float s2 = Metric_S2(m, H[0], H[1], H[2]);
    float I = 0.0f;
    const int Nsym = Phase_Flags.Nsym(ph), Nat = Phase_Flags.Nat(ph), Cen = Phase_Flags.Cen(ph);
    if (Phase_Flags.Jbt(ph) == 0) {
        SA_Structure_Factor(pat, high, i, ph, Nsym, Nat, offset, Cen, H, s2, I);
        return I;
    }
    // Rigid groups are placed anew at each evaluation: the search counts them as cycles.
    if (Phase_Flags.Jbt(ph) == 4) {
        Calc_SF_With_Groups(pat, i, ph, Nsym, Nat, offset, Cen, quarnel::Vec3{{H[0], H[1], H[2]}},
                            s2, I);
        return I;
    }
    // This branch hands on the integer indices unpacked from IREFS as well as the real ones in H.
    int h = 0, k = 0, l = 0;
    Unpack_Integrated_Code(Reflection_Arrays.IREFS(i, pat), h, k, l);
    Calc_Integrated_Reflection_From_Table(pat, high, i, ph, Nsym, Nat, offset, Cen,
                                          quarnel::IVec3{{h, k, l}},
                                          quarnel::Vec3{{H[0], H[1], H[2]}}, s2, I);
    return I;
}

// Unlike the integrated cost, this normalises by the profile's own Sum_Yobs. FF must already hold
// the intensities of the trial.
float profile_cost(int pat, int ph, bool plot) {
    auto& spr = Spr_Profile_Data;
    const auto& ra = Reflection_Arrays;
    const int maxr = Dimensions.MaxREFLX;
    auto& sc = Phase_Pattern_Params.Phase_Param_Values(ph, phase_slot::Scale, pat);
    auto sum_point = [&](const Spr_Point& p) {
        double y = 0;
        // Contributions run downwards from NRef1_Pos: position 12 with three contributions uses
        // reflections 12, 11 and 10.
        for (int k = 0; k < p.N_Contrib && k < static_cast<int>(p.Contrib.size()); ++k) {
            const int r = p.NRef1_Pos - k;
            if (r >= 1 && r <= maxr) y += double(p.Contrib[k]) * ra.FF(r, pat);
        }
        return y;
    };
    // Makes the calculated total equal the observed one before points are compared: scale 2 with a
    // total of 600 against 300 observed becomes 1. A total of zero or less leaves the scale as it
    // is.
    if (Run_Controls.Nscalef != 0) {
        double A = 0;
        for (const Spr_Point& p : spr.Points) A += sc * sum_point(p);
        if (A > 0) sc = static_cast<float>(sc * spr.Sum_Yobs / A);
    }
    // This flag selects the form of the cost: weighted squares over degrees of freedom when set,
    // otherwise the sum of absolute differences in percent of the observed total.
    const bool chi2 = Run_Controls.Accept_Negative;
    const int iwg = Pattern_Block.Iwg(pat);
    const WGHT_Record& record = Point_Arrays.WGHT(pat);
    double num = 0;
    int j = 0;
    for (Spr_Point& p : spr.Points) {
        ++j;
        p.Ycal = static_cast<float>(sc * sum_point(p));
        const double d = double(p.Yobs) - p.Ycal;
        if (chi2) {
            const double V = Scheme_Weight<double>(iwg, record,
                                                   {.Fo = p.Yobs,
                                                    .Ic = p.Ycal,
                                                    .variance = p.Sigma2,
                                                    .mean_variance = spr.Mean_Sigma2},
                                                   Point_Cost_Weighting)
                                 .V;
            if (V > 0) num += d * d / V;
        } else {
            num += std::abs(d);
        }
        // Only the plot arrays are limited to MaxPOINT; later points still enter the cost.
        if (plot && j <= Dimensions.MaxPOINT) {
            Point_Arrays.Y(j, pat) = p.Yobs;
            Point_Arrays.YC(j, pat) = p.Ycal;
            Point_Arrays.TXV(j, pat) = p.Abscissa;
        }
    }
    if (plot) Pattern_Block.NPTS(pat) = std::min(j, Dimensions.MaxPOINT);
    if (chi2) return divided(num, double(static_cast<int>(spr.Points.size()) - Run_Controls.Nre));
    // Observed 10 and 20 against calculated 12 and 19 give 100 * 3 / 30 = 10.
    return divided(100.0 * num, spr.Sum_Yobs);
}

}  // namespace

// Slots are visited from high down to low in each pass, and that order decides which reflections
// form a group. Besides returning the cost, it overwrites FF and, with Nscalef set, the phase's
// scales.
float SA_Cost_Function(int pat, int ph, int offset, int high, int low, float sumFo, bool plot) {
    auto& ra = Reflection_Arrays;
    // A trial configuration has moved parameters: the moments and the modes the structure
    // factors prepare once are prepared again from it.
    Phase_Flags.Phase_Prepared_Flag(ph) = 0;
    Phase_Flags.Modes_Prepared_Flag(ph) = 0;
    const Reciprocal_Metric m = Phase_Reciprocal_Metric(pat, ph);
    {
        // Built after the trial's moves and confined to this block, so the images are current for
        // each slot and released before the comparison starts.
        const Images_Scope images(pat, ph, offset);
        for (int i = high; i >= low; --i)
            ra.FF(i, pat) = slot_intensity(pat, ph, offset, high, i, m);
    }
    const int ipr = Pattern_Block.Ipr(pat);
    if (ipr == -1 || ipr == -2) return profile_cost(pat, ph, plot);

    if (Run_Controls.Nscalef != 0) {
        // One common factor keeps the ratios between the scales: a calculated total of 250 against
        // sumFo = 500 doubles them all. Slots with code 0 have no scale and are left out, as in
        // the cost below.
        double A = 0;
        for (int i = high; i >= low; --i)
            if (ra.ICOD(i, pat) != 0)
                A +=
                    double(scale_value(ph, ra.ICOD(i, pat), pat)) * ra.CORR(i, pat) * ra.FF(i, pat);
        if (A > 0) {
            const float factor = static_cast<float>(sumFo / A);
            for (int c = 1; c <= 24; ++c)
                Phase_Pattern_Params.Phase_Param_Values(ph, Scale_Slot(c), pat) *= factor;
        }
    }
    const bool chi2 = Run_Controls.Accept_Negative;
    const int iwg = Pattern_Block.Iwg(pat);
    const WGHT_Record& record = Point_Arrays.WGHT(pat);
    double group = 0, num = 0;
    int closed = 0;
    for (int i = high; i >= low; --i) {
        const int code = ra.ICOD(i, pat);
        if (code == 0) continue;
        // A negative FOBS marks a slot whose intensity belongs to an observation further on.
        // Contributions 4, 6 and 5 with FOBS -1, -1 and 14 give one comparison, 14 against 15.
        group += double(scale_value(ph, code, pat)) * ra.CORR(i, pat) * ra.FF(i, pat);
        const float Fo = ra.FOBS(i, pat);
        if (Fo < 0.0f) continue;
        const double Ic = group;
        group = 0;
        if (chi2) {
            const double sig = ra.SIGM(i, pat);
            const Observation_Weight<double> w = Scheme_Weight<double>(
                iwg, record,
                {.Fo = Fo,
                 .Ic = Ic,
                 .variance = sig * sig,
                 .mean_variance = Int_Data(ph, pat).Mean_Variance,
                 .s = ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, pat)},
                Cost_Weighting);
            // An observation without a positive variance adds nothing to the sum, which also
            // avoids dividing by zero.
            if (w.V > 0) num += w.q * (Fo - Ic) * (Fo - Ic) / w.V;
        } else {
            num += std::abs(Fo - Ic);
        }
        ++closed;
        if (plot && closed <= Dimensions.MaxPOINT) {
            Point_Arrays.Y(closed, pat) = Fo;
            Point_Arrays.YC(closed, pat) = static_cast<float>(Ic);
            Point_Arrays.TXV(closed, pat) =
                ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, pat);
        }
    }
    if (plot) Pattern_Block.NPTS(pat) = std::min(closed, Dimensions.MaxPOINT);
    // The degrees of freedom use the distinct parameters of this phase alone, where the profile
    // cost subtracts Nre.
    if (chi2)
        return divided(num,
                       double(Int_Data(ph, pat).Nobs_Int) - phase_parameter_count(pat, ph, offset));
    return divided(100.0 * num, sumFo);
}

// The first target of move m stands at index m and its further ones behind cursor: with count 3
// and cursor 10 they are at 11 and 12, and cursor ends at 12. Moves must therefore be applied in
// sequence with the same cursor.
void SA_Apply_Move(int pat, int ph, int m, int& cursor, const Parameter_Location_Tables& loc,
                   float& shift, bool& reduced) {
    reduced = false;
    const int c = std::abs(loc.count[m]);
    if (loc.atom[m] != 0) {
        auto move = [&](int code) {
            // Atom and slot are packed as 65 * atom + slot, so 132 means atom 2, slot 2. Each
            // target's own code scales the shift, which lets tied parameters move by different
            // amounts or in opposite directions.
            const int a = code / 65, s = code % 65;
            Atom_Arrays.xl(a, s) += Atom_Arrays.xl_Code(a, s) * shift;
        };
        move(loc.atom[m]);
        for (int k = 1; k < c; ++k) move(loc.atom[cursor + k]);
        if (c >= 2) cursor += c - 1;
        return;
    }
    auto& pp = Phase_Pattern_Params;
    if (loc.phase[m] != 0) {
        auto move = [&](int s) {
            pp.Phase_Param_Values(ph, s, pat) += pp.Phase_Param_Codes(ph, s, pat) * shift;
        };
        move(loc.phase[m]);
        for (int k = 1; k < c; ++k) move(loc.phase[cursor + k]);
        if (c >= 2) cursor += c - 1;
        return;
    }
    Mag_Domain_Set_Record* ds = Phase_Domain_Set(ph);
    const int d = loc.domain[m];
    if (!ds || d == 0) return;
    const int n = std::clamp(ds->Domain_Count, 0, Max_Mag_Domains);
    if (n < 1) return;
    // Numbers above n address the second set: with n = 3, d = 5 is population 2 of set 2.
    const int wd = d > n ? 2 : 1, j = d > n ? d - n : d;
    float& moved = ds->Populations(wd, j);
    // The last population takes up the opposite change, so the sum stays constant.
    float& balance = ds->Chirality ? ds->Populations(2, n) : ds->Populations(1, n);
    const float mult = ds->Population_Codes(wd, j);
    float wv = mult * shift;
    // Compares addresses, not values: the balancing population cannot be moved against itself.
    if (&moved == &balance) return;
    // Halves the step until the balance stays within 0 to 1, at most 60 times. Balance 0.1 with a
    // step of 0.3 tries 0.15, then 0.075, leaving 0.025. shift is a reference, so the caller gets
    // the step really taken.
    for (int tries = 0; (balance - wv < 0.0f || balance - wv > 1.0f) && tries < 60; ++tries) {
        shift *= 0.5f;
        wv = mult * shift;
        reduced = true;
    }
    balance -= wv;
    moved += wv;
}

float Metropolis_Probability(float dE, float T) {
    if (dE <= 0.0f) return 1.0f;
    // Written as a negation so that a NaN temperature also ends here; at zero temperature no
    // uphill move passes.
    if (!(T > 0.0f)) return 0.0f;
    const float r = dE / T;
    if (r > 88.7228f) return 0.0f;
    return std::exp(-r);
}

bool Metropolis_Accepts(float dE, float T, float u) {
    if (dE <= 0.0f) return true;
    // The strict comparison rejects a move of probability 0 even when u is 0.
    return u < Metropolis_Probability(dE, T);
}

float Bounded_Trial(float x, float low, float high, int bcond) {
    // Periodic limits shift by one range only, so x must lie within one range of the interval: in
    // 0 to 1, 1.25 becomes 0.25. Without them x stops at the nearer limit.
    if (bcond != 0) {
        if (x < low) x += high - low;
        if (x > high) x -= high - low;
        return x;
    }
    return std::min(high, std::max(low, x));
}

// Acceptance ratios r from 0.4 to 0.6 keep the step. With c = 2, r = 0.8 doubles it, r = 1 triples
// it and r = 0 divides it by 3; the result never exceeds range.
float Corana_Step(float step, float r, float c, float range) {
    if (r > 0.6f)
        step *= 1.0f + c * (r - 0.6f) / 0.4f;
    else if (r < 0.4f)
        step /= 1.0f + c * (0.4f - r) / 0.4f;
    return std::min(step, range);
}

}  // namespace engine
