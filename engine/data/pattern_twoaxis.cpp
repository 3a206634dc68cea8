// Two-axis formats with counter columns and fixed cells: codes 1, 2, 3 and 6.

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

namespace {

// Reads `count` (counters, counts) pairs of `counts_width` columns each, ten a record; pairs
// after the first `required` may be absent from the last record. Returns the pairs present.
int read_counter_pairs(int n, int first, int count, int counts_width, int required = -1) {
    auto& pa = Point_Arrays;
    const int width = 2 + counts_width;
    return Read_Record_Block(
        count, 10, width, "Counter and count pairs",
        [&](std::string_view line, int g, int i) {
            const int c = width * g + 1;
            return Field_Int(line, c, 2, pa.IWW(first + i - 1, n)) &&
                   Field_Real(line, c + 2, counts_width, 0, pa.Y(first + i - 1, n));
        },
        required);
}

// Y <= 1e-5 becomes 1, no counter 1; VAR = factor * Y / IWW; points at THMIN + (i - 1) STEP.
void counter_point_rules(int n, float factor, bool below_one_is_one) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    const float thmin = pb.Thmin(n), step = pb.Step(n);
    Require_Some_Count(n, pb.NPTS(n));
    for (int i = 1; i <= pb.NPTS(n); ++i) {
        float& y = pa.Y(i, n);
        std::int32_t& iww = pa.IWW(i, n);
        if (y <= 1.0e-5f) y = 1.0f;
        if (below_one_is_one ? iww < 1 : iww == 0) iww = 1;
        if (iww < 0) Stop_At_Data_Line(" => A negative number of counters in the data file");
        pa.VAR(i, n) = y * factor / static_cast<float>(iww);
        pa.TXV(i, n) = thmin + static_cast<float>(i - 1) * step;
    }
}

}  // namespace

void Read_Counter_Pairs_Data(int n) {
    Read_By_Library(n, quarnel::Read_Pattern_K7R_Old);
}

void Read_Dated_Cells_Data(int n) {
    Read_By_Library(n, quarnel::Read_Dated_Cells_Pattern);
}

void Read_Numor_Data(int n) {
    auto& pb = Pattern_Block;
    std::string line;
    List("  -> Parameters from *.dat file:");
    Next_Data_Line(line);
    std::int32_t nset = 0;
    if (!Field_Int(line, 1, 5, nset)) Stop_Bad_Intensity_File();
    List_Formatted("(a,i5)", "     Nset:", nset);

    Next_Data_Line(line);
    const std::string_view l2 = line;
    const std::string a18(quarnel::Trimmed(l2.size() > 1 ? l2.substr(1, 18) : ""));
    const std::string a10(quarnel::Trimmed(l2.size() > 19 ? l2.substr(19, 10) : ""));
    const std::string title(quarnel::Trimmed(l2.size() > 29 ? l2.substr(29, 72) : ""));
    List(rt::Format_Text("(a18,1x,a10,1x,a)", a18, a10, title));

    Next_Data_Line(line);
    std::int32_t first = 0, numor = 0;
    if (rt::Read_List(line, first, numor) != rt::IO_OK) Stop_Bad_Intensity_File();
    pb.NUMOR(n) = numor;
    List(rt::Format_Text("(3i8)", first, numor));

    Next_Data_Line(line);
    float v[13] = {};
    bool ok = Field_Real(line, 1, 13, 0, v[1]) && Field_Real(line, 14, 9, 0, v[2]);
    for (int k = 3; k <= 12 && ok; ++k) ok = Field_Real(line, 24 + 9 * (k - 3), 8, 3, v[k]);
    if (!ok) Stop_Bad_Intensity_File();
    List(rt::Format_Text("(f13.0,f9.0,1x,10(f8.3,1x))", v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                         v[8], v[9], v[10], v[11], v[12]));
    pb.Thmin(n) = v[3];
    pb.Step(n) = v[9];
    pb.Sample_Temperature(n) = v[12];

    Next_Data_Line(line);
    std::int32_t npts = 0;
    if (!Field_Int(line, 1, 4, npts)) Stop_Bad_Intensity_File();
    const std::string text(
        quarnel::Trimmed(line.size() > 4 ? std::string_view(line).substr(4) : std::string_view{}));
    List(rt::Format_Text("(i4,a,a)", npts, " ", text));
    const float tsamp = pb.Sample_Temperature(n);
    List(rt::Format_Text("(a,i6,f8.4)", " -> Numor & Tsample: ", numor, tsamp));
    if (Run_Controls.Rpa > 0)
        rt::Write_Line(Rpa_Unit,
                       rt::Format_Text("(a,i8,i4,f12.2,7f8.3,a)", "DATT ", numor, 1, tsamp, v[10],
                                       v[11], v[4], v[5], v[6], v[7], v[8], text));
    Summary(rt::Format_Text("(a,i6,f8.2)", " => Numor & Tsample: ", numor, tsamp));

    if (npts < 1) Stop_Bad_Intensity_File();
    const int nlines = static_cast<int>(std::lround(static_cast<double>(npts) / 10.0));
    List_Formatted("(a,i5)", " => Number of data lines: ", nlines);
    List("");
    pb.NPTS(n) = npts;
    pb.Thmax(n) = pb.Thmin(n) + static_cast<float>(npts - 1) * pb.Step(n);
    Check_Point_Count(10 * nlines);
    Check_Point_Count(npts);
    // The last line may stop at the last point of the pattern.
    read_counter_pairs(n, 1, 10 * nlines, 8, std::min(npts, 10 * nlines));
    Next_Data_Line(line);
    std::int32_t bank = 0;
    if (!Field_Int(line, 1, 10, bank)) Stop_Bad_Intensity_File();
    DATA_BANK = bank;
    counter_point_rules(n, 1.0f, true);
}

void Read_Summed_Detector_Data(int n) {
    Read_By_Library(n, quarnel::Read_Pattern_K7R);
}

}  // namespace engine::pattern_io
