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
#include "patterns/pattern_reading.h"

namespace engine::pattern_io {

namespace rt = quarnel::runtime;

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
    Read_By_Library(n, quarnel::Read_Synchrotron_Scan_Pattern);
}

void Read_Variable_Time_Data(int n) {
    Read_By_Library(n, quarnel::Read_Time_Variable_Pattern);
}

}  // namespace engine::pattern_io
