#include "engine/sums/point_background.h"

#include <cstring>

#include "engine/storage/data_model.h"
#include "engine/sums/background_terms.h"

namespace engine {

float Get_Point_Background(int i, int n) {
    const auto& pb = Pattern_Block;
    const auto& BK = Point_Arrays.BK;
    if (!(pb.Nba(n) == 1 && pb.Nba_Sign(n) != -1)) return BK(i, n);
    const File_Background_Place f = File_Background_At(i, n);
    const auto& g = Global_Params.Global_Param_Values;
    return f.value * g(14, n) + g(15, n);
}

void Get_Point_Backgrounds(int n, int count, float* out) {
    const auto& pb = Pattern_Block;
    if (count <= 0) return;
    if (!(pb.Nba(n) == 1 && pb.Nba_Sign(n) != -1)) {
        std::memcpy(out, &Point_Arrays.BK(1, n), static_cast<std::size_t>(count) * sizeof(float));
        return;
    }
    for (int i = 1; i <= count; ++i) out[i - 1] = Get_Point_Background(i, n);
}

}  // namespace engine
