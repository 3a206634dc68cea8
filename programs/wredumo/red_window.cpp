/*
 * Runs the wredumo window over one job, held in namespace-level variables: the store, the control
 * file behind it, its code, name and directory. Opening a file fills the store, which Put_Form
 * then shows; saving goes the other way, Take_Fields gathering the form and Get_Red_Form checking
 * it before anything is written. Menu choices arrive in Command and edits in Field_Changed.
 * Take_Name changes the process's current directory, and later reads, writes and views use bare
 * file names, so it has to run before them.
 */
#include "red_window.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "frontend/file_names.h"
#include "frontend/program_options.h"
#include "numerics/fixed_text.h"
#include "winkit/winkit.h"
#include "winkit/winkit_menu_items.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"
#include "winkit/winkit_services.h"

namespace wredumo {

namespace fs = std::filesystem;
namespace wk = winkit;
using quarnel::Trimmed;

namespace {

// The values last read from a file or accepted by a save. Edits in the form don't reach it until
// Save, which also uses it as the reference for numbers the user left alone.
Red_Form_State state;
// The file the job was read from or saved as last, whose lines a save keeps.
Red_File_Source source;
// file_name carries no directory, and working_directory, once set, ends in '/', so the two are
// joined by plain concatenation. Take_Name sets all three together; code may then differ from the
// text in the form's code field.
std::string code, file_name, working_directory;
int domains_shown = 0;

constexpr const char* Red_Filter = "redumo Input Files (*.red) |*.red|";

// The position in this list is the stored format plus one, so HKL_T=7 is the eighth item. The
// order therefore can't change freely, and an eleventh entry would also need the upper bound of 10
// in Put_Form raised.
const std::vector<std::string> format_items = {
    "h, k, l, F^2, sigma(F^2) (Shelx Format, HKL_T=0)",
    "h, k, l, Int, Sigma (Free Format, HKL_T=1)",
    "Numor, h, k, l, Int, Sigma, Gamma, Nu, Phi (TA5 - J48,Two lines/reflection, HKL_T=2)",
    "h, k, l, Int, Sigma, Code, 2Theta, Omega, Chi, Phi (Marlinde,HKL_T=3)",
    "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (TARVO5 - hkl Integers, HKL_T=4)",
    "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (TARVO5 - hkl reals, HKL_T=5)",
    "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (TARVO5 - 7K4, HKL_T=6)",
    "h, k, l, F^2, Sigma(F^2), Code,  Lambda, 2Theta, Absorpt, Tbar (SXD-ISIS, HKL_T=7)",
    "Flipping Ratios - K9 (HKL_T=8)",
    "Numor,h,k,l,F2,SF2,Gamma,Omega,Chi,Phi (Miltex, HKL_T=9)",
};

// The controls that follow the Twin check box. The box itself is left out, since disabling it
// along with the rest would leave no way to turn twinning on again.
const int twin_controls[] = {Twin_Name_Field, Machine_Field, Type_Choice, Twin_Group_Field,
                             Domains_Spin, Domain_Grid, UB_Field, UB_Trf_Field};

void Error(const std::string& text) {
    wk::WMessageBox(wk::Buttons_OK, wk::Icon_Stop, 1, text, "Error Message");
}
void Info(const std::string& text) {
    wk::WMessageBox(wk::Buttons_OK, wk::Icon_Information, 1, text, "Information Message");
}

// Switches the three commands that act on an existing job: off at start and after New, on once a
// file has been read. An edit also enables Save and Run, through Field_Changed.
void File_Commands(bool on) {
    for (int id : {Save_Command, Print_Command, Run_Command}) wk::Set_Dialog_Menu_Enabled(id, on);
}

// Parts 2 and 4 are the values beside the captions that Start_Red_Window puts in parts 1 and 3.
// Nothing refreshes them by itself, so this is called after the directory or code changes.
void Show_Status() {
    wk::Set_Dialog_Status_Text(2, working_directory);
    wk::Set_Dialog_Status_Text(4, code);
}

// Working directory, file name and code from a chosen or given name.
void Take_Name(const std::string& name) {
    // For "/data/run1/nio.red" the cut falls at the last slash, giving the directory "/data/run1/"
    // and the name "nio.red". The process moves to that directory so that the bare name can be
    // opened afterwards.
    const auto cut = name.find_last_of('/');
    if (cut != std::string::npos) {
        working_directory = name.substr(0, cut + 1);
        file_name = name.substr(cut + 1);
        std::error_code error;
        fs::current_path(working_directory, error);
    } else {
        // A bare name belongs to the directory the process is already in, so only the record of
        // that directory is renewed, with the closing slash added.
        file_name = name;
        std::error_code error;
        working_directory = fs::current_path(error).string() + "/";
    }
    // The code whole: one cut at a fixed width would save, run and view another job's files.
    code = quarnel::frontend::Without_Extension(file_name);
}

// Lays the grid out for n domains but never below three rows. With n = 2 there are two titled,
// editable rows and a third that is blank and locked; with n = 0 all three are locked. Cell texts
// are not touched here; callers fill or clear them.
void Show_Grid_Rows(int n) {
    wk::Dlg_Grid_Rows(Domain_Grid, std::max(n, 3));
    for (int r = 1; r <= std::max(n, 3); ++r) {
        const bool used = r <= n;
        wk::Dlg_Grid_Row_Title(Domain_Grid, r, used ? "Domain " + std::to_string(r) : " ");
        wk::Dlg_Grid_Row_Editable(Domain_Grid, r, used);
    }
    domains_shown = n;
}

void Enable_Twin(bool on) {
    for (int id : twin_controls) wk::Dlg_Enable(id, on);
}

// Shows the store in the form. Put_Red_Form leaves a field alone when the store has no value for
// it, so the fields concerned are first loaded with what the form shows now; without that, writing
// them back would blank them.
void Put_Form() {
    Red_Form_Fields f;
    f.cell = wk::Dlg_Get_Text(Cell_Field);
    f.twin_name = wk::Dlg_Get_Text(Twin_Name_Field);
    f.twin_machine = wk::Dlg_Get_Text(Machine_Field);
    f.twin_spg = wk::Dlg_Get_Text(Twin_Group_Field);
    f.ub = wk::Dlg_Get_Text(UB_Field);
    f.ub_trf = wk::Dlg_Get_Text(UB_Trf_Field);
    f.average = wk::Dlg_Get_Check(Average_Check);
    Put_Red_Form(state, code, f);
    wk::Dlg_Put_Text(Code_Field, f.code);
    wk::Dlg_Put_Text(Title_Field, f.title);
    wk::Dlg_Put_Check(Powder_Check, f.powder);
    wk::Dlg_Put_Text(Cell_Field, f.cell);
    wk::Dlg_Put_Text(Group_Field, f.space_group);
    wk::Dlg_Put_Text(Wave_Field, f.wavelength);
    wk::Dlg_Put_Text(File_Field, f.reflection_file);
    // The clamp keeps the choice within the ten entries of format_items, even when a control file
    // gives a format number outside that list.
    wk::Dlg_Put_Combo(Format_Choice, std::clamp(f.format_item, 1, 10));
    wk::Dlg_Put_Text(Trans_Field, f.transformation);
    wk::Dlg_Put_Check(Friedel_Check, f.friedel);
    wk::Dlg_Put_Text(Scale_Field, f.scale);
    wk::Dlg_Put_Text(K_Field, f.k_vector);
    wk::Dlg_Put_Check(Average_Check, f.average);
    wk::Dlg_Put_Check(Twin_Check, f.twin);
    // For a job without twinning the twin controls keep their earlier texts and are merely
    // disabled by the call at the end.
    if (f.twin) {
        wk::Dlg_Put_Text(Twin_Name_Field, f.twin_name);
        wk::Dlg_Put_Text(Machine_Field, f.twin_machine);
        wk::Dlg_Put_Combo(Type_Choice, std::clamp(f.twin_type_item, 0, 3));
        wk::Dlg_Put_Text(Twin_Group_Field, f.twin_spg);
        wk::Dlg_Put_Text(UB_Field, f.ub);
        wk::Dlg_Put_Text(UB_Trf_Field, f.ub_trf);
        wk::Dlg_Put_Integer(Domains_Spin, f.domain_count);
        Show_Grid_Rows(f.domain_count);
        // Grid rows count from 1 and the vector from 0, hence r - 1. domain_cells must hold at
        // least domain_count entries.
        for (int r = 1; r <= f.domain_count; ++r)
            wk::Dlg_Grid_Put_Text(Domain_Grid, r, 1,
                                  f.domain_cells[static_cast<std::size_t>(r - 1)]);
    }
    Enable_Twin(f.twin);
}

// Copies the form as it stands, without checking anything; that is left to Get_Red_Form. The twin
// fields are read even when Twin is not ticked.
Red_Form_Fields Take_Fields() {
    Red_Form_Fields f;
    f.code = wk::Dlg_Get_Text(Code_Field);
    f.title = wk::Dlg_Get_Text(Title_Field);
    f.powder = wk::Dlg_Get_Check(Powder_Check);
    f.cell = wk::Dlg_Get_Text(Cell_Field);
    f.space_group = wk::Dlg_Get_Text(Group_Field);
    f.wavelength = wk::Dlg_Get_Text(Wave_Field);
    f.reflection_file = wk::Dlg_Get_Text(File_Field);
    // The list item is the format plus one, so a 0 from the combo would turn into format -1. The
    // lower bound makes it item 1, format 0.
    f.format_item = std::max(1, wk::Dlg_Get_Combo(Format_Choice));
    f.transformation = wk::Dlg_Get_Text(Trans_Field);
    f.friedel = wk::Dlg_Get_Check(Friedel_Check);
    f.scale = wk::Dlg_Get_Text(Scale_Field);
    f.k_vector = wk::Dlg_Get_Text(K_Field);
    f.average = wk::Dlg_Get_Check(Average_Check);
    f.twin = wk::Dlg_Get_Check(Twin_Check);
    f.twin_name = wk::Dlg_Get_Text(Twin_Name_Field);
    f.twin_machine = wk::Dlg_Get_Text(Machine_Field);
    f.twin_type_item = wk::Dlg_Get_Combo(Type_Choice);
    f.twin_spg = wk::Dlg_Get_Text(Twin_Group_Field);
    f.domain_count = wk::Dlg_Get_Integer(Domains_Spin);
    // A grid cell with no value becomes an empty string, so the vector gets one entry per domain
    // and its positions stay in step with the grid rows.
    for (int r = 1; r <= f.domain_count; ++r)
        f.domain_cells.push_back(wk::Dlg_Grid_Cell(Domain_Grid, r, 1).value_or(""));
    f.ub = wk::Dlg_Get_Text(UB_Field);
    f.ub_trf = wk::Dlg_Get_Text(UB_Trf_Field);
    return f;
}

void View(const std::string& name) {
    const std::string n(Trimmed(name));
    std::error_code error;
    // A relative name is looked up in the current directory, which Take_Name has set to the job's
    // own. The error_code overload reports a failed lookup as a missing file instead of throwing.
    if (!fs::exists(n, error)) {
        Info("The file " + n + " does not exist!");
        return;
    }
    wk::View_Text_File("redumo Text Editor", n);
}

// The job's file <job>.<extension> in the viewer; with no job named there is no file to look
// for, and a name made of the extension alone would send the user after a file nobody writes.
void View_Job_File(const std::string& job, const std::string& extension) {
    const std::string named(quarnel::Trimmed_Both(job));
    if (named.empty()) {
        Info("There is no job yet, so no ." + extension +
             " file to show: open a .red file or save the form first");
        return;
    }
    View(named + "." + extension);
}

// redumo names its outputs by the output code of the control file read or saved last (a save
// writes the code as that line).
void View_Output(const std::string& extension) {
    // With a control file nio.red whose output code is run2, the listing sought is run2.out; when
    // the output code is blank the job's code is used, giving nio.out.
    View_Job_File(Trimmed(state.output_code).empty() ? code : state.output_code, extension);
}

// Reads a control file; a bad one leaves the window, the store and the form as they were.
bool Open_File(const std::string& name) {
    // Take_Name overwrites these three before the reader has had a chance to refuse the file, so
    // they are kept for putting back, together with the current directory.
    const std::string keep_code = code, keep_file = file_name, keep_dir = working_directory;
    Take_Name(name);
    // The file is read into locals, and the window's store and source are replaced only after
    // success. A refusal halfway through thus can't leave a mixture of two jobs.
    Red_Form_State read;
    Red_File_Source read_source;
    std::string message;
    if (!Read_Red_File(file_name, read, message, &read_source)) {
        Error(message);
        code = keep_code;
        file_name = keep_file;
        working_directory = keep_dir;
        std::error_code error;
        if (!working_directory.empty()) fs::current_path(working_directory, error);
        return false;
    }
    state = read;
    source = read_source;
    // After a successful read a message doesn't mean refusal: it names the lines the reader took
    // nothing from. The user sees it and the job is opened all the same.
    if (!message.empty()) Error(message);
    Show_Status();
    Put_Form();
    File_Commands(true);
    return true;
}

void Save() {
    // Starts as a copy, so Get_Red_Form is handed a store that already holds the values the form
    // has no field for, such as epsilon and warn. If a field fails, the copy is dropped and the
    // store is unchanged.
    Red_Form_State taken = state;
    std::string taken_code, message;
    // Passing the store as the one shown lets a number whose field is unedited keep its full
    // value, where reading it back from the text would keep only the digits displayed.
    if (Get_Red_Form(Take_Fields(), taken, taken_code, message, &state) != 0) {
        Error(message);
        return;
    }
    state = taken;
    code = taken_code;
    wk::File_Dialog d;
    d.filter = Red_Filter;
    d.title = "Save redumo Files";
    if (!Trimmed(code).empty()) d.initial = code + ".red";
    // A name without an extension is a control file's; a file other than the one the job was
    // read from or saved to is replaced only on the user's word.
    const auto chosen = wk::Choose_Save_Name(
        d, ".red", source.text.empty() ? std::string() : working_directory + file_name);
    if (!chosen) return;
    // The chosen file name now decides the code: with "nio" in the code field and nio2.red chosen,
    // nio2 goes on the OUTFIL line. This must come before the write, which takes both the bare
    // file name and the code from here.
    Take_Name(*chosen);
    Show_Status();
    if (!Write_Red_File(file_name, state, code, message, &source)) {
        Error(message);
        return;
    }
    // The file now names its outputs by the code (its OUTFIL line), and redumo, run on it,
    // writes them so: the viewers must show those, not an earlier job's of the output code read
    // last.
    state.output_code = std::string(Trimmed(code));
}

// Runs redumo with the job's code as its one argument. The form is not saved first, so edits made
// since the last save play no part in the run.
void Run_Redumo() {
    if (Trimmed(code).empty()) {
        Info("The input file passed to redumo program was empty!");
        return;
    }
    const wk::Process_Result run = wk::Run_Process("redumo", {std::string(Trimmed(code))});
    if (run.end != wk::Process_End::Finished) {
        // A program that could not be started the kit has said already.
        if (run.end != wk::Process_End::Not_Started) Error(wk::Process_Report("redumo", run));
        // A run that stopped may still have written its listing, which tells why.
        if (run.end == wk::Process_End::Not_Started || run.end == wk::Process_End::Cancelled)
            return;
    }
    // Reached after a finished run and also after one that started but broke off without being
    // cancelled.
    View_Output("out");
}

// Receives the menu ids set up in Menu; an id it doesn't know is ignored.
void Command(int id) {
    switch (id) {
        case New_Command:
            state = Red_Form_State{};
            source = Red_File_Source{};
            code.clear();
            file_name.clear();
            File_Commands(false);
            Put_Form();
            return;
        case Open_Command: {
            wk::File_Dialog d;
            d.filter = Red_Filter;
            d.title = "Open redumo Files";
            if (const auto chosen = wk::Open_File_Dialog(d)) Open_File(*chosen);
            return;
        }
        case Save_Command: return Save();
        case Print_Command:
            // The control file as it stands on disk, printed as text.
            if (!file_name.empty()) wk::Print_Text_File(working_directory + file_name);
            return;
        case Exit_Command:
            return wk::Close_Dialog_Window();
        case Run_Command: return Run_Redumo();
        case View_Out: return View_Output("out");
        // Uses the code and not the output code, because the control file is named after the job
        // while redumo's outputs follow the OUTFIL line.
        case View_Red: return View_Job_File(code, "red");
        case View_Int: return View_Output("int");
        case View_Rej: return View_Output("rej");
        case Manual_Command: {
            const char* m = std::getenv("MARLINDE");
            // With the variable unset or empty the path stays empty and goes to Help_File_Present
            // like any other; the manual is opened only if that call returns true.
            const std::string file = m && *m ? std::string(m) + "/Html/redumo.html" : "";
            if (wk::Help_File_Present(file, "wredumo")) wk::Open_Help_File(file);
            return;
        }
        case About_Command:
            wk::WMessageBox(wk::Buttons_OK, wk::Icon_Information, 1,
                            "wredumo Program\nVersion: July - 2010\n"
                            "Written by the developers of the Marlinde Suite",
                            "About...");
            return;
        default: return;
    }
}

// Called with the id of the control that changed. Any change makes the job worth saving or
// running; Print is left as it was, since it prints the file on disk, which an edit doesn't alter.
void Field_Changed(int id) {
    for (int c : {Save_Command, Run_Command}) wk::Set_Dialog_Menu_Enabled(c, true);
    if (id == Average_Check && wk::Dlg_Get_Check(Average_Check)) {
        Red_Form_Fields f;
        std::vector<double> v;
        Red_Form_State probe;
        f.k_vector = wk::Dlg_Get_Text(K_Field);
        // The probe goes through the same checks as a save, which stop at the first failing field.
        // Giving it a valid cell keeps an empty one from hiding the answer about the k-vector; the
        // form's real cell is not examined here.
        f.cell = "1 1 1 90 90 90";
        std::string c, message;
        // Without a k-vector of three numbers the average has nothing to act on.
        if (Trimmed(f.k_vector).empty() || Get_Red_Form(f, probe, c, message) != 0 || !probe.k_given) {
            wk::Dlg_Put_Check(Average_Check, false);
        }
    } else if (id == Twin_Check) {
        const bool on = wk::Dlg_Get_Check(Twin_Check);
        Enable_Twin(on);
        if (on) Show_Grid_Rows(wk::Dlg_Get_Integer(Domains_Spin));
    } else if (id == Domains_Spin) {
        const int m = wk::Dlg_Get_Integer(Domains_Spin);
        // The texts are gathered before the grid is resized and then written back. Going from 4
        // domains to 2 keeps cells 1 and 2, and the loop runs on to row 3, which stays visible but
        // locked, to clear the old text there.
        std::vector<std::string> cells;
        for (int r = 1; r <= m; ++r)
            cells.push_back(wk::Dlg_Grid_Cell(Domain_Grid, r, 1).value_or(""));
        Show_Grid_Rows(m);
        for (int r = 1; r <= std::max(m, 3); ++r)
            wk::Dlg_Grid_Put_Text(Domain_Grid, r, 1,
                                  r <= m ? cells[static_cast<std::size_t>(r - 1)] : "");
    }
}

// Describes the form as a four-column layout. Each group's row_span must reach the row before the
// next group: the first covers rows 0 to 4, the second starts at 5. Inserting a row therefore
// means moving the ones below and widening its group.
std::vector<wk::Dialog_Control> Controls() {
    using C = wk::Dialog_Control_Kind;
    // Builds one control. Labels and group frames get id 0, as nothing addresses them later.
    auto c = [](int id, C kind, std::string text, int row, int column, int span = 2) {
        wk::Dialog_Control s;
        s.id = id;
        s.kind = kind;
        s.text = std::move(text);
        s.row = row;
        s.column = column;
        s.column_span = span;
        return s;
    };
    std::vector<wk::Dialog_Control> v;
    // A labelled control: its label in the column before it.
    auto labelled = [&](int id, C kind, const char* label, int row, int column, int span = 1) {
        v.push_back(c(0, C::Label, label, row, column, 1));
        v.push_back(c(id, kind, "", row, column + 1, span));
    };
    v.push_back(c(0, C::Group, "General Information", 0, 0, 4));
    // Applies to the control added last, so it has to follow its group's push_back directly.
    v.back().row_span = 5;
    labelled(Code_Field, C::Edit, "CodeFile", 1, 0);
    v.push_back(c(Powder_Check, C::Check,
                  "Create Output File for Powder Pattern Simulation in Marlinde", 1, 2));
    labelled(Title_Field, C::Edit, "Title:", 2, 0, 3);
    labelled(Cell_Field, C::Edit, "Cell Parameters:", 3, 0, 3);
    labelled(Group_Field, C::Edit, "Space Group:", 4, 0);
    labelled(Wave_Field, C::Edit, "Wavelength:", 4, 2);
    v.push_back(c(0, C::Group, "Reflections Information", 5, 0, 4));
    v.back().row_span = 5;
    labelled(File_Field, C::Edit, "File:", 6, 0);
    v.push_back(c(Browse_Button, C::Button, "Browse...", 6, 2));
    labelled(Format_Choice, C::Combo, "Format:", 7, 0, 3);
    labelled(Trans_Field, C::Edit, "Transf. Matrix:", 8, 0, 3);
    v.push_back(c(Friedel_Check, C::Check, "Friedel Law is satisfied", 9, 0));
    labelled(Scale_Field, C::Edit, "Scale Factor:", 9, 2);
    v.push_back(c(0, C::Group, "Magnetic Information", 10, 0, 4));
    v.back().row_span = 2;
    labelled(K_Field, C::Edit, "K-vector:", 11, 0);
    v.push_back(c(Average_Check, C::Check, "Average K-domains", 11, 2));
    v.push_back(c(0, C::Group, "TWIN Information", 12, 0, 4));
    v.back().row_span = 8;
    v.push_back(c(Twin_Check, C::Check, "Twin", 13, 0));
    labelled(Twin_Name_Field, C::Edit, "Name:", 14, 0);
    labelled(Machine_Field, C::Edit, "Diffractometer:", 14, 2);
    labelled(Type_Choice, C::Combo, "Type:", 15, 0);
    labelled(Twin_Group_Field, C::Edit, "Space Group:", 15, 2);
    labelled(Domains_Spin, C::Integer, "N. Domains:", 16, 0);
    v.push_back(c(Domain_Grid, C::Grid, "Domain matrix", 17, 0, 4));
    labelled(UB_Field, C::Edit, "UB-Matrix:", 18, 0, 3);
    labelled(UB_Trf_Field, C::Edit, "UB-Matrix Transformation:", 19, 0, 3);
    // Extra settings are added by id once the list is complete. The spin's maximum and the grid's
    // row limit are both 24 and belong together, because the spin's value is what Show_Grid_Rows
    // asks the grid for.
    for (auto& s : v) {
        if (s.id == Format_Choice) s.items = format_items;
        if (s.id == Type_Choice) s.items = {"Type 1", "Type 2", "Type 3"};
        if (s.id == Domains_Spin) s.maximum = 24;
        if (s.id == Domain_Grid) s.max_rows = 24;
    }
    return v;
}

// Builds the menu bar; the ids given here are the ones Command switches on. Run sits on the bar
// itself, between File and View, without a popup.
std::vector<wk::Menu_Item> Menu() {
    using wk::Menu_Command;
    const wk::Menu_Item file = wk::Menu_Popup(
        "File", {Menu_Command(New_Command, "New", "New Data"), Menu_Command(Open_Command, "Open"),
                 Menu_Command(Save_Command, "Save", "Save a redumo File"),
                 Menu_Command(Print_Command, "Print", "Print a redumo File"),
                 Menu_Command(Exit_Command, "Exit", "Quit of the Program")});
    const wk::Menu_Item view = wk::Menu_Popup(
        "View", {Menu_Command(View_Out, "Output File *.out"),
                 Menu_Command(View_Red, "Input file *.red"),
                 Menu_Command(View_Int, "Intensity File *.int"),
                 Menu_Command(View_Rej, "Rejected reflections *.rej")});
    const wk::Menu_Item help = wk::Menu_Popup(
        "Help", {Menu_Command(Manual_Command, "Manual"), Menu_Command(About_Command, "About ...")});
    return {file, Menu_Command(Run_Command, "Run", "Run a calculation task"), view, help};
}

}  // namespace

// Hands out the window's own store, not a copy. A change made through it isn't visible in the form
// until Put_Form runs again.
Red_Form_State& Form_State() { return state; }
const std::string& Current_Code() { return code; }

// Resets the job, opens the window and, when the first argument isn't blank, opens the control
// file it names. The window must exist before the calls that set controls and status texts, since
// those find their targets by id.
void Start_Red_Window(const std::vector<std::string>& arguments) {
    state = Red_Form_State{};
    source = Red_File_Source{};
    code.clear();
    file_name.clear();
    std::error_code error;
    working_directory = fs::current_path(error).string() + "/";
    wk::Dialog_Window_Handlers h;
    h.command = Command;
    h.button = [](int id) {
        if (id != Browse_Button) return;
        wk::File_Dialog d;
        d.filter = "Reflection Files (*.hkl) |*.hkl|*.int|";
        d.title = "Select Reflections Files";
        if (const auto chosen = wk::Open_File_Dialog(d)) {
            // Only the text field changes here; the store takes the path up at the next save.
            wk::Dlg_Put_Text(File_Field, *chosen);
            for (int c : {Save_Command, Run_Command}) wk::Set_Dialog_Menu_Enabled(c, true);
        }
    };
    h.changed = Field_Changed;
    h.close_request = [] { wk::Close_Dialog_Window(); };
    wk::Open_Dialog_Window("wredumo Program", {0, "wredumo Program", Controls()}, Menu(), {},
                           {1, 1, 1, 1, 1, 1}, h);
    wk::Set_Dialog_Status_Text(1, "Work Directory:");
    wk::Set_Dialog_Status_Text(3, "Code File:");
    wk::Set_Dialog_Status_Text(5, "Date:");
    const std::time_t now = std::time(nullptr);
    // The date takes ten characters and a terminating null, 11 in all, so 16 is enough.
    char date[16];
    std::strftime(date, sizeof date, "%d/%m/%Y", std::localtime(&now));
    wk::Set_Dialog_Status_Text(6, date);
    // Has to come before the argument is opened: Open_File turns these commands on when it
    // succeeds, and a later call here would turn them off again.
    File_Commands(false);
    wk::Dlg_Put_Check(Friedel_Check, true);
    wk::Dlg_Put_Combo(Format_Choice, 1);
    Show_Grid_Rows(0);
    if (!arguments.empty() && !Trimmed(arguments.front()).empty()) {
        // The control file by its full name or its stem; one refused leaves the form empty.
        if (!Open_File(quarnel::frontend::Job_File(arguments.front(), {".red"}))) Put_Form();
        Show_Status();
        return;
    }
    Show_Status();
    Put_Form();
}

// Program entry: argv[0] is skipped, and of the remaining arguments only the first is used. The
// event loop's status is held until the kit has been shut down and then returned.
int Main_Red_Window(int argc, char** argv) {
    wk::Initialise(argc, argv);
    Start_Red_Window(std::vector<std::string>(argv + 1, argv + argc));
    const int status = wk::Run_Event_Loop();
    wk::Shut_Down();
    return status;
}

}  // namespace wredumo
