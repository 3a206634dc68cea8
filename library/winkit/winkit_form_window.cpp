/*
 * Builds one main window from lists of menu items, tool buttons and control specs, and lets the
 * program read, set and drive its fields by number. A single file-wide window pointer holds the
 * state; most calls do nothing or return an empty value while it is null. Open_Form_Window
 * replaces any earlier window, and user actions travel from Qt signals through small routing
 * functions to the program's handlers. Field changes pass on only after
 * Report_Field_Changes(true), which must follow the opening. The dialogs, the text viewer and the
 * help programs keep their settings outside the window, so these outlast it.
 */
#include "winkit_form_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "winkit/winkit_access.h"

namespace winkit {

namespace {

// Takes the length from the view, so the text needs no terminating zero; the bytes are read as
// UTF-8.
QString text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Holds the lookup tables beside the widgets they point to. The pointers own nothing: Qt's parent
// chain deletes the widgets, actions and button groups together with the window.
class Form_Main_Window : public QMainWindow {
  public:
    Form_Window_Handlers handlers;
    std::map<int, QWidget*> fields;
    std::map<int, QButtonGroup*> radio_groups;
    // A multimap because a menu item and a tool button may share one command number, and both must
    // be enabled or disabled together.
    std::multimap<int, QAction*> actions;  // menu items and tool-bar buttons by command
    std::vector<QLabel*> status;
    // Starts false for every new window, so nothing is reported while the program fills in its
    // first values.
    bool reports = false;
    std::vector<std::pair<QWidget*, int>> built;  // every control, with its number (0: none)

  protected:
    void closeEvent(QCloseEvent* event) override {
        // The close box only asks. The window stays open until the program calls
        // Close_Form_Window, typically from its close_request handler; without a handler the
        // request has no effect.
        event->ignore();
        if (handlers.close_request) handlers.close_request();
    }
};

Form_Main_Window* window = nullptr;
// Created as a child of the form window when there is one, so it must be deleted and cleared
// before that window goes.
QWidget* note = nullptr;
File_Dialog_Responder save_responder;
Directory_Responder directory_responder;
Text_View_Responder text_view_responder;

// Finds a control by number and checks its kind. An unknown number, a control of another kind and
// a closed window all give null, which is why the setters below quietly do nothing in those cases.
// Asking for QAbstractButton matches check boxes, radio buttons and push buttons alike.
template <class W>
W* field(int id) {
    if (!window) return nullptr;
    const auto it = window->fields.find(id);
    return it == window->fields.end() ? nullptr : dynamic_cast<W*>(it->second);
}

// Walks the menu tree depth first. An item with children becomes a submenu whatever its id, an
// item with neither id nor children becomes a separator, and the rest become commands. The window
// must already be assigned, since each action is entered in its table.
void add_menu(QMenu* menu, const std::vector<Menu_Item>& items) {
    for (const Menu_Item& item : items) {
        if (item.id == 0 && item.items.empty()) {
            menu->addSeparator();
        } else if (!item.items.empty()) {
            add_menu(menu->addMenu(text_of(item.text)), item.items);
        } else {
            // Copied so that the lambda holds the number itself; the item belongs to the caller
            // and may be gone when the user picks the command.
            const int id = item.id;
            QAction* action = menu->addAction(text_of(item.text));
            window->actions.emplace(id, action);
            QObject::connect(action, &QAction::triggered, [id] { Trigger_Form_Command(id); });
        }
    }
}

// The common gate for reported changes: it needs an open window, reports switched on and a
// handler.
void report_change(int id) {
    if (window && window->reports && window->handlers.field_changed)
        window->handlers.field_changed(id);
}

// Clicks come from the user (or Change_Form_Check), never from setChecked.
void report_clicks(QAbstractButton* button, int id) {
    QObject::connect(button, &QAbstractButton::clicked, [id](bool) { report_change(id); });
}

// Creates the widget for one spec and wires its signals, but does not place it; Open_Form_Window
// does the placing and the registering. The window must exist first, because radio buttons look up
// their group in it.
QWidget* make_control(const Form_Control_Spec& c, QWidget* parent) {
    switch (c.kind) {
        case Form_Control::Label:
            return new QLabel(text_of(c.text), parent);
        case Form_Control::Edit: {
            auto* edit = new QLineEdit(parent);
            if (c.maximum > 0) edit->setMaxLength(c.maximum);
            if (c.report_changes) {
                const int id = c.id;
                QObject::connect(edit, &QLineEdit::editingFinished, [id, edit] {
                    // editingFinished comes on Enter and again when the field loses focus. The
                    // modified flag is set by typing and cleared by setText, so text set by the
                    // program is not reported, and clearing it here makes Enter followed by
                    // leaving the field count as one change.
                    if (!edit->isModified()) return;
                    edit->setModified(false);
                    report_change(id);
                });
            }
            return edit;
        }
        case Form_Control::Text_Area: {
            auto* area = new QPlainTextEdit(parent);
            area->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            area->setLineWrapMode(QPlainTextEdit::NoWrap);
            area->setMinimumHeight(160);
            return area;
        }
        case Form_Control::Spin: {
            auto* spin = new QSpinBox(parent);
            spin->setRange(c.minimum, c.maximum);
            const int id = c.id;
            // valueChanged also fires for values set by code, unlike the click signals used for
            // buttons. Set_Field_Number therefore blocks the signal, while Change_Form_Spin relies
            // on it.
            QObject::connect(spin, &QSpinBox::valueChanged, [id](int) {
                if (window && window->reports && window->handlers.field_changed)
                    window->handlers.field_changed(id);
            });
            return spin;
        }
        case Form_Control::Check: {
            auto* check = new QCheckBox(text_of(c.text), parent);
            if (c.report_changes) report_clicks(check, c.id);
            return check;
        }
        case Form_Control::Radio: {
            auto* radio = new QRadioButton(text_of(c.text), parent);
            // Groups are keyed by number and owned by the window, so buttons exclude each other by
            // radio_group even when they sit in different frames. The first button of a number
            // creates the group.
            auto& group = window->radio_groups[c.radio_group];
            if (!group) group = new QButtonGroup(window);
            group->addButton(radio);
            if (c.report_changes) report_clicks(radio, c.id);
            return radio;
        }
        case Form_Control::Choice: {
            auto* choice = new QComboBox(parent);
            for (const std::string& item : c.items) choice->addItem(text_of(item));
            if (c.report_changes) {
                const int id = c.id;
                // activated fires only when the user picks an entry, not on setCurrentIndex, so
                // Set_Field_Choice stays silent.
                QObject::connect(choice, &QComboBox::activated, [id](int) { report_change(id); });
            }
            return choice;
        }
        case Form_Control::Grid: {
            QStringList headings;
            for (const std::string& column : c.columns) headings << text_of(column);
            // A grid always has at least one column; without column headings the spec's text heads
            // the only one.
            if (headings.isEmpty()) headings << text_of(c.text);
            auto* grid = new QTableWidget(0, static_cast<int>(headings.size()), parent);
            grid->setHorizontalHeaderLabels(headings);
            grid->horizontalHeader()->setStretchLastSection(true);
            // Ten rows in sight (all it may hold when that is fewer), below the headings.
            const int rows = std::clamp(c.max_rows, 3, 10);
            // With the clamp above, max_rows 0 reserves room for 3 rows, 5 for 5 and 50 for 10.
            // This is only a minimum height, not a limit on the rows the grid may hold.
            grid->setMinimumHeight(grid->horizontalHeader()->sizeHint().height() +
                                   rows * grid->verticalHeader()->defaultSectionSize() +
                                   2 * grid->frameWidth());
            if (headings.size() > 1) {
                // Every column shares the width; a last section that stretches on its own
                // would keep its default width beside them.
                grid->horizontalHeader()->setStretchLastSection(false);
                grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
                // Every column wide enough for its heading and a number of ten characters.
                const QFontMetrics metrics = grid->fontMetrics();
                // Starts with what is not column: the row labels, the frame and the vertical
                // scroll bar. Each heading then adds its own width or that of the ten-character
                // number, whichever is larger, so the equal shares of Stretch mode do not start
                // from too narrow a grid.
                int width = grid->verticalHeader()->sizeHint().width() + 2 * grid->frameWidth() +
                            grid->verticalScrollBar()->sizeHint().width();
                for (const QString& heading : headings)
                    width += std::max(metrics.horizontalAdvance(heading),
                                      metrics.horizontalAdvance("-0.0000000")) +
                             12;
                grid->setMinimumWidth(width);
            }
            // A grid of one row (a row of numbers) is only as high as its heading and that row.
            if (c.max_rows == 1) {
                grid->setMinimumHeight(0);
                grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                // Replaces the minimum set above, which the clamp had made three rows high. Both
                // scroll bars are off because a bar would cover part of the only row.
                grid->setFixedHeight(grid->horizontalHeader()->sizeHint().height() +
                                     grid->verticalHeader()->defaultSectionSize() +
                                     2 * grid->frameWidth());
            }
            return grid;
        }
        case Form_Control::Button: {
            auto* button = new QPushButton(text_of(c.text), parent);
            const int id = c.id;
            QObject::connect(button, &QPushButton::clicked, [id] { Push_Form_Button(id); });
            return button;
        }
        case Form_Control::Frame:
            return new QGroupBox(text_of(c.text), parent);
    }
    // Every kind returns inside the switch, so only a value outside the enumeration gets here.
    return nullptr;
}

}  // namespace

// The span passed here replaces the spec's default of 2 columns. Settings such as the range, row
// span or items are filled in through the returned reference.
Form_Control_Spec& Add_Form_Control(std::vector<Form_Control_Spec>& controls, int id,
                                    Form_Control kind, std::string_view text, int row, int column,
                                    int span) {
    Form_Control_Spec spec;
    spec.id = id;
    spec.kind = kind;
    spec.text = std::string(text);
    spec.row = row;
    spec.column = column;
    spec.column_span = span;
    controls.push_back(std::move(spec));
    return controls.back();
}

void Open_Form_Window(std::string_view title, const std::vector<Menu_Item>& menu,
                      const std::vector<Tool_Button>& tools,
                      const std::vector<Form_Control_Spec>& controls, int status_parts,
                      Form_Window_Handlers handlers) {
    // Only one form window exists at a time. The new one is assigned before any menu or control is
    // made, because add_menu and make_control write into its tables.
    Close_Form_Window();
    window = new Form_Main_Window;
    window->handlers = std::move(handlers);
    window->setWindowTitle(text_of(title));
    for (const Menu_Item& item : menu) {
        // A top-level entry without children becomes a command directly on the menu bar; unlike in
        // add_menu, an id of 0 makes no separator here.
        if (item.items.empty()) {
            const int id = item.id;
            QAction* action = window->menuBar()->addAction(text_of(item.text));
            window->actions.emplace(id, action);
            QObject::connect(action, &QAction::triggered, [id] { Trigger_Form_Command(id); });
        } else {
            add_menu(window->menuBar()->addMenu(text_of(item.text)), item.items);
        }
    }
    QToolBar* bar = window->addToolBar("tools");
    bar->setIconSize(QSize(16, 16));
    for (const Tool_Button& tool : tools) {
        if (tool.id == 0) {
            bar->addSeparator();
            continue;
        }
        const int id = tool.id;
        QAction* action = bar->addAction(text_of(tool.tip));
        action->setToolTip(text_of(tool.tip));
        window->actions.emplace(id, action);
        QObject::connect(action, &QAction::triggered, [id] { Trigger_Form_Command(id); });
    }
    auto* scroll = new QScrollArea(window);
    auto* content = new QWidget(scroll);
    auto* layout = new QGridLayout(content);
    // A frame holds the controls whose first cell it covers, below its caption: frames are
    // built first, and their controls go into their own grids, counted from the frame's cells.
    std::map<const Form_Control_Spec*, QGroupBox*> frames;
    // Picks the smallest frame by area that covers the control's first cell, and the earlier one
    // in the list on a tie. Frames themselves get no owner, so a frame inside another is placed on
    // the form's own grid and not nested.
    const auto frame_of = [&controls](const Form_Control_Spec& c) -> const Form_Control_Spec* {
        if (c.kind == Form_Control::Frame) return nullptr;
        const Form_Control_Spec* best = nullptr;
        for (const Form_Control_Spec& f : controls)
            if (f.kind == Form_Control::Frame && c.row >= f.row && c.row < f.row + f.row_span &&
                c.column >= f.column && c.column < f.column + f.column_span &&
                (!best || f.row_span * f.column_span < best->row_span * best->column_span))
                best = &f;
        return best;
    };
    window->built.clear();
    // Pass 0 builds the frames and pass 1 everything else, so the group box looked up for a
    // control exists wherever its frame stands in the list.
    for (int pass = 0; pass < 2; ++pass)
        for (const Form_Control_Spec& c : controls) {
            if ((c.kind == Form_Control::Frame) != (pass == 0)) continue;
            const Form_Control_Spec* f = frame_of(c);
            QWidget* owner = f ? static_cast<QWidget*>(frames[f]) : content;
            QWidget* w = make_control(c, owner);
            if (f) {
                auto* grid = static_cast<QGridLayout*>(frames[f]->layout());
                // Turns form cells into frame cells and cuts spans at the frame's edge. In a frame
                // at row 2, column 0 spanning 3 rows and 4 columns, a control at row 4, column 3
                // goes to cell (2, 3); a column span of 2 becomes min(2, 0 + 4 - 3) = 1.
                grid->addWidget(w, c.row - f->row, c.column - f->column,
                                std::min(c.row_span, f->row + f->row_span - c.row),
                                std::min(c.column_span, f->column + f->column_span - c.column));
            } else {
                layout->addWidget(w, c.row, c.column, c.row_span, c.column_span);
            }
            if (c.kind == Form_Control::Frame) {
                frames[&c] = static_cast<QGroupBox*>(w);
                // Constructing the layout with the group box as parent installs it there, which is
                // where the second pass fetches it from.
                new QGridLayout(w);
            }
            // Number 0 marks a control the program never addresses; it is left out of the lookup
            // but kept in the built list for the layout check. If two controls share a number, the
            // one built last answers to it.
            if (c.id != 0) window->fields[c.id] = w;
            window->built.emplace_back(w, c.id);
        }
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    window->setCentralWidget(scroll);
    for (int p = 0; p < status_parts; ++p) {
        auto* label = new QLabel(window);
        window->statusBar()->addWidget(label, 1);
        window->status.push_back(label);
    }
    // The window opens as large as its form (at least its former 900 by 760), as far as the
    // screen allows; what the screen cannot hold scrolls.
    const QRect room =
        window->screen() ? window->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // The size hints are needed before the window is first shown, so the style is applied and the
    // layout computed now.
    content->ensurePolished();
    layout->activate();
    const QSize form = content->minimumSizeHint().expandedTo(content->sizeHint());
    // The height taken by everything around the scroll area, such as the menu, tool and status
    // bars.
    const int chrome = window->sizeHint().height() - scroll->sizeHint().height();
    // The wish is raised to 900 by 760 first and then cut to nine tenths of the screen, so the
    // screen wins. On the fallback of 1024 by 768 the window gets at most 921 by 691. The width
    // includes the vertical scroll bar, so its appearance does not force a horizontal one.
    window->resize(std::min(std::max(900, form.width() + 2 * scroll->frameWidth() +
                                              scroll->verticalScrollBar()->sizeHint().width()),
                            room.width() * 9 / 10),
                   std::min(std::max(760, form.height() + 2 * scroll->frameWidth() + chrome),
                            room.height() * 9 / 10));
    window->show();
}

bool Form_Window_Open() {
    return window != nullptr;
}

// The note goes first: as a child it would be deleted with the window, leaving its pointer
// dangling. The close_request handler is not asked, and calling this with no window open is
// harmless.
void Close_Form_Window() {
    Hide_Note_Window();
    delete window;
    window = nullptr;
}

// Menu items, tool buttons and the program's own calls all arrive here, so each takes the same
// route to the command handler.
void Trigger_Form_Command(int id) {
    if (window && window->handlers.command) window->handlers.command(id);
}

void Push_Form_Button(int id) {
    if (window && window->handlers.button) window->handlers.button(id);
}

void Change_Form_Spin(int id, int value) {
    if (auto* spin = field<QSpinBox>(id)) {
        // setValue emits nothing when the value stays the same, so that case is reported by hand;
        // otherwise valueChanged does the reporting.
        if (spin->value() == value) {
            if (window->reports && window->handlers.field_changed)
                window->handlers.field_changed(id);
        } else {
            spin->setValue(value);
        }
    }
}

// The flag lives in the window, so it has no effect before Open_Form_Window and must be set again
// for each new window.
void Report_Field_Changes(bool on) {
    if (window) window->reports = on;
}

// A number belongs to one widget, so at most one of the two lookups succeeds.
void Set_Field_Text(int id, std::string_view text) {
    if (auto* edit = field<QLineEdit>(id)) edit->setText(text_of(text));
    if (auto* area = field<QPlainTextEdit>(id)) area->setPlainText(text_of(text));
}

// Also empty for an unknown number or a control that holds no editable text, which a caller cannot
// tell from an empty field.
std::string Field_Text(int id) {
    if (auto* area = field<QPlainTextEdit>(id)) return area->toPlainText().toStdString();
    auto* edit = field<QLineEdit>(id);
    return edit ? edit->text().toStdString() : std::string();
}

void Set_Field_Number(int id, int value) {
    if (auto* spin = field<QSpinBox>(id)) {
        // Without the block the value would be reported as a user's change. The earlier block
        // state is restored rather than cleared, so nested use stays correct. A value outside the
        // range is brought to its nearest end: with 1 to 5, setting 9 gives 5.
        const bool blocked = spin->blockSignals(true);
        spin->setValue(value);
        spin->blockSignals(blocked);
    }
}

int Field_Number(int id) {
    auto* spin = field<QSpinBox>(id);
    return spin ? spin->value() : 0;
}

// setChecked emits no clicked signal, so nothing is reported. Passing false to the checked button
// of a radio group leaves it checked, because the group is exclusive; check another button of the
// group instead.
void Set_Field_Checked(int id, bool checked) {
    if (auto* button = field<QAbstractButton>(id)) button->setChecked(checked);
}

bool Field_Checked(int id) {
    auto* button = field<QAbstractButton>(id);
    return button && button->isChecked();
}

void Enable_Field(int id, bool enabled) {
    // The number is tested first because indexing the map would insert a null entry. Disabling a
    // frame also disables the controls inside it, and Field_Enabled then gives false for them.
    if (window && window->fields.count(id)) window->fields[id]->setEnabled(enabled);
}

bool Field_Enabled(int id) {
    return window && window->fields.count(id) && window->fields[id]->isEnabled();
}

// Fewer rows drop the last ones with their contents. Added rows have no cell items yet and read as
// empty text.
void Set_Grid_Rows(int id, int rows) {
    if (auto* grid = field<QTableWidget>(id)) grid->setRowCount(std::max(rows, 0));
}

int Grid_Rows(int id) {
    auto* grid = field<QTableWidget>(id);
    return grid ? grid->rowCount() : 0;
}

void Set_Grid_Row_Label(int id, int row, std::string_view label) {
    auto* grid = field<QTableWidget>(id);
    if (!grid || row < 1 || row > grid->rowCount()) return;
    // Rows count from 1 here and from 0 in Qt. The table takes ownership of the item and deletes
    // the one it replaces.
    grid->setVerticalHeaderItem(row - 1, new QTableWidgetItem(text_of(label)));
}

std::string Grid_Row_Label(int id, int row) {
    auto* grid = field<QTableWidget>(id);
    // A row that was never labelled has no header item and gives an empty text, though the table
    // itself shows a row number there.
    if (!grid || row < 1 || row > grid->rowCount() || !grid->verticalHeaderItem(row - 1)) return {};
    return grid->verticalHeaderItem(row - 1)->text().toStdString();
}

void Set_Grid_Cell(int id, int row, std::string_view text) {
    auto* grid = field<QTableWidget>(id);
    if (!grid || row < 1 || row > grid->rowCount()) return;
    grid->setItem(row - 1, 0, new QTableWidgetItem(text_of(text)));
}

std::optional<std::string> Grid_Cell(int id, int row) {
    auto* grid = field<QTableWidget>(id);
    if (!grid || row < 1 || row > grid->rowCount()) return std::nullopt;
    const QTableWidgetItem* item = grid->item(row - 1, 0);
    // A row that exists but was never filled gives an empty string, distinct from the nullopt of a
    // missing row.
    return item ? item->text().toStdString() : std::string();
}

void Set_Form_Status_Text(int part, std::string_view text) {
    if (window && part >= 1 && part <= static_cast<int>(window->status.size()))
        window->status[std::size_t(part - 1)]->setText(text_of(text));
}

std::string Form_Status_Text(int part) {
    if (window && part >= 1 && part <= static_cast<int>(window->status.size()))
        return window->status[std::size_t(part - 1)]->text().toStdString();
    return {};
}

// Qt keeps override cursors on a stack, so each call with true needs its own call with false
// before the normal cursor returns.
void Set_Busy_Cursor(bool busy) {
    if (!QApplication::instance()) return;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void Show_Note_Window(std::string_view title, std::string_view text) {
    Hide_Note_Window();
    note = new QWidget(window, Qt::Dialog);
    note->setWindowTitle(text_of(title));
    auto* layout = new QVBoxLayout(note);
    auto* label = new QLabel(text_of(text), note);
    QFont font = label->font();
    font.setPointSize(18);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet("color: red");
    layout->addWidget(label);
    note->show();
    // The event loop may not run again until the command ends, so the note is painted now. User
    // input is held back, otherwise a waiting click could start another command from inside this
    // call.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Hide_Note_Window() {
    delete note;
    note = nullptr;
}

bool Note_Window_Shown() {
    return note != nullptr;
}

// The picture format follows the path's suffix. False means that no window is open or that the
// picture could not be written.
bool Save_Form_Window_Picture(const std::string& path) {
    if (!window) return false;
    // The picture the user sees once the layouts have settled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return window->grab().save(text_of(path));
}

std::vector<std::string> Form_Layout_Faults() {
    if (!window) return {"no form window is open"};
    // The layouts settle as the window would before the user sees it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    std::map<QWidget*, int> ids;
    // Taken from the built list and not from the fields, so controls without a number are covered
    // as well.
    for (const auto& [w, id] : window->built) ids[w] = id;
    return detail::Layout_Faults(window->centralWidget(), ids);
}

std::optional<std::string> Save_File_Dialog(const File_Dialog& dialog) {
    if (save_responder) return save_responder(dialog);
    QString filter = text_of(dialog.filter);
    const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
    QString qt_filter;
    // Pairs of description and pattern become Qt's form: "Text|*.txt|All|*.*" splits into four
    // parts and gives "Text (*.txt);;All (*.*)". A last part without a partner is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        qt_filter += (qt_filter.isEmpty() ? "" : ";;") + parts[i] + " (" + parts[i + 1] + ")";
    const QString chosen = QFileDialog::getSaveFileName(window, text_of(dialog.title),
                                                        text_of(dialog.initial), qt_filter);
    // Qt returns an empty name when the user cancels.
    if (chosen.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(chosen).toStdString();
}

void Set_Save_Dialog_Responder(File_Dialog_Responder responder) {
    save_responder = std::move(responder);
}

std::optional<std::string> Directory_Dialog(std::string_view title) {
    return Directory_Dialog(title, std::string());
}

std::optional<std::string> Directory_Dialog(std::string_view title, const std::string& start) {
    // The responder is given the title only; the starting directory does not reach it.
    if (directory_responder) return directory_responder(title);
    const QString chosen =
        QFileDialog::getExistingDirectory(window, text_of(title), QString::fromStdString(start));
    if (chosen.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(chosen).toStdString();
}

void Set_Directory_Responder(Directory_Responder responder) {
    directory_responder = std::move(responder);
}

// Blocks in exec until the viewer ends, and its widgets go with the local dialog. A file that
// cannot be opened shows as an empty text, and whatever the user types in the viewer is not
// written back.
void View_Text_File(std::string_view title, const std::string& path) {
    if (text_view_responder) {
        text_view_responder(title, path);
        return;
    }
    QDialog viewer(window);
    viewer.setWindowTitle(text_of(title));
    viewer.resize(800, 600);
    auto* layout = new QVBoxLayout(&viewer);
    auto* text = new QPlainTextEdit(&viewer);
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    text->setFont(fixed);
    QFile file(text_of(path));
    if (file.open(QIODevice::ReadOnly)) text->setPlainText(QString::fromUtf8(file.readAll()));
    layout->addWidget(text);
    // Close (and Escape, the dialog's own) ends the viewer.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &viewer);
    // The Close button has the reject role, so the box emits rejected and not accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &viewer, &QDialog::reject);
    layout->addWidget(buttons);
    viewer.exec();
}

void Set_Text_View_Responder(Text_View_Responder responder) {
    text_view_responder = std::move(responder);
}

void Set_Form_Command_Enabled(int id, bool enabled) {
    if (!window) return;
    const auto [first, last] = window->actions.equal_range(id);
    for (auto it = first; it != last; ++it) it->second->setEnabled(enabled);
}

bool Form_Command_Enabled(int id) {
    if (!window) return false;
    const auto it = window->actions.find(id);
    // One action can speak for all that share the number, since Set_Form_Command_Enabled changes
    // them together. An unknown command counts as disabled.
    return it != window->actions.end() && it->second->isEnabled();
}

void Set_Grid_Cell_At(int id, int row, int column, std::string_view text) {
    auto* grid = field<QTableWidget>(id);
    if (!grid || row < 1 || row > grid->rowCount() || column < 1 || column > grid->columnCount())
        return;
    const QTableWidgetItem* old = grid->item(row - 1, column - 1);
    // The new item replaces the old one and would bring default flags, so the old flags are
    // carried over; otherwise writing to a row locked by Set_Grid_Row_Editable would unlock that
    // cell.
    const Qt::ItemFlags flags = old ? old->flags() : Qt::ItemFlags();
    auto* item = new QTableWidgetItem(text_of(text));
    if (old) item->setFlags(flags);
    grid->setItem(row - 1, column - 1, item);
}

std::optional<std::string> Grid_Cell_At(int id, int row, int column) {
    auto* grid = field<QTableWidget>(id);
    if (!grid || row < 1 || row > grid->rowCount() || column < 1 || column > grid->columnCount())
        return std::nullopt;
    const QTableWidgetItem* item = grid->item(row - 1, column - 1);
    return item ? item->text().toStdString() : std::string();
}

void Set_Grid_Row_Editable(int id, int row, bool editable) {
    auto* grid = field<QTableWidget>(id);
    if (!grid || row < 1 || row > grid->rowCount()) return;
    for (int column = 0; column < grid->columnCount(); ++column) {
        QTableWidgetItem* item = grid->item(row - 1, column);
        // The flags belong to the items, so a cell that was never filled needs an empty item
        // before it can be locked.
        if (!item) {
            item = new QTableWidgetItem;
            grid->setItem(row - 1, column, item);
        }
        Qt::ItemFlags flags = item->flags();
        flags.setFlag(Qt::ItemIsEditable, editable);
        // Clearing the enabled flag as well greys the row out and keeps its cells from being
        // selected.
        flags.setFlag(Qt::ItemIsEnabled, editable);
        item->setFlags(flags);
    }
}

void Set_Field_Choice(int id, int entry) {
    // Entry 3 is index 2, and entry 0 becomes index -1, which clears the choice.
    if (auto* choice = field<QComboBox>(id)) choice->setCurrentIndex(entry - 1);
}

int Field_Choice(int id) {
    auto* choice = field<QComboBox>(id);
    return choice ? choice->currentIndex() + 1 : 0;
}

void Change_Form_Check(int id, bool checked) {
    auto* button = field<QAbstractButton>(id);
    if (!button) return;
    // click() toggles the button and emits clicked, as the user's mouse would, so report_clicks
    // hears it; like the mouse, it does nothing on a disabled button. A button already in the
    // wanted state is not clicked, since that would toggle a check box away from it.
    if (button->isChecked() != checked)
        button->click();
    else
        report_change(id);
}

void Change_Form_Choice(int id, int entry) {
    auto* choice = field<QComboBox>(id);
    if (!choice) return;
    choice->setCurrentIndex(entry - 1);
    // setCurrentIndex does not emit activated, so the change is reported by hand.
    report_change(id);
}

namespace {
std::map<std::string, std::string> help_programs;  // by lower-case extension
}  // namespace

// The extension is given without its dot, since the lookup uses only what follows the last dot;
// "PDF" and "pdf" share one entry. A program of spaces only, or an empty one, removes the entry.
void Set_Help_Document_Program(std::string_view extension, std::string_view program) {
    const std::string key = QString::fromUtf8(extension.data(), static_cast<int>(extension.size()))
                                .toLower()
                                .toStdString();
    if (program.find_first_not_of(' ') == std::string_view::npos)
        help_programs.erase(key);
    else
        help_programs[key] = std::string(program);
}

void Open_Help_File(const std::string& path) {
    // Only the part after the last dot counts: "guide.v2.PDF" looks up "pdf". A path without a
    // dot, or with an extension that has no program set, falls through to the system's viewer.
    const auto dot = path.find_last_of('.');
    if (dot != std::string::npos) {
        const auto it =
            help_programs.find(QString::fromStdString(path.substr(dot + 1)).toLower().toStdString());
        if (it != help_programs.end()) {
            Start_Process(it->second, {path}, Process_Mode::Shown_No_Wait);
            return;
        }
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(text_of(path)));
}

}  // namespace winkit
