/*
 * Adds the active powder numors of a list and turns them into one diffraction pattern. The
 * instrument of the first active numor picks the path: for M3T and X52 the counts are added cell
 * by cell into one record, which is then converted; for K7R and S9 each counter or bank becomes a
 * splined curve, and the curves are averaged on a common 2-theta grid. The sigma array of the
 * pattern holds variances, not standard deviations. Errors go to Instrm_Data_Error_State, except a
 * failed allocation of the pattern arrays, which these routines leave to DiffPattern_Error.
 */
#include "rawdata/numor_sums.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/math_splines.h"
#include "numerics/strings_core.h"
#include "numerics/vector_lanes.h"

namespace quarnel {

namespace {

// Gives the indices of the active numors in ascending order, so front() and back() are the first
// and last in list order. The bound is the smallest of n and the two array sizes: with n = 10, 8
// records and 6 flags only 1 to 6 are looked at.
std::vector<int> active_list(const Powder_Numor_List& numors, int n, const Array<bool, 1>& active) {
    std::vector<int> list;
    const int top = std::min({n, numors.size(), active.size()});
    for (int i = 1; i <= top; ++i)
        if (active(i)) list.push_back(i);
    return list;
}

// The list checks every rule starts with; false after setting the error.
bool check_list(int n, const std::vector<int>& list) {
    // Tested before the empty list, since n < 1 makes the list empty too and would otherwise get
    // the wrong message.
    if (n < 1) {
        Instrm_Data_Error_State.Set(" Number of Numors in the List was zero!");
        return false;
    }
    if (list.empty()) {
        Instrm_Data_Error_State.Set(" Number of active Numors in the List was zero!");
        return false;
    }
    return true;
}

std::string pattern_title(const Powder_Numor_Record& r) {
    return Fixed_Text(std::string(Trimmed(r.title)) +
                          ", Instr: " + std::string(Trimmed(r.instrument)) +
                          ", Header:" + std::string(Trimmed(r.header)),
                      Pattern_Title_Length);
}

void set_header(Diffraction_Pattern& p, const Powder_Numor_Record& r) {
    p.data_kind = "neutrons_cw";
    p.scat_var = "2theta";
    p.title = std::string(Trimmed(pattern_title(r)));
    p.tsample = r.t_sample;
    p.tsetting = r.t_setpoint;
    p.wavelengths(1) = r.wavelength;
}

void set_y_range(Diffraction_Pattern& p) {
    // With no points y(1) does not exist, so ymin and ymax keep their values.
    if (p.npts < 1) return;
    p.ymin = p.ymax = p.y(1);
    for (int i = 2; i <= p.npts; ++i) {
        p.ymin = std::min(p.ymin, p.y(i));
        p.ymax = std::max(p.ymax, p.y(i));
    }
}

// Right-aligns a number in seven places, so 1234 gets three leading blanks; a number that needs
// more than seven characters becomes seven asterisks.
std::string int7(int v) {
    std::string s = std::to_string(v);
    return s.size() > 7 ? std::string(7, '*') : std::string(7 - s.size(), ' ') + s;
}

// One detector spectrum of one numor as a curve through its usable points.
struct Curve {
    int numor = 0;     // index in the list
    int spectrum = 0;  // counter (K7R) or bank (S9)
    int place = 0;     // S9: the place of the curve's cell angles
    Array<float, 1> x, y, y2;
    // The limits start inverted, so a curve without points covers no x at all.
    float lo = std::numeric_limits<float>::max();
    float hi = -std::numeric_limits<float>::max();
    bool splined = false;
};

// The smallest and largest angle of all curves, from the starting values given.
void curve_range(const std::vector<Curve>& curves, float& xmin, float& xmax) {
    // Reads the points themselves and not lo and hi, because it is called before setup_splines has
    // filled those.
    for (const Curve& c : curves)
        for (int i = 1; i <= c.x.size(); ++i) {
            xmin = std::min(xmin, c.x(i));
            xmax = std::max(xmax, c.x(i));
        }
}

// Sets up the chord spline of each curve of two or more ascending points; false after setting
// the error for a curve whose angles do not ascend.
bool setup_splines(std::vector<Curve>& curves, const Powder_Numor_List& numors) {
    for (Curve& c : curves) {
        const int n = c.x.size();
        for (int i = 1; i <= n; ++i) {
            c.lo = std::min(c.lo, c.x(i));
            c.hi = std::max(c.hi, c.x(i));
        }
        // A single point cannot carry a spline. Such a curve stays unsplined and merge_on_grid
        // passes over it, though its angle has already counted for the range of the grid.
        if (n < 2) continue;
        for (int i = 2; i <= n; ++i) {
            // Written as a negated comparison so that equal angles and NaN are refused along with
            // descending ones.
            if (!(c.x(i) > c.x(i - 1))) {
                Instrm_Data_Error_State.Set(
                    " The angles of spectrum " + std::to_string(c.spectrum) + " of numor " +
                    std::to_string(numors(c.numor).numor) + " do not ascend");
                return false;
            }
        }
        c.y2.resize(n);
        Setup_Cubic_Spline_Chord(c.x, c.y, n, c.y2);
        c.splined = true;
    }
    return true;
}

// The 2-theta grid of a merge spans at most a turn: angles beyond it (a frame angle or a
// calibrated position that no scan has) would make a grid of more points than can be held.
bool grid_within_a_turn(float xmin, float xmax) {
    // At the S9 step of 0.125 degrees a full turn still gives only 360 / 0.125 + 1 = 2881 points.
    if (xmax - xmin <= 360.0f) return true;
    Instrm_Data_Error_State.Set(" The angles of the numors span " + std::to_string(xmin) +
                                " to " + std::to_string(xmax) +
                                " degrees, more than a turn: no 2-theta grid");
    return false;
}

// The grid from xmin to xmax by step; each point the mean of the curves that cover it, its
// variance |sum of weight * value| / n^2. `weight` gives the weight of a curve at x, or a
// negative value when the curve must be skipped there.
template <class Weight>
void merge_on_grid(const std::vector<Curve>& curves, float xmin, float xmax, float step,
                   Diffraction_Pattern& pattern, Weight weight) {
    // Rounds to the nearest number of steps: a span of 0.5 at step 0.125 gives 4 + 1 = 5 points.
    // When the span is no whole multiple of the step, the last point can lie up to half a step
    // beyond xmax, where no curve reaches.
    const int npts = static_cast<int>(std::lround((xmax - xmin) / step)) + 1;
    pattern.xmin = xmin;
    pattern.xmax = xmax;
    pattern.step = step;
    // The flag says whether this allocation failed, not an earlier file's reading.
    Clear_DiffPattern_Error();
    Allocate_Pattern_Arrays(pattern, npts);
    // The caller learns of this failure from DiffPattern_Error; no module error is set here.
    if (DiffPattern_Error) return;
    for (int i = 1; i <= npts; ++i) {
        // Computed from the index and not by repeated addition, so rounding errors do not pile up
        // along the grid.
        const float x = xmin + static_cast<float>(i - 1) * step;
        pattern.x(i) = x;
        int n = 0;
        double sum = 0.0, var = 0.0;
        for (const Curve& c : curves) {
            // Both ends of a curve belong to it. Outside them the spline would extrapolate, so the
            // curve neither adds to the sum nor counts in n.
            if (!c.splined || x < c.lo || x > c.hi) continue;
            const float w = weight(c, x);
            if (w < 0.0f) continue;
            float v = 0.0f;
            Eval_Cubic_Spline(c.x, c.y, c.y2, c.x.size(), x, v);
            ++n;
            sum += v;
            // For counts N scaled by a factor w the value is v = w * N and its variance w * w * N
            // = w * v, which is why the weight multiplies the value once. With N = 30 and w = 2, v
            // is 60 and the variance 120.
            var += static_cast<double>(w) * v;
        }
        if (n > 0) {
            pattern.y(i) = static_cast<float>(sum / n);
            // Two curves of weight 1 with values 100 and 110 give y = 105 and a variance of 210 /
            // 4 = 52.5. The absolute value is needed because a spline can dip below zero between
            // its points.
            pattern.sigma(i) = static_cast<float>(std::abs(var) / (static_cast<double>(n) * n));
            pattern.nd(i) = n;
        } else {
            // A point that no curve covers gets a variance of 1, so that nothing later divides by
            // zero on its account; nd = 0 tells it apart from a measured zero.
            pattern.y(i) = 0.0f;
            pattern.sigma(i) = 1.0f;
            pattern.nd(i) = 0;
        }
    }
    set_y_range(pattern);
}

std::string numor_label(const Powder_Numor_Record& r) {
    return std::to_string(r.numor);
}

}  // namespace

void Sum_Active_Numors(const Powder_Numor_List& numors, int n, const Array<bool, 1>& active,
                       Diffraction_Pattern& pattern, std::optional<float> monitor,
                       std::optional<int> bank, const Detector_Calibration_Record* calibration,
                       bool position_marker, bool order_marker) {
    // Cleared before any check, so that an early return leaves no pattern or error from a previous
    // call.
    pattern = Diffraction_Pattern{};
    Clear_Instrm_Data_Error();
    const std::vector<int> list = active_list(numors, n, active);
    if (!check_list(n, list)) return;
    const Powder_Numor_Record& first = numors(list.front());
    std::string key = first.instrument.substr(0, std::min<std::size_t>(4, first.instrument.size()));
    const auto lead = key.find_first_not_of(' ');
    // Blanks and case do not matter: both "k7r " and " K7R" end up as the key K7R.
    key = lead == std::string::npos ? std::string() : Upper_Case(Trimmed(key.substr(lead)));
    if (key.empty()) {
        Instrm_Data_Error_State.Set(" The Instrument name for the first active numor was empty!");
        return;
    }
    if (key == "M3T" || key == "X52") {
        Powder_Numor_Record sum;
        Add_Powder_Numors(numors, n, active, sum, calibration);
        // The conversion does not clear the error state, and after a failed addition there is no
        // valid sum to convert.
        if (!Instrm_Data_Error) {
            // Neither marker has an effect without a calibration, and the position marker wins
            // when both are set.
            const bool by_position = calibration && position_marker;
            const bool by_order = calibration && order_marker && !position_marker;
            Powder_Numor_To_Pattern(sum, pattern, monitor, calibration, by_position, by_order);
        }
    } else if (key == "K7R") {
        Sum_K7R_Numors(numors, n, active, pattern, monitor, calibration);
    } else if (key == "S9") {
        Sum_S9_Numors(numors, n, active, pattern, monitor, bank, calibration);
    }
    // Names the numors at the two ends of the active list, which are the lowest and highest
    // numbers only if the list is sorted by number.
    const std::string note =
        " Numors added from " + int7(first.numor) + " to " + int7(numors(list.back()).numor);
    pattern.title = std::string(Trimmed(
        Fixed_Text(std::string(Trimmed(pattern.title)) + " " + note, Pattern_Title_Length)));
}

void Add_Powder_Numors(const Powder_Numor_List& numors, int n, const Array<bool, 1>& active,
                       Powder_Numor_Record& sum, const Detector_Calibration_Record* calibration) {
    // The sum is wiped before the list is read, so it must not be one of the records in numors.
    Init_Powder_Numor(sum);
    Clear_Instrm_Data_Error();
    const std::vector<int> list = active_list(numors, n, active);
    if (!check_list(n, list)) return;
    const Powder_Numor_Record& first = numors(list.front());
    for (int i : list) {
        // Each numor is compared with the first active one, not with its neighbour. Against a
        // first wavelength of 1.50, both 1.42 and 1.58 pass although they differ from each other
        // by 0.16.
        if (std::abs(numors(i).wavelength - first.wavelength) > 0.1f) {
            Instrm_Data_Error_State.Set(
                "Impossible to add the numors selected. Not all Numors have the same Wavelength!");
            return;
        }
    }
    for (int i : list) {
        if (std::abs(numors(i).scan_start - first.scan_start) > 0.1f) {
            Instrm_Data_Error_State.Set(
                "Impossible to add the numors selected. Not all Numors have the same initial "
                "Angle!");
            return;
        }
    }
    // Every active numor must hold frame 1 of as many cells as the first, and a calibration
    // must describe them all.
    const int cells = first.n_counts;
    for (int i : list) {
        const Powder_Numor_Record& r = numors(i);
        // These sizes must hold before the addition below, which walks through frame 1 by raw
        // pointer and has no bounds check of its own.
        if (cells > 0 && (r.counts.rows() < cells || r.counts.cols() < 1)) {
            Instrm_Data_Error_State.Set(" Numor " + numor_label(r) + " holds fewer than the " +
                                        std::to_string(cells) + " cells of numor " +
                                        numor_label(first));
            return;
        }
    }
    if (calibration && cells > 0 &&
        (calibration->Cell_Efficiency.rows() < 1 || calibration->Cell_Efficiency.cols() < cells)) {
        Instrm_Data_Error_State.Set(" The calibration describes fewer than the " +
                                    std::to_string(cells) + " cells of the numors");
        return;
    }
    // The sum takes over all header values of the first numor, but its counts are replaced by a
    // zero matrix. The loop below adds the first numor like all the others, so keeping its counts
    // would enter them twice.
    sum = first;
    sum.counts.release();
    if (cells > 0 && first.n_frames > 0) sum.counts.resize(cells, first.n_frames);
    // Added in double, because a float no longer registers an increment of 1 once it has reached
    // 16777216.
    double monitor = 0.0, time = 0.0;
    for (int i : list) {
        const Powder_Numor_Record& r = numors(i);
        monitor += r.monitor;
        time += r.time;
        // Monitor and time are summed even when there are no cells to add.
        if (!sum.counts.allocated() || cells <= 0) continue;
        // The cells of frame 1 stand one after the other in both records: eight are added at a
        // time (each sum as the one-by-one loop makes it).
        float* const to = &sum.counts(1, 1);
        const float* const from = &r.counts(1, 1);
        if (calibration) {
            for (int c = 1; c <= cells; ++c) {
                // A cell of efficiency zero is dead: it adds nothing.
                const float e = calibration->Cell_Efficiency(1, c);
                // Dividing by the efficiency raises the counts of weak cells: 50 counts at an
                // efficiency of 0.5 enter as 100.
                to[c - 1] += e != 0.0f ? from[c - 1] / e : 0.0f;
            }
        } else {
            int c = 0;
            // With 20 cells this loop handles 1 to 8 and 9 to 16, and the next one the remaining
            // four. The bound c + 8 <= cells keeps the last block inside the column.
            for (; c + 8 <= cells; c += 8)
                lanes::store(to + c, lanes::load(to + c) + lanes::load(from + c));
            for (; c < cells; ++c) to[c] += from[c];
        }
    }
    sum.monitor = static_cast<float>(monitor);
    sum.time = static_cast<float>(time);
}

// Converts frame 1 of a single numor, optionally reordered and normalised. A monitor of zero or
// more is the monitor count to scale to, a negative one is a counting time in seconds with its
// sign reversed, and none leaves the counts unscaled. An error already set is not cleared here, so
// a caller who goes by the flag must clear it beforehand.
void Powder_Numor_To_Pattern(const Powder_Numor_Record& numor, Diffraction_Pattern& pattern,
                             std::optional<float> monitor,
                             const Detector_Calibration_Record* calibration, bool position_marker,
                             bool order_marker) {
    pattern = Diffraction_Pattern{};
    const int npts = numor.n_counts;
    if (npts > 0 && (numor.counts.rows() < npts || numor.counts.cols() < 1)) {
        Instrm_Data_Error_State.Set(" Numor " + numor_label(numor) + " holds no counts of its " +
                                    std::to_string(npts) + " cells");
        return;
    }
    const bool by_position = calibration && position_marker;
    const bool by_order = calibration && order_marker && !position_marker;
    if (by_position || by_order) {
        // The cell order is shared state that must have been filled beforehand. Each of its first
        // npts entries is used as an index into the counts, and with the position marker into
        // Detector_Position too, so one entry outside 1 to npts refuses the whole conversion.
        bool fits = X52_Cell_Order.allocated() && X52_Cell_Order.size() >= npts &&
                    (!by_position || calibration->Detector_Position.size() >= npts);
        for (int i = 1; fits && i <= npts; ++i)
            fits = X52_Cell_Order(i) >= 1 && X52_Cell_Order(i) <= npts;
        if (!fits) {
            Instrm_Data_Error_State.Set(" No X52 cell order of " + std::to_string(npts) +
                                        " cells has been read for the calibrated sum");
            return;
        }
    }
    float f = 1.0f;
    // Only the divisor that will really be used is tested: the monitor here, the counting time in
    // the next test. Without a requested monitor both may be zero.
    if (monitor && *monitor >= 0.0f && numor.monitor == 0.0f) {
        Instrm_Data_Error_State.Set(" Numor " + numor_label(numor) +
                                    " has a zero monitor: it cannot be normalised");
        return;
    }
    if (monitor && *monitor < 0.0f && numor.time == 0.0f) {
        Instrm_Data_Error_State.Set(" Numor " + numor_label(numor) +
                                    " has a zero counting time: it cannot be normalised");
        return;
    }
    Clear_DiffPattern_Error();
    Allocate_Pattern_Arrays(pattern, npts);
    if (DiffPattern_Error) return;
    const float start = numor.scan_start, step = numor.scan_step;
    for (int i = 1; i <= npts; ++i) {
        // Point i takes its counts from cell k. If X52_Cell_Order(1) is 3, the first point shows
        // cell 3, placed at Detector_Position(3) + start by position, or at start itself by order.
        const int k = by_position || by_order ? X52_Cell_Order(i) : i;
        pattern.x(i) = by_position ? calibration->Detector_Position(k) + start
                                   : start + static_cast<float>(i - 1) * step;
        pattern.y(i) = numor.counts(k, 1);
        // The variance of a plain count equals the count.
        pattern.sigma(i) = pattern.y(i);
        pattern.nd(i) = 1;
    }
    set_header(pattern, numor);
    pattern.instrument = std::string(Trimmed(numor.instrument));
    pattern.monitor = numor.monitor;
    pattern.count_time = numor.time;
    pattern.xmin = start;
    pattern.xmax = pattern.x(npts);
    pattern.step = step;
    if (!monitor) {
        pattern.norm_monitor = numor.monitor;
    } else {
        if (*monitor >= 0.0f) {
            // With a requested monitor of 2000 and a measured one of 1000, f is 2: 50 counts
            // become y = 100 with a variance of 50 * 4 = 200.
            f = *monitor / numor.monitor;
            pattern.norm_monitor = *monitor;
        } else {
            // A request of -60 on a numor counted for 120 seconds gives f = 0.5, and norm_monitor
            // becomes half the measured monitor.
            f = std::abs(*monitor) / numor.time;
            pattern.norm_monitor = numor.monitor * f;
        }
        for (int i = 1; i <= npts; ++i) {
            // The variance scales with the square of the factor, so both arrays must be scaled
            // together and only once.
            pattern.y(i) *= f;
            pattern.sigma(i) *= f * f;
        }
    }
    set_y_range(pattern);
}

// Makes one curve per numor and active counter, with one point per frame, and averages them all on
// a grid whose step is the angle between the first two frames of the first active numor. The
// frames of a numor must be stored with ascending angles, or setup_splines refuses them.
void Sum_K7R_Numors(const Powder_Numor_List& numors, int n, const Array<bool, 1>& active,
                    Diffraction_Pattern& pattern, std::optional<float> monitor,
                    const Detector_Calibration_Record* calibration) {
    pattern = Diffraction_Pattern{};
    Clear_Instrm_Data_Error();
    const std::vector<int> list = active_list(numors, n, active);
    if (!check_list(n, list)) return;
    const Powder_Numor_Record& first = numors(list.front());
    const int counters = numors(1).n_counts;
    const Detector_Calibration_Record* cal = calibration;
    for (int k : list) {
        const Powder_Numor_Record& r = numors(k);
        // Three rows of frame values are needed: the monitor is read from row 2 and the angle from
        // row 3.
        if (r.n_frames < 1 || r.frame_values.rows() < 3 || r.frame_values.cols() < r.n_frames ||
            r.counts.rows() < counters || r.counts.cols() < r.n_frames) {
            Instrm_Data_Error_State.Set(" Numor " + numor_label(r) + " does not hold " +
                                        std::to_string(counters) +
                                        " counters with their frame values");
            return;
        }
    }
    // The grid step is taken from frames 1 and 2, so both must exist in the first active numor.
    if (first.n_frames < 2) {
        Instrm_Data_Error_State.Set(" Numor " + numor_label(first) +
                                    " has fewer than two frames: no grid step");
        return;
    }
    if (cal && (cal->Detector_Position.size() < counters || cal->Cell_Efficiency.rows() < 1 ||
                cal->Cell_Efficiency.cols() < counters)) {
        Instrm_Data_Error_State.Set(" The calibration describes fewer than the " +
                                    std::to_string(counters) + " counters of the numors");
        return;
    }
    // The common monitor to which calibrated counts are scaled; by default that of frame 1 of the
    // first active numor.
    const float v = monitor ? *monitor : first.frame_values(2, 1);
    std::vector<Curve> curves;
    double time = 0.0;
    for (int k : list) {
        const Powder_Numor_Record& r = numors(k);
        time += r.time;
        for (int i = 1; i <= counters; ++i) {
            if (cal && !cal->Cell_Active(1, i)) continue;
            const float e = cal ? cal->Cell_Efficiency(1, i) : 1.0f;
            Curve c;
            c.numor = k;
            c.spectrum = i;
            c.x.resize(r.n_frames);
            c.y.resize(r.n_frames);
            for (int f = 1; f <= r.n_frames; ++f) {
                const float a = r.frame_values(3, f);
                // With a calibration, the position of counter 1 is an offset for all counters and
                // the others add their own to it: a = 20 with positions 0.1 and, for counter 3,
                // -12.05 puts counter 1 at 20.1 and counter 3 at 8.05. Without one, the counters
                // sit 6 degrees apart downwards, so counter 3 is at a - 12.
                if (cal)
                    c.x(f) =
                        a + cal->Detector_Position(1) + (i > 1 ? cal->Detector_Position(i) : 0.0f);
                else
                    c.x(f) = a - 6.0f * static_cast<float>(i - 1);
                if (cal) {
                    // Each frame is normalised by its own monitor. With v = 1000, 50 counts, a
                    // frame monitor of 500 and an efficiency of 0.5, the value is 1000 * 50 / 250
                    // = 200.
                    const float den = r.frame_values(2, f) * e;
                    if (den == 0.0f) {
                        Instrm_Data_Error_State.Set(" Frame " + std::to_string(f) + " of numor " +
                                                    numor_label(r) +
                                                    " has a zero monitor or counter " +
                                                    std::to_string(i) + " a zero efficiency");
                        return;
                    }
                    c.y(f) = v * r.counts(i, f) / den;
                } else {
                    c.y(f) = r.counts(i, f);
                }
            }
            curves.push_back(std::move(c));
        }
    }
    float xmin = 1.0e10f, xmax = -1.0e-10f;
    curve_range(curves, xmin, xmax);
    if (!setup_splines(curves, numors)) return;
    const float step = std::abs(first.frame_values(3, 1) - first.frame_values(3, 2));
    // No curves are left when the calibration marks every counter inactive. The step must be
    // positive, as merge_on_grid divides by it.
    if (curves.empty() || !(step > 0.0f)) {
        Instrm_Data_Error_State.Set(curves.empty()
                                        ? " No counter of the numors takes part in the sum"
                                        : " The first two frames of numor " + numor_label(first) +
                                              " are at the same angle: no grid step");
        return;
    }
    if (!grid_within_a_turn(xmin, xmax)) return;
    set_header(pattern, first);
    pattern.instrument = "K7R";
    pattern.monitor = v;
    pattern.count_time = static_cast<float>(time);
    // This weight is never negative, so no curve is skipped at an angle it covers.
    merge_on_grid(curves, xmin, xmax, step, pattern, [&](const Curve& c, float) {
        return cal ? 1.0f / std::abs(cal->Cell_Efficiency(1, c.spectrum)) : 1.0f;
    });
}

// Makes one curve per numor and bank, with 9 banks of 64 cells held as the columns and rows of the
// counts, and averages them on a grid of 0.125 degrees. A requested bank narrows the average but
// not the extent of the grid.
void Sum_S9_Numors(const Powder_Numor_List& numors, int n, const Array<bool, 1>& active,
                   Diffraction_Pattern& pattern, std::optional<float> monitor,
                   std::optional<int> bank, const Detector_Calibration_Record* calibration) {
    pattern = Diffraction_Pattern{};
    Clear_Instrm_Data_Error();
    const std::vector<int> list = active_list(numors, n, active);
    if (!check_list(n, list)) return;
    const Powder_Numor_Record& first = numors(list.front());
    const Detector_Calibration_Record* cal = calibration;
    if (cal && (cal->Detector_Position.size() < 9 || cal->Cell_Efficiency.rows() < 64 ||
                cal->Cell_Efficiency.cols() < 9)) {
        Instrm_Data_Error_State.Set(" The calibration does not describe 9 banks of 64 cells");
        return;
    }
    for (int k : list) {
        const Powder_Numor_Record& r = numors(k);
        if (r.counts.rows() < 64 || r.counts.cols() < 9 || r.frame_values.rows() < 3 ||
            r.frame_values.cols() < 1) {
            Instrm_Data_Error_State.Set(" Numor " + numor_label(r) +
                                        " does not hold 9 banks of 64 cells");
            return;
        }
        if (r.monitor == 0.0f) {
            Instrm_Data_Error_State.Set(" Numor " + numor_label(r) +
                                        " has a zero monitor: it cannot be normalised");
            return;
        }
    }
    // Checked for all active cells beforehand, because both the curve values and the weights
    // divide by the efficiency. Inactive cells may hold zero, since they are left out before
    // either division.
    if (cal) {
        for (int b = 1; b <= 9; ++b)
            for (int m = 1; m <= 64; ++m)
                if (cal->Cell_Active(m, b) && cal->Cell_Efficiency(m, b) == 0.0f) {
                    Instrm_Data_Error_State.Set(" Cell " + std::to_string(m) + " of bank " +
                                                std::to_string(b) +
                                                " is active with a zero efficiency");
                    return;
                }
    }
    const float v = monitor ? *monitor : first.monitor;
    std::vector<Curve> curves;
    // The 64 cell angles of every bank of every numor, usable or not, for the bracket test.
    std::vector<Array<float, 1>> cell_angles;
    double time = 0.0;
    for (int k : list) {
        const Powder_Numor_Record& r = numors(k);
        time += r.time;
        const float base = r.frame_values(3, 1);
        for (int b = 1; b <= 9; ++b) {
            Array<float, 1> angles(64);
            std::vector<int> usable;
            for (int m = 1; m <= 64; ++m) {
                // Banks start 15 degrees apart and cells lie 0.125 degrees apart: from a base of
                // 5, cell 9 of bank 2 is at 5 + 15 + 1 = 21. A bank spans only 63 * 0.125 = 7.875
                // degrees, so the gap up to the next bank is filled only by numors taken at
                // another base angle.
                angles(m) = base + 15.0f * static_cast<float>(b - 1) +
                            0.125f * static_cast<float>(m - 1) +
                            (cal ? cal->Detector_Position(b) : 0.0f);
                if (!cal || cal->Cell_Active(m, b)) usable.push_back(m);
            }
            Curve c;
            c.numor = k;
            // Taken before the push below, so it is the zero-based index that this bank's angles
            // are about to get in cell_angles.
            c.place = static_cast<int>(cell_angles.size());
            c.spectrum = b;
            c.x.resize(static_cast<int>(usable.size()));
            c.y.resize(static_cast<int>(usable.size()));
            for (std::size_t j = 0; j < usable.size(); ++j) {
                const int m = usable[j];
                c.x(static_cast<int>(j) + 1) = angles(m);
                // Scales the counts to the common monitor v: 30 counts at a monitor of 500 with v
                // = 1000 give 60, and an efficiency of 0.5 then makes it 120.
                float y = v / r.monitor * r.counts(m, b);
                if (cal) y /= std::abs(cal->Cell_Efficiency(m, b));
                c.y(static_cast<int>(j) + 1) = y;
            }
            cell_angles.push_back(std::move(angles));
            curves.push_back(std::move(c));
        }
    }
    float xmin = 1.0e10f, xmax = -1.0e-10f;
    curve_range(curves, xmin, xmax);
    if (!setup_splines(curves, numors)) return;
    // Without any usable cell the range still has its starting values, with xmin far above xmax,
    // and ends here.
    if (!(xmax > xmin)) {
        Instrm_Data_Error_State.Set(" No cell of the numors takes part in the sum");
        return;
    }
    if (!grid_within_a_turn(xmin, xmax)) return;
    set_header(pattern, first);
    pattern.instrument = "S9";
    pattern.monitor = v;
    pattern.count_time = static_cast<float>(time);
    merge_on_grid(curves, xmin, xmax, 0.125f, pattern, [&](const Curve& c, float x) {
        // The bank is selected only at this stage, after the range was taken from all banks. Grid
        // points outside the chosen bank therefore stay in the pattern with nd = 0.
        if (bank && *bank != c.spectrum) return -1.0f;
        const Array<float, 1>& angles = cell_angles[static_cast<std::size_t>(c.place)];
        // The spline runs straight across inactive cells, as they gave it no points. Looking x up
        // among all 64 cell angles shows whether it falls on such a cell, and the curve is then
        // skipped there.
        const int cell = Find_Bracket_Index(angles, 64, x);
        if (cal && !cal->Cell_Active(cell, c.spectrum)) return -1.0f;
        // The same factor that scaled the counts of this cell, as the variance in merge_on_grid
        // requires.
        float w = v / numors(c.numor).monitor;
        if (cal) w /= std::abs(cal->Cell_Efficiency(cell, c.spectrum));
        return w;
    });
}

}  // namespace quarnel
