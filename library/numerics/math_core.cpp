#include "numerics/math_core.h"

namespace quarnel {

void Clear_Math_Error() {
    Math_Error = false;
    Math_Error_Text.clear();
}

void Set_Math_Tolerance(float tolerance) { Math_Tolerance = tolerance; }

void Reset_Math_Tolerance() { Math_Tolerance = 1.0e-5f; }

}  // namespace quarnel
