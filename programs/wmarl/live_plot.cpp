/*
 * Draws the live picture of one pattern while a run goes on: observed points, calculated curve,
 * difference curve, reflection marks and excluded regions. Refresh_Live_Plot drives it once per
 * refresh. Set_Plot_Limits derives the data limits from the points, Init_Plot_Area turns them into
 * the units at the edges of the plot area, and Draw_Live_Plot paints a new surface with both. That
 * order matters, because the drawing reads Plot_Limits for the marks and baselines but Plot_Units
 * for the scale, and the two must agree. Pane_To_Plot uses the same units to turn a pane position
 * back into data values.
 */
#include "live_plot.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/structure/magnetic_files.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "run_state.h"
#include "run_stop.h"
#include "winkit/winkit.h"
#include "winkit/winkit_graphics.h"

namespace wmarl {

namespace rt = quarnel::runtime;
using engine::Pattern_Block;
using engine::Point_Arrays;
using engine::Reflection_Arrays;
namespace global_slot = engine::global_slot;
namespace phase_slot = engine::phase_slot;
namespace refs_column = engine::refs_column;
using engine::Run_Controls;

namespace {

// Plot area within the pane, and the data units at its edges (Init_Plot_Area).
constexpr double Area_Low = 0.15, Area_High = 0.85;
struct Plot_Units_Record {
    double xmin = 0, xmax = 1, ymin = 0, ymax = 1;
};
// Holds a copy of the limits taken by Init_Plot_Area, so a change to Plot_Limits alone does not
// move the scale. Until the first copy the units run from 0 to 1.
Plot_Units_Record Plot_Units;
// The cycle number of the last refresh, shown in the caption of every redraw.
int Plot_Cycle = 0;
// Owns the latest picture after Draw_Live_Plot has returned; the next drawing replaces it.
std::unique_ptr<winkit::Graphics_Surface> Plot_Bitmap;
// Work columns of the calculated and difference curves, kept between drawings.
std::vector<float> calc_column, diff_column;

float deg_cos(float x) {
    return std::cos(x * 0.017453292519943295f);
}
float deg_sin(float x) {
    return std::sin(x * 0.017453292519943295f);
}

// Points of pattern p that the run's arrays hold.
int point_count(int p) {
    const auto& txv = Point_Arrays.TXV;
    // A result of 0 also covers arrays that are not allocated or have no column for p. Callers
    // rely on this and take the address of element (1, p) only when the count is positive.
    if (txv.size() == 0 || p > txv.ubound(2)) return 0;
    return std::clamp<int>(Pattern_Block.NPTS(p), 0, txv.extent(1));
}

bool integrated_data(int p) {
    return Run_Controls.Cry > 0 || Pattern_Block.Int_Flag(p);
}

// Narrower than integrated_data: with a negative Ipr the limits still follow the integrated rule,
// but the points are drawn as curves.
bool integrated_view(int p) {
    return integrated_data(p) && Pattern_Block.Ipr(p) >= 0;
}

int excluded_count(int p) {
    return std::clamp<int>(Pattern_Block.Nex(p), 0, Pattern_Block.Excl_Low.extent(1));
}

bool excluded(int p, float x) {
    // Both ends belong to the region, so a point exactly on a bound is excluded.
    for (int r = 1; r <= excluded_count(p); ++r)
        if (x >= Pattern_Block.Excl_Low(r, p) && x <= Pattern_Block.Excl_High(r, p)) return true;
    return false;
}

int reflection_count(int p) {
    int total = 0;
    for (int k = 1; k <= engine::NPHT; ++k) total += Pattern_Block.Phase_Refl_Count(k, p);
    const auto& refs = Reflection_Arrays.REFS;
    if (refs.size() == 0 || p > refs.ubound(3)) return 0;
    // The sum over the phases is held to the rows of REFS, so that a loop from 1 to the result
    // stays inside the array.
    return std::clamp(total, 0, refs.extent(1));
}

// Where the mark of a reflection at x stands beside x + Zero (phase k, d-spacing d).
float mark_shift(int p, int k, float x, float d) {
    const auto& g = engine::Global_Params.Global_Param_Values;
    const auto& ph = engine::Phase_Pattern_Params.Phase_Param_Values;
    switch (Pattern_Block.Uni(p)) {
        case 0: {
            // Chooses the angle of the cosine term: the full x for these Job and Ilo values,
            // otherwise half of it. At x = 60 the factor is cos 60 = 0.5 or cos 30 = 0.866. The
            // sine term takes the full x in both cases.
            const bool cos_2theta = Pattern_Block.Job(p) == 1 || Pattern_Block.Job(p) == 3 ||
                                    Pattern_Block.Ilo(p) == 3 || Pattern_Block.Ilo(p) == -2;
            const float c = cos_2theta ? deg_cos(x) : deg_cos(x / 2.0f);
            return ph(k, phase_slot::phZero, p) +
                   (g(global_slot::SyCos, p) + ph(k, phase_slot::phSyCos, p)) * c +
                   (g(global_slot::SySin, p) + ph(k, phase_slot::phSySin, p)) * deg_sin(x);
        }
        case 1:
            // The caller adds Zero to every mark, so returning its negative cancels it and the
            // mark stands at x itself.
            if (Pattern_Block.Phase_Npr(k, p) == 10) return -g(global_slot::Zero, p);
            return Pattern_Block.Dtt2_Total(p) * d * d;
        case 2:
            // A d-spacing of zero gives no shift instead of a division by zero.
            return d != 0.0f ? Pattern_Block.Dtt2_Total(p) / (d * d) : 0.0f;
        default:
            return 0.0f;
    }
}

std::string caption(int p) {
    const std::string file = std::string(quarnel::Trimmed(engine::Run_File_Names(p))) +
                             std::string(quarnel::Trimmed(engine::Data_File_Extensions(p)));
    const float chi2 = Pattern_Block.Pattern_Chi2(p);
    std::string text;
    if (Run_Controls.Cry == 3)
        text = rt::Format_Text("(a,i10,a)", "Function evaluations: ", Plot_Cycle,
                               "           " + file);
    else if (Pattern_Block.Sample_Temperature(p) > 1.0e-6f)
        text = rt::Format_Text("(a,f8.2,a,i3,a,g10.3,a)",
                               "Temperature: ", Pattern_Block.Sample_Temperature(p),
                               "    Cycle:", Plot_Cycle, "     Chi2:", chi2, file);
    else
        text = rt::Format_Text("(a,i3,a,g10.3,a)", "Cycle:", Plot_Cycle, "     Chi2:", chi2, file);
    return quarnel::Fixed_Text(text, Plot_Caption_Length);
}

void draw_marks_and_exclusions(winkit::Graphics_Surface& canvas, int p) {
    const Plot_Limits_Record& l = Plot_Limits;
    // Vertical step of the marks. The divisor is at least 4, so with up to three phases a step is
    // a quarter of y_offset, and more phases make it smaller.
    const float h = l.y_offset / static_cast<float>(std::max(engine::Phase_Flags.Nph + 1, 4));
    const float zero = engine::Global_Params.Global_Param_Values(global_slot::Zero, p);
    for (int j = 1; j <= reflection_count(p); ++j) {
        const float x = Reflection_Arrays.REFS(j, refs_column::profile::Position, p);
        if (x <= l.x_min || x >= l.x_max) continue;
        const int k = engine::Decode_Reflection_Code(Reflection_Arrays.IREFS(j, p)).phase;
        // The phase number indexes the parameter arrays in mark_shift, so a code that decodes
        // outside 1 to NPHT is passed over first.
        if (k < 1 || k > engine::NPHT) continue;
        const float at =
            x + zero +
            mark_shift(p, k, x, Reflection_Arrays.REFS(j, refs_column::profile::D_Spacing, p));
        // A mark is two steps long and starts one step lower for each phase. With y_offset = 80
        // and h = 20, phase 1 runs from 20 to 60 below y_min.
        canvas.Segment(at, l.y_min - k * h, at, l.y_min - (k + 2) * h, winkit::Colour_Green, 1);
    }
    // White rectangles over the full height of the plot units hide whatever was drawn in the
    // excluded regions, so this has to come after the curves and the marks. Each one is cut to the
    // x limits, and a region wholly outside them is skipped.
    for (int r = 1; r <= excluded_count(p); ++r) {
        const float lo = Pattern_Block.Excl_Low(r, p), hi = Pattern_Block.Excl_High(r, p);
        if (std::max(l.x_min, lo) < l.x_max && l.x_min < std::min(l.x_max, hi))
            canvas.Data_Rectangle(std::max(l.x_min, lo), l.y_min - 3 * l.y_offset,
                                  std::min(l.x_max, hi), l.y_max + l.y_offset,
                                  winkit::Colour_White);
    }
}

}  // namespace

int Plotted_Pattern() {
    // The pattern count is clamped first, which keeps the upper bound of the second clamp at 1 or
    // more even when no pattern is counted.
    const int patterns = std::clamp(engine::Dimensions.Number_of_Patterns, 1, engine::NPATT);
    return std::clamp(Run_Controls.Plot_Pattern, 1, patterns);
}

void Set_Plot_Limits() {
    const int p = Plotted_Pattern();
    const int n = point_count(p);
    Plot_Limits_Record& l = Plot_Limits;
    const float* x = n > 0 ? &Point_Arrays.TXV(1, p) : nullptr;
    const float* y = n > 0 ? &Point_Arrays.Y(1, p) : nullptr;
    if (integrated_data(p)) {
        l.x_min = 1.0e10f;
        l.x_max = -1.0e10f;
        l.y_max = -1.0e10f;
        for (int i = 0; i < n; ++i) {
            l.x_min = std::min(l.x_min, x[i]);
            l.x_max = std::max(l.x_max, x[i]);
            l.y_max = std::max(l.y_max, y[i]);
        }
        // A small margin keeps the first and last points off the frame.
        l.x_min -= 0.02f;
        l.x_max += 0.02f;
        l.y_min = 0.0f;
    } else {
        const float x1 = Pattern_Block.Plot_Start(p), x2 = Pattern_Block.Plot_End(p);
        // This start makes the index range empty, so the loops below do nothing when there are no
        // points.
        int i1 = 1, i2 = 0;
        if (n > 0) {
            const auto& txv = Point_Arrays.TXV;
            // Presents the column with indices from 1, which i1 and i2 then use. The raw pointers
            // x and y count from 0, hence the i - 1 in the loops.
            struct Column {
                const float* v;
                int n;
                int size() const { return n; }
                float operator()(int i) const { return v[i - 1]; }
            } column{&txv(1, p), n};
            i1 = quarnel::Find_Bracket_Index(column, n, x1);
            i2 = quarnel::Find_Bracket_Index(column, n, x2);
        }
        l.x_min = l.y_min = 1.0e10f;
        l.x_max = l.y_max = -1.0e10f;
        if (i2 >= i1 && n > 0) {
            for (int i = i1; i <= i2; ++i) {
                l.x_min = std::min(l.x_min, x[i - 1]);
                l.y_min = std::min(l.y_min, y[i - 1]);
                l.x_max = std::max(l.x_max, x[i - 1]);
            }
            // Negative intensities do not pull the lower limit below zero.
            l.y_min = std::max(0.0f, l.y_min);
        }
        for (int r = 1; r <= excluded_count(p); ++r) {
            const float lo = Pattern_Block.Excl_Low(r, p), hi = Pattern_Block.Excl_High(r, p);
            // An excluded region that covers an end of the range moves that end to the region's
            // inner edge. With x_min = 5 and a region from 0 to 10, x_min becomes 10; a region
            // wholly below x_min changes nothing because of the max.
            if (l.x_min >= lo) l.x_min = std::max(l.x_min, hi);
            if (l.x_max >= lo && hi >= l.x_max) l.x_max = lo;
        }
        l.x_max = std::min(l.x_max, x2);
        l.x_min = std::max(l.x_min, x1);
        // The upper limit is taken from points outside the excluded regions, so a strong peak in a
        // hidden region does not flatten the visible curve.
        l.y_max = -1.0e10f;
        for (int i = i1; n > 0 && i <= i2; ++i)
            if (!excluded(p, x[i - 1])) l.y_max = std::max(l.y_max, y[i - 1]);
    }
    // This is the spacing unit below and above the data. For y from 0 to 1000 it is 80, which puts
    // the difference baseline at -160 and the plot units at -240 to 1080.
    l.y_offset = 0.08f * (l.y_max - l.y_min);
}

void Init_Plot_Area() {
    winkit::Clear_Drawing_Pane();
    const Plot_Limits_Record& l = Plot_Limits;
    Plot_Units = {l.x_min, l.x_max, l.y_min - 3.0 * l.y_offset, l.y_max + l.y_offset};
}

void Pane_To_Plot(double ux, double uy, double& x, double& y) {
    const Plot_Units_Record& u = Plot_Units;
    x = u.xmin + (ux - Area_Low) / (Area_High - Area_Low) * (u.xmax - u.xmin);
    y = u.ymin + (uy - Area_Low) / (Area_High - Area_Low) * (u.ymax - u.ymin);
}

void Draw_Live_Plot(std::optional<int> redraw) {
    const int p = Plotted_Pattern();
    const int n = point_count(p);
    const Plot_Limits_Record& l = Plot_Limits;
    const winkit::Pane_Size pane = winkit::Drawing_Pane_Size();
    // Drawing units of 0 to 1 over the pane, the plot area within them in data units.
    Plot_Bitmap = std::make_unique<winkit::Graphics_Surface>(pane.width, pane.height, 1.0, 1.0);
    winkit::Graphics_Surface& canvas = *Plot_Bitmap;
    canvas.Clear(winkit::Colour_White);
    canvas.Set_Plot_Area(Area_Low, Area_Low, Area_High, Area_High);
    canvas.Set_Data_Units(Plot_Units.xmin, Plot_Units.xmax, Plot_Units.ymin, Plot_Units.ymax);

    const float b = l.y_min - 2.0f * l.y_offset;
    const bool integrated = integrated_view(p);
    // Observed points as small crosses of a plus sign, the curves as lines.
    constexpr int Plus = 7, Plus_Size = 5;
    if (n > 0) {
        const float* x = &Point_Arrays.TXV(1, p);
        const float* y = &Point_Arrays.Y(1, p);
        const float* yc = &Point_Arrays.YC(1, p);
        // Only the presence of redraw is tested, so a value of 0 also counts as a redraw.
        const bool add_background = !integrated && !redraw && Run_Controls.Cry == 0;
        const float* bk = add_background ? &Point_Arrays.BK(1, p) : nullptr;
        // The work columns grow but never shrink; only the first n values are written and drawn.
        calc_column.resize(std::max<std::size_t>(calc_column.size(), n));
        diff_column.resize(std::max<std::size_t>(diff_column.size(), n));
        for (int i = 0; i < n; ++i) {
            calc_column[i] = bk ? yc[i] + bk[i] : yc[i];
            // The difference is shifted to its baseline b. With y = 500, yc = 420, bk = 60 and b =
            // -160, the calculated value is 480 and the difference is drawn at -140, 20 above the
            // baseline.
            diff_column[i] = y[i] - calc_column[i] + b;
        }
        canvas.Marker_Series(x, y, n, winkit::Colour_Red, Plus, Plus_Size);
        if (integrated) {
            canvas.Marker_Series(x, calc_column.data(), n, winkit::Colour_Black, Plus, Plus_Size);
            canvas.Marker_Series(x, diff_column.data(), n, winkit::Colour_Blue, Plus, Plus_Size);
        } else {
            canvas.Line_Series(x, calc_column.data(), n, winkit::Colour_Black, 0, 1);
            canvas.Line_Series(x, diff_column.data(), n, winkit::Colour_Blue, 0, 1);
        }
    }
    // The integrated view gets a baseline for the difference points and no marks or white regions.
    if (integrated)
        canvas.Segment(l.x_min, b, l.x_max, b, winkit::Colour_Blue, 1);
    else if (Pattern_Block.Ipr(p) >= 0 || Run_Controls.Cry == 0)
        draw_marks_and_exclusions(canvas, p);

    // The frame, the scales and the titles: texts 0.02 of the pane high.
    winkit::Text_Look look;
    look.font = 2;
    look.size = 10;
    // Drawn after the white rectangles, which reach the edges of the plot area and would otherwise
    // cover parts of the frame.
    canvas.Outline_Rectangle(Area_Low, Area_Low, Area_High, Area_High, winkit::Colour_Black, 1);
    canvas.X_Scale(look);
    canvas.Y_Scale(look);
    const auto titles = [&](const char* x_title, const char* y_title) {
        canvas.Text(x_title, 0.5, Area_Low - 0.08, look);
        winkit::Text_Look turned = look;
        turned.angle = 90;
        canvas.Text(y_title, 0.03, 0.5, turned);
    };
    const char* y_title = "Intensity (arb. units)";
    if (integrated) {
        titles("sin(Theta)/Lambda", y_title);
    } else {
        switch (Pattern_Block.Uni(p)) {
            case 0:
                titles("2Theta", y_title);
                break;
            case 1:
                titles("TOF (usec)", y_title);
                break;
            case 2:
                titles("Energy (KeV)", " ");
                break;
            default:
                break;
        }
    }
    Plot_Caption = caption(p);
    canvas.Text(std::string(quarnel::Trimmed(Plot_Caption)), 0.5, Area_High + 0.04, look);
    canvas.Show_In_Drawing_Pane();
    ++Plot_Drawings;
}

}  // namespace wmarl

namespace engine {

void Refresh_Live_Plot(int n) {
    using namespace wmarl;
    if (Plot_Held_For_Stop()) return;
    // Limits are worked out on the first call and when a redraw is pending, so the axes stay still
    // from one cycle to the next.
    if (!Plot_Initialised || Plot_Redraw_Pending) {
        Set_Plot_Limits();
        Init_Plot_Area();
        Plot_Initialised = true;
        Plot_Redraw_Pending = false;
    }
    // A call with n of zero or less can prepare the plot area but draws nothing and leaves the
    // cycle number as it was.
    if (n <= 0) return;
    // Set before drawing, because the caption reads it.
    Plot_Cycle = n;
    Draw_Live_Plot();
    // The picture reaches the screen while the run goes on; commands wait for its end.
    winkit::Process_Paint_Events();
}

}  // namespace engine
