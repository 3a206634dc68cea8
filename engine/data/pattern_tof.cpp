// Multi-bank time-of-flight files (codes 14 and -14): a heading, then one bank a pattern, each
// a BANK line and one (time of flight, intensity, standard deviation) point a line.

#include <cmath>
#include <string>

#include "engine/data/pattern_common.h"
#include "engine/data/pattern_formats.h"
#include "engine/data/pattern_reader.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace engine::pattern_io {

namespace rt = quarnel::runtime;

namespace {

template <class... Items>
void read_keyword_value(std::string_view text, Items&... items) {
    if (rt::Read_List(text, items...) != rt::IO_OK)
        Stop_At_Data_Line(" => A keyword value of the time-of-flight file cannot be read");
}

// Title, keywords and the first BANK line of the file.
void read_heading(int n, std::string& line) {
    auto& pb = Pattern_Block;
    fac_y = 1000.0f;
    Data_Instrument_Name.clear();
    float t = -1.0f;
    if (Read_Data_Line(line) != rt::IO_OK)
        Stop_At_Data_Line(" => The time-of-flight file ends before its first BANK line");
    quarnel::Set_Text(Data_File_Title, line, 132);
    const std::size_t i = Data_File_Title.find("T=");
    const std::size_t j = Data_File_Title.find('K');
    if (i != std::string::npos && j != std::string::npos) {
        const std::string_view text = j > i + 2
                                          ? std::string_view(Data_File_Title)
                                                .substr(i + 2, std::min<std::size_t>(j - i - 2, 14))
                                          : std::string_view{};
        float value = 0.0f;
        if (rt::Read_List(text, value) == rt::IO_OK) {
            t = value;
            pb.Sample_Temperature(n) = t;
        }
    }
    List(" -> Format ISIS multi-bank ");
    List(" -> Title: " + Data_File_Title);
    if (t > 0.0f) List_Formatted("(a,f8.2)", " -> Temperature read in Kelvin:", t);
    for (;;) {
        if (Read_Data_Line(line) != rt::IO_OK)
            Stop_At_Data_Line(" => The time-of-flight file ends before its first BANK line");
        line.resize(std::min<std::size_t>(line.size(), 132));
        if (Begins(line, "BANK")) break;
        if (line.find("fac_y") != std::string::npos)
            read_keyword_value(Text_After(line, "fac_y"), fac_y);
        if (line.find("Instrument:") != std::string::npos)
            quarnel::Set_Text(Data_Instrument_Name, Left_Adjusted(Text_After(line, "Instrument:")),
                              132);
        if (line.find("Run number :") != std::string::npos && !Data_Instrument_Name.empty()) {
            std::int32_t numor = 0;
            read_keyword_value(Text_After(line, Data_Instrument_Name), numor);
            pb.NUMOR(n) = numor;
        }
        if (line.find("TEMP2") != std::string::npos) {
            float value = 0.0f;
            read_keyword_value(Text_After(line, "TEMP2"), value);
            pb.Sample_Temperature(n) = value;
        } else if (line.find("TSAMP") != std::string::npos) {
            float value = 0.0f;
            if (rt::Read_List(Text_After(line, "TSAMP"), value) != rt::IO_OK) value = 0.0f;
            pb.Sample_Temperature(n) = value;
        }
        List(" -> COMMENT: " + std::string(quarnel::Trimmed(line)));
    }
    Ralf_Binning = line.find("RALF") != std::string::npos;
}

// X, Y and sigma of a data line: false when the line does not hold three readable values.
bool read_point(std::string_view line, float& x, float& y, float& s) {
    float v[3];
    std::string_view rest = line, item;
    int k = 0;
    while (k < 3 && Next_Item(rest, item) && Item_Real(item, v[k])) ++k;
    if (k == 3) {
        x = v[0];
        y = v[1];
        s = v[2];
        return true;
    }
    std::string text(line), format;
    FindFMT_On_Data_Line(text, "fff", format);
    if (quarnel::FindFMT_Error_Code == -1) return false;
    if (quarnel::FindFMT_Error_Code != 0) Stop_On_Data_Format_Error();
    if (rt::Read_List(line, x, y, s) != rt::IO_OK) return false;
    Require_Finite({x, y, s});
    return true;
}

}  // namespace

void Read_Multibank_TOF_Data(int n) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    std::string line;
    if (!Data_Unit_Kept) read_heading(n, line);
    pb.Constant_Step(n) = 0;
    pb.VAR_RATIO(n) = 1.0f;
    if (Ralf_Binning) {
        List(" => Input Data for RALF binning type are internally modified");
        List("    Intensities and Standard deviations are trasformed as:");
        List("          Ycorr(i)=fac_y*Yread(i)/(TOF(i+1)-TOF(i))");
        List("          Scorr(i)=fac_y*Sread(i)/(TOF(i+1)-TOF(i))  (with fac_y=1000 by default)");
    }
    const float tof_min = Instrument_Resolution.Tof_Min_i(n);
    const float tof_max = Instrument_Resolution.Tof_Max_i(n);
    double sum_of_variances = 0.0;
    int k = 0;
    const int lines = Point_Capacity();
    for (int l = 1; l <= lines; ++l) {
        if (Read_Data_Line(line) != rt::IO_OK) break;
        if (line.size() > 132) line.resize(132);
        if (quarnel::Trimmed(line).empty() || line[0] == '!' || line[0] == '#') continue;
        if (Begins(line, "BANK")) break;
        float x = 0.0f, y = 0.0f, sigma = 0.0f;
        if (!read_point(line, x, y, sigma)) continue;
        if ((tof_min > 1.0f && x < tof_min) || (tof_max > 1.0f && x > tof_max)) continue;
        if (std::fabs(x) < 1.0e-5f && std::fabs(y) < 1.0e-5f && std::fabs(sigma) < 1.0e-5f) break;
        ++k;
        pa.TXV(k, n) = x;
        const float yf = fac_y * y;
        float s2 = (fac_y * sigma) * (fac_y * sigma);
        sum_of_variances += s2;
        if (s2 < 1.0e-5f) s2 = fac_y;
        if (yf >= 1.0e-5f) {
            pa.Y(k, n) = yf;
            pa.VAR(k, n) = s2;
        } else {
            pa.Y(k, n) = 1.0e-5f;
            pa.VAR(k, n) = fac_y;
        }
        if (!Ralf_Binning)
            pa.IWW(k, n) = std::max(1, static_cast<int>(std::lround(pa.Y(k, n) / pa.VAR(k, n))));
    }
    if (Ralf_Binning) {
        for (int i = 1; i <= k - 1; ++i) {
            const float w = pa.TXV(i + 1, n) - pa.TXV(i, n);
            if (!(w > 0.0f)) Stop_At_Data_Line(" => RALF binning needs increasing times of flight");
            pa.Y(i, n) /= w;
            pa.VAR(i, n) /= w * w;
            pa.IWW(i, n) = std::max(1, static_cast<int>(std::lround(pa.Y(i, n) / pa.VAR(i, n))));
        }
        k -= 1;
    }
    if (k < 2) Stop_Bad_Intensity_File();
    pb.NPTS(n) = k;
    pb.Thmin(n) = pa.TXV(1, n);
    pb.Thmax(n) = pa.TXV(k, n);
    pb.Step(n) = (pb.Thmax(n) - pb.Thmin(n)) / static_cast<float>(k - 1);
    List_Formatted("(a,g14.6)", "    Sum of variances: ", static_cast<float>(sum_of_variances));
    if (sum_of_variances < 1.0e-5) {
        for (int i = 1; i <= k; ++i) pa.VAR(i, n) = pa.Y(i, n);
        pb.VAR_RATIO(n) = 1.0f;
        List(
            "    Warning! Problem reading variances! => Variance assumed to be equal to "
            "Intensity ");
    } else {
        double s = 0.0;
        for (int i = 1; i <= k; ++i)
            s += static_cast<double>(pa.Y(i, n)) * pa.Y(i, n) / pa.VAR(i, n);
        List_Formatted("(a,f12.4)",
                       "    Maximum R-expected: ", static_cast<float>(100.0 * std::sqrt(k / s)));
    }
}

}  // namespace engine::pattern_io
