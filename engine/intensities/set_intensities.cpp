// The cycle's work on patterns of sets of single crystals or Laue photographs (Uni 10): the
// calculated intensity of every observation from the F^2 of its unique reflection (computed once
// per cycle), its set's scale and its correction factor, added to the normal equations; the
// twin-domain form on the observations themselves; and the agreement factors of a phase in such
// a pattern with the final pass's listing, files and correction file.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "crystal/reflection_records.h"
#include "engine/data/integrated_file.h"
#include "engine/intensities/integrated_factors.h"
#include "engine/intensities/integrated_intensities.h"
#include "engine/intensities/integrated_sets.h"
#include "engine/intensities/laue_sets.h"
#include "engine/intensities/merge_reflections.h"
#include "engine/intensities/parameter_slots.h"
#include "engine/intensities/sxtal_extinction.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/sums/profile_fast_derivs.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

using quarnel::IVec3;
using quarnel::Vec3;

// Calculates the intensities of patterns made of several sets, feeds them to the normal equations
// and evaluates their agreement. Calc_Integrated_Sets computes each unique reflection once and
// reuses its F2 and derivatives for every observation assigned to it, whereas
// Calc_Integrated_Sets_Twin computes a structure factor for each observation. Both collect
// intensities in a Group, which fit_observation fits or drops when an observation closes it.
// RFactors_Integrated_Sets and Calc_Sets_Obs_Calc_Ratio read the FF values left in the slots, so a
// calculation has to come first. All walk the slots from the highest index down, because a group's
// members precede its closing observation.
constexpr int Listing = 7, Summary = 8, Bad_Unit = 77;

using namespace parameter_slots;

// Limits the parameter count to the smallest of the arrays indexed by it, so that loops up to the
// result stay within them; a negative count becomes 0.
int refined_count(int npar) {
    const auto& pa = Parameter_Arrays;
    return std::clamp(
        npar, 0,
        std::min({pa.DERIV.extent(1), pa.VX.extent(1), pa.RJAC.extent(1), pa.RJAC.extent(2)}));
}

// Number of atoms that precede those of phase ph in the common list. With 4 and 3 atoms in the
// first two phases, phase 3 has offset 7.
int atom_offset(int ph) {
    int offset = 0;
    for (int q = 1; q < ph; ++q) offset += Phase_Flags.Nat(q);
    return offset;
}

// The per-slot values of a unique reflection's structure factor, kept under the slot the
// structure factor was computed with, copied to an observation's slot.
void copy_reflection_values(int from, int to, int pat) {
    // The representative observation already holds the values in its own slot.
    if (from == to) return;
    auto& ra = Reflection_Arrays;
    Magnetic_Store(to, pat) = Magnetic_Store(from, pat);
    ra.ASFA(to, pat) = ra.ASFA(from, pat);
    ra.BSFA(to, pat) = ra.BSFA(from, pat);
    ra.FHASEN(to, pat) = ra.FHASEN(from, pat);
}

// One observation (or the group it closes) into the normal equations, as the other integrated
// intensities are added: negative observations are members of the group the next one closes.
struct Group {
    // Derivatives of the group's calculated total, indexed by parameter number from 1, with entry
    // 0 unused. clear sets the values to zero and keeps the length, so the vector is sized once
    // for all groups.
    std::vector<float> acc;
    double G = 0.0;
    void clear() {
        std::fill(acc.begin(), acc.end(), 0.0f);
        G = 0.0;
    }
};

// Call it for every observation once its own intensity and derivatives have been added to g. It
// either leaves the group open for the next observation or ends it, with or without a contribution
// to the normal equations.
void fit_observation(int pat, int q, int j, int npar, Group& g) {
    const auto& ra = Reflection_Arrays;
    const auto& pb = Pattern_Block;
    const float Fo = ra.FOBS(j, pat), sig = ra.SIGM(j, pat);
    // A negative Fo leaves the group open, while one from 0 up to the limit ends it and drops all
    // its members. With Rmub = 2 and sigma = 5, an Fo of -1 keeps collecting, 8 discards the group
    // and 12 is fitted.
    if (Fo < pb.Rmub(q, pat) * sig) {
        if (Fo >= 0.0f) g.clear();
        return;
    }
    float V = 0.0f, Q = 1.0f;
    Observation_Variance(pat, q, j, Fo, static_cast<float>(g.G), V, Q);
    const Integrated_Phase_Data& d = Int_Data(q, pat);
    // The same scaling as in the agreement factors, with the chi-square stored by their last
    // evaluation, so fit and factors weight an observation alike.
    if (pb.Rmuc(q, pat) > 0.9f && d.Sxtal_Chi2 > 0.1f) V *= d.Sxtal_Chi2;
    V = std::max(V, 1.0e-10f);
    const double W = double(Q) * pb.Rmua(q, pat) * pb.W_PAT(pat) / V;
    // The pointer skips the unused entry 0, so that parameter 1 comes first. The residual is the
    // observation minus the total of the group, not minus the last member's share.
    fast_path::Add_Normal_Equations(g.acc.data() + 1, static_cast<float>(W),
                                    static_cast<float>(Fo - g.G), npar);
    g.clear();
}

}  // namespace

// Works phase by phase in three walks: find a representative slot for each unique reflection,
// compute F2 and its derivatives there, then build every observation from them. An observation
// with no unique reflection is left out of the last walk.
void Calc_Integrated_Sets(int pat, int npar) {
    auto& ra = Reflection_Arrays;
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    npar = refined_count(npar);
    int first = 0, last = 0;
    if (!Set_Pattern_Slots(pat, first, last)) return;
    // Clears all slots at the start, so that observations skipped below, for lack of a unique
    // reflection or of a contributing phase, do not keep an F2 from an earlier cycle.
    for (int j = first; j >= last; --j) ra.FF(j, pat) = 0.0f;
    Group g;
    g.acc.assign(static_cast<std::size_t>(npar) + 1, 0.0f);
    fast_path::Normal_Equations_Hold hold;
    // The derivatives of the unique reflections' F^2, one row of npar per reflection: a store
    // of the sets' own, so that the profile patterns of the job keep theirs.
    std::vector<float> store;
    std::vector<int> representative;
    Set_Correction_Table& lists = Set_Corrections();
    Set_Structure_Factor_Count = 0;
    for (int q = 1; q <= pf.Nph; ++q) {
        if (pb.Phase_Contribution(q, pat) == 0) continue;
        Set_Unique_Table& u = Set_Unique(q);
        if (u.Count <= 0) continue;
        const int offset = atom_offset(q);
        const int Nsym = pf.Nsym(q), Nat = pf.Nat(q), Cen = pf.Cen(q);
        store.assign(static_cast<std::size_t>(u.Count) * static_cast<std::size_t>(npar), 0.0f);
        // The first observation of each unique reflection in this pattern is where the
        // structure-factor routines keep the reflection's values.
        representative.assign(static_cast<std::size_t>(u.Count) + 1, 0);
        // The walk goes downward and a filled entry is not replaced, so the representative is the
        // observation with the highest slot index.
        for (int j = first; j >= last; --j) {
            if (Set_Observation_Phase(j, pat) != q) continue;
            const int r = Set_Assigned_Row(j, pat);
            if (r >= 1 && r <= u.Count && representative[static_cast<std::size_t>(r)] == 0)
                representative[static_cast<std::size_t>(r)] = j;
        }
        for (int r = 1; r <= u.Count; ++r) {
            Set_Unique_Row& row = u.Rows[static_cast<std::size_t>(r - 1)];
            const int slot = representative[static_cast<std::size_t>(r)];
            // A unique reflection without an observation in this pattern is not computed. The walk
            // over the observations does not refer to its row either.
            if (slot < 1) continue;
            const IVec3 ih{{row.h, row.k, row.l}};
            const Vec3 H{{float(row.h), float(row.k), float(row.l)}};
            for (int k = 1; k <= npar; ++k) deriv(k) = 0.0f;
            float F = 0.0f;
            Calc_Integrated_Reflection(pat, slot, q, Nsym, Nat, offset, Cen, ih, H, row.s * row.s,
                                       F);
            row.F2 = F;
            ++Set_Structure_Factor_Count;
            // Row r starts at (r - 1) * npar: with 10 parameters, reflection 3 begins at element
            // 20. The copy is needed because deriv is shared working space that the next
            // reflection overwrites.
            float* d = store.data() + static_cast<std::size_t>(r - 1) * npar;
            for (int k = 1; k <= npar; ++k) d[k - 1] = deriv(k);
        }
        // A group does not continue from one phase into the next.
        g.clear();
        int n = 0;
        for (int j = first; j >= last; --j) {
            if (Set_Observation_Phase(j, pat) != q) continue;
            const int r = Set_Assigned_Row(j, pat);
            if (r < 1 || r > u.Count) continue;
            for (int k = 1; k <= npar; ++k) deriv(k) = 0.0f;
            const int code = ra.ICOD(j, pat);
            double I = 0.0;
            if (code != 0) {
                // Counts the observations with a nonzero code in the order of the walk; the number
                // is also the observation's entry in the correction table. It can exceed the size
                // of the table, hence the test before the wavelength is stored.
                ++n;
                // The sign of the code does not matter and the set number stays within 1 to 24: -2
                // uses the scale of set 2.
                const int c = std::clamp(std::abs(code), 1, 24);
                const float S = slot_value(q, Scale_Slot(c), pat);
                const float lambda = ra.REFS(j, refs_column::set::Wavelength, pat);
                if (n <= static_cast<int>(lists.Entries.size()))
                    lists.Entries[static_cast<std::size_t>(n - 1)].Lambda = lambda;
                const Set_Unique_Row& row = u.Rows[static_cast<std::size_t>(r - 1)];
                const float F2 = row.F2;
                const Vec3 H{{float(row.h), float(row.k), float(row.l)}};
                // Comes before CORR is read for the intensity and before the derivatives are
                // formed, which need the returned slope.
                const float slope = Calc_Laue_Extinction(pat, j, q, H, row.s, lambda, F2, n);
                // Below this limit the division by F2 is left out, and the structural parameters
                // add nothing for this observation.
                if (F2 >= 1.0e-10f) {
                    const float* d = store.data() + static_cast<std::size_t>(r - 1) * npar;
                    const float f = (1.0f + slope) / F2;
                    for (int k = 1; k <= npar; ++k) deriv(k) += d[k - 1] * f;
                }
                const int nS = slot_number(q, Scale_Slot(c), pat);
                // The relative derivative of the intensity by its own scale is 1/S. With S = 0.5
                // and I = 50 the group receives 100, which is the correction times F2. A scale
                // near zero gives 0 to avoid the division.
                if (valid_number(nS)) deriv(nS) = S < 1.0e-15f ? 0.0f : 1.0f / S;
                I = double(ra.CORR(j, pat)) * S * F2;
                for (int k = 1; k <= npar; ++k) g.acc[k] += static_cast<float>(I * deriv(k));
                ra.FF(j, pat) = F2;
                // The magnetic part, the A and B parts and the phase exist only in the
                // representative's slot until they are copied here; the factors and Fourier
                // records later read them by observation.
                copy_reflection_values(representative[static_cast<std::size_t>(r)], j, pat);
            } else {
                // An observation with code 0 adds no intensity, but fit_observation is still
                // called for it, because an Fo that is not negative ends the group whatever the
                // code.
                ra.FF(j, pat) = 0.0f;
                ra.CORR(j, pat) = 1.0f;
            }
            g.G += I;
            fit_observation(pat, q, j, npar, g);
        }
        // n starts from 0 again for each phase, so the table and its count describe the last phase
        // worked on.
        lists.Count = n;
    }
    // Given once after all phases rather than for each observation concerned.
    if (Extinction_Warning) Write_Message(Extinction_Warning_Text);
}

// Observations of different domains share one scale and divide it by fractions. The indices of
// each observation are used directly, and the structure factor is computed in its own slot with no
// copying.
void Calc_Integrated_Sets_Twin(int pat, int npar) {
    auto& ra = Reflection_Arrays;
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    npar = refined_count(npar);
    int first = 0, last = 0;
    if (!Set_Pattern_Slots(pat, first, last)) return;
    Group g;
    g.acc.assign(static_cast<std::size_t>(npar) + 1, 0.0f);
    fast_path::Normal_Equations_Hold hold;
    for (int q = 1; q <= pf.Nph; ++q) {
        if (std::abs(pb.Irf(q, pat)) != 4 && Run_Controls.Cry != 4) continue;
        const int offset = atom_offset(q);
        const int Nsym = pf.Nsym(q), Nat = pf.Nat(q), Cen = pf.Cen(q);
        // With fewer than two domains N becomes 1, the loop over the fractions does not run and
        // f[1] is 1, so the common scale alone applies.
        const int N = std::clamp(pf.N_Domains(q), 1, 24);
        const float S1 = slot_value(q, Scale_Slot(1), pat);
        const int nS = slot_number(q, Scale_Slot(1), pat);
        std::array<float, 25> f{};
        std::array<int, 25> fn{};
        float others = 0.0f;
        // The slots after the first scale hold the fractions of domains 1 to N - 1, and the last
        // domain takes the rest. For two domains with 0.3 in Scale_Slot(2), the fractions are 0.3
        // and 0.7.
        for (int e = 1; e < N; ++e) {
            f[e] = slot_value(q, Scale_Slot(e + 1), pat);
            fn[e] = slot_number(q, Scale_Slot(e + 1), pat);
            others += f[e];
        }
        f[N] = 1.0f - others;
        const quarnel::Cell_Type& cell = pf.Phase_Cell(q);
        g.clear();
        for (int j = first; j >= last; --j) {
            if (Set_Observation_Phase(j, pat) != q) continue;
            int h = 0, k = 0, l = 0;
            Unpack_Integrated_Code(ra.IREFS(j, pat), h, k, l);
            const int iv = ra.IHKL(j, pat);
            Vec3 H{{float(h), float(k), float(l)}};
            if (iv > 0)
                for (int a = 1; a <= 3; ++a) H(a) += pf.Kvec_Values(q, a, iv);
            // Computed from the present cell and the shifted indices, so it follows a cell that
            // changes during the refinement.
            const float s = quarnel::Calc_Sinthl_Real(H, cell);
            for (int i = 1; i <= npar; ++i) deriv(i) = 0.0f;
            const int code = ra.ICOD(j, pat);
            double I = 0.0;
            if (code != 0) {
                float F = 0.0f;
                Calc_Integrated_Reflection(pat, j, q, Nsym, Nat, offset, Cen, IVec3{{h, k, l}}, H,
                                           s * s, F);
                ra.FF(j, pat) = F;
                const int dom = std::clamp(std::abs(code), 1, N);
                const float w = S1 * f[dom];
                // Every observation of a set carries its own wavelength.
                Calc_Sxtal_Extinction(pat, j, q, H, s * s,
                                      ra.REFS(j, refs_column::set::Wavelength, pat));
                // The correction depends on F as well, so a change of F acts twice: directly and
                // through the correction. kx carries both parts relative to F, and the common
                // factor CORR is applied once further down.
                const float kx = 1.0f + F * Extinction_Log_Slope;
                for (int i = 1; i <= npar; ++i) {
                    // Parameters held in the six slots from Ext1 on act through the correction and
                    // not through F. Their derivatives therefore take the weight w without kx.
                    bool ext = false;
                    for (int e = 0; e < 6; ++e)
                        ext = ext || slot_number(q, phase_slot::Ext1 + e, pat) == i;
                    deriv(i) *= ext ? w : w * kx;
                }
                // Set after the loop above, which would otherwise multiply it by w. The fraction
                // and F are what remains when the common scale is differentiated.
                if (valid_number(nS)) deriv(nS) = f[dom] * F;
                // The last fraction is 1 minus the others, so each free fraction lowers it. With
                // S1 = 2 and F = 50, an observation of the last domain gives every refined
                // fraction -100, while one of another domain gives its own fraction +100.
                if (dom == N) {
                    for (int e = 1; e < N; ++e)
                        if (valid_number(fn[e])) deriv(fn[e]) -= S1 * F;
                } else if (valid_number(fn[dom])) {
                    deriv(fn[dom]) += S1 * F;
                }
                // The correction multiplies all derivatives and the intensity alike, so it is
                // applied once here and not in the terms above.
                const float corr = ra.CORR(j, pat);
                for (int i = 1; i <= npar; ++i) g.acc[i] += deriv(i) * corr;
                I = double(w) * F * corr;
            } else {
                ra.FF(j, pat) = 0.0f;
                ra.CORR(j, pat) = 1.0f;
            }
            g.G += I;
            fit_observation(pat, q, j, npar, g);
        }
    }
    if (Extinction_Warning) Write_Message(Extinction_Warning_Text);
}

// Fills one ratio of summed observed to summed calculated intensity per phase, indexed from 1. It
// relies on the FF values of an earlier calculation and changes nothing in the normal equations. A
// phase without a positive calculated sum gets 0.
void Calc_Sets_Obs_Calc_Ratio(int pat, std::vector<float>& ratios) {
    auto& ra = Reflection_Arrays;
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    ratios.assign(static_cast<std::size_t>(pf.Nph) + 1, 0.0f);
    int first = 0, last = 0;
    if (!Set_Pattern_Slots(pat, first, last)) return;
    for (int q = 1; q <= pf.Nph; ++q) {
        double obs = 0.0, calc = 0.0, group = 0.0;
        for (int j = first; j >= last; --j) {
            if (Set_Observation_Phase(j, pat) != q) continue;
            const int code = ra.ICOD(j, pat);
            if (code != 0) {
                int h = 0, k = 0, l = 0;
                Unpack_Integrated_Code(ra.IREFS(j, pat), h, k, l);
                const Vec3 H{{float(h), float(k), float(l)}};
                // The slot's correction is kept and put back after use, so the call leaves the
                // stored factors as the last calculation set them.
                const float s = ra.REFS(j, refs_column::set::Sin_Theta_Lambda, pat),
                            keep = ra.CORR(j, pat);
                Calc_Sxtal_Extinction(pat, j, q, H, s * s,
                                      ra.REFS(j, refs_column::set::Wavelength, pat));
                group += double(slot_value(q, Scale_Slot(std::clamp(std::abs(code), 1, 24)), pat)) *
                         ra.FF(j, pat) * ra.CORR(j, pat);
                ra.CORR(j, pat) = keep;
            }
            const float Fo = ra.FOBS(j, pat);
            // The group stays open, and its calculated sum waits for the observation that closes
            // it.
            if (Fo < 0.0f) continue;
            // A rejected observation adds to neither sum, so the ratio always compares the same
            // groups on both sides. The group is reset below in either case.
            if (code != 0 && Fo >= pb.Rmub(q, pat) * ra.SIGM(j, pat)) {
                obs += Fo;
                calc += group;
            }
            group = 0.0;
        }
        ratios[static_cast<std::size_t>(q)] = calc > 0.0 ? static_cast<float>(obs / calc) : 0.0f;
    }
    if (Extinction_Warning) Write_Message(Extinction_Warning_Text);
}

namespace {

// The items must come in the order phase number, RF2, RF2w, RF, Chi2.
constexpr const char* Factor_Block =
    "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ ' =>    RF  "
    "-factor : ',g10.3/' =>    Chi2(Intens): ',g10.3)";

void write_correction_file() {
    const Set_Correction_Table& c = Set_Corrections();
    // The count can be larger than the table, since observations are counted even when there is no
    // room to store them.
    const int n = std::min(c.Count, static_cast<int>(c.Entries.size()));
    std::vector<int> order(static_cast<std::size_t>(std::max(n, 0)));
    // The sort works on a list of indices, so the table keeps the order of the observations; equal
    // wavelengths stay in that order too.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return c.Entries[static_cast<std::size_t>(a)].Lambda <
               c.Entries[static_cast<std::size_t>(b)].Lambda;
    });
    // Without a free unit, or when the file cannot be opened, the function returns without writing
    // and without a message.
    const int unit = rt::First_Free_Unit();
    if (unit < 0 || rt::Open_Unit(unit, "correction_file.inf",
                                  {rt::File_Status::Replace, rt::File_Action::Write}) != rt::IO_OK)
        return;
    rt::Write_Line(unit,
                   "   h   k   l      Lambda        Flux   Absorption   Efficiency   Extinction");
    for (int i : order) {
        const Set_Correction_Entry& e = c.Entries[static_cast<std::size_t>(i)];
        // A factor of a job far from a fit may fill its field or pass it: each number whole and
        // parted from the one before, as the file's readers take numbers.
        rt::Write_Formatted_Whole(unit, "(3i4,5f12.5)", e.h, e.k, e.l, e.Lambda, e.Flux,
                                  e.Absorption, e.Efficiency, e.Extinction);
    }
    rt::Close_Unit(unit);
}

}  // namespace

// Works in two stages. The first goes through the observations, adds up the sums and keeps one
// Line for each; the second writes from those lines in the final pass. This way the largest
// difference of the phase is known before the first bad reflection has to be judged, with no need
// for an earlier report pass.
float RFactors_Integrated_Sets(int pat, int ph, int option, int cycle) {
    auto& ra = Reflection_Arrays;
    auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const auto& rc = Run_Controls;
    const int n = pat, P = ph;
    Integrated_Phase_Data& d = Int_Data(P, n);
    const bool final_pass = option == 1, report = option == 0;
    const bool vectors = pf.Nvk(P) != 0;
    const bool prf = final_pass && pb.Prf(n) != 0;
    const int fou = pb.Fou(n);
    const std::string code(quarnel::Trimmed(Run_File_Names(0)));

    const Integrated_Scales scale_of(P, n);

    d.SumF2w = d.SumF2w_Main = d.SumF2w_Sat = 0.0f;
    Integrated_Factor_Sums sums;
    double Ic = 0.0;
    const bool plot = pb.Ls2(n) == 4 && pb.Ipr(n) >= 0;
    std::vector<Prf_Entry> entries;
    int first = 0, last = 0;
    const bool any = Set_Pattern_Slots(n, first, last);
    const bool twin = Run_Controls.Twin_Domains_Present;
    // An observation counts for the phase when it is its own and, outside the twin form, when
    // it refers to a unique reflection (the others are not fitted either).
    const auto counted = [&](int i) {
        return Set_Observation_Phase(i, n) == P && (twin || Set_Assigned_Row(i, n) != 0);
    };
    // The largest |Dif/sig| of the phase, for the bad-reflection list: a first pass.
    float max_dif = 0.0f;

    // What the first stage knows about an observation and the writing stage needs. member marks a
    // negative observation inside an open group; such a line carries no total and no difference of
    // its own.
    struct Line {
        int i;
        double Ical, mag, Ic, dif;
        bool member, included;
        int group = -1;  // the line of the group's first member (its own for a lone one)
    };
    std::vector<Line> lines;
    int group_start = -1;
    for (int i = first; any && i >= last; --i) {
        if (Set_Observation_Phase(i, n) != P) continue;
        const int cod = ra.ICOD(i, n);
        const bool live = cod != 0 && counted(i);
        double Ical = 0.0, mag = 0.0;
        if (live) {
            const float s = scale_of(cod);
            Ical = double(s) * ra.FF(i, n) * ra.CORR(i, n);
            mag = double(s) * Magnetic_Store(i, n) * ra.CORR(i, n);
            if (rc.Cry == 4) ra.FOBS(i, n) = static_cast<float>(Ical);
        }
        // Still gets a line so that it appears in the listing, but it neither adds to the running
        // total nor closes an open group.
        if (!counted(i)) {
            lines.push_back({i, 0.0, 0.0, 0.0, 0.0, false, false});
            continue;
        }
        Ic += Ical;
        if (ra.FOBS(i, n) < 0.0f) {
            if (group_start < 0) group_start = static_cast<int>(lines.size());
            lines.push_back({i, Ical, mag, 0.0, 0.0, true, false});
            continue;
        }
        const float Fo = ra.FOBS(i, n), sig = ra.SIGM(i, n);
        const bool included = Fo >= pb.Rmub(P, n) * sig && cod != 0;
        Integrated_Residual res;
        if (included) res = Add_Included_Observation(sums, d, n, P, i, Ic, plot, false);
        // Signed difference, weighted as in the sums; for an accepted observation its square is
        // the term added to the weighted residual.
        const double dif = std::sqrt(res.q / res.V) * res.delta;
        max_dif = std::max(max_dif, static_cast<float>(std::abs(dif)));
        // The size is read before the new line is added, so for an observation without earlier
        // members it is that line's own index.
        lines.push_back({i, Ical, mag, Ic, dif, false, included,
                         group_start >= 0 ? group_start : static_cast<int>(lines.size())});
        Ic = 0.0;
        group_start = -1;
    }

    if (final_pass) {
        Open_Integrated_Final_Files(n, P, prf, fou);
        rt::Write_Line(Listing, " => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2");
        rt::Write_Line(Listing,
                       "   h   k   l ivk   cod      Iobs         Ical       Ical(mag)     "
                       "Dif/sig  Flux.Ext.Abs.Eff    Sinthet/lamb     Lambda ");
        if (rc.Cry != 4)
            Open_Bad_Reflections_File(
                code, rt::File_Status::Unknown,
                "  => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2",
                "   h   k   l ivk   cod       Iobs          Ical       Dif/sig   ");
        for (std::size_t index = 0; index < lines.size(); ++index) {
            const Line& L = lines[index];
            const int i = L.i;
            int h = 0, k = 0, l = 0;
            Unpack_Integrated_Code(ra.IREFS(i, n), h, k, l);
            const int iv = ra.IHKL(i, n), cod = ra.ICOD(i, n);
            const bool live = cod != 0 && counted(i);
            // Members are judged by their code alone, since the sigma test applies to the closing
            // observation; the other lines show whether they entered the sums.
            const std::string marker =
                L.member ? (live ? "     " : " Excl") : (L.included ? "     " : " Excl");
            if (L.member) {
                Write_Listing(Listing, "(4i4,i6,13x,f13.4,f14.4,14x,f12.5,a,2f14.5,2x,a)", h, k, l,
                              iv, cod, float(L.Ical), float(L.mag), ra.CORR(i, n), marker,
                              ra.REFS(i, refs_column::set::Sin_Theta_Lambda, n),
                              ra.REFS(i, refs_column::set::Wavelength, n),
                              std::string(quarnel::Trimmed(ra.extraSXinfo(i, n))));
                continue;
            }
            const float Fo = ra.FOBS(i, n);
            Write_Listing(Listing, "(4i4,i6,2f13.4,2f14.4,f12.5,a,2f14.5)", h, k, l, iv, cod, Fo,
                          float(L.Ical), float(L.mag), float(L.dif), ra.CORR(i, n), marker,
                          ra.REFS(i, refs_column::set::Sin_Theta_Lambda, n),
                          ra.REFS(i, refs_column::set::Wavelength, n));
            if (prf && L.included)
                entries.push_back(
                    {h, k, l, iv, ra.REFS(i, refs_column::set::Sin_Theta_Lambda, n), Fo,
                     float(L.Ic), ra.SIGM(i, n), float(L.dif),
                     quarnel::Fixed_Text("  " + std::string(quarnel::Trimmed(ra.extraSXinfo(i, n))),
                                         60)});
            // The comparison is strict, so nothing is listed when all differences are 0. With a
            // largest difference of 5, lines beyond 3 in absolute value are copied.
            if (rc.Cry != 4 && std::abs(L.dif) > 0.60 * max_dif)
                rt::Write_Formatted_Whole(Bad_Unit, "(4i4,i6,2f13.4,f14.4)", h, k, l, iv, cod, Fo,
                                          float(L.Ical), float(L.dif));
            // Lines not counted for the phase keep the group value -1 and are passed over here.
            if (fou != 0 && rc.Cry != 0 && L.group >= 0) {
                // Every member of the group shares its ratio of observed to calculated; a
                // member left out by its code gets no record.
                std::vector<Integrated_Fourier_Record> records;
                const double r = L.Ic > 0.0 ? std::sqrt(std::max(double(Fo), 0.0) / L.Ic) : 1.0;
                // The relative error of F is half that of the intensity: Fo = 100 with sigma = 10
                // gives 0.05.
                const double t = Fo != 0.0f ? ra.SIGM(i, n) / (2.0 * Fo) : 0.0;
                for (std::size_t g = static_cast<std::size_t>(L.group); g <= index; ++g) {
                    const int j = lines[g].i;
                    // Uncounted observations can lie between the first member and the closing one,
                    // so each line of the range is tested again.
                    if (ra.ICOD(j, n) == 0 || !counted(j)) continue;
                    const double sc = double(scale_of(ra.ICOD(j, n))) * ra.CORR(j, n);
                    records.push_back(Cluster_Fourier_Record(j, n, r, t, sc));
                }
                Write_Fourier_Records(fou, records, marker);
            }
        }
        if (prf) Write_Prf_Entries(entries, "(f12.5,4f12.2,3i4,i5,a)");
    }
    if (plot && n == rc.Plot_Pattern) {
        pb.NPTS(n) = sums.points;
        Refresh_Live_Plot(cycle);
    }
    if (final_pass) Close_Integrated_Final_Files(n, P, prf, fou);

    // After the loop, because it replaces the chi-square that the variances of the observations
    // above may have used.
    const Integrated_Factors factors = Store_Integrated_Factors(sums, d, n, P);
    const float RF2 = factors.RF2, RF2w = factors.RF2w, RF = factors.RF, chi2 = factors.chi2;
    if (report) {
        Write_Message_Num(" => Phase:", P, 0.0f, 1);
        Write_Message_Num(" =>    RF2 -factor : ", 0, RF2, 2);
        Write_Message_Num(" =>    RF2w-factor : ", 0, RF2w, 2);
        Write_Message_Num(" =>    RF  -factor : ", 0, RF, 2);
        Write_Message_Num(" =>    Chi2(Intens): ", 0, chi2, 2);
        Write_Listing(Listing, Factor_Block, P, RF2, RF2w, RF, chi2);
    } else if (final_pass) {
        rt::Write_Line(Listing, "");
        Write_Integrated_Factor_Heading(n);
        Write_Listing(Summary, Factor_Block, P, RF2, RF2w, RF, chi2);
        Write_Listing(Listing, Factor_Block, P, RF2, RF2w, RF, chi2);
        if (vectors) Write_Satellite_Factors(Satellite_Factors_Of(sums, d));
        write_correction_file();
    }
    return chi2;
}

}  // namespace engine
