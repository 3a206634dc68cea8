// The "Input Data" dialog: the title above a tab control of eight pages, each page a group of
// controls with one handler that puts the job into them ("init" for a new job, "write" for the
// job's values), takes them back on OK ("read"), reacts to the user's changes ("modify") and to
// its file buttons ("button"). On OK the pages are read in tab order; the first page that cannot
// be read reports why and the dialog stays open with what the earlier pages stored.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "densmap.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "scattering/scattering_tables_elements.h"
#include "tables/spacegroup_tables.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace densmap {

namespace {

using winkit::Dialog_Control;
using winkit::Dialog_Control_Kind;
using Kind = winkit::Dialog_Control_Kind;

// Run_Input_Dialog builds the dialog, shows it and moves values between its controls and the
// shared records Program, Input and Map. The page handlers are plain functions reached by tab
// position through Page_Handlers, and each picks its action from the first letter of a mode
// string. On OK they read the controls into the records one after the other, and a snapshot taken
// just before lets a refused page undo the whole reading. A handler signals refusal through Fail,
// whose Error_Flag the OK step tests after every page. Changed_Control carries the number of the
// altered control to a handler during "modify".
constexpr int Input_Dialog = 116;
constexpr int Title_Group = 1001, Title_Field = 1147, Tab_Control = 1002;

// Page 102
constexpr int Code_Field = 1028, Work_Field = 1078, Change_Button = 1082, Listing_Field = 1049,
              Binary_Field = 1063;
// Page 103: a, b, c, alpha, beta, gamma
constexpr int Cell_Fields[6] = {1008, 1009, 1010, 1011, 1012, 1013};
// Page 104
constexpr int Number_Radio = 1021, Number_Field = 1020, HM_Radio = 1022, HM_List = 1017,
              Hall_Radio = 1023, Hall_List = 1018;
// Page 106
constexpr int Kind_List = 1016, F000_Field = 1014, Scale_Field = 1015, Grid_Auto_Radio = 1019,
              Grid_User_Radio = 1024;
constexpr int Grid_Fields[3] = {1025, 1026, 1027};
// Page 118
constexpr int No_Atoms_Radio = 1003, Atom_File_Radio = 1004, Atom_List_Radio = 1005,
              Atom_File_Field = 1006, Atom_Browse = 1271, Atom_Count_Field = 1268, Atom_Grid = 1007;
// Page 115. Both file pages have a "Browse" numbered 1271; the kit addresses the controls of a
// dialog by number, so the reflections' one has a number of its own and the frame sends both to
// the page on show.
constexpr int Reflection_Field = 1050, Reflection_Browse = 1272;
// h, k, l, fo, fc, si, ph, a, b
constexpr int Column_Fields[9] = {1130, 1132, 1133, 1134, 1135, 1140, 1131, 1136, 1137};
constexpr int Smin_Field = 1077, Smax_Field = 1149, Sigma_Field = 1150;
// Page 109
constexpr int Peaks_Active_Field = 1031, Peaks_Number_Field = 1030, Peaks_File_Field = 1123;
// Page 105
constexpr int List_Atoms_Field = 1064, List_Geometry_Field = 1118, Dmin_Field = 1119,
              Dmax_Field = 1122, Dangle_Field = 1126;

// The pages in tab order, by dialog number, with their tab texts.
constexpr int Page_Numbers[8] = {102, 103, 104, 106, 118, 115, 109, 105};
// The texts run parallel to Page_Numbers and Page_Handlers, and the Page_Builder page numbers 1 to
// 8 follow the same order. A page moved in one of them has to move in all.
const char* const Page_Titles[8] = {"Data Files",           "Cell Parameters",   "Space Group",
                                    "Fourier Calculations", "Atoms List",        "Reflections",
                                    "Search Peaks",         "Output Information"};

// The position in this list, counted from 1, is stored as Map_Kind, so the order of the texts is
// part of the job's meaning.
const char* const Kind_Options[6] = {"Fobs Synthesis", "Fcal Synthesis", "(Fo-Fc) Difference",
                                     "Fobs Patterson", "Fcal Patterson", "A,B User defined"};

// Turns a dialog number into a tab position counted from 1: page 106 stands at index 3 and gives
// 4. A number that is no page, such as Page_Title (-1), gives 0, which the caller takes as "leave
// the tab alone".
int Tab_Of(int page) {
    for (int i = 0; i < 8; ++i)
        if (Page_Numbers[i] == page) return i + 1;
    // Zero is free to mean "not found" because tab positions start at 1.
    return 0;
}

// The control the user changed, for the page's "modify".
int Changed_Control = 0;

// Reads of one page: any field that cannot be read is the page's field error.
struct Field_Reads {
    // Once set, the flag stays set for the life of the object, so a handler can read all its
    // fields and test for failure once at the end.
    bool error = false;
    // Reads a real and accepts it only within lo and hi, both included. The default limits are the
    // largest finite single-precision numbers, so an infinity is refused while finite values pass.
    void Real(int id, float& value, float lo = -3.4028235e38f, float hi = 3.4028235e38f) {
        float v = value;
        winkit::Dlg_Get_Real(id, v);
        // The kit's error state is asked directly after the read, before another Dlg_ call can
        // replace it.
        if (winkit::Dlg_Last_Error() != 0 || v < lo || v > hi) {
            error = true;
            return;
        }
        // The caller's variable changes only here, so a refused field leaves it with the value it
        // had.
        value = v;
    }
    // Unlike Real, this returns what it has even after a failure; the caller may store it, and
    // relies on the error flag to have the page refused.
    int Integer(int id) {
        int v = 0;
        winkit::Dlg_Get_Integer(id, v);
        if (winkit::Dlg_Last_Error() != 0) error = true;
        return v;
    }
    // The same rule as Real for one cell of the atom grid, without limits: the value is replaced
    // only when the cell could be read.
    void Grid_Real(int row, int column, float& value) {
        float v = value;
        winkit::Dlg_Grid_Get_Real(Atom_Grid, row, column, v);
        if (winkit::Dlg_Last_Error() != 0) {
            error = true;
            return;
        }
        value = v;
    }
};

// Only the first letter counts, in either case, so "read", "Read" and "r" are the same mode. An
// empty mode gives a blank, which no handler has a case for. The cast to unsigned char is needed
// because tolower is undefined for negative character values.
char First_Mode(const std::string& mode) {
    return mode.empty() ? ' '
                        : static_cast<char>(std::tolower(static_cast<unsigned char>(mode[0])));
}

// Gives the file dialogs their starting place: the trimmed working directory with a separator
// behind it, so "/data" becomes "/data/" when the separator is '/'. A blank directory gives an
// empty name rather than a lone separator, which would mean the root.
std::string Start_Name() {
    return quarnel::Trimmed_Both(Program.Work_Dir).empty()
               ? std::string()
               : std::string(quarnel::Trimmed_Both(Program.Work_Dir)) + Program.Path_Separator;
}

void Enable(std::initializer_list<int> ids, bool on) {
    for (int id : ids) winkit::Dlg_Enable(id, on);
}

// ---------------------------------------------------------------------------------------------
// Data Files (102)

void Handle_Data_Files_Page(const std::string& mode) {
    Map_Program_State& p = Program;
    switch (First_Mode(mode)) {
        case 'i':
            for (int id : {Code_Field, Work_Field, Listing_Field}) winkit::Dlg_Put_Text(id, "");
            winkit::Dlg_Put_Check(Binary_Field, false);
            return;
        case 'w':
            winkit::Dlg_Put_Text(Code_Field, std::string(quarnel::Trimmed_Both(p.Job_Code)));
            winkit::Dlg_Put_Check(Binary_Field, Input.Binary_Output);
            winkit::Dlg_Put_Text(Work_Field, std::string(quarnel::Trimmed_Both(p.Work_Dir)));
            winkit::Dlg_Put_Text(Listing_Field, std::string(quarnel::Trimmed_Both(p.Listing_File)));
            return;
        case 'r':
            p.Job_Code = std::string(quarnel::Trimmed_Both(winkit::Dlg_Get_Text(Code_Field)));
            p.Work_Dir = std::string(quarnel::Trimmed_Both(winkit::Dlg_Get_Text(Work_Field)));
            Input.Binary_Output = winkit::Dlg_Get_Check(Binary_Field);
            p.Listing_File =
                std::string(quarnel::Trimmed_Both(winkit::Dlg_Get_Text(Listing_Field)));
            // The job code is the one field this page insists on; the directory and the listing
            // name may be left empty.
            if (p.Job_Code.empty()) Fail("Some fields are undefined on Data File Dialog");
            return;
        // The chosen directory goes into the control alone and reaches Work_Dir with the next
        // read; without a choice the field keeps its text.
        case 'b':
            // The record changes only on OK of the dialog.
            if (const auto chosen = winkit::Directory_Dialog(
                    "Working Directory", std::string(quarnel::Trimmed_Both(p.Work_Dir))))
                winkit::Dlg_Put_Text(Work_Field, *chosen);
            return;
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Cell Parameters (103)

void Handle_Cell_Page(const std::string& mode) {
    // The job has no cell of its own: this page edits the cell inside the map record, which is why
    // OK has to be able to restore Map as well as Input.
    auto& c = Map.cell;
    switch (First_Mode(mode)) {
        case 'i':
            for (int id : Cell_Fields) winkit::Dlg_Put_Text(id, "");
            return;
        case 'w':
            for (int i = 0; i < 3; ++i) {
                winkit::Dlg_Put_Real(Cell_Fields[i], c.Lengths(i + 1), "(f8.4)");
                winkit::Dlg_Put_Real(Cell_Fields[i + 3], c.Angles(i + 1), "(f8.3)");
            }
            return;
        case 'r': {
            Field_Reads reads;
            for (int i = 0; i < 3; ++i) {
                // The locals start from the present cell, so writing them back after a refused
                // read restores the old number. With a stored length of 10 and 250 typed, the
                // limit of 200 refuses it, 10 is written back and the page fails.
                float length = c.Lengths(i + 1), angle = c.Angles(i + 1);
                reads.Real(Cell_Fields[i], length, 0.0f, 200.0f);
                reads.Real(Cell_Fields[i + 3], angle, 0.0f, 150.0f);
                c.Lengths(i + 1) = length;
                c.Angles(i + 1) = angle;
            }
            if (reads.error) Fail("Some fields are undefined on Cell parameters");
            return;
        }
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Space Group (104): the number, the Hermann-Mauguin list and the Hall list kept in step through
// the rows of the space-group table; the job keeps the row's Hermann-Mauguin symbol.

int Table_Number(int row) {
    return row >= 1 && row <= quarnel::SpaceGroup_Table_Rows
               ? quarnel::SpaceGroup_Table(row).Group_Number
               : 0;
}

// Several rows can carry one group number; the first of them wins, so a group picked by number
// always gets the symbol of its first row. An unknown number gives 0, which clears the selection
// in both lists.
int First_Row_Of_Number(int number) {
    for (int row = 1; row <= quarnel::SpaceGroup_Table_Rows; ++row)
        if (Table_Number(row) == number) return row;
    return 0;
}

// Both lists get one entry for each table row, in table order and with none left out. That makes a
// list position equal to a row number, and the rest of the page depends on it: filtering or
// sorting one list would break the link between the two.
void Fill_Group_Lists() {
    std::vector<std::string> hm, hall;
    hm.reserve(quarnel::SpaceGroup_Table_Rows);
    hall.reserve(quarnel::SpaceGroup_Table_Rows);
    for (int row = 1; row <= quarnel::SpaceGroup_Table_Rows; ++row) {
        hm.push_back(quarnel::SpaceGroup_Table(row).HM_Symbol);
        hall.push_back(quarnel::SpaceGroup_Table(row).Hall_Symbol);
    }
    winkit::Dlg_Set_Combo_Items(HM_List, hm);
    winkit::Dlg_Set_Combo_Items(Hall_List, hall);
    winkit::Dlg_Put_Combo(HM_List, 1);
    winkit::Dlg_Put_Combo(Hall_List, 1);
}

// Keeps one table row behind three ways of naming it. Lists and number field are updated together
// in "modify", and "read" turns whichever radio is set into a Hermann-Mauguin symbol.
void Handle_Space_Group_Page(const std::string& mode) {
    Fourier_Map_Input& in = Input;
    // The table is loaded on demand because "read" frees it at its end. When OK is refused by this
    // or a later page the dialog stays open, and the next "modify" or "read" finds the table gone
    // and loads it again.
    if (quarnel::SpaceGroup_Table.size() < quarnel::SpaceGroup_Table_Rows)
        quarnel::Load_SpaceGroup_Table();
    switch (First_Mode(mode)) {
        case 'i':
            Fill_Group_Lists();
            winkit::Dlg_Put_Check(Number_Radio, true);
            // Fill_Group_Lists leaves the first row selected, so the selection is cleared for a
            // new job, which has no group yet.
            winkit::Dlg_Put_Combo(HM_List, 0);
            winkit::Dlg_Put_Combo(Hall_List, 0);
            Enable({HM_List, Hall_List}, false);
            return;
        case 'w': {
            Fill_Group_Lists();
            winkit::Dlg_Put_Check(HM_Radio, true);
            Enable({Number_Field, Hall_List}, false);
            // The symbol is upper-cased in the job record itself, not in a copy. The comparison
            // below is exact, so a row is found only if its own symbol has the same case.
            for (char& ch : in.Spgr_Symbol)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // The symbol is cut to the width of the table's symbols before trimming; a longer text
            // is therefore compared by its leading part.
            std::string wanted = in.Spgr_Symbol.substr(0, quarnel::HM_Symbol_Length);
            wanted = std::string(quarnel::Trimmed_Both(wanted));
            int found = 0;
            // The condition on found ends the search at the first matching row. An empty symbol
            // matches nothing and leaves found at 0.
            for (int row = 1; row <= quarnel::SpaceGroup_Table_Rows && found == 0; ++row)
                if (!wanted.empty() &&
                    quarnel::Trimmed_Both(quarnel::SpaceGroup_Table(row).HM_Symbol) == wanted)
                    found = row;
            if (found == 0) {
                winkit::Dlg_Put_Combo(HM_List, 0);
                winkit::Dlg_Put_Combo(Hall_List, 0);
                // Reported without Fail, so Error_Flag is not set by this page: the dialog still
                // opens, with both lists unselected, and the user can choose a group.
                quarnel::Report_Error("Space Group undetermined");
                return;
            }
            winkit::Dlg_Put_Integer(Number_Field, Table_Number(found));
            winkit::Dlg_Put_Combo(HM_List, found);
            winkit::Dlg_Put_Combo(Hall_List, found);
            return;
        }
        case 'm': {
            const int id = Changed_Control;
            // A choice in one list moves the other list and the number to the same row. The list
            // the user touched is left as it is.
            if (id == HM_List || id == Hall_List) {
                const int n = winkit::Dlg_Get_Combo(id);
                winkit::Dlg_Put_Integer(Number_Field, Table_Number(n));
                winkit::Dlg_Put_Combo(id == HM_List ? Hall_List : HM_List, n);
            } else if (id == Number_Field) {
                int number = 0;
                winkit::Dlg_Get_Integer(Number_Field, number);
                // A number that is not in the table gives row 0, so both lists lose their
                // selection instead of showing a group that does not belong to the number.
                const int row = First_Row_Of_Number(number);
                winkit::Dlg_Put_Combo(HM_List, row);
                winkit::Dlg_Put_Combo(Hall_List, row);
            } else if (id == Number_Radio) {
                // The radios only switch which control can be edited. Numbers and selections stay,
                // so changing the way of input does not by itself change the group shown.
                winkit::Dlg_Enable(Number_Field, true);
                Enable({HM_List, Hall_List}, false);
            } else if (id == HM_Radio) {
                winkit::Dlg_Enable(HM_List, true);
                Enable({Number_Field, Hall_List}, false);
            } else if (id == Hall_Radio) {
                winkit::Dlg_Enable(Hall_List, true);
                Enable({Number_Field, HM_List}, false);
            }
            return;
        }
        case 'r': {
            Field_Reads reads;
            // Cleared first so that an empty symbol afterwards means no row was found, whichever
            // branch ran.
            in.Spgr_Symbol.clear();
            if (winkit::Dlg_Get_Check(Number_Radio)) {
                // With the number radio set, the lists are not consulted. A later row picked from
                // a list before switching to the number is therefore replaced by the first row
                // with that number.
                const int row = First_Row_Of_Number(reads.Integer(Number_Field));
                if (row > 0)
                    in.Spgr_Symbol = std::string(
                        quarnel::Trimmed_Both(quarnel::SpaceGroup_Table(row).HM_Symbol));
            } else if (winkit::Dlg_Get_Check(HM_Radio) || winkit::Dlg_Get_Check(Hall_Radio)) {
                // The Hall radio reads the Hermann-Mauguin list too. This works because "modify"
                // keeps the two lists on the same row, and because the job stores only the
                // Hermann-Mauguin symbol.
                const int row = winkit::Dlg_Get_Combo(HM_List);
                if (row >= 1 && row <= quarnel::SpaceGroup_Table_Rows)
                    in.Spgr_Symbol = std::string(
                        quarnel::Trimmed_Both(quarnel::SpaceGroup_Table(row).HM_Symbol));
            }
            if (reads.error || in.Spgr_Symbol.empty())
                Fail("The SpaceGroup Information is undefined");
            // Freed on success and on refusal alike; the check at the top of this handler brings
            // the table back when it is needed.
            quarnel::Free_SpaceGroup_Table();
            return;
        }
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Fourier Calculations (106)

void Grid_Spins(bool on) {
    Enable({Grid_Fields[0], Grid_Fields[1], Grid_Fields[2]}, on);
}

// The automatic grid has no flag of its own: it is stored as zeros in Grid_Points, written by
// "read" and recognised by "write".
void Handle_Fourier_Page(const std::string& mode) {
    Fourier_Map_Input& in = Input;
    switch (First_Mode(mode)) {
        case 'i':
            winkit::Dlg_Put_Combo(Kind_List, 1);
            winkit::Dlg_Put_Check(Grid_Auto_Radio, true);
            Grid_Spins(false);
            return;
        case 'w': {
            winkit::Dlg_Put_Combo(Kind_List,
                                  in.Map_Kind >= 1 && in.Map_Kind <= 6 ? in.Map_Kind : 0);
            winkit::Dlg_Put_Real(F000_Field, in.F000, "(f10.4)");
            winkit::Dlg_Put_Real(Scale_Field, in.Scale_Factor, "(f10.4)");
            const auto& g = in.Grid_Points;
            // One zero is enough to count as automatic, so divisions of 64, 0, 64 show the
            // Automatic radio and the three numbers are not put into the fields.
            if (g[0] == 0 || g[1] == 0 || g[2] == 0) {
                winkit::Dlg_Put_Check(Grid_Auto_Radio, true);
                Grid_Spins(false);
            } else {
                winkit::Dlg_Put_Check(Grid_User_Radio, true);
                Grid_Spins(true);
                for (int i = 0; i < 3; ++i) winkit::Dlg_Put_Integer(Grid_Fields[i], g[i]);
            }
            return;
        }
        case 'r': {
            Field_Reads reads;
            // Reset before the radios are looked at: if the user grid is not selected, the zeros
            // remain and stand for the automatic grid.
            in.Grid_Points = {};
            in.Map_Kind = winkit::Dlg_Get_Combo(Kind_List);
            reads.Real(F000_Field, in.F000);
            reads.Real(Scale_Field, in.Scale_Factor);
            if (winkit::Dlg_Get_Check(Grid_User_Radio))
                for (int i = 0; i < 3; ++i) in.Grid_Points[i] = reads.Integer(Grid_Fields[i]);
            if (reads.error) Fail("Some fields on Fourier FFT are undefined");
            return;
        }
        case 'm':
            if (Changed_Control == Grid_Auto_Radio) Grid_Spins(false);
            if (Changed_Control == Grid_User_Radio) Grid_Spins(true);
            return;
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Atoms List (118): none, a file, or a list edited in a grid of up to 800 rows

// Rows for n atoms: at least three, the first n named and editable, the rest of the three shown
// but not editable.
void Prepare_Atom_Rows(int n) {
    // For n = 1 the grid has three rows, row 1 editable and rows 2 and 3 read-only; for n = 5 it
    // has five editable rows and the last loop does not run. The states are set anew on each call
    // because a row that was read-only may now belong to an atom.
    winkit::Dlg_Grid_Rows(Atom_Grid, std::max(n, 3));
    const int columns = winkit::Dlg_Grid_Column_Count(Atom_Grid);
    for (int row = 1; row <= n; ++row) {
        winkit::Dlg_Grid_Row_Title(Atom_Grid, row, "Atom " + std::to_string(row));
        for (int c = 1; c <= columns; ++c)
            winkit::Dlg_Grid_State(Atom_Grid, row, c, winkit::Cell_Enabled);
    }
    for (int row = std::max(n, 0) + 1; row <= 3; ++row)
        for (int c = 1; c <= columns; ++c)
            winkit::Dlg_Grid_State(Atom_Grid, row, c, winkit::Cell_Read_Only);
}

// The atoms come from one of three sources, and a named file takes precedence over a list held in
// the job. The count field drives the grid: "modify" sizes it and "read" takes that many rows.
void Handle_Atoms_Page(const std::string& mode) {
    Fourier_Map_Input& in = Input;
    Map_Program_State& p = Program;
    switch (First_Mode(mode)) {
        case 'b': {
            winkit::File_Dialog d{"Fourier Atoms File|*.atm|", Start_Name(), "Load Atoms File"};
            if (const auto chosen = winkit::Open_File_Dialog(d))
                winkit::Dlg_Put_Text(Atom_File_Field, *chosen);
            return;
        }
        case 'i':
            Enable({Atom_File_Field, Atom_Browse, Atom_Count_Field, Atom_Grid}, false);
            return;
        case 'w': {
            // The file is tested first, so a job holding both a file name and a list shows the
            // file.
            if (!quarnel::Trimmed_Both(p.Atom_File).empty()) {
                winkit::Dlg_Put_Check(Atom_File_Radio, true);
                winkit::Dlg_Put_Text(Atom_File_Field,
                                     std::string(quarnel::Trimmed_Both(p.Atom_File)));
                Enable({Atom_Count_Field, Atom_Grid}, false);
            } else if (in.Input_Atoms.Atom_Count > 0) {
                winkit::Dlg_Put_Check(Atom_List_Radio, true);
                Enable({Atom_File_Field, Atom_Browse}, false);
                // The grid has 800 rows; a longer list from elsewhere shows its first 800.
                const int n = std::min(in.Input_Atoms.Atom_Count, Max_Input_Atoms);
                winkit::Dlg_Put_Integer(Atom_Count_Field, n);
                winkit::Dlg_Enable(Atom_Grid, true);
                Prepare_Atom_Rows(n);
                for (int i = 1; i <= n; ++i) {
                    const auto& a = in.Input_Atoms.Atoms(i);
                    // Labels are cut to four characters here and again on reading, so a longer
                    // label is shortened in the job once the list is read back.
                    winkit::Dlg_Grid_Put_Text(Atom_Grid, i, 1, a.Label.substr(0, 4));
                    // The order must match the grid columns: column 1 is the label, so element c
                    // goes to column c + 2, x to 2 and Biso to 6. The read below uses the same
                    // columns.
                    const float v[5] = {a.Position(1), a.Position(2), a.Position(3), a.Occ, a.Biso};
                    for (int c = 0; c < 5; ++c)
                        winkit::Dlg_Grid_Put_Real(Atom_Grid, i, c + 2, v[c], "(f8.4)");
                }
            } else {
                winkit::Dlg_Put_Check(No_Atoms_Radio, true);
                Enable({Atom_File_Field, Atom_Browse, Atom_Count_Field, Atom_Grid}, false);
            }
            return;
        }
        case 'm': {
            const int id = Changed_Control;
            int n = 0;
            if (id == No_Atoms_Radio) {
                Enable({Atom_File_Field, Atom_Browse, Atom_Count_Field, Atom_Grid}, false);
            } else if (id == Atom_File_Radio) {
                Enable({Atom_File_Field, Atom_Browse}, true);
                Enable({Atom_Count_Field, Atom_Grid}, false);
            } else if (id == Atom_List_Radio) {
                Enable({Atom_File_Field, Atom_Browse}, false);
                winkit::Dlg_Enable(Atom_Count_Field, true);
                winkit::Dlg_Get_Integer(Atom_Count_Field, n);
                // The grid opens only when there is at least one atom to enter; with a count of 0
                // it stays disabled until the count changes.
                winkit::Dlg_Enable(Atom_Grid, n > 0);
            } else if (id == Atom_Count_Field) {
                winkit::Dlg_Get_Integer(Atom_Count_Field, n);
                winkit::Dlg_Enable(Atom_Grid, n > 0);
                // Capped at the grid's 800 rows here, while "read" refuses a larger count
                // outright.
                if (n > 0) Prepare_Atom_Rows(std::min(n, Max_Input_Atoms));
            }
            return;
        }
        case 'r': {
            Field_Reads reads;
            // The input file names the atom file while one is set, else lists the atoms: "Not
            // using atoms" clears both, the list clears the file.
            if (winkit::Dlg_Get_Check(No_Atoms_Radio)) {
                p.Atom_File.clear();
                // Only the count goes to zero; the atom records stay allocated and can be reused
                // when a list is entered later.
                in.Input_Atoms.Atom_Count = 0;
            } else if (winkit::Dlg_Get_Check(Atom_File_Radio)) {
                p.Atom_File =
                    std::string(quarnel::Trimmed_Both(winkit::Dlg_Get_Text(Atom_File_Field)));
                // Returns at once because the remaining code concerns the list; the file name
                // already stored is undone by the OK step.
                if (p.Atom_File.empty()) {
                    Fail("Some fields of the atoms information are undefined");
                    return;
                }
            } else if (winkit::Dlg_Get_Check(Atom_List_Radio)) {
                const int n = reads.Integer(Atom_Count_Field);
                // Never more atoms than the grid has rows.
                if (n > Max_Input_Atoms) {
                    // The check comes before the grid is resized or a record touched, so an
                    // excessive count causes no allocation.
                    Fail("The atoms list holds at most 800 atoms");
                    return;
                }
                // The grid may have fewer rows than the count asks for; they are added before the
                // loop below reads their cells.
                if (n > winkit::Dlg_Grid_Row_Count(Atom_Grid)) Prepare_Atom_Rows(n);
                p.Atom_File.clear();
                auto& list = in.Input_Atoms;
                // A count that could not be read may arrive here as 0 and empty the list. The
                // error flag then refuses the page, and the OK step puts the old list back.
                if (n <= 0) {
                    list.Atom_Count = 0;
                } else {
                    // The records beyond those held start as new sites; the others keep their
                    // fields besides those of the grid.
                    const int held =
                        list.Atoms.allocated() ? static_cast<int>(list.Atoms.size()) : 0;
                    // held is the room in the array, not the number of atoms in use. With room for
                    // 5 and n = 8, a new array of 8 takes over records 1 to 5; with room for 10
                    // nothing is allocated, and records 9 and 10 stay behind the count.
                    if (held < n) {
                        quarnel::Atom_List_Record grown;
                        quarnel::Allocate_Atom_List(n, grown);
                        const int kept = held;
                        // The old records are copied before the list is replaced, since the
                        // assignment that follows discards the smaller array. This keeps the
                        // fields the grid does not show.
                        for (int i = 1; i <= std::min(kept, n); ++i) grown.Atoms(i) = list.Atoms(i);
                        list = grown;
                    }
                    list.Atom_Count = n;
                    for (int row = 1; row <= n; ++row) {
                        auto& a = list.Atoms(row);
                        const std::string label = std::string(
                            quarnel::Trimmed_Both(winkit::Dlg_Grid_Get_Text(Atom_Grid, row, 1)));
                        a.Label = label.substr(0, std::min<std::size_t>(4, label.size()));
                        // The chemical symbol is derived again from the shortened label, so
                        // renaming an atom in the grid also changes its element.
                        quarnel::Extract_Chem_Symbol(a.Label, a.Chem_Symbol);
                        // Coordinate c + 1 stands in grid column c + 2: x, y and z come from
                        // columns 2, 3 and 4. A cell that cannot be read keeps its old value and
                        // the loop goes on; the page is refused after the last row.
                        for (int c = 0; c < 3; ++c) reads.Grid_Real(row, c + 2, a.Position(c + 1));
                        reads.Grid_Real(row, 5, a.Occ);
                        reads.Grid_Real(row, 6, a.Biso);
                    }
                }
            }
            if (reads.error) Fail("Some fields of the atoms information are undefined");
            return;
        }
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Reflections (115)

void Reflection_Limits(bool on) {
    for (int id : Column_Fields) winkit::Dlg_Enable(id, on);
    Enable({Smin_Field, Smax_Field, Sigma_Field}, on);
}

void Handle_Reflections_Page(const std::string& mode) {
    Fourier_Map_Input& in = Input;
    Map_Program_State& p = Program;
    switch (First_Mode(mode)) {
        case 'i':
            // For a new job the columns and limits stay closed until a file has been chosen with
            // the button, which opens them below.
            Reflection_Limits(false);
            return;
        case 'w':
            winkit::Dlg_Put_Text(Reflection_Field,
                                 std::string(quarnel::Trimmed_Both(p.Reflection_File)));
            winkit::Dlg_Put_Real(Smin_Field, in.S_Min, "(f8.3)");
            winkit::Dlg_Put_Real(Smax_Field, in.S_Max, "(f8.3)");
            winkit::Dlg_Put_Real(Sigma_Field, in.Sigma_Cut, "(f8.3)");
            for (int i = 0; i < 9; ++i)
                winkit::Dlg_Put_Integer(Column_Fields[i], in.Column_Positions[i]);
            return;
        case 'r': {
            Field_Reads reads;
            p.Reflection_File =
                std::string(quarnel::Trimmed_Both(winkit::Dlg_Get_Text(Reflection_Field)));
            // Without a reflection file the other fields are not read at all, so the user gets one
            // message rather than two.
            if (p.Reflection_File.empty()) {
                Fail("You need select a reflection file");
            } else {
                reads.Real(Smin_Field, in.S_Min);
                reads.Real(Smax_Field, in.S_Max);
                reads.Real(Sigma_Field, in.Sigma_Cut);
                for (int i = 0; i < 9; ++i)
                    in.Column_Positions[i] = reads.Integer(Column_Fields[i]);
            }
            if (reads.error) Fail("Some fields are undefined on Reflections Information");
            return;
        }
        case 'b': {
            winkit::File_Dialog d{"Fourier Reflections File|*.fou|", Start_Name(),
                                  "Load Reflections File"};
            if (const auto chosen = winkit::Open_File_Dialog(d)) {
                winkit::Dlg_Put_Text(Reflection_Field, *chosen);
                Reflection_Limits(true);
            }
            return;
        }
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Search Peaks (109)

void Handle_Peaks_Page(const std::string& mode) {
    Fourier_Map_Input& in = Input;
    switch (First_Mode(mode)) {
        case 'i':
            winkit::Dlg_Enable(Peaks_Number_Field, false);
            return;
        case 'w':
            if (in.Peaks_Number == 0) {
                winkit::Dlg_Put_Check(Peaks_Active_Field, false);
            } else {
                winkit::Dlg_Put_Check(Peaks_Active_Field, true);
                winkit::Dlg_Put_Integer(Peaks_Number_Field, in.Peaks_Number);
                winkit::Dlg_Put_Text(Peaks_File_Field,
                                     std::string(quarnel::Trimmed_Both(Program.Job_Code)) + ".pks");
            }
            return;
        case 'r': {
            Field_Reads reads;
            // Reset first, so that with the search off the job holds 0 peaks whatever number the
            // disabled field still shows.
            in.Peaks_Number = 0;
            in.Peaks_Active = winkit::Dlg_Get_Check(Peaks_Active_Field);
            if (in.Peaks_Active) in.Peaks_Number = reads.Integer(Peaks_Number_Field);
            if (reads.error) Fail("Some fields are undefined on Peaks Dialog");
            return;
        }
        case 'm':
            // Ticking the box is the one change that matters here; editing the number needs no
            // reaction.
            if (Changed_Control != Peaks_Active_Field) return;
            if (winkit::Dlg_Get_Check(Peaks_Active_Field)) {
                winkit::Dlg_Enable(Peaks_Number_Field, true);
                winkit::Dlg_Put_Text(Peaks_File_Field, "codefil.pks");
            } else {
                winkit::Dlg_Enable(Peaks_Number_Field, false);
                winkit::Dlg_Put_Text(Peaks_File_Field, "");
            }
            return;
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Output Information (105)

void Distance_Fields(bool on) {
    Enable({Dmin_Field, Dmax_Field, Dangle_Field}, on);
}

// List_Option packs two check boxes into one number: 1 for the atom list, 2 for the geometry, 3
// for both and 0 for neither.
void Handle_List_Page(const std::string& mode) {
    Fourier_Map_Input& in = Input;
    switch (First_Mode(mode)) {
        case 'i':
            Distance_Fields(false);
            return;
        case 'w':
            if (in.List_Option == 0) Distance_Fields(false);
            if (in.List_Option == 1 || in.List_Option == 3)
                winkit::Dlg_Put_Check(List_Atoms_Field, true);
            if (in.List_Option == 2 || in.List_Option == 3) {
                winkit::Dlg_Put_Check(List_Geometry_Field, true);
                Distance_Fields(true);
                winkit::Dlg_Put_Real(Dmin_Field, in.Dist_Min, "(f8.3)");
                winkit::Dlg_Put_Real(Dmax_Field, in.Dist_Max, "(f8.3)");
                winkit::Dlg_Put_Real(Dangle_Field, in.Angle_Dist_Max, "(f8.3)");
            }
            return;
        case 'r': {
            Field_Reads reads;
            const bool geometry = winkit::Dlg_Get_Check(List_Geometry_Field);
            // The two boxes add up: atoms alone give 1, geometry alone 2, both 1 + 2 = 3. The
            // tests in "write" undo exactly this sum.
            in.List_Option = (winkit::Dlg_Get_Check(List_Atoms_Field) ? 1 : 0) + (geometry ? 2 : 0);
            // With the geometry off, the distances in the job are left as they were, and the
            // contents of the closed fields are not checked.
            if (geometry) {
                reads.Real(Dmin_Field, in.Dist_Min);
                reads.Real(Dmax_Field, in.Dist_Max);
                reads.Real(Dangle_Field, in.Angle_Dist_Max);
            }
            if (reads.error) Fail("Some fields are undefined on List Information");
            return;
        }
        case 'm':
            if (Changed_Control == List_Geometry_Field)
                Distance_Fields(winkit::Dlg_Get_Check(List_Geometry_Field));
            return;
        default:
            return;
    }
}

using Page_Handler = void (*)(const std::string&);
// Indexed by tab position minus 1 when a control changes, and walked from front to back on opening
// and on OK. The order therefore also decides which page's error is reported first.
constexpr Page_Handler Page_Handlers[8] = {
    Handle_Data_Files_Page, Handle_Cell_Page,        Handle_Space_Group_Page, Handle_Fourier_Page,
    Handle_Atoms_Page,      Handle_Reflections_Page, Handle_Peaks_Page,       Handle_List_Page};

// ---------------------------------------------------------------------------------------------
// The resource of dialog 116

// Group boxes of the pages, which hold their controls.
constexpr int Synthesis_Group = 1901, Grid_Group = 1902, Columns_Group = 1903, Limits_Group = 1904;

// Adds controls to the resource r, stamping each with its page and with the group box in force.
// One builder serves one page, so a forgotten or wrong page number would put a whole set of
// controls on another tab.
struct Page_Builder {
    winkit::Dialog_Resource& r;
    int page;
    int box = 0;  // the group box the next controls go into (rows and columns within it)
    // The reference returned points into the controls vector and may dangle after the next
    // push_back. Callers must finish with it before they add another control, as Spin and Radio
    // do.
    Dialog_Control& Add(int id, Kind kind, const std::string& text, int row, int column,
                        int row_span = 1, int column_span = 1) {
        Dialog_Control c = winkit::Make_Control(id, kind, text, row, column, row_span, column_span);
        c.tab = Tab_Control;
        c.page = page;
        c.box = box;
        r.controls.push_back(c);
        return r.controls.back();
    }
    // The box itself is placed directly on the page, hence the reset to 0 before adding it.
    // Controls added afterwards go inside it, and their rows and columns start again from 0, until
    // the next Box call.
    void Box(int id, const std::string& title, int row, int column_span) {
        box = 0;
        Add(id, Kind::Group, title, row, 0, 1, column_span);
        box = id;
    }
    // Every label has number 0, so labels cannot be addressed one by one after the dialog is
    // built.
    void Label(const std::string& text, int row, int column, int column_span = 1) {
        Add(0, Kind::Label, text, row, column, 1, column_span);
    }
    void Spin(int id, int lo, int hi, int row, int column) {
        auto& c = Add(id, Kind::Integer, "", row, column);
        c.minimum = lo, c.maximum = hi;
    }
    // The radios of one set share a group value; by the convention of this resource it is the
    // number of the set's first radio.
    void Radio(int id, int group, const std::string& text, int row, int column, int span = 1) {
        Add(id, Kind::Radio, text, row, column, 1, span).group = group;
    }
};

// Builds the layout only, with a few starting texts; the job's values come later, when the opened
// handler runs. Control numbers must be unique apart from the labels, because all pages share one
// dialog.
winkit::Dialog_Resource Input_Dialog_Resource() {
    winkit::Dialog_Resource r;
    r.number = Input_Dialog;
    r.title = "Input Data";
    r.controls.push_back(winkit::Make_Control(Title_Group, Kind::Group, "Title", 0, 0, 1, 4));
    // A local copy whose box is set before it is pushed, so no reference into the growing vector
    // is held.
    auto title = winkit::Make_Control(Title_Field, Kind::Edit, "", 0, 0);
    title.box = Title_Group;
    r.controls.push_back(title);
    auto tabs = winkit::Make_Control(Tab_Control, Kind::Tabs, "", 1, 0, 1, 4);
    tabs.items.assign(std::begin(Page_Titles), std::end(Page_Titles));
    r.controls.push_back(tabs);

    Page_Builder files{r, 1};
    files.Label("Codefile:", 0, 0);
    files.Add(Code_Field, Kind::Edit, "", 0, 1, 1, 2);
    files.Label("Work Directory:", 1, 0);
    files.Add(Work_Field, Kind::Edit, "", 1, 1);
    files.Add(Change_Button, Kind::Button, "Change...", 1, 2);
    files.Label("Output file:", 2, 0);
    files.Add(Listing_Field, Kind::Edit, "", 2, 1, 1, 2);
    files.Add(Binary_Field, Kind::Check, "Binary file", 3, 0, 1, 3);

    Page_Builder cell{r, 2};
    const char* lengths[3] = {"a:", "b:", "c:"};
    const char* angles[3] = {"alpha:", "beta:", "gamma:"};
    for (int i = 0; i < 3; ++i) {
        cell.Label(lengths[i], i, 0);
        cell.Add(Cell_Fields[i], Kind::Real, "", i, 1);
        cell.Label(angles[i], i, 2);
        cell.Add(Cell_Fields[i + 3], Kind::Real, "", i, 3);
    }

    Page_Builder group{r, 3};
    group.Radio(Number_Radio, Number_Radio, "Number on International Tables:", 0, 0);
    // The International Tables number the space groups from 1 to 230; 0 is allowed as the state in
    // which no group is chosen.
    group.Spin(Number_Field, 0, 230, 0, 1);
    group.Radio(HM_Radio, Number_Radio, "Hermann-Mauguin Symbol:", 1, 0);
    group.Add(HM_List, Kind::Combo, "", 1, 1);
    group.Radio(Hall_Radio, Number_Radio, "Hall Symbol:", 2, 0);
    group.Add(Hall_List, Kind::Combo, "", 2, 1);

    Page_Builder fourier{r, 4};
    fourier.Box(Synthesis_Group, "Fourier Synthesis", 0, 6);
    // The reference is used up on the next line, before the Label call adds a control and may move
    // the vector's contents.
    auto& kinds = fourier.Add(Kind_List, Kind::Combo, "", 0, 0, 1, 4);
    kinds.items.assign(std::begin(Kind_Options), std::end(Kind_Options));
    fourier.Label("F000:", 1, 0);
    fourier.Add(F000_Field, Kind::Real, "0.0000", 1, 1);
    fourier.Label("Scale:", 1, 2);
    fourier.Add(Scale_Field, Kind::Real, "1.0000", 1, 3);
    fourier.Box(Grid_Group, "Grid Dimensions", 1, 6);
    fourier.Radio(Grid_Auto_Radio, Grid_Auto_Radio, "Automatic", 0, 0, 2);
    fourier.Radio(Grid_User_Radio, Grid_Auto_Radio, "User defined", 0, 2, 2);
    const char* axes[3] = {"Nx:", "Ny:", "Nz:"};
    for (int i = 0; i < 3; ++i) {
        fourier.Label(axes[i], 1, 2 * i);
        fourier.Spin(Grid_Fields[i], 0, 1000, 1, 2 * i + 1);
    }

    Page_Builder atoms{r, 5};
    atoms.Radio(No_Atoms_Radio, No_Atoms_Radio, "Not using atoms", 0, 0, 2);
    atoms.Radio(Atom_File_Radio, No_Atoms_Radio, "Atoms in a file", 1, 0);
    atoms.Add(Atom_File_Field, Kind::Edit, "", 1, 1, 1, 2);
    atoms.Add(Atom_Browse, Kind::Button, "Browse", 1, 3);
    atoms.Radio(Atom_List_Radio, No_Atoms_Radio, "Atoms list", 2, 0);
    atoms.Label("Number of Atoms:", 2, 1);
    atoms.Spin(Atom_Count_Field, 0, Max_Input_Atoms, 2, 2);
    auto& grid = atoms.Add(Atom_Grid, Kind::Grid, "", 3, 0, 1, 4);
    // The order of the titles fixes the column numbers that the atoms page uses, from 1 for the
    // label to 6 for B. The cells are text cells, and the numbers are converted when the page
    // reads them.
    for (const char* title : {"Label", "x/a", "y/b", "z/c", "Occ", "B"})
        grid.columns.push_back({title, winkit::Cell_Kind::Text, {}});

    Page_Builder reflections{r, 6};
    reflections.Label("Reflection file:", 0, 0);
    reflections.Add(Reflection_Field, Kind::Edit, "", 0, 1, 1, 4);
    reflections.Add(Reflection_Browse, Kind::Button, "Browse", 0, 5);
    reflections.Box(Columns_Group, "Column Sort", 1, 6);
    const char* columns[9] = {"h", "k", "l", "Fo", "Fc", "SFo", "Ph", "A", "B"};
    // Lays out three pairs to a row, label and then field. For i = 5, the SFo pair, the row is 5 /
    // 3 = 1, the label column 2 * 2 = 4 and the field column 5.
    for (int i = 0; i < 9; ++i) {
        reflections.Label(columns[i], i / 3, 2 * (i % 3));
        reflections.Spin(Column_Fields[i], 0, 10, i / 3, 2 * (i % 3) + 1);
    }
    reflections.Box(Limits_Group, "Limits", 2, 6);
    const int limits[3] = {Smin_Field, Smax_Field, Sigma_Field};
    const char* limit_labels[3] = {"S min:", "S max:", "Sigma:"};
    for (int i = 0; i < 3; ++i) {
        reflections.Label(limit_labels[i], 0, 2 * i);
        reflections.Add(limits[i], Kind::Real, "0.000", 0, 2 * i + 1);
    }

    Page_Builder peaks{r, 7};
    peaks.Add(Peaks_Active_Field, Kind::Check, "Active search procedure", 0, 0, 1, 2);
    peaks.Label("Number of peaks to find:", 1, 0);
    peaks.Spin(Peaks_Number_Field, 0, 100000, 1, 1);
    peaks.Label("Peaks File:", 2, 0);
    peaks.Add(Peaks_File_Field, Kind::Edit, "", 2, 1);

    Page_Builder lists{r, 8};
    lists.Add(List_Atoms_Field, Kind::Check, "List atoms on Unit cell", 0, 0, 1, 3);
    lists.Add(List_Geometry_Field, Kind::Check, "Geometric Calculations", 1, 0, 1, 3);
    lists.Label("For interatomic distances  :", 2, 0);
    lists.Label("d min (A) :", 2, 1);
    lists.Add(Dmin_Field, Kind::Real, "", 2, 2);
    lists.Label("d max (A):", 3, 1);
    lists.Add(Dmax_Field, Kind::Real, "", 3, 2);
    lists.Label("For interatomic angles  :", 4, 0);
    lists.Label("d max (A) :", 4, 1);
    lists.Add(Dangle_Field, Kind::Real, "", 4, 2);

    // The button handler of Run_Input_Dialog tests for these numbers, 1 for OK and 2 for Cancel.
    r.controls.push_back(winkit::Make_Control(1, Kind::Button, "OK", 2, 2));
    r.controls.push_back(winkit::Make_Control(2, Kind::Button, "Cancel", 2, 3));
    return r;
}

// What the resource gives the controls that no page mode sets.
void Resource_Values() {
    // In the order of Column_Fields: h to ph start at columns 1 to 7, while a and b start at 0.
    // For a new job these values remain, because the reflections page then only disables the
    // fields.
    const int column_initial[9] = {1, 2, 3, 4, 5, 6, 7, 0, 0};
    for (int i = 0; i < 9; ++i) winkit::Dlg_Put_Integer(Column_Fields[i], column_initial[i]);
    winkit::Dlg_Put_Check(HM_Radio, true);
    winkit::Dlg_Put_Check(No_Atoms_Radio, true);
    winkit::Dlg_Grid_Rows(Atom_Grid, 5);
    for (int row = 1; row <= 5; ++row)
        winkit::Dlg_Grid_Row_Title(Atom_Grid, row, "Atom " + std::to_string(row));
    winkit::Dlg_Set_Read_Only(Peaks_File_Field, true);
}

}  // namespace

// Runs the dialog from opening to closing and reports the outcome through Input_Cancelled and
// Input_Modified, since it returns nothing. The handlers capture this function's locals by
// reference, which holds because they are used while Run_Dialog is running.
void Run_Input_Dialog(int page) {
    Map_Program_State& p = Program;
    const bool edit = page != 0;
    p.Input_Cancelled = false;
    // A modification not yet saved stays marked when this showing is cancelled, so that the exit
    // still offers to save it.
    const bool modified_before = p.Input_Modified;
    // Cleared so that afterwards a true flag means this showing was accepted. For a new job the
    // flag is not touched, here or on OK.
    if (edit) p.Input_Modified = false;
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        Resource_Values();
        for (Page_Handler handler : Page_Handlers) handler(edit ? "write" : "init");
        if (edit)
            winkit::Dlg_Put_Text(Title_Field,
                                 std::string(quarnel::Trimmed_Both(Input.Input_Title)));
        // Page_Title is negative, so the dialog then stays on its first tab; Page_Fourier, 106,
        // brings up tab 4.
        if (page > 0 && Tab_Of(page) > 0) winkit::Dlg_Put_Tab(Tab_Control, Tab_Of(page));
    };
    // The result decides about the window: true closes the dialog, false keeps it open.
    h.button = [&](int id) {
        // The clamp keeps the index within the array even if the kit reports no tab, in which case
        // the first page is taken.
        const int tab = Page_Numbers[std::clamp(winkit::Dlg_Get_Tab(Tab_Control), 1, 8) - 1];
        if (id == Change_Button) {
            if (tab == 102) Handle_Data_Files_Page("button");
            return false;
        }
        // The page on show decides which file dialog opens, not the button's number; on another
        // tab neither call is made.
        if (id == Atom_Browse || id == Reflection_Browse) {
            if (tab == 118) Handle_Atoms_Page("button");
            if (tab == 115) Handle_Reflections_Page("button");
            return false;
        }
        if (id == 2) {
            p.Input_Cancelled = true;
            return true;
        }
        if (id != 1) return false;
        // The pages read into the records one after the other; a page that refuses a value
        // (or one the kit refused) puts back what the pages before it took, and the dialog stays.
        const Map_Program_State program_before = p;
        const Fourier_Map_Input input_before = Input;
        // Map is part of the snapshot because the cell page writes the cell lengths and angles
        // into it.
        const Fourier_Map_Record map_before = Map;
        const winkit::Refusal_Watch watch;
        const std::string title = winkit::Dlg_Get_Text(Title_Field);
        // The title is cut to 80 characters. It is stored after the snapshot was taken, so a
        // refusal by any page takes it back too.
        Input.Input_Title = title.substr(0, std::min<std::size_t>(80, title.size()));
        // An error left over from earlier work would otherwise make the first page look refused.
        p.Error_Flag = false;
        for (Page_Handler handler : Page_Handlers) {
            handler("read");
            // Tested after each page, so the first refusal ends the reading and later pages add no
            // further messages.
            if (p.Error_Flag || watch.Refused()) {
                p = program_before;
                Input = input_before;
                Map = map_before;
                // Needed after the restore: the snapshot was taken before the flag was cleared and
                // may bring an old error back.
                p.Error_Flag = false;
                return false;
            }
        }
        if (edit) p.Input_Modified = true;
        return true;
    };
    h.changed = [&](int id) {
        // Switching tabs also arrives as a change, but it is no edit and no page has to react to
        // it.
        if (id == Tab_Control) return;
        const int tab = winkit::Dlg_Get_Tab(Tab_Control);
        if (tab < 1 || tab > 8) return;
        // Set just for the duration of the call and then returned to 0, so no handler sees a
        // control number from an earlier change.
        Changed_Control = id;
        Page_Handlers[tab - 1]("modify");
        Changed_Control = 0;
    };
    const int button = winkit::Run_Dialog(Input_Dialog_Resource(), std::move(h));
    // A dialog that ends by any way other than OK counts as cancelled, even when the Cancel button
    // was not pressed.
    if (button != 1) p.Input_Cancelled = true;
    if (p.Input_Cancelled) p.Input_Modified = modified_before;
    // Menu entries change only when the dialog was accepted and the job is marked as modified; a
    // cancelled dialog leaves the menus as they were.
    if (p.Input_Cancelled || !p.Input_Modified) return;
    if (page != Page_Title) winkit::Set_Menu_Enabled(Cmd_Plot, false);
    for (int id : {Cmd_Fourier_Program, Cmd_Save, Cmd_Print}) winkit::Set_Menu_Enabled(id, true);
}

}  // namespace densmap
