// lucerno's main program: the settings, the command line, the main window with its menu, tool
// bars and status bar, the event loop and the redraw on a resize.
#include <filesystem>

#include "lucerno.h"
#include "messages/messages_window.h"
#include "winkit/winkit.h"
#include "winkit/winkit_keys.h"
#include "winkit/winkit_picture_window.h"
#include "winkit/winkit_toolbar.h"

namespace lucerno {

namespace fs = std::filesystem;

namespace {

// Entries with id 0 are titles or submenus and hold their items in the last member. The leaves
// carry the command id that reaches On_Command, so a new entry needs an id that Evento_Menu
// handles. The fourth value is true just for the direction and intensity entries, which choose a
// state instead of starting an action.
std::vector<winkit::Menu_Item> Main_Menu() {
    using M = winkit::Menu_Item;
    return {
        M{0,
          "&File",
          "",
          false,
          {M{Cmd_Open, "&Open", "", false, {}},
           M{Cmd_Edit_Input, "Edit input QKF file", "", false, {}},
           M{Cmd_Edit_Any_File, "Open a file in editor", "", false, {}},
           M{Cmd_Close, "Close", "", false, {}},
           M{Cmd_Print, "Print", "Print current plot", false, {}},
           M{0,
             "Export Plot",
             "",
             false,
             {M{Cmd_Export_PostScript, "PostScript File", "Export current plot to PostScript File",
                false, {}},
              M{Cmd_Export_Metafile, "Enhanced Windows Metafile", "Export current Plot to EMF file",
                false, {}}}},
           M{Cmd_Exit, "Exit", "Exit of the lucerno Program", false, {}}}},
        M{0,
          "&View",
          "",
          false,
          {M{0,
             "Direction",
             "",
             false,
             {M{Cmd_View_A, "a*", "", true, {}}, M{Cmd_View_B, "b*", "", true, {}},
              M{Cmd_View_C, "c*", "", true, {}}}},
           M{0,
             "Intensities",
             "",
             false,
             {M{Cmd_I_Obs, "I_Obs", "", true, {}}, M{Cmd_I_Calc, "I_Calc", "", true, {}},
              M{Cmd_I_Diff, "( I_Obs - I_Calc)", "", true, {}}}}}},
        M{0,
          "&Settings",
          "",
          false,
          {M{Cmd_Resolution_Circles, "Resolution circles", "Set resolution circles", false, {}},
           M{Cmd_Change_Cells, "Change Unit Cells", "", false, {}},
           M{Cmd_Dynamic_Cell, "Dynamic Change of Unit Cell", "", false, {}},
           M{Cmd_Change_Group, "Change Space Group", "", false, {}},
           M{Cmd_Change_Dmin, "Change d_min", "", false, {}},
           M{Cmd_XYZ_Limits, "Setting Limits in XYZ", "", false, {}},
           M{Cmd_ED_Angles, "Change ED-planes angles", "", false, {}}}},
        M{0,
          "&Calculations",
          "",
          false,
          {M{Cmd_Determine_Cell, "Determine Unit Cell", "", false, {}}}},
        M{0, "&Help", "", false, {M{Cmd_About, "About lucerno", "", false, {}}}},
    };
}

// The buttons use the same command ids as the menu, so enabling or handling a command concerns
// both places. Cmd_View_2D and Cmd_View_3D stand here but not in Main_Menu. A default B{} divides
// the groups of buttons.
std::vector<winkit::Tool_Bar_Button> Bar_Main() {
    using B = winkit::Tool_Bar_Button;
    return {B{Cmd_Open, "Open", "Open Data File", false},
            B{Cmd_Close, "Close", "Close Data File", false},
            B{},
            B{Cmd_Edit_Input, "Edit", "Edit input file", false},
            B{},
            B{Cmd_Print, "Print", "Print Plot", false},
            B{},
            B{Cmd_View_2D, "2D", "2D Visualization", true},
            B{Cmd_View_3D, "3D", "3D Visualization", true},
            B{},
            B{Cmd_Exit, "Exit", "Exit of the lucerno Program", false}};
}

// The flag is read after the command has run to its end, so a command asks for the exit by setting
// View.Exit_Requested and does not stop the loop itself.
void On_Command(int id) {
    Evento_Menu(id);
    if (View.Exit_Requested) winkit::Quit_Event_Loop();
}

// Pane positions come as fractions of the pane from its bottom left corner; the handlers take
// them in plot units and in pixels counted downwards.
void Pane(winkit::Pane_Event kind, double fx, double fy) {
    // A resize carries no position to convert, so it is handled before the units and the pane size
    // are read.
    if (kind == winkit::Pane_Event::Resized) {
        Evento_Resize();
        return;
    }
    // Units holds the lower left and then the upper right corner. With units {-500, -400, 500,
    // 400}, the fractions 0.75 and 0.5 give plot_x = 250 and plot_y = 0.
    const auto u = Surface.Units();
    const double plot_x = u[0] + fx * (u[2] - u[0]), plot_y = u[1] + fy * (u[3] - u[1]);
    const auto size = winkit::Drawing_Pane_Size();
    // The vertical fraction counts upwards and pixels count downwards, hence 1 - fy: in a pane 800
    // pixels high, fy = 0.25 gives pixel_y = 600.
    const double pixel_x = fx * size.width, pixel_y = (1.0 - fy) * size.height;
    switch (kind) {
        case winkit::Pane_Event::Left_Press:
            // The handler tells the buttons apart by number, 1 for the left and 3 for the right.
            Evento_Mousebutdown(1, plot_x, plot_y, pixel_x, pixel_y);
            break;
        case winkit::Pane_Event::Right_Press:
            Evento_Mousebutdown(3, plot_x, plot_y, pixel_x, pixel_y);
            break;
        case winkit::Pane_Event::Left_Release:
            Evento_Mousebutup();
            break;
        case winkit::Pane_Event::Mouse_Move: {
            const auto keys = winkit::Current_Key_Modifiers();
            // Ctrl wins when Shift is held as well; without either key the state is Key_Left.
            const int state = keys.ctrl ? Key_Left_Ctrl : keys.shift ? Key_Left_Shift : Key_Left;
            Evento_Mousemove(state, plot_x, plot_y, pixel_x, pixel_y);
            break;
        }
        default:
            break;
    }
}

// View.Exit_Requested is not touched here; ending the loop is enough, since Main_Visualiser then
// goes on to Finish_Visualiser.
void Close_Request() {
    // A close request of the main window ends the program normally.
    winkit::Quit_Event_Loop();
}

}  // namespace

void Evento_Resize() {
    // In both data modes the scale is computed before the drawing, because each coordinate is
    // multiplied by View.Plot_Scale.
    if (View.Mode_2D) {
        Set_Scale_Limits();
        Draw_Plot();
    } else if (View.Mode_3D) {
        Destroy_View_Bitmap();
        Create_View_Bitmap();
        Set_Scale_Limits();
        Draw_Plot_3D();
    } else {
        // Without data there is no scale to fit, so the surface takes the pane size directly. A
        // pane of no size still gives a surface of one pixel.
        const auto size = winkit::Drawing_Pane_Size();
        Surface.Resize(std::max(size.width, 1), std::max(size.height, 1));
        Write_Logo_Lucerno();
    }
}

void Line_Arguments(int argc, char** argv) {
    if (argc < 2 || !argv[1]) return;
    // The name whole: one cut at a fixed width names another folder.
    const std::string argument = argv[1];
    // Just the folder part is used: with '/' as separator, "data/run1/a.qkf" makes data/run1 the
    // working folder. A name without a separator changes nothing.
    const auto sep = argument.rfind(Files.Path_Separator);
    if (sep == std::string::npos) return;
    const std::string dir = argument.substr(0, sep);
    // With an error code the call does not throw for a folder that cannot be entered, and the
    // working folder stays as it was.
    std::error_code ec;
    if (!dir.empty()) fs::current_path(dir, ec);
}

void Main_Window() {
    winkit::Open_Main_Window(1200, 800, Program_Title, Main_Menu(),
                             winkit::Main_Window_Handlers{On_Command, Pane, Close_Request});
    winkit::Set_Tool_Bar(1, Bar_Main());
    winkit::Set_Command_Shortcut(Cmd_Open, "Ctrl+O");
    Create_Statusbar();
    // -1 stands for no contour window; Finish_Visualiser closes one just for a handle above 0.
    View.Contour_Handle = -1;
}

void Start_Visualiser(int argc, char** argv) {
    winkit::Initialise(argc, argv);
    // A start has no input open, so nothing to export under an earlier input's name.
    View.Export_Base_Name.clear();
    Load_Settings_Lucr();
    Line_Arguments(argc, argv);
    // The window's first resize finds no data shown.
    View.Mode_2D = View.Mode_3D = false;
    Main_Window();
    // Listings go to the text pane beside the drawing as well as to the console.
    Listing_Hook = [](std::string_view line) {
        // The hook writes into the window's text pane, so it is set after Main_Window and removed
        // before the window closes.
        winkit::Append_Pane_Text(std::string(line) + "\n");
    };
    // On_Command tests this flag after each command, so a value left true would end the program at
    // the first one.
    View.Exit_Requested = false;
    Init_Global_Parameters();
    winkit::Enable_Pane_Tracking(false);
    // Init_Display sets units of 0 to 1, and the logo places its text by fractions of them, so
    // this order matters.
    Init_Display();
    Write_Logo_Lucerno();
    // Nothing is loaded yet, so the commands that work on a picture or a data set start disabled.
    for (int id : {Cmd_Close, Cmd_Print, Cmd_View_2D, Cmd_View_3D}) winkit::Set_Menu_Enabled(id, false);
    Set_File_Commands_Enabled(false);
    View.Dragging = false;
}

void Finish_Visualiser() {
    // The hook goes first, so that a listing written during the shutdown no longer reaches the
    // text pane.
    Listing_Hook = nullptr;
    if (View.Contour_Handle > 0) winkit::Close_Picture_Window(View.Contour_Handle);
    View.Contour_Handle = -1;
    Save_Settings_Lucr();
    winkit::Close_Main_Window();
}

// The three steps run strictly in turn: Run_Event_Loop holds control until Quit_Event_Loop is
// called, and the settings are saved after that.
int Main_Visualiser(int argc, char** argv) {
    Start_Visualiser(argc, argv);
    winkit::Run_Event_Loop();
    Finish_Visualiser();
    return 0;
}

}  // namespace lucerno
