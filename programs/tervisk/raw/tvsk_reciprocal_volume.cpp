#include "raw/tvsk_reciprocal_volume.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "raw/tvsk_detector2d.h"
#include "rawdata/current_instrument.h"
#include "rawdata/sxtal_geometry_detector.h"

namespace tervisk {

namespace rt = quarnel::runtime;

Reciprocal_State& Reciprocal() {
    static Reciprocal_State s;
    return s;
}

namespace {

using Triple = std::array<float, 3>;

// The viewing axis: 0 H, 1 K, 2 L (L first, as the view flags are read).
int viewing_axis() {
    const Reciprocal_State& s = Reciprocal();
    if (s.View_Along_L) return 2;
    if (s.View_Along_K) return 1;
    return 0;
}

const Array<float, 1>& grid_axis(int axis) {
    const Reciprocal_State& s = Reciprocal();
    return axis == 0 ? s.Grid_QH : axis == 1 ? s.Grid_QK : s.Grid_QL;
}

// The window shows a cut or projection of the grid (a reciprocal view without a grid shows
// the detector frame).
bool reciprocal_shown() {
    const Reciprocal_State& s = Reciprocal();
    return s.Reciprocal_View && s.Volume_Built;
}

// The image's horizontal and vertical grid axes for the viewing axis.
std::pair<int, int> image_axes() {
    switch (viewing_axis()) {
        case 2: return {0, 1};
        case 1: return {0, 2};
        default: return {1, 2};
    }
}

// The index of the axis value nearest to v (the first at or below the axis, the last above it).
int nearest_index(const Array<float, 1>& a, float v) {
    int j = quarnel::Find_Bracket_Index(a, v);
    if (j >= 1 && j < a.extent() && std::abs(a(j + 1) - v) < std::abs(v - a(j))) ++j;
    return j;
}

std::string real_field(float v, int width) {
    std::string t = rt::Format_Text("(F" + std::to_string(width) + ".3)", v);
    if (static_cast<int>(t.size()) != width) t.assign(static_cast<std::size_t>(width), '*');
    return t;
}

// One line of the grid listing in the run time's list-directed layout.
void list_line(const std::string& label, const Triple& v) {
    std::string line = " " + label;
    for (float x : v) {
        const std::string t = rt::List_Directed_Text(x);
        line += std::string(t.size() < 15 ? 15 - t.size() : 1, ' ') + t;
    }
    rt::Write_Line(rt::Console_Output_Unit, line);
}

void list_line(const std::string& label, const std::array<long long, 3>& v) {
    std::string line = " " + label;
    for (long long n : v) {
        const std::string t = rt::List_Directed_Text(n);
        line += std::string(t.size() < 12 ? 12 - t.size() : 1, ' ') + t;
    }
    rt::Write_Line(rt::Console_Output_Unit, line);
}

// Nearest integer of a ratio, halves away from zero, held within the range of the grid's
// counts (a step that is tiny beside its range must not overflow).
long long divisions(double range, double step) {
    const double n = std::round(range / step);
    if (!(n > 0.0)) return 0;
    return n > INT_MAX / 2 ? INT_MAX / 2 : static_cast<long long>(n);
}

void empty_grid() {
    Reciprocal_State& s = Reciprocal();
    s.Grid_Size = {0, 0, 0};
    s.Grid_QH.release();
    s.Grid_QK.release();
    s.Grid_QL.release();
    s.Reciprocal_Volume.release();
}

}  // namespace

namespace {

// (h, k, l) of every pixel of a frame, columns fastest as the counts are stored. Between the
// frames of a scan that turns only the crystal, the scattering vectors of all pixels turn
// together: (h, k, l) of frame f is T_f times those of frame 1, with T_f found from three
// pixels and checked on three others. A frame that the turn does not describe (a scan that
// moves the detector arm, say) is mapped pixel by pixel.
class Frame_Mapper {
  public:
    Frame_Mapper(const quarnel::Sxtal_Numor_Record& numor, int nx, int ny)
        : numor_(numor), nx_(nx), ny_(ny),
          base_(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * 3) {
        map_directly(1, base_.data());
        const int xs[3] = {1, nx, 1}, ys[3] = {1, 1, ny};
        for (int k = 0; k < 3; ++k) {
            const Triple h = Pixel_HKL(numor_, xs[k], ys[k], 1);
            for (int r = 0; r < 3; ++r) first_[r][k] = h[static_cast<std::size_t>(r)];
        }
        invertible_ = invert(first_, first_inverse_);
    }

    void map(int f, float* out) const {
        if (f == 1) {
            std::copy(base_.begin(), base_.end(), out);
            return;
        }
        double t[3][3];
        if (!turn_of(f, t)) {
            map_directly(f, out);
            return;
        }
        const float a[9] = {float(t[0][0]), float(t[0][1]), float(t[0][2]),
                            float(t[1][0]), float(t[1][1]), float(t[1][2]),
                            float(t[2][0]), float(t[2][1]), float(t[2][2])};
        const std::size_t n = base_.size() / 3;
        const float* b = base_.data();
        for (std::size_t p = 0; p < n; ++p, b += 3, out += 3) {
            out[0] = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
            out[1] = a[3] * b[0] + a[4] * b[1] + a[5] * b[2];
            out[2] = a[6] * b[0] + a[7] * b[1] + a[8] * b[2];
        }
    }

  private:
    using M3 = double[3][3];

    static bool invert(const M3& m, M3& inv) {
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        double scale = 0.0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) scale = std::max(scale, std::abs(m[r][c]));
        if (!(std::abs(det) > 1e-6 * scale * scale * scale)) return false;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
                inv[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
            }
        return true;
    }

    bool turn_of(int f, M3& t) const {
        if (!invertible_) return false;
        const int xs[3] = {1, nx_, 1}, ys[3] = {1, 1, ny_};
        double now[3][3];
        for (int k = 0; k < 3; ++k) {
            const Triple h = Pixel_HKL(numor_, xs[k], ys[k], f);
            for (int r = 0; r < 3; ++r) now[r][k] = h[static_cast<std::size_t>(r)];
        }
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                t[r][c] = 0.0;
                for (int k = 0; k < 3; ++k) t[r][c] += now[r][k] * first_inverse_[k][c];
            }
        const int cx[3] = {nx_, std::max(1, nx_ / 2), std::max(1, nx_ / 3)};
        const int cy[3] = {ny_, std::max(1, ny_ / 2), std::max(1, 2 * ny_ / 3)};
        for (int k = 0; k < 3; ++k) {
            const Triple want = Pixel_HKL(numor_, cx[k], cy[k], f);
            const std::size_t p = 3 * (static_cast<std::size_t>(cy[k] - 1) * nx_ + (cx[k] - 1));
            for (int r = 0; r < 3; ++r) {
                const double got = t[r][0] * base_[p] + t[r][1] * base_[p + 1] + t[r][2] * base_[p + 2];
                if (std::abs(got - want[static_cast<std::size_t>(r)]) >
                    1e-5 * (1.0 + std::abs(want[static_cast<std::size_t>(r)])))
                    return false;
            }
        }
        return true;
    }

    void map_directly(int f, float* out) const {
        for (int y = 1; y <= ny_; ++y)
            for (int x = 1; x <= nx_; ++x, out += 3) {
                const Triple h = Pixel_HKL(numor_, x, y, f);
                out[0] = h[0];
                out[1] = h[1];
                out[2] = h[2];
            }
    }

    const quarnel::Sxtal_Numor_Record& numor_;
    int nx_, ny_;
    std::vector<float> base_;
    double first_[3][3]{}, first_inverse_[3][3]{};
    bool invertible_ = false;
};

}  // namespace

void Build_Reciprocal_Volume() {
    Detector2D_State& d = Detector2D();
    Reciprocal_State& s = Reciprocal();
    empty_grid();
    if (d.Current_Numor < 1 || d.Current_Numor > d.Detector_Numor_Count ||
        d.Current_Numor > d.Detector_Numors.extent())
        return;
    const quarnel::Sxtal_Numor_Record& numor = d.Detector_Numors(d.Current_Numor);
    const quarnel::Detector_Pixel_Geometry_Record& g = quarnel::Detector_Pixel_Geometry;
    // The pixels the geometry describes and the numor holds.
    const int NX = std::min(g.n_columns, d.Detector_Nx);
    const int NY = std::min(g.n_rows, d.Detector_Ny);
    const int nf = numor.counts.allocated() ? std::min(numor.n_frames, numor.counts.cols()) : 0;
    if (NX < 1 || NY < 1 || nf < 1 ||
        numor.counts.rows() < static_cast<long long>(d.Detector_Nx) * d.Detector_Ny)
        return;
    const Frame_Mapper mapper(numor, NX, NY);
    const std::size_t pixels = static_cast<std::size_t>(NX) * static_cast<std::size_t>(NY);
    std::vector<float> frame(3 * pixels);

    // The extent: the numor's hkl limits and every pixel of every frame. On a detector that
    // spans a wide arc the (h, k, l) of its inner pixels reach beyond those of its corners, and
    // a grid spanned by the corners alone would lose them.
    Triple lo{}, hi{};
    for (std::size_t c = 0; c < 3; ++c) {
        lo[c] = numor.hkl_min[c];
        hi[c] = numor.hkl_max[c];
    }
    bool finite = true;
    for (int f = 1; f <= nf; ++f) {
        mapper.map(f, frame.data());
        for (std::size_t p = 0; p < pixels; ++p)
            for (std::size_t c = 0; c < 3; ++c) {
                const float v = frame[3 * p + c];
                finite = finite && std::isfinite(v);
                lo[c] = std::min(lo[c], v);
                hi[c] = std::max(hi[c], v);
            }
    }

    // A numor without a wavelength has no reciprocal space.
    for (std::size_t c = 0; c < 3; ++c) finite = finite && std::isfinite(lo[c]) && std::isfinite(hi[c]);
    if (!finite) return;

    // The steps of one pixel and one frame at the middle of the scan; a detector of one row
    // or column, or a numor of one frame, has no move along that direction.
    const int ym = std::max(1, NY / 2), xm = std::max(1, NX / 2), fm = std::max(1, nf / 2);
    const Triple zm = Pixel_HKL(numor, xm, ym, fm);
    Triple step{};
    auto move = [&](int x, int y, int f) {
        const Triple q = Pixel_HKL(numor, x, y, f);
        for (std::size_t c = 0; c < 3; ++c) step[c] = std::max(step[c], std::abs(q[c] - zm[c]));
    };
    if (ym + 1 <= NY) move(xm, ym + 1, fm);
    if (xm + 1 <= NX) move(xm + 1, ym, fm);
    if (fm + 1 <= nf) move(xm, ym, fm + 1);
    Triple range{};
    for (std::size_t c = 0; c < 3; ++c) range[c] = hi[c] - lo[c];
    // An axis along which no move advances takes the largest step of the others, and a scan
    // that moves along none a single cell over each range.
    const float largest = std::max({step[0], step[1], step[2]});
    for (std::size_t c = 0; c < 3; ++c)
        if (!(step[c] > 0.0f)) step[c] = largest > 0.0f ? largest : (range[c] > 0.0f ? range[c] : 1.0f);

    std::array<long long, 3> n0{};
    for (std::size_t c = 0; c < 3; ++c) n0[c] = divisions(range[c], step[c]);
    list_line("       h-min(r.l.u.) : ", lo);
    list_line("       h-max(r.l.u.) : ", hi);
    list_line("     h-range(r.l.u.) : ", range);
    list_line("   Initial divisions : ", n0);
    list_line("     h-steps(r.l.u.) : ", step);
    // r.l.u. into reciprocal angstroms: the lengths of a*, b* and c*, the columns of UB.
    Triple per_angstrom{};
    for (int c = 1; c <= 3; ++c) {
        double len = 0.0;
        for (int r = 1; r <= 3; ++r) len += double(quarnel::Current_UB(r, c)) * quarnel::Current_UB(r, c);
        per_angstrom[static_cast<std::size_t>(c - 1)] =
            step[static_cast<std::size_t>(c - 1)] * static_cast<float>(std::sqrt(len));
    }
    list_line("   h-steps(1/angstr) : ", per_angstrom);

    // About as many cells as the scan has pixels.
    const double cells = double(std::max(n0[0], 1LL)) * double(std::max(n0[1], 1LL)) *
                         double(std::max(n0[2], 1LL));
    const double factor = std::cbrt(cells / (double(nf) * double(NX) * double(NY)));
    std::array<int, 3> n{};
    auto cells_of = [&] {
        for (std::size_t c = 0; c < 3; ++c) {
            if (!(step[c] > 0.0f)) step[c] = range[c] > 0.0f ? range[c] : 1.0f;
            // Cell 1 is centred on the minimum and the last on the maximum: every pixel of
            // the scan falls into the grid.
            n[c] = static_cast<int>(std::min<long long>(divisions(range[c], step[c]), INT_MAX / 4)) + 1;
        }
        return double(n[0]) * double(n[1]) * double(n[2]);
    };
    for (std::size_t c = 0; c < 3; ++c) step[c] = static_cast<float>(step[c] * factor);
    // A scan that is nearly flat along one axis can still ask for more cells than it has
    // pixels; the steps then grow until the grid holds no more than a few cells a pixel.
    const double bound = 4.0 * double(nf) * NX * NY + 64.0;
    for (double total = cells_of(); total > bound; total = cells_of())
        for (std::size_t c = 0; c < 3; ++c)
            step[c] = static_cast<float>(step[c] * std::cbrt(total / bound) * 1.01);

    s.Grid_Size = n;
    s.Grid_QH = Array<float, 1>(n[0]);
    s.Grid_QK = Array<float, 1>(n[1]);
    s.Grid_QL = Array<float, 1>(n[2]);
    for (int c = 0; c < 3; ++c) {
        Array<float, 1>& axis = c == 0 ? s.Grid_QH : c == 1 ? s.Grid_QK : s.Grid_QL;
        const std::size_t k = static_cast<std::size_t>(c);
        for (int i = 1; i <= n[k]; ++i) axis(i) = lo[k] + static_cast<float>(i - 1) * step[k];
    }
    const std::size_t size = static_cast<std::size_t>(n[0]) * n[1] * n[2];
    // The sum and the hit count of a cell side by side: one cache line for both.
    std::vector<std::array<float, 2>> sums(size, {0.0f, 0.0f});

    // Counts are whole before they are summed, so the order of the visit changes no sum; the
    // rows are taken in the order the counts are stored.
    const float inv[3] = {1.0f / step[0], 1.0f / step[1], 1.0f / step[2]};
    const float top[3] = {float(n[0]) - 0.5f, float(n[1]) - 0.5f, float(n[2]) - 0.5f};
    const std::size_t stride_k = static_cast<std::size_t>(n[0]);
    const std::size_t stride_l = stride_k * static_cast<std::size_t>(n[1]);
    for (int f = 1; f <= nf; ++f) {
        mapper.map(f, frame.data());
        const float* q = frame.data();
        for (int y = 1; y <= NY; ++y)
            for (int x = 1; x <= NX; ++x, q += 3) {
                const float t0 = (q[0] - lo[0]) * inv[0], t1 = (q[1] - lo[1]) * inv[1],
                            t2 = (q[2] - lo[2]) * inv[2];
                if (!(t0 > -0.5f && t0 < top[0] && t1 > -0.5f && t1 < top[1] && t2 > -0.5f &&
                      t2 < top[2]))
                    continue;
                const std::size_t cell = static_cast<std::size_t>(std::lround(t0)) +
                                         stride_k * static_cast<std::size_t>(std::lround(t1)) +
                                         stride_l * static_cast<std::size_t>(std::lround(t2));
                std::array<float, 2>& c = sums[cell];
                c[0] += std::trunc(Pixel_Count(numor, x, y, f));
                c[1] += 1.0f;
            }
    }

    s.Reciprocal_Volume = Array<float, 3>(n[0], n[1], n[2]);
    float* v = s.Reciprocal_Volume.data();
    for (std::size_t p = 0; p < size; ++p) v[p] = sums[p][1] != 0.0f ? sums[p][0] / sums[p][1] : 0.0f;
    sums = {};

    Fill_Empty_Cells(s.Reciprocal_Volume);
}

void Fill_Empty_Cells(Array<float, 3>& volume) {
    const int n1 = volume.extent(1), n2 = volume.extent(2), n3 = volume.extent(3);
    if (n1 <= 2 || n2 <= 2 || n3 <= 2) return;
    // The neighbours as they were before this pass: cells filled now do not feed each other.
    const Array<float, 3> copy = volume;
    for (int k = 2; k <= n3 - 1; ++k)
        for (int j = 2; j <= n2 - 1; ++j)
            for (int i = 2; i <= n1 - 1; ++i) {
                if (copy(i, j, k) >= 0.001f) continue;
                volume(i, j, k) = (copy(i - 1, j, k) + copy(i + 1, j, k) + copy(i, j - 1, k) +
                                   copy(i, j + 1, k) + copy(i, j, k - 1) + copy(i, j, k + 1)) /
                                  6.0f;
            }
}

int Reciprocal_Axis_Count() {
    return Reciprocal().Grid_Size[static_cast<std::size_t>(viewing_axis())];
}

std::string Reciprocal_Plot_Title() {
    const int axis = viewing_axis();
    const char* name = axis == 2 ? "L" : axis == 1 ? "K" : "H";
    if (Detector2D().Projection_View)
        return std::string("Reciprocal Space contour plot projection along ") + name + ":";
    const Array<float, 1>& a = grid_axis(axis);
    const int c = Detector2D().Current_Frame;
    const float value = c >= 1 && c <= a.extent() ? a(c) : 0.0f;
    return std::string("Reciprocal Space contour plot cut at q") + name + ":" + real_field(value, 8);
}

void Build_Reciprocal_Map_Image() {
    Detector2D_State& d = Detector2D();
    const Reciprocal_State& s = Reciprocal();
    d.Detector_Plot_Title = Reciprocal_Plot_Title();
    d.Image_Data.release();
    d.Image_X_Axis.release();
    d.Image_Y_Axis.release();
    const int axis = viewing_axis();
    const auto [ax, ay] = image_axes();
    const int na = std::max(0, s.Grid_Size[static_cast<std::size_t>(ax)]);
    const int nb = std::max(0, s.Grid_Size[static_cast<std::size_t>(ay)]);
    const int nc = std::max(0, s.Grid_Size[static_cast<std::size_t>(axis)]);
    d.Image_Data = Array<float, 2>(na, nb);
    d.Image_Data.fill(0.0f);
    const bool built = s.Reciprocal_Volume.allocated() && s.Reciprocal_Volume.extent(1) == s.Grid_Size[0] &&
                       s.Reciprocal_Volume.extent(2) == s.Grid_Size[1] &&
                       s.Reciprocal_Volume.extent(3) == s.Grid_Size[2];
    // The volume element at image (a, b) and index c along the viewing axis.
    auto element = [&](int a, int b, int c) {
        switch (axis) {
            case 2: return s.Reciprocal_Volume(a, b, c);
            case 1: return s.Reciprocal_Volume(a, c, b);
            default: return s.Reciprocal_Volume(c, a, b);
        }
    };
    if (built && na > 0 && nb > 0) {
        if (d.Projection_View) {
            for (int b = 1; b <= nb; ++b)
                for (int a = 1; a <= na; ++a) {
                    float sum = 0.0f;
                    for (int c = 1; c <= nc; ++c) sum += element(a, b, c);
                    d.Image_Data(a, b) = sum;
                }
        } else if (nc >= 1) {
            // Numors read again keep their own frame number; the cut shown stays on the grid.
            d.Current_Frame = std::clamp(d.Current_Frame, 1, nc);
            d.View_Frame_Count = nc;
            d.Detector_Plot_Title = Reciprocal_Plot_Title();
            for (int b = 1; b <= nb; ++b)
                for (int a = 1; a <= na; ++a) d.Image_Data(a, b) = element(a, b, d.Current_Frame);
        }
    }
    const Array<float, 1>& gx = grid_axis(ax);
    const Array<float, 1>& gy = grid_axis(ay);
    d.Image_X_Axis = Array<float, 1>(na);
    d.Image_Y_Axis = Array<float, 1>(nb);
    for (int a = 1; a <= na && a <= gx.extent(); ++a) d.Image_X_Axis(a) = gx(a);
    for (int b = 1; b <= nb && b <= gy.extent(); ++b) d.Image_Y_Axis(b) = gy(b);
    d.Image_Points = na * nb;
    if (na > 0 && nb > 0)
        d.Image_Extent = {d.Image_X_Axis(1), d.Image_X_Axis(na), d.Image_Y_Axis(1), d.Image_Y_Axis(nb)};
    else
        d.Image_Extent = {0.0f, 0.0f, 0.0f, 0.0f};
    Apply_Intensity_Scale(d.Image_Data, d.Intensity_Scale);
    d.Image_Shown = true;
}

void Choose_Detector_View(int item) {
    Detector2D_State& d = Detector2D();
    Reciprocal_State& s = Reciprocal();
    if (item == 1) {
        s.Reciprocal_View = false;
        s.Volume_Built = false;
        d.Projection_View = false;
        Setup_Detector_Image();
        if (d.Current_Numor >= 1 && d.Current_Numor <= d.Detector_Numor_Count) {
            const int nf = d.Detector_Numors(d.Current_Numor).n_frames;
            d.View_Frame_Count = nf;
            d.Current_Frame = std::clamp(d.Current_Frame, 1, std::max(1, nf));
        }
        return;
    }
    if (item != 2) {
        s.Reciprocal_View = false;
        return;
    }
    s.Reciprocal_View = true;
    d.Projection_View = false;
    if (!d.Numors_Read || d.Current_Numor < 1 || d.Current_Numor > d.Detector_Numor_Count) return;
    Set_Numor_Geometry(d.Detector_Numors(d.Current_Numor));
    Build_Reciprocal_Volume();
    s.Volume_Built = s.Reciprocal_Volume.allocated();
    d.Current_Frame = 1;
    d.View_Frame_Count = Reciprocal_Axis_Count();
}

Image_Window Image_Index_Window(float x_first, float x_last, float y_first, float y_last) {
    const Detector2D_State& d = Detector2D();
    Image_Window w;
    const int nc = std::max(1, d.Image_Data.rows()), nr = std::max(1, d.Image_Data.cols());
    const bool reciprocal = reciprocal_shown() && d.Image_X_Axis.extent() == d.Image_Data.rows() &&
                            d.Image_Y_Axis.extent() == d.Image_Data.cols() &&
                            d.Image_X_Axis.extent() >= 1 && d.Image_Y_Axis.extent() >= 1;
    if (!reciprocal) {
        w.c0 = std::clamp(static_cast<int>(std::lround(x_first)), 1, nc);
        w.c1 = std::clamp(static_cast<int>(std::lround(x_last)), w.c0, nc);
        w.r0 = std::clamp(static_cast<int>(std::lround(y_first)), 1, nr);
        w.r1 = std::clamp(static_cast<int>(std::lround(y_last)), w.r0, nr);
        w.edges = {std::max<double>(w.c0 - 0.5, x_first), std::max<double>(w.r0 - 0.5, y_first),
                   std::min<double>(w.c1 + 0.5, x_last), std::min<double>(w.r1 + 0.5, y_last)};
        return w;
    }
    const Array<float, 1>& ax = d.Image_X_Axis;
    const Array<float, 1>& ay = d.Image_Y_Axis;
    // The cells nearest to the limits, as the pixel view takes the nearest pixels.
    w.c0 = std::clamp(nearest_index(ax, x_first), 1, nc);
    w.c1 = std::clamp(nearest_index(ax, x_last), w.c0, nc);
    w.r0 = std::clamp(nearest_index(ay, y_first), 1, nr);
    w.r1 = std::clamp(nearest_index(ay, y_last), w.r0, nr);
    // A cell reaches half a step either side of its axis value.
    auto half = [](const Array<float, 1>& a) {
        return a.extent() >= 2 ? 0.5 * (double(a(a.extent())) - a(1)) / (a.extent() - 1) : 0.5;
    };
    const double hx = half(ax), hy = half(ay);
    w.edges = {std::max<double>(ax(w.c0) - hx, x_first), std::max<double>(ay(w.r0) - hy, y_first),
               std::min<double>(ax(w.c1) + hx, x_last), std::min<double>(ay(w.r1) + hy, y_last)};
    return w;
}

std::string Image_X_Label() {
    if (!reciprocal_shown()) return "X-Horizontal PIXEL";
    return viewing_axis() == 0 ? " K-(r.l.u.)" : " H-(r.l.u.)";
}

std::string Image_Y_Label() {
    if (!reciprocal_shown()) return "Y-Vertical PIXEL";
    return viewing_axis() == 2 ? " K-(r.l.u.)" : " L-(r.l.u.)";
}

std::array<std::string, 4> Reciprocal_Readout(float px, float py) {
    const Detector2D_State& d = Detector2D();
    std::array<std::string, 4> parts{" ", " ", " ", " "};
    const Array<float, 1>& ax = d.Image_X_Axis;
    const Array<float, 1>& ay = d.Image_Y_Axis;
    if (!d.Image_Data.allocated() || ax.extent() != d.Image_Data.rows() ||
        ay.extent() != d.Image_Data.cols() || ax.extent() < 1 || ay.extent() < 1)
        return parts;
    if (px < ax(1) || px > ax(ax.extent()) || py < ay(1) || py > ay(ay.extent())) return parts;
    // The cell whose axis value is nearest.
    const int ix = nearest_index(ax, px), iy = nearest_index(ay, py);
    parts[2] = " X= " + rt::Format_Text("(F10.4)", px);
    parts[3] = " Y= " + rt::Format_Text("(F10.4)", py);
    parts[1] = " Int= " + rt::Format_Text("(F10.2)", d.Image_Data(ix, iy));
    const int axis = viewing_axis();
    const Array<float, 1>& cut = grid_axis(axis);
    const float along = d.Current_Frame >= 1 && d.Current_Frame <= cut.extent() ? cut(d.Current_Frame) : 0.0f;
    Triple hkl{};
    if (axis == 2) hkl = {px, py, along};
    else if (axis == 1) hkl = {px, along, py};
    else hkl = {along, px, py};
    parts[0] = " Last (h,k,l)-real :" + rt::Format_Text("(3F10.3)", hkl[0], hkl[1], hkl[2]);
    return parts;
}

}  // namespace tervisk
