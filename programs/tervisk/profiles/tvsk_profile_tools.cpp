/*
 * Works on the profiles of the shared store, either in place or by appending a new one computed
 * from them. Sums, differences, smoothed copies and plain copies go through append_copy, which
 * duplicates an entry; the caller then overwrites the intensities of the duplicate where a result
 * is wanted. Code that alters intensities or abscissas must also bring the stored limits back in
 * step. Efficiency files have one writer and one free-format reader, both using arrays whose
 * element 0 is unused. Corrections applied from the grid also accumulate in a second shared
 * record, from which the save command writes.
 */
#include "profiles/tvsk_profile_tools.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <span>

#include "base/tvsk_numbers.h"
#include "base/tvsk_shell.h"
#include "frontend/keyword_values.h"
#include "numerics/fft.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_numbers.h"
#include "patterns/pattern_numbers.h"

namespace tervisk {

namespace rt = quarnel::runtime;

namespace {

const std::string Max_Message = "The maximum number of profiles has been attained!";

// The allocation is tested first, so the extent is asked only of an allocated array. A longer
// array passes too: callers need at least n values, not exactly n.
bool has_points(const Array<float, 1>& a, int n) { return a.allocated() && a.extent() >= n; }

// Scans the whole extent of y, not just npts points. An absent or empty y keeps its old limits,
// because minmax_element on an empty range returns the end, which must not be dereferenced.
void set_y_limits(Diffraction_Pattern& p) {
    if (!p.y.allocated() || p.y.extent() == 0) return;
    const float* b = p.y.data();
    const auto [lo, hi] = std::minmax_element(b, b + p.y.extent());
    p.ymin = *lo;
    p.ymax = *hi;
}

// Unlike the y limits, these cover only the first npts points, or fewer if x is shorter. With no
// points the old limits stay.
void set_x_limits(Diffraction_Pattern& p) {
    const int n = std::min(p.npts, p.x.allocated() ? p.x.extent() : 0);
    if (n <= 0) return;
    const float* b = p.x.data();
    const auto [lo, hi] = std::minmax_element(b, b + n);
    p.xmin = *lo;
    p.xmax = *hi;
}

// These kinds are kept out of polynomial smoothing, sums and differences. Fourier smoothing has
// its own, narrower list in accepts.
bool refused_kind(const Profile_Extras& e) { return Kind_Is(e, "PRF") || Kind_Is(e, "MONO"); }

// Appends a copy of entry `from` labelled as the tools label their results; false when the
// list is full.
bool append_copy(int from, std::string_view kind, std::string title, std::string_view file) {
    Profile_Store& s = Store();
    // The test comes before anything is written, so a full list is left exactly as it was. Entries
    // are numbered from 1, so the last usable one is Max_Profiles itself.
    if (s.nperfiles + 1 > Max_Profiles) return false;
    const int n = s.nperfiles + 1;
    Copy_Profile(s.Profiles[from], s.Profiles[n]);
    Copy_Profile_Extra(s.Extras[from], s.Extras[n]);
    // The min makes this resize a cut only: a short title is never padded.
    title.resize(std::min(title.size(), quarnel::Pattern_Title_Length));
    s.Profiles[n].title = title;
    s.Extras[n].kind = std::string(kind);
    s.Extras[n].filename = std::string(file);
    s.Extras[n].filepath.clear();
    s.Profiles[n].file_name = std::string(file);
    s.Profile_Selected[n] = true;
    s.Profile_Has_Calc[n] = false;
    // The count is raised last, once the entry is copied and labelled. Callers then find the new
    // profile at s.nperfiles.
    s.nperfiles = n;
    return true;
}

bool write_efficiency_file(const std::vector<float>& shift, const std::vector<float>& eff,
                           std::string& message) {
    const std::string name(Efficiency_File_Name);
    rt::Whole_File out(name);
    // Element 0 is skipped, so vectors of n + 1 elements give n lines; eff must be at least as
    // long as shift. Index 3 with 0.5 and 1.25 is written as 3, 0.50000 and 1.25000 in columns 5,
    // 14 and 14 wide.
    for (std::size_t i = 1; i < shift.size(); ++i)
        out << rt::Format_Text("(i5,2f14.5)", static_cast<int>(i), shift[i], eff[i]) << '\n';
    if (!out.Close()) {
        message = "ERROR writing the efficiency file " + name;
        return false;
    }
    return true;
}

}  // namespace

// The kind is cut to ten characters before trimming, so text from the eleventh on never counts.
// The comparison is case-sensitive.
bool Kind_Is(const Profile_Extras& e, std::string_view name) {
    return quarnel::Trimmed(
               std::string_view(e.kind).substr(0, std::min<std::size_t>(10, e.kind.size())),
               quarnel::Blanks_And_Nuls) == name;
}

// --- Smoothing

void Smooth_SavGol5(float* y, int n, std::ptrdiff_t stride) {
    if (y == nullptr || n < 5) return;
    // Maps the one-based i to memory: with a stride of 3, point 2 is y[3].
    auto at = [&](int i) -> float& { return y[static_cast<std::ptrdiff_t>(i - 1) * stride]; };
    // Two values behind and the current one are kept aside, so that every point is filtered
    // from unfiltered neighbours without a copy of the whole array.
    float m2 = at(1), m1 = at(2);
    // The filter needs two neighbours on each side, hence the range 3 to n - 2.
    for (int i = 3; i <= n - 2; ++i) {
        const float c = at(i);
        // The weights -3, 12, 17, 12, -3 add up to 35, so a constant stays as it is, and so does a
        // straight line: 1, 2, 3, 4, 5 gives (72 + 48 - 15) / 35 = 3 in the middle. A lone 35
        // among zeros becomes 17.
        at(i) = (12.0f * (m1 + at(i + 1)) + (-3.0f * m2 + 17.0f * c) - 3.0f * at(i + 2)) / 35.0f;
        // m2 must take the old m1 before m1 is replaced. c is the value before filtering; at(i)
        // would already be the filtered one.
        m2 = m1;
        m1 = c;
    }
}

// Works on doubled lengths and halves at the end. For n = 1000 and w = 5 the limit is 2010, m
// stops at 2048 and the result is 1024; for n = 1020 the limit is 2050, so m goes on to 4096 and
// the result is 2048.
int Fourier_Transform_Length(int n, float w) {
    const float limit = std::trunc(2.0f * static_cast<float>(n) + 2.0f * w);
    long long m = 2;
    while (static_cast<float>(m) < limit) m *= 2;
    return static_cast<int>(std::max<long long>(m / 2, 1));
}

// Transforms the zero-padded data, weights each frequency, transforms back and copies the result
// over y. The window must not be negative: only then is L at least n, so that all the data lie
// within the transformed part.
void Fourier_Smooth_Kernel(Array<float, 1>& y, int n, float w) {
    if (!has_points(y, n) || n < 3) return;
    const int L = std::max(Fourier_Transform_Length(n, w), 2);
    const int M = 2 * L;
    // Only the first L values are transformed. The zeros from n to L - 1 separate the end of the
    // data from its start, which the periodic transform would otherwise let run into each other.
    std::vector<float> work(static_cast<std::size_t>(M), 0.0f);
    std::copy(y.data(), y.data() + n, work.begin());
    // With this c the weight of frequency j is 1 - c j². For w = 5 and L = 1024, M is 2048: j =
    // 205 keeps about 0.75, and from j = 410 on, where 5 j exceeds 2048, nothing is left. A wider
    // window therefore smooths more.
    const float c = (w / static_cast<float>(M)) * (w / static_cast<float>(M));
    const std::span<float> first(work.data(), static_cast<std::size_t>(L));
    // The packed result has the zero frequency in work[0] and the real and imaginary parts of
    // frequency j in work[2j] and work[2j + 1]. work[1] holds the highest frequency, which is why
    // the loop below stops at L / 2 - 1.
    quarnel::Real_FFT_Packed(first, L, 1);
    const float inv_l = 1.0f / static_cast<float>(L);
    work[0] *= inv_l;
    // f carries the weight of the previous frequency. The weights only fall as j grows, so once
    // one is practically zero the rest are cleared without computing them. The start value of 1
    // lets the first frequency through.
    float f = 1.0f;
    for (int j = 1; j <= L / 2 - 1; ++j) {
        float& re = work[static_cast<std::size_t>(2 * j)];
        float& im = work[static_cast<std::size_t>(2 * j + 1)];
        if (std::abs(f) <= 1.0e-8f) {
            re = im = 0.0f;
        } else {
            f = std::max(0.0f, (1.0f - c * static_cast<float>(j) * static_cast<float>(j)) * inv_l);
            re *= f;
            im *= f;
        }
    }
    work[1] *= std::max(0.0f, (1.0f - 0.25f * w * w) * inv_l);
    quarnel::Real_FFT_Packed(first, L, -1);
    // The 1 / L already in the weights and the 2 here together undo the scaling of the forward and
    // backward transforms. work counts from 0 and y from 1.
    for (int i = 2; i <= n - 1; ++i) y(i) = 2.0f * work[static_cast<std::size_t>(i - 1)];
    // The ends are copied after the loop so that they take filtered neighbours, not raw ones.
    y(1) = y(2);
    y(n) = y(n - 1);
}

namespace {

// Selects the filter, the kinds it accepts and the wording of the refusal.
enum class Smoother { Polynomial, Fourier };

// The polynomial filter takes whatever is not refused, the Fourier filter only the two kinds
// listed. A "COPY" or "SUMM" profile can thus be smoothed by the first but not by the second.
bool accepts(Smoother s, const Profile_Extras& e) {
    if (s == Smoother::Polynomial) return !refused_kind(e);
    return Kind_Is(e, "DATA") || Kind_Is(e, "SMOO");
}

// The window matters to the Fourier filter only. Smoothing changes the extremes of y, so the
// limits are renewed; the variances are not touched.
void smooth(Smoother s, Diffraction_Pattern& p, float w) {
    if (s == Smoother::Polynomial)
        Smooth_SavGol5(p.y);
    else
        Fourier_Smooth_Kernel(p.y, p.npts, w);
    set_y_limits(p);
}

void run_smoothing(Smoother kind, const Smoothing_Request& r) {
    Profile_Store& s = Store();
    if (s.nperfiles < 1) return;
    // Written as a negated comparison so that a NaN is refused as well. 1 and 250 themselves are
    // accepted, 0.5 is not.
    if (kind == Smoother::Fourier && (!(r.window >= 1.0f) || r.window > 250.0f)) {
        Show_Error("Incorrect value of parameter ");
        return;
    }
    // This branch always smooths in place; new_profile and efficiency_file have no effect here. A
    // refused profile gets its own message and the loop goes on with the next.
    if (r.all_profiles) {
        for (int k = 1; k <= s.nperfiles; ++k) {
            if (accepts(kind, s.Extras[k])) {
                smooth(kind, s.Profiles[k], r.window);
            } else {
                Show_Error(
                    "Profile " +
                    std::string(quarnel::Trimmed(s.Extras[k].filename, quarnel::Blanks_And_Nuls)) +
                    CR +
                    (kind == Smoother::Polynomial ? "is of PRF type. It will be ignored"
                                                  : "is not of DATA type. It will be ignored"));
            }
        }
        return;
    }
    if (!accepts(kind, s.Extras[1])) {
        Show_Error("Operation not permitted over this profile type");
        return;
    }
    if (!r.new_profile) {
        smooth(kind, s.Profiles[1], r.window);
        return;
    }
    std::string name = s.Extras[1].filename;
    // Pads or cuts the name to exactly 250 characters; append_copy then cuts the whole title to
    // its own limit.
    name.resize(250, ' ');
    if (!append_copy(1, "SMOO", "Smoothing Fourier of " + name, "<smoothing>")) {
        Show_Error(Max_Message);
        return;
    }
    // Must follow append_copy, since only then does nperfiles name the copy. Entry 1 keeps the raw
    // values, which the efficiencies below are computed from.
    Diffraction_Pattern& smoothed = s.Profiles[s.nperfiles];
    smooth(kind, smoothed, r.window);
    if (kind != Smoother::Fourier || !r.efficiency_file) return;
    const Diffraction_Pattern& raw = s.Profiles[1];
    // The smallest of the three lengths, so neither intensity array is read past its end.
    const int n = std::min({raw.npts, raw.y.allocated() ? raw.y.extent() : 0,
                            smoothed.y.allocated() ? smoothed.y.extent() : 0});
    std::vector<float> shift(static_cast<std::size_t>(std::max(n, 0)) + 1, 0.0f);
    std::vector<float> eff(shift.size(), 1.0f);
    for (int i = 1; i <= n; ++i) {
        const float sm = smoothed.y(i);
        // Dividing by this efficiency turns the raw value into the smoothed one: raw 110 over
        // smoothed 100 gives 1.1. Where the smoothed value is zero, negative or NaN, 1 leaves the
        // point unchanged.
        eff[static_cast<std::size_t>(i)] = sm > 0.0f ? raw.y(i) / sm : 1.0f;
    }
    std::string message;
    if (!write_efficiency_file(shift, eff, message)) Show_Error(message);
}

}  // namespace

void Run_Polynomial_Smoothing(const Smoothing_Request& request) {
    run_smoothing(Smoother::Polynomial, request);
}

void Run_Fourier_Smoothing(const Smoothing_Request& request) {
    run_smoothing(Smoother::Fourier, request);
}

// --- Arithmetic

namespace {

int point_count(const Diffraction_Pattern& p) { return p.x.allocated() ? p.x.extent() : 0; }

// Compares exactly, with no tolerance. b must have at least as many points as a, so callers
// compare the counts first. A profile with a NaN abscissa does not even match itself.
bool same_abscissas(const Diffraction_Pattern& a, const Diffraction_Pattern& b) {
    for (int i = 1; i <= point_count(a); ++i)
        if (!(b.x(i) == a.x(i))) return false;  // a NaN compares unequal
    return true;
}

// The variances of a combination of independent profiles: the sum of theirs times `factor`,
// or none when one of them has none.
void combine_variances(Diffraction_Pattern& result, const std::vector<int>& members,
                       float factor) {
    Profile_Store& s = Store();
    const int n = result.y.allocated() ? result.y.extent() : 0;
    // One member without variances is enough to leave the result without any. The copy's own,
    // inherited from the first member, must then go, as they would not describe the combination.
    bool all = true;
    for (int k : members) all = all && has_points(s.Profiles[k].sigma, n);
    if (!all) {
        result.sigma.release();
        result.sigma_allocated = result.sigma_given = false;
        return;
    }
    Array<float, 1> v(n);
    for (int i = 1; i <= n; ++i) {
        // Summed in double to limit rounding over many members. For two variances of 100 the sum
        // gets 200, and the average, with factor 1/4, gets 50.
        double sum = 0.0;
        for (int k : members) sum += s.Profiles[k].sigma(i);
        v(i) = static_cast<float>(sum * factor);
    }
    result.sigma = std::move(v);
}

}  // namespace

bool Sum_Profile_List(const std::vector<int>& selected_rows, int mode, std::string& message) {
    Profile_Store& s = Store();
    std::vector<int> sel;
    // Rows out of range or of a refused kind are dropped silently, and the counts below apply to
    // what remains. A row listed twice stays in twice and is added twice.
    for (int k : selected_rows)
        if (k >= 1 && k <= s.nperfiles && !refused_kind(s.Extras[k])) sel.push_back(k);
    if (sel.empty()) {
        message = "ERROR: No profile selected to make sum/average";
        return true;
    }
    if (sel.size() == 1) {
        message = "ERROR: Only one profile selected to make sum/average";
        return true;
    }
    const Diffraction_Pattern& first = s.Profiles[sel[0]];
    for (std::size_t j = 1; j < sel.size(); ++j)
        if (point_count(s.Profiles[sel[j]]) != point_count(first)) {
            message = "ERROR: The X step size of selected profiles are not equal";
            return true;
        }
    for (std::size_t j = 1; j < sel.size(); ++j)
        if (!same_abscissas(first, s.Profiles[sel[j]])) {
            message = "ERROR: The points of selected profiles are at different positions ";
            return true;
        }
    for (int k : sel)
        if (!has_points(s.Profiles[k].y, point_count(first))) {
            message = "ERROR: The intensities of selected profiles are missing";
            return true;
        }
    const bool average = mode != 0;
    // The copy of the first member serves as the running total, which is why the additions below
    // start at the second. All checks are done by now, so a refusal adds nothing to the list.
    if (!append_copy(sel[0], average ? "AVER" : "SUMM",
                     average ? "Average of profiles " : "Summation of profiles ",
                     average ? "<Average>" : "<summation>")) {
        message = Max_Message;
        return true;
    }
    Diffraction_Pattern& r = s.Profiles[s.nperfiles];
    const int n = r.y.allocated() ? std::min(r.y.extent(), point_count(first)) : 0;
    for (std::size_t j = 1; j < sel.size(); ++j)
        for (int i = 1; i <= n; ++i) r.y(i) = s.Profiles[sel[j]].y(i) + r.y(i);
    const float m = static_cast<float>(sel.size());
    if (average)
        for (int i = 1; i <= n; ++i) r.y(i) /= m;
    // Dividing the intensities by m divides their variance by m².
    combine_variances(r, sel, average ? 1.0f / (m * m) : 1.0f);
    set_y_limits(r);
    return false;
}

bool Subtract_Profile_Pair(int a, int b, std::string& message) {
    Profile_Store& s = Store();
    if (a < 1 || b < 1 || a > s.nperfiles || b > s.nperfiles) {
        message = "ERROR: No profile selected";
        return true;
    }
    for (int k : {a, b})
        if (refused_kind(s.Extras[k])) {
            message = "Difference operation in PRF file is not permitted";
            return true;
        }
    const Diffraction_Pattern& pa = s.Profiles[a];
    const Diffraction_Pattern& pb = s.Profiles[b];
    // Equal counts must be established first, because same_abscissas reads pb at every index of
    // pa.
    if (point_count(pa) != point_count(pb)) {
        message = "Size of selected profiles must be the same";
        return true;
    }
    if (!same_abscissas(pa, pb)) {
        message = "X arrays of each profile are different";
        return true;
    }
    const int n = point_count(pa);
    if (!has_points(pa.y, n) || !has_points(pb.y, n)) {
        message = "Size of selected profiles must be the same";
        return true;
    }
    const std::string title =
        "Difference of profiles: " +
        std::string(quarnel::Trimmed(s.Extras[a].filename, quarnel::Blanks_And_Nuls)) + " - " +
        std::string(quarnel::Trimmed(s.Extras[b].filename, quarnel::Blanks_And_Nuls));
    if (!append_copy(a, "DIFF", title, "<difference>")) {
        message = Max_Message;
        return true;
    }
    Diffraction_Pattern& r = s.Profiles[s.nperfiles];
    // A minus A is taken from the copy: the same values give exact zeros.
    for (int i = 1; i <= n; ++i) r.y(i) = s.Profiles[a].y(i) - s.Profiles[b].y(i);
    // Variances of independent profiles add up in a difference too: 100 and 50 give 150.
    combine_variances(r, {a, b}, 1.0f);
    set_y_limits(r);
    return false;
}

std::string Difference_List_Entry(int i) {
    std::string e =
        rt::Format_Text("(i5,a)", i, ". ") +
        std::string(quarnel::Trimmed(Store().Extras[i].filename, quarnel::Blanks_And_Nuls));
    // The number and ". " take 7 characters, so 13 of the file name remain: entry 3 of
    // "sample_300K_run.dat" becomes "    3. sample_300K_r".
    e.resize(std::min<std::size_t>(e.size(), 20));
    return e;
}

// --- Efficiency

namespace {

// Free-format reading of records of an index and two reals: each read starts on a new line and
// takes its values from as many lines as it needs (blanks or commas between them, r*v repeating
// v, a null leaving the item as it was, a "/" ending the line's values); the rest of its last
// line is skipped. A word that does not begin as a number ends the reading, as the file's design
// has it; one that begins as a number but is none read whole (0x10, 1e, 2.5 for the index, a
// decimal comma among blank-separated numbers) is refused with the line and the file.
class Efficiency_Reader {
  public:
    Efficiency_Reader(std::istream& in, std::string file) : in_(in), file_(std::move(file)) {}
    // Ended is the quiet end of the data, whereas Refused comes with a text in message().
    enum Result { Read, Ended, Refused };
    Result next_record(int& index, float& a, float& b) {
        // Drops whatever the previous record left on its last line, so each record starts on a
        // fresh one.
        items_.clear();
        pos_ = 0;
        // Starts from the caller's values, so a null item keeps them. The arguments are set only
        // after all three items are read; a record broken off midway changes none of them.
        double v[3] = {static_cast<double>(index), a, b};
        for (int k = 0; k < 3; ++k) {
            // A loop, not a single test, because a line may yield no items at all.
            while (pos_ >= items_.size())
                if (const Result r = next_line(); r != Read) return r;
            const Item& it = items_[pos_++];
            if (it.null) continue;
            const quarnel::Number_Grammar g = k == 0 ? quarnel::Number_Grammar{.Integer = true}
                                                     : quarnel::Number_Grammar{.D_Exponent = true};
            const quarnel::Number_Reading r = quarnel::Read_Number(it.word, g);
            if (r.Verdict == quarnel::Number_Verdict::Number) {
                v[k] = r.Value;
                continue;
            }
            if (!quarnel::pattern_numbers::Taken_For_Number(it.word)) return Ended;
            message_ = Refusal_Text({it.word, r.Verdict, k == 0},
                                    "line " + std::to_string(line_) + " of " + file_, text_);
            return Refused;
        }
        index = static_cast<int>(v[0]);
        a = static_cast<float>(v[1]);
        b = static_cast<float>(v[2]);
        return Read;
    }
    const std::string& message() const { return message_; }

  private:
    struct Item {
        std::string word;
        bool null = false;
    };
    Result next_line() {
        if (!std::getline(in_, text_)) return Ended;
        ++line_;
        // A file saved with a byte-order mark reads as without it.
        if (line_ == 1) quarnel::runtime::Drop_Byte_Order_Mark(text_);
        items_.clear();
        pos_ = 0;
        // The carriage return of a line end must go before the check below, which refuses one
        // within the line.
        if (!text_.empty() && text_.back() == '\r') text_.pop_back();
        // A tab, a form feed, a vertical tab or a no-break space parts the values as a blank
        // does; a NUL or a carriage return within the line is no text of the file.
        if (const std::string fault = quarnel::frontend::Blank_Separators(text_, file_, line_);
            !fault.empty()) {
            message_ = fault.substr(4);
            return Refused;
        }
        // Has to come before the splitting, where a comma separates values and 1,5 would pass as 1
        // and 5.
        if (const std::string_view comma = Decimal_Comma_Word(text_); !comma.empty()) {
            message_ = Refusal_Text({std::string(comma), quarnel::Number_Verdict::Not_A_Number},
                                    "line " + std::to_string(line_) + " of " + file_, text_);
            return Refused;
        }
        // A record takes three items: a repeat fills no more than that.
        quarnel::For_Each_List_Value(text_, [&](const quarnel::List_Value& v) {
            // A repeat count of zero would otherwise vanish without an item. Kept as a word, it is
            // judged by next_record like any other.
            if (v.zero_repeat) items_.push_back({std::string(v.word), false});
            for (long long k = 0; k < v.repeat && k < 3; ++k)
                items_.push_back({std::string(v.value), v.null});
            return true;
        });
        return Read;
    }
    std::istream& in_;
    std::string file_, text_, message_;
    int line_ = 0;
    std::vector<Item> items_;
    // Index of the next unread item in items_; when it reaches the size, another line is fetched.
    std::size_t pos_ = 0;
};

}  // namespace

bool Read_Efficiency_File(const std::string& path, int n, std::vector<float>& shift,
                          std::vector<float>& eff, std::string& message) {
    // The defaults are set before the file is opened, so they are what the caller holds after a
    // failure.
    shift.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, 0.0f);
    eff.assign(shift.size(), 1.0f);
    std::ifstream in(path);
    if (!in) {
        message = "ERROR opening the file " +
                  std::string(quarnel::Trimmed(path, quarnel::Blanks_And_Nuls));
        return false;
    }
    const std::size_t slash = path.find_last_of('/');
    Efficiency_Reader reader(in, slash == std::string::npos ? path : path.substr(slash + 1));
    // The values are gathered aside and moved out only at the end. A refusal on a late line thus
    // leaves no half-read correction behind.
    std::vector<float> s(shift.size(), 0.0f), e(eff.size(), 1.0f);
    // Counts records, not indices: a record whose index is out of range still uses up one of the
    // n.
    for (int read = 0; read < n; ++read) {
        // Index 0 is outside the range, so a record with a null index is skipped below. If an
        // index occurs twice, the later record wins.
        int j = 0;
        float x = 0.0f, y = 1.0f;
        const Efficiency_Reader::Result r = reader.next_record(j, x, y);
        if (r == Efficiency_Reader::Refused) {
            message = reader.message();
            return false;
        }
        if (r == Efficiency_Reader::Ended) break;
        // The arrays hold only n entries: an index outside them is not applied.
        if (j < 1 || j > n) continue;
        s[static_cast<std::size_t>(j)] = x;
        e[static_cast<std::size_t>(j)] = y;
    }
    shift = std::move(s);
    eff = std::move(e);
    return true;
}

bool Apply_Efficiency_File(const std::string& path, std::string& message) {
    Profile_Store& st = Store();
    int n = 0;
    // Sized for the longest profile, so the same arrays serve them all; shorter ones use only the
    // beginning.
    for (int k = 1; k <= st.nperfiles; ++k) n = std::max(n, st.Profiles[k].npts);
    if (st.nperfiles >= 1 && n == 0) {
        message = "ERROR zero points in profiles!";
        return true;
    }
    std::vector<float> shift, eff;
    if (!Read_Efficiency_File(path, n, shift, eff, message)) return true;
    // Zero, negative, tiny and NaN efficiencies count as 1. Without this, 0.00005 would multiply
    // an intensity by 20000, and 0 would make it infinite.
    for (std::size_t k = 1; k < eff.size(); ++k)
        if (!(eff[k] >= 1.0e-4f)) eff[k] = 1.0f;
    for (int k = 1; k <= st.nperfiles; ++k) {
        Diffraction_Pattern& p = st.Profiles[k];
        // Bounded by npts as well as by the extent. As npts is at most n, the indices into shift
        // and eff stay in range.
        const auto count = [&](const Array<float, 1>& a) {
            return a.allocated() ? std::min(p.npts, a.extent()) : 0;
        };
        for (int i = 1; i <= count(p.x); ++i) p.x(i) += shift[static_cast<std::size_t>(i)];
        for (int i = 1; i <= count(p.y); ++i) p.y(i) /= eff[static_cast<std::size_t>(i)];
        // The variance of y / e is the variance of y over e squared.
        for (int i = 1; i <= count(p.sigma); ++i) {
            const float e = eff[static_cast<std::size_t>(i)];
            p.sigma(i) /= e * e;
        }
        set_x_limits(p);
        set_y_limits(p);
    }
    return false;
}

// Created at the first call and shared by all callers. Only Apply_Multiply_Shift adds to it here;
// corrections from an efficiency file are not entered.
Applied_Corrections& Applied() {
    static Applied_Corrections applied;
    return applied;
}

bool Apply_Multiply_Shift(const std::vector<Multiply_Shift_Row>& rows, std::string& message) {
    Profile_Store& st = Store();
    // Rows beyond the loaded profiles are ignored, and so are their ticks: if only such rows are
    // ticked, the call fails.
    const int r = std::min<int>(static_cast<int>(rows.size()), st.nperfiles);
    bool any = false;
    for (int i = 1; i <= r; ++i) any = any || rows[static_cast<std::size_t>(i - 1)].ticked;
    if (!any) {
        message = "ERROR: No profile selected to multiply";
        return true;
    }
    Applied_Corrections& a = Applied();
    for (int i = 1; i <= r; ++i) {
        const Multiply_Shift_Row& row = rows[static_cast<std::size_t>(i - 1)];
        if (!row.ticked) continue;
        Diffraction_Pattern& p = st.Profiles[i];
        const float sh = row.shift, f = row.multiplier;
        if (p.x.allocated())
            for (int k = 1; k <= p.x.extent(); ++k) p.x(k) += sh;
        if (p.y.allocated())
            for (int k = 1; k <= p.y.extent(); ++k) p.y(k) *= f;
        if (p.sigma.allocated())
            for (int k = 1; k <= p.sigma.extent(); ++k) p.sigma(k) *= f * f;
        // A negative multiplier swaps the limits: 10 and 100 times -1 give -10 and -100, so ymin
        // becomes -100 and ymax -10.
        const float lo = p.ymin * f, hi = p.ymax * f;
        p.ymin = std::min(lo, hi);
        p.ymax = std::max(lo, hi);
        p.xmin += sh;
        p.xmax += sh;
        // Repeated use accumulates: shifts add up and multipliers multiply, so 2 followed by 3 is
        // recorded as 6.
        a.shift[static_cast<std::size_t>(i)] += sh;
        a.multiplier[static_cast<std::size_t>(i)] *= f;
    }
    return false;
}

// Only fills in the grid; the profiles change when Apply_Multiply_Shift gets the rows, and ticks
// are left alone. A target of 1000 with a maximum of 250 gives 4. Row index i belongs to profile i
// + 1.
void Normalize_Multipliers(std::vector<Multiply_Shift_Row>& rows, float target) {
    const Profile_Store& st = Store();
    for (std::size_t i = 0; i < rows.size() && static_cast<int>(i) < st.nperfiles; ++i) {
        const float ymax = st.Profiles[i + 1].ymax;
        // A profile without a maximum keeps its multiplier of one instead of an infinity.
        rows[i].multiplier = ymax != 0.0f ? target / ymax : 1.0f;
    }
}

bool Save_Shifts_Multipliers(int rows, std::string& message) {
    const Applied_Corrections& a = Applied();
    // Keeps the index within the record, which has entries up to Max_Profiles.
    const int n = std::clamp(rows, 0, Max_Profiles);
    std::vector<float> shift(static_cast<std::size_t>(n) + 1, 0.0f), eff(shift.size(), 1.0f);
    for (int i = 1; i <= n; ++i) {
        shift[static_cast<std::size_t>(i)] = a.shift[static_cast<std::size_t>(i)];
        const float m = a.multiplier[static_cast<std::size_t>(i)];
        // An efficiency is a divisor, so the multiplier goes out as its reciprocal: 4 is written
        // as 0.25000.
        eff[static_cast<std::size_t>(i)] = 1.0f / m;
    }
    return write_efficiency_file(shift, eff, message);
}

// The new kind decides what the copy can be used for: sums, differences and polynomial smoothing
// accept "COPY", Fourier smoothing does not.
bool Copy_First_Profile() {
    Profile_Store& s = Store();
    if (s.nperfiles < 1) {
        Show_Error("There is no profile to copy!");
        return false;
    }
    if (!append_copy(1, "COPY",
                     "Copy of " + std::string(quarnel::Trimmed(s.Extras[1].filename,
                                                               quarnel::Blanks_And_Nuls)),
                     "<copy>")) {
        Show_Error(Max_Message);
        return false;
    }
    return true;
}

}  // namespace tervisk
