// Decoding of the job's codewords into parameter numbers and multipliers.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/control/codes.h"
#include "engine/control/codes_items.h"
#include "engine/control/zid_lines.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "numerics/runtime_format.h"

namespace engine {

using namespace codes_detail;

namespace {

constexpr float Degrees_To_Radians = 0.017453292f;

void Report_Code_Error(float code) {
    using quarnel::FindFMT_Messages;
    quarnel::FindFMT_Error_Code = 100;
    FindFMT_Messages.nlines = 2;
    FindFMT_Messages.lines(1) =
        "                        Error in a code: " + quarnel::runtime::List_Directed_Text(code);
    FindFMT_Messages.lines(2) = "    The maximum number of parameters is: " +
                                quarnel::runtime::List_Directed_Text(Dimensions.MaxPARAM);
}

// The largest parameter number that VALX can take, -1 when it is not allocated.
int Valx_Top() {
    const auto& valx = Parameter_Arrays.VALX;
    return valx.allocated() ? valx.ubound() : -1;
}

// Decodes one item in place; false (with the error recorded) for a number beyond MaxPARAM. The
// first item with a positive multiplier gives an unset parameter its starting value.
template <class Number>
bool Decode_Item(float value, float& code, Number& number, int& highest, int valx_top) {
    const int limit = Dimensions.MaxPARAM;
    if (Number_Beyond(code, limit)) {
        Report_Code_Error(code);
        return false;
    }
    const Decoded_Code d = Decode_Code(code, limit);
    highest = std::max(highest, d.number);
    number = static_cast<Number>(d.number);
    code = d.multiplier;
    if (d.number <= valx_top && d.multiplier > 0.0f) {
        float& start = Parameter_Arrays.VALX(d.number);
        if (std::fabs(start) <= 1.0e-6f) start = value;
    }
    return true;
}

// The angles of the phase's cell for the moment constraints. Once the profile records are read,
// the cell slots hold reciprocal-metric coefficients, so the angles come from the cell record
// kept then; a phase whose record was never set up still has its angles in the slots.
quarnel::Vec3 Phase_Cell_Angles(int phase) {
    if (Phase_Flags.Phase_Cell_Ready(phase)) return Phase_Flags.Phase_Cell(phase).Angles;
    quarnel::Vec3 angles;
    for (int i = 1; i <= 3; ++i)
        angles(i) = Phase_Pattern_Params.Phase_Param_Values(phase, phase_slot::Cell_D - 1 + i, 1);
    return angles;
}

// Keeps the imaginary part of a moment perpendicular to its real part: components along unit
// axes with the cell's angles (Jbt 1), or moduli and angles in degrees (Jbt -1).
void Apply_Moment_Constraint(int atom, int jbt, const quarnel::Vec3& cosines) {
    auto& A = Atom_Arrays;
    namespace ms = moment_slot;
    namespace ss = spherical_slot;
    const float ca = cosines(1), cb = cosines(2), cg = cosines(3);
    if (jbt == 1 && A.xl_Number(atom, ms::Rz) != 0) {
        const float rx = A.xl(atom, ms::Rx), ry = A.xl(atom, ms::Ry), rz = A.xl(atom, ms::Rz);
        const float ix = A.xl(atom, ms::Ix), iy = A.xl(atom, ms::Iy);
        const float denominator = rx * cb + rz + ry * ca;
        // A real part with no component off the plane of Ix and Iy leaves Iz free: no value of
        // Iz makes it perpendicular, and dividing would put an infinity into the model.
        if (denominator != 0.0f) {
            A.xl(atom, ms::Iz) =
                -(ix * rx + iy * ry + (iy * rx + ix * ry) * cg + (ix * cb + iy * ca) * rz) /
                denominator;
        }
        A.xl_Code(atom, ms::Iz) = 0.0f;
        A.xl_Number(atom, ms::Iz) = 0;
    } else if (jbt == -1 && A.xl_Number(atom, ss::Rphi) != 0) {
        const float rphi = A.xl(atom, ss::Rphi), rthet = A.xl(atom, ss::Rtheta),
                    ithet = A.xl(atom, ss::Itheta);
        if (std::fabs(rthet - ithet) > 90.0f) {
            A.xl(atom, ss::Iphi) = rphi;
            A.xl(atom, ss::Itheta) = rthet + 90.0f;
        } else {
            const double r = rthet * Degrees_To_Radians, i = ithet * Degrees_To_Radians;
            const double x =
                -(std::cos(r) * std::cos(i)) / (std::sin(r) * std::sin(i));  // -cot R cot I
            // A moment along the axis (sine 0) against one in the plane (cosine 0) gives 0/0:
            // any azimuth is perpendicular then, so the azimuth is kept.
            if (!std::isnan(x)) {
                const double dphi = std::acos(std::clamp(x, -1.0, 1.0)) / Degrees_To_Radians;
                A.xl(atom, ss::Iphi) = rphi + static_cast<float>(dphi);
            }
        }
        A.xl_Code(atom, ss::Iphi) = 0.0f;
        A.xl_Number(atom, ss::Iphi) = 0;
    }
}

// Decodes the populations of the phase's magnetic domains; the last domain's population (and,
// without chirality, every chiral population) is never refined.
bool Decode_Domain_Populations(int phase, Mag_Domain_Set_Record& set, int& highest, int valx_top) {
    using Kind = Code_Item_Place::Kind;
    const int n = Domain_Count(set);
    if (n < 1) return true;
    if (!set.Chirality) {
        for (int d = 1; d <= n; ++d) set.Population_Codes(2, d) = 0.0f;
        set.Population_Codes(1, n) = 0.0f;
        for (int d = 1; d <= n; ++d) {
            if (!Decode_Item(set.Populations(1, d), set.Population_Codes(1, d),
                             set.Population_Numbers(1, d), highest, valx_top)) {
                Failed_Code_Item = {Kind::Domain, phase, 0, 1, d, 0};
                return false;
            }
        }
    } else {
        set.Population_Codes(2, n) = 0.0f;
        for (int d = 1; d <= n; ++d)
            for (int i = 1; i <= 2; ++i) {
                if (!Decode_Item(set.Populations(i, d), set.Population_Codes(i, d),
                                 set.Population_Numbers(i, d), highest, valx_top)) {
                    Failed_Code_Item = {Kind::Domain, phase, 0, i, d, 0};
                    return false;
                }
            }
    }
    return true;
}

}  // namespace

bool Code_Refused(float code) {
    // Records read with no parameter tables yet (MaxPARAM not set) leave the numbers to the
    // decoder.
    if (Dimensions.MaxPARAM < 1 || !Number_Beyond(code, Dimensions.MaxPARAM)) return false;
    Report_Code_Error(code);
    quarnel::FindFMT_Messages.nlines = 3;
    quarnel::FindFMT_Messages.lines(3) = zid::Line_Number_Line(quarnel::FindFMT_Line_Number);
    zid::Refused_Line = quarnel::FindFMT_Line_Number;
    return true;
}

void Decode_Phase_Atom_Codes(int phase, int atom_count, int atom_offset, int& highest,
                             bool out_of_refinement) {
    const int jbt = Phase_Flags.Jbt(phase);
    if (std::abs(jbt) == 2 || std::abs(jbt) == 3) return;
    const bool hel = Phase_Flags.Hel(phase) == 1;
    quarnel::Vec3 cosines;
    if (hel) {
        const quarnel::Vec3 angles = Phase_Cell_Angles(phase);
        for (int i = 1; i <= 3; ++i) cosines(i) = std::cos(angles(i) * Degrees_To_Radians);
    }
    auto& A = Atom_Arrays;
    std::int32_t& atom_class = Phase_Flags.Phase_Atom_Class(phase);
    atom_class = 0;
    const int valx_top = Valx_Top();
    const int first = std::clamp(atom_offset + 1, 1, NATS + 1);
    const int last = std::min(atom_offset + atom_count, NATS);
    for (int a = first; a <= last; ++a) {
        const int nt = A.N_t(a);
        if (nt == 2 || nt == 3) atom_class = std::max(atom_class, 1);
        if (nt == 4 || nt == 5) atom_class = std::max(atom_class, 3);
        for (int s = 1; s <= NAT_P; ++s) {
            if (out_of_refinement) A.xl_Code(a, s) = 0.0f;
            if (!Decode_Item(A.xl(a, s), A.xl_Code(a, s), A.xl_Number(a, s), highest, valx_top)) {
                Failed_Code_Item = {Code_Item_Place::Kind::Atom, phase, a, s, 0, 0};
                return;
            }
            // An imaginary moment component makes the phase's atoms of class 2.
            if (s >= moment_slot::Ix && s <= moment_slot::Iz && std::fabs(A.xl(a, s)) >= 1.0e-9f &&
                jbt != 4)
                atom_class = std::max(atom_class, 2);
        }
        if (hel) Apply_Moment_Constraint(a, jbt, cosines);
    }
    if (jbt == 4) atom_class = std::max(atom_class, 1);
}

void Decode_All_Codewords(int& highest) {
    highest = 0;
    Failed_Code_Item = {};
    const int nph = Job_Phases();
    const int npat = Job_Patterns();
    const int valx_top = Valx_Top();
    auto& PF = Phase_Flags;
    for (int p = 1; p <= nph; ++p) {
        bool refined = false;
        for (int k = 1; k <= npat; ++k)
            refined = refined ||
                      Pattern_Block.Phase_Contribution(p, k) + Pattern_Block.Pattern_Flags(k) == 2;
        PF.Phase_Out_Of_Refinement(p) = !refined;
    }
    bool set_seen[Max_Mag_Domain_Sets + 1] = {};
    for (int p = 1; p <= nph; ++p) {
        const bool out = PF.Phase_Out_Of_Refinement(p);
        Decode_Phase_Atom_Codes(p, Phase_Atom_Count(p), Atoms_Before(p), highest, out);
        for (int v = 1; v <= Phase_Kvec_Count(p); ++v)
            for (int j = 1; j <= 3; ++j) {
                if (out) PF.Kvec_Codes(p, j, v) = 0.0f;
                if (!Decode_Item(PF.Kvec_Values(p, j, v), PF.Kvec_Codes(p, j, v),
                                 PF.Kvec_Numbers(p, j, v), highest, valx_top)) {
                    Failed_Code_Item = {Code_Item_Place::Kind::Vector, p, 0, j, v, 0};
                    return;
                }
            }
        if (Mag_Domain_Set_Record* set = Phase_Domain_Set(p);
            set != nullptr && !set_seen[PF.Mag_Domain_Set(p)]) {
            set_seen[PF.Mag_Domain_Set(p)] = true;
            if (!Decode_Domain_Populations(p, *set, highest, valx_top)) return;
        }
    }
    auto& P = Phase_Pattern_Params;
    auto& G = Global_Params;
    for (int k = 1; k <= npat; ++k) {
        const bool excluded = Pattern_Block.Pattern_Flags(k) == 0;
        for (int p = 1; p <= nph; ++p)
            for (int s = 1; s <= MPAR; ++s) {
                if (excluded) P.Phase_Param_Codes(p, s, k) = 0.0f;
                if (!Decode_Item(P.Phase_Param_Values(p, s, k), P.Phase_Param_Codes(p, s, k),
                                 P.Phase_Param_Numbers(p, s, k), highest, valx_top)) {
                    Failed_Code_Item = {Code_Item_Place::Kind::Profile, p, 0, s, 0, k};
                    return;
                }
            }
        for (int s = 1; s <= NGL; ++s) {
            if (excluded) G.Global_Param_Codes(s, k) = 0.0f;
            if (!Decode_Item(G.Global_Param_Values(s, k), G.Global_Param_Codes(s, k),
                             G.Global_Param_Numbers(s, k), highest, valx_top)) {
                Failed_Code_Item = {Code_Item_Place::Kind::Global, 0, 0, s, 0, k};
                return;
            }
        }
    }
}

void Decode_Codewords() {
    auto& RC = Run_Controls;
    const bool restore = !RC.Aut_Flag && RC.Num_Refined_Params == 0;
    const int npat = Job_Patterns();
    int refined_patterns = 0;
    for (int k = 1; k <= npat; ++k) refined_patterns += Pattern_Block.Pattern_Flags(k);
    // Codes dropped for excluded patterns leave gaps that the automatic numbering closes.
    if (refined_patterns < npat) RC.Aut_Flag = true;
    int highest = 0;
    Decode_All_Codewords(highest);
    RC.Codes_Decoded = true;
    if (quarnel::FindFMT_Error_Code != 0) return;
    if (RC.Aut_Flag) Auto_Number_Codes(highest);
    RC.Highest_Param_Number = highest;
    if (restore) {
        RC.Num_Refined_Params = 0;
        RC.Aut_Flag = false;
    }
}

void Max_Codeword_Parameter(int& highest) {
    highest = 0;
    For_Every_Item(
        [&](float&, float& code, auto&) { highest = std::max(highest, Code_Number(code)); });
}

}  // namespace engine
