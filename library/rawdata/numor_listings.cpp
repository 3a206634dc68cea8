/*
 * Writes a numor record as fixed-layout text, one line at a time, to a unit or to the console when
 * no unit is given. Each public function makes an `Out` for its unit and sends labelled values
 * through it in the order they are to appear. The powder and single-crystal listings share the
 * title, temperature and size helpers, which are templates over the record type. The records are
 * only read, and array reads are held to what the arrays contain, so a record whose stated sizes
 * exceed its data can still be listed.
 */
#include "rawdata/numor_listings.h"

#include <cmath>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace quarnel {

namespace {

using runtime::Format_Text;

const std::string Dash_Line = " " + std::string(75, '-');

// Holds nothing but the unit number, so it is passed and copied freely. Every method ends in
// `line`, which makes that the one place where output leaves this code.
struct Out {
    int unit;
    void line(const std::string& text) const { runtime::Write_Line(unit, text); }
    // Writes a line holding one blank, not an empty line.
    void blank() const { line(" "); }
    // The value takes 14 columns with 3 decimals, so 1.5 is written as nine blanks and 1.500. The
    // tail follows directly and must bring its own leading blank.
    void real(const std::string& label, float v, const std::string& tail = "") const {
        line(label + Format_Text("(f14.3)", v) + tail);
    }
    void integer(const std::string& label, int v) const { line(label + Format_Text("(i6)", v)); }
};

Out out_of(std::optional<int> unit) {
    return Out{unit.value_or(runtime::Console_Output_Unit)};
}

// The texts are written full width in the information listings, trimmed in the header ones.
template <class R>
void title_lines(const Out& o, const R& r, const std::string& heading, bool full) {
    // With `full` set, a short text is filled with blanks to the width of its field; otherwise its
    // outer blanks are dropped and the width n is not used.
    auto text = [full](const std::string& s, std::size_t n) {
        return full ? Padded(s, n) : std::string(Trimmed(s));
    };
    o.line(Dash_Line);
    // The instrument name is trimmed here in both modes; only the labelled lines below follow
    // `full`.
    o.line(heading + Format_Text("(i6)", r.numor) + " of instrument " +
           std::string(Trimmed(r.instrument)));
    o.line(Dash_Line);
    o.blank();
    o.line("         HEADER: " + text(r.header, Numor_Header_Length));
    o.line("          TITLE: " + text(r.title, Numor_Title_Length));
    o.line("      INTRUMENT: " + text(r.instrument, Numor_Instrument_Length));
    o.line("      SCAN_TYPE: " + text(r.scan_type, Numor_Scan_Type_Length));
}

// Works for both record types because they name their three temperature fields alike; renaming one
// in a single record breaks the build here.
template <class R>
void temperature_lines(const Out& o, const R& r) {
    o.real("    Temp-SETPNT: ", r.t_setpoint, " Kelvin");
    o.real("    Temp-REGUL.: ", r.t_regulation, " Kelvin");
    o.real("    Temp-SAMPLE: ", r.t_sample, " Kelvin");
}

void ub_lines(const Out& o, const Sxtal_Numor_Record& r) {
    o.blank();
    o.line("       ORIENTATION MATRIX  UB");
    // 38 dashes match the length of a matrix row below: two blanks and three fields of 12 columns.
    o.line(" " + std::string(38, '-'));
    o.blank();
    // `ub` is indexed from 0, row first, unlike the count arrays of the records, which are indexed
    // from 1.
    for (int i = 0; i < 3; ++i)
        o.line("  " + Format_Text("(3f12.7)", r.ub[i][0], r.ub[i][1], r.ub[i][2]));
}

// Prints the sizes as the record states them. The profile that follows in a powder listing may be
// shorter, since it is also limited by the array held.
template <class R>
void size_lines(const Out& o, const R& r) {
    o.integer("  Calc. angl. type: ", r.calc_angle_type);
    o.integer("  Principal  angle: ", r.principal_angle);
    o.integer("  Number of frames: ", r.n_frames);
    o.integer("  Number of angles: ", r.n_angles);
    o.integer("  Number of pixels: ", r.n_counts);
}

std::string scan_tail(const std::string& scan_type, const std::string& angl_units) {
    return Trimmed(scan_type) == "phi" ? std::string(" r.l.u.") : " " + Padded(angl_units, 4);
}

// Nearest integer, halves away from zero, held within the integer range.
long long nearest(double v) {
    // Written as a negated comparison so that NaN, for which every comparison is false, also gives
    // 0. A magnitude of 9.0e18 or more gives 0 too, not the nearest limit: the bound lies just
    // under the largest long long (about 9.22e18), beyond which llround has no defined result.
    // Within it, 2.5 gives 3 and -2.5 gives -3.
    if (!(std::abs(v) < 9.0e18)) return 0;
    return std::llround(v);
}

}  // namespace

void Write_Powder_Numor_Header(const Powder_Numor_Record& r, std::optional<int> unit) {
    const Out o = out_of(unit);
    title_lines(o, r, " ---  Header Information about the NUMOR: ", false);
    o.real("     SCAN_START: ", r.scan_start);
    o.real("     SCAN_STEP : ", r.scan_step);
    o.real("      MONITOR: ", r.monitor);
    o.real("    TIME(seg): ", r.time);
    temperature_lines(o, r);
    o.real(" Magnetic Field: ", r.magnetic_field);
    o.blank();
}

void Write_Sxtal_Numor_Header(const Sxtal_Numor_Record& r, std::optional<int> unit,
                              const std::string& angl_units) {
    const Out o = out_of(unit);
    title_lines(o, r, " ---  Information about the NUMOR: ", false);
    o.line("      HKL(Min.): " + Format_Text("(3f8.3)", r.hkl_min));
    o.line("      HKL(Max.): " + Format_Text("(3f8.3)", r.hkl_max));
    // One unit text serves all three scan values, so it is worked out once from the scan type.
    const std::string tail = scan_tail(r.scan_type, angl_units);
    o.real("     SCAN_START: ", r.scan_start, tail);
    o.real("     SCAN_STEP : ", r.scan_step, tail);
    o.real("     SCAN_WIDTH: ", r.scan_width, tail);
    temperature_lines(o, r);
    o.real("      VOLTMETER: ", r.voltmeter);
    o.real(" Magnetic Field: ", r.magnetic_field);
    ub_lines(o, r);
    o.blank();
}

void Write_Powder_Numor_Listing(const Powder_Numor_Record& r, std::optional<int> unit) {
    const Out o = out_of(unit);
    title_lines(o, r, " ---  Information about the NUMOR: ", true);
    // The labels go by position with `angles[0]` to `angles[4]`; changing the order on one side
    // alone would put values under the wrong names.
    const char* angle_labels[5] = {"      ANGLE_PHI: ", "      ANGLE_CHI: ", "    ANGLE_OMEGA: ",
                                   "    ANGLE_GAMMA: ", "      ANGLE_PSI: "};
    for (int k = 0; k < 5; ++k) o.real(angle_labels[k], r.angles[k]);
    o.real("     SCAN_START: ", r.scan_start);
    o.real("     SCAN_STEP : ", r.scan_step);
    o.real("     SCAN_WIDTH: ", r.scan_width);
    o.real("      MONITOR: ", r.monitor);
    o.real("    TIME(min): ", r.time);
    temperature_lines(o, r);
    o.real("      VOLTMETER: ", r.voltmeter);
    o.real(" Magnetic Field: ", r.magnetic_field);
    o.blank();
    size_lines(o, r);
    o.blank();
    o.line("  Profile with all counts in detector: ");
    // The smaller of the stated and the held size is used: with `n_counts` 100 and 64 rows held,
    // 64 cells are listed and no index leaves the array.
    const int cells = std::min(r.n_counts, r.counts.rows());
    const int frames = std::min(r.n_frames, r.counts.cols());
    for (int f = 1; f <= frames; ++f) {
        std::string line;
        for (int c = 1; c <= cells; ++c) {
            line += Format_Text("(i8)", nearest(r.counts(c, f)));
            // A line is written after every tenth cell and after the last one, so 25 cells give
            // lines of 10, 10 and 5, and each frame starts on a new line. Ten fields of 8 columns
            // fill 80. With 20 cells both conditions hold at the last cell, yet the line is
            // written once.
            if (c % 10 == 0 || c == cells) {
                o.line(line);
                line.clear();
            }
        }
    }
}

void Write_Sxtal_Numor_Listing(const Sxtal_Numor_Record& r, std::optional<int> unit,
                               const std::string& angl_units) {
    const Out o = out_of(unit);
    title_lines(o, r, " ---  Information about the NUMOR: ", true);
    o.line("  COUPLING_FACT: " + Format_Text("(f8.3)", r.coupling_factor));
    o.line("      HKL(Min.): " + Format_Text("(3f8.3)", r.hkl_min));
    o.line("      HKL(Max.): " + Format_Text("(3f8.3)", r.hkl_max));
    o.line("      DELTA-hkl: " + Format_Text("(3f8.3)", r.delta_hkl));
    // The five angles carry the angle unit whatever the scan type is. With the default empty
    // `angl_units` this tail is five blanks.
    const std::string units = " " + Padded(angl_units, 4);
    const char* angle_labels[5] = {"      ANGLE_PHI: ", "      ANGLE_CHI: ", "    ANGLE_OMEGA: ",
                                   "    ANGLE_GAMMA: ", "      ANGLE_PSI: "};
    for (int k = 0; k < 5; ++k) o.real(angle_labels[k], r.angles[k], units);
    const std::string tail = scan_tail(r.scan_type, angl_units);
    o.real("     SCAN_START: ", r.scan_start, tail);
    o.real("     SCAN_STEP : ", r.scan_step, tail);
    o.real("     SCAN_WIDTH: ", r.scan_width, tail);
    o.real("         PRESET: ", r.preset);
    temperature_lines(o, r);
    o.real("      VOLTMETER: ", r.voltmeter);
    o.real(" Magnetic Field: ", r.magnetic_field);
    ub_lines(o, r);
    o.blank();
    size_lines(o, r);
    o.blank();
    o.line("  Profile with all counts in detector: ");
    // Frame rows that the record does not hold are listed as zero.
    auto value = [&](int row, int f) {
        return row <= r.frame_values.rows() && f <= r.frame_values.cols() ? r.frame_values(row, f)
                                                                          : 0.0f;
    };
    // Runs over the stated number of frames, not the number held as the powder listing does: with
    // `n_frames` 5 and three columns held, frames 4 and 5 still get a line, of zeros.
    for (int f = 1; f <= r.n_frames; ++f) {
        // Summed in double, because a float total would begin to lose single counts above
        // 16777216. A frame without a column in `counts` keeps the total 0.
        double total = 0.0;
        if (f <= r.counts.cols())
            for (int c = 1; c <= r.counts.rows(); ++c) total += r.counts(c, f);
        // Row 3 is taken out of turn and rounded, because the format puts its four real columns
        // first and its two integer columns last.
        o.line(Format_Text("(4f12.2,2i8)", value(1, f), value(2, f), value(4, f), value(5, f),
                           nearest(value(3, f)), nearest(total)));
    }
}

void Write_Numor_Lists(const Numor_Lists_Record& r, std::optional<int> unit) {
    const Out o = out_of(unit);
    o.line("#### Numor Information ####");
    // Filled with zeros to six digits: 1234 is written as 001234.
    o.line("Numor: " + Format_Text("(i6.6)", r.numor));
    // Padding to 14 characters keeps the cuts below within the text; `substr(4, 10)` would throw
    // on a text shorter than 4. The first 4 characters are the instrument, the next 10 the
    // experiment name.
    const std::string head = Padded(r.head_text_1, 14);
    std::string line = "Instrument: " + std::string(Trimmed(head.substr(0, 4)));
    // Padding to 49 makes the date label start in column 50 whatever the length of the instrument
    // name.
    line = Padded(line, 49) + "Date: " + std::string(Trimmed(r.head_text_2));
    o.line(line);
    o.line("Experimental Name: " + std::string(Trimmed(head.substr(4, 10))));
    o.blank();
    o.line("#---- Sample Information ----#");
    const auto& h = r.header_list;
    for (int i = 1; i <= std::min({h.count, h.names.size(), h.values.size()}); ++i)
        o.line(std::string(Trimmed(h.names(i))) + ": " + std::string(Trimmed(h.values(i))));
    o.blank();
    const std::string instrument(Trimmed(head.substr(0, 4)));
    // Generic over the list type, so real and integer lists share it; the format passed must suit
    // the list's value type. An entry with a blank name is skipped together with its value, while
    // the heading and the closing blank line are written even for an empty list.
    auto section = [&](const char* heading, const auto& list, const char* format) {
        o.line(heading);
        for (int i = 1; i <= std::min({list.count, list.names.size(), list.values.size()}); ++i) {
            if (Trimmed(list.names(i)).empty()) continue;
            o.line(std::string(Trimmed(list.names(i))) + ": " +
                   Format_Text(format, list.values(i)));
        }
        o.blank();
    };
    const auto& c = r.counts_list;
    // The comparison is exact and in capitals. Any instrument other than the two tested here gets
    // no sections beyond the sample information.
    if (instrument == "X52") {
        section("#---- Diffractometer Optics and Reactor Parameters ----#", r.f1_list, "(g15.8)");
        section("#---- Monochromator Motor Parameters ----#", r.f2_list, "(g15.8)");
        section("#---- Diffractometer Motor Parameters ----#", r.f3_list, "(g15.8)");
        section("#---- Detector and DAS Parameters ----#", r.f4_list, "(g15.8)");
        section("#---- Data Acquisition Parameters ----#", r.f5_list, "(g15.8)");
        section("#---- Sample Status ----#", r.f6_list, "(g15.8)");
        o.line("#---- Counts Information ----#");
        // The number written is the list's `count`, not one of its values, and the first name
        // serves as its label.
        o.line((c.names.size() >= 1 ? std::string(Trimmed(c.names(1))) : std::string()) + ": " +
               Format_Text("(i8)", c.count));
        o.blank();
    } else if (instrument == "M3T") {
        section("#---- Data Acquisition Flags ----#", r.spare_list_1, "(i6)");
        section("#---- Data Acquisition Parameters ----#", r.f5_list, "(g15.4)");
        o.line("#---- Counts Information ----#");
        // One factor per entry, by position: a second value of 120000 is listed as 2, and a third
        // of 5000 as 5.
        const double scale[3] = {1.0, 1.0 / 60000.0, 0.001};
        for (int i = 1; i <= 3; ++i) {
            // Entries the list does not hold are listed blank and zero.
            const std::string name =
                i <= c.names.size() ? std::string(Trimmed(c.names(i))) : std::string();
            const double v = i <= c.values.size() ? c.values(i) * scale[i - 1] : 0.0;
            o.line(name + ": " + Format_Text("(g15.4)", static_cast<float>(v)));
        }
        o.blank();
    }
}

}  // namespace quarnel
