// The profile-parameter page (200) of one phase in one pattern: scale and overall displacement,
// the cell, the peak widths and shape, the second wavelength's widths, the asymmetry or
// time-of-flight decay parameters and the preferred orientation. Which cells it shows depends on
// the pattern's data kind (Uni), the phase's profile function (Npr) and the pattern's
// preferred-orientation model (Nor).

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/output/zid_write_steps.h"
#include "engine/storage/data_model.h"
#include "messages/messages.h"
#include "ondrel.h"
#include "ondrel_codewords.h"
#include "ondrel_dialogs.h"
#include "ondrel_pages.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

namespace {

using K = winkit::Dialog_Control_Kind;
using engine::Pattern_Block;
using engine::Phase_Pattern_Params;

// In the coded grids each parameter takes two columns, the value in the odd one and its box in the
// even one after it. The column numbers 2 * k + 1 below rest on this.
constexpr int Factors = 1266, Cell = 1378, Fwhm = 1381, Shape = 1380, Lambda2 = 1222,
              Lambda2_Box = 1104, Asym = 1382, Axial = 1383, Decay_T = 1384, Pref = 1068,
              Axes = 1069, Axis_Count = 1511, Steps = 1512, Page_Tabs = 1441;

winkit::Dialog_Resource profile_resource() {
    winkit::Dialog_Resource d{Profile_Page, "Profile Parameters", {}};
    // Returns a pointer into d.controls, which the next push_back may invalidate. Each caller
    // therefore finishes with it before adding another control, as count and axes do below.
    auto control = [&](int id, K kind, std::string text, int row, int column, int span = 1,
                       int tab_page = 0) {
        d.controls.push_back(winkit::Make_Control(id, kind, std::move(text), row, column, 1, span));
        // Page 0 means the dialog itself. Rows on a tab page are counted from 0 again.
        if (tab_page) {
            d.controls.back().tab = Page_Tabs;
            d.controls.back().page = tab_page;
        }
        return &d.controls.back();
    };
    control(1600, K::Label, "Factors", 0, 0);
    control(Factors, K::Grid, "", 1, 0, 4)->columns =
        Coded_Columns({"Scale", "Overall B-factor"});
    control(1601, K::Label, "Cell Parameters", 2, 0);
    control(Cell, K::Grid, "", 3, 0, 4)->columns =
        Coded_Columns({"a", "b", "c", "alpha", "beta", "gamma"});
    control(Page_Tabs, K::Tabs, "", 4, 0, 4)->items = {
        "FWHM / Shape Parameters", "Asymmetry Parameters", "Preferred Orientation"};
    control(1602, K::Label, "FWHM Parameters", 0, 0, 1, 1);
    control(Fwhm, K::Grid, "", 1, 0, 4, 1)->columns =
        Coded_Columns({"U", "V", "W", "IG", "U_r", "V_r", "W_r", "Shp1", "Shp2"});
    control(1603, K::Label, "Shape Parameters", 2, 0, 1, 1);
    control(Shape, K::Grid, "", 3, 0, 4, 1)->columns =
        Coded_Columns({"Shape", "Shape #1", "Shape #2", "Shape #3"});
    control(Lambda2_Box, K::Check, "Refine FWHM for second wavelength", 4, 0, 4, 1);
    control(Lambda2, K::Grid, "", 5, 0, 4, 1)->columns = Coded_Columns({"U2", "V2", "W2"});
    control(Asym, K::Grid, "", 0, 0, 4, 2)->columns = Coded_Columns({"P1", "P2", "P3", "P4"});
    control(Axial, K::Grid, "", 1, 0, 4, 2)->columns = Coded_Columns({"S_L", "D_L"});
    control(Decay_T, K::Grid, "", 2, 0, 4, 2)->columns = Coded_Columns({"P5", "P6", "P7", "P8"});
    control(Pref, K::Grid, "", 0, 0, 4, 3)->columns = Coded_Columns({"G1", "G2"});
    control(1604, K::Label, "N. of Preferred Orientations:", 1, 0, 1, 3);
    auto* count = control(Axis_Count, K::Integer, "", 1, 1, 1, 3);
    // The limits match the five rows of the axes grid and the clamps applied when the count is
    // read.
    count->minimum = 0;
    count->maximum = 5;
    control(1605, K::Label, "Integration Step:", 1, 2, 1, 3);
    control(Steps, K::Integer, "", 1, 3, 1, 3);
    auto* axes = control(Axes, K::Grid, "", 2, 0, 4, 3);
    // Three plain columns and two coded ones make seven: values in 4 and 6, boxes in 5 and 7,
    // unlike the other grids.
    axes->columns = {{"h", winkit::Cell_Kind::Text, {}}, {"k", winkit::Cell_Kind::Text, {}},
                     {"l", winkit::Cell_Kind::Text, {}}};
    for (const auto& c : Coded_Columns({"MD-r", "Fraction"})) axes->columns.push_back(c);
    control(1, K::Button, "OK", 5, 0);
    control(2, K::Button, "Cancel", 5, 1);
    control(1342, K::Button, "Refine All", 5, 2);
    control(1343, K::Button, "Fix All", 5, 3);
    control(9, K::Button, "Help", 6, 3);
    return d;
}

// What the page works on: phase f, pattern p and the three settings that choose the layout. They
// are taken once before the page opens, so filling, storing and redrawing agree on which slots
// belong to which cells.
struct Profile_Layout {
    int f = 1, p = 1, uni = 0, npr = 0, nor = 0;
    // The cell as the writer gives it, and as the grid showed it at opening.
    std::array<float, 6> cell{}, shown_cell{};
};

// Gives a reference into the engine's table, so an item built on its address reads and writes the
// parameter itself. code() does the same for the box's number.
float& value(const Profile_Layout& l, int slot) {
    return Phase_Pattern_Params.Phase_Param_Values(l.f, slot, l.p);
}
float& code(const Profile_Layout& l, int slot) {
    return Phase_Pattern_Params.Phase_Param_Codes(l.f, slot, l.p);
}

// Adds one parameter of a single-row grid. Items hold addresses and no values, so a list can be
// built afresh for each fill or read and still reach the same storage.
void add(Code_Items& items, const Profile_Layout& l, int grid, int column, int slot,
         const char* format = "(f12.6)") {
    items.push_back({grid, 1, column, &value(l, slot), &code(l, slot), format});
}

// The slots of grid 1380's columns 1, 3, 5, 7 for a constant-wavelength pattern.
std::vector<int> shape_slots(int npr) {
    // The order has to agree with the labels set in open_page, and the count with its disabled
    // columns: three slots for Npr 7 fill columns 1 to 6, so disabling starts at 7. Other Npr
    // values have no shape parameters here.
    switch (npr) {
        case 4: return {17, 15, 16, 41};
        case 5: case 12: return {17, 15};
        case 6: return {17, 15, 16};
        case 7: return {15, 16, 51};
        case 8: case 9: case 10: return {41, 42};
        case 11: return {17, 15, 49, 50};
        default: return {};
    }
}

Code_Items factor_items(const Profile_Layout& l) {
    Code_Items items;
    add(items, l, Factors, 1, 1, "(g12.5)");
    add(items, l, Factors, 3, 2, "(g12.5)");
    return items;
}

// Values point into l.cell, not the parameter table, while the codes point to slots 6 to 11.
// alpha, k = 4, is column 7 with the code of slot 9. The layout must outlive the returned items.
Code_Items cell_items(Profile_Layout& l) {
    Code_Items items;
    for (int k = 1; k <= 6; ++k)
        items.push_back({Cell, 1, 2 * k - 1, &l.cell[std::size_t(k - 1)], &code(l, 5 + k),
                         k <= 3 ? "(f11.6)" : "(f11.3)"});
    return items;
}

// Page 143 without the second wavelength's grid.
Code_Items fwhm_items(const Profile_Layout& l) {
    Code_Items items;
    std::vector<int> fwhm = {3, 4, 5, 34};
    // Which slots follow the first four depends on the data kind and on Npr 11. For constant
    // wavelength with Npr 11, slots 49 and 50 are in the shape grid and 41 and 42 here, so no slot
    // appears in both grids.
    if (l.uni != 0) fwhm = {3, 4, 5, 34, 46, 47, 48, 49, 50};
    else if (l.npr == 11) fwhm = {3, 4, 5, 34, 46, 47, 48, 41, 42};
    for (std::size_t k = 0; k < fwhm.size(); ++k) add(items, l, Fwhm, int(2 * k + 1), fwhm[k]);
    std::vector<int> shape;
    if (l.uni != 0) {
        shape = {17};
        if (l.npr == 4 || l.npr >= 8) shape = {17, 41, 42};
    } else {
        shape = shape_slots(l.npr);
    }
    for (std::size_t k = 0; k < shape.size(); ++k) add(items, l, Shape, int(2 * k + 1), shape[k]);
    return items;
}

Code_Items lambda2_items(const Profile_Layout& l) {
    Code_Items items;
    for (int k = 0; k < 3; ++k) add(items, l, Lambda2, 2 * k + 1, 43 + k);
    return items;
}

Code_Items asymmetry_items(const Profile_Layout& l) {
    Code_Items items;
    const int slots[] = {14, 35, 36, 37};
    for (int k = 0; k < 4; ++k) add(items, l, Asym, 2 * k + 1, slots[k]);
    // Decay_T and Axial get items just for the profiles that use them. For Npr 7 and 12 slots 41
    // and 42 are the axial pair, and shape_slots leaves them out for these two.
    if (l.uni == 1 && l.npr == 10)
        for (int k = 0; k < 4; ++k) add(items, l, Decay_T, 2 * k + 1, 60 + k);
    if (l.npr == 7 || l.npr == 12) {
        add(items, l, Axial, 1, 41);
        add(items, l, Axial, 3, 42);
    }
    return items;
}

Code_Items pref_items(const Profile_Layout& l) {
    Code_Items items;
    add(items, l, Pref, 1, 12);
    add(items, l, Pref, 3, 13);
    return items;
}

// The rows of the axes grid: the directions without boxes, MD-r and fraction with theirs.
Code_Items axis_items(const Profile_Layout& l, int axes) {
    Code_Items items;
    for (int i = 1; i <= axes; ++i) {
        // Directions come first and carry no code pointer, since they have no box. store_page
        // relies on these three leading the list.
        for (int c = 1; c <= 3; ++c)
            items.push_back(
                {Axes, i, c, &Pattern_Block.Pref_Directions(l.f, c, i, l.p), nullptr, "(f8.3)"});
        // Each axis owns two slots from 85 on: axis 3 has 89 for MD-r and 90 for the fraction.
        items.push_back({Axes, i, 4, &value(l, 85 + 2 * (i - 1)), &code(l, 85 + 2 * (i - 1)),
                         "(f12.6)"});
        items.push_back({Axes, i, 6, &value(l, 86 + 2 * (i - 1)), &code(l, 86 + 2 * (i - 1)),
                         "(f12.6)"});
    }
    return items;
}

// Opens the rows in use and closes the rest. All seven columns are reset first, so going from 3
// axes to 4 reopens the box at row 3, column 7 before the one at row 4 is closed.
void set_axis_rows(int axes) {
    for (int i = 1; i <= 5; ++i)
        for (int c = 1; c <= 7; ++c)
            winkit::Dlg_Grid_State(Axes, i, c,
                                   i <= axes ? winkit::Cell_Enabled : winkit::Cell_Disabled);
    if (axes >= 1) winkit::Dlg_Grid_State(Axes, axes, 7, winkit::Cell_Disabled);
}

void disable_columns(int grid, int first, int last) {
    for (int c = first; c <= last; ++c) winkit::Dlg_Grid_State(grid, 1, c, winkit::Cell_Disabled);
}

// Titles go on the value columns, 1, 3, 5 and so on. A list shorter than the grid leaves the
// remaining titles alone.
void label_columns(int grid, const std::vector<std::string>& labels) {
    for (std::size_t k = 0; k < labels.size(); ++k)
        winkit::Dlg_Grid_Column_Title(grid, int(2 * k + 1), labels[k]);
}

// Prepares the grids for the layout and then fills them: rows and columns have to exist before the
// items are written into them.
void open_page(Profile_Layout& l) {
    for (int grid : {Factors, Cell, Fwhm, Shape, Lambda2, Asym, Axial, Decay_T, Pref})
        winkit::Dlg_Grid_Rows(grid, 1);
    winkit::Dlg_Grid_Rows(Axes, 5);
    if (l.uni == 1) {
        label_columns(Fwhm, {"Sig_2", "Sig_1", "Sig_0", "Z1", "Gam_2", "Gam_1", "Gam_0", "LStr",
                             "LSiz"});
        label_columns(Shape, {"Extinc", "Abs1", "Abs2", " "});
        disable_columns(Shape, 7, 8);
        winkit::Dlg_Enable(Lambda2_Box, false);
        winkit::Dlg_Enable(Lambda2, false);
    } else {
        if (l.npr == 11) {
            label_columns(Fwhm, {"Ul", "Vl", "Wl"});
        } else {
            // Four parameters are left for these profiles, the same four fwhm_items returns, so
            // the grid is cut to them. Its row is set again after the new columns.
            auto columns = Coded_Columns({"U", "V", "W", "IG"});
            winkit::Dlg_Grid_Columns(Fwhm, columns);
            winkit::Dlg_Grid_Rows(Fwhm, 1);
        }
        struct Shape_Labels {
            std::vector<std::string> labels;
            int disabled_from;
        };
        // Start value for an Npr not listed below: no labels, and 9 lies past the last column, so
        // nothing is disabled.
        Shape_Labels s{{}, 9};
        if (l.npr <= 3) s = {{" ", " ", " ", " "}, 1};
        else if (l.npr == 4) s = {{"Eta_0", "X", "Y", "Shp1"}, 9};
        else if (l.npr == 5 || l.npr == 12) s = {{"Eta_0", "X", " ", " "}, 5};
        else if (l.npr == 6) s = {{"m_0", "X", "Y", " "}, 7};
        else if (l.npr == 7) s = {{"X", "Y", "SZ", " "}, 7};
        else if (l.npr <= 10) s = {{"Shp1", "Shp2", " ", " "}, 5};
        else if (l.npr == 11) s = {{"Eta_0l", "X_l", "Eta_0r", "X_r "}, 9};
        label_columns(Shape, s.labels);
        disable_columns(Shape, s.disabled_from, 8);
    }
    Fill_Code_Items(factor_items(l));
    l.cell = engine::zid_out::Written_Cell(l.f, l.p);
    Fill_Code_Items(cell_items(l));
    // Reads the cell back as the grid gives it. An angle of 90.1234 is shown as 90.123, and
    // comparing later with that figure keeps the rounding from passing as a change by the user.
    for (int k = 1; k <= 6; ++k)
        winkit::Dlg_Grid_Get_Real(Cell, 1, 2 * k - 1, l.shown_cell[std::size_t(k - 1)]);
    Fill_Code_Items(fwhm_items(l));
    // Ratio_Negative 1 means the second wavelength has widths of its own; otherwise its grid stays
    // empty and disabled.
    const bool own_lambda2 = Pattern_Block.Ratio_Negative(l.p) == 1;
    winkit::Dlg_Put_Check(Lambda2_Box, own_lambda2);
    if (own_lambda2) Fill_Code_Items(lambda2_items(l));
    else winkit::Dlg_Enable(Lambda2, false);

    winkit::Dlg_Enable(Decay_T, false);
    if (l.uni != 0) {
        winkit::Dlg_Tab_Title(Page_Tabs, 2, "Exponential Decay Parameters");
        label_columns(Asym, {"Alph0", "Beta0", "Alph1", l.npr == 13 ? "kappa" : "Beta1"});
        if (l.npr == 10) {
            winkit::Dlg_Enable(Decay_T, true);
            label_columns(Decay_T, {"Alph0T", "Beta0T", "Alph1T", "Beta1T"});
        }
    } else {
        label_columns(Asym, {"Asym1", "Asym2", "Asym3", "Asym4"});
    }
    if (l.npr != 7 && l.npr != 12) winkit::Dlg_Enable(Axial, false);
    Fill_Code_Items(asymmetry_items(l));

    if (l.nor >= 2) {
        // The count is limited to the grid's five rows, which also keeps the slots of the last
        // axis at 93 and 94.
        const int axes = std::clamp(Pattern_Block.naxes(l.f, l.p), 0, 5);
        winkit::Dlg_Put_Integer(Axis_Count, axes);
        if (l.nor == 2) winkit::Dlg_Enable(Steps, false);
        else winkit::Dlg_Put_Integer(Steps, Pattern_Block.N_Int_steps(l.f, l.p));
        Fill_Code_Items(axis_items(l, axes));
        set_axis_rows(axes);
    } else {
        // Below 2 the model has a single direction: the count is fixed at 1, and the columns for
        // MD-r and fraction are closed, as store_page does not read them.
        winkit::Dlg_Put_Integer(Axis_Count, 1);
        winkit::Dlg_Enable(Axis_Count, false);
        winkit::Dlg_Enable(Steps, false);
        Fill_Code_Items(axis_items(l, 1));
        set_axis_rows(1);
        for (int c = 4; c <= 7; ++c) winkit::Dlg_Grid_State(Axes, 1, c, winkit::Cell_Disabled);
    }
    Fill_Code_Items(pref_items(l));
}

// Returns false so that a failed check can report and leave store_page in one statement.
bool fail(const char* message) {
    quarnel::Report_Error(message);
    return false;
}

// Reads the page back group by group in the order it was filled and stops at the first group that
// cannot be read. The same item builders are used as for filling, so cells and slots match.
bool store_page(Profile_Layout& l) {
    if (!Read_Code_Items(factor_items(l)))
        return fail("Undefined Scale or Overall Displacement parameters");
    // A separate copy is read for the comparison with shown_cell. Reading the cell items below
    // brings the codes into the table but puts the lengths and angles in l.cell, so the cell
    // itself reaches the job through Store_Phase_Cell.
    std::array<float, 6> cell = l.shown_cell;
    for (int k = 1; k <= 6; ++k) {
        winkit::Dlg_Grid_Get_Real(Cell, 1, 2 * k - 1, cell[std::size_t(k - 1)]);
        if (winkit::Dlg_Last_Error() != 0) return fail("Undefined Cell parameters");
    }
    if (!Read_Code_Items(cell_items(l))) return fail("Undefined Cell parameters");
    // The cell is stored only when the user changed a figure: the writer then gives it as
    // typed, and an untouched cell keeps every digit it had.
    if (cell != l.shown_cell) Store_Phase_Cell(l.f, l.p, cell);
    if (!Read_Code_Items(fwhm_items(l))) return fail("Some fields are undefined (1)");
    // For Uni 1 the box is disabled, so the stored setting is left alone.
    if (l.uni != 1) {
        const bool own = winkit::Dlg_Get_Check(Lambda2_Box);
        Pattern_Block.Ratio_Negative(l.p) = own ? 1 : 0;
        if (own && !Read_Code_Items(lambda2_items(l)))
            return fail("Some fields are undefined (1)");
    }
    if (!Read_Code_Items(asymmetry_items(l))) return fail("Some fields are undefined (2)");
    int axes = 1;
    if (l.nor >= 2) {
        winkit::Dlg_Get_Integer(Axis_Count, axes);
        axes = std::clamp(axes, 0, 5);
        // Starts from the stored number of steps; the field is read for Nor 3 alone.
        int steps = Pattern_Block.N_Int_steps(l.f, l.p);
        if (l.nor == 3) winkit::Dlg_Get_Integer(Steps, steps);
        Code_Items rows = axis_items(l, axes);
        if (!Read_Code_Items(rows)) return fail("Some fields are undefined (3)");
        // The count is stored once the rows have been read, so a bad row leaves the old number of
        // axes.
        Pattern_Block.naxes(l.f, l.p) = axes;
        if (l.nor == 3) Pattern_Block.N_Int_steps(l.f, l.p) = steps;
    } else {
        Code_Items direction = axis_items(l, 1);
        // Keeps h, k and l of the first axis and drops its MD-r and fraction, whose cells are
        // disabled for this model.
        direction.resize(3);
        if (!Read_Code_Items(direction)) return fail("Some fields are undefined (3)");
    }
    if (!Read_Code_Items(pref_items(l))) return fail("Some fields are undefined (3)");
    return true;
}

// What Refine All and Fix All redraw: the factors, the cell and the grids of the tab shown.
Code_Items shown_items(Profile_Layout& l) {
    Code_Items items = factor_items(l);
    for (auto& item : cell_items(l)) items.push_back(item);
    Code_Items tab;
    switch (winkit::Dlg_Get_Tab(Page_Tabs)) {
        case 1:
            tab = fwhm_items(l);
            // The second wavelength's grid is included while it is enabled, which follows the
            // check box even before the page is stored.
            if (winkit::Dlg_Enabled(Lambda2))
                for (auto& item : lambda2_items(l)) tab.push_back(item);
            break;
        case 2: tab = asymmetry_items(l); break;
        case 3: tab = pref_items(l); break;
    }
    for (auto& item : tab) {
        item.format = "(f10.3)";
        items.push_back(item);
    }
    return items;
}

}  // namespace

// Sets up the layout and hands the page to Run_Page with callbacks that hold l by reference; l
// lives in this function, so the callbacks must not be kept after it returns.
void Edit_Profile_Params(int phase, int pattern) {
    Profile_Layout l;
    l.f = phase;
    l.p = pattern;
    l.uni = Pattern_Block.Uni(pattern);
    l.npr = Pattern_Block.Phase_Npr(phase, pattern);
    l.nor = Pattern_Block.Nor(pattern);
    winkit::Dialog_Resource resource = profile_resource();
    resource.title = Page_Title("Profile Parameters: ", phase, pattern);
    Page_Frame frame;
    frame.help_page =
        l.uni == 0 ? "dialog_refphapatprofile.htm" : "dialog_refphapatprofiletof.htm";
    // Axes is not listed: its boxes are in columns 5 and 7 behind three plain columns, and the
    // changed callback handles them itself.
    frame.coded_grids = {Factors, Cell, Fwhm, Shape, Lambda2, Asym, Axial, Decay_T, Pref};
    frame.items = [&l] { return shown_items(l); };
    frame.opening = [&l] { open_page(l); };
    frame.store = [&l] { return store_page(l); };
    frame.changed = [](int control) {
        if (control == Lambda2_Box) {
            winkit::Dlg_Enable(Lambda2, winkit::Dlg_Get_Check(Lambda2_Box));
        } else if (control == Axes) {
            const auto cell = winkit::Dlg_Grid_Current_Cell(Axes);
            // The pair is row, then column. Just the two box columns are read at once; the other
            // cells of the grid wait for store_page.
            if (cell && (cell->second == 5 || cell->second == 7))
                Read_Code_Cell(Axes, cell->second, cell->first, cell->second, "(f12.6)");
        } else if (control == Axis_Count) {
            int axes = 0;
            winkit::Dlg_Get_Integer(Axis_Count, axes);
            // A typed count beyond 5 opens the five rows there are, and a negative one opens none.
            set_axis_rows(std::clamp(axes, 0, 5));
        }
    };
    Run_Page(resource, frame);
}

}  // namespace ondrel
