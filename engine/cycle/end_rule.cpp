// The rule of the end of the cycles (run_cycles.h): which point may claim convergence, and what
// the ending names where one may not.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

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

bool Positive_Definite(const std::vector<float>& normal, int n) {
    const auto nn = static_cast<std::size_t>(std::max(n, 0));
    if (normal.size() < nn * nn) return false;
    std::vector<double> a(nn * nn), d(nn);
    for (std::size_t i = 0; i < nn; ++i) {
        const double diag = normal[i * nn + i];
        if (!(diag > 0.0) || !std::isfinite(diag)) return false;
        d[i] = 1.0 / std::sqrt(diag);
    }
    for (std::size_t j = 0; j < nn; ++j)
        for (std::size_t i = 0; i < nn; ++i)
            a[j * nn + i] = d[i] * d[j] * 0.5 * (normal[j * nn + i] + normal[i * nn + j]);
    return Cholesky_Lower(a, nn, Singular_Pivot, nullptr);
}

bool Cholesky_Lower(std::vector<double>& a, std::size_t n, double floor,
                    std::vector<char>* dropped) {
    for (std::size_t j = 0; j < n; ++j) {
        double pivot = a[j * n + j];
        for (std::size_t k = 0; k < j; ++k) pivot -= a[j * n + k] * a[j * n + k];
        if (!(pivot > floor)) {
            if (dropped == nullptr) return false;
            (*dropped)[j] = 1;
            for (std::size_t i = j; i < n; ++i) a[i * n + j] = 0.0;
            continue;
        }
        const double l = std::sqrt(pivot);
        a[j * n + j] = l;
        for (std::size_t i = j + 1; i < n; ++i) {
            double v = a[i * n + j];
            for (std::size_t k = 0; k < j; ++k) v -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = v / l;
        }
    }
    return true;
}

End_Verdict End_Verdict_Of(const End_Facts& f) {
    End_Verdict v;
    v.shift_test = f.shift_test;
    v.pattern = f.floored;
    // A parameter held for want of a derivative is often a width whose peaks all stand at their
    // floor: the steps across it come first, whatever else.
    if (f.floored != 0 && f.floor_untried) {
        v.fault = End_Fault::Floor_Untried;
        return v;
    }
    if (f.held != 0) {
        v.fault = End_Fault::Held;
        v.parameter = f.held;
        return v;
    }
    if (f.out_of_range != 0) {
        v.fault = End_Fault::Out_Of_Range;
        v.parameter = f.out_of_range;
        return v;
    }
    if (f.floored != 0) {
        // Beyond the floor no derivative reaches a width: the steps across it come first, and a
        // matrix that is not positive definite leaves the point's directions undetermined. Where
        // none of them lowers the sum, the floor bounds the point as an edge bounds a parameter:
        // the Gauss-Newton step of its equations, which cannot see the floor, may still point
        // across it, and says nothing there.
        if (!f.floor_looked) {
            v.fault = End_Fault::Floor_Unlooked;
        } else if (!f.positive_definite) {
            v.fault = End_Fault::Floored;
        }
        return v;
    }
    if (f.shift_test) {
        // The test's standard deviations are those of the matrix: where it is singular, any
        // shift passes.
        if (!f.positive_definite) v.fault = End_Fault::Singular;
        return v;
    }
    // One unit of the chi-square: the fall of the sum that a shift of one standard deviation of
    // the chi-square-scaled covariance brings. A Gauss-Newton step that foretells more says the
    // sum still slopes down there; that no step found it means the equations do not hold so far.
    const double unit = std::max(f.chi2, 1.0e-30);
    if (f.fall * f.sum > unit) {
        v.fault = End_Fault::Gradient;
        v.fall = f.fall;
    }
    return v;
}

End_Verdict Judge_End(const Cycle_Memory& m, int n, bool shift_test) {
    End_Facts f;
    f.held = m.held;
    f.out_of_range = Parameter_Out_Of_Range(n);
    // A floor that no refined parameter reaches bounds nothing the cycles move.
    f.floored = m.accepted_floored != 0 && Floor_Reached(m, n) ? m.accepted_floored : 0;
    f.floor_untried = f.floored != 0 && !m.floor_probed && !Floor_Probe_Steps(m, n).empty();
    f.floor_looked = f.floored != 0 && m.floor_probed;
    f.positive_definite = Positive_Definite(m.normal, n);
    f.shift_test = shift_test;
    f.fall = m.plain_fall;
    f.sum = m.accepted_sum;
    f.chi2 = m.accepted_chi2;
    return End_Verdict_Of(f);
}

std::string End_Fault_Text(const End_Verdict& v) {
    const std::string floor =
        Listing_Text("(a,i3)", "peak widths stand at their floor at the best point in pattern",
                     v.pattern);
    switch (v.fault) {
        case End_Fault::Held:
            return parameter_name(v.parameter) + " has no derivative at the best point (held)";
        case End_Fault::Floor_Untried:
            return floor;
        case End_Fault::Floored:
            return floor + ", where the normal matrix is singular";
        case End_Fault::Floor_Unlooked:
            return floor + ", and no step across the floor can be tried";
        case End_Fault::Singular:
            return "the normal matrix at the best point is singular";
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
