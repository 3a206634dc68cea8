// The editor's main program: start-up, the main window with dialog 181, and the actions of
// its commands and buttons.

#include <filesystem>

#include "engine/storage/data_model.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "ondrel.h"
#include "ondrel_main_dialog.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_timer.h"

namespace ondrel {

namespace {

using winkit::Dialog_Control;
using winkit::Dialog_Control_Kind;
using winkit::Menu_Item;

// Set by exit_editor and cleared when the window is opened. Editor_Command reads it after its
// dispatch, because an Exit command has by then closed the window that the remaining steps would
// update.
bool exited = false;

// A tool's command line as a program and its arguments: blank-separated words, a word in
// double quotes keeping its blanks. No shell sees it.
std::vector<std::string> split_command_line(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    // The flag any records that a word has begun, even an empty one: a pair of quotes with nothing
    // between them yields an empty word, while a run of blanks yields none.
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            // A quote switches the mode and is itself dropped, so ab"c d"e becomes the single word
            // abc de. A quote cannot be escaped, and one left open takes in the rest of the line.
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    // The last word has no blank after it to end it, so it is stored here.
    if (any) words.push_back(word);
    return words;
}

void start_shown(const std::string& program, const std::vector<std::string>& arguments = {}) {
    winkit::Start_Process(program, arguments, winkit::Process_Mode::Shown_No_Wait);
}

void start_user_tools(int command) {
    // Tools are counted from 1 but stored from 0. The loop goes on after a match, so two tools
    // with the same id would both be started.
    for (int k = 1; k <= Editor_Settings.tool_count; ++k) {
        const Editor_Tool& tool = Editor_Settings.tools[std::size_t(k - 1)];
        if (tool.id != command) continue;
        std::vector<std::string> words = split_command_line(tool.command_line);
        // An empty or all-blank command line names no program to start.
        if (words.empty()) continue;
        // This has to be a copy: the erase on the next line shifts the arguments down, and a
        // reference to the first word would then show the first argument.
        const std::string program = words.front();
        words.erase(words.begin());
        start_shown(program, words);
    }
}

void Build_Tools_Menu() {
    const Editor_Settings_Record& s = Editor_Settings;
    if (s.tool_count == 0) {
        // Without tools the whole submenu is disabled, and its placeholder entry keeps the text
        // given in Main_Menu.
        winkit::Set_Dialog_Menu_Enabled(40042, false);
        return;
    }
    // The first tool takes over the placeholder entry 40043, and the loop inserts the others: with
    // three tools, k = 2 and 3 add tools[1] and tools[2]. The menu must exist by now, which is why
    // Start_Editor opens the window first. A second call would insert the later tools again.
    winkit::Set_Dialog_Menu_Text(40043, s.tools[0].menu_text);
    for (int k = 2; k <= s.tool_count; ++k)
        winkit::Insert_Dialog_Menu_Item(40043, Tool_Command_Id(k),
                                        s.tools[std::size_t(k - 1)].menu_text);
}

void Show_About_Box() {
    winkit::Dialog_Resource about{102, "About...", {}};
    about.controls = {
        winkit::Make_Control(1289, Dialog_Control_Kind::Picture, "ondrel", 0, 0, 3, 1),
        winkit::Make_Control(1351, Dialog_Control_Kind::Label, "", 0, 1),
        winkit::Make_Control(1312, Dialog_Control_Kind::Label, "", 1, 1),
        winkit::Make_Control(1313, Dialog_Control_Kind::Label,
                             "Control-file editor of the Marlinde Suite", 2, 1),
        winkit::Make_Control(1, Dialog_Control_Kind::Button, "OK", 3, 1),
    };
    winkit::Run_Dialog(about, {});
}

// After an import or the calculation template: a job with patterns and phases gets its
// commands.
void after_job_built() {
    // Both counts must be above zero. If either is not, nothing is switched off: the commands and
    // buttons keep the state they had.
    if (engine::Dimensions.Number_of_Patterns > 0 && engine::Phase_Flags.Nph > 0) {
        Set_File_Commands_State(true);
        Update_Editor_Menu();
        Set_Main_Buttons_State(true);
        Update_Status_Line();
    }
}

// The conversions: the importer, then the calculation template, which opens also when no file
// was chosen.
void import_structure(bool cif) {
    // A refusal ends the import before a file is chosen or the current job is touched.
    if (!Ask_Before_Dropping_Edits()) return;
    const auto chosen = cif ? Select_CIF_Import_File() : Select_SHELX_Import_File();
    if (chosen) {
        std::string message;
        // A failed import is reported but does not end the function. The template still opens, and
        // after_job_built then goes by the pattern and phase counts, not by this result.
        if (!Import_Structure(*chosen, cif ? "cif" : "shelx", message))
            quarnel::Report_Error(message);
    }
    Edit_Calculation_Template(cif ? "cif" : "shelx");
    after_job_built();
}

void calculation_template() {
    if (!Ask_Before_Dropping_Edits()) return;
    Edit_Calculation_Template();
    after_job_built();
}

void exit_editor() {
    // A refusal leaves exited false, so the window stays open and Editor_Command goes on to its
    // usual closing steps.
    if (!Ask_Before_Dropping_Edits()) return;
    Write_Editor_Settings();
    exited = true;
    // The timer goes before the window, since its callback updates the clock in that window's
    // status bar. The scratch directory is removed last, when the window is closed.
    winkit::Stop_Timer();
    winkit::Close_Dialog_Window();
    Remove_Scratch_Directory();
}

}  // namespace

winkit::Dialog_Resource Main_Dialog_Resource() {
    winkit::Dialog_Resource d{Main_Dialog, "", {}};
    // Each button and its description carry the same row number, from 1 for General to 7 for
    // Output, so a new row means changing both. The button ids are the ones Editor_Button switches
    // on, and a button whose id has no case there would open nothing.
    d.controls = {
        winkit::Make_Control(1015, Dialog_Control_Kind::Group, "Information", 0, 1, 8, 2),
        winkit::Make_Control(Main_Picture, Dialog_Control_Kind::Picture, "Marlinde", 0, 0, 8, 1),
        winkit::Make_Control(1002, Dialog_Control_Kind::Button, "General", 1, 1),
        winkit::Make_Control(1004, Dialog_Control_Kind::Button, "Patterns", 2, 1),
        winkit::Make_Control(1005, Dialog_Control_Kind::Button, "Phases", 3, 1),
        winkit::Make_Control(1030, Dialog_Control_Kind::Button, "Refinement", 4, 1),
        winkit::Make_Control(1457, Dialog_Control_Kind::Button, "Constraints", 5, 1),
        winkit::Make_Control(1006, Dialog_Control_Kind::Button, "Box/Restraints", 6, 1),
        winkit::Make_Control(1008, Dialog_Control_Kind::Button, "Output", 7, 1),
        winkit::Make_Control(
            1010, Dialog_Control_Kind::Label,
            "Title, type of job: Rietveld, Integrated Intensities,  Simulated Annealing, ...", 1,
            2),
        winkit::Make_Control(
            1011, Dialog_Control_Kind::Label,
            "Type of Patterns, profile, background, diffraction geometry, user-given scattering "
            "factors ...",
            2, 2),
        winkit::Make_Control(
            1012, Dialog_Control_Kind::Label,
            "Phase name, type of calculations (JBT),  ATZ, contribution to patterns, symmetry, ...",
            3, 2),
        winkit::Make_Control(
            1013, Dialog_Control_Kind::Label,
            "Number of cycles, relaxation factors, access to patterns and phases (atoms and "
            "profile) parameters",
            4, 2),
        winkit::Make_Control(1021, Dialog_Control_Kind::Label,
                             "Constraints definitions, adding, deleting, modifying...", 5, 2),
        winkit::Make_Control(
            1014, Dialog_Control_Kind::Label,
            "Fixing range of parameters, distances, angles, magnetic moments and linear restraints",
            6, 2),
        winkit::Make_Control(
            1056, Dialog_Control_Kind::Label,
            "Output options for patterns and phases:  Reflection lists, Fourier, distances, BVS...",
            7, 2),
        winkit::Make_Control(Main_Notice, Dialog_Control_Kind::Label, "", 8, 0, 1, 3),
    };
    return d;
}

std::vector<Menu_Item> Main_Menu() {
    // Both helpers fill the fields that are the same for all entries. An item has no children,
    // while a popup takes over its list by move.
    auto item = [](int id, const char* text) { return Menu_Item{id, text, "", false, {}}; };
    auto popup = [](int id, const char* text, std::vector<Menu_Item> items) {
        return Menu_Item{id, text, "", false, std::move(items)};
    };
    // The id of an entry is what Editor_Command receives, so a new entry needs a case or a viewer
    // pair there. The ids of the popups have neither. Entry 40043 is a placeholder that
    // Build_Tools_Menu renames when the settings hold a tool.
    return {
        popup(40001, "&File",
              {item(40006, "&New"), item(40007, "&Open ..."), item(40041, "&Close"),
               item(40008, "&Save"), item(40009, "Save &As..."), item(40036, "&Reload"),
               item(40022, "&Print"), item(40012, "E&xit")}),
        popup(40002, "&Editor",
              {item(40023, "Input Control File (.ZID)"), item(40029, "Input Data File (.DAT)"),
               item(40010, "Instrument Resolution File (.IRF)"),
               item(40011, "Numerical Profile File (.SHP)"),
               item(40019, "Intensity Correction File (.COR)"),
               item(40030, "Microstructural File (.MIC)"), item(40037, "Unsaved Input File"),
               item(40025, "General Output File (.OUT)"),
               item(40024, "Summary Information File (.SUM)"),
               item(40026, "Background File (.BAC)"), item(40027, "Profile Output File (.SUB)"),
               item(40028, "Reflections Output File (.HKL)"),
               item(40031, "Integrated Intensities File (.INT)"),
               item(40032, "Symmetry Output File (.SYM)"), item(40033, "Atom List File (.ATM)"),
               item(40034, "Distances/Angles/BVS File (.DIS)"),
               item(40035, "Fourier Input File (.INP)")}),
        popup(
            40003, "T&ools",
            {item(40039, "irrevo"), item(40013, "Marlinde"),
             popup(40042, "User Defined", {item(40043, "Empty")}),
             popup(40014, "Conversions", {item(40015, "CIF -> ZID"), item(40017, "INS -> ZID")})}),
        popup(
            40016, "&Templates",
            {item(40018, "Simple Calculations ..."), item(40045, "Instrumental Resolution File")}),
        popup(40004, "&Help", {item(40020, "Manual"), item(40021, "About...")}),
        item(40005, "E&xit"),
    };
}

std::vector<winkit::Tool_Button> Main_Tool_Bar() {
    // The buttons reuse the menu's command ids and so run the same code in Editor_Command. The
    // exception is 40102, which has a case there but no menu entry. Entries with id 0 stand
    // between the groups and match no command.
    return {{40006, "New Data"},
            {40036, "Reload Data"},
            {40007, "Open Data File"},
            {40008, "Save Data"},
            {40009, "Save Data as..."},
            {0, ""},
            {40023, "View ZID file"},
            {40025, "View Output file"},
            {40022, "Print file"},
            {0, ""},
            {40013, "Run Marlinde program"},
            {40039, "Run irrevo program"},
            {40102, "densmap Program"},
            {0, ""},
            {40015, "Load CIF file"},
            {40017, "Load SHELX file"},
            {0, ""},
            {40020, "Help"},
            {0, ""},
            {40005, "Exit of the ondrel program"}};
}

void Show_Help_Page(std::string_view page) {
    // The pages are installed with the suite: without its folder, or without the page, a box
    // says so instead of a viewer that opens nothing.
    const bool installed = !quarnel::Trimmed(Editor_Settings.installation_directory).empty();
    // The installation directory decides whether there is a path at all, but the path itself
    // starts with the help directory. The page name is appended as it is, so that setting has to
    // end in its own separator.
    const std::string file =
        installed
            ? std::string(quarnel::Trimmed(Editor_Settings.help_directory)) + std::string(page)
            : std::string();
    if (winkit::Help_File_Present(file, "ondrel")) winkit::Open_Help_File(file);
}

bool Editor_Exited() {
    return exited;
}

void Editor_Command(int command) {
    // Pairs of a command and the file extension it views. The table is static, so it is built once
    // and not on each command.
    static const std::vector<std::pair<int, const char*>> viewers = {
        {40023, "zid"}, {40029, "dat"}, {40010, "irf"}, {40011, "shp"},
        {40019, "cor"}, {40030, "mic"}, {40025, "out"}, {40024, "sum"},
        {40026, "bac"}, {40027, "sub"}, {40028, "hkl"}, {40031, "int"},
        {40032, "sym"}, {40033, "atm"}, {40034, "dis"}, {40035, "inp"}};
    // Viewer commands are handled here and have no case in the switch, where they reach the
    // default. They still run the common steps after it.
    for (const auto& [id, extension] : viewers)
        if (id == command) View_Job_File(extension);
    switch (command) {
        case 40006:
            New_Job();
            break;
        case 40007:
            Open_Job();
            break;
        case 40041:
            Close_Job();
            break;
        case 40008:
            Save_Job();
            break;
        case 40009:
            Save_Job_As();
            break;
        case 40036:
            Reload_Job();
            break;
        case 40022:
            Print_Job_File();
            break;
        // Exit in the File menu, Exit on the menu bar, the tool bar button and the window's own
        // handler all end up here, so each of them asks about unsaved edits first.
        case 40012:
        case 40005:
            exit_editor();
            break;
        case 40037:
            View_Unsaved_Job();
            break;
        case 40039:
            start_shown("wirrevo");
            break;
        case 40102:
            start_shown("densmap");
            break;
        case 40013:
            Run_Engine_On_Job();
            Update_Editor_Menu();
            break;
        case 40015:
            import_structure(true);
            break;
        case 40017:
            import_structure(false);
            break;
        case 40018:
            calculation_template();
            break;
        case 40045:
            Edit_IRF_Template();
            break;
        case 40020:
            Show_Help_Page("index.htm");
            break;
        case 40021:
            Show_About_Box();
            break;
        default:
            break;
    }
    // After a completed exit the window is closed and the scratch directory removed, so nothing
    // below may run. A refused exit passes this test and continues.
    if (exited) return;
    Update_Status_Line();
    // Ids of the user's tools have no case of their own and are matched here against the settings.
    // Built-in commands get here too and start nothing unless a tool has the same id.
    start_user_tools(command);
    Check_Job_File_Changed();
}

void Editor_Button(int button) {
    switch (button) {
        case 1002:
            Edit_General();
            break;
        case 1004:
            Edit_Patterns();
            Update_Status_Line();
            break;
        case 1005:
            Edit_Phases();
            Update_Status_Line();
            break;
        case 1030:
            Edit_Refinement();
            break;
        case 1457:
            Edit_Constraints();
            break;
        case 1006:
            Edit_Restraints();
            break;
        case 1008:
            Edit_Output_Options();
            break;
        case 9:
            Show_Help_Page("dialog_main.htm");
            break;
        default:
            break;
    }
    // These two steps follow every button, including an id without a case, so a page needs no
    // refresh of its own for the status line to be current.
    Update_Status_Line();
    Check_Job_File_Changed();
}

void Open_Editor_Window() {
    // Cleared before the window can send a command. A value left over from an earlier window would
    // make Editor_Command return early each time.
    exited = false;
    // The third handler sends command 40005 instead of closing directly, so that way out also asks
    // about edits, writes the settings and cleans up.
    winkit::Open_Dialog_Window("Editor of ZID Files", Main_Dialog_Resource(), Main_Menu(),
                               Main_Tool_Bar(), {64, 9, 9, 9, 9},
                               {Editor_Command, Editor_Button, [] { Editor_Command(40005); }, {}});
    // The notice is created blank in Main_Dialog_Resource and gets its text once the dialog is
    // open.
    winkit::Dlg_Put_Text(Main_Notice, "Control files of the Marlinde Suite");
    Update_Status_Line();
    // The status bar's clock shows the time, not the time the editor started.
    winkit::Start_Timer(1000, Update_Status_Clock);
    Show_Job_Picture();
}

void Start_Editor(const std::vector<std::string>& arguments) {
    // The settings come first because the steps below use them: the browser and system tag for the
    // help pages, and the tool list for the menu.
    Read_Editor_Settings();
    // The browser of the settings shows the help pages; none leaves them to the system's viewer.
    const std::string browser(quarnel::Trimmed(Editor_Settings.browser));
    // With any other system tag the browser setting is not applied here.
    if (Editor_Settings.os_tag == "UNIX")
        for (const char* kind : {"htm", "html"}) winkit::Set_Help_Document_Program(kind, browser);
    Get_Job_From_Command_Line(arguments);
    Open_Editor_Window();
    Build_Tools_Menu();
    // Commands and buttons start out disabled. This has to come before Load_Job, since doing it
    // afterwards would switch them off for a job that had just been loaded.
    Set_File_Commands_State(false);
    Set_Main_Buttons_State(false);
    // If no job is loaded, both flags are put into a known state: the job counts neither as saved
    // nor as new.
    if (!Load_Job()) {
        Job_Saved = false;
        Job_Is_New = false;
    }
}

int Run_Editor_Main(int argc, char** argv) {
    winkit::Initialise(argc, argv);
    std::vector<std::string> arguments;
    // The first element of argv is the program's own name and is left out, so the list holds the
    // user's arguments alone and may be empty.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    Start_Editor(arguments);
    winkit::Run_Dialog_Window();
    // These two calls also cover a window loop that ends without exit_editor. After a normal exit
    // they run for the second time, so both have to accept a timer already stopped and a directory
    // already gone.
    winkit::Stop_Timer();
    Remove_Scratch_Directory();
    return 0;
}

}  // namespace ondrel
