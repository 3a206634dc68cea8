#pragma once
// A main window whose content is one form (the single-dialog tools): labelled text fields,
// spin fields, check boxes, radio buttons, one-column grids and push buttons, under a menu
// bar and a tool bar and above a status bar; with the save-file and directory dialogs, a modal
// viewer of a text file, a note shown while a command runs, and the help viewer.
//
// Fields are addressed by the identifiers the program gives them. Changes the user makes to a
// spin field are reported (when reports are on); values set by the program are not. The
// dialogs and the text viewer take a responder instead of the user where a program runs
// unattended.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winkit/winkit.h"

namespace winkit {

// Text_Area: a multi-line text field in a fixed-pitch font (reports whose columns must align),
// read and set with Field_Text and Set_Field_Text.
enum class Form_Control { Label, Edit, Spin, Check, Radio, Grid, Button, Frame, Choice, Text_Area };

struct Form_Control_Spec {
    int id = 0;
    Form_Control kind = Form_Control::Edit;
    std::string text;         // label, button text, group or grid heading
    int row = 0, column = 0;  // place in the form's grid layout
    int row_span = 1, column_span = 2;
    int radio_group = 0;           // Radio: buttons of one group exclude each other
    int minimum = 0, maximum = 0;  // Spin; Edit, Text_Area: maximum > 0 limits the characters
    int max_rows = 0;              // Grid
    // Grid: the column headings (one column headed by `text` when empty).
    std::vector<std::string> columns;
    std::vector<std::string> items;  // Choice: the entries of the drop-down list
    // Check, Radio, Choice, Edit: the user's changes are reported to field_changed (when
    // reports are on; an edit's text once it is entered); changes made by the program are not.
    bool report_changes = false;
};

struct Tool_Button {
    int id = 0;  // 0: a gap
    std::string tip;
};

struct Form_Window_Handlers {
    std::function<void(int)> command;        // a menu or tool-bar command
    std::function<void(int)> button;         // a push button of the form
    std::function<void(int)> field_changed;  // the user changed a spin field
    std::function<void()> close_request;
};

// Appends a control at (row, column) of the form's layout spanning `span` columns; the
// reference holds until the next control is appended.
Form_Control_Spec& Add_Form_Control(std::vector<Form_Control_Spec>& controls, int id,
                                    Form_Control kind, std::string_view text, int row, int column,
                                    int span = 1);

void Open_Form_Window(std::string_view title, const std::vector<Menu_Item>& menu,
                      const std::vector<Tool_Button>& tools,
                      const std::vector<Form_Control_Spec>& controls, int status_parts,
                      Form_Window_Handlers handlers);
bool Form_Window_Open();
void Close_Form_Window();
// Runs a command or pushes a button as if the user had.
void Trigger_Form_Command(int id);
void Push_Form_Button(int id);
// Sets a spin field as the user would, reporting the change.
void Change_Form_Spin(int id, int value);
void Report_Field_Changes(bool on);

void Set_Field_Text(int id, std::string_view text);
std::string Field_Text(int id);
void Set_Field_Number(int id, int value);
int Field_Number(int id);
void Set_Field_Checked(int id, bool checked);  // check boxes and radio buttons
bool Field_Checked(int id);
void Enable_Field(int id, bool enabled);
bool Field_Enabled(int id);

void Set_Grid_Rows(int id, int rows);
int Grid_Rows(int id);
void Set_Grid_Row_Label(int id, int row, std::string_view label);  // rows from 1
std::string Grid_Row_Label(int id, int row);
void Set_Grid_Cell(int id, int row, std::string_view text);
// The text of a cell; nothing when the grid has no such row.
std::optional<std::string> Grid_Cell(int id, int row);

// The form window's status-bar parts (the main window's are Set_Status_Text and Status_Text).
void Set_Form_Status_Text(int part, std::string_view text);
std::string Form_Status_Text(int part);
void Set_Busy_Cursor(bool busy);
// A small window without buttons, shown while a command runs (and painted before it starts).
void Show_Note_Window(std::string_view title, std::string_view text);
void Hide_Note_Window();
bool Note_Window_Shown();
bool Save_Form_Window_Picture(const std::string& path);
// What is wrong with the form's layout as it stands (the faults Dlg_Layout_Faults names).
std::vector<std::string> Form_Layout_Faults();

std::optional<std::string> Save_File_Dialog(const File_Dialog& dialog);
void Set_Save_Dialog_Responder(File_Dialog_Responder responder);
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

// Menu items and tool-bar buttons of a command enabled or disabled. Trigger_Form_Command runs
// a command whatever its state, as a program's own call; the program tests the state.
void Set_Form_Command_Enabled(int id, bool enabled);
bool Form_Command_Enabled(int id);

// Cells of grids with several columns (rows and columns from 1), a row made read-only, and the
// drop-down lists (entries from 1, 0 when none is chosen).
void Set_Grid_Cell_At(int id, int row, int column, std::string_view text);
std::optional<std::string> Grid_Cell_At(int id, int row, int column);
void Set_Grid_Row_Editable(int id, int row, bool editable);
void Set_Field_Choice(int id, int entry);
int Field_Choice(int id);
// A check box or radio button and a drop-down list changed as the user would, reporting the
// change when the control reports its changes.
void Change_Form_Check(int id, bool checked);
void Change_Form_Choice(int id, int entry);

// Opens a help file with the system's viewer.
void Open_Help_File(const std::string& path);
// The program that shows help documents of a kind (an extension such as "pdf"), started with
// the document's path as its one argument; a blank program gives the kind back to the system's
// viewer.
void Set_Help_Document_Program(std::string_view extension, std::string_view program);

}  // namespace winkit
