/*
 * Writes the difference between a pattern R and a reference pattern Q as plot files, and in one
 * mode also as a profile file. Write_Anomalous_Differences finds the reference and sends each
 * pattern by its Anm value to Write_Anomalous_PGF, which compares two measured patterns on a
 * common grid, or to Write_Anomalous_PRF, which compares R with a profile simulated from Q's
 * structure factors. Both read the shared point, pattern and phase arrays, so these must hold
 * finished calculated intensities beforehand. Each output is computed before its file is opened,
 * and a case that cannot be computed ends in a message and leaves existing files alone.
 */
#include "engine/output/anomalous_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/output/bragg_intensities.h"
#include "engine/output/point_contributions.h"
#include "engine/output/point_files.h"
#include "engine/storage/data_model.h"
#include "engine/structure/magnetic_files.h"
#include "engine/sums/point_background.h"
#include "numerics/fixed_text.h"
#include "numerics/random_discrete.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/vector_lanes.h"
#include "numerics/vector_path.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr float Degrees_Per_Radian = 57.29578f;

// The point count that can be read from all three arrays: 0 if one of them is not allocated,
// otherwise n held within 0 and the extent of TXV. Callers index the arrays up to this value
// without further checks.
int points_of(int n) {
    const auto& pa = Point_Arrays;
    if (!pa.TXV.is_allocated() || !pa.Y.is_allocated() || !pa.YC.is_allocated()) return 0;
    return std::clamp(n, 0, pa.TXV.extent(1));
}

std::string title_without_comment_mark() {
    std::string_view t = Run_Controls.Job_Title;
    if (t.substr(0, 4) == "COMM") t = t.substr(4);
    return std::string(quarnel::Trimmed(t));
}

// "dd-mm-yyyy  at hh:mm:ss" of the system clock.
std::string date_line() {
    // This call has to come first, since the fields below are taken from the shared values it
    // reads. The order is day v[2], month v[1], year v[0]; v[3] is not printed.
    Read_Date_Time_Values();
    const auto& v = Date_Time_Values;
    return rt::Format_Text("(a,i2.2,a,i2.2,a,i4.4,a,i2.2,a,i2.2,a,i2.2)", "# ", v[2], "-", v[1],
                           "-", v[0], "  at ", v[4], ":", v[5], ":", v[6]);
}

// The limits as drawn: a caller that shifts a curve adds the shift to ymin before passing it here.
struct Plot_Limits {
    float xmin, xmax, ymin, ymax;
};

// `curves` must equal the number of write_pgf_curve calls that follow on the same unit, as the
// head announces it: 3 for the two-pattern plot, 4 for the simulated one.
void write_pgf_head(int u, std::string_view x_legend, const Plot_Limits& l, int curves) {
    rt::Write_Line(u, "");
    rt::Write_Line(u, "# .PGF (Tervisk Graphics file) created by Marlinde:");
    rt::Write_Line(u, date_line());
    rt::Write_Line(u, "#");
    rt::Write_Line(u, "# X SPACE:           1  0");
    rt::Write_Line(u,
                   "# MAIN LEGEND TEXT:  " + std::string(quarnel::Trimmed(Run_Controls.Job_Title)));
    rt::Write_Line(u, std::string("# X LEGEND TEXT   : ") + std::string(x_legend));
    rt::Write_Line(u, "# Y LEGEND TEXT   : Dif-Intensity (a.u.)");
    // The limits are written twice over on the line, followed by two flags.
    Write_Listing(u, "(a,4f14.6,2i4)", "# XMIN XMAX: ", l.xmin, l.xmax, l.xmin, l.xmax, 1, 1);
    Write_Listing(u, "(a,4f14.6,2i4)", "# YMIN YMAX: ", l.ymin, l.ymax, l.ymin, l.ymax, 1, 1);
    for (std::string_view line :
         {"# X AND Y GRADUATIONS:   6  8  5  5",
          "# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1",
          "# GRID (X and Y):            0  0",
          "# FRAME FEATURES:           0.70    3    3    1    4    3",
          "# DRAW ERROR BARRS       :  N", "# MAIN TITLE COLOR       :  RGB(  0,  0,  0)",
          "# X LEGEND COLOR         :  RGB(  0,  0,  0)",
          "# Y LEGEND COLOR         :  RGB(  0,  0,  0)",
          "# X GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
          "# Y GRADUATIONS COLOR    :  RGB(  0,  0,  0)",
          "# BACKGROUND SCREEN COLOR:  RGB(240,202,166)",
          "# BACKGROUND TEXT COLOR  :  RGB(255,  0,  0)",
          "# BACKGROUND PLOT COLOR  :  RGB(255,255,255)",
          "# PLOT FRAME COLOR       :  RGB(  0,  0,  0)"})
        rt::Write_Line(u, line);
    rt::Write_Line(u, "# NUMBER OF PATTERNS:            " + std::to_string(curves) + "          ");
}

// Label and title are put into longer lines, while size, colour and style are complete lines
// written as they stand. The views do not own their text; the callers pass string literals.
struct Curve_Style {
    std::string_view label, title, size, colour, style;
};

// The data lines of a file's curves, x as F10.6 and y as F14.6, 24 columns. Every curve of a
// file has the same abscissae: their fields are made once, and each curve puts its values beside
// them. Values that the F fields alone cannot give take the format's road.
class Curve_Lines {
  public:
    // Keeps a view of x, so the abscissae must outlive the object and stay unchanged. The text
    // buffer is shared by all objects of a thread, so a second object made while the first is in
    // use would overwrite its lines.
    explicit Curve_Lines(std::span<const float> x) : x_(x), lines_(scratch()) {
        const std::size_t n = x.size();
        if (n == 0) return;
        // Each point takes 24 columns and a line break, 25 characters, and the last break is left
        // to Write_Line. Two points make 49 characters with the break at index 24.
        lines_.assign(25 * n - 1, ' ');
        for (std::size_t j = 1; j < n; ++j) lines_[25 * j - 1] = '\n';
        fields_ = rt::Format_F_Fields(lines_.data(), 25, 10, 6, x);
    }

    void write(int u, std::span<const float> y) {
        const std::size_t n = x_.size();
        if (n == 0) return;
        // The y fields start 10 characters into each line and fill 14, so the x fields stay intact
        // from curve to curve. y must have as many values as x.
        if (fields_ && rt::Format_F_Fields(lines_.data() + 10, 25, 14, 6, y)) {
            rt::Write_Line(u, lines_);
            return;
        }
        // Reached when either column could not be made as plain F fields. The pairs x, y go
        // through the format, which is used again for every two values and so gives one line per
        // point.
        std::vector<float> pairs;
        pairs.reserve(2 * n);
        for (std::size_t j = 0; j < n; ++j) pairs.push_back(x_[j]), pairs.push_back(y[j]);
        Write_Listing(u, "(f10.6,f14.6)", pairs);
    }

  private:
    // The text of the last file's lines: kept, so that a file of as many points needs no new
    // memory.
    static std::string& scratch() {
        thread_local std::string text;
        return text;
    }

    std::span<const float> x_;
    std::string& lines_;
    bool fields_ = false;
};

// Writes one curve as a heading and its data. `lines` already holds the abscissae of the file, so
// y must follow the same points in the same order.
void write_pgf_curve(int u, int number, int R, int Q, const Curve_Style& c, Curve_Lines& lines,
                     const std::vector<float>& y) {
    rt::Write_Line(u, "#" + std::string(128, '-'));
    Write_Listing(u, "(a,i6)", "# >>>>>>>> PATTERN #: ", number);
    rt::Write_Line(u, "#        FILE NAME  : " + std::string(c.label) +
                          std::string(quarnel::Trimmed(Run_File_Names(R))) + " minus " +
                          std::string(quarnel::Trimmed(Run_File_Names(Q))));
    rt::Write_Line(u, "#            TITLE  : " + std::string(c.title));
    Write_Listing(u, "(a,i10)", "#  NUMBER OF POINTS : ", static_cast<int>(y.size()));
    rt::Write_Line(u, "#            MARKER : 4");
    rt::Write_Line(u, c.size);
    rt::Write_Line(u, c.colour);
    rt::Write_Line(u, c.style);
    rt::Write_Line(u, "#         PEN WIDTH : 1");
    rt::Write_Line(u, "#        DATA: X Y  ");
    lines.write(u, y);
}

// Returns the unit, open for writing with an old file of that name replaced, or -1 after a
// message. Callers must stop on -1 and close the unit themselves otherwise.
int open_new(const std::string& name) {
    const int u = rt::First_Free_Unit();
    if (u < 0 ||
        rt::Open_Unit(u, name, {rt::File_Status::Replace, rt::File_Action::Write}) != rt::IO_OK) {
        Write_Message(" => The anomalous-difference file cannot be created: " + name);
        return -1;
    }
    return u;
}

// Returns nothing, so that a void writer can report and leave in one statement, `return
// refuse(...)`.
void refuse(int R, std::string_view why) {
    Write_Message(" => No anomalous differences for pattern " + std::to_string(R) + ": " +
                  std::string(why));
}

// Reflections of pattern p of the phases that take part in the job.
int reflections_in_use(int p) {
    int count = 0;
    for (int n = 1; n <= Phase_Flags.Nph; ++n)
        if (Phase_Is_Active(n)) count += Pattern_Block.Phase_Refl_Count(n, p);
    // The sum of the phase counts is cut to the size of the reflection table, so loops up to this
    // value stay inside it.
    return std::min(count, Reflection_Arrays.REFS.extent(1));
}

// reflection_windows where the ranges of the points with reflections move up with the points, as
// they do along a pattern whose peaks rise with the abscissa: one sweep over points and
// reflections together. False, with `point` untouched, where they do not.
bool monotone_windows(const std::vector<int>& first, const std::vector<int>& last, int F,
                      bool from_last, std::vector<int>& point) {
    // Index 0 of the range arrays is unused, so N is one less than their size.
    const int N = static_cast<int>(first.size()) - 1;
    // f and l hold the range of the last point that had reflections. Points with first = 0 are
    // passed over, so gaps in the pattern do not spoil the order; a start or an end that falls
    // back does.
    for (int i = 1, f = 0, l = 0; i <= N; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (first[k] == 0) continue;
        if (first[k] < f || last[k] < l) return false;
        f = first[k], l = last[k];
    }
    if (!from_last) {
        // The first point of h: the first point whose range ends at h or later, if it starts
        // by h (a later point starts no earlier).
        int i = 1;
        // i only moves forward as h rises, which keeps the cost to one pass. With ranges 1-3, 2-4
        // and 4-6 at points 1, 2 and 3, reflections 1 to 3 get point 1, reflection 4 gets point 2,
        // and 5 and 6 get point 3.
        for (int h = 1; h <= F; ++h) {
            while (i <= N && (first[static_cast<std::size_t>(i)] == 0 ||
                              last[static_cast<std::size_t>(i)] < h))
                ++i;
            if (i > N) break;
            if (first[static_cast<std::size_t>(i)] <= h) point[static_cast<std::size_t>(h)] = i;
        }
    } else {
        // The last point of h: the last point whose range starts at h or earlier, if it ends at
        // h or later.
        int i = N;
        // The mirror image of the sweep above. For the same three ranges, reflections 6 to 4 get
        // point 3, reflections 3 and 2 get point 2, and reflection 1 gets point 1.
        for (int h = F; h >= 1; --h) {
            while (i >= 1 && (first[static_cast<std::size_t>(i)] == 0 ||
                              first[static_cast<std::size_t>(i)] > h))
                --i;
            if (i < 1) break;
            if (last[static_cast<std::size_t>(i)] >= h) point[static_cast<std::size_t>(h)] = i;
        }
    }
    return true;
}

// For each reflection h of 1..F, the first point (or with `from_last`, the last one) of 1..N whose
// range first[i]..last[i] holds it, 0 where none does. Each reflection is given its point once:
// `next` leads from a reflection to the next one still without a point, so the ranges cost
// their number plus the reflections, however much they overlap.
std::vector<int> reflection_windows(const std::vector<int>& first, const std::vector<int>& last,
                                    int F, bool from_last) {
    // Entry 0 is unused, and the 0 left in an entry means that no point holds that reflection. The
    // ranges must already end at F or earlier, since they index this array.
    std::vector<int> point(static_cast<std::size_t>(F) + 1, 0);
    if (monotone_windows(first, last, F, from_last, point)) return point;
    // One entry more than the reflections: F + 1 always points to itself and stops the search once
    // everything above h has been taken.
    std::vector<int> next(static_cast<std::size_t>(F) + 2);
    for (int h = 0; h <= F + 1; ++h) next[static_cast<std::size_t>(h)] = h;
    auto find = [&](int h) {
        int root = h;
        while (next[static_cast<std::size_t>(root)] != root)
            root = next[static_cast<std::size_t>(root)];
        // Path shortening: each entry passed on the way is set straight to the root, so later
        // searches skip the whole taken stretch at once.
        while (next[static_cast<std::size_t>(h)] != root) {
            const int up = next[static_cast<std::size_t>(h)];
            next[static_cast<std::size_t>(h)] = root;
            h = up;
        }
        return root;
    };
    const int N = static_cast<int>(first.size()) - 1;
    for (int step = 0; step < N; ++step) {
        // The visiting order decides the result, because the first point to reach a reflection
        // keeps it: rising for the first point, falling for the last one.
        const int i = from_last ? N - step : step + 1;
        const std::size_t k = static_cast<std::size_t>(i);
        if (first[k] == 0) continue;
        // Steps only over reflections still free. After range 3-5 at point 1, range 1-4 at point 2
        // takes 1 and 2, then find(3) gives 6, which is past 4, and the loop ends.
        for (int h = find(first[k]); h <= last[k]; h = find(h + 1)) {
            point[static_cast<std::size_t>(h)] = i;
            next[static_cast<std::size_t>(h)] = h + 1;
        }
    }
    return point;
}

// s[j] += c v[j] for j below n, four at a time in double precision: the same products and sums
// as one by one.
[[gnu::always_inline]] inline void add_shares_Body(double* s, const float* v, std::size_t n,
                                                   double c) {
    typedef double Double4 __attribute__((vector_size(32)));
    typedef float Single4 __attribute__((vector_size(16)));
    std::size_t j = 0;
    // Whole groups of four, copied with memcpy because neither array need be aligned for vectors.
    // For n = 10, eight values go this way and the loop below adds the last two.
    for (; j + 4 <= n; j += 4) {
        Single4 f;
        Double4 d;
        std::memcpy(&f, v + j, sizeof f);
        std::memcpy(&d, s + j, sizeof d);
        d += c * __builtin_convertvector(f, Double4);
        std::memcpy(s + j, &d, sizeof d);
    }
    for (; j < n; ++j) s[j] += c * static_cast<double>(v[j]);
}
QUARNEL_VECTOR_VARIANTS_FOR(void, add_shares, add_shares_Body,
                            (double* s, const float* v, std::size_t n, double c), (s, v, n, c),
                            "avx2", "avx2")

// Eight lanes of single and of double precision, and the integer lanes of the first.
typedef float Single8 __attribute__((vector_size(32)));
// As wide as the single-precision lanes, so a cast between the two keeps the bits and lets them be
// tested as integers.
typedef std::int32_t Int8 __attribute__((vector_size(32)));
typedef double Double8 __attribute__((vector_size(64)));

// One pattern's points reduced for the difference plot, eight at a time: from the abscissae t
// (2theta in degrees), the net observed and the calculated intensities, X = 2 sin(theta) /
// lambda and O and C divided by the Lorentz-polarisation factor. False where a factor is
// infinite, zero or not a number.
[[gnu::always_inline]] inline bool reduce_points_Body(const float* t, const float* net,
                                                      const float* yc, int count, float zero,
                                                      float P, float lambda, float* X, float* O,
                                                      float* C) {
    // All bits set in every lane; a lane is cleared for good by the first bad factor it meets, and
    // the lanes are joined only at the end.
    Int8 ok = Int8{} - 1;
    auto eight = [&](const float* t8, const float* n8, const float* y8, float* X8, float* O8,
                     float* C8) __attribute__((always_inline)) {
        Single8 tv, nv, yv;
        std::memcpy(&tv, t8, sizeof tv);
        std::memcpy(&nv, n8, sizeof nv);
        std::memcpy(&yv, y8, sizeof yv);
        // The angle is theta: the zero shift is taken off 2theta, then the result is halved and
        // turned into radians. The sine and cosine are worked out in double precision and rounded
        // back to single.
        const Single8 th = (tv - zero) * 0.5f / Degrees_Per_Radian;
        quarnel::lanes::Double8 sd, cd;
        quarnel::lanes::sin_cos_radians(
            quarnel::lanes::Double8{__builtin_convertvector(th, Double8)}, sd, cd);
        const Single8 s = __builtin_convertvector(sd.v, Single8);
        const Single8 c = __builtin_convertvector(cd.v, Single8);
        const Single8 c2 = 1.0f - 2.0f * s * s;
        // c2 is cos(2 theta) from the double-angle formula, so this is (1 - P + P cos²(2 theta)) /
        // (2 sin²(theta) cos(theta)). For P = 0 and theta = 30 degrees it is 0.5 / (0.866 x 0.25),
        // about 2.31.
        const Single8 LP = 0.5f / (c * s * s) * (1.0f - P + P * c2 * c2);
        // Clearing the sign bit leaves a number that is 0 for a zero and 0x7F800000 or more for
        // infinity and not-a-number. Both comparisons give -1 or 0 per lane, so they can be
        // combined with `ok` bit by bit; a negative finite factor passes.
        const Int8 magnitude = (Int8)LP & 0x7FFFFFFF;
        ok &= (magnitude > 0) & (magnitude < 0x7F800000);
        const Single8 x = 2.0f * s / lambda, o = nv / LP, cv = yv / LP;
        std::memcpy(X8, &x, sizeof x);
        std::memcpy(O8, &o, sizeof o);
        std::memcpy(C8, &cv, sizeof cv);
    };
    int k = 0;
    for (; k + 8 <= count; k += 8) eight(t + k, net + k, yc + k, X + k, O + k, C + k);
    if (k < count) {
        // The last points, with the last one repeated to fill the lanes.
        float t8[8], n8[8], y8[8], X8[8], O8[8], C8[8];
        // Repeating a real point keeps the filler from failing the test, as a filler of 0 could by
        // giving theta = 0. With 11 points the lanes hold points 8, 9, 10 and then 10 five more
        // times, counted from 0.
        for (int j = 0; j < 8; ++j) {
            const int at = std::min(k + j, count - 1);
            t8[j] = t[at], n8[j] = net[at], y8[j] = yc[at];
        }
        eight(t8, n8, y8, X8, O8, C8);
        // Only the real points are copied back, so nothing is written past `count` in the output
        // arrays.
        const std::size_t rest = static_cast<std::size_t>(count - k) * sizeof(float);
        std::memcpy(X + k, X8, rest);
        std::memcpy(O + k, O8, rest);
        std::memcpy(C + k, C8, rest);
    }
    int all = -1;
    for (int j = 0; j < 8; ++j) all &= ok[j];
    return all != 0;
}
QUARNEL_VECTOR_VARIANTS_FOR(bool, reduce_points, reduce_points_Body,
                            (const float* t, const float* net, const float* yc, int count,
                             float zero, float P, float lambda, float* X, float* O, float* C),
                            (t, net, yc, count, zero, P, lambda, X, O, C), "avx2", "avx2")

}  // namespace

// Gives the name without extension that both writers build on.
std::string Anomalous_File_Base(int R, int Q) {
    const std::string code(quarnel::Trimmed(Run_File_Names(0)));
    // The numbers are run together only while 10 R + Q is more than the number of patterns. R = 1
    // and Q = 3 give "_13" among 5 patterns but "_1_3" among 13; a number above 9 is set apart in
    // any case.
    const bool apart = R > 9 || Q > 9 || Dimensions.Number_of_Patterns >= 10 * R + Q;
    return code + "_" + std::to_string(R) + (apart ? "_" : "") + std::to_string(Q);
}

// Replaces Y in place by its values at Xmin, Xmin + S and so on, by straight lines between
// neighbouring points. X and the grid should both rise, as the search does not go back. For X = 0,
// 1, 3 and Y = 0, 10, 30, a grid from 0.5 in steps of 1 gives 5, 15 and 25. Grid points outside X
// become 0.
void Interpolate_To_Grid(int Np, std::span<const float> X, std::span<float> Y, float Xmin, float S,
                         int M) {
    Np = std::min<int>(Np, static_cast<int>(std::min(X.size(), Y.size())));
    // M may exceed Np, but the result has to fit in Y, so the caller sizes Y for the grid.
    M = std::min<int>(M, static_cast<int>(Y.size()));
    if (M <= 0) return;
    thread_local std::vector<float> work;
    // A separate array is needed because Y is still being read as the source while the grid values
    // are made. The zeros are what uncovered grid points keep.
    work.assign(static_cast<std::size_t>(std::max(Np, M)), 0.0f);
    auto holds = [&](int k, float x) { return k + 1 < Np && X[k] <= x && x <= X[k + 1]; };
    int i = 0;  // the source interval (i, i + 1), 0-based, never moved back
    for (int j = 0; j < M; ++j) {
        const float x = Xmin + static_cast<float>(j) * S;
        int k = i;
        while (k + 1 < Np && !holds(k, x)) ++k;
        // No interval holds x. The start i is left where it was, so a grid point before the first
        // abscissa does not use up the source for the later ones.
        if (k + 1 >= Np) continue;
        const float dx = X[k + 1] - X[k];
        // Two equal abscissae would divide by zero, so the value of the first one is taken.
        work[j] = dx != 0.0f ? Y[k] + (x - X[k]) * (Y[k + 1] - Y[k]) / dx : Y[k];
        i = k;
    }
    std::copy_n(work.begin(), M, Y.begin());
}

// Reduces both patterns to sin(theta)/lambda scale with the Lorentz-polarisation factor divided
// out, scales R to Q, puts both on one grid and writes the differences. Reduction must come before
// interpolation, since only the reduced abscissae of two patterns with different wavelengths can
// be compared.
void Write_Anomalous_PGF(int R, int Q, int N_res, int N_ref) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    N_res = points_of(N_res);
    N_ref = points_of(N_ref);
    // Two points are the least that span an interval, and they also keep M - 1, the divisor of the
    // grid step, from being 0.
    if (N_res < 2 || N_ref < 2) return refuse(R, "each pattern needs two points at least");
    if (N_res != N_ref)
        Write_Message(" => Anomalous differences of patterns " + std::to_string(R) + " and " +
                      std::to_string(Q) + ": " + std::to_string(N_res) + " and " +
                      std::to_string(N_ref) + " points, taken on the range both cover");
    const int M = std::max(N_res, N_ref);

    struct Reduced {
        std::vector<float> X, O, C;
        double sum = 0.0;
        bool ok = true;
    };
    // One buffer for both patterns: each call of `reduce` fills it anew and has finished with it
    // on return.
    std::vector<float> net(static_cast<std::size_t>(M));
    auto reduce = [&](int n, int count) {
        Reduced r;
        r.X.assign(static_cast<std::size_t>(M), 0.0f);
        r.O.assign(static_cast<std::size_t>(M), 0.0f);
        r.C.assign(static_cast<std::size_t>(M), 0.0f);
        const float zero = Global_Params.Global_Param_Values(global_slot::Zero, n);
        const float lambda = pb.Lambda(1, n);
        Get_Point_Backgrounds(n, count, net.data());
        const float* y = &pa.Y(1, n);
        // `net` arrives holding the background and leaves holding observed minus background.
        for (int k = 0; k < count; ++k) net[static_cast<std::size_t>(k)] = y[k] - net[k];
        // The wavelength is tested first because the reduction divides by it; with 0 the reduction
        // is not run and the pattern is refused below.
        r.ok = lambda != 0.0f &&
               reduce_points(&pa.TXV(1, n), net.data(), &pa.YC(1, n), count, zero, pb.Rpolarz(n),
                             lambda, r.X.data(), r.O.data(), r.C.data());
        for (int k = 0; k < count; ++k) r.sum += r.C[static_cast<std::size_t>(k)];
        return r;
    };
    Reduced res = reduce(R, N_res), ref = reduce(Q, N_ref);
    if (!res.ok || !ref.ok)
        return refuse(R,
                      "a point lies at theta = 0 (no Lorentz-polarisation factor) or the "
                      "wavelength is 0");
    // Written as a negated comparison so that a sum that is not a number is refused too.
    if (!(res.sum > 0.0) || !(ref.sum > 0.0))
        return refuse(R, "a pattern has no calculated intensity to scale by");
    // The scale comes from the calculated sums but is applied to R's observed and calculated
    // values alike. Sums of 300 for Q and 200 for R give 1.5.
    const float f = static_cast<float>(ref.sum / res.sum);
    for (int k = 0; k < N_res; ++k) res.O[k] *= f, res.C[k] *= f;

    // The grid covers the stretch both patterns share, from the later start to the earlier end, in
    // M points.
    const float xmin = std::max(res.X[0], ref.X[0]);
    const float xmax = std::min(res.X[N_res - 1], ref.X[N_ref - 1]);
    const float S = (xmax - xmin) / static_cast<float>(M - 1);
    // Each array is interpolated with its own pattern's abscissae, so all four calls must be done
    // before ref.X is reused for the grid below.
    Interpolate_To_Grid(N_res, res.X, res.O, xmin, S, M);
    Interpolate_To_Grid(N_ref, ref.X, ref.O, xmin, S, M);
    Interpolate_To_Grid(N_res, res.X, res.C, xmin, S, M);
    Interpolate_To_Grid(N_ref, ref.X, ref.C, xmin, S, M);

    // The curves take the places of the arrays they come from: the grid those of the reference's
    // abscissae, the differences those of the resonant pattern's values, the difference of the
    // differences that of the reference's observations.
    std::vector<float>&x = ref.X, &obs = res.O, &calc = res.C, &diff = ref.O;
    float lowest = 0.0f, ymin = 0.0f, ymax = 0.0f;
    for (std::size_t j = 0; j < x.size(); ++j) {
        x[j] = xmin + static_cast<float>(j) * S;
        // The order within a step matters: `obs` is stored over res.O and `diff` over ref.O, so
        // ref.O[j] must be read here before diff[j] is written.
        obs[j] = res.O[j] - ref.O[j];
        calc[j] = res.C[j] - ref.C[j];
        diff[j] = obs[j] - calc[j];
        lowest = j == 0 ? obs[j] : std::min(lowest, obs[j]);
        ymin = j == 0 ? diff[j] : std::min(ymin, diff[j]);
        ymax = j == 0 ? obs[j] : std::max(ymax, obs[j]);
    }
    // The difference curve is moved by 1.2 times the lowest observed difference: a lowest value of
    // -10 moves it down by 12. ymin was found before the move, which is why the head gets ymin +
    // E.
    const float E = 1.2f * lowest;
    for (float& d : diff) d += E;

    const int u = open_new(Anomalous_File_Base(R, Q) + ".pgf");
    if (u < 0) return;
    write_pgf_head(u, "SinTheta/Lambda (1/Angtr.)", {xmin, xmax, ymin + E, ymax}, 3);
    Curve_Lines lines(x);
    write_pgf_curve(u, 1, R, Q,
                    {" Observed: ", " Delta{Yobs(res)-Yobs(nres)} ", "#              SIZE : 1.0",
                     "#          RGBCOLOR : RGB(  0,  0,255)", "#             STYLE : 0"},
                    lines, obs);
    write_pgf_curve(u, 2, R, Q,
                    {" Calculated: ", " Delta{Ycal(res)-Ycal(nres)}", "#              SIZE : 0.0",
                     "#          RGBCOLOR : RGB(  0,  0,  0) ", "#             STYLE : 1"},
                    lines, calc);
    write_pgf_curve(
        u, 3, R, Q,
        {" Difference: ", " Difference {Delta(obs)-Delta(cal)}", "#              SIZE : 0.0",
         "#          RGBCOLOR : RGB(255,  0,  0) ", "#             STYLE : 1"},
        lines, diff);
    rt::Write_Line(u, "# END OF FILE ");
    rt::Close_Unit(u);
}

// The profile pattern R would have with the FF values of its reflections taken from Q, one value
// per point of R and without background. The result counts from 0 while the arrays inside count
// from 1. It is all zeros if the reflection or range tables are not allocated.
std::vector<float> Calc_NonResonant_Profile(int R, int Q) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const auto& ra = Reflection_Arrays;
    const int N = points_of(pb.NPTS(R));
    std::vector<float> C(static_cast<std::size_t>(N), 0.0f);
    if (N == 0 || !ra.REFS.is_allocated() || !pa.KR.is_allocated()) return C;

    // Partners: the first reflection of Q with the same code at or after the search start, which
    // goes back five reflections before the last partner found.
    const int F = reflections_in_use(R), FQ = reflections_in_use(Q);
    std::vector<int> match(static_cast<std::size_t>(F) + 1, 0);
    // A reflection without a partner keeps 0 and leaves the start where it is. After a partner at
    // 20 the next search begins at 15, which allows for pairs in slightly different order in the
    // two lists.
    for (int j = 1, start = 1; j <= F; ++j) {
        for (int d = start; d <= FQ; ++d) {
            if (ra.IREFS(d, Q) != ra.IREFS(j, R)) continue;
            match[static_cast<std::size_t>(j)] = d;
            start = std::max(1, d - 5);
            break;
        }
    }

    // The reflections of each point (KR), and from them the points of each reflection: the
    // first and the last point whose range holds it. A reflection's points are then summed
    // together, one peak set up at a time; each point still takes its reflections in rising
    // order, so the sums are those of a point-by-point sum.
    std::vector<int> first_of(static_cast<std::size_t>(N) + 1, 0), last_of(first_of.size(), 0);
    for (int i = 1; i <= N; ++i) {
        const auto [first, last] = Point_Reflection_Range(i, R);
        // Points without reflections, or whose range begins past the reflections in use, keep 0.
        // Ends are cut to F because the window search indexes by them.
        if (first == 0 || first > std::min(last, F)) continue;
        first_of[static_cast<std::size_t>(i)] = first;
        last_of[static_cast<std::size_t>(i)] = std::min(last, F);
    }
    std::vector<int> low = reflection_windows(first_of, last_of, F, false);
    std::vector<int> high = reflection_windows(first_of, last_of, F, true);
    // How many points hold each reflection: where they are all the points from its first to its
    // last, the reflection's window holds it throughout.
    std::vector<int> holding(static_cast<std::size_t>(F) + 2, 0);
    for (int i = 1; i <= N; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (first_of[k] == 0) continue;
        ++holding[static_cast<std::size_t>(first_of[k])];
        --holding[static_cast<std::size_t>(last_of[k]) + 1];
    }
    for (int h = 1; h <= F; ++h)
        holding[static_cast<std::size_t>(h)] += holding[static_cast<std::size_t>(h) - 1];

    const bool own_code_10 = pb.Npr(R) == 10;
    // Shares are added in double precision and rounded to single once, at the end.
    std::vector<double> sum(static_cast<std::size_t>(N) + 1, 0.0);
    std::vector<int> points;
    std::vector<float> x, value;
    for (int h = 1; h <= F; ++h) {
        const std::size_t at = static_cast<std::size_t>(h);
        const int m = match[at];
        // A reflection with no partner in Q, or that no point of R reaches, adds nothing.
        if (m == 0 || low[at] == 0) continue;
        const int n = Decode_Reflection_Code(ra.IREFS(h, R)).phase;
        if (n < 1 || n > Phase_Flags.Nph) continue;
        const Reflection_Peak peak = Set_Up_Reflection_Peak(R, n, h, pb.AsyLim(R), own_code_10);
        // Only FF comes from Q, through the partner m; the scale, the intensity factor and CORR
        // are those of R, as are the peak's position and shape.
        const float intensity = Phase_Pattern_Params.Phase_Param_Values(n, phase_slot::Scale, R) *
                                ra.REFS(h, refs_column::profile::Intensity_Factor, R) *
                                ra.CORR(h, R) * ra.FF(m, Q);
        const std::size_t span = static_cast<std::size_t>(high[at] - low[at] + 1);
        // The abscissae of pattern R are stored one after another (column-major).
        const float* txv = &pa.TXV(low[at], R);
        const std::size_t lo = static_cast<std::size_t>(low[at]);
        value.resize(span);
        // The count equals the window length only if no point in between leaves the reflection
        // out.
        if (static_cast<std::size_t>(holding[at]) == span) {
            // Every point of the window holds the reflection: the sums lie side by side.
            Reflection_Peak_Values(peak, txv, value.data(), static_cast<int>(span), true);
            add_shares(&sum[lo], value.data(), span, static_cast<double>(intensity));
            continue;
        }
        points.resize(span);
        x.resize(span);
        int count = 0;
        // Some points of the window do not hold the reflection. With a window of 10 to 14 and
        // point 12 outside, points 10, 11, 13 and 14 are packed together, evaluated in one call
        // and added back through `points`.
        for (int i = low[at]; i <= high[at]; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            if (h < first_of[k] || h > last_of[k]) continue;
            points[static_cast<std::size_t>(count)] = i;
            x[static_cast<std::size_t>(count++)] = txv[i - low[at]];
        }
        Reflection_Peak_Values(peak, x.data(), value.data(), count, true);
        for (std::size_t j = 0; j < static_cast<std::size_t>(count); ++j)
            sum[static_cast<std::size_t>(points[j])] += static_cast<double>(intensity) * value[j];
    }
    for (int i = 1; i <= N; ++i)
        C[static_cast<std::size_t>(i - 1)] = static_cast<float>(sum[static_cast<std::size_t>(i)]);
    return C;
}

// Compares R with a simulated measurement of the same pattern based on Q's FF values. Everything
// is scaled so that the highest net observation of R is 100. The .prf file is written first, then
// the .pgf file; if the second cannot be opened, the first stays.
void Write_Anomalous_PRF(int R, int Q, int N) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const auto& ra = Reflection_Arrays;
    const auto& pf = Phase_Flags;
    N = points_of(N);
    if (N < 1) return refuse(R, "the pattern has no points");

    std::vector<float> A(static_cast<std::size_t>(N)), B(A.size()), bk(A.size());
    Get_Point_Backgrounds(R, N, bk.data());
    const float* y = &pa.Y(1, R);
    for (std::size_t at = 0; at < A.size(); ++at) A[at] = y[at] - bk[at];
    const float cmax = *std::max_element(A.begin(), A.end());
    if (!(cmax > 0.0f)) return refuse(R, "the observed intensity is nowhere above the background");
    // A highest net observation of 2500 gives G = 0.04. The test above keeps the divisor positive.
    const float G = 100.0f / cmax;
    for (int i = 1; i <= N; ++i) {
        const std::size_t at = static_cast<std::size_t>(i - 1);
        A[at] *= G;
        B[at] = G * pa.YC(i, R);
    }
    std::vector<float> C = Calc_NonResonant_Profile(R, Q);
    // The profile is made for the pattern's own point count, so it is brought to the length used
    // here, with zeros for points it lacks.
    C.resize(A.size(), 0.0f);
    // Seeded right before the draws, so the same seed and the same input give the same simulated
    // counts whatever was drawn earlier.
    Set_Random_Seed(Simulation_Seed);
    std::vector<float> D(A.size());
    for (std::size_t at = 0; at < A.size(); ++at) {
        // A negative mean (a negative background) draws no counts.
        int n = 0;
        // Counting noise depends on the whole count, so the draw uses the unscaled profile plus
        // background. The background is taken off again and the scale applied only afterwards.
        quarnel::Poisson_Deviate(std::max(0.0f, C[at] + bk[at]), n);
        D[at] = G * (static_cast<float>(n) - bk[at]);
        C[at] *= G;
    }

    const std::string base = Anomalous_File_Base(R, Q);
    const int F = reflections_in_use(R);
    // The simulated observation is needed only in its difference from the net observation.
    std::vector<float>& obs = D;
    std::vector<float> calc(A.size());
    for (std::size_t at = 0; at < A.size(); ++at) {
        obs[at] = A[at] - D[at];
        calc[at] = B[at] - C[at];
    }

    int u = open_new(base + ".prf");
    if (u < 0) return;
    auto g = [&](int s) { return Global_Params.Global_Param_Values(s, R); };
    rt::Write_Line(u, "Anomalous-Difference patterns for : " + title_without_comment_mark());
    Write_Listing(u, "(a,f9.4)", "3111   1.0000", g(global_slot::Zero));
    Write_Listing(u, "(2f8.3,f8.5,2i8)", pb.Thmax(R), pb.Thmin(R), pb.Step(R), 8, pb.Uni(R));
    Write_Listing(u, "(i3,i7,5f10.5)", pf.Nph, N, pb.Lambda(1, R), pb.Lambda(2, R),
                  g(global_slot::Zero), g(global_slot::SyCos), g(global_slot::SySin));
    // Up to eight phases share a line: their reflection counts, then their Nvk values, which fills
    // the 16 fields. Ten phases give one line of 8 + 8 and one of 2 + 2.
    for (int from = 1; from <= pf.Nph; from += 8) {
        const int to = std::min(pf.Nph, from + 7);
        std::vector<int> counts;
        for (int n = from; n <= to; ++n) counts.push_back(pb.Phase_Refl_Count(n, R));
        for (int n = from; n <= to; ++n) counts.push_back(pf.Nvk(n));
        Write_Listing(u, "(16i5)", counts);
    }
    auto write_list = [&](std::string_view format, const auto& values) {
        // An empty list still takes one line, so the parts after it keep their place in the file.
        if (values.empty())
            rt::Write_Line(u, "");
        else
            Write_Listing(u, format, values);
    };
    write_list("(8(f7.3,1x))", obs);
    write_list("(8(f7.3,1x))", calc);
    std::vector<int> codes, indices;
    std::vector<float> positions;
    for (int j = 1; j <= F; ++j) {
        codes.push_back(ra.IREFS(j, R));
        positions.push_back(ra.REFS(j, refs_column::profile::Position, R));
        indices.push_back(ra.IHKL(j, R));
    }
    write_list("(8i10)", codes);
    write_list("(10f8.3)", positions);
    // Keeps the loop below within the IEXCL regions that the limit arrays are read for.
    const int nex = std::clamp(pb.Nex(R), 0, IEXCL);
    Write_Listing(u, "(i8)", pb.Nex(R));
    for (int e = 1; e <= nex; ++e)
        Write_Listing(u, "(2f8.2)", pb.Excl_Low(e, R), pb.Excl_High(e, R));
    int vectors = 0;
    for (int n = 1; n <= pf.Nph; ++n)
        if (Phase_Is_Active(n)) vectors += pf.Nvk(n);
    if (vectors > 0) {
        for (int n = 1; n <= pf.Nph; ++n)
            for (int v = 1; v <= pf.Nvk(n); ++v)
                Write_Listing(u, "(3f10.5)", pf.Kvec_Values(n, 1, v), pf.Kvec_Values(n, 2, v),
                              pf.Kvec_Values(n, 3, v));
        // The indices are written only together with the vectors, one per reflection in the order
        // of the codes and positions above.
        write_list("(24i3)", indices);
    }
    rt::Close_Unit(u);

    u = open_new(base + ".pgf");
    if (u < 0) return;
    float lowest = 0.0f, ymin = 0.0f, ymax = 0.0f;
    for (std::size_t at = 0; at < A.size(); ++at) {
        const float d = obs[at] - B[at] + C[at];
        lowest = at == 0 ? obs[at] : std::min(lowest, obs[at]);
        ymin = at == 0 ? d : std::min(ymin, d);
        ymax = at == 0 ? obs[at] : std::max(ymax, obs[at]);
    }
    // The shift again follows the lowest observed difference, here in the scale where the highest
    // net observation is 100.
    const float E = 1.2f * lowest;
    // `calc` can be shifted in place because its unshifted values are already in the .prf file;
    // this has to stay after that file is written.
    std::vector<float>& shifted = calc;
    for (float& c : shifted) c += E;
    write_pgf_head(u, "2Theta (degrees)", {pb.Thmin(R), pb.Thmax(R), ymin + E, ymax}, 4);
    // The abscissae are read straight from column R of TXV, without a copy; A has no more points
    // than the column.
    Curve_Lines lines(std::span<const float>(&pa.TXV(1, R), A.size()));
    write_pgf_curve(u, 1, R, Q,
                    {" Observed: ", " Yobs(res) ", "#              SIZE : 1.5",
                     "#          RGBCOLOR : RGB(  0,  0,255)", "#             STYLE : 0"},
                    lines, A);
    write_pgf_curve(u, 2, R, Q,
                    {" Observed: ", " Ycal(res) ", "#              SIZE : 0.0",
                     "#          RGBCOLOR : RGB(  0,  0,255)", "#             STYLE : 1"},
                    lines, B);
    write_pgf_curve(u, 3, R, Q,
                    {" Observed: ", " Ycal(non-res) ", "#              SIZE : 0.0",
                     "#          RGBCOLOR : RGB(  255,  0,0)", "#             STYLE : 1"},
                    lines, C);
    write_pgf_curve(u, 4, R, Q,
                    {" Calculated: ", "  Ycal(res)-Ycal(non-res)", "#              SIZE : 0.0",
                     "#          RGBCOLOR : RGB(  0,  0,  0) ", "#             STYLE : 1"},
                    lines, shifted);
    rt::Write_Line(u, "# END OF FILE ");
    rt::Close_Unit(u);
}

// Writes the files for every pattern that asks for them: Anm of 1 gives the two-pattern plot, 2
// the simulated comparison, and -1 marks the reference. Other values are passed over.
void Write_Anomalous_Differences() {
    const auto& pb = Pattern_Block;
    const int patterns = Dimensions.Number_of_Patterns;
    int reference = 0;
    bool asked = false;
    for (int p = 1; p <= patterns; ++p) {
        // If several patterns are marked as the reference, the last one is used. The whole list is
        // read before any output, so the reference may stand after the patterns that need it.
        if (pb.Anm(p) == -1) reference = p;
        asked = asked || pb.Anm(p) == 1 || pb.Anm(p) == 2;
    }
    if (reference == 0) {
        // Without a reference there is nothing to write, and a message appears only if some
        // pattern asked for differences.
        if (asked)
            Write_Message(
                " => No anomalous differences: no pattern is the non-resonant reference "
                "(Anm = -1)");
        return;
    }
    for (int p = 1; p <= patterns; ++p) {
        if (pb.Anm(p) == 1) {
            Write_Anomalous_PGF(p, reference, pb.NPTS(p), pb.NPTS(reference));
            Write_Message(" Calculating Anomalous_Difference_Patterns ");
        } else if (pb.Anm(p) == 2) {
            Write_Anomalous_PRF(p, reference, pb.NPTS(p));
            Write_Message(" Calculating Anomalous_Simulated_Difference_Patterns ");
        }
    }
}

}  // namespace engine
