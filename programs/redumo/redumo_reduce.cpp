// The reduction: scaling, absences, groups of equivalent observations (of one satellite arm in
// propagation-vector mode), weighted averages, dubious groups and the agreement statistics.
#include <algorithm>
#include <cmath>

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
        if (quarnel::Is_Integral_Vector(d)) return l;
    }
    return 0;
}

IVec3 Main_Indices(const Vec3& h, int arm) {
    if (arm == 0) return Rounded_Int(h);
    const Vec3& k = State.Gk.Star_K(arm);
    return Rounded_Int({{h(1) - k(1), h(2) - k(2), h(3) - k(3)}});
}

void Write_Member_Line(int e, const Observation& o, int arm) {
    if (State.Settings.K_Given) {
        const IVec3 hi = Main_Indices(o.H, arm);
        Listing(rt::Format_Text("(i8,3f8.4,18x,2f12.3,3x,3i4,i5,i12,f10.4)", e, o.H(1), o.H(2),
                                o.H(3), o.Intensity, o.Sigma, hi(1), hi(2), hi(3), arm, o.Numor,
                                o.Angle[0]));
    } else {
        const IVec3 hi = Rounded_Int(o.H);
        Listing(rt::Format_Text("(i8,3i4,18x,2f12.3,i12,f10.4)", e, hi(1), hi(2), hi(3),
                                o.Intensity, o.Sigma, o.Numor, o.Angle[0]));
    }
}

void Write_Summary_Line(const Merged_Reflection& m) {
    const Observation& g = State.Obs(m.First);
    std::string line;
    if (State.Settings.K_Given) {
        line = rt::Format_Text("('   =>',3f8.4,3i7,2f12.3)", g.H(1), g.H(2), g.H(3), m.NEqv,
                               m.First, m.Last, m.Average, m.Sigma);
    } else {
        const IVec3 hi = Rounded_Int(g.H);
        line = rt::Format_Text("('   =>   ',3i4,i4,2i7,2f12.3)", hi(1), hi(2), hi(3), m.NEqv,
                               m.First, m.Last, m.Average, m.Sigma);
    }
    Listing(line + Dubious_Text(m.Dubious));
    Listing("");
}

void Reject(const Observation& o) {
    ++State.Stats.N_Rejected;
    const float* a = o.Angle;
    if (State.Settings.K_Given) {
        rt::Write_Line(Reject_Unit,
                       rt::Format_Text("(3f8.4,2f12.3,4f8.2,i12)", o.H(1), o.H(2), o.H(3),
                                       o.Intensity, o.Sigma, a[0], a[1], a[2], a[3], o.Numor));
    } else {
        const IVec3 hi = Rounded_Int(o.H);
        rt::Write_Line(Reject_Unit,
                       rt::Format_Text("(3i4,2f12.3,4f8.2,i12)", hi(1), hi(2), hi(3), o.Intensity,
                                       o.Sigma, a[0], a[1], a[2], a[3], o.Numor));
    }
}

// The average, sigma and dubious flag of group m from its members.
void Average_Group(Merged_Reflection& m, double weight_sum) {
    const Reduction_Settings& s = State.Settings;
    const Observation_Table& t = State.Obs;
    double avg = 0.0;
    for (int k = m.First; k <= m.Last; ++k) {
        const Observation& o = t(k);
        if (o.Owner != m.First) continue;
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
        if (std::abs(avg - o.Intensity) / avg > s.Dubious_Threshold) dubious = 1;
    }
    const double n = m.NEqv;
    const double s_exp = std::sqrt(var), s_prop = std::sqrt(sig2) / n, s_mean = sig / n;
    m.Average = static_cast<float>(avg);
    m.Sigma = static_cast<float>(s.Statistics ? s_prop : std::max(s_mean, s_exp));
    m.Dubious = dubious;
}

}  // namespace

void Apply_Scale() {
    if (!State.Settings.Scale_Given) return;
    for (Observation& o : State.Obs.Rows) {
        o.Intensity *= State.Settings.Scale;
        o.Sigma *= State.Settings.Scale;
    }
}

void Reduce_Observations() {
    const Reduction_Settings& s = State.Settings;
    Observation_Table& t = State.Obs;
    Merged_Reflection_Table& mt = State.Merged;
    const bool kmode = s.K_Given;
    const int n = t.N;
    const int every = std::max(100, n / 60);
    for (int e = 1; e <= n; ++e) {
        if (e % every == 0) Console("=> Reflection:" + rt::Format_Text("(i10)", e));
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
        for (int f = e + 1; f <= n; ++f) {
            Observation& of = t(f);
            if (std::abs(oe.Angle[0] - of.Angle[0]) > 0.2f) break;
            if (s.Format_Code == 7 && std::abs(oe.Lambda - of.Lambda) > 0.1f) continue;
            bool joins = false;
            int b = 0;
            if (!kmode) {
                joins = quarnel::Are_Equivalent_Reflections_Real(h, of.H, State.Spg, s.Friedel);
            } else {
                b = Arm_Of(of.H);
                if (b == arm)
                    joins = arm > 0
                                ? quarnel::Is_K_Equivalent_In_Group(oe.H, of.H, State.Gk, s.Friedel)
                                : quarnel::Are_Equivalent_Reflections_Real(oe.H, of.H, State.Spg,
                                                                           s.Friedel);
            }
            if (!joins) continue;
            if (m.NEqv >= Max_Group_Members)
                Stop(" => More than 256 equivalent observations of reflection" +
                     rt::Format_Text("(i8)", e) + ": the group is too large");
            of.Owner = e;
            ++m.NEqv;
            w_sum += 1.0 / (double(of.Sigma) * of.Sigma);
            m.Last = f;
            Write_Member_Line(f, of, b);
        }
        Average_Group(m, w_sum);
        State.Stats.Sigma_Sum += m.Sigma;
        Write_Summary_Line(m);
        mt.Rows.push_back(m);
        mt.M = static_cast<int>(mt.Rows.size());
    }
}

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
    st.R_Internal = static_cast<float>(100.0 * s_d / std::max(1.0, s_i));
    st.R_Weighted = static_cast<float>(100.0 * std::sqrt(s_num / std::max(1.0, s_den)));
    st.Average_Intensity = M > 0 ? static_cast<float>(s_i / M) : 0.0f;
    st.Average_Sigma = M > 0 ? static_cast<float>(st.Sigma_Sum / M) : 0.0f;
}

}  // namespace redumo
