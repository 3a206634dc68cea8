// The reduction: scaling, absences, groups of equivalent observations (of one satellite arm in
// propagation-vector mode), weighted averages, dubious groups and the agreement statistics.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "crystal/kvector.h"
#include "crystal/reflection_equivalence.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "redumo.h"

namespace redumo {

namespace rt = quarnel::runtime;

namespace {

// The first arm l with h - k(l) integral, 0 when there is none.
int Arm_Of(const Vec3& h) {
    const quarnel::K_Group_Record& gk = State.Gk;
    for (int l = 1; l <= gk.Nk; ++l) {
        const Vec3& k = gk.Star_K(l);
        const Vec3 d{{h(1) - k(1), h(2) - k(2), h(3) - k(3)}};
        // The first fit wins, so of two arms that differ by an integral vector the lower number is
        // returned. For k = (0.5 0 0) the indices (1.5 0 2) leave (1 0 2) and match.
        if (quarnel::Is_Integral_Vector(d)) return l;
    }
    return 0;
}

// Gives the integral part of h after its arm is taken off: (1.5 0 2) with k = (0.5 0 0) gives (1 0
// 2). The arm must come from Arm_Of for the same h, or the rounding would hide a real remainder.
IVec3 Main_Indices(const Vec3& h, int arm) {
    if (arm == 0) return Rounded_Int(h);
    const Vec3& k = State.Gk.Star_K(arm);
    return Rounded_Int({{h(1) - k(1), h(2) - k(2), h(3) - k(3)}});
}

// The listings write an observation's intensity and sigma, and their averages, whole: the
// integrated-intensity file bounds them at reading to its own wider fields.
void Write_Member_Line(int e, const Observation& o, int arm) {
    // The blank 18x field keeps the place where the summary line prints the number of members and
    // the first and last observation.
    if (State.Settings.K_Given) {
        const IVec3 hi = Main_Indices(o.H, arm);
        Listing(rt::Format_Text_Whole("(i8,3f8.4,18x,2f12.3,3x,3i4,i5,i12,f10.4)", e, o.H(1),
                                      o.H(2), o.H(3), o.Intensity, o.Sigma, hi(1), hi(2), hi(3),
                                      arm, o.Numor, o.Angle[0]));
    } else {
        const IVec3 hi = Rounded_Int(o.H);
        Listing(rt::Format_Text_Whole("(i8,3i4,18x,2f12.3,i12,f10.4)", e, hi(1), hi(2), hi(3),
                                      o.Intensity, o.Sigma, o.Numor, o.Angle[0]));
    }
}

// The widths put the average and sigma under the members' own values. With a propagation vector
// both kinds of line use 50 columns before them (5 + 24 + 21 and 8 + 24 + 18), otherwise 38 (8 +
// 12 + 18 in each).
void Write_Summary_Line(const Merged_Reflection& m) {
    const Observation& g = State.Obs(m.First);
    std::string line;
    if (State.Settings.K_Given) {
        line = rt::Format_Text_Whole("('   =>',3f8.4,3i7,2f12.3)", g.H(1), g.H(2), g.H(3), m.NEqv,
                                     m.First, m.Last, m.Average, m.Sigma);
    } else {
        const IVec3 hi = Rounded_Int(g.H);
        line = rt::Format_Text_Whole("('   =>   ',3i4,i4,2i7,2f12.3)", hi(1), hi(2), hi(3), m.NEqv,
                                     m.First, m.Last, m.Average, m.Sigma);
    }
    Listing(line + Dubious_Text(m.Dubious));
    Listing("");
}

// Counts the observation and writes it to the reject file. Its Owner stays 0, and as groups only
// take observations after their first one, it enters no later average.
void Reject(const Observation& o) {
    ++State.Stats.N_Rejected;
    const float* a = o.Angle;
    if (State.Settings.K_Given) {
        rt::Write_Line(Reject_Unit, rt::Format_Text_Whole("(3f8.4,2f12.3,4f8.2,i12)", o.H(1),
                                                          o.H(2), o.H(3), o.Intensity, o.Sigma,
                                                          a[0], a[1], a[2], a[3], o.Numor));
    } else {
        const IVec3 hi = Rounded_Int(o.H);
        rt::Write_Line(Reject_Unit, rt::Format_Text_Whole("(3i4,2f12.3,4f8.2,i12)", hi(1), hi(2),
                                                          hi(3), o.Intensity, o.Sigma, a[0], a[1],
                                                          a[2], a[3], o.Numor));
    }
}

// The average, sigma and dubious flag of group m from its members.
void Average_Group(Merged_Reflection& m, double weight_sum) {
    const Reduction_Settings& s = State.Settings;
    const Observation_Table& t = State.Obs;
    double avg = 0.0;
    for (int k = m.First; k <= m.Last; ++k) {
        const Observation& o = t(k);
        // Members of other groups can lie between First and Last, so the owner decides who counts.
        if (o.Owner != m.First) continue;
        // Dividing by weight_sum makes the weights add up to 1, so the sum must cover exactly the
        // members of this group. Intensities 100 and 110 with sigmas 2 and 4 get weights 0.8 and
        // 0.2 and average to 102.
        avg += (1.0 / (double(o.Sigma) * o.Sigma)) / weight_sum * o.Intensity;
    }
    double var = 0.0, sig2 = 0.0, sig = 0.0;
    int dubious = 0;
    for (int k = m.First; k <= m.Last; ++k) {
        const Observation& o = t(k);
        if (o.Owner != m.First) continue;
        const double w = (1.0 / (double(o.Sigma) * o.Sigma)) / weight_sum;
        var += w * (o.Intensity - avg) * (o.Intensity - avg);
        sig2 += double(o.Sigma) * o.Sigma;
        sig += o.Sigma;
        // The deviation is relative to the average, and a single member beyond the threshold marks
        // the whole group. In the example 110 is off by 8 / 102, about 0.078.
        if (std::abs(avg - o.Intensity) / avg > s.Dubious_Threshold) dubious = 1;
    }
    const double n = m.NEqv;
    // For the same example the weighted variance is 0.8 * 4 + 0.2 * 64 = 16, so the spread is 4;
    // the propagated error is sqrt(20) / 2, about 2.24, and the mean sigma is 3. The result is
    // 2.24 with Statistics and 4 without.
    const double s_exp = std::sqrt(var), s_prop = std::sqrt(sig2) / n, s_mean = sig / n;
    m.Average = static_cast<float>(avg);
    m.Sigma = static_cast<float>(s.Statistics ? s_prop : std::max(s_mean, s_exp));
    m.Dubious = dubious;
}

// Ordinary mode compares the rounded indices of the group's first member with each candidate
// within 0.0002 per component. A candidate farther than that from integers never matches, and
// for the others the test is equality of orbits under the operators that the library's test
// uses (the reduced ones, their products with the inversion in a centric group, and -h with
// Friedel's law). So each observation gets the largest member of the orbit of its rounded
// indices as a key, and a group's candidates are the later observations of the same key.
using Orbit_Key = std::array<int, 3>;

struct Orbit_Key_Hash {
    std::size_t operator()(const Orbit_Key& k) const {
        std::size_t h = 1469598103934665603ull;
        // The indices are folded in one after another, so their order matters to the hash. The
        // unsigned cast gives negative indices a defined value; keys that collide are still told
        // apart by the map's own comparison.
        for (int x : k)
            h = (h ^ static_cast<std::size_t>(static_cast<unsigned>(x))) * 1099511628211ull;
        return h;
    }
};

Orbit_Key Orbit_Key_Of(const IVec3& h) {
    const quarnel::SpaceGroup_Record& g = State.Spg;
    const int reduced = std::clamp(g.Num_Reduced_Ops, 0, g.Operators.size());
    const int n = std::min((g.Centring == 1 ? 1 : 2) * reduced, g.Operators.size());
    // The search starts from h itself, so the key is valid even with no operators. Largest means
    // lexicographic order: with the identity and Friedel's law, (-1 2 0) and (1 -2 0) both get the
    // key (1 -2 0).
    Orbit_Key best = {h(1), h(2), h(3)};
    for (int i = 1; i <= n; ++i) {
        const quarnel::IMat3& r = g.Operators(i).Rotation;
        Orbit_Key k;
        for (int j = 1; j <= 3; ++j)
            k[static_cast<std::size_t>(j - 1)] = h(1) * r(1, j) + h(2) * r(2, j) + h(3) * r(3, j);
        best = std::max(best, k);
        if (State.Settings.Friedel) best = std::max(best, Orbit_Key{-k[0], -k[1], -k[2]});
    }
    return best;
}

bool Near_Integral(const Vec3& h) {
    for (int i = 1; i <= 3; ++i)
        if (std::abs(h(i) - std::round(h(i))) > quarnel::Reflection_Index_Tolerance) return false;
    return true;
}

// The observations of each orbit, in ascending order.
struct Orbit_Index {
    std::vector<Orbit_Key> Key;  // observation i is entry i - 1
    // False for an observation too far from integers. It can still begin a group of its own but is
    // passed over as a candidate for another.
    std::vector<bool> Comparable;
    std::unordered_map<Orbit_Key, std::vector<int>, Orbit_Key_Hash> Members;
};

// Fills the three tables in one pass over the observations. The pass runs upwards, which leaves
// every member list sorted; the binary search in Reduce_Observations depends on that.
void Build_Orbit_Index(Orbit_Index& index) {
    const Observation_Table& t = State.Obs;
    index.Key.resize(static_cast<std::size_t>(t.N));
    index.Comparable.resize(static_cast<std::size_t>(t.N));
    for (int i = 1; i <= t.N; ++i) {
        const std::size_t ii = static_cast<std::size_t>(i - 1);
        index.Key[ii] = Orbit_Key_Of(Rounded_Int(t(i).H));
        index.Comparable[ii] = Near_Integral(t(i).H);
        index.Members[index.Key[ii]].push_back(i);
    }
}

}  // namespace

void Apply_Scale() {
    if (!State.Settings.Scale_Given) return;
    for (Observation& o : State.Obs.Rows) {
        // Intensity and sigma change by the same factor, so their ratio is kept. Each call
        // multiplies again.
        o.Intensity *= State.Settings.Scale;
        o.Sigma *= State.Settings.Scale;
    }
}

// Each observation without an owner starts a group and collects later equivalents, and the group
// is then averaged, listed and stored. Owners must be 0 at the start and the table ordered by the
// first angle.
void Reduce_Observations() {
    const Reduction_Settings& s = State.Settings;
    Observation_Table& t = State.Obs;
    Merged_Reflection_Table& mt = State.Merged;
    const bool kmode = s.K_Given;
    const int n = t.N;
    // Progress is shown at most about 60 times, and not more often than every 100 observations:
    // 60000 observations give a step of 1000.
    const int every = std::max(100, n / 60);
    Orbit_Index orbits;
    if (!kmode) Build_Orbit_Index(orbits);
    for (int e = 1; e <= n; ++e) {
        if (e % every == 0) Console_Line("=> Reflection:" + rt::Format_Text("(i10)", e));
        Observation& oe = t(e);
        if (oe.Owner != 0) continue;
        Vec3 h = oe.H;
        int arm = 0;
        // Fundamental reflections are tested for absences in both modes; satellites never.
        if (!kmode || quarnel::Is_Integral_Vector(h)) {
            const Vec3 hr = Rounded(h);
            if (quarnel::Is_Reflection_Absent_Real(hr, State.Spg)) {
                Reject(oe);
                continue;
            }
            if (!kmode) h = hr;
        }
        // The arm is sought with the unrounded indices, since rounding would remove the fraction
        // that identifies it.
        if (kmode) arm = Arm_Of(h);
        if (mt.M >= Max_Observations) Stop(" => Too many merged reflections: the limit is 400000");
        Merged_Reflection m;
        m.First = m.Last = e;
        m.NEqv = 1;
        m.Arm = arm;
        m.Indices = kmode ? Main_Indices(h, arm) : Rounded_Int(h);
        oe.Owner = e;
        double w_sum = 1.0 / (double(oe.Sigma) * oe.Sigma);
        Write_Member_Line(e, oe, arm);
        // Adds observation f to the group and keeps owner, count, weight sum and Last in step.
        // Candidates come in ascending order, so the latest one is the end of the range that
        // Average_Group scans.
        auto join = [&](int f, int b) {
            Observation& of = t(f);
            if (m.NEqv >= Max_Group_Members)
                Stop(" => More than 256 equivalent observations of reflection" +
                     rt::Format_Text("(i8)", e) + ": the group is too large");
            of.Owner = e;
            ++m.NEqv;
            w_sum += 1.0 / (double(of.Sigma) * of.Sigma);
            m.Last = f;
            Write_Member_Line(f, of, b);
        };
        if (!kmode) {
            const std::vector<int>& same =
                orbits.Members[orbits.Key[static_cast<std::size_t>(e - 1)]];
            for (auto it = std::upper_bound(same.begin(), same.end(), e); it != same.end(); ++it) {
                const Observation& of = t(*it);
                // The angle is compared with the group's first observation, not with the previous
                // member: from 30.00, 30.15 is accepted and 30.25 ends the search. The order of
                // the table allows a break here, whereas wavelengths are not ordered and need a
                // continue.
                if (std::abs(oe.Angle[0] - of.Angle[0]) > 0.2f) break;
                if (!orbits.Comparable[static_cast<std::size_t>(*it - 1)]) continue;
                if (s.Format_Code == 7 && std::abs(oe.Lambda - of.Lambda) > 0.1f) continue;
                join(*it, 0);
            }
        } else {
            // With a propagation vector there is no orbit index, so each later observation within
            // the angle limit is tested in turn. Members must share the arm; arm 0 is compared
            // under the space group, the others under the group of k.
            for (int f = e + 1; f <= n; ++f) {
                const Observation& of = t(f);
                if (std::abs(oe.Angle[0] - of.Angle[0]) > 0.2f) break;
                if (s.Format_Code == 7 && std::abs(oe.Lambda - of.Lambda) > 0.1f) continue;
                const int b = Arm_Of(of.H);
                if (b != arm) continue;
                const bool joins =
                    arm > 0 ? quarnel::Is_K_Equivalent_In_Group(oe.H, of.H, State.Gk, s.Friedel)
                            : quarnel::Are_Equivalent_Reflections_Real(oe.H, of.H, State.Spg,
                                                                       s.Friedel);
                if (joins) join(f, b);
            }
        }
        // The weight sum is final only now that all members have joined.
        Average_Group(m, w_sum);
        State.Stats.Sigma_Sum += m.Sigma;
        Write_Summary_Line(m);
        mt.Rows.push_back(m);
        mt.M = static_cast<int>(mt.Rows.size());
    }
}

// Measures the agreement within groups of two or more members; single observations have nothing to
// be compared with. It relies on the owners and averages set by Reduce_Observations.
void Compute_Statistics() {
    const Observation_Table& t = State.Obs;
    Reduction_Statistics& st = State.Stats;
    double s_i = 0.0, s_d = 0.0, s_num = 0.0, s_den = 0.0;
    int n_eqv = 0;
    for (const Merged_Reflection& m : State.Merged.Rows) {
        if (m.NEqv < 2) continue;
        double inv = 0.0;
        for (int k = m.First; k <= m.Last; ++k)
            if (t(k).Owner == m.First) inv += 1.0 / (double(t(k).Sigma) * t(k).Sigma);
        // Scales the weights of a group to add up to 1, so a group with small sigmas does not
        // outweigh the rest. For 100 and 110 with sigmas 2 and 4, v is 3.2, the numerator 16 and
        // the denominator 10420, which gives R-weighted of about 3.92 per cent; R-internal is 10 /
        // 210, or 4.76.
        const double v = 1.0 / inv;
        for (int k = m.First; k <= m.Last; ++k) {
            const Observation& o = t(k);
            if (o.Owner != m.First) continue;
            const double d = double(m.Average) - o.Intensity;
            const double s2 = double(o.Sigma) * o.Sigma;
            s_i += o.Intensity;
            s_d += std::abs(d);
            s_num += v * d * d / s2;
            s_den += v * (o.Intensity / double(o.Sigma)) * (o.Intensity / double(o.Sigma));
            ++n_eqv;
        }
    }
    const int M = State.Merged.M;
    st.N_Eqv = n_eqv;
    // The lower bound of 1 on both denominators gives 0 instead of a division by zero when no
    // group has a second member.
    st.R_Internal = static_cast<float>(100.0 * s_d / std::max(1.0, s_i));
    st.R_Weighted = static_cast<float>(100.0 * std::sqrt(s_num / std::max(1.0, s_den)));
    st.Average_Intensity = M > 0 ? static_cast<float>(s_i / M) : 0.0f;
    st.Average_Sigma = M > 0 ? static_cast<float>(st.Sigma_Sum / M) : 0.0f;
}

}  // namespace redumo
