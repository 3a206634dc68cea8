// The cases every command that writes a user's file is held to: a file the window read, changed
// once and saved, differs only in the changed lines, with the user's notes, tabs, CRLF ends and
// missing final line end kept; a file of another job at the name is replaced only on the user's
// word (No offers another name, a cancelled choice leaves the file byte for byte); a new name is
// written there, with the program's extension.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace save_table {

// The text's lines without their ends; a last line without one counts too.
inline std::vector<std::string> Lines_Of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// The text as a user may keep it: `note` after the line `noted` (counted from 0), the blanks
// after the first word of the line `tabbed` one tab, CRLF ends and no end after the last line.
inline std::string Dressed(const std::string& text, std::size_t noted, const std::string& note,
                           std::size_t tabbed) {
    std::vector<std::string> lines = Lines_Of(text);
    if (noted < lines.size()) lines[noted] += note;
    if (tabbed < lines.size()) {
        std::string& l = lines[tabbed];
        const std::size_t first = l.find_first_not_of(' ');
        const std::size_t gap = first == std::string::npos ? first : l.find(' ', first);
        const std::size_t word = gap == std::string::npos ? gap : l.find_first_not_of(' ', gap);
        if (word != std::string::npos) l.replace(gap, word - gap, "\t");
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
    return out;
}

// The lines (counted from 0) in which two texts of as many lines differ; every line when their
// counts differ.
inline std::vector<std::size_t> Changed_Lines(const std::string& before, const std::string& after) {
    const std::vector<std::string> a = Lines_Of(before), b = Lines_Of(after);
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.size() != b.size() || a[i] != b[i]) changed.push_back(i);
    return changed;
}

// Whether the texts end their lines alike (CRLF or LF) and alike end with one or without.
inline bool Same_Line_Ends(const std::string& before, const std::string& after) {
    const bool crlf = before.find("\r\n") != std::string::npos;
    return crlf == (after.find("\r\n") != std::string::npos) && !before.empty() && !after.empty() &&
           (before.back() == '\n') == (after.back() == '\n');
}

// The user's answers to the question before another job's file is replaced.
struct Replace_Case {
    const char* what;
    int answer;                        // 1 Yes, 2 No
    std::optional<std::string> other;  // the name given on No (no extension), none: cancelled
};

inline const std::vector<Replace_Case>& Replace_Cases() {
    static const std::vector<Replace_Case> cases = {
        {"No, cancelled", 2, std::nullopt},
        {"No, another name", 2, "another"},
        {"Yes", 1, std::nullopt},
    };
    return cases;
}

// A command of a window that writes a user's file, and for each case above the tests that hold
// it to that case ("Suite.Test", several joined by ", "), or, where the case cannot apply to the
// command, "n/a: " and why. The cases: (a) a file the window read, one change, saved; (b) a
// file of another job (or of the user's) at the name written; (c) a new name. The menu walks
// find each program's commands that open the save dialog or write a file of the working folder;
// every one they find must be a row here.
struct Save_Command {
    const char* program;
    const char* command;     // "window: menu path", as the walk names it
    const char* read_file;   // (a)
    const char* other_file;  // (b)
    const char* new_name;    // (c)
};

// Whether a case's entry says the case cannot apply.
inline bool Not_Applicable(const std::string& entry) {
    return entry.rfind("n/a: ", 0) == 0;
}

inline const std::vector<Save_Command>& File_Writing_Commands() {
    // What (a) cannot apply to: a command that writes a file the window did not read.
    static const char* const Export =
        "n/a: an export writes what the window computed or draws, "
        "never a file the window read";
    static const std::vector<Save_Command> rows = {
        {"ondrel", "Editor of ZID Files: File > Save",
         "Save_Commands.A_File_It_Read_Changes_Only_The_Changed_Line, "
         "Examples/Page_Save.ChangesOnlyItsOwnLine/*, "
         "Jobs/Save_Walk.Every_Dialog_Closed_With_Nothing_Changed_Saves_The_File_Byte_For_Byte/*, "
         "Jobs/Limit_Save.*",
         "Save_Commands.Another_Jobs_File_Is_Replaced_Only_On_The_Users_Word",
         "Save_Commands.A_New_Job_Saved_Over_Another_Jobs_File_Asks_First, "
         "Save_Commands.An_Import_Is_Written_Under_Its_Name_Where_No_File_Stands"},
        {"ondrel", "Editor of ZID Files: File > Save As...",
         "Save_Commands.A_New_Name_Is_Written_With_The_Control_Files_Extension",
         "Save_Commands.Another_Jobs_File_Is_Replaced_Only_On_The_Users_Word",
         "Save_Commands.A_New_Name_Is_Written_With_The_Control_Files_Extension"},
        {"ondrel", "Editor of ZID Files: File > Close",
         "Save_Commands.A_File_It_Read_Changes_Only_The_Changed_Line",
         "Save_Commands.Another_Jobs_File_Is_Replaced_Only_On_The_Users_Word",
         "Save_Commands.An_Import_Is_Written_Under_Its_Name_Where_No_File_Stands"},
        // The dialog's Save writes the resolution file named in it (typed, or chosen in the
        // save dialog of its Browse).
        {"ondrel", "Editor of ZID Files: Templates > Instrumental Resolution File",
         "Irf_Template.A_Loaded_File_Saved_Changes_Only_The_Changed_Line",
         "Irf_Template.Another_File_At_The_Name_Is_Replaced_Only_On_The_Users_Word, "
         "Irf_Template.Browse_Names_A_New_File_Whole_"
         "And_Another_Is_Replaced_Only_On_The_Users_Word",
         "Irf_Template.SavedFileReadsInTheEngineAndLoadsBack, "
         "Irf_Template.Browse_Names_A_New_File_Whole_"
         "And_Another_Is_Replaced_Only_On_The_Users_Word"},
        {"ondrel", "Editor of ZID Files: File > New", "n/a: a new job was read from no file",
         "Save_Commands.A_New_Job_Saved_Over_Another_Jobs_File_Asks_First",
         "Save_Commands.A_New_Job_Saved_Over_Another_Jobs_File_Asks_First"},
        {"ondrel", "Editor of ZID Files: Tools > Conversions > CIF -> ZID",
         "n/a: the job comes from a CIF, which no save rewrites; its control file is new",
         "Save_Commands.Another_Jobs_File_Is_Replaced_Only_On_The_Users_Word",
         "Save_Commands.An_Import_Is_Written_Under_Its_Name_Where_No_File_Stands"},
        {"ondrel", "Editor of ZID Files: Tools > Conversions > INS -> ZID",
         "n/a: the job comes from an INS file, which no save rewrites; its control file is new",
         "Save_Commands.Another_Jobs_File_Is_Replaced_Only_On_The_Users_Word",
         "Save_Commands.An_Import_Is_Written_Under_Its_Name_Where_No_File_Stands"},
        // The run's outputs are the engine's; the tool's own write is the save before the run.
        {"ondrel", "Editor of ZID Files: Tools > Marlinde",
         "Save_Commands.A_File_It_Read_Changes_Only_The_Changed_Line",
         "Save_Commands.Another_Jobs_File_Is_Replaced_Only_On_The_Users_Word",
         "Save_Commands.An_Import_Is_Written_Under_Its_Name_Where_No_File_Stands"},
        {"difrago", "Powder Pattern Calculator: File > Save",
         "Powder_Window_Test.AChangedJobKeepsTheLinesAndDigitsItDidNotChange, "
         "Powder_Window_Test.Every_Write_Of_A_Read_File_Changes_Only_The_Changed_Line",
         "Powder_Window_Test.A_File_The_Job_Was_Not_Read_From_Is_Replaced_Only_On_The_Users_Word",
         "Powder_Window_Test.A_File_The_Job_Was_Not_Read_From_Is_Replaced_Only_On_The_Users_Word"},
        {"difrago", "Powder Pattern Calculator: File > Save as ...",
         "Powder_Window_Test.Save_As_A_Name_Without_Extension_Writes_The_Job_File",
         "Powder_Window_Test.Save_As_A_Name_Without_Extension_Writes_The_Job_File",
         "Powder_Window_Test.Save_As_A_Name_Without_Extension_Writes_The_Job_File"},
        {"difrago", "Powder Pattern Calculator: File > Close",
         "Powder_Window_Test.Every_Write_Of_A_Read_File_Changes_Only_The_Changed_Line",
         "Powder_Window_Test.A_File_The_Job_Was_Not_Read_From_Is_Replaced_Only_On_The_Users_Word",
         "n/a: Close writes the job under its own name; one of no name is first named as by Save"},
        {"difrago", "Powder Pattern Calculator: File > Print",
         "Powder_Window_Test.Every_Write_Of_A_Read_File_Changes_Only_The_Changed_Line",
         "Powder_Window_Test.A_File_The_Job_Was_Not_Read_From_Is_Replaced_Only_On_The_Users_Word",
         "n/a: Print writes the job under its own name; one of no name is first named as by Save"},
        {"difrago", "Powder Pattern Calculator: File > Template",
         "n/a: the template is written afresh, never from a file the window read",
         "Powder_Window_Test.Template_Writes_A_Job_File_And_Asks_Once_Before_Another_Jobs",
         "Powder_Window_Test.Template_Writes_A_Job_File_And_Asks_Once_Before_Another_Jobs"},
        {"densmap", "densmap Program: File > Save",
         "Densmap_Test.A_Save_Keeps_Every_Byte_The_User_Did_Not_Change",
         "Densmap_Test.NewSavesUnderANewNameAndAsksBeforeReplacingAnotherJob",
         "Densmap_Test.NewSavesUnderANewNameAndAsksBeforeReplacingAnotherJob"},
        // The plot window's exports (named by the title of the map the tests draw).
        {"densmap",
         "densmap Program: Analytic map: Tool bar > Create an ASCII File of the actual vision",
         Export, "Densmap_Test.Exports_Ask_Before_Another_Jobs_File_And_Write_A_New_Name_Whole",
         "Densmap_Test.Exports_Ask_Before_Another_Jobs_File_And_Write_A_New_Name_Whole"},
        {"densmap",
         "densmap Program: Analytic map: Tool bar > Create a Postscript File of the actual vision",
         Export, "Densmap_Test.Exports_Ask_Before_Another_Jobs_File_And_Write_A_New_Name_Whole",
         "Densmap_Test.Exports_Ask_Before_Another_Jobs_File_And_Write_A_New_Name_Whole"},
        {"densmap",
         "densmap Program: Analytic map: Tool bar > Create a Windows Metafile of the actual vision",
         Export, "Densmap_Test.Exports_Ask_Before_Another_Jobs_File_And_Write_A_New_Name_Whole",
         "Densmap_Test.Exports_Ask_Before_Another_Jobs_File_And_Write_A_New_Name_Whole"},
        // The workbench's own question before a file is replaced ends the command on No.
        {"tervisk", "Tervisk-2006 Version: 0.50-2012: File > Free Format File (.dat)", Export,
         "Save_Commands.A_File_At_The_Name_Is_Asked_About_Once (tervisk/profiles)",
         "Save_Commands.A_New_Name_Is_Written_With_The_Commands_Extension (tervisk/profiles)"},
        {"tervisk", "Tervisk-2006 Version: 0.50-2012: File > XY / XYS Data File (.xys)", Export,
         "Save_Commands.A_File_At_The_Name_Is_Asked_About_Once (tervisk/profiles)",
         "Save_Commands.A_New_Name_Is_Written_With_The_Commands_Extension (tervisk/profiles)"},
        // The import dialog writes the Numbrex input file its fields name.
        {"tervisk", "Tervisk-2006 Version: 0.50-2012: File > Open ZRN Instrument + Numors",
         "n/a: the Numbrex file is written afresh from the dialog, never a file the window read",
         "Numors_Test.A_Users_File_At_The_Numbrex_Name_Is_Replaced_Only_On_Their_Word "
         "(tervisk/raw)",
         "Numors_Test.NumbrexCommandLine (tervisk/raw)"},
        {"tervisk", "Tervisk-2006 Version: 0.50-2012: File > Save Buffer file...",
         "n/a: the buffer file lists the profiles loaded, written afresh",
         "Save_Commands.A_File_At_The_Name_Is_Asked_About_Once (tervisk/profiles)",
         "Save_Commands.A_New_Name_Is_Written_With_The_Commands_Extension (tervisk/profiles)"},
        // The file written is the name typed, as the user gives it (no extension is added),
        // so the save dialog's own question is the one asked, of the file written.
        {"tervisk", "Tervisk-2006 Version: 0.50-2012: File > Save Graphic into file...", Export,
         "Garnet_Export.PrintAndExportThroughTheirDialogs (tervisk/engine_files)",
         "Garnet_Export.PrintAndExportThroughTheirDialogs (tervisk/engine_files)"},
        {"tervisk", "Tervisk-2006 Version: 0.50-2012: File > Print...", Export,
         "Window.PrintWritesThePdfFileTheDialogNames, Printing.* (winkit)",
         "Window.PrintWritesThePdfFileTheDialogNames, Printing.APdfFileIsWrittenWhereAsked"},
        {"tervisk", "Tervisk-2006 Version: 0.50: File > Save as OBJ file", Export,
         "Model_3D.TheCommandOpensTheModelWindowOrRefuses",
         "Model_3D.TheCommandOpensTheModelWindowOrRefuses"},
        {"tervisk", "Tervisk-2006 Version: 0.50: File > Print...(low quality)", Export,
         "Model_3D.Print_Asks_Before_A_File_The_Window_Did_Not_Write",
         "Model_3D.Print_Asks_Before_A_File_The_Window_Did_Not_Write"},
        // The generic plot's exports: the format is the command's, so the extension typed is
        // replaced by its own (a folder's dots are none of the name's).
        {"tervisk",
         "Generic Graphics on Tervisk: File > Export Graphics as... > PostScript File (.ps)",
         Export, "Generic_Graphs.WindowLoopOpenExportAndExit (tervisk/plot)",
         "Generic_Graphs.WindowLoopOpenExportAndExit (tervisk/plot)"},
        {"tervisk",
         "Generic Graphics on Tervisk: File > Export Graphics as... > Enhanced Windows Metafile "
         "(.emf)",
         Export, "Generic_Graphs.WindowLoopOpenExportAndExit (tervisk/plot)",
         "Generic_Graphs.WindowLoopOpenExportAndExit (tervisk/plot)"},
        {"tervisk", "Generic Graphics on Tervisk: File > Print", Export,
         "Printing.AnExistingPdfFileIsReplacedOnlyOnTheUsersWord (winkit)",
         "Generic_Graphs.WindowLoopOpenExportAndExit (tervisk/plot)"},
        // The dialog writes the QKF file its field names, asked about where it is another's.
        {"tervisk",
         "Tervisk-2006 Version: 0.50-2012: Ext. Applications > Prepare a QKF file for paircurve",
         "n/a: the QKF file is written afresh from the dialog's panels, never a file the window "
         "read",
         "Pair_Distribution.AnotherJobsFileIsReplacedOnlyOnTheUsersWord (tervisk/runs)",
         "Pair_Distribution.AnotherJobsFileIsReplacedOnlyOnTheUsersWord, "
         "Pair_Distribution.QkfFileReadsBackWithTheTypedStructure (tervisk/runs)"},
        // The files of the peak and background commands, each named in a save dialog and asked
        // about by the workbench, whose No ends the command.
        {"tervisk", "Tervisk-2006 Version: 0.50-2012: Calculations > Background > Save background",
         Export,
         "Peak_Files.Every_File_Is_Named_In_A_Save_Dialog_That_Asks_Before_Another_Jobs_File "
         "(tervisk/fitting)",
         "Peak_Files.Every_File_Is_Named_In_A_Save_Dialog_That_Asks_Before_Another_Jobs_File "
         "(tervisk/fitting)"},
        {"tervisk", "Tervisk-2006 Version: 0.50-2012: Calculations > Peak detection > Free Format",
         Export,
         "Peak_Files.Every_File_Is_Named_In_A_Save_Dialog_That_Asks_Before_Another_Jobs_File "
         "(tervisk/fitting)",
         "Peak_Files.Every_File_Is_Named_In_A_Save_Dialog_That_Asks_Before_Another_Jobs_File "
         "(tervisk/fitting)"},
        {"tervisk",
         "Tervisk-2006 Version: 0.50-2012: Calculations > Peak detection > Ganterix Format", Export,
         "Peak_Files.Every_File_Is_Named_In_A_Save_Dialog_That_Asks_Before_Another_Jobs_File "
         "(tervisk/fitting)",
         "Peak_Files.Every_File_Is_Named_In_A_Save_Dialog_That_Asks_Before_Another_Jobs_File "
         "(tervisk/fitting)"},
        {"tervisk", "Tervisk-2006 Version: 0.50-2012: Calculations > Peak detection > Ito Format",
         Export,
         "Peak_Files.Every_File_Is_Named_In_A_Save_Dialog_That_Asks_Before_Another_Jobs_File "
         "(tervisk/fitting)",
         "Peak_Files.Every_File_Is_Named_In_A_Save_Dialog_That_Asks_Before_Another_Jobs_File "
         "(tervisk/fitting)"},
        {"tervisk",
         "Tervisk-2006 Version: 0.50-2012: Calculations > Peak detection > modusel Format", Export,
         "Peak_Files.Every_File_Is_Named_In_A_Save_Dialog_That_Asks_Before_Another_Jobs_File "
         "(tervisk/fitting)",
         "Peak_Files.Every_File_Is_Named_In_A_Save_Dialog_That_Asks_Before_Another_Jobs_File "
         "(tervisk/fitting)"},
        {"tervisk", "Tervisk-2006 Version: 0.50-2012: Calculations > Peak detection > Treor Format",
         Export,
         "Peak_Files.Every_File_Is_Named_In_A_Save_Dialog_That_Asks_Before_Another_Jobs_File "
         "(tervisk/fitting)",
         "Peak_Files.Every_File_Is_Named_In_A_Save_Dialog_That_Asks_Before_Another_Jobs_File "
         "(tervisk/fitting)"},
        {"wredumo", "wredumo Program: File > Save",
         "Red_Window.A_Save_Keeps_Every_Byte_The_User_Did_Not_Change",
         "Red_Window.Save_Writes_A_New_Name_And_Asks_Before_Another_Jobs_File",
         "Red_Window.Save_Writes_A_New_Name_And_Asks_Before_Another_Jobs_File"},
        {"wirrevo", "irrevo Gui Interface: File > Save",
         "Irreps_Window.A_Save_Keeps_Every_Byte_The_User_Did_Not_Change",
         "Irreps_Window.Save_And_Run_Ask_Before_Another_Jobs_File_Of_The_Code",
         "Irreps_Window.Save_And_Run_Ask_Before_Another_Jobs_File_Of_The_Code"},
        {"wirrevo", "irrevo Gui Interface: File > Save as ...",
         "n/a: Save as writes the form's job under a name chosen, as Save writes it",
         "Irreps_Window.Save_As_Writes_A_New_Name_And_Asks_Before_Another_Jobs_File",
         "Irreps_Window.Save_As_Writes_A_New_Name_And_Asks_Before_Another_Jobs_File"},
        {"wirrevo", "irrevo Gui Interface: Run",
         "n/a: Run saves the form as Save does (the row above)",
         "Irreps_Window.Save_And_Run_Ask_Before_Another_Jobs_File_Of_The_Code",
         "Irreps_Window.Save_And_Run_Ask_Before_Another_Jobs_File_Of_The_Code"},
        {"wvaloria", "valoria GU-Interface: File > Save",
         "Window_Test.A_Save_Keeps_Every_Byte_The_User_Did_Not_Change",
         "Window_Test.Save_And_Run_Ask_Before_Another_Jobs_File_Of_The_Code",
         "Window_Test.Save_And_Run_Ask_Before_Another_Jobs_File_Of_The_Code"},
        {"wvaloria", "valoria GU-Interface: File > Save as ...",
         "n/a: Save as writes the form's job under a name chosen, as Save writes it",
         "Window_Test.Save_As_Asks_Before_The_Keyword_File_It_Writes",
         "Window_Test.Save_As_Writes_In_The_Folder_Chosen, "
         "Window_Test.Save_As_Asks_Before_The_Keyword_File_It_Writes"},
        {"wvaloria", "valoria GU-Interface: Run",
         "n/a: Run saves the form as Save does (the row above)",
         "Window_Test.Save_And_Run_Ask_Before_Another_Jobs_File_Of_The_Code",
         "Window_Test.Save_And_Run_Ask_Before_Another_Jobs_File_Of_The_Code"},
        {"wvaloria", "valoria GU-Interface: File > Import CIF",
         "n/a: the job comes from a CIF, which no save rewrites; its keyword file is new",
         "Window_Test.ImportCifAsksBeforeReplacingAndSavesAScreenshot",
         "Window_Test.ImportCifAsksBeforeReplacingAndSavesAScreenshot"},
        // The run's outputs are the engine's files beside the job; the window writes none.
        {"wmarl", "Marlinde Program: Run",
         "Save_Commands.Run_Leaves_The_Users_Control_File_Byte_For_Byte",
         "n/a: the window writes no file of the job's name; the engine's outputs are its own",
         "n/a: the run writes under the job's own name, never one the user types"},
        {"lucerno", "lucerno: Reciprocal-Space Visualiser: File > Export Plot > PostScript File",
         Export, "Lucerno_Test.Exports_Ask_Before_Replacing_A_File_The_Window_Did_Not_Write",
         "Lucerno_Test.Exports_Ask_Before_Replacing_A_File_The_Window_Did_Not_Write, "
         "Lucerno_Test.Exports_Named_After_The_Input"},
        {"lucerno",
         "lucerno: Reciprocal-Space Visualiser: File > Export Plot > Enhanced Windows Metafile",
         Export, "Lucerno_Test.Exports_Ask_Before_Replacing_A_File_The_Window_Did_Not_Write",
         "Lucerno_Test.Exports_Ask_Before_Replacing_A_File_The_Window_Did_Not_Write, "
         "Lucerno_Test.Exports_Named_After_The_Input"},
        {"lucerno", "lucerno: Reciprocal-Space Visualiser: File > Print", Export,
         "Printing.AnExistingPdfFileIsReplacedOnlyOnTheUsersWord (winkit)",
         "Lucerno_Test.Print_Writes_The_Plot_Into_The_PDF_File_Named"},
    };
    return rows;
}

// The commands of `found` (a walk's saves) that the table does not hold for `program`, and the
// program's rows with a case that names neither a test nor why it cannot apply.
inline std::vector<std::string> Unlisted(const std::string& program,
                                         const std::vector<std::string>& found) {
    std::vector<std::string> out;
    for (const Save_Command& r : File_Writing_Commands()) {
        if (r.program != program) continue;
        const std::pair<const char*, const char*> cases[] = {
            {"(a)", r.read_file}, {"(b)", r.other_file}, {"(c)", r.new_name}};
        for (const auto& [name, entry] : cases)
            if (!entry || std::string(entry).find_first_not_of(' ') == std::string::npos)
                out.push_back(std::string(r.command) + ": case " + name + " held by no test");
    }
    for (const std::string& f : found) {
        const bool listed = std::any_of(
            File_Writing_Commands().begin(), File_Writing_Commands().end(),
            [&](const Save_Command& r) { return r.program == program && r.command == f; });
        if (!listed && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    }
    return out;
}

}  // namespace save_table
