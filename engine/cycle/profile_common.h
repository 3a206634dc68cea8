#pragma once
// What the peak-parameter routines, the profile sums and the contributing-reflection ranges of
// the three kinds of data share: the decoded reflection code, the overlap slot of a reflection,
// the parameter values and numbers of a phase or pattern slot, the derivative work vector, and a
// pattern's abscissae as a vector the bracket search takes.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/storage/data_model.h"

namespace engine::profile {

// The reflection code: h, k, l in the three low bytes (offset by 128), the wavelength number
// from bit 24 of its absolute value and the phase from bit 27, phases 9 to 16 as negative codes.
struct Reflection_Code {
    int h = 0, k = 0, l = 0;
    int wave = 1;
    int phase = 0;
};

inline Reflection_Code Decode_Reflection(std::int32_t code) {
    const std::int32_t c = code < 0 ? -code : code;
    Reflection_Code r;
    r.h = (c / 65536) % 256 - 128;
    r.k = (c / 256) % 256 - 128;
    r.l = c % 256 - 128;
    r.wave = (c / 16777216) % 8;
    const int q = code / 134217728;
    r.phase = q >= 0 ? q : 8 - q;
    return r;
}

// The overlap slot of reflection r: (r mod MaxOVERL) + 1.
inline int Overlap_Slot(int r) {
    return r % Dimensions.MaxOVERL + 1;
}

inline float Phase_Value(int phase, int slot, int n) {
    return Phase_Pattern_Params.Phase_Param_Values(phase, slot, n);
}
inline int Phase_Number(int phase, int slot, int n) {
    return Phase_Pattern_Params.Phase_Param_Numbers(phase, slot, n);
}
inline float Global_Value(int slot, int n) {
    return Global_Params.Global_Param_Values(slot, n);
}
inline int Global_Number(int slot, int n) {
    return Global_Params.Global_Param_Numbers(slot, n);
}

// The number of refined parameters, within the derivative arrays.
inline int Refined_Count() {
    return std::clamp(Run_Controls.Num_Refined_Params, 0,
                      std::min(Parameter_Arrays.DERIV.size(), Overlap_Arrays.DERSTO.extent(1)));
}

// Adds t to DERIV at parameter `number`; a parameter that is not refined (number 0) or lies
// beyond the refined ones takes nothing.
inline void Add_Derivative(int number, float t, int refined) {
    if (number > 0 && number <= refined) Parameter_Arrays.DERIV(number) += t;
}

// The atoms of the phases before `phase`.
inline int Atom_Offset(int phase) {
    int offset = 0;
    for (int p = 1; p < phase; ++p) offset += Phase_Flags.Nat(p);
    return offset;
}

// The abscissae of pattern n's first `count` points, as the bracket search reads a vector.
struct Abscissa_Column {
    int n = 1, count = 0;
    int size() const { return count; }
    float operator()(int i) const { return Point_Arrays.TXV(i, n); }
};

}  // namespace engine::profile
