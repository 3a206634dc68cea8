#include "engine/sums/point_background.h"

#include <cstring>

#include "engine/storage/data_model.h"
#include "engine/sums/background_terms.h"

namespace engine {

namespace {

// Whether pattern n takes its background from a file (otherwise it is the cycle's curve BK).
bool background_from_file(int n) {
    return Pattern_Block.Nba(n) == 1 && Pattern_Block.Nba_Sign(n) != -1;
}

}  // namespace

float Get_Point_Background(int i, int n) {
    if (!background_from_file(n)) return Point_Arrays.BK(i, n);
    const File_Background_Place f = File_Background_At(i, n);
    const auto& g = Global_Params.Global_Param_Values;
    // The file's background times Bck_0, plus Bck_1.
    return f.value * g(Background_Slot(0), n) + g(Background_Slot(1), n);
}

void Get_Point_Backgrounds(int n, int count, float* out) {
    if (count <= 0) return;
    if (!background_from_file(n)) {
        std::memcpy(out, &Point_Arrays.BK(1, n), static_cast<std::size_t>(count) * sizeof(float));
        return;
    }
    for (int i = 1; i <= count; ++i) out[i - 1] = Get_Point_Background(i, n);
}

}  // namespace engine
