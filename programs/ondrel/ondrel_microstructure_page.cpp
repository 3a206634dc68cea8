// The micro-structure page (198) of one phase in one pattern: the formulation of anisotropic
// strain and size broadening and the parameters of the chosen models.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/storage/data_model.h"
#include "messages/messages.h"
#include "ondrel.h"
#include "ondrel_codewords.h"
#include "ondrel_laue_tables.h"
#include "ondrel_pages.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

namespace {

using K = winkit::Dialog_Control_Kind;
using engine::Pattern_Block;
using engine::Phase_Flags;
using engine::Phase_Pattern_Params;

// A tab number alone is ambiguous here, because page 1 exists under Tabs, Strain_Tabs and
// Size_Tabs, so a control is placed by the id of its tab control together with the page.
constexpr int Model = 1413, Tabs = 1208, Strain_Tabs = 1410, Size_Tabs = 1290;
constexpr int Strain_Grid = 1385, Mixing_Grid = 1414, Strain_Model = 1310, Axial_Grid = 1247,
              Additional_Grid = 1398, Quartic_List = 1392, Quartic_Grid = 1402;
constexpr int Size_Model = 1255, Platelet_Grid = 1294, Rules_Grid = 1387, Harmonic_List = 1393,
              Harmonic_Grid = 1391, General_Size_Grid = 1394;
// Sub-tab pages, from 1.
constexpr int Axial_Tab = 1, Additional_Tab = 2, Quartic_Tab = 3;
// These numbers follow the order of the titles given to Size_Tabs in micro_resource. The first
// three also equal the Size_Model entry minus one, which the change handler relies on, so
// reordering the tabs means reordering that list too.
constexpr int Platelet_Tab = 1, Rules_Tab = 2, Harmonic_Tab = 3, General_Size_Tab = 4;
// Str for each entry of the Model list, indexed by entry minus one: entry 4, the quadratic form,
// stands for -1 and entry 5 for 3. The opening handler searches the same array backwards to select
// the entry.
constexpr int Str_Of_Entry[] = {0, 1, 2, -1, 3};
// The limit ties three places together: the rows of Rules_Grid, the lowest size model (-9) that
// fill_size takes as rules, and the slots 51 to 59 that hold the rule sizes.
constexpr int Max_Rules = 9;

// Builds consecutive titles starting at `from`; numbered("Str", 4, 5) gives Str4 to Str8. A count
// of zero gives an empty list.
std::vector<std::string> numbered(const char* stem, int from, int count) {
    std::vector<std::string> v;
    for (int k = from; k < from + count; ++k) v.push_back(stem + std::to_string(k));
    return v;
}

// Lays out the controls and starting columns only. Values, row counts and the final titles come
// later from the opening handler, and Edit_Size_Strain replaces the title with one naming the
// phase and pattern.
winkit::Dialog_Resource micro_resource() {
    winkit::Dialog_Resource d{198, "Anisotropic Microstructure Information", {}};
    // Appends a control and returns a pointer to it inside the vector. The next call may
    // reallocate the vector, so the pointer has to be used before anything else is added. A tab of
    // 0 leaves the control on the dialog itself; otherwise tab is the id of the owning tab control
    // and page its page, from 1.
    auto add = [&](int id, K kind, std::string text, int row, int column, int span = 1,
                   int tab = 0, int page = 0) {
        d.controls.push_back(winkit::Make_Control(id, kind, std::move(text), row, column, 1, span));
        d.controls.back().tab = tab;
        d.controls.back().page = page;
        return &d.controls.back();
    };
    add(1700, K::Label, "Model:", 0, 0);
    add(Model, K::Combo, "", 0, 1, 4)->items = {
        "Strain/Size parameters according to selected models", "General Strain formulation",
        "General Size formulation", "General Size and Strain formulation (Quadratic form)",
        "General Size and Strain formulation"};
    add(Tabs, K::Tabs, "", 1, 0, 5)->items = {"Strain", "Size"};
    // Strain
    add(1701, K::Label, "Anisotropic strain parameters", 0, 0, 2, Tabs, 1);
    add(Strain_Grid, K::Grid, "", 1, 0, 4, Tabs, 1)->columns =
        Coded_Columns({"Str1", "Str2", "Str3"});
    add(1702, K::Label, "Lorentzian strain mixing coefficient", 2, 0, 2, Tabs, 1);
    add(Mixing_Grid, K::Grid, "", 3, 0, 2, Tabs, 1)->columns = Coded_Columns({"XI"});
    add(1703, K::Label, "Model:", 4, 0, 1, Tabs, 1);
    add(Strain_Model, K::Combo, "", 4, 1, 3, Tabs, 1)->items = {
        "None", "Axial Vector", "Additional Strain Parameters", "Broadening Model (Quartic form)"};
    add(Strain_Tabs, K::Tabs, "", 5, 0, 4, Tabs, 1)->items = {
        "Axial Vector", "Additional Parameters", "Broadening model (Quartic form)"};
    add(Axial_Grid, K::Grid, "", 0, 0, 1, Strain_Tabs, Axial_Tab)->columns = {
        {"Ax1", winkit::Cell_Kind::Text, {}},
        {"Ax2", winkit::Cell_Kind::Text, {}},
        {"Ax3", winkit::Cell_Kind::Text, {}}};
    // Starts with twelve names, Str4 to Str15. fill_strain either cuts the grid down to Str4 to
    // Str8 or retitles the value columns Str1 to Str12, depending on the formulation.
    add(Additional_Grid, K::Grid, "", 0, 0, 1, Strain_Tabs, Additional_Tab)->columns =
        Coded_Columns(numbered("Str", 4, 12));
    add(1704, K::Label, "Laue class:", 0, 0, 1, Strain_Tabs, Quartic_Tab);
    add(Quartic_List, K::Combo, "", 0, 1, 1, Strain_Tabs, Quartic_Tab)->items =
        Laue_List_Items(Strain_Laue_Classes(), true);
    add(Quartic_Grid, K::Grid, "", 1, 0, 2, Strain_Tabs, Quartic_Tab)->columns =
        Coded_Columns({"S1", "S2", "S3", "S4"});
    // Size
    add(1705, K::Label, "Model:", 0, 0, 1, Tabs, 2);
    add(Size_Model, K::Combo, "", 0, 1, 3, Tabs, 2)->items = {
        "None", "Platelets Vector Size", "Rules for Broadening on reflections",
        "Anisotropic Lorentzian size broadening (Spherical Harmonic)"};
    add(Size_Tabs, K::Tabs, "", 1, 0, 4, Tabs, 2)->items = {
        "Platelets Vector", "Broadening rules on reflections", "Broadening Size (SH)",
        "Generalized Size Parameters"};
    add(Platelet_Grid, K::Grid, "", 0, 0, 1, Size_Tabs, Platelet_Tab)->columns = {
        {"V1", winkit::Cell_Kind::Text, {}},
        {"V2", winkit::Cell_Kind::Text, {}},
        {"V3", winkit::Cell_Kind::Text, {}}};
    // The pointer is used for the columns right away, before the next add can invalidate it.
    auto* rules = add(Rules_Grid, K::Grid, "", 0, 0, 1, Size_Tabs, Rules_Tab);
    // Columns 1 to 5 hold the integers of the condition, column 6 the size and column 7 its
    // refinement box. fill_size, store, visible and the change handler use these column numbers
    // directly.
    for (const char* n : {"n1", "n2", "n3", "n4", "n5", "Sz"})
        rules->columns.push_back({n, winkit::Cell_Kind::Text, {}});
    rules->columns.push_back({"", winkit::Cell_Kind::Check, {}});
    add(1706, K::Label, "n1 H + n2 K + n3 L = n4 N + n5", 1, 0, 1, Size_Tabs, Rules_Tab);
    add(1707, K::Label, "Laue class:", 0, 0, 1, Size_Tabs, Harmonic_Tab);
    add(Harmonic_List, K::Combo, "", 0, 1, 1, Size_Tabs, Harmonic_Tab)->items =
        Laue_List_Items(Size_Harmonic_Classes(), true);
    add(Harmonic_Grid, K::Grid, "", 1, 0, 2, Size_Tabs, Harmonic_Tab)->columns =
        Coded_Columns({"Y1", "Y2", "Y3", "Y4", "Y5", "Y6"});
    add(General_Size_Grid, K::Grid, "", 0, 0, 1, Size_Tabs, General_Size_Tab)->columns =
        Coded_Columns(numbered("Sz", 1, 6));
    // 1, 2 and 9 are the standard Windows ids for OK, Cancel and Help.
    add(1, K::Button, "OK", 2, 0);
    add(2, K::Button, "Cancel", 2, 1);
    add(1342, K::Button, "Refine All", 2, 2);
    add(1343, K::Button, "Fix All", 2, 3);
    add(9, K::Button, "Help", 2, 4);
    return d;
}

// State of one run of the page, shared by its callbacks. Str1 to Str3 need their own copy because
// slots 18 to 20 can hold coefficients of the quartic form instead, and those must not appear in
// Strain_Grid as strains.
struct Micro {
    int f = 1, p = 1;
    // The values and codes of Str1..Str3 the page showed: the held ones start from them.
    float strain_values[3] = {0, 0, 0};
    float strain_codes[3] = {0, 0, 0};
};

// Returns a reference into the shared parameter block, so assigning through it changes the phase
// at once and its address can go into a Code_Items entry. code() does the same for the codeword of
// the slot.
float& value(const Micro& m, int slot) {
    return Phase_Pattern_Params.Phase_Param_Values(m.f, slot, m.p);
}
float& code(const Micro& m, int slot) {
    return Phase_Pattern_Params.Phase_Param_Codes(m.f, slot, m.p);
}

// n value-and-box pairs of a one-row grid from `first_slot`.
Code_Items pairs(const Micro& m, int grid, int first_slot, int n, const char* format = "(f14.5)") {
    // Each parameter takes two columns, the value at 2k+1 and its box just after it. With
    // first_slot 21, k = 2 puts slot 23 in column 5 and its box in column 6. The items point into
    // the shared block, so reading them back needs no further copying.
    Code_Items items;
    for (int k = 0; k < n; ++k)
        items.push_back({grid, 1, 2 * k + 1, &value(m, first_slot + k), &code(m, first_slot + k),
                         format});
    return items;
}

// Number of quartic coefficients for a strain model code. -1 is answered before the table lookup
// with a single coefficient; a code the table does not know gives 0, hence no pairs. Entries count
// from 1, so the table index is entry minus one.
int quartic_count(int code) {
    if (code == -1) return 1;
    const int entry = Laue_Entry_Of(Strain_Laue_Classes(), code);
    return entry ? int(Strain_Laue_Classes()[std::size_t(entry - 1)].names.size()) : 0;
}

// The size counterpart of quartic_count, without a special code: a class that is not in the table
// gives no pairs.
int harmonic_count(int code) {
    const int entry = Laue_Entry_Of(Size_Harmonic_Classes(), code);
    return entry ? int(Size_Harmonic_Classes()[std::size_t(entry - 1)].names.size()) : 0;
}

// Enables one strain tab and disables the other two. With 0 all three are disabled and the current
// page stays where it is, so a caller wanting a certain page in that case must select it
// afterwards.
void only_strain_tab(int tab) {
    for (int t = 1; t <= 3; ++t) winkit::Dlg_Enable_Tab(Strain_Tabs, t, t == tab);
    if (tab) winkit::Dlg_Put_Tab(Strain_Tabs, tab);
}

// Shows the strain side from Str and the strain model. It first resets the tabs and the list to
// "None", then the switch turns on what the formulation needs. The values shown in Strain_Grid are
// also kept in m, where store takes its starting values from.
void fill_strain(Micro& m) {
    const int str = Phase_Flags.Str(m.f), model = Phase_Flags.Strain_Model(m.f);
    // Tells whether slots 18 to 20 hold Str1 to Str3. With Str 1 and a Laue class as model they
    // hold the first quartic coefficients, so zeros are shown. store uses the same test before
    // writing the three back; the two conditions have to change together.
    const bool own = str == 0 || str == 3 || (str == 1 && model == 0);
    for (int k = 0; k < 3; ++k) {
        m.strain_values[k] = own ? value(m, 18 + k) : 0.0f;
        m.strain_codes[k] = own ? code(m, 18 + k) : 0.0f;
        // Put_Code_Cell takes the column before the row, while Read_Real_Cell in store takes the
        // row first. For k = 1 both mean row 1, column 3.
        Put_Code_Cell(Strain_Grid, 2 * k + 1, 1, m.strain_values[k],
                      Get_Codeword_State(m.strain_codes[k]), "(f10.5)");
    }
    // The mixing coefficient is offered only with a strain formulation in use and a profile number
    // of 7 or more. Otherwise the grid is disabled, and store uses that disabled state to skip
    // reading it.
    if ((model != 0 || str == 1 || str == 3) && Pattern_Block.Phase_Npr(m.f, m.p) >= 7)
        Fill_Code_Items(pairs(m, Mixing_Grid, 33, 1));
    else
        winkit::Dlg_Enable(Mixing_Grid, false);
    only_strain_tab(0);
    winkit::Dlg_Put_Combo(Strain_Model, 1);
    // The absolute value sends Str -1 the same way as Str 1. Str 2 has no case, so it keeps the
    // "None" entry and the disabled tabs set just above.
    switch (std::abs(str)) {
        case 0:
            if (model == 7) {
                winkit::Dlg_Put_Combo(Strain_Model, 2);
                only_strain_tab(Axial_Tab);
                for (int k = 1; k <= 3; ++k)
                    winkit::Dlg_Grid_Put_Real(Axial_Grid, 1, k,
                                              Phase_Flags.Strain_Axial_Vector(m.f, k), "(f8.4)");
            } else if (model >= 9) {
                winkit::Dlg_Put_Combo(Strain_Model, 3);
                only_strain_tab(Additional_Tab);
                // This formulation has five additional parameters, Str4 to Str8 in slots 21 to 25,
                // so the twelve starting names are replaced before the cells are filled.
                winkit::Dlg_Grid_Columns(Additional_Grid, Coded_Columns(numbered("Str", 4, 5)));
                winkit::Dlg_Grid_Rows(Additional_Grid, 1);
                Fill_Code_Items(pairs(m, Additional_Grid, 21, 5));
            } else {
                winkit::Dlg_Put_Tab(Strain_Tabs, Axial_Tab);
                winkit::Dlg_Enable(Axial_Grid, false);
            }
            break;
        case 1:
            if (model == 0) {
                winkit::Dlg_Put_Combo(Strain_Model, 3);
                winkit::Dlg_Tab_Title(Strain_Tabs, Additional_Tab, "General Parameters");
                only_strain_tab(Additional_Tab);
                // Only the value columns, 1, 3, 5 and so on, get a new title; the box columns
                // between them keep theirs. The twelve pairs stand on slots 21 to 32, just below
                // the mixing coefficient in slot 33.
                for (int k = 1; k <= 12; ++k)
                    winkit::Dlg_Grid_Column_Title(Additional_Grid, 2 * k - 1,
                                                  "Str" + std::to_string(k));
                Fill_Code_Items(pairs(m, Additional_Grid, 21, 12));
            } else {
                winkit::Dlg_Put_Combo(Strain_Model, 4);
                only_strain_tab(Quartic_Tab);
                // Here the strain model is itself the Laue class code, which decides both the
                // column titles and how many slots from 18 are shown.
                Label_Strain_Laue_Grid(model);
                Fill_Code_Items(pairs(m, Quartic_Grid, 18, quartic_count(model)));
            }
            break;
        case 3:
            winkit::Dlg_Put_Combo(Strain_Model, 3);
            winkit::Dlg_Tab_Title(Strain_Tabs, Additional_Tab, "General Parameters");
            winkit::Dlg_Put_Tab(Strain_Tabs, Additional_Tab);
            for (int k = 1; k <= 12; ++k)
                winkit::Dlg_Grid_Column_Title(Additional_Grid, 2 * k - 1,
                                              "Str" + std::to_string(k));
            Fill_Code_Items(pairs(m, Additional_Grid, 21, 12));
            break;
        default:
            break;
    }
}

// Tells whether a formulation uses the generalized sizes. The values -1, 2 and 3 are those of
// Model entries 4, 3 and 5, which is why the change handler can test for an entry of 3 or more
// instead.
bool general_size(int str) {
    return str == -1 || str == 2 || str == 3;
}

// Enables the tabs first, then fills them. Generalized sizes can accompany a size model, so that
// tab is handled apart from the model's own. The last tab selected wins, so with both present the
// page opens on the model's tab.
void fill_size(Micro& m) {
    const int str = Phase_Flags.Str(m.f), model = Phase_Flags.Size_Model(m.f);
    for (int t = 1; t <= 4; ++t) winkit::Dlg_Enable_Tab(Size_Tabs, t, false);
    winkit::Dlg_Put_Combo(Size_Model, 1);
    if (general_size(str)) winkit::Dlg_Enable_Tab(Size_Tabs, General_Size_Tab, true);
    // A negative size model gives the number of rules: -3 means three of them. -1 is not a single
    // rule but is treated as a platelet model like 1, so the rule range begins at -2.
    if (model >= -9 && model <= -2) {
        winkit::Dlg_Enable_Tab(Size_Tabs, Rules_Tab, true);
        winkit::Dlg_Put_Combo(Size_Model, 3);
    } else if (model == 1 || model == -1) {
        winkit::Dlg_Enable_Tab(Size_Tabs, Platelet_Tab, true);
        winkit::Dlg_Put_Combo(Size_Model, 2);
    } else if (model >= 15 && model <= 22) {
        winkit::Dlg_Enable_Tab(Size_Tabs, Harmonic_Tab, true);
        winkit::Dlg_Put_Combo(Size_Model, 4);
    }
    if (general_size(str)) {
        winkit::Dlg_Put_Tab(Size_Tabs, General_Size_Tab);
        Fill_Code_Items(pairs(m, General_Size_Grid, 51, 6));
    }
    if (model >= -9 && model <= -2) {
        winkit::Dlg_Put_Tab(Size_Tabs, Rules_Tab);
        for (int r = 1; r <= -model; ++r) {
            // The condition coefficients are stored as floats but shown and read as integers;
            // rounding to the nearest keeps a value such as 2.9999 from appearing as 2.
            for (int c = 1; c <= 5; ++c)
                winkit::Dlg_Grid_Put_Integer(
                    Rules_Grid, r, c,
                    int(std::lround(Phase_Flags.Size_Condition_Values(m.f, c, r))));
            Put_Code_Cell(Rules_Grid, 6, r, value(m, 50 + r), Get_Codeword_State(code(m, 50 + r)),
                          "(f14.5)");
        }
    } else if (model == 1 || model == -1) {
        winkit::Dlg_Put_Tab(Size_Tabs, Platelet_Tab);
        for (int k = 1; k <= 3; ++k)
            winkit::Dlg_Grid_Put_Real(Platelet_Grid, 1, k, Phase_Flags.Platelet_Vector(m.f, k),
                                      "(f14.5)");
    } else if (model >= 15 && model <= 22) {
        winkit::Dlg_Put_Tab(Size_Tabs, Harmonic_Tab);
        Label_Size_Harmonic_Grid(model);
        Fill_Code_Items(pairs(m, Harmonic_Grid, 51, harmonic_count(model)));
    } else {
        winkit::Dlg_Put_Tab(Size_Tabs, Platelet_Tab);
        winkit::Dlg_Enable(Platelet_Grid, false);
    }
}

// The class chosen in a Laue list; 0 for the blank entry.
int chosen_code(int list, const std::vector<Laue_Class_Entry>& table) {
    const int entry = winkit::Dlg_Get_Combo(list);
    return entry >= 1 && entry <= int(table.size()) ? table[std::size_t(entry - 1)].code : 0;
}

// Reports the message and returns false, so that a failing check in store can report and leave in
// one statement.
bool fail(const char* message) {
    quarnel::Report_Error(message);
    return false;
}

// Each component starts from its stored value and is written back only once its cell has been
// read. Reading stops at the first cell that fails; the components before it are already stored by
// then.
bool read_vector(int grid, engine::Member<float, 2>& vector, int f, std::string_view format) {
    for (int k = 1; k <= 3; ++k) {
        float v = vector(f, k);
        if (!Read_Real_Cell(grid, 1, k, v, format)) return false;
        vector(f, k) = v;
    }
    return true;
}

// Takes the page into the phase: Str first, because the strain and size branches depend on it,
// then strain, then size. It writes straight into the shared blocks as it goes, and returns false
// after a message at the first part that cannot be read.
bool store(Micro& m) {
    const int f = m.f;
    const int entry = winkit::Dlg_Get_Combo(Model);
    // Without a selected entry the present Str is kept, since there is no array element for it.
    if (entry >= 1 && entry <= 5) Phase_Flags.Str(f) = Str_Of_Entry[entry - 1];
    const int str = Phase_Flags.Str(f);
    // Str1 to Str3 are read into locals because it is not yet known whether slots 18 to 20 are
    // theirs. That depends on the strain model, which is settled only by the switch below.
    float held[3], held_codes[3];
    for (int k = 0; k < 3; ++k) {
        held[k] = m.strain_values[k];
        held_codes[k] = m.strain_codes[k];
        if (!Read_Real_Cell(Strain_Grid, 1, 2 * k + 1, held[k], "(f10.5)"))
            return fail("Undefined Values parameters");
        Get_Refine_Check(Strain_Grid, 2 * k + 2, 1, held_codes[k]);
    }
    if (winkit::Dlg_Enabled(Mixing_Grid) && !Read_Code_Items(pairs(m, Mixing_Grid, 33, 1)))
        return fail("Lorentzian Strain mixing is undefined");
    // A reference, so the model chosen in the switch is in force at once, both for quartic_count
    // and for the test on the held values afterwards.
    int& strain = Phase_Flags.Strain_Model(f);
    switch (winkit::Dlg_Get_Combo(Strain_Model)) {
        case 1:
            strain = 0;
            break;
        case 2:
            strain = 7;
            if (!read_vector(Axial_Grid, Phase_Flags.Strain_Axial_Vector, f, "(f8.4)"))
                return fail("Axial vector is undefined");
            break;
        case 3:
            // The same list entry means two things. With Str 0 it is model 9 with five parameters;
            // with other formulations it is model 0 with twelve general ones. fill_strain shows
            // both under entry 3.
            if (str == 0) {
                strain = 9;
                if (!Read_Code_Items(pairs(m, Additional_Grid, 21, 5)))
                    return fail("Additional Strain Parameters are undefined");
            } else {
                strain = 0;
                if (!Read_Code_Items(pairs(m, Additional_Grid, 21, 12)))
                    return fail("Additional Strain Parameters are undefined");
            }
            break;
        case 4: {
            // The blank entry keeps the phase's class.
            const int chosen = chosen_code(Quartic_List, Strain_Laue_Classes());
            if (chosen != 0) strain = chosen;
            // The count follows the model as just updated, so a newly chosen class is read with
            // its own number of coefficients.
            if (!Read_Code_Items(pairs(m, Quartic_Grid, 18, quartic_count(strain))))
                return fail("Broadening model was not completely filled");
            break;
        }
        default:
            break;
    }
    // Runs after the switch so that it sees the final strain model. With Str 1 and a Laue class,
    // slots 18 to 20 now hold the quartic coefficients just read, and the held values are dropped.
    if (str == 0 || str == 3 || (str == 1 && strain == 0))
        for (int k = 0; k < 3; ++k) {
            value(m, 18 + k) = held[k];
            code(m, 18 + k) = held_codes[k];
        }
    int& size = Phase_Flags.Size_Model(f);
    switch (winkit::Dlg_Get_Combo(Size_Model)) {
        case 1:
            size = 0;
            break;
        case 2:
            size = 1;
            if (!read_vector(Platelet_Grid, Phase_Flags.Platelet_Vector, f, "(f14.5)"))
                return fail("Platelets vector is undefined");
            break;
        case 3: {
            // Counts the leading rows that read completely. The first row with a bad or missing
            // cell ends the list, so if rows 1, 2 and 4 are filled, only two rules count and the
            // size model becomes -2.
            int complete = 0;
            for (int r = 1; r <= std::min(Max_Rules, winkit::Dlg_Grid_Row_Count(Rules_Grid)); ++r) {
                size = -r;
                int n[5];
                bool ok = true;
                for (int c = 1; c <= 5 && ok; ++c) {
                    n[c - 1] = 0;
                    winkit::Dlg_Grid_Get_Integer(Rules_Grid, r, c, n[c - 1]);
                    // The integer read reports failure through Dlg_Last_Error, so it has to be
                    // asked right after each cell, before another dialog call can replace the
                    // result.
                    ok = winkit::Dlg_Last_Error() == 0;
                    if (ok) Phase_Flags.Size_Condition_Values(f, c, r) = float(n[c - 1]);
                }
                float v = value(m, 50 + r);
                if (ok) ok = Read_Real_Cell(Rules_Grid, r, 6, v, "(f14.5)");
                if (!ok) break;
                // Size and codeword are stored only when the whole row has been read; row r
                // belongs to slot 50 + r, so the first rule uses slot 51.
                value(m, 50 + r) = v;
                Get_Refine_Check(Rules_Grid, 7, r, code(m, 50 + r));
                complete = r;
            }
            size = -complete;
            // At least two rules are required: a single one would be stored as -1, which fill_size
            // takes for a platelet model.
            if (complete < 2) return fail("Incorrect number of rules");
            break;
        }
        case 4: {
            const int chosen = chosen_code(Harmonic_List, Size_Harmonic_Classes());
            if (chosen != 0) size = chosen;
            if (!Read_Code_Items(pairs(m, Harmonic_Grid, 51, harmonic_count(size))))
                return fail("Broadening Spherical Model are undefined");
            break;
        }
        default:
            break;
    }
    // Read last because these six sizes use slots 51 to 56, which the rules and the harmonic
    // coefficients also start from. For formulations with generalized sizes, the values of this
    // grid are therefore the ones that remain.
    if (general_size(str) && !Read_Code_Items(pairs(m, General_Size_Grid, 51, 6)))
        return fail("Generalized Size Parameters undefined");
    return true;
}

// What Refine All and Fix All redraw: the visible coded cells. Only the cells are redrawn, so
// the items need no slot of their own: each stands on slot 1.
Code_Items visible(Micro& m) {
    Code_Items items = pairs(m, Strain_Grid, 18, 3, "(f10.5)");
    auto add_grid = [&](int grid, int value_columns) {
        for (int k = 0; k < value_columns; ++k)
            items.push_back({grid, 1, 2 * k + 1, &value(m, 1), &code(m, 1), "(f10.5)"});
    };
    // The strain page always includes Str1 to Str3, plus the coded grid of the open sub-tab. On
    // the size page the strain items are cleared first, and a sub-tab without coded cells, such as
    // the platelet vector, yields an empty list.
    if (winkit::Dlg_Get_Tab(Tabs) == 1) {
        if (winkit::Dlg_Enabled(Mixing_Grid)) add_grid(Mixing_Grid, 1);
        // The number of pairs is taken from the grid, two columns each, because the columns change
        // with the model: five pairs for Str4 to Str8, twelve for the general parameters.
        if (winkit::Dlg_Get_Tab(Strain_Tabs) == Additional_Tab)
            add_grid(Additional_Grid, winkit::Dlg_Grid_Column_Count(Additional_Grid) / 2);
        if (winkit::Dlg_Get_Tab(Strain_Tabs) == Quartic_Tab)
            add_grid(Quartic_Grid, winkit::Dlg_Grid_Column_Count(Quartic_Grid) / 2);
    } else {
        switch (winkit::Dlg_Get_Tab(Size_Tabs)) {
            case Rules_Tab:
                items.clear();
                // The rules run down the rows, not along one row, so each item is column 6 of its
                // own row and add_grid cannot be used.
                for (int r = 1; r <= winkit::Dlg_Grid_Row_Count(Rules_Grid); ++r)
                    items.push_back({Rules_Grid, r, 6, &value(m, 1), &code(m, 1), "(f10.5)"});
                break;
            case Harmonic_Tab:
                items.clear();
                add_grid(Harmonic_Grid, winkit::Dlg_Grid_Column_Count(Harmonic_Grid) / 2);
                break;
            case General_Size_Tab:
                items.clear();
                add_grid(General_Size_Grid, 6);
                break;
            default:
                items.clear();
        }
    }
    return items;
}

}  // namespace

// Binds the page to one phase and pattern and runs it. The callbacks hold m by reference, so they
// are usable only until this function returns.
void Edit_Size_Strain(int phase, int pattern) {
    Micro m;
    m.f = phase;
    m.p = pattern;
    winkit::Dialog_Resource resource = micro_resource();
    resource.title = Page_Title("Size / Strain Information: ", phase, pattern);
    Page_Frame frame;
    frame.help_page = "dialog_refphapatmicrostruct.htm";
    // Rules_Grid is not listed here; its changes are handled in the changed callback, where the
    // box column is given explicitly.
    frame.coded_grids = {Strain_Grid, Mixing_Grid, Additional_Grid, Quartic_Grid, Harmonic_Grid,
                         General_Size_Grid};
    frame.items = [&m] { return visible(m); };
    frame.click_format = "(f12.5)";
    frame.opening = [&m] {
        // The rows are set before fill_strain and fill_size put anything into the cells.
        // Rules_Grid gets all nine rows, so rules can be added beyond those already stored.
        for (int grid : {Strain_Grid, Mixing_Grid, Axial_Grid, Additional_Grid, Quartic_Grid,
                         Platelet_Grid, Harmonic_Grid, General_Size_Grid})
            winkit::Dlg_Grid_Rows(grid, 1);
        winkit::Dlg_Grid_Rows(Rules_Grid, Max_Rules);
        const int str = Phase_Flags.Str(m.f);
        for (int e = 1; e <= 5; ++e)
            if (Str_Of_Entry[e - 1] == str) winkit::Dlg_Put_Combo(Model, e);
        fill_strain(m);
        fill_size(m);
    };
    // Adjusts only what the page offers after a choice. The chosen models reach Phase_Flags later,
    // when store reads the lists again.
    frame.changed = [](int control) {
        switch (control) {
            case Model: {
                const int e = winkit::Dlg_Get_Combo(Model);
                winkit::Dlg_Enable_Tab(Size_Tabs, General_Size_Tab, e >= 3);
                break;
            }
            case Strain_Model: {
                const int e = winkit::Dlg_Get_Combo(Strain_Model);
                // Entries 2 to 4 open tabs 1 to 3, and "None" gives 0, which disables them all. As
                // only_strain_tab(0) does not move the page, the axial tab is then selected
                // explicitly, with its grid disabled.
                const int tab = e == 1 ? 0 : e - 1;
                only_strain_tab(tab);
                if (e == 1) winkit::Dlg_Put_Tab(Strain_Tabs, Axial_Tab);
                winkit::Dlg_Enable(Axial_Grid, e == 2);
                if (e == 3) winkit::Dlg_Enable(Additional_Grid, true);
                if (e == 4) {
                    winkit::Dlg_Enable(Quartic_List, true);
                    winkit::Dlg_Enable(Quartic_Grid, true);
                    Label_Strain_Laue_Grid(chosen_code(Quartic_List, Strain_Laue_Classes()));
                }
                break;
            }
            case Quartic_List:
                Label_Strain_Laue_Grid(chosen_code(Quartic_List, Strain_Laue_Classes()));
                break;
            case Size_Model: {
                const int e = winkit::Dlg_Get_Combo(Size_Model);
                // Stops at tab 3 because the fourth, the generalized sizes, depends on the Model
                // list and not on this one.
                for (int t = 1; t <= 3; ++t)
                    winkit::Dlg_Enable_Tab(Size_Tabs, t, e >= 2 && t == e - 1);
                winkit::Dlg_Put_Tab(Size_Tabs, e >= 2 ? e - 1 : Platelet_Tab);
                winkit::Dlg_Enable(Platelet_Grid, e == 2);
                if (e == 3) winkit::Dlg_Enable(Rules_Grid, true);
                if (e == 4) {
                    winkit::Dlg_Enable(Harmonic_List, true);
                    winkit::Dlg_Enable(Harmonic_Grid, true);
                    Label_Size_Harmonic_Grid(chosen_code(Harmonic_List, Size_Harmonic_Classes()));
                }
                break;
            }
            case Harmonic_List:
                Label_Size_Harmonic_Grid(chosen_code(Harmonic_List, Size_Harmonic_Classes()));
                break;
            case Rules_Grid: {
                // There may be no current cell, so the result is tested first. Its two parts are
                // passed in swapped order, followed by 7, the column of the refinement box.
                const auto cell = winkit::Dlg_Grid_Current_Cell(Rules_Grid);
                if (cell) Read_Code_Cell(Rules_Grid, cell->second, cell->first, 7, "(f12.5)");
                break;
            }
            default:
                break;
        }
    };
    frame.store = [&m] { return store(m); };
    // A model the lists have no entry for is stored as the entry shown, also at an OK with
    // nothing entered.
    frame.stored = [&m] {
        // Collects what store can change: the slots, the three model codes, both vectors and the
        // rule conditions. The part added here is 3 + 6 + 45 = 54 values in a fixed order,
        // whatever models are chosen. A new field written by store belongs here as well.
        std::vector<float> v = Phase_Pattern_Slots(m.f, m.p);
        const int f = m.f;
        for (int code :
             {Phase_Flags.Str(f), Phase_Flags.Strain_Model(f), Phase_Flags.Size_Model(f)})
            v.push_back(float(code));
        for (int k = 1; k <= 3; ++k) {
            v.push_back(Phase_Flags.Strain_Axial_Vector(f, k));
            v.push_back(Phase_Flags.Platelet_Vector(f, k));
        }
        for (int r = 1; r <= Max_Rules; ++r)
            for (int c = 1; c <= 5; ++c) v.push_back(Phase_Flags.Size_Condition_Values(f, c, r));
        return v;
    };
    Run_Page(resource, frame);
}

}  // namespace ondrel
