/*
 * Runs the commands that find peaks and background in a pattern and that fit the peaks found.
 * Peak_Fit_Command turns a command number into a call; a search asks for its conditions and puts
 * its result into the tables, Detect_Fit_Peaks makes starting values from it, and one of two
 * dialogs lets the user edit these before the parameter vector is loaded and the fit runs. The
 * steps pass their state through the shared Store(), Fitting() and Peak_Fit() tables, whose
 * entries count from 1, so their order matters. A dialog stores what was typed only after its
 * grids have been read and checked.
 */
#include "fitting/tvsk_peak_commands.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "fitting/tvsk_cw_fit.h"
#include "fitting/tvsk_fit_common.h"
#include "fitting/tvsk_peak_fit.h"
#include "fitting/tvsk_peak_search.h"
#include "fitting/tvsk_pik_file.h"
#include "fitting/tvsk_tof_fit.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "patterns/diffraction_patterns.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_irf_file.h"
#include "profiles/tvsk_store.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

namespace {

using K = winkit::Dialog_Control_Kind;
using winkit::Make_Control;

// Used where text is compared, so that " 2Theta " and "2theta" match. The cast to unsigned char is
// needed because std::tolower is undefined for a negative char, which letters outside ASCII can
// be.
std::string lower_trimmed(const std::string& s) {
    std::string t(quarnel::Trimmed_Both(s));
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

// Dialog 148 (peaks, with the peak type) or 149 (background); false when not accepted.
bool Ask_Search_Conditions(bool peaks) {
    // A reference to the shared settings: they supply the values first shown and are overwritten
    // only at the end, after OK.
    Search_Conditions& sc = Search_Settings();
    winkit::Dialog_Resource d{peaks ? 148 : 149,
                              peaks ? "Peaks detection condition" : "Background detect condition",
                              {}};
    // Each field after its label, by which a refusal names it.
    int row = 0;
    // The peak fields exist only in the peak dialog. The handlers below test the same flag, so
    // that they touch no control that was not created.
    if (peaks) {
        d.controls.push_back(Make_Control(0, K::Label, ": peak_threshold", row, 0));
        d.controls.push_back(Make_Control(1356, K::Real, "", row++, 1));
        d.controls.push_back(Make_Control(0, K::Label, ": shoulder_threshold", row, 0));
        d.controls.push_back(Make_Control(1357, K::Real, "", row++, 1));
    }
    d.controls.push_back(Make_Control(0, K::Label, ": bkg_threshold", row, 0));
    d.controls.push_back(Make_Control(1358, K::Real, "", row++, 1));
    // The row is not advanced here because the label, added next, has to share it; the increment
    // follows once both are in.
    auto it = Make_Control(1359, K::Integer, "", row, 1);
    it.minimum = 1;
    it.maximum = 100;
    d.controls.push_back(Make_Control(0, K::Label, ": Iterations", row, 0));
    d.controls.push_back(it);
    ++row;
    if (peaks) {
        d.controls.push_back(Make_Control(0, K::Group, "Peak type", row++, 0, 5, 2));
        const char* texts[4] = {"Single peaks", "doublets: (Cu-Ka)", "doublets: (Mo-Ka)",
                                "doublets: (Co-Ka)"};
        // The four buttons share group 1 and take the ids 1020 to 1023, in the order of the peak
        // types 1 to 4. The handlers and Set_Search_Wavelengths rely on this order.
        for (int i = 0; i < 4; ++i) {
            auto r = Make_Control(1020 + i, K::Radio, texts[i], row++, 0, 1, 2);
            r.group = 1;
            d.controls.push_back(r);
        }
    }
    d.controls.push_back(Make_Control(1, K::Button, "OK", row, 0));
    d.controls.push_back(Make_Control(2, K::Button, "Cancel", row, 1));
    // Work copy that the OK handler fills. It lives outside the handler because the values are
    // needed after the dialog has closed.
    Search_Conditions read = sc;
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        if (peaks) {
            winkit::Dlg_Put_Real(1356, sc.peak_threshold, "(f10.4)");
            winkit::Dlg_Put_Real(1357, sc.shoulder_threshold, "(f10.4)");
            // A stored type outside 2 to 4 is shown as single peaks. Type 1 ticks button 1020 and
            // type 4 button 1023, hence the base of 1019.
            const int t = sc.peak_type >= 2 && sc.peak_type <= 4 ? sc.peak_type : 1;
            winkit::Dlg_Put_Check(1019 + t, true);
        }
        winkit::Dlg_Put_Real(1358, sc.bkg_threshold, "(f10.4)");
        winkit::Dlg_Put_Integer(1359, sc.iterations);
    };
    // The return value decides whether the dialog closes: true for OK with readable fields and for
    // Cancel, false for a refused field or any other id.
    h.button = [&](int id) {
        if (id == 1) {
            // A field that does not read has been said, naming it: the dialog stays open with
            // what was typed, the conditions kept and no search run.
            read = sc;
            // The error state belongs to the latest read, so it is tested right after each one,
            // before another field is read.
            const auto real = [](int field, float& v) {
                winkit::Dlg_Get_Real(field, v);
                return winkit::Dlg_Last_Error() == 0;
            };
            if (peaks) {
                // The second field is read only when the first was good, so a refusal stops at the
                // first field that fails.
                if (!real(1356, read.peak_threshold) || !real(1357, read.shoulder_threshold))
                    return false;
                // The index counts from 1 within the group, so it is the peak type itself; 0, no
                // button chosen, is taken as single peaks.
                const int t = winkit::Dlg_Radio_Index(1020, 1023);
                read.peak_type = t == 0 ? 1 : t;
            }
            if (!real(1358, read.bkg_threshold)) return false;
            winkit::Dlg_Get_Integer(1359, read.iterations);
            if (winkit::Dlg_Last_Error() != 0) return false;
        }
        return id == 1 || id == 2;
    };
    // Only a dialog closed by OK gets past this line. Any other end leaves the shared settings as
    // they were, and the callers report it as "Cancelled".
    if (winkit::Run_Dialog(d, h) != 1) return false;
    sc = read;
    return true;
}

// Sets the wavelength pair and the intensity ratio from the peak type just chosen, so it has to
// run after the condition dialog. Slot 0 of Fit_Lambda is a filler: the two lines sit in slots 1
// and 2.
void Set_Search_Wavelengths() {
    Fitting_Tables& t = Fitting();
    const Profile_Store& s = Store();
    switch (Search_Settings().peak_type) {
        case 2: t.Fit_Lambda = {0.0f, 1.540599f, 1.54439f}, t.Fit_Ka_Ratio = 0.5f; break;
        case 3: t.Fit_Lambda = {0.0f, 0.70926f, 0.71354f}, t.Fit_Ka_Ratio = 0.5f; break;
        case 4: t.Fit_Lambda = {0.0f, 1.78892f, 1.79285f}, t.Fit_Ka_Ratio = 0.5f; break;
        // Single peaks, and any type outside 2 to 4, take the first profile's own wavelength for
        // both lines with a ratio of 1. With no profile loaded the wavelength is 0, and Run_Search
        // then stops with its message.
        default: {
            const float l = s.nperfiles >= 1 ? s.Profiles[1].wavelengths(1) : 0.0f;
            t.Fit_Lambda = {0.0f, l, l};
            t.Fit_Ka_Ratio = 1.0f;
        }
    }
}

// Steps 6 to 9 of the condition commands: the search and its result in the tables.
void Run_Search(const char* mode, bool background, bool& failed, std::string& message) {
    // `failed` is only ever cleared here, on the last line, so the caller must pass it in as true.
    // Each early return leaves it so, with the reason in `message` and the result tables
    // untouched.
    Profile_Store& s = Store();
    Fitting_Tables& t = Fitting();
    if (s.nperfiles < 1) {
        message = "No profile is loaded!";
        return;
    }
    Search_Result r;
    // The search is given the plot's x limits, so what it covers follows the range the graph
    // currently shows.
    Find_Peaks_And_Background(s.Profiles[1], Graph().Plot_Xmin, Graph().Plot_Xmax, mode, r);
    // The search reports an error through the shared search state, not through `r`, so this has to
    // be tested before the result is used.
    if (Search_State().Search_Error) {
        message = Search_State().Search_Error_Text;
        return;
    }
    // The result is refused whole, not cut short, when it holds more entries than the tables take.
    // The copy loops below rely on this bound.
    if (r.Count > Max_Table_Entries) {
        message = background ? "Max num. points for background" : "Maximum number of peaks reached!";
        return;
    }
    if (background) {
        // The old entries are replaced, not added to: the count is set anew and entry i of the
        // table comes from element i - 1 of the result, which counts from 0.
        s.N_Background_Points = r.Count;
        for (int i = 1; i <= r.Count; ++i)
            t.Background_Points[static_cast<std::size_t>(i)] = {r.Positions[static_cast<std::size_t>(i - 1)],
                                                                r.Intensities[static_cast<std::size_t>(i - 1)]};
    } else {
        s.N_Selected_Peaks = r.Count;
        for (int i = 1; i <= r.Count; ++i) {
            const std::size_t k = static_cast<std::size_t>(i - 1);
            t.Selected_Peaks[static_cast<std::size_t>(i)] = {r.Positions[k], r.Intensities[k], r.Backgrounds[k]};
        }
    }
    failed = false;
}

}  // namespace

// Starts from failure and lets Run_Search clear it, so every way out that is not a finished search
// counts as failed. The text "Cancelled" is what Peak_Fit_Command looks for to stay silent.
void Detect_Peaks(bool& failed, std::string& message) {
    failed = true;
    message = " ";
    if (!Ask_Search_Conditions(true)) {
        message = "Cancelled";
        return;
    }
    // Has to follow the dialog, which sets the peak type, and comes before the search, so that the
    // wavelengths match the type the search was asked for.
    Set_Search_Wavelengths();
    Run_Search(" ", false, failed, message);
}

// Works like Detect_Peaks with another search mode, and its result replaces the selected peaks
// too. The fit wavelengths stay as they were, since Set_Search_Wavelengths is not called.
void Detect_Satellites(bool& failed, std::string& message) {
    failed = true;
    message = " ";
    if (!Ask_Search_Conditions(true)) {
        message = "Cancelled";
        return;
    }
    Run_Search("satellites", false, failed, message);
}

// Uses the shorter dialog without the peak fields, so the peak thresholds and the peak type keep
// their values. The result goes to the background nodes and leaves the selected peaks alone.
void Detect_Background(bool& failed, std::string& message) {
    failed = true;
    message = " ";
    if (!Ask_Search_Conditions(false)) {
        message = "Cancelled";
        return;
    }
    Run_Search("background", true, failed, message);
}

// Builds the starting values of a fit in three steps: the fitting range with its background, the
// peak list (searched for when none is selected), and a width for each peak. It overwrites the
// position, intensity and width of the fit peaks, so results of an earlier fit are lost when it
// runs again.
void Detect_Fit_Peaks() {
    Profile_Store& s = Store();
    Fitting_Tables& t = Fitting();
    if (s.nperfiles < 1) return;
    const Diffraction_Pattern& p = s.Profiles[1];
    // Existing background nodes define the range. Without them the range is what the plot shows,
    // and its two ends become a straight background of two nodes.
    if (s.N_Background_Points > 0) {
        Set_Fit_Range_From_Background();
    } else {
        t.Fit_Range_Low_X = Graph().Plot_Xmin;
        t.Fit_Range_High_X = Graph().Plot_Xmax;
        // The measured intensity at the point found for x. The index is clamped to 1..npts because
        // x may lie outside the pattern, as the plot limits can; an empty pattern gives 0.
        auto at = [&p](float x) {
            if (p.npts < 1) return 0.0f;
            const int i = std::clamp(quarnel::Find_Bracket_Index(p.x, p.npts, x), 1, p.npts);
            return p.y(i);
        };
        t.Fit_Range_Low_Y = at(t.Fit_Range_Low_X);
        t.Fit_Range_High_Y = at(t.Fit_Range_High_X);
        t.Background_Points[1] = {t.Fit_Range_Low_X, t.Fit_Range_Low_Y};
        t.Background_Points[2] = {t.Fit_Range_High_X, t.Fit_Range_High_Y};
        s.N_Background_Points = 2;
    }
    // Both ends count as given from here on, whichever branch above set them.
    t.Fit_Range_Low_Set = t.Fit_Range_High_Set = true;
    // A search runs only when nothing is selected, so peaks picked by hand or found earlier are
    // kept.
    if (s.N_Selected_Peaks <= 0) {
        bool failed = true;
        std::string message = " ";
        if (!Ask_Search_Conditions(true)) return;
        Set_Search_Wavelengths();
        Run_Search(" ", false, failed, message);
        // A cancelled dialog or a failed search ends the work with the range and the background
        // already set, but with the list of fit peaks as it was before.
        if (failed) {
            Show_Error(message);
            return;
        }
    }
    // Selected peaks beyond the table size are dropped from the end of the list, after a message.
    // This keeps the loop below within the fit peak table.
    if (s.N_Selected_Peaks > Max_Table_Entries) {
        quarnel::Report_Info("The maximum number of peaks to fit was reached!");
        s.N_Selected_Peaks = Max_Table_Entries;
    }
    if (s.N_Selected_Peaks > 0) {
        // The starting width for the estimate is ten steps of the pattern: a step of 0.02 gives
        // 0.2. Where no step is stored, the distance of the first two points serves instead, and 0
        // when there are fewer than two.
        const float w0 = 10.0f * (p.step > 0.0f ? p.step : (p.npts >= 2 ? p.x(2) - p.x(1) : 0.0f));
        const std::string var = lower_trimmed(p.scat_var);
        for (int i = 1; i <= s.N_Selected_Peaks; ++i) {
            const Selected_Peak& d = t.Selected_Peaks[static_cast<std::size_t>(i)];
            Fit_Peak_Record& f = t.Fit_Peaks[static_cast<std::size_t>(i)];
            f.Position = d.Peak_Position;
            f.Intensity = d.Peak_Intensity;
            f.Fitted_FWHM = 0.0f;
            f.Pointed = true;
            // Only these two kinds of abscissa get a width estimate. For others Width_Shift keeps
            // its earlier value, which the mean below then takes in if it is positive.
            if (var == "2theta" || var == "tof") {
                const float fwhm = quarnel::Get_Peak_FWHM(p, d.Peak_Position, d.Peak_Intensity,
                                                          d.Peak_Background, w0);
                f.Width_Shift = fwhm;
                f.Width_Marked = true;
                // For 2theta these two fields hold the left point at half height, not profile
                // shifts. A peak at 30.0 with height 110 over a background of 10 and a width of
                // 0.2 gives 29.9 and 60. For time of flight they are real shifts and start at 0.
                if (var == "2theta") {
                    f.Alpha_Shift = d.Peak_Position - fwhm * 0.5f;
                    f.Beta_Shift = (d.Peak_Intensity - d.Peak_Background) * 0.5f + d.Peak_Background;
                } else {
                    f.Alpha_Shift = f.Beta_Shift = 0.0f;
                }
            }
        }
        // Set only after every record up to this count has been filled.
        t.N_Fit_Peaks = s.N_Selected_Peaks;
    }
    // A failed estimate takes the mean of the good ones.
    float sum = 0.0f;
    // Only positive widths enter the mean: 0.2, 0 and 0.4 give 0.3, which the second peak then
    // takes. With no good estimate at all, the lower bound of 1 on the divisor avoids 0/0, and the
    // mean is 0.
    int n = 0;
    for (int i = 1; i <= t.N_Fit_Peaks; ++i)
        if (t.Fit_Peaks[static_cast<std::size_t>(i)].Width_Shift > 0.0f)
            sum += t.Fit_Peaks[static_cast<std::size_t>(i)].Width_Shift, ++n;
    const float mean = sum / static_cast<float>(std::max(n, 1));
    for (int i = 1; i <= t.N_Fit_Peaks; ++i)
        if (!(t.Fit_Peaks[static_cast<std::size_t>(i)].Width_Shift > 0.0f))
            t.Fit_Peaks[static_cast<std::size_t>(i)].Width_Shift = mean;
}

// ---------------------------------------------------------------------------------------------
// The fitting dialogs

namespace {

// These two helpers only shorten the column lists of the grids below. Grid columns count from 1 in
// every later call, so the order in which they are listed fixes the column numbers used there.
winkit::Grid_Column text_col(const char* title) { return {title, winkit::Cell_Kind::Text, {}}; }
winkit::Grid_Column check_col(const char* title = "") { return {title, winkit::Cell_Kind::Check, {}}; }

// Shows six significant digits, so 1.540599 appears as 1.54060.
void Put_Value(int grid, int row, int col, float v) { winkit::Dlg_Grid_Put_Real(grid, row, col, v, "(g14.6)"); }

// A cell that reads as a finite number; the dialogs name a cell that does not themselves.
bool Get_Value(int grid, int row, int col, float& v) {
    // Reads into a local copy so that `v` keeps its old value when the cell is empty, unreadable,
    // infinite or not a number. The callers depend on this: they preload `v` with the stored
    // value.
    float x = v;
    winkit::Dlg_Grid_Get_Real(grid, row, col, x, false);
    if (winkit::Dlg_Last_Error() != 0 || !std::isfinite(x)) return false;
    v = x;
    return true;
}

// The resolution file chosen in the fitting dialogs; nothing when none was chosen or it
// could not be read (the field then shows what was chosen, or a blank).
bool Choose_IRF_File(int field) {
    // On true the file's contents are in IRF_Data(), where the caller picks out the sections that
    // were found. On false the caller must not look there, since the record need not belong to the
    // chosen file.
    winkit::File_Dialog f;
    f.title = "Tervisk: TOF Fitting Procedure";
    f.filter = "Instrumental Resolution Files|*.irf|";
    const auto name = winkit::Open_File_Dialog(f);
    if (!name) {
        winkit::Dlg_Put_Text(field, " ");
        return false;
    }
    winkit::Dlg_Put_Text(field, *name);
    if (lower_trimmed(*name).empty()) return false;
    int error = 0;
    Load_IRF_File(*name, error);
    return error == 0;
}

// Pads on the right to at least four characters: 7 becomes "7" and three blanks, while a number of
// five digits stays whole.
std::string I4_Left(int i) {
    std::string s = std::to_string(i);
    return s.size() < 4 ? s + std::string(4 - s.size(), ' ') : s;
}

// A grid cell read as a number; false with `fault` naming the cell's column and what it holds,
// so that the box says which of the values typed to mend.
bool Read_Cell(int grid, int row, int col, const char* name, float& v, std::string& fault) {
    // `fault` is written only on failure, so it always describes the latest cell refused. The text
    // is fetched from the grid again so that the message quotes what was typed.
    if (Get_Value(grid, row, col, v)) return true;
    const std::string typed(quarnel::Trimmed_Both(winkit::Dlg_Grid_Get_Text(grid, row, col)));
    fault = std::string(name) +
            (typed.empty() ? ": no number is given" : ": \"" + typed + "\" is not a number");
    return false;
}

// The used peaks of the grid that lie outside the range of the background rows, as the box
// that keeps the dialog open names them; empty when every one lies inside.
std::string Peaks_Outside_Background(float low, float high,
                                     const std::vector<std::pair<int, float>>& used,
                                     const char* column) {
    std::vector<std::pair<std::string, float>> outside;
    for (const auto& [row, x] : used)
        if (!(x >= low && x <= high))
            outside.emplace_back("Peak line " + std::to_string(row) + ", " + column + ":", x);
    if (outside.empty() && low < high) return {};
    // Tested before the peaks are named: with the ends equal or reversed hardly a peak could lie
    // inside, and a list of peaks would hide the real cause. A single background row ends here
    // too, as its first and last position are the same.
    if (low >= high)
        return "The refinement cannot start: the first background point must lie below the last, "
               "which close the fitting range.";
    return "The refinement cannot start: " + Outside_Range_Text(low, high, outside);
}

// The background rows of a fitting dialog's grid (abscissa and intensity in columns 1 and 2)
// as typed; false, after the box that names the row and the cell, when one does not read.
bool Read_Background_Rows(int grid, int nbac, const char* abscissa,
                          std::vector<Background_Point>& nodes) {
    // One more element than rows, so that nodes[i] is grid row i and slot 0 stays a filler.
    // Used_Peaks_Inside and Store_Background_Rows count on this layout.
    nodes.assign(static_cast<std::size_t>(nbac) + 1, Background_Point{});
    std::string fault;
    for (int i = 1; i <= nbac; ++i) {
        Background_Point& b = nodes[static_cast<std::size_t>(i)];
        b = Fitting().Background_Points[static_cast<std::size_t>(i)];
        // Stops at the first cell that does not read, so the box names one row and one column. The
        // tables are untouched, because the values go only into `nodes`.
        if (!Read_Cell(grid, i, 1, abscissa, b.Position, fault) ||
            !Read_Cell(grid, i, 2, "Intensity", b.Value, fault)) {
            Show_Error(" Error in the Background parameters on line: " + I4_Left(i) + "!\n" +
                       fault);
            return false;
        }
    }
    return true;
}

// False, after the box, when a used peak (its row and position) lies outside the background
// rows' range.
bool Used_Peaks_Inside(const std::vector<Background_Point>& nodes,
                       const std::vector<std::pair<int, float>>& used, const char* column) {
    // A size below 2 means there is no background row, only the filler slot, so there is no range
    // to test against.
    if (nodes.size() < 2) return true;
    const std::string outside =
        Peaks_Outside_Background(nodes[1].Position, nodes.back().Position, used, column);
    if (outside.empty()) return true;
    Show_Error(outside);
    return false;
}

// The background rows into the tables, each with the code of its box in column 3.
void Store_Background_Rows(int grid, const std::vector<Background_Point>& nodes) {
    // Reads the boxes straight from the grid, so it has to run while the dialog is still open,
    // that is, from its button handler. It comes after all checks, because it writes to the shared
    // tables.
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        Fitting().Background_Points[i] = nodes[i];
        Peak_Fit().Background_Codes[i] =
            winkit::Dlg_Grid_Get_Check(grid, static_cast<int>(i), 3) ? 1 : 0;
    }
}

}  // namespace

// Shows the starting values for a constant-wavelength fit and takes back what the user made of
// them. True means that OK was pressed, the tables hold the edited values and the parameter vector
// has been loaded from them; Fitting_Path starts the fit only then.
bool Edit_CW_Fit() {
    if (!Prepare_CW_Fit()) return false;
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    // Peaks picked by hand come without the search's wavelengths: the dialog then proposes
    // the pattern's own (one line, without a K-alpha2 share, when it gives only one).
    if (!(t.Fit_Lambda[1] > 0.0f) && Store().nperfiles >= 1) {
        const auto& w = Store().Profiles[1].wavelengths;
        // A pattern with 1.5406 and 1.5444 but no ratio gets both lines and 0.5. One that gives
        // only 1.594, or the same value twice, gets 1.594 in both places with a ratio of 0.
        if (w(1) > 0.0f) {
            const bool two = w(2) > 0.0f && w(2) != w(1);
            t.Fit_Lambda = {0.0f, w(1), two ? w(2) : w(1)};
            t.Fit_Ka_Ratio = two ? (w(3) > 0.0f ? w(3) : 0.5f) : 0.0f;
        }
    }
    // Taken after Prepare_CW_Fit, which may change the tables. The handlers below use these two
    // counts as the number of filled grid rows.
    const int nbac = d.N_Fit_Background;
    const int npk = t.N_Fit_Peaks;
    winkit::Dialog_Resource r{170, "Starting parameters for CWL data profile fitting procedure", {}};
    int row = 0;
    r.controls.push_back(Make_Control(1012, K::Label, "Number of Cycles:", row, 0));
    auto cyc = Make_Control(1612, K::Integer, "", row, 1);
    cyc.minimum = 1;
    cyc.maximum = 1000;
    r.controls.push_back(cyc);
    r.controls.push_back(Make_Control(0, K::Group, "IRF / IPC File", row, 2, 1, 4));
    const char* radios[3] = {"None", "Create .IRF File", "Create .IPC File"};
    for (int i = 0; i < 3; ++i) {
        auto c = Make_Control(1621 + i, K::Radio, radios[i], row, 3 + i);
        c.group = 1;
        r.controls.push_back(c);
    }
    ++row;
    r.controls.push_back(Make_Control(0, K::Group, "Background Information", row++, 0, 2, 6));
    auto bg = Make_Control(1624, K::Grid, "", row++, 0, 1, 6);
    bg.columns = {text_col("2Theta"), text_col("Intensity"), check_col("Refine")};
    r.controls.push_back(bg);
    r.controls.push_back(Make_Control(0, K::Group, "Wavelength", row++, 0, 2, 6));
    auto wl = Make_Control(1614, K::Grid, "", row++, 0, 1, 6);
    wl.columns = {text_col("Lambda1"), text_col("Lambda2"), text_col("Ratio"), check_col()};
    r.controls.push_back(wl);
    r.controls.push_back(Make_Control(0, K::Group, "General Profile Parameters", row++, 0, 2, 6));
    auto pr = Make_Control(1615, K::Grid, "", row++, 0, 1, 6);
    // Each parameter takes a value column and a box column, so parameter i sits in columns 2i - 1
    // and 2i: Eta0, the fifth, in 9 and 10. Reading, showing and storing all use this rule.
    for (const char* n : {"U", "V", "W", "Z", "Eta0", "X"}) pr.columns.push_back(text_col(n)), pr.columns.push_back(check_col());
    r.controls.push_back(pr);
    r.controls.push_back(Make_Control(0, K::Group, "Asymmetry Parameters", row++, 0, 2, 6));
    auto as = Make_Control(1619, K::Grid, "", row++, 0, 1, 6);
    as.columns = {text_col("S_L"), check_col(), text_col("D_L"), check_col()};
    r.controls.push_back(as);
    r.controls.push_back(Make_Control(0, K::Group, "Peaks Parameters", row++, 0, 2, 6));
    auto pk = Make_Control(1625, K::Grid, "", row++, 0, 1, 6);
    // Column 1 says whether the peak takes part. After it, parameter c of 1 to 4 has its value in
    // column 2c and its box in 2c + 1, so Shift-FWHM, the third, is in 6 and 7.
    pk.columns = {check_col("Use"), text_col("2Theta"), check_col(), text_col("Intensity"), check_col(),
                  text_col("Shift-FWHM"), check_col(), text_col("Shift-Eta"), check_col()};
    r.controls.push_back(pk);
    r.controls.push_back(Make_Control(0, K::Group, "IRF  File", row, 0, 1, 6));
    r.controls.push_back(Make_Control(1632, K::Edit, "", row, 1, 1, 4));
    r.controls.push_back(Make_Control(1050, K::Button, "Load IRF file", row++, 5));
    const std::pair<int, const char*> buttons[] = {
        {1726, "Nullify all Shifts"}, {1733, "Fix all Shifts"},
        {1718, "Vary all backg. points"}, {1719, "Fix all backg. points"},
        {1727, "Vary all 2Theta_Positions"}, {1728, "Fix all 2Theta_Positions"},
        {1729, "Vary all Shift-FWHM"}, {1730, "Fix all Shift-FWHM"},
        {1731, "Vary all Shift-ETA"}, {1732, "Fix all Shift-ETA"},
        {1, "OK/Start Refinement"}, {2, "Cancel"}};
    // Six buttons to a row; the twelve here fill two rows. The ids, not the places, are what the
    // handler goes by.
    int col = 0;
    for (const auto& [id, text] : buttons) {
        r.controls.push_back(Make_Control(id, K::Button, text, row, col));
        if (++col == 6) col = 0, ++row;
    }
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Put_Integer(1612, t.Fit_Cycles);
        // No output file is preselected, so a choice made in an earlier run does not carry over.
        winkit::Dlg_Put_Check(1621, true);
        // The grid has at least two rows even with fewer nodes; only the first `nbac` are filled,
        // and only those are read back.
        winkit::Dlg_Grid_Rows(1624, std::max(nbac, 2));
        for (int i = 1; i <= nbac; ++i) {
            Put_Value(1624, i, 1, t.Background_Points[static_cast<std::size_t>(i)].Position);
            Put_Value(1624, i, 2, t.Background_Points[static_cast<std::size_t>(i)].Value);
            winkit::Dlg_Grid_Put_Check(1624, i, 3, d.Background_Codes[static_cast<std::size_t>(i)] != 0);
        }
        winkit::Dlg_Grid_Rows(1614, 1);
        Put_Value(1614, 1, 1, t.Fit_Lambda[1]);
        Put_Value(1614, 1, 2, t.Fit_Lambda[2]);
        Put_Value(1614, 1, 3, t.Fit_Ka_Ratio);
        winkit::Dlg_Grid_Put_Check(1614, 1, 4, t.Fit_Ka_Ratio_Flag != 0);
        winkit::Dlg_Grid_Rows(1615, 1);
        for (int i = 1; i <= 6; ++i) {
            Put_Value(1615, 1, 2 * i - 1, t.Fit_Global_Params[static_cast<std::size_t>(i)]);
            winkit::Dlg_Grid_Put_Check(1615, 1, 2 * i, t.Fit_Global_Flags[static_cast<std::size_t>(i)] != 0);
        }
        winkit::Dlg_Grid_Rows(1619, 1);
        Put_Value(1619, 1, 1, t.Fit_Asym_Params[1]);
        winkit::Dlg_Grid_Put_Check(1619, 1, 2, t.Fit_Asym_Flags[1] != 0);
        Put_Value(1619, 1, 3, t.Fit_Asym_Params[2]);
        winkit::Dlg_Grid_Put_Check(1619, 1, 4, t.Fit_Asym_Flags[2] != 0);
        winkit::Dlg_Grid_Rows(1625, std::max(npk, 5));
        for (int k = 1; k <= npk; ++k) {
            const Fit_Peak_Record& p = t.Fit_Peaks[static_cast<std::size_t>(k)];
            // The grid always shows areas. Peaks still stored as heights are converted for display
            // here, and the OK branch does the same conversion to get its default value, so the
            // two must agree.
            const float in = d.Intensities_Integrated ? p.Intensity
                                                      : p.Intensity * Height_Width_To_Area * Height_Width(p);
            winkit::Dlg_Grid_Put_Check(1625, k, 1, p.Active != 0);
            Put_Value(1625, k, 2, p.Position);
            Put_Value(1625, k, 4, in);
            Put_Value(1625, k, 6, p.Width_Shift);
            Put_Value(1625, k, 8, p.Eta_Shift);
            for (int c = 1; c <= 4; ++c)
                winkit::Dlg_Grid_Put_Check(1625, k, 2 * c + 1, p.Flags[static_cast<std::size_t>(c)] != 0);
        }
        // Rows that only fill the grid up to five cannot be edited: with three peaks these are
        // rows 4 and 5, with five or more the loop does nothing.
        for (int k = npk + 1; k <= 5; ++k)
            for (int c = 1; c <= 9; ++c) winkit::Dlg_Grid_State(1625, k, c, winkit::Cell_Read_Only);
    };
    auto set_column = [&](int grid, int rows, int column, bool on) {
        for (int i = 1; i <= rows; ++i) winkit::Dlg_Grid_Put_Check(grid, i, column, on);
    };
    // Returning true closes the dialog and false keeps it open. The helper buttons return false
    // because they only change cells, which take effect when OK reads them.
    h.button = [&](int id) {
        switch (id) {
            case 2: return true;
            // Each pair of buttons shares one call: the first id of the pair ticks the column, the
            // second clears it. Column 3 is the refine box in the background grid and the
            // position's box in the peak grid.
            case 1718: case 1719: set_column(1624, nbac, 3, id == 1718); return false;
            case 1727: case 1728: set_column(1625, npk, 3, id == 1727); return false;
            case 1729: case 1730: set_column(1625, npk, 7, id == 1729); return false;
            case 1731: case 1732: set_column(1625, npk, 9, id == 1731); return false;
            // Clears the boxes of the two shift columns only; positions and intensities keep
            // theirs.
            case 1733: set_column(1625, npk, 7, false), set_column(1625, npk, 9, false); return false;
            // Sets the shift values to 0 without touching their boxes, so a shift marked for
            // refinement stays marked and starts from 0.
            case 1726:
                for (int k = 1; k <= npk; ++k) Put_Value(1625, k, 6, 0.0f), Put_Value(1625, k, 8, 0.0f);
                return false;
            case 1050: {
                if (!Choose_IRF_File(1632)) return false;
                const IRF_Record& irf = IRF_Data();
                // Only sections present in the file replace values; the others keep what table and
                // grid hold. Table and cells are changed together so that both show the file's
                // values.
                if (irf.Found[IRF_WAVE]) {
                    t.Fit_Lambda[1] = irf.Wave[0], t.Fit_Lambda[2] = irf.Wave[1], t.Fit_Ka_Ratio = irf.Wave[2];
                    for (int c = 1; c <= 3; ++c) Put_Value(1614, 1, c, irf.Wave[static_cast<std::size_t>(c - 1)]);
                }
                if (irf.Found[IRF_ASYM]) {
                    t.Fit_Asym_Params[1] = irf.Asym[0], t.Fit_Asym_Params[2] = irf.Asym[1];
                    Put_Value(1619, 1, 1, irf.Asym[0]);
                    Put_Value(1619, 1, 3, irf.Asym[1]);
                }
                if (irf.Found[IRF_SIX]) {
                    // The file's order is U, V, W, X, Eta0, Z.
                    const auto& q = irf.Six_Table[0];
                    // Reorders the file's six values to the grid's U, V, W, Z, Eta0, X: the file's
                    // last value, Z, goes to slot 4 and its fourth, X, to slot 6. Only the first
                    // row of the file's table is used.
                    const float v[6] = {q[0], q[1], q[2], q[5], q[4], q[3]};
                    for (int i = 1; i <= 6; ++i) {
                        t.Fit_Global_Params[static_cast<std::size_t>(i)] = v[i - 1];
                        Put_Value(1615, 1, 2 * i - 1, v[i - 1]);
                    }
                }
                return false;
            }
            case 1: break;
            default: return false;
        }
        // Everything is read before anything is stored: a value that does not read keeps the
        // dialog open with what was typed, and names the field to mend.
        std::string fault;
        // Captures `fault` by reference, so it shows the text the failed Read_Cell has just
        // written. It returns false so that a caller can refuse and keep the dialog open in one
        // statement.
        const auto refuse = [&fault](const std::string& group) {
            Show_Error(group + "\n" + fault);
            return false;
        };
        std::vector<Background_Point> nodes;
        // No call to `refuse` here: Read_Background_Rows has already shown its own box.
        if (!Read_Background_Rows(1624, nbac, "2Theta", nodes)) return false;
        float l1 = t.Fit_Lambda[1], l2 = t.Fit_Lambda[2], ra = t.Fit_Ka_Ratio;
        if (!Read_Cell(1614, 1, 1, "Lambda1", l1, fault) ||
            !Read_Cell(1614, 1, 2, "Lambda2", l2, fault) ||
            !Read_Cell(1614, 1, 3, "Ratio", ra, fault))
            return refuse(" Error in the wavelength fields!");
        // The wavelengths place the K-alpha2 line: a first wavelength that is not positive
        // leaves it nowhere.
        if (!(l1 > 0.0f)) {
            fault = "Lambda1: a wavelength above 0 is needed";
            return refuse(" Error in the wavelength fields!");
        }
        // A copy of the whole array, so slot 0 goes back unchanged when the copy is stored below.
        std::array<float, 7> g = t.Fit_Global_Params;
        const char* const profile_names[6] = {"U", "V", "W", "Z", "Eta0", "X"};
        for (int i = 1; i <= 6; ++i)
            if (!Read_Cell(1615, 1, 2 * i - 1, profile_names[i - 1], g[static_cast<std::size_t>(i)],
                           fault))
                return refuse(" Errors in the Profiles parameters!");
        float sl = t.Fit_Asym_Params[1], dl = t.Fit_Asym_Params[2];
        if (!Read_Cell(1619, 1, 1, "S_L", sl, fault) || !Read_Cell(1619, 1, 3, "D_L", dl, fault))
            return refuse(" Errors in the Asymmetry parameters!");
        std::vector<Fit_Peak_Record> peaks(static_cast<std::size_t>(npk) + 1);
        std::vector<std::pair<int, float>> used;
        for (int k = 1; k <= npk; ++k) {
            Fit_Peak_Record& p = peaks[static_cast<std::size_t>(k)];
            // Starting from the stored record carries along the fields the grid does not show,
            // since the whole record is written back at the end.
            p = t.Fit_Peaks[static_cast<std::size_t>(k)];
            const bool use = winkit::Dlg_Grid_Get_Check(1625, k, 1);
            float pos = p.Position, dw = p.Width_Shift, de = p.Eta_Shift;
            // The grid shows integrated intensities.
            float in = d.Intensities_Integrated
                           ? p.Intensity
                           : p.Intensity * Height_Width_To_Area * Height_Width(p);
            const bool read = Read_Cell(1625, k, 2, "2Theta", pos, fault) &&
                              Read_Cell(1625, k, 4, "Intensity", in, fault) &&
                              Read_Cell(1625, k, 6, "Shift-FWHM", dw, fault) &&
                              Read_Cell(1625, k, 8, "Shift-Eta", de, fault);
            // A peak left out of the fit keeps what it held when its row does not read.
            if (!read && use)
                return refuse(" Error in the Peak parameters on line: " + I4_Left(k) + "!");
            // Position and shifts change only when the whole row reads, so an unused row with one
            // bad cell does not end up half old and half new in these fields.
            if (read) p.Position = pos, p.Width_Shift = dw, p.Eta_Shift = de;
            // Stored even when the row did not read, because the flag set after the loop declares
            // the intensities of all peaks to be areas. A peak left as a height would later be
            // taken for an area.
            p.Intensity = in;
            p.Active = use ? 1 : 0;
            for (int c = 1; c <= 4; ++c)
                p.Flags[static_cast<std::size_t>(c)] =
                    winkit::Dlg_Grid_Get_Check(1625, k, 2 * c + 1) ? 1 : 0;
            // Only peaks that take part are tested against the range; an unused peak may lie
            // outside the background nodes.
            if (use) used.emplace_back(k, pos);
        }
        // The last check that can refuse. It tests the rows as typed, not the tables, so moving a
        // background end and a peak in the same session works.
        if (!Used_Peaks_Inside(nodes, used, "2Theta")) return false;
        int cycles = t.Fit_Cycles;
        winkit::Dlg_Get_Integer(1612, cycles);
        t.Fit_Cycles = cycles;
        // The index counts from 1 in the order of the buttons: 1 is "None", 2 the .IRF and 3 the
        // .IPC file, so at most one of the two flags is set.
        const int radio = winkit::Dlg_Radio_Index(1621, 1623);
        d.Make_IRF = radio == 2;
        d.Make_IPC = radio == 3;
        // From here on the shared tables change. Everything that may send the user back to the
        // dialog has to stay above this point, or a refusal would leave the tables partly updated.
        Store_Background_Rows(1624, nodes);
        t.Fit_Lambda[1] = l1, t.Fit_Lambda[2] = l2, t.Fit_Ka_Ratio = ra;
        t.Fit_Ka_Ratio_Flag = winkit::Dlg_Grid_Get_Check(1614, 1, 4) ? 1 : 0;
        t.Fit_Global_Params = g;
        for (int i = 1; i <= 6; ++i)
            t.Fit_Global_Flags[static_cast<std::size_t>(i)] =
                winkit::Dlg_Grid_Get_Check(1615, 1, 2 * i) ? 1 : 0;
        t.Fit_Asym_Params[1] = sl, t.Fit_Asym_Params[2] = dl;
        t.Fit_Asym_Flags[1] = winkit::Dlg_Grid_Get_Check(1619, 1, 2) ? 1 : 0;
        t.Fit_Asym_Flags[2] = winkit::Dlg_Grid_Get_Check(1619, 1, 4) ? 1 : 0;
        for (int k = 1; k <= npk; ++k)
            t.Fit_Peaks[static_cast<std::size_t>(k)] = peaks[static_cast<std::size_t>(k)];
        // The peaks now hold the integrated intensities the grid showed.
        d.Intensities_Integrated = true;
        return true;
    };
    // Cancel closes the dialog as well but gives another result, so the vector is loaded only
    // after OK.
    if (winkit::Run_Dialog(r, h) != 1) return false;
    // Has to follow the dialog: the tables now hold the edited values and codes, and the vector
    // for the fit is made from them.
    Load_CW_Vector();
    return true;
}

// The time-of-flight counterpart of Edit_CW_Fit, with the same result and the same rule that
// nothing typed is stored before the grids have passed. It adds the d to TOF coefficient, and the
// intensities are shown and stored as they are, without conversion to areas.
bool Edit_TOF_Fit() {
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    // Taken before Prepare_TOF_Fit runs, so the field shows the coefficient as it stood before the
    // preparation, whatever that does to it.
    const float dtt_shown = t.Fit_Dtt1;
    if (!Prepare_TOF_Fit()) return false;
    // Read only after the preparation has succeeded, since these counts set how many grid rows are
    // filled and read back.
    const int nbac = d.N_Fit_Background;
    const int npk = t.N_Fit_Peaks;
    winkit::Dialog_Resource r{178, "Starting parameters for TOF data profile fitting procedure", {}};
    int row = 0;
    r.controls.push_back(Make_Control(0, K::Label, "Number of Cycles:", row, 0));
    auto cyc = Make_Control(1051, K::Integer, "", row, 1);
    cyc.minimum = 1;
    cyc.maximum = 1000;
    r.controls.push_back(cyc);
    r.controls.push_back(Make_Control(0, K::Label, "d to TOF Coeff:", row, 2));
    r.controls.push_back(Make_Control(1631, K::Real, "", row, 3));
    r.controls.push_back(Make_Control(1035, K::Edit, "", row, 4));
    r.controls.push_back(Make_Control(1050, K::Button, "Load IRF file", row++, 5));
    r.controls.push_back(Make_Control(0, K::Group, "Background Information", row++, 0, 2, 6));
    auto bg = Make_Control(1052, K::Grid, "", row++, 0, 1, 6);
    bg.columns = {text_col("Position"), text_col("Intensity"), check_col("Refine")};
    r.controls.push_back(bg);
    r.controls.push_back(Make_Control(0, K::Group, "Global Profile Parameters", row++, 0, 2, 6));
    auto gl = Make_Control(1053, K::Grid, "", row++, 0, 1, 6);
    for (const char* n : {"Alpha", "Beta", "Sig_2", "Sig_1", "Sig_0", "Eta"}) gl.columns.push_back(text_col(n)), gl.columns.push_back(check_col());
    r.controls.push_back(gl);
    r.controls.push_back(Make_Control(0, K::Group, "Peaks Parameters", row++, 0, 2, 6));
    auto pk = Make_Control(1630, K::Grid, "", row++, 0, 1, 6);
    pk.columns = {check_col("Use")};
    // Six pairs follow the "Use" box: counted from c = 0, the value is in column 2 + 2c and its
    // box in 3 + 2c. Shift Sigma, with c = 2, is in 6 and 7, and the last box is column 13.
    for (const char* n : {"TOF_Position", "Intensity", "Shift Sigma", "Shift Alpha", "Shift Beta", "Shift Eta"})
        pk.columns.push_back(text_col(n)), pk.columns.push_back(check_col());
    r.controls.push_back(pk);
    const std::pair<int, const char*> buttons[] = {
        {1718, "Vary all backg. points"}, {1719, "Fix all backg. points"},
        {1720, "Vary all Shift-Sigma"}, {1721, "Fix all Shift-Sigma"}, {1722, "Fix all Shifts"},
        {1723, "Vary all TOF_Positions"}, {1724, "Fix all TOF_Positions"},
        {1725, "Fix All Parameters"}, {1726, "Nullify all Shifts"},
        {1, "OK/Start Refinement"}, {2, "Cancel"}};
    int col = 0;
    for (const auto& [id, text] : buttons) {
        r.controls.push_back(Make_Control(id, K::Button, text, row, col));
        if (++col == 6) col = 0, ++row;
    }
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Put_Integer(1051, t.Fit_Cycles);
        winkit::Dlg_Put_Real(1631, dtt_shown, "(f14.4)");
        winkit::Dlg_Grid_Rows(1052, std::max(nbac, 2));
        for (int i = 1; i <= nbac; ++i) {
            Put_Value(1052, i, 1, t.Background_Points[static_cast<std::size_t>(i)].Position);
            Put_Value(1052, i, 2, t.Background_Points[static_cast<std::size_t>(i)].Value);
            // Every background height is offered for refinement, whatever its stored code;
            // clearing the box is the way to fix one.
            winkit::Dlg_Grid_Put_Check(1052, i, 3, true);
        }
        winkit::Dlg_Grid_Rows(1053, 1);
        for (int i = 1; i <= 6; ++i) {
            Put_Value(1053, 1, 2 * i - 1, t.Fit_Global_Params[static_cast<std::size_t>(i)]);
            winkit::Dlg_Grid_Put_Check(1053, 1, 2 * i, t.Fit_Global_Flags[static_cast<std::size_t>(i)] != 0);
        }
        winkit::Dlg_Grid_Rows(1630, std::max(npk, 5));
        for (int k = 1; k <= npk; ++k) {
            const Fit_Peak_Record& p = t.Fit_Peaks[static_cast<std::size_t>(k)];
            winkit::Dlg_Grid_Put_Check(1630, k, 1, p.Active != 0);
            // The order follows the grid's columns and the peak's Flags, where value c has its
            // code in slot c + 1. The OK branch unpacks its array in the same order, so the two
            // lists must change together.
            const float v[6] = {p.Position, p.Intensity, p.Width_Shift, p.Alpha_Shift, p.Beta_Shift, p.Eta_Shift};
            for (int c = 0; c < 6; ++c) {
                Put_Value(1630, k, 2 + 2 * c, v[c]);
                winkit::Dlg_Grid_Put_Check(1630, k, 3 + 2 * c, p.Flags[static_cast<std::size_t>(c + 1)] != 0);
            }
        }
        for (int k = npk + 1; k <= 5; ++k)
            for (int c = 1; c <= 13; ++c) winkit::Dlg_Grid_State(1630, k, c, winkit::Cell_Read_Only);
    };
    auto set_column = [&](int grid, int rows, int column, bool on) {
        for (int i = 1; i <= rows; ++i) winkit::Dlg_Grid_Put_Check(grid, i, column, on);
    };
    h.button = [&](int id) {
        switch (id) {
            case 2: return true;
            case 1718: case 1719: set_column(1052, nbac, 3, id == 1718); return false;
            case 1720: case 1721: set_column(1630, npk, 7, id == 1720); return false;
            // The odd columns from 7 on are the boxes of the four shifts; position and intensity,
            // in 3 and 5, are left alone.
            case 1722: for (int c : {7, 9, 11, 13}) set_column(1630, npk, c, false); return false;
            case 1723: case 1724: set_column(1630, npk, 3, id == 1723); return false;
            case 1725:
                set_column(1052, nbac, 3, false);
                for (int c : {3, 5, 7, 9, 11, 13}) set_column(1630, npk, c, false);
                return false;
            case 1726:
                // Even columns hold values: these are the four shifts. Their boxes keep their
                // state.
                for (int k = 1; k <= npk; ++k)
                    for (int c : {6, 8, 10, 12}) Put_Value(1630, k, c, 0.0f);
                return false;
            case 1050: {
                if (!Choose_IRF_File(1035)) return false;
                const IRF_Record& irf = IRF_Data();
                if (irf.Found[IRF_D2TOF]) {
                    t.Fit_Dtt1 = irf.D2tof[0];
                    winkit::Dlg_Put_Real(1631, t.Fit_Dtt1, "(f14.4)");
                }
                // The three values go to slots 3 to 5, which the grid heads Sig_2, Sig_1 and
                // Sig_0.
                if (irf.Found[IRF_SIGMA])
                    for (int i = 0; i < 3; ++i) t.Fit_Global_Params[static_cast<std::size_t>(3 + i)] = irf.Sigma[static_cast<std::size_t>(i)];
                // Either section supplies Alpha and Beta. When the file has both, the second one
                // in this list, IRF_ALFBT, overwrites the first.
                for (IRF_Flag k : {IRF_ALFBE, IRF_ALFBT}) {
                    if (!irf.Found[k]) continue;
                    const auto& a = k == IRF_ALFBE ? irf.Alfbe : irf.Alfbt;
                    t.Fit_Global_Params[1] = a[2];
                    t.Fit_Global_Params[2] = a[1];
                }
                // Refreshes the first five parameters only; Eta, the sixth, is not taken from the
                // file.
                for (int i = 1; i <= 5; ++i) Put_Value(1053, 1, 2 * i - 1, t.Fit_Global_Params[static_cast<std::size_t>(i)]);
                return false;
            }
            case 1: break;
            default: return false;
        }
        // As in the constant-wavelength dialog, nothing is stored until everything reads.
        std::string fault;
        const auto refuse = [&fault](const std::string& group) {
            Show_Error(group + "\n" + fault);
            return false;
        };
        float dtt = t.Fit_Dtt1;
        winkit::Dlg_Get_Real(1631, dtt, false);
        // Tested by hand because the coefficient is a plain field, not a grid cell, and Read_Cell
        // works on grids only. The message has the same form as the one Read_Cell builds.
        if (winkit::Dlg_Last_Error() != 0 || !std::isfinite(dtt)) {
            fault = "d to TOF Coeff: \"" +
                    std::string(quarnel::Trimmed_Both(winkit::Dlg_Get_Text(1631))) +
                    "\" is not a number";
            return refuse(" Error in the d to TOF coefficient!");
        }
        std::vector<Background_Point> nodes;
        if (!Read_Background_Rows(1052, nbac, "Position", nodes)) return false;
        std::array<float, 7> g = t.Fit_Global_Params;
        const char* const global_names[6] = {"Alpha", "Beta", "Sig_2", "Sig_1", "Sig_0", "Eta"};
        for (int i = 1; i <= 6; ++i)
            if (!Read_Cell(1053, 1, 2 * i - 1, global_names[i - 1], g[static_cast<std::size_t>(i)],
                           fault))
                return refuse("Profiles values were undefined! Please check it!");
        const char* const peak_names[6] = {"TOF_Position", "Intensity",  "Shift Sigma",
                                           "Shift Alpha",  "Shift Beta", "Shift Eta"};
        std::vector<Fit_Peak_Record> peaks(static_cast<std::size_t>(npk) + 1);
        std::vector<std::pair<int, float>> used;
        for (int k = 1; k <= npk; ++k) {
            Fit_Peak_Record& p = peaks[static_cast<std::size_t>(k)];
            p = t.Fit_Peaks[static_cast<std::size_t>(k)];
            const bool use = winkit::Dlg_Grid_Get_Check(1630, k, 1);
            float v[6] = {p.Position, p.Intensity, p.Width_Shift, p.Alpha_Shift, p.Beta_Shift, p.Eta_Shift};
            bool read = true;
            // Stops at the first cell that fails, so `fault` names that cell and is not
            // overwritten by a later one.
            for (int c = 0; c < 6 && read; ++c)
                read = Read_Cell(1630, k, 2 + 2 * c, peak_names[c], v[c], fault);
            // A peak left out of the fit keeps what it held when its row does not read.
            if (!read && use)
                return refuse(" Error in the Peak parameters on line: " + I4_Left(k) + "!");
            // All six values are taken or none, so an unused peak with an unreadable cell keeps
            // its stored numbers together. Its boxes and its "Use" mark are still taken from the
            // grid below.
            if (read) {
                p.Position = v[0], p.Intensity = v[1], p.Width_Shift = v[2];
                p.Alpha_Shift = v[3], p.Beta_Shift = v[4], p.Eta_Shift = v[5];
            }
            p.Active = use ? 1 : 0;
            for (int c = 1; c <= 6; ++c)
                p.Flags[static_cast<std::size_t>(c)] = winkit::Dlg_Grid_Get_Check(1630, k, 1 + 2 * c) ? 1 : 0;
            if (use) used.emplace_back(k, v[0]);
        }
        // Has to come before the first assignment to the tables: a refusal here must leave them as
        // they were.
        if (!Used_Peaks_Inside(nodes, used, "TOF_Position")) return false;
        int cycles = t.Fit_Cycles;
        winkit::Dlg_Get_Integer(1051, cycles);
        t.Fit_Cycles = cycles;
        // A coefficient below 10, which includes 0 and negative values, is replaced by 6000
        // without a message: 9.5 becomes 6000, while 10 is kept.
        t.Fit_Dtt1 = dtt >= 10.0f ? dtt : 6000.0f;
        Store_Background_Rows(1052, nodes);
        t.Fit_Global_Params = g;
        for (int i = 1; i <= 6; ++i)
            t.Fit_Global_Flags[static_cast<std::size_t>(i)] =
                winkit::Dlg_Grid_Get_Check(1053, 1, 2 * i) ? 1 : 0;
        for (int k = 1; k <= npk; ++k)
            t.Fit_Peaks[static_cast<std::size_t>(k)] = peaks[static_cast<std::size_t>(k)];
        return true;
    };
    // As in the constant-wavelength dialog, only OK leads on to loading the vector from the tables
    // just stored.
    if (winkit::Run_Dialog(r, h) != 1) return false;
    Load_TOF_Vector();
    return true;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Chooses dialog and fit by the kind of abscissa of the first profile. The fit starts only when
// its dialog returns true, because that is when the parameter vector has been loaded.
void Fitting_Path() {
    Profile_Store& s = Store();
    if (s.nperfiles < 1) return;
    const std::string var = lower_trimmed(s.Profiles[1].scat_var);
    const Profile_Extras& e = s.Extras[1];
    // The profile's full name for the fit; without a path the bare file name is used, so that it
    // does not begin with a slash. Trailing blanks are then cut off.
    std::string file = e.filepath.empty() ? e.filename : e.filepath + "/" + e.filename;
    while (!file.empty() && file.back() == ' ') file.pop_back();
    int failure = 0;
    if (var == "2theta") {
        if (Edit_CW_Fit()) Fit_CW_Peaks(file, s.Profiles[1], failure);
    } else if (var == "tof") {
        if (Edit_TOF_Fit()) Fit_TOF_Peaks(file, s.Profiles[1], failure);
    } else {
        Show_Error("Fitting procedure is not available for this type of data");
    }
}

}  // namespace

// Starting and repeating a fit are the same command. The first time, with at least two background
// nodes and one selected peak, the starting values are made from the selection. Later the flag
// keeps Detect_Fit_Peaks from running, so the fit goes on from the values in the tables.
void Start_Repeat_Refinement() {
    Fitting_Tables& t = Fitting();
    const Profile_Store& s = Store();
    if (!t.Fit_Peaks_Prepared && s.N_Background_Points >= 2 && s.N_Selected_Peaks >= 1) {
        Detect_Fit_Peaks();
        t.Fit_Peaks_Prepared = true;
    }
    Fitting_Path();
}

void Load_PIK_Command() {
    winkit::File_Dialog f;
    f.title = "Select PIK/NEW file to open";
    f.filter = "Input PIK/NEW File (*.pik,*.new)|*.pik;*.new|";
    const auto name = winkit::Open_File_Dialog(f);
    // Closing the file dialog without a choice, or with a blank name, ends the command without a
    // message and before anything is read.
    if (!name || lower_trimmed(*name).empty()) return;
    bool error = false;
    Read_PIK_File(*name, error);
    if (error) {
        Show_Error("Error Reading the PIK file!");
        return;
    }
    // The file has supplied the peaks, so they count as prepared. Otherwise the next start of a
    // refinement could rebuild them from the selected peaks and lose what was read.
    Fitting().Fit_Peaks_Prepared = true;
    Fitting_Path();
}

// The result says whether the command number belongs here, not whether the work succeeded: a
// cancelled or failed search still returns true.
bool Peak_Fit_Command(int command) {
    Profile_Store& s = Store();
    // Runs one of the three search commands with the handling they share: a box on failure,
    // silence when the user cancelled, a new drawing on success. Its own result tells the caller
    // whether there is a new search result.
    auto condition_command = [](void (*run)(bool&, std::string&)) {
        bool failed = true;
        std::string message;
        run(failed, message);
        if (failed) {
            if (lower_trimmed(message) != "cancelled") Show_Error(message);
        } else {
            Redraw_Graph();
        }
        return !failed;
    };
    switch (command) {
        case 40092:
            // The peaks are marked as coming from a search only when it succeeded; after a cancel
            // or an error the mark stays as it was.
            if (condition_command(Detect_Peaks)) Peak_Fit().Peaks_From_Search = true;
            return true;
        case 40180: condition_command(Detect_Satellites); return true;
        case 40159: condition_command(Detect_Background); return true;
        case 40194:
            Shell_Set_Status(1, "Insert or delete peaks can be done before fitting procedure");
            Detect_Fit_Peaks();
            Fitting().Fit_Peaks_Prepared = true;
            Peak_Fit().Peaks_From_Search = true;
            Redraw_Graph();
            return true;
        case 40150: Start_Repeat_Refinement(); return true;
        case 40224: Load_PIK_Command(); return true;
        case 40146:
            Clear_Fitting_Data();
            Redraw_Graph();
            return true;
        case 40147:
            // Setting the count to 0 is enough to empty the list, since loops over the table run
            // up to the count; the old entries stay behind it until overwritten. The mark for
            // searched peaks goes with them.
            s.N_Selected_Peaks = 0;
            Peak_Fit().Peaks_From_Search = false;
            Redraw_Graph();
            return true;
        case 40148:
            s.N_Background_Points = 0;
            Redraw_Graph();
            return true;
        default: return false;
    }
}

}  // namespace tervisk
