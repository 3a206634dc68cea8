#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/control/phase_reading.h"
#include "engine/control/phase_records.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"

namespace engine {

namespace {

namespace rt = quarnel::runtime;

bool Is_Index_Digit(char c) {
    return c >= '1' && c <= '9';
}

// Only the last component of a path can hold the extension: "../jobs/run5" has none.
bool Has_Extension(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    return last.find('.') != std::string_view::npos;
}

int Reversed_Position(int nref) {
    return std::max(1, Dimensions.MaxREFLX - nref + 1);
}

// The contributions of one point: ceil(n / 8) lines of the writer's layout (24x,8f12.4).
bool Read_Contributions(int unit, Spr_Point& point) {
    int left = point.N_Contrib;
    std::string line;
    while (left > 0) {
        if (rt::Read_Line(unit, line) != rt::IO_OK) return false;
        std::array<float, 8> v{};
        const int k = std::min(left, 8);
        std::span<float> values(v.data(), k);
        rt::Read_Formatted(line, "(24x,8f12.4)", values);
        point.Contrib.insert(point.Contrib.end(), v.begin(), v.begin() + k);
        left -= k;
    }
    return true;
}

}  // namespace

bool Is_Zero_Code_Text(std::string_view text) {
    return text.find_first_of("123456789") == std::string_view::npos;
}

bool Is_Index_One(std::string_view text) {
    const std::string_view t = quarnel::Trimmed(text);
    std::size_t start = 0;
    if (t.size() >= 2 && Is_Index_Digit(t[1])) {
        start = 1;
    } else if (t.size() >= 3 && Is_Index_Digit(t[2])) {
        start = 2;
    } else {
        return false;
    }
    int index = 0;
    if (rt::Read_List(t.substr(start), index) != 0) return false;
    return index == 1;
}

void Read_Spr_File(std::string_view file_name) {
    const std::string name(quarnel::Trimmed(file_name));
    const std::string path = Has_Extension(name) ? name : name + ".spr";
    int unit = 0;
    quarnel::Find_Free_Unit(unit);
    rt::Open_Spec spec;
    spec.status = rt::File_Status::Old;
    spec.action = rt::File_Action::Read;
    if (unit < 1 || rt::Open_Unit(unit, path, spec) != rt::IO_OK) {
        phase_reading::Set_Error(100,
                                 " Error reading the profile intensity file: " + name + ".spr");
        return;
    }
    Spr_Profile_Record& spr = Spr_Profile_Data;
    spr = Spr_Profile_Record{};
    std::string line;
    int npoi = 0;
    int neff = 0;
    if (rt::Read_Line(unit, line) != rt::IO_OK || rt::Read_Line(unit, line) != rt::IO_OK ||
        rt::Read_List(quarnel::Fixed_Text(line, 80), npoi, neff) != 0) {
        rt::Close_Unit(unit);
        phase_reading::Set_Error(
            100, " Error reading the header of the profile intensity file: " + path);
        return;
    }
    const std::string head = quarnel::Fixed_Text(line, 80);
    const std::size_t blank = head.find_last_of(' ');
    spr.X_Unit =
        quarnel::Fixed_Text(blank == std::string_view::npos ? head : head.substr(blank + 1), 6);
    spr.Npoi = std::max(npoi, 0);
    spr.Neff = neff;
    if (Run_Controls.Num_Ref == 0) Run_Controls.Num_Ref = neff;
    rt::Read_Line(unit, line);
    rt::Read_Line(unit, line);

    // Points are appended as they are read, so a header announcing more points than the file
    // holds costs no memory; the file's end ends the points.
    double sum_sigma2 = 0.0;
    double sum_yobs = 0.0;
    int nref1 = 0;
    int nref2 = 0;
    for (int i = 1; i <= spr.Npoi; ++i) {
        if (rt::Read_Line(unit, line) != rt::IO_OK) {
            spr.Npoi = i - 1;
            break;
        }
        Spr_Point point;
        int ordinal = 0;
        int index = 0;
        std::array<float, 5> v{};
        if (rt::Read_List(line, ordinal, index, nref1, nref2, v[0], v[1], v[2], v[3], v[4]) == 0) {
            point.Yobs = v[0];
            point.Sigma2 = v[1];
            point.Ycal = v[2];
            point.Background = v[3];
            point.Abscissa = v[4];
        } else {
            Write_Message(" Warning!!, unreadable point line " + std::to_string(i) +
                          " in the profile intensity file: " + path);
        }
        sum_sigma2 += point.Sigma2;
        point.N_Contrib = std::max(nref2 - nref1 + 1, 0);
        point.NRef1_Pos = Reversed_Position(nref1);
        point.NRef2_Pos = Reversed_Position(nref2);
        if (nref2 > Run_Controls.Num_Ref) {
            spr.Npoi = i - 1;
            break;
        }
        sum_yobs += point.Yobs;
        point.Contrib.reserve(static_cast<std::size_t>(std::min(point.N_Contrib, 4096)));
        const bool complete = Read_Contributions(unit, point);
        spr.Points.push_back(std::move(point));
        if (!complete) {
            spr.Npoi = i;
            break;
        }
    }
    spr.Sum_Yobs = static_cast<float>(sum_yobs);
    spr.Mean_Sigma2 = npoi > 0 ? static_cast<float>(sum_sigma2 / npoi) : 0.0f;
    rt::Close_Unit(unit);
}

}  // namespace engine
