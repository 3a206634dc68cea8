// Intensities that are not plain counts of one counting time: code 4 (intensities with their
// standard deviations), code -4 (dated synchrotron scans) and codes 11, -11 (variable time).

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/data/pattern_common.h"
#include "engine/data/pattern_formats.h"
#include "engine/data/pattern_reader.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace engine::pattern_io {

namespace rt = quarnel::runtime;

namespace {

// Counter dead time of the synchrotron scans, seconds.
constexpr float Dead_Time = 2.4621e-06f;

struct Scan_Point {
    float counts = 0.0f;
    float monitor = 0.0f;
};

Scan_Point read_scan_point(std::string_view line, bool aug86) {
    Scan_Point p;
    const bool ok =
        aug86 ? Field_Real(line, 52, 10, 0, p.monitor) && Field_Real(line, 63, 10, 0, p.counts)
              : Field_Real(line, 25, 7, 0, p.counts) && Field_Real(line, 33, 7, 0, p.monitor);
    if (!ok) Stop_Bad_Intensity_File();
    return p;
}

}  // namespace

void Read_Sigma_Line_Data(int n) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    std::string line;
    do {
        if (Read_Data_Line(line) != rt::IO_OK)
            Stop_At_Data_Line(" => End of the data file before its range line");
    } while (Left_Adjusted(line).substr(0, 1) == "!");
    float thmin = 0.0f, step = 0.0f, thmax = 0.0f;
    if (!Read_Range_Line(line, thmin, step, thmax)) Stop_Bad_Intensity_File();
    const int npts = Range_Point_Count(thmin, step, thmax, 1.5f);
    Check_Point_Count(npts);
    pb.NPTS(n) = npts;
    pb.Thmin(n) = thmin;
    pb.Step(n) = step;
    pb.Thmax(n) = thmax;
    // Each line must hold its values: a cut line would read its missing fields as zeros.
    auto read_line = [&](float& (*column)(int, int), int first, int count, int decimals,
                         std::string_view what) {
        if (Read_Data_Line(line) != rt::IO_OK) Stop_Short_Block(what, first - 1, npts);
        for (int j = 0; j < count; ++j) {
            if (8 * j >= Record_Length(line) ||
                !Field_Real(line, 8 * j + 1, 8, decimals, column(first + j, n)))
                Stop_Short_Block(what, first - 1 + j, npts);
        }
        if (Record_Length(line) > 8 * count) Stop_Values_Left_Over(what, npts);
    };
    for (int first = 1; first <= npts; first += 10) {
        const int count = std::min(10, npts - first + 1);
        read_line([](int i, int k) -> float& { return Point_Arrays.Y(i, k); }, first, count, 0,
                  "Intensities");
        read_line([](int i, int k) -> float& { return Point_Arrays.VAR(i, k); }, first, count, 1,
                  "Standard deviations");
    }
    pa.VAR(1, n) = pa.VAR(1, n) * pa.VAR(1, n);
    pa.TXV(1, n) = thmin;
    for (int i = 2; i <= npts; ++i) {
        float sigma = pa.VAR(i, n);
        if (sigma < 1.0e-5f) sigma = 1.0f;
        if (pa.Y(i, n) < 1.0e-5f) pa.Y(i, n) = pa.Y(i - 1, n);
        pa.VAR(i, n) = sigma * sigma;
        pa.TXV(i, n) = thmin + static_cast<float>(i - 1) * step;
    }
    double s = 0.0;
    for (int i = 1; i <= npts; ++i) {
        // Only a first point without intensity can reach here at zero; its term is bounded.
        const float y = pa.Y(i, n);
        s += pa.VAR(i, n) / (y < 1.0e-5f ? std::max(y, 0.001f) : y);
    }
    pb.VAR_RATIO(n) = static_cast<float>(s / npts);
    Write_DATT_Record(n);
}

void Read_Synchrotron_Scan_Data(int n) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    std::string line;
    Next_Data_Line(line);
    const std::string date_code(quarnel::Trimmed(Cut(line, 5)));
    List(std::string(quarnel::Trimmed(line.size() > 5 ? std::string_view(line).substr(5, 56)
                                                      : std::string_view{})));
    Next_Data_Line(line);
    std::int32_t scans = 0;
    float m0_ref = 0.0f;
    if (!Field_Int(line, 1, 8, scans) || !Field_Real(line, 9, 8, 0, m0_ref))
        Stop_Bad_Intensity_File();
    const bool aug86 = date_code == "AUG86";
    if (date_code != "OCT85" && date_code != "FEB86" && !aug86) {
        // Without the date code the columns of the counts are unknown.
        List("     When was this data taken. OCT85,FEB86 or AUG86 ?");
        Stop_At_Data_Line("     When was this data taken. OCT85,FEB86 or AUG86 ?");
    }
    if (scans < 1 || m0_ref == 0.0f) Stop_Bad_Intensity_File();
    int npts = 0;
    double ratio = 0.0;
    // The rule below makes a normalised intensity near zero 1: the counts tell whether the
    // scans hold any.
    bool some_count = false;
    for (int s = 1; s <= scans; ++s) {
        Next_Data_Line(line);
        float h[6] = {};
        for (int k = 0; k < 6; ++k)
            if (!Field_Real(line, 8 * k + 1, 8, 0, h[k])) Stop_Bad_Intensity_File();
        const float a = h[0], step = h[1], b = h[2], t = h[3], m0 = h[4], bg = h[5];
        pb.Step(n) = step;
        int m = Range_Point_Count(a, step, b, 1.5f);
        if (s == 1) pb.Thmin(n) = a;
        if (s == scans) pb.Thmax(n) = b;
        if (!(t > 0.0f)) Stop_Bad_Intensity_File();
        // A later scan begins at the last point of the one before: its first line is passed
        // over and m - 1 points join the pattern.
        if (s > 1) {
            Next_Data_Line(line);
            m -= 1;
        }
        Check_Point_Count(npts + m);
        for (int i = 1; i <= m; ++i) {
            Next_Data_Line(line);
            const Scan_Point p = read_scan_point(line, aug86);
            const int j = npts + i;
            const float r = p.counts / t;
            const float f = 1.0f - Dead_Time * r;
            const float g = ((p.monitor - m0) / m0_ref) * t * f;
            if (p.counts < 0.0f || !(f > 0.0f) || g == 0.0f) Stop_Bad_Intensity_File();
            some_count = some_count || p.counts > 1.0e-5f;
            float y = ((r / f - bg) * m0_ref) / (p.monitor - m0);
            pa.VAR(j, n) = t * r / (g * g);
            if (std::fabs(y) < 0.01f) y = 1.0f;
            pa.Y(j, n) = y;
            pa.TXV(j, n) = pb.Thmin(n) + static_cast<float>(j - 1) * pb.Step(n);
            ratio += pa.VAR(j, n) / y;
        }
        npts += m;
    }
    if (!some_count) Stop_Without_Counts(n);
    pb.NPTS(n) = npts;
    pb.VAR_RATIO(n) = static_cast<float>(ratio / std::max(npts, 1));
    Write_DATT_Record(n);
}

void Read_Variable_Time_Data(int n) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    std::string line;
    Read_Heading_With_Temperature(n, line);
    List("   -> " + std::string(quarnel::Trimmed(Cut(line, 132))));
    for (int k = 2; k <= 4; ++k) {
        Next_Data_Line(line);
        List("   -> " + std::string(quarnel::Trimmed(Cut(line, 132))));
    }
    Next_Data_Line(line);
    float thmin = 0.0f, step = 0.0f, thmax = 0.0f;
    if (!Read_Range_Line(line, thmin, step, thmax)) Stop_Bad_Intensity_File();
    const int npts = Range_Point_Count(thmin, step, thmax, 1.5f);
    List(rt::Format_Text("(a,3f10.4,i8)", "   -> THMIN,STEP,THMAX, NPTS: ", thmin, step, thmax,
                         npts));
    Check_Point_Count(npts);
    pb.NPTS(n) = npts;
    pb.Thmin(n) = thmin;
    pb.Step(n) = step;
    pb.Thmax(n) = thmax;
    // The counting times stay in the background column while the pattern is read.
    auto& time = pa.BK;
    Read_Record_Block(npts, 5, 16, "Time and count pairs", [&](std::string_view l, int g, int i) {
        return Field_Real(l, 16 * g + 1, 6, 0, time(i, n)) &&
               Field_Real(l, 16 * g + 7, 10, 0, pa.Y(i, n));
    });
    double total = 0.0;
    for (int i = 1; i <= npts; ++i) {
        if (time(i, n) < 1.0e-6f) {
            Write_Message(" => The counting time of point " + std::to_string(i) + " is zero");
            Stop_At_Data_Line(" Zero time in *.DAT ");
        }
        pa.TXV(i, n) = thmin + static_cast<float>(i - 1) * step;
        total += time(i, n);
    }
    const float mean_time = static_cast<float>(total / npts);
    List(rt::Format_Text("(a,a,f10.4)", " => Variable time data collection,",
                         " Normalizing Time: ", mean_time));
    for (int i = 1; i <= npts; ++i) {
        pa.Y(i, n) = pa.Y(i, n) * mean_time / time(i, n);
        pa.VAR(i, n) = pa.Y(i, n);
        time(i, n) = 0.0f;
    }
}

}  // namespace engine::pattern_io
