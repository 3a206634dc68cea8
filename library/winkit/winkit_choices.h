#pragma once
// Three dialogs of the windowing kit, each answerable by a responder in place of the user:
// an open dialog for several files, a dialog of one group of radio buttons, and a dialog of a
// grid of text cells with labelled value fields and push buttons.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "winkit/winkit.h"

namespace winkit {

// The files chosen (full names, in the order the dialog gives them), or nothing on Cancel.
std::optional<std::vector<std::string>> Open_Files_Dialog(const File_Dialog& dialog);
using Files_Dialog_Responder =
    std::function<std::optional<std::vector<std::string>>(const File_Dialog&)>;
void Set_Files_Dialog_Responder(Files_Dialog_Responder responder);

struct Radio_Button {
    int id = 0;
    std::string text;
};

struct Radio_Dialog {
    int id = 0;  // the dialog's number
    std::string title;
    std::string group;  // the group box's title
    std::vector<Radio_Button> buttons;
    int chosen = 0;  // the identifier of the checked button, in and out
};

// True for OK, with `chosen` the button checked then.
bool Show_Radio_Dialog(Radio_Dialog& dialog);
using Radio_Dialog_Responder = std::function<bool(Radio_Dialog&)>;
void Set_Radio_Dialog_Responder(Radio_Dialog_Responder responder);

struct Grid_Value_Field {
    int id = 0;
    std::string label;
    std::string value;
};

struct Grid_Dialog {
    int id = 0;
    std::string title;
    std::string heading;                          // a centred text above the grid
    std::vector<std::string> columns;             // column headings
    std::vector<std::vector<std::string>> cells;  // rows of cells
    std::vector<Grid_Value_Field> fields;
    std::vector<Radio_Button> buttons;  // push buttons besides OK and Cancel
    // A push button: the dialog's content may be changed; the dialog stays open.
    std::function<void(Grid_Dialog&, int)> pressed;
};

// True for OK, with the cells as edited.
bool Show_Grid_Dialog(Grid_Dialog& dialog);
// The responder edits the dialog (and may call `pressed`) and returns OK or Cancel.
using Grid_Dialog_Responder = std::function<bool(Grid_Dialog&)>;
void Set_Grid_Dialog_Responder(Grid_Dialog_Responder responder);

}  // namespace winkit
