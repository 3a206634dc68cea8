#pragma once
// The refinable items of a job as the codeword operations walk them: the bounds of the job's
// tables, kept within the fixed limits whatever the counts say, and the codeword arithmetic.
// For the code operations and the symmetry constraints only.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/storage/data_model.h"
#include "engine/storage/phase_table.h"

namespace engine::codes_detail {

// The number and the multiplier of a codeword, in single precision: n = |c| / 10 truncated,
// m = |c| - 10 n with the sign of c (+1 for -0). The quotient is tested before the truncation,
// so an absurd code cannot overflow the integer.
struct Decoded_Code {
    float quotient = 0.0f;  // |c| / 10, before truncation
    int number = 0;
    float multiplier = 0.0f;
};

inline Decoded_Code Decode_Code(float c, int limit) {
    Decoded_Code d;
    const float a = std::fabs(c);
    d.quotient = a / 10.0f;
    if (!(d.quotient < static_cast<float>(limit) + 1.0f)) return d;  // caller checks the limit
    d.number = static_cast<int>(d.quotient);
    const float tens = 10.0f * static_cast<float>(d.number);
    d.multiplier = c < 0.0f ? -(a - tens) : (a - tens);
    return d;
}

// Whether a codeword has a number beyond `limit` (also NaN, which no limit admits).
inline bool Number_Beyond(float c, int limit) {
    return !(std::fabs(c) / 10.0f < static_cast<float>(limit) + 1.0f);
}

// int(|c| / 10). Absurd codes count as 10^9, far beyond any table but with room for the
// numbers that the constraints allot above the highest one.
constexpr int Absurd_Code_Number = 1000000000;
inline int Code_Number(float c) {
    const float q = std::fabs(c) / 10.0f;
    if (!(q < static_cast<float>(Absurd_Code_Number))) return Absurd_Code_Number;
    return static_cast<int>(q);
}

inline float Sign_Of(float x) {
    return std::signbit(x) ? -1.0f : 1.0f;
}

// The codeword of a number and a multiplier: (10 n + |m|) with the sign of m.
inline float Build_Code(float number, float multiplier) {
    return Sign_Of(multiplier) * (10.0f * number + std::fabs(multiplier));
}

inline int Job_Phases() {
    return std::clamp<int>(Phase_Flags.Nph, 0, NPHT);
}
inline int Job_Patterns() {
    return std::clamp<int>(Dimensions.Number_of_Patterns, 0, NPATT);
}

// The atoms of phase p are First_Atom(p) .. First_Atom(p) + Phase_Atom_Count(p) - 1, cut to the
// atom table.
inline int Atoms_Before(int p) {
    return std::clamp(Atoms_Before_Phase(p), 0, NATS);
}
inline int Phase_Atom_Count(int p) {
    return std::clamp<int>(Phase_Flags.Nat(p), 0, NATS - Atoms_Before(p));
}

inline int Phase_Kvec_Count(int p) {
    return std::clamp<int>(Phase_Flags.Nvk(p), 0, N_EQ);
}

// The magnetic-domain set of phase p, or nullptr when it has none (or a number outside 1..3).
inline Mag_Domain_Set_Record* Phase_Domain_Set(int p) {
    const int s = Phase_Flags.Mag_Domain_Set(p);
    if (s < 1 || s > Max_Mag_Domain_Sets) return nullptr;
    return &Phase_Flags.Mag_Domain_Sets(s);
}
inline int Domain_Count(const Mag_Domain_Set_Record& set) {
    return std::clamp<int>(set.Domain_Count, 0, Max_Mag_Domains);
}

// Calls f(value, code, number) for every item of the job in no particular order; number is an
// int32 cell, or a float cell for the domain populations. A domain set named by two phases is
// visited once.
template <class F>
void For_Every_Item(F&& f) {
    const int nph = Job_Phases();
    const int npat = Job_Patterns();
    auto& A = Atom_Arrays;
    bool set_seen[Max_Mag_Domain_Sets + 1] = {};
    for (int p = 1; p <= nph; ++p) {
        const int first = Atoms_Before(p) + 1;
        const int last = first + Phase_Atom_Count(p) - 1;
        for (int s = 1; s <= NAT_P; ++s)
            for (int a = first; a <= last; ++a) f(A.xl(a, s), A.xl_Code(a, s), A.xl_Number(a, s));
        for (int v = 1; v <= Phase_Kvec_Count(p); ++v)
            for (int j = 1; j <= 3; ++j)
                f(Phase_Flags.Kvec_Values(p, j, v), Phase_Flags.Kvec_Codes(p, j, v),
                  Phase_Flags.Kvec_Numbers(p, j, v));
        if (Mag_Domain_Set_Record* set = Phase_Domain_Set(p);
            set != nullptr && !set_seen[Phase_Flags.Mag_Domain_Set(p)]) {
            set_seen[Phase_Flags.Mag_Domain_Set(p)] = true;
            for (int d = 1; d <= Domain_Count(*set); ++d)
                for (int i = 1; i <= 2; ++i)
                    f(set->Populations(i, d), set->Population_Codes(i, d),
                      set->Population_Numbers(i, d));
        }
    }
    auto& P = Phase_Pattern_Params;
    auto& G = Global_Params;
    for (int k = 1; k <= npat; ++k) {
        for (int s = 1; s <= MPAR; ++s)
            for (int p = 1; p <= nph; ++p)
                f(P.Phase_Param_Values(p, s, k), P.Phase_Param_Codes(p, s, k),
                  P.Phase_Param_Numbers(p, s, k));
        for (int s = 1; s <= NGL; ++s)
            f(G.Global_Param_Values(s, k), G.Global_Param_Codes(s, k),
              G.Global_Param_Numbers(s, k));
    }
}

}  // namespace engine::codes_detail
