// The section on the plane through three points: the plane frame (the cell's Cartesian frame
// turned so that the plane's normal is its z axis), the dialog that defines it and the 50 by 50
// samples of the density on it, interpolated trilinearly in the periodic map.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "densmap.h"
#include "maps/maps.h"
#include "messages/messages.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_numbers.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace densmap {

namespace rt = quarnel::runtime;

namespace {

constexpr double Degrees = 57.29577951308232;


// The cell and fraction of a coordinate in [0, 1] on n divisions, the upper index wrapped.
void Cell_Of(float x, int n, int& lower, int& upper, float& fraction) {
    int q = std::clamp(static_cast<int>(std::floor(x * n)) + 1, 1, n);
    if (std::abs(x - (q - 1) / static_cast<float>(n)) <= 1e-4f) {
        // on the grid point itself
    } else if (x <= (q - 1) / static_cast<float>(n)) {
        q = std::max(q - 1, 1);
    }
    lower = q;
    upper = q + 1 > n ? 1 : q + 1;
    fraction = (x - (q - 1) / static_cast<float>(n)) * n;
    if (std::abs(fraction) <= 1e-4f) fraction = 0.0f;
}

float Periodic_Value(const std::array<float, 3>& f) {
    const auto& g = Input.Grid_Points;
    int lo[3], hi[3];
    float t[3];
    for (int a = 0; a < 3; ++a) {
        float x = f[a] + 10.0f;
        x -= std::floor(x);
        Cell_Of(x, g[a], lo[a], hi[a], t[a]);
    }
    const auto& r = Map.rho;
    return quarnel::Interpolate_Trilinear(
        t[0], t[1], t[2], r(lo[0], lo[1], lo[2]), r(lo[0], lo[1], hi[2]), r(lo[0], hi[1], lo[2]),
        r(lo[0], hi[1], hi[2]), r(hi[0], lo[1], lo[2]), r(hi[0], lo[1], hi[2]),
        r(hi[0], hi[1], lo[2]), r(hi[0], hi[1], hi[2]));
}

std::string Point_Text(const std::array<float, 3>& p) {
    std::string text;
    // Each coordinate whole: cut at 40 characters, or written as asterisks, a point shown would
    // be another one.
    for (int i = 0; i < 3; ++i) text += (i ? "   " : "") + rt::Format_Text_Whole("(f12.4)", p[i]);
    return std::string(quarnel::Trimmed_Both(text));
}

// A point of the dialog: its text's words (blanks or tabs between them) read whole by the
// grammar of a number, three of them, or none (the origin). A damaged word (0,0,1, 1.2e, junk),
// a number no field holds (NaN, 1e400) or a count other than three is refused in a box naming
// the field: false. Read as GETNUM reads a line, 0,0,1 would give the origin and a trailing word
// would be dropped without a word.
bool Point_Of(const std::string& value, const std::string& label, std::array<float, 3>& point) {
    const std::string text(quarnel::Trimmed_Both(value, " \t"));
    const std::string field = "the field " + label.substr(0, label.find(':'));
    std::vector<float> v;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
        const std::string word = text.substr(at, end - at);
        const quarnel::Number_Reading r = quarnel::Read_Number(word);
        if (r.Verdict != quarnel::Number_Verdict::Number) {
            quarnel::Report_Error(quarnel::Number_Word_Refusal_Text(word, r.Verdict, field, text));
            return false;
        }
        // 1e-320 would be taken for 0: another point.
        if (const std::string zero = winkit::Held_As_Zero_Refusal(word, r.Value, field, text);
            !zero.empty()) {
            quarnel::Report_Error(zero);
            return false;
        }
        v.push_back(static_cast<float>(r.Value));
        at = text.find_first_not_of(" \t", end);
        if (at == std::string::npos) break;
    }
    if (v.empty()) {
        point = {0.0f, 0.0f, 0.0f};
        return true;
    }
    if (v.size() != 3) {
        quarnel::Report_Error("The " + field.substr(4) +
                              " takes the three coordinates x y z of a point: " + text);
        return false;
    }
    point = {v[0], v[1], v[2]};
    return true;
}

}  // namespace

std::array<float, 3> Plane_To_Cartesian(float p, float q, float t) {
    return Turn_About_View_Axes_Inverse({p, q, t});
}

std::array<float, 3> Cartesian_To_Plane(const std::array<float, 3>& c) {
    return Turn_About_View_Axes(c);
}

void Build_Rotated_Section() {
    Plot_State& s = Plot;
    const auto& e = s.Plane_Extent;
    float t0 = s.Plane_Offset, t1 = s.Plane_Offset, dt = 1.0f;
    if (s.Layer_Sum_On) {
        t0 = s.Plane_Offset - std::abs(s.Layer_Sum_Window[0]);
        t1 = s.Plane_Offset + std::abs(s.Layer_Sum_Window[1]);
        dt = (t1 - t0) / 10.0f;
        if (dt <= 1e-4f) dt = 1.0f;
    }
    float sh = std::abs(e[1] - e[0]) / 49.0f, sv = std::abs(e[3] - e[2]) / 49.0f;
    if (sh <= 1e-4f) sh = 1.0f;
    if (sv <= 1e-4f) sv = 1.0f;
    for (int layer = 0; layer <= 10; ++layer) {
        const float t = t0 + layer * dt;
        if (t > t1 + 1e-5f) break;
        for (int i = 1; i <= 50; ++i)
            for (int j = 1; j <= 50; ++j) {
                const auto c = Plane_To_Cartesian(e[0] + (i - 1) * sh, e[2] + (j - 1) * sv, t);
                s.Section_Values(i, j) += Periodic_Value(Fractional_Of(c));
            }
        if (!s.Layer_Sum_On) break;
    }
    s.Section_Start = {e[0], e[2]};
    s.Section_End = {e[1], e[3]};
    s.Section_Step = {sh, sv, dt};
}

void Define_Plane_By_Three_Points() {
    Plot_State& s = Plot;
    winkit::Dialog_Resource d;
    d.title = "Plane defined by 3 points";
    winkit::Dialog_Control f;
    f.kind = winkit::Dialog_Control_Kind::Edit;
    const int ids[3] = {1095, 1096, 1097};
    const char* labels[3] = {"P1:", "P2:", "P3:"};
    for (int i = 0; i < 3; ++i) {
        f.id = ids[i], f.text = labels[i],
        f.value = std::string(quarnel::Trimmed_Both(s.Plane_Point_Text[i]));
        d.controls.push_back(f);
    }
    f.id = 1059, f.text = "Visualization radius:", f.value = "5.00";
    d.controls.push_back(f);
    if (!winkit::Run_Form(d)) return;
    std::array<std::array<float, 3>, 3> points{};
    for (int i = 0; i < 3; ++i)
        if (!Point_Of(winkit::Find_Control(d, ids[i])->value, labels[i], points[i])) return;
    float r = 5.0f;
    if (quarnel::Trimmed_Both(winkit::Find_Control(d, 1059)->value, " \t").empty())
        return quarnel::Show_Info_Box("The radius must be a number");
    // A damaged radius the kit refuses in a box that names the field.
    if (!winkit::Form_Get_Real(d, 1059, r)) return;
    std::array<std::array<float, 3>, 3> c;
    for (int i = 0; i < 3; ++i) c[i] = Cartesian_Of(points[i]);
    const std::array<float, 3> u{c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    const std::array<float, 3> v{c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
    const std::array<float, 3> n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                 u[0] * v[1] - u[1] * v[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Points refused leave the plane in force whole: each redraw writes its label from the
    // normal, which would then be another plane's.
    if (length <= 1e-4f) return quarnel::Report_Info("The points aren't defining a plane");
    if (std::abs(n[0]) <= 1e-4f && std::abs(n[1]) <= 1e-4f)
        return quarnel::Report_Info("For these points you don't need define a plane");
    s.Plane_Points = points;
    s.Plane_Normal = n;
    s.Plane_Phi = static_cast<float>(std::fmod(std::atan2(n[1], n[0]) * Degrees + 360.0, 360.0));
    s.Plane_Theta = static_cast<float>(std::acos(std::clamp(n[2] / length, -1.0f, 1.0f)) * Degrees);
    float xmin = 1e30f, xmax = -1e30f, ymin = 1e30f, ymax = -1e30f;
    std::array<float, 3> turned{};
    for (int i = 0; i < 3; ++i) {
        turned = Cartesian_To_Plane(c[i]);
        xmin = std::min(xmin, turned[0]), xmax = std::max(xmax, turned[0]);
        ymin = std::min(ymin, turned[1]), ymax = std::max(ymax, turned[1]);
    }
    const float cx = 0.5f * (xmin + xmax), cy = 0.5f * (ymin + ymax);
    s.Plane_Extent = {cx - r, cx + r, cy - r, cy + r};
    s.Plane_Offset = turned[2];
    s.Plane_Mode = true;
    for (int i = 0; i < 3; ++i) s.Plane_Point_Text[i] = Point_Text(points[i]);
    Redraw_Plot();
}

}  // namespace densmap
