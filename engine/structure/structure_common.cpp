#include "engine/structure/structure_common.h"

#include <cmath>

#include "engine/structure/user_scattering.h"

namespace engine::sf {

float Magnetic_Atom_Form_Factor(int ipat, int n, float s2) {
    const int sp = std::abs(n);
    if (!Species_In_Table(sp)) return 0.0f;
    const int nsc = Pattern_Block.Nsc(ipat);
    if (nsc < 0 && sp <= -nsc) {
        float f = 1.0f;
        Interpolate_Scatt_Factor(ipat, 2000.0f * std::sqrt(s2), sp, f);
        return f;
    }
    return Seven_Coefficient_Value(sp, ipat, s2);
}

void Nuclear_Scattering_Factor(int ipat, int iph, int sp, float s2, float& f, float& fpp) {
    f = 1.0f;
    fpp = 0.0f;
    if (sp <= 0 || !Species_In_Table(sp)) return;
    const float dfp = Pattern_Block.Scatt_Value1(sp, ipat);
    fpp = Pattern_Block.Scatt_Value2(sp, ipat);
    const int nsc = Pattern_Block.Nsc(ipat);
    if (nsc < 0 && sp <= -nsc && Pattern_Block.Scatt_Table_Count(sp, ipat) >= 1) {
        float t = 1.0f;
        Interpolate_Scatt_Factor(ipat, 2000.0f * std::sqrt(s2), sp, t);
        f = t + dfp;
        return;
    }
    f = Gaussian_Form_Factor(sp, ipat, s2) + dfp;
    if (std::abs(Pattern_Block.Jtyp(iph, ipat)) == 4)
        f = Mott_Bethe(Species_Value(11, sp, ipat), f, s2);
}

int Operators_In_Record(int iph) {
    return Phase_Flags.Phase_SpaceGroup(iph).Operators.size();
}

void Fill_Operator_Lanes(int iph, const quarnel::Vec3& h, int first, int last, bool identity_first,
                         Operator_Lanes& lanes) {
    const auto& ops = Phase_Flags.Phase_SpaceGroup(iph).Operators;
    last = std::min({last, ops.size(), N_EQ});
    int n = 0;
    for (int k = std::max(first, 1); k <= last && n < N_EQ; ++k, ++n) {
        if (identity_first && k == first) {
            lanes.h1[n] = h(1);
            lanes.h2[n] = h(2);
            lanes.h3[n] = h(3);
            lanes.tau[n] = 0.0f;
        } else {
            const quarnel::Sym_Operator_Record& op = ops(k);
            const auto& r = op.Rotation;
            lanes.h1[n] = h(1) * r(1, 1) + h(2) * r(2, 1) + h(3) * r(3, 1);
            lanes.h2[n] = h(1) * r(1, 2) + h(2) * r(2, 2) + h(3) * r(3, 2);
            lanes.h3[n] = h(1) * r(1, 3) + h(2) * r(2, 3) + h(3) * r(3, 3);
            lanes.tau[n] =
                h(1) * op.Translation(1) + h(2) * op.Translation(2) + h(3) * op.Translation(3);
        }
        lanes.w[n] = 1.0f;
    }
    lanes.count = n;
    lanes.padded = ((n + Op_Lanes - 1) / Op_Lanes) * Op_Lanes;
    for (int k = n; k < lanes.padded; ++k) {
        lanes.h1[k] = lanes.h2[k] = lanes.h3[k] = lanes.tau[k] = lanes.w[k] = 0.0f;
    }
}

}  // namespace engine::sf
