#pragma once
// Services of the windowed programs beside their windows: the busy cursor, a small note shown
// while a command runs, the save-file and directory dialogs, a modal viewer of a text file, and
// the help files. The dialogs and the viewer take a responder instead of the user where a
// program runs unattended.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "winkit/winkit.h"

namespace winkit {

void Set_Busy_Cursor(bool busy);
// A small window without buttons, shown while a command runs (and painted before it starts).
void Show_Note_Window(std::string_view title, std::string_view text);
void Hide_Note_Window();
bool Note_Window_Shown();

std::optional<std::string> Save_File_Dialog(const File_Dialog& dialog);
// The same; without `confirm_replace` the dialog does not ask before an existing file is chosen,
// for a caller that asks only where the file is not the job's own.
std::optional<std::string> Save_File_Dialog(const File_Dialog& dialog, bool confirm_replace);
void Set_Save_Dialog_Responder(File_Dialog_Responder responder);
// For a responder: whether the save dialog it answers asks, as the real one does, before a file
// that exists is chosen (the user is asked then, before the caller's own question).
bool Save_Dialog_Confirms_Replace();
std::optional<std::string> Directory_Dialog(std::string_view title);
// The same, opening in the directory `start` (the kit's default when it is empty).
std::optional<std::string> Directory_Dialog(std::string_view title, const std::string& start);
using Directory_Responder = std::function<std::optional<std::string>(std::string_view)>;
void Set_Directory_Responder(Directory_Responder responder);

// A modal window with the file in an editor; returns when the user closes it (its Close
// button, Escape or the close box).
void View_Text_File(std::string_view title, const std::string& path);
using Text_View_Responder = std::function<void(std::string_view title, const std::string& path)>;
void Set_Text_View_Responder(Text_View_Responder responder);

// Opens a help file with the system's viewer, by its full name; a file that is not there is
// said as Help_File_Present says it (in a box titled "Help") and nothing is opened.
void Open_Help_File(const std::string& path);
// Whether the help file is there to be opened: where it is not, or no folder is known (an empty
// path), a box titled `title` says so, naming the file, and the answer is false.
bool Help_File_Present(const std::string& path, std::string_view title);
// With a responder, help files are not opened: the responder sees the full name of each file
// that is there.
using Help_File_Responder = std::function<void(const std::string& path)>;
void Set_Help_File_Responder(Help_File_Responder responder);
// The program that shows help documents of a kind (an extension such as "pdf"), started with
// the document's path as its one argument; a blank program gives the kind back to the system's
// viewer. `setting` names the setting it comes from, for the message when it cannot be started.
void Set_Help_Document_Program(std::string_view extension, std::string_view program,
                               std::string_view setting = {});

}  // namespace winkit
