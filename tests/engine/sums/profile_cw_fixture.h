// The constant-wavelength pattern of the profile tests: one phase in profile matching, five
// reflections of a cubic cell, a polynomial background, and the harness that numbers refined
// parameters, runs the cycle's point loop by the routines of a calculation mode (the general
// path, the fast nuclear path or the fast pseudo-Voigt path), reads back DERIV at every point
// and compares derivatives with central differences.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/support/cycle_test_job.h"
#include "engine/data/reflections_peak.h"
#include "engine/storage/data_model.h"
#include "engine/sums/background_cycle.h"
#include "engine/sums/fast_profile_nuclear.h"
#include "engine/sums/fast_profile_pv.h"
#include "engine/sums/point_background.h"
#include "engine/sums/profile_cw.h"
#include "engine/sums/profile_overlap.h"

namespace profile_test {

using namespace engine;

constexpr int Points = 500;

// A parameter of the harness: a phase slot (phase 1), a global slot of pattern 1, a slot of an
// atom or a component of a propagation vector of phase 1, with the step of its central
// difference.
struct Param {
    const char* name;
    bool global;
    int slot;
    float step;
    double tol = 0.0;  // 0: the table's
    int atom = 0;      // > 0: slot `slot` of this atom
    int kvec = 0;      // > 0: component `slot` of this propagation vector
    // The slot's multiplier (its decoded codeword): the derivative by the parameter is it times
    // the derivative by the slot's value.
    float multiplier = 1.0f;
};

class Profile_CW : public cycle_test::Cycle_Job {
  protected:
    void SetUp() override {
        Cycle_Job::SetUp();
        Prepare(1, 700, 40, 60, 64);
    }

    // Pattern 1 in unit `uni` (0 2theta, 1 time of flight, 2 energy): `Points` points from
    // `first` by `step` with counts to fit, windows of `wdt` and a polynomial background about
    // `bkpos`.
    void Make_Points(int uni, float first, float step, float wdt, float bkpos) {
        auto& pb = Pattern_Block;
        auto& pa = Point_Arrays;
        pb.Uni(1) = uni;
        pb.Job(1) = 0;
        pb.NPTS(1) = Points;
        pb.Thmin(1) = first;
        pb.Step(1) = step;
        pb.Thmax(1) = first + (Points - 1) * step;
        pb.Constant_Step(1) = 1;
        pb.Wdt(1) = wdt;
        pb.Bkpos(1) = bkpos;
        pb.Nba(1) = 0;
        pb.W_PAT(1) = 1.0f;
        Run_Controls.YMAX(1) = 1000.0f;
        Set_Background_Flags(1);
        for (int i = 1; i <= Points; ++i) {
            pa.TXV(i, 1) = first + (i - 1) * step;
            pa.Y(i, 1) = 50.0f + 10.0f * std::sin(0.1f * i);
            pa.VAR(i, 1) = pa.Y(i, 1);
        }
    }

    // One phase of profile code `code` in profile matching (its intensities fixed): a cubic cell
    // a = 4.2 and its five reflections 100, 110, 111, 200 and 210 in the order `hkl` gives.
    void Make_Phase(int code, const int (&hkl)[5][3]) {
        auto& pb = Pattern_Block;
        auto& ra = Reflection_Arrays;
        Phase_Flags.Nph = 1;
        Phase_Flags.Jbt(1) = 2;
        pb.Phase_Contribution(1, 1) = 1;
        pb.Phase_Npr(1, 1) = code;
        cycle_test::Set_Phase_Cell(1, 1, 4.2f, 4.2f, 4.2f, 90.0f, 90.0f, 90.0f);
        for (int j = 1; j <= 5; ++j) {
            ra.IREFS(j, 1) =
                Pack_Reflection_Code(hkl[j - 1][0], hkl[j - 1][1], hkl[j - 1][2], 1, 1);
            ra.REFS(j, refs_column::profile::Intensity_Factor, 1) = 1.0f + 0.1f * j;
            ra.FF(j, 1) = 200.0f * j;
        }
        pb.Phase_Refl_Count(1, 1) = 5;
    }

    // One phase in profile matching (its intensities fixed), five reflections of a cubic cell
    // between 20 and 45 degrees, a polynomial background; windows that hold the whole pattern so
    // that no window edge moves under a difference step.
    void Make_Pattern(int code) {
        auto& pb = Pattern_Block;
        Make_Points(0, 18.0f, 0.06f, 1000.0f, 35.0f);
        pb.Lambda(1, 1) = 1.5406f;
        pb.Lambda(2, 1) = 1.5444f;
        pb.Lambda_Weights(1, 1) = 1.0f;
        pb.AsyLim(1) = 33.0f;
        const int hkl[5][3] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}};
        Make_Phase(code, hkl);
        const auto set = [](int s, float v) {
            Phase_Pattern_Params.Phase_Param_Values(1, s, 1) = v;
        };
        set(1, 0.5f);                                       // Scale
        set(3, 0.05f), set(4, -0.02f), set(5, 0.04f);       // U V W
        set(34, 0.002f);                                    // GauSiz
        set(14, 0.05f), set(35, 0.01f);                     // Asy1 Asy2
        set(36, 0.02f), set(37, 0.005f);                    // Asy3 Asy4
        set(95, 0.003f), set(96, 0.01f), set(97, -0.004f);  // phZero phSyCos phSySin
        pb.Ph_Shift(1, 1) = 1;
        auto& g = Global_Params.Global_Param_Values;
        g(1, 1) = 0.01f, g(2, 1) = 0.02f, g(3, 1) = -0.01f;   // Zero SyCos SySin
        g(14, 1) = 20.0f, g(15, 1) = 3.0f, g(16, 1) = -2.0f;  // Bck_0 Bck_1 Bck_2
        switch (code) {
            case 4:
                set(17, 0.4f), set(15, 0.1f), set(16, 0.06f), set(41, 0.004f), set(42, 0.2f);
                break;
            case 5:
            case 12:
                set(17, 0.4f), set(15, 0.004f), set(33, 0.3f);
                set(41, 0.03f), set(42, 0.015f);
                break;
            case 6:
                set(17, 1.2f), set(15, 0.8f), set(16, 0.04f);
                break;
            case 7:
                set(15, 0.03f), set(16, 0.04f), set(33, 0.2f);
                set(41, 0.03f), set(42, 0.015f);
                break;
            case 11:
                set(17, 0.4f), set(15, 0.004f), set(33, 0.3f), set(41, 0.01f), set(42, 0.01f);
                set(46, 0.03f), set(47, -0.012f), set(48, 0.015f);
                set(49, 0.3f), set(50, 0.003f);
                break;
            default:
                break;
        }
    }

    // The pattern of profile function `code` without the terms the fast paths do not have (the
    // phase's own zero and displacement terms; the strain mixing on the nuclear path of function
    // 5), its background refined.
    void Make_Fast_Pattern(int code) {
        Make_Pattern(code);
        auto& v = Phase_Pattern_Params.Phase_Param_Values;
        for (int s : {95, 96, 97}) v(1, s, 1) = 0.0f;
        if (code == 5) v(1, 33, 1) = 0.0f;
        Pattern_Block.Ph_Shift(1, 1) = 0;
        Pattern_Block.Background_Refined(1) = true;
    }

    // Numbers the parameters 1 .. n in the order given.
    void Refine(const std::vector<Param>& params) {
        int k = 0;
        for (const Param& p : params) {
            ++k;
            if (p.atom > 0) {
                Atom_Arrays.xl_Number(p.atom, p.slot) = k;
                Atom_Arrays.xl_Code(p.atom, p.slot) = p.multiplier;
            } else if (p.kvec > 0) {
                Phase_Flags.Kvec_Numbers(1, p.slot, p.kvec) = k;
                Phase_Flags.Kvec_Codes(1, p.slot, p.kvec) = p.multiplier;
            } else if (p.global) {
                Global_Params.Global_Param_Numbers(p.slot, 1) = k;
                Global_Params.Global_Param_Codes(p.slot, 1) = p.multiplier;
            } else {
                Phase_Pattern_Params.Phase_Param_Numbers(1, p.slot, 1) = k;
                Phase_Pattern_Params.Phase_Param_Codes(1, p.slot, 1) = p.multiplier;
            }
        }
        Run_Controls.Num_Refined_Params = k;
    }

    virtual float& Value(const Param& p) {
        if (p.atom > 0) return Atom_Arrays.xl(p.atom, p.slot);
        if (p.kvec > 0) return Phase_Flags.Kvec_Values(1, p.slot, p.kvec);
        return p.global ? Global_Params.Global_Param_Values(p.slot, 1)
                        : Phase_Pattern_Params.Phase_Param_Values(1, p.slot, 1);
    }

    // The pattern of profile code `code` and the routines of its kind of data: those of a
    // constant-wavelength pattern here, by the pattern's calculation mode (1 and 5 the fast
    // nuclear path, 10 and above the fast pseudo-Voigt path, the general path otherwise), another
    // kind's in a derived fixture.
    virtual void Make(int code) { Make_Pattern(code); }
    virtual void Peak(int r, int& fg, int& fl) {
        const int mode = Pattern_Block.Calculation_Mode(1);
        if (mode == 1 || mode == 5) {
            bool hg = false, hl = false;
            Calc_Peaks_CM_Nuclear(r, 1, hg, hl);
        } else if (mode >= 10) {
            Calc_Peaks_PV_Mode(r, 1, fg, fl);
        } else {
            Calc_CW_Peak_Params(r, 1, fg, fl);
        }
    }
    virtual void Point(int i, float x) {
        const int mode = Pattern_Block.Calculation_Mode(1);
        if (mode == 1 || mode == 5)
            Calc_Profile_CM_Nuclear(i, 1, x);
        else if (mode >= 10)
            Calc_Profile_PV_Mode(i, 1, x);
        else
            Calc_CW_Profile(i, 1, x);
    }
    virtual void Step(int& fg, int& fl) { Run_CW_Pattern_Step(1, fg, fl); }
    // What the cycle does before it walks the points: the background of every point here; a
    // derived fixture adds what its phases need afresh in every cycle.
    virtual void Begin_Cycle() { Calc_Cycle_Background(1); }
    int reflections_ = 5;

    // The peak parameters of every reflection, then the windows of each point.
    void Prepare_Cycle() {
        int fg = 0, fl = 0;
        for (int r = 1; r <= reflections_; ++r) Peak(r, fg, fl);
        Set_Contributing_Reflections(1, Points);
    }

    // The calculated pattern with its background, by the cycle's point loop.
    std::vector<double> Pattern() {
        int fg = 0, fl = 0;
        Begin_Cycle();
        Step(fg, fl);
        std::vector<double> y(Points + 1, 0.0);
        for (int i = 1; i <= Points; ++i) y[i] = Point_Arrays.YC(i, 1) + Get_Point_Background(i, 1);
        return y;
    }
    // The same in calculation mode `mode`.
    std::vector<double> Pattern_In(int mode) {
        Pattern_Block.Calculation_Mode(1) = mode;
        return Pattern();
    }

    // DERIV(k) at every point, by the peak and point routines of the pattern's calculation mode.
    std::vector<std::vector<double>> Derivatives(int n) {
        int fg = 0, fl = 0;
        Begin_Cycle();
        for (int r = 1; r <= reflections_; ++r) Peak(r, fg, fl);
        std::vector<std::vector<double>> d(n + 1, std::vector<double>(Points + 1, 0.0));
        const int maxr = Dimensions.MaxREFLX;
        for (int i = 1; i <= Points; ++i) {
            const int kr = Point_Arrays.KR(i, 1);
            Pattern_Block.First_Refl_At_Point(1) = kr % maxr;
            Pattern_Block.Last_Refl_At_Point(1) = (kr / maxr) % maxr;
            Point(i, Point_Arrays.TXV(i, 1));
            for (int k = 1; k <= n; ++k) d[k][i] = Parameter_Arrays.DERIV(k);
        }
        return d;
    }
    std::vector<std::vector<double>> Derivatives_In(int mode, int n) {
        Pattern_Block.Calculation_Mode(1) = mode;
        return Derivatives(n);
    }

    // The central difference of the pattern by p, at every point (the pattern as Pattern()
    // computes it in the pattern's calculation mode).
    std::vector<double> Central_Difference(const Param& p) {
        float& v = Value(p);
        const float v0 = v;
        v = v0 + p.step;
        const auto up = Pattern();
        v = v0 - p.step;
        const auto down = Pattern();
        v = v0;
        const double h = (static_cast<double>(v0) + p.step) - (static_cast<double>(v0) - p.step);
        std::vector<double> fd(Points + 1, 0.0);
        for (int i = 1; i <= Points; ++i) fd[i] = p.multiplier * (up[i] - down[i]) / h;
        return fd;
    }

    // The largest |b| over the points.
    static double Largest(const std::vector<double>& b) {
        double largest = 0.0;
        for (int i = 1; i <= Points; ++i) largest = std::max(largest, std::fabs(b[i]));
        return largest;
    }
    // The worst difference of a from b over the points, relative to the largest |b|.
    static double Relative(const std::vector<double>& a, const std::vector<double>& b) {
        double worst = 0.0;
        for (int i = 1; i <= Points; ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
        const double largest = Largest(b);
        return largest > 0.0 ? worst / largest : (worst > 0.0 ? 1.0 : 0.0);
    }

    // Every parameter's derivative against the central difference of the pattern; the worst
    // point, relative to the largest derivative of that parameter, within `tol`.
    // `models` gives the phase its broadening and shift models after the pattern is made.
    void Check(int code, const std::vector<Param>& params, double tol,
               const std::function<void()>& models = {}) {
        Make(code);
        if (models) models();
        Refine(params);
        Prepare_Cycle();
        const auto analytic = Derivatives(static_cast<int>(params.size()));
        for (std::size_t k = 0; k < params.size(); ++k) {
            const Param& p = params[k];
            const auto fd = Central_Difference(p);
            double worst = 0.0;
            for (int i = 1; i <= Points; ++i)
                worst = std::max(worst, std::fabs(fd[i] - analytic[k + 1][i]));
            const double largest = Largest(fd);
            EXPECT_GT(largest, 0.0) << "code " << code << " " << p.name << " acts on nothing";
            EXPECT_LE(worst, (p.tol > 0.0 ? p.tol : tol) * largest + 1e-6)
                << "code " << code << " " << p.name << ": worst " << worst << " of " << largest;
        }
    }
};

}  // namespace profile_test
