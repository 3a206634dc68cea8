#include "profiles/tvsk_prf.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>
#include <vector>

#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "numerics/widened_records.h"

namespace tervisk {

namespace rt = quarnel::runtime;

float Zero_Shift(float t, float glb1, float glb8, float glb9, bool tof) {
    if (tof) return glb1;
    const float half = t / 2.0f;
    return glb1 + glb8 * quarnel::Cos_Deg(half) + glb9 * quarnel::Sin_Deg(half);
}

namespace {

// The lines of the file, each cut at 256 characters, read one after another. It knows where
// a reader stopped, for the reader's message: the number of the last line it gave, and whether
// the last read met the end of the file instead.
class Line_Source {
  public:
    // Each line's tabs, form feeds, vertical tabs and no-break spaces are made blanks once, as
    // the readers below keep views of the lines; the text ends before a line that holds a NUL
    // or a carriage return within it, whose fault and number are kept for the message.
    explicit Line_Source(std::string_view text) {
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            std::string line(text.substr(at, end - at));
            if (const quarnel::Line_Fault f = quarnel::Blank_Line_Separators(line);
                f != quarnel::Line_Fault::None) {
                fault_ = f;
                fault_line_ = lines_ + 1;
                break;
            }
            text_ += line;
            if (end < text.size()) text_ += '\n';
            ++lines_;
            at = end + 1;
        }
    }
    bool next(std::string_view& line) {
        ended_ = pos_ >= text_.size();
        if (ended_ && fault_line_ > 0) {
            // The reading stops at the line that cannot be read, and names it.
            number_ = fault_line_;
            ended_ = false;
            return false;
        }
        if (ended_) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string::npos) end = text_.size();
        std::string_view l(text_.data() + pos_, end - pos_);
        pos_ = end + 1;
        // The line whole: a number past a column would be read in part.
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        line = l;
        ++number_;
        return true;
    }
    int number() const { return number_; }
    bool ended() const { return ended_; }
    // The lines the text holds: what bounds the counts its header announces.
    int lines() const { return lines_; }
    // The refusal of the line that holds a NUL or a carriage return within it, once the reading
    // has reached it; empty otherwise.
    std::string fault_text(const std::string& file) const {
        return fault_line_ > 0 && number_ == fault_line_
                   ? quarnel::Line_Fault_Text(file, fault_line_, fault_).substr(4)
                   : std::string();
    }
    // For a reader that took its lines first: the line its message is about.
    void point_at(int line) {
        number_ = line;
        ended_ = false;
    }

  private:
    std::string text_;
    std::size_t pos_ = 0;
    int number_ = 0;
    bool ended_ = false;
    int lines_ = 0;
    int fault_line_ = 0;
    quarnel::Line_Fault fault_ = quarnel::Line_Fault::None;
};

std::string_view field_of(std::string_view line, std::size_t at, std::size_t width) {
    if (at >= line.size()) return {};
    return line.substr(at, width);
}

// The numbers of a line, parted by blanks and tabs (and by the parentheses around a
// reflection's indices where `brackets`), and by the sign of a negative number that filled its
// field against the digits before it.
std::vector<std::string_view> words_of(std::string_view line, bool brackets = false) {
    return quarnel::Number_Words(line, brackets ? " \t()" : " \t");
}

using Column = quarnel::Record_Column;

// The texts of a record's values, which the layout places at `columns`: a line a writer widened
// is read by its words, one whose values fill their fields by its columns, any other refused
// (false).
bool record_texts(std::string_view line, const std::vector<Column>& columns,
                  std::vector<std::string_view>& texts, bool brackets = false) {
    return quarnel::Record_Texts(line, columns, texts, brackets ? " \t()" : " \t");
}

// A fixed-width real: blanks read as 0; without a decimal point the last `decimals` digits
// are the decimals.
bool parse_real(std::string_view f, int decimals, float& v) {
    f = quarnel::Trimmed_Both(f, quarnel::Blanks_And_Tabs);
    if (f.empty()) {
        v = 0.0f;
        return true;
    }
    // The field read whole by the grammar of a number, Fortran's exponent letter D allowed.
    if (!quarnel::Read_Number(f, v, {.D_Exponent = true})) return false;
    if (decimals > 0 && f.find_first_of(".eEdD") == std::string_view::npos)
        v = static_cast<float>(v / std::pow(10.0, decimals));
    return std::isfinite(v);
}

bool parse_int(std::string_view f, int& v) {
    f = quarnel::Trimmed_Both(f, quarnel::Blanks_And_Tabs);
    if (f.empty()) {
        v = 0;
        return true;
    }
    return quarnel::Integer_Form(f, true, v) == 1;
}

// One field of a fixed pattern: `skip` characters, then a value of `width`.
struct Field {
    int skip = 0;
    int width = 0;
    int decimals = 0;
};

// Reads `count` values with the pattern of fields, which starts again on each new line; a
// read of no values still takes one line. Each line is read as `record_texts` reads it.
template <class T>
bool read_fixed(Line_Source& in, T* out, int count, const std::vector<Field>& pattern) {
    std::string_view line;
    if (count <= 0) return in.next(line);
    int got = 0;
    while (got < count) {
        if (!in.next(line)) return false;
        std::vector<Column> columns;
        std::size_t at = 0;
        for (const Field& f : pattern) {
            if (got + static_cast<int>(columns.size()) >= count) break;
            at += static_cast<std::size_t>(f.skip);
            columns.push_back({at, static_cast<std::size_t>(f.width)});
            at += static_cast<std::size_t>(f.width);
        }
        std::vector<std::string_view> texts;
        if (!record_texts(line, columns, texts)) return false;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            bool ok;
            if constexpr (std::is_same_v<T, int>)
                ok = parse_int(texts[k], out[got]);
            else
                ok = parse_real(texts[k], pattern[k].decimals, out[got]);
            if (!ok) return false;
            ++got;
        }
    }
    return true;
}

std::vector<Field> repeat(int n, Field f) { return std::vector<Field>(static_cast<std::size_t>(n), f); }

// List-directed values: blanks, tabs or commas between them, over as many lines as needed;
// what is left on the last line is dropped.
template <class T>
bool read_free(Line_Source& in, T* out, int count) {
    int got = 0;
    std::string_view line;
    while (got < count) {
        if (!in.next(line)) return false;
        // A negative number that filled its field stands against the one before it.
        for (const std::string_view word : quarnel::Number_Words(line, " \t,")) {
            if (got >= count) break;
            bool ok;
            if constexpr (std::is_same_v<T, int>) {
                ok = parse_int(word, out[got]);
            } else {
                ok = parse_real(word, 0, out[got]);
            }
            if (!ok) return false;
            ++got;
        }
    }
    return true;
}

// One line of free values into a list of reals; fewer than `count` fails.
bool read_free_line(std::string_view line, std::vector<float>& v, int count) {
    Line_Source one{std::string(line)};
    v.assign(static_cast<std::size_t>(count), 0.0f);
    return read_free(one, v.data(), count);
}

void allocate_points(Diffraction_Pattern& p, int n, bool with_sigma) {
    p.npts = n;
    p.x.resize(n);
    p.y.resize(n);
    p.ycalc.resize(n);
    p.x_allocated = p.y_allocated = p.ycalc_allocated = true;
    p.y_given = p.ycalc_given = true;
    if (with_sigma) {
        p.sigma.resize(n);
        p.sigma_allocated = p.sigma_given = true;
    } else {
        p.bgr.resize(n);
        p.bgr_allocated = p.bgr_given = true;
    }
}

// A count of the header that its file's lines cannot hold (each line holds at most `per_line`
// of the records counted): a point or reflection count of two thousand million would be
// allocated before the reading meets the end of the file. The refusal, or empty.
std::string Count_Beyond_Lines(const char* what, long long count, const Line_Source& in,
                               int per_line) {
    if (count <= static_cast<long long>(per_line) * in.lines()) return {};
    return "ERROR: " + std::string(what) + " = " + std::to_string(count) + ", more than the " +
           std::to_string(in.lines()) + " lines of the file hold";
}

void allocate_reflections(Profile_Extras& e, int n) {
    e.refl_code.emplace(n);
    e.refl_ivk.emplace(n);
    e.refl_phase.emplace(n);
    e.refl_pos.emplace(n);
    e.refl_label.emplace(static_cast<std::size_t>(n), std::string(60, ' '));
}

bool excluded(const Profile_Extras& e, float x) {
    for (int j = 1; j <= e.nexcl; ++j)
        if (e.excl_min[j] <= x && x <= e.excl_max[j]) return true;
    return false;
}

struct Header {
    float glb1 = 0, glb8 = 0, glb9 = 0;
    bool tof = false;
};

// The table of propagation vectors of the phases, from the counts per phase.
void set_vectors(Profile_Extras& e, const int* nvk, int n) {
    e.nvk.emplace(n);
    int most = 0;
    for (int p = 1; p <= n; ++p) {
        (*e.nvk)(p) = nvk[p];
        most = std::max(most, nvk[p]);
    }
    e.vk.emplace(3, most, n);
}

const float* vector_of(const Profile_Extras& e, int ivk, int phase) {
    if (ivk <= 0 || !e.vk || phase < 1 || phase > e.nphases || ivk > e.vk->extent(2) ||
        ivk > (*e.nvk)(phase))
        return nullptr;
    return &(*e.vk)(1, ivk, phase);
}

// ------------------------------------------------------------------------------------------
// Block layout

bool read_block(Line_Source& in, Diffraction_Pattern& p, Profile_Extras& e, std::string& msg) {
    float head3[3];
    int ivers[2] = {0, 0};
    {
        // The engine puts its kind of data after the version: 1 time of flight, 2 energy.
        std::string_view line3;
        std::vector<std::string_view> t;
        if (!in.next(line3) ||
            !record_texts(line3, {{0, 8}, {8, 8}, {16, 8}, {24, 8}, {32, 8}}, t) ||
            !parse_real(t[0], 3, head3[0]) || !parse_real(t[1], 3, head3[1]) ||
            !parse_real(t[2], 5, head3[2]) || !parse_int(t[3], ivers[0])) {
            msg = "ERROR: thmax,thmin,ste,ivers";
            return false;
        }
        if (!parse_int(t[4], ivers[1])) ivers[1] = 0;
    }
    const float thmax = head3[0], thmin = head3[1], step = head3[2];
    p.xmin = thmin;
    p.xmax = thmax;
    int nph = 0, npts = 0;
    float c[5];
    {
        std::string_view line4;
        std::vector<std::string_view> t;
        bool ok =
            in.next(line4) &&
            record_texts(line4, {{0, 3}, {3, 7}, {10, 10}, {20, 10}, {30, 10}, {40, 10}, {50, 10}},
                         t) &&
            parse_int(t[0], nph) && parse_int(t[1], npts);
        for (int i = 0; ok && i < 5; ++i)
            ok = parse_real(t[2 + static_cast<std::size_t>(i)], 5, c[i]);
        if (!ok) {
            msg = "ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9";
            return false;
        }
    }
    const int kind = ivers[1];
    Header h{c[2], c[3], c[4], kind == 1 || kind == 2};
    e.nphases = nph;
    if (kind == 1) {
        Abscissa_Const(p, 1) = h.glb8;
        Abscissa_Const(p, 2) = h.glb9;
    } else {
        Abscissa_Const(p, 1) = c[0];
        Abscissa_Const(p, 2) = c[1];
    }
    if (npts <= 0) {
        msg = "ERROR: npts <= 0";
        return false;
    }
    // Eight intensities a line.
    if (msg = Count_Beyond_Lines("npts", npts, in, 8); !msg.empty()) return false;
    allocate_points(p, npts, false);
    if (nph > Max_Prf_Phases || nph < 0) {
        msg = "ERROR: nphases = " + std::to_string(nph) + ", at most 16 phases can be read";
        return false;
    }
    // The engine writes the counts of eight phases a line, sixteen fields of 5.
    int ic[Max_Prf_Phases + 1] = {}, nvk[Max_Prf_Phases + 1] = {};
    const std::vector<Field> counts = repeat(16, Field{0, 5, 0});
    for (int first = 1; first <= std::max(nph, 1); first += 8) {
        const int last = std::min(nph, first + 7);
        const int m = std::max(last - first + 1, 0);
        int v[16] = {};
        if (!read_fixed(in, v, 2 * m, counts)) {
            msg = nph <= 8 ? "ERROR: reading nphases <= 8"
                  : first == 1 ? "ERROR: reading nphases > 8 (Part 1)"
                               : "ERROR: reading nphases > 8 (Part 2)";
            return false;
        }
        for (int k = 0; k < m; ++k) {
            ic[first + k] = v[k];
            nvk[first + k] = v[m + k];
        }
    }
    long long nrefl_all = 0, nvk_sum = 0;
    for (int k = 1; k <= nph; ++k) {
        if (ic[k] < 0 || nvk[k] < 0) {
            msg = "ERROR: reading nphases <= 8";
            return false;
        }
        nrefl_all += ic[k];
        nvk_sum += nvk[k];
    }
    // Eight reflection codes a line; a propagation vector a line.
    if (msg = Count_Beyond_Lines("nrefl", nrefl_all, in, 8); !msg.empty()) return false;
    if (msg = Count_Beyond_Lines("nvk", nvk_sum, in, 1); !msg.empty()) return false;
    const int nrefl = static_cast<int>(nrefl_all);
    e.nrefl = nrefl;
    set_vectors(e, nvk, nph);
    if (nrefl > 0) allocate_reflections(e, nrefl);
    std::vector<Field> intensities;
    for (int i = 0; i < 8; ++i) intensities.push_back(Field{i == 0 ? 0 : 1, 7, 0});
    if (!read_fixed(in, p.y.data(), npts, intensities)) {
        msg = "ERROR: reading Yobs values";
        return false;
    }
    if (!read_fixed(in, p.ycalc.data(), npts, intensities)) {
        msg = "ERROR: reading Ycalc values";
        return false;
    }
    std::vector<int> codes(static_cast<std::size_t>(nrefl));
    if (!read_fixed(in, codes.data(), nrefl, repeat(8, Field{0, 10, 0}))) {
        msg = "ERROR: loading reflection codes";
        return false;
    }
    for (int i = 1; i <= nrefl; ++i) {
        (*e.refl_code)(i) = codes[static_cast<std::size_t>(i - 1)];
        (*e.refl_phase)(i) = Decode_Reflection_Code((*e.refl_code)(i)).phase;
    }
    std::vector<float> pos(static_cast<std::size_t>(nrefl));
    if (!read_fixed(in, pos.data(), nrefl, repeat(10, Field{0, 8, 3}))) {
        msg = "ERROR: loading angular positions of reflections";
        return false;
    }
    int nexcl = 0;
    if (!read_fixed(in, &nexcl, 1, {Field{0, 8, 0}}) || nexcl < 0) {
        msg = "ERROR: reading number of excluded regions";
        return false;
    }
    if (nexcl > Max_Excluded_Regions) {
        msg = "ERROR: more than 100 excluded regions";
        return false;
    }
    e.nexcl = nexcl;
    for (int j = 1; j <= nexcl; ++j) {
        float r[2];
        if (!read_fixed(in, r, 2, repeat(2, Field{0, 8, 2}))) {
            msg = "ERROR: reading excluded regions";
            return false;
        }
        e.excl_min[j] = r[0] - Zero_Shift(r[0], h.glb1, h.glb8, h.glb9, h.tof);
        e.excl_max[j] = r[1] - Zero_Shift(r[1], h.glb1, h.glb8, h.glb9, h.tof);
    }
    if (nvk_sum != 0) {
        for (int ph = 1; ph <= nph; ++ph)
            for (int k = 1; k <= nvk[ph]; ++k) {
                float v[3];
                if (!read_fixed(in, v, 3, repeat(3, Field{0, 10, 5}))) {
                    msg = "ERROR: reading propagation vectors";
                    return false;
                }
                for (int a = 1; a <= 3; ++a) (*e.vk)(a, k, ph) = v[a - 1];
            }
        std::vector<int> ivk(static_cast<std::size_t>(nrefl));
        if (!read_fixed(in, ivk.data(), nrefl, repeat(24, Field{0, 3, 0}))) {
            msg = "ERROR: reading indices of propagation vectors";
            return false;
        }
        for (int i = 1; i <= nrefl; ++i) (*e.refl_ivk)(i) = ivk[static_cast<std::size_t>(i - 1)];
    }
    for (int i = 1; i <= nrefl; ++i) {
        const float t = pos[static_cast<std::size_t>(i - 1)];
        (*e.refl_pos)(i) = t - Zero_Shift(t, h.glb1, h.glb8, h.glb9, h.tof);
        Reflection_Code_Fields r = Decode_Reflection_Code((*e.refl_code)(i));
        const int ivk = (*e.refl_ivk)(i);
        (*e.refl_label)[static_cast<std::size_t>(i - 1)] =
            Reflection_Label(r, vector_of(e, ivk, r.phase), 4);
    }
    float ymax_obs = 0.0f, ymax_calc = 0.0f;
    float ymin = std::numeric_limits<float>::max();
    for (int i = 1; i <= npts; ++i) {
        const float t = thmin + static_cast<float>(i - 1) * step;
        p.x(i) = t - Zero_Shift(t, h.glb1, h.glb8, h.glb9, h.tof);
        if (!excluded(e, p.x(i))) {
            ymax_obs = std::max(ymax_obs, p.y(i));
            ymax_calc = std::max(ymax_calc, p.ycalc(i));
        }
        ymin = std::min({ymin, p.y(i), p.ycalc(i)});
    }
    p.ymax = std::max(ymax_obs, ymax_calc);
    p.ymin = ymin;
    if (kind == 1)
        p.scat_var = "TOF";
    else if (kind == 2)
        p.scat_var = "Energy";
    else
        p.scat_var = p.x(1) > 180.0f ? "TOF" : "2theta";
    return true;
}

// ------------------------------------------------------------------------------------------
// Integrated-intensity list

bool read_list(Line_Source& in, Diffraction_Pattern& p, Profile_Extras& e, int& remembered) {
    std::vector<std::string> lines;
    std::string_view line;
    const int first = in.number() + 1;
    while (in.next(line)) lines.emplace_back(line);
    const int n = static_cast<int>(lines.size());
    e.nphases = 1;
    e.nrefl = n;
    if (n > 0) {
        allocate_points(p, n, true);
        allocate_reflections(e, n);
    }
    remembered = 1;
    for (int i = 1; i <= n; ++i) {
        std::vector<float> v;
        if (!read_free_line(lines[static_cast<std::size_t>(i - 1)], v, 8)) {
            in.point_at(first + i - 1);
            return false;
        }
        p.x(i) = v[0];
        p.y(i) = v[1];
        p.ycalc(i) = v[2];
        p.sigma(i) = v[3];
        const int hh = static_cast<int>(v[5]), kk = static_cast<int>(v[6]),
                  ll = static_cast<int>(v[7]);
        (*e.refl_ivk)(i) = 0;
        (*e.refl_phase)(i) = 1;
        (*e.refl_pos)(i) = p.x(i);
        std::string label = rt::Format_Text("(a,3i3,a,i2)", " (", hh, kk, ll, ") ph:", 1);
        label.resize(60, ' ');
        (*e.refl_label)[static_cast<std::size_t>(i - 1)] = label;
        (*e.refl_code)(i) = 65536 * hh + 256 * kk + ll + 159416448;
    }
    if (n > 0) {
        p.xmin = *std::min_element(p.x.begin(), p.x.end());
        p.xmax = *std::max_element(p.x.begin(), p.x.end());
        p.ymax = std::max(*std::max_element(p.y.begin(), p.y.end()),
                          *std::max_element(p.ycalc.begin(), p.ycalc.end()));
        p.ymin = std::min(*std::min_element(p.y.begin(), p.y.end()),
                          *std::min_element(p.ycalc.begin(), p.ycalc.end()));
        p.scat_var = "mono";
        e.kind = "MONO";
    }
    return true;
}

// ------------------------------------------------------------------------------------------
// Pair list

// The integer after the first ":" of a line.
bool count_after_colon(std::string_view line, int& n) {
    const std::size_t c = line.find(':');
    if (c == std::string_view::npos) return false;
    std::vector<float> v;
    if (!read_free_line(line.substr(c + 1), v, 1)) return false;
    n = static_cast<int>(v[0]);
    return true;
}

// A failure in one of the pair-list files names that file and its line itself (`located`).
bool read_pairs(Line_Source& in, Diffraction_Pattern& p, Profile_Extras& e, std::string& msg,
                bool& located, const std::string& directory) {
    std::vector<std::string> names;
    std::string_view line;
    int npts = 0;
    // The list's own lines have no message of their own in the file's format: a file cut
    // short, or without the count of points, is said to be unreadable, where it stopped.
    msg = "ERROR: reading the pair list";
    while (true) {
        if (!in.next(line)) return false;
        if (line.find("Pairs") == std::string_view::npos) break;
        const std::size_t c = line.rfind(':');
        std::string name(quarnel::Trimmed_Both(
            c == std::string_view::npos ? line : line.substr(c + 1), quarnel::Blanks_And_Tabs));
        if (names.size() >= 16) {
            msg = "ERROR: more than 16 pair-list files";
            return false;
        }
        names.push_back(name);
    }
    if (!count_after_colon(line, npts)) return false;
    npts = std::max(npts, 0);
    // A point a line.
    if (msg = Count_Beyond_Lines("points", npts, in, 1); !msg.empty()) return false;
    msg = "ERROR: reading the pair list";
    allocate_points(p, npts, true);
    in.next(line);
    in.next(line);
    int read = 0;
    for (int i = 1; i <= npts; ++i) {
        if (!in.next(line)) break;
        std::vector<float> v;
        if (!read_free_line(line, v, 4)) break;
        p.x(i) = v[0];
        p.y(i) = 1000.0f * v[1];
        p.sigma(i) = 1000.0f * v[2];
        p.ycalc(i) = 1000.0f * v[3];
        read = i;
    }
    p.npts = read;
    Resize_Profile_Arrays(p);
    // Each pair-list file: title, groups, a skipped line, the pairs of each group.
    struct Pair {
        float distance;
        int multiplicity, file, group;
        std::string word;
    };
    std::vector<Pair> pairs;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k].empty()) continue;
        std::filesystem::path path(names[k]);
        if (path.is_relative() && !directory.empty()) path = std::filesystem::path(directory) / path;
        std::ifstream f(path);
        if (!f) {
            msg = "ERROR: pair-list file not found: " + path.string();
            located = true;
            return false;
        }
        std::stringstream text;
        text << f.rdbuf();
        Line_Source pl(text.str());
        const auto unreadable = [&] {
            const std::string fault = pl.fault_text(path.string());
            msg = !fault.empty() ? fault
                                 : "ERROR: reading pair-list file " + names[k] +
                                       Reader_Place(path.string(), pl.number(), pl.ended());
            located = true;
            return false;
        };
        int groups = 0;
        if (!pl.next(line) || !pl.next(line) || !count_after_colon(line, groups) ||
            !pl.next(line))
            return unreadable();
        std::vector<int> per_group;
        for (int g = 0; g < groups; ++g) {
            int m = 0;
            // The count stands in the first 8 columns, the kind of pair after it; a count
            // written wider is the line's first word.
            if (!pl.next(line)) return unreadable();
            const std::vector<std::string_view> w = words_of(line);
            if ((w.empty() || !parse_int(w[0], m)) && !parse_int(field_of(line, 0, 8), m))
                return unreadable();
            // A pair a line.
            if (m > pl.lines()) return unreadable();
            per_group.push_back(std::max(m, 0));
        }
        for (int g = 0; g < groups; ++g) {
            std::string_view title;
            if (!pl.next(line) || !pl.next(title) || !pl.next(line)) return unreadable();
            const std::string_view t = quarnel::Trimmed_Both(title, quarnel::Blanks_And_Tabs);
            const std::string word(t.substr(0, t.find(' ')));
            for (int r = 0; r < per_group[static_cast<std::size_t>(g)]; ++r) {
                Pair pr{0.0f, 0, static_cast<int>(k) + 1, g + 1, word};
                std::vector<float> v;
                if (pl.next(line) && read_free_line(line, v, 4)) {
                    pr.distance = v[1];
                    pr.multiplicity = static_cast<int>(v[3]);
                }
                pairs.push_back(pr);
            }
        }
    }
    const int nrefl = static_cast<int>(pairs.size());
    e.nrefl = nrefl;
    if (nrefl > 0) {
        allocate_reflections(e, nrefl);
        for (int r = 1; r <= nrefl; ++r) {
            const Pair& pr = pairs[static_cast<std::size_t>(r - 1)];
            (*e.refl_pos)(r) = pr.distance;
            (*e.refl_phase)(r) = pr.file;
            (*e.refl_code)(r) = pr.group;
            (*e.refl_ivk)(r) = 0;
            std::string label = rt::Format_Text("(a,f8.4,a,a,a,i4)", " d=", pr.distance, " ",
                                                pr.word, " mult=", pr.multiplicity);
            label.resize(60, ' ');
            (*e.refl_label)[static_cast<std::size_t>(r - 1)] = label;
        }
    }
    e.nphases = nrefl > 0 ? static_cast<int>(names.size()) : 1;
    if (p.npts <= 0) {
        msg = "ERROR: reading the pair list: no point could be read";
        return false;
    }
    p.xmin = *std::min_element(p.x.begin(), p.x.end());
    p.xmax = *std::max_element(p.x.begin(), p.x.end());
    p.ymax = std::max(*std::max_element(p.y.begin(), p.y.end()),
                      *std::max_element(p.ycalc.begin(), p.ycalc.end()));
    p.ymin = std::min(*std::min_element(p.y.begin(), p.y.end()),
                      *std::min_element(p.ycalc.begin(), p.ycalc.end()));
    p.scat_var = "Distance";
    e.kind = "PRF";
    return true;
}

// ------------------------------------------------------------------------------------------
// Column layouts

int column_gaps(std::string_view line) {
    line = quarnel::Trimmed_Both(line, quarnel::Blanks_And_Tabs);
    // A negative value that fills its field is a column of its own, parted by its sign.
    const std::size_t words = quarnel::Number_Words(line, " ").size();
    return words == 0 ? 0 : static_cast<int>(words) - 1;
}

bool read_columns(Line_Source& in, std::string_view line2, Diffraction_Pattern& p,
                  Profile_Extras& e, std::string& msg, int& remembered) {
    const int gaps = column_gaps(line2);
    if (gaps != 7 && gaps != 8) {
        msg = "Error in number of columns";
        return false;
    }
    int nph = 0, npts = 0, job = 0;
    float c[5];
    // The header's words are its values (the count of gaps says how many), whatever the width
    // a writer gave each.
    const std::vector<std::string_view> header = words_of(line2);
    bool ok = header.size() >= 8 && parse_int(header[0], nph) && parse_int(header[1], npts);
    for (int i = 0; ok && i < 5; ++i)
        ok = parse_real(header[2 + static_cast<std::size_t>(i)], 5, c[i]);
    if (ok && gaps == 8) ok = parse_int(header[7], job);
    if (!ok) {
        msg = gaps == 7 ? "Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ..."
                        : "Error reading (col=8): nphases,npts,lambda1,lambda2, glb1, ...";
        return false;
    }
    const bool tof = gaps == 7 ? c[3] > 10.0f : job == 1;
    const Header h{c[2], c[3], c[4], tof};
    if (tof) {
        p.scat_var = "TOF";
        Abscissa_Const(p, 1) = c[3];
        Abscissa_Const(p, 2) = c[4];
    } else {
        p.scat_var = "2theta";
        Abscissa_Const(p, 1) = c[0];
        Abscissa_Const(p, 2) = c[1];
    }
    e.nphases = nph;
    if (npts <= 0) {
        msg = "ERROR Format Special: npts <= 0";
        return false;
    }
    // A point a line.
    if (msg = Count_Beyond_Lines("npts", npts, in, 1); !msg.empty()) return false;
    allocate_points(p, npts, false);
    if (nph > Max_Prf_Phases || nph < 0) {
        msg = "Error reading: ic, nvk (nphases = " + std::to_string(nph) +
              ", at most 16 phases can be read)";
        return false;
    }
    int ic[Max_Prf_Phases + 1] = {}, nvk[Max_Prf_Phases + 1] = {};
    int nexcl = 0;
    {
        int v[17] = {};
        const int m1 = std::min(nph, 8);
        const int first_count = nph > 8 ? 16 : 2 * m1 + 1;
        if (!read_free(in, v, first_count)) {
            msg = "Error reading: ic, nvk";
            return false;
        }
        for (int k = 0; k < m1; ++k) {
            ic[k + 1] = v[k];
            nvk[k + 1] = v[m1 + k];
        }
        if (nph <= 8) nexcl = v[2 * m1];
        if (nph > 8) {
            const int m = nph - 8;
            if (!read_free(in, v, 2 * m + 1)) {
                msg = "Error reading: ic, nvk";
                return false;
            }
            for (int k = 0; k < m; ++k) {
                ic[9 + k] = v[k];
                nvk[9 + k] = v[m + k];
            }
            nexcl = v[2 * m];
        }
    }
    long long nrefl_all = 0, nvk_sum = 0;
    for (int k = 1; k <= nph; ++k) {
        if (ic[k] < 0 || nvk[k] < 0) {
            msg = "Error reading: ic, nvk";
            return false;
        }
        nrefl_all += ic[k];
        nvk_sum += nvk[k];
    }
    // A reflection a line at most (the joined form puts one on a point's line); a propagation
    // vector a line.
    if (msg = Count_Beyond_Lines("nrefl", nrefl_all, in, 1); !msg.empty()) return false;
    if (msg = Count_Beyond_Lines("nvk", nvk_sum, in, 1); !msg.empty()) return false;
    const int nrefl = static_cast<int>(nrefl_all);
    if (nexcl < 0 || nexcl > Max_Excluded_Regions) {
        msg = "Error reading excluded regions";
        return false;
    }
    e.nrefl = nrefl;
    set_vectors(e, nvk, nph);
    if (nrefl > 0) allocate_reflections(e, nrefl);
    if (nvk_sum != 0 && nph > 0)
        for (int ph = 1; ph <= nph; ++ph)
            for (int k = 1; k <= nvk[ph]; ++k) {
                float v[3];
                if (!read_fixed(in, v, 3, repeat(3, Field{0, 10, 5}))) {
                    msg = "Error reading propagation vectors";
                    return false;
                }
                for (int a = 1; a <= 3; ++a) (*e.vk)(a, k, ph) = v[a - 1];
            }
    e.nexcl = nexcl;
    for (int j = 1; j <= nexcl; ++j) {
        float r[2];
        if (!read_fixed(in, r, 2, repeat(2, Field{0, 14, 5}))) {
            msg = "Error reading excluded regions";
            return false;
        }
        e.excl_min[j] = r[0] - Zero_Shift(r[0], h.glb1, h.glb8, h.glb9, tof);
        e.excl_max[j] = r[1] - Zero_Shift(r[1], h.glb1, h.glb8, h.glb9, tof);
    }
    std::string_view headings;
    if (!in.next(headings)) {
        msg = "Error reading headings of columns";
        return false;
    }
    headings = headings.substr(0, 200);
    while (!headings.empty() && headings.back() == ' ') headings.remove_suffix(1);
    const bool joined = headings.size() == 52;
    if (headings.size() != 46 && !joined) {
        msg = "Error! Prf is not => Prf=+3 or Prf=-3!";
        msg += CR;
        msg += "Line read: " + std::string(headings);
        msg.resize(std::min<std::size_t>(msg.size(), 200));
        return false;
    }
    struct Refl {
        float pos = 0;
        int tick = 0, h = 0, k = 0, l = 0, ivk = 0, wavelength = 0;
    };
    std::vector<Refl> refl(static_cast<std::size_t>(nrefl));
    std::string_view line;
    // A point's abscissa, observed, calculated, difference (not kept) and background, and a
    // reflection's position, tick, indices, vector and wavelength numbers, at the columns the
    // layout gives them (a reflection's position begins at `at`).
    const std::vector<Column> point_columns = {{0, 12}, {13, 8}, {22, 8}, {31, 8}, {40, 8}};
    const auto reflection_columns = [&](std::size_t at) {
        const std::size_t t = at + 12 + (joined ? 1 : 37);
        return std::vector<Column>{{at, 12},    {t, 8},      {t + 10, 3}, {t + 13, 3},
                                   {t + 16, 3}, {t + 21, 3}, {t + 24, 3}};
    };
    std::vector<std::string_view> t;
    auto point = [&](int i) {
        float v[5];
        bool good = parse_real(t[0], 4, v[0]);
        for (std::size_t f = 1; good && f < 5; ++f) good = parse_real(t[f], 0, v[f]);
        if (!good) return false;
        p.x(i) = v[0] - Zero_Shift(v[0], h.glb1, h.glb8, h.glb9, tof);
        p.y(i) = v[1];
        p.ycalc(i) = v[2];
        p.bgr(i) = v[4];
        return true;
    };
    // The reflection of the texts from `first` on.
    auto reflection = [&](std::size_t first, int j) {
        Refl& r = refl[static_cast<std::size_t>(j - 1)];
        bool good = parse_real(t[first], 4, r.pos) && parse_int(t[first + 1], r.tick) &&
                    parse_int(t[first + 2], r.h) && parse_int(t[first + 3], r.k) &&
                    parse_int(t[first + 4], r.l) && parse_int(t[first + 5], r.ivk) &&
                    parse_int(t[first + 6], r.wavelength);
        // The packed code holds indices of -128 to 127 and wavelength numbers of 0 to 7.
        const auto index = [](int x) { return x >= -128 && x <= 127; };
        good = good && index(r.h) && index(r.k) && index(r.l) && r.wavelength >= 0 &&
               r.wavelength <= 7;
        if (good) r.pos -= Zero_Shift(r.pos, h.glb1, h.glb8, h.glb9, tof);
        return good;
    };
    const std::vector<Column> separate_reflection = reflection_columns(0);
    std::vector<Column> joined_line = point_columns;
    for (const Column& c : reflection_columns(49)) joined_line.push_back(c);
    if (!joined) {
        for (int i = 1; i <= npts; ++i)
            if (!in.next(line) || !record_texts(line, point_columns, t) || !point(i)) {
                msg = "Error reading profile for Prf=+3";
                return false;
            }
        for (int j = 1; j <= nrefl; ++j)
            if (!in.next(line) || !record_texts(line, separate_reflection, t, true) ||
                !reflection(0, j)) {
                msg = "Error reading reflections for Prf=+3";
                return false;
            }
    } else {
        for (int i = 1; i <= npts; ++i) {
            const bool both = i <= nrefl;
            if (!in.next(line) ||
                !(both ? record_texts(line, joined_line, t, true)
                       : record_texts(line, point_columns, t)) ||
                !point(i) || (both && !reflection(point_columns.size(), i))) {
                msg = "Error reading profile for Prf=-3";
                return false;
            }
        }
        if (nrefl > npts) {
            msg = "Error reading profile for Prf=-3";
            return false;
        }
    }
    // Phase p's tick row lies (p - 1) steps of H below 0, as the engine writes it.
    float ytop = 0.0f;
    for (int i = 1; i <= npts; ++i) ytop = std::max({ytop, p.y(i), p.ycalc(i)});
    const int step = static_cast<int>(ytop * 0.0625f);
    for (int j = 1; j <= nrefl; ++j) {
        const Refl& r = refl[static_cast<std::size_t>(j - 1)];
        int phase = 0;
        for (int ph = 1; ph <= nph && phase == 0; ++ph)
            if (r.tick == -(ph - 1) * step) phase = ph;
        if (phase == 0 && step > 0)  // the writer's step, from values before rounding
            phase = std::clamp(1 + static_cast<int>(std::lround(-static_cast<double>(r.tick) / step)), 1,
                               std::max(nph, 1));
        if (phase != 0) remembered = phase;
        phase = phase != 0 ? phase : std::max(remembered, 1);
        (*e.refl_phase)(j) = phase;
        (*e.refl_pos)(j) = r.pos;
        (*e.refl_ivk)(j) = r.ivk;
        (*e.refl_code)(j) = Pack_Reflection_Code(r.h, r.k, r.l, r.wavelength, phase);
        const Reflection_Code_Fields f{r.h, r.k, r.l, r.wavelength, phase};
        (*e.refl_label)[static_cast<std::size_t>(j - 1)] =
            Reflection_Label(f, vector_of(e, r.ivk, phase), 2);
    }
    float ymax_obs = 0.0f, ymax_calc = 0.0f;
    float ymin = std::numeric_limits<float>::max();
    for (int i = 1; i <= npts; ++i) {
        if (!excluded(e, p.x(i))) {
            ymax_obs = std::max(ymax_obs, p.y(i));
            ymax_calc = std::max(ymax_calc, p.ycalc(i));
        }
        ymin = std::min({ymin, p.y(i), p.ycalc(i)});
    }
    p.xmin = p.x(1);
    p.xmax = p.x(npts);
    p.ymax = std::max(ymax_obs, ymax_calc);
    p.ymin = ymin;
    return true;
}

}  // namespace

bool Read_PRF_File(const std::string& file_name, Diffraction_Pattern& pattern,
                   Profile_Extras& extras, std::string& message) {
    static int remembered_phase = 0;
    pattern = Diffraction_Pattern{};
    extras = Profile_Extras{};
    Clear_Profile(pattern);
    Clear_Profile_Extra(extras);
    std::error_code ec;
    // Every message names the file, and the line where the reading stopped.
    const std::string file_place = Reader_Place(file_name, 0, false);
    if (!std::filesystem::exists(file_name, ec)) {
        message = "ERROR 00: File not found" + file_place;
        return false;
    }
    std::ifstream file(file_name, std::ios::binary);
    if (!file) {
        message = "Error open file" + file_place;
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        message = "Error open file" + file_place;
        return false;
    }
    file.close();
    const std::size_t sep = file_name.rfind('/');
    std::string directory;
    if (sep != std::string::npos && sep >= 1) {
        extras.filepath = file_name.substr(0, sep);
        extras.filename = file_name.substr(sep + 1);
        directory = extras.filepath;
    } else {
        extras.filename = file_name;
    }
    extras.kind = "PRF";
    // A file saved with a byte-order mark reads as without it, as the engine's files are read.
    std::string body = text.str();
    quarnel::runtime::Drop_Byte_Order_Mark(body);
    Line_Source in(body);
    const auto place = [&] { return Reader_Place(file_name, in.number(), in.ended()); };
    std::string_view line;
    // A line that holds a NUL or a carriage return within it is said as what it holds.
    const auto failed = [&](const std::string& what) {
        const std::string fault = in.fault_text(file_name);
        message = fault.empty() ? what : fault;
        return false;
    };
    if (!in.next(line)) return failed("ERROR: Reading line 1" + place());
    if (line.substr(0, 4) == "IGOR") {
        message = "ERROR: file type IGOR" + place();
        return false;
    }
    std::string_view title = line;
    while (!title.empty() && title.front() == ' ') title.remove_prefix(1);
    if (title.substr(0, 6) == "Title:") title.remove_prefix(6);
    pattern.title = std::string(quarnel::Trimmed(title.substr(0, 180)));
    std::string_view line2;
    if (!in.next(line2)) return failed("ERROR: Reading line 2" + place());
    const std::string_view lead = line2.substr(0, 4);
    std::string msg;
    bool located = false;
    bool ok;
    if (lead == "3111") {
        ok = read_block(in, pattern, extras, msg);
    } else if (lead == " Sin") {
        ok = read_list(in, pattern, extras, remembered_phase);
        if (!ok) msg = "ERROR: reading the integrated intensities";
    } else if (lead == "# R ") {
        ok = read_pairs(in, pattern, extras, msg, located, directory);
    } else {
        ok = read_columns(in, line2, pattern, extras, msg, remembered_phase);
    }
    if (!ok) return failed(msg.substr(0, 200) + (located ? std::string() : place()));
    return true;
}

}  // namespace tervisk
