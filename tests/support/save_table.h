// The cases every command that writes a user's file is held to: a file the window read, changed
// once and saved, differs only in the changed lines, with the user's notes, tabs, CRLF ends and
// missing final line end kept; a file of another job at the name is replaced only on the user's
// word (No offers another name, a cancelled choice leaves the file byte for byte); a new name is
// written there, with the program's extension.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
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

// A command of a window that writes a user's file, and the test that holds it to the cases
// above. The menu walks find each program's commands that open the save dialog or write a file
// of the working folder; every one they find must be a row here.
struct Save_Command {
    const char* program;
    const char* command;  // "window: menu path", as the walk names it
    const char* held_by;  // the tests of the cases; empty where none holds it yet
};

inline const std::vector<Save_Command>& File_Writing_Commands() {
    static const std::vector<Save_Command> rows = {
        {"ondrel", "Editor of ZID Files: File > Save",
         "Save_Commands.A_File_It_Read_Changes_Only_The_Changed_Line, "
         "Save_Commands.Another_Jobs_File_Is_Replaced_Only_On_The_Users_Word"},
        {"ondrel", "Editor of ZID Files: File > Save As...",
         "Save_Commands.A_New_Name_Is_Written_With_The_Control_Files_Extension"},
        {"ondrel", "Editor of ZID Files: File > Close",
         "Save_Commands.A_File_It_Read_Changes_Only_The_Changed_Line"},
        {"ondrel", "Editor of ZID Files: File > New",
         "Save_Commands.A_New_Job_Saved_Over_Another_Jobs_File_Asks_First"},
        {"ondrel", "Editor of ZID Files: Tools > Conversions > CIF -> ZID",
         "Save_Commands.Another_Jobs_File_Is_Replaced_Only_On_The_Users_Word"},
        {"ondrel", "Editor of ZID Files: Tools > Conversions > INS -> ZID",
         "Save_Commands.Another_Jobs_File_Is_Replaced_Only_On_The_Users_Word"},
        {"ondrel", "Editor of ZID Files: Tools > Marlinde", ""},
        {"difrago", "Powder Pattern Calculator: File > Save",
         "Powder_Window_Test.AChangedJobKeepsTheLinesAndDigitsItDidNotChange, "
         "Powder_Window_Test.A_File_The_Job_Was_Not_Read_From_Is_Replaced_Only_On_The_Users_Word"},
        {"difrago", "Powder Pattern Calculator: File > Save as ...",
         "Powder_Window_Test.Save_As_A_Name_Without_Extension_Writes_The_Job_File"},
        {"difrago", "Powder Pattern Calculator: File > Template", ""},
        {"densmap", "densmap Program: File > Save",
         "Densmap_Test.A_Save_Keeps_Every_Byte_The_User_Did_Not_Change, "
         "Densmap_Test.NewSavesUnderANewNameAndAsksBeforeReplacingAnotherJob"},
        {"tervisk", "Tervisk-2006 Version: 0.50-2012: File > Free Format File (.dat)", ""},
        {"tervisk", "Tervisk-2006 Version: 0.50-2012: File > Save Buffer file...", ""},
        {"tervisk", "Tervisk-2006 Version: 0.50: File > Save as OBJ file",
         "Model_3D.TheCommandOpensTheModelWindowOrRefuses"},
        {"tervisk", "Tervisk-2006 Version: 0.50: File > Print...(low quality)", ""},
        {"wredumo", "wredumo Program: File > Save",
         "Red_Window.A_Save_Keeps_Every_Byte_The_User_Did_Not_Change, "
         "Red_Window.Save_Writes_A_New_Name_And_Asks_Before_Another_Jobs_File"},
        {"wirrevo", "irrevo Gui Interface: File > Save",
         "Irreps_Window.A_Save_Keeps_Every_Byte_The_User_Did_Not_Change, "
         "Irreps_Window.Save_And_Run_Ask_Before_Another_Jobs_File_Of_The_Code"},
        {"wirrevo", "irrevo Gui Interface: File > Save as ...",
         "Irreps_Window.Save_As_Writes_A_New_Name_And_Asks_Before_Another_Jobs_File"},
        {"wirrevo", "irrevo Gui Interface: Run",
         "Irreps_Window.Save_And_Run_Ask_Before_Another_Jobs_File_Of_The_Code"},
        {"wvaloria", "valoria GU-Interface: File > Save",
         "Window_Test.A_Save_Keeps_Every_Byte_The_User_Did_Not_Change, "
         "Window_Test.Save_And_Run_Ask_Before_Another_Jobs_File_Of_The_Code"},
        {"wvaloria", "valoria GU-Interface: File > Save as ...",
         "Window_Test.Save_As_Writes_In_The_Folder_Chosen"},
        {"wvaloria", "valoria GU-Interface: Run",
         "Window_Test.Save_And_Run_Ask_Before_Another_Jobs_File_Of_The_Code"},
        {"wvaloria", "valoria GU-Interface: File > Import CIF",
         "Window_Test.ImportCifAsksBeforeReplacingAndSavesAScreenshot"},
        {"wmarl", "Marlinde Program: Run", ""},
        {"lucerno", "lucerno: Reciprocal-Space Visualiser: File > Export Plot > PostScript File",
         ""},
        {"lucerno",
         "lucerno: Reciprocal-Space Visualiser: File > Export Plot > Enhanced Windows Metafile",
         ""},
    };
    return rows;
}

// The commands of `found` (a walk's saves) that the table does not hold for `program`.
inline std::vector<std::string> Unlisted(const std::string& program,
                                         const std::vector<std::string>& found) {
    std::vector<std::string> out;
    for (const std::string& f : found) {
        const bool listed = std::any_of(
            File_Writing_Commands().begin(), File_Writing_Commands().end(),
            [&](const Save_Command& r) { return r.program == program && r.command == f; });
        if (!listed && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    }
    return out;
}

}  // namespace save_table
