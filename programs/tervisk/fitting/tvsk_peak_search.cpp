/*
 * Finds peaks and background points in a window of a diffraction pattern from the slope and
 * curvature of a spline through it. Find_Peaks_And_Background drives the steps: it resamples the
 * window at half the mean point spacing, smooths the slopes, and picks background points where the
 * slope hardly changes. It then collects peaks and shoulders, interpolates a background under
 * them, and drops weak ones and doublet partners. The steps pass their lists on in a Candidates
 * record, and each relies on the one before. Settings and the failure flag are statics, so
 * searches must not overlap.
 */
#include "fitting/tvsk_peak_search.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <utility>

#include "frontend/console_io.h"
#include "numerics/array.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_splines.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace tervisk {

namespace rt = quarnel::runtime;
using quarnel::Array;

// The search copies these settings when it starts, so a change made later affects the next search.
Search_Conditions& Search_Settings() {
    static Search_Conditions c;
    return c;
}

// The flag is cleared at the start of each search but the text is not, so the text means something
// only while the flag is set.
Search_Failure& Search_State() {
    static Search_Failure s;
    return s;
}

namespace {

const char* const Too_Few_Background =
    " The number of determined background points is too low, peak search impossible!";

// The candidate lists, shared by the steps of one search.
struct Candidates {
    // Parallel lists: index k names the same peak in all three, and the same background point in
    // the two below. A step that drops or reorders entries must do so in every list of the group.
    std::vector<float> Peak_Positions, Peak_Intensities, Peak_Backgrounds;
    std::vector<float> Bgr_Positions, Bgr_Values;
};

// The working curves of one search, 1-based.
struct Curves {
    // n is the number of window points in xw and yw. The finer grid xf, yf has 2n - 1 points, and
    // dy is filled up to m = 2n - 2. Five window points give 9 grid points and m = 8.
    int n = 0, m = 0;
    Array<float, 1> xw, yw, xf, yf, y2, dy;
};

// The library's cubic spline at ascending abscissae: the interval is followed from the last
// one instead of found by bisection, which over a long window costs most of the search. The
// interval is the one the bisection finds (the first or last beyond the table).
class Spline_Walker {
  public:
    // Keeps references, not copies, so the three arrays must outlive the walker.
    Spline_Walker(const Array<float, 1>& x, const Array<float, 1>& y, const Array<float, 1>& y2, int n)
        : x_(x), y_(y), y2_(y2), n_(n) {}
    // The interval is remembered between calls. It can also move back, so a smaller abscissa gives
    // a right result and just costs more steps. Beyond the table the cubic of the end interval is
    // continued.
    float operator()(float u) {
        while (lo_ < n_ - 1 && x_(lo_ + 1) <= u) ++lo_;
        while (lo_ > 1 && x_(lo_) > u) --lo_;
        const int hi = lo_ + 1;
        const float h = x_(hi) - x_(lo_);
        if (!(h > 0.0f)) return 0.0f;
        const float a = (x_(hi) - u) / h, b = (u - x_(lo_)) / h;
        return a * y_(lo_) + b * y_(hi) +
               ((a * a * a - a) * y2_(lo_) + (b * b * b - b) * y2_(hi)) * (h * h) / 6.0f;
    }

  private:
    const Array<float, 1>& x_;
    const Array<float, 1>& y_;
    const Array<float, 1>& y2_;
    int n_;
    int lo_ = 1;
};

// The first index in lo..hi of the ascending grid with a value above v; hi + 1 when none.
int First_Above(const Array<float, 1>& grid, int lo, int hi, float v) {
    if (hi < lo) return hi + 1;
    // upper_bound works on 0-based memory while the indices are 1-based, hence lo - 1 for the
    // start and hi for the end. On the grid 1, 2, 3, 4 with lo = 2 and hi = 4, a v of 3 gives 4
    // and a v of 5 gives 5, that is hi + 1.
    const float* begin = grid.data() + (lo - 1);
    const float* end = grid.data() + hi;
    return lo + static_cast<int>(std::upper_bound(begin, end, v) - begin);
}

// Only records the failure; the caller still has to return by itself.
void Fail(std::string_view text) {
    Search_State().Search_Error = true;
    Search_State().Search_Error_Text = std::string(text);
}

// Splits the window into about root-n equal intervals, 20 for 400 points, and takes the lowest
// inner point of each as a candidate. It is kept if the slope hardly varies around it, compared
// with the strongest change of slope in the window. The first and last points are left out because
// the neighbours of t are read too.
void Find_Background_Points(const Curves& c, Candidates& cand, float bkg_threshold) {
    const int n = c.n, m = c.m;
    const int nb = static_cast<int>(std::sqrt(static_cast<float>(n)));
    float a = -1.0e30f;
    for (int k = 1; k <= m - 2; ++k) a = std::max(a, std::fabs(c.dy(k) - c.dy(k + 2)));
    const float limit = a * bkg_threshold;
    int w = 2, t = 2;
    const float x1 = c.xw(1), span = c.xw(n) - c.xw(1);
    for (int j = 1; j <= nb; ++j) {
        const float A = x1 + (static_cast<float>(j) * span) / static_cast<float>(nb);
        // An interval with no points of its own skips the scan and keeps the earlier t, so the
        // same point can be stored twice. Interpolate_Peak_Background removes such repeats.
        if (w <= n - 1 && c.xw(w) < A) {
            float low = 1.0e30f;
            for (int k = w;; ++k) {
                if (c.yw(k) < low) {
                    t = k;
                    low = c.yw(k);
                }
                if (k + 1 > n - 1) break;
                if (c.xw(k + 1) >= A) {
                    w = k + 1;
                    break;
                }
            }
        }
        // The fine grid has half the spacing, so window point t corresponds to fine point 2t - 1
        // when the points are evenly spaced; the three slopes are those at it and on either side.
        // With t in 2..n - 1 the indices stay within 2..m.
        const float d1 = c.dy(2 * t - 2), d2 = c.dy(2 * t - 1), d3 = c.dy(2 * t);
        const float spread = std::max({d1, d2, d3}) - std::min({d1, d2, d3});
        if (spread < limit) {
            cand.Bgr_Positions.push_back(c.xw(t));
            // The mean of three neighbours is stored rather than the lowest value alone, which
            // lessens the pull of downward noise.
            cand.Bgr_Values.push_back((c.yw(t - 1) + c.yw(t) + c.yw(t + 1)) / 3.0f);
        }
    }
}

// Collects three kinds of candidates: maxima, where the slope falls through zero, then shoulders
// on falling flanks, then shoulders on rising flanks. Maxima are judged against the strongest one,
// shoulders against the noise of the slope at the background points.
void Find_Derivative_Peaks(const Curves& c, Candidates& cand, const Search_Conditions& sc) {
    const int m = c.m;
    const auto& dy = c.dy;
    const auto& y2 = c.y2;
    std::vector<std::pair<int, float>> crossings;  // k, swing
    float F = -1.0e30f;
    for (int k = 2; k <= m - 2; ++k) {
        if (!(dy(k) > 0.0f && dy(k + 1) < 0.0f)) continue;
        // From the crossing, walk out to the steepest rise on the left and the steepest fall on
        // the right. Their difference, the swing, measures how sharp the peak is. The largest
        // swing must be known before any peak can be judged, so the crossings are stored first:
        // with F = 10 and a threshold of 0.05, swings above 0.5 are kept.
        int i = k;
        while (i > 2 && dy(i - 1) > dy(i)) --i;
        int j = k + 1;
        while (j < m - 1 && dy(j + 1) < dy(j)) ++j;
        const float swing = dy(i) - dy(j);
        crossings.emplace_back(k, swing);
        F = std::max(F, swing);
    }
    std::vector<float> pos, inten;
    for (const auto& [k, swing] : crossings) {
        if (!(swing > F * sc.peak_threshold)) continue;
        const float dx = c.xf(k + 1) - c.xf(k);
        // Linear interpolation of the zero of the slope. Slopes of 3 and -1 at points 0.02 apart
        // put the peak 0.015 after the first one.
        const float p = c.xf(k) - dy(k) * dx / (dy(k + 1) - dy(k));
        pos.push_back(p);
        inten.push_back(c.yf(k) + (p - c.xf(k)) * (c.yf(k + 1) - c.yf(k)) / dx);
    }
    // The derivative's noise: its spread around each background point.
    float E = 0.0f;
    bool have_noise = false;
    for (float b : cand.Bgr_Positions) {
        // Held within 4..m - 3 so that the three points on either side exist.
        int i = First_Above(c.xf, 4, m - 3, b);
        if (i > m - 3) i = m - 3;
        float lo = dy(i - 3), hi = dy(i - 3);
        for (int q = i - 2; q <= i + 3; ++q) lo = std::min(lo, dy(q)), hi = std::max(hi, dy(q));
        E = have_noise ? std::max(E, hi - lo) : hi - lo;
        have_noise = true;
    }
    // The largest spread found is used, so the noisiest background point sets the limit for the
    // shoulders.
    const float limit = E * sc.shoulder_threshold;
    for (int k = 4; k <= m - 3; ++k) {
        // On a falling flank a shoulder shows as a negative slope that rises towards zero over
        // three steps and then falls again over three, without reaching zero.
        if (!(dy(k) < 0.0f && dy(k - 3) < dy(k - 2) && dy(k - 2) < dy(k - 1) &&
              dy(k - 1) < dy(k) && dy(k) > dy(k + 1) && dy(k + 1) > dy(k + 2) &&
              dy(k + 2) > dy(k + 3)))
            continue;
        // The slope minimum that follows the shoulder; its depth below dy(k) has to exceed the
        // noise limit. The starting value stands when the slope never turns up again.
        int l = m - 2;
        for (int q = k; q <= m - 3; ++q)
            if (dy(q + 1) > dy(q)) {
                l = q;
                break;
            }
        if (!(std::fabs(dy(l) - dy(k)) > limit)) continue;
        // The shoulder is placed where the second derivative first stops falling, the point of
        // strongest downward curvature, and not at k itself.
        int q = m - 2;
        for (int r = k; r <= m - 3; ++r)
            if (y2(r + 1) > y2(r)) {
                q = r;
                break;
            }
        pos.push_back(c.xf(q));
        inten.push_back(c.yf(q));
    }
    // The mirror case on a rising flank: a positive slope with a local minimum at k. Both searches
    // run to the left, and the place is again a local minimum of the second derivative.
    for (int k = 4; k <= m - 3; ++k) {
        if (!(dy(k) > 0.0f && dy(k - 3) > dy(k - 2) && dy(k - 2) > dy(k - 1) &&
              dy(k - 1) > dy(k) && dy(k) < dy(k + 1) && dy(k + 1) < dy(k + 2) &&
              dy(k + 2) < dy(k + 3)))
            continue;
        int l = 3;
        for (int q = k; q >= 4; --q)
            if (dy(q) > dy(q - 1)) {
                l = q;
                break;
            }
        if (!(std::fabs(dy(l) - dy(k)) > limit)) continue;
        int q = 3;
        for (int r = k; r >= 4; --r)
            if (y2(r - 1) > y2(r)) {
                q = r;
                break;
            }
        pos.push_back(c.xf(q));
        inten.push_back(c.yf(q));
    }
    // Three ascending runs (peaks, then each kind of shoulder) merged by position; the
    // exchange sort would take a time quadratic in the candidates of a long noisy window.
    std::vector<std::size_t> order(pos.size());
    // Indices are sorted instead of values, so that positions and intensities can be put in the
    // same order afterwards.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&pos](std::size_t a, std::size_t b) { return pos[a] < pos[b]; });
    cand.Peak_Positions.resize(pos.size());
    cand.Peak_Intensities.resize(pos.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        cand.Peak_Positions[i] = pos[order[i]];
        cand.Peak_Intensities[i] = inten[order[i]];
    }
}

// Needs at least one background point, because the first one is read without a check; the driver
// has already required two.
void Interpolate_Peak_Background(Candidates& cand) {
    // Repeated abscissae (an interval without points keeps its earlier candidate) would leave
    // the spline undefined; the first of each repeat carries it.
    std::vector<float> bx, by;
    for (std::size_t i = 0; i < cand.Bgr_Positions.size(); ++i) {
        // Positions 10, 10, 12 become 10, 12. The values of a repeat are dropped with it.
        if (!bx.empty() && !(cand.Bgr_Positions[i] > bx.back())) continue;
        bx.push_back(cand.Bgr_Positions[i]);
        by.push_back(cand.Bgr_Values[i]);
    }
    const int nb = static_cast<int>(bx.size());
    Array<float, 1> x(std::max(nb, 1)), y(std::max(nb, 1)), y2(std::max(nb, 1));
    for (int i = 1; i <= nb; ++i) x(i) = bx[i - 1], y(i) = by[i - 1];
    if (nb >= 2) quarnel::Setup_Cubic_Spline_Chord(x, y, nb, y2);
    // -1 marks a peak without a background, as for one at or before the first background point.
    // Reject_Weak_Peaks drops negative backgrounds, so such peaks disappear there.
    cand.Peak_Backgrounds.assign(cand.Peak_Positions.size(), -1.0f);
    for (std::size_t k = 0; k < cand.Peak_Positions.size(); ++k) {
        const float p = cand.Peak_Positions[k];
        if (!(p > cand.Bgr_Positions.front())) continue;
        if (nb >= 2) {
            float v = -1.0f;
            quarnel::Eval_Cubic_Spline(x, y, y2, nb, p, v);
            cand.Peak_Backgrounds[k] = v;
        } else {
            // With one distinct background point no spline can be built, so its value serves for
            // all peaks to its right.
            cand.Peak_Backgrounds[k] = by[0];
        }
    }
}

void Reject_Weak_Peaks(const Curves& c, Candidates& cand, float peak_threshold) {
    const int m = c.m;
    std::vector<float> p, in, bg;
    for (std::size_t k = 0; k < cand.Peak_Positions.size(); ++k) {
        const float pos = cand.Peak_Positions[k], b = cand.Peak_Backgrounds[k];
        int j = m - 1;
        if (m - 2 < 4) {
            j = 4;
        } else {
            j = First_Above(c.xf, 4, m - 2, pos);
            if (j > m - 2) j = m - 1;
        }
        bool keep = b >= 0.0f;  // false for a background that is not a number
        const float level = b * (1.0f + peak_threshold);
        // j is the first grid point beyond the peak, so the five are the three up to the peak and
        // the two after it. The index test rejects a peak whose neighbours would lie outside the
        // grid.
        for (int q = j - 3; keep && q <= j + 1; ++q)
            if (q < 1 || q > 2 * c.n - 1 || !(c.yf(q) > level)) keep = false;
        if (!keep) continue;
        p.push_back(pos);
        in.push_back(cand.Peak_Intensities[k]);
        bg.push_back(b);
    }
    cand.Peak_Positions = std::move(p);
    cand.Peak_Intensities = std::move(in);
    cand.Peak_Backgrounds = std::move(bg);
}

// Drops a peak that looks like the second line of a wavelength doublet. By Bragg's law the same
// lattice planes reflect two wavelengths at half-angles whose sines stand in the ratio of the
// wavelengths. Other peak types leave the lists as they are.
void Remove_Kalpha2_Peaks(Candidates& cand, int peak_type) {
    float R = 0.0f;
    if (peak_type == 2) R = 1.0025f;
    else if (peak_type == 3) R = 1.006f;
    else if (peak_type == 4) R = 1.0022f;
    else return;
    const auto& P = cand.Peak_Positions;
    const auto& I = cand.Peak_Intensities;
    const auto& B = cand.Peak_Backgrounds;
    const std::size_t N = P.size();
    std::vector<bool> removed(N, false);
    for (std::size_t k = 1; k < N; ++k) {
        const float ratio = quarnel::Sin_Deg(P[k] / 2.0f) / quarnel::Sin_Deg(P[k - 1] / 2.0f);
        // Heights are taken above the background. Peaks of 1000 and 550 on a background of 100
        // give 450 / 900 = 0.5, the centre of the accepted range of 0.3 to 0.7. Both this and the
        // sine ratio must match.
        const float height = (I[k] - B[k]) / (I[k - 1] - B[k - 1]);
        // Peaks are marked here and removed afterwards, so each one is compared with its direct
        // neighbour in the full list, even if that neighbour is marked too.
        if (std::fabs(ratio - R) < 0.005f && std::fabs(height - 0.5f) < 0.2f) removed[k] = true;
    }
    Candidates kept;
    for (std::size_t k = 0; k < N; ++k) {
        if (removed[k]) continue;
        kept.Peak_Positions.push_back(P[k]);
        kept.Peak_Intensities.push_back(I[k]);
        kept.Peak_Backgrounds.push_back(B[k]);
    }
    cand.Peak_Positions = std::move(kept.Peak_Positions);
    cand.Peak_Intensities = std::move(kept.Peak_Intensities);
    cand.Peak_Backgrounds = std::move(kept.Peak_Backgrounds);
}

// Writes one of the two result files; false (with the failure set) when it cannot.
bool Write_Search_File(const char* name, const char* column_line,
                       const quarnel::Diffraction_Pattern& profile,
                       const std::vector<const std::vector<float>*>& columns,
                       std::string_view open_text, std::string_view write_text) {
    (void)open_text;
    rt::Whole_File out(name);
    out << "! Data file: " << std::string(quarnel::Trimmed(profile.file_name)) << '\n';
    out << "! Format:    " << std::string(quarnel::Trimmed(profile.instrument)) << '\n';
    out << column_line << '\n';
    // The first column sets the number of rows, so the others must be at least as long.
    const std::size_t n = columns.front()->size();
    for (std::size_t i = 0; i < n; ++i) {
        std::string line;
        for (const auto* col : columns) line += rt::Format_Text("(f15.5)", (*col)[i]);
        out << line << '\n';
    }
    // Success is judged once, when the file is closed, after all lines have been sent.
    if (!out.Close()) {
        Fail(write_text);
        return false;
    }
    return true;
}

}  // namespace

// Exchange sort, 0-based, that moves the values along with their positions. Its time grows with
// the square of n, so it suits short lists.
void Sort_Positions(float* positions, float* values, int n, float* more_values) {
    for (int i = 0; i < n - 1; ++i)
        for (int l = i + 1; l < n; ++l)
            if (positions[i] > positions[l]) {
                std::swap(positions[i], positions[l]);
                std::swap(values[i], values[l]);
                if (more_values != nullptr) std::swap(more_values[i], more_values[l]);
            }
}

// The result is filled only after the output file has been written; on any earlier return it stays
// as the caller passed it. A mode other than "satellites" or "background" gives a plain peak
// search.
void Find_Peaks_And_Background(const quarnel::Diffraction_Pattern& profile, float x_low,
                               float x_high, std::string_view mode, Search_Result& result) {
    Search_State().Search_Error = false;
    const Search_Conditions sc = Search_Settings();
    const std::string how(quarnel::Trimmed(mode));
    const bool satellites = how == "satellites", background_only = how == "background";

    const int N = std::min({profile.npts, profile.x.size(), profile.y.size()});
    int s = 1;
    for (int i = 1; i <= N; ++i)
        if (profile.x(i) >= x_low) {
            s = i;
            break;
        }
    int n = 0;
    while (s + n <= N && profile.x(s + n) <= x_high) ++n;
    // A spline grid and the seven-point derivative tests need a few points; fewer cannot give
    // two background points.
    if (n < 5) {
        Fail(Too_Few_Background);
        return;
    }
    // Both curves must cover the window to the end, or the observed values are used unchanged
    // apart from the clamp at zero.
    const bool with_calc = satellites && profile.ycalc.size() >= s + n - 1 &&
                           profile.bgr.size() >= s + n - 1;
    Curves c;
    c.n = n;
    c.m = 2 * n - 2;
    c.xw = Array<float, 1>(n);
    c.yw = Array<float, 1>(n);
    c.xf = Array<float, 1>(2 * n + 1);
    c.yf = Array<float, 1>(2 * n + 1);
    c.y2 = Array<float, 1>(2 * n + 1);
    c.dy = Array<float, 1>(2 * n + 1);
    for (int i = 1; i <= n; ++i) {
        c.xw(i) = profile.x(s + i - 1);
        float y = profile.y(s + i - 1);
        if (satellites) {
            // Takes out the calculated pattern but puts its background back, so that the later
            // steps still find a level to compare with: 120 observed, 100 calculated and a
            // background of 15 leave 35.
            if (with_calc) y = y - profile.ycalc(s + i - 1) + profile.bgr(s + i - 1);
            y = std::max(y, 0.0f);
        }
        c.yw(i) = y;
    }
    for (int i = 2; i <= n; ++i)
        if (!(c.xw(i) > c.xw(i - 1))) {
            Fail(" The abscissae of the profile do not increase, peak search impossible!");
            return;
        }
    Array<float, 1> w2(n);
    quarnel::Setup_Cubic_Spline_Chord(c.xw, c.yw, n, w2);
    // Half the mean spacing, so the grid is even although the points of the pattern need not be.
    const float h = (c.xw(n) - c.xw(1)) / static_cast<float>(n - 1) * 0.5f;
    Spline_Walker window_spline(c.xw, c.yw, w2, n);
    for (int i = 1; i <= 2 * n - 2; ++i) {
        c.xf(i) = c.xw(1) + static_cast<float>(i - 1) * h;
        c.yf(i) = window_spline(c.xf(i));
    }
    // The last grid point is copied from the data, not computed, so rounding cannot shift the end
    // of the window.
    c.xf(2 * n - 1) = c.xw(n);
    c.yf(2 * n - 1) = c.yw(n);
    const int nf = 2 * n - 1;
    Array<float, 1> fx(nf), fy(nf), f2(nf), slopes(c.m);
    for (int i = 1; i <= nf; ++i) fx(i) = c.xf(i), fy(i) = c.yf(i);
    quarnel::Setup_Cubic_Spline_Chord(fx, fy, nf, f2);
    // The slopes of the spline over the first m grid points, as centred differences over one
    // grid step (the step before the point for the last one).
    Spline_Walker fine_spline(fx, fy, f2, c.m);
    for (int i = 1; i <= c.m; ++i) {
        const float step = i < c.m ? fx(i + 1) - fx(i) : fx(c.m) - fx(c.m - 1);
        const float left = fine_spline(fx(i) - 0.5f * step);
        const float right = fine_spline(fx(i) + 0.5f * step);
        slopes(i) = (right - left) / step;
    }
    for (int i = 1; i <= nf; ++i) c.y2(i) = f2(i);
    // The slopes are smoothed before the background search, because both that search and the peak
    // search compare neighbouring slopes and would react to noise.
    quarnel::Smooth_Curve(slopes, c.m, sc.iterations);
    for (int i = 1; i <= c.m; ++i) c.dy(i) = slopes(i);

    Candidates cand;
    Find_Background_Points(c, cand, sc.bkg_threshold);
    // Two points are the least that allow a background curve; the peak steps below rely on the
    // list not being empty.
    if (cand.Bgr_Positions.size() < 2) {
        Fail(Too_Few_Background);
        return;
    }
    if (background_only) {
        if (!Write_Search_File("background.xy", "! position      background_value", profile,
                               {&cand.Bgr_Positions, &cand.Bgr_Values},
                               " Problem opening the 'background.xy' file",
                               " Problem writing in the 'background.xy' file: please check file "
                               "properties ! "))
            return;
        result.Count = static_cast<int>(cand.Bgr_Positions.size());
        result.Positions = cand.Bgr_Positions;
        result.Intensities = cand.Bgr_Values;
        return;
    }
    Array<float, 1> y2m(c.m);
    for (int i = 1; i <= c.m; ++i) y2m(i) = c.y2(i);
    // The second derivative serves to place the shoulders, so it is smoothed after the background
    // branch has returned.
    quarnel::Smooth_Curve(y2m, c.m, sc.iterations);
    for (int i = 1; i <= c.m; ++i) c.y2(i) = y2m(i);
    Find_Derivative_Peaks(c, cand, sc);
    if (cand.Peak_Positions.empty()) {
        Fail(" ! No peak detected ! ");
        return;
    }
    // The order matters: the rejection needs the interpolated backgrounds, and the doublet test
    // divides by heights above background, which the rejection has checked at the grid points
    // around each peak.
    Interpolate_Peak_Background(cand);
    Reject_Weak_Peaks(c, cand, sc.peak_threshold);
    Remove_Kalpha2_Peaks(cand, sc.peak_type);
    // Peaks that were found but all rejected are not a failure: the error flag stays clear, no
    // file is written and the result is not touched.
    if (cand.Peak_Positions.empty()) return;
    if (!Write_Search_File(
            "peak.aps", "! peak_position   peak_intensity   background", profile,
            {&cand.Peak_Positions, &cand.Peak_Intensities, &cand.Peak_Backgrounds},
            " Problem opening the 'peak.aps' file: please check the file properties. ",
            " Problem writing in the 'peak.xy' file. Please check the file properties ! "))
        return;
    result.Count = static_cast<int>(cand.Peak_Positions.size());
    result.Positions = cand.Peak_Positions;
    result.Intensities = cand.Peak_Intensities;
    result.Backgrounds = cand.Peak_Backgrounds;
}

}  // namespace tervisk
