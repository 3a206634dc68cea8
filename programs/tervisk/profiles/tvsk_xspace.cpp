/*
 * Moves profiles between abscissa spaces (2theta, TOF, d, Q and s) and decides whether a newly
 * read profile may join those already shown. d-spacing is the hub: conversions pass through it,
 * except those between Q and s, which differ only by a factor. Points, reflection positions and
 * excluded regions are rewritten in place, so the space name kept in the shared state must always
 * match the stored numbers; Set_Axis_Titles records it and adjusts the menu commands to suit. The
 * constants a conversion needs are checked beforehand, and the user is asked for them when they
 * are not positive. Functions that report a bool use true for refused or cancelled.
 */
#include "profiles/tvsk_xspace.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_numbers.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

namespace rt = quarnel::runtime;

// Admission and conversion both read the xspace name held here to learn what the stored abscissas
// mean, so changing it without converting the points would make later conversions apply the wrong
// formula.
XSpace_State& XSpace() {
    static XSpace_State s;
    return s;
}

namespace {

constexpr double Two_Pi = 6.283185307179586;
const char* const General_Words[] = {"Lambda", "Energy", "Temperature", "Frequency", "Time",
                                     "Distance"};

bool is_general(const std::string& v) {
    return std::find(std::begin(General_Words), std::end(General_Words), v) !=
           std::end(General_Words);
}

enum class Var_Kind { Two_Theta, TOF, Mono, General, Unknown };

// The match is exact and case-sensitive, so callers pass the name already trimmed. Anything not
// listed becomes Unknown, which admission refuses.
Var_Kind kind_of(const std::string& v) {
    if (v == "2theta") return Var_Kind::Two_Theta;
    if (v == "TOF") return Var_Kind::TOF;
    if (v == "mono") return Var_Kind::Mono;
    if (is_general(v)) return Var_Kind::General;
    return Var_Kind::Unknown;
}

std::string join(const std::string& a, const std::string& b) { return a + CR + b; }

std::string unknown_message(const std::string& v) {
    return "Unknown scattering variable: " + v;
}

bool check_lambda(const Diffraction_Pattern& p, const Profile_Extras& e, std::string& message) {
    // True means the constant is bad. Testing for "greater than zero" and negating the outcome
    // also catches a NaN, which a "<= 0" test would let through.
    if (p.wavelengths(1) > 0.0f) return false;
    message = "lambda<=0 - Value incorrect for " + std::string(quarnel::Trimmed(e.filename)) + CR +
              "Operation cancelled.";
    return true;
}

bool check_dtt1(const Diffraction_Pattern& p, const Profile_Extras& e, std::string& message) {
    if (p.wavelengths(1) > 0.0f) return false;
    message = "vtt1 <= 0 - Value incorrect for " + std::string(quarnel::Trimmed(e.filename)) + CR +
              "Operation cancelled.";
    return true;
}

// Used both to fill an edit field and to tell later whether it was changed, so the two uses must
// ask for the same number of decimals.
std::string real_text(float v, int decimals) {
    return std::string(quarnel::Trimmed_Both(
        rt::Format_Text("(f12." + std::to_string(decimals) + ")", v)));
}

// Dialog 124 or 134: returns true when the user cancelled.
bool ask_constants(Diffraction_Pattern& p, const Profile_Extras& e, bool tof) {
    winkit::Dialog_Resource d;
    d.title = tof ? "Set dtt1/dtt2 to..." : "Set lambda to...";
    auto field = [&d](int id, const char* label, std::string value) {
        winkit::Dialog_Control f;
        f.id = id;
        f.kind = winkit::Dialog_Control_Kind::Edit;
        f.text = label;
        f.value = std::move(value);
        d.controls.push_back(std::move(f));
    };
    field(1315, "Filename :", std::string(quarnel::Trimmed(e.filename)));
    if (tof) {
        field(1316, "dtt1 :", real_text(p.wavelengths(1), 4));
        field(1317, "dtt2 :", real_text(p.wavelengths(2), 4));
    } else {
        field(1314, "Lambda :", real_text(p.wavelengths(1), 4));
    }
    if (!winkit::Run_Form(d)) return true;
    // A field left as it was put gives the constant itself, not its four decimals.
    const auto get = [&d](int id, float put, float& v) {
        // A wavelength of 1.54056 is shown as 1.5406. If the field still reads 1.5406, the stored
        // 1.54056 is kept, so pressing OK without typing loses no precision.
        if (quarnel::Trimmed_Both(winkit::Find_Control(d, id)->value) == real_text(put, 4)) {
            v = put;
            return true;
        }
        return winkit::Form_Get_Real(d, id, v);
    };
    float v = 0.0f;
    if (tof) {
        if (get(1316, p.wavelengths(1), v)) p.wavelengths(1) = v;
        if (get(1317, p.wavelengths(2), v)) p.wavelengths(2) = v;
    } else if (get(1314, p.wavelengths(1), v) && v >= 0.0f && v <= 50.0f) {
        // A wavelength outside 0 to 50 is dropped without a message and the old one stays. Zero
        // passes this test, but the second check in admit_derived then refuses it.
        p.wavelengths(1) = v;
    }
    return false;
}

// Admission into d, Q or s: returns true when refused.
bool admit_derived(Diffraction_Pattern& p, Profile_Extras& e, const std::string& present,
                   Var_Kind kind, const std::string& var, std::string& message) {
    // Checks go from the kinds that can never enter a derived space to those that need a constant.
    // The profile is changed only after the kind has been accepted.
    if (kind == Var_Kind::Unknown) {
        message = unknown_message(var);
        return true;
    }
    if (kind == Var_Kind::Mono) {
        message = present == "d-space"
                      ? join("Present space: d-spacing, file type Integrated Intensity,",
                             "only a single Integrated Intensity type is allowed at the same time")
                  : present == "q-space"
                      ? join("Present Space: q-space, file type Integrated Intensity ,",
                             "only one profile of type Integrated Intensity is allowed at same time")
                      : join("Present Space: s-space, file type Integrated Intensity,",
                             "only one Integrated Intensity pattern is allowed at the same time");
        return true;
    }
    if (kind == Var_Kind::General) {
        const std::string name = present == "d-space" ? "d-spacing" : present;
        message = join("Present Space: " + name + ", file type: General Abcisa,",
                       "It is not possible to merge different x-spaces");
        return true;
    }
    // wavelengths(1) holds dtt1 for a TOF profile and lambda for a 2theta one, so the kind decides
    // which check, which dialog and which conversion apply.
    const bool tof = kind == Var_Kind::TOF;
    const auto invalid = [&] { return tof ? check_dtt1(p, e, message) : check_lambda(p, e, message); };
    if (invalid()) {
        if (ask_constants(p, e, tof)) {
            message = "Load profile cancelled";
            return true;
        }
        // The form can be confirmed with a value that is still not positive, so the check is
        // repeated before anything divides by dtt1 or scales by lambda.
        if (invalid()) return true;
    }
    if (tof)
        Convert_TOF_To_D(p, e);
    else
        Convert_2theta_To_D(p, e);
    // The profile is in d at this point, so one more step reaches Q or s. That step reverses the
    // points again: a 2theta profile ordered 1, 2, 3 becomes 3, 2, 1 in d and 1, 2, 3 in Q.
    if (present == "q-space") Convert_D_To_Q(p, e);
    if (present == "s-space") Convert_D_To_S(p, e);
    return false;
}

// Closes the gap by moving the later regions down one slot and shortening the list. The region
// after k therefore takes number k, which is why callers walk the regions from the last to the
// first.
void delete_region(Profile_Extras& e, int k) {
    Show_Error("The excluded region No. " + rt::Format_Text("(i3)", k) + " of" + CR +
               std::string(quarnel::Trimmed(e.filename)) + " contains an invalid value." + CR +
               "This excluded region will be deleted");
    for (int j = k; j < e.nexcl; ++j) {
        e.excl_min[j] = e.excl_min[j + 1];
        e.excl_max[j] = e.excl_max[j + 1];
    }
    // The last slot has just been copied down, so it is blanked before the count drops below it.
    e.excl_min[e.nexcl] = e.excl_max[e.nexcl] = 0.0f;
    --e.nexcl;
}

// Scans the points instead of reading the ends, so the result does not depend on their order. With
// no points, xmin stays at the largest float and xmax at its negative, so the minimum lies above
// the maximum; the same holds for y when it is unallocated.
void limits_of(Diffraction_Pattern& p) {
    float lo = std::numeric_limits<float>::max(), hi = -lo;
    for (int i = 1; i <= p.npts; ++i) {
        lo = std::min(lo, p.x(i));
        hi = std::max(hi, p.x(i));
    }
    p.xmin = lo;
    p.xmax = hi;
    lo = std::numeric_limits<float>::max();
    hi = -lo;
    if (p.y.allocated())
        for (int i = 1; i <= p.npts; ++i) {
            lo = std::min(lo, p.y(i));
            hi = std::max(hi, p.y(i));
        }
    p.ymin = lo;
    p.ymax = hi;
}

// The common frame: points, reversal, limits, reflections, then the regions.
template <class Map>
void convert(Diffraction_Pattern& p, Profile_Extras& e, Map map, bool decreasing) {
    // The map is applied before the reversal, and the limits are taken from the converted points.
    // `decreasing` must tell the truth about the map, because nothing here tests it: a wrong flag
    // would leave the points in descending order and the region ends exchanged.
    for (int i = 1; i <= p.npts; ++i) p.x(i) = map(p.x(i));
    if (decreasing) Reverse_Profile_Points(p);
    limits_of(p);
    // Reflections are converted where they stand and not reordered, so a position still shares its
    // index with the code, phase and label of the same reflection.
    if (e.refl_pos)
        for (int r = 1; r <= e.nrefl; ++r) (*e.refl_pos)(r) = map((*e.refl_pos)(r));
    // A decreasing map exchanges the ends of a region. From d to Q, the region 1 to 2 maps to
    // 6.283 and 3.142, so the mapped upper end becomes the new minimum. The regions themselves
    // keep their numbers.
    for (int k = 1; k <= e.nexcl; ++k) {
        const float a = map(e.excl_min[k]), b = map(e.excl_max[k]);
        e.excl_min[k] = decreasing ? b : a;
        e.excl_max[k] = decreasing ? a : b;
    }
}

}  // namespace

void Reverse_Profile_Points(Diffraction_Pattern& p) {
    // Only the first npts elements take part, so an array longer than the point count keeps its
    // tail in place.
    const int n = p.npts;
    if (p.x.allocated()) std::reverse(p.x.begin(), p.x.begin() + n);
    if (p.y.allocated()) std::reverse(p.y.begin(), p.y.begin() + n);
    if (p.ycalc.allocated()) std::reverse(p.ycalc.begin(), p.ycalc.begin() + n);
}

void Convert_2theta_To_D(Diffraction_Pattern& p, Profile_Extras& e) {
    // Bragg's law, d = lambda / (2 sin(theta)), with half the stored angle as theta: a wavelength
    // of 1.54 at 2theta = 60 gives 1.54 / (2 x 0.5) = 1.54. This conversion does not go through
    // convert because angles of zero or below need treatment of their own.
    const float lambda = p.wavelengths(1);
    auto d_of = [lambda](float x) { return lambda / (2.0f * quarnel::Sin_Deg(x / 2.0f)); };
    // An angle of zero or below takes the d of the point after it.
    float after = 0.0f;
    // Walking down from the last point means the d of the following point is already known when a
    // non-positive angle needs it. For angles -0.1, 0 and 0.1, the first two both take the d of
    // 0.1, which avoids a division by zero.
    for (int i = p.npts; i >= 1; --i) {
        if (p.x(i) > 0.0f) after = d_of(p.x(i));
        p.x(i) = after;
    }
    // d falls as the angle grows, so the points are turned round to keep the abscissa ascending.
    Reverse_Profile_Points(p);
    limits_of(p);
    if (e.refl_pos)
        for (int r = 1; r <= e.nrefl; ++r) (*e.refl_pos)(r) = d_of((*e.refl_pos)(r));
    // Goes downward because delete_region moves later regions into slot k. With three regions and
    // a bad second one, region 3 has already been converted when it moves to slot 2, so it is
    // neither skipped nor converted twice.
    for (int k = e.nexcl; k >= 1; --k) {
        if (e.excl_min[k] > 0.0f && e.excl_max[k] > 0.0f) {
            const float a = d_of(e.excl_min[k]), b = d_of(e.excl_max[k]);
            e.excl_min[k] = b;
            e.excl_max[k] = a;
        } else {
            delete_region(e, k);
        }
    }
}

float TOF_To_D(float t, float dtt1, float dtt2) {
    // The quadratic term counts whenever there is one: even a small dtt2 moves d by a few
    // per mille at long flight times.
    if (dtt2 == 0.0f) return t / dtt1;
    // Solves t = dtt1 d + dtt2 d^2 through y = dtt1 d, which turns it into a y^2 + y - t = 0. With
    // dtt1 = 1000, dtt2 = 10 and t = 1010, a is 0.00001, w is 1.02, r1 is 2020 / 2.02 = 1000 and d
    // is 1.
    const double a = static_cast<double>(dtt2) / (static_cast<double>(dtt1) * dtt1);
    // The clamp keeps the square root real when a negative dtt2 and a long time push the
    // discriminant below zero.
    const double w = std::sqrt(std::max(0.0, 1.0 + 4.0 * a * t));
    const double r1 = 2.0 * t / (1.0 + w);  // (w - 1) / (2a) without the cancellation
    // r1 has the sign of t, so for a time of zero or below the other root of the same quadratic is
    // used.
    const double y = r1 > 0.0 ? r1 : (-1.0 - w) / (2.0 * a);
    return static_cast<float>(y / dtt1);
}

void Convert_TOF_To_D(Diffraction_Pattern& p, Profile_Extras& e) {
    const float dtt1 = p.wavelengths(1), dtt2 = p.wavelengths(2);
    // Regions with a non-positive end are removed before convert, which maps whatever regions
    // remain without testing them. Counting down keeps the numbering valid while regions are
    // deleted.
    for (int k = e.nexcl; k >= 1; --k)
        if (e.excl_min[k] <= 0.0f || e.excl_max[k] <= 0.0f) delete_region(e, k);
    convert(p, e, [=](float t) { return TOF_To_D(t, dtt1, dtt2); }, false);
}

void Convert_D_To_2theta(Diffraction_Pattern& p, Profile_Extras& e) {
    // The inverse of Bragg's law. The wavelength must be the one that took the profile into d, or
    // the angles will not come back as they were; with 1.54 and d = 1.54 the arcsine of 0.5 is 30
    // and the angle 60.
    const float lambda = p.wavelengths(1);
    convert(p, e, [=](float d) { return 2.0f * quarnel::Arcsin_Deg(lambda / (2.0f * d)); }, true);
}

void Convert_D_To_TOF(Diffraction_Pattern& p, Profile_Extras& e) {
    const float dtt1 = p.wavelengths(1), dtt2 = p.wavelengths(2);
    convert(p, e, [=](float d) {
        // The direct form of the quadratic that TOF_To_D solves, so the pair returns the original
        // times up to rounding when dtt1 and dtt2 are unchanged in between. The sum is formed in
        // double precision before it is cut back to float.
        return static_cast<float>(static_cast<double>(d) * (static_cast<double>(dtt2) * d + dtt1));
    }, false);
}

void Convert_D_To_Q(Diffraction_Pattern& p, Profile_Extras& e) {
    // Q = 2 pi / d. Applying the same formula to Q gives d back, and it reverses the order in both
    // directions.
    convert(p, e, [](float v) { return static_cast<float>(Two_Pi / v); }, true);
}

void Convert_D_To_S(Diffraction_Pattern& p, Profile_Extras& e) {
    convert(p, e, [](float v) { return 1.0f / v; }, true);
}

void Convert_S_To_Q(Diffraction_Pattern& p, Profile_Extras& e) {
    // Q and s differ by the constant factor 2 pi, so the order is kept and no wavelength or dtt
    // value is needed.
    convert(p, e, [](float v) { return static_cast<float>(Two_Pi * v); }, false);
}

void Convert_Q_To_S(Diffraction_Pattern& p, Profile_Extras& e) {
    convert(p, e, [](float v) { return static_cast<float>(v / Two_Pi); }, false);
}

bool Check_XSpace_Compatibility(Diffraction_Pattern& profile, Profile_Extras& extras,
                                std::string& message) {
    // Works on trimmed copies, so padding in the stored names does not affect the comparisons, and
    // `present` keeps its value even when Set_Axis_Titles changes the shared name. Callers should
    // go by the return value: "noerror" is set by accept alone, and admission into a derived space
    // does not go through it.
    const std::string var(quarnel::Trimmed(profile.scat_var));
    const std::string present(quarnel::Trimmed(XSpace().xspace));
    const Var_Kind kind = kind_of(var);
    auto accept = [&] {
        message = "noerror";
        return false;
    };
    auto refuse = [&](const std::string& a, const std::string& b) {
        message = join(a, b);
        return true;
    };
    // Unknown variables are turned away here for the undeduced spaces, so in the switches below
    // the default case stands for the general kinds. The derived spaces are left out because
    // admit_derived makes the same test.
    if (kind == Var_Kind::Unknown && present != "d-space" && present != "q-space" &&
        present != "s-space") {
        if (present == "----" || present == "2theta" || present == "TOF" || present == "mono" ||
            is_general(present)) {
            message = unknown_message(var);
            return true;
        }
    }
    const std::string merge_sv = "It is not possible to merge different scattering variables";
    const std::string merge_xs = "It is not possible to merge different x-spaces";
    const std::string no_conv = "conversion of xspace is not permitted";
    if (present == "----") {
        // "----" stands for no space chosen yet: the first accepted profile sets it, and later
        // ones are compared with it.
        Set_Axis_Titles(var);
        return accept();
    }
    if (present == "2theta") {
        switch (kind) {
            case Var_Kind::Two_Theta: return accept();
            case Var_Kind::TOF: return refuse("Present space: 2theta, file in TOF,", merge_sv + " ");
            case Var_Kind::Mono:
                return refuse("Present Space: 2theta, file type Integrated Intensity,", no_conv);
            default: return refuse("Present Space: 2theta, file type: General Abcisa,", merge_xs);
        }
    }
    if (present == "TOF") {
        switch (kind) {
            case Var_Kind::Two_Theta: return refuse("Present space: TOF, file in 2theta,", merge_sv);
            case Var_Kind::TOF: return accept();
            case Var_Kind::Mono:
                return refuse("Present space: TOF, file type Integrated Intensity,", no_conv);
            default: return refuse("Present Space: TOF, file type: General Abcisa,", merge_xs);
        }
    }
    if (present == "mono") {
        switch (kind) {
            case Var_Kind::Two_Theta:
                return refuse("Present space: Integrated Intensity, file in 2theta,", no_conv);
            case Var_Kind::TOF:
                return refuse("Present space: Integrated Intensity, file in TOF,", no_conv);
            case Var_Kind::Mono:
                return refuse("Present space: Integrated Intensity, file type Integrated Intensity,",
                              "only one profile of type Integrated Intensity can be plotted at same time");
            default:
                return refuse("Present Space: Integrated Intensity, file type: General Abcisa,",
                              merge_xs);
        }
    }
    // These are the only present spaces in which admission rewrites the profile: it is converted
    // from its own variable into the one on display.
    if (present == "d-space" || present == "q-space" || present == "s-space")
        return admit_derived(profile, extras, present, kind, var, message);
    if (is_general(present)) {
        switch (kind) {
            case Var_Kind::Two_Theta:
                return refuse("Present space: " + present + ", file in 2Theta,", merge_xs);
            case Var_Kind::TOF: return refuse("Present space: " + present + ", file in TOF,", merge_xs);
            case Var_Kind::Mono:
                return refuse("Present Space: " + present + ", file type Integrated Intensity ",
                              merge_xs);
            default:
                // General variables have no conversion between them, so only an identical name is
                // accepted: a Time profile joins Time but not Distance.
                if (var == present) return accept();
                return refuse("Present Space: " + present + ", file type General Abcisa ", merge_xs);
        }
    }
    message = "Tervisk in unknown X-space ";
    return true;
}

void Set_Axis_Titles(const std::string& name, bool prf_marker) {
    XSpace_State& s = XSpace();
    // Only the name, titles and menu state change here; no points are touched. Convert_XSpace
    // therefore calls this after the data have been converted.
    s.xspace = std::string(quarnel::Trimmed(name));
    // Commands are first unchecked or disabled as a group, and the branch for the new space then
    // turns on what applies to it. A name that matches no branch leaves them off and keeps the
    // previous titles.
    for (int c : {Cmd_XSpace_2theta, Cmd_XSpace_TOF}) Shell_Set_Checked(c, false);
    for (int c : {Cmd_XSpace_D, Cmd_XSpace_Q, Cmd_XSpace_S}) {
        Shell_Set_Checked(c, false);
        Shell_Set_Enabled(c, false);
    }
    Shell_Set_Enabled(Cmd_Change_Wavelength, false);
    Shell_Set_Enabled(Cmd_Change_Dtt, false);
    const std::string micro = "µ", angstrom = "Å";
    const std::string intensity = "Intensity (arb. units)";
    auto derived = [] {
        for (int c : {Cmd_XSpace_D, Cmd_XSpace_Q, Cmd_XSpace_S}) Shell_Set_Enabled(c, true);
    };
    const std::string& x = s.xspace;
    auto titles = [&](const std::string& a, const std::string& b) {
        s.XAxis_Title = a;
        s.YAxis_Title = b;
    };
    if (x == "2theta") {
        titles("2theta (deg)", intensity);
        Shell_Set_Checked(Cmd_XSpace_2theta, true);
        Shell_Set_Enabled(Cmd_Change_Wavelength, true);
        derived();
    } else if (x == "TOF") {
        titles("TOF (" + micro + "sec)", intensity);
        Shell_Set_Checked(Cmd_XSpace_TOF, true);
        Shell_Set_Enabled(Cmd_Change_Dtt, true);
        derived();
    } else if (x == "mono") {
        titles("sin(theta)/lambda", "Fcalc. - Fobs.");
    } else if (x == "d-space" || x == "q-space" || x == "s-space") {
        titles(x == "d-space"   ? "d-spacing (" + angstrom + ")"
               : x == "q-space" ? "Q (" + angstrom + "-1)"
                                : "s (" + angstrom + "-1)",
               intensity);
        Shell_Set_Checked(x == "d-space"   ? Cmd_XSpace_D
                          : x == "q-space" ? Cmd_XSpace_Q
                                           : Cmd_XSpace_S,
                          true);
        derived();
    } else if (x == "Lambda") {
        titles("Lambda", "F(Lambda)");
    } else if (x == "Energy") {
        titles("Energy", "F(Energy).");
    } else if (x == "Frequency") {
        titles("Frequency", "F(Frequency)");
    } else if (x == "Temperature") {
        titles("Temperature", "F(Temperature)");
    } else if (x == "Time") {
        titles("Time", "F(time)");
    } else if (x == "Distance") {
        titles("Distance(R) (Angstroms)", prf_marker ? "G(R) x 1000" : "G(R)");
    }
}

namespace {

// The wavelength (dtt = false) or dtt grid; returns true on Cancel.
bool constants_grid(bool dtt) {
    using Kind = winkit::Dialog_Control_Kind;
    // Grid row i is profile i; column 1 holds the file name and columns 2 and 3 hold the two
    // constants. The store is not written while the dialog is open, so Cancel leaves the constants
    // as they were.
    constexpr int Grid = 1329, Set_All = 1328;
    Profile_Store& st = Store();
    const int files = st.nperfiles;
    winkit::Dialog_Resource r{
        dtt ? 135 : 129, dtt ? "Convert Xspace from TOF" : "Convert Xspace", {}};
    auto grid = winkit::Make_Control(Grid, Kind::Grid, "", 1, 0, 1, 2);
    const char* const titles[3] = {"File", dtt ? "dtt1" : "Lambda1", dtt ? "dtt2" : "Lambda2"};
    for (const char* title : titles) grid.columns.push_back({title, winkit::Cell_Kind::Text, {}});
    grid.max_rows = files;
    r.controls.push_back(grid);
    // The values "Set all" gives every file, each a real field with its format.
    struct Set_Field {
        int id;
        const char* label;
        const char* format;
    };
    // The order of the fields fixes the column they fill: entry k goes to column k + 2. In the
    // wavelength form there is a single entry, so "Set all" changes Lambda1 and leaves the Lambda2
    // column alone.
    const std::vector<Set_Field> fields =
        dtt ? std::vector<Set_Field>{{1306, "dtt1", "(F8.2)"}, {1307, "dtt2", "(F8.4)"}}
            : std::vector<Set_Field>{{1327, "Set wavelength", "(F12.4)"}};
    int row = 2;
    // Each field beside its label, by which a refusal names it.
    for (const Set_Field& f : fields) {
        r.controls.push_back(winkit::Make_Control(0, Kind::Label, f.label, row, 0));
        r.controls.push_back(winkit::Make_Control(f.id, Kind::Real, "", row++, 1));
    }
    r.controls.push_back(winkit::Make_Control(Set_All, Kind::Button, "Set all", row++, 0));
    r.controls.push_back(winkit::Make_Control(1, Kind::Button, "OK", row, 0));
    r.controls.push_back(winkit::Make_Control(2, Kind::Button, "Cancel", row, 1));
    std::vector<std::array<float, 2>> values;
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        for (const Set_Field& f : fields) winkit::Dlg_Put_Real(f.id, 0.0, f.format);
        winkit::Dlg_Grid_Rows(Grid, files);
        for (int i = 1; i <= files; ++i) {
            winkit::Dlg_Grid_Put_Text(Grid, i, 1,
                                      std::string(quarnel::Trimmed(st.Extras[i].filename)));
            winkit::Dlg_Grid_State(Grid, i, 1, winkit::Cell_Read_Only);
            for (int k = 1; k <= 2; ++k)
                winkit::Dlg_Grid_Put_Real(Grid, i, k + 1, st.Profiles[i].wavelengths(k), "(F12.4)");
        }
    };
    // Every number read whole: a field or a cell typed wrong is refused, naming it, and the
    // dialog stays open with what was typed.
    h.button = [&](int id) {
        if (id == Set_All) {
            // The fields are all read before any cell is written, so a bad second field leaves the
            // grid untouched.
            std::vector<float> set(fields.size(), 0.0f);
            for (std::size_t k = 0; k < fields.size(); ++k) {
                winkit::Dlg_Get_Real(fields[k].id, set[k]);
                if (winkit::Dlg_Last_Error() != 0) {
                    if (quarnel::Trimmed_Both(winkit::Dlg_Get_Text(fields[k].id)).empty())
                        Show_Error(std::string("No number is given in the field ") +
                                   fields[k].label);
                    return false;
                }
            }
            for (int i = 1; i <= files; ++i)
                for (std::size_t k = 0; k < fields.size(); ++k)
                    winkit::Dlg_Grid_Put_Real(Grid, i, static_cast<int>(k) + 2, set[k], "(F12.4)");
            return false;
        }
        if (id == 1) {
            // Refilled on each OK, so values gathered in an attempt that stopped at a bad cell do
            // not carry over into the next one.
            values.assign(static_cast<std::size_t>(files), {0.0f, 0.0f});
            for (int i = 1; i <= files; ++i)
                for (int k = 0; k < 2; ++k) {
                    float v = 0.0f;
                    winkit::Dlg_Grid_Get_Real(Grid, i, k + 2, v);
                    if (winkit::Dlg_Last_Error() != 0) {
                        if (quarnel::Trimmed_Both(winkit::Dlg_Grid_Get_Text(Grid, i, k + 2))
                                .empty())
                            Show_Error(std::string("No number is given in the cell ") +
                                       titles[k + 1] + " of " +
                                       std::string(quarnel::Trimmed(st.Extras[i].filename)));
                        return false;
                    }
                    values[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k)] = v;
                }
        }
        return id == 1 || id == 2;
    };
    // Only OK, id 1, gets past this line, and the dialog closes with it only after each cell has
    // been read, so `values` has one entry per profile.
    if (winkit::Run_Dialog(r, std::move(h)) != 1) return true;
    for (int i = 1; i <= files; ++i) {
        st.Profiles[i].wavelengths(1) = values[static_cast<std::size_t>(i - 1)][0];
        st.Profiles[i].wavelengths(2) = values[static_cast<std::size_t>(i - 1)][1];
    }
    return false;
}

bool check_all(bool dtt, std::string& message) {
    Profile_Store& st = Store();
    bool any = false;
    // Only the first constant is required to be positive; a single bad profile is enough to open
    // the grid for the whole list.
    for (int i = 1; i <= st.nperfiles; ++i) any = any || !(st.Profiles[i].wavelengths(1) > 0.0f);
    if (!any) return false;
    if (constants_grid(dtt)) {
        message = "Conversion of xspace cancelled";
        return true;
    }
    // The heading is written before the profiles are tested again, so `message` holds text even
    // when false is returned. Constants confirmed in the grid stay in the store even if this
    // second test refuses.
    message = std::string(dtt ? "Invalid values of ddt1/dtt2 found for:"
                              : "Invalid value of wavelength found in:") + CR;
    bool refused = false;
    for (int i = 1; i <= st.nperfiles; ++i)
        if (!(st.Profiles[i].wavelengths(1) > 0.0f)) {
            refused = true;
            message += std::string(quarnel::Trimmed(st.Extras[i].filename)) + CR;
        }
    return refused;
}

}  // namespace

bool Change_Wavelength() { return constants_grid(false); }

bool Change_Dtt1Dtt2() { return constants_grid(true); }

bool Convert_XSpace(const std::string& target_text, std::string& message) {
    const std::string target(quarnel::Trimmed(target_text));
    const std::string present(quarnel::Trimmed(XSpace().xspace));
    Profile_Store& st = Store();
    // The refusals come before any points are converted, so a true result leaves the abscissas and
    // the recorded space as they were.
    if (target == present) {
        message = "Same xspace...";
        return true;
    }
    // Going back to 2theta or TOF reads wavelengths(1) as lambda or as dtt1 for the whole list,
    // which cannot hold for profiles that came from different variables.
    if ((target == "2theta" || target == "TOF") && XSpace().MixedScatVar) {
        message = std::string("Profiles with different scat_var were loaded.") + CR +
                  "Unable to converter xspace to scar_var of origin.";
        return true;
    }
    using Step = void (*)(Diffraction_Pattern&, Profile_Extras&);
    // The route is collected first and run later. TOF to Q gives Convert_TOF_To_D then
    // Convert_D_To_Q, while d to s needs Convert_D_To_S alone.
    std::vector<Step> steps;
    const bool known = present == "2theta" || present == "TOF" || present == "d-space" ||
                       present == "q-space" || present == "s-space";
    if (target != "2theta" && target != "TOF" && target != "d-space" && target != "q-space" &&
        target != "s-space") {
        message = "Unknown Xspace target";
        return true;
    }
    if (present == "mono") {
        message = "Conversion not possible";
        return true;
    }
    if (!known) {
        message = (target == "q-space" ? "Tervisk in unknown xspace  : "
                                       : "Tervisk in unknown xspace : ") + present;
        return true;
    }
    // Into d first, then on to the target.
    if (present == "2theta") {
        if (target == "TOF") {
            message = "Fault in Tervisk: Impossible to convert 2theta -> TOF";
            return true;
        }
        // Must succeed before the step is queued, because the conversion divides or scales by
        // these constants without testing them.
        if (check_all(false, message)) return true;
        steps.push_back(Convert_2theta_To_D);
    } else if (present == "TOF") {
        if (target == "2theta") {
            message = "Fault in Tervisk: Impossible to convert TOF -> 2theta";
            return true;
        }
        if (check_all(true, message)) return true;
        steps.push_back(Convert_TOF_To_D);
    } else if (present == "q-space") {
        if (target == "s-space") steps.push_back(Convert_Q_To_S);
        else steps.push_back(Convert_Q_To_D);
    } else if (present == "s-space") {
        if (target == "q-space") steps.push_back(Convert_S_To_Q);
        else steps.push_back(Convert_S_To_D);
    }
    // False just for the direct moves between Q and s, which never pass through d; adding a second
    // step there would apply a d formula to values that are not d.
    const bool in_d = !(present == "q-space" && target == "s-space") &&
                      !(present == "s-space" && target == "q-space");
    if (in_d) {
        if (target == "2theta") steps.push_back(Convert_D_To_2theta);
        if (target == "TOF") steps.push_back(Convert_D_To_TOF);
        if (target == "q-space") steps.push_back(Convert_D_To_Q);
        if (target == "s-space") steps.push_back(Convert_D_To_S);
    }
    // One profile goes through its whole route before the next starts, and the steps must run in
    // the order collected, since each takes the output of the one before.
    for (int i = 1; i <= st.nperfiles; ++i)
        for (Step s : steps) s(st.Profiles[i], st.Extras[i]);
    // Comes last, so the recorded space changes only once the profiles hold the new abscissas.
    Set_Axis_Titles(target);
    return false;
}

}  // namespace tervisk
