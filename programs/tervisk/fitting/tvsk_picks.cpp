/*
 * Turns clicks on the plot into edits of the fitting, peak and background tables, which count from
 * 1 and share their lengths with the rest of the program. Fitting clicks run through stages kept
 * in two flags: lower limit, upper limit, then peaks that a second click nearby removes. Detected
 * peaks and background points are instead added or removed as the caller's two switches ask; an
 * addition goes in at the end and the table is then sorted. A new detected peak takes its
 * background from its neighbours, or from the background curve while the list is empty.
 */
#include "fitting/tvsk_picks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/tvsk_shell.h"
#include "fitting/tvsk_peak_search.h"
#include "messages/messages.h"
#include "numerics/math_predicates.h"
#include "patterns/diffraction_patterns.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_store.h"

namespace tervisk {

// Expects the background points in ascending position, which the sort after each insertion in
// Pick_Background_Point provides. A single point gives a constant background.
float Background_At(float x) {
    const Fitting_Tables& t = Fitting();
    const Profile_Store& s = Store();
    const int n = s.N_Background_Points;
    if (n == 1) return t.Background_Points[1].Value;
    if (n >= 2) {
        int j = 1;
        while (j < n - 1 && x > t.Background_Points[static_cast<std::size_t>(j + 1)].Position) ++j;
        const Background_Point& a = t.Background_Points[static_cast<std::size_t>(j)];
        const Background_Point& b = t.Background_Points[static_cast<std::size_t>(j + 1)];
        // Two points at the same position would make the division below one by zero.
        if (b.Position == a.Position) return a.Value;
        // The clamp holds the end values outside the points instead of extrapolating. With points
        // (10, 100), (20, 200) and (30, 150), x = 25 gives f = 0.5 and 175, while x = 40 gives f =
        // 1 and 150.
        const float f = std::clamp((x - a.Position) / (b.Position - a.Position), 0.0f, 1.0f);
        return a.Value + f * (b.Value - a.Value);
    }
    if (s.nperfiles >= 1) {
        const Diffraction_Pattern& p = s.Profiles[1];
        if (p.bgr_given && p.bgr.size() >= p.npts && p.npts >= 1) {
            // The curve is read at one profile point without interpolation; the clamp keeps an x
            // outside the profile on a valid index.
            const int i = std::clamp(quarnel::Find_Bracket_Index(p.x, p.npts, x), 1, p.npts);
            return p.bgr(i);
        }
    }
    return 0.0f;
}

void Pick_Fitting_Point(float x, float y, bool no_width) {
    Fitting_Tables& t = Fitting();
    if (!t.Fit_Range_Low_Set) {
        t.Fit_Range_Low_X = x, t.Fit_Range_Low_Y = y, t.Fit_Range_Low_Set = true;
        Shell_Set_Status(1, "Select now the upper limit on background points");
        return;
    }
    if (!t.Fit_Range_High_Set) {
        t.Fit_Range_High_X = x, t.Fit_Range_High_Y = y, t.Fit_Range_High_Set = true;
        // Equal limits are refused too, so span below is positive when it divides. Clearing only
        // the upper flag keeps the lower limit and lets the next click try the upper one again.
        if (!(x > t.Fit_Range_Low_X)) {
            Show_Error(std::string("ERROR: The maximal X-value CANNOT") + CR +
                       "       be lower than the minimal X-value");
            t.Fit_Range_High_Set = false;
            return;
        }
        Shell_Set_Status(1, "From now, you only need add/delete peaks into the range defined previously");
        return;
    }
    if (t.N_Fit_Peaks >= Max_Table_Entries) {
        quarnel::Report_Info("The maximum number of peaks to fit was reached!");
        return;
    }
    if (x < t.Fit_Range_Low_X || x > t.Fit_Range_High_X) return;
    const float span = t.Fit_Range_High_X - t.Fit_Range_Low_X;
    // The background is the straight line between the two limit clicks: from (10, 100) to (20,
    // 200), a click at x = 15 gets 150.
    const float bg = t.Fit_Range_Low_Y + (x - t.Fit_Range_Low_X) / span * (t.Fit_Range_High_Y - t.Fit_Range_Low_Y);
    float w = 0.0f;
    if (!no_width) {
        if (Store().nperfiles < 1) return;
        w = quarnel::Get_Peak_FWHM(Store().Profiles[1], x, y, bg);
        // A negative width drops the click before the table is touched.
        if (w < 0.0f) return;
    }
    for (int k = 1; k <= t.N_Fit_Peaks; ++k) {
        // A click within a thousandth of the range of an existing peak deletes it instead of
        // adding another: for a range from 10 to 110 that is 0.1 either side.
        if (std::fabs(t.Fit_Peaks[static_cast<std::size_t>(k)].Position - x) <= 0.001f * span) {
            for (int j = k; j < t.N_Fit_Peaks; ++j)
                t.Fit_Peaks[static_cast<std::size_t>(j)] = t.Fit_Peaks[static_cast<std::size_t>(j + 1)];
            --t.N_Fit_Peaks;
            Shell_Set_Status(1, "A peak was deleted");
            return;
        }
    }
    ++t.N_Fit_Peaks;
    Fit_Peak_Record& p = t.Fit_Peaks[static_cast<std::size_t>(t.N_Fit_Peaks)];
    p.Fitted_FWHM = 0.0f;
    p.Position = x;
    p.Intensity = y;
    p.Pointed = true;
    if (!no_width) {
        // These two fields hold the left half-height point here: x = 30, w = 0.2, y = 300 and bg =
        // 100 give 29.9 and 200.
        p.Alpha_Shift = x - w / 2.0f;
        p.Beta_Shift = bg + (y - bg) / 2.0f;
        p.Width_Shift = w;
        p.Width_Marked = true;
    }
    Shell_Set_Status(1, "A peak was added");
}

void Pick_Detected_Peak(float x, float y, bool insert, bool remove) {
    Fitting_Tables& t = Fitting();
    // A reference to the stored count, so the changes below update it directly. With both switches
    // set, or neither, nothing happens.
    int& n = Store().N_Selected_Peaks;
    if (insert && !remove) {
        if (n >= Max_Table_Entries) {
            Show_Error("The limit number of peaks has been attained!");
            return;
        }
        float b = 0.0f;
        if (n == 0) {
            // An empty list has no neighbour to take the background from.
            b = Background_At(x);
        } else {
            // j = n stands for a position beyond the last peak, which takes that peak's background
            // alone.
            int j = n;
            if (x <= t.Selected_Peaks[1].Peak_Position) {
                j = 1;
            } else {
                for (int i = 1; i < n; ++i)
                    if (t.Selected_Peaks[static_cast<std::size_t>(i)].Peak_Position < x &&
                        x <= t.Selected_Peaks[static_cast<std::size_t>(i + 1)].Peak_Position) {
                        j = i;
                        break;
                    }
            }
            // Neighbours with backgrounds 10 and 14 give 12. A position before the first peak also
            // takes the mean of the first two, or the single background when n is 1.
            b = j < n ? 0.5f * (t.Selected_Peaks[static_cast<std::size_t>(j)].Peak_Background +
                                t.Selected_Peaks[static_cast<std::size_t>(j + 1)].Peak_Background)
                      : t.Selected_Peaks[static_cast<std::size_t>(n)].Peak_Background;
        }
        ++n;
        t.Selected_Peaks[static_cast<std::size_t>(n)] = {x, y, b};
        // The sort works on separate arrays counted from 0, so the table is split into columns and
        // rebuilt afterwards.
        std::vector<float> pos(static_cast<std::size_t>(n)), in(pos.size()), bg(pos.size());
        for (int i = 1; i <= n; ++i) {
            const Selected_Peak& s = t.Selected_Peaks[static_cast<std::size_t>(i)];
            pos[static_cast<std::size_t>(i - 1)] = s.Peak_Position;
            in[static_cast<std::size_t>(i - 1)] = s.Peak_Intensity;
            bg[static_cast<std::size_t>(i - 1)] = s.Peak_Background;
        }
        Sort_Positions(pos.data(), in.data(), n, bg.data());
        for (int i = 1; i <= n; ++i)
            t.Selected_Peaks[static_cast<std::size_t>(i)] = {pos[static_cast<std::size_t>(i - 1)],
                                                             in[static_cast<std::size_t>(i - 1)],
                                                             bg[static_cast<std::size_t>(i - 1)]};
    } else if (remove && !insert) {
        // One percent of the plotted width either side, so zooming in narrows the catch: 0.5 for a
        // plot from 10 to 60. The first match in table order goes, even if a later one is nearer.
        const float d = 0.01f * (Graph().Plot_Xmax - Graph().Plot_Xmin);
        for (int k = 1; k <= n; ++k) {
            const float p = t.Selected_Peaks[static_cast<std::size_t>(k)].Peak_Position;
            if (x - d < p && p < x + d) {
                for (int j = k; j < n; ++j)
                    t.Selected_Peaks[static_cast<std::size_t>(j)] = t.Selected_Peaks[static_cast<std::size_t>(j + 1)];
                --n;
                return;
            }
        }
        Show_Error("No peaks found in this position for removing");
    }
}

void Pick_Background_Point(float x, float y, bool insert, bool remove) {
    Fitting_Tables& t = Fitting();
    int& n = Store().N_Background_Points;
    if (insert && !remove) {
        if (n >= Max_Table_Entries) {
            Show_Error("The limit number of background points has been attained!");
            return;
        }
        ++n;
        t.Background_Points[static_cast<std::size_t>(n)] = {x, y};
        std::vector<float> px(static_cast<std::size_t>(n)), py(px.size());
        for (int i = 1; i <= n; ++i) {
            px[static_cast<std::size_t>(i - 1)] = t.Background_Points[static_cast<std::size_t>(i)].Position;
            py[static_cast<std::size_t>(i - 1)] = t.Background_Points[static_cast<std::size_t>(i)].Value;
        }
        // Background_At walks the points as a polyline and relies on this order.
        Sort_Positions(px.data(), py.data(), n);
        for (int i = 1; i <= n; ++i)
            t.Background_Points[static_cast<std::size_t>(i)] = {px[static_cast<std::size_t>(i - 1)],
                                                                py[static_cast<std::size_t>(i - 1)]};
    } else if (remove && !insert) {
        const float dx = 0.01f * (Graph().Plot_Xmax - Graph().Plot_Xmin);
        const float dy = 0.01f * (Graph().Plot_Ymax - Graph().Plot_Ymin);
        for (int k = 1; k <= n; ++k) {
            const Background_Point& b = t.Background_Points[static_cast<std::size_t>(k)];
            // Both coordinates must match, unlike for detected peaks, where the height of the
            // click is ignored.
            if (x - dx < b.Position && b.Position < x + dx && y - dy < b.Value && b.Value < y + dy) {
                // Moving the later points down one place closes the gap and keeps their order, so
                // no new sort is needed.
                for (int j = k; j < n; ++j)
                    t.Background_Points[static_cast<std::size_t>(j)] = t.Background_Points[static_cast<std::size_t>(j + 1)];
                --n;
                return;
            }
        }
        Show_Error("No background point found in this position for removing");
    }
}

}  // namespace tervisk
