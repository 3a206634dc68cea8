/*
 * Edits one irrevo job in a dialog, saves it as a .smb file, runs irrevo on it and shows the
 * resulting text files. The job, the text it came from and the name of its file are shared by the
 * functions here. Form values enter the job through Validate_Irreps_Form and go back through
 * Show_Irreps_Data, so a command that saves or runs validates first. Reading a file replaces the
 * job, the source and the file name together, and each successful save renews the last two,
 * because the next save merges into that source.
 */
#include "irreps_window.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "frontend/program_options.h"
#include "numerics/fixed_text.h"
#include "numerics/kept_lines.h"
#include "numerics/runtime_format.h"
#include "winkit/winkit.h"
#include "winkit/winkit_menu_items.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"
#include "winkit/winkit_services.h"

namespace wirrevo {

namespace fs = std::filesystem;
namespace wk = winkit;
namespace rt = quarnel::runtime;
namespace fe = quarnel::frontend;

namespace {

// The one job behind the form. It can lag behind what the user has typed until
// Validate_Irreps_Form runs.
Irreps_Job_Data job;
// The file the job was read from or saved as last, whose lines a save keeps.
Smb_File_Source source;
// That file's full name (empty for a new job): the one file a save replaces without a question.
std::string own_file;

constexpr const char* Smb_Filter = "irrevo Input File|*.smb|";

void Report_Error(const std::string& text) {
    wk::WMessageBox(wk::Buttons_OK, wk::Icon_Stop, 1, text, "Error Message");
}

// The text of a number as the grids show it. Cell_Number formats the stored value the same way to
// find out whether a cell was edited, so both must use this one format.
std::string Real(float x) {
    return rt::Format_Text("(f9.5)", x);
}

// A grid cell read as one number, its text whole by the grammar of a number; nothing when it is
// empty or holds no number, a damaged word (0.5,0.25, nan, 1+5, 2*0.4) refused by the kit in a
// box that names the cell. A cell that still shows `shown` as the form put it keeps that value
// whole (the form cuts it to five decimals).
std::optional<float> Cell_Number(int grid, int row, int column, float shown) {
    const std::string text(
        quarnel::Trimmed_Both(wk::Dlg_Grid_Cell(grid, row, column).value_or("")));
    if (text.empty()) return std::nullopt;
    // A stored 0.333333 is shown as 0.33333; if the cell still reads so, 0.333333 is returned, and
    // showing and saving a job does not wear its numbers down.
    if (text == quarnel::Trimmed_Both(Real(shown))) return shown;
    float x = shown;
    wk::Dlg_Grid_Get_Real(grid, row, column, x);
    // The error state is read straight after the cell, before another dialog call can change it.
    if (wk::Dlg_Last_Error() != 0) return std::nullopt;
    return x;
}

// The code and its directory from a chosen name: the name without the extension of the file.
void Take_Chosen_Name(const std::string& chosen) {
    // The directory stays in Code_Path. Codefil is left to the callers: a save gives it the whole
    // path, opening a file gives it the last part.
    job.Code_Path = fe::Without_Extension(std::string(quarnel::Trimmed_Both(chosen)));
}

// With / as the separator, /work/abc gives abc; a path without a separator is returned whole.
std::string Last_Part(const std::string& path) {
    const auto cut = path.find_last_of(job.Path_Separator);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void Label_Atom_Rows(int rows) {
    wk::Dlg_Grid_Rows(Atom_Grid, rows);
    for (int r = 1; r <= rows; ++r)
        wk::Dlg_Grid_Row_Title(Atom_Grid, r, "Atom #" + std::to_string(r));
}

// Runs when the atom count changes in the form and touches the grid alone; the job's own count
// follows at the next validation. A count of zero leaves three rows on view, disabled.
void Update_Atom_Grid() {
    const int n = wk::Dlg_Get_Integer(Atom_Count_Spin);
    if (n == 0) {
        wk::Dlg_Grid_Rows(Atom_Grid, 3);
        wk::Dlg_Enable(Atom_Grid, false);
        return;
    }
    wk::Dlg_Enable(Atom_Grid, true);
    Label_Atom_Rows(n);
}

wk::File_Dialog Smb_Dialog() {
    wk::File_Dialog d;
    d.filter = Smb_Filter;
    d.title = "irrevo Gui Interface";
    return d;
}

// The source goes along so that the save can keep the lines of the file the job came from; a
// successful write sets it to the new text and job. On failure own_file stays as it was.
bool Write_Smb_To(const std::string& path) {
    std::string message;
    if (!Write_Smb_File(job, path, message, &source)) {
        Report_Error(message);
        return false;
    }
    std::error_code error;
    // The full name is kept because validation can change the current directory, after which a
    // relative name would mean another file.
    own_file = fs::absolute(path, error).string();
    // A message after a successful write is a warning, for instance that the database's
    // representations are absent, so the result is still true.
    if (!message.empty())
        wk::WMessageBox(wk::Buttons_OK, wk::Icon_Exclamation, 1, message, "wirrevo");
    return true;
}

// The form's code names the file; where that is another job's file the user is asked first, and
// No offers another name, which the job then takes. False when nothing was written.
bool Write_Smb() {
    // A code without a directory gives a relative name, which lands in the working directory that
    // Validate_Irreps_Form has just made current.
    const std::string path = std::string(quarnel::Trimmed_Both(job.Codefil)) + ".smb";
    const auto target = wk::Save_Target(path, own_file, Smb_Dialog(), ".smb");
    if (!target) return false;
    // Another name was chosen in the dialog: the job and the form's code field take it before the
    // write, so that a following run and view use the same file.
    if (*target != path) {
        Take_Chosen_Name(*target);
        job.Codefil = job.Code_Path;
        wk::Dlg_Put_Text(Code_Field, job.Codefil);
    }
    return Write_Smb_To(*target);
}

void Save_Smb_File_As() {
    // A name without an extension is the job file's; a file other than the one the job was read
    // from or saved to is replaced only on the user's word.
    const auto chosen = wk::Choose_Save_Name(Smb_Dialog(), ".smb", own_file);
    // A cancelled dialog writes nothing.
    if (!chosen) return;
    Take_Chosen_Name(*chosen);
    job.Codefil = job.Code_Path;
    Write_Smb_To(*chosen);
}

// Sets the names of the job and reads nothing; Read_Smb_File does that next. After a cancel
// Code_Path stays as the caller left it, which is empty.
void Open_Smb_File() {
    wk::File_Dialog d;
    d.filter = Smb_Filter;
    d.title = "irrevo Gui Interface";
    const auto chosen = wk::Open_File_Dialog(d);
    if (!chosen) return;
    Take_Chosen_Name(*chosen);
    job.Codefil = Last_Part(job.Code_Path);
}

// Looks for the job's file with this extension and explains in a box why nothing can be shown,
// instead of opening an empty viewer.
void View_Irreps_File(const std::string& extension) {
    const std::string code(quarnel::Trimmed_Both(job.Codefil));
    if (code.empty()) {
        Report_Error("There is no job yet, so no ." + extension +
                     " file to show: open a .smb file or save the form first");
        return;
    }
    std::string name = code + "." + extension;
    // The cut to 80 characters comes before the test, so the name tested is the name the viewer
    // gets.
    if (name.size() > 80) name.resize(80);
    std::error_code error;
    // With an error code the test does not throw; a directory of that name counts as no file.
    if (!std::filesystem::is_regular_file(name, error)) {
        Report_Error("The file " + name + " does not exist" +
                     (extension == "smb" ? std::string() : ": irrevo has not written it"));
        return;
    }
    wk::View_Text_File("irrevo Text Editor", name);
}

// Codefil names the job, and Code_Path stands in when it is empty. An end other than a normal
// finish or a failed start is reported here.
void Run_Irreps_Program() {
    const std::string name(
        quarnel::Trimmed_Both(job.Codefil.empty() ? job.Code_Path : job.Codefil));
    // The code goes as one argument: no shell reads it.
    const wk::Process_Result run = wk::Run_Process("irrevo", {name});
    // A program that could not be started the kit has said already.
    if (run.end != wk::Process_End::Finished && run.end != wk::Process_End::Not_Started)
        Report_Error(wk::Process_Report("irrevo", run));
}

void Show_Irreps_Help() {
    const std::string dir(quarnel::Trimmed_Both(job.Installation_Directory));
    const std::string s(1, job.Path_Separator);
    // An installation directory /opt/q gives /opt/q/Html/irrevo.html, while the tag WIND selects
    // the .chm file under Help. Without a directory the name is empty, and Help_File_Present
    // decides whether anything opens.
    const std::string file = dir.empty()            ? std::string()
                             : job.OS_Tag == "WIND" ? dir + s + "Help" + s + "irrevo.chm"
                                                    : dir + s + "Html" + s + "irrevo.html";
    if (wk::Help_File_Present(file, "wirrevo")) wk::Open_Help_File(file);
}

// Changes the job and the field, not the current directory of the process; that follows when the
// form is validated. A cancelled dialog changes nothing.
void Select_Working_Directory() {
    if (const auto chosen = wk::Directory_Dialog("Select Working Directory")) {
        job.Working_Directory = *chosen;
        wk::Dlg_Put_Text(Directory_Field, job.Working_Directory);
    }
}

// Menu entries and tool buttons share these ids, so both arrive here. An id without a case is
// ignored.
void Command(int id) {
    switch (id) {
        case Run_Command:
            Validate_Irreps_Form();
            // irrevo reads the file of the code: nothing runs on a file this save did not write.
            if (job.Input_Invalid || !Write_Smb()) return;
            Run_Irreps_Program();
            View_Irreps_File("zbk");
            return;
        case Save_Command:
            Validate_Irreps_Form();
            if (!job.Input_Invalid) Write_Smb();
            return;
        case Save_As_Command:
            Validate_Irreps_Form();
            if (!job.Input_Invalid) Save_Smb_File_As();
            return;
        case New_Command:
            Clear_Irreps_Data(job);
            // The source and the file name go with the old job: otherwise the next save would
            // merge the new job into the old file's lines, or replace that file without asking.
            source = Smb_File_Source{};
            own_file.clear();
            Show_Irreps_Data();
            return;
        case Open_Command: {
            // A cancelled choice or a file that is missing or refused leaves the job that the
            // form shows.
            const Irreps_Job_Data kept = job;
            // Clearing empties Code_Path, and that is how a cancelled dialog is recognised:
            // Read_Smb_File then returns false without a message.
            Clear_Irreps_Data(job);
            Open_Smb_File();
            // Restoring the job is enough, because source and own_file are set in Read_Smb_File
            // after the file has been accepted.
            if (!Read_Smb_File()) job = kept;
            return;
        }
        case View_Zbk:
        case View_Results:
            return View_Irreps_File("zbk");
        case View_Mld:
            return View_Irreps_File("mld");
        case Edit_Input:
            return View_Irreps_File("smb");
        case Help_Command:
            return Show_Irreps_Help();
        case Exit_Command:
        case Exit_Menu_Command:
            wk::Close_Dialog_Window();
            return;
        default:
            return;
    }
}

std::vector<wk::Dialog_Control> Controls() {
    using C = wk::Dialog_Control_Kind;
    std::vector<wk::Dialog_Control> v;
    auto add = [&](int id, C kind, std::string_view text, int row, int column, int span = 1) {
        v.push_back(wk::Make_Control(id, kind, std::string(text), row, column, 1, span));
        // The pointer is good until the next control is added, since the vector may then move its
        // elements. Set the extra properties of a control before calling add or labelled again.
        return &v.back();
    };
    // Puts a label with id 0 in column 0 and the control itself in column 1 of the same row, and
    // returns the control.
    auto labelled = [&](int id, C kind, std::string_view label, int row, int span = 2) {
        add(0, C::Label, label, row, 0);
        return add(id, kind, "", row, 1, span);
    };
    labelled(Directory_Field, C::Edit, "Working Directory:", 0);
    add(Browse_Button, C::Button, "Browse...", 0, 3);
    labelled(Code_Field, C::Edit, "Code of files:", 1);
    // The frame covers rows 2 to 9, from the line above the title down to the atom grid.
    add(0, C::Group, "", 2, 0, 4)->row_span = 8;
    labelled(Title_Field, C::Edit, "Title:", 3, 3);
    labelled(Group_Field, C::Edit, "SpaceGroup (HM/Hall symbols) or generators separated by \";\"",
             4, 3);
    wk::Dialog_Control* k = add(K_Grid, C::Grid, "K-Vector", 5, 0, 4);
    for (const char* t : {"k1", "k2", "k3"}) k->columns.push_back({t, wk::Cell_Kind::Text, {}});
    k->max_rows = 1;
    // Two characters is also the width of the label in the KVEC line, both written and read.
    labelled(Zone_Field, C::Edit, "Brillouin Zone Label:", 6, 1)->maximum = 2;
    for (auto [id, text, column] :
         {std::tuple{Polar_Radio, "Polar Vector", 2}, std::tuple{Axial_Radio, "Axial Vector", 3}}) {
        wk::Dialog_Control* r = add(id, C::Radio, text, 6, column);
        // Both radio buttons belong to group 1, so they exclude each other; validation therefore
        // asks Polar_Radio alone.
        r->group = 1;
    }
    add(Database_Check, C::Check, "Use Full Physically Irreps (PIR_data.txt)", 7, 0, 2);
    labelled(Atom_Count_Spin, C::Integer, "Number of Atoms:", 8, 1)->maximum = Max_Irreps_Atoms;
    add(Sublattice_Check, C::Check, "Explicit Sublattices", 8, 2);
    add(In_Cell_Check, C::Check, "Atoms in unit cell", 8, 3);
    wk::Dialog_Control* atoms = add(Atom_Grid, C::Grid, "Atoms", 9, 0, 4);
    for (const char* t : {"Symbol", "x/a", "y/a", "z/a"})
        atoms->columns.push_back({t, wk::Cell_Kind::Text, {}});
    atoms->max_rows = 24;
    return v;
}

std::vector<wk::Menu_Item> Menu() {
    using wk::Menu_Command;
    const wk::Menu_Item gap;
    const wk::Menu_Item file = wk::Menu_Popup(
        "File", {Menu_Command(New_Command, "New", "New Data"),
                 Menu_Command(Open_Command, "Open...", "Open file"), gap,
                 Menu_Command(Save_Command, "Save", "Save data"),
                 Menu_Command(Save_As_Command, "Save as ...", "Save data as..."), gap,
                 Menu_Command(Exit_Menu_Command, "Exit", "Exit of the  program")});
    const wk::Menu_Item results = wk::Menu_Popup(
        "Results", {Menu_Command(View_Zbk, "ZBK Files", "View a ZBK extension files"),
                    Menu_Command(View_Mld, "MLD Files", "View a MLD extenxion files")});
    return {file, Menu_Command(Run_Command, "Run", "Run Calculations"), results,
            Menu_Command(Help_Command, "Help", "Help"),
            Menu_Command(Exit_Command, "Exit", "Quit of the Program")};
}

// Entries with id 0 and no text part the buttons into groups.
std::vector<wk::Tool_Button> Tools() {
    return {{New_Command, "New Data"},
            {Open_Command, "Open File"},
            {Save_Command, "Save data on File"},
            {Save_As_Command, "Save Data File as..."},
            {0, ""},
            {Run_Command, "Run irrevo program"},
            {View_Results, "View results of irrevo calculations"},
            {0, ""},
            {Help_Command, "Help"},
            {Edit_Input, "Edit current input file"},
            {0, ""},
            {Exit_Command, "Quit of program"}};
}

}  // namespace

// Hands out the job itself, not a copy: a change made through the reference is a change to what
// the form's functions use.
Irreps_Job_Data& Job() {
    return job;
}

// Takes the first argument, up to 250 characters, and ignores the rest. Without one the job keeps
// an empty Code_Path and the window starts with an empty form.
void Get_Command_Code(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return;
    const std::string a = std::string(quarnel::Trimmed_Both(
        arguments.front().substr(0, std::min<std::size_t>(arguments.front().size(), 250))));
    if (a.empty()) return;
    // The job by its .smb file's full name or its stem.
    job.Code_Path = fe::Without_Extension(fe::Job_File(a, {".smb"}));
    job.Codefil = Last_Part(job.Code_Path);
}

// Copies the form into the job and does not stop at the first fault: each one gets its own box and
// sets Input_Invalid, which callers must test before saving. Valid fields are stored even when
// others fail.
void Validate_Irreps_Form() {
    job.Input_Invalid = false;
    auto fail = [](const std::string& text) {
        Report_Error(text);
        job.Input_Invalid = true;
    };
    job.Codefil = std::string(quarnel::Trimmed_Both(wk::Dlg_Get_Text(Code_Field)));
    if (job.Codefil.empty()) fail("Codefil isn't defined, please enter a code for files!");
    job.Working_Directory = wk::Dlg_Get_Text(Directory_Field);
    if (!quarnel::Trimmed_Both(job.Working_Directory).empty()) {
        std::error_code error;
        // Making the directory current is what sends relative file names, and the irrevo run, to
        // it. A blank field leaves the current directory alone.
        fs::current_path(std::string(quarnel::Trimmed_Both(job.Working_Directory)), error);
        if (error)
            fail("The working directory " +
                 std::string(quarnel::Trimmed_Both(job.Working_Directory)) + " cannot be used");
    }
    job.Title = wk::Dlg_Get_Text(Title_Field);
    job.Space_Group_Text = wk::Dlg_Get_Text(Group_Field);
    if (quarnel::Trimmed_Both(job.Space_Group_Text).empty()) fail("Space Group isn't defined");
    bool k_ok = true;
    for (int c = 1; c <= 3; ++c) {
        // Grid columns count from 1 and the vector from 0. The stored component goes along as the
        // shown value, so an unedited cell keeps all its digits.
        const auto x = Cell_Number(K_Grid, 1, c, job.K_Vector[static_cast<std::size_t>(c - 1)]);
        if (x)
            job.K_Vector[static_cast<std::size_t>(c - 1)] = *x;
        else
            k_ok = false;
    }
    if (!k_ok) fail("K-Vector isn't defined");
    job.BZ_Label = wk::Dlg_Get_Text(Zone_Field);
    if (quarnel::Trimmed_Both(job.BZ_Label).empty()) fail("Brillouin zone isn't defined");
    job.Polar = wk::Dlg_Get_Check(Polar_Radio) ? 1 : 0;
    job.Use_PIR_Database = wk::Dlg_Get_Check(Database_Check);
    job.Atoms_In_Cell = wk::Dlg_Get_Check(In_Cell_Check);
    job.Explicit_Sublattices = wk::Dlg_Get_Check(Sublattice_Check);
    // The clamp keeps the row loop below inside the Atoms array.
    job.Atom_Count = std::clamp(wk::Dlg_Get_Integer(Atom_Count_Spin), 0, Max_Irreps_Atoms);
    bool atoms_ok = true;
    for (int r = 1; r <= job.Atom_Count; ++r) {
        Irreps_Atom& a = job.Atoms[static_cast<std::size_t>(r - 1)];
        // The label is cut to the four characters of its field in the ATOM line: Fe1_12 becomes
        // Fe1_.
        a.label =
            std::string(quarnel::Trimmed_Both(wk::Dlg_Grid_Cell(Atom_Grid, r, 1).value_or("")))
                .substr(0, 4);
        for (int c = 2; c <= 4; ++c) {
            // Column 1 holds the label, so columns 2 to 4 map to x[0] to x[2].
            const auto x = Cell_Number(Atom_Grid, r, c, a.x[static_cast<std::size_t>(c - 2)]);
            if (x)
                a.x[static_cast<std::size_t>(c - 2)] = *x;
            else
                atoms_ok = false;
        }
    }
    if (!atoms_ok) fail("Some cells of the atoms information are not defined");
}

// The counterpart of Validate_Irreps_Form: fills the controls from the job. The window must be
// open.
void Show_Irreps_Data() {
    wk::Dlg_Put_Text(Code_Field, job.Codefil);
    std::error_code error;
    // The directory shown is the one the process is in, whatever the job held before.
    job.Working_Directory = fs::current_path(error).string();
    wk::Dlg_Put_Text(Directory_Field, job.Working_Directory);
    wk::Dlg_Put_Text(Title_Field, job.Title);
    wk::Dlg_Put_Text(Group_Field, job.Space_Group_Text);
    for (int c = 1; c <= 3; ++c)
        wk::Dlg_Grid_Put_Text(K_Grid, 1, c, Real(job.K_Vector[static_cast<std::size_t>(c - 1)]));
    wk::Dlg_Put_Text(Zone_Field, job.BZ_Label);
    wk::Dlg_Put_Check(job.Polar == 1 ? Polar_Radio : Axial_Radio, true);
    wk::Dlg_Put_Check(Database_Check, job.Use_PIR_Database);
    wk::Dlg_Put_Integer(Atom_Count_Spin, job.Atom_Count);
    wk::Dlg_Put_Check(In_Cell_Check, job.Atoms_In_Cell);
    wk::Dlg_Put_Check(Sublattice_Check, job.Explicit_Sublattices);
    if (job.Atom_Count == 0) {
        wk::Dlg_Enable(Atom_Grid, false);
    } else {
        wk::Dlg_Enable(Atom_Grid, true);
        // The rows must exist before their cells are filled below.
        Label_Atom_Rows(job.Atom_Count);
        for (int r = 1; r <= job.Atom_Count; ++r) {
            const Irreps_Atom& a = job.Atoms[static_cast<std::size_t>(r - 1)];
            wk::Dlg_Grid_Put_Text(Atom_Grid, r, 1, a.label);
            for (int c = 0; c < 3; ++c)
                wk::Dlg_Grid_Put_Text(Atom_Grid, r, c + 2, Real(a.x[static_cast<std::size_t>(c)]));
        }
    }
}

// Works in steps that can each fail before anything shared is changed: the text is read, then its
// lines are parsed into a copy of the job that replaces it on success.
bool Read_Smb_File() {
    if (quarnel::Trimmed_Both(job.Code_Path).empty()) return false;
    const std::string name = std::string(quarnel::Trimmed_Both(job.Code_Path)) + ".smb";
    std::string text;
    std::vector<std::string> lines;
    if (!Read_Smb_Text(name, text, lines)) {
        Report_Error("File does not exist: " + name);
        return false;
    }
    std::vector<std::string> notes;
    std::string refusal;
    if (!Read_Smb_Lines(job, lines, name, notes, refusal)) {
        Report_Error(refusal);
        return false;
    }
    // The text is stored with the job exactly as parsed from it. A later save compares the edited
    // job with this one to find which lines changed.
    source = Smb_File_Source{text, job};
    std::error_code error;
    own_file = fs::absolute(name, error).string();
    // Notes tell of skipped or shortened items; they do not stop the file from being taken.
    for (const std::string& note : notes) Report_Error(note);
    Show_Irreps_Data();
    return true;
}

// Resets the shared state, takes the code from the arguments, opens the window and then reads the
// file. The read comes last because it fills controls that must exist by then.
void Start_Irreps_Window(const std::vector<std::string>& arguments) {
    job = Irreps_Job_Data{};
    source = Smb_File_Source{};
    own_file.clear();
    Get_Command_Code(arguments);
    wk::Dialog_Window_Handlers h;
    h.command = Command;
    h.button = [](int id) {
        if (id == Browse_Button) Select_Working_Directory();
    };
    h.changed = [](int id) {
        if (id == Atom_Count_Spin) Update_Atom_Grid();
    };
    h.close_request = [] { wk::Close_Dialog_Window(); };
    wk::Open_Dialog_Window("irrevo Gui Interface", {0, "irrevo Gui Interface", Controls()}, Menu(),
                           Tools(), {1, 1, 1}, h);
    const char* home = std::getenv("MARLINDE");
    // getenv gives a null pointer for an unset variable, which a string must not be built from.
    // Reading a file later keeps this directory, as the parser starts from a copy of the job.
    job.Installation_Directory = home ? home : "";
    wk::Dlg_Put_Check(Polar_Radio, true);
    wk::Dlg_Grid_Rows(K_Grid, 1);
    wk::Dlg_Grid_Row_Title(K_Grid, 1, "K-Vector");
    Label_Atom_Rows(24);
    // Of the 24 titled rows, 4 to 24 get a blank title, which leaves Atom #1 to Atom #3 visible on
    // an empty form.
    for (int r = 4; r <= 24; ++r) wk::Dlg_Grid_Row_Title(Atom_Grid, r, " ");
    wk::Dlg_Enable(Atom_Grid, false);
    Read_Smb_File();
}

int Main_Irreps_Window(int argc, char** argv) {
    wk::Initialise(argc, argv);
    // The program's own name, argv[0], is left out. The status is taken from the event loop before
    // the kit is shut down.
    Start_Irreps_Window(std::vector<std::string>(argv + 1, argv + argc));
    const int status = wk::Run_Event_Loop();
    wk::Shut_Down();
    return status;
}

}  // namespace wirrevo
