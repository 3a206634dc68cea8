/*
 * Runs the launcher's main window: it builds the menus and tool bars and turns a command id into a
 * started program, a dialog or an opened document. Start_Launcher fills the shared settings and
 * current file, opens the window and gives the kit a handler that passes ids to
 * Dispatch_Launcher_Command. From there a Launch goes through Run, or through Run_Watched when
 * something has to follow its end. Relative file names are looked up in the process's current
 * directory, so the handlers that change the folder move the process too. End_Launcher saves the
 * settings and closes the window.
 */
#include "dockline_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "dimension_file.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_numbers.h"
#include "winkit/winkit.h"
#include "winkit/winkit_menu_items.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace dockline {

namespace fs = std::filesystem;
namespace wk = winkit;

namespace {

// Handlers and callbacks read this object when they run, not when they were set up. A setting
// changed while the engine is running therefore already applies to the follow-ups started after
// it.
Launcher_Settings settings;
// The code is the file's name without its extension; an empty or blank one means that no file is
// selected, and the program commands then start their program bare.
Current_File current;
// Set by the Exit command alone. The window is closed by whoever dispatched the command, after
// looking at this flag.
bool quit = false;
// The built-in editor's window, 0 for none. The user may have closed it since, so a number other
// than 0 is still checked with Text_Window_Open before use.
int editor_window = 0;
// Told of a launch just before it is started, whether or not the start succeeds; an empty function
// is skipped.
std::function<void(const Launch&)> observer;

// Addresses of the suite's pages on the web.
constexpr const char* Download_Page = "https://www.marlinde-suite.org/downloads.html";
constexpr const char* News_Page = "https://www.marlinde-suite.org/news.html";
constexpr const char* Calculator_Page = "https://www.marlinde-suite.org/calcora.html";

// One item of the File menu. The extension decides whether the item is enabled, the filter what
// its dialog lists, and the two may differ: the QVS item is enabled by a .qvs file alone, while
// its dialog lists .qkf files as well.
struct File_Type {
    int command;
    const char* text;
    const char* extension;  // the files that enable the item
    const char* filter;
};

// The table feeds Launcher_Menu, Update_File_Menu and Dispatch_Launcher_Command, so a new row
// needs no other change. The order of the rows is the order in the menu.
const File_Type file_types[] = {
    {40029, "ATM (Atom List Files)", ".atm", "Atom List File|*.atm|"},
    {40017, "BAC (Background Files)", ".bac", "Background File|*.bac|"},
    {40032, "ZBK (Output irrevo Information)", ".zbk", "Output irrevo File|*.zbk|"},
    {40036, "BVS ( Bond Valence Information Files)", ".bvs", "Bond Valence Information File|*.bvs|"},
    {40035, "QKF ( General Input Files)", ".qkf", "General Input File|*.qkf|"},
    {40034, "CIF (Crystallographic Information Files)", ".cif", "Crystallographic Information File|*.cif|"},
    {40039, "COL (Reflections Files)", ".col", "Reflection File|*.col|"},
    {40022, "COR (Intensity Correction Files)", ".cor", "Intensity Correction File|*.cor|"},
    {40019, "DAT (Input Data Files)", ".dat", "Input Data File|*.dat|"},
    {40030, "DIS (Geometric Calculations Files)", ".dis", "Geometric Calculations File|*.dis|"},
    {40048, "LRX (layrex files)", ".lrx", "layrex input File|*.lrx|"},
    {40042, "FOU ( Structure Factors Files)", ".fou", "Structure Factors File|*.fou|"},
    {40041, "FSQ ( Reflections Data Files)", ".fsq", "Reflections Data File|*.fsq|"},
    {40051, "QVS (Vistrel Files)", ".qvs", "Vistrel File|*.qvs;*.qkf|"},
    {40038, "HKL ( General Reflections Files)", ".hkl", "General Reflections File|*.hkl|"},
    {40031, "INP (Fourier Input Files)", ".inp", "Input Fourier File|*.inp|"},
    {40027, "INT (Integrated Intensity Files)", ".int", "Integrated Intensity File|*.int|"},
    {40020, "IRF  (Instrumental Resolution Files)", ".irf", "Instrumental Resolution File|*.irf|"},
    {40023, "MIC (Microstructural Information Files)", ".mic",
     "Microstructural Information File|*.mic|"},
    {40057, "MRG (Merged reflection Files)", ".mrg", "Merged reflection File|*.mrg|"},
    {40024, "OUT (General Output Information)", ".out", "Output General File|*.out|"},
    {40018, "ZID (Input Control Files)", ".zid", "Input Control File|*.zid|"},
    {40056, "PKS (Peaks from Fourier Maps)", ".pks", "Peaks from Fourier Maps|*.pks|"},
    {40052, "PRF (Profile Refinement Files)", ".prf", "Profile Refinement File|*.prf|"},
    {40037, "RED ( Input redumo Files)", ".red", "Input redumo File|*.red|"},
    {40040, "REJ (Rejected Reflections Files )", ".rej", "Rejected Reflections File|*.rej|"},
    {40065, "SAT (Input file for modusel)", ".sat", "Input file for modusel|*.sat|"},
    {40021, "SHP (Numerical Profile Files)", ".shp", "Numerical Profile File|*.shp|"},
    {40033, "SMB (Input irrevo Files)", ".smb", "Input irrevo File|*.smb|"},
    {40026, "SUB (Profile Output Files)", ".sub", "Profile Output File|*.sub|"},
    {40025, "SUM (Summary Information Files)", ".sum", "Summary Information File|*.sum|"},
    {40066, "SUP (Output File of modusel)", ".sup", "modusel Output File|*.kup|"},
    {40028, "SYM (Symmetry Output Files)", ".sym", "Symmetry Output File|*.sym|"},
    {40059, "XY, XYS (XY or XYS files, Instr=10)", ".xys", "XY/XYS File|*.xy; *.xys|"},
};

// Pairs of a description and a pattern, each closed by a bar. Unlike the filters of the table it
// offers several file types in one dialog.
constexpr const char* Search_Filter =
    "Input Control Files (*.zid)|*.zid|layrex Input Files (*.lrx)|*.lrx|General Input Files "
    "(*.qkf)|*.qkf|Crystallographic Information Files (*.cif)|*.cif|Input irrevo Files "
    "(*.smb)|*.smb|Fourier Input Files (*.inp)|*.inp|General Output Information (*.out)|*.out|";

// Entry i belongs to settings.tools[i]. The ids do not rise with the row, so they are looked up
// here and not computed; the order matches the External Programs menu and the tool bar.
const int tool_commands[] = {40117, 40112, 40114};

// A default-made item, with neither id nor text set here, stands for the separating line.
wk::Menu_Item Separator() { return wk::Menu_Item{}; }
wk::Menu_Item Popup(int id, const char* text, std::vector<wk::Menu_Item> items) {
    wk::Menu_Item m;
    m.id = id;
    m.text = text;
    m.items = std::move(items);
    return m;
}

// The ids are the only link to the actions: Dispatch_Launcher_Command receives the number, not the
// text. An item whose id no table and no case there knows does nothing when chosen.
std::vector<wk::Menu_Item> Launcher_Menu() {
    std::vector<wk::Menu_Item> file = {
        wk::Menu_Command(40043, "Select Working Directory...", "Select Working Directory"),
        wk::Menu_Command(40055, "Remove current selected file from TB"), Separator()};
    for (const auto& t : file_types) file.push_back(wk::Menu_Command(t.command, t.text));
    file.push_back(Separator());
    file.push_back(wk::Menu_Command(40009, "&Exit", "Quit from Marlinde Program"));
    // The three entries under External Programs all begin as "Not Defined"; Set_Tool_Items puts in
    // the labels of the settings once the window is open.
    std::vector<wk::Menu_Item> programs = {
        wk::Menu_Command(40003, "Editor", "Run Editor Program"),
        wk::Menu_Command(40011, "Open a terminal"),
        wk::Menu_Command(40122, "Explorer/File Manager"),
        Separator(),
        wk::Menu_Command(40006, "redumo", "Run redumo"),
        wk::Menu_Command(40007, "absentia", "Run absentia"),
        wk::Menu_Command(40008, "Ganterix", "Run Ganterix"),
        wk::Menu_Command(40109, "Treor-90", "Run TREOR-90"),
        wk::Menu_Command(40118, "modusel"),
        wk::Menu_Command(40067, "calcora"),
        wk::Menu_Command(40069, "symora"),
        wk::Menu_Command(40120, "stochar"),
        wk::Menu_Command(40115, "3vuvoz", "Run the outside program 3vuvoz"),
        Separator(),
        wk::Menu_Command(40103, "ondrel", "Run ondrel"),
        wk::Menu_Command(40104, "Marlinde", "Run Marlinde"),
        wk::Menu_Command(40053, "layrex"),
        wk::Menu_Command(40108, "Tervisk", "Run Tervisk Program"),
        wk::Menu_Command(40107, "Vistrel", "Run Vistrel Program"),
        wk::Menu_Command(Command_Visualiser, "lucerno", "Run the reciprocal-space visualiser"),
        wk::Menu_Command(Command_Powder_Calculator, "difrago", "Run the powder-pattern calculator"),
        Separator(),
        wk::Menu_Command(40105, "densmap", "Run densmap"),
        wk::Menu_Command(40101, "valoria", "Run valoria"),
        wk::Menu_Command(40110, "irrevo", "Run irrevo"),
        wk::Menu_Command(40113, "Obrenta", "Run Obrenta"),
        Separator(),
        Popup(40044, "External Programs",
              {wk::Menu_Command(40117, "---- Not Defined ----"), wk::Menu_Command(40112, "---- Not Defined ----"),
               wk::Menu_Command(40114, "---- Not Defined ----")})};
    // The id picks the document, so one program has a different id in each of the three lists:
    // irrevo is 40074 here, 40077 under PDF Files and 40079 under Text Files.
    auto help_files = Popup(40045, "Help Files",
                            {wk::Menu_Command(40074, "irrevo"), wk::Menu_Command(40046, "valoria"), wk::Menu_Command(40047, "redumo"),
                             wk::Menu_Command(40083, "absentia"), wk::Menu_Command(40086, "Ganterix06"),
                             wk::Menu_Command(40092, "ondrel"), wk::Menu_Command(40062, "Densica"), wk::Menu_Command(40090, "Vistrel")});
    auto pdf_files = Popup(
        40076, "PDF Files",
        {wk::Menu_Command(40077, "irrevo"), wk::Menu_Command(40080, "valoria"), wk::Menu_Command(40075, "redumo"),
         wk::Menu_Command(40084, "absentia"), wk::Menu_Command(40087, "Ganterix06"), wk::Menu_Command(40093, "ondrel"),
         wk::Menu_Command(40064, "layrex"), wk::Menu_Command(40089, "Densica"), wk::Menu_Command(40098, "Marlinde"),
         wk::Menu_Command(40049, "Marlinde Flipping Ratios"), wk::Menu_Command(40099, "Marlinde TOF"),
         wk::Menu_Command(40121, "stochar"), wk::Menu_Command(40091, "Vistrel"), wk::Menu_Command(40095, "Tervisk")});
    auto text_files = Popup(
        40078, "Text Files",
        {wk::Menu_Command(40079, "irrevo"), wk::Menu_Command(40081, "valoria"), wk::Menu_Command(40082, "redumo"),
         wk::Menu_Command(40085, "absentia"), wk::Menu_Command(40088, "Ganterix06"), wk::Menu_Command(40054, "Ito15"),
         wk::Menu_Command(40094, "modusel"), wk::Menu_Command(40058, "lucerno"), wk::Menu_Command(40015, "Tilecraft"),
         wk::Menu_Command(40073, "Treor90"), wk::Menu_Command(40096, "Tervisk")});
    auto manuals = Popup(40012, "Manuals",
                         {help_files, pdf_files, text_files, Separator(),
                          Popup(40063, "News...", {wk::Menu_Command(40061, "Marlinde"), wk::Menu_Command(40097, "Tervisk"),
                                                   wk::Menu_Command(40100, "calcora")}),
                          Separator(), wk::Menu_Command(40050, "ondrel Manual (HTML)"),
                          wk::Menu_Command(40072, "calcora Manual (HTML)"), wk::Menu_Command(40106, "calcora (Web)"),
                          wk::Menu_Command(40060, "Local Marlinde News (HTML)"),
                          wk::Menu_Command(40068, "Local Tervisk News (HTML)")});
    // Popup takes no status text, so the menus that have one get it afterwards.
    manuals.status = "User's Guides";
    auto help = Popup(40004, "&Help",
                      {manuals, Separator(),
                       wk::Menu_Command(40016, "Marlinde News (Web)", "Last news from Marlinde Suite"),
                       wk::Menu_Command(40013, "Check for Updates", "Connect to the Web Page of Marlinde Suite"),
                       Separator(), wk::Menu_Command(40014, "About", "About")});
    help.status = "Help";
    auto file_popup = Popup(40001, "&File", file);
    file_popup.status = "File";
    // The order here is the order along the menu bar. Settings, MLD Dimensions and Run a Script
    // are commands placed directly on the bar, with no menu below them.
    return {file_popup, Popup(40002, "Programs", programs),
            wk::Menu_Command(40010, "Settings", "Settings of Toolbar Program"),
            wk::Menu_Command(40071, "MLD Dimensions"), wk::Menu_Command(40070, "Run a Script"), help};
}

// The tool bar in rows of related programs, so that every button shows in the window's width.
std::vector<std::vector<wk::Menu_Item>> Launcher_Tool_Bars() {
    // Each inner list becomes one row in Start_Launcher. A button that carries the id of a menu
    // item runs the same command; some, such as 40005 and 40116, have no menu item and are reached
    // only from here.
    return {{wk::Menu_Command(40005, "Search Input Files"), wk::Menu_Command(40003, "Run Editor"), Separator(),
             wk::Menu_Command(40006, "Run redumo"), wk::Menu_Command(40007, "Run absentia"),
             wk::Menu_Command(40102, "Run GANTERIX"), wk::Menu_Command(40109, "Run TREOR-90"),
             wk::Menu_Command(40118, "Run  modusel"), Separator(), wk::Menu_Command(40103, "Run ondrel"),
             wk::Menu_Command(40119, "ondrel 2.0")},
            {wk::Menu_Command(40104, "Run Marlinde"), wk::Menu_Command(40053, "Run LAYREX"),
             wk::Menu_Command(40120, "Run stochar"), Separator(), wk::Menu_Command(40108, "Run  Tervisk"),
             wk::Menu_Command(40111, "Run Tervisk-2006"), wk::Menu_Command(40107, "Run Vistrel"),
             wk::Menu_Command(Command_Visualiser, "Run lucerno"),
             wk::Menu_Command(Command_Powder_Calculator, "Run difrago"), Separator(),
             wk::Menu_Command(40116, "Run VESTA")},
            {wk::Menu_Command(40105, "Run densmap"), wk::Menu_Command(40101, "Run valoria"),
             wk::Menu_Command(40110, "Run irrevo"), wk::Menu_Command(40113, "Run Crystallographic Calculator"),
             Separator(), wk::Menu_Command(40117, "Tool 1"), wk::Menu_Command(40112, "Tool 2"),
             wk::Menu_Command(40114, "Tool 3"), Separator(), wk::Menu_Command(40013, "Connect to the Marlinde Web")}};
}

// The programs the launcher starts that are not part of the suite, with their menu texts: each
// is offered only where it is found, and its item says so where it is not.
struct Outside_Program {
    // The plain menu text is kept beside the id because Set_Tool_Items rewrites the item from it.
    // It has to agree with the text in Launcher_Menu where the item is in the menu.
    int command;
    const char* text;
};
// A row stands for an item, not for a program: Vistrel appears three times, once for starting it
// and once for each of its two help documents.
const Outside_Program outside_programs[] = {
    {40109, "Treor-90"},
    {40115, "3vuvoz"},
    {40107, "Vistrel"},
    {40113, "Obrenta"},
    {40119, "ondrel 2.0"},
    {40116, "VESTA"},
    {40090, "Vistrel"},
    {40091, "Vistrel"},
    {40015, "Tilecraft"},
    {40054, "Ito15"},
    {40073, "Treor90"},
    {40011, "Open a terminal"},
    {40122, "Explorer/File Manager"},
};

// A console program without its terminal: its output in the kit's window, whose first line
// says why it is there.
void Start_In_Output_Window(const Launch& launch, const std::string& folder,
                            wk::Process_Ended ended) {
    // The window number is 0 when nothing could be opened, and the note is then left out.
    const int window = wk::Start_Output_Window_Process(launch.program, launch.arguments, folder,
                                                       std::move(ended), launch.setting);
    // Only the first word of the prefix is named, since the rest are the terminal's options:
    // "xterm -e" is reported as "The terminal xterm is not installed". A blank prefix has no first
    // word and gets the other wording.
    const auto prefix = Split_Words(settings.prefix);
    if (window)
        wk::Append_Text_Window(
            window, (prefix.empty() ? std::string("No terminal is set")
                                    : "The terminal " + prefix.front() + " is not installed") +
                        " (Prefix in Settings): the output is shown here.\n\n");
}

// Takes an optional so that a launch builder with nothing to start can be passed straight in: an
// empty one is ignored without a message, and the observer does not hear of it.
void Run(const std::optional<Launch>& launch) {
    if (!launch) return;
    if (observer) observer(*launch);
    // A start that fails the kit says, naming the setting; the launcher goes on.
    if (launch->output_window) {
        // The error code keeps an unreadable current directory from throwing; the folder is then
        // passed as an empty string. The empty callback means that nothing follows the program's
        // end.
        std::error_code error;
        Start_In_Output_Window(*launch, fs::current_path(error).string(), {});
        return;
    }
    Start(*launch);
}

// A launch that waits: watched by the kit, so the launcher goes on; `then` runs once it has
// ended (at once for a detached one). An end other than a success is reported; a start that
// failed the kit has said.
void Run_Watched(const Launch& launch, const fs::path& folder, std::function<void()> then) {
    // A detached program has no end to wait for, so its follow-up runs right after the start. Run
    // tells the observer, which is why the call below comes only after this branch: earlier, it
    // would report the launch twice.
    if (launch.mode == Start_Detached) {
        Run(launch);
        if (then) then();
        return;
    }
    if (observer) observer(launch);
    // Copied because the callback runs after this call has returned, when the caller's launch may
    // be gone.
    const std::string program = launch.program;
    // The follow-up runs after the report whatever the end was, so a chain goes on to its next
    // program even when one fails or does not start.
    auto ended = [program, then](const wk::Process_Result& r) {
        if (r.end != wk::Process_End::Finished && r.end != wk::Process_End::Not_Started)
            wk::WMessageBox(wk::Buttons_OK, wk::Icon_Exclamation, 1, wk::Process_Report(program, r),
                            "dockline");
        if (then) then();
    };
    if (launch.output_window) return Start_In_Output_Window(launch, folder.string(), ended);
    wk::Start_Watched_Process(program, launch.arguments, folder.string(), ended, launch.setting);
}

// Starts the first launch and leaves the rest, by copy, to the callback for its end. With A, B and
// C, A starts holding B and C, B starts when A ends, then C, and the last call finds an empty list
// and stops. A detached launch does not hold up the chain.
void Run_Chain(std::vector<Launch> launches, const fs::path& folder) {
    if (launches.empty()) return;
    const Launch first = launches.front();
    launches.erase(launches.begin());
    Run_Watched(first, folder, [launches, folder] { Run_Chain(launches, folder); });
}

// Parts 2, 4 and 6 hold the values; the captions before them, 1, 3 and 5, are set once in
// Start_Launcher.
void Show_Current_File() {
    wk::Set_Status_Text(2, Shown_Directory(current.working_directory));
    wk::Set_Status_Text(4, current.code);
    wk::Set_Status_Text(6, current.type);
}

// A failed write is shown but not returned, so callers go on as after a success: End_Launcher
// still closes the window.
void Save_Settings() {
    std::string message;
    if (!Write_Settings_File(settings, message))
        wk::WMessageBox(wk::Buttons_OK, wk::Icon_Exclamation, 1, message, "dockline");
}

// The editor of the settings comes first; only when Editor_Launch gives nothing is the kit's own
// text window used.
void Open_In_Editor(const std::string& file) {
    if (auto l = Editor_Launch(settings, file)) {
        Run(l);
        return;
    }
    // There is one built-in window at a time. While it is open it keeps the text it has, and the
    // file asked for is not loaded into it.
    if (editor_window && wk::Text_Window_Open(editor_window)) return;
    editor_window = wk::Open_Text_Window("Marlinde Suite Editor", 800, 600, true, false);
    // Read in binary, so line ends reach the window as they are in the file. A name that cannot be
    // opened, the empty one included, gives an empty window.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    wk::Set_Text_Window_Text(editor_window, text.str());
}

// Cancelling the dialog, or a choice that Take_Chosen_File refuses, returns before the process
// folder or the status line is touched.
void Select_File_Of_Type(const char* filter) {
    wk::File_Dialog d;
    d.filter = filter;
    d.initial = current.working_directory;
    d.title = "Select Marlinde Suite Files";
    const auto chosen = wk::Open_File_Dialog(d);
    if (!chosen) return;
    if (!Take_Chosen_File(current, *chosen, settings.separator)) return;
    std::error_code error;
    // The process moves to the folder of the chosen file, because the engine's control file is
    // later looked up by a relative name.
    fs::current_path(current.working_directory, error);
    Show_Current_File();
}

void Select_Working_Directory() {
    const auto chosen = wk::Directory_Dialog("Select Working Directory");
    if (!chosen) return;
    std::error_code error;
    // Tried before the stored directory is changed: if the move fails, the stored directory and
    // the process folder still agree.
    fs::current_path(*chosen, error);
    if (error) return;
    current.working_directory = *chosen;
    // The stored directory ends in the separator: "/data/run" becomes "/data/run/", and a root
    // that already ends in one is left alone.
    if (current.working_directory.empty() || current.working_directory.back() != settings.separator)
        current.working_directory += settings.separator;
    // Must follow the change of directory, since the scan reads the folder the process is in.
    Update_File_Menu();
    wk::Set_Status_Text(2, Shown_Directory(current.working_directory));
    Save_Settings();
}

// The working directory stays. With the code empty, the refinement and viewer commands start their
// program without a file.
void Clear_Current_File() {
    current.code.clear();
    current.type.clear();
    wk::Set_Status_Text(4, "");
    wk::Set_Status_Text(6, "");
}

// There are three cases: no file selected, a selected code whose control file is gone, and a full
// run. The first two start the engine without a code and have no follow-ups; only the third may
// ask for a data file.
void Run_Refinement() {
    const bool windowed = Engine_Windowed(settings);
    const std::string code(quarnel::Trimmed(current.code));
    if (code.empty()) {
        Run(Program_Launch(settings, settings.engine, Start_Detached, {}, !windowed));
        Update_File_Menu();
        return;
    }
    std::error_code error;
    // For the code "sample" this looks for "sample.zid" in the process folder. When it is missing,
    // the code is forgotten, so the next run takes the first case.
    if (!fs::exists(code + ".zid", error)) {
        current.code.clear();
        Run(Program_Launch(settings, settings.engine, Start_Detached, {}, false));
        Update_File_Menu();
        return;
    }
    std::string data_file;
    // Only this rule opens the dialog; otherwise the engine is launched with an empty data file
    // name. Cancelling the dialog cancels the run.
    if (Refinement_Data_Rule(code) == Data_Rule::Ask) {
        wk::File_Dialog d;
        d.filter = Refinement_Data_Filter;
        d.initial = current.working_directory;
        d.title = "Select data file";
        const auto chosen = wk::Open_File_Dialog(d);
        if (!chosen) return;
        const fs::path p(*chosen);
        // Only the name is kept, so the process has to move to the data file's folder for that
        // name to be found. The test for a parent path below avoids a move to an empty path.
        data_file = p.filename().string();
        current.data_file = data_file;
        if (p.has_parent_path()) fs::current_path(p.parent_path(), error);
    }
    // The engine runs beside the launcher, which stays free; its follow-ups start one after
    // the other once it has ended, on the files of the folder it ran in.
    const fs::path folder = fs::current_path(error);
    const Launch engine = Engine_Launch(settings, code, data_file);
    // The follow-ups are worked out only when the engine has ended, not when it starts. The code
    // goes in with its folder in front, because by then the launcher may be working in another
    // one.
    Run_Watched(engine, folder, [folder, code] {
        Run_Chain(Follow_Up_Launches(settings, (folder / code).string()), folder);
    });
    // This does not wait for the engine: a file that it writes later enables its item at the next
    // refresh.
    Update_File_Menu();
}

// An error is shown before the launch is passed on; if the viewer has no launch, Run ignores the
// empty value, so no separate return is needed.
void Run_Viewer(Viewer viewer) {
    const auto v = Viewer_Launch(settings, std::string(quarnel::Trimmed(current.code)), viewer, true);
    if (!v.error.empty()) wk::WMessageBox(wk::Buttons_OK, wk::Icon_Stop, 1, v.error, "Error");
    Run(v.launch);
}

// Brings the items in line with the settings; called at start and each time the settings are
// applied, since both the tools and the places where programs are found may have changed.
void Set_Tool_Items() {
    bool any_tool = false;
    for (int i = 0; i < 3; ++i) {
        // With two tools defined, the first two items take their labels and the third goes back to
        // "Not Defined" and is disabled. A tool beyond the third has no item.
        const bool defined = i < static_cast<int>(settings.tools.size());
        any_tool = any_tool || defined;
        wk::Set_Menu_Enabled(tool_commands[i], defined);
        wk::Set_Menu_Text(tool_commands[i], defined ? settings.tools[i].label
                                                    : std::string("---- Not Defined ----"));
    }
    // Needs the whole loop above: a single defined tool is enough to enable it.
    wk::Set_Menu_Enabled(Command_External_Tools, any_tool);
    for (const auto& o : outside_programs) {
        const bool found = Outside_Program_Found(settings, o.command);
        wk::Set_Menu_Enabled(o.command, found);
        // Built from the table's text each time, not from what the item shows, so the "(not
        // installed)" does not pile up and goes away once the program is found.
        wk::Set_Menu_Text(o.command,
                          found ? std::string(o.text) : std::string(o.text) + " (not installed)");
    }
}

// The ids under which Edit_Settings creates the controls and Apply_Settings reads them back. Each
// must be used once in the form, those of the tables below and of the Browse buttons included.
enum Settings_Field {
    Field_Densica = 1011, Field_T2006 = 1012, Field_Ter = 1028, Field_Qvs = 1029,
    Field_Vesta_Run = 1031, Field_Marl = 1030, Field_Editor = 1014, Field_Browser = 1015,
    Field_PDF = 1001, Field_PS = 1003, Field_Vesta = 1053, Field_On_Top = 1032, Field_Prefix = 1045,
};
// The three tables run in parallel: entry i of each belongs to row i of the external tools.
const int tool_program_fields[] = {1005, 1020, 1024};
const int tool_label_fields[] = {1019, 1023, 1027};
const int tool_browse_buttons[] = {1034, 1035, 1036};

// The base of the other two builders; whatever is not set here keeps the kit's default.
wk::Dialog_Control Field(int id, wk::Dialog_Control_Kind kind, std::string text,
                         std::string value = "") {
    wk::Dialog_Control f;
    f.id = id;
    f.kind = kind;
    f.text = std::move(text);
    f.value = std::move(value);
    return f;
}
wk::Dialog_Control Check(int id, std::string text, bool on) {
    auto f = Field(id, wk::Dialog_Control_Kind::Check, std::move(text));
    f.checked = on;
    return f;
}
// A Browse button starts at the stored program and stores the chosen one at once: a later
// Cancel of the dialog keeps it.
wk::Dialog_Control Browse(int id, int target, const char* title, std::string& stored) {
    // The button's id and the id of the text field that shows the choice are different controls.
    // The callback holds the string by reference, so the one passed in has to stay in place while
    // the form is shown.
    auto f = Field(id, wk::Dialog_Control_Kind::Browse, "Browse");
    f.browse.filter = "Programs files|*.exe;*|";
    f.browse.title = title;
    f.browse.initial = stored;
    f.browse_target = target;
    f.browse_result = [&stored](const std::string& chosen) {
        // The program whole: one cut at a fixed width starts another.
        stored = chosen;
        return stored;
    };
    return f;
}

// The PDF viewer of the settings shows the PDF documents of the help menus.
void Register_PDF_Viewer() {
    // Left out on the system tagged "WIND", where Apply_Settings also keeps the viewer's name
    // empty.
    if (settings.os_tag != "WIND")
        wk::Set_Help_Document_Program("pdf", quarnel::Trimmed(settings.pdf_viewer),
                                      "PDF Viewer in Settings");
}

// Declared ahead because the handler of the Save button in Edit_Settings calls it.
void Apply_Settings(wk::Dialog_Resource& d);

// Fills a form from the settings and copies it back on OK. OK changes only the settings in memory;
// the file is written by the Save button, or later by Save_Settings, at the latest when the
// launcher ends.
void Edit_Settings() {
    wk::Dialog_Resource d;
    d.title = "Settings for Marlinde Suite Toolbar";
    d.controls = {
        Field(1006, wk::Dialog_Control_Kind::Group,
              "Marlinde Suite Programs: control the automatic run of a program after running "
              "Marlinde"),
        Check(Field_Densica, "Run automatically Densica", settings.r_densica),
        Check(Field_T2006, "Run automatically Tervisk-2006", settings.r_t2006),
        Check(Field_Ter, "Run automatically Tervisk", settings.r_ter),
        Check(Field_Qvs, "Run automatically Vistrel", settings.r_qvs),
        Check(Field_Vesta_Run, "Run automatically VESTA", settings.r_vesta),
        Check(Field_Marl, "Run Marlinde Console (marl) instead of wmarl", settings.r_marl),
        Field(1002, wk::Dialog_Control_Kind::Group, "General Programs"),
        Field(Field_Editor, wk::Dialog_Control_Kind::Edit, "Editor:", settings.editor),
        Browse(1040, Field_Editor, "Select editor program", settings.editor),
        Field(Field_Browser, wk::Dialog_Control_Kind::Edit, "Browser:", settings.browser),
        Browse(1041, Field_Browser, "Select browser program", settings.browser),
        Field(Field_PDF, wk::Dialog_Control_Kind::Edit, "PDF Viewer:", settings.pdf_viewer),
        Browse(1042, Field_PDF, "Select PDF viewer program", settings.pdf_viewer),
        Field(Field_PS, wk::Dialog_Control_Kind::Edit, "PS Viewer:", settings.ps_viewer),
        Browse(1043, Field_PS, "Select PostScript viewer program", settings.ps_viewer),
        Field(1004, wk::Dialog_Control_Kind::Group, "External Programs"),
        Field(Field_Vesta, wk::Dialog_Control_Kind::Edit, "VESTA", settings.vesta),
        Browse(1054, Field_Vesta, "Select VESTA program", settings.vesta),
    };
    // One title for each row, in the order of the tool id tables.
    const char* browse_titles[] = {"Select external program #1", "Select external program #2",
                                   "Select external program #3"};
    // The three rows of tools; a choice for a row without a tool is taken at OK.
    static std::string unused_rows[3];
    for (int i = 0; i < 3; ++i) {
        const bool defined = i < static_cast<int>(settings.tools.size());
        // A row without a tool works on an empty one, so its program and label fields come up
        // blank.
        const External_Tool t = defined ? settings.tools[static_cast<std::size_t>(i)] : External_Tool{};
        // The strings are static and outlive the dialog, so a choice made in an earlier one is
        // wiped before the row is shown again.
        unused_rows[i].clear();
        d.controls.push_back(Field(tool_program_fields[i], wk::Dialog_Control_Kind::Edit,
                                   "Program " + std::to_string(i + 1) + ":", t.command));
        // Both arms name a string that lives outside this loop, so the button gets that string
        // itself and not a copy. For a defined tool the choice goes into its command.
        d.controls.push_back(
            Browse(tool_browse_buttons[i], tool_program_fields[i], browse_titles[i],
                   defined ? settings.tools[static_cast<std::size_t>(i)].command : unused_rows[i]));
        d.controls.push_back(
            Field(tool_label_fields[i], wk::Dialog_Control_Kind::Edit, "Label Program:", t.label));
    }
    d.controls.push_back(
        Check(Field_On_Top, "Toolbar always on TOP", settings.behaviour == "onTop"));
    d.controls.push_back(Field(Field_Prefix, wk::Dialog_Control_Kind::Edit,
                               "Prefix for launching console programs", settings.prefix));
    wk::Dialog_Control save = Field(1033, wk::Dialog_Control_Kind::Button, "Save settings");
    // Reads the form as it stands at the press, through the argument. The settings are applied
    // before the write, so they stay in force in this session even when the file cannot be
    // written.
    save.pressed = [](wk::Dialog_Resource& shown) {
        Apply_Settings(shown);
        std::string message;
        if (!Write_Settings_File(settings, message)) {
            wk::WMessageBox(wk::Buttons_OK, wk::Icon_Exclamation, 1, message, "dockline");
            return;
        }
        wk::WMessageBox(wk::Buttons_OK, wk::Icon_Information, 1,
                        " Preferences have been saved in " + settings.settings_file +
                            " setting file",
                        "Information Message");
    };
    d.controls.push_back(save);
    // Cancel skips the copy below, but does not take back what the Save button has already
    // applied.
    if (!wk::Run_Form(d)) return;
    Apply_Settings(d);
}

// Copies the form into the settings and refreshes what depends on them. Used by OK and by the Save
// button, so it may run more than once for one dialog.
void Apply_Settings(wk::Dialog_Resource& d) {
    // A control that is not in the form reads as an empty text, and in the next helper as
    // unchecked, so a missing id clears the setting instead of stopping the launcher.
    auto text = [&d](int id) {
        const auto* f = wk::Find_Control(d, id);
        return f ? std::string(quarnel::Trimmed(f->value)) : std::string();
    };
    auto on = [&d](int id) {
        const auto* f = wk::Find_Control(d, id);
        return f && f->checked;
    };
    // The programs and the prefix whole: one cut at a fixed width starts another.
    settings.editor = text(Field_Editor);
    settings.browser = text(Field_Browser);
    settings.vesta = text(Field_Vesta);
    settings.ps_viewer = text(Field_PS);
    settings.pdf_viewer = settings.os_tag == "WIND" ? std::string() : text(Field_PDF);
    // Has to come after the viewer's name is stored, because it registers the name found in the
    // settings.
    Register_PDF_Viewer();
    // Rows with a blank program are left out, so the defined tools close up.
    settings.tools.clear();
    // With rows 1 and 3 filled and row 2 blank, the tool of row 3 becomes settings.tools[1] and
    // takes the second item of the menu. A label without a program is dropped along with its row.
    for (int i = 0; i < 3; ++i) {
        const std::string program = text(tool_program_fields[i]);
        if (program.empty()) continue;
        settings.tools.push_back({quarnel::Fixed_Text(text(tool_label_fields[i]), 20), program});
    }
    // Must follow the rebuilt list, from which it takes the labels and the number of tools.
    Set_Tool_Items();
    settings.prefix = text(Field_Prefix);
    // Only "onTop" is ever tested for; the other word simply stands for the box being off.
    settings.behaviour = on(Field_On_Top) ? "onTop" : "Expose";
    settings.r_densica = on(Field_Densica);
    settings.r_t2006 = on(Field_T2006);
    settings.r_ter = on(Field_Ter);
    settings.r_qvs = on(Field_Qvs);
    settings.r_vesta = on(Field_Vesta_Run);
    settings.r_marl = on(Field_Marl);
    // Derived here each time, so that the engine's name and the check box cannot disagree after
    // the form is applied.
    settings.engine = settings.r_marl ? "marl" : "wmarl";
}

// Reads the file, lets the user edit its five values and writes them back. The lines read at the
// start go to the write as well, so the text around the values survives; leaving by Cancel or by a
// damaged field writes nothing.
void Edit_Dimension_File() {
    Dimension_File file;
    std::string message;
    std::vector<std::string> notes;
    if (!Read_Dimension_File(settings.dimension_file, file, message, &notes)) {
        wk::WMessageBox(wk::Buttons_OK, wk::Icon_Exclamation, 1, message, "dockline");
        return;
    }
    // The notes are joined into a single box, shown before the form, so that the user knows which
    // of its values are defaults and not the file's.
    if (!notes.empty()) {
        std::string text;
        for (const std::string& n : notes) text += (text.empty() ? "" : "\n") + n;
        wk::WMessageBox(wk::Buttons_OK, wk::Icon_Exclamation, 1, text, "dockline");
    }
    wk::Dialog_Resource d;
    d.title = "Setting the dimensions of Marlinde Arrays";
    // Gives a whole-number field whose smallest accepted value is set to 1; no largest value is
    // set here.
    auto integer = [](int id, const char* text, int value) {
        auto f = Field(id, wk::Dialog_Control_Kind::Integer, text);
        f.number = value;
        f.minimum = 1;
        return f;
    };
    char shorten[32];
    // Three decimals, as many as Dimension_Lines writes, so 0.7 is shown as 0.700 and would be
    // written the same way.
    std::snprintf(shorten, sizeof shorten, "%.3f", file.values.shorten);
    d.controls = {integer(1048, "Maximum number of data points per pattern", file.values.max_point),
                  integer(1049, "Maximum number of reflections", file.values.max_reflx),
                  integer(1050, "Maximum number of free parameters", file.values.max_param),
                  integer(1051, "Maximum number of reflections contributing to a point",
                          file.values.max_overl),
                  Field(1052, wk::Dialog_Control_Kind::Edit,
                        "Fractional size of the windows reserved for wmarl", shorten)};
    if (!wk::Run_Form(d)) return;
    Dimension_Values v;
    // Used without a test for null because the same ids were put into the form above; an id
    // changed in one place has to be changed in the other.
    v.max_point = wk::Find_Control(d, 1048)->number;
    v.max_reflx = wk::Find_Control(d, 1049)->number;
    v.max_param = wk::Find_Control(d, 1050)->number;
    v.max_overl = wk::Find_Control(d, 1051)->number;
    // A damaged word is refused by the kit in a box naming the field; the file is left as it
    // was either way.
    float fraction = 0.0f;
    if (!wk::Form_Get_Real(d, 1052, fraction)) {
        // The kit has no box of its own for an empty field, so that case is told here. The test
        // keeps a damaged word from being reported twice.
        if (quarnel::Trimmed_Both(wk::Find_Control(d, 1052)->value, " \t").empty())
            wk::WMessageBox(wk::Buttons_OK, wk::Icon_Exclamation, 1,
                            "The field " + wk::Form_Field_Name(d, 1052) +
                                " holds no number; the dimension file is not changed",
                            "dockline");
        return;
    }
    // The widening from float leaves 0.7 as 0.69999999, which the three decimals of the file round
    // back to 0.700.
    v.shorten = fraction;
    if (!Write_Dimension_File(settings.dimension_file, file, v, message))
        wk::WMessageBox(wk::Buttons_OK, wk::Icon_Exclamation, 1, message, "dockline");
}

// Asks for a program or script and starts it.
void Run_Script() {
    wk::Dialog_Resource d;
    d.title = "Running a Script File or a Program";
    d.controls = {Field(1046, wk::Dialog_Control_Kind::Edit, "Name of the Program/Script:")};
    auto browse = Field(1047, wk::Dialog_Control_Kind::Browse, "Browse");
    browse.browse.filter = "Programs/Scripts files|*.exe;*;*.bat|";
    browse.browse.title = "Select Script/Program";
    // No callback is set, unlike in the settings form: the choice only goes into the text field,
    // and nothing is kept if the form is cancelled.
    browse.browse_target = 1046;
    d.controls.push_back(browse);
    if (!wk::Run_Form(d)) return;
    Run(Script_Launch(settings, wk::Find_Control(d, 1046)->value));
}

void Show_About() {
    wk::WMessageBox(wk::Buttons_OK, wk::Icon_Information, 1,
                    "Toolbar Marlinde Suite Program (3.00)\nVersion June-2015\n"
                    "Written by the developers of the Marlinde Suite",
                    "About...");
}

// Documents marked for the editor follow its rules, so with the built-in window already open the
// call leaves the text shown there; the others go to the kit's help viewer.
void Open_Document(const Document& d) {
    if (d.in_editor) Open_In_Editor(d.path);
    else wk::Open_Help_File(d.path);
}

}  // namespace

// Turns the launch's mode into the kit's. Any mode other than detached and wait is run hidden and
// waited for. The observer is not told here but in Run, so a direct call goes unobserved.
int Start(const Launch& l) {
    const auto mode = l.mode == Start_Detached ? wk::Process_Mode::Shown_No_Wait
                      : l.mode == Start_Wait   ? wk::Process_Mode::Shown_Wait
                                               : wk::Process_Mode::Hidden_Wait;
    return wk::Start_Process(l.program, l.arguments, mode, l.setting);
}

// A reference to the live object, as is the next one: a change made through it takes effect, but
// menus and status line stay as they are until refreshed.
Launcher_Settings& Settings() { return settings; }
Current_File& Current() { return current; }
bool Quit_Requested() { return quit; }
// Replaces the observer set before; an empty function turns the reports off.
void Set_Launch_Observer(std::function<void(const Launch&)> o) { observer = std::move(o); }

// Enables a File menu item when the process folder holds at least one regular file with its
// extension. Call it after the folder or its files may have changed; nothing watches the folder.
void Update_File_Menu() {
    std::error_code error;
    for (const auto& t : file_types) {
        bool found = false;
        // Ends at the first match, or at an error, so a folder that cannot be listed leaves every
        // item disabled instead of throwing. A directory named like "old.zid" does not count, and
        // subfolders are not entered.
        for (fs::directory_iterator it(".", error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == t.extension && it->is_regular_file(error)) {
                found = true;
                break;
            }
        wk::Set_Menu_Enabled(t.command, found);
    }
}

// Looks the id up in a fixed order: file types, documents, the cases below, and last the program
// table. The first that knows the id takes it, and an id that none knows is ignored.
void Dispatch_Launcher_Command(int command) {
    for (const auto& t : file_types)
        if (t.command == command) return Select_File_Of_Type(t.filter);
    if (auto d = Document_Of_Command(settings, command)) return Open_Document(*d);
    // Trimmed, so that a code of blanks counts as no file in the tests below.
    const std::string code(quarnel::Trimmed(current.code));
    switch (command) {
        case Command_Select_Directory: return Select_Working_Directory();
        case Command_Remove_File:
            Clear_Current_File();
            return Update_File_Menu();
        // Only raises the flag. The window is closed by the handler in Start_Launcher once this
        // call has returned, not from within the command.
        case Command_Exit: quit = true; return;
        case Command_Search_Input:
            Select_File_Of_Type(Search_Filter);
            // Saved whether a file was chosen or the dialog was cancelled.
            return Save_Settings();
        case Command_Editor: return Open_In_Editor(current.file_name);
        case Command_Terminal:
            return Run(Program_Launch(settings, settings.terminal, Start_Detached, {}, false));
        case Command_File_Manager:
            // The folder is passed as an argument, so the file manager opens on it.
            return Run(Program_Launch(settings, settings.file_manager, Start_Detached,
                                      {std::string(quarnel::Trimmed(current.working_directory))},
                                      false));
        case Command_Refinement: return Run_Refinement();
        case Command_Updates: return Run(Browser_Launch(settings, Download_Page));
        case Command_News: return Run(Browser_Launch(settings, News_Page));
        case Command_Calculator_Web: return Run(Browser_Launch(settings, Calculator_Page));
        case Command_Ondrel_2: {
            std::error_code error;
            // The name is appended directly, so the installation directory has to end in a
            // separator: "/opt/suite/" gives "/opt/suite/nondrel".
            const std::string own =
                settings.installation_directory + (settings.os_tag == "WIND" ? "nondrel.exe" : "nondrel");
            if (!fs::exists(own, error)) {
                wk::WMessageBox(wk::Buttons_OK, wk::Icon_Information, 1,
                                "Sorry, this version of ondrel is not implemented yet!", "dockline");
                return;
            }
            // The program is there, so the command leaves the switch and is started through the
            // program table like the ordinary ones.
            break;
        }
        case Command_Tervisk:
            // The four viewers share this pattern: without a file the program starts bare, with
            // one Run_Viewer prepares the launch for it and may report an error instead.
            if (code.empty())
                return Run(Program_Launch(settings, "tervisk", Start_Detached, {}, false));
            return Run_Viewer(Viewer::Older_Plotter);
        case Command_Tervisk_2006:
            if (code.empty())
                return Run(Program_Launch(settings, "tervisk-2006", Start_Detached, {}, false));
            return Run_Viewer(Viewer::Plot_Workbench);
        case Command_Vistrel:
            if (code.empty()) return Run(Program_Launch(settings, "vistrel", Start_Detached, {}, false));
            return Run_Viewer(Viewer::Structure_Viewer);
        case Command_Vesta:
            if (code.empty()) return Run(Program_Launch(settings, settings.vesta, Start_Detached, {}, false));
            return Run_Viewer(Viewer::VESTA);
        case Command_Settings: return Edit_Settings();
        case Command_Dimensions: return Edit_Dimension_File();
        case Command_Script: return Run_Script();
        case Command_About: return Show_About();
        default: break;
    }
    // Commands without special handling end here. The refresh flag marks those after whose start
    // the File menu is scanned again.
    if (auto p = Program_Of_Command(settings, current, command)) {
        Run(p->launch);
        if (p->refresh) Update_File_Menu();
    }
}

// The order matters: the settings and the command line's file are read first, then the window is
// opened, and only then are bars, status parts and menu states set, since these act on that
// window.
void Start_Launcher(const std::vector<std::string>& arguments, const Launcher_Environment& e) {
    // This state belongs to the process and not to the window, so it is reset here for a launcher
    // started a second time.
    quit = false;
    editor_window = 0;
    current = Current_File{};
    Init_Launcher(settings, current, e);
    Read_Command_Line_File(settings, current, arguments);
    wk::Main_Window_Handlers handlers;
    handlers.command = [](int id) {
        Dispatch_Launcher_Command(id);
        // Tested after the command is done, so End_Launcher does not close the window while a
        // handler is still working in it.
        if (quit) End_Launcher();
    };
    // Closing the window asks first, while the Exit command ends without a question. Any answer
    // but yes leaves the launcher running.
    handlers.close_request = [] {
        if (wk::WMessageBox(wk::Buttons_Yes_No, wk::Icon_Question, 1,
                            "Do you really want to quit the Marlinde Suite toolbar ?",
                            "Exit") == wk::Result_Yes_Or_OK)
            End_Launcher();
    };
    wk::Open_Main_Window(1024, 120, "dockline", Launcher_Menu(), handlers);
    // The stacking follows the setting read at start; a change in the dialog takes effect at the
    // next start.
    wk::Keep_Main_Window_On_Top(settings.behaviour == "onTop");
    // The settings file's lines that were not read, named once the window stands.
    for (const std::string& note : settings.read_notes)
        wk::WMessageBox(wk::Buttons_OK, wk::Icon_Exclamation, 1, note, "dockline");
    Register_PDF_Viewer();
    const auto bars = Launcher_Tool_Bars();
    for (std::size_t row = 0; row < bars.size(); ++row) {
        // The break goes before each row except the first, so three rows take two breaks.
        if (row > 0) wk::Break_Main_Tool_Bars();
        wk::Add_Main_Tool_Bar("Marlinde Suite " + std::to_string(row + 1), bars[row]);
    }
    wk::Fit_Main_Window_To_Bars();
    std::vector<int> widths;
    // Whole-number arithmetic from left to right, dropping the fraction before the last product:
    // 1200 * 1024 / 10000 gives 122, and times 20 gives 2440. The seven widths and the -1 make the
    // eight parts numbered 1 to 8 below.
    for (int w : {1200, 4350, 650, 1400, 410, 560, 425}) widths.push_back(w * 1024 / 10000 * 20);
    widths.push_back(-1);
    wk::Set_Status_Parts(widths);
    wk::Set_Status_Text(1, "Working Directory:");
    wk::Set_Status_Text(3, "Code File:");
    wk::Set_Status_Text(5, "Type:");
    wk::Set_Status_Text(7, "Date:");
    const std::time_t now = std::time(nullptr);
    char date[16];
    // Ten characters and the closing zero, which fit the 16 of the buffer. The date is that of the
    // start and is not renewed while the launcher runs.
    std::strftime(date, sizeof date, "%d/%m/%Y", std::localtime(&now));
    wk::Set_Status_Text(8, date);
    // The last three calls bring the new window in line with the state read above: the file in the
    // status line, the File menu, and the tools and outside programs.
    Show_Current_File();
    Update_File_Menu();
    Set_Tool_Items();
}

// The settings are saved first, so that a failed write is reported while the window still stands.
// The built-in editor's window is closed without saving its text here.
void End_Launcher() {
    Save_Settings();
    if (editor_window && wk::Text_Window_Open(editor_window)) wk::Close_Text_Window(editor_window);
    editor_window = 0;
    wk::Close_Main_Window();
}

int Main_Launcher(int argc, char** argv) {
    wk::Initialise(argc, argv);
    // Takes at most two arguments after the program's name: five entries in argv still give only
    // argv[1] and argv[2], and a bare start gives an empty list.
    std::vector<std::string> arguments(argv + 1, argv + std::min(argc, 3));
    Start_Launcher(arguments, System_Environment());
    // Returns when the kit's loop ends; its status is kept across the shutdown and becomes the
    // program's result.
    const int status = wk::Run_Event_Loop();
    wk::Shut_Down();
    return status;
}

}  // namespace dockline
