// The Output options dialog (326): the update mode of the control file, the summary, CIF and
// symmetry files, and on three pages the outputs of each pattern and each phase.

#include <algorithm>

#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "ondrel.h"
#include "ondrel_dialogs.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

namespace {

using K = winkit::Dialog_Control_Kind;
using engine::Pattern_Block;
using engine::Phase_Flags;
using engine::Run_Controls;
using winkit::Cell_Kind;
using winkit::Grid_Column;

// Columns every choice grid is built with, whatever the job holds; prepare_choice_grid locks those
// beyond the patterns or phases in use.
constexpr int Grid_Patterns = 7;
constexpr int Grid_Phases = 16;
constexpr std::size_t Title_Length = 150;
constexpr std::size_t Ion_Name_Length = 4;
// Columns 1 to 7 of grid 1524 are fixed: GC, two distances, BVS, two counts and the tolerance.
// Cation columns start at 8 and anion columns follow the last cation column, so every ion index
// below is built on this number.
constexpr int Fixed_DIS_Columns = 7;

int npatt() {
    return engine::Dimensions.Number_of_Patterns;
}
int nph() {
    return Phase_Flags.Nph;
}

// Decides whether grids 1522 and 1524 are enabled, filled and stored at all; one phase with atoms
// is enough for the whole job.
bool some_phase_has_atoms() {
    for (int p = 1; p <= nph(); ++p)
        if (Phase_Flags.Nat(p) > 0) return true;
    return false;
}

// Opens grid 1513 as a whole. Storing tests Jbt again for each phase, since the grid also has
// columns for phases of other kinds.
bool some_phase_has_jbt2() {
    for (int p = 1; p <= nph(); ++p)
        if (Phase_Flags.Jbt(p) == 2) return true;
    return false;
}

// A grid of check boxes: one row per choice, one column per pattern (or phase).
struct Choice_Grid {
    int id;
    // The inner tab control that carries the grid, and the page on it, counted from 1.
    int page_tab, page;
    // Row titles in a fixed order. The page functions address rows by number and turn that number
    // into the stored code, so moving a title changes what a tick means.
    std::vector<std::string> rows;
    // Chooses Grid_Phases columns and the phase count instead of Grid_Patterns columns and the
    // pattern count.
    bool per_phase = false;
};

// The one table behind building the grids, titling them and clearing rival ticks. It is static, so
// the pointers find_choice_grid hands out stay valid.
const std::vector<Choice_Grid>& choice_grids() {
    static const std::vector<Choice_Grid> grids = {
        {1514,
         1551,
         1,
         {"Reflection list is written before starting cycle",
          "Corrected profile intensities are written", "Merged reflections list is written",
          "Cal. and Obs. profile intensities are written",
          "Cal. and Obs. integrated intensities are written",
          "List reflec. from second wavelength is written"}},
        {1515, 1551, 2, {"Simulation diffraction pattern File"}},
        {1516, 1551, 3, {"Analysis of the goodness of the refinement"}},
        {1517, 1552, 1, {"Background File", "Difference pattern File"}},
        {1518,
         1552,
         2,
         {"CAMBRIDGE", "SHELX (hkl, ins)", "FOURIER (fou, inp)", "DENSMAP (fou,inp)"}},
        {1519,
         1552,
         3,
         {"Code, h,k,l,mult,d,2TH,FWHM, I_o, I_c, (I_o - I_c)",
          "h,k,l,mult,sin_TH/Lambda,2TH, FWHM,F**2,Sigm(F**2)",
          "h,k,l,mult,F_real,F_imag,2Theta,Intensity", "h,k,l,F**2,Sigma(F**2)",
          "h,k,l,mult,F_calc,T_hkl,d_hkl,Q_hkl"}},
        {1520,
         1552,
         4,
         {"TERVISK", "TERVISK+IGOR", "TERVISK+KALEINDAGRAPH", "PICSURE, XVGR", "XGRACE"}},
        {1521,
         1552,
         5,
         {"Calculate Profile for each Phase", "Calculate Profile + Background for each Phase"}},
        {1523, 1553, 1, {"SCHAKAL Format", "STRUPLO Format"}, true},
        {1513, 1553, 2, {"Overlapped peaks"}, true},
        {1522,
         1553,
         4,
         {"Atoms within a primitive cell for magnetic phase",
          "Magnetic phase information for QUISTEL program", "Atoms inside a conventional cell"},
         true},
    };
    return grids;
}

// Gives null for an id outside the table, such as 1524, 1525 or 1526, which have layouts of their
// own.
const Choice_Grid* find_choice_grid(int id) {
    for (const auto& g : choice_grids())
        if (g.id == id) return &g;
    return nullptr;
}

// Builds the layout only; the job's values are put in later by the opening handler. Tabs are
// nested: 1550 holds three pages, and each carries one of the inner tab controls 1551 to 1553, on
// whose pages the grids sit.
winkit::Dialog_Resource output_resource() {
    winkit::Dialog_Resource d{Output_Dialog, "Output Information", {}};
    auto& c = d.controls;
    c.push_back(winkit::Make_Control(1017, K::Label, "ZID Update:", 0, 0));
    auto update = winkit::Make_Control(1016, K::Combo, "", 0, 1);
    update.items = {"Overwrite ZID File", "Create CODFIL.NEW"};
    c.push_back(update);
    c.push_back(winkit::Make_Control(
        1299, K::Check, "Classical Output Format for a Single Pattern in ZID File", 1, 0, 1, 2));
    c.push_back(winkit::Make_Control(1019, K::Check, "Summary of refined parameters (RPA)", 2, 0));
    c.push_back(
        winkit::Make_Control(1020, K::Check, "Crystallographic Information File (CIF)", 2, 1));
    c.push_back(winkit::Make_Control(1018, K::Check, "List of Symmetry operators on file (SYM)", 3,
                                     0, 1, 2));
    auto main_tabs = winkit::Make_Control(1550, K::Tabs, "", 4, 0, 1, 2);
    main_tabs.items = {"General Output Information", "Patterns Output Information",
                       "Phases Output Information"};
    c.push_back(main_tabs);
    // Makes an inner tab control and hangs it on the given page of 1550.
    auto sub_tabs = [](int id, int page, std::vector<std::string> titles) {
        auto t = winkit::Make_Control(id, K::Tabs, "", 0, 0, 1, 2);
        t.tab = 1550;
        t.page = page;
        t.items = std::move(titles);
        return t;
    };
    c.push_back(sub_tabs(1551, 1,
                         {"Output Information File (OUT)", "Simulated Diffraction File (SIM)",
                          "Summary Parameters File (SUM)"}));
    c.push_back(
        sub_tabs(1552, 2,
                 {"Background File (BAC)", "Structure Factors File (FOU)", "Reflections File (HKL)",
                  "Refinement Profile File (PRF)", "Calculated Profile File (SUB)",
                  "List Reflections File (SAV)", "Refinement Plot on Screen"}));
    c.push_back(sub_tabs(1553, 3,
                         {"Graphical Format (SCH)", "Overlapped peaks List (INT)",
                          "Geometric Calculations (DIS)", "Atoms Information File (ATM)"}));
    // Takes the control by value and returns the changed copy, so a control can be made and placed
    // in one expression.
    auto on_page = [](winkit::Dialog_Control control, int tab, int page) {
        control.tab = tab;
        control.page = page;
        return control;
    };
    c.push_back(
        on_page(winkit::Make_Control(1031, K::Check,
                                     "Only Information from the last cycle is printed", 0, 0, 1, 2),
                1551, 1));
    c.push_back(
        on_page(winkit::Make_Control(1033, K::Label, "Correlation Matrix Output:", 1, 0), 1551, 1));
    auto matrix = on_page(winkit::Make_Control(1032, K::Combo, "", 1, 1), 1551, 1);
    matrix.items = {"None", "Correlation Matrix", "Diagonal L.S. Matrix (every cycle)"};
    c.push_back(matrix);
    for (const Choice_Grid& g : choice_grids()) {
        auto grid =
            on_page(winkit::Make_Control(g.id, K::Grid, "", 2, 0, 1, 2), g.page_tab, g.page);
        const int columns = g.per_phase ? Grid_Phases : Grid_Patterns;
        for (int j = 1; j <= columns; ++j)
            grid.columns.push_back({std::to_string(j), Cell_Kind::Check, {}});
        c.push_back(grid);
    }
    // Both grids share one layout, a check box and two limits, which is what lets limit_rows fill
    // either of them.
    for (auto [id, page] : {std::pair{1525, 6}, std::pair{1526, 7}}) {
        auto grid = on_page(winkit::Make_Control(id, K::Grid, "", 0, 0, 1, 2), 1552, page);
        grid.columns = {{"", Cell_Kind::Check, {}},
                        {"TH_min", Cell_Kind::Text, {}},
                        {"TH_max", Cell_Kind::Text, {}}};
        c.push_back(grid);
    }
    // Grid 1524 gets no columns here because their number depends on the ion counts of the job;
    // DIS_Grid_Columns sets them when the dialog is filled.
    c.push_back(on_page(winkit::Make_Control(1524, K::Grid, "", 0, 0, 1, 2), 1553, 3));
    c.push_back(
        on_page(winkit::Make_Control(1527, K::Label, "GC= Active the Geometric Calculations", 1, 0),
                1553, 3));
    c.push_back(on_page(
        winkit::Make_Control(1528, K::Label, "BVS= Active the Bond Valence Sum calculations", 1, 1),
        1553, 3));
    c.push_back(winkit::Make_Control(1, K::Button, "OK", 5, 0));
    c.push_back(winkit::Make_Control(2, K::Button, "Cancel", 5, 1));
    c.push_back(winkit::Make_Control(9, K::Button, "Help", 6, 1));
    return d;
}

// Rows titled with the choices, columns beyond the job's patterns or phases titled "-" and
// locked.
void prepare_choice_grid(const Choice_Grid& g) {
    const int columns = g.per_phase ? Grid_Phases : Grid_Patterns;
    // With 2 patterns, columns 1 and 2 keep their numbers and columns 3 to 7 become "-" with every
    // cell disabled.
    const int used = g.per_phase ? nph() : npatt();
    winkit::Dlg_Grid_Rows(g.id, static_cast<int>(g.rows.size()));
    for (int r = 1; r <= static_cast<int>(g.rows.size()); ++r)
        winkit::Dlg_Grid_Row_Title(g.id, r, g.rows[std::size_t(r - 1)]);
    for (int j = 1; j <= columns; ++j) {
        winkit::Dlg_Grid_Column_Title(g.id, j, j <= used ? std::to_string(j) : "-");
        if (j > used)
            for (int r = 1; r <= static_cast<int>(g.rows.size()); ++r)
                winkit::Dlg_Grid_State(g.id, r, j, winkit::Cell_Disabled);
    }
}

void check(int grid, int row, int column, bool on = true) {
    winkit::Dlg_Grid_Put_Check(grid, row, column, on);
}

bool checked(int grid, int row, int column) {
    return winkit::Dlg_Grid_Get_Check(grid, row, column);
}

// The row checked in a one-choice column, 0 when none or several are.
int single_choice(int grid, int column, int rows) {
    int found = 0;
    for (int r = 1; r <= rows; ++r) {
        if (!checked(grid, r, column)) continue;
        // A second tick makes the answer 0 at once, so rows 2 and 4 ticked together are stored
        // like no choice at all.
        if (found != 0) return 0;
        found = r;
    }
    return found;
}

// Fills grid 1525 or 1526 with one row per pattern. The callback tells whether the limits of
// pattern j are in use; it is a plain function pointer, so only lambdas without captures fit.
void limit_rows(int grid, bool (*on)(int)) {
    // At least four rows are shown. A job with 2 patterns gets rows 3 and 4 blank and locked.
    const int rows = std::max(npatt(), 4);
    winkit::Dlg_Grid_Rows(grid, rows);
    for (int j = 1; j <= rows; ++j) {
        if (j > npatt()) {
            winkit::Dlg_Grid_Row_Title(grid, j, "");
            for (int col = 1; col <= 3; ++col)
                winkit::Dlg_Grid_State(grid, j, col, winkit::Cell_Disabled);
            continue;
        }
        winkit::Dlg_Grid_Row_Title(grid, j, "Pattern " + std::to_string(j));
        if (on(j)) {
            check(grid, j, 1);
            winkit::Dlg_Grid_Put_Real(grid, j, 2, Pattern_Block.Plot_Start(j), "(f10.4)");
            winkit::Dlg_Grid_Put_Real(grid, j, 3, Pattern_Block.Plot_End(j), "(f10.4)");
        } else {
            // The limits stay locked until the row's box is ticked; Pattern_Output_Page then opens
            // them in its change branch.
            winkit::Dlg_Grid_State(grid, j, 2, winkit::Cell_Disabled);
            winkit::Dlg_Grid_State(grid, j, 3, winkit::Cell_Disabled);
        }
    }
}

// ----- the geometric-calculations grid

void DIS_Grid_Columns(int cations, int anions, bool modify) {
    struct Row {
        std::vector<std::string> texts;
        bool gc = false, bvs = false;
    };
    std::vector<Row> kept;
    // Must be read before Dlg_Grid_Columns replaces the layout, as the old positions are worked
    // out from it.
    const int old_columns = winkit::Dlg_Grid_Column_Count(1524);
    int old_cations = 0;
    if (modify) {
        // The old split between cations and anions is kept nowhere else, so it is recovered by
        // counting column titles. The title "Cation" is therefore part of the logic, here and in
        // two other places.
        for (int c = Fixed_DIS_Columns + 1; c <= old_columns; ++c)
            if (winkit::Dlg_Grid_Get_Column_Title(1524, c) == "Cation") ++old_cations;
        for (int r = 1; r <= winkit::Dlg_Grid_Row_Count(1524); ++r) {
            Row row;
            row.gc = checked(1524, r, 1);
            row.bvs = checked(1524, r, 4);
            // Column c lands at index c - 1 of texts. The check columns are included to keep that
            // offset simple; their state is taken from gc and bvs instead.
            for (int c = 1; c <= old_columns; ++c)
                row.texts.push_back(winkit::Dlg_Grid_Get_Text(1524, r, c));
            kept.push_back(row);
        }
    }
    std::vector<Grid_Column> columns = {{"GC", Cell_Kind::Check, {}},
                                        {"Max. Distance", Cell_Kind::Text, {}},
                                        {"Max. Distance (Angle)", Cell_Kind::Text, {}},
                                        {"BVS", Cell_Kind::Check, {}},
                                        {"N. Cations", Cell_Kind::Text, {}},
                                        {"N. Anions", Cell_Kind::Text, {}},
                                        {"(%) Tolerance", Cell_Kind::Text, {}}};
    for (int k = 0; k < cations; ++k) columns.push_back({"Cation", Cell_Kind::Text, {}});
    for (int k = 0; k < anions; ++k) columns.push_back({"Anion", Cell_Kind::Text, {}});
    winkit::Dlg_Grid_Columns(1524, columns);
    // Three rows at least; those past the last phase have a blank title and are locked by
    // DIS_Row_States.
    const int rows = std::max(nph(), 3);
    winkit::Dlg_Grid_Rows(1524, rows);
    for (int r = 1; r <= rows; ++r)
        winkit::Dlg_Grid_Row_Title(1524, r, r <= nph() ? "Phase " + std::to_string(r) : "");
    for (std::size_t r = 0; r < kept.size() && r < std::size_t(rows); ++r) {
        const int row = int(r) + 1;
        check(1524, row, 1, kept[r].gc);
        check(1524, row, 4, kept[r].bvs);
        for (int c : {2, 3, 5, 6, 7})
            winkit::Dlg_Grid_Put_Text(1524, row, c, kept[r].texts[std::size_t(c - 1)]);
        // Whatever is neither fixed nor a cation column was an anion column.
        const int old_anions = old_columns - Fixed_DIS_Columns - old_cations;
        // When the number of columns shrinks, only the first ones that still fit are written back
        // and the rest of the names are lost.
        for (int k = 1; k <= std::min(old_cations, cations); ++k)
            winkit::Dlg_Grid_Put_Text(1524, row, Fixed_DIS_Columns + k,
                                      kept[r].texts[std::size_t(Fixed_DIS_Columns + k - 1)]);
        // Anions move when the cation count changes. Going from 2 cations to 3, the first anion is
        // read from index 7 + 2 + 1 - 1 = 9 and written to column 7 + 3 + 1 = 11.
        for (int k = 1; k <= std::min(old_anions, anions); ++k)
            winkit::Dlg_Grid_Put_Text(
                1524, row, Fixed_DIS_Columns + cations + k,
                kept[r].texts[std::size_t(Fixed_DIS_Columns + old_cations + k - 1)]);
    }
}

// Reads a count, with 0 standing for a cell that the grid reports an error on, so callers can use
// the result as a number of ions without a test of their own.
int cell_integer(int grid, int row, int column) {
    int value = 0;
    winkit::Dlg_Grid_Get_Integer(grid, row, column, value);
    return winkit::Dlg_Last_Error() == 0 ? value : 0;
}

// The cells of a row of grid 1524 that its check boxes and counts open.
void DIS_Row_States(int row) {
    // Filler rows have no phase behind them, so all their cells are locked.
    if (row > nph()) {
        for (int c = 1; c <= winkit::Dlg_Grid_Column_Count(1524); ++c)
            winkit::Dlg_Grid_State(1524, row, c, winkit::Cell_Disabled);
        return;
    }
    const bool gc = checked(1524, row, 1), bvs = checked(1524, row, 4);
    // The two distances serve both calculations, so either tick opens them; everything from column
    // 5 on needs BVS.
    for (int c : {2, 3})
        winkit::Dlg_Grid_State(1524, row, c,
                               gc || bvs ? winkit::Cell_Enabled : winkit::Cell_Disabled);
    const int columns = winkit::Dlg_Grid_Column_Count(1524);
    int cations = 0;
    for (int c = Fixed_DIS_Columns + 1; c <= columns; ++c)
        if (winkit::Dlg_Grid_Get_Column_Title(1524, c) == "Cation") ++cations;
    const int n_cat = cell_integer(1524, row, 5), n_an = cell_integer(1524, row, 6);
    // The grid is as wide as the phase with the most ions, so each row opens only as many ion
    // columns as its own counts. With 3 cation columns, 2 cations and 1 anion in the row, columns
    // 8 and 9 are open, 10 is locked and 11 is open.
    for (int c = 5; c <= columns; ++c) {
        bool open = bvs;
        if (c > Fixed_DIS_Columns && c <= Fixed_DIS_Columns + cations)
            open = bvs && c - Fixed_DIS_Columns <= n_cat;
        else if (c > Fixed_DIS_Columns + cations)
            open = bvs && c - Fixed_DIS_Columns - cations <= n_an;
        winkit::Dlg_Grid_State(1524, row, c, open ? winkit::Cell_Enabled : winkit::Cell_Disabled);
    }
}

// Writes the job's values into grid 1524. The cell states come last, because DIS_Row_States reads
// the ticks and counts just put in.
void fill_dis_grid() {
    // The largest counts over all phases set the width, since the phases share one set of columns.
    int cations = 0, anions = 0;
    for (int p = 1; p <= nph(); ++p) {
        cations = std::max(cations, Phase_Flags.N_cations(p));
        anions = std::max(anions, Phase_Flags.N_anions(p));
    }
    DIS_Grid_Columns(cations, anions, false);
    for (int p = 1; p <= nph(); ++p) {
        const int jdi = Phase_Flags.Jdi(p);
        check(1524, p, 1, jdi == 3);
        check(1524, p, 4, jdi == 4);
        if (jdi == 3 || jdi == 4) {
            winkit::Dlg_Grid_Put_Real(1524, p, 2, Phase_Flags.Max_dst(p), "(f8.4)");
            winkit::Dlg_Grid_Put_Real(1524, p, 3, Phase_Flags.Max_Angle_Dist(p), "(f8.4)");
        }
        // The keyword ticks BVS even when Jdi is 3, which is how a phase with both calculations is
        // shown, as Jdi can hold only one of the codes.
        if (quarnel::Trimmed(Phase_Flags.Bvs_Keyword(p)) == "BVS") {
            check(1524, p, 4, true);
            winkit::Dlg_Grid_Put_Integer(1524, p, 5, Phase_Flags.N_cations(p));
            winkit::Dlg_Grid_Put_Integer(1524, p, 6, Phase_Flags.N_anions(p));
            winkit::Dlg_Grid_Put_Real(1524, p, 7, Phase_Flags.Bvs_Tolerance(p), "(f8.3)");
            for (int k = 1; k <= Phase_Flags.N_cations(p); ++k)
                winkit::Dlg_Grid_Put_Text(1524, p, Fixed_DIS_Columns + k,
                                          Phase_Flags.Cation_Names(p, k));
            // The offset is the widest cation count, not that of this phase; otherwise the anions
            // of a phase with fewer cations would land in cation columns.
            for (int k = 1; k <= Phase_Flags.N_anions(p); ++k)
                winkit::Dlg_Grid_Put_Text(1524, p, Fixed_DIS_Columns + cations + k,
                                          Phase_Flags.Anion_Names(p, k));
        }
    }
    for (int r = 1; r <= winkit::Dlg_Grid_Row_Count(1524); ++r) DIS_Row_States(r);
}

// ----- pages

void General_Output_Page(char mode, int grid = 0, int column = 0) {
    if (mode == 'F' || mode == 'f') {
        winkit::Dlg_Put_Check(1031, Run_Controls.Sho > 0);
        // Mat counts from 0 and the combo box from 1; storing takes the 1 off again and never goes
        // below 0.
        winkit::Dlg_Put_Combo(1032, Run_Controls.Mat + 1);
        for (int j = 1; j <= npatt(); ++j) {
            check(1514, 1, j, Pattern_Block.Ls1(j) == 1);
            check(1514, 2, j, Pattern_Block.Ls2(j) == 1);
            check(1514, 3, j, Pattern_Block.Ls3(j) == 1);
            check(1514, 4, j, Pattern_Block.Ipr(j) == 1);
            // Ioc 2 includes what Ioc 1 asks for, so it ticks both row 5 and row 6.
            check(1514, 5, j, Pattern_Block.Ioc(j) == 1 || Pattern_Block.Ioc(j) == 2);
            check(1514, 6, j, Pattern_Block.Ioc(j) == 2);
            // The simulation file is offered only to patterns whose Job is beyond 1 in size; Dum
            // is one value for the whole job, so all of those show the same tick.
            if (std::abs(Pattern_Block.Job(j)) <= 1)
                winkit::Dlg_Grid_State(1515, 1, j, winkit::Cell_Disabled);
            else
                check(1515, 1, j, Run_Controls.Dum == 1);
            check(1516, 1, j, Pattern_Block.Ana(j) != 0);
        }
    } else if (mode == 'S' || mode == 's') {
        Run_Controls.Sho = winkit::Dlg_Get_Check(1031) ? 1 : 0;
        Run_Controls.Mat = std::max(winkit::Dlg_Get_Combo(1032) - 1, 0);
        for (int j = 1; j <= npatt(); ++j) {
            // Ls2 and Ipr get only 0 or 1 here. Pattern_Output_Page may raise them to other codes
            // afterwards, so this page has to be stored first.
            Pattern_Block.Ls1(j) = checked(1514, 1, j);
            Pattern_Block.Ls2(j) = checked(1514, 2, j);
            Pattern_Block.Ls3(j) = checked(1514, 3, j);
            Pattern_Block.Ipr(j) = checked(1514, 4, j);
            // Row 6 is asked first because it is the stronger choice: both rows ticked give 2, row
            // 5 alone gives 1.
            Pattern_Block.Ioc(j) = checked(1514, 6, j) ? 2 : checked(1514, 5, j) ? 1 : 0;
            if (checked(1515, 1, j)) Run_Controls.Dum = 1;
            Pattern_Block.Ana(j) = checked(1516, 1, j);
        }
    } else if (grid == 1514) {
        // After these two tests row 6 is never left ticked without row 5, which matches the way
        // Ioc 2 is shown.
        if (!checked(1514, 5, column)) check(1514, 6, column, false);
        if (checked(1514, 6, column)) check(1514, 5, column, true);
    }
}

void Pattern_Output_Page(char mode, int grid = 0, int column = 0, int row = 0) {
    if (mode == 'F' || mode == 'f') {
        for (int j = 1; j <= npatt(); ++j) {
            // Ppl 2 and 3 stand for rows 1 and 2, hence the shift by one here and its reverse when
            // storing.
            if (Pattern_Block.Ppl(j) == 2 || Pattern_Block.Ppl(j) == 3)
                check(1517, Pattern_Block.Ppl(j) - 1, j);
            if (Pattern_Block.Fou(j) >= 1 && Pattern_Block.Fou(j) <= 4)
                check(1518, Pattern_Block.Fou(j), j);
            const int hkl = std::abs(Pattern_Block.Hkl(j));
            if (hkl >= 1 && hkl <= 5) check(1519, hkl, j);
            // A row title belongs to the whole grid, so a single pattern that meets this test
            // changes the wording for all columns.
            if (hkl == 1 && std::abs(Pattern_Block.Job(j)) > 1)
                winkit::Dlg_Grid_Row_Title(1519, 1, "h,k,l,mult,I_calc,2TH,d_hkl");
            // Codes 2 to 5 equal their row numbers; row 1 is shown for both 1 and -3.
            const int prf = Pattern_Block.Prf(j);
            if (prf == 1 || prf == -3) check(1520, 1, j);
            if (prf >= 2 && prf <= 5) check(1520, prf, j);
            // Ipr is shared with row 4 of grid 1514: 1 belongs there, 2 and 3 to rows 1 and 2 of
            // this grid.
            if (Pattern_Block.Ipr(j) == 2 || Pattern_Block.Ipr(j) == 3)
                check(1521, Pattern_Block.Ipr(j) - 1, j);
        }
        // Rpa is one value for the job, so grid 1525 has either all its patterns ticked or none,
        // while Ls2 lets grid 1526 differ from pattern to pattern.
        limit_rows(1525, [](int) { return Run_Controls.Rpa == 2; });
        limit_rows(1526, [](int j) { return Pattern_Block.Ls2(j) == 4; });
    } else if (mode == 'S' || mode == 's') {
        for (int j = 1; j <= npatt(); ++j) {
            const int ppl = single_choice(1517, j, 2);
            // Row 1 is stored as 2 and row 2 as 3; no single choice stores 0.
            Pattern_Block.Ppl(j) = ppl == 0 ? 0 : ppl + 1;
            Pattern_Block.Fou(j) = single_choice(1518, j, 4);
            Pattern_Block.Hkl(j) = single_choice(1519, j, 5);
            Pattern_Block.Prf(j) = single_choice(1520, j, 5);
            const int ipr = single_choice(1521, j, 2);
            // Written only when a row is chosen, as a 0 here would wipe the value
            // General_Output_Page has just stored from row 4 of grid 1514.
            if (ipr != 0) Pattern_Block.Ipr(j) = ipr + 1;
        }
        // Copies both limits of a row into the job, using the stored value as the starting point
        // of each read.
        auto limits = [](int grid, int j) {
            float v = Pattern_Block.Plot_Start(j);
            winkit::Dlg_Grid_Get_Real(grid, j, 2, v);
            Pattern_Block.Plot_Start(j) = v;
            v = Pattern_Block.Plot_End(j);
            winkit::Dlg_Grid_Get_Real(grid, j, 3, v);
            Pattern_Block.Plot_End(j) = v;
        };
        // One ticked row switches the option on for the whole job, and the limits of all patterns
        // are then taken.
        bool any = false;
        for (int j = 1; j <= npatt(); ++j) any = any || checked(1525, j, 1);
        if (any) {
            Run_Controls.Rpa = 2;
            for (int j = 1; j <= npatt(); ++j) limits(1525, j);
        }
        // Both grids write to the same Plot_Start and Plot_End. This loop runs second, so for a
        // pattern ticked in both grids the limits of 1526 are the ones kept.
        for (int j = 1; j <= npatt(); ++j)
            if (checked(1526, j, 1)) {
                Pattern_Block.Ls2(j) = 4;
                limits(1526, j);
            }
    } else if (grid >= 1517 && grid <= 1521) {
        const Choice_Grid* g = find_choice_grid(grid);
        // Makes the check boxes of a column act as a single choice: a new tick clears the other
        // rows, while removing a tick leaves the column empty.
        if (g && checked(grid, row, column))
            for (int r = 1; r <= static_cast<int>(g->rows.size()); ++r)
                if (r != row) check(grid, r, column, false);
    } else if (grid == 1525) {
        // The option is common to the job, so a tick in one row is copied to every pattern and
        // opens or locks all the limits together.
        const bool on = checked(1525, row, 1);
        for (int j = 1; j <= npatt(); ++j) {
            check(1525, j, 1, on);
            for (int c : {2, 3})
                winkit::Dlg_Grid_State(1525, j, c,
                                       on ? winkit::Cell_Enabled : winkit::Cell_Disabled);
        }
    } else if (grid == 1526 && row <= npatt()) {
        const bool on = checked(1526, row, 1);
        for (int c : {2, 3})
            winkit::Dlg_Grid_State(1526, row, c, on ? winkit::Cell_Enabled : winkit::Cell_Disabled);
    }
}

void Phase_Output_Page(char mode, int grid = 0, int column = 0, int row = 0) {
    const bool atoms = some_phase_has_atoms();
    if (mode == 'F' || mode == 'f') {
        for (int p = 1; p <= nph(); ++p) {
            // Jvi holds one code for two grids: 1 and 2 are rows of grid 1523, and 11 is the tick
            // in grid 1513.
            if (Phase_Flags.Jvi(p) == 1 || Phase_Flags.Jvi(p) == 2)
                check(1523, Phase_Flags.Jvi(p), p);
            check(1513, 1, p, Phase_Flags.Jvi(p) == 11);
        }
        // Without atoms grids 1522 and 1524 are disabled, and the storing branch skips them too,
        // so Jdi and the ion data keep their values.
        if (!atoms) return;
        fill_dis_grid();
        for (int p = 1; p <= nph(); ++p) {
            const int jdi = Phase_Flags.Jdi(p);
            // Codes 3 and 4 of Jdi belong to grid 1524. The phase's column in grid 1522 is closed
            // then, because both grids store into the same Jdi.
            if (jdi == 3 || jdi == 4) {
                winkit::Dlg_Grid_Column_Title(1522, p, "-");
                for (int r = 1; r <= 3; ++r)
                    winkit::Dlg_Grid_State(1522, r, p, winkit::Cell_Disabled);
                continue;
            }
            if (jdi == 1) check(1522, 1, p);
            if (jdi == -1) check(1522, 2, p);
            if (jdi == 2) check(1522, 3, p);
        }
    } else if (mode == 'S' || mode == 's') {
        for (int p = 1; p <= nph(); ++p) {
            Phase_Flags.Jvi(p) = single_choice(1523, p, 2);
            // Comes after the choice of grid 1523 and replaces it, but only for a phase with Jbt
            // 2.
            if (Phase_Flags.Jbt(p) == 2 && checked(1513, 1, p)) Phase_Flags.Jvi(p) = 11;
        }
        if (atoms) {
            // Counted from the grid as it stands, since the anion names start after all cation
            // columns and not after those this phase uses.
            int cations = 0;
            const int columns = winkit::Dlg_Grid_Column_Count(1524);
            for (int c = Fixed_DIS_Columns + 1; c <= columns; ++c)
                if (winkit::Dlg_Grid_Get_Column_Title(1524, c) == "Cation") ++cations;
            for (int p = 1; p <= nph(); ++p) {
                // Cleared first, so that a phase whose BVS tick was removed loses the keyword.
                Phase_Flags.Bvs_Keyword(p).clear();
                const bool gc = checked(1524, p, 1), bvs = checked(1524, p, 4);
                // GC wins when both boxes are ticked: Jdi becomes 3 and the keyword alone records
                // BVS. fill_dis_grid reads the pair back as two ticks.
                Phase_Flags.Jdi(p) = gc ? 3 : bvs ? 4 : 0;
                if (bvs) Phase_Flags.Bvs_Keyword(p) = "BVS";
                // Starts the read from the stored value and raises a negative result to 0.
                auto real = [p](int c, float v) {
                    winkit::Dlg_Grid_Get_Real(1524, p, c, v);
                    return std::max(v, 0.0f);
                };
                if (gc || bvs) {
                    Phase_Flags.Max_dst(p) = real(2, Phase_Flags.Max_dst(p));
                    Phase_Flags.Max_Angle_Dist(p) = real(3, Phase_Flags.Max_Angle_Dist(p));
                }
                // Without BVS the counts, the tolerance and the ion names stay in the job as they
                // were.
                if (!bvs) continue;
                // The clamp to N_SPE also bounds the two loops over the names below.
                Phase_Flags.N_cations(p) = std::clamp(cell_integer(1524, p, 5), 0, engine::N_SPE);
                Phase_Flags.N_anions(p) = std::clamp(cell_integer(1524, p, 6), 0, engine::N_SPE);
                Phase_Flags.Bvs_Tolerance(p) = real(7, Phase_Flags.Bvs_Tolerance(p));
                for (int k = 1; k <= Phase_Flags.N_cations(p); ++k)
                    Phase_Flags.Cation_Names(p, k) = quarnel::Fixed_Text(
                        winkit::Dlg_Grid_Get_Text(1524, p, Fixed_DIS_Columns + k), Ion_Name_Length);
                for (int k = 1; k <= Phase_Flags.N_anions(p); ++k)
                    Phase_Flags.Anion_Names(p, k) = quarnel::Fixed_Text(
                        winkit::Dlg_Grid_Get_Text(1524, p, Fixed_DIS_Columns + cations + k),
                        Ion_Name_Length);
            }
            // Runs after grid 1524 has been stored, so a choice here replaces its code. Rows 1, 2
            // and 3 are stored as 1, -1 and 2; no choice leaves Jdi alone.
            for (int p = 1; p <= nph(); ++p) {
                const int choice = single_choice(1522, p, 3);
                if (choice != 0) Phase_Flags.Jdi(p) = choice == 1 ? 1 : choice == 2 ? -1 : 2;
            }
        }
        // A phase with either kind of output has its More flag raised; this needs the final Jvi
        // and Jdi, so it follows all the grids.
        for (int p = 1; p <= nph(); ++p)
            if (Phase_Flags.Jvi(p) != 0 || Phase_Flags.Jdi(p) != 0) Phase_Flags.More(p) = 1;
    } else if (grid == 1522 || grid == 1523) {
        const Choice_Grid* g = find_choice_grid(grid);
        if (g && checked(grid, row, column))
            for (int r = 1; r <= static_cast<int>(g->rows.size()); ++r)
                if (r != row) check(grid, r, column, false);
    } else if (grid == 1524) {
        // A changed count may need more or fewer ion columns. The grid is rebuilt only when its
        // width no longer fits the largest counts, with the entries carried over.
        int cations = 0, anions = 0;
        for (int p = 1; p <= nph(); ++p) {
            cations = std::max(cations, cell_integer(1524, p, 5));
            anions = std::max(anions, cell_integer(1524, p, 6));
        }
        cations = std::clamp(cations, 0, engine::N_SPE);
        anions = std::clamp(anions, 0, engine::N_SPE);
        const int columns = winkit::Dlg_Grid_Column_Count(1524);
        if (columns != Fixed_DIS_Columns + cations + anions)
            DIS_Grid_Columns(cations, anions, true);
        // Done for every row and not just the edited one, because a rebuild affects the columns of
        // all phases.
        for (int r = 1; r <= winkit::Dlg_Grid_Row_Count(1524); ++r) DIS_Row_States(r);
    }
}

}  // namespace

void Edit_Output_Options() {
    // OK with nothing entered stores nothing, as Cancel: the job stays unmodified.
    std::vector<std::string> entered;
    // Fills the whole dialog. The grids get their titles and locked columns first, and the pages
    // then put in the ticks.
    auto opening = [&entered] {
        winkit::Dlg_Put_Combo(1016, Run_Controls.Zid == 1 ? 1 : 2);
        // The classical format is for a single pattern, so with more of them the box is disabled
        // and left unticked by this code.
        if (npatt() > 1)
            winkit::Dlg_Enable(1299, false);
        else
            winkit::Dlg_Put_Check(1299, Run_Controls.Single_Pattern_Form);
        // One number, Rpa, carries three options: below 0 the CIF file, 1 the summary, and 2 the
        // limits of grid 1525. That is why they exclude one another throughout the dialog.
        winkit::Dlg_Put_Check(1020, Run_Controls.Rpa < 0);
        winkit::Dlg_Put_Check(1019, Run_Controls.Rpa == 1);
        winkit::Dlg_Put_Check(1018, Run_Controls.Sym > 0);
        for (const Choice_Grid& g : choice_grids()) prepare_choice_grid(g);
        General_Output_Page('F');
        winkit::Dlg_Enable(1525, std::abs(Run_Controls.Rpa) != 1);
        Pattern_Output_Page('F');
        const bool atoms = some_phase_has_atoms();
        winkit::Dlg_Enable(1524, atoms);
        winkit::Dlg_Enable(1522, atoms);
        winkit::Dlg_Enable(1513, some_phase_has_jbt2());
        Phase_Output_Page('F');
        // Taken after all the filling, so that only what the user changes makes a difference when
        // OK compares the values.
        entered = winkit::Dlg_Entered_Values();
    };
    winkit::Dialog_Handlers handlers;
    handlers.changed = [](int id) {
        if (id == 1019 || id == 1020) {
            // Ticking one of the two files clears the other, and grid 1525 is open only while both
            // are clear.
            if (winkit::Dlg_Get_Check(id)) winkit::Dlg_Put_Check(id == 1019 ? 1020 : 1019, false);
            winkit::Dlg_Enable(1525, !(winkit::Dlg_Get_Check(1019) || winkit::Dlg_Get_Check(1020)));
            return;
        }
        // Past this point only a grid with a current cell is of interest; other controls need no
        // reaction.
        const auto cell = winkit::Dlg_Grid_Current_Cell(id);
        if (!cell) return;
        const int row = cell->first, column = cell->second;
        // The letter M is neither F nor S and so selects the change branch. The column is passed
        // before the row.
        if (id == 1514 || id == 1515) General_Output_Page('M', id, column);
        if ((id >= 1517 && id <= 1521) || id == 1525 || id == 1526)
            Pattern_Output_Page('M', id, column, row);
        if (id == 1513 || id == 1522 || id == 1523 || id == 1524)
            Phase_Output_Page('M', id, column, row);
    };
    handlers.button = [&entered](int button) {
        if (button == 9) {
            static const char* const pages[] = {
                "dialog_outputgeneral.htm", "dialog_outputpattern.htm", "dialog_outputphase.htm"};
            // The general page is shown first, then the one for the open main tab; tabs count from
            // 1 and the array from 0.
            Show_Help_Page("dialog_output.htm");
            const int page = winkit::Dlg_Get_Tab(1550);
            if (page >= 1 && page <= 3) Show_Help_Page(pages[page - 1]);
            return false;
        }
        if (button == 2) return true;
        if (button != 1) return false;
        if (winkit::Dlg_Entered_Values() == entered) return true;
        // Reset before the pages are stored, because they only ever set Rpa to 2. Without this an
        // option that was unticked would survive.
        Run_Controls.Rpa = 0;
        // The order matters: the pattern page overwrites Ls2 and Ipr values that the general page
        // has just set.
        General_Output_Page('S');
        Pattern_Output_Page('S');
        Phase_Output_Page('S');
        // Any answer other than the second entry counts as overwriting.
        Run_Controls.Zid = winkit::Dlg_Get_Combo(1016) == 2 ? 2 : 1;
        std::string& title = Run_Controls.Job_Title;
        if (winkit::Dlg_Get_Check(1299)) {
            Run_Controls.Single_Pattern_Form = true;
            // The word is put in front only once, so repeated use of the dialog does not stack it.
            // The longer title is brought to Title_Length and then trimmed.
            if (title.find("COMM") == std::string::npos)
                title = std::string(
                    quarnel::Trimmed(quarnel::Fixed_Text("COMM " + title, Title_Length)));
        } else {
            Run_Controls.Single_Pattern_Form = false;
            const auto at = title.find("COMM");
            // Skips the four letters and the blank after them: "COMM Test" becomes "Test". The min
            // keeps a title that ends right after the word from starting the cut beyond its end,
            // where substr would throw.
            if (at != std::string::npos) title = title.substr(std::min(title.size(), at + 5));
        }
        // These come after the pages, so either file replaces a 2 left by grid 1525.
        if (winkit::Dlg_Get_Check(1019)) Run_Controls.Rpa = 1;
        if (winkit::Dlg_Get_Check(1020)) Run_Controls.Rpa = -1;
        Run_Controls.Sym = winkit::Dlg_Get_Check(1018) ? 1 : 0;
        // Reached only when something was entered and has been stored.
        Job_Modified = true;
        return true;
    };
    Run_Opened_Dialog(output_resource(), handlers, opening);
}

}  // namespace ondrel
