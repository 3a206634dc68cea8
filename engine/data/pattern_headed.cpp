// Headed formats with monitors or standard deviations: codes 5, 7 and 8.

#include <algorithm>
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

namespace {

void list_heading_line(std::string_view line) {
    List("   -> " + std::string(quarnel::Trimmed(Cut(line, 132))));
}

void read_tsamp_or_stop(int n, std::string_view line) {
    if (line.find("TSAMP") == std::string_view::npos) return;
    float t = 0.0f;
    if (rt::Read_List(Text_After(line, "TSAMP"), t) != rt::IO_OK) Stop_Bad_Intensity_File();
    Pattern_Block.Sample_Temperature(n) = t;
}

void read_range(std::string& line, float& thmin, float& step, float& thmax) {
    Next_Data_Line(line);
    if (!Read_Range_Line(line, thmin, step, thmax)) Stop_Bad_Intensity_File();
}

// The mean of VAR/max(Y, 0.001) over the pattern's points.
float mean_variance_ratio(int n) {
    auto& pa = Point_Arrays;
    const int npts = Pattern_Block.NPTS(n);
    double s = 0.0;
    for (int i = 1; i <= npts; ++i) s += pa.VAR(i, n) / std::max(pa.Y(i, n), 0.001f);
    return static_cast<float>(s / npts);
}

}  // namespace

void Read_Monitor_Data(int n) {
    Read_By_Library(n, quarnel::Read_B73_Pattern);
}

void Read_Triplet_Data(int n) {
    Read_By_Library(n, quarnel::Read_Triplet_Pattern);
}

void Read_Sigma_Block_Data(int n) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    std::string line1, line2, line;
    List(" -> Heading of input data:");
    List("");
    Next_Data_Line(line1);
    read_tsamp_or_stop(n, line1);
    Next_Data_Line(line2);
    list_heading_line(line1);
    list_heading_line(line2);
    List("");
    float thmin = 0.0f, step = 0.0f, thmax = 0.0f;
    read_range(line, thmin, step, thmax);
    const int npts = Range_Point_Count(thmin, step, thmax, 1.005f);
    if (npts < 20) Stop_Bad_Intensity_File();
    Check_Point_Count(npts);
    pb.NPTS(n) = npts;
    pb.Thmin(n) = thmin;
    pb.Step(n) = step;
    pb.Thmax(n) = thmax;
    // Both blocks must be whole: a file that ends within them would leave points without
    // intensity or variance.
    auto read_block = [&](auto& column, std::string_view what) {
        Read_Record_Block(npts, 10, 8, what, [&](std::string_view l, int g, int i) {
            return Field_Real(l, 8 * g + 1, 8, 0, column(i, n));
        });
    };
    read_block(pa.Y, "Intensities");
    read_block(pa.VAR, "Standard deviations");
    for (int i = 1; i <= npts; ++i) {
        float& var = pa.VAR(i, n);
        var = var * var;
        pa.IWW(i, n) = 1;
        pa.TXV(i, n) = thmin + static_cast<float>(i - 1) * step;
    }
    pb.VAR_RATIO(n) = mean_variance_ratio(n);
    Write_DATT_Record(n);
}

}  // namespace engine::pattern_io
