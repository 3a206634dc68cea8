#include "engine/sums/point_background.h"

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

}  // namespace engine
