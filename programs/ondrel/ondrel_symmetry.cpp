// The Phase symmetry dialog (148): the space-group symbol, the source of the operators, and the
// operators, magnetic and displacement matrices and basis functions of the phase's symmetry
// lines, shown in grids and written back as those lines (the writer writes the lines of a
// phase with its own operators; the reader makes its matrices again when the file is read).

#include "engine/storage/data_model.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "ondrel.h"
#include "ondrel_dialogs.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_pointgroup.h"
#include "symmetry/symmetry_record.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

namespace {

using K = winkit::Dialog_Control_Kind;
using engine::Pattern_Block;
using engine::Phase_Flags;
using winkit::Cell_Kind;

constexpr int Symmetry_Dialog = 148;
// A row holds two operators side by side, so the grid and the operator count go up to 48.
constexpr int Operator_Rows = 24;
constexpr std::size_t Symbol_Length = 20;
// The position in this list, counted from 1, is used as the Laue index that Find_Laue_Index
// returns and Phase_Flags.Laue stores, so the order must not change.
const std::vector<std::string> Laue_Classes = {"-1",   "2/m",   "mmm", "4/m",  "4/mmm",
                                               "-3 R", "-3m R", "-3",  "-3m1", "-31m",
                                               "6/m",  "6/mmm", "m3",  "m3m"};

// The dialog's copy of the phase's values. The phase itself is written at OK, which leaves Cancel
// nothing to undo.
struct Working {
    std::string symbol, symbol_at_opening;
    // isy is 0 for operators made from the symbol, 1 or -1 for the user's own and 2 or -2 for
    // basis functions. magmat counts magnetic matrices per operator or, for basis functions of
    // kind 1 or -1, irreducible representations, negative when the functions are complex.
    int isy = 0, nsym = 0, magmat = 0, depmat = 0;
};

// The numbers tie the controls to the code below, which reads and writes them by number alone, so
// a number changed here must change there too.
winkit::Dialog_Resource symmetry_resource() {
    winkit::Dialog_Resource d{Symmetry_Dialog, "Symmetry Information", {}};
    auto& v = d.controls;
    v.push_back(winkit::Make_Control(1260, K::Label, "Space group symbol:", 0, 0));
    v.push_back(winkit::Make_Control(1233, K::Edit, "", 0, 1));
    auto source = winkit::Make_Control(1236, K::Combo, "", 1, 0, 1, 2);
    // The order matters: positions 1, 2 and 3 are turned into isy 0, -1 and -2.
    source.items = {"Generated automatically from the symbol", "User defined",
                    "Basis functions of the irreducible representations of the propagation "
                    "vector group"};
    v.push_back(source);
    v.push_back(winkit::Make_Control(1246, K::Button, "Symm.Op. Automatic", 1, 2));
    auto tabs = winkit::Make_Control(1216, K::Tabs, "", 2, 0, 1, 3);
    tabs.items = {"Symmetry operators", "Magnetic/Displacement Operators",
                  "Irreducible representations"};
    v.push_back(tabs);
    auto on = [](winkit::Dialog_Control c, int page) {
        c.tab = 1216;
        c.page = page;
        return c;
    };
    v.push_back(on(winkit::Make_Control(1261, K::Label, "Laue Class:", 0, 0), 1));
    auto laue = on(winkit::Make_Control(1235, K::Combo, "", 0, 1), 1);
    laue.items = Laue_Classes;
    v.push_back(laue);
    v.push_back(on(winkit::Make_Control(1262, K::Label, "Number of Symmetry Operators:", 1, 0), 1));
    auto count = on(winkit::Make_Control(1234, K::Integer, "", 1, 1), 1);
    count.minimum = 0;
    count.maximum = 2 * Operator_Rows;
    v.push_back(count);
    v.push_back(on(winkit::Make_Control(1238, K::Check, "Centrosymmetric Case", 2, 0, 1, 2), 1));
    auto grid = on(winkit::Make_Control(1237, K::Grid, "", 3, 0, 1, 3), 1);
    // Columns 1 to 3 hold the odd operators and 4 to 6 the even ones, in the layout put_operator
    // fills and the OK button reads.
    grid.columns = {{"Num", Cell_Kind::Text, {}},      {"Symmetry", Cell_Kind::Text, {}},
                    {"TR", Cell_Kind::Check, {}},      {"Num", Cell_Kind::Text, {}},
                    {"Symmetry", Cell_Kind::Text, {}}, {"TR", Cell_Kind::Check, {}}};
    v.push_back(grid);
    v.push_back(
        on(winkit::Make_Control(1248, K::Check, "Time Reversal for Inversion operator", 4, 0, 1, 3),
           1));
    auto counter = [&](int id, int row, int lo, int hi, int page) {
        auto c = on(winkit::Make_Control(id, K::Integer, "", row, 1), page);
        c.minimum = lo;
        c.maximum = hi;
        return c;
    };
    v.push_back(
        on(winkit::Make_Control(1263, K::Label, "Magnetic matrices per operator:", 0, 0), 2));
    v.push_back(counter(1240, 0, 0, engine::NMAGM, 2));
    auto g1241 = on(winkit::Make_Control(1241, K::Grid, "", 1, 0, 1, 3), 2);
    g1241.columns = {{"Num", Cell_Kind::Text, {}},
                     {"Rotation", Cell_Kind::Text, {}},
                     {"Phase", Cell_Kind::Text, {}}};
    v.push_back(g1241);
    v.push_back(
        on(winkit::Make_Control(1264, K::Label, "Displacement matrices per operator:", 2, 0), 2));
    v.push_back(counter(1249, 2, 0, engine::NMAGM, 2));
    auto g1242 = on(winkit::Make_Control(1242, K::Grid, "", 3, 0, 1, 3), 2);
    g1242.columns = {{"Num", Cell_Kind::Text, {}},
                     {"Displacement", Cell_Kind::Text, {}},
                     {"Phase", Cell_Kind::Text, {}}};
    v.push_back(g1242);
    v.push_back(on(winkit::Make_Control(1265, K::Label, "Irreducible representations:", 0, 0), 3));
    v.push_back(counter(1250, 0, 0, engine::NIREPS, 3));
    v.push_back(on(winkit::Make_Control(1252, K::Check, "Complex basis functions", 1, 0, 1, 2), 3));
    v.push_back(on(winkit::Make_Control(1266, K::Label, "Atomic basis functions:", 2, 0), 3));
    v.push_back(counter(1251, 2, 0, 9, 3));
    auto g1243 = on(winkit::Make_Control(1243, K::Grid, "", 3, 0, 1, 3), 3);
    g1243.columns = {{"Num", Cell_Kind::Text, {}}, {"Basis functions", Cell_Kind::Text, {}}};
    v.push_back(g1243);
    auto g1244 = on(winkit::Make_Control(1244, K::Grid, "", 4, 0, 1, 3), 3);
    // Real is position 1 and Imaginary 2; the phase stores them as 0 and 1.
    g1244.columns = {{"Num", Cell_Kind::Text, {}},
                     {"Kind", Cell_Kind::Combo, {"Real", "Imaginary"}}};
    v.push_back(g1244);
    v.push_back(winkit::Make_Control(1, K::Button, "OK", 3, 0));
    v.push_back(winkit::Make_Control(2, K::Button, "Cancel", 3, 1));
    v.push_back(winkit::Make_Control(9, K::Button, "Help", 3, 2));
    return d;
}

// Operators count from 1 and fill the rows from left to right: 5 goes to row 3, column 1, with its
// text in column 2, and 6 to row 3, column 4, with its text in column 5.
void put_operator(int k, const std::string& text) {
    const int row = (k + 1) / 2, column = k % 2 == 1 ? 1 : 4;
    winkit::Dlg_Grid_Put_Integer(1237, row, column, k);
    winkit::Dlg_Grid_Put_Text(1237, row, column + 1, text);
}

bool magnetic_kind(int kind) {
    return std::abs(kind) == 10 || std::abs(kind) == 15;
}

// Fills the first page from scratch. What an earlier choice of source left there is cleared and
// disabled first, and afterwards what the user may change is enabled. For the user's own operators
// it prepares the rows; Show_Phase_Symmetry puts the texts in.
void Show_Symmetry_Operators(int p, int kind, const Working& w) {
    winkit::Dlg_Put_Check(1238, false);
    winkit::Dlg_Put_Integer(1234, 0);
    winkit::Dlg_Grid_Rows(1237, 0);
    winkit::Dlg_Put_Check(1248, false);
    for (int id : {1235, 1238, 1234, 1237, 1248}) winkit::Dlg_Enable(id, false);
    if (std::abs(w.isy) == 0) {
        // The group is made in a local record, so showing a symbol stores nothing in the phase.
        quarnel::SpaceGroup_Record group;
        quarnel::Set_SpaceGroup(quarnel::Trimmed(w.symbol), group);
        const int laue = quarnel::Find_Laue_Index(quarnel::Trimmed(group.Laue_Class));
        if (laue >= 1) winkit::Dlg_Put_Combo(1235, laue);
        winkit::Dlg_Put_Check(1238, group.Centring == 2);
        // The count shown is the full multiplicity, while the grid lists the reduced operators, so
        // it can be larger than the number of texts below.
        winkit::Dlg_Put_Integer(1234, group.Multiplicity);
        const int n = group.Num_Reduced_Ops;
        winkit::Dlg_Grid_Rows(1237, std::min((n + 1) / 2, Operator_Rows));
        for (int k = 1; k <= std::min(n, 2 * Operator_Rows); ++k)
            put_operator(k, std::string(quarnel::Trimmed(group.Operator_Texts(k))));
        for (int r = 1; r <= winkit::Dlg_Grid_Row_Count(1237); ++r)
            for (int c : {2, 3, 5, 6}) winkit::Dlg_Grid_State(1237, r, c, winkit::Cell_Read_Only);
    } else {
        for (int id : {1235, 1238, 1234}) winkit::Dlg_Enable(id, true);
        winkit::Dlg_Put_Integer(1234, w.nsym);
        if (w.nsym > 0) {
            winkit::Dlg_Enable(1237, true);
            winkit::Dlg_Grid_Rows(1237, std::min((w.nsym + 1) / 2, Operator_Rows));
        }
        winkit::Dlg_Put_Check(1238, Phase_Flags.Cen(p) == 2);
        if (Phase_Flags.Laue(p) >= 1) winkit::Dlg_Put_Combo(1235, Phase_Flags.Laue(p));
    }
    if (magnetic_kind(kind) && Phase_Flags.Mag_Symbol_Flag(p) == 1) {
        winkit::Dlg_Enable(1248, true);
        // Needed for a symbol too, since the grid was disabled above and the symbol branch does
        // not enable it.
        winkit::Dlg_Enable(1237, true);
        // The time reversals are the user's to set, also beside operators the symbol made.
        for (int r = 1; r <= winkit::Dlg_Grid_Row_Count(1237); ++r)
            for (int c : {3, 6}) winkit::Dlg_Grid_State(1237, r, c, winkit::Cell_Enabled);
        // Limited by the phase's stored operators and by the cells the grid has. -1 marks an
        // operator combined with time reversal.
        for (int k = 1; k <= std::min(Phase_Flags.Nsym(p), 2 * winkit::Dlg_Grid_Row_Count(1237));
             ++k)
            winkit::Dlg_Grid_Put_Check(1237, (k + 1) / 2, k % 2 == 1 ? 3 : 6,
                                       Phase_Flags.Phase_Op_Time_Reversal(p, k) == -1);
        // The inversion has no row of its own; its time reversal is kept in the place after the
        // last operator, and a phase with Cen 1 has none.
        if (Phase_Flags.Cen(p) != 1)
            winkit::Dlg_Put_Check(
                1248, Phase_Flags.Phase_Op_Time_Reversal(p, Phase_Flags.Nsym(p) + 1) == -1);
    }
}

// Draws the whole dialog from w and, for the user's own lines, from those stored in the phase.
// Pages 2 and 3 start out disabled and are opened by isy and kind, so it can be called again
// whenever the source changes.
void Show_Phase_Symmetry(int p, int kind, const Working& w) {
    // The sign is dropped here, so 1 and -1 both show "User defined"; values beyond 2 are held to
    // the third entry.
    const int position = std::clamp(std::abs(w.isy), 0, 2) + 1;
    winkit::Dlg_Put_Combo(1236, position);
    winkit::Dlg_Enable(1246, position == 1);
    if (!quarnel::Trimmed(w.symbol).empty()) winkit::Dlg_Put_Text(1233, w.symbol);
    // A page and its counts are enabled together; the grids only when they have rows.
    const auto page = [](int number, bool enabled, std::initializer_list<int> counts) {
        winkit::Dlg_Enable_Tab(1216, number, enabled);
        for (int id : counts) winkit::Dlg_Enable(id, enabled);
    };
    page(1, true, {});
    Show_Symmetry_Operators(p, kind, w);
    page(2, false, {1240, 1249});
    page(3, false, {1250, 1251, 1252});
    for (int id : {1241, 1242, 1243, 1244}) winkit::Dlg_Enable(id, false);
    const int a = std::abs(w.isy);
    // The magnetic matrices belong to the user's own operators, and to isy 2 or -2 for kinds other
    // than 1 and -1.
    if (a == 1 || (a == 2 && std::abs(kind) != 1)) {
        page(2, true, {1240});
        winkit::Dlg_Put_Integer(1240, w.magmat);
        if (w.magmat > 0) {
            winkit::Dlg_Enable(1241, true);
            // A row for each matrix of each operator: 2 matrices and 4 operators make 8 rows.
            winkit::Dlg_Grid_Rows(1241, w.magmat * w.nsym);
        }
        if (a == 1 && std::abs(kind) == 15) {
            winkit::Dlg_Enable(1249, true);
            winkit::Dlg_Put_Integer(1249, w.depmat);
            if (w.depmat > 0) {
                winkit::Dlg_Enable(1242, true);
                winkit::Dlg_Grid_Rows(1242, w.depmat * w.nsym);
            }
        }
    }
    if (w.isy == -2 || (a == 2 && std::abs(kind) == 1)) page(3, true, {1250, 1251, 1252});
    if (w.isy == -2) {
        winkit::Dlg_Put_Integer(1251, Phase_Flags.N_Bas(p));
        winkit::Dlg_Grid_Rows(1244, std::max(Phase_Flags.N_Bas(p), 0));
        winkit::Dlg_Enable(1244, Phase_Flags.N_Bas(p) > 0);
        for (int b = 1; b <= Phase_Flags.N_Bas(p); ++b) {
            winkit::Dlg_Grid_Put_Integer(1244, b, 1, b);
            winkit::Dlg_Grid_Put_Combo(1244, b, 2, Phase_Flags.Basis_Coeff_Kind(p, b) + 1);
        }
    }
    if (a == 2 && std::abs(kind) == 1) {
        winkit::Dlg_Put_Integer(1250, std::abs(w.magmat));
        winkit::Dlg_Put_Check(1252, w.magmat < 0);
        if (w.magmat != 0) {
            winkit::Dlg_Enable(1243, true);
            // Two rows per function, real above imaginary, even when the functions are real: 4
            // operators and 3 representations take 24 rows.
            winkit::Dlg_Grid_Rows(1243, 2 * w.nsym * std::abs(w.magmat));
        }
    }
    // The phase's own lines, shown in order: each operator with its matrices or functions.
    if (w.isy != -1 && w.isy != -2) return;
    // k is the operator last met and goes into the number column of the lines that follow it; the
    // other counters run on over all operators and give the grid rows.
    int k = 0, mag = 0, disp = 0, basr = 0, basi = 0;
    for (int i = 1; i <= Phase_Flags.Symmetry_Line_Count(p); ++i) {
        const std::string& line = Phase_Flags.Phase_Symmetry_Lines(p, i);
        // The key takes in the blank after the four letters, so the text starts at the sixth
        // character.
        const std::string key = line.substr(0, std::min<std::size_t>(5, line.size()));
        const std::string text(quarnel::Trimmed(line.size() > 5 ? line.substr(5) : std::string()));
        if (key == "SYMM ") {
            ++k;
            // Operators past 48 have no cell, yet they are counted so that the lines after them
            // keep their number.
            if (k <= 2 * Operator_Rows)
                put_operator(
                    k, text.substr(0, std::min<std::size_t>(text.size(), w.isy == -1 ? 80 : 120)));
        } else if (key == "MSYM " || key == "DSYM ") {
            const int grid = key == "MSYM " ? 1241 : 1242;
            const int row = key == "MSYM " ? ++mag : ++disp;
            if (row > winkit::Dlg_Grid_Row_Count(grid)) continue;
            // The matrix can have commas of its own, so the phase is split off at the last one:
            // "u,v,w,0.250" gives "u,v,w" and "0.250". Without a comma the whole text goes to
            // column 2.
            const auto comma = text.rfind(',');
            winkit::Dlg_Grid_Put_Integer(grid, row, 1, k);
            winkit::Dlg_Grid_Put_Text(grid, row, 2, text.substr(0, comma));
            if (comma != std::string::npos)
                winkit::Dlg_Grid_Put_Text(grid, row, 3, text.substr(comma + 1));
        } else if (key == "BASR " || key == "BASI ") {
            // Real parts go to the odd rows and imaginary ones to the even: the third BASR takes
            // row 5 and the third BASI row 6.
            const int row = key == "BASR " ? 2 * (++basr) - 1 : 2 * (++basi);
            if (row > winkit::Dlg_Grid_Row_Count(1243)) continue;
            winkit::Dlg_Grid_Put_Integer(1243, row, 1, k);
            winkit::Dlg_Grid_Put_Text(1243, row, 2, text);
        }
    }
}

}  // namespace

// Loads the phase into w and runs the dialog on it; a phase number below 1 does nothing. The
// handlers hold w, p and kind by reference and so are valid only while this call lasts.
void Edit_Phase_Symmetry(int p, int kind) {
    if (p < 1) return;
    Working w;
    w.symbol = std::string(quarnel::Trimmed(Phase_Flags.Space_Group_Symbol(p)));
    // For a blank symbol the search finds nothing and returns npos, which the minimum turns into
    // the length so that substr gives an empty text.
    w.symbol = w.symbol.substr(std::min(w.symbol.find_first_not_of(' '), w.symbol.size()));
    w.symbol_at_opening = w.symbol;
    w.isy = Phase_Flags.Isy(p);
    w.nsym = Phase_Flags.Nsym(p);
    w.magmat = Phase_Flags.MagMat(p);
    w.depmat = Phase_Flags.DepMat(p);
    auto opening = [&] {
        for (int id : {1233, 1234, 1240, 1249, 1250, 1251}) winkit::Dlg_Set_Colour(id, 65535);
        Show_Phase_Symmetry(p, kind, w);
    };
    // Takes symbol and source from the controls and draws everything again. The counts in w stay
    // as last entered, and the grids are sized from them.
    auto refill = [&] {
        w.symbol = std::string(quarnel::Trimmed(winkit::Dlg_Get_Text(1233)));
        const int position = winkit::Dlg_Get_Combo(1236);
        w.isy = position == 2 ? -1 : position == 3 ? -2 : 0;
        Show_Phase_Symmetry(p, kind, w);
    };
    winkit::Dialog_Handlers handlers;
    handlers.changed = [&](int id) {
        if (id == 1236) {
            refill();
            // Must follow refill, which sets this button by the source alone.
            if (w.symbol != w.symbol_at_opening) winkit::Dlg_Enable(1246, true);
        } else if (id == 1234) {
            winkit::Dlg_Get_Integer(1234, w.nsym);
            winkit::Dlg_Enable(1237, w.nsym > 0);
            if (w.nsym > 0) winkit::Dlg_Grid_Rows(1237, std::min((w.nsym + 1) / 2, Operator_Rows));
        } else if (id == 1240 || id == 1249) {
            int& count = id == 1240 ? w.magmat : w.depmat;
            winkit::Dlg_Get_Integer(id, count);
            const int grid = id == 1240 ? 1241 : 1242;
            winkit::Dlg_Enable(grid, count > 0);
            if (count > 0) winkit::Dlg_Grid_Rows(grid, count * w.nsym);
        } else if (id == 1250 || id == 1252) {
            int r = 0;
            winkit::Dlg_Get_Integer(1250, r);
            w.magmat = winkit::Dlg_Get_Check(1252) ? -r : r;
            winkit::Dlg_Enable(1243, r > 0 || id == 1252);
            if (r > 0) winkit::Dlg_Grid_Rows(1243, 2 * r * w.nsym);
        } else if (id == 1251) {
            int n = 0;
            winkit::Dlg_Get_Integer(1251, n);
            winkit::Dlg_Enable(1244, n > 0);
            if (n > 0) {
                winkit::Dlg_Grid_Rows(1244, n);
                for (int b = 1; b <= n; ++b) winkit::Dlg_Grid_Put_Integer(1244, b, 1, b);
            }
        }
    };
    // Returning true ends the dialog and false keeps it open, so a failed check at OK leaves the
    // entries for the user to mend.
    handlers.button = [&](int button) {
        switch (button) {
            case 1246:
                refill();
                // Must come after refill, which switches the button on again for the symbol
                // source.
                winkit::Dlg_Enable(1246, false);
                return false;
            case 9:
                Show_Help_Page("dialog_phasymmetry.htm");
                return false;
            case 2:
                return true;
            case 1:
                break;
            default:
                return false;
        }
        // Read afresh from the controls, since typing in the symbol field does not update w.
        const std::string symbol(quarnel::Trimmed(winkit::Dlg_Get_Text(1233)));
        const int position = winkit::Dlg_Get_Combo(1236);
        const int isy = position == 2 ? -1 : position == 3 ? -2 : 0;
        quarnel::SpaceGroup_Record group;
        if (isy == 0) {
            // An error left from an earlier symbol, such as one tried during a redraw, could
            // otherwise reject this one.
            quarnel::Clear_Symmetry_Error();
            quarnel::Set_SpaceGroup(symbol, group);
            if (quarnel::Symmetry_Error || group.Multiplicity <= 0) {
                quarnel::Report_Error("The space-group symbol cannot be read: " + symbol);
                return false;
            }
        }
        // The lines of a phase with its own operators are built before anything is stored: a
        // grid with an empty cell keeps the dialog open and the phase as it was.
        std::vector<std::string> lines;
        int nsym = 0, magmat = 0, depmat = 0, ireps = 0;
        if (isy != 0) {
            winkit::Dlg_Get_Integer(1234, nsym);
            nsym = std::clamp(nsym, 0, 2 * Operator_Rows);
            bool undefined = false;
            // An empty cell or a row the grid lacks sets a flag instead of returning at once, and
            // the one test after the loop judges them together.
            auto text = [&](int grid, int row, int column) {
                const std::string t(quarnel::Trimmed(winkit::Dlg_Grid_Get_Text(grid, row, column)));
                if (t.empty() || row > winkit::Dlg_Grid_Row_Count(grid)) undefined = true;
                return t;
            };
            auto phase_text = [&](int grid, int row) {
                float v = 0.0f;
                winkit::Dlg_Grid_Get_Real(grid, row, 3, v);
                if (winkit::Dlg_Last_Error() != 0) undefined = true;
                return quarnel::runtime::Format_Text("(f6.3)", v);
            };
            // With isy -2, magmat and depmat stay 0, so the matrix loops below do not run.
            if (isy == -1) {
                winkit::Dlg_Get_Integer(1240, magmat);
                if (std::abs(kind) == 15) winkit::Dlg_Get_Integer(1249, depmat);
            } else {
                winkit::Dlg_Get_Integer(1250, ireps);
                if (winkit::Dlg_Get_Check(1252)) ireps = -ireps;
            }
            // These rows run on from operator to operator: with 2 matrices each, operator 3 reads
            // rows 5 and 6. Show_Phase_Symmetry counts the same way when it puts the lines back.
            int mag_row = 0, disp_row = 0, bas_row = 0;
            for (int k = 1; k <= nsym; ++k) {
                const std::string op = text(1237, (k + 1) / 2, k % 2 == 1 ? 2 : 5);
                lines.push_back("SYMM " + op.substr(0, std::min<std::size_t>(op.size(), 80)));
                for (int m = 1; m <= magmat; ++m) {
                    ++mag_row;
                    lines.push_back("MSYM " + text(1241, mag_row, 2) + "," +
                                    phase_text(1241, mag_row));
                }
                for (int m = 1; m <= depmat; ++m) {
                    ++disp_row;
                    lines.push_back("DSYM " + text(1242, disp_row, 2) + "," +
                                    phase_text(1242, disp_row));
                }
                if (isy == -2 && std::abs(kind) == 1)
                    for (int r = 1; r <= std::abs(ireps); ++r) {
                        // Steps over both rows of a function; the imaginary one is read only when
                        // ireps is negative, so it may stay empty for real functions.
                        bas_row += 2;
                        lines.push_back("BASR " + text(1243, bas_row - 1, 2));
                        if (ireps < 0) lines.push_back("BASI " + text(1243, bas_row, 2));
                    }
            }
            // The limit is on lines, not operators: 48 operators with 2 magnetic matrices each
            // make 144.
            if (undefined || static_cast<int>(lines.size()) > engine::Max_Symmetry_Lines) {
                quarnel::Report_Info("Symmetry Operators undefined");
                return false;
            }
        }
        // From here on the phase is written and nothing returns false any more. For kinds 2 and
        // -2, a symbol that differs by more than letter case sets Irf to 0 for all patterns.
        if (quarnel::Upper_Case(symbol) != quarnel::Upper_Case(w.symbol_at_opening) &&
            std::abs(kind) == 2)
            for (int j = 1; j <= ENGINE_MAX_PATTERNS; ++j) Pattern_Block.Irf(p, j) = 0;
        Phase_Flags.Space_Group_Symbol(p) = quarnel::Fixed_Text(symbol, Symbol_Length);
        Phase_Flags.Isy(p) = isy;
        // Cleared whatever the source, so that a phase going back to its symbol keeps no matrix
        // counts.
        Phase_Flags.MagMat(p) = 0;
        Phase_Flags.DepMat(p) = 0;
        if (isy == 0) {
            Phase_Flags.Nsym(p) = group.Num_Reduced_Ops;
            Phase_Flags.Cen(p) = group.Centring == 2 ? 2 : 1;
        } else {
            const int laue = winkit::Dlg_Get_Combo(1235);
            // Without a choice in the list the phase keeps its former class.
            if (laue >= 1) Phase_Flags.Laue(p) = laue;
            Phase_Flags.Cen(p) = winkit::Dlg_Get_Check(1238) ? 2 : 1;
            Phase_Flags.Nsym(p) = nsym;
            // One field serves both: 2 means two matrices per operator with isy -1, and -3 means
            // three complex representations with isy -2.
            Phase_Flags.MagMat(p) = isy == -1 ? magmat : ireps;
            Phase_Flags.DepMat(p) = depmat;
            Phase_Flags.Symmetry_Line_Count(p) = static_cast<int>(lines.size());
            for (std::size_t i = 0; i < lines.size(); ++i)
                Phase_Flags.Phase_Symmetry_Lines(p, int(i) + 1) = lines[i];
            int n_bas = 0;
            winkit::Dlg_Get_Integer(1251, n_bas);
            Phase_Flags.N_Bas(p) = std::clamp(n_bas, 0, engine::NBASIS);
            for (int b = 1; b <= Phase_Flags.N_Bas(p); ++b)
                Phase_Flags.Basis_Coeff_Kind(p, b) =
                    std::max(winkit::Dlg_Grid_Get_Combo(1244, b, 2) - 1, 0);
        }
        // Comes after Nsym and Cen are stored, because the inversion's flag goes to the place
        // after the new last operator.
        if (magnetic_kind(kind) && Phase_Flags.Mag_Symbol_Flag(p) == 1) {
            const int n = Phase_Flags.Nsym(p);
            for (int k = 1; k <= std::min(n, 2 * winkit::Dlg_Grid_Row_Count(1237)); ++k)
                Phase_Flags.Phase_Op_Time_Reversal(p, k) =
                    winkit::Dlg_Grid_Get_Check(1237, (k + 1) / 2, k % 2 == 1 ? 3 : 6) ? -1 : 1;
            if (Phase_Flags.Cen(p) != 1)
                Phase_Flags.Phase_Op_Time_Reversal(p, n + 1) = winkit::Dlg_Get_Check(1248) ? -1 : 1;
        }
        Job_Modified = true;
        return true;
    };
    // Shown for a kind the phase does not have yet, the dialog stores what it shows for that kind
    // at every OK; for the phase's own kind an OK with nothing entered stores nothing.
    if (kind == Phase_Flags.Jbt(p))
        Run_Storing_Dialog(symmetry_resource(), handlers, opening);
    else
        Run_Opened_Dialog(symmetry_resource(), handlers, opening);
}

}  // namespace ondrel
