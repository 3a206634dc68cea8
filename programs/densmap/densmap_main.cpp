// The main window of densmap: start-up, the command loop's commands, the files taken by the
// command line, New, Open, Save and Print, the banner, help and about box, and the exit.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "densmap.h"
#include "frontend/file_names.h"
#include "frontend/program_options.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "winkit/winkit.h"
#include "winkit/winkit_graphics.h"
#include "winkit/winkit_print.h"
#include "winkit/winkit_services.h"

namespace densmap {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

namespace {

// Each entry holds its id, its text, its hint, a flag and its children. The id is what reaches
// Handle_Command when the entry is chosen, so a new command needs a case there too. Plot and Quit
// sit on the bar itself, with no children.
std::vector<winkit::Menu_Item> Main_Menu() {
    using M = winkit::Menu_Item;
    return {
        M{Menu_File,
          "&File",
          "",
          false,
          {M{Cmd_New, "&New", "Interactive Input Data", false, {}},
           M{Cmd_Open, "&Open", "Open an Input Data File", false, {}},
           M{Cmd_Save, "&Save", "Save the Current Data in a File", false, {}},
           M{Cmd_Print, "Print &File", "", false, {}}, M{Cmd_Exit, "E&xit", "", false, {}}}},
        M{Menu_Edit,
          "&Edit",
          "",
          false,
          {M{Cmd_Edit_Title, "&Title", "", false, {}},
           M{Cmd_Edit_Files, "Data Files", "", false, {}},
           M{Cmd_Edit_Cell, "&Cell Parameters", "", false, {}},
           M{Cmd_Edit_Group, "&Space Group", "", false, {}},
           M{Cmd_Edit_Atoms, "&Atoms", "", false, {}},
           M{Cmd_Edit_Lists, "&List Information", "", false, {}},
           M{Cmd_Edit_Fourier, "&Fourier Procedure", "", false, {}},
           M{Cmd_Edit_Reflections, "&Reflections", "", false, {}},
           M{Cmd_Edit_Peaks, "Scan &Peaks", "", false, {}}}},
        M{Menu_Calculations,
          "&Calculations",
          "",
          false,
          {M{Cmd_Fourier_Program, "Fourier Program", "Fourier Calculations", false, {}},
           M{Cmd_Output_Fourier,
             "Output Fourier",
             "View the Fourier Calculations Output",
             false,
             {}}}},
        M{Cmd_Plot, "&Plot", "Plot the Fourier Maps", false, {}},
        M{Menu_Help,
          "&Help",
          "",
          false,
          {M{Cmd_Help, "H&elp", "Help File", false, {}}, M{Cmd_About, "&About...", "", false, {}}}},
        M{Cmd_Quit, "&Quit", "Exit of the Graphic Part", false, {}},
    };
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for letters outside ASCII.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Opens the plot window on the loaded map; leaving it gives the main menu back.
void Plot_And_Return() {
    Open_Plot_Window();
}

void Enable(std::initializer_list<int> ids, bool on) {
    for (int id : ids) winkit::Set_Menu_Enabled(id, on);
}

}  // namespace

// The arguments come as year, month, day but are printed as day, month, year.
std::string Date_Text(int year, int month, int day) {
    return "Date: " + rt::Format_Text("(i2,a,i2,a,i4)", day, "-", month, "-", year);
}

void Draw_Map_Banner() {
    const auto size = winkit::Drawing_Pane_Size();
    // The banner is a temporary surface, made anew at the size of the pane for each call, with a
    // lower limit so that it is never empty. It is called again on a resize for that reason.
    winkit::Graphics_Surface banner(std::max(size.width, 200), std::max(size.height, 150), 1, 1);
    banner.Clear(winkit::Colour_White);
    winkit::Text_Look look;
    look.font = 2;
    look.size = 10;
    banner.Text(std::string("densmap Program ") + Program_Version +
                    " - A graphical tool for Fourier Maps (X-ray & Neutron Data)",
                0.5, 0.95, look);
    banner.Show_In_Drawing_Pane();
}

void Show_Map_Help() {
    // Without an installation folder the name stays empty and is passed on as such, so that no
    // path starting from the root is made up.
    const std::string file = quarnel::Trimmed_Both(Program.Install_Dir).empty()
                                 ? std::string()
                                 : std::string(quarnel::Trimmed_Both(Program.Install_Dir)) +
                                       Program.Path_Separator + "Html" + Program.Path_Separator +
                                       "densica.html";
    if (!winkit::Help_File_Present(file, "densmap")) return;
    // The browser command of the settings file is a program and its options: split into
    // words and started without a shell, the help file as the last argument.
    std::vector<std::string> command = quarnel::Blank_Words(Program.Browser_Command);
    // A blank setting falls back on the desktop's own opener.
    if (command.empty()) command.push_back("xdg-open");
    // The program's name is copied before the first word is erased from the list. A command of
    // "viewer -n" becomes the program "viewer" with the arguments "-n" and the help file.
    const std::string program = command.front();
    command.erase(command.begin());
    command.push_back(file);
    winkit::Start_Process(program, command, winkit::Process_Mode::Shown_No_Wait);
}

void Show_Map_About() {
    winkit::WMessageBox(
        winkit::Buttons_OK, winkit::Icon_Information, 1,
        std::string("densmap Program\nVersion: ") + Program_Version + "\nDate: " + Program_Date,
        "About densmap");
}

// Splits Job_Code into a folder and a file, moves the process into that folder and sorts the file
// by its extension into Map_Source. For "/data/run1.bin" the folder is "/data", the source 1 and
// Binary_Map_File "run1.bin". On failure Error_Flag is set, and callers must test it before using
// the fields.
void Check_Fourier_Argument() {
    Map_Program_State& p = Program;
    p.Error_Flag = false;
    std::string code(quarnel::Trimmed_Both(p.Job_Code));
    // The last separator divides folder from file. Without one, Work_Dir keeps its value and the
    // file is looked for there.
    const auto sep = code.rfind(p.Path_Separator);
    if (sep != std::string::npos) {
        p.Work_Dir = code.substr(0, sep);
        code = code.substr(sep + 1);
    }
    // The file by its full name or its stem; only the file name's own extension counts.
    p.Input_File = quarnel::frontend::Job_File(code, {".inp", ".bin", ".asc", ".map"});
    p.Job_Code = quarnel::frontend::Without_Extension(p.Input_File);
    const std::string full =
        quarnel::Trimmed_Both(p.Work_Dir).empty()
            ? p.Input_File
            : std::string(quarnel::Trimmed_Both(p.Work_Dir)) + p.Path_Separator + p.Input_File;
    std::error_code ec;
    // The overload with an error code returns false for a path that cannot be examined instead of
    // throwing, so such a path ends in the same message.
    if (!fs::is_regular_file(full, ec)) {
        quarnel::Report_Error("Input Control File Not Found: " + full);
        p.Input_File.clear();
        p.Job_Code.clear();
        p.Work_Dir = fs::current_path(ec).string();
        p.Error_Flag = true;
        return;
    }
    // Files are opened by their names alone, in the directory of the file.
    if (!quarnel::Trimmed_Both(p.Work_Dir).empty())
        fs::current_path(std::string(quarnel::Trimmed_Both(p.Work_Dir)), ec);
    // Read back from the system after the change, so a relative folder becomes an absolute one and
    // stays valid if the current folder changes later.
    p.Work_Dir = fs::current_path(ec).string();
    const std::string ext = Lower(quarnel::frontend::File_Extension(p.Input_File));
    // Map_Source is 0 for an input file, 1 for a binary map, 2 for .asc and 3 for .map. For a map
    // the name moves to the field of its kind and Input_File is emptied, since there is no input
    // file to run.
    if (ext == ".inp") {
        p.Map_Source = 0;
    } else if (ext == ".bin") {
        p.Map_Source = 1;
        p.Binary_Map_File = p.Input_File;
        p.Input_File.clear();
    } else if (ext == ".asc" || ext == ".map") {
        p.Map_Source = ext == ".asc" ? 2 : 3;
        p.Text_Map_File = p.Input_File;
        p.Input_File.clear();
    } else {
        quarnel::Report_Error("Input file type is unknown");
        p.Input_File.clear();
        p.Error_Flag = true;
    }
}

// Asks for the data of a new job, writes it to an input file named after the job code and enables
// the menus that work on it. They are enabled last, so a cancelled dialog or a failed write does
// not reach them.
void New_Fourier_Input() {
    Map_Program_State& p = Program;
    // A new job has no file of its own behind it.
    p.Input_Source_Text.clear();
    p.Input_Source_Written.clear();
    p.Input_Source_File.clear();
    Run_Input_Dialog(0);
    Draw_Map_Banner();
    if (p.Input_Cancelled) return;
    std::error_code ec;
    // The file is written under its bare name, so the process has to be in the work folder before
    // Write_Fourier_Input is called.
    if (!quarnel::Trimmed_Both(p.Work_Dir).empty())
        fs::current_path(std::string(quarnel::Trimmed_Both(p.Work_Dir)), ec);
    const std::string code(quarnel::Trimmed_Both(p.Job_Code));
    // The code is the stem of the job: the dots it holds stay.
    p.Input_File = quarnel::frontend::Job_Code(code, {".inp"}) + ".inp";
    p.Map_Source = 0;
    Write_Fourier_Input();
    if (p.Error_Flag || p.Input_Cancelled) return;
    winkit::Set_Status_Text(2, "File: " + std::string(quarnel::Trimmed_Both(p.Input_File)));
    Enable({Menu_Edit, Menu_Calculations, Cmd_Fourier_Program}, true);
}

// Loads the chosen file in place of the current job. The whole state is copied first and then
// reset, so each failure on the way can go through one function that puts everything back.
void Open_Fourier_File() {
    Map_Program_State& p = Program;
    const std::string start =
        quarnel::Trimmed_Both(p.Work_Dir).empty()
            ? std::string(1, p.Path_Separator)
            : std::string(quarnel::Trimmed_Both(p.Work_Dir)) + p.Path_Separator;
    const auto chosen = winkit::Open_File_Dialog(
        {"Fourier Input File|*.inp;*.bin;*.asc;*.map|", start, "Load Input File"});
    if (!chosen) {
        p.Work_Dir.clear();
        // Handle_Command tests this flag after the call, so a cancelled choice does not open the
        // plot window on the map of the earlier job.
        p.Input_Cancelled = true;
        Draw_Map_Banner();
        return;
    }
    // A file refused leaves the job it would replace as it was: its file, its records, its map,
    // its plot settings and its folder, where a refused file left a job half read, which the
    // Edit commands showed and Save wrote. The error flag stays set.
    const Map_Program_State kept_program = Program;
    const Fourier_Map_Input kept_input = Input;
    const Fourier_Map_Record kept_map = Map;
    const Plot_State kept_plot = Plot;
    const Enlarged_List kept_enlarged = Enlarged;
    std::error_code ec;
    // Check_Fourier_Argument changes the folder of the process, which is not part of the copied
    // state and has to be remembered separately.
    const fs::path kept_folder = fs::current_path(ec);
    const auto refused = [&] {
        Program = kept_program;
        Input = kept_input;
        Map = kept_map;
        Plot = kept_plot;
        Enlarged = kept_enlarged;
        if (!kept_folder.empty()) fs::current_path(kept_folder, ec);
        // Set after Program is restored, because the copy carries the flag from before the attempt
        // and would overwrite it. Callers learn of the refusal through it.
        Program.Error_Flag = true;
    };
    // The resets must follow the copies above, or the copies would hold an empty job. The chosen
    // name is a local value and survives them.
    Reset_Program_State();
    Reset_Plot_State();
    p.Job_Code = std::string(quarnel::Trimmed_Both(*chosen));
    Check_Fourier_Argument();
    Draw_Map_Banner();
    if (p.Error_Flag) return refused();
    if (p.Map_Source == 0) {
        if (!Read_Fourier_Input_File(p.Input_File)) {
            Fail("Error opening the input file");
            return refused();
        }
        // A line the reader refused, said with the file and the line.
        if (p.Error_Flag) return refused();
        // An input file can be run but has no map yet, so the run is enabled and Plot disabled.
        // The branch for maps sets the two the other way round.
        winkit::Set_Menu_Enabled(Cmd_Fourier_Program, true);
        winkit::Set_Menu_Enabled(Cmd_Plot, false);
        winkit::Set_Status_Text(2, "File: " + std::string(quarnel::Trimmed_Both(p.Input_File)));
    } else {
        if (p.Map_Source == 2 || p.Map_Source == 3) {
            if (!fs::is_regular_file(std::string(quarnel::Trimmed_Both(p.Text_Map_File)))) {
                Fail(p.Map_Source == 2 ? "Error opening the ASC file"
                                       : "Error opening the MAP file");
                return refused();
            }
            // The binary map is named after the text map, so run1.map goes with run1.bin. It is a
            // .map file that is converted at this point.
            p.Binary_Map_File = Stem_With_Dot(p.Text_Map_File) + "bin";
            if (p.Map_Source == 3) Convert_Text_Map_To_Binary();
            if (p.Error_Flag) return refused();
        }
        // The status line shows the file the user chose, which for a text map is not the binary
        // file read below.
        const std::string shown = p.Map_Source == 1
                                      ? std::string(quarnel::Trimmed_Both(p.Binary_Map_File))
                                      : std::string(quarnel::Trimmed_Both(p.Text_Map_File));
        Read_Binary_Map_File(p.Binary_Map_File);
        if (p.Error_Flag) return refused();
        winkit::Set_Menu_Enabled(Cmd_Fourier_Program, false);
        winkit::Set_Menu_Enabled(Cmd_Plot, true);
        winkit::Set_Status_Text(2, "File: " + shown);
    }
    Enable({Menu_Edit, Menu_Calculations}, true);
}

void Save_Fourier_Input() {
    Write_Fourier_Input();
}

void Print_Fourier_Files() {
    const auto chosen =
        winkit::Open_File_Dialog({"Fourier files|*.inp;*.out;*.fout|", "", "Print Fourier Files"});
    if (!chosen) return;
    std::string message;
    // A cancelled print also returns false, with the text "Cancelled", and is kept from being
    // reported as an error.
    if (!winkit::Print_Text(*chosen, message) && message != "Cancelled") Fail(message);
}

// Opens the main window and hooks up its events, which go to the plot or to the main menu
// depending on Plot_Window_Active. The flag is read at each event, so the same handlers serve both
// without being replaced.
void Start_Map_Front_End() {
    Reset_Plot_Window();
    winkit::Main_Window_Handlers h;
    h.command = [](int id) {
        if (Plot_Window_Active)
            Handle_Plot_Command(id);
        else
            Handle_Command(id);
    };
    h.pane = [](winkit::Pane_Event e, double x, double y) {
        if (!Plot_Window_Active) {
            if (e == winkit::Pane_Event::Resized) Draw_Map_Banner();
            return;
        }
        // Mouse events reach the plot in pane coordinates, with the buttons numbered 1 for left
        // and 3 for right. A release is passed on for the left button alone.
        if (e == winkit::Pane_Event::Resized) Redraw_Plot();
        if (e == winkit::Pane_Event::Mouse_Move) Handle_Plot_Mouse_Move(x, y);
        if (e == winkit::Pane_Event::Left_Press) Handle_Plot_Mouse_Press(1, x, y);
        if (e == winkit::Pane_Event::Right_Press) Handle_Plot_Mouse_Press(3, x, y);
        if (e == winkit::Pane_Event::Left_Release) Handle_Plot_Mouse_Release();
    };
    h.close_request = [] {
        // Closing the plot window leaves the plot; closing the main window ends the program.
        if (Plot_Window_Active)
            Leave_Map_Plot();
        else
            Exit_Sequence();
    };
    winkit::Open_Main_Window(900, 600, "densmap Program", Main_Menu(), std::move(h));
    winkit::Set_Status_Parts({5000, 3000, -1});
    // These commands need a job or its output, so they start disabled and are enabled later by the
    // functions that supply one.
    Enable(
        {Menu_Edit, Menu_Calculations, Cmd_Plot, Cmd_Save, Cmd_Fourier_Program, Cmd_Output_Fourier},
        false);
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // The C library counts years from 1900 and months from 0, hence the two additions.
    winkit::Set_Status_Text(3, Date_Text(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday));
    Load_Map_Settings();
    Reset_Plot_State();
}

// Carries out a main menu command. The Edit commands all open the same input dialog and differ in
// the page they ask for. An id without a case is ignored.
void Handle_Command(int id) {
    Map_Program_State& p = Program;
    switch (id) {
        case Cmd_New:
            New_Fourier_Input();
            break;
        case Cmd_Open:
            Open_Fourier_File();
            // An input file has source 0 and has to be run before there is a map, so the plot
            // opens straight away for map files alone.
            if (!p.Error_Flag && !p.Input_Cancelled && p.Map_Source > 0) Plot_And_Return();
            break;
        case Cmd_Save:
            Save_Fourier_Input();
            break;
        case Cmd_Print:
            Print_Fourier_Files();
            break;
        case Cmd_Exit:
        case Cmd_Quit:
            Exit_Sequence();
            break;
        case Cmd_Edit_Title:
            Run_Input_Dialog(Page_Title);
            break;
        case Cmd_Edit_Files:
            Run_Input_Dialog(Page_Files);
            break;
        case Cmd_Edit_Cell:
            Run_Input_Dialog(Page_Cell);
            break;
        case Cmd_Edit_Group:
            Run_Input_Dialog(Page_Group);
            break;
        case Cmd_Edit_Atoms:
            Run_Input_Dialog(Page_Atoms);
            break;
        case Cmd_Edit_Lists:
            Run_Input_Dialog(Page_Lists);
            break;
        case Cmd_Edit_Fourier:
            Run_Input_Dialog(Page_Fourier);
            break;
        case Cmd_Edit_Reflections:
            Run_Input_Dialog(Page_Reflections);
            break;
        case Cmd_Edit_Peaks:
            Run_Input_Dialog(Page_Peaks);
            break;
        case Cmd_Fourier_Program:
            // On a map there is no input file to run: the command does nothing.
            if (p.Map_Source != 0) break;
            Run_Fourier_Program();
            // The plot opens after two checks: the run must have produced a map without an error,
            // and that map must then load without one.
            if (p.Map_Ready && !p.Error_Flag) {
                Load_Binary_Map(false);
                if (!p.Error_Flag) Plot_And_Return();
            }
            break;
        case Cmd_Output_Fourier:
            View_Fourier_Output();
            break;
        case Cmd_Plot:
            Plot_And_Return();
            break;
        case Cmd_Help:
            Show_Map_Help();
            break;
        case Cmd_About:
            Show_Map_About();
            break;
        default:
            break;
    }
}

// Asks about unsaved input first and unsaved settings second, each when its flag is set, and then
// closes the window and ends the loop. An answer other than yes still exits, without saving.
void Exit_Sequence() {
    Map_Program_State& p = Program;
    if (p.Input_Modified) {
        quarnel::Show_Info_Box("Do you want to save the last modifications?");
        // The box itself returns nothing here; its answer is fetched afterwards, so no other box
        // may be shown between the two calls.
        if (winkit::Last_Box_Result() == winkit::Result_Yes_Or_OK) Write_Fourier_Input();
    }
    if (p.Settings_Modified) {
        quarnel::Show_Info_Box("Do you want to save the present settings?");
        if (winkit::Last_Box_Result() == winkit::Result_Yes_Or_OK) Save_Map_Settings("DENSMAP");
    }
    Remember_Map_Directory("write");
    // Tells Main_Map_Front_End that the exit has already happened, in case it comes before the
    // event loop is entered.
    Exit_Done = true;
    winkit::Close_Main_Window();
    winkit::Quit_Event_Loop();
}

void Take_Start_Argument(int argc, char** argv) {
    Map_Program_State& p = Program;
    // The name whole: one cut at a fixed width names another file.
    if (argc > 1 && argv[1]) p.Job_Code = argv[1];
    // With no file named, the remembered folder is taken up and the banner shown. Otherwise each
    // step runs if the one before left Error_Flag clear, so a bad name leaves the main window open
    // without a plot.
    if (quarnel::Trimmed_Both(p.Job_Code).empty()) {
        Remember_Map_Directory();
        Draw_Map_Banner();
    } else {
        Check_Fourier_Argument();
        if (!p.Error_Flag) Load_Binary_Map();
        if (!p.Error_Flag) Open_Plot_Window();
    }
}

// The state is reset before the window is opened, and the start argument is taken after it, since
// loading a file may draw in the window or report in it.
int Main_Map_Front_End(int argc, char** argv) {
    winkit::Initialise(argc, argv);
    Exit_Done = false;
    Reset_Program_State();
    Start_Map_Front_End();
    Take_Start_Argument(argc, argv);
    // If the program was already left while the start argument was handled, the loop is not
    // entered, as its quit request came before it began.
    return Exit_Done ? 0 : winkit::Run_Event_Loop();
}

}  // namespace densmap
