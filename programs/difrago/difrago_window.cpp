// The window of difrago and its commands.
#include "difrago_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "frontend/program_options.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "powder_job.h"
#include "symmetry/symmetry_construct.h"
#include "winkit/winkit.h"
#include "winkit/winkit_menu_items.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"
#include "winkit/winkit_services.h"

namespace difrago {

namespace rt = quarnel::runtime;
namespace fs = std::filesystem;
namespace wk = winkit;
using quarnel::Trimmed;

namespace {

// Builds the difrago window and carries out its commands on one shared record, Powder_Job. The kit
// sends menu commands to Dispatch_Menu_Command and edits to Handle_Field_Change. Show_Job_Dialog
// copies the job into the fields and Collect_Job_Dialog reads them back with the same number
// formats, so a text left alone gives back its exact value. Commands that save or calculate the
// held job collect the form first and go on only if that succeeds. Command_State carries the
// outcome: 0 for none, 1 for a refusal, -1 for leaving the program.
constexpr const char* Job_Filter = "Powder Pattern Calculation File|*.qkf;*.cif|";
constexpr const char* Job_Dialog_Title = "Powder Pattern Calculation";

// Fields and menu items that follow the presence of a job.
const std::vector<int> Job_Commands = {Close_Command, Save_Command, Save_As_Command, Print_Command,
                                       Calculate_Command};
// Box_Side_Field, Tile_Grid and Atom_Grid are left out on purpose of this list's use:
// Set_Job_Controls_State shuts them in either state, and they open later with the supercell check
// or with an atom count above 0.
const std::vector<int> Job_Fields = {Title_Field,     Group_Field,      Cell_Grid,
                                     Supercell_Check, Atom_Count_Field, Lambda_Field,
                                     Xray_Radio,      Neutron_Radio,    Resolution_Grid,
                                     Range_Grid,      Background_Field, Lorentz_Field,
                                     Gauss_Field,     Directory_Field,  Browse_Button,
                                     Output_Field,    Atom_List_Check,  Reflection_List_Check};
// The controls that follow the supercell check. Atom_List_Check stands in Job_Fields too, so after
// Set_Job_Controls_State(1) it is open until Show_Job_Dialog or Reset_Job sets it to match the
// supercell.
constexpr int Supercell_Fields[] = {Box_Side_Field, Tile_Grid, Atom_List_Check};

// The form has four columns: labels and fields of the crystal in 0 and 1, those of the instrument
// and the output in 2 and 3. Labels share the id 0, since no code needs to address them.
std::vector<wk::Dialog_Control> Form_Controls() {
    using K = wk::Dialog_Control_Kind;
    std::vector<wk::Dialog_Control> c;
    auto add = [&](int id, K kind, const char* text, int row, int column, int span = 1) {
        c.push_back(wk::Make_Control(id, kind, text, row, column, 1, span));
        // The pointer leads into the vector and holds until the next add, whose push_back may move
        // the controls. Callers must finish with it before they add another.
        return &c.back();
    };
    // A grid's text is the name its messages give it where no label stands before it.
    auto grid = [&](int id, int row, int column, std::vector<std::string> columns, int rows,
                    const char* name = "") {
        wk::Dialog_Control* g = add(id, K::Grid, name, row, column);
        for (const std::string& title : columns)
            g->columns.push_back({title, wk::Cell_Kind::Text, {}});
        g->max_rows = rows;
    };
    // Left: the title, the crystal and the atoms.
    add(0, K::Label, "Title", 0, 0, 2);
    add(Title_Field, K::Edit, "", 1, 0, 2);
    add(0, K::Label, "Crystallographic parameters", 2, 0, 2);
    add(0, K::Label, "Space Group:", 3, 0);
    add(Group_Field, K::Edit, "", 3, 1);
    grid(Cell_Grid, 4, 0, {"a", "b", "c", "Alpha", "Beta", "Gamma"}, 1, "Cell");
    // The grid helper passes no span, so a grid that is to cover both left columns is widened
    // here, while it is still the last control added.
    c.back().column_span = 2;
    add(0, K::Label, "Atoms Information", 5, 0, 2);
    add(Supercell_Check, K::Check, "Activate Tilecraft calculations", 6, 0, 2);
    add(0, K::Label, "Random distortion:", 7, 0);
    add(Box_Side_Field, K::Edit, "", 7, 1);
    add(0, K::Label, "Tilecraft:", 8, 0);
    grid(Tile_Grid, 8, 1, {"N1", "N2", "N3"}, 1);
    add(0, K::Label, "Number of Atoms:", 9, 0);
    wk::Dialog_Control* count = add(Atom_Count_Field, K::Integer, "", 9, 1);
    count->minimum = 0;
    // The limit equals the 100 rows given to Atom_Grid below; raise both together, or counted
    // atoms would have no row to be typed in.
    count->maximum = 100;
    grid(Atom_Grid, 10, 0, {"Label", "Chem", "x/a", "y/b", "z/c", "Biso", "Occ"}, 100, "Atoms");
    c.back().column_span = 2;
    // Covers form rows 10 to 15, beside the output fields on the right, which end at row 14.
    c.back().row_span = 6;
    // Right: the instrument, the sizes and the output.
    add(0, K::Label, "Instrumental parameters", 0, 2, 2);
    // The same group number joins the two radios into one choice, which is why collect_job_dialog
    // asks just for Neutron_Radio.
    add(Xray_Radio, K::Radio, "X-Rays", 1, 2)->group = 1;
    add(Neutron_Radio, K::Radio, "Neutrons", 1, 3)->group = 1;
    add(0, K::Label, "Wavelength:", 2, 2);
    add(Lambda_Field, K::Edit, "", 2, 3);
    add(0, K::Label, "FWHM:", 3, 2);
    grid(Resolution_Grid, 3, 3, {"U", "V", "W", "X"}, 1);
    add(0, K::Label, "Range:", 4, 2);
    grid(Range_Grid, 4, 3, {"T_min", "Step", "T_max"}, 1);
    add(0, K::Label, "Background level:", 5, 2);
    add(Background_Field, K::Edit, "", 5, 3);
    add(0, K::Label, "Size", 6, 2, 2);
    add(0, K::Label, "Lorentzian:", 7, 2);
    add(Lorentz_Field, K::Edit, "", 7, 3);
    add(0, K::Label, "Gaussian:", 8, 2);
    add(Gauss_Field, K::Edit, "", 8, 3);
    add(0, K::Label, "Output Information", 9, 2, 2);
    add(0, K::Label, "Work Directory:", 10, 2);
    add(Directory_Field, K::Edit, "", 10, 3);
    add(Browse_Button, K::Button, "Browse...", 11, 3);
    add(0, K::Label, "Output Data File:", 12, 2);
    add(Output_Field, K::Edit, "", 12, 3);
    add(Atom_List_Check, K::Check, "Save a list for all Atoms generated", 13, 2, 2);
    add(Reflection_List_Check, K::Check, "Save a list of Reflections generated", 14, 2, 2);
    // The grids with a single line of cells (cell, tiles, resolution, range) take one form row.
    // Atom_Grid has max_rows 100 and keeps the span of 6 set above.
    for (wk::Dialog_Control& spec : c)
        if (spec.kind == K::Grid && spec.max_rows == 1) spec.row_span = 1;
    return c;
}

std::vector<wk::Menu_Item> Menu() {
    using wk::Menu_Command;
    // An item left at its defaults, put between the groups of commands in the File menu.
    const wk::Menu_Item gap;
    return {
        wk::Menu_Popup("File", {Menu_Command(New_Command, "New", "New File"),
                                Menu_Command(Template_Command, "Template"),
                                Menu_Command(Open_Command, "Open", "Open file"),
                                Menu_Command(Close_Command, "Close", "Close file"), gap,
                                Menu_Command(Save_Command, "Save", "Save file"),
                                Menu_Command(Save_As_Command, "Save as ..."), gap,
                                Menu_Command(Print_Command, "Print", "Print file"), gap,
                                Menu_Command(Exit_Command, "Exit", "Exit of the program")}),
        Menu_Command(Calculate_Command, "Pattern Calculation", "Pattern calculation"),
        Menu_Command(View_Command, "View Results"),
        wk::Menu_Popup("Help", {Menu_Command(About_Command, "About", "About..."),
                                Menu_Command(Manual_Command, "Manual", "Help")}),
    };
}

// The buttons carry the ids of the menu commands, so a command has one number wherever it is
// chosen. The entries with id 0 and no text stand between the groups.
std::vector<wk::Tool_Button> Tools() {
    return {{New_Command, "New File"},
            {Open_Command, "Open file"},
            {Close_Command, "Close file"},
            {Save_Command, "Save file"},
            {Print_Command, "Print file"},
            {0, ""},
            {Calculate_Command, "Pattern calculation"},
            {0, ""},
            {Manual_Command, "Manual"},
            {0, ""},
            {Exit_Command, "Exit of the program"}};
}

// Writes x in a fixed field and drops the padding: 1.5 with (f10.4) gives 1.5000. The form is
// filled through this function and value_of compares through it, so an untouched text matches
// character for character.
std::string real_text(float x, const char* format) {
    return std::string(quarnel::Trimmed_Both(rt::Format_Text(format, x)));
}

// The forms of the numbers the form shows.
constexpr const char *Length_Format = "(f10.4)", *Angle_Format = "(f10.3)", *Box_Format = "(f10.2)",
                     *Position_Format = "(f10.5)", *Biso_Format = "(f10.4)",
                     *Occ_Format = "(f10.6)", *Instrument_Format = "(f12.5)",
                     *Level_Format = "(f12.3)";

// The number of a field (a grid's cell of `row` where `column` is above 0); `shown` is the job's
// value where the form showed one: a text still as Show_Job_Dialog put it (the user left it alone)
// keeps that value with every digit, which the form may show cut. Any other text is read whole
// by the grammar of a number through the kit, which refuses a word that is none (15-1, 4d-1,
// 0x10, 1,5, two numbers) or one a real cannot hold (nan, 1e39) in a box naming the field or
// cell; that, or a blank text, gives nothing.
std::optional<float> value_of(int id, int row, int column, std::optional<float> shown,
                              const char* format) {
    // A column of 0 means a plain field, and the row is then ignored.
    const std::optional<std::string> text =
        column > 0 ? wk::Dlg_Grid_Cell(id, row, column) : std::optional(wk::Dlg_Get_Text(id));
    if (!text) return std::nullopt;
    const std::string t(quarnel::Trimmed_Both(*text));
    // A wavelength of 1.5405981 is shown as 1.54060 in (f12.5). That text left alone gives back
    // 1.5405981, while 1.5406 typed by the user differs as text and is read as a new number. The
    // format must be the one Show_Job_Dialog used, or untouched values would lose their hidden
    // digits.
    if (shown && t == real_text(*shown, format)) return shown;
    if (t.empty()) return std::nullopt;
    float v = 0.0f;
    if (column > 0)
        wk::Dlg_Grid_Get_Real(id, row, column, v);
    else
        wk::Dlg_Get_Real(id, v);
    // A refusal is told by the kit's error state, not by v, which could pass for a number that was
    // read.
    if (wk::Dlg_Last_Error() != 0) return std::nullopt;
    return v;
}

// A count of the supercell grid, read whole by the integer form of the grammar.
std::optional<int> tile_count(int column) {
    const std::optional<std::string> text = wk::Dlg_Grid_Cell(Tile_Grid, 1, column);
    // A blank cell is caught before the kit reads it, so the caller's own message is the one that
    // tells of it.
    if (!text || quarnel::Trimmed_Both(*text).empty()) return std::nullopt;
    int n = 0;
    wk::Dlg_Grid_Get_Integer(Tile_Grid, 1, column, n);
    if (wk::Dlg_Last_Error() != 0) return std::nullopt;
    return n;
}

// Tells the user and marks the command as refused. Dispatch_Menu_Command sets the mark back to 0
// when the command is over.
void failed(std::string_view message) {
    quarnel::Report_Error(message);
    Powder_Job.Command_State = 1;
}

// Gives an empty string when the system cannot name the directory; Read_Or_Keep then does not try
// to go back to it.
std::string current_directory() {
    std::error_code ec;
    const fs::path p = fs::current_path(ec);
    return ec ? std::string() : p.string();
}

// Looks for both the slash and the system's own separator, as Windows paths may hold either.
// "jobs/quartz.qkf" gives "quartz.qkf", and a name without a separator comes back whole.
std::string after_last_separator(const std::string& path) {
    const std::size_t p = path.find_last_of(std::string("/") + rt::Path_Separator);
    return p == std::string::npos ? path : path.substr(p + 1);
}

// The chosen file's folder becomes the current directory, as the kit's file dialogs do.
void enter_folder_of(const std::string& path) {
    // A bare name has no parent folder and leaves the directory as it is. The job's file names are
    // kept without their folder, so they are found through the current directory set here.
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty()) fs::current_path(folder, ec);
}

// Mirrors the last state given to Set_Job_Controls_State, so that Dispatch_Menu_Command can turn
// away a job command that arrives while no job is held.
bool job_open = false;

// A job file that is refused leaves the job, its name and the current directory as they were,
// so that the form still shows the job held and a later Save does not write it over the
// refused file.
void Read_Or_Keep(const Powder_Job_Record& kept, const std::string& folder) {
    // By now the record already names the new file and its folder has been entered. The caller
    // must therefore have taken both kept and folder before it changed either.
    Read_Job_File();
    if (Powder_Job.Command_State == 0) {
        Show_Job_Dialog();
        return;
    }
    Powder_Job = kept;
    // The copy brings back the Command_State from before the read, so the refusal has to be marked
    // again after it.
    Powder_Job.Command_State = 1;
    std::error_code ec;
    if (!folder.empty()) fs::current_path(folder, ec);
}

// Serves both the Exit command and the window's own close request. Ending the event loop lets
// Start_Powder_Calculator go on to shut the kit down and return.
void Exit_Program() {
    wk::Close_Dialog_Window();
    wk::Quit_Event_Loop();
}

// Fits the grid to the number of atoms. At least 9 rows are shown but just the first n take
// typing: a count of 3 leaves rows 4 to 9 visible and locked, and a count of 12 gives 12 open
// rows. A count of 0 or less shuts the grid and leaves its rows as they are.
void Resize_Atom_Grid(int n) {
    if (n <= 0) {
        wk::Dlg_Enable(Atom_Grid, false);
        return;
    }
    wk::Dlg_Enable(Atom_Grid, true);
    const int rows = std::max(n, 9);
    wk::Dlg_Grid_Rows(Atom_Grid, rows);
    for (int r = 1; r <= rows; ++r) wk::Dlg_Grid_Row_Editable(Atom_Grid, r, r <= n);
}

}  // namespace

// Any state but 0 means that a job is held. The supercell fields and the atom grid are shut in
// both cases, because whether they open depends on what the job contains. Callers must therefore
// open them after this call; before it, their work would be undone.
void Set_Job_Controls_State(int state) {
    for (int id : Job_Commands) wk::Set_Dialog_Menu_Enabled(id, state != 0);
    for (int id : Job_Fields) wk::Dlg_Enable(id, state != 0);
    wk::Dlg_Enable(Box_Side_Field, false);
    wk::Dlg_Enable(Tile_Grid, false);
    wk::Dlg_Enable(Atom_Grid, false);
    job_open = state != 0;
}

// Gives the record the default job but leaves the number fields blank instead of showing its
// values. A blank number is refused when the form is collected, so the user has to fill in the
// cell, the wavelength and the rest before the job can be saved or calculated.
void Reset_Job() {
    Set_Default_Job();
    Set_Job_Controls_State(1);
    wk::Dlg_Put_Text(Title_Field, "");
    wk::Dlg_Put_Text(Group_Field, "");
    for (int col = 1; col <= 6; ++col) wk::Dlg_Grid_Put_Text(Cell_Grid, 1, col, "");
    wk::Dlg_Put_Check(Supercell_Check, false);
    // The tile counts start at 1 and not blank, so a supercell that is switched on lacks just its
    // random distortion.
    for (int col = 1; col <= 3; ++col) wk::Dlg_Grid_Put_Text(Tile_Grid, 1, col, "1");
    wk::Dlg_Put_Text(Box_Side_Field, "");
    wk::Dlg_Put_Integer(Atom_Count_Field, 0);
    wk::Dlg_Grid_Rows(Atom_Grid, 0);
    wk::Dlg_Enable(Atom_Grid, false);
    wk::Dlg_Put_Text(Lambda_Field, "");
    wk::Dlg_Put_Check(Xray_Radio, true);
    for (int col = 1; col <= 4; ++col) wk::Dlg_Grid_Put_Text(Resolution_Grid, 1, col, "");
    for (int col = 1; col <= 3; ++col) wk::Dlg_Grid_Put_Text(Range_Grid, 1, col, "");
    wk::Dlg_Put_Text(Background_Field, "");
    wk::Dlg_Put_Text(Lorentz_Field, "");
    wk::Dlg_Put_Text(Gauss_Field, "");
    // The work directory is the one value shown from the start, since the program is already
    // running in it.
    Powder_Job.Work_Directory = current_directory();
    wk::Dlg_Put_Text(Directory_Field, Powder_Job.Work_Directory);
    wk::Dlg_Put_Text(Output_Field, "");
    wk::Dlg_Put_Check(Atom_List_Check, false);
    wk::Dlg_Put_Check(Reflection_List_Check, false);
    // Has to come after Set_Job_Controls_State(1), which opened this check with the other fields;
    // the list of atoms goes with the supercell, which is off here.
    wk::Dlg_Enable(Atom_List_Check, false);
}

namespace {

// Writes into the job field by field and stops at the first one refused, with the earlier ones
// already changed; Collect_Job_Dialog undoes that. The job's old values also serve as the shown
// values for value_of, so each must be read from the form before it is overwritten.
bool collect_job_dialog() {
    Powder_Job_Record& j = Powder_Job;
    Powder_Calc_Block& c = j.Calc;
    j.Command_State = 0;
    c.Title = quarnel::Fixed_Text(wk::Dlg_Get_Text(Title_Field), Job_Title_Length);
    // A symbol left as shown keeps the job's group, which its file may give by operators or in a
    // setting that the symbol alone does not build.
    const std::string symbol(quarnel::Trimmed_Both(wk::Dlg_Get_Text(Group_Field)));
    // The comparison uses the same 20 characters that Show_Job_Dialog puts in the field, so a
    // longer symbol left alone still counts as unchanged. An empty field goes to Set_SpaceGroup in
    // any case.
    if (symbol.empty() ||
        symbol != quarnel::Trimmed_Both(quarnel::Fixed_Text(j.Group.HM_Symbol, 20)))
        quarnel::Set_SpaceGroup(quarnel::Fixed_Text(symbol, 40), j.Group);
    // The six values are gathered aside because j.Cell still supplies the shown ones during the
    // loop. Setup_Cell_Metrics then gets them all in one call.
    quarnel::Vec3 lengths{}, angles{};
    for (int col = 1; col <= 6; ++col) {
        // Columns 1 to 3 are the lengths and 4 to 6 the angles, so column 5 is Angles(2). The two
        // kinds are shown with different numbers of decimals, and each needs its own format here.
        const auto v = col <= 3 ? value_of(Cell_Grid, 1, col, j.Cell.Lengths(col), Length_Format)
                                : value_of(Cell_Grid, 1, col, j.Cell.Angles(col - 3), Angle_Format);
        if (!v) {
            failed("Problems reading cell parameters!");
            return false;
        }
        (col <= 3 ? lengths(col) : angles(col - 3)) = *v;
    }
    quarnel::Setup_Cell_Metrics(lengths, angles, j.Cell);
    j.Supercell_On = wk::Dlg_Get_Check(Supercell_Check);
    // With the supercell off, the distortion and the tile counts are not read and the job keeps
    // those it had, so texts left in the shut fields cannot cause a refusal.
    if (j.Supercell_On) {
        const auto box = value_of(Box_Side_Field, 0, 0, j.Box_Side, Box_Format);
        if (!box) {
            failed("Problem reading Random distortion parameter!");
            return false;
        }
        j.Box_Side = *box;
        for (int col = 1; col <= 3; ++col) {
            const auto n = tile_count(col);
            if (!n) {
                failed("Problem reading the Tilecraft dimensions!");
                return false;
            }
            j.Supercell_Dims(col) = *n;
        }
    }
    // The count field decides how many rows are read. The grid may show more, but those past the
    // count are locked fillers.
    const int count = wk::Dlg_Get_Integer(Atom_Count_Field);
    if (count <= 0) {
        failed("No atoms was defined!");
        return false;
    }
    // The atoms are read into a list of their own, since j.Atoms still holds what each row showed.
    // Writing them straight into the job would destroy the values needed for the comparison.
    quarnel::Atom_List_Record atoms;
    quarnel::Allocate_Atom_List(count, atoms);
    for (int r = 1; r <= count; ++r) {
        quarnel::Atom_Record& a = atoms.Atoms(r);
        a.Label = quarnel::Fixed_Text(
            quarnel::Trimmed_Both(wk::Dlg_Grid_Cell(Atom_Grid, r, 1).value_or("")),
            quarnel::Atom_Label_Length);
        a.Chem_Symbol = quarnel::Fixed_Text(
            quarnel::Trimmed_Both(wk::Dlg_Grid_Cell(Atom_Grid, r, 2).value_or("")),
            quarnel::Chem_Symbol_Length);
        // The form has no column for the scattering symbol, so it follows the chemical one.
        a.Scatt_Symbol = a.Chem_Symbol;
        // The atom the row showed, if any.
        std::optional<float> shown[5];
        // Rows past the job's earlier count have no shown value. With 2 atoms held and 3 counted,
        // the texts of row 3 are read as typed.
        if (r <= j.Atoms.Atom_Count) {
            const quarnel::Atom_Record& before = j.Atoms.Atoms(r);
            shown[0] = before.Position(1), shown[1] = before.Position(2);
            shown[2] = before.Position(3), shown[3] = before.Biso, shown[4] = before.Occ;
        }
        const char* formats[5] = {Position_Format, Position_Format, Position_Format, Biso_Format,
                                  Occ_Format};
        float v[5];
        // Columns 3 to 7 hold x, y, z, Biso and Occ and go to index col - 3, so Biso in column 6
        // lands in v[3]. The arrays shown and formats keep the same order and must change with it.
        for (int col = 3; col <= 7; ++col) {
            const auto x = value_of(Atom_Grid, r, col, shown[col - 3], formats[col - 3]);
            // A missing label or chemical symbol refuses the row with the same message as a bad
            // number.
            if (!x || a.Label.empty() || a.Chem_Symbol.empty()) {
                failed("Problem reading atoms parameters!");
                return false;
            }
            v[col - 3] = *x;
        }
        a.Position = quarnel::Vec3{v[0], v[1], v[2]};
        a.Biso = v[3];
        a.Occ = v[4];
    }
    // Replaces the old list in one step, once each row has been read.
    j.Atoms = atoms;
    const auto lambda = value_of(Lambda_Field, 0, 0, c.Lambda, Instrument_Format);
    if (!lambda) {
        failed("Problem reading wavelength value!");
        return false;
    }
    c.Lambda = *lambda;
    // 1 stands for neutrons and 0 for X-rays; Show_Job_Dialog picks the radio by the same rule.
    c.Radiation = wk::Dlg_Get_Check(Neutron_Radio) ? 1 : 0;
    float uvwx[4];
    const float uvwx_shown[4] = {c.U, c.V, c.W, c.X};
    for (int col = 1; col <= 4; ++col) {
        const auto v = value_of(Resolution_Grid, 1, col, uvwx_shown[col - 1], Instrument_Format);
        if (!v) {
            failed("Problem reading UVW, X parameters!");
            return false;
        }
        uvwx[col - 1] = *v;
    }
    // Taken over together after the loop, so a refusal in one column leaves all four old values in
    // place until then.
    c.U = uvwx[0], c.V = uvwx[1], c.W = uvwx[2], c.X = uvwx[3];
    float range[3];
    const float range_shown[3] = {c.Two_Theta_Min, c.Two_Theta_Step, c.Two_Theta_Max};
    for (int col = 1; col <= 3; ++col) {
        const auto v = value_of(Range_Grid, 1, col, range_shown[col - 1], Instrument_Format);
        if (!v) {
            failed("Problem reading Thmin, Step, Thmax parameters!");
            return false;
        }
        range[col - 1] = *v;
    }
    c.Two_Theta_Min = range[0], c.Two_Theta_Step = range[1], c.Two_Theta_Max = range[2];
    // Takes no arguments and works on the record as it stands, so it is called once the new
    // wavelength and the new range are both in it.
    Update_Stl_Max();
    const auto background = value_of(Background_Field, 0, 0, c.Background, Level_Format);
    if (!background) {
        failed("Problem reading Background level!");
        return false;
    }
    c.Background = *background;
    const auto ls = value_of(Lorentz_Field, 0, 0, c.Lorentz_Size, Level_Format);
    const auto gs = value_of(Gauss_Field, 0, 0, c.Gauss_Size, Level_Format);
    // Both sizes are read before either is tested, so a bad text in each field is named by the kit
    // before this shared message.
    if (!ls || !gs) {
        failed("Problem reading Lorentzian/Gaussian size parameter!");
        return false;
    }
    c.Lorentz_Size = *ls, c.Gauss_Size = *gs;
    j.Work_Directory = std::string(quarnel::Trimmed_Both(wk::Dlg_Get_Text(Directory_Field)));
    // The folder is entered at once because the job and output names without a folder are relative
    // to it. An empty field leaves the current directory as it is.
    if (!j.Work_Directory.empty()) {
        std::error_code ec;
        fs::current_path(j.Work_Directory, ec);
        if (ec) {
            failed("The work directory " + j.Work_Directory + " cannot be used!");
            return false;
        }
    }
    // The name whole: one cut at 80 characters wrote the pattern under another.
    j.Output_File = std::string(quarnel::Trimmed_Both(wk::Dlg_Get_Text(Output_Field)));
    if (j.Output_File.empty()) j.Output_File = Default_Output_File(j);
    // A name that holds .dat is left alone and any other gets it added: "run.dat" stays, "run"
    // becomes "run.dat". It comes after the default name is filled in, so that one is checked as
    // well.
    if (j.Output_File.find(".dat") == std::string::npos) j.Output_File += ".dat";
    // The check can be used just while the supercell is on; with it off the job keeps the choice
    // it had.
    if (j.Supercell_On) j.Save_Atom_List = wk::Dlg_Get_Check(Atom_List_Check);
    j.Save_Reflection_List = wk::Dlg_Get_Check(Reflection_List_Check);
    // A job saved with values the job file's reader refuses could not be opened again.
    if (const std::string fault = Instrument_Range_Fault(c); !fault.empty()) {
        failed(fault);
        return false;
    }
    // Values each of which its field holds may together give no pattern a file can hold (a
    // wavelength of 1e-30, a Biso of -1e30): refused naming the field that gives the one at
    // fault.
    int atom = 0;
    // The atom number stays 0 unless the fault lies in an atom, and the text then points to the
    // wavelength instead of a grid row.
    if (const std::string fault = Job_Number_Fault(j, &atom); !fault.empty()) {
        failed(fault + (atom > 0 ? " (row " + std::to_string(atom) + ", column Biso of Atoms)"
                                 : " (the field Wavelength)"));
        return false;
    }
    return true;
}

}  // namespace

// The values are taken one by one, and some are refused only together with others: a refusal
// leaves the job the window holds as it was.
bool Collect_Job_Dialog() {
    // A full copy, taken before the first field is read, so that a refusal at any later point can
    // be undone.
    const Powder_Job_Record kept = Powder_Job;
    if (collect_job_dialog()) return true;
    // This brings back the old Command_State as well, over the 1 set by failed. Callers must go by
    // the returned value and not by the state.
    Powder_Job = kept;
    return false;
}

// Fills the form from the job. Set_Job_Controls_State comes first because it shuts the supercell
// fields and the atom grid, which are then opened according to the job. The number formats must
// stay those of collect_job_dialog, or untouched texts would no longer be recognised.
void Show_Job_Dialog() {
    const Powder_Job_Record& j = Powder_Job;
    const Powder_Calc_Block& c = j.Calc;
    Set_Job_Controls_State(1);
    wk::Dlg_Put_Text(Title_Field, Trimmed(c.Title));
    wk::Dlg_Put_Text(Group_Field, quarnel::Fixed_Text(j.Group.HM_Symbol, 20));
    for (int col = 1; col <= 3; ++col) {
        wk::Dlg_Grid_Put_Text(Cell_Grid, 1, col, real_text(j.Cell.Lengths(col), Length_Format));
        wk::Dlg_Grid_Put_Text(Cell_Grid, 1, col + 3, real_text(j.Cell.Angles(col), Angle_Format));
    }
    const bool super = j.Supercell_On;
    if (super) {
        wk::Dlg_Put_Check(Supercell_Check, true);
        wk::Dlg_Put_Text(Box_Side_Field, real_text(j.Box_Side, Box_Format));
        for (int col = 1; col <= 3; ++col)
            wk::Dlg_Grid_Put_Text(Tile_Grid, 1, col, std::to_string(j.Supercell_Dims(col)));
    }
    for (int id : Supercell_Fields) wk::Dlg_Enable(id, super);
    const int n = j.Atoms.Atom_Count;
    wk::Dlg_Put_Integer(Atom_Count_Field, n);
    // At least 5 rows are shown so that a short list does not shrink the grid. The rows past n are
    // locked below: 2 atoms give 5 rows, of which 3 to 5 take no typing.
    const int rows = std::max(n, 5);
    wk::Dlg_Grid_Rows(Atom_Grid, rows);
    if (n > 0) {
        wk::Dlg_Enable(Atom_Grid, true);
        for (int r = 1; r <= n; ++r) {
            const quarnel::Atom_Record& a = j.Atoms.Atoms(r);
            wk::Dlg_Grid_Put_Text(Atom_Grid, r, 1, Trimmed(a.Label));
            wk::Dlg_Grid_Put_Text(Atom_Grid, r, 2, Trimmed(a.Chem_Symbol));
            for (int k = 1; k <= 3; ++k)
                wk::Dlg_Grid_Put_Text(Atom_Grid, r, 2 + k,
                                      real_text(a.Position(k), Position_Format));
            wk::Dlg_Grid_Put_Text(Atom_Grid, r, 6, real_text(a.Biso, Biso_Format));
            wk::Dlg_Grid_Put_Text(Atom_Grid, r, 7, real_text(a.Occ, Occ_Format));
        }
        for (int r = 1; r <= rows; ++r) wk::Dlg_Grid_Row_Editable(Atom_Grid, r, r <= n);
    } else {
        wk::Dlg_Enable(Atom_Grid, false);
    }
    wk::Dlg_Put_Text(Lambda_Field, real_text(c.Lambda, Instrument_Format));
    wk::Dlg_Put_Check(c.Radiation == 1 ? Neutron_Radio : Xray_Radio, true);
    const float uvwx[4] = {c.U, c.V, c.W, c.X};
    for (int col = 1; col <= 4; ++col)
        wk::Dlg_Grid_Put_Text(Resolution_Grid, 1, col, real_text(uvwx[col - 1], Instrument_Format));
    const float range[3] = {c.Two_Theta_Min, c.Two_Theta_Step, c.Two_Theta_Max};
    for (int col = 1; col <= 3; ++col)
        wk::Dlg_Grid_Put_Text(Range_Grid, 1, col, real_text(range[col - 1], Instrument_Format));
    wk::Dlg_Put_Text(Background_Field, real_text(c.Background, Level_Format));
    wk::Dlg_Put_Text(Lorentz_Field, real_text(c.Lorentz_Size, Level_Format));
    wk::Dlg_Put_Text(Gauss_Field, real_text(c.Gauss_Size, Level_Format));
    // Shows the current directory and not the record's field, since opening a file has just
    // entered that file's folder.
    wk::Dlg_Put_Text(Directory_Field, current_directory());
    // The job's own output name comes first. Without one it is made from the job's code: "quartz"
    // gives "quartz_powcalc.dat".
    if (!Trimmed(j.Output_File).empty())
        wk::Dlg_Put_Text(Output_Field, Trimmed(j.Output_File));
    else if (!Trimmed(j.Code).empty())
        wk::Dlg_Put_Text(Output_Field, std::string(Trimmed(j.Code)) + "_powcalc.dat");
    wk::Dlg_Put_Check(Atom_List_Check, j.Save_Atom_List);
    wk::Dlg_Put_Check(Reflection_List_Check, j.Save_Reflection_List);
}

// The two list checks go into the job at once, while the other fields wait until a command
// collects the form. The supercell check and the atom count change here just which controls can be
// used.
void Handle_Field_Change(int field) {
    switch (field) {
        case Supercell_Check: {
            const bool on = wk::Dlg_Get_Check(Supercell_Check);
            for (int id : Supercell_Fields) wk::Dlg_Enable(id, on);
            break;
        }
        case Atom_Count_Field:
            Resize_Atom_Grid(wk::Dlg_Get_Integer(Atom_Count_Field));
            break;
        case Atom_List_Check:
            Powder_Job.Save_Atom_List = wk::Dlg_Get_Check(Atom_List_Check);
            break;
        case Reflection_List_Check:
            Powder_Job.Save_Reflection_List = wk::Dlg_Get_Check(Reflection_List_Check);
            break;
        default:
            break;
    }
}

// Enters the chosen folder and names the file in the job without reading it. Read_Or_Keep does the
// reading, and takes the names and the folder back if the file is refused. False means that the
// dialog was cancelled and the job's names are unchanged.
bool Choose_Job_File() {
    wk::File_Dialog d;
    d.filter = Job_Filter;
    d.title = Job_Dialog_Title;
    d.initial = current_directory() + rt::Path_Separator + "*.qkf";
    const std::optional<std::string> chosen = wk::Open_File_Dialog(d);
    if (!chosen || Trimmed(*chosen).empty()) return false;
    enter_folder_of(*chosen);
    Powder_Job.Input_File = after_last_separator(std::string(Trimmed(*chosen)));
    // The code is the name without its extension, from which the other names are built:
    // "quartz.cif" gives "quartz", and a later Save writes "quartz.qkf".
    Powder_Job.Code = quarnel::frontend::Without_Extension(Powder_Job.Input_File);
    return true;
}

// The name the user chooses to save the job under; nothing when the dialog is cancelled.
std::optional<std::string> Choose_Save_Name() {
    wk::File_Dialog d;
    d.filter = Job_Filter;
    d.title = Job_Dialog_Title;
    // A name typed without an extension gets the job file's: the file written is the one a
    // later Save of the same name writes.
    const std::optional<std::string> chosen =
        wk::Choose_Save_Name(d, ".qkf", Powder_Job.Source.File);
    if (!chosen || Trimmed(*chosen).empty()) return std::nullopt;
    // The name returned has no folder, so the folder is entered first and the file is then written
    // relative to it.
    enter_folder_of(*chosen);
    return after_last_separator(std::string(Trimmed(*chosen)));
}

// Writes the record, not the form, so the form has to be collected first. A job with a code goes
// to CODE.qkf, with a question if that file holds another job. One without a code, as after Save
// as has cleared it, asks for a name. A cancelled dialog gives false before anything is written.
bool Write_Job_File() {
    Powder_Job_Record& j = Powder_Job;
    std::string target;
    if (!Trimmed(j.Code).empty()) {
        target = std::string(Trimmed(j.Code)) + ".qkf";
        // A file the job was not read from (the user's own keyword file beside the CIF the job
        // came from) is replaced only when the user says so; otherwise another name is asked.
        if (Replaces_Other_File(target) &&
            wk::WMessageBox(wk::Buttons_Yes_No, wk::Icon_Question, 2,
                            "The file " + target + " holds another job than the one shown" +
                                (j.Source.File.empty()
                                     ? std::string()
                                     : " (read from " + after_last_separator(j.Source.File) + ")") +
                                ". Replace it? No saves the job under another name.",
                            "Saving the job") != wk::Result_Yes_Or_OK) {
            const std::optional<std::string> chosen = Choose_Save_Name();
            if (!chosen) return false;
            target = *chosen;
            // The job is that file's from now on: a later Save writes it there.
            j.Code = quarnel::frontend::Without_Extension(target);
        }
    } else {
        const std::optional<std::string> chosen = Choose_Save_Name();
        if (!chosen) return false;
        target = *chosen;
    }
    // Set before the writing, and also the name that Print_Command prints from once the save has
    // succeeded.
    j.Input_File = target;
    return Write_Job_Keywords(j.Input_File);
}

// Needs no collected form, since Write_Template_Keywords is handed just a file name. True lets
// Dispatch_Menu_Command go on to read the job file and show it.
bool Write_Template_File() {
    wk::File_Dialog d;
    d.filter = "QKF file|*.qkf;*.cif|";
    d.title = "Saving Template for Powder Pattern Calculation";
    d.initial = "SrTiO3_Template.qkf";
    // The template is a job file: a name typed without an extension gets the job file's, and
    // any file already at the name is another job's, asked about once, as the file written.
    const std::optional<std::string> chosen = wk::Choose_Save_Name(d, ".qkf", std::string());
    if (!chosen || Trimmed(*chosen).empty()) return false;
    enter_folder_of(*chosen);
    return Write_Template_Keywords(after_last_separator(std::string(Trimmed(*chosen))));
}

void View_Listing() {
    // The listing is named after the job's code and sought in the current directory: "quartz"
    // gives "quartz.powder".
    const std::string name = std::string(Trimmed(Powder_Job.Code)) + ".powder";
    // Without a job's name the listing would be a file named ".powder", which means nothing to
    // a user; one that a calculation after Save as wrote is still shown.
    if (Trimmed(Powder_Job.Code).empty() && !rt::File_Exists(name)) {
        quarnel::Report_Info(
            "There is no job yet, so no .powder file to show: open a job or save the form first");
        return;
    }
    if (!rt::File_Exists(name)) {
        quarnel::Report_Info("The file " + name + " does not exist!");
        return;
    }
    wk::View_Text_File("PowCalc Text Editor", name);
}

void Browse_Work_Directory() {
    Powder_Job.Work_Directory = current_directory();
    const std::optional<std::string> chosen =
        wk::Directory_Dialog("Selecting Work Directory for difrago");
    // A cancelled dialog gives the current directory, which then replaces the text of the field.
    // The chosen folder is not entered by this function; collect_job_dialog does that from the
    // field.
    Powder_Job.Work_Directory = chosen ? *chosen : current_directory();
    wk::Dlg_Put_Text(Directory_Field, Powder_Job.Work_Directory);
}

// Called after a calculation that succeeded, when Output_File holds the name collected from the
// form. The workbench is started without waiting for it, so the window of difrago stays usable
// meanwhile.
void Start_Workbench() {
    const std::string name(Trimmed(Powder_Job.Output_File));
    if (!rt::File_Exists(name)) {
        quarnel::Report_Error("Sorry, the file " + name + " was not found");
        return;
    }
    // The file's name is the workbench's one argument, whatever characters it holds; a start
    // that fails the kit says.
    wk::Start_Process(Workbench_Program, {name}, wk::Process_Mode::Shown_No_Wait);
}

// Carries out one command, whatever part of the window sent it. Command_State passes the result to
// the end of the function: -1 closes the program, and 1, a refusal the user has already been told
// of, is cleared so that the next command starts from 0.
void Dispatch_Menu_Command(int command) {
    Powder_Job_Record& j = Powder_Job;
    const bool needs_job =
        std::find(Job_Commands.begin(), Job_Commands.end(), command) != Job_Commands.end();
    // Covers Close, Save, Save as, Print and Calculate, which would otherwise collect a form that
    // belongs to no job.
    if (needs_job && !job_open) return;
    switch (command) {
        case New_Command:
            Reset_Job();
            break;
        case Template_Command:
            if (Write_Template_File()) {
                Read_Job_File();
                if (j.Command_State == 0) Show_Job_Dialog();
            }
            break;
        case Open_Command: {
            // Both are taken before the dialog, because Choose_Job_File changes the job's names
            // and the current directory.
            const Powder_Job_Record kept = j;
            const std::string folder = current_directory();
            if (Choose_Job_File()) Read_Or_Keep(kept, folder);
            break;
        }
        case Close_Command:
            // Closing saves first. A form that is refused, or a save that is cancelled, leaves the
            // job open with its contents.
            if (Collect_Job_Dialog() && Write_Job_File()) {
                Reset_Job();
                // Must follow Reset_Job, which itself opens the controls for a new job; in the
                // other order the window would offer job commands with no job held.
                Set_Job_Controls_State(0);
            }
            break;
        case Save_Command:
            if (Collect_Job_Dialog()) Write_Job_File();
            break;
        case Save_As_Command:
            if (Collect_Job_Dialog()) {
                // An empty code makes Write_Job_File ask for a name instead of writing over the
                // present file.
                j.Code.clear();
                Write_Job_File();
            }
            break;
        case Exit_Command:
            // Just marks the wish to leave; the window is closed after the switch.
            j.Command_State = -1;
            break;
        case Calculate_Command:
            // The workbench starts only if the form was accepted and the calculation succeeded, so
            // it is not opened on the pattern of an earlier run after a refusal.
            if (Collect_Job_Dialog() && Calculate_Powder_Pattern()) Start_Workbench();
            break;
        case View_Command:
            View_Listing();
            break;
        case Print_Command:
            // The job as the window shows it, saved first, on the printer.
            if (Collect_Job_Dialog() && Write_Job_File()) wk::Print_Text_File(j.Input_File);
            break;
        case About_Command:
            wk::WMessageBox(wk::Buttons_OK, wk::Icon_Information, 1,
                            "difrago, the powder-pattern calculator of the Marlinde Suite\n"
                            "Written by the developers of the Marlinde Suite",
                            "About...");
            break;
        case Manual_Command: {
            const char* m = std::getenv("MARLINDE");
            // With MARLINDE unset or empty the name is empty too, and Help_File_Present decides
            // whether there is a manual to open.
            const std::string file = m && *m ? std::string(m) + "/Html/difrago.html" : "";
            if (wk::Help_File_Present(file, "difrago")) wk::Open_Help_File(file);
            break;
        }
        default:
            break;
    }
    if (j.Command_State == -1) {
        Exit_Program();
        return;
    }
    if (j.Command_State == 1) j.Command_State = 0;
}

// Opens the window before anything is put in its fields, then sets the default job in the record
// and shuts the controls. The form thus starts without a job, until New, Open, Template or the
// command line brings one.
void Open_Powder_Window() {
    wk::Dialog_Window_Handlers handlers;
    handlers.command = Dispatch_Menu_Command;
    handlers.button = [](int id) {
        if (id == Browse_Button) Browse_Work_Directory();
    };
    handlers.changed = Handle_Field_Change;
    handlers.close_request = Exit_Program;
    wk::Open_Dialog_Window("Powder Pattern Calculator",
                           {0, "Powder Pattern Calculator", Form_Controls()}, Menu(), Tools(), {1},
                           handlers);
    // Gives each one-line grid its row; the atom grid gets its rows later from the number of
    // atoms.
    for (int grid : {Cell_Grid, Tile_Grid, Resolution_Grid, Range_Grid}) wk::Dlg_Grid_Rows(grid, 1);
    Set_Default_Job();
    wk::Dlg_Put_Check(Xray_Radio, true);
    Set_Job_Controls_State(0);
}

void Open_Command_Line_Job(const std::string& argument) {
    Powder_Job_Record& j = Powder_Job;
    const std::string name = quarnel::frontend::Job_File(argument, {".cif", ".qkf"});
    if (!rt::File_Exists(name)) {
        quarnel::Report_Error("The file " + argument + " does not exist!");
        return;
    }
    // Taken before the folder is entered and the names are set, as for the Open command, so that a
    // refused file can be undone completely.
    const Powder_Job_Record kept = j;
    const std::string folder = current_directory();
    enter_folder_of(name);
    j.Input_File = after_last_separator(argument);
    j.Code = quarnel::frontend::Without_Extension(after_last_separator(name));
    // A file that cannot be read leaves the window as it starts, without a job.
    Read_Or_Keep(kept, folder);
    // Clears the refusal that Read_Or_Keep may have marked. No menu command is running here, so
    // the clearing at the end of Dispatch_Menu_Command does not take place.
    j.Command_State = 0;
}

// The window is opened before the file of the command line is read, because showing a job writes
// into its fields. Just the first argument is used, and an empty one counts as none. The loop's
// status is kept until the kit has been shut down.
int Start_Powder_Calculator(int argc, char** argv) {
    wk::Initialise(argc, argv);
    Open_Powder_Window();
    if (argc > 1 && argv[1] && *argv[1]) Open_Command_Line_Job(argv[1]);
    const int status = wk::Run_Event_Loop();
    wk::Shut_Down();
    return status;
}

}  // namespace difrago
