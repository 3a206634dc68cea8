/*
 * Builds the CIF block of one powder pattern as text in memory and writes it to the file in one
 * go. The block runs from its name through a form of unknown items, the radiation and the
 * agreement factors to the loops over points and reflections. One test for excluded regions serves
 * the range search, the point rows and the reflection rows, so that they leave out the same
 * stretches. The range of listed points is found before the loops, because the range items are
 * written just when they can rebuild the abscissa of each row. Content is thus complete before the
 * file is opened, and the result tells whether opening, writing and closing all succeeded.
 */
#include "engine/output/powder_cif.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <system_error>
#include <string>

#include "engine/intensities/reliability_factors.h"
#include "engine/io/run_io.h"
#include "engine/output/text_lines.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "engine/sums/profile_common.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_format.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr int CIF_Unit = 61;

using Text = Text_Lines;

// A number in a field of `width` columns with `decimals` decimals (Fw.d, or Iw when decimals
// is negative): the point and reflection rows are many, and the general formatter parses its
// format at every call. A number too wide for its field is written whole, and one that fills it
// after a value gets a blank before it, so that a reader of the CIF parts every value (a
// reflection of a propagation vector of 1e5 has an index that wide); one that is no number is
// CIF's unknown value, "?".
void append_field(std::string& out, int width, int decimals, double value) {
    // Room for any finite float with the few decimals used here: at most 39 digits, a sign, the
    // point and five decimals. A double such as 1e70 would not fit in fixed notation; the
    // conversion then reports an error, and the value ends as "?" just as a NaN does.
    char buffer[64];
    const auto result =
        !std::isfinite(value) ? std::to_chars_result{buffer, std::errc::value_too_large}
        : decimals < 0
            ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value))
            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                            decimals);
    const std::string_view number =
        result.ec == std::errc()
            ? std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer))
            : std::string_view("?");
    const int n = static_cast<int>(number.size());
    // The test includes equality, because a number that fills its field leaves no blank of its
    // own: -123 in four columns after another value becomes " -123". At the start of a row no
    // blank is added.
    if (n >= width) {
        if (!out.empty() && out.back() != ' ') out.push_back(' ');
        out.append(number);
        return;
    }
    out.append(static_cast<std::size_t>(width - n), ' ');
    out.append(number);
}

// Both limits belong to the region, so a point exactly on one is left out. The number of regions
// is held to the room in Excl_Low, and zero regions exclude nothing.
bool excluded(int p, float x) {
    const auto& pb = Pattern_Block;
    const int regions = std::clamp(pb.Nex(p), 0, pb.Excl_Low.extent(1));
    for (int k = 1; k <= regions; ++k)
        if (pb.Excl_Low(k, p) <= x && x <= pb.Excl_High(k, p)) return true;
    return false;
}

// A value as a reader takes it from its six decimals.
double six_decimals(double v) {
    return std::round(v * 1.0e6) / 1.0e6;
}

}  // namespace

// Finds the first and last listed points and counts those between, then checks whether start and
// step alone can give every abscissa. The check uses the values as rounded for the file, not those
// in memory, because a reader has just the former.
Listed_Points Listed_Point_Range(int p) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    Listed_Points r;
    const int npts = std::min(pb.NPTS(p), pa.TXV.extent(1));
    for (int i = 1; i <= npts; ++i) {
        if (excluded(p, pa.TXV(i, p))) continue;
        if (r.count == 0) r.first = i;
        r.last = i;
        ++r.count;
    }
    // A gap shows as a count smaller than the span: points 1 to 100 without 40 to 45 count 94, not
    // 100, and return before the grid is checked. Regions at the ends leave no gap: without points
    // 1 to 10 the range is 11 to 100 with a count of 90.
    if (r.count == 0 || r.count != r.last - r.first + 1) return r;
    // Half the last digit of the abscissa column: the rebuilt angle of every point must be the
    // one its row shows.
    constexpr double Tolerance = 0.5e-4;
    const double x0 = six_decimals(pa.TXV(r.first, p)), step = six_decimals(pb.Step(p));
    r.one_grid = r.count == 1 || step > 0.0;
    // The error of a rounded step grows with the distance from the first point, so each point is
    // tested and the first failure ends the loop. Points 1/30 apart, with a step rounded to
    // 0.033333, drift by 3.3e-7 each and pass the tolerance after about 150 points.
    for (int i = r.first; i <= r.last && r.one_grid; ++i)
        r.one_grid = std::fabs(pa.TXV(i, p) - (x0 + (i - r.first) * step)) <= Tolerance;
    return r;
}

// A pattern without excluded regions lists each of its reflections, whatever its position. The
// range test below applies just to patterns that have regions.
bool Reflection_Listed(int p, int r) {
    const auto& pb = Pattern_Block;
    if (pb.Nex(p) <= 0) return true;
    const float zero = Global_Params.Global_Param_Values(global_slot::Zero, p);
    const float t = Reflection_Arrays.REFS(r, refs_column::profile::Position, p);
    return !excluded(p, t) && t >= pb.Thmin(p) - zero && t <= pb.Thmax(p) - zero;
}

namespace {

// A form for the user to complete, with "?" as CIF's mark for an unknown value. In CIF a text
// field opens and closes with a semicolon in the first column, so the lines that hold one must
// keep it there.
void instrument_template(Text& out) {
    const std::size_t w = 92;
    const std::string b = " ";
    // Forty-two blanks bring a continued remark under the "#" of the line above it.
    const std::string col(42, ' ');
    out.padded(w, "#" + std::string(78, '='), "# 9. INSTRUMENT CHARACTERIZATION", b,
               "_exptl_special_details", "; ?", ";", b,
               "# if regions of the data are excluded, the reason(s) are supplied here:",
               "_pd_proc_info_excluded_regions", "; ?", ";", b,
               "# The following item is used to identify the equipment used to record",
               "# the powder pattern when the diffractogram was measured at a laboratory",
               "# other than the authors' home institution, e.g. when neutron or synchrotron",
               "# radiation is used.", b, "_pd_instr_location", "; ?", ";",
               "_pd_calibration_special_details           # description of the method used",
               col + "# to calibrate the instrument", "; ?", ";", b);
    out.padded(w, "_diffrn_ambient_temperature    ?", "_diffrn_source                 ?",
               "_diffrn_source_target          ?", "_diffrn_source_type            ?",
               "_diffrn_measurement_device_type ?", "_diffrn_detector               ?",
               "_diffrn_detector_type          ?  # make or model of detector", b,
               "_pd_meas_scan_method           ?  # options are 'step', 'cont',",
               "                                  # 'tof', 'fixed' or",
               "                                  # 'disp' (= dispersive)",
               "_pd_meas_special_details", ";  ?", ";", b,
               "# The following two items identify the program(s) used (if appropriate).",
               "_computing_data_collection        ?", "_computing_data_reduction         ?", b,
               "# Describe any processing performed on the data, prior to refinement.",
               "# For example: a manual Lp correction or a precomputed absorption correction",
               "_pd_proc_info_data_reduction      ?", b,
               "# The following item is used for angular dispersive measurements only.", b,
               "_diffrn_radiation_monochromator   ?", b,
               "# The following items are used to define the size of the instrument.",
               "# Not all distances are appropriate for all instrument types.", b,
               "_pd_instr_dist_src/mono           ?", "_pd_instr_dist_mono/spec          ?",
               "_pd_instr_dist_src/spec           ?", "_pd_instr_dist_spec/anal          ?",
               "_pd_instr_dist_anal/detc          ?", "_pd_instr_dist_spec/detc          ?", b);
    out.padded(w, "# 10. Specimen size and mounting information", b,
               "# The next three fields give the specimen dimensions in mm.  The equatorial",
               "# plane contains the incident and diffracted beam.", b,
               "_pd_spec_size_axial               ?       # perpendicular to",
               col + "# equatorial plane", b,
               "_pd_spec_size_equat               ?       # parallel to",
               col + "# scattering vector", col + "# in transmission", b,
               "_pd_spec_size_thick               ?       # parallel to",
               col + "# scattering vector", col + "# in reflection", b,
               "_pd_spec_mounting                         # This field should be",
               col + "# used to give details of the", col + "# container.", "; ?", ";", b,
               "_pd_spec_mount_mode               ?       # options are 'reflection'",
               col + "# or 'transmission'", b,
               "_pd_spec_shape                    ?       # options are 'cylinder'",
               col + "# 'flat_sheet' or 'irregular'", b);
}

}  // namespace

// Writes the factors in two groups, not corrected and corrected for background, from the sums in
// `r.All`. `gap` is the separating line put before the first heading, so that each caller can
// choose its own. The pattern number is the index as it stands, with no one taken off, so an
// element p must exist.
void Write_Profile_Agreement(Text_Lines& out, int p, std::string_view gap) {
    const auto& r = Pattern_Reliability[static_cast<std::size_t>(p)];
    const auto item = [&](std::string_view name, float v) {
        out.line(rt::Format_Text_Whole("(a,f12.4)", name, v));
    };
    out.lines(gap, "#  The following profile R-factors are NOT CORRECTED for background",
              "#  The sum is extended to all non-excluded points.",
              "#  These are the current CIF standard", " ");
    item("_pd_proc_ls_prof_R_factor          ", r.All.Rp);
    item("_pd_proc_ls_prof_wR_factor         ", r.All.Rwp);
    item("_pd_proc_ls_prof_wR_expected       ", r.All.Rexp);
    out.lines(" ", "#  The following profile R-factors are CORRECTED for background",
              "#  The sum is extended to all non-excluded points.",
              "#  These items are not in the current CIF standard, but are defined above", " ");
    item("_pd_proc_ls_prof_cR_factor          ", r.All.Rp_Conv);
    item("_pd_proc_ls_prof_cwR_factor         ", r.All.Rwp_Conv);
    item("_pd_proc_ls_prof_cwR_expected       ", r.All.Rexp_Conv);
    out.lines(" ", "#  The following items are not in the CIF standard, but are defined above",
              " ");
    item("_pd_proc_ls_prof_chi2           ", r.All.Chi2);
    // The one item taken from the Bragg sums instead of those over all points.
    item("_pd_proc_ls_prof_echi2          ", r.Bragg.Chi2);
}

namespace {

// One row for each point outside the excluded regions. The order of the values must follow the
// names in the loop header, since a CIF loop pairs them by place alone.
void points(Text& out, int p) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const int uni = pb.Uni(p);
    const float zero = Global_Params.Global_Param_Values(global_slot::Zero, p);
    const float zero_i = Instrument_Resolution.Zero_i(p);
    const float dtt1 = pb.Dtt1_Total(p);
    out.lines(" ", "loop_", "_pd_proc_point_id",
              uni == 1   ? "_pd_proc_d_spacing "
              : uni == 2 ? "_pd_proc_energy_incident  "
                         : "_pd_proc_2theta_corrected   ",
              "_pd_proc_intensity_total", "_pd_calc_intensity_total",
              "_pd_proc_intensity_bkg_calc", " ");
    // The smallest extent of the arrays read below bounds the loop, so no row reaches past the end
    // of one of them.
    const int npts = std::min({pb.NPTS(p), pa.TXV.extent(1), pa.Y.extent(1), pa.YC.extent(1),
                               pa.BK.extent(1), pa.VAR.extent(1)});
    int written = 0;
    std::string row, value;
    for (int i = 1; i <= npts; ++i) {
        const float x = pa.TXV(i, p);
        if (excluded(p, x)) continue;
        ++written;
        row.clear();
        // The number is that of the point in the pattern, not of the row, so excluded points leave
        // gaps in it. The count written after the loop is that of the rows.
        append_field(row, 6, -1, i);
        row.append(3, ' ');
        // The energy of an energy-dispersive point takes the ten columns up to the intensities.
        if (uni == 0) append_field(row, 8, 4, x - zero);
        else if (uni == 1) append_field(row, 8, 4, dtt1 != 0.0f ? (x - zero - zero_i) / dtt1 : 0.0f);
        else append_field(row, 10, 4, x - zero);
        // The intensities from column 21, after an abscissa written whole however wide.
        row.resize(std::max<std::size_t>(row.size() + 1, 20), ' ');
        // The standard deviation is the root of VAR, with a negative variance taken as zero.
        quarnel::Format_Value_Sigma(pa.Y(i, p), std::sqrt(std::max(0.0f, pa.VAR(i, p))), value, 30);
        row.append(quarnel::Trimmed(value));
        row.push_back(' ');
        append_field(row, 18, 4, pa.YC(i, p));
        append_field(row, 18, 4, pa.BK(i, p));
        // Short rows are filled to 132 columns, while longer ones keep their length, so no value
        // is cut off.
        row.resize(std::max<std::size_t>(row.size(), 132), ' ');
        out.line(row);
    }
    out.line(rt::Format_Text("(a,i7)", "_pd_proc_number_of_points", written));
}

// The reflections of all phases lie in one list, so the loop runs over the sum of the counts and
// each row names its phase. As with the points, the ten values of a row must keep the order of the
// ten names.
void reflections(Text& out, int p) {
    const auto& pb = Pattern_Block;
    const auto& ra = Reflection_Arrays;
    const auto& pf = Phase_Flags;
    out.line(" ");
    out.line(quarnel::Padded("loop_", 31));
    for (const char* n : {"_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_mult",
                          "_pd_refln_phase_id", "_refln_observed_status", "_refln_F_squared_meas",
                          "_refln_F_squared_calc", "_refln_phase_calc", "_refln_d_spacing"})
        out.line(quarnel::Padded(std::string("      ") + n, 31));
    int count = 0;
    for (int n = 1; n <= std::min(pf.Nph, NPHT); ++n) count += pb.Phase_Refl_Count(n, p);
    // The sum is held to the room in the arrays before it is used as the end of the loop.
    count = std::min(count, ra.IREFS.extent(1));
    std::string row;
    for (int r = 1; r <= count; ++r) {
        if (!Reflection_Listed(p, r)) continue;
        const auto c = profile::Decode_Reflection(ra.IREFS(r, p));
        const int phase = c.phase;
        const int v = ra.IHKL(r, p);
        // From radians to degrees, the factor being 180 over pi: 1.5708 is written as 90.00.
        const float degrees = ra.FHASEN(r, p) * 57.29578f;
        row.clear();
        // The phase number is checked before it is used as an index, and the order of the tests
        // matters for that. A reflection of a propagation vector has fractional indices, the
        // vector being added to h, k and l: h 1 with a component of 0.5 is written as 1.50. Others
        // keep whole numbers in narrower fields, which a reader can take since blanks, not
        // columns, part the values.
        if (phase >= 1 && phase <= NPHT && pf.Nvk(phase) != 0 && v != 0) {
            const auto k = [&](int comp) { return pf.Kvec_Values(phase, comp, std::abs(v)); };
            append_field(row, 7, 2, c.h + k(1));
            append_field(row, 7, 2, c.k + k(2));
            append_field(row, 7, 2, c.l + k(3));
        } else {
            append_field(row, 4, -1, c.h);
            append_field(row, 4, -1, c.k);
            append_field(row, 4, -1, c.l);
        }
        append_field(row, 3, -1, ra.MLT(r, p));
        append_field(row, 3, -1, phase);
        row.append("  o  ");
        append_field(row, 14, 4, ra.FOBS(r, p));
        append_field(row, 14, 4, ra.FF(r, p));
        append_field(row, 8, 2, degrees);
        append_field(row, 10, 5, ra.REFS(r, refs_column::profile::D_Spacing, p));
        out.line(row);
    }
}

}  // namespace

// Returns false when the file could not be opened, written or closed, after a message; the text
// has been built by then in any case.
bool Write_Powder_CIF(std::string_view file_name, int p) {
    const auto& pb = Pattern_Block;
    Text out;
    // Room for a point row of 132 columns and its line end, plus a fixed share for the rest. This
    // just saves reallocation: a longer text still grows as needed.
    out.text.reserve(static_cast<std::size_t>(std::max(0, pb.NPTS(p))) * 134 + 65536);
    const std::string rule = "#" + std::string(46, '=');
    out.lines(" ", rule, rt::Format_Text("(a,i3)", "# Powder diffraction pattern number ", p), rule,
              " ");
    // The block is named after the data file, as one word.
    std::string name(quarnel::Trimmed(p >= 1 && p <= NPATT ? std::string_view(Run_File_Names(p))
                                                           : std::string_view()));
    // For a name of blanks alone the search finds nothing and returns the largest size; the
    // minimum turns that into the whole length, and the name ends up empty.
    name.erase(0, std::min(name.size(), name.find_first_not_of(' ')));
    // A blank would end the block name in CIF, so "my data" becomes "my_data". The cast to
    // unsigned keeps bytes above 127 from counting as negative and being replaced as control
    // characters.
    for (char& ch : name)
        if (ch == ' ' || ch == '\t' || static_cast<unsigned char>(ch) < 32) ch = '_';
    if (!name.empty()) {
        out.lines("data_" + name, " ", "_pd_block_id    " + name);
    } else {
        out.lines("data_profile", " ", "_pd_block_id      ?");
    }
    instrument_template(out);
    out.line("     ");
    // Job values outside these three groups write no probe line at all.
    const int job = pb.Job(p);
    if (job == 0 || job == 2) out.line("_diffrn_radiation_probe                x-rays ");
    else if (job == 1 || job == 3) out.line("_diffrn_radiation_probe                neutrons ");
    else if (job == 4 || job == -4) out.line("_diffrn_radiation_probe                electrons ");
    // The wavelength is written for angular patterns alone, the kind whose abscissa needs it to
    // become a d-spacing.
    if (pb.Uni(p) == 0)
        out.line(rt::Format_Text_Whole("(a,f10.4)", "_diffrn_radiation_wavelength        ",
                                       pb.Lambda(1, p)));
    Write_Profile_Agreement(out, p, "     ");
    out.lines("  ", "_pd_proc_ls_background_function   ",
              ";   Marlinde Background function number  ");
    out.padded(79, ";", " ", "_exptl_absorpt_process_details");
    out.line(";   Marlinde Absorption/surface roughness correction    ");
    out.padded(79, " No correction is applied ?.", ";", " ", "_pd_proc_ls_profile_function", ";",
               ";", "_pd_proc_ls_peak_cutoff 0.00500");
    out.line("_pd_calc_method  \"   Rietveld Refinement\" ");
    out.line(std::string(79, ' '));
    out.line("#---- raw/calc data loop -----   ");
    // Only the angular ranges are single items; the abscissa names of the other kinds head the
    // loop's column below. Readers build the angle of every row from the range items, so they
    // describe the rows listed, and are left out when those are not on one grid (excluded
    // regions inside the range).
    const Listed_Points listed = Listed_Point_Range(p);
    if (pb.Uni(p) == 0 && listed.one_grid) {
        // The measured range keeps the abscissae as they are and the processed one is less the
        // zero, just as the rows of the loop are: a first point at 10.00 with a zero of 0.02 gives
        // 10.000000 and 9.980000. The step is the same for both.
        const float zero = Global_Params.Global_Param_Values(global_slot::Zero, p);
        const float low = Point_Arrays.TXV(listed.first, p),
                    high = Point_Arrays.TXV(listed.last, p);
        out.line(rt::Format_Text_Whole("(a,f14.6)", "_pd_meas_2theta_range_min ", low));
        out.line(rt::Format_Text_Whole("(a,f14.6)", "_pd_meas_2theta_range_max ", high));
        out.line(rt::Format_Text_Whole("(a,f14.6)", "_pd_meas_2theta_range_inc ", pb.Step(p)));
        out.line(rt::Format_Text_Whole("(a,f14.6)", "_pd_proc_2theta_range_min ", low - zero));
        out.line(rt::Format_Text_Whole("(a,f14.6)", "_pd_proc_2theta_range_max ", high - zero));
        out.line(rt::Format_Text_Whole("(a,f14.6)", "_pd_proc_2theta_range_inc ", pb.Step(p)));
    }
    points(out, p);
    reflections(out, p);
    out.lines(" ", "# The following lines are used to test the character set of files sent by     ",
              "# network email or other means. They are not part of the CIF data set.        ",
              "# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789              ",
              "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");

    const std::string file(file_name);
    // A file already connected to a unit is closed and opened again at its end on that same unit,
    // so the block follows what was written there before. Otherwise the file is replaced. In both
    // cases the unit is closed on return, so a caller that had the file open must open it again to
    // go on writing.
    const int open_unit = rt::Unit_Of_File(file);
    rt::Open_Options how;
    how.action = rt::File_Action::Write;
    int unit = CIF_Unit;
    if (open_unit > 0) {
        rt::Close_Unit(open_unit);
        unit = open_unit;
        how.status = rt::File_Status::Unknown;
        how.position = rt::File_Position::Append;
    } else {
        how.status = rt::File_Status::Replace;
    }
    bool ok = rt::Open_Unit(unit, file, how) == rt::IO_OK;
    if (ok) {
        ok = rt::Write_Text(unit, out.text) == rt::IO_OK;
        // The closing stands on the left of the "&&" so that it is carried out even after a failed
        // write; the other way round the unit would stay open. Closing counts toward the result as
        // well, since buffered text may fail to reach the file just then.
        ok = rt::Close_Unit(unit) == rt::IO_OK && ok;
    }
    if (!ok) Write_Message(" => Error writing the powder-profile CIF file: " + file + " " + rt::IO_Message);
    return ok;
}

}  // namespace engine
