// Files of several patterns (multi-bank time-of-flight files) and the average of several
// patterns on a common grid.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/math_splines.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/pattern_formats.h"
#include "patterns/pattern_numbers.h"
#include "patterns/pattern_reading.h"
#include "patterns/patterns_detail.h"

namespace quarnel {

namespace pd = patterns_detail;

namespace {

// One rule for bank headers in both passes: "BANK" after any leading blanks.
bool Is_Bank_Line(const std::string& line) {
    return std::string(Trimmed_Left(line)).starts_with("BANK");
}

}  // namespace

// Reads the banks of one file in two passes: the first counts the lines under each BANK header,
// the second fills arrays allocated from those counts. On entry n is the number of patterns the
// caller offers, on return the number of banks found; a refusal for lack of room leaves n as it
// was. A file without a BANK line gives n = 0 and no error.
void Read_Multibank_Patterns(int unit, std::span<Diffraction_Pattern> patterns, int& n) {
    Clear_DiffPattern_Error();
    float fac = 1000.0f;
    std::vector<int> lines;
    std::string line;
    // The lines are counted, so that a refusal names its line.
    Diffraction_Pattern none;
    // The reading needs a pattern to work on even when the span is empty; the local stand-by lets
    // the count run, so that the refusal below can still say how many banks the file has.
    Pattern_Reading r = pd::Module_Reading(unit, patterns.empty() ? none : patterns[0]);
    while (pd::Read_Line(r, line) == runtime::IO_OK) {
        // Lines before the first header belong to no bank and are not counted. Comments, blanks
        // and zero lines inside a bank are counted, so the number is an upper bound on its points,
        // not their exact count.
        if (Is_Bank_Line(line))
            lines.push_back(0);
        else if (!lines.empty())
            ++lines.back();
    }
    pd::Rewind(r);
    for (Diffraction_Pattern& p : patterns) {
        p.constant_step = false;
        pd::Zero_Header_Numbers(p);
    }
    const int banks = static_cast<int>(lines.size());
    const int room = std::min(n, static_cast<int>(patterns.size()));
    if (room < 1 || room < banks)
        return DiffPattern_Error_State.Set(
            " Error in Intensity file, wrong number of patterns ! (" + std::to_string(banks) +
            " banks in " + std::string(pattern_numbers::File_Name(runtime::Unit_File_Name(unit))) +
            ")");
    n = banks;
    // Arrays for the whole set of banks are allocated before a point is read, so an empty bank or
    // a failed allocation stops the reading before any data are stored.
    for (int i = 0; i < banks; ++i) {
        if (lines[static_cast<std::size_t>(i)] < 1)
            return DiffPattern_Error_State.Set(" Error in Intensity file: bank " +
                                               std::to_string(i + 1) + " holds no points");
        Allocate_Pattern_Arrays(patterns[static_cast<std::size_t>(i)],
                                lines[static_cast<std::size_t>(i)]);
        if (DiffPattern_Error) return;
    }
    if (banks == 0) return;
    std::string title;
    bool first = true, ralf = false;
    while (pd::Read_Line(r, line) == runtime::IO_OK) {
        // The title is the first line of the file, cut to 120 characters. If the file opens
        // directly with a BANK line, that line becomes the title.
        if (first) title = line.substr(0, std::min<std::size_t>(line.size(), 120));
        first = false;
        if (Is_Bank_Line(line)) {
            // The RALF flag comes from the first BANK line and then holds for every bank; later
            // BANK lines are not searched for it.
            ralf = line.find("RALF") != std::string::npos;
            break;
        }
        // A later fac_y replaces an earlier one. The offset of 5 steps over the keyword itself,
        // and without a keyword the factor stays 1000.
        const std::size_t f = line.find("fac_y");
        if (f != std::string::npos) {
            // A value that holds no number leaves the factor as it is.
            bool read = false;
            float v = fac;
            if (!pd::Text_Value(r, std::string_view(line).substr(f + 5), v, read)) return;
            if (read) fac = v;
        }
    }
    bool at_next_bank = true;  // the header of bank 1 has just been read
    for (int b = 0; b < banks; ++b) {
        Diffraction_Pattern& p = patterns[static_cast<std::size_t>(b)];
        Set_Text(p.title, title, Pattern_Title_Length);
        const int capacity = lines[static_cast<std::size_t>(b)];
        int m = 0;
        double s = 0.0;
        bool ended = false;  // a zero line ended the points of this bank
        at_next_bank = false;
        while (pd::Read_Line(r, line) == runtime::IO_OK) {
            // The header test stands before the test of ended, so that the lines after a zero line
            // are skipped but the start of the next bank is still seen.
            if (Is_Bank_Line(line)) {
                at_next_bank = true;
                break;
            }
            if (ended) continue;  // the rest of a bank after its zero line is passed over
            if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
            // A blank line closes a RALF bank; in other files it falls through to the test below
            // and is reported as a reading error.
            if (ralf && Trimmed(line).empty()) {
                ended = true;
                continue;
            }
            float x = 0.0f, y = 0.0f, sg = 0.0f;
            if (!pd::Check_Record(r, line, 3, pattern_numbers::Record_Words::Numbers)) return;
            if (Trimmed(line).empty() || runtime::Read_List(line, x, y, sg) != runtime::IO_OK)
                return DiffPattern_Error_State.Set(" Error reading an ISIS profile DATA file (" +
                                                   pd::Line_Place(r, r.line) + ")");
            if (std::fabs(x) < 0.1f && y < 0.1f && sg < 0.1f) {
                ended = true;
                continue;
            }
            if (m == capacity) break;
            ++m;
            p.x(m) = x;
            p.y(m) = fac * y;
            // The array sigma holds variances, not standard deviations. With fac = 1000, a line
            // with y = 0.25 and sg = 0.01 is stored as y = 250 and sigma = 100.
            const float v = (fac * sg) * (fac * sg);
            // The sum takes the variance as read, before the next line replaces a tiny one by fac;
            // otherwise the test of s after the loop could not tell that the file gave no
            // deviations.
            s += v;
            p.sigma(m) = v < 0.1f ? fac : v;
        }
        // RALF intensities are divided by the width up to the next position, and variances by its
        // square. For positions 1000 and 1010, y = 500 becomes 50 and a variance of 200 becomes 2.
        // The loop must run upwards from the first point, though x itself is left unchanged.
        if (ralf) {
            for (int k = 1; k < m; ++k) {
                const float dx = p.x(k + 1) - p.x(k);
                if (dx <= 0.0f)
                    return DiffPattern_Error_State.Set(
                        " Error reading an ISIS profile DATA file: "
                        "positions of a RALF bank must increase");
                p.y(k) /= dx;
                p.sigma(k) /= dx * dx;
            }
            // The last point has no following position and so no width; it is dropped. A RALF bank
            // of one point therefore ends up empty and is refused below.
            m = std::max(m - 1, 0);
        }
        p.npts = m;
        if (m < 1)
            return DiffPattern_Error_State.Set(" Error in Intensity file: bank " +
                                               std::to_string(b + 1) + " holds no points");
        p.xmin = p.x(1);
        p.xmax = p.x(m);
        // The mean spacing of the points kept; a single point has none.
        p.step = m > 1 ? (p.x(m) - p.x(1)) / static_cast<float>(m - 1) : 0.0f;
        // When the variances read add up to practically nothing, each is replaced by the size of
        // its intensity, as for counting statistics. This comes after the RALF division, so it
        // uses the final intensities.
        if (s < 0.1)
            for (int j = 1; j <= m; ++j) p.sigma(j) = std::fabs(p.y(j));
        pd::Set_Extremes(p);
        // The point loop ended without meeting another header, so there is nothing to read for the
        // banks that would follow.
        if (!at_next_bank && b + 1 < banks) break;
    }
}

// Opens the file, gives every pattern its name and path, and hands the unit to the reader
// registered for the mode. Without a mode the file is opened and closed again and no points are
// read.
void Read_Multiple_Patterns(std::string_view file_name, std::span<Diffraction_Pattern> patterns,
                            int& n, std::optional<std::string_view> mode) {
    Clear_DiffPattern_Error();
    const std::string name(Trimmed(file_name));
    if (!runtime::File_Exists(name))
        return DiffPattern_Error_State.Set(" The file " + name + " doesn't exist");
    const int unit = pd::Open_For_Reading(name, " Error opening the file ");
    // A unit of zero means that the file was not opened, so there is nothing to close on this way
    // out.
    if (!unit) return;
    const std::size_t slash = name.find_last_of("/\\");
    for (Diffraction_Pattern& p : patterns) {
        // The path keeps its closing separator: "data/run.dat" gives the name "run.dat" and the
        // path "data/". A name without a separator gets the path "./".
        Set_Text(p.file_name, slash == std::string::npos ? name : name.substr(slash + 1),
                 Pattern_File_Length);
        p.file_path = slash == std::string::npos ? std::string("./") : name.substr(0, slash + 1);
    }
    if (mode) {
        const std::string m(Trimmed(Upper_Case(*mode)));
        const Pattern_Format* format = Format_By_Mode(m);
        if (format && format->Read_Patterns) {
            format->Read_Patterns(unit, patterns, n);
            // The labels receive the mode as the caller wrote it, not the trimmed upper-case form
            // used for the search, and go to the whole span, not just the first n patterns.
            for (Diffraction_Pattern& p : patterns) pd::Write_Labels(p, *format, *mode);
        } else if (m != "XYSIGMA" && m != "GSAS") {
            DiffPattern_Error_State.Set("Invalid Mode");
        }
    }
    // The file is closed on every way out; a failure to close is said only when nothing else
    // failed before.
    if (runtime::Close_Unit(unit) != runtime::IO_OK && !DiffPattern_Error)
        DiffPattern_Error_State.Set(" Problems closing data file");
}

// Puts the selected patterns on one even grid that spans their joint range at the finest step,
// interpolates each by a cubic spline, scales it to a common height and takes the mean. The result
// is cleared before the inputs are read, so it must not be one of the patterns.
void Average_Patterns_On_Grid(std::span<const Diffraction_Pattern> patterns, int n,
                              std::span<const bool> active, Diffraction_Pattern& result,
                              std::optional<float> norm) {
    result = Diffraction_Pattern{};
    Clear_DiffPattern_Error();
    // The shortest of the three lengths rules, so n may exceed either span. With nothing to
    // average or nothing selected, the result stays empty and no error is set.
    const int count =
        std::min({n, static_cast<int>(patterns.size()), static_cast<int>(active.size())});
    if (count <= 0) return;
    // The selected patterns are averaged; the others take no part.
    std::vector<int> used;
    for (int m = 0; m < count; ++m)
        if (active[static_cast<std::size_t>(m)]) used.push_back(m);
    if (used.empty()) return;
    // The limits start at the ends of the float range, so that the first selected pattern replaces
    // them.
    float xmin = 3.4028235e38f, xmax = -3.4028235e38f, step = 3.4028235e38f;
    int nmax = 0;
    for (int m : used) {
        const Diffraction_Pattern& p = patterns[static_cast<std::size_t>(m)];
        xmin = std::min(xmin, p.xmin);
        xmax = std::max(xmax, p.xmax);
        nmax = std::max(nmax, p.npts);
        step = std::min(step, p.step);
    }
    if (nmax < 1)
        return DiffPattern_Error_State.Set("Number of Points in the new Pattern was zero! ");
    // The step is a divisor in the number of points below. One selected pattern with a step of
    // zero, such as a single-point bank from Read_Multibank_Patterns, is enough to end here.
    if (std::fabs(step) <= 1.0e-5f)
        return DiffPattern_Error_State.Set("Step size in the new Pattern was close to zero! ");
    // Spline coefficients, indexed by the place in used and not by the pattern number. They are
    // prepared once here and serve every grid point; a spline needs two points, so shorter
    // patterns get none.
    std::vector<Array<float, 1>> second(used.size());
    for (std::size_t k = 0; k < used.size(); ++k) {
        const Diffraction_Pattern& p = patterns[static_cast<std::size_t>(used[k])];
        second[k].resize(std::max(p.npts, 1));
        if (p.npts >= 2) Setup_Cubic_Spline_Chord(p.x, p.y, p.npts, second[k]);
    }
    // Both ends are counted: a range of 1000 to 1100 at step 25 gives 4 + 1 = 5 points. Since the
    // quotient is rounded, the last grid point may lie slightly off xmax.
    const int points = pd::Nint((xmax - xmin) / step) + 1;
    Allocate_Pattern_Arrays(result, points);
    if (DiffPattern_Error) return;
    float P = 0.0f;
    // P is the height to which the patterns are scaled: the caller's norm, or else the largest
    // ymax among the selected ones, with 0 as its lower limit.
    if (norm) {
        P = *norm;
    } else {
        for (int m : used) P = std::max(P, patterns[static_cast<std::size_t>(m)].ymax);
    }
    for (int i = 1; i <= points; ++i) {
        // The position is computed from the index instead of adding the step repeatedly, so
        // rounding errors do not pile up along the grid.
        const float x = xmin + static_cast<float>(i - 1) * step;
        result.x(i) = x;
        int c = 0;
        float y = 0.0f, v = 0.0f;
        for (std::size_t k = 0; k < used.size(); ++k) {
            const Diffraction_Pattern& p = patterns[static_cast<std::size_t>(used[k])];
            if (p.npts < 1) continue;
            const int j = Find_Bracket_Index(p.x, p.npts, x);
            // A pattern of one point contributes that intensity at every grid position; with two
            // or more the spline overwrites the value.
            float value = p.y(1);
            if (p.npts >= 2) Eval_Cubic_Spline(p.x, p.y, second[k], p.npts, x, value);
            // A pattern without a height keeps its own scale.
            const float scale = p.ymax != 0.0f ? P / p.ymax : 1.0f;
            // With P = 200, a pattern whose ymax is 50 has scale 4, so an interpolated 10 counts
            // as 40.
            y += scale * value;
            v += p.sigma(j);
            ++c;
        }
        if (c >= 1) {
            result.y(i) = y / static_cast<float>(c);
            result.sigma(i) = std::fabs(v) / static_cast<float>(c * c);
            result.nd(i) = c;
        } else {
            result.y(i) = 0.0f;
            result.sigma(i) = 1.0f;
            result.nd(i) = 0;
        }
    }
    // The monitor records the height used for scaling, not a sum or mean of the input monitors.
    result.monitor = P;
    result.xmin = xmin;
    result.xmax = xmax;
    result.step = step;
    pd::Set_Extremes(result);
}

// ---------------------------------------------------------------------------------------------
// One bank of a multi-bank file a reading, for a refinement that reads the banks as patterns of
// its own: the heading once, then each bank from its BANK line.

namespace {

namespace pn = pattern_numbers;

// The value after a keyword, which must be a number.
template <class T>
bool Keyword_Value(Pattern_Reading& r, std::string_view text, T& value) {
    // Text_Value can succeed without finding a number; here that becomes a failure at the current
    // line, whereas the plain calls for T= and TSAMP accept it.
    bool read = false;
    if (!pd::Text_Value(r, text, value, read, true)) return false;
    return read || pd::Fail_At(r, Pattern_Fault::Unreadable_Keyword_Value);
}

// Title, keywords and the first BANK line of the file.
bool Multibank_Heading(Pattern_Reading& r, std::string& line) {
    Pattern_File_State& f = r.file;
    Diffraction_Pattern& p = *r.pattern;
    // The factor and instrument are reset because the file state outlives this call and serves the
    // later banks too.
    f.fac_y = 1000.0f;
    f.instrument.clear();
    // A negative start value marks that no temperature was found, so the listing below is left
    // out.
    float t = -1.0f;
    if (pd::Read_Line(r, line) != runtime::IO_OK)
        return pd::Fail_At(r, Pattern_Fault::No_First_Bank_Line);
    Set_Text(f.title, line, 132);
    // The temperature is read whole from the line, wherever it stands in it.
    const std::size_t i = line.find("T=");
    const std::size_t j = line.find('K');
    if (i != std::string::npos && j != std::string::npos) {
        // In "T= 300.0 K" the text between the marks is " 300.0 ". When K does not stand beyond
        // the two characters of "T=", the text is empty, since the unsigned length would otherwise
        // wrap round.
        const std::string_view text =
            j > i + 2 ? std::string_view(line).substr(i + 2, j - i - 2) : std::string_view{};
        float value = 0.0f;
        bool read = false;
        if (!pd::Text_Value(r, text, value, read)) return false;
        if (read) {
            t = value;
            p.tsample = t;
        }
    }
    pd::List(r, " -> Format ISIS multi-bank ");
    pd::List(r, " -> Title: " + f.title);
    if (t > 0.0f) pd::List_Formatted(r, "(a,f8.2)", " -> Temperature read in Kelvin:", t);
    for (;;) {
        if (pd::Read_Line(r, line) != runtime::IO_OK)
            return pd::Fail_At(r, Pattern_Fault::No_First_Bank_Line);
        // A heading line is read whole (its listing keeps 132 characters): a keyword's value
        // across that column would read cut, and one past it not at all.
        if (pn::Begins(line, "BANK")) break;
        // The keyword tests follow one another without skipping to the next line, so one line may
        // carry a factor, an instrument and a temperature together.
        if (line.find("fac_y") != std::string::npos &&
            !Keyword_Value(r, pn::Text_After(line, "fac_y"), f.fac_y))
            return false;
        if (line.find("Instrument:") != std::string::npos)
            Set_Text(f.instrument, Trimmed_Left(pn::Text_After(line, "Instrument:")), 132);
        // The run number is looked for behind the instrument's name, so the instrument must
        // already be known: after "Instrument: ABC", the line "Run number : ABC 1234" gives 1234.
        if (line.find("Run number :") != std::string::npos && !f.instrument.empty()) {
            std::int32_t numor = 0;
            if (!Keyword_Value(r, pn::Text_After(line, f.instrument), numor)) return false;
            r.numor = numor;
        }
        if (line.find("TEMP2") != std::string::npos) {
            float value = 0.0f;
            if (!Keyword_Value(r, pn::Text_After(line, "TEMP2"), value)) return false;
            // TEMP2 must be followed by a number and wins over TSAMP on the same line; a TSAMP
            // without one sets the temperature to 0. Both replace what the title line gave.
            p.tsample = value;
        } else if (line.find("TSAMP") != std::string::npos) {
            float value = 0.0f;
            bool read = false;
            if (!pd::Text_Value(r, pn::Text_After(line, "TSAMP"), value, read)) return false;
            p.tsample = read ? value : 0.0f;
        }
        pd::List(r, " -> COMMENT: " + std::string(Trimmed(pn::Cut(line, 132))));
    }
    // The loop has left the first BANK line in line. Its RALF flag is kept in the file state,
    // because calls for later banks skip the heading.
    f.ralf_binning = line.find("RALF") != std::string::npos;
    return true;
}

// X, Y and sigma of a data line: 0 when the line does not hold three readable values, 1 when
// it does, -1 on failure.
int Multibank_Point(Pattern_Reading& r, std::string_view line, float& x, float& y, float& s) {
    // Numbers, one of them damaged, are a point written wrong.
    if (!pd::Check_Record(r, line, 3, pn::Record_Words::Data)) return -1;
    float v[3];
    std::string_view rest = line, item;
    int k = 0;
    while (k < 3 && pn::Next_Item(rest, item) && pn::Item_Real(item, v[k])) ++k;
    // Three plain numbers settle the line, and whatever follows them is ignored. Otherwise the
    // line goes through FindFMT and a list read.
    if (k == 3) {
        x = v[0];
        y = v[1];
        s = v[2];
        return 1;
    }
    std::string text(line), format;
    pd::FindFMT_On_Line(r, text, "fff", format);
    // Code -1 means that the line is no data, and the caller passes over it; any other nonzero
    // code ends the reading.
    if (FindFMT_Error_Code == -1) return 0;
    if (FindFMT_Error_Code != 0) return pd::Fail_Format(r), -1;
    if (runtime::Read_List(line, x, y, s) != runtime::IO_OK) return 0;
    return pd::Require_Finite(r, {x, y, s}) ? 1 : -1;
}

}  // namespace

// Reads one bank into the columns of the reading. The heading is read on the first call; a
// continued call takes fac_y and the RALF flag from the file state and starts directly with the
// lines of its bank.
bool Read_Multibank_Pattern(Pattern_Reading& r) {
    Diffraction_Pattern& p = *r.pattern;
    Pattern_Columns& c = r.columns;
    const Pattern_File_State& f = r.file;
    std::string line;
    if (!r.continued && !Multibank_Heading(r, line)) return false;
    p.constant_step = false;
    r.var_ratio = 1.0f;
    if (f.ralf_binning) {
        pd::List(r, " => Input Data for RALF binning type are internally modified");
        pd::List(r, "    Intensities and Standard deviations are trasformed as:");
        pd::List(r, "          Ycorr(i)=fac_y*Yread(i)/(TOF(i+1)-TOF(i))");
        pd::List(r,
                 "          Scorr(i)=fac_y*Sread(i)/(TOF(i+1)-TOF(i))  (with fac_y=1000 by "
                 "default)");
    }
    const float tof_min = r.window_min, tof_max = r.window_max;
    const float fac_y = f.fac_y;
    double sum_of_variances = 0.0;
    int k = 0;
    const int lines = c.capacity;
    // The limit counts lines read, not points kept, so k cannot exceed the capacity of the
    // columns.
    for (int l = 1; l <= lines; ++l) {
        if (pd::Read_Line(r, line) != runtime::IO_OK) break;
        // The blank test must come first, since it guarantees that line[0] exists.
        if (Trimmed(line).empty() || line[0] == '!' || line[0] == '#') continue;
        // The header of the next bank is consumed here, so that a continued call begins with the
        // first line below it.
        if (pn::Begins(line, "BANK")) break;
        float x = 0.0f, y = 0.0f, sigma = 0.0f;
        const int point = Multibank_Point(r, line, x, y, sigma);
        if (point < 0) return false;
        if (point == 0) continue;
        // A window limit of 1 or less means no limit: a window of 0 to 20000 cuts at the upper end
        // alone. Points outside it do not enter the sum of variances.
        if ((tof_min > 1.0f && x < tof_min) || (tof_max > 1.0f && x > tof_max)) continue;
        if (std::fabs(x) < 1.0e-5f && std::fabs(y) < 1.0e-5f && std::fabs(sigma) < 1.0e-5f) break;
        ++k;
        c.x(k) = x;
        const float yf = fac_y * y;
        float s2 = (fac_y * sigma) * (fac_y * sigma);
        // Summed before the replacement below, so that a file without deviations can still be
        // recognised after the loop.
        sum_of_variances += s2;
        if (s2 < 1.0e-5f) s2 = fac_y;
        // Intensities are held at 1.0e-5 or more, and such a floored point gets the variance
        // fac_y. This keeps the later quotients and the sum for R-expected above zero.
        if (yf >= 1.0e-5f) {
            c.y(k) = yf;
            c.var(k) = s2;
        } else {
            c.y(k) = 1.0e-5f;
            c.var(k) = fac_y;
        }
        // The number of counters is intensity over variance, at least 1: 500 with variance 100
        // gives 5. RALF banks wait for the division by width, which changes this ratio.
        if (!f.ralf_binning)
            c.counters(k) = std::max(1, static_cast<int>(std::lround(c.y(k) / c.var(k))));
    }
    if (pd::Interrupted(r)) return false;
    if (f.ralf_binning) {
        for (int i = 1; i <= k - 1; ++i) {
            const float w = c.x(i + 1) - c.x(i);
            // Written as a negation so that a width that is not a number is refused as well as one
            // of zero or less.
            if (!(w > 0.0f)) return pd::Fail_At(r, Pattern_Fault::Ralf_Times_Not_Increasing);
            // For times 1000 and 1010, intensity 500 and variance 100 become 50 and 1, and the
            // counters become 50. The last point has no width and is dropped after the loop.
            c.y(i) /= w;
            c.var(i) /= w * w;
            c.counters(i) = std::max(1, static_cast<int>(std::lround(c.y(i) / c.var(i))));
        }
        k -= 1;
    }
    // Two points are the least that give a spacing, as the step divides by k - 1. A RALF bank must
    // therefore supply three.
    if (k < 2) return pd::Fail_Intensity_File(r);
    p.npts = k;
    p.xmin = c.x(1);
    p.xmax = c.x(k);
    p.step = (p.xmax - p.xmin) / static_cast<float>(k - 1);
    pd::List_Formatted(r, "(a,g14.6)",
                       "    Sum of variances: ", static_cast<float>(sum_of_variances));
    // Without usable variances the intensity itself serves as variance; the floor on the
    // intensities keeps these values above zero.
    if (sum_of_variances < 1.0e-5) {
        for (int i = 1; i <= k; ++i) c.var(i) = c.y(i);
        r.var_ratio = 1.0f;
        pd::List(r,
                 "    Warning! Problem reading variances! => Variance assumed to be equal to "
                 "Intensity ");
    } else {
        double s = 0.0;
        // Sum of squared intensities weighted by 1/variance. Four points of intensity 100 and
        // variance 100 give s = 400, and so 100 * sqrt(4 / 400) = 10 percent. No refined
        // parameters are subtracted from k, which makes this the upper limit.
        for (int i = 1; i <= k; ++i) s += static_cast<double>(c.y(i)) * c.y(i) / c.var(i);
        pd::List_Formatted(r, "(a,f12.4)", "    Maximum R-expected: ",
                           static_cast<float>(100.0 * std::sqrt(k / s)));
    }
    return true;
}

}  // namespace quarnel
