#pragma once
// The symmetry-adapted harmonics of the anisotropic strain and size models: for a unit
// direction (x, y, z) of a reflection's scattering vector, the harmonics of one Laue class in
// the order of the control file's coefficients. The constants are the single-precision values
// the models have always used, so that refined coefficients of existing control files keep
// their meaning. Directions are in the engine's Cartesian frame of a cell (x along a, z along
// c for the axial classes), where the two-fold axes of -3m1 and -3m R lie along x; -31m, whose
// two-fold axes lie perpendicular to a, takes the cos 3phi harmonics in place of the sin 3phi
// ones.

namespace engine::broadening {

// The harmonic sets, named after the Laue class they belong to.
enum class Harmonic_Set {
    None,
    Triclinic,        // -1
    Monoclinic_C,     // 2/m, two-fold axis along c
    Monoclinic_B,     // 2/m, two-fold axis along b
    Orthorhombic,     // mmm
    Tetragonal_Low,   // 4/m
    Tetragonal_High,  // 4/mmm
    Trigonal_Low,     // -3
    Trigonal_High,    // -3m1 and -3m R: two-fold axes along a, x along a
    Trigonal_31m,     // -31m: two-fold axes perpendicular to a
    Hexagonal_Low,    // 6/m
    Hexagonal_High,   // 6/mmm
    Cubic_Low,        // m3
    Cubic_High,       // m3m
};

constexpr int Max_Harmonics = 9;

inline float P2(float v) {
    return 1.5f * v * v - 0.5f;
}
inline float P4(float v) {
    const float v2 = v * v;
    return (4.375f * v2 - 3.75f) * v2 + 0.375f;
}
inline float P6(float v) {
    const float v2 = v * v;
    return ((14.4375f * v2 - 19.6875f) * v2 + 6.5625f) * v2 - 0.3125f;
}
inline float A_Term(float v) {
    return 0.77778f * (7.0f * v * v - 1.0f);
}

// Fills H[0 ..] with the harmonics of the set at the direction and returns their number (0 for
// Harmonic_Set::None). H0 is 1 in every set.
inline int Harmonic_Values(Harmonic_Set set, float x, float y, float z, float H[Max_Harmonics]) {
    const float x2 = x * x, y2 = y * y, z2 = z * z;
    const float B = 0.81675f * (11.0f * z2 - 1.0f);
    const float C = x2 * x2 - 6.0f * x2 * y2 + y2 * y2;
    const float D = 4.0f * x2 * x * y - 4.0f * x * y2 * y;
    const float E = (x2 * x2 - 14.0f * x2 * y2 + y2 * y2) * (x2 - y2);
    const float Y43p = 3.0792f * x * z * (x2 - 3.0f * y2);
    const float Y43m = 3.0792f * y * z * (3.0f * x2 - y2);
    H[0] = 1.0f;
    switch (set) {
        case Harmonic_Set::Triclinic:
            H[1] = P2(z), H[2] = 2.0f * x * z, H[3] = 2.0f * y * z, H[4] = x2 - y2;
            H[5] = 2.0f * x * y;
            return 6;
        case Harmonic_Set::Monoclinic_C:
            H[1] = P2(z), H[2] = x2 - y2, H[3] = 2.0f * x * y, H[4] = P4(z);
            H[5] = A_Term(z) * (x2 - y2), H[6] = A_Term(z) * 2.0f * x * y;
            H[7] = (x2 - y2) * (x2 - y2) - 4.0f * x2 * y2;
            H[8] = 4.0f * x2 * x * y - 4.0f * x * y2 * y;
            return 9;
        case Harmonic_Set::Monoclinic_B:
            H[1] = P2(y), H[2] = z2 - x2, H[3] = 2.0f * x * z, H[4] = P4(y);
            H[5] = A_Term(y) * (z2 - x2), H[6] = A_Term(y) * 2.0f * x * z;
            H[7] = (z2 - x2) * (z2 - x2) - 4.0f * x2 * z2;
            H[8] = 4.0f * x * z2 * z - 4.0f * x2 * x * z;
            return 9;
        case Harmonic_Set::Orthorhombic:
            H[1] = P2(z), H[2] = x2 - y2, H[3] = P4(z), H[4] = A_Term(z) * (x2 - y2);
            H[5] = (x2 - y2) * (x2 - y2) - 4.0f * x2 * y2;
            return 6;
        case Harmonic_Set::Tetragonal_Low:
            H[1] = P2(z), H[2] = P4(z), H[3] = C, H[4] = D, H[5] = P6(z), H[6] = B * C;
            H[7] = B * D;
            return 8;
        case Harmonic_Set::Tetragonal_High:
            H[1] = P2(z), H[2] = P4(z), H[3] = C, H[4] = P6(z), H[5] = B * C;
            return 6;
        case Harmonic_Set::Trigonal_Low:
            H[1] = P2(z), H[2] = P4(z), H[3] = Y43p, H[4] = Y43m;
            return 5;
        case Harmonic_Set::Trigonal_High:
            H[1] = P2(z), H[2] = P4(z), H[3] = Y43m, H[4] = P6(z);
            H[5] = 1.41685f * (11.0f * z2 - 3.0f) * z * y * (3.0f * x2 - y2), H[6] = E;
            return 7;
        case Harmonic_Set::Trigonal_31m:
            H[1] = P2(z), H[2] = P4(z), H[3] = Y43p, H[4] = P6(z);
            H[5] = 1.41685f * (11.0f * z2 - 3.0f) * z * x * (x2 - 3.0f * y2), H[6] = E;
            return 7;
        case Harmonic_Set::Hexagonal_Low:
            H[1] = P2(z), H[2] = P4(z), H[3] = P6(z), H[4] = E;
            H[5] = 6.0f * x2 * x2 * x * y - 20.0f * x2 * x * y2 * y + 6.0f * x * y2 * y2 * y;
            return 6;
        case Harmonic_Set::Hexagonal_High:
            H[1] = P2(z), H[2] = P4(z), H[3] = P6(z), H[4] = E;
            return 5;
        case Harmonic_Set::Cubic_Low:
        case Harmonic_Set::Cubic_High: {
            const float s4 = x2 * x2 + y2 * y2 + z2 * z2;
            const float s6 = x2 * x2 * x2 + y2 * y2 * y2 + z2 * z2 * z2;
            const float s8 =
                s4 * s4 - 2.0f * (x2 * x2 * y2 * y2 + y2 * y2 * z2 * z2 + z2 * z2 * x2 * x2);
            H[1] = 2.5f * s4 - 1.5f;
            H[2] = 21.65625f * s6 - 29.53125f * s4 + 8.4375f;
            const float K81 = (97.5f * s8 - 182.0f * s6 + 105.0f * s4 - 17.5f) / 3.0f;
            if (set == Harmonic_Set::Cubic_High) {
                H[3] = K81;
                return 4;
            }
            H[3] = 10.392304f * (x2 * x2 * y2 - x2 * y2 * y2 + y2 * y2 * z2 - y2 * z2 * z2 +
                                 z2 * z2 * x2 - z2 * x2 * x2);
            H[4] = K81;
            return 5;
        }
        case Harmonic_Set::None:
            break;
    }
    return 0;
}

}  // namespace engine::broadening
