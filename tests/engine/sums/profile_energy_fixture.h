// The energy-dispersive pattern of the profile tests: the constant-wavelength fixture's phase
// and reflections on an energy axis, with the shape values of every profile code an
// energy-dispersive pattern takes.
#pragma once

#include <cmath>

#include "engine/sums/profile_energy.h"
#include "profile_cw_fixture.h"

namespace profile_test {

constexpr float E_Min = 15.0f, E_Step = 0.05f, Dtt1 = 71.1f, Dtt2 = 0.02f;

// Five reflections of a cubic cell (a = 4.2) between 17 and 38 keV, one phase in profile
// matching, a polynomial background with its inverse terms.
class Profile_Energy : public Profile_CW {
  protected:
    void Make(int code) override {
        auto& pb = Pattern_Block;
        Make_Points(2, E_Min, E_Step, 1000.0f, 25.0f);
        pb.Dtt1_Total(1) = Dtt1;
        pb.Dtt2_Total(1) = Dtt2;
        const int hkl[5][3] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}};
        Make_Phase(code, hkl);
        const auto set = [](int s, float v) {
            Phase_Pattern_Params.Phase_Param_Values(1, s, 1) = v;
        };
        set(1, 0.5f);                                    // Scale
        set(3, 1.0e-4f), set(4, 0.002f), set(5, 0.02f);  // U V W
        set(34, 0.005f);                                 // G-Size
        auto& g = Global_Params.Global_Param_Values;
        g(1, 1) = 0.03f, g(2, 1) = Dtt1, g(3, 1) = Dtt2;
        g(14, 1) = 20.0f, g(15, 1) = 3.0f, g(16, 1) = -2.0f;       // Bck_0 .. Bck_2
        g(23, 1) = 100.0f, g(24, 1) = 1000.0f, g(25, 1) = 1.0e4f;  // Bck_9 .. Bck_11
        if (code == 5) set(17, 0.3f), set(15, 0.005f);
        if (code == 7) set(15, 0.002f), set(16, 0.05f), set(33, 0.2f);
        // m = 1.2 + 10 / E + 200 / E^2: from 2.5 at the lowest peak to 1.6 at the highest.
        if (code == 6) set(17, 1.2f), set(15, 0.1f), set(16, 0.02f);
        if (code == 8) Numerical_Shapes();
        if (code == 11) {
            set(17, 0.3f), set(15, 0.005f);                     // low-energy eta
            set(46, 2.0e-4f), set(47, 0.001f), set(48, 0.03f);  // U-Rght V-Rght W-Rght
            set(49, 0.4f), set(50, 0.004f);                     // EtaRght0 X-Rght
        }
    }
    // Two tabulated shapes on u = Delta/H from -2.5 to 2.5 by 0.25, both of unit area and
    // vanishing at the table's ends: a Gaussian of unit FWHM at 15 keV and (1 - (u/2.5)^2)^4,
    // twice as wide, at 40 keV.
    void Numerical_Shapes() {
        auto& rc = Run_Controls;
        rc.Shape_Points = Shape_Nodes;
        rc.Shape_Count = 2;
        rc.Shape_Values(1) = 15.0f, rc.Shape_Values(2) = 40.0f;
        for (int i = 1; i <= Shape_Nodes; ++i) {
            const double u = Shape_Node(i), x = u * u;
            const double g = 0.93943727 * std::exp(-2.7725887 * x);
            const double b = std::pow(1.0 - x / 6.25, 4) / (2.5 * 256.0 / 315.0);
            rc.Shape_Abscissa(i) = static_cast<float>(u);
            rc.Shape_Table_1(i, 1) = static_cast<float>(g);
            rc.Shape_Table_1(i, 2) = static_cast<float>(b);
        }
    }
    static constexpr int Shape_Nodes = 21;
    static double Shape_Node(int i) { return -2.5 + 0.25 * (i - 1); }
    void Peak(int r, int& fg, int& fl) override { Calc_Energy_Peak_Params(r, 1, fg, fl); }
    void Point(int i, float x) override {
        int point = i;
        Calc_Energy_Profile(point, 1, x);
    }
    void Step(int& fg, int& fl) override { Run_Energy_Pattern_Step(1, fg, fl); }
    float& Value(const Param& p) override {
        if (p.global && p.slot == 2) return Pattern_Block.Dtt1_Total(1);
        if (p.global && p.slot == 3) return Pattern_Block.Dtt2_Total(1);
        return Profile_CW::Value(p);
    }
};

}  // namespace profile_test
