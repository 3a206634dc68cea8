// The Phases dialog (101): stepping through the phases, adding and deleting them, name, kind
// and weight coefficient of each, and the contribution of a phase to each pattern (168).

#include <array>

#include "engine/storage/data_model.h"
#include "engine/storage/phase_table.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "ondrel.h"
#include "ondrel_dialogs.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

namespace {

using K = winkit::Dialog_Control_Kind;
using engine::Pattern_Block;
using engine::Phase_Flags;

// Ceiling for Nph when Add Phase is pressed, taken from the engine's dimension so that the two
// cannot drift apart.
constexpr int Max_Phases = engine::NPHT;
// The contribution dialog is built with this number of pages whatever the job holds. Loops over
// patterns are capped by it, so patterns after the seventh are neither shown nor stored there.
constexpr int Contribution_Pages = 7;
constexpr std::size_t Phase_Name_Length = 164;

// Entry k of this table belongs to entry k of Kind_Texts, and the combo counts its rows from 1.
// Jbt -2 sits at index 4, so it shows as row 5, and row 5 is stored as -2. A new kind has to go
// into both tables at the same place.
constexpr std::array<int, 14> Kind_Codes = {0, 1, -1, 2, -2, 3, -3, 4, 5, 10, -10, 15, -15, 6};
const std::vector<std::string> Kind_Texts = {
    "Structural Model (Rietveld Method)",
    "Magnetic Phase (Rietveld Method)",
    "Magnetic Phase with magnetic moments in spherical mode (Rietveld Method)",
    "Profile Matching with constant scale factor",
    "Profile Matching with constant scale factor using CODFILn.HKL external file",
    "Profile Matching with constant relative intensities",
    "Profile Matching with constant relative intensities using CODFILn.HKL external file",
    "Intensities of nuclear reflections are calculated using Rigid Body",
    "Intensities of magnetic reflections are calculated using conical magnetic structures in "
    "real space",
    "Nuclear and Magnetic phase",
    "Nuclear and Magnetic phase using spherical components",
    "Commensurate modulated crystal structure",
    "Commensurate modulated structure with spherical components for magnetic contribution",
    "Phase of kind 6"};

// The radio at index k stands for the Jtyp at index k of Type_Codes: 1303 is stored as -1 and 1306
// as -3.
constexpr std::array<int, 6> Type_Radios = {1301, 1302, 1303, 1304, 1305, 1306};
constexpr std::array<int, 6> Type_Codes = {0, 1, -1, 2, 3, -3};
// Npr values in the order of the combo's rows, which is not their numeric order. Npr 8 is at index
// 4 and so is row 5; the handlers below test for that row number directly, so moving the entry
// means changing those tests too.
constexpr std::array<int, 13> Shape_Codes = {1, 0, 2, 3, 8, 6, 5, 12, 11, 7, 4, 9, 10};
const std::vector<std::string> Shape_Texts = {
    "Cauchy (Lorentzian)",
    "Gaussian",
    "Modified 1 Lorentzian",
    "Modified 2 Lorentzian",
    "Numerical profile",
    "Pearson VII",
    "Pseudo-Voigt",
    "Pseudo-Voigt * Axial divergence asymmetry",
    "Split pseudo-Voigt",
    "Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry",
    "Tripled pseudo-Voigt",
    "T.O.F. p-Voigt * B-t-B exponentials",
    "T.O.F. p-Voigt * B-t-B exponentials as a function of d-spacing",
    "T.O.F. Ikeda-Carpenter * p-Voigt"};
// Irf values by combo row. Irf 4 is row 6, the number the dialog tests for integrated intensities,
// and Irf 0 is row 1.
constexpr std::array<int, 6> Reflection_Codes = {0, -1, 1, 2, 3, 4};
const std::vector<std::string> Reflection_Texts = {
    "Automatically generated from the Space Group symbol",
    "Satellite reflections are generated automatically from Space group symbol",
    "H,K,L,Mult (read from CODFILn.HKL)",
    "H,K,L,Mult,Intensity (read from CODFILn.HKL)",
    "H,K,L,Mult, Freal, Fimag (read from CODFILn.HKL)",
    "Integrated Intensities"};

const char* const Exclusion_Label = "Factor for excluding reflections [ < Factor * Sigma(I)]: ";
const char* const Chi2_Label = "Weights are divide by reduced Chi**2 of precedent cycle: ";

int npatt() {
    return engine::Dimensions.Number_of_Patterns;
}

// Turns a stored code into a combo row counted from 1. A code the table does not hold gives 0,
// which is no row, so callers test for 0 and leave the control as it is.
template <std::size_t N>
int position_of(const std::array<int, N>& codes, int code) {
    for (std::size_t k = 0; k < N; ++k)
        if (codes[k] == code) return int(k) + 1;
    return 0;
}

// ----- contribution pages: the controls of page j are numbered control + 1000 * (j - 1)

int id(int control, int page) {
    // Page 1 keeps the plain numbers and each further page adds 1000: control 1307 on page 3 is
    // 3307. The base numbers span less than 1000, so two pages cannot share a number.
    return control + 1000 * (page - 1);
}

// Captions 1317 and 1318 stand beside the fields 1314 and 1315. They get the cluster wording when
// Jvi is 11 and Jbt is 2 or -2; in other cases nothing is written.
void cluster_labels(int p, int j) {
    if (Phase_Flags.Jvi(p) == 11 && std::abs(Phase_Flags.Jbt(p)) == 2) {
        winkit::Dlg_Put_Text(id(1317, j), " Reflections on same cluster: Condition I");
        winkit::Dlg_Put_Text(id(1318, j), " Reflections on same cluster: Condition II");
    }
}

// Fills page j from the job. Controls are first switched on or off together by the contribution
// flag, then the ones that depend on shape, reflection list or More are narrowed down, so the
// order of the steps matters.
void Show_Contribution_Page(int p, int j) {
    const bool on = Pattern_Block.Phase_Contribution(p, j) != 0;
    winkit::Dlg_Put_Check(id(1300, j), on);
    std::vector<int> parts(Type_Radios.begin(), Type_Radios.end());
    for (int c : {1307, 1286, 1288, 1308, 1309, 1313, 1314, 1315, 1568}) parts.push_back(c);
    for (int c : parts) winkit::Dlg_Enable(id(c, j), on);
    // A phase that does not contribute leaves the page disabled, and its stored values are not
    // loaded into the controls.
    if (!on) return;
    const int type = position_of(Type_Codes, Pattern_Block.Jtyp(p, j));
    if (type != 0) winkit::Dlg_Put_Check(id(Type_Radios[std::size_t(type - 1)], j), true);
    // The two .shp radios belong to the numerical profile, so they are switched off here and back
    // on below when Npr is 8.
    winkit::Dlg_Enable(id(1286, j), false);
    winkit::Dlg_Enable(id(1288, j), false);
    const int shape = position_of(Shape_Codes, Pattern_Block.Phase_Npr(p, j));
    if (shape != 0) winkit::Dlg_Put_Combo(id(1307, j), shape);
    if (Pattern_Block.Phase_Npr(p, j) == 8) {
        winkit::Dlg_Enable(id(1286, j), true);
        winkit::Dlg_Enable(id(1288, j), true);
    }
    // Irf -4 and 4 share one row: -4 is turned into 4 before the lookup, which gives row 6, and
    // the later test for the weight field then covers both signs.
    const int irf = Pattern_Block.Irf(p, j) == -4 ? 4 : Pattern_Block.Irf(p, j);
    const int list = position_of(Reflection_Codes, irf);
    if (list != 0) winkit::Dlg_Put_Combo(id(1308, j), list);
    // More is kept per phase, not per pattern, so the box 1568 shows the same flag on every
    // contributing page. When it is 0 the four numeric fields are disabled and left unfilled.
    if (Phase_Flags.More(p) == 0) {
        winkit::Dlg_Put_Check(id(1568, j), false);
        for (int c : {1309, 1313, 1314, 1315}) winkit::Dlg_Enable(id(c, j), false);
        return;
    }
    winkit::Dlg_Put_Check(id(1568, j), true);
    winkit::Dlg_Put_Real(id(1309, j), Pattern_Block.Brind(p, j), "(f7.3)");
    // Field 1313 is the global weight of integrated intensities and has a meaning for that list
    // alone. For other lists it is disabled, and the captions of 1314 and 1315 may change instead.
    if (irf == 4) {
        winkit::Dlg_Put_Real(id(1313, j), Pattern_Block.Rmua(p, j), "(f7.3)");
    } else {
        winkit::Dlg_Enable(id(1313, j), false);
        cluster_labels(p, j);
    }
    winkit::Dlg_Put_Real(id(1314, j), Pattern_Block.Rmub(p, j), "(f7.3)");
    winkit::Dlg_Put_Real(id(1315, j), Pattern_Block.Rmuc(p, j), "(f7.3)");
}

// Counterpart of Show_Contribution_Page: takes page j back into the job. Clearing the contribution
// box stores the 0 and stops there, so the phase keeps its type, shape and list for the day it is
// switched on again.
void Read_Contribution_Page(int p, int j) {
    const bool on = winkit::Dlg_Get_Check(id(1300, j));
    Pattern_Block.Phase_Contribution(p, j) = on ? 1 : 0;
    if (!on) return;
    // At most one radio of the group is expected to be checked. With none checked Jtyp keeps its
    // value.
    for (std::size_t k = 0; k < Type_Radios.size(); ++k)
        if (winkit::Dlg_Get_Check(id(Type_Radios[k], j))) Pattern_Block.Jtyp(p, j) = Type_Codes[k];
    const int shape = winkit::Dlg_Get_Combo(id(1307, j));
    // A row outside the code table leaves Npr alone, and the upper bound keeps the index within
    // the array.
    if (shape >= 1 && shape <= int(Shape_Codes.size()))
        Pattern_Block.Phase_Npr(p, j) = Shape_Codes[std::size_t(shape - 1)];
    const int list = winkit::Dlg_Get_Combo(id(1308, j));
    if (list >= 1) Pattern_Block.Irf(p, j) = Reflection_Codes[std::size_t(list - 1)];
    // With the box cleared just the flag is stored; the four numbers behind the disabled fields
    // stay as they were.
    if (!winkit::Dlg_Get_Check(id(1568, j))) {
        Phase_Flags.More(p) = 0;
        return;
    }
    Phase_Flags.More(p) = 1;
    // The field is read into a copy, and the job's value is replaced when the read reports
    // success. An unreadable field therefore leaves the old number in place.
    auto real = [j](int control, float& target) {
        float v = target;
        if (Read_Real_Field(id(control, j), v, "(f7.3)")) target = v;
    };
    real(1309, Pattern_Block.Brind(p, j));
    // Irf was stored a few steps above, so this test follows the row now chosen in the dialog, not
    // the one the page opened with.
    if (Pattern_Block.Irf(p, j) == 4) real(1313, Pattern_Block.Rmua(p, j));
    real(1314, Pattern_Block.Rmub(p, j));
    real(1315, Pattern_Block.Rmuc(p, j));
}

// What a contribution page stores of phase p in pattern j.
std::array<float, 9> contribution_values(int p, int j) {
    // Integers are turned into floats so that one array comparison covers the whole page. Whatever
    // Read_Contribution_Page writes has to be listed here, or a change to it made before switching
    // tabs would not mark the job as modified.
    return {float(Pattern_Block.Phase_Contribution(p, j)),
            float(Pattern_Block.Jtyp(p, j)),
            float(Pattern_Block.Phase_Npr(p, j)),
            float(Pattern_Block.Irf(p, j)),
            float(Phase_Flags.More(p)),
            Pattern_Block.Brind(p, j),
            Pattern_Block.Rmua(p, j),
            Pattern_Block.Rmub(p, j),
            Pattern_Block.Rmuc(p, j)};
}

// Lays out seven pages with the same controls, told apart by their numbers. Pages without a
// pattern are dealt with at opening, not here.
winkit::Dialog_Resource contribution_resource(int p) {
    winkit::Dialog_Resource d{
        168,
        "Pattern Contribution Information for Phase " + quarnel::runtime::Format_Text("(i3)", p),
        {}};
    auto tabs = winkit::Make_Control(1170, K::Tabs, "", 0, 0, 1, 3);
    for (int j = 1; j <= Contribution_Pages; ++j)
        tabs.items.push_back("Pattern " + std::to_string(j));
    d.controls.push_back(tabs);
    const char* type_texts[] = {"X-Ray",
                                "Neutron (Constant Wavelength)",
                                "Neutron (T.O.F)",
                                "Pattern Calculation (X-Ray)",
                                "Pattern Calculation (Neutron - Constant Wavelength)",
                                "Pattern Calculation (Neutron - T.O.F.)"};
    for (int j = 1; j <= Contribution_Pages; ++j) {
        // Moves a control written with its page 1 number onto page j of the tab control. The
        // lambda takes a copy, so the same base numbers can be used on each pass of the loop.
        auto on = [j](winkit::Dialog_Control c) {
            c.id = id(c.id, j);
            c.tab = 1170;
            c.page = j;
            return c;
        };
        d.controls.push_back(on(winkit::Make_Control(
            1300, K::Check, "Current Phase contributes to the pattern", 0, 0, 1, 2)));
        for (int k = 0; k < 6; ++k) {
            // The six types fill rows 1 to 3 in two columns: k = 3 gives row 2, column 1.
            auto radio = on(winkit::Make_Control(Type_Radios[std::size_t(k)], K::Radio,
                                                 type_texts[k], 1 + k / 2, k % 2));
            radio.group = 1;
            d.controls.push_back(radio);
        }
        auto shape = on(winkit::Make_Control(1307, K::Combo, "", 4, 0, 1, 2));
        shape.items = Shape_Texts;
        d.controls.push_back(shape);
        auto c1 = on(winkit::Make_Control(1286, K::Radio, "Codefil.shp", 5, 0));
        auto c2 = on(winkit::Make_Control(1288, K::Radio, "Global.shp", 5, 1));
        // Group 2 keeps this pair separate from the data types, which are group 1; choosing a .shp
        // source must not clear the type.
        c1.group = c2.group = 2;
        d.controls.push_back(c1);
        d.controls.push_back(c2);
        d.controls.push_back(on(winkit::Make_Control(1316, K::Label, "Reflection list:", 6, 0)));
        auto list = on(winkit::Make_Control(1308, K::Combo, "", 6, 1));
        list.items = Reflection_Texts;
        d.controls.push_back(list);
        d.controls.push_back(on(winkit::Make_Control(
            1568, K::Check,
            "Use special control of parameters for peak overlap, rejected reflections for current "
            "phase",
            7, 0, 1, 2)));
        const std::pair<int, const char*> reals[] = {
            {1309, "Brindley coefficient:"},
            {1313, "Global weight of the integrated intensity data vs profile data:"},
            // Named as the control file's columns name them until the job's options give the
            // labels a text of their own: a message about the field names it so.
            {1314, "RMub:"},
            {1315, "RMuc:"}};
        // The captions are not numbered in the order of their fields: 1319 and 1320 go with 1309
        // and 1313, while 1317 and 1318, the two whose text changes, go with 1314 and 1315.
        const int labels[] = {1319, 1320, 1317, 1318};
        for (int k = 0; k < 4; ++k) {
            d.controls.push_back(
                on(winkit::Make_Control(labels[k], K::Label, reals[k].second, 8 + k, 0)));
            d.controls.push_back(on(winkit::Make_Control(reals[k].first, K::Real, "", 8 + k, 1)));
        }
    }
    d.controls.push_back(winkit::Make_Control(1, K::Button, "OK", 1, 0));
    d.controls.push_back(winkit::Make_Control(2, K::Button, "Cancel", 1, 1));
    d.controls.push_back(winkit::Make_Control(9, K::Button, "Help", 1, 2));
    return d;
}

// Runs the contribution dialog for phase p, which must be an existing phase since it is used as an
// index. Changes go straight into the job, page by page on a change of tab and for the shown
// patterns together on OK.
void Edit_Phase_Contributions(int p) {
    // The page last shown, counted from 1. When the tab changes, the tab control already reports
    // the new page, so the one being left has to be remembered here.
    int page = 1;
    // What the pages show, taken when they are filled and again after a change of page, when
    // every page shows what the job holds: OK with nothing entered since stores nothing, as
    // Cancel, so the job stays unmodified and no value shown rounded is taken back.
    std::vector<std::string> entered;
    auto opening = [&] {
        const int shown = std::min(npatt(), Contribution_Pages);
        // Pages without a pattern lose their contribution box: with 3 patterns these are pages 4
        // to 7. The filling loop and the OK loop skip them as well.
        for (int j = shown + 1; j <= Contribution_Pages; ++j)
            winkit::Dlg_Enable(id(1300, j), false);
        for (int j = 1; j <= shown; ++j) Show_Contribution_Page(p, j);
        entered = winkit::Dlg_Entered_Values();
    };
    winkit::Dialog_Handlers handlers;
    handlers.changed = [&](int control) {
        if (control == 1170) {
            // The page left is stored, and stays stored through a Cancel: the job is modified
            // when it changed.
            if (page <= npatt()) {
                // Taken before the read, because the read overwrites the very values it is
                // compared with.
                const auto before = contribution_values(p, page);
                Read_Contribution_Page(p, page);
                if (contribution_values(p, page) != before) Job_Modified = true;
            }
            page = winkit::Dlg_Get_Tab(1170);
            // The new page is refilled although it was filled at opening: More belongs to the
            // phase, so storing the page just left may have changed what this one must show.
            if (page <= npatt()) Show_Contribution_Page(p, page);
            entered = winkit::Dlg_Entered_Values();
            return;
        }
        // Undoes id(): for 3307, (3307 - 1300) / 1000 + 1 gives page 3 and the base is 1307. The
        // bases tested below are 1300 or more, as this division requires.
        const int j = (control - 1300) / 1000 + 1;
        const int base = control - 1000 * (j - 1);
        // Numbers outside the pages stop here; 1, for instance, works out as page 0.
        if (j < 1 || j > Contribution_Pages) return;
        // The combo is asked rather than Irf, which still holds the old value until the page is
        // stored. Row 6 is code 4.
        const bool integrated = winkit::Dlg_Get_Combo(id(1308, j)) == 6;
        // Keeps field 1313 and the two captions in step with the list chosen. It runs both when
        // the list changes and when the contribution is switched on.
        auto integrated_labels = [&] {
            if (integrated) {
                winkit::Dlg_Enable(id(1313, j), true);
                winkit::Dlg_Put_Text(id(1317, j), Exclusion_Label);
                winkit::Dlg_Put_Text(id(1318, j), Chi2_Label);
            } else {
                winkit::Dlg_Enable(id(1313, j), false);
                cluster_labels(p, j);
            }
        };
        if (base == 1300) {
            const bool on = winkit::Dlg_Get_Check(control);
            for (int c : Type_Radios) winkit::Dlg_Enable(id(c, j), on);
            for (int c : {1307, 1308, 1286, 1288, 1309, 1313, 1314, 1315, 1568})
                winkit::Dlg_Enable(id(c, j), on);
            // Everything was just enabled in one sweep, so the controls that depend on shape and
            // list are corrected afterwards, as when the page is filled.
            if (on) {
                // Row 5 is Npr 8, the same condition Show_Contribution_Page tests on the stored
                // value.
                const bool numerical = winkit::Dlg_Get_Combo(id(1307, j)) == 5;
                winkit::Dlg_Enable(id(1286, j), numerical);
                winkit::Dlg_Enable(id(1288, j), numerical);
                integrated_labels();
            }
        } else if (base == 1307) {
            const bool numerical = winkit::Dlg_Get_Combo(control) == 5;
            winkit::Dlg_Enable(id(1286, j), numerical);
            winkit::Dlg_Enable(id(1288, j), numerical);
        } else if (base == 1308) {
            integrated_labels();
        } else if (base == 1568) {
            if (!winkit::Dlg_Get_Check(control)) {
                quarnel::Report_Info(
                    "Disabling this option could be affect other options. See the manual");
                for (int c : {1309, 1313, 1314, 1315}) winkit::Dlg_Enable(id(c, j), false);
            } else {
                for (int c : {1309, 1314, 1315}) winkit::Dlg_Enable(id(c, j), true);
                // The weight is left out of the loop above because ticking the box is not enough
                // for it: the list must also be integrated intensities.
                winkit::Dlg_Enable(id(1313, j), integrated);
            }
        }
    };
    // True ends the dialog, false keeps it open.
    handlers.button = [&](int button) {
        if (button == 9) {
            Show_Help_Page("dialog_phapatcontrib.htm");
            return false;
        }
        if (button == 1) {
            if (winkit::Dlg_Entered_Values() == entered) return true;
            // OK stores each page that has a pattern, not just the visible one, since boxes may
            // differ from the job on the page still open while the others hold what was last
            // filled in.
            for (int j = 1; j <= std::min(npatt(), Contribution_Pages); ++j)
                Read_Contribution_Page(p, j);
            Job_Modified = true;
        }
        return button == 1 || button == 2;
    };
    Run_Opened_Dialog(contribution_resource(p), handlers, opening);
}

// ----- the Phases dialog (101)

winkit::Dialog_Resource phases_resource() {
    // Rows 0 and 1 hold the six buttons with their captions beneath, followed by the fields of the
    // phase shown.
    winkit::Dialog_Resource d{Phases_Dialog, "Phases Information", {}};
    auto& v = d.controls;
    const std::pair<int, const char*> moves[] = {{1136, "First Phase"}, {1137, "Previous Phase"},
                                                 {1138, "Add Phase"},   {1139, "Delete Phase"},
                                                 {1140, "Next Phase"},  {1141, "Last Phase"}};
    const char* captions[] = {"Initial", "Previous", "Add", "Del", "Next", "Last"};
    for (int k = 0; k < 6; ++k) {
        v.push_back(winkit::Make_Control(moves[k].first, K::Button, moves[k].second, 0, k));
        v.push_back(winkit::Make_Control(1400 + k, K::Label, captions[k], 1, k));
    }
    v.push_back(winkit::Make_Control(1240, K::Label, "Name:", 2, 0));
    v.push_back(winkit::Make_Control(1239, K::Edit, "", 2, 1, 1, 5));
    v.push_back(winkit::Make_Control(1241, K::Label, "Calculation:", 3, 0));
    auto kinds = winkit::Make_Control(1270, K::Combo, "", 3, 1, 1, 5);
    kinds.items = Kind_Texts;
    v.push_back(kinds);
    auto automatic = winkit::Make_Control(1205, K::Radio, "Calculated automatically", 4, 0, 1, 2);
    auto user = winkit::Make_Control(1206, K::Radio, "Provided by user", 4, 2, 1, 2);
    // The two radios exclude each other and decide whether 1268 is open for typing.
    automatic.group = user.group = 1;
    v.push_back(automatic);
    v.push_back(user);
    v.push_back(winkit::Make_Control(1268, K::Real, "", 4, 4, 1, 2));
    v.push_back(winkit::Make_Control(1283, K::Button, "Contribution to Patterns", 5, 0, 1, 3));
    v.push_back(winkit::Make_Control(1232, K::Button, "Symmetry", 5, 3, 1, 3));
    v.push_back(winkit::Make_Control(1, K::Button, "OK", 6, 0));
    v.push_back(winkit::Make_Control(2, K::Button, "Cancel", 6, 1));
    v.push_back(winkit::Make_Control(9, K::Button, "Help", 6, 2));
    return d;
}

}  // namespace

// Shows one phase at a time and reads the fields back on OK. Adding, deleting and the contribution
// dialog act on the job at once, so Cancel does not undo them.
void Edit_Phases() {
    // Number of the phase shown, from 1 to Nph, or 0 when the job has none. The handlers share it
    // by reference, and each use as an index depends on it not being 0.
    int p = 0;
    // What the page shows of phase p: OK with nothing entered stores nothing, as Cancel, so the
    // job stays unmodified and the ATZ shown rounded is not taken back rounded.
    std::vector<std::string> entered;
    // Refills the page from the job for the current p and sets which buttons can be pressed. It
    // has to run after each change of p or Nph.
    auto show = [&] {
        int& nph = Phase_Flags.Nph;
        const bool any = p != 0;
        winkit::Dlg_Put_Title(any ? "Phase Information: Phase " + std::to_string(p)
                                  : "Phases Information");
        for (int c : {1283, 1232, 1239, 1270}) winkit::Dlg_Enable(c, any);
        // Contributions need a pattern as well as a phase.
        if (npatt() == 0) winkit::Dlg_Enable(1283, false);
        winkit::Dlg_Enable(1136, any && p != 1);
        winkit::Dlg_Enable(1137, any && p != 1);
        winkit::Dlg_Enable(1140, any && p != nph);
        winkit::Dlg_Enable(1141, any && p != nph);
        winkit::Dlg_Enable(1139, any);
        // With no phase there is nothing to load and no snapshot is taken; OK tests for p == 0
        // before it compares.
        if (!any) {
            winkit::Dlg_Put_Text(1239, "");
            return;
        }
        winkit::Dlg_Put_Text(1239, Phase_Flags.Phase_Name(p));
        const int kind = position_of(Kind_Codes, Phase_Flags.Jbt(p));
        if (kind != 0) winkit::Dlg_Put_Combo(1270, kind);
        // An ATZ within 0.001 of zero counts as automatic. A stored 0.0005 is thus shown as 0.00
        // with the field closed, and becomes 0 if OK stores the page.
        const bool automatic = std::abs(Phase_Flags.ATZ(p)) <= 0.001f;
        winkit::Dlg_Put_Check(automatic ? 1205 : 1206, true);
        winkit::Dlg_Put_Real(1268, automatic ? 0.0 : Phase_Flags.ATZ(p), "(f8.2)");
        winkit::Dlg_Enable(1268, !automatic);
        entered = winkit::Dlg_Entered_Values();
    };
    auto opening = [&] {
        p = Phase_Flags.Nph > 0 ? 1 : 0;
        if (p == 0) {
            winkit::Dlg_Put_Check(1206, true);
            winkit::Dlg_Put_Real(1268, 0.0, "(f8.2)");
        }
        show();
        // One phase in one pattern can contribute nowhere else, so the flag is set, and the
        // contribution dialog then opens with its box ticked.
        if (Phase_Flags.Nph == 1 && npatt() == 1) Pattern_Block.Phase_Contribution(1, 1) = 1;
    };
    winkit::Dialog_Handlers handlers;
    handlers.changed = [&](int control) {
        if (control == 1205) {
            winkit::Dlg_Put_Real(1268, 0.0, "(f8.2)");
            winkit::Dlg_Enable(1268, false);
        } else if (control == 1206 && p != 0) {
            winkit::Dlg_Enable(1268, true);
            // Going back to the user's value shows the stored ATZ again, whatever was typed
            // before. Without a phase there is no ATZ to fetch, hence the test of p.
            winkit::Dlg_Put_Real(1268, Phase_Flags.ATZ(p), "(f8.2)");
        }
    };
    handlers.button = [&](int button) {
        int& nph = Phase_Flags.Nph;
        switch (button) {
            // The moves change p and leave the switch; the common show() after it refills the
            // page. The limits keep p within 1 and nph.
            case 1136:
                p = 1;
                break;
            case 1137:
                p = std::max(p - 1, 1);
                break;
            case 1140:
                p = std::min(p + 1, nph);
                break;
            case 1141:
                p = nph;
                break;
            case 1138:
                // At the maximum nothing is added, and the dialog just goes to the last phase.
                if (nph < Max_Phases) {
                    ++nph;
                    Job_Modified = true;
                }
                p = nph;
                show();
                // Row 1 is chosen after show(), and the case returns at once: the common show()
                // would set the row from the stored Jbt again.
                winkit::Dlg_Put_Combo(1270, 1);
                return false;
            case 1139:
                if (p == 0) return false;
                // Deleting a phase before the last goes through Delete_Phase, and p stays: from 3
                // phases with p = 2, nph becomes 2 and p is still valid. Deleting the last one
                // just lowers the count and steps back; deleting the sole phase leads to p = 0 and
                // the empty page.
                if (p != nph) {
                    engine::Delete_Phase(p);
                    --nph;
                } else {
                    nph = std::max(nph - 1, 0);
                    p = nph;
                }
                Job_Modified = true;
                break;
            case 1283:
                Edit_Phase_Contributions(p);
                return false;
            case 1232: {
                // The kind passed on is the one chosen in the combo, which may not be stored yet.
                // With no row chosen it is 0, the structural model.
                const int kind = winkit::Dlg_Get_Combo(1270);
                Edit_Phase_Symmetry(p, kind >= 1 ? Kind_Codes[std::size_t(kind - 1)] : 0);
                return false;
            }
            case 9:
                Show_Help_Page("dialog_phases.htm");
                return false;
            case 2:
                return true;
            case 1: {
                if (p == 0 || winkit::Dlg_Entered_Values() == entered) return true;
                // The weight is read and checked before anything is stored, so an unreadable
                // number keeps the dialog open with name and kind unchanged in the job. The
                // starting 0 is what automatic calculation stores.
                float atz = 0.0f;
                if (winkit::Dlg_Get_Check(1206)) {
                    atz = Phase_Flags.ATZ(p);
                    winkit::Dlg_Get_Real(1268, atz);
                    if (winkit::Dlg_Last_Error() != 0) {
                        Report_Unreadable_Fields({1268});
                        return false;
                    }
                }
                Phase_Flags.Phase_Name(p) = std::string(quarnel::Trimmed(
                    quarnel::Fixed_Text(winkit::Dlg_Get_Text(1239), Phase_Name_Length)));
                const int kind = winkit::Dlg_Get_Combo(1270);
                if (kind >= 1) Phase_Flags.Jbt(p) = Kind_Codes[std::size_t(kind - 1)];
                Phase_Flags.ATZ(p) = atz;
                // Repeated from the opening because phases may have been added or deleted since: a
                // job opened with none and given one meets the condition only now.
                if (nph == 1 && npatt() == 1) Pattern_Block.Phase_Contribution(1, 1) = 1;
                Job_Modified = true;
                return true;
            }
            default:
                return false;
        }
        show();
        return false;
    };
    Run_Opened_Dialog(phases_resource(), handlers, opening);
}

}  // namespace ondrel
