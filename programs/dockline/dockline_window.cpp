#include "dockline_window.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "numerics/fixed_text.h"
#include "winkit/winkit.h"
#include "winkit/winkit_form_window.h"

namespace dockline {

namespace fs = std::filesystem;
namespace wk = winkit;

namespace {

Launcher_Settings settings;
Current_File current;
bool quit = false;
int editor_window = 0;
std::function<void(const Launch&)> observer;

// Addresses of the suite's pages on the web.
constexpr const char* Download_Page = "https://www.marlinde-suite.org/downloads.html";
constexpr const char* News_Page = "https://www.marlinde-suite.org/news.html";

struct File_Type {
    int command;
    const char* text;
    const char* extension;  // the files that enable the item
    const char* filter;
};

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
    {40023, "MIC (Microstructural Information Files)", ".mic", "Microestructural Information File|*.mic|"},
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

constexpr const char* Search_Filter =
    "Input Control Files (*.zid)|*.zid|layrex Input Files (*.lrx)|*.lrx|General Input Files "
    "(*.qkf)|*.qkf|Cristallographic Information Files (*.cif)|*.cif|Input irrevo Files "
    "(*.smb)|*.smb|Fourier Input Files (*.inp)|*.inp|General Output Information (*.out)|*.out|";

const int tool_commands[] = {40117, 40112, 40114};

wk::Menu_Item Item(int id, const char* text, const char* hint = "") {
    wk::Menu_Item m;
    m.id = id;
    m.text = text;
    m.status = hint;
    return m;
}
wk::Menu_Item Separator() { return wk::Menu_Item{}; }
wk::Menu_Item Popup(int id, const char* text, std::vector<wk::Menu_Item> items) {
    wk::Menu_Item m;
    m.id = id;
    m.text = text;
    m.items = std::move(items);
    return m;
}

std::vector<wk::Menu_Item> Launcher_Menu() {
    std::vector<wk::Menu_Item> file = {
        Item(40043, "Select Working Directory...", "Select Working Directory"),
        Item(40055, "Remove current selected file from TB"), Separator()};
    for (const auto& t : file_types) file.push_back(Item(t.command, t.text));
    file.push_back(Separator());
    file.push_back(Item(40009, "&Exit", "Quit from Marlinde Program"));
    std::vector<wk::Menu_Item> programs = {
        Item(40003, "Editor", "Run Editor Program"), Item(40011, "Open a terminal"),
        Item(40122, "Explorer/File Manager"), Separator(),
        Item(40006, "redumo", "Run redumo"), Item(40007, "absentia", "Run absentia"),
        Item(40008, "Ganterix", "Run Ganterix"), Item(40109, "Treor-90", "Run TREOR-90"),
        Item(40118, "modusel"), Item(40120, "stochar"), Item(40115, "Open 3VUvoz"), Separator(),
        Item(40103, "ondrel", "Run ondrel"), Item(40104, "Marlinde", "Run Marlinde"),
        Item(40053, "layrex"), Item(40108, "Tervisk", "Run Tervisk Program"),
        Item(40107, "Vistrel", "Run Vistrel Program"), Separator(),
        Item(40105, "densmap", "Run densmap"), Item(40101, "valoria", "Run valoria"),
        Item(40110, "irrevo", "Run irrevo"), Item(40113, "Obrenta", "Run Obrenta"), Separator(),
        Popup(40044, "External Programs",
              {Item(40117, "---- Not Defined ----"), Item(40112, "---- Not Defined ----"),
               Item(40114, "---- Not Defined ----")})};
    auto help_files = Popup(40045, "Help Files",
                            {Item(40074, "irrevo"), Item(40046, "valoria"), Item(40047, "redumo"),
                             Item(40083, "absentia"), Item(40086, "Ganterix06"),
                             Item(40092, "ondrel"), Item(40062, "Densica"), Item(40090, "Vistrel")});
    auto pdf_files = Popup(
        40076, "PDF Files",
        {Item(40077, "irrevo"), Item(40080, "valoria"), Item(40075, "redumo"),
         Item(40084, "absentia"), Item(40087, "Ganterix06"), Item(40093, "ondrel"),
         Item(40064, "layrex"), Item(40089, "Densica"), Item(40098, "Marlinde"),
         Item(40049, "Marlinde Flipping Ratios"), Item(40099, "Marlinde TOF"),
         Item(40121, "stochar"), Item(40091, "Vistrel"), Item(40095, "Tervisk")});
    auto text_files = Popup(
        40078, "Text Files",
        {Item(40079, "irrevo"), Item(40081, "valoria"), Item(40082, "redumo"),
         Item(40085, "absentia"), Item(40088, "Ganterix06"), Item(40054, "Ito15"),
         Item(40094, "modusel"), Item(40058, "lucerno"), Item(40015, "Tilecraft"),
         Item(40073, "Treor90"), Item(40096, "Tervisk")});
    auto manuals = Popup(40012, "Manuals",
                         {help_files, pdf_files, text_files, Separator(),
                          Popup(40063, "News...", {Item(40061, "Marlinde"), Item(40097, "Tervisk")}),
                          Separator(), Item(40050, "ondrel Manual (HTML)"),
                          Item(40060, "Local Marlinde News (HTML)"),
                          Item(40068, "Local Tervisk News (HTML)")});
    manuals.status = "User's Guides";
    auto help = Popup(40004, "&Help",
                      {manuals, Separator(),
                       Item(40016, "Marlinde News (Web)", "Last news from Marlinde Suite"),
                       Item(40013, "Check for Updates", "Connect to the Web Page of Marlinde Suite"),
                       Separator(), Item(40014, "About", "About")});
    help.status = "Help";
    auto file_popup = Popup(40001, "&File", file);
    file_popup.status = "File";
    return {file_popup, Popup(40002, "Programs", programs),
            Item(40010, "Settings", "Settings of Toolbar Program"),
            Item(40071, "MLD Dimensions"), Item(40070, "Run a Script"), help};
}

std::vector<wk::Menu_Item> Launcher_Tool_Bar() {
    return {Item(40005, "Search Input Files"), Item(40003, "Run Editor"), Separator(),
            Item(40006, "Run redumo"), Item(40007, "Run absentia"), Item(40102, "Run GANTERIX"),
            Item(40109, "Run TREOR-90"), Item(40118, "Run  modusel"), Separator(),
            Item(40103, "Run ondrel"), Item(40119, "ondrel 2.0"), Item(40104, "Run Marlinde"),
            Item(40053, "Run LAYREX"), Item(40120, "Run stochar"), Item(40108, "Run  Tervisk"),
            Item(40111, "Run Tervisk-2006"), Item(40107, "Run Vistrel"), Separator(),
            Item(40105, "Run densmap"), Item(40101, "Run valoria"), Item(40110, "Run irrevo"),
            Item(40113, "Run Crystallographic Calculator"), Separator(),
            Item(40116, "Run VESTA"), Item(40117, "Tool 1"), Item(40112, "Tool 2"),
            Item(40114, "Tool 3"), Separator(), Item(40013, "Connect to the Marlinde Web")};
}

void Run(const std::optional<Launch>& launch) {
    if (!launch) return;
    if (observer) observer(*launch);
    // A failed start is the kit's to record; the launcher goes on.
    Start(*launch);
}

void Show_Current_File() {
    wk::Set_Status_Text(2, Shown_Directory(current.working_directory));
    wk::Set_Status_Text(4, current.code);
    wk::Set_Status_Text(6, current.type);
}

void Save_Settings() {
    std::string message;
    if (!Write_Settings_File(settings, message))
        wk::WMessageBox(wk::Buttons_OK, wk::Icon_Exclamation, 1, message, "dockline");
}

void Open_In_Editor(const std::string& file) {
    if (auto l = Editor_Launch(settings, file)) {
        Run(l);
        return;
    }
    if (editor_window && wk::Text_Window_Open(editor_window)) return;
    editor_window = wk::Open_Text_Window("Marlinde Suite Editor", 800, 600, true, false);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    wk::Set_Text_Window_Text(editor_window, text.str());
}

void Select_File_Of_Type(const char* filter, bool last_dot) {
    wk::File_Dialog d;
    d.filter = filter;
    d.initial = current.working_directory;
    d.title = "Select Marlinde Suite Files";
    const auto chosen = wk::Open_File_Dialog(d);
    if (!chosen) return;
    if (!Take_Chosen_File(current, *chosen, settings.separator, last_dot)) return;
    std::error_code error;
    fs::current_path(current.working_directory, error);
    Show_Current_File();
}

void Select_Working_Directory() {
    const auto chosen = wk::Directory_Dialog("Select Working Directory");
    if (!chosen) return;
    std::error_code error;
    fs::current_path(*chosen, error);
    if (error) return;
    current.working_directory = *chosen;
    if (current.working_directory.empty() || current.working_directory.back() != settings.separator)
        current.working_directory += settings.separator;
    Update_File_Menu();
    wk::Set_Status_Text(2, Shown_Directory(current.working_directory));
    Save_Settings();
}

void Clear_Current_File() {
    current.code.clear();
    current.type.clear();
    wk::Set_Status_Text(4, "");
    wk::Set_Status_Text(6, "");
}

void Run_Refinement() {
    const bool windowed = Engine_Windowed(settings);
    const std::string code(quarnel::Trimmed(current.code));
    if (code.empty()) {
        Run(Program_Launch(settings, settings.engine, Start_Detached, {}, !windowed));
        Update_File_Menu();
        return;
    }
    std::error_code error;
    if (!fs::exists(code + ".zid", error)) {
        current.code.clear();
        Run(Program_Launch(settings, settings.engine, Start_Detached, {}, false));
        Update_File_Menu();
        return;
    }
    std::string data_file;
    if (Refinement_Data_Rule(code) == Data_Rule::Ask) {
        wk::File_Dialog d;
        d.filter = "Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|";
        d.initial = current.working_directory;
        d.title = "Select data file";
        const auto chosen = wk::Open_File_Dialog(d);
        if (!chosen) return;
        const fs::path p(*chosen);
        data_file = p.filename().string();
        current.data_file = data_file;
        if (p.has_parent_path()) fs::current_path(p.parent_path(), error);
    }
    Run(Engine_Launch(settings, code, data_file));
    Update_File_Menu();
}

void Open_Document(const Document& d) {
    if (d.in_editor) Open_In_Editor(d.path);
    else wk::Open_Help_File(d.path);
}

}  // namespace

int Start(const Launch& l) {
    const auto mode = l.mode == Start_Detached ? wk::Process_Mode::Shown_No_Wait
                      : l.mode == Start_Wait   ? wk::Process_Mode::Shown_Wait
                                               : wk::Process_Mode::Hidden_Wait;
    return wk::Start_Process(l.program, l.arguments, mode);
}

Launcher_Settings& Settings() { return settings; }
Current_File& Current() { return current; }
bool Quit_Requested() { return quit; }
void Set_Launch_Observer(std::function<void(const Launch&)> o) { observer = std::move(o); }

void Update_File_Menu() {
    std::error_code error;
    for (const auto& t : file_types) {
        bool found = false;
        for (fs::directory_iterator it(".", error), end; !error && it != end; it.increment(error))
            if (it->path().extension() == t.extension && it->is_regular_file(error)) {
                found = true;
                break;
            }
        wk::Set_Menu_Enabled(t.command, found);
    }
}

void Dispatch_Launcher_Command(int command) {
    for (const auto& t : file_types)
        if (t.command == command) return Select_File_Of_Type(t.filter, false);
    if (auto d = Document_Of_Command(settings, command)) return Open_Document(*d);
    const std::string code(quarnel::Trimmed(current.code));
    switch (command) {
        case Command_Select_Directory: return Select_Working_Directory();
        case Command_Remove_File:
            Clear_Current_File();
            return Update_File_Menu();
        case Command_Exit: quit = true; return;
        case Command_Search_Input:
            Select_File_Of_Type(Search_Filter, true);
            return Save_Settings();
        case Command_Editor: return Open_In_Editor(current.file_name);
        case Command_Terminal:
            return Run(Program_Launch(settings, settings.terminal, Start_Detached, {}, false));
        case Command_File_Manager:
            return Run(Program_Launch(settings, settings.file_manager, Start_Detached,
                                      {std::string(quarnel::Trimmed(current.working_directory))},
                                      false));
        case Command_Refinement: return Run_Refinement();
        case Command_Updates: return Run(Browser_Launch(settings, Download_Page));
        case Command_News: return Run(Browser_Launch(settings, News_Page));
        case Command_Ondrel_2: {
            std::error_code error;
            const std::string own =
                settings.installation_directory + (settings.os_tag == "WIND" ? "nondrel.exe" : "nondrel");
            if (!fs::exists(own, error)) {
                wk::WMessageBox(wk::Buttons_OK, wk::Icon_Information, 1,
                                "Sorry, this version of ondrel is not implemented yet!", "dockline");
                return;
            }
            break;
        }
        case Command_Tervisk:
            if (settings.os_tag != "WIND") {
                wk::WMessageBox(wk::Buttons_OK, wk::Icon_Information, 1,
                                "Sorry, this version of Tervisk is not running under Linux/MacOS!",
                                "dockline");
                return;
            }
            if (code.empty()) return Run(Program_Launch(settings, "tervisk", Start_Detached, {}, false));
            return;
        case Command_Tervisk_2006:
            if (code.empty())
                return Run(Program_Launch(settings, "tervisk-2006", Start_Detached, {}, false));
            return Run(Program_Launch(settings, "tervisk-2006", Start_Detached, {code}, false));
        case Command_Vistrel:
            if (code.empty()) return Run(Program_Launch(settings, "vistrel", Start_Detached, {}, false));
            return Run(Program_Launch(settings, "vistrel", Start_Detached, {code}, false));
        case Command_Vesta:
            if (code.empty()) return Run(Program_Launch(settings, settings.vesta, Start_Detached, {}, false));
            return Run(Program_Launch(settings, settings.vesta, Start_Detached, {code + ".vesta"}, false));
        default: break;
    }
    if (auto p = Program_Of_Command(settings, current, command)) {
        Run(p->launch);
        if (p->refresh) Update_File_Menu();
    }
}

void Start_Launcher(const std::vector<std::string>& arguments, const Launcher_Environment& e) {
    quit = false;
    editor_window = 0;
    current = Current_File{};
    Init_Launcher(settings, current, e);
    Read_Command_Line_File(settings, current, arguments);
    wk::Main_Window_Handlers handlers;
    handlers.command = [](int id) {
        Dispatch_Launcher_Command(id);
        if (quit) End_Launcher();
    };
    handlers.close_request = [] {
        if (wk::WMessageBox(wk::Buttons_Yes_No, wk::Icon_Question, 1,
                            "Do you really want to quit the Marlinde Suite toolbar ?",
                            "Exit") == wk::Result_Yes_Or_OK)
            End_Launcher();
    };
    wk::Open_Main_Window(1024, 120, "dockline", Launcher_Menu(), handlers);
    wk::Show_Main_Text_Pane(false);
    wk::Add_Main_Tool_Bar("Marlinde Suite", Launcher_Tool_Bar());
    std::vector<int> widths;
    for (int w : {1200, 4350, 650, 1400, 410, 560, 425}) widths.push_back(w * 1024 / 10000 * 20);
    widths.push_back(-1);
    wk::Set_Status_Parts(widths);
    wk::Set_Status_Text(1, "Working Directory:");
    wk::Set_Status_Text(3, "Code File:");
    wk::Set_Status_Text(5, "Type:");
    wk::Set_Status_Text(7, "Date:");
    const std::time_t now = std::time(nullptr);
    char date[16];
    std::strftime(date, sizeof date, "%d/%m/%Y", std::localtime(&now));
    wk::Set_Status_Text(8, date);
    Show_Current_File();
    Update_File_Menu();
    bool any_tool = false;
    for (int i = 0; i < 3; ++i) {
        const bool defined = i < static_cast<int>(settings.tools.size());
        any_tool = any_tool || defined;
        wk::Set_Menu_Enabled(tool_commands[i], defined);
        wk::Set_Menu_Text(tool_commands[i], defined ? settings.tools[i].label
                                                    : std::string("---- Not Defined ----"));
    }
    wk::Set_Menu_Enabled(Command_External_Tools, any_tool);
}

void End_Launcher() {
    Save_Settings();
    if (editor_window && wk::Text_Window_Open(editor_window)) wk::Close_Text_Window(editor_window);
    editor_window = 0;
    wk::Close_Main_Window();
}

int Main_Launcher(int argc, char** argv) {
    wk::Initialise(argc, argv);
    std::vector<std::string> arguments(argv + 1, argv + std::min(argc, 3));
    Start_Launcher(arguments, System_Environment());
    const int status = wk::Run_Event_Loop();
    wk::Shut_Down();
    return status;
}

}  // namespace dockline
