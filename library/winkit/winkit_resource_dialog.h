#pragma once
// Resource dialogs: dialogs addressed by a number whose controls are addressed by control
// numbers, as programs written for a resource-based kit expect. One dialog may be the client
// area of a main window (with its menu, tool bar and status bar); the others run modally, each
// with a loop of its own, and may open further dialogs from their buttons.
//
// The put and get calls act on the current dialog: the last one opened that is still open.
// Programmatic puts never raise change events; the user's clicks, choices and entered texts do.
//
// Where a program runs unattended (the tests), a responder takes the user's place: each modal
// dialog is built but not shown, the responder sees its number and works it through the same
// calls (Dlg_Press_Button, Dlg_User_Change); a dialog the responder leaves open is cancelled.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `WDialogLoad` + `WDialogShow` (modal): `winkit::Run_Dialog`
// - `WDialogPutString`, `WDialogGetString`: `winkit::Dlg_Put_Text`, `winkit::Dlg_Get_Text`
// - `WDialogPutReal`, `WDialogGetReal`: `winkit::Dlg_Put_Real`, `winkit::Dlg_Get_Real`
// - `WInfoError` (unreadable field): `winkit::Dlg_Last_Error`
// - `WGridPutCell...`, `WGridGetCell...`, `WGridStateCell`: `winkit::Dlg_Grid_...`
// - `WInfoFile` (size and time): `winkit::Query_File_Info`
// - `IGrHardCopyTextFile`: `winkit::Print_Text_File`

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "winkit/winkit.h"
#include "winkit/winkit_graphics.h"
#include "winkit/winkit_services.h"

namespace winkit {

enum class Dialog_Control_Kind {
    Label,
    Edit,
    Real,
    Integer,
    Check,
    Radio,
    Combo,
    Button,
    Group,
    Grid,
    Tabs,
    Picture,
    Track_Bar,  // a horizontal slider from minimum to maximum, its position read as an integer
    Tree,       // a tree view of texts in a fixed-pitch font, items named by the program's numbers
    Progress,   // a progress bar from minimum to maximum, put and read as an integer
    Browse,     // a form's button that opens a file dialog and puts the chosen path into an edit
    Text_Area,  // a multi-line text in a fixed-pitch font (reports whose columns must align)
    Colour      // a button showing a colour that opens the colour chooser; put and read as an
                // integer, red + 256 green + 65536 blue
};

// Cells of a grid column hold a text, a check mark or a choice from a list.
enum class Cell_Kind { Text, Check, Combo };
// The states of a grid cell.
enum Cell_State { Cell_Disabled = 0, Cell_Enabled = 1, Cell_Read_Only = 2 };

struct Grid_Column {
    std::string title;
    Cell_Kind kind = Cell_Kind::Text;
    std::vector<std::string> items;  // Combo
};

struct Dialog_Resource;

struct Dialog_Control {
    int id = 0;
    Dialog_Control_Kind kind = Dialog_Control_Kind::Label;
    std::string text;  // label, button or check text, group title
    int row = 0, column = 0, row_span = 1, column_span = 1;
    int group = 0;  // Radio: buttons of one group exclude each other
    // Integer, Track_Bar, Progress: the range; Edit: a maximum below the default limits the
    // characters; Text_Area: the maximum limits the characters, and lines of `minimum`
    // characters (80 when 0) are shown whole.
    int minimum = 0, maximum = 2147483647;
    std::vector<std::string> items;    // Combo entries; Tabs page titles
    std::vector<Grid_Column> columns;  // Grid (none: one column headed by the text)
    // Grid: the rows it holds at most, when known at the start: the grid keeps room for ten of
    // them (all when fewer), its columns share its width, and a grid of one row is as high as
    // that row.
    int max_rows = 0;
    int tab = 0, page = 0;  // the Tabs control and its page (from 1) holding it
    int box = 0;            // a Group control that holds it, laid out inside the group's frame
    // What a form (Run_Form) puts in and takes back: the text of an edit, the number of an
    // integer field, the check of a check box.
    std::string value;
    int number = 0;
    bool checked = false;
    // Browse: the file dialog, the edit that takes the chosen path, and the path as that edit
    // takes it (the whole path when not given).
    File_Dialog browse;
    int browse_target = 0;
    std::function<std::string(const std::string&)> browse_result;
    // A form's push button, which keeps the form open: `pressed` gets the form holding what is
    // entered at that moment.
    std::function<void(Dialog_Resource&)> pressed;
};

// A control placed at a row and column of the dialog's grid.
inline Dialog_Control Make_Control(int id, Dialog_Control_Kind kind, std::string text, int row,
                                   int column, int row_span = 1, int column_span = 1) {
    Dialog_Control c;
    c.id = id;
    c.kind = kind;
    c.text = std::move(text);
    c.row = row;
    c.column = column;
    c.row_span = row_span;
    c.column_span = column_span;
    return c;
}

struct Dialog_Resource {
    int number = 0;
    std::string title;
    std::vector<Dialog_Control> controls;
};

// A form: the controls one to a row in the order given (their rows and columns are not used),
// each edit, integer field and choice list (Combo) with its text as its label, a group box
// around the controls that follow a group up to the next, and OK and Cancel below. It runs until
// OK or Cancel; true for OK, with the controls holding what was entered (a choice list: the
// entry chosen in `number`, from 1, and its text in `value`).
// Names elsewhere: the dialogs with fields of the windowed programs' simple forms.
bool Run_Form(Dialog_Resource& form);
Dialog_Control* Find_Control(Dialog_Resource& form, int id);
// The number entered in a form's edit, read as Dlg_Get_Real and Dlg_Get_Integer read a field:
// false, the value as it was, when the field is empty or holds no number (a damaged word is
// refused in a box naming the field by its label).
bool Form_Get_Real(const Dialog_Resource& form, int id, float& value);
bool Form_Get_Integer(const Dialog_Resource& form, int id, int& value);
// A form's edit read as Field_Numbers_Refusal reads a field, refused as Form_Get_Real refuses.
bool Form_Get_Reals(const Dialog_Resource& form, int id, std::span<float> values);
// What a refusal names a form's field by: its label ("number <id>" when it has none).
std::string Form_Field_Name(const Dialog_Resource& form, int id);
// Presses a Button of a form shown to a responder, as the user would.
void Press_Form_Button(Dialog_Resource& form, int id);
// With a responder, forms are not shown: it fills them in and returns OK (true) or Cancel.
using Form_Responder = std::function<bool(Dialog_Resource&)>;
void Set_Form_Responder(Form_Responder responder);

struct Dialog_Handlers {
    // The dialog is built: the program puts its values before the user sees it.
    std::function<void()> opened;
    // A push button: true when the dialog closes with it. Without a handler, 1 and 2 close.
    std::function<bool(int button)> button;
    // The user changed a control (check, radio, combo, integer, tab page or grid cell), or
    // entered a changed text in an edit field (Enter, or leaving the field).
    std::function<void(int control)> changed;
};

// Runs a modal dialog until one of its buttons closes it; returns that button (2 when the
// window was closed or a responder left it open).
int Run_Dialog(const Dialog_Resource& resource, Dialog_Handlers handlers);
// A dialog of that number holding one group of radio buttons (their control numbers and texts)
// with OK and Cancel: the button checked at OK, 0 on Cancel. `chosen` is checked at the start.
int Run_Radio_Choice(int number, const std::string& title, const std::string& group,
                     const std::vector<std::pair<int, std::string>>& buttons, int chosen);
// A dialog shown beside its window, which stays live; it stays open until one of its buttons
// closes it (its close box is button 2). A responder works it through at once, as a modal one,
// and may leave it open. Its changes and buttons make it the current dialog for their handlers.
// Names elsewhere: `WDialogLoad` + `WDialogShow` (modeless), `WDialogSelect`, `WDialogUnload`.
void Show_Modeless_Dialog(const Dialog_Resource& resource, Dialog_Handlers handlers);
// Makes the open dialog of that number the current one; false when none is open.
bool Dlg_Select(int number);
// Closes a modeless dialog of that number without its handlers.
void Dlg_Unload(int number);
// Number of the current dialog, 0 when none is open.
int Dlg_Current();
// Whether a dialog of that number is open and not yet closed by one of its buttons.
bool Dlg_Open(int number);
// The caption the current dialog's window shows, set while it is open (the phase a page shows);
// the dialog keeps the title of its resource, which it opened with, as its name.
void Dlg_Put_Title(std::string_view title);
std::string Dlg_Get_Title();
// Paints what the program has put into its open dialogs (a progress bar, say) while it goes on
// with a long task; the user's clicks and keys wait until the task returns.
void Dlg_Refresh();

using Dialog_Responder = std::function<void(int number)>;
void Set_Dialog_Responder(Dialog_Responder responder);

// The user's actions, for responders and for the window's own buttons.
void Dlg_Press_Button(int id);
// Reports a change of a control as the user's (after a put that stands for the user's edit).
void Dlg_User_Change(int id);
// A check box or radio button, a choice list and an integer field set as the user sets them:
// the change is reported.
void Dlg_User_Check(int id, bool checked);
void Dlg_User_Combo(int id, int option);
void Dlg_User_Integer(int id, int value);

void Dlg_Put_Text(int id, std::string_view text);
std::string Dlg_Get_Text(int id);
// A real shown by an edit descriptor such as "(f8.3)".
void Dlg_Put_Real(int id, double value, std::string_view format);
// The field's number, its text read whole by the grammar of a number; an empty or unreadable
// field leaves `value` and sets the last error. A word that is no number (0x10, nan, 1e400,
// 1,5) is refused in a box naming the field, unless the caller says so itself (`report`
// false). A field that still shows the text Dlg_Put_Real put there gives the value put, whole,
// which the text shows cut to its format.
void Dlg_Get_Real(int id, float& value, bool report = true);
void Dlg_Put_Integer(int id, int value);
void Dlg_Get_Integer(int id, int& value, bool report = true);
// The field's number; 0 when it cannot be read.
int Dlg_Get_Integer(int id);
// 0 after a get that read its field, 1 after one that could not.
int Dlg_Last_Error();
// A field's text read as `values.size()` numbers, the values of a free-format list (a cell's
// axes, a point): separated by blanks or by commas, each read whole by the grammar of a number.
// Empty when it reads, the values then set; otherwise the refusal, naming the field `name`, with
// the values as they were: a word that is no number ("The word 1+5 in the field Cell axes is
// not a number: 5 6 1+5"; 2*0.4, 1/2 and 4d-1 are no numbers either), a comma between digits
// where blanks separate the values too (5,5 7, a decimal comma), an empty value between commas,
// and another count of values. A field of one value is one word, as Dlg_Get_Real reads it. An
// empty text is refused as holding no number.
std::string Field_Numbers_Refusal(std::string_view text, std::string_view name,
                                  std::span<float> values);
// The refusal of a number that is not 0 but that the field holds as 0 (1e-320, 1e-400: below
// what single precision holds), read as `value`: "The number 1e-320 in the field Wavelength is
// below what the field can hold: 1e-320"; empty for any other. Every number field of the kit
// refuses so; a program's own reader of a field calls it.
std::string Held_As_Zero_Refusal(std::string_view word, double value, std::string_view place,
                                 std::string_view text);
// How many values the kit's readers have refused in a box so far (a field, a cell, a form's
// edit): a dialog's OK that reads its fields one by one tells by it whether any was refused.
int Refused_Values();
// Whether the kit refused a value since the watch began: a dialog's OK reads its fields into a
// scratch copy and takes it only when none was refused.
class Refusal_Watch {
  public:
    bool Refused() const { return Refused_Values() != start_; }

  private:
    int start_ = Refused_Values();
};
// The current dialog's field read so: false when it is empty (no box) or refused, the refusal
// then shown in a box unless `report` is false; Dlg_Last_Error as after Dlg_Get_Real.
bool Dlg_Get_Reals(int id, std::span<float> values, bool report = true);
// What a refusal names a field of the current dialog by (its label; "number <id>" when it has
// none), and a cell of one of its grids ("row 2, column Biso of Atoms").
std::string Dlg_Field_Name(int id);
std::string Dlg_Grid_Cell_Name(int id, int row, int column);
void Dlg_Put_Check(int id, bool checked);  // check boxes and radio buttons
bool Dlg_Get_Check(int id);
// The radio button checked among the ids first..last, from 1; 0 when none.
int Dlg_Radio_Index(int first, int last);
void Dlg_Put_Combo(int id, int option);  // options from 1
int Dlg_Get_Combo(int id);
void Dlg_Set_Combo_Items(int id, const std::vector<std::string>& items);
// What can be entered in the current dialog, control by control (texts, numbers, checks,
// choices and grid cells; not labels, tabs or push buttons), so that a program can tell
// whether anything was changed between two moments, such as its opening and OK.
std::vector<std::string> Dlg_Entered_Values();

void Dlg_Enable(int id, bool enabled);
bool Dlg_Enabled(int id);
// A control shown and enabled that the user cannot change (the field state "read-only").
void Dlg_Set_Read_Only(int id, bool read_only);
bool Dlg_Read_Only(int id);
void Dlg_Set_Colour(int id, int colour);  // red + 256 green + 65536 blue
void Dlg_Put_Tab(int id, int page);
int Dlg_Get_Tab(int id);
// A page of a tab control (from 1) made selectable or not, and retitled.
void Dlg_Enable_Tab(int id, int page, bool enabled);
bool Dlg_Tab_Enabled(int id, int page);
void Dlg_Tab_Title(int id, int page, std::string_view title);
bool Dlg_Load_Picture(int id, const std::string& path);
// A picture control shows the surface's picture at the surface's size (`WDialogPutImage`).
bool Dlg_Put_Surface(int id, const Graphics_Surface& surface);

void Dlg_Grid_Rows(int id, int rows);
// Replaces the grid's columns; every cell is new (blank, unchecked, enabled).
void Dlg_Grid_Columns(int id, const std::vector<Grid_Column>& columns);
int Dlg_Grid_Column_Count(int id);
int Dlg_Grid_Row_Count(int id);
void Dlg_Grid_Row_Title(int id, int row, std::string_view title);
std::string Dlg_Grid_Get_Row_Title(int id, int row);
void Dlg_Grid_Column_Title(int id, int column, std::string_view title);
std::string Dlg_Grid_Get_Column_Title(int id, int column);
void Dlg_Grid_Put_Text(int id, int row, int column, std::string_view text);
std::string Dlg_Grid_Get_Text(int id, int row, int column);
// The text of a cell; nothing when the grid has no such cell.
std::optional<std::string> Dlg_Grid_Cell(int id, int row, int column);
// Every cell of a row editable, or read-only and greyed.
void Dlg_Grid_Row_Editable(int id, int row, bool editable);
// A cell's real, as the field's (Dlg_Get_Real: a cell left as put gives the value put whole).
void Dlg_Grid_Put_Real(int id, int row, int column, double value, std::string_view format);
void Dlg_Grid_Get_Real(int id, int row, int column, float& value, bool report = true);
void Dlg_Grid_Put_Integer(int id, int row, int column, int value);
void Dlg_Grid_Get_Integer(int id, int row, int column, int& value, bool report = true);
void Dlg_Grid_Put_Check(int id, int row, int column, bool checked);
bool Dlg_Grid_Get_Check(int id, int row, int column);
void Dlg_Grid_Put_Combo(int id, int row, int column, int option);
int Dlg_Grid_Get_Combo(int id, int row, int column);
void Dlg_Grid_State(int id, int row, int column, Cell_State state);
Cell_State Dlg_Grid_Get_State(int id, int row, int column);
void Dlg_Grid_Colour(int id, int row, int column, int colour);
// The colour of a cell's text (-1 the kit's default).
void Dlg_Grid_Text_Colour(int id, int row, int column, int colour);
int Dlg_Grid_Get_Text_Colour(int id, int row, int column);
// The cell the user is at (row, column from 1), and putting the user there.
std::optional<std::pair<int, int>> Dlg_Grid_Current_Cell(int id);
void Dlg_Grid_Set_Current_Cell(int id, int row, int column);
// A cell's check mark set as the user sets it: the change is reported.
void Dlg_Grid_User_Check(int id, int row, int column, bool checked);

// Tree views. Items carry identifiers the program chooses. An item goes in after the item
// `reference` as its sibling (into the top level of an empty tree, or at its end when the
// reference is not found), or, with `as_child`, as the last child of `reference`.
// Names elsewhere: `WTreeViewInsert`, `WTreeViewGetSelected`, `WTreeViewSetText`,
// `WTreeViewGetState`/`WTreeViewSetState` (expanded), `WTreeViewClear`.
void Dlg_Tree_Clear(int id);
void Dlg_Tree_Insert(int id, int item, std::string_view text, int reference, bool as_child);
// The selected item's identifier, -1 when none is selected; and its text.
int Dlg_Tree_Selected(int id);
std::string Dlg_Tree_Selected_Text(int id);
// The user's selection of an item (no change event).
void Dlg_Tree_Select(int id, int item);
void Dlg_Tree_Set_Text(int id, int item, std::string_view text);
bool Dlg_Tree_Expanded(int id, int item);
void Dlg_Tree_Set_Expanded(int id, int item, bool expanded);
// Every item in display order, with its parent's identifier (0 at the top level).
struct Tree_Entry {
    int item = 0, parent = 0;
    std::string text;
    bool operator==(const Tree_Entry&) const = default;
};
std::vector<Tree_Entry> Dlg_Tree_Items(int id);

// For a test that walks a program's dialogs: the resource the current dialog was opened with
// (nothing when none is open), and the columns of one of its grids as the program set them last.
const Dialog_Resource* Dlg_Current_Resource();
std::vector<Grid_Column> Dlg_Grid_Get_Columns(int id);

// The current dialog as a picture.
bool Save_Dialog_Picture(const std::string& path);
// What is wrong with the current dialog's layout as it opens: a group caption over a control, a
// group that holds nothing, controls over each other or outside what holds them, a grid that
// shows fewer columns than it has or fewer than ten rows (all when it has fewer). Empty when
// nothing is.
std::vector<std::string> Dlg_Layout_Faults();

// ---------------------------------------------------------------------------------------------
// A main window whose client area is a resource dialog

struct Dialog_Window_Handlers {
    std::function<void(int)> command;  // a menu or tool-bar command
    std::function<void(int)> button;   // a push button of the dialog
    std::function<void()> close_request;
    // The user changed a control of the dialog (as in Dialog_Handlers).
    std::function<void(int control)> changed;
};

// A button of the window's tool bar.
struct Tool_Button {
    int id = 0;  // 0: a gap
    std::string tip;
};

// The status bar is split into parts in the given proportions. The dialog sits in a scrolled
// area; the window opens as large as the dialog (at least 900 by 760), as far as the screen
// allows. The window's dialog is the current dialog while no other is open.
void Open_Dialog_Window(std::string_view title, const Dialog_Resource& dialog,
                        const std::vector<Menu_Item>& menu, const std::vector<Tool_Button>& tools,
                        const std::vector<int>& status_proportions,
                        Dialog_Window_Handlers handlers);
bool Dialog_Window_Open();
void Close_Dialog_Window();
// Runs the application's loop until the window is closed.
int Run_Dialog_Window();
// Runs an enabled command as if the user had chosen it (a disabled one does nothing).
void Trigger_Dialog_Command(int id);
void Set_Dialog_Menu_Enabled(int id, bool enabled);
bool Dialog_Menu_Enabled(int id);
void Set_Dialog_Menu_Text(int id, std::string_view text);
std::string Dialog_Menu_Text(int id);
// Puts a new command next to the item `beside`, in the same popup.
void Insert_Dialog_Menu_Item(int beside, int id, std::string_view text);
void Set_Dialog_Status_Text(int part, std::string_view text);
std::string Dialog_Status_Text(int part);
// Whether the window shows its whole dialog, nothing of it scrolled out of view.
bool Dialog_Window_Shows_All();
bool Save_Dialog_Window_Picture(const std::string& path);

// ---------------------------------------------------------------------------------------------
// Files

struct File_Info {
    long long size = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// Size and local modification time of a file; nothing when it does not exist.
std::optional<File_Info> Query_File_Info(const std::string& path);

// Prints a text file (winkit_print.h: the print dialog, or a PDF file without a printer); a
// failure is reported in a box; false when nothing was printed.
bool Print_Text_File(const std::string& path);
using Print_Responder = std::function<bool(const std::string& path)>;
void Set_Print_Responder(Print_Responder responder);

}  // namespace winkit
