// The phase pages of the Refinement dialog that follow the profile: hkl-dependent shifts (199)
// and the further parameters (172).

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/output/zid_write_steps.h"
#include "engine/storage/data_model.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "ondrel.h"
#include "ondrel_codewords.h"
#include "ondrel_laue_tables.h"
#include "ondrel_pages.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

namespace {

using K = winkit::Dialog_Control_Kind;
using engine::Phase_Flags;
using engine::Phase_Pattern_Params;

// Names one phase in one pattern and reads its slots in the shared model. Both accessors are const
// yet return writable references, so a copy captured by a lambda still writes to the model itself.
// The same slot number gives a parameter's value and its refinement code.
struct Phase_Pattern {
    int f = 1, p = 1;
    float& value(int slot) const { return Phase_Pattern_Params.Phase_Param_Values(f, slot, p); }
    float& code(int slot) const { return Phase_Pattern_Params.Phase_Param_Codes(f, slot, p); }
};

// Appends one control to the dialog and returns a pointer to it for filling in columns, items or
// limits. Use that pointer before the next add, because another push_back may move the controls. A
// control inside a tab passes the id of the Tabs control and its page counted from 1; both stay 0
// for a control placed directly on the dialog.
winkit::Dialog_Control* add(winkit::Dialog_Resource& d, int id, K kind, std::string text, int row,
                            int column, int span = 1, int tab = 0, int page = 0) {
    d.controls.push_back(winkit::Make_Control(id, kind, std::move(text), row, column, 1, span));
    d.controls.back().tab = tab;
    d.controls.back().page = page;
    return &d.controls.back();
}

// Pass a row below the last control of the page: the shift page has rows 0 to 3 in use and passes
// 4.
void add_buttons(winkit::Dialog_Resource& d, int row) {
    add(d, 1, K::Button, "OK", row, 0);
    add(d, 2, K::Button, "Cancel", row, 1);
    add(d, 1342, K::Button, "Refine All", row, 2);
    add(d, 1343, K::Button, "Fix All", row, 3);
    add(d, 9, K::Button, "Help", row, 4);
}

// Always returns false, so that a store callback can report a problem and refuse the OK in one
// return statement.
bool fail(const char* message) {
    quarnel::Report_Error(message);
    return false;
}

// ----- hkl shifts (199)

constexpr int In_Use = 1386, Shift_Grid = 1259, Shift_Tabs = 1204, Axis_Grid = 1260,
              Rules_Grid = 1277, Laue_List = 1284, General_Grid = 1412;
// Tab numbers count from 1 and must follow the order of the titles given to Shift_Tabs, since
// opening, items and store all choose the model by them.
constexpr int Axis_Tab = 1, Rules_Tab = 2, General_Tab = 3;
constexpr int Max_Rules = engine::Max_Shift_Conditions;

const std::vector<Laue_Class_Entry>& classes() {
    return Shift_Laue_Classes();
}

// Entries count from 1 and 0 means the code is not in the table, hence the step back by one for
// the index. The pointer refers into the table that classes() returns by reference, not to a copy.
const Laue_Class_Entry* class_of(int code) {
    const int entry = Laue_Entry_Of(classes(), code);
    return entry ? &classes()[std::size_t(entry - 1)] : nullptr;
}

// The pairs of the general grid: second-order coefficients from slot 64, fourth-order from 70.
Code_Items general_items(const Phase_Pattern& m, const Laue_Class_Entry& e) {
    Code_Items items;
    const int n = int(e.names.size());
    for (int k = 0; k < n; ++k) {
        const int slot = k < e.second_order ? 64 + k : 70 + (k - e.second_order);
        items.push_back({General_Grid, 1, 2 * k + 1, &m.value(slot), &m.code(slot), "(f12.5)"});
    }
    return items;
}

// Coefficients k = 0 to 2 live in slots 38 to 40 and show in columns 1, 3 and 5. Opening, store
// and the items callback all build on this list, so the grid and the model cannot drift apart.
Code_Items shift_items(const Phase_Pattern& m) {
    Code_Items items;
    for (int k = 0; k < 3; ++k)
        items.push_back({Shift_Grid, 1, 2 * k + 1, &m.value(38 + k), &m.code(38 + k), "(f10.5)"});
    return items;
}

void enable_shift_fields(bool on) {
    winkit::Dlg_Enable(Shift_Grid, on);
    for (int t = 1; t <= 3; ++t) winkit::Dlg_Enable_Tab(Shift_Tabs, t, on);
    winkit::Dlg_Enable(Shift_Tabs, on);
    // Only the grid of the tab in front is switched here; the controls on the other two pages keep
    // the state they had.
    switch (winkit::Dlg_Get_Tab(Shift_Tabs)) {
        case Axis_Tab: winkit::Dlg_Enable(Axis_Grid, on); break;
        case Rules_Tab: winkit::Dlg_Enable(Rules_Grid, on); break;
        case General_Tab:
            winkit::Dlg_Enable(Laue_List, on);
            winkit::Dlg_Enable(General_Grid, on);
            break;
    }
}

}  // namespace

// Edits the hkl-dependent shifts of one phase in one pattern. The dialog is laid out first, then
// the callbacks are set on the frame and Run_Page takes over. Three models share the page, one per
// tab: an axis vector, a list of reflection rules and a general form by Laue class. Sol holds
// whether shifts are in use and ModS holds which model applies.
void Edit_Hkl_Shifts(int phase, int pattern) {
    const Phase_Pattern m{phase, pattern};
    winkit::Dialog_Resource d{199, Page_Title("HKL Shifts: ", phase, pattern), {}};
    add(d, In_Use, K::Check, "Shift Parameters in use", 0, 0, 3);
    add(d, 1800, K::Label, "hkl-dependent shift parameters", 1, 0, 3);
    add(d, Shift_Grid, K::Grid, "", 2, 0, 5)->columns = Coded_Columns({"Shf1", "Shf2", "Shf3"});
    add(d, Shift_Tabs, K::Tabs, "", 3, 0, 5)->items = {
        "Shift Axis Vector", "Rules for Shifts on Bragg Pos.", "General Shift Formulation"};
    add(d, Axis_Grid, K::Grid, "", 0, 0, 1, Shift_Tabs, Axis_Tab)->columns = {
        {"Sh1", winkit::Cell_Kind::Text, {}},
        {"Sh2", winkit::Cell_Kind::Text, {}},
        {"Sh3", winkit::Cell_Kind::Text, {}}};
    // The columns run n1 to n5 in 1 to 5, the shift in 6 and its refinement box in 7; the
    // callbacks below address them by these numbers.
    auto* rules = add(d, Rules_Grid, K::Grid, "", 0, 0, 1, Shift_Tabs, Rules_Tab);
    for (const char* n : {"n1", "n2", "n3", "n4", "n5", "Shift"})
        rules->columns.push_back({n, winkit::Cell_Kind::Text, {}});
    rules->columns.push_back({"", winkit::Cell_Kind::Check, {}});
    add(d, 1801, K::Label, "n1 H+ n2 K+ n3 L=n4 N + n5", 1, 0, 1, Shift_Tabs, Rules_Tab);
    add(d, 1802, K::Label, "Laue Class:", 0, 0, 1, Shift_Tabs, General_Tab);
    add(d, Laue_List, K::Combo, "", 0, 1, 1, Shift_Tabs, General_Tab)->items =
        Laue_List_Items(classes(), false);
    // The first class only supplies the starting columns, and front() needs the table to hold at
    // least one entry. Label_Shift_Laue_Grid is called later for the class in the model or the one
    // picked from the list.
    add(d, General_Grid, K::Grid, "", 1, 0, 2, Shift_Tabs, General_Tab)->columns =
        Coded_Columns(classes().front().names);
    add_buttons(d, 4);
    Page_Frame frame;
    frame.help_page = "dialog_refphapatshifts.htm";
    frame.coded_grids = {Shift_Grid, General_Grid};
    frame.click_format = "(f12.5)";
    // Lists the value and code pairs that can be reached at the moment, so it depends on the tab
    // in front. The axis tab adds nothing, because its three columns have no refinement boxes.
    frame.items = [m] {
        Code_Items items;
        if (winkit::Dlg_Enabled(Shift_Grid)) items = shift_items(m);
        if (!winkit::Dlg_Get_Check(In_Use)) return items;
        if (winkit::Dlg_Get_Tab(Shift_Tabs) == Rules_Tab)
            for (int r = 1; r <= Max_Rules; ++r)
                items.push_back({Rules_Grid, r, 6, &m.value(63 + r), &m.code(63 + r), "(f12.5)"});
        if (winkit::Dlg_Get_Tab(Shift_Tabs) == General_Tab)
            for (int c = 1; c <= winkit::Dlg_Grid_Column_Count(General_Grid); c += 2)
                items.push_back({General_Grid, 1, c, &m.value(64), &m.code(64), "(f12.5)"});
        // The shift items arrive with "(f10.5)", which opening and store use for them; here they
        // take the same format as the frame's click_format.
        for (auto& item : items) item.format = "(f12.5)";
        return items;
    };
    frame.opening = [m] {
        // Rows are created before they are titled or filled, and for all three tabs, since the
        // user may switch to a tab that the stored model does not use.
        winkit::Dlg_Grid_Rows(Shift_Grid, 1);
        winkit::Dlg_Grid_Row_Title(Shift_Grid, 1, "Coefficients");
        winkit::Dlg_Grid_Rows(Axis_Grid, 1);
        winkit::Dlg_Grid_Row_Title(Axis_Grid, 1, "Parameters");
        winkit::Dlg_Grid_Rows(Rules_Grid, Max_Rules);
        for (int r = 1; r <= Max_Rules; ++r)
            winkit::Dlg_Grid_Row_Title(Rules_Grid, r, "#" + std::to_string(r));
        winkit::Dlg_Grid_Rows(General_Grid, 1);
        winkit::Dlg_Grid_Row_Title(General_Grid, 1, "Coefficients");
        // With shifts off, nothing from the model is put into the grids: the page opens on the
        // axis tab with its fields disabled, and ticking the box enables them through the changed
        // callback.
        if (Phase_Flags.Sol(m.f) == 0) {
            winkit::Dlg_Put_Tab(Shift_Tabs, Axis_Tab);
            enable_shift_fields(false);
            return;
        }
        winkit::Dlg_Put_Check(In_Use, true);
        Fill_Code_Items(shift_items(m));
        const int mods = Phase_Flags.ModS(m.f);
        // ModS picks the tab: 1 or -1 is the axis vector, -10 to -2 is that many rules, and
        // otherwise a code found in the Laue table is the general form. A ModS of -4 fills four
        // rule rows, whose shifts come from slots 64 to 67.
        if (mods == 1 || mods == -1) {
            winkit::Dlg_Put_Tab(Shift_Tabs, Axis_Tab);
            for (int k = 1; k <= 3; ++k)
                winkit::Dlg_Grid_Put_Real(Axis_Grid, 1, k, Phase_Flags.Shift_Axis(m.f, k), "(f8.4)");
        } else if (mods >= -10 && mods <= -2) {
            winkit::Dlg_Put_Tab(Shift_Tabs, Rules_Tab);
            for (int r = 1; r <= -mods; ++r) {
                for (int c = 1; c <= 5; ++c)
                    winkit::Dlg_Grid_Put_Integer(Rules_Grid, r, c,
                                                 Phase_Flags.Shift_Conditions(m.f, c, r));
                // Put_Code_Cell takes the column before the row, the reverse of the
                // Dlg_Grid_Put_Integer call above.
                Put_Code_Cell(Rules_Grid, 6, r, m.value(63 + r),
                              Get_Codeword_State(m.code(63 + r)), "(f12.5)");
            }
        } else if (const Laue_Class_Entry* e = class_of(mods)) {
            winkit::Dlg_Put_Tab(Shift_Tabs, General_Tab);
            winkit::Dlg_Put_Combo(Laue_List, Laue_Entry_Of(classes(), mods));
            Label_Shift_Laue_Grid(mods);
            Fill_Code_Items(general_items(m, *e));
        } else {
            // The code matches none of the three models, so the tabs and the axis grid are
            // disabled while the shift coefficients stay open for editing.
            winkit::Dlg_Enable(Shift_Tabs, false);
            winkit::Dlg_Put_Tab(Shift_Tabs, Axis_Tab);
            winkit::Dlg_Enable(Axis_Grid, false);
        }
    };
    frame.changed = [](int control) {
        if (control == In_Use) {
            enable_shift_fields(winkit::Dlg_Get_Check(In_Use));
        } else if (control == Laue_List) {
            const int entry = winkit::Dlg_Get_Combo(Laue_List);
            // The combo may have no valid entry selected; the range test then leaves the grid
            // titles as they are.
            if (entry >= 1 && entry <= int(classes().size()))
                Label_Shift_Laue_Grid(classes()[std::size_t(entry - 1)].code);
        } else if (control == Rules_Grid) {
            const auto cell = winkit::Dlg_Grid_Current_Cell(Rules_Grid);
            if (cell) Read_Code_Cell(Rules_Grid, cell->second, cell->first, 7, "(f12.5)");
        }
    };
    // Writes the page back to the model and returns false to refuse the OK. With the box unticked
    // only Sol changes: ModS, the coefficients and the rules keep their values for a later use.
    // Otherwise the tab in front decides which model is stored.
    frame.store = [m] {
        const bool in_use = winkit::Dlg_Get_Check(In_Use);
        Phase_Flags.Sol(m.f) = in_use ? 1 : 0;
        if (!in_use) return true;
        if (!Read_Code_Items(shift_items(m))) return fail("Some cells are undefined");
        int& mods = Phase_Flags.ModS(m.f);
        switch (winkit::Dlg_Get_Tab(Shift_Tabs)) {
            case Axis_Tab:
                mods = -1;
                for (int k = 1; k <= 3; ++k) {
                    float v = Phase_Flags.Shift_Axis(m.f, k);
                    if (!Read_Real_Cell(Axis_Grid, 1, k, v, "(f8.4)"))
                        return fail("Some cells are undefined in axis vector");
                    Phase_Flags.Shift_Axis(m.f, k) = v;
                }
                return true;
            case Rules_Tab: {
                // Counts the unbroken run of full rows from the top. If rows 1 to 3 are full and
                // row 4 has a cell that cannot be read, reading stops there and ModS becomes -3,
                // whatever row 5 holds.
                int complete = 0;
                for (int r = 1; r <= Max_Rules; ++r) {
                    int n[5] = {};
                    bool ok = true;
                    for (int c = 1; c <= 5 && ok; ++c) {
                        winkit::Dlg_Grid_Get_Integer(Rules_Grid, r, c, n[c - 1]);
                        // The error state belongs to the latest dialog call, so it has to be
                        // tested before another cell is read.
                        ok = winkit::Dlg_Last_Error() == 0;
                        if (ok) Phase_Flags.Shift_Conditions(m.f, c, r) = n[c - 1];
                    }
                    float v = m.value(63 + r);
                    if (ok) ok = Read_Real_Cell(Rules_Grid, r, 6, v, "(f12.5)");
                    if (!ok) break;
                    m.value(63 + r) = v;
                    Get_Refine_Check(Rules_Grid, 7, r, m.code(63 + r));
                    complete = r;
                }
                // At least two rules are needed, because -1 in ModS already means the axis vector.
                if (complete < 2) return fail("Insufficient number of relations");
                mods = -complete;
                return true;
            }
            case General_Tab: {
                const int entry = winkit::Dlg_Get_Combo(Laue_List);
                // With no Laue class selected the OK is accepted and ModS keeps its earlier value.
                if (entry < 1 || entry > int(classes().size())) return true;
                const Laue_Class_Entry& e = classes()[std::size_t(entry - 1)];
                mods = e.code;
                // This group's message closes the page as an accepted OK does.
                if (!Read_Code_Items(general_items(m, e)))
                    quarnel::Report_Error("Some Cells are undefined");
                return true;
            }
        }
        return true;
    };
    // The model follows the sub-tab in front, which is stored also at an OK with nothing entered
    // (an axis code of 1 as -1).
    frame.stored = [m] {
        std::vector<float> v = Phase_Pattern_Slots(m.f, m.p);
        v.push_back(float(Phase_Flags.Sol(m.f)));
        v.push_back(float(Phase_Flags.ModS(m.f)));
        for (int k = 1; k <= 3; ++k) v.push_back(Phase_Flags.Shift_Axis(m.f, k));
        for (int r = 1; r <= Max_Rules; ++r)
            for (int c = 1; c <= 5; ++c)
                v.push_back(float(Phase_Flags.Shift_Conditions(m.f, c, r)));
        return v;
    };
    Run_Page(d, frame);
}

// ----- further parameters (172)

namespace {

constexpr int Count_Spin = 1274, Further_Grid = 1350, Max_Further = 100;
constexpr std::size_t Further_Name_Length = 14;

// Fits the grid to n parameters. At zero the grid is only disabled and its rows are left alone, so
// the row count is never set to 0.
void further_rows(int n) {
    winkit::Dlg_Enable(Further_Grid, n != 0);
    if (n == 0) return;
    winkit::Dlg_Grid_Rows(Further_Grid, n);
    for (int r = 1; r <= n; ++r) {
        char label[32];
        std::snprintf(label, sizeof label, "Parameter #%-3d", r);
        winkit::Dlg_Grid_Row_Title(Further_Grid, r, label);
    }
}

}  // namespace

// Edits a list of named extra parameters whose length the user sets with the spin control.
// Parameter r lives in slot 97 + r, so the first is slot 98, and its name is held under the same
// number. Furth holds how many are in use.
void Edit_Further_Params(int phase, int pattern) {
    const Phase_Pattern m{phase, pattern};
    winkit::Dialog_Resource d{172, Page_Title("Further Parameters: ", phase, pattern), {}};
    add(d, 1810, K::Label, "Number of Parameters:", 0, 0, 2);
    auto* spin = add(d, Count_Spin, K::Integer, "", 0, 2);
    spin->minimum = 0;
    spin->maximum = Max_Further;
    add(d, Further_Grid, K::Grid, "", 1, 0, 5)->columns = {
        {"Name", winkit::Cell_Kind::Text, {}},
        {"Coefficients", winkit::Cell_Kind::Text, {}},
        {"", winkit::Cell_Kind::Check, {}}};
    add_buttons(d, 2);
    // The callbacks ask the control for the count each time, so they follow the spin as it
    // changes. The clamp keeps the result within 0 to 100 whatever the field returns, which bounds
    // every loop over the rows.
    auto count = [] {
        int n = 0;
        winkit::Dlg_Get_Integer(Count_Spin, n);
        return std::clamp(n, 0, Max_Further);
    };
    // Parameters beyond the job's slots have no place to go.
    constexpr int held = std::min(Max_Further, engine::MPAR - 97);
    Page_Frame frame;
    frame.help_page = "dialog_refphapatfurther.htm";
    frame.click_format = "(f10.4)";
    frame.items = [m, count] {
        Code_Items items;
        for (int r = 1; r <= count(); ++r)
            items.push_back({Further_Grid, r, 2, &m.value(97 + r), &m.code(97 + r), "(f10.4)"});
        return items;
    };
    frame.opening = [m] {
        winkit::Dlg_Set_Colour(Count_Spin, 65535);
        const int n = std::clamp(Phase_Flags.Furth(m.f), 0, Max_Further);
        winkit::Dlg_Put_Integer(Count_Spin, n);
        // The rows must exist before the loop below puts names and values into them.
        further_rows(n);
        for (int r = 1; r <= n; ++r) {
            winkit::Dlg_Grid_Put_Text(Further_Grid, r, 1,
                                      quarnel::Trimmed(Phase_Flags.Phase_Param_Names(m.f, 97 + r)));
            Put_Code_Cell(Further_Grid, 2, r, m.value(97 + r), Get_Codeword_State(m.code(97 + r)),
                          "(f10.4)");
        }
    };
    frame.changed = [count](int control) {
        if (control == Count_Spin) {
            // A new count resizes and retitles the grid at once; the model's own count changes
            // only in store.
            further_rows(count());
        } else if (control == Further_Grid) {
            const auto cell = winkit::Dlg_Grid_Current_Cell(Further_Grid);
            if (cell) Read_Code_Cell(Further_Grid, cell->second, cell->first, 3, "(f10.4)");
        }
    };
    frame.store = [m, count] {
        const int n = count();
        // Tested before the first write, so a refusal here leaves the count, names and values as
        // they were.
        if (n > held) return fail("Too many further parameters: nothing was stored");
        Phase_Flags.Furth(m.f) = n;
        for (int r = 1; r <= n; ++r) {
            Phase_Flags.Phase_Param_Names(m.f, 97 + r) =
                std::string(quarnel::Trimmed(quarnel::Fixed_Text(
                    winkit::Dlg_Grid_Get_Text(Further_Grid, r, 1), Further_Name_Length)));
            // A value left as the page showed it keeps every digit.
            float v = m.value(97 + r);
            if (!Read_Real_Cell(Further_Grid, r, 2, v, "(f10.4)"))
                return fail("Some fields are undefined");
            m.value(97 + r) = v;
            Get_Refine_Check(Further_Grid, 3, r, m.code(97 + r));
        }
        return true;
    };
    Run_Page(d, frame);
}

// ----- integrated intensities (194)

void Edit_Integrated_Intensities(int phase, int pattern) {
    constexpr int Cell_Grid = 1267, Scale_Grid = 1359, Extinction_Grid = 1369;
    const Phase_Pattern m{phase, pattern};
    char title[64];
    std::snprintf(title, sizeof title, "Integrate Intensities: Phase%4d  Pattern%2d", phase,
                  pattern);
    winkit::Dialog_Resource d{194, title, {}};
    add(d, 1820, K::Label, "Cell Parameters", 0, 0, 2);
    auto* cell = add(d, Cell_Grid, K::Grid, "", 1, 0, 5);
    for (const char* c : {"a", "b", "c", "alpha", "beta", "gamma"})
        cell->columns.push_back({c, winkit::Cell_Kind::Text, {}});
    add(d, 1821, K::Label, "Scale Factors", 2, 0, 2);
    add(d, Scale_Grid, K::Grid, "", 3, 0, 5)->columns =
        Coded_Columns({"1", "2", "3", "4", "5", "6"});
    add(d, 1822, K::Label, "Extinction Parameters", 4, 0, 2);
    add(d, Extinction_Grid, K::Grid, "", 5, 0, 5)->columns =
        Coded_Columns({"1", "2", "3", "4", "5", "6", "7"});
    add_buttons(d, 6);
    auto items = [m] {
        Code_Items v;
        // The sixth scale factor is not next to the others: k = 5 gives slot 12, shown in column
        // 11. Store splits this list after six items, so the scales must stay ahead of the
        // extinction parameters in slots 13 to 19.
        const int scales[] = {1, 2, 3, 4, 5, 12};
        for (int k = 0; k < 6; ++k)
            v.push_back({Scale_Grid, 1, 2 * k + 1, &m.value(scales[k]), &m.code(scales[k]),
                         "(g10.5)"});
        for (int k = 0; k < 7; ++k)
            v.push_back({Extinction_Grid, 1, 2 * k + 1, &m.value(13 + k), &m.code(13 + k),
                         "(g10.5)"});
        return v;
    };
    // Opening fills this with the cell as displayed and store compares against it. Both callbacks
    // capture by reference, so they may run only while this function is still active.
    std::array<float, 6> shown{};
    Page_Frame frame;
    frame.help_page = "dialog_refphapatintensities.htm";
    frame.coded_grids = {Scale_Grid, Extinction_Grid};
    frame.items = items;
    frame.opening = [&] {
        for (int grid : {Cell_Grid, Scale_Grid, Extinction_Grid}) {
            winkit::Dlg_Grid_Rows(grid, 1);
            winkit::Dlg_Grid_Row_Title(grid, 1, "Coefficients");
        }
        const std::array<float, 6> c = engine::zid_out::Written_Cell(phase, pattern);
        for (int k = 1; k <= 6; ++k) {
            winkit::Dlg_Grid_Put_Real(Cell_Grid, 1, k, c[std::size_t(k - 1)],
                                      k <= 3 ? "(f10.5)" : "(f10.2)");
            // Each value is read back after being written, so shown holds the rounded number and
            // not the model's. A length of 5.4312345 in "(f10.5)" comes back as 5.43123, and an
            // untouched field gives exactly that again at OK.
            winkit::Dlg_Grid_Get_Real(Cell_Grid, 1, k, shown[std::size_t(k - 1)]);
        }
        Fill_Code_Items(items());
    };
    frame.store = [&] {
        std::array<float, 6> c = shown;
        for (int k = 1; k <= 6; ++k) {
            // All six fields are read and checked before the cell is stored, so an unreadable one
            // leaves the model's cell unchanged.
            winkit::Dlg_Grid_Get_Real(Cell_Grid, 1, k, c[std::size_t(k - 1)]);
            if (winkit::Dlg_Last_Error() != 0) return fail("Some fields are undefined");
        }
        // An untouched cell keeps every digit it had.
        if (c != shown) Store_Phase_Cell(phase, pattern, c);
        const Code_Items all = items();
        // The first six items are the scale factors and the rest the extinction parameters, so the
        // scales are read and stored before any extinction cell is looked at.
        if (!Read_Code_Items(Code_Items(all.begin(), all.begin() + 6)))
            return fail("Some fields are undefined");
        if (!Read_Code_Items(Code_Items(all.begin() + 6, all.end())))
            return fail("Some fields are undefined");
        return true;
    };
    Run_Page(d, frame);
}

}  // namespace ondrel
