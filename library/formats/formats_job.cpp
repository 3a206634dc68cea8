/*
 * Builds a job description from the keyword lines of a QKF file. A first pass over the range sorts
 * the lines into title, phases, commands and patterns; their counts then size the lists, and a
 * second stage fills them. For a pattern, Read_Pattern takes the range in the units of its type
 * and derives sin(theta)/lambda, Q and d from it, with defaults for values that are missing or out
 * of order. Patterns are read before phase names and commands, so a failed pattern leaves those
 * texts unfilled.
 */
#include "formats/formats_job.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "formats/formats_core.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"

namespace quarnel {

namespace {

constexpr float Pi = 3.14159265f;

// Characters from..to (1-based, to included) of the text, left-adjusted.
std::string Columns(std::string_view text, std::size_t from, std::size_t to) {
    // The check comes first because substr throws for a start beyond the end. An end beyond the
    // text is harmless: columns 8 to 120 of "PHASE_1 Alpha" give "Alpha".
    if (text.size() < from) return {};
    return std::string(Trimmed_Both(text.substr(from - 1, to - from + 1)));
}

// The positive root d of tof = dtt1 d + dtt2 d^2.
float Tof_To_D(float tof, float dtt1, float dtt2) {
    // With dtt2 practically zero the quadratic formula would divide by almost nothing, so the
    // linear relation is solved instead.
    if (std::fabs(dtt2) < 1.0e-12f) return tof / dtt1;
    // Example: dtt1 3, dtt2 1 and tof 10 give 9 + 40 = 49, and d = (-3 + 7) / 2 = 2; indeed 3 x 2
    // + 1 x 4 = 10. A negative discriminant is taken as 0 below, which keeps NaN out of the
    // ranges.
    const float disc = dtt1 * dtt1 + 4.0f * dtt2 * tof;
    return (-dtt1 + std::sqrt(std::max(disc, 0.0f))) / (2.0f * dtt2);
}

// Fills Q as 4 pi times sin(theta)/lambda, so Range_Stl(n) has to be set before the call.
void Set_From_Stl(Job_Description& job, int n) {
    job.Range_Q(n) = {{4.0f * Pi * job.Range_Stl(n)(1), 4.0f * Pi * job.Range_Stl(n)(2)}};
}

// The meaning of the five numbers depends on the type: wavelengths, ratio and angles for 2theta
// patterns, dtt1, dtt2 and times for time of flight, dtt1 and energies for XRAY_ENER. Any other
// type leaves the range lists of pattern n as they are.
void Read_Pattern(Job_Description& job, int n, const std::string& type, const Vec<float, 5>& v) {
    const std::string code = Upper_Case(Fixed_Text(type, 9));
    if (code == "XRAY_2THE" || code == "NEUT_2THE" || code == "XRAY_SXTA" || code == "NEUT_SXTA") {
        const float l1 = v(1) <= 0.000001f ? 1.5405f : v(1);
        float l2 = v(2);
        float ratio = v(3);
        // Without a second wavelength the first is used twice with ratio 0, so the upper limit
        // below never divides by zero.
        if (v(2) <= 0.000001f) {
            l2 = l1;
            ratio = 0.0f;
        }
        job.Lambda(n) = {{l1, l2}};
        job.Ratio(n) = ratio;
        const float tmax = v(4) >= v(5) ? 120.0f : v(5);
        job.Range_2theta(n) = {{v(4), tmax}};
        // The lower limit uses the first wavelength and the upper limit the second. For 10 to 120
        // degrees at 1.5405 this gives about 0.057 to 0.562.
        job.Range_Stl(n) = {{Sin_Deg(0.5f * v(4)) / l1, Sin_Deg(0.5f * tmax) / l2}};
        Set_From_Stl(job, n);
        // d is 0.5 divided by sin(theta)/lambda, so the limits change places: the largest angle
        // gives the smallest d, here 0.5 / 0.562 = 0.89.
        job.Range_D(n) = {{0.5f / job.Range_Stl(n)(2), 0.5f / job.Range_Stl(n)(1)}};
    } else if (code == "NEUT_TOF") {
        const float dtt1 = v(1) <= 0.000001f ? 1000.0f : v(1);
        const float dtt2 = v(2);
        job.Dtt1(n) = dtt1;
        job.Dtt2(n) = dtt2;
        // A maximum not above the minimum is replaced by twice the minimum's magnitude: 5000 and 0
        // give 5000 to 10000.
        const float tmax = v(3) >= v(4) ? 2.0f * std::fabs(v(3)) : v(4);
        job.Range_Tof(n) = {{v(3), tmax}};
        job.Range_D(n) = {{Tof_To_D(v(3), dtt1, dtt2), Tof_To_D(tmax, dtt1, dtt2)}};
        job.Range_Stl(n) = {{0.5f / job.Range_D(n)(2), 0.5f / job.Range_D(n)(1)}};
        Set_From_Stl(job, n);
    } else if (code == "XRAY_ENER") {
        const float dtt1 = v(1) <= 0.000001f ? 12.4f : v(1);
        job.Dtt1(n) = dtt1;
        job.Dtt2(n) = 0.0f;
        // The energies are stored as read; the replacements below serve the derived ranges and
        // keep zero out of the divisors.
        job.Range_Energy(n) = {{v(3), v(4)}};
        const float emin = v(3) <= 0.00001f ? 0.01f : v(3);
        const float emax = v(4) <= 0.00001f ? 2.0f : v(4);
        job.Range_D(n) = {{dtt1 / emax, dtt1 / emin}};
        job.Range_Stl(n) = {{0.5f / job.Range_D(n)(2), 0.5f / job.Range_D(n)(1)}};
        Set_From_Stl(job, n);
    }
}

}  // namespace

void Reset_Job_Description(Job_Description& job) {
    job = Job_Description{};
}

void Get_Job_Description(const Array<std::string, 1>& lines, int first, int last,
                         Job_Description& job) {
    Reset_Job_Description(job);
    Reset_FindFMT(first);
    job.Title = " General Job: Quarnel";
    std::vector<std::string> phases, commands, patterns;
    last = std::min(last, lines.ubound());
    for (int i = std::max(first, lines.lbound()); i <= last; ++i) {
        // The upper-case copy serves to recognise keywords in any case, while raw keeps the
        // spelling of phase names and commands.
        const std::string raw = Fixed_Text(Trimmed_Both(lines(i)), 120);
        const std::string line = Upper_Case(raw);
        if (line.starts_with("TITLE"))
            job.Title = line.size() >= 7 ? Fixed_Text(line.substr(6), 114) : std::string();
        else if (line.starts_with("PHASE_"))
            phases.push_back(raw);
        else if (line.starts_with("CMDL"))
            commands.push_back(raw);
        else if (line.starts_with("PATT_"))
            patterns.push_back(raw);
    }
    // At least one phase and one pattern are counted even when no line names them, which gives the
    // defaults further down an element 1 to fill.
    job.Num_Phases = std::max<int>(1, static_cast<int>(phases.size()));
    job.Num_Patterns = std::max<int>(1, static_cast<int>(patterns.size()));
    job.Num_Cmd = static_cast<int>(commands.size());
    const int np = job.Num_Patterns;
    job.Pat_Type.resize(np);
    job.Phas_Nam.resize(job.Num_Phases);
    if (job.Num_Cmd > 0) job.Cmd.resize(job.Num_Cmd);
    for (auto* list : {&job.Range_Stl, &job.Range_Q, &job.Range_D, &job.Range_2theta,
                       &job.Range_Energy, &job.Range_Tof, &job.Lambda})
        list->resize(np);
    job.Ratio.resize(np);
    job.Dtt1.resize(np);
    job.Dtt2.resize(np);

    if (!patterns.empty()) {
        for (int n = 1; n <= np; ++n) {
            std::string line = Upper_Case(Columns(patterns[n - 1], 8, patterns[n - 1].size()));
            std::string format;
            FindFMT(0, line, "9fffff", format);
            // Leaving here keeps the patterns already read; the lists have their sizes, but later
            // patterns, phase names and commands are not filled.
            if (FindFMT_Error_Code != 0) return;
            std::string type;
            Vec<float, 5> v{};
            if (runtime::Read_Formatted(line, format, type, v(1), v(2), v(3), v(4), v(5)) != 0) {
                // A failed read is passed on through the same code that FindFMT uses, so the
                // caller has one place to check.
                FindFMT_Error_Code = 1;
                return;
            }
            job.Pat_Type(n) = Fixed_Text(type, 16);
            Read_Pattern(job, n, type, v);
        }
    } else {
        job.Pat_Type(1) = "XRAY_2THE";
        job.Lambda(1) = {{1.5405f, 1.5405f}};
        job.Ratio(1) = 0.0f;
        job.Range_2theta(1) = {{0.0f, 120.0f}};
        job.Range_Stl(1) = {{0.0f, Sin_Deg(60.0f) / 1.5405f}};
        Set_From_Stl(job, 1);
        // The default range starts at angle 0, where sin(theta)/lambda is 0, so the upper d limit
        // is set to infinity directly rather than by a division.
        job.Range_D(1) = {{0.5f / job.Range_Stl(1)(2), std::numeric_limits<float>::infinity()}};
    }
    if (phases.empty())
        job.Phas_Nam(1) = job.Title;
    else
        for (int k = 1; k <= job.Num_Phases; ++k)
            job.Phas_Nam(k) = Fixed_Text(Columns(phases[k - 1], 8, 120), 128);
    for (int k = 1; k <= job.Num_Cmd; ++k)
        job.Cmd(k) = Fixed_Text(Columns(commands[k - 1], 8, 120), 128);
}

}  // namespace quarnel
