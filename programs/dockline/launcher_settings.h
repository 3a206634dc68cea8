#pragma once
// dockline's settings (the file tmld.set that the workbench, the Fourier front end and wvaloria
// also read) and its current file. Nothing here needs a window.

#include <string>
#include <string_view>
#include <vector>

namespace dockline {

struct External_Tool {
    std::string label;    // the menu text, 20 characters
    std::string command;  // the program started, 80 characters
};

struct Launcher_Settings {
    std::string os_tag;  // "WIND", "LINU" or "MACO"
    char separator = '/';
    std::string installation_directory;  // ends with the separator when not blank
    std::string help_directory;
    std::string documents_directory;
    std::string dimension_file;
    std::string settings_file;
    bool r_densica = false, r_t2006 = false, r_ter = false, r_qvs = false, r_vesta = false,
         r_marl = false;
    std::string engine = "wmarl";
    std::string behaviour = "Expose";
    std::string editor, vesta, browser, pdf_viewer, ps_viewer, prefix, last_directory;
    std::string terminal, file_manager;
    std::vector<External_Tool> tools;  // at most three
    // The folder of dockline's own program, beside which it finds the suite's programs.
    std::string program_directory;
    // The settings file as it was read or written last, and the writer's text of the settings
    // then: a save keeps the file's lines (the user's comments among them) where nothing changed.
    std::string source_text, source_written;
    // The lines of the settings file named as not read, shown once the window is open.
    std::vector<std::string> read_notes;
};

struct Current_File {
    std::string working_directory;  // ends with the separator
    std::string file_name;          // without its directory
    std::string code;               // blank: no current file
    std::string type;
    std::string data_file;
};

// What the start-up reads of the process's environment, so that tests can give their own.
struct Launcher_Environment {
    std::string os_tag;       // the running system's when blank
    std::string marlinde;     // value of MARLINDE
    std::string home;         // value of HOME
    std::string program_directory;  // the folder of the running program
};
Launcher_Environment System_Environment();

// Defaults, derived paths, then the settings file when it exists; may change the process's
// current directory to the saved LastDirectory (recorded in `current`).
void Init_Launcher(Launcher_Settings& settings, Current_File& current,
                   const Launcher_Environment& environment);

// The settings file's lines applied to the settings (the reading of Init_Launcher). A line
// that holds a NUL or a carriage return within it is not read, and a line of no key gives
// nothing: each is named in `notes`, with the file's name and the line.
void Read_Settings_Text(Launcher_Settings& settings, Current_File& current,
                        std::string_view text, std::string_view file = {},
                        std::vector<std::string>* notes = nullptr);
// The file's text as written, with LastDirectory = the given directory.
std::string Settings_Text(const Launcher_Settings& settings, std::string_view last_directory);
// Writes the file from the settings and the process's current directory (HOME/.mlds created
// when missing); false with a message when it could not be written.
bool Write_Settings_File(Launcher_Settings& settings, std::string& message);

// The job file of the command line (the first argument; a second is read and not used).
void Read_Command_Line_File(const Launcher_Settings& settings, Current_File& current,
                            const std::vector<std::string>& arguments);

// The working directory as the status bar shows it: from 76 characters on, its first five,
// "..." and its last 67.
std::string Shown_Directory(std::string_view directory);

// A chosen path split into working directory, name, code and type (the stem and the extension of
// the file name). False when the path holds no separator (nothing changes then).
bool Take_Chosen_File(Current_File& current, std::string_view path, char separator);

}  // namespace dockline
