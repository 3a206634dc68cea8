// Interim definitions of routines that other engine folders own and have not delivered yet, so
// that the engine programs link and a run reaches them. Each is weak: the owner's definition
// replaces it as soon as it is part of the build, and this file then loses its entry. Those that
// cannot do their work here stop the run with a message that says so; the contributing
// reflections are built for the kinds of data the engine calculates so far.

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/cycle/run_services.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"

#define MARLINDE_INTERIM __attribute__((weak))

namespace engine {

namespace rt = quarnel::runtime;

namespace {

[[noreturn]] void not_available(const char* what) {
    Show_Stop_Warning(std::string(" ") + what + " is not available in this build of the engine", 1);
    std::abort();  // Show_Stop_Warning with a stop flag does not return
}

struct Abscissa {
    int n;
    int size() const { return Pattern_Block.NPTS(n); }
    float operator()(int i) const { return Point_Arrays.TXV(i, n); }
};

int point_index(int n, float x) {
    const auto& pb = Pattern_Block;
    if (pb.Constant_Step(n) != 0 && pb.Step(n) != 0.0f)
        return static_cast<int>((x - pb.Thmin(n)) / pb.Step(n) + 1.5f);
    return quarnel::Find_Bracket_Index(Abscissa{n}, pb.NPTS(n), x);
}

}  // namespace

MARLINDE_INTERIM void Read_ZID_File(std::optional<int>) {
    not_available("The control-file reader");
}

MARLINDE_INTERIM void Set_Contributing_Reflections(int n, int npoints) {
    const auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    const auto& r = Reflection_Arrays;
    Write_Message_Num(" Ordering reflections contributing to each point for pattern:", n, 0.0f, 1);
    const int maxr = Dimensions.MaxREFLX;
    npoints = std::clamp(npoints, 0, pa.KR.extent(1));
    int nref = 0;
    for (int ph = 1; ph <= Phase_Flags.Nph; ++ph) nref += pb.Phase_Refl_Count(ph, n);
    nref = std::min(nref, maxr - 1);
    std::vector<int> first(static_cast<std::size_t>(npoints) + 1, 0),
        last(static_cast<std::size_t>(npoints) + 1, 0);
    const float zero = Global_Params.Global_Param_Values(1, n);
    const float sycos = Global_Params.Global_Param_Values(2, n);
    const float sysin = Global_Params.Global_Param_Values(3, n);
    for (int j = 1; j <= nref; ++j) {
        const int q = r.IREFS(j, n) / 134217728;
        const int ph = q >= 0 ? q : 8 - q;
        const float H = r.REFS(j, 1, n), P = r.REFS(j, 2, n);
        const float wl = pb.Wdt(n) * H;
        const float wr =
            ph >= 1 && ph <= NPHT && pb.Phase_Npr(ph, n) == 11 ? pb.Wdt(n) * r.HALFL(j, n) : wl;
        float z = zero;
        if (pb.Uni(n) == 0 && ph >= 1 && ph <= NPHT) {
            const auto& pp = Phase_Pattern_Params;
            z += pp.Phase_Param_Values(ph, 95, n) +
                 (sysin + pp.Phase_Param_Values(ph, 97, n)) * std::sin(P / 57.29578f) +
                 (sycos + pp.Phase_Param_Values(ph, 96, n)) * std::cos(P / 114.59156f);
        } else if (pb.Uni(n) == 1) {
            z += pb.Dtt2_Total(n) * r.REFS(j, 4, n) * r.REFS(j, 4, n);
        }
        const int a = std::max(point_index(n, P - wl + z), 1);
        const int b = std::min(point_index(n, P + wr + z), npoints);
        for (int i = a; i <= b; ++i) {
            last[i] = j;
            if (first[i] == 0) first[i] = j;
        }
    }
    for (int k = 1; k <= std::min(pb.Nex(n), IEXCL); ++k) {
        if (pb.Thmin(n) >= pb.Excl_High(k, n)) continue;
        const int lo = std::max(point_index(n, pb.Excl_Low(k, n)), 1);
        const int hi = std::min(point_index(n, pb.Excl_High(k, n)), npoints);
        for (int i = lo; i <= hi; ++i) first[i] = 0, last[i] = 1;
        if (hi >= npoints) break;
    }
    for (int i = 1; i <= npoints; ++i)
        if (first[i] > 1) {
            first[i] = 1;
            break;
        } else if (first[i] == 1) {
            break;
        }
    bool any = false;
    for (int i = 1; i <= npoints; ++i) {
        pa.KR(i, n) = last[i] * maxr + first[i];
        const int m = last[i] - first[i] + 1;
        if (first[i] != 0 && m > Dimensions.MaxOVERL) {
            Write_Message(" Excessive peak overlap! (see *.OUT)");
            rt::Write_Formatted(7, "(a,i3)", " => Excessive peak overlap for pattern ", n);
            rt::Write_Formatted(7, "(a,i6,a,i6,a)", "    at the ", i, "th step there are ", m,
                                " reflections");
            rt::Write_Formatted(7, "(a,/,a,f8.3)",
                                " => Solutions: ", "    Decrease the value of *WDT* which is now ",
                                pb.Wdt(n));
            rt::Write_Formatted(7, "(a,/,a,/,a,/,a,i6)",
                                "    Perhaps the FWHM parameters give too broad peaks",
                                "    Change the starting values of FWHM parameters!",
                                "    The maximun allowed number of reflections contributing",
                                "    to a single point is: ", Dimensions.MaxOVERL);
            Show_Stop_Warning(" Excessive peak overlap", 1);
        }
        any |= pa.KR(i, n) != 0 && pa.KR(i, n) != maxr;
    }
    if (!any) Show_Stop_Warning(" NO REFLECTIONS FOUND -> Check your input data", 1);
}

MARLINDE_INTERIM void Calc_CW_Peak_Params(int, int, bool&, bool&) {
    not_available("The profile calculation of this constant-wavelength pattern");
}
MARLINDE_INTERIM void Calc_CW_Profile(int&, int, float) {
    not_available("The profile calculation of this constant-wavelength pattern");
}
MARLINDE_INTERIM void Calc_Peaks_PV_Mode(int, int, bool&, bool&) {
    not_available("The pseudo-Voigt profile calculation mode");
}
MARLINDE_INTERIM void Calc_Profile_PV_Mode(int&, int, float) {
    not_available("The pseudo-Voigt profile calculation mode");
}
MARLINDE_INTERIM void Calc_TOF_Peak_Params(int, int, bool&, bool&) {
    not_available("The time-of-flight profile calculation");
}
MARLINDE_INTERIM void Calc_TOF_Profile(int&, int, float) {
    not_available("The time-of-flight profile calculation");
}
MARLINDE_INTERIM void Calc_Energy_Peak_Params(int, int, bool&, bool&) {
    not_available("The energy-dispersive profile calculation");
}
MARLINDE_INTERIM void Calc_Energy_Profile(int&, int, float) {
    not_available("The energy-dispersive profile calculation");
}
MARLINDE_INTERIM void Calc_Integrated_Sets(int, int) {
    not_available("The refinement of integrated intensities");
}
MARLINDE_INTERIM void Calc_Integrated_Sets_Twin(int, int) {
    not_available("The refinement of integrated intensities");
}
MARLINDE_INTERIM void Calc_Integrated_Intensities(int, int) {
    not_available("The refinement of integrated intensities");
}
MARLINDE_INTERIM void Calc_Integrated_Intensities_Twin(int, int) {
    not_available("The refinement of integrated intensities");
}
MARLINDE_INTERIM void Simulate_Flipping_Ratios(int) {
    not_available("The simulation of flipping ratios");
}
MARLINDE_INTERIM void Simulate_Sxtal_Intensities(int) {
    not_available("The simulation of single-crystal intensities");
}
MARLINDE_INTERIM float RFactors_Integrated(int, int, int, int) {
    not_available("The refinement of integrated intensities");
}
MARLINDE_INTERIM float RFactors_Integrated_Sets(int, int, int, int) {
    not_available("The refinement of integrated intensities");
}

MARLINDE_INTERIM void Set_Cylinder_Absorption(float) {
    not_available("The cylinder absorption of time-of-flight data");
}

}  // namespace engine
