// Writers of the free, monitor and XYDATA formats.
#include <cmath>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/patterns_detail.h"

namespace quarnel {

namespace pd = patterns_detail;
using runtime::Write_Formatted;

namespace {

// Closes the unit; a write or close that failed on the way is the module's error, so that a
// cut file is never reported as written.
void Close_Written(int unit, std::string_view file_name, int status) {
    // The close stands first in the condition so that it runs whatever the status is: with the
    // operands the other way round, a failed write would skip it and leave the unit open.
    if (runtime::Close_Unit(unit) != runtime::IO_OK || status > 0)
        DiffPattern_Error_State.Set(" Error writing the file: " + std::string(Trimmed(file_name)));
}

// The pattern's sigma array holds variances, so the deviation is the square root: 400 gives 20. A
// negative variance is taken as 0, which keeps NaN out of the file. The pattern counts from 1, the
// returned vector from 0.
std::vector<float> Standard_Deviations(const Diffraction_Pattern& pattern) {
    std::vector<float> s(static_cast<std::size_t>(std::max(pattern.npts, 0)));
    for (int i = 1; i <= pattern.npts; ++i)
        s[static_cast<std::size_t>(i - 1)] = std::sqrt(std::max(pattern.sigma(i), 0.0f));
    return s;
}

// Keeps the first positive status of a chain of writes: Worst(0, 5) is 5, and Worst(5, 0) is still
// 5. As the second argument is evaluated before the call, the later writes are attempted even
// after a failure. A zero or negative status gives way to the next one.
int Worst(int a, int b) {
    return a > 0 ? a : b;
}

}  // namespace

// One header line carries the range and the title, then the intensities follow as integers. The
// positions themselves are not written; a reader has only xmin, step and xmax to rebuild them
// from.
void Write_Free_Pattern(std::string_view file_name, const Diffraction_Pattern& pattern) {
    Clear_DiffPattern_Error();
    const int unit = pd::Open_For_Writing(file_name);
    // A unit of 0 means that no file was opened, so there is nothing to write or close.
    if (!unit) return;
    int status = Write_Formatted(unit, "(3(1x,f14.6),2x,a)", pattern.xmin, pattern.step,
                                 pattern.xmax, std::string(Trimmed(pattern.title)));
    // A negative point count is raised to 0 before the cast, which would otherwise turn it into a
    // huge size.
    std::vector<int> counts(static_cast<std::size_t>(std::max(pattern.npts, 0)));
    for (int i = 1; i <= pattern.npts; ++i)
        counts[static_cast<std::size_t>(i - 1)] = pd::Nint(pattern.y(i));
    // The format is used again for each ten values: 25 counts make lines of 10, 10 and 5. A
    // pattern without points ends after its header line.
    if (!counts.empty()) status = Worst(status, Write_Formatted(unit, "(10i8)", counts));
    Close_Written(unit, file_name, status);
}

// Four header lines, or five with the warning, come before the intensities, which are followed by
// a block of standard deviations if with_sigma is set.
void Write_Monitor_Pattern(std::string_view file_name, const Diffraction_Pattern& pattern,
                           bool with_sigma) {
    Clear_DiffPattern_Error();
    const int unit = pd::Open_For_Writing(file_name);
    if (!unit) return;
    int status = Write_Formatted(unit, "(a)", std::string(Trimmed(pattern.title)));
    status = Worst(status, Write_Formatted(unit, "(a,f10.5)",
                                           std::string(Trimmed(pattern.data_kind)) + " " +
                                               std::string(Trimmed(pattern.scat_var)) +
                                               ", Wavelength (angstroms): ",
                                           pattern.wavelengths(1)));
    status = Worst(status, Write_Formatted(unit, "(a)",
                                           "! Npoints TSample  TSetting Variance    Norm-Monitor  "
                                           "         Monitor"));
    // Counts above the limit do not stop the writing: they add a line to the header here, and
    // raise the module's error once the file is closed.
    const bool too_high = pattern.ymax > 1.0e9f;
    if (too_high)
        status = Worst(status, Write_Formatted(unit, "(a,f16.1)",
                                               "!  Warning! Maximum number of counts above the "
                                               "allowed format ",
                                               pattern.ymax));
    // The fourth value, 1 or 0, tells a reader whether the block of deviations follows the
    // intensities, so it must agree with the test of with_sigma below.
    status = Worst(status, Write_Formatted(unit, "(i6,1x,2f10.3,i5,2f18.1)", pattern.npts,
                                           pattern.tsample, pattern.tsetting, with_sigma ? 1 : 0,
                                           pattern.norm_monitor, pattern.monitor));
    status =
        Worst(status, Write_Formatted(unit, "(3f12.5)", pattern.xmin, pattern.step, pattern.xmax));
    if (pattern.npts > 0) {
        // A view of the first npts intensities, without a copy; y must hold at least that many.
        std::span<const float> y(pattern.y.data(), static_cast<std::size_t>(pattern.npts));
        status = Worst(status, Write_Formatted(unit, "(8f14.2)", y));
        if (with_sigma)
            status = Worst(status, Write_Formatted(unit, "(8f14.2)", Standard_Deviations(pattern)));
    }
    Close_Written(unit, file_name, status);
    if (too_high)
        DiffPattern_Error_State.Set(" Too high counts ... format error in the file: " +
                                    std::string(Trimmed(file_name)) + " at writing!");
}

// A keyword header is followed by one line of position, intensity and standard deviation for each
// point kept. An exclusion mask, when given, decides alone which points are left out; xmin_written
// counts only without one.
void Write_XYSigma_Pattern(std::string_view file_name, const Diffraction_Pattern& pattern,
                           const Array<bool, 1>* excluded, std::optional<float> xmin_written) {
    Clear_DiffPattern_Error();
    const int unit = pd::Open_For_Writing(file_name);
    if (!unit) return;
    int status = Write_Formatted(unit, "(a)", "XYDATA");
    status =
        Worst(status, Write_Formatted(unit, "(a)", "TITLE " + std::string(Trimmed(pattern.title))));
    status = Worst(status, Write_Formatted(unit, "(a)",
                                           "COND: " + std::string(Trimmed(pattern.data_kind)) +
                                               "-" + std::string(Trimmed(pattern.scat_var)) + "-" +
                                               std::string(Trimmed(pattern.instrument))));
    const std::string file_line = "FILE: " + std::string(Trimmed(file_name));
    // Upper case lets any spelling match, such as "2theta" or "2Theta". The match selects what
    // follows the file name: three wavelengths, the two TOF coefficients kept in the same array,
    // or nothing.
    const std::string var = Upper_Case(pattern.scat_var);
    if (var.find("THET") != std::string::npos)
        status =
            Worst(status, Write_Formatted(unit, "(a,3f9.5)",
                                          file_line + "   Wavelengths: ", pattern.wavelengths(1),
                                          pattern.wavelengths(2), pattern.wavelengths(3)));
    else if (var.find("TOF") != std::string::npos)
        status = Worst(status, Write_Formatted(unit, "(a,2f9.5)", file_line + "   TOF Dtt1, Dtt2: ",
                                               pattern.wavelengths(1), pattern.wavelengths(2)));
    else
        status = Worst(status, Write_Formatted(unit, "(a)", file_line));
    status = Worst(status,
                   Write_Formatted(unit, "(a,2f10.3)", "TEMP", pattern.tsample, pattern.tsetting));
    // A constant step of 0.02 is written as 2 and 0.02000; any other pattern gets 0 and 0.00000.
    status = Worst(status, Write_Formatted(unit, "(a,2f8.4,i3,f8.5,a)", "INTER ", 1.0f, 1.0f,
                                           pattern.constant_step ? 2 : 0,
                                           pattern.constant_step ? pattern.step : 0.0f,
                                           " <- internal multipliers for X, Y-Sigma, Interpol, "
                                           "StepIn"));
    status = Worst(status, Write_Formatted(unit, "(a,f12.2,i8)", "! MONITOR & N POINTS ",
                                           pattern.monitor, pattern.npts));
    status = Worst(
        status,
        Write_Formatted(unit, "(a)", "! Scatt. Var., Profile Intensity, Standard Deviation "));
    status =
        Worst(status, Write_Formatted(unit, "(a,a10,a)", "!     ", Padded(pattern.scat_var, 10),
                                      "        Y          Sigma "));
    // The points in one write: the format runs on, a point a line.
    std::vector<float> rows;
    // Room for three values a point, the most the loop can add.
    rows.reserve(3 * static_cast<std::size_t>(std::max(pattern.npts, 0)));
    for (int i = 1; i <= pattern.npts; ++i) {
        // The mask may be shorter than the pattern: with 100 points and an upper bound of 90,
        // points 91 to 100 are kept.
        if (excluded) {
            if (i <= excluded->ubound() && (*excluded)(i)) continue;
        } else if (xmin_written && pattern.x(i) < *xmin_written) {
            continue;
        }
        rows.insert(rows.end(),
                    {pattern.x(i), pattern.y(i), std::sqrt(std::max(pattern.sigma(i), 0.0f))});
    }
    // The status is assigned without Worst, which loses nothing because this write runs only when
    // no earlier one failed. If every point was left out, the file ends with its header.
    if (!rows.empty() && status <= 0) status = Write_Formatted(unit, "(3f14.5)", rows);
    Close_Written(unit, file_name, status);
}

}  // namespace quarnel
