// The rule of the end of the cycles (run_cycles.h): which point may claim convergence, and what
// the ending names where one may not.

#include <algorithm>
#include <string>

#include "engine/cycle/run_cycles.h"
#include "engine/cycle/step_bounds.h"
#include "engine/io/listing_fields.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"

namespace engine {

namespace {

std::string parameter_name(int j) {
    return std::string{quarnel::Trimmed(Parameter_Arrays.NAMPAR(j))};
}

}  // namespace

End_Verdict Judge_End(const Cycle_Memory& m, int n, bool shift_test) {
    End_Verdict v;
    v.shift_test = shift_test;
    if (m.held != 0) {
        v.fault = End_Fault::Held;
        v.parameter = m.held;
        return v;
    }
    // The shift test scales the standard deviations by the chi-square, as if the misfit were
    // noise; a misfit that peak widths at their floor leave is the model's, not the data's, and
    // the test shows no minimum there.
    if (shift_test && !(m.accepted_floored != 0 && m.accepted_chi2 > Chi2_Misfit)) return v;
    if (m.accepted_floored != 0) {
        v.fault = End_Fault::Floored;
        v.pattern = m.accepted_floored;
        return v;
    }
    if (const int j = Parameter_Out_Of_Range(n); j != 0) {
        v.fault = End_Fault::Out_Of_Range;
        v.parameter = j;
        return v;
    }
    // One unit of the chi-square: the fall of the sum that a shift of one standard deviation of
    // the chi-square-scaled covariance brings. A Gauss-Newton step that foretells more says the
    // sum still slopes down there; that no step found it means the equations do not hold so far.
    const double unit = std::max(static_cast<double>(m.accepted_chi2), 1.0e-30);
    if (m.plain_fall * m.accepted_sum > unit) {
        v.fault = End_Fault::Gradient;
        v.fall = m.plain_fall;
    }
    return v;
}

std::string End_Fault_Text(const End_Verdict& v) {
    switch (v.fault) {
        case End_Fault::Held:
            return parameter_name(v.parameter) + " has no derivative at the best point (held)";
        case End_Fault::Floored:
            return Listing_Text("(a,i3)",
                                "peak widths stand at their floor at the best point in pattern",
                                v.pattern);
        case End_Fault::Out_Of_Range:
            return parameter_name(v.parameter) +
                   " stands outside the range where the model gives it a meaning";
        case End_Fault::Gradient:
            return Listing_Text("(a,es9.2,a)",
                                "the Gauss-Newton step of the best point still foretells a fall of",
                                v.fall, " of the sum");
        case End_Fault::None:
            break;
    }
    return {};
}

}  // namespace engine
