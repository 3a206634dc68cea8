// The observed G(r) of the current pattern from scattering data by a direct sine transform, with
// an optional r-dependent modification factor; outer products and unit-area Gaussians.
#include <cmath>

#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "pdf_model.h"

namespace paircurve {

namespace rt = quarnel::runtime;

namespace {

// Both entry points: `matrix` forms the products and the sum as matrix products.
void Transform(const quarnel::Array<float, 2>& data, bool matrix) {
    // The transform replaces Gobs of the module-wide current pattern in place; the early return
    // below leaves both Gobs and Qmax untouched.
    const double t0 = rt::Cpu_Time();
    rt::Write_Line(6, " => Fourier transforming the data... please be patient!");
    PDF_Pattern& p = Current_PDF_Pattern;
    const int n = data.extent(1);
    // Capped by the size of R, so a Num_Points larger than the stored grid cannot read past its
    // end.
    const int m = std::min(p.Num_Points, static_cast<int>(p.R.size()));
    // Two points at least give a step; fewer leave the curve as it is.
    if (n < 2 || m < 1 || data.extent(2) < 2) return;
    std::vector<float> q(static_cast<std::size_t>(n)), r(static_cast<std::size_t>(m));
    for (int i = 1; i <= n; ++i) q[static_cast<std::size_t>(i - 1)] = data(i, 1);
    for (int j = 1; j <= m; ++j)
        r[static_cast<std::size_t>(j - 1)] = p.R[static_cast<std::size_t>(j - 1)];
    // The first interval stands for the whole grid, so the Q values in column 1 must be evenly
    // spaced.
    const float dq = q[1] - q[0];
    const float qn = q.back();
    // A given Qmax below 0.1 is replaced by the last Q of the data; the sum below runs over all n
    // points whatever Qmax holds.
    if (p.Qmax_Given && p.Qmax < 0.1f) p.Qmax = qn;
    std::vector<float> w(static_cast<std::size_t>(n));
    // Q, the step and the data value do not depend on r, so their product is formed once per point
    // and reused for each r.
    for (int i = 0; i < n; ++i)
        w[static_cast<std::size_t>(i)] = (q[static_cast<std::size_t>(i)] * dq) * data(i + 1, 2);
    std::vector<float> delta(static_cast<std::size_t>(m), 0.0f);
    // The damping width is 2 pi over the last Q, reduced near r = Modif[2]: with a last Q of 20
    // the span is 0.314, and Modif[0] = 0.5 halves it to 0.157 at that r. Modif[1] divides the
    // squared distance, so it acts as a squared width.
    if (p.Modif_Given) {
        const float span = static_cast<float>(6.283185307179586 / static_cast<double>(qn));
        for (int j = 0; j < m; ++j) {
            const float x = r[static_cast<std::size_t>(j)] - p.Modif[2];
            delta[static_cast<std::size_t>(j)] =
                span * (1.0f - p.Modif[0] * std::exp(-2.7725887f * x * x / p.Modif[1]));
        }
    }
    quarnel::Array<float, 2> qr;
    if (matrix) qr = Outer_Product(q, r);
    for (int j = 0; j < m; ++j) {
        float g = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float qi = q[static_cast<std::size_t>(i)];
            float modification = 1.0f;
            if (p.Modif_Given) {
                // The factor falls as Q times delta grows: 1 at x = 0, about 0.30 at x = pi.
                const float x = qi * delta[static_cast<std::size_t>(j)];
                // The factor's limit at x = 0 is 1.
                modification =
                    x != 0.0f ? 3.0f * (std::sin(x) - x * std::cos(x)) / (x * x * x) : 1.0f;
            }
            // Both branches give Q times r; the matrix one looks it up in a table of n by m
            // floats, 1-based.
            const float product = matrix ? qr(i + 1, j + 1) : qi * r[static_cast<std::size_t>(j)];
            g += std::sin(product) * modification * w[static_cast<std::size_t>(i)];
        }
        p.Gobs[static_cast<std::size_t>(j)] =
            static_cast<float>(static_cast<double>(2.0f * g) / 3.141592653589793);
    }
    const double t1 = rt::Cpu_Time();
    float factor = 1.0f;
    std::string unit = " seconds";
    Choose_Time_Unit(static_cast<float>(t1 - t0), factor, unit);
    rt::Write_Line(6, " => CPU-time used to calculate FT: " +
                          rt::Format_Text("(f10.2)", static_cast<float>(t1 - t0) * factor) + unit);
}

}  // namespace

void Fourier_Transform_Data(const quarnel::Array<float, 2>& data) {
    Transform(data, false);
}

void Fourier_Transform_Data_Matrix(const quarnel::Array<float, 2>& data) {
    Transform(data, true);
}

quarnel::Array<float, 2> Outer_Product(const std::vector<float>& a, const std::vector<float>& b) {
    quarnel::Array<float, 2> c;
    if (a.empty() || b.empty()) return c;
    c.resize(static_cast<int>(a.size()), static_cast<int>(b.size()));
    for (std::size_t j = 0; j < b.size(); ++j)
        for (std::size_t i = 0; i < a.size(); ++i)
            c(static_cast<int>(i) + 1, static_cast<int>(j) + 1) = a[i] * b[j];
    return c;
}

// The area is 1 and h is the full width at half maximum: h = 2 gives 0.470 at x = 0 and 0.235 at x
// = 1. h must not be zero.
void Normal_Gaussian_Values(const std::vector<float>& x, float h, std::vector<float>& g) {
    g.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        g[i] = (0.93943727f / h) * std::exp(-(2.7725887f / (h * h)) * x[i] * x[i]);
}

void Normal_Gaussian_Array(const std::vector<float>& x, float h, std::vector<float>& g) {
    // x and g must be different vectors, since clearing g would otherwise empty the input.
    g.clear();
    Normal_Gaussian_Values(x, h, g);
}

}  // namespace paircurve
