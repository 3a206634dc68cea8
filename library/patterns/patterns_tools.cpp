// Tools on a pattern: backgrounds from points, a polynomial or stripping, background-point
// files, the width of a peak at half maximum and the correction of noisy points.
#include <cmath>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/patterns_detail.h"

namespace quarnel {

namespace pd = patterns_detail;
using runtime::Write_Formatted;
using runtime::Write_Line;

// Fills a pattern's background curve, measures a peak's width at half height and smooths isolated
// spikes in the counts. Read_Background_Points parses a file and hands its points to the linear
// fill or its coefficients to the polynomial fill, while stripping derives the curve from the
// counts themselves. The polynomial and stripping size bgr and mark it as given; the linear fill
// writes only into the bgr already there, up to the smaller of npts and its size. Apart from the
// two fills, each function first clears the shared DiffPattern_Error_State, so a caller must check
// it before calling the next one. Array indices start at 1.
void Fill_Background_Linear(Diffraction_Pattern& pattern, Array<float, 1>& v, Array<float, 1>& p,
                            int n) {
    const int npts = std::min(pattern.npts, pattern.bgr.size());
    if (n < 1 || npts < 1 || p.size() < n || v.size() < n) return;
    int j = 1;
    if (p(1) >= pattern.xmin) {
        if (pattern.constant_step && pattern.step > 0.0f)
            j = static_cast<int>((p(1) - pattern.xmin) / pattern.step + 1.5f);
        else
            j = Find_Bracket_Index(pattern.x, npts, p(1));
        // The nearest-point formula can land outside the pattern, so the index is clamped before
        // it is used. With xmin 10, step 0.02 and p(1) 10.1, it gives 5 + 1.5, cut to 6, and x(6)
        // is 10.1.
        j = std::clamp(j, 1, npts);
        for (int i = 1; i <= j; ++i) pattern.bgr(i) = v(1);
    }
    int m = n;
    // The closing point needs the room the caller gives for it.
    if (p(n) <= pattern.xmax && p.size() > n && v.size() > n) {
        // This writes into the caller's own arrays, one place beyond its n points. Repeating the
        // last height makes the closing segment level.
        p(n + 1) = pattern.xmax;
        v(n + 1) = v(n);
        m = n + 1;
    }
    // The search begins at 2 because a segment is named by its right end k and reads p(k - 1) and
    // v(k - 1).
    int start = 2;
    for (int i = j; i <= npts; ++i) {
        int k = start;
        while (k <= m && !(p(k) > pattern.x(i))) ++k;
        if (k > m) continue;
        const float dp = p(k) - p(k - 1);
        // Points closer than 1e-4 count as coincident: the slope is 0 and the left height is used,
        // which avoids dividing by a zero width.
        const float s = std::fabs(dp) > 1.0e-4f ? (v(k) - v(k - 1)) / dp : 0.0f;
        pattern.bgr(i) = v(k - 1) + (pattern.x(i) - p(k - 1)) * s;
        // The next search resumes just before the segment found, which relies on the abscissae and
        // the background points both increasing.
        start = std::max(k - 1, 2);
    }
}

// Sums c(1) + c(2)t + c(3)t² and so on, with t = x/x0 - 1, so x0 must not be zero. For x0 50, x 75
// and coefficients 1, 2, 4, t is 0.5 and the sum is 1 + 1 + 1 = 3. Terms beyond the size of c are
// dropped, and with no terms the background is 0.
void Fill_Background_Polynomial(Diffraction_Pattern& pattern, float x0, const Array<float, 1>& c,
                                int n) {
    pattern.bgr.resize(std::max(pattern.npts, 0));
    pattern.bgr_allocated = pattern.bgr_given = true;
    const int terms = std::min(n, c.size());
    for (int i = 1; i <= pattern.npts; ++i) {
        const float t = pattern.x(i) / x0 - 1.0f;
        float power = 1.0f, sum = 0.0f;
        for (int k = 1; k <= terms; ++k) {
            sum += c(k) * power;
            power *= t;
        }
        pattern.bgr(i) = sum;
    }
}

// Each data line must give two numbers in both modes. INT takes them as position and height; POL
// uses the first as the next coefficient, in file order, and ignores the second. The pattern's
// background is touched only after the whole file has been read and closed.
void Read_Background_Points(std::string_view file_name, std::string_view mode,
                            Diffraction_Pattern& pattern) {
    Clear_DiffPattern_Error();
    const std::string name(Trimmed(file_name));
    if (!runtime::File_Exists(name))
        return DiffPattern_Error_State.Set(" The file " + name + " doesn't exist");
    // Only the first three letters count, in either case, so "polynomial" selects POL.
    const std::string m = Upper_Case(mode.substr(0, std::min<std::size_t>(mode.size(), 3)));
    if (m != "POL" && m != "INT") return DiffPattern_Error_State.Set(" Not a valid mode");
    const int unit = pd::Open_For_Reading(name, " Error opening the file: ");
    if (!unit) return;
    // One rule for comments in both uses of the file: a line whose first non-blank character
    // is "!" or "#", and blank lines.
    std::vector<float> a, b;
    std::string line;
    // The lines are counted, so that a refusal names its line.
    Pattern_Reading r = pd::Module_Reading(unit, pattern);
    while (pd::Read_Line(r, line) == runtime::IO_OK) {
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || line[first] == '!' || line[first] == '#') continue;
        float x = 0.0f, y = 0.0f;
        // Each early return inside the loop has to close the unit itself.
        if (!pd::Check_Record(r, line, 2, pattern_numbers::Record_Words::Numbers))
            return (void)runtime::Close_Unit(unit);
        if (runtime::Read_List(line, x, y) != runtime::IO_OK) {
            runtime::Close_Unit(unit);
            return DiffPattern_Error_State.Set(" Error reading background file! (" + name +
                                               ", line " + std::to_string(r.line) + ")");
        }
        a.push_back(x);
        b.push_back(y);
    }
    if (runtime::Close_Unit(unit) != runtime::IO_OK)
        return DiffPattern_Error_State.Set(" Problems closing data file");
    const int n = static_cast<int>(a.size());
    if (n == 0)
        return DiffPattern_Error_State.Set(" Error reading background file! (" + name +
                                           " holds no background point)");
    // The spare element is the room Fill_Background_Linear needs to append its closing point at
    // xmax.
    Array<float, 1> A(n + 1), B(n + 1);
    for (int k = 1; k <= n; ++k)
        A(k) = a[static_cast<std::size_t>(k - 1)], B(k) = b[static_cast<std::size_t>(k - 1)];
    if (m == "POL")
        Fill_Background_Polynomial(pattern, 50.0f, A, n);
    else
        Fill_Background_Linear(pattern, B, A, n);
}

// Lowers peaks by repeatedly replacing each point with the mean of its h neighbours on either side
// whenever that mean is below the measured count. A wider window or more cycles lets broader peaks
// be worn down. With ncycles of 0 or less, the result is just the counts cut at the starting
// level.
void Estimate_Background_Stripping(Diffraction_Pattern& pattern, int ncycles, int h,
                                   std::optional<float> xlow, std::optional<float> xhigh) {
    Clear_DiffPattern_Error();
    const int npts = pattern.npts;
    if (npts < 1) return DiffPattern_Error_State.Set("No Pattern points are defined");
    // A window without neighbours has no mean.
    if (h < 1)
        return DiffPattern_Error_State.Set(
            "The half-width of the stripping window must be 1 point or more");
    const float lowx = xlow.value_or(pattern.xmin), highx = xhigh.value_or(pattern.xmax);
    int count = 0;
    for (int i = 1; i <= npts; ++i) count += pattern.x(i) >= lowx && pattern.x(i) <= highx;
    if (count < 1)
        return DiffPattern_Error_State.Set("No background points was determined into the range");
    int lo = 1, hi = npts;
    // A limit within 1e-4 of the pattern's own end keeps the end index; otherwise the first point
    // inside the limit is searched for.
    if (std::fabs(lowx - pattern.xmin) > 1.0e-4f) {
        lo = npts;
        for (int i = 1; i <= npts; ++i)
            if (pattern.x(i) >= lowx) {
                lo = i;
                break;
            }
    }
    if (std::fabs(highx - pattern.xmax) > 1.0e-4f) {
        hi = 1;
        for (int i = npts; i >= 1; --i)
            if (pattern.x(i) <= highx) {
                hi = i;
                break;
            }
    }
    if (lo == hi)
        return DiffPattern_Error_State.Set("Lower and Upper index for Xmin and Xmax are the same");
    if (lo > hi) std::swap(lo, hi);
    // The smoothing treats lo..hi as one unbroken run, so the points counted by value must be
    // exactly those between the two indices.
    if (hi - lo + 1 != count)
        return DiffPattern_Error_State.Set(
            "Error in total numbers of points into the defined range");
    const std::size_t H = static_cast<std::size_t>(h), C = static_cast<std::size_t>(count);
    std::vector<float> w(C + 2 * H), v(C + 2 * H);
    // H copies of the end counts pad each side, so that the window of the first and last points
    // stays within the array. Entry H + k belongs to pattern point lo + k.
    for (std::size_t k = 0; k < H; ++k) w[k] = pattern.y(lo), w[H + C + k] = pattern.y(hi);
    float ymin = pattern.y(lo);
    double sum = 0.0;
    for (std::size_t k = 0; k < C; ++k) {
        const float y = pattern.y(lo + static_cast<int>(k));
        w[H + k] = y;
        ymin = std::min(ymin, y);
        sum += y;
    }
    const float mean = static_cast<float>(sum / static_cast<double>(count));
    // Strong peaks are cut before the first cycle so that they spread less into their neighbours.
    // A mean of 100 and a minimum of 40 give a level of 220.
    const float level = mean + 2.0f * (mean - ymin);
    for (float& x : w) x = std::min(x, level);
    for (int cycle = 0; cycle < ncycles; ++cycle) {
        std::fill(v.begin(), v.end(), 0.0f);
        // The window sum runs along the array: add the entry entering, drop the one leaving.
        double window = 0.0;
        for (std::size_t d = 0; d <= 2 * H; ++d) window += w[d];
        for (std::size_t k = 0; k < C; ++k) {
            // For point k the window covers entries k to k + 2H. With H = 2, moving to k = 1 adds
            // entry 5 and drops entry 0.
            if (k > 0) window += w[k + 2 * H] - w[k - 1];
            // The centre is left out, hence the division by 2h. With h = 1, neighbours 10 and 12
            // and a count of 50, the point becomes 11; a count of 9 would stay 9.
            const float mean_k = static_cast<float>((window - w[H + k]) / (2.0 * h));
            v[H + k] = std::min(mean_k, pattern.y(lo + static_cast<int>(k)));
        }
        // The padding follows the new end values, since the next cycle reads it.
        for (std::size_t k = 0; k < H; ++k) v[k] = v[H], v[H + C + k] = v[H + C - 1];
        // Results go to a second array and are swapped in afterwards, so a cycle reads only values
        // from the one before.
        w.swap(v);
    }
    pattern.bgr.resize(npts);
    pattern.bgr_allocated = pattern.bgr_given = true;
    for (std::size_t k = 0; k < C; ++k) pattern.bgr(lo + static_cast<int>(k)) = w[H + k];
}

// Walks outwards from x0 to the first point below half height on each side and returns the
// distance between the interpolated crossings, or -1 with the error set. If neither side drops
// below half height within the window, both crossings fall on the same interval and the width is
// 0.
float Get_Peak_FWHM(const Diffraction_Pattern& pattern, float x0, float height, float background,
                    std::optional<float> window) {
    Clear_DiffPattern_Error();
    const int n = std::min(pattern.npts, pattern.y.size());
    if (n < 2) {
        DiffPattern_Error_State.Set("The index for X(i1) <= x < X(i1+1) was zero!");
        return -1.0f;
    }
    // Half height is measured from the background: a height of 110 over 10 gives 60.
    const float half = (height - background) * 0.5f + background;
    const float step = pattern.x(2) - pattern.x(1);
    if (step <= 0.0f) {
        DiffPattern_Error_State.Set("The abscissae of the pattern do not increase");
        return -1.0f;
    }
    // The window is turned into points using the first step alone; without one, 0.5 at a step of
    // 0.02 searches 25 points each way.
    const int nw = pd::Nint(window.value_or(0.5f) / step);
    const int i = Find_Bracket_Index(pattern.x, n, x0);
    // Interpolation on the interval (a, a + 1), kept inside the points at both ends; a flat
    // interval gives its left end.
    auto crossing = [&](int a) {
        a = std::clamp(a, 1, n - 1);
        const float dy = pattern.y(a + 1) - pattern.y(a);
        const float t = dy != 0.0f ? (half - pattern.y(a)) / dy : 0.0f;
        return pattern.x(a) + (pattern.x(a + 1) - pattern.x(a)) * t;
    };
    int i1 = i - 1;
    for (int j = i; j >= std::max(1, i - nw); --j)
        if (half > pattern.y(j)) {
            i1 = j;
            break;
        }
    int i2 = i;
    for (int j = i; j <= std::min(i + nw, n); ++j)
        if (half > pattern.y(j)) {
            i2 = j;
            break;
        }
    // The left crossing lies just after i1 and the right one just before i2, hence the interval i2
    // - 1.
    return crossing(i2 - 1) - crossing(i1);
}

// Replaces spikes in y by the mean of their two neighbours and returns how many in count. The
// report file is optional and is written as the scan proceeds.
void Find_Noisy_Points(Diffraction_Pattern& pattern, int& count, bool report) {
    Clear_DiffPattern_Error();
    count = 0;
    const int n = std::min(pattern.npts, pattern.y.size());
    if (n < 1) return DiffPattern_Error_State.Set("No Pattern points are defined");
    // Without its report the corrections are still made.
    const int unit = report ? pd::Open_For_Writing("NoisyPoints.inf") : 0;
    if (unit) {
        Write_Line(
            unit, " => Analysis of Noisy points of Pattern " + std::string(Trimmed(pattern.title)));
        for (std::string_view text :
             {"", "", " => A Noisy point means the following:", "",
              "        NoMono .and. Iosci = .true. ", "", " where:", "",
              "     ci2 : counts at          left-left position",
              "     ci1 : counts at               left position",
              "     cc  : counts at            current position",
              "     cd1 : counts at              right position",
              "     sc  : 8.0*sqrt((ci1+ci2+cd1+cd2)/4.0)", "     dif1: cc -2.0*ci1+ci2",
              "     dif2: cc -2.0*cd1+cd2", "    Iosci: .not.(dif1 < sc .or. dif2 < sc)",
              "   NoMono: Non monotonic ci2,ci1,cc,cd1,cd2", "  cc(new): 0.5*(ci1+cd1)", ""})
            Write_Line(unit, text);
    }
    float* w = pattern.y.data() - 1;  // w[i] is y(i): corrections take part at once
    // Two neighbours are needed on each side, so the first two and last two points stay as they
    // are, and fewer than five points give no correction.
    for (int i = 3; i <= n - 2; ++i) {
        const float ci2 = w[i - 2], ci1 = w[i - 1], cc = w[i], cd1 = w[i + 1], cd2 = w[i + 2];
        if (ci2 <= 0.0f || ci1 <= 0.0f || cc <= 0.0f || cd1 <= 0.0f || cd2 <= 0.0f) continue;
        const bool rising = ci2 < ci1 && ci1 < cc && cc < cd1 && cd1 < cd2;
        const bool falling = ci2 > ci1 && ci1 > cc && cc > cd1 && cd1 > cd2;
        const float sc = 8.0f * std::sqrt((ci1 + ci2 + cd1 + cd2) / 4.0f);
        const float dif1 = cc - 2.0f * ci1 + ci2, dif2 = cc - 2.0f * cd1 + cd2;
        // Both differences must reach sc. Counts 100, 100, 400, 100, 100 give sc 80 and
        // differences of 300, so 400 becomes 100. A dip to 10 gives -90 and is kept.
        const bool iosci = !(dif1 < sc || dif2 < sc);
        if (rising || falling || !iosci) continue;
        const float corrected = 0.5f * (ci1 + cd1);
        if (unit)
            Write_Formatted(unit, "(a,2i6,a,i6,a,i6,a,a,2i6)", "   Counts-left: ", pd::Nint(ci2),
                            pd::Nint(ci1), " Counts: ", pd::Nint(cc), " (", pd::Nint(corrected),
                            ")", " Counts-right: ", pd::Nint(cd1), pd::Nint(cd2));
        ++count;
        w[i] = corrected;
    }
    if (unit) {
        Write_Line(unit, "");
        if (count == 0)
            Write_Line(unit, " => No noisy points were found for this Pattern!");
        else if (count == 1)
            Write_Line(unit, " => Only one noisy point was found for this Pattern!");
        else
            Write_Formatted(unit, "(a,i3,a)", " => A ", count,
                            " noisy points were found for this Pattern!");
        runtime::Close_Unit(unit);
    }
}

}  // namespace quarnel
