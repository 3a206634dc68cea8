#include "patterns/profile_contributions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_numbers.h"
#include "numerics/widened_records.h"

namespace quarnel {

namespace {

namespace rt = runtime;

// The next line of the unit with its separators made blanks; false at the end of the file, or
// with the fault recorded (line `number`) where the line holds what no line of text holds.
bool Next_Line(int unit, std::string& line, int number, Spr_File_Record& spr) {
    if (rt::Read_Line(unit, line) != rt::IO_OK) return false;
    if (const Line_Fault fault = Blank_Line_Separators(line); fault != Line_Fault::None) {
        spr.Fault = fault;
        spr.Fault_Line = number;
        return false;
    }
    return true;
}

// The writer's layouts: a point (4i6,7f12.3), its contributions (24x,8f12.4), right-adjusted.
// A value its field cannot hold is written whole, after a blank, and moves the fields after it;
// the records are read as `Record_Texts` reads them, so that every value is taken whole.
// clang-format off
const std::array<Record_Column, 11> Point_Columns = {
    {{0, 6}, {6, 6}, {12, 6}, {18, 6}, {24, 12}, {36, 12}, {48, 12}, {60, 12}, {72, 12},
     {84, 12}, {96, 12}}};
const std::array<Record_Column, 8> Contribution_Columns = {
    {{24, 12}, {36, 12}, {48, 12}, {60, 12}, {72, 12}, {84, 12}, {96, 12}, {108, 12}}};
// clang-format on

// A real of a record, whole by the grammar of a number (Fortran's exponent letter D allowed);
// a field of blanks is 0.
bool Real_Text(std::string_view text, float& value) {
    text = Trimmed_Both(text, Blanks_And_Tabs);
    if (text.empty()) {
        value = 0.0f;
        return true;
    }
    return Read_Number(text, value, {.D_Exponent = true}) && std::isfinite(value);
}

bool Integer_Text(std::string_view text, int& value) {
    text = Trimmed_Both(text, Blanks_And_Tabs);
    return !text.empty() && Integer_Form(text, true, value) == 1;
}

// The contributions of one point: ceil(n / 8) lines of the writer's layout (24x,8f12.4), from
// line `file_line` + 1 on (which it counts on); a line that does not hold them is recorded.
bool Read_Contributions(int unit, int count, Spr_File_Point& point, int& file_line,
                        Spr_File_Record& spr) {
    std::vector<int>& unreadable = spr.Unreadable_File_Lines;
    int left = count;
    std::string line;
    std::vector<std::string_view> texts;
    while (left > 0) {
        if (!Next_Line(unit, line, file_line + 1, spr)) return false;
        ++file_line;
        std::array<float, 8> v{};
        const int k = std::min(left, 8);
        bool read = Record_Texts(line, std::span(Contribution_Columns).first(k), texts);
        for (int j = 0; read && j < k; ++j)
            read = Real_Text(texts[static_cast<std::size_t>(j)], v[static_cast<std::size_t>(j)]);
        if (!read) unreadable.push_back(file_line);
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
    const auto fault = [&] {
        rt::Close_Unit(unit);
        return Spr_Read_Result::Bad_Line;
    };
    if (!Next_Line(unit, line, 1, spr) || !Next_Line(unit, line, 2, spr) ||
        rt::Read_List(line, npoi, neff) != 0) {
        if (spr.Fault_Line > 0) return fault();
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
    if (!Next_Line(unit, line, 3, spr) && spr.Fault_Line > 0) return fault();
    if (!Next_Line(unit, line, 4, spr) && spr.Fault_Line > 0) return fault();
    int file_line = 4;

    // Points are appended as they are read, so a header announcing more points than the file
    // holds costs no memory; the file's end ends the points.
    double sum_sigma2 = 0.0;
    double sum_yobs = 0.0;
    int nref1 = 0;
    int nref2 = 0;
    for (int i = 1; i <= spr.Npoi; ++i) {
        if (!Next_Line(unit, line, file_line + 1, spr)) {
            if (spr.Fault_Line > 0) return fault();
            spr.Npoi = i - 1;
            break;
        }
        ++file_line;
        Spr_File_Point point;
        point.Line = file_line;
        int ordinal = 0;
        int index = 0;
        std::array<float, 5> v{};
        // A value that is not finite (NaN) is read as none, as a word that is no number is. The
        // positions of the point's first and last reflections after them are not kept.
        // A hand-written file may give the nine values it keeps as a list (blanks, tabs or
        // commas between them), away from the writer's columns.
        std::vector<std::string_view> t;
        bool read =
            Record_Texts(line, Point_Columns, t) || (t = Number_Words(line, " \t,")).size() == 9;
        read = read && Integer_Text(t[0], ordinal) && Integer_Text(t[1], index) &&
               Integer_Text(t[2], nref1) && Integer_Text(t[3], nref2);
        for (std::size_t j = 0; read && j < v.size(); ++j) read = Real_Text(t[4 + j], v[j]);
        if (read) {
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
        const bool complete = Read_Contributions(unit, count, point, file_line, spr);
        if (spr.Fault_Line > 0) return fault();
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
