#include "patterns/profile_contributions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace quarnel {

namespace {

namespace rt = runtime;

// The contributions of one point: ceil(n / 8) lines of the writer's layout (24x,8f12.4), from
// line `file_line` + 1 on (which it counts on); a line its fields do not hold is recorded.
bool Read_Contributions(int unit, int count, Spr_File_Point& point, int& file_line,
                        std::vector<int>& unreadable) {
    int left = count;
    std::string line;
    while (left > 0) {
        if (rt::Read_Line(unit, line) != rt::IO_OK) return false;
        ++file_line;
        std::array<float, 8> v{};
        const int k = std::min(left, 8);
        std::span<float> values(v.data(), k);
        if (rt::Read_Formatted(line, "(24x,8f12.4)", values) != rt::IO_OK ||
            !std::all_of(v.begin(), v.begin() + k, [](float x) { return std::isfinite(x); }))
            unreadable.push_back(file_line);
        point.Contrib.insert(point.Contrib.end(), v.begin(), v.begin() + k);
        left -= k;
    }
    return true;
}

}  // namespace

Spr_Read_Result Read_Spr_Contents(const std::string& path, int& reflection_limit,
                                  Spr_File_Record& spr) {
    spr = Spr_File_Record{};
    const int unit = rt::First_Free_Unit();
    rt::Open_Options how;
    how.status = rt::File_Status::Old;
    how.action = rt::File_Action::Read;
    if (unit < 1 || rt::Open_Unit(unit, path, how) != rt::IO_OK) return Spr_Read_Result::Not_Opened;
    std::string line;
    int npoi = 0;
    int neff = 0;
    // The header is read whole: cut at a width, a count running on across it would be read
    // short, and the unit's word cut.
    if (rt::Read_Line(unit, line) != rt::IO_OK || rt::Read_Line(unit, line) != rt::IO_OK ||
        rt::Read_List(line, npoi, neff) != 0) {
        rt::Close_Unit(unit);
        return Spr_Read_Result::Bad_Header;
    }
    const std::string head(Trimmed(line));
    const std::size_t blank = head.find_last_of(' ');
    spr.X_Unit = Fixed_Text(blank == std::string::npos ? head : head.substr(blank + 1), 6);
    spr.Npoi_Announced = npoi;
    spr.Npoi = std::max(npoi, 0);
    spr.Neff = neff;
    if (reflection_limit == 0) reflection_limit = neff;
    rt::Read_Line(unit, line);
    rt::Read_Line(unit, line);
    int file_line = 4;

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
        ++file_line;
        Spr_File_Point point;
        point.Line = file_line;
        int ordinal = 0;
        int index = 0;
        std::array<float, 5> v{};
        // A value that is not finite (NaN) is read as none, as a word that is no number is.
        if (rt::Read_List(line, ordinal, index, nref1, nref2, v[0], v[1], v[2], v[3], v[4]) == 0 &&
            std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); })) {
            point.Yobs = v[0];
            point.Sigma2 = v[1];
            point.Ycal = v[2];
            point.Background = v[3];
            point.Abscissa = v[4];
        } else {
            spr.Unreadable_Point_Lines.push_back(i);
            spr.Unreadable_File_Lines.push_back(file_line);
        }
        sum_sigma2 += point.Sigma2;
        point.NRef1 = nref1;
        point.NRef2 = nref2;
        if (nref2 > reflection_limit) {
            spr.Npoi = i - 1;
            spr.End_Line = file_line;
            break;
        }
        sum_yobs += point.Yobs;
        // The range of contributing reflections, in 64 bits: a first reflection of -2147483648
        // would make the count overflow. One that starts below the first reflection, or ends
        // before it starts, is a line that cannot be read; its point takes no contributions.
        const long long range = static_cast<long long>(nref2) - nref1 + 1;
        if (nref1 < 1 || range < 0) {
            if (spr.Unreadable_File_Lines.empty() || spr.Unreadable_File_Lines.back() != file_line)
                spr.Unreadable_File_Lines.push_back(file_line);
        }
        const int count = nref1 < 1 ? 0 : static_cast<int>(std::max(range, 0LL));
        point.Contrib.reserve(static_cast<std::size_t>(std::min(count, 4096)));
        const bool complete =
            Read_Contributions(unit, count, point, file_line, spr.Unreadable_File_Lines);
        spr.Points.push_back(std::move(point));
        if (!complete) {
            spr.Npoi = i;
            break;
        }
    }
    spr.Sum_Yobs = static_cast<float>(sum_yobs);
    spr.Mean_Sigma2 = npoi > 0 ? static_cast<float>(sum_sigma2 / npoi) : 0.0f;
    rt::Close_Unit(unit);
    return Spr_Read_Result::Read;
}

}  // namespace quarnel
