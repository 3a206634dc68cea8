// Running the engine on the job, the viewers of the job's files and printing.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/output/zid_writer.h"
#include "engine/storage/data_model.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "ondrel.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace ondrel {

namespace fs = std::filesystem;

namespace {

const char* const Viewer_Title = "External ondrel Text Editor";
// Callers test the list for emptiness or take its first name, so the scan can stop early in a
// crowded directory.
constexpr std::size_t Max_Listed_Files = 10;

// Pairs a menu item's id with a file extension, held without its dot because job_files puts the
// dot in front.
struct Viewer_Command {
    int id;
    const char* extension;
};
// The count has to match the rows: a larger one would leave a row with a null extension, from
// which job_files cannot build its string_view.
constexpr std::array<Viewer_Command, 16> Viewer_Commands = {{{40023, "zid"},
                                                             {40029, "dat"},
                                                             {40010, "irf"},
                                                             {40011, "shp"},
                                                             {40019, "cor"},
                                                             {40030, "mic"},
                                                             {40025, "out"},
                                                             {40032, "sym"},
                                                             {40026, "bac"},
                                                             {40024, "sum"},
                                                             {40027, "sub"},
                                                             {40028, "hkl"},
                                                             {40031, "int"},
                                                             {40033, "atm"},
                                                             {40034, "dis"},
                                                             {40035, "inp"}}};

// Cuts after the last separator of either kind, so "jobs/lab6" and "jobs\lab6" both give "lab6"; a
// name without a separator comes back whole.
std::string without_directory(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The files of the job's directory named code*.extension, in the directory's order; none for a
// job without a name yet, whose code would take every file of the extension for its own.
std::vector<std::string> job_files(std::string_view extension) {
    const std::string code(quarnel::Trimmed(Job_Code()));
    if (code.empty()) return {};
    const fs::path code_path(code);
    const fs::path dir = code_path.has_parent_path() ? code_path.parent_path() : fs::path(".");
    const std::string stem = code_path.filename().string();
    const std::string tail = "." + std::string(extension);
    std::vector<std::string> names;
    // With the error code, a directory that cannot be opened gives an end iterator instead of an
    // exception, and the list stays empty.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // The length test comes first so that stem and tail cannot overlap and the subtraction
        // below cannot wrap. For stem "lab6" and tail ".out" the least length is 8: "lab6.out" and
        // "lab6_2.out" match, and so does "lab60.out", since anything may stand between the two.
        if (name.size() >= stem.size() + tail.size() && name.compare(0, stem.size(), stem) == 0 &&
            name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
            names.push_back(code_path.has_parent_path() ? (dir / name).string() : name);
            if (names.size() == Max_Listed_Files) break;
        }
    }
    return names;
}

// A blank editor setting selects the built-in viewer. The external editor is run in the waiting
// mode because View_Unsaved_Job deletes its copy once this returns.
void show_file(const std::string& file) {
    const std::string editor(quarnel::Trimmed(Editor_Settings.external_editor));
    if (editor.empty()) {
        winkit::View_Text_File(Viewer_Title, file);
        return;
    }
    winkit::Start_Process(editor, {file}, winkit::Process_Mode::Shown_Wait);
}

}  // namespace

// Scans the directory anew for each table row, so the menu shows the files as they were at the
// call; files that come or go later need another call.
void Update_Editor_Menu() {
    for (const Viewer_Command& c : Viewer_Commands)
        winkit::Set_Dialog_Menu_Enabled(c.id, !job_files(c.extension).empty());
}

// The run name comes first and the data name follows if there is one: "jobs/lab6" with an empty
// data name gives the single argument "lab6".
std::vector<std::string> Engine_Arguments(const std::string& run_name,
                                          const std::string& data_name) {
    // The names go to the engine as arguments of their own: a blank in a name needs no quotes.
    std::vector<std::string> arguments{without_directory(run_name)};
    if (!data_name.empty()) arguments.push_back(without_directory(data_name));
    return arguments;
}

void Run_Engine_On_Job() {
    // Noted before the save, which may give an unnamed job a code; without this the name chosen in
    // the dialog below would then be replaced.
    const bool of_the_job = !quarnel::Trimmed(Job_Code()).empty();
    std::string run_name(quarnel::Trimmed(Job_Code()));
    if (run_name.empty()) {
        const auto chosen =
            winkit::Open_File_Dialog({"Marlinde Input File|*.zid|", "", "Marlinde Files (ZID)"});
        if (!chosen) return;
        run_name = Without_Extension(*chosen);
    }
    // A failed save ends the run here, so the engine is not started on a file that lacks the
    // current changes.
    if (!Job_Saved && !Save_Job()) return;
    // The save may have put the job under another name, where the user would not replace
    // another job's file: the run is of the file written, not of that one.
    if (of_the_job) run_name = quarnel::Trimmed(Job_Code());
    std::string data_name;
    if (engine::Run_Controls.Single_Pattern_Form) {
        // If a data file shares the run's base name, data_name stays empty and the engine gets the
        // run name alone.
        const bool present = fs::exists(run_name + ".dat") || fs::exists(run_name + ".int") ||
                             fs::exists(run_name + ".csv");
        // The pattern count is tested before Job(1) is read, so the first pattern is looked at
        // only if there is one; job values -1, 0 and 1 pass.
        if (!present && engine::Dimensions.Number_of_Patterns >= 1 &&
            std::abs(engine::Pattern_Block.Job(1)) <= 1) {
            const auto chosen = winkit::Open_File_Dialog(
                {"Marlinde Data File|*.dat;*.int;*.csv|", "", "Marlinde Files (DAT, INT, etc)"});
            // Cancelling this dialog does not stop the run, unlike the one for the input file; the
            // engine is then started without a data name.
            if (chosen) data_name = Without_Extension(*chosen);
        }
    }
    const std::string program(quarnel::Trimmed(Editor_Settings.engine_program));
    const winkit::Process_Result run =
        winkit::Run_Process(program, Engine_Arguments(run_name, data_name));
    // A program that could not be started the kit has said already.
    if (run.end != winkit::Process_End::Finished && run.end != winkit::Process_End::Not_Started)
        winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Exclamation, 1,
                            winkit::Process_Report(program, run), "Marlinde Program");
    // Any other end, even an unsuccessful one, still leads to the question about loading the file
    // again.
    if (run.end == winkit::Process_End::Not_Started) return;
    quarnel::Show_Info_Box("Re-load ZID File?");
    if (winkit::Last_Box_Result() == winkit::Result_Yes_Or_OK) Load_Job();
}

// Shows the first match in directory order, which the library leaves unspecified: with both
// "lab6.out" and "lab6_2.out" present, either may open.
void View_Job_File(std::string_view extension) {
    const std::vector<std::string> files = job_files(extension);
    if (!files.empty()) {
        show_file(files.front());
        return;
    }
    const fs::path code(std::string(quarnel::Trimmed(Job_Code())));
    const std::string ext(extension);
    if (code.empty()) {
        quarnel::Report_Info("There is no job file yet, so no ." + ext +
                             " file to show: open a job or save this one first");
        return;
    }
    // For a code without a directory job_files searches "."; the message gives the full path of
    // that same place.
    const std::string folder =
        code.has_parent_path() ? code.parent_path().string() : fs::current_path().string();
    quarnel::Report_Info("The job has no ." + ext + " file: there is no file " +
                         code.filename().string() + "*." + ext + " in " + folder);
}

void View_Unsaved_Job() {
    // The copy goes to the editor's private directory, never to a name another user could
    // have placed in the working directory.
    const std::string copy = Scratch_Directory() + "/Unsaved.zid";
    const std::string text = Saved_Job_Text();
    {
        // The inner block closes the stream, and so flushes the text, before the viewer opens the
        // file. Truncation drops whatever an earlier copy of the same name held.
        std::ofstream file(copy, std::ios::binary | std::ios::trunc);
        file << text;
    }
    show_file(copy);
    std::error_code ec;
    // The error code keeps a failed deletion from throwing. Nothing reads the copy back, so edits
    // made to it in the viewer do not reach the job.
    fs::remove(copy, ec);
}

// Works on whichever file the user picks, independent of the current job and its code; cancelling
// prints nothing.
void Print_Job_File() {
    const auto chosen =
        winkit::Open_File_Dialog({"Marlinde Files|*.zid;*.out|", "", "Print Marlinde Files"});
    if (chosen) winkit::Print_Text_File(*chosen);
}

}  // namespace ondrel
