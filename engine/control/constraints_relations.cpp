// The shifts of an atom that the rotations of its site allow, from the rotation matrices.

#include <cmath>

#include "engine/control/constraints_detail.h"

namespace engine::constraints_detail {

namespace {

constexpr double Tolerance = 1.0e-6;

// The reduced row-echelon form of the equations (R - I) d = 0, built one equation at a time.
// Each kept row has a pivot (the last coordinate with a non-zero coefficient when it came in),
// which appears in no other row, so the coordinates without pivot are the free ones and the
// earlier coordinates are preferred as free.
struct Echelon {
    double rows[3][3] = {};
    int pivot[3] = {};
    int count = 0;

    void add(double r[3]) {
        for (int k = 0; k < count; ++k) {
            const double f = r[pivot[k]];
            if (f != 0.0)
                for (int j = 0; j < 3; ++j) r[j] -= f * rows[k][j];
        }
        int p = -1;
        for (int j = 2; j >= 0 && p < 0; --j)
            if (std::fabs(r[j]) > Tolerance) p = j;
        if (p < 0) return;
        const double scale = r[p];
        for (int j = 0; j < 3; ++j) r[j] /= scale;
        for (int k = 0; k < count; ++k) {
            const double f = rows[k][p];
            if (f != 0.0)
                for (int j = 0; j < 3; ++j) rows[k][j] -= f * r[j];
        }
        for (int j = 0; j < 3; ++j) rows[count][j] = r[j];
        pivot[count++] = p;
    }
};

Echelon Equations_Of(const quarnel::IMat3* rotations, int count) {
    Echelon e;
    for (int k = 0; k < count && e.count < 3; ++k)
        for (int i = 1; i <= 3; ++i) {
            double r[3];
            for (int j = 1; j <= 3; ++j) r[j - 1] = rotations[k](i, j) - (i == j ? 1.0 : 0.0);
            e.add(r);
        }
    return e;
}

}  // namespace

bool Shift_Relations_Of_Rotations(const quarnel::IMat3* rotations, int count,
                                  Site_Relation relations[3]) {
    const Echelon e = Equations_Of(rotations, count);
    for (int j = 0; j < 3; ++j) relations[j] = {j + 1, 1.0f};
    for (int k = 0; k < e.count; ++k) {
        const int p = e.pivot[k];
        int source = 0;
        double ratio = 0.0;
        for (int j = 0; j < 3; ++j) {
            if (j == p || std::fabs(e.rows[k][j]) <= Tolerance) continue;
            if (source != 0) return false;
            source = j + 1;
            ratio = -e.rows[k][j];
        }
        relations[p] = {source, static_cast<float>(ratio)};
    }
    return true;
}

bool Shift_Relations_Hold(const quarnel::IMat3* rotations, int count,
                          const Site_Relation relations[3]) {
    int free = 0;
    for (int f = 1; f <= 3; ++f) {
        if (relations[f - 1].Source != f) continue;
        ++free;
        double d[3];
        for (int j = 0; j < 3; ++j) d[j] = relations[j].Source == f ? relations[j].Ratio : 0.0;
        for (int k = 0; k < count; ++k)
            for (int i = 1; i <= 3; ++i) {
                double image = 0.0;
                for (int j = 1; j <= 3; ++j) image += rotations[k](i, j) * d[j - 1];
                if (std::fabs(image - d[i - 1]) > Tolerance) return false;
            }
    }
    return free == 3 - Equations_Of(rotations, count).count;
}

}  // namespace engine::constraints_detail
