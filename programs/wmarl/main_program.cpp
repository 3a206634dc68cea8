#include "main_program.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/data/free_numbers.h"
#include "engine/io/run_io.h"
#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "live_plot.h"
#include "message_layer.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "run_start.h"
#include "run_state.h"
#include "run_stop.h"
#include "sequential_window.h"
#include "winkit/winkit.h"

namespace wmarl {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

namespace {

constexpr int Directory_Unit = 33;
constexpr int Dimension_Unit = 89;
constexpr int Control_Unit = 73;

// The zoom rectangle of the drawing pane, in drawing units.
struct Drag_State {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool dragging = false;
};
Drag_State Drag;

std::string current_directory() {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    return ec ? std::string() : With_Separator(here.string());
}

void change_directory(const std::string& directory) {
    if (quarnel::Trimmed(directory).empty()) return;
    std::error_code ec;
    fs::current_path(std::string(quarnel::Trimmed(directory)), ec);
    // A directory that has gone since the file was written: the program stays where it is.
    if (ec) Work_Directory = current_directory();
}

// The text strictly between the first and the last double quote, when there is one.
std::string without_quotes(const std::string& arg) {
    const auto first = arg.find('"');
    if (first == std::string::npos) return arg;
    const auto last = arg.rfind('"');
    return last > first ? arg.substr(first + 1, last - first - 1) : arg.substr(first + 1);
}

void write_directory_file() {
    if (!Directory_File_Open) return;
    if (rt::Open_Unit(Directory_Unit, Last_Directory_File_Name(),
                      {rt::File_Status::Replace, rt::File_Action::Write}) != rt::IO_OK)
        return;
    rt::Write_Line(Directory_Unit, quarnel::Trimmed(Work_Directory));
    rt::Write_Line(Directory_Unit, Job_Code());
    rt::Close_Unit(Directory_Unit);
}

// Without arguments: the working directory of the last session.
void restore_work_directory() {
    Work_Directory.clear();
    const std::string name = Last_Directory_File_Name();
    if (rt::File_Exists(name)) {
        Directory_File_Open =
            rt::Open_Unit(Directory_Unit, name, {rt::File_Status::Old, rt::File_Action::Read}) ==
            rt::IO_OK;
        std::string line;
        if (Directory_File_Open && rt::Read_Line(Directory_Unit, line) == rt::IO_OK)
            Work_Directory = With_Separator(std::string(quarnel::Trimmed_Left(line)));
        rt::Close_Unit(Directory_Unit);
    } else {
        Directory_File_Open =
            rt::Open_Unit(Directory_Unit, name, {rt::File_Status::New, rt::File_Action::Write}) ==
            rt::IO_OK;
        rt::Close_Unit(Directory_Unit);
    }
    change_directory(Work_Directory);
}

void set_mode_marks(bool sequential) {
    winkit::Set_Menu_Check(Menu_Sequential, sequential);
    winkit::Set_Menu_Check(Menu_Normal, !sequential);
}

std::vector<winkit::Menu_Item> main_menu() {
    return {
        {Menu_Load, "Load", "Load ZID File", false, {}},
        {Menu_Edit_ZID, "Edit ZID", "", false, {}},
        {0,
         "Mode",
         "",
         false,
         {{Menu_Sequential, "Sequential", "", true, {}},
          {Menu_Normal, "Normal", "Normal Operation", true, {}}}},
        {Menu_Run, "Run", "Execute Marlinde Program", false, {}},
        {Menu_Stop, "Stop", "Stop the run at the end of the current cycle", false, {}},
        {Menu_Exit, "Exit", "Quit of the Program", false, {}},
    };
}

void redraw_full_range() {
    Set_Plot_Limits();
    Init_Plot_Area();
    Draw_Live_Plot(1);
}

void zoom(double ux1, double uy1, double ux2, double uy2) {
    double x1, y1, x2, y2;
    Pane_To_Plot(ux1, uy1, x1, y1);
    Pane_To_Plot(ux2, uy2, x2, y2);
    Plot_Limits.x_min = static_cast<float>(std::min(x1, x2));
    Plot_Limits.x_max = static_cast<float>(std::max(x1, x2));
    Plot_Limits.y_min = static_cast<float>(std::min(y1, y2));
    Plot_Limits.y_max = static_cast<float>(std::max(y1, y2));
    Plot_Limits.y_offset = 0.08f * (Plot_Limits.y_max - Plot_Limits.y_min);
    Init_Plot_Area();
    Draw_Live_Plot(1);
}

}  // namespace

void Handle_Pane_Event(winkit::Pane_Event event, double x, double y) {
    // While a run goes its arrays change under the plot: the cycle's refresh redraws it.
    if (!Loaded || Run_In_Progress()) return;
    using winkit::Pane_Event;
    switch (event) {
        case Pane_Event::Left_Press:
            winkit::Enable_Pane_Tracking(true);
            Drag = {x, y, x, y, true};
            winkit::Set_Outline_Rectangle(std::array<double, 4>{x, y, x, y});
            break;
        case Pane_Event::Right_Press:
            redraw_full_range();
            break;
        case Pane_Event::Left_Release:
            winkit::Set_Outline_Rectangle(std::nullopt);
            winkit::Enable_Pane_Tracking(false);
            if (Drag.dragging && (std::abs(x - Drag.x0) > 0.001 || std::abs(y - Drag.y0) > 0.001))
                zoom(Drag.x0, Drag.y0, x, y);
            Drag.dragging = false;
            break;
        case Pane_Event::Mouse_Move:
            if (!Drag.dragging) break;
            Drag.x1 = x;
            Drag.y1 = y;
            winkit::Set_Outline_Rectangle(std::array<double, 4>{Drag.x0, Drag.y0, x, y});
            break;
        case Pane_Event::Resized:
            Init_Plot_Area();
            Draw_Live_Plot(1);
            break;
    }
}

namespace {

// The head of the control file named on the command line: the multi-pattern form, or a Job
// of a calculated pattern whose "data" is the job itself.
void scan_command_line_control_file() {
    engine::Multi_Pattern_Sequence = false;
    const std::string name = Job_Code() + ".zid";
    if (rt::Open_Unit(Control_Unit, name, {rt::File_Status::Old, rt::File_Action::Read}) !=
        rt::IO_OK) {
        Show_Error_Box("! Error opening the " + name + " file !");
        return;
    }
    std::string line;
    for (int count = 0; count < 10 && rt::Read_Line(Control_Unit, line) == rt::IO_OK; ++count) {
        if (line.find("NPATT") != std::string::npos) {
            engine::Multi_Pattern_Sequence = true;
            break;
        }
        if (line.find("!Job") == std::string::npos) continue;
        int job = 0;
        if (rt::Read_Line(Control_Unit, line) == rt::IO_OK &&
            rt::Read_List(line, job) == rt::IO_OK && (std::abs(job) == 2 || std::abs(job) == 3)) {
            Set_Data_File_Name(Job_Code());
            engine::Multi_Pattern_Sequence = true;
            break;
        }
    }
    rt::Close_Unit(Control_Unit);
}

void start_from_control_file(const std::vector<std::string>& arguments) {
    const std::string argument(quarnel::Trimmed(without_quotes(arguments[0])));
    // An absolute path stands for itself; anything else is taken in the working directory.
    const std::string path = fs::path(argument).is_absolute()
                                 ? argument
                                 : std::string(quarnel::Trimmed(Work_Directory)) + argument;
    std::string name, directory;
    Split_Path(path, name, directory);
    if (!directory.empty()) {
        // The folder whole: one cut at a fixed width entered another at the next start.
        Work_Directory = directory;
        change_directory(directory);
    }
    const auto dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    const bool zid = ext == "zid" || ext == "ZID" || ext == "Zid" || ext == "ZId";
    Set_Job_Code(zid ? name.substr(0, dot) : name);
    // A control file whose head cannot be read is named with its line, and neither a data
    // file is asked for nor a run started; a missing one is said below and by the run.
    const std::string control = Job_Code() + ".zid";
    if (rt::File_Exists(control) && !Scan_Control_File(control)) return;
    scan_command_line_control_file();

    if (!engine::Multi_Pattern_Sequence) {
        bool found = false;
        if (arguments.size() > 1) {
            const std::string data(quarnel::Trimmed_Left(without_quotes(arguments[1])));
            const auto data_dot = data.rfind('.');
            if (!Data_File_Name_Held(data.substr(0, data_dot),
                                     data_dot == std::string::npos ? ".dat" : data.substr(data_dot),
                                     data))
                return;
            if (data_dot != std::string::npos) {
                Set_Data_File_Name(data.substr(0, data_dot));
                Set_Data_File_Ext(data.substr(data_dot));
            } else {
                Set_Data_File_Name(data);
                Set_Data_File_Ext(".dat");
            }
            found = rt::File_Exists(Data_File_Name() + Data_File_Ext()) ||
                    rt::File_Exists(Data_File_Name() + ".int");
        }
        if (!found && Discover_Data_File()) {
            // A cancelled dialog still starts the run, without a data file.
            Set_Data_File_Name("");
            Set_Data_File_Ext("");
        }
    }
    engine::Sequential_Mode = 0;
    set_mode_marks(false);
    Start_Run();
    Loaded = true;
}

void start_sequential(const std::vector<std::string>& arguments) {
    std::string command;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (!command.empty()) command += ' ';
        command += quarnel::Trimmed(arguments[i]);
    }
    // The command whole: one cut at a fixed width named other files.
    Sequential_Command = std::string(quarnel::Trimmed(quarnel::Trimmed_Left(command)));
    engine::Sequential_Mode = 1;
    set_mode_marks(true);
    if (Sequential_Command.find("multi_pattern") != std::string::npos)
        engine::Multi_Pattern_Sequence = true;
    Run_Sequential_Mode(Sequential_Command);
    Plot_Redraw_Pending = true;
    Loaded = true;
}

}  // namespace

std::string Last_Directory_File_Name() {
    return std::string(quarnel::Trimmed(Install_Directory)) +
           (OS_Tag == "WIND" ? "marlinde.dir" : ".marlinde_dir");
}

std::string Dimension_File_Name() {
    return std::string(quarnel::Trimmed(Install_Directory)) + "marlinde.dim";
}

float Read_Shorten(const std::string& dimension_file) {
    float value = 0.7f;
    if (!rt::File_Exists(dimension_file)) return value;
    if (rt::Open_Unit(Dimension_Unit, dimension_file,
                      {rt::File_Status::Old, rt::File_Action::Read}) != rt::IO_OK)
        return value;
    std::string line;
    while (rt::Read_Line(Dimension_Unit, line) == rt::IO_OK) {
        if (line.find("shorten") == std::string::npos) continue;
        // A form feed, a vertical tab or a no-break space stands for a blank, as in the
        // launcher's reading of the same file.
        quarnel::frontend::Blank_Tabs(line);
        const auto equals = line.find('=');
        // The value is held to the grammar of a number before the list read, which takes
        // 0,7 for 0 and 1+5 for 1e5: a value that is no number keeps the default.
        const std::string text = equals == std::string::npos ? "" : line.substr(equals + 1);
        float read = 0.0f;
        if (equals != std::string::npos &&
            engine::free_numbers::List_Refusal(text, "f", "", text).empty() &&
            rt::Read_List(text, read) == rt::IO_OK)
            value = read;
        break;
    }
    rt::Close_Unit(Dimension_Unit);
    return value;
}

void Start_Up(const std::vector<std::string>& arguments) {
    Sequential_Command.clear();
    for (int i = 1; i <= engine::Max_File_Patterns; ++i) engine::Data_File_Extensions(i).clear();
    engine::Message_Unit = 6;
    Loaded = false;

    // The folder whole: one cut at a fixed width read and wrote another's settings.
    Install_Directory = With_Separator(
        std::string(quarnel::Trimmed(rt::Get_Environment(OS_Tag == "WIND" ? "MARLINDE" : "HOME"))));
    Shorten = Read_Shorten(Dimension_File_Name());

    if (!arguments.empty()) {
        Work_Directory = current_directory();
        Directory_File_Open =
            rt::Open_Unit(Directory_Unit, Last_Directory_File_Name(),
                          {rt::File_Status::Replace, rt::File_Action::Write}) == rt::IO_OK;
        rt::Close_Unit(Directory_Unit);
    } else {
        restore_work_directory();
    }

    const winkit::Screen_Size screen = winkit::Primary_Screen_Size();
    // Whatever the dimension file says, the window stays on the screen and big enough to use.
    const int width = std::clamp(static_cast<int>(std::lround(screen.width * Shorten)), 320,
                                 std::max(320, screen.width));
    const int height = std::clamp(static_cast<int>(std::lround(screen.height * Shorten)), 240,
                                  std::max(240, screen.height));
    winkit::Open_Main_Window(width, height, Window_Title, main_menu(),
                             {Handle_Command, Handle_Pane_Event, Exit_Program});
    set_mode_marks(false);
    winkit::Set_Menu_Enabled(Menu_Stop, false);

    Set_Data_File_Name("");
    Set_Data_File_Ext("");
    if (arguments.empty()) return;
    const std::string first = quarnel::Lower_Case(arguments[0].substr(0, 3));
    if (first == "seq" || first == "cyc")
        start_sequential(arguments);
    else
        start_from_control_file(arguments);
}

void Handle_Command(int id) {
    switch (id) {
        case Menu_Load:
            if (engine::Sequential_Mode == 1) {
                Sequential_Command.clear();
                Run_Sequential_Mode(Sequential_Command);
                Plot_Redraw_Pending = true;
                Loaded = true;
            } else if (!Select_ZID_File()) {
                Start_Run();
                Loaded = true;
            }
            break;
        case Menu_Edit_ZID:
            Edit_Control_File();
            break;
        case Menu_Sequential:
            set_mode_marks(true);
            engine::Sequential_Mode = 1;
            break;
        case Menu_Normal:
            set_mode_marks(false);
            engine::Sequential_Mode = 0;
            break;
        case Menu_Run:
            write_directory_file();
            Start_Run();
            break;
        case Menu_Stop:
            Request_Stop();
            break;
        case Menu_Exit:
            Exit_Program();
            break;
        default:
            break;
    }
}

void Edit_Control_File() {
    if (!Loaded) {
        winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Information, 1,
                            "No job is open: Load a control file first; Edit ZID then opens it in "
                            "the editor ondrel.",
                            "Edit ZID");
        return;
    }
    // The editor beside this program (an installation's bin, the build), else on the search
    // path; the file name is its one argument, which no shell sees. A start that fails the kit
    // says.
    const std::string editor =
        quarnel::frontend::Find_Suite_Program("ondrel", rt::Executable_Directory());
    winkit::Start_Process(editor.empty() ? std::string("ondrel") : editor, {Job_Code() + ".zid"},
                          winkit::Process_Mode::Shown_No_Wait);
}

void Exit_Program() {
    // The run on the stack ends first, at the end of its cycle; the program ends after it.
    if (Run_In_Progress()) return Request_Exit();
    write_directory_file();
    winkit::Close_Main_Window();
    winkit::Quit_Event_Loop();
}

int Run_Windowed_Main(int argc, char** argv) {
    rt::Set_Command_Line(argc, argv);
    winkit::Initialise(argc, argv);
    std::vector<std::string> arguments;
    for (int i = 1; i <= rt::Command_Argument_Count(); ++i)
        // Each argument whole: one cut at a fixed width named another file.
        arguments.push_back(std::string(quarnel::Trimmed(rt::Get_Command_Argument(i))));
    Start_Up(arguments);
    const int status = winkit::Run_Event_Loop();
    winkit::Shut_Down();
    return status;
}

}  // namespace wmarl
