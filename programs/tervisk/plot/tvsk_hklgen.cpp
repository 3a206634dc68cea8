/*
 * Lays the reflections that a space group and a cell allow over the first pattern, and lets
 * sliders stretch the cell while the marks follow. The state moves in steps: a space group is
 * chosen, its crystal system constrains the cell and the controls, Start generates the marks and
 * frees the sliders, and Stop returns to typing. Start and a slider move both go through
 * Calc_HKLGen_Reflections, which reads the cell from the dialog, and Generate_HKLGen_Reflections,
 * which computes the marks for the present window. HKLGen() holds what the steps share; the mark
 * count also goes to Store().
 */
#include "plot/tvsk_hklgen.h"

#include <cmath>
#include <numbers>

#include "base/tvsk_numbers.h"
#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "crystal/reflection_generation.h"
#include "crystal/reflection_records.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_reflection_marks.h"
#include "profiles/tvsk_store.h"
#include "profiles/tvsk_xspace.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_record.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

// A single state, built at the first call and shared by the two dialogs and the generator.
HKLGen_State& HKLGen() {
    static HKLGen_State s;
    return s;
}

// Row p belongs to cell parameter p in the order a, b, c, alpha, beta, gamma, the order of
// HKLGen_Cell. Loops here index both with the same p and take p < 3 as a length, so the rows must
// not be reordered.
const std::array<HKLGen_Controls, 6>& HKLGen_Dialog_Controls() {
    static const std::array<HKLGen_Controls, 6> c{{{1423, 1426, 1507, 1513, 1524},
                                                   {1425, 1428, 1508, 1514, 1523},
                                                   {1427, 1430, 1510, 1516, 1522},
                                                   {1429, 1431, 1509, 1515, 1521},
                                                   {1432, 1434, 1511, 1518, 1520},
                                                   {1433, 1436, 1512, 1517, 1519}}};
    return c;
}

namespace {

using K = winkit::Dialog_Control_Kind;
using winkit::Make_Control;

// These spellings are the ones that live_parameters and the cell rules compare with; a name
// outside them would match no rule, leaving the cell unconstrained and the sliders fixed.
bool known_system(const std::string& s) {
    for (const char* n : {"Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal",
                          "Hexagonal", "Cubic"})
        if (s == n) return true;
    return false;
}

// The crystal system of a symbol as the library builds it; blank when the library refuses it.
std::string crystal_system_of(const std::string& symbol, std::string* hm = nullptr) {
    // The library reports refusal through a global flag, which has to be read before another
    // symbol is built.
    quarnel::SpaceGroup_Record g;
    quarnel::Set_SpaceGroup(symbol, g);
    if (quarnel::Symmetry_Error) return "";
    if (hm) *hm = std::string(quarnel::Trimmed(g.HM_Symbol));
    return std::string(quarnel::Trimmed(g.Crystal_System));
}

// Three decimals. The fields are read back as the cell, so this is also the precision of the cell
// that a slider move generates with.
constexpr const char* Real_Format = "(f10.3)";

// What the value fields take: lengths in angstroms, angles in degrees.
constexpr float Min_Length = 0.00001f, Max_Length = 1000.0f, Max_Angle = 180.0f;
// The reflections a generation lays over the pattern at most, far more than a pattern shows
// apart: the marks of a million take some 700 MB to draw, those of a large cell over a wide
// window more than memory holds.
constexpr int Max_Reflections = 500000;

// Which parameters a system reads from its fields and lets its sliders move: a, b, c, alpha,
// beta, gamma.
std::array<bool, 6> live_parameters(const std::string& sys) {
    // A false entry is a parameter that Generate_HKLGen_Reflections fixes or copies from a live
    // one, so the two must change together. For Cubic a alone is live and b and c follow it; an
    // unknown name gives six times false.
    if (sys == "Triclinic") return {true, true, true, true, true, true};
    if (sys == "Monoclinic") return {true, true, true, false, true, false};
    if (sys == "Orthorhombic") return {true, true, true, false, false, false};
    if (sys == "Tetragonal" || sys == "Trigonal" || sys == "Hexagonal")
        return {true, false, true, false, false, false};
    if (sys == "Cubic") return {true, false, false, false, false, false};
    return {};
}

}  // namespace

// The blank in front is part of the label: (1, 0, -2) gives " 1 0 -2".
std::string HKLGen_Label(int h, int k, int l) {
    return " " + std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l);
}

// Asks for the space group and, in 2theta or TOF, for the constants that tie a position to a
// d-spacing. failed is true from the first line and is cleared at the very end, so an early return
// counts as a refusal with its message.
void Select_HKLGen_SpaceGroup(bool& failed, std::string& message) {
    failed = true;
    HKLGen_State& st = HKLGen();
    Profile_Store& s = Store();
    const std::string space(quarnel::Trimmed(XSpace().xspace));
    const bool theta = space == "2theta", tof = space == "TOF";
    if (!theta && !tof && space != "d-space" && space != "q-space" && space != "s-space") {
        message = "xspace not permitted for this operation";
        return;
    }
    Diffraction_Pattern& p1 = s.Profiles[1];
    winkit::Dialog_Resource d{HKLGen_Select_Dialog, "HKL Gen", {}};
    d.controls.push_back(Make_Control(0, K::Label, "Sp. group", 0, 0));
    d.controls.push_back(Make_Control(1424, K::Edit, "", 0, 1, 1, 2));
    d.controls.push_back(Make_Control(0, K::Group, "X space", 1, 0, 4, 3));
    auto r1 = Make_Control(1020, K::Radio, "2theta", 2, 0);
    auto r2 = Make_Control(1021, K::Radio, "TOF", 3, 0);
    r1.group = r2.group = 1;
    d.controls.push_back(r1);
    d.controls.push_back(r2);
    // Each field beside its label, by which a refusal names it (a field's own text would stand
    // in it as typed text).
    d.controls.push_back(Make_Control(0, K::Label, ": Wavelength", 2, 1));
    d.controls.push_back(Make_Control(1421, K::Real, "", 2, 2));
    d.controls.push_back(Make_Control(0, K::Label, ": dtt1", 3, 1));
    d.controls.push_back(Make_Control(1422, K::Real, "", 3, 2));
    d.controls.push_back(Make_Control(0, K::Label, ": dtt2", 4, 1));
    d.controls.push_back(Make_Control(1435, K::Real, "", 4, 2));
    d.controls.push_back(Make_Control(1, K::Button, "OK", 5, 1));
    d.controls.push_back(Make_Control(2, K::Button, "Cancel", 5, 2));
    std::string symbol;
    // The first two wavelength slots serve as dtt1 and dtt2 in TOF, which is why lambda and dtt1
    // start from the same number; xspace decides which meaning holds.
    float lambda = p1.wavelengths(1), dtt1 = p1.wavelengths(1), dtt2 = p1.wavelengths(2);
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Put_Text(1424, st.HKLGen_SpaceGroup);
        const std::string var(quarnel::Trimmed(p1.scat_var));
        const bool show_tof = tof || (!theta && var == "TOF");
        if (show_tof) {
            winkit::Dlg_Put_Real(1422, p1.wavelengths(1), "(f10.4)");
            winkit::Dlg_Put_Real(1435, p1.wavelengths(2), "(f10.4)");
        } else {
            winkit::Dlg_Put_Real(1421, p1.wavelengths(1), "(f10.5)");
        }
        winkit::Dlg_Put_Check(theta || (!tof && !show_tof) ? 1020 : 1021, true);
        // In d-, q- and s-space neither set of fields is enabled, since positions there follow
        // from the cell alone, and the stored constants stay as they are.
        for (int c : {1020, 1421}) winkit::Dlg_Enable(c, theta);
        for (int c : {1021, 1422, 1435}) winkit::Dlg_Enable(c, tof);
    };
    h.button = [&](int b) {
        if (b == 1) {
            // A value typed wrong keeps the dialog open with what was typed.
            if (theta && !Dialog_Real(1421, lambda)) return false;
            if (tof && (!Dialog_Real(1422, dtt1) || !Dialog_Real(1435, dtt2))) return false;
            symbol = winkit::Dlg_Get_Text(1424);
        }
        return b == 1 || b == 2;
    };
    if (winkit::Run_Dialog(d, h) != 1) {
        // The callers compare with this exact text to stay silent after a cancel, so it must
        // change in all places or none.
        message = "Cancelled";
        return;
    }
    if (theta) {
        // Written as a negation so that a value that is not a number is refused too.
        if (!(lambda > 0.0f)) {
            message = "Bad wavelength";
            return;
        }
        // Stored before the symbol is examined, so the new wavelength stays in the pattern even
        // when the space group is refused below.
        p1.wavelengths(1) = lambda;
    }
    if (tof) {
        // With dtt2 zero the position is dtt1 times d, which is positive for a positive dtt1
        // alone. The threshold is the one by which Generate_HKLGen_Reflections picks the linear
        // formula.
        if (std::abs(dtt2) <= 1.0e-20f && dtt1 <= 0.0f) {
            message = "Error: if dtt2=0 then dtt1 must be > 0";
            return;
        }
        p1.wavelengths(1) = dtt1;
        p1.wavelengths(2) = dtt2;
    }
    symbol = std::string(quarnel::Trimmed(symbol));
    if (symbol.empty()) {
        message = "Empty SPGR field";
        return;
    }
    std::string hm;
    const std::string system = crystal_system_of(symbol, &hm);
    if (!known_system(system)) {
        message = "Bad SPGR, unknown CrystalSys";
        return;
    }
    // Symbol and system are replaced together, after the last test, so a refused symbol keeps the
    // former pair. The symbol kept is the library's spelling, not the typed one.
    st.HKLGen_CrystalSys = system;
    st.HKLGen_SpaceGroup = hm;
    failed = false;
}

// Turns the plot window into limits of s = 1/(2d), completes the cell by its crystal system,
// generates the reflections between the limits and maps each s back to a position on the x axis.
// Refusals set message and leave the former cell, marks and count in place.
void Generate_HKLGen_Reflections(const std::array<float, 6>& typed, bool& failed,
                                 std::string& message) {
    failed = true;
    message.clear();
    HKLGen_State& st = HKLGen();
    Profile_Store& s = Store();
    const Graph_State& g = Graph();
    const std::string space(quarnel::Trimmed(XSpace().xspace));
    const Diffraction_Pattern& p1 = s.Profiles[1];
    const float lambda = p1.wavelengths(1), dtt1 = p1.wavelengths(1), dtt2 = p1.wavelengths(2);
    // The limits are those of the plot as now shown, so the same cell gives other marks after a
    // zoom.
    const float x1 = g.Plot_Xmin, x2 = g.Plot_Xmax;
    const double four_pi = 4.0 * std::numbers::pi;
    const bool linear_tof = std::abs(dtt2) <= 1.0e-20f;
    // Solves dtt2 * d * d + dtt1 * d = t for a positive d, taking the second root when the first
    // is not positive. With dtt1 = 5000, dtt2 = -10 and t = 4990 the square root is 4980 and d =
    // -20 / -20 = 1. A negative radicand gives no number and is caught by the finite test below.
    auto d_of = [&](float t) {
        const double r = std::sqrt(static_cast<double>(dtt1) * dtt1 + 4.0 * dtt2 * t);
        const double root = (r - dtt1) / (2.0 * dtt2);
        return root > 0.0 ? root : -(dtt1 + r) / (2.0 * dtt2);
    };
    double s1 = 0, s2 = 0;
    if (space == "2theta") {
        // Bragg's law: sin(theta) / lambda equals 1/(2d). A window of 10 to 100 degrees at 1.54
        // gives about 0.057 to 0.497.
        s1 = quarnel::Sin_Deg(x1 / 2.0) / lambda;
        s2 = quarnel::Sin_Deg(x2 / 2.0) / lambda;
    } else if (space == "TOF") {
        if (linear_tof) {
            // A long flight time means a large d and so a small s: the right window edge gives the
            // lower limit. The quadratic case and d-space cross over in the same way.
            s1 = dtt1 / (2.0 * x2);
            s2 = dtt1 / (2.0 * x1);
        } else {
            s1 = 1.0 / (2.0 * d_of(x2));
            s2 = 1.0 / (2.0 * d_of(x1));
        }
    } else if (space == "d-space") {
        s1 = 1.0 / (2.0 * x2);
        s2 = 1.0 / (2.0 * x1);
    } else if (space == "q-space") {
        s1 = x1 / four_pi;
        s2 = x2 / four_pi;
    } else if (space == "s-space") {
        s1 = x1 / 2.0;
        s2 = x2 / 2.0;
    } else {
        message = "xspace not permitted";
        return;
    }
    // A zero wavelength or window limit gives no number at all: the same refusal.
    if (!std::isfinite(s1)) s1 = 0.0;
    if (!std::isfinite(s2)) s2 = 0.0;
    if (s1 <= 0.0 && s2 <= 0.0) {
        message = "Bad window limits";
        return;
    }
    // A window that starts at or below zero gets a small positive lower limit, as s is a divisor
    // later. With 0.0002 the product test below then asks for an s2 of about 0.5 or more.
    if (s1 <= 0.0001) s1 = 0.0002;
    if (s1 * s2 < 0.0001) {
        message = "Error liminf*limsup < 0.0001";
        return;
    }
    // Typed values are used just where the system leaves them free: Cubic with a = 5 gives 5, 5,
    // 5, 90, 90, 90 whatever stands in the other fields. An unlisted system keeps the stored cell.
    std::array<float, 6> c = st.HKLGen_Cell;
    const std::string& sys = st.HKLGen_CrystalSys;
    if (sys == "Triclinic") {
        c = typed;
    } else if (sys == "Monoclinic") {
        c = {typed[0], typed[1], typed[2], 90.0f, typed[4], 90.0f};
    } else if (sys == "Orthorhombic") {
        c = {typed[0], typed[1], typed[2], 90.0f, 90.0f, 90.0f};
    } else if (sys == "Tetragonal") {
        c = {typed[0], typed[0], typed[2], 90.0f, 90.0f, 90.0f};
    } else if (sys == "Trigonal" || sys == "Hexagonal") {
        c = {typed[0], typed[0], typed[2], 90.0f, 90.0f, 120.0f};
    } else if (sys == "Cubic") {
        c = {typed[0], typed[0], typed[0], 90.0f, 90.0f, 90.0f};
    }
    // Zero, which stands for an unreadable field, is refused here, as is a negative number or one
    // that is not a number.
    for (float v : c)
        if (!(v > 0.0f)) {
            message = "Wrong cell parameters";
            return;
        }
    quarnel::SpaceGroup_Record group;
    quarnel::Set_SpaceGroup(st.HKLGen_SpaceGroup, group);
    // The system becomes blank when the library refuses the symbol. sys refers to this same string
    // and changes with it, so the cell rules above have to run first.
    st.HKLGen_CrystalSys =
        quarnel::Symmetry_Error ? "" : std::string(quarnel::Trimmed(group.Crystal_System));
    if (quarnel::Symmetry_Error) {
        message = std::string(quarnel::Trimmed(quarnel::Symmetry_Error_Text));
        return;
    }
    quarnel::Cell_Type cell;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{c[0], c[1], c[2]}, quarnel::Vec3{c[3], c[4], c[5]},
                                cell);
    if (quarnel::Metrics_Error) {
        // Angles that span no volume: no metric to generate with.
        message = "Wrong cell parameters";
        return;
    }
    // The estimate is taken 0.2 beyond s2 to leave room in the list and is then held between 0 and
    // Max_Reflections.
    const int estimate = quarnel::Estimate_Reflection_Count(static_cast<float>(s2) + 0.2f,
                                                            cell.Volume);
    const int n_max = std::clamp(estimate, 0, Max_Reflections);
    // The list has one element even for an estimate of 0; the generator is then not called, n
    // stays 0 and the result is an empty set of marks without an error.
    quarnel::Array<quarnel::Reflection_Short_Record, 1> list(std::max(n_max, 1));
    int n = 0;
    // Cleared ahead of the condition, because the flag is tested below even when the generator did
    // not run and an old error would then refuse a good cell.
    quarnel::Clear_Reflections_Error();
    if (n_max > 0)
        quarnel::Gen_Reflections_Sorted(cell, group, true, static_cast<float>(s1),
                                        static_cast<float>(s2), "s", n, list);
    // A cell and window of more reflections than the list holds are refused, as is one whose
    // indices the generator cannot span, rather than a part of them shown, or none.
    if (quarnel::Reflections_Error) {
        message = std::string(quarnel::Trimmed(quarnel::Reflections_Error_Text)) +
                  ": take a smaller cell or a narrower window";
        return;
    }
    // Reaching the limit exactly is refused as well, since a full list may be a cut one.
    if (n >= Max_Reflections) {
        message = "The cell and the window give more than the " + std::to_string(Max_Reflections) +
                  " reflections HKL Gen lays over a pattern: take a smaller cell or a narrower "
                  "window";
        return;
    }
    // The cell and its record are stored past the last refusal, together with the marks made from
    // them.
    st.HKLGen_Cell = c;
    st.HKLGen_Cell_Record = cell;
    std::vector<HKLGen_Reflection> out(static_cast<std::size_t>(std::max(n, 0)));
    // npts may exceed what the arrays hold, so the search for a height is bounded by the shortest
    // of the three.
    const int np = std::min(p1.npts, std::min(p1.x.extent(), p1.y.extent()));
    for (int i = 1; i <= n; ++i) {
        const auto& r = list(i);
        const double sv = r.Sinthl;
        HKLGen_Reflection& h = out[static_cast<std::size_t>(i - 1)];
        h.Label = HKLGen_Label(r.Hkl(1), r.Hkl(2), r.Hkl(3));
        double pos = 0;
        if (space == "2theta") {
            // The inverse of the limits above. For s = 0.25, d is 2, q is about 3.14 and the
            // s-space value is 0.5; at wavelength 1.54 the angle is about 45.3 degrees. The cap at
            // 1 keeps rounding from pushing the arcsine out of its range.
            pos = 2.0 * std::asin(std::min(1.0, lambda * sv)) * 180.0 / std::numbers::pi;
        } else if (space == "TOF") {
            pos = dtt1 / (2.0 * sv) + dtt2 / (4.0 * sv * sv);
        } else if (space == "d-space") {
            pos = 1.0 / (2.0 * sv);
        } else if (space == "q-space") {
            pos = four_pi * sv;
        } else {
            pos = 2.0 * sv;
        }
        h.Position = static_cast<float>(pos);
        // The mark takes the observed intensity at the pattern point found for its position;
        // without points Height keeps its initial value.
        if (np >= 1) h.Height = p1.y(quarnel::Find_Bracket_Index(p1.x, np, h.Position));
    }
    st.HKLGen_Refl = std::move(out);
    s.HKLGen_Count = n;
    failed = false;
}

// Takes the cell from the dialog when it can be selected and otherwise from the stored state, then
// generates. Start and the sliders share this path, so the fields must show the wanted cell before
// it is called.
void Calc_HKLGen_Reflections(bool& failed, std::string& message) {
    std::array<float, 6> typed = HKLGen().HKLGen_Cell;
    if (winkit::Dlg_Select(HKLGen_Dialog)) {
        const auto& ids = HKLGen_Dialog_Controls();
        const auto read = live_parameters(HKLGen().HKLGen_CrystalSys);
        for (std::size_t p = 0; p < 6; ++p) {
            float v = typed[p];
            winkit::Dlg_Get_Real(ids[p].value, v);
            // An empty or unreadable field counts as no value.
            typed[p] = winkit::Dlg_Last_Error() == 0 ? v : 0.0f;
            // A value beyond what the field takes is refused naming it, the cell as it was.
            const bool length = p < 3;
            // The range is tested for live parameters alone, as the others are not used. A length
            // of 0.000001 is refused here by name, while 0 or a negative length goes on and ends
            // as "Wrong cell parameters".
            if (read[p] && winkit::Dlg_Last_Error() == 0 &&
                (length ? v > Max_Length || (v > 0.0f && v < Min_Length) : v > Max_Angle)) {
                failed = true;
                message = "The number " +
                          std::string(quarnel::Trimmed_Both(winkit::Dlg_Get_Text(ids[p].value))) +
                          " in the field " + winkit::Dlg_Field_Name(ids[p].value) +
                          (length ? " is beyond the 0.00001 to 1000 angstroms of a length"
                                  : " is beyond the 0 to 180 degrees of an angle");
                return;
            }
        }
    }
    Generate_HKLGen_Reflections(typed, failed, message);
}

// Copies the stored cell to the fields. It has to follow Set_HKLGen_CrystalSystem, which changes
// the cell without showing it.
void Put_HKLGen_Cell() {
    if (!winkit::Dlg_Select(HKLGen_Dialog)) return;
    const auto& ids = HKLGen_Dialog_Controls();
    for (std::size_t p = 0; p < 6; ++p)
        winkit::Dlg_Put_Real(ids[p].value, HKLGen().HKLGen_Cell[p], Real_Format);
}

// Scale, labels and fine boxes must agree: 200 is the scale of a 50% span, with the fine boxes
// cleared. The scales are reset even without a dialog.
void Init_HKLGen_Dialog() {
    HKLGen_State& st = HKLGen();
    st.HKLGen_Scale.fill(200.0f);
    if (!winkit::Dlg_Select(HKLGen_Dialog)) return;
    for (const HKLGen_Controls& c : HKLGen_Dialog_Controls()) {
        winkit::Dlg_Put_Text(c.left_label, "-50%");
        winkit::Dlg_Put_Text(c.right_label, "+50%");
        winkit::Dlg_Put_Check(c.fine, false);
    }
}

namespace {

enum State_Code { E, R, U };  // enabled, read-only, unchanged

// A read-only field is still enabled, so its value stays legible; U leaves a field in whatever
// state it had.
void set_value_states(const std::array<State_Code, 6>& st) {
    const auto& ids = HKLGen_Dialog_Controls();
    for (std::size_t p = 0; p < 6; ++p) {
        if (st[p] == U) continue;
        winkit::Dlg_Enable(ids[p].value, true);
        winkit::Dlg_Set_Read_Only(ids[p].value, st[p] == R);
    }
}

}  // namespace

// Brings the stored cell into line with the crystal system and puts the dialog into its stopped
// state. Lengths follow a: Trigonal with a = 5 and b = 7 gets b = 5, and gamma becomes 120. It
// serves both after a new space group and as the Stop action.
void Set_HKLGen_CrystalSystem() {
    HKLGen_State& st = HKLGen();
    st.Running = false;
    auto& c = st.HKLGen_Cell;
    const std::string& sys = st.HKLGen_CrystalSys;
    std::array<State_Code, 6> states{U, U, U, U, U, U};
    if (sys == "Triclinic") {
        states = {E, E, E, E, E, E};
    } else if (sys == "Monoclinic") {
        c[3] = c[5] = 90.0f;
        states = {E, E, E, R, E, U};
    } else if (sys == "Orthorhombic") {
        c[3] = c[4] = c[5] = 90.0f;
        states = {E, E, E, R, U, U};
    } else if (sys == "Tetragonal") {
        c[1] = c[0];
        c[3] = c[4] = c[5] = 90.0f;
        states = {E, R, E, R, U, U};
    } else if (sys == "Trigonal" || sys == "Hexagonal") {
        c[1] = c[0];
        c[3] = c[4] = 90.0f;
        c[5] = 120.0f;
        states = {E, R, E, R, U, U};
    } else if (sys == "Cubic") {
        c[1] = c[2] = c[0];
        c[3] = c[4] = c[5] = 90.0f;
        states = {E, R, R, R, R, R};
    }
    // The cell and Running are settled by now, so they hold without a dialog too.
    if (!winkit::Dlg_Select(HKLGen_Dialog)) return;
    winkit::Dlg_Enable(HKLGen_Start, true);
    winkit::Dlg_Enable(HKLGen_Change, true);
    winkit::Dlg_Enable(HKLGen_Stop, false);
    winkit::Dlg_Put_Text(1439, std::string(quarnel::Trimmed(st.HKLGen_SpaceGroup)));
    winkit::Dlg_Put_Text(1440, std::string(quarnel::Trimmed(sys)));
    // Sliders wait for Start, which sets the cell they are measured from.
    for (const HKLGen_Controls& k : HKLGen_Dialog_Controls()) {
        winkit::Dlg_Enable(k.slider, false);
        winkit::Dlg_Set_Read_Only(k.fine, true);
    }
    set_value_states(states);
}

namespace {

void redraw() { Redraw_Graph(); }

// Generates from the typed cell and, when that succeeds, hands control from the fields to the
// sliders. After a refusal the dialog stays as it was, ready for a correction.
void start() {
    HKLGen_State& st = HKLGen();
    bool failed = true;
    std::string message;
    Calc_HKLGen_Reflections(failed, message);
    if (failed) {
        Show_Error(message);
        return;
    }
    redraw();
    // The base that slider percentages refer to; it is set before Running, which lets slider
    // changes through.
    st.HKLGen_Cell0 = st.HKLGen_Cell;
    st.Running = true;
    if (!winkit::Dlg_Select(HKLGen_Dialog)) return;
    const auto& ids = HKLGen_Dialog_Controls();
    const auto live = live_parameters(st.HKLGen_CrystalSys);
    for (std::size_t p = 0; p < 6; ++p) {
        winkit::Dlg_Put_Integer(ids[p].slider, 0);
        winkit::Dlg_Enable(ids[p].slider, true);
        winkit::Dlg_Set_Read_Only(ids[p].slider, !live[p]);
        winkit::Dlg_Enable(ids[p].slider, live[p]);
        winkit::Dlg_Set_Read_Only(ids[p].fine, !live[p]);
        // While running the fields are locked and just display what the sliders do.
        winkit::Dlg_Set_Read_Only(ids[p].value, true);
    }
    winkit::Dlg_Enable(HKLGen_Start, false);
    winkit::Dlg_Enable(HKLGen_Change, false);
    winkit::Dlg_Enable(HKLGen_Stop, true);
    // Shows the completed cell, such as b and c of a cubic one, which need not have been typed.
    Put_HKLGen_Cell();
}

// The dialog's own "Close" closes it; the kit unloads it then.
void close_dialog() {
    // The flags fall before the mode changes, so the redraw sees a stopped generator.
    // Set_Mode_Single without its argument also clears the fitting job.
    HKLGen_State& st = HKLGen();
    st.HKLGen_Open = false;
    st.Running = false;
    Set_Calculation_Mode(0);
    Set_Mode_Single();
    Redraw_Graph();
}

winkit::Dialog_Resource dialog_156() {
    winkit::Dialog_Resource r{HKLGen_Dialog, "HKL Gen", {}};
    r.controls.push_back(Make_Control(0, K::Label, "Space group :", 0, 0));
    r.controls.push_back(Make_Control(1439, K::Label, "", 0, 1, 1, 2));
    r.controls.push_back(Make_Control(0, K::Label, "Crystal system :", 0, 3));
    r.controls.push_back(Make_Control(1440, K::Label, "", 0, 4, 1, 2));
    r.controls.push_back(Make_Control(0, K::Label, "Fine", 1, 5));
    const char* names[6] = {"a :", "b :", "c :", "alpha :", "beta :", "gamma :"};
    const auto& ids = HKLGen_Dialog_Controls();
    for (std::size_t p = 0; p < 6; ++p) {
        // Rows 0 and 1 hold the headings, so a stands on row 2 and gamma on row 7, with the
        // buttons below on row 8.
        const int row = static_cast<int>(p) + 2;
        r.controls.push_back(Make_Control(0, K::Label, names[p], row, 0));
        r.controls.push_back(Make_Control(ids[p].value, K::Real, "", row, 1));
        r.controls.push_back(Make_Control(ids[p].left_label, K::Label, "-50%", row, 2));
        auto bar = Make_Control(ids[p].slider, K::Track_Bar, "", row, 3);
        bar.minimum = -HKLGen_Slider_Range;
        bar.maximum = HKLGen_Slider_Range;
        r.controls.push_back(bar);
        r.controls.push_back(Make_Control(ids[p].right_label, K::Label, "+50%", row, 4));
        r.controls.push_back(Make_Control(ids[p].fine, K::Check, "", row, 5));
    }
    r.controls.push_back(Make_Control(HKLGen_Change, K::Button, "Change", 8, 0));
    r.controls.push_back(Make_Control(HKLGen_Start, K::Button, "Start HKL Gen", 8, 1));
    r.controls.push_back(Make_Control(HKLGen_Stop, K::Button, "Stop HKL Gen", 8, 2));
    r.controls.push_back(Make_Control(2, K::Button, "Close", 8, 5));
    return r;
}

}  // namespace

void ihand_dlghklgen_button(int button) {
    HKLGen_State& st = HKLGen();
    switch (button) {
        case 2: close_dialog(); return;
        case HKLGen_Start: start(); return;
        case HKLGen_Stop:
            // Clears Running, reopens the fields and locks the sliders. The stored cell survives,
            // so a later Start goes on from where the sliders left it.
            Set_HKLGen_CrystalSystem();
            Put_HKLGen_Cell();
            redraw();
            return;
        case HKLGen_Change: {
            // A new system would change the cell under the sliders, so it has to wait for Stop.
            if (st.Running) return;
            bool failed = true;
            std::string message;
            Select_HKLGen_SpaceGroup(failed, message);
            if (failed) {
                if (quarnel::Trimmed(message) != "Cancelled") Show_Error(message);
                return;
            }
            Set_HKLGen_CrystalSystem();
            Put_HKLGen_Cell();
            return;
        }
        default: return;
    }
}

// Handles the fine boxes and the sliders; another control's change falls through the loop without
// effect.
void ihand_dlghklgen_change(int control) {
    HKLGen_State& st = HKLGen();
    if (!winkit::Dlg_Select(HKLGen_Dialog)) return;
    const auto& ids = HKLGen_Dialog_Controls();
    for (std::size_t p = 0; p < 6; ++p) {
        const bool length = p < 3;
        if (control == ids[p].fine) {
            // The present value becomes the new base and the slider returns to the middle, so
            // switching between coarse and fine does not make the cell jump.
            st.HKLGen_Cell0[p] = st.HKLGen_Cell[p];
            winkit::Dlg_Put_Integer(ids[p].slider, 0);
            const bool fine = winkit::Dlg_Get_Check(ids[p].fine);
            // At position 100 a scale of 200 gives 50%, 10000 gives 1% and 2000 gives 5%, matching
            // the labels set below.
            st.HKLGen_Scale[p] = fine ? (length ? 10000.0f : 2000.0f) : 200.0f;
            const std::string pc = fine ? (length ? "1%" : "5%") : "50%";
            winkit::Dlg_Put_Text(ids[p].left_label, "-" + pc);
            winkit::Dlg_Put_Text(ids[p].right_label, "+" + pc);
            return;
        }
        if (control != ids[p].slider) continue;
        // Sliders of derived parameters are also moved by this function, and a change reported for
        // one of them ends here.
        if (!st.Running || !live_parameters(st.HKLGen_CrystalSys)[p]) return;
        int pos = 0;
        winkit::Dlg_Get_Integer(ids[p].slider, pos);
        auto set = [&](std::size_t q) {
            // Measured from the base and not from the last value, so moves do not add up: base 4.0
            // at position 50 gives 5.0 with scale 200 and 4.02 with scale 10000.
            st.HKLGen_Cell[q] =
                (static_cast<float>(pos) / st.HKLGen_Scale[q] + 1.0f) * st.HKLGen_Cell0[q];
            winkit::Dlg_Put_Real(ids[q].value, st.HKLGen_Cell[q], Real_Format);
        };
        set(p);
        const std::string& sys = st.HKLGen_CrystalSys;
        // The lengths tied to a follow in state, field and slider, so the dialog agrees with the
        // cell that the generator derives from a.
        if (p == 0 && (sys == "Tetragonal" || sys == "Trigonal" || sys == "Hexagonal")) {
            winkit::Dlg_Put_Integer(ids[1].slider, pos);
            st.HKLGen_Cell[1] = st.HKLGen_Cell[0];
            winkit::Dlg_Put_Real(ids[1].value, st.HKLGen_Cell[1], Real_Format);
        } else if (p == 0 && sys == "Cubic") {
            for (std::size_t q : {std::size_t{1}, std::size_t{2}}) {
                winkit::Dlg_Put_Integer(ids[q].slider, pos);
                st.HKLGen_Cell[q] = st.HKLGen_Cell[0];
                winkit::Dlg_Put_Real(ids[q].value, st.HKLGen_Cell[q], Real_Format);
            }
        }
        bool failed = true;
        std::string message;
        // The cell is read back from the fields just written, hence rounded: base 5.4 at position
        // 1 of scale 10000 is 5.40054, but 5.401 is generated and stored.
        Calc_HKLGen_Reflections(failed, message);  // a failure keeps the last marks quietly
        redraw();
        return;
    }
}

void HKLGen_Command() {
    HKLGen_State& st = HKLGen();
    bool failed = true;
    std::string message;
    Select_HKLGen_SpaceGroup(failed, message);
    if (failed) {
        if (quarnel::Trimmed(message) != "Cancelled") Show_Error(message);
        return;
    }
    if (st.HKLGen_Open && winkit::Dlg_Open(HKLGen_Dialog)) return;
    // Marks of an earlier session are dropped before mode 4 is set, so the first drawing has none
    // until Start.
    Store().HKLGen_Count = 0;
    st.HKLGen_Refl.clear();
    Set_Calculation_Mode(4);
    st.HKLGen_Open = true;
    winkit::Dialog_Handlers h;
    // The dialog outlives this call, so the handlers capture nothing and reach the state through
    // HKLGen(). The order inside matters: the system fixes the cell before it is written to the
    // fields.
    h.opened = [] {
        Init_HKLGen_Dialog();
        Set_HKLGen_CrystalSystem();
        Put_HKLGen_Cell();
    };
    h.button = [](int b) {
        ihand_dlghklgen_button(b);
        // Close alone ends the dialog; its clean-up has already run in the line above.
        return b == 2;
    };
    h.changed = [](int c) { ihand_dlghklgen_change(c); };
    winkit::Show_Modeless_Dialog(dialog_156(), h);
    Refresh_Graph();
}

// Takes the dialog away without the mode change and redraw of close_dialog, which are left to the
// caller. It can be called with the dialog closed and then just resets the state.
void Unload_HKLGen_Dialog() {
    HKLGen_State& st = HKLGen();
    if (st.HKLGen_Open) winkit::Dlg_Unload(HKLGen_Dialog);
    st.HKLGen_Open = false;
    st.Running = false;
    st.HKLGen_Refl.clear();
}

}  // namespace tervisk
