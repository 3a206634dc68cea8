// The window of wvaloria and its commands.
#include "bv_window.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "bv_job.h"
#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "frontend/program_options.h"
#include "frontend/suite_settings.h"
#include "messages/messages_window.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"
#include "winkit/winkit_services.h"

namespace wvaloria {

namespace rt = quarnel::runtime;
namespace fs = std::filesystem;
namespace wk = winkit;

namespace {

constexpr const char* Program_Title = "valoria GU-Interface";
constexpr const char* Qkf_Filter = "valoria Input File|*.qkf|";

// The full name of the file the job was read from or saved to last (empty for a new job): the one
// file a save replaces without a question.
std::string own_file;

std::string Label(const char* head, int number, int width) {
    return head + rt::Format_Text("(i" + std::to_string(width) + ")", number);
}

std::vector<wk::Dialog_Control> Form_Controls() {
    using K = wk::Dialog_Control_Kind;
    std::vector<wk::Dialog_Control> c;
    int row = 0;
    auto add = [&](int id, K kind, const char* text, int at_row, int column, int span,
                   int radio_group = 0, int max_rows = 0) {
        wk::Dialog_Control spec;
        spec.id = id;
        spec.kind = kind;
        spec.text = text;
        spec.row = at_row;
        spec.column = column;
        spec.column_span = span;
        spec.group = radio_group;
        spec.max_rows = max_rows;
        c.push_back(spec);
    };
    auto labelled = [&](int id, K kind, const char* label, int minimum = 0, int maximum = 0) {
        add(0, K::Label, label, row, 0, 1);
        add(id, kind, "", row, 1, 1);
        c.back().minimum = minimum;
        c.back().maximum = maximum;
        ++row;
    };
    labelled(Code_Field, K::Edit, "Code of files:");
    labelled(Directory_Field, K::Edit, "Working Directory:");
    add(Browse_Button, K::Button, "Browse...", row++, 1, 1, 0, 0);
    labelled(Title_Field, K::Edit, "Title:");
    labelled(Group_Field, K::Edit, "SpaceGroup (HM or Hall symbol):");
    labelled(Cell_Field, K::Edit, "Cell parameters: (Sigmas are optional)");
    add(Distances_Check, K::Check, "Distances Output", row, 0, 1, 0, 0);
    add(Restraints_Check, K::Check, "Restraints output", row++, 1, 1, 0, 0);
    labelled(Atom_Count_Field, K::Integer, "Number of Atoms:", 0, 450000);
    labelled(Dmax_Field, K::Edit, "Dmax (Dist, Angl)");
    labelled(Tolerance_Field, K::Edit, "Tolerance(%)");
    add(0, K::Label,
        "Example of atom string:    Fe-a      Fe+3     0.2311(2)     0.00     0.1234(2)  "
        "   0.45(1)      0.5",
        row++, 0, 2, 0, 0);
    add(Atom_Grid, K::Grid, "Write as follows: Label  Spec.   x/a    y/b   z/c   Biso   Occ", row++,
        0, 2, 0, 10000);
    add(Bvs_Radio, K::Radio, "Bond-Valence Map", row, 0, 1, 1, 0);
    add(Bvel_Radio, K::Radio, "BV-Energy-Landscape Map", row++, 1, 1, 1, 0);
    add(No_Map_Radio, K::Radio, "No Map", row, 0, 1, 1, 0);
    add(Soft_Check, K::Check, "softBVS", row++, 1, 1, 0, 0);
    labelled(Map_Text_Field, K::Edit,
             "Number of Divisions along x,y,z, Atom Species, Drmax & delta");
    add(0, K::Label, "Example for BVS/BVEL Map:   50      50      70      Li+1     8.0    0.2",
        row++, 0, 2, 0, 0);
    add(No_Ascii_Radio, K::Radio, "No ASCII Map output", row, 0, 1, 2, 0);
    add(Xyz_Ascii_Radio, K::Radio, "x,y,z,Energy Format", row++, 1, 1, 2, 0);
    add(Dens_Ascii_Radio, K::Radio, "densmap Format", row++, 0, 1, 2, 0);
    labelled(Param_Count_Field, K::Integer, "Number of user-given Bond-Valence parameters", 0, 15);
    add(Param_Grid, K::Grid, "\"C-A\", \"d0\", \"B0\" as: FE+3 O-2 1.760 0.37", row++, 0, 2, 0, 15);
    labelled(Command_Count_Field, K::Integer, "Number of QVS/VESTA commands", 0, 15);
    add(Command_Grid, K::Grid, "Ex: conn Fe O 0.0 2.4", row++, 0, 2, 0, 15);
    add(Help_Button, K::Button, "Help", row++, 1, 1, 0, 0);
    return c;
}

wk::Menu_Item Item(int id, const char* text) {
    wk::Menu_Item item;
    item.id = id;
    item.text = text;
    return item;
}

wk::Menu_Item Popup(const char* text, std::vector<wk::Menu_Item> items) {
    wk::Menu_Item item = Item(0, text);
    item.items = std::move(items);
    return item;
}

std::vector<wk::Menu_Item> Menu() {
    return {
        Popup("File",
              {Item(New_Command, "New"), Item(Open_Command, "Open..."),
               Item(Import_Command, "Import CIF"), Item(0, "-"), Item(Save_Command, "Save"),
               Item(Save_As_Command, "Save as ..."), Item(0, "-"), Item(Exit_Command, "Exit")}),
        Item(Run_Command, "Run"),
        Item(Vesta_Command, "Run-VESTA"),
        Popup("Results", {Item(Bvs_Files_Command, "BVS Files"), Item(Tpcr_Command, "TPCR Files"),
                          Item(Summary_Command, "Summary File")}),
        Item(Help_Command, "Help"),
        Item(Quit_Command, "Exit")};
}

std::vector<wk::Tool_Button> Tools() {
    return {{New_Command, "New Data"},
            {Open_Command, "Open File"},
            {Import_Command, "Import a CIF file"},
            {Save_Command, "Save data on File"},
            {Save_As_Command, "Save Data File as..."},
            {0, ""},
            {Run_Command, "Run valoria program"},
            {Results_Tool, "View results of valoria calculations"},
            {0, ""},
            {Help_Command, "Help"},
            {Edit_Input_Tool, "Edit current input file"},
            {0, ""},
            {Quit_Command, "Quit of program"}};
}

void Error_Box(const std::string& text) {
    quarnel::Report_Error(text);
}

void Show_Grid(int grid, int count, const std::vector<std::string>& lines, const char* head,
               int width) {
    if (count == 0) {
        wk::Dlg_Enable(grid, false);
        return;
    }
    wk::Dlg_Enable(grid, true);
    wk::Dlg_Grid_Rows(grid, count);
    for (int i = 1; i <= count; ++i) {
        wk::Dlg_Grid_Row_Title(grid, i, Label(head, i, width));
        wk::Dlg_Grid_Put_Text(grid, i, 1,
                              i <= static_cast<int>(lines.size()) ? lines[std::size_t(i - 1)] : "");
    }
}

// Rows 1 to count of a grid, each whole; false when the grid has fewer rows.
bool Collect_Grid(int grid, int count, std::vector<std::string>& lines) {
    lines.assign(static_cast<std::size_t>(std::max(count, 0)), std::string());
    for (int i = 1; i <= count; ++i) {
        const std::optional<std::string> cell = wk::Dlg_Grid_Cell(grid, i, 1);
        if (!cell) return false;
        lines[std::size_t(i - 1)] = *cell;
    }
    return true;
}

void Help() {
    const BV_Program_Settings& s = BV_Settings;
    if (quarnel::Trimmed_Both(s.Install_Directory).empty()) {
        wk::Help_File_Present("", Program_Title);
        return;
    }
    const std::string sep(1, s.Path_Separator);
    const std::string file = s.OS_Tag == "WIND"
                                 ? s.Install_Directory + sep + "Help" + sep + "valoria.chm"
                                 : s.Install_Directory + sep + "Html" + sep + "valoria.html";
    if (wk::Help_File_Present(file, Program_Title)) wk::Open_Help_File(file);
}

void Exit_Program() {
    wk::Close_Dialog_Window();
    wk::Quit_Event_Loop();
}

// The job's files are those of the working directory: a job chosen in another folder makes that
// folder the working directory, so that the file read, saved and run is the one chosen.
bool Enter_Job_Folder() {
    const fs::path folder = fs::path(std::string(quarnel::Trimmed(BV_Job.Job_Path))).parent_path();
    if (folder.empty()) return true;
    std::error_code ec;
    fs::current_path(folder, ec);
    if (ec) {
        Error_Box("The folder " + folder.string() + " cannot be used as the working directory");
        return false;
    }
    BV_Job.Job_Path = std::string(quarnel::Trimmed(BV_Job.Code));
    return true;
}

void Select_BV_Job_File() {
    const std::optional<std::string> chosen = wk::Open_File_Dialog({Qkf_Filter, "", Program_Title});
    if (!chosen) return;
    Take_Job_Name(*chosen);
    if (!Enter_Job_Folder()) BV_Job.Code.clear();
}

void Select_BV_Working_Directory() {
    const std::optional<std::string> chosen = wk::Directory_Dialog("Select Working Directory");
    wk::Dlg_Put_Text(Directory_Field, chosen.value_or(""));
}

}  // namespace

void Get_Command_Line_Code(const std::vector<std::string>& args) {
    if (args.empty()) return;
    BV_Settings.Argument_Name = args[0];
    // The job by its keyword file's full name or its stem; only the file name's own extension
    // counts. Names, paths and the settings' lines are taken whole throughout: one cut at a
    // fixed width would read, write or start another file than the one named.
    BV_Job.Job_Path = quarnel::frontend::Without_Extension(
        quarnel::frontend::Job_File(BV_Settings.Argument_Name, {".qkf"}));
    BV_Job.Code = quarnel::frontend::File_Name_Part(BV_Job.Job_Path);
}

void Read_VESTA_Path() {
    BV_Program_Settings& s = BV_Settings;
    const std::string sep(1, s.Path_Separator);
    if (s.OS_Tag == "WIND") {
        s.Settings_Path = quarnel::Trimmed_Both(s.Install_Directory).empty()
                              ? "tmld.set"
                              : s.Install_Directory + sep + "tmld.set";
    } else {
        const char* home = std::getenv("HOME");
        s.Settings_Path = std::string(home ? home : "") + sep + ".mlds" + sep + "tmld.set";
    }
    s.VESTA_Path.clear();
    std::ifstream in(s.Settings_Path, std::ios::binary);
    if (!in) return;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // Its lines as the launcher reads them; one that holds a NUL or a carriage return within it
    // is said with its place and not read.
    std::vector<std::string> faults;
    for (const std::string& line :
         quarnel::frontend::Settings_Lines(text, s.Settings_Path, faults)) {
        if (line.empty()) continue;
        if (line.rfind("VESTA", 0) != 0) continue;
        if (line.find('=') != std::string::npos)
            s.VESTA_Path = quarnel::frontend::Settings_Value(line);
        break;
    }
    for (const std::string& fault : faults) Error_Box(fault.substr(4));
}

void Show_BV_Job_Dialog() {
    const BV_Job_Record& j = BV_Job;
    wk::Dlg_Put_Text(Code_Field, std::string(quarnel::Trimmed_Both(j.Code)));
    std::error_code ec;
    wk::Dlg_Put_Text(Directory_Field, fs::current_path(ec).string());
    wk::Dlg_Put_Text(Title_Field, j.Title);
    wk::Dlg_Put_Text(Group_Field, j.Space_Group);
    wk::Dlg_Put_Text(Cell_Field, j.Cell_Text);
    wk::Dlg_Put_Text(Tolerance_Field, j.Tolerance_Text);
    wk::Dlg_Put_Text(Dmax_Field, j.Dmax_Text);
    wk::Dlg_Put_Check(Distances_Check, j.Distances_Output);
    wk::Dlg_Put_Check(Restraints_Check, j.Restraints_Output);
    wk::Dlg_Put_Check(Soft_Check, j.Soft_BVS);
    wk::Dlg_Put_Integer(Atom_Count_Field, j.Atom_Count);
    wk::Dlg_Put_Integer(Param_Count_Field, j.BV_Param_Count);
    wk::Dlg_Put_Integer(Command_Count_Field, j.QVS_Command_Count);
    static constexpr int maps[] = {Bvs_Radio, Bvel_Radio, No_Map_Radio};
    static constexpr int ascii[] = {No_Ascii_Radio, Xyz_Ascii_Radio, Dens_Ascii_Radio};
    if (j.Map_Kind >= 1 && j.Map_Kind <= 3) wk::Dlg_Put_Check(maps[j.Map_Kind - 1], true);
    if (j.Ascii_Map_Output >= 1 && j.Ascii_Map_Output <= 3)
        wk::Dlg_Put_Check(ascii[j.Ascii_Map_Output - 1], true);
    Show_Grid(Atom_Grid, j.Atom_Count, j.Atom_Lines, "Atom #", 12);
    Show_Grid(Param_Grid, j.BV_Param_Count, j.BV_Param_Lines, "BVSpar #", 12);
    Show_Grid(Command_Grid, j.QVS_Command_Count, j.QVS_Command_Lines, "Qvs # ", 12);
    wk::Dlg_Put_Text(Map_Text_Field, j.Map_Text);
}

void Collect_BV_Job_Dialog() {
    BV_Job_Record& j = BV_Job;
    j.Check_Failed = false;
    auto fail = [&](const std::string& text) {
        Error_Box(text);
        j.Check_Failed = true;
    };
    j.Code = std::string(quarnel::Trimmed_Both(wk::Dlg_Get_Text(Code_Field)));
    if (j.Code.empty()) fail("Codefil is not defined");
    j.Working_Directory = std::string(quarnel::Trimmed_Both(wk::Dlg_Get_Text(Directory_Field)));
    if (!j.Working_Directory.empty()) {
        std::error_code ec;
        fs::current_path(j.Working_Directory, ec);
    }
    j.Title = wk::Dlg_Get_Text(Title_Field).substr(0, 80);
    j.Space_Group = std::string(quarnel::Trimmed_Both(wk::Dlg_Get_Text(Group_Field)));
    if (j.Space_Group.empty()) fail("Space Group is not defined");
    // The fields of numbers are written as typed, for valoria to read: a number that is none
    // of the grammar (1+5, 4d-1, a decimal comma) or a count of them it cannot take would make
    // a keyword file no reader takes back. Refused, the field names it and the job keeps its
    // text. An empty one is written empty, as before: the readers' defaults stand for it.
    const auto numbers = [&](int id, std::string& target, int count, bool uncertainty) {
        const std::string text = wk::Dlg_Get_Text(id);
        const std::string refusal =
            quarnel::Trimmed_Both(text, " \t").empty()
                ? std::string()
                : Numbers_Refusal(text, wk::Dlg_Field_Name(id), count, uncertainty);
        if (!refusal.empty())
            fail(refusal);
        else
            target = text;
    };
    numbers(Cell_Field, j.Cell_Text, 6, true);
    numbers(Tolerance_Field, j.Tolerance_Text, 1, false);
    numbers(Dmax_Field, j.Dmax_Text, 2, false);
    j.Distances_Output = wk::Dlg_Get_Check(Distances_Check);
    j.Restraints_Output = wk::Dlg_Get_Check(Restraints_Check);
    j.Soft_BVS = wk::Dlg_Get_Check(Soft_Check);
    j.Map_Kind = wk::Dlg_Get_Check(Bvs_Radio) ? 1 : wk::Dlg_Get_Check(Bvel_Radio) ? 2 : 3;
    j.Ascii_Map_Output = wk::Dlg_Get_Check(Xyz_Ascii_Radio)    ? 2
                         : wk::Dlg_Get_Check(Dens_Ascii_Radio) ? 3
                                                               : 1;
    j.Atom_Count = wk::Dlg_Get_Integer(Atom_Count_Field);
    if (!Collect_Grid(Atom_Grid, j.Atom_Count, j.Atom_Lines))
        fail("Maybe some cells of the Atom information lines are not defined");
    j.Map_Text = wk::Dlg_Get_Text(Map_Text_Field);
    j.BV_Param_Count = wk::Dlg_Get_Integer(Param_Count_Field);
    if (!Collect_Grid(Param_Grid, j.BV_Param_Count, j.BV_Param_Lines))
        fail("Maybe some cells of the BVS parameters grids are not defined");
    j.QVS_Command_Count = wk::Dlg_Get_Integer(Command_Count_Field);
    if (!Collect_Grid(Command_Grid, j.QVS_Command_Count, j.QVS_Command_Lines))
        fail("Maybe some cells of the QVS commands grids are not defined");
}

void Resize_BV_Job_Grid(int field) {
    BV_Job_Record& j = BV_Job;
    const int n = wk::Dlg_Get_Integer(field);
    const int grid = field == Atom_Count_Field    ? Atom_Grid
                     : field == Param_Count_Field ? Param_Grid
                                                  : Command_Grid;
    std::vector<std::string>& list = field == Atom_Count_Field    ? j.Atom_Lines
                                     : field == Param_Count_Field ? j.BV_Param_Lines
                                                                  : j.QVS_Command_Lines;
    if (field == Param_Count_Field) j.BV_Param_Count = n;
    if (field == Command_Count_Field) j.QVS_Command_Count = n;
    if (n == 0) {
        wk::Dlg_Grid_Rows(grid, field == Atom_Count_Field ? 3 : 2);
        wk::Dlg_Enable(grid, false);
        return;
    }
    list.assign(static_cast<std::size_t>(n), std::string());
    wk::Dlg_Enable(grid, true);
    wk::Dlg_Grid_Rows(grid, n);
    for (int i = 1; i <= n; ++i)
        wk::Dlg_Grid_Row_Title(grid, i,
                               field == Atom_Count_Field    ? Label("Atom #", i, 12)
                               : field == Param_Count_Field ? Label("BVSpar #", i, 12)
                                                            : Label("Qvs #", i, 2));
}

bool Read_BV_Job_File() {
    if (quarnel::Trimmed_Both(BV_Job.Job_Path).empty()) return false;
    std::string message;
    bool taken = false;
    const bool ok = Read_BV_Job_Lines(message, &taken);
    if (!ok) Error_Box(message);
    // A file that is missing or refused changes nothing: the form shows what it showed.
    if (taken) {
        std::error_code ec;
        own_file = fs::absolute(std::string(quarnel::Trimmed(BV_Job.Code)) + ".qkf", ec).string();
        Show_BV_Job_Dialog();
        // The lines the job takes nothing from, named in one box.
        std::string unread;
        for (const std::string& line : BV_Job.Unread_Lines)
            unread += (unread.empty() ? "" : "\n") + line;
        if (!unread.empty()) Error_Box(unread);
    }
    return taken;
}

bool Write_BV_Job() {
    std::string message;
    if (!Write_BV_Job_File(message)) {
        Error_Box(message);
        return false;
    }
    std::error_code ec;
    own_file = fs::absolute(std::string(quarnel::Trimmed(BV_Job.Code)) + ".qkf", ec).string();
    return true;
}

// The job under a name the user chose, in that name's folder.
bool Write_BV_Job_As(const std::string& chosen) {
    Take_Job_Name(chosen);
    const bool written = Enter_Job_Folder() && Write_BV_Job();
    Show_BV_Job_Dialog();
    return written;
}

namespace {

// The keyword file a name chosen in the save dialog makes: the job's code is the name without
// its extension, so x.txt, x.qkf and x all write x.qkf. That file, where it holds another job
// than the one shown, is replaced only on the user's word; No shows the dialog again. Nothing
// when the dialog is cancelled.
std::optional<std::string> Choose_Job_File_Name() {
    const wk::File_Dialog dialog{Qkf_Filter, "", Program_Title};
    for (;;) {
        const std::optional<std::string> chosen = wk::Save_File_Dialog(dialog, false);
        if (!chosen || quarnel::Trimmed_Both(*chosen).empty()) return std::nullopt;
        const std::string written = quarnel::frontend::Without_Extension(*chosen) + ".qkf";
        if (!wk::Replaces_Other_File(written, own_file) ||
            wk::WMessageBox(wk::Buttons_Yes_No, wk::Icon_Question, 2,
                            wk::Replace_Question(written, ""),
                            "Saving the job") == wk::Result_Yes_Or_OK)
            return written;
    }
}

}  // namespace

void Save_BV_Job_File_As() {
    // A cancelled dialog writes nothing.
    if (const auto written = Choose_Job_File_Name()) Write_BV_Job_As(*written);
}

// The job to the file of the form's code; where that is another job's file the user is asked
// first, and No offers another name. False when nothing was written.
bool Save_BV_Job() {
    const std::string path = std::string(quarnel::Trimmed(BV_Job.Code)) + ".qkf";
    if (!wk::Replaces_Other_File(path, own_file) ||
        wk::WMessageBox(wk::Buttons_Yes_No, wk::Icon_Question, 2, wk::Replace_Question(path, ""),
                        "Saving the job") == wk::Result_Yes_Or_OK)
        return Write_BV_Job();
    // Another name, asked about as the file it makes.
    const auto other = Choose_Job_File_Name();
    return other && Write_BV_Job_As(*other);
}

void Import_BV_CIF() {
    const std::optional<std::string> chosen =
        wk::Open_File_Dialog({"valoria Input File|*.cif|", "", Program_Title});
    if (!chosen) {
        BV_Job.Code.clear();
        return;
    }
    const std::string& name = *chosen;
    const std::string target = Imported_Job_File(name);
    if (rt::File_Exists(target) &&
        wk::WMessageBox(wk::Buttons_Yes_No, wk::Icon_Question, 2,
                        "The file " + target + " exists already. Replace it?",
                        Program_Title) != wk::Result_Yes_Or_OK) {
        BV_Job.Code.clear();
        BV_Job.Job_Path.clear();
        return;
    }
    std::string message;
    if (!Import_BV_CIF_File(name, message))
        Error_Box(message);
    else if (!message.empty())
        wk::WMessageBox(wk::Buttons_OK, wk::Icon_Exclamation, 1, message, Program_Title);
}

void View_BV_Text_File(const std::string& extension, const std::string& name) {
    const std::string code(quarnel::Trimmed_Both(BV_Job.Code));
    if (code.empty() && name.empty()) {
        quarnel::Report_Info("There is no job yet, so no ." + extension +
                             " file to show: open a job or save the form first");
        return;
    }
    const std::string file = name.empty() ? code + "." + extension : name;
    if (!rt::File_Exists(file)) {
        quarnel::Report_Info("The file " + file + " does not exist!");
        return;
    }
    wk::View_Text_File("valoria Text Editor", file);
}

namespace {

// Why a run of valoria failed: the lines it wrote just before the line that ends it in error
// (its message, with the file it names), else its last line.
std::string Failure_Reason(const wk::Process_Result& run) {
    std::vector<std::string> lines;
    std::istringstream output(run.output);
    for (std::string line; std::getline(output, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::string(quarnel::Trimmed_Both(line)));
    }
    std::size_t end = 0;
    while (end < lines.size() && lines[end].find("finished in error") == std::string::npos) ++end;
    if (end == lines.size()) return run.last_message;
    while (end > 0 && lines[end - 1].empty()) --end;
    std::size_t first = end;
    while (first > 0 && !lines[first - 1].empty()) --first;
    std::string reason;
    for (std::size_t k = first; k < end; ++k) reason += (reason.empty() ? "" : "\n") + lines[k];
    return reason.empty() ? run.last_message : reason;
}

}  // namespace

void Run_BV_Console_Program(const std::string& program) {
    const std::string code(quarnel::Trimmed_Both(BV_Job.Code));
    wk::Set_Dialog_Status_Text(1, "valoria Program is running...");
    // The code reaches the program as its one argument, whatever characters it holds; the
    // kit's note shows the run and offers Cancel.
    const wk::Process_Result run = wk::Run_Process(program, {code});
    wk::Set_Dialog_Status_Text(1, "");
    // A program that could not be started the kit has said already.
    if (run.end != wk::Process_End::Finished && run.end != wk::Process_End::Not_Started) {
        wk::Process_Result told = run;
        told.last_message = Failure_Reason(run);
        Error_Box(wk::Process_Report(program, told));
    }
}

void Start_BV_VESTA() {
    const std::string project = std::string(quarnel::Trimmed_Both(BV_Job.Code)) + "_str.vesta";
    if (!rt::File_Exists(project)) {
        wk::WMessageBox(wk::Buttons_OK, wk::Icon_Information, 1,
                        "The file: " + project + " does not exist!", "Info_Message");
        return;
    }
    // The user's setting names one program, quoted or not; the project is its one argument.
    std::string path(quarnel::Trimmed_Both(BV_Settings.VESTA_Path));
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    wk::Start_Process(path, {project}, wk::Process_Mode::Shown_No_Wait);
}

void BV_Command(int id) {
    switch (id) {
        case New_Command:
            Reset_BV_Job();
            own_file.clear();
            Show_BV_Job_Dialog();
            break;
        case Open_Command: {
            // A cancelled choice, or a file that is missing or refused, keeps the job that the
            // form shows, in its working directory.
            const BV_Job_Record kept = BV_Job;
            std::error_code ec;
            const fs::path kept_folder = fs::current_path(ec);
            Reset_BV_Job();
            Select_BV_Job_File();
            if (quarnel::Trimmed_Both(BV_Job.Code).empty() || !Read_BV_Job_File()) {
                BV_Job = kept;
                fs::current_path(kept_folder, ec);
            }
            break;
        }
        case Import_Command:
            Reset_BV_Job();
            own_file.clear();
            Import_BV_CIF();
            if (!quarnel::Trimmed_Both(BV_Job.Code).empty()) Read_BV_Job_File();
            break;
        case Save_Command: {
            Collect_BV_Job_Dialog();
            if (!BV_Job.Check_Failed) Save_BV_Job();
            break;
        }
        case Save_As_Command:
            Collect_BV_Job_Dialog();
            if (!BV_Job.Check_Failed) Save_BV_Job_File_As();
            break;
        case Run_Command: {
            Collect_BV_Job_Dialog();
            // A failed check leaves the form's edits in place: nothing is read back over them.
            if (BV_Job.Check_Failed) break;
            // valoria reads the file of the code: nothing runs on a file this save did not write.
            if (!Save_BV_Job()) break;
            Run_BV_Console_Program("valoria");
            View_BV_Text_File("bvs");
            Read_BV_Job_File();
            break;
        }
        case Vesta_Command:
            if (!quarnel::Trimmed_Both(BV_Settings.VESTA_Path).empty())
                Start_BV_VESTA();
            else
                wk::WMessageBox(wk::Buttons_OK, wk::Icon_Information, 1,
                                "VESTA is not set up: the settings of the suite's tool bar "
                                "(dockline) name no VESTA program",
                                "Info_Message");
            break;
        case Bvs_Files_Command:
        case Results_Tool:
            View_BV_Text_File("bvs");
            break;
        case Tpcr_Command:
            View_BV_Text_File("", "QRNL_Restraints.tpcr");
            break;
        case Summary_Command:
            if (quarnel::Trimmed_Both(BV_Job.Code).empty())
                quarnel::Report_Info(
                    "There is no job yet, so no summary file (<code>_sum.bvs) "
                    "to show: open a job or save the form first");
            else
                View_BV_Text_File("", std::string(quarnel::Trimmed_Both(BV_Job.Code)) + "_sum.bvs");
            break;
        case Edit_Input_Tool:
            View_BV_Text_File("qkf");
            break;
        case Help_Command:
            Help();
            break;
        case Exit_Command:
        case Quit_Command:
            Exit_Program();
            break;
        default:
            break;
    }
}

void Start_BV_Window(const std::vector<std::string>& args) {
    BV_Settings = BV_Program_Settings{};
    BV_Job = BV_Job_Record{};
    Reset_BV_Job();
    BV_Job.Map_Kind = 0;
    BV_Job.Ascii_Map_Output = 0;
    Get_Command_Line_Code(args);
    wk::Dialog_Window_Handlers handlers;
    handlers.command = BV_Command;
    handlers.button = [](int id) {
        if (id == Help_Button)
            Help();
        else
            Select_BV_Working_Directory();
    };
    handlers.changed = [](int id) {
        if (id == Atom_Count_Field || id == Param_Count_Field || id == Command_Count_Field)
            Resize_BV_Job_Grid(id);
    };
    handlers.close_request = Exit_Program;
    wk::Open_Dialog_Window(Program_Title, {0, Program_Title, Form_Controls()}, Menu(), Tools(),
                           {1, 1, 1}, handlers);
    const char* install = std::getenv("MARLINDE");
    BV_Settings.Install_Directory = install ? install : "";
    BV_Settings.OS_Tag = std::string(rt::Operating_System);
    BV_Settings.Path_Separator = BV_Settings.OS_Tag == "WIND" ? '\\' : '/';
    Read_VESTA_Path();
    // The start-up state: no map, no text map, the check boxes off and the counts 0.
    wk::Dlg_Put_Check(No_Map_Radio, true);
    wk::Dlg_Put_Check(No_Ascii_Radio, true);
    Show_Grid(Atom_Grid, 0, {}, "Atom #", 12);
    Show_Grid(Param_Grid, 0, {}, "BVSpar #", 12);
    Show_Grid(Command_Grid, 0, {}, "Qvs # ", 12);
    own_file.clear();
    if (Enter_Job_Folder()) Read_BV_Job_File();
}

int Main_Bond_Valence_Window(int argc, char** argv) {
    wk::Initialise(argc, argv);
    Start_BV_Window(std::vector<std::string>(argv + 1, argv + argc));
    const int status = wk::Run_Event_Loop();
    wk::Shut_Down();
    return status;
}

}  // namespace wvaloria
