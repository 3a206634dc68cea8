/*
 * Builds Qt dialogs, forms and a main window at run time from resource descriptions, and lets the
 * program work them through calls that address controls by number. Open dialogs stand in a stack
 * whose last entry is the current one; the Dlg_ calls look controls up there, so a dialog must be
 * current before its fields are read or put. What the user does runs from a widget's signal
 * through changed() to the dialog's handlers, while a Quiet guard holds such reports back during
 * puts by the program. Run_Dialog blocks until a button closes its dialog, Show_Modeless_Dialog
 * returns at once, and the main window's form enters the stack at the bottom. A responder, where
 * one is set, works a dialog, form or print request in the user's place, without the screen.
 */
#include "winkit_resource_dialog.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"
#include "winkit/winkit_access.h"
#include "winkit/winkit_colour.h"
#include "winkit/winkit_print.h"

namespace winkit {

namespace {

// The length goes along with the pointer, so the view needs no terminating null; the bytes are
// taken as UTF-8.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Red sits in the lowest byte, then green, then blue: 0x0080FF gives red 255, green 128, blue 0.
QColor colour_of(int c) {
    return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255);
}

// The state of one open dialog. Its layouts and built maps point into its own resource.controls,
// so that vector must not grow or be replaced once build() has run. The widgets belong to their Qt
// parents, not to this struct.
struct Live_Dialog {
    int number = 0;
    QWidget* widget = nullptr;
    QDialog* dialog = nullptr;  // null for the main window's dialog
    // Keyed by control number. Where two controls share a number the one built later takes the
    // entry, which is why controls without a number need the map below.
    std::map<int, QWidget*> controls;
    std::map<int, const Dialog_Control*> layouts;
    // Every control built, also those without a number, by its resource entry.
    std::map<const Dialog_Control*, QWidget*> built;
    // Columns a program set at run time, in place of the resource's.
    std::map<int, std::vector<Grid_Column>> grid_columns;
    // A copy, so the caller's resource may go once the dialog is open.
    Dialog_Resource resource;
    Dialog_Handlers handlers;
    bool closed = false;
    // The number of the button that closed the dialog, or 2 when a responder left it open.
    int result = 0;
    bool quiet = false;  // puts in progress: no change events
    bool modeless = false;
    // Radio buttons with the same group number exclude one another, even when they stand in
    // different boxes or pages.
    std::map<int, QButtonGroup*> radio_groups;
};

// The stack of open dialogs: the last is the current one. The main window's form is inserted at
// the front, so a dialog opened earlier stays current.
std::vector<Live_Dialog*> dialogs;
Dialog_Responder responder;
Print_Responder print_responder;
// Holds 0 after a read that gave a value and 1 after one that did not. The next read overwrites
// it, so it has to be asked for straight after the call it concerns.
int last_error = 0;

class Dialog_Main_Window : public QMainWindow {
  public:
    Dialog_Window_Handlers handlers;
    // Commands by number. A popup with a number of its own is entered by its menu action, so
    // enabling and renaming work on it as on a command.
    std::map<int, QAction*> actions;
    std::vector<QLabel*> status;
    // The form's entry in the dialog stack; Close_Dialog_Window takes it out and deletes it before
    // the window goes.
    Live_Dialog* live = nullptr;

  protected:
    // The event is refused first, so Qt does not close the window by itself. The handler decides,
    // and a program that agrees calls Close_Dialog_Window; without a handler the close box does
    // nothing.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (handlers.close_request) handlers.close_request();
    }
};

// Null while no main window is open, so code that may run without one has to test it.
Dialog_Main_Window* window = nullptr;

Live_Dialog* current() {
    return dialogs.empty() ? nullptr : dialogs.back();
}

// Finds a control of the current dialog and gives null when no dialog is open, when the number is
// unknown or when the widget is of another type. Callers use the last case to try one widget type
// after another.
template <class W>
W* control(int id) {
    Live_Dialog* d = current();
    if (!d) return nullptr;
    const auto it = d->controls.find(id);
    return it == d->controls.end() ? nullptr : dynamic_cast<W*>(it->second);
}

// A colour button keeps its packed colour as a property and shows it as its face.
constexpr const char* Colour_Property = "winkit_colour";

// The property holds the value that is read back and the style sheet only shows it, so a colour
// has to be changed here to keep the two in step.
void paint_colour(QPushButton* button, int colour) {
    button->setProperty(Colour_Property, colour);
    const QColor c(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255);
    button->setStyleSheet("background-color: " + c.name() + ";");
}

// A colour button is a QPushButton like the others; having the colour property is what sets it
// apart.
QPushButton* colour_button(int id) {
    auto* b = control<QPushButton>(id);
    return b && b->property(Colour_Property).isValid() ? b : nullptr;
}

// A modeless dialog whose control the user works becomes the current one.
void select(Live_Dialog* d) {
    const auto it = std::find(dialogs.begin(), dialogs.end(), d);
    if (it == dialogs.end() || it + 1 == dialogs.end()) return;
    dialogs.erase(it);
    dialogs.push_back(d);
}

// Selecting comes before the handler is called, since the handler's Dlg_ calls go to the current
// dialog. While the dialog is quiet neither step happens.
void changed(Live_Dialog* d, int id) {
    if (d && d->modeless && !d->quiet) select(d);
    if (d && !d->quiet && d->handlers.changed) d->handlers.changed(id);
}

// Silences a dialog for the length of a scope and then restores the earlier state instead of
// clearing it. Puts made by an opened handler thus stay silent: their inner guard restores true,
// and the outer guard around opening ends the silence. A null dialog is accepted, and the dialog
// must outlive the guard.
struct Quiet {
    Live_Dialog* d;
    bool was;
    explicit Quiet(Live_Dialog* live) : d(live), was(live ? live->quiet : false) {
        if (d) d->quiet = true;
    }
    ~Quiet() {
        if (d) d->quiet = was;
    }
};

// Rows and columns count from 1 and anything outside the grid gives null. A cell without an item
// gets an empty one, which the grid then owns, so even a read through here can add an item.
QTableWidgetItem* cell_item(QTableWidget* grid, int row, int column) {
    if (!grid || row < 1 || column < 1 || row > grid->rowCount() || column > grid->columnCount())
        return nullptr;
    QTableWidgetItem* item = grid->item(row - 1, column - 1);
    if (!item) {
        item = new QTableWidgetItem();
        grid->setItem(row - 1, column - 1, item);
    }
    return item;
}

// Columns set at run time hide those of the resource. The pointer leads into the dialog's own data
// and holds until the dialog goes or its columns are set again.
const std::vector<Grid_Column>* columns_of(Live_Dialog* d, int id) {
    if (!d) return nullptr;
    const auto set = d->grid_columns.find(id);
    if (set != d->grid_columns.end()) return &set->second;
    const auto it = d->layouts.find(id);
    return it == d->layouts.end() ? nullptr : &it->second->columns;
}

const Grid_Column* column_layout(int id, int column) {
    const auto* columns = columns_of(current(), id);
    if (!columns || column < 1 || column > static_cast<int>(columns->size())) return nullptr;
    return &(*columns)[std::size_t(column - 1)];
}

// A new row's cells take the kinds of their columns.
void prepare_row(Live_Dialog* d, QTableWidget* grid, int id, int row) {
    const auto* found = columns_of(d, id);
    if (!found) return;
    const auto& columns = *found;
    for (int c = 1; c <= static_cast<int>(columns.size()); ++c) {
        const Grid_Column& layout = columns[std::size_t(c - 1)];
        QTableWidgetItem* item = cell_item(grid, row, c);
        if (layout.kind == Cell_Kind::Check) {
            // Leaving out the editable flag keeps the user from typing over a cell that is meant
            // to be ticked.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        } else if (layout.kind == Cell_Kind::Combo) {
            auto* combo = new QComboBox(grid);
            for (const auto& entry : layout.items) combo->addItem(q(entry));
            // The box lies over the cell as a widget of its own, so a choice in it raises no
            // itemChanged and has to be reported from here.
            QObject::connect(combo, &QComboBox::activated, [d, id](int) { changed(d, id); });
            grid->setCellWidget(row - 1, c - 1, combo);
        }
    }
}

// A grid whose rows are known at the start: room for ten of them (all when fewer) below the
// headings, columns that share the width, each wide enough for its heading and a number of
// ten characters; a grid of one row is as high as that row.
void shape_grid(QTableWidget* grid, int max_rows) {
    QHeaderView* top = grid->horizontalHeader();
    // With the height fixed to one row a scroll bar would take the room of the row itself, so both
    // are switched off.
    if (max_rows == 1) {
        grid->setMinimumHeight(0);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setFixedHeight(top->sizeHint().height() +
                             grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth());
    } else {
        // A maximum of 2 still gets the height of 3 rows, 7 gets 7 and 50 gets 10.
        const int rows = std::clamp(max_rows, 3, 10);
        grid->setMinimumHeight(top->sizeHint().height() +
                               rows * grid->verticalHeader()->defaultSectionSize() +
                               2 * grid->frameWidth());
    }
    // A single column fills the width by stretching, so it needs no minimum width reckoned from
    // its heading.
    if (grid->columnCount() <= 1) {
        top->setStretchLastSection(true);
        return;
    }
    // Every column shares the width; a last section that stretches on its own would keep its
    // default width beside them.
    top->setStretchLastSection(false);
    top->setSectionResizeMode(QHeaderView::Stretch);
    const QFontMetrics metrics = grid->fontMetrics();
    // Starts with what stands beside the columns: the row headings, both frames and the vertical
    // scroll bar. The loop then adds for each column the wider of heading and sample number, plus
    // 12 pixels of margin.
    int width = grid->verticalHeader()->sizeHint().width() + 2 * grid->frameWidth() +
                grid->verticalScrollBar()->sizeHint().width();
    for (int k = 0; k < grid->columnCount(); ++k) {
        const QTableWidgetItem* heading = grid->horizontalHeaderItem(k);
        width += std::max(metrics.horizontalAdvance(heading ? heading->text() : QString()),
                          metrics.horizontalAdvance("-0.0000000")) +
                 12;
    }
    grid->setMinimumWidth(width);
}

// Makes the widget for one resource entry and connects its signals to changed(); the parent owns
// the widget. The connections hold d as a plain pointer, so no signal may fire once the
// Live_Dialog is deleted. Some of the signals, such as valueChanged, also fire when the program
// sets a value, and there the quiet flag is what keeps puts from being reported.
QWidget* make_control(Live_Dialog* d, const Dialog_Control& c, QWidget* parent) {
    const int id = c.id;
    switch (c.kind) {
        case Dialog_Control_Kind::Label:
            return new QLabel(q(c.text), parent);
        case Dialog_Control_Kind::Picture: {
            auto* label = new QLabel(parent);
            label->setMinimumSize(120, 90);
            label->setFrameShape(QFrame::Box);
            label->setAlignment(Qt::AlignCenter);
            label->setText(q(c.text));
            return label;
        }
        case Dialog_Control_Kind::Edit:
        case Dialog_Control_Kind::Real: {
            auto* edit = new QLineEdit(q(c.text), parent);
            // 32767 is the limit a QLineEdit has by itself, so just the values from 1 to 32766
            // need setting.
            if (c.maximum > 0 && c.maximum < 32767) edit->setMaxLength(c.maximum);
            // What the user typed is reported once it is entered (Enter, or leaving the field),
            // so that a half-typed symbol is never taken; text the program puts is not.
            QObject::connect(edit, &QLineEdit::editingFinished, [d, id, edit] {
                // Setting text from the program clears the modified flag, so a field that is
                // merely left reports nothing. Clearing it before the report keeps Enter followed
                // by leaving the field from reporting the same text twice.
                if (!edit->isModified()) return;
                edit->setModified(false);
                changed(d, id);
            });
            return edit;
        }
        case Dialog_Control_Kind::Integer: {
            auto* spin = new QSpinBox(parent);
            // Setting the range can move the value, so it is done before the signal is connected.
            spin->setRange(c.minimum, c.maximum);
            QObject::connect(spin, &QSpinBox::valueChanged, [d, id](int) { changed(d, id); });
            return spin;
        }
        case Dialog_Control_Kind::Track_Bar: {
            auto* slider = new QSlider(Qt::Horizontal, parent);
            slider->setRange(c.minimum, c.maximum);
            // Starts as near to 0 as the range allows: a range of 5 to 20 starts at 5, one of -10
            // to 10 at 0. The minimum must not exceed the maximum.
            slider->setValue(std::clamp(0, c.minimum, c.maximum));
            QObject::connect(slider, &QSlider::valueChanged, [d, id](int) { changed(d, id); });
            return slider;
        }
        case Dialog_Control_Kind::Progress: {
            auto* bar = new QProgressBar(parent);
            bar->setRange(c.minimum, c.maximum);
            bar->setValue(c.minimum);
            // Shows the value itself instead of a percentage.
            bar->setFormat("%v");
            return bar;
        }
        case Dialog_Control_Kind::Check: {
            auto* check = new QCheckBox(q(c.text), parent);
            // Unlike toggled, clicked does not fire when the program sets the mark.
            QObject::connect(check, &QCheckBox::clicked, [d, id](bool) { changed(d, id); });
            return check;
        }
        case Dialog_Control_Kind::Radio: {
            auto* radio = new QRadioButton(q(c.text), parent);
            // A reference into the map: a new group number gives a null entry, and the group made
            // for it is stored straight back for the radio buttons that follow.
            auto& group = d->radio_groups[c.group];
            if (!group) {
                group = new QButtonGroup(parent);
                group->setExclusive(true);
            }
            group->addButton(radio);
            QObject::connect(radio, &QRadioButton::clicked, [d, id](bool) { changed(d, id); });
            return radio;
        }
        case Dialog_Control_Kind::Combo: {
            auto* combo = new QComboBox(parent);
            for (const auto& entry : c.items) combo->addItem(q(entry));
            // The activated signal comes from the user's choice alone, and also when the same
            // entry is chosen again.
            QObject::connect(combo, &QComboBox::activated, [d, id](int) { changed(d, id); });
            return combo;
        }
        case Dialog_Control_Kind::Button: {
            auto* button = new QPushButton(q(c.text), parent);
            // Button 1 is the one that Enter presses.
            if (id == 1) button->setDefault(true);
            QObject::connect(button, &QPushButton::clicked, [d, id] {
                // Pressing acts on the current dialog, so a modeless one is made current first. A
                // button of any other dialog that is not current does nothing.
                if (d->modeless) select(d);
                if (d == current()) Dlg_Press_Button(id);
            });
            return button;
        }
        case Dialog_Control_Kind::Group:
            return new QGroupBox(q(c.text), parent);
        case Dialog_Control_Kind::Browse: {
            auto* button = new QPushButton(q(c.text), parent);
            const File_Dialog browse = c.browse;
            const int target = c.browse_target;
            const auto result = c.browse_result;
            QObject::connect(button, &QPushButton::clicked, [d, browse, target, result] {
                const auto chosen = Open_File_Dialog(browse);
                // A cancelled choice leaves the target alone, and so does a change of the current
                // dialog while the file dialog was open, since the put would then reach another
                // dialog.
                if (!chosen || d != current()) return;
                // The put is silent, so the change is reported by hand, under the number of the
                // field that was filled and not of this button.
                Dlg_Put_Text(target, result ? result(*chosen) : *chosen);
                changed(d, target);
            });
            return button;
        }
        case Dialog_Control_Kind::Text_Area: {
            auto* area = new QPlainTextEdit(parent);
            area->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            area->setLineWrapMode(QPlainTextEdit::NoWrap);
            area->setMinimumHeight(160);
            // Reports are read by their columns: the area shows whole lines of the width asked
            // for, beside its vertical scroll bar, and scrolls what is longer.
            const int characters = c.minimum > 0 ? c.minimum : 80;
            area->setMinimumWidth(
                QFontMetrics(area->font()).horizontalAdvance(QString(characters, '0')) +
                2 * area->frameWidth() + area->document()->documentMargin() * 2 +
                area->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
            return area;
        }
        case Dialog_Control_Kind::Colour: {
            auto* button = new QPushButton(parent);
            button->setMinimumWidth(48);
            // Black to begin with. The call is needed even so, because the property it sets is
            // what marks this as a colour button.
            paint_colour(button, 0);
            QObject::connect(button, &QPushButton::clicked, [d, id, button] {
                if (d->modeless) select(d);
                if (d != current()) return;
                const auto chosen = Select_Colour(button->property(Colour_Property).toInt());
                if (!chosen) return;
                paint_colour(button, *chosen);
                changed(d, id);
            });
            return button;
        }
        case Dialog_Control_Kind::Grid: {
            // A grid of no columns that has a text is one column headed by it.
            const bool one = c.columns.empty() && !c.text.empty();
            auto* grid = new QTableWidget(0, one ? 1 : static_cast<int>(c.columns.size()), parent);
            QStringList titles;
            for (const auto& column : c.columns) titles << q(column.title);
            if (one) titles << q(c.text);
            grid->setHorizontalHeaderLabels(titles);
            grid->setMinimumHeight(120);
            // Called after the headings are set, because it measures them for the minimum width.
            if (c.max_rows > 0) shape_grid(grid, c.max_rows);
            QObject::connect(grid, &QTableWidget::itemChanged,
                             [d, id, grid](QTableWidgetItem* item) {
                                 // Checked here as well as in changed(), so that a put by the
                                 // program does not move the current cell.
                                 if (d->quiet) return;
                                 // The edited cell becomes the current one before the report, so
                                 // the handler can ask Dlg_Grid_Current_Cell which cell changed.
                                 // Blocking the signals keeps that move from raising signals of
                                 // its own.
                                 const bool blocked = grid->blockSignals(true);
                                 grid->setCurrentCell(item->row(), item->column());
                                 grid->blockSignals(blocked);
                                 changed(d, id);
                             });
            return grid;
        }
        case Dialog_Control_Kind::Tree: {
            auto* tree = new QTreeWidget(parent);
            tree->setHeaderHidden(true);
            tree->setColumnCount(1);
            tree->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            tree->setMinimumSize(360, 160);
            return tree;
        }
        case Dialog_Control_Kind::Tabs: {
            auto* tabs = new QTabWidget(parent);
            // Every page title stays in sight.
            tabs->setUsesScrollButtons(false);
            for (const auto& title : c.items) {
                auto* page = new QWidget(tabs);
                // build() places controls through the page's layout and takes for granted that it
                // is there.
                new QGridLayout(page);
                tabs->addTab(page, q(title));
            }
            // Connected after the pages are added, because adding the first one already changes
            // the current page.
            QObject::connect(tabs, &QTabWidget::currentChanged, [d, id](int) { changed(d, id); });
            return tabs;
        }
    }
    // A kind with no case above becomes an empty label, so build() has a widget to place for every
    // entry.
    return new QLabel(parent);
}

// The group box that holds a control: the smallest group on the same page whose cells cover
// the control's first cell. A control named into a box by the program stays there.
const Dialog_Control* holder_of(const Dialog_Resource& r, const Dialog_Control& c) {
    if (c.box != 0 || c.kind == Dialog_Control_Kind::Tabs) return nullptr;
    const Dialog_Control* best = nullptr;
    for (const Dialog_Control& g : r.controls) {
        if (&g == &c || g.kind != Dialog_Control_Kind::Group || g.box != 0) continue;
        if (g.tab != c.tab || g.page != c.page) continue;
        if (c.row < g.row || c.row >= g.row + g.row_span || c.column < g.column ||
            c.column >= g.column + g.column_span)
            continue;
        // A group holds another only when it covers all of it.
        if (c.kind == Dialog_Control_Kind::Group &&
            (c.row + c.row_span > g.row + g.row_span ||
             c.column + c.column_span > g.column + g.column_span ||
             (c.row == g.row && c.column == g.column && c.row_span == g.row_span &&
              c.column_span == g.column_span)))
            continue;
        // The comparison is strict, so of two groups of equal area the one listed first is kept.
        if (!best || g.row_span * g.column_span < best->row_span * best->column_span) best = &g;
    }
    return best;
}

// Counts the groups around a control, from the innermost outwards. The walk ends because the
// holder of a group covers more cells than the group itself.
int depth_of(const Dialog_Resource& r, const Dialog_Control& c) {
    int depth = 0;
    for (const Dialog_Control* h = holder_of(r, c); h; h = holder_of(r, *h)) ++depth;
    return depth;
}

// Creates the controls and places each in the dialog, a tab page or a group box, then enters it in
// the three maps. A control on a page needs its tab control built before it; as sorting keeps the
// resource's order at equal depth, the tab control has to be listed before the controls on its
// pages.
void build(Live_Dialog* d, QWidget* parent) {
    auto* layout = new QGridLayout(parent);
    const Dialog_Resource& r = d->resource;
    // Holders first, so that a group box is there before the controls it holds.
    std::vector<const Dialog_Control*> order;
    for (const Dialog_Control& c : r.controls) order.push_back(&c);
    // The stable sort keeps controls of equal depth in resource order.
    std::stable_sort(order.begin(), order.end(),
                     [&r](const Dialog_Control* a, const Dialog_Control* b) {
                         return depth_of(r, *a) < depth_of(r, *b);
                     });
    for (const Dialog_Control* control : order) {
        const Dialog_Control& c = *control;
        QGridLayout* target = layout;
        QWidget* owner = parent;
        int row = c.row, column = c.column, row_span = c.row_span, column_span = c.column_span;
        if (c.tab != 0) {
            auto* tabs = dynamic_cast<QTabWidget*>(d->controls[c.tab]);
            // Pages count from 1. If the tab control or the page is not there, the control falls
            // back to the dialog's own layout.
            if (tabs && c.page >= 1 && c.page <= tabs->count()) {
                owner = tabs->widget(c.page - 1);
                target = static_cast<QGridLayout*>(owner->layout());
            }
        }
        const Dialog_Control* holder = holder_of(r, c);
        // A box found by position comes first and then the one named by number. With neither, or
        // when the number belongs to no group box, the control stays in its page or dialog.
        QWidget* held_by = holder ? d->built[holder] : c.box != 0 ? d->controls[c.box] : nullptr;
        if (held_by) {
            auto* box = dynamic_cast<QGroupBox*>(held_by);
            if (box) {
                if (!box->layout()) new QGridLayout(box);
                owner = box;
                target = static_cast<QGridLayout*>(box->layout());
                // Within the group its cells count from the group's first; the caption has a
                // line of its own above them.
                if (holder) {
                    row -= holder->row;
                    column -= holder->column;
                    row_span = std::min(row_span, holder->row + holder->row_span - c.row);
                    column_span =
                        std::min(column_span, holder->column + holder->column_span - c.column);
                }
            }
        }
        QWidget* w = make_control(d, c, owner);
        target->addWidget(w, row, column, row_span, column_span);
        d->controls[c.id] = w;
        d->layouts[c.id] = &c;
        d->built[&c] = w;
    }
}

// A grid opens with every column in sight and ten rows, or all it has when it has fewer (three
// when it has none yet), as far as the screen allows.
void fit_grid(QTableWidget* grid) {
    grid->resizeColumnsToContents();
    const QHeaderView* top = grid->horizontalHeader();
    const QHeaderView* side = grid->verticalHeader();
    // The dialog is not shown yet: what counts is whether the header is hidden.
    int width = 2 * grid->frameWidth() + (side->isHidden() ? 0 : side->sizeHint().width());
    for (int c = 0; c < grid->columnCount(); ++c) width += top->sectionSize(c);
    const int rows = grid->rowCount() == 0 ? 3 : std::min(grid->rowCount(), 10);
    const int row_height = side->defaultSectionSize();
    int height = 2 * grid->frameWidth() + top->sizeHint().height() + rows * row_height;
    if (grid->rowCount() > rows) width += grid->verticalScrollBar()->sizeHint().width();
    // A grid may have no screen of its own yet; the primary one is used then, and a size of 1024
    // by 768 when there is none at all.
    const QScreen* screen = grid->screen() ? grid->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // A grid cut in width gets a horizontal scroll bar, which would otherwise cover part of the
    // last row. On a screen 1920 wide this starts beyond 1728.
    if (width > room.width() * 9 / 10) height += grid->horizontalScrollBar()->sizeHint().height();
    grid->setMinimumSize(std::min(width, room.width() * 9 / 10),
                         std::min(height, room.height() / 2));
}

// What the dialog needs before it is shown (or pictured): its grids fitted to their content.
void prepare(Live_Dialog* d) {
    for (const auto& [c, w] : d->built)
        if (auto* grid = dynamic_cast<QTableWidget*>(w); grid && c->max_rows == 0) fit_grid(grid);
    // The layouts of group boxes and pages settle by their own posted requests: all of them
    // before the dialog takes its size.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (QLayout* l = d->widget->layout()) l->activate();
    }
    d->widget->adjustSize();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// A number too wide for its format is shown whole: a field is no fixed column, and asterisks
// would show the user no value at all.
std::string number_text(double value, std::string_view format) {
    std::string text = quarnel::runtime::Format_Text_Whole(format, static_cast<float>(value));
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// "Atom #  1 :" first becomes "Atom # 1 :" and then, with the colon and the blank before it taken
// off, "Atom # 1". A text of colons alone ends up empty, which callers treat as no label.
std::string trimmed_label(std::string text) {
    text = std::string(quarnel::Trimmed_Both(text));
    // Titles padded to line up ("Atom #  1") are named with single blanks.
    text.erase(
        std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
        text.end());
    while (!text.empty() && (text.back() == ':' || text.back() == '=' || text.back() == ' '))
        text.pop_back();
    return text;
}

// What the user knows a field by: the label before it on its row (the nearest), its own text
// (a form's field), else the label above it; nothing where it has none.
std::string control_name(int id) {
    Live_Dialog* d = current();
    const Dialog_Control* field = nullptr;
    // The last entry with the number is used, as in the controls map when entries of one depth
    // share a number. Number 0 stands for no number and finds nothing.
    if (d)
        for (const Dialog_Control& c : d->resource.controls)
            if (c.id == id && id != 0) field = &c;
    if (field) {
        // A label counts when it lies in the same box, tab control and page as the field and still
        // has text after trimming.
        const auto beside = [&](const Dialog_Control& c) {
            return c.kind == Dialog_Control_Kind::Label && c.box == field->box &&
                   c.tab == field->tab && c.page == field->page && !trimmed_label(c.text).empty();
        };
        const Dialog_Control* before = nullptr;
        // A label that spans several rows counts for each of them; the greatest column before the
        // field's is the nearest.
        for (const Dialog_Control& c : d->resource.controls)
            if (beside(c) && c.row <= field->row && c.row + c.row_span > field->row &&
                c.column < field->column && (!before || c.column > before->column))
                before = &c;
        if (before) return trimmed_label(before->text);
        if (!trimmed_label(field->text).empty()) return trimmed_label(field->text);
        // The label above has to end on the row directly before the field and cover the field's
        // first column.
        for (const Dialog_Control& c : d->resource.controls)
            if (beside(c) && c.row + c.row_span == field->row && c.column <= field->column &&
                c.column + c.column_span > field->column)
                return trimmed_label(c.text);
        // A field of no label that a radio button or check box before it on its row switches
        // on ("Provided by user") is known by that choice.
        const Dialog_Control* choice = nullptr;
        for (const Dialog_Control& c : d->resource.controls)
            if ((c.kind == Dialog_Control_Kind::Radio || c.kind == Dialog_Control_Kind::Check) &&
                c.box == field->box && c.tab == field->tab && c.page == field->page &&
                !trimmed_label(c.text).empty() && c.row <= field->row &&
                c.row + c.row_span > field->row && c.column < field->column &&
                (!choice || c.column > choice->column))
                choice = &c;
        if (choice) return trimmed_label(choice->text);
    }
    return {};
}

// A field without a name is called by its number, as in "number 12", so a message can still point
// to it.
std::string field_name(int id) {
    const std::string name = control_name(id);
    return name.empty() ? "number " + std::to_string(id) : name;
}

// A grid's cell by its row (its title, else its number) and its column's title, and the grid's
// name where it has one.
std::string cell_name(int id, int row, int column) {
    std::string row_name = Dlg_Grid_Get_Row_Title(id, row);
    row_name = trimmed_label(row_name).empty() ? std::to_string(row) : trimmed_label(row_name);
    std::string column_name = trimmed_label(Dlg_Grid_Get_Column_Title(id, column));
    if (column_name.empty()) column_name = std::to_string(column);
    const std::string grid = control_name(id);
    return "row " + row_name + ", column " + column_name + (grid.empty() ? "" : " of " + grid);
}

}  // namespace

// Catches a number that was typed as something other than zero but came out as 0. An empty result
// means there is nothing to refuse.
std::string Held_As_Zero_Refusal(std::string_view word, double value, std::string_view place,
                                 std::string_view text) {
    if (value != 0.0) return {};
    // Cut off before the exponent, so that its digits do not count: "0e5" is a true zero, while
    // "1e-400" read as 0 is refused because of its 1.
    const std::string_view mantissa = word.substr(0, word.find_first_of("eEdD"));
    if (mantissa.find_first_of("123456789") == std::string_view::npos) return {};
    return "The number " + std::string(word) + " in " + std::string(place) +
           " is below what the field can hold: " + std::string(quarnel::Trimmed_Both(text));
}

namespace {

// Counts the refusals shown to the user. It is not set back, so a caller compares the counts
// before and after a read to learn whether one was shown.
int refused_values = 0;

// A field's text read whole by the grammar of a number (an integer field's by the integer
// one). An empty field holds no number and is no error to report: the caller knows what that
// means. A damaged word is refused for what it is, in a box naming the field, so that the user
// sees why the value stayed as it was.
bool read_number(const QString& text, double& value, bool integer,
                 const std::function<std::string()>& name, bool report = true) {
    const std::string s = text.trimmed().toStdString();
    if (s.empty()) return false;
    const quarnel::Number_Reading r =
        quarnel::Read_Number(s, quarnel::Number_Grammar{.Integer = integer});
    std::string refusal;
    if (r.Verdict != quarnel::Number_Verdict::Number)
        refusal =
            quarnel::Number_Word_Refusal_Text(s, r.Verdict, "the field " + name(), s, integer);
    else
        refusal = Held_As_Zero_Refusal(s, r.Value, "the field " + name(), s);
    if (refusal.empty()) {
        value = r.Value;
        return true;
    }
    // A silent refusal is not counted either.
    if (!report) return false;
    Live_Dialog* d = current();
    const std::string title = d ? d->resource.title : std::string();
    ++refused_values;
    WMessageBox(Buttons_OK, Icon_Exclamation, 1, refusal, title);
    return false;
}

// Needs an open window. An action registered under a number already in use replaces the earlier
// one in the map, though both go on sending the command.
QAction* register_action(QAction* action, int id) {
    window->actions[id] = action;
    // The window is looked up when the action fires, since the action can outlive the window's
    // closing for a while.
    QObject::connect(action, &QAction::triggered, [id] {
        if (window && window->handlers.command) window->handlers.command(id);
    });
    return action;
}

// Recurses into popups. An entry with neither number nor items becomes a separator whatever its
// text; a popup's number is entered for enabling and renaming but sends no command.
void add_menu_items(QMenu* menu, const std::vector<Menu_Item>& items) {
    for (const Menu_Item& item : items) {
        if (item.id == 0 && item.items.empty()) {
            menu->addSeparator();
        } else if (!item.items.empty()) {
            QMenu* popup = menu->addMenu(q(item.text));
            if (item.id != 0) window->actions[item.id] = popup->menuAction();
            add_menu_items(popup, item.items);
        } else {
            register_action(menu->addAction(q(item.text)), item.id);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Forms

namespace {
Form_Responder form_responder;
}  // namespace

// Gives the first control with the number. The pointer leads into the form's vector and is void
// once controls are added or removed.
Dialog_Control* Find_Control(Dialog_Resource& form, int id) {
    for (auto& c : form.controls)
        if (c.id == id) return &c;
    return nullptr;
}

namespace {

// What the user knows a form's field by: its label.
std::string form_field_name(const Dialog_Resource& form, int id) {
    for (const Dialog_Control& c : form.controls)
        if (c.id == id && !trimmed_label(c.text).empty()) return trimmed_label(c.text);
    return "number " + std::to_string(id);
}

}  // namespace

// Reads the text kept in the form, which Run_Form has stored, and not a widget. The first entry
// with the number decides. An empty text gives false without a message, a damaged one false with a
// message, and in both cases the value stays as it was.
bool Form_Get_Real(const Dialog_Resource& form, int id, float& value) {
    for (const Dialog_Control& c : form.controls) {
        if (c.id != id) continue;
        double v = 0;
        if (!read_number(QString::fromStdString(c.value), v, false,
                         [&] { return form_field_name(form, id); }))
            return false;
        value = static_cast<float>(v);
        return true;
    }
    return false;
}

// Works on the entry's text as Form_Get_Real does, not on the number that Run_Form stores for a
// spin box.
bool Form_Get_Integer(const Dialog_Resource& form, int id, int& value) {
    for (const Dialog_Control& c : form.controls) {
        if (c.id != id) continue;
        double v = 0;
        if (!read_number(QString::fromStdString(c.value), v, true,
                         [&] { return form_field_name(form, id); }))
            return false;
        value = static_cast<int>(v);
        return true;
    }
    return false;
}

// Either every value is filled or none. The refusal box carries the form's own title, since a form
// does not stand in the dialog stack.
bool Form_Get_Reals(const Dialog_Resource& form, int id, std::span<float> values) {
    for (const Dialog_Control& c : form.controls) {
        if (c.id != id) continue;
        if (quarnel::Trimmed_Both(c.value, " \t").empty()) return false;
        const std::string refusal =
            Field_Numbers_Refusal(c.value, form_field_name(form, id), values);
        if (refusal.empty()) return true;
        ++refused_values;
        WMessageBox(Buttons_OK, Icon_Exclamation, 1, refusal, form.title);
        return false;
    }
    return false;
}

int Refused_Values() {
    return refused_values;
}

std::string Form_Field_Name(const Dialog_Resource& form, int id) {
    return form_field_name(form, id);
}

// An empty responder brings back the form on the screen.
void Set_Form_Responder(Form_Responder r) {
    form_responder = std::move(r);
}

// Shows the resource as a column of labelled fields and copies the entries back into it on OK;
// Cancel gives false and copies nothing. A button in the form stores the entries too, before its
// handler runs, and those stay stored even if the user then cancels.
bool Run_Form(Dialog_Resource& dialog) {
    if (form_responder) return form_responder(dialog);
    // This local dialog hides the main window's pointer of the same name for the rest of the
    // function. It owns the widgets made below, which go with it on return.
    QDialog window(detail::Main_Window_Widget());
    window.setWindowTitle(q(dialog.title));
    auto* layout = new QVBoxLayout(&window);
    // The fields before the first group stand in a form of their own, each beside its label.
    auto* top = new QFormLayout;
    layout->addLayout(top);
    QFormLayout* form = top;
    std::map<int, QLineEdit*> edits;
    std::map<int, QSpinBox*> spins;
    std::map<int, QCheckBox*> checks;
    std::map<int, QComboBox*> combos;
    const auto take_values = [&] {
        for (auto& field : dialog.controls) {
            if (auto it = edits.find(field.id); it != edits.end())
                field.value = it->second->text().toStdString();
            if (auto it = spins.find(field.id); it != spins.end())
                field.number = it->second->value();
            if (auto it = checks.find(field.id); it != checks.end())
                field.checked = it->second->isChecked();
            if (auto it = combos.find(field.id); it != combos.end()) {
                // Choices are kept from 1: the first entry is stored as 1, and a box with nothing
                // chosen gives 0.
                field.number = it->second->currentIndex() + 1;
                field.value = it->second->currentText().toStdString();
            }
        }
    };
    for (auto& field : dialog.controls) {
        switch (field.kind) {
            case Dialog_Control_Kind::Group: {
                auto* group = new QGroupBox(q(field.text), &window);
                // Fields from here on go into this group, until the next group begins.
                form = new QFormLayout(group);
                layout->addWidget(group);
                break;
            }
            case Dialog_Control_Kind::Edit: {
                auto* edit = new QLineEdit(q(field.value), &window);
                edits[field.id] = edit;
                form->addRow(q(field.text), edit);
                break;
            }
            case Dialog_Control_Kind::Integer: {
                auto* spin = new QSpinBox(&window);
                spin->setRange(field.minimum, field.maximum);
                spin->setValue(field.number);
                spins[field.id] = spin;
                form->addRow(q(field.text), spin);
                break;
            }
            case Dialog_Control_Kind::Combo: {
                auto* combo = new QComboBox(&window);
                for (const auto& item : field.items) combo->addItem(q(item));
                // With 3 entries a number of 7 picks the third and a number of 0 the first. The
                // inner max keeps the range valid for an empty list.
                const int chosen = std::clamp(field.number, 1, std::max(1, combo->count()));
                combo->setCurrentIndex(chosen - 1);
                combos[field.id] = combo;
                form->addRow(q(field.text), combo);
                break;
            }
            case Dialog_Control_Kind::Check: {
                auto* check = new QCheckBox(q(field.text), &window);
                check->setChecked(field.checked);
                checks[field.id] = check;
                form->addRow(check);
                break;
            }
            case Dialog_Control_Kind::Button: {
                auto* button = new QPushButton(q(field.text), &window);
                const int id = field.id;
                // Capturing the locals by reference is sound because the button can be pressed
                // only while exec() below is running.
                QObject::connect(button, &QPushButton::clicked, [&dialog, &take_values, id] {
                    // The handler gets the form's resource, not its widgets, so what stands on the
                    // screen has to be stored first.
                    take_values();
                    Press_Form_Button(dialog, id);
                });
                form->addRow(button);
                break;
            }
            case Dialog_Control_Kind::Label: {
                auto* label = new QLabel(q(field.text), &window);
                form->addRow(label);
                break;
            }
            case Dialog_Control_Kind::Browse: {
                auto* button = new QPushButton(q(field.text), &window);
                const File_Dialog browse = field.browse;
                const int target = field.browse_target;
                const auto result = field.browse_result;
                // The target is looked up at the click and through a reference, since its edit may
                // be listed after this button and so not exist yet.
                QObject::connect(button, &QPushButton::clicked, [&edits, browse, target, result] {
                    const auto chosen = Open_File_Dialog(browse);
                    const auto it = edits.find(target);
                    if (chosen && it != edits.end())
                        it->second->setText(q(result ? result(*chosen) : *chosen));
                });
                form->addRow(button);
                break;
            }
            default:
                // A form holds groups, labels, edits, numbers, choices, checks and buttons.
                break;
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    if (window.exec() != QDialog::Accepted) return false;
    take_values();
    return true;
}

// Does nothing unless the first control with this number is a button that has a handler. A
// responder can call it to press a button without the form on the screen.
void Press_Form_Button(Dialog_Resource& form, int id) {
    Dialog_Control* c = Find_Control(form, id);
    if (c && c->kind == Dialog_Control_Kind::Button && c->pressed) c->pressed(form);
}

// ---------------------------------------------------------------------------------------------

int Run_Dialog(const Dialog_Resource& resource, Dialog_Handlers handlers) {
    auto* d = new Live_Dialog;
    d->number = resource.number;
    d->resource = resource;
    d->handlers = std::move(handlers);
    QWidget* parent = window ? static_cast<QWidget*>(window) : nullptr;
    // A dialog opened from another becomes its child and so stays above it. The main window's form
    // has no QDialog, and the window itself is then the parent.
    if (!dialogs.empty() && dialogs.back()->dialog) parent = dialogs.back()->dialog;
    d->dialog = new QDialog(parent);
    d->dialog->setWindowTitle(q(resource.title));
    d->widget = d->dialog;
    // Entered before it is built, so that the Dlg_ calls in the opened handler reach this dialog.
    dialogs.push_back(d);
    {
        // Covers building and the opened handler, so that starting values are not reported as
        // changes by the user.
        Quiet quiet(d);
        build(d, d->dialog);
        if (d->handlers.opened) d->handlers.opened();
    }
    if (responder) {
        // The responder works the dialog through the Dlg_ calls without its being shown. If it
        // returns with the dialog still open, that counts as button 2.
        responder(resource.number);
        if (!d->closed) d->result = 2;
    } else {
        prepare(d);
        // exec() returns both after a button has closed the dialog and after Escape or the close
        // box. The latter is passed on as button 2, and if the handler refuses it the dialog is
        // shown again.
        while (!d->closed) {
            d->dialog->exec();
            if (!d->closed) {
                // The window's close box or Escape: the dialog's cancel button.
                Dlg_Press_Button(2);
                if (!d->closed) continue;
            }
        }
    }
    // Looked up instead of popped, because a modeless dialog opened in the meantime may stand
    // above it.
    dialogs.erase(std::find(dialogs.begin(), dialogs.end(), d));
    const int result = d->result;
    // The widget is left to the event loop, as events for it may still be under way, while the
    // record is freed at once.
    d->dialog->deleteLater();
    delete d;
    return result;
}

namespace {

// Ends a modeless dialog and frees its record, so the caller must not touch d afterwards.
void forget(Live_Dialog* d) {
    const auto it = std::find(dialogs.begin(), dialogs.end(), d);
    if (it != dialogs.end()) dialogs.erase(it);
    if (d->dialog) {
        d->dialog->hide();
        // Without this the destroyed signal would still reach the connection made in
        // Show_Modeless_Dialog, which works with the record freed below.
        QObject::disconnect(d->dialog, nullptr, nullptr, nullptr);
        d->dialog->deleteLater();
    }
    delete d;
}

}  // namespace

// Asks for one of several choices and returns its number, or 0 on Cancel or when none was marked.
// The choices must not be numbered 1 or 2, which belong to OK and Cancel.
int Run_Radio_Choice(int number, const std::string& title, const std::string& group,
                     const std::vector<std::pair<int, std::string>>& buttons, int chosen) {
    Dialog_Resource r{number, title, {}};
    const int rows = static_cast<int>(buttons.size());
    // The group covers the rows of the choices, so holder_of puts the radio buttons into it; OK
    // and Cancel come one row below and stay outside.
    r.controls.push_back(Make_Control(0, Dialog_Control_Kind::Group, group, 0, 0, rows, 2));
    for (int k = 0; k < rows; ++k) {
        const auto& [id, text] = buttons[static_cast<std::size_t>(k)];
        Dialog_Control radio = Make_Control(id, Dialog_Control_Kind::Radio, text, k, 0, 1, 2);
        radio.group = 1;
        r.controls.push_back(radio);
    }
    r.controls.push_back(Make_Control(1, Dialog_Control_Kind::Button, "OK", rows, 0));
    r.controls.push_back(Make_Control(2, Dialog_Control_Kind::Button, "Cancel", rows, 1));
    int answer = 0;
    Dialog_Handlers h;
    h.opened = [chosen] { Dlg_Put_Check(chosen, true); };
    // Both references stay valid because Run_Dialog does not return before the dialog is closed.
    // The answer is collected here, while the dialog is still current and its marks can be read.
    h.button = [&answer, &buttons](int id) {
        if (id != 1) return id == 2;
        for (const auto& b : buttons)
            if (Dlg_Get_Check(b.first)) answer = b.first;
        return true;
    };
    return Run_Dialog(r, std::move(h)) == 1 ? answer : 0;
}

// Opens a dialog that stays beside the others and returns at once. An open modeless dialog of the
// same number is unloaded first. The record lives until a button closes the dialog, Dlg_Unload
// ends it or Qt destroys the widget.
void Show_Modeless_Dialog(const Dialog_Resource& resource, Dialog_Handlers handlers) {
    Dlg_Unload(resource.number);
    auto* d = new Live_Dialog;
    d->number = resource.number;
    d->resource = resource;
    d->handlers = std::move(handlers);
    d->modeless = true;
    QWidget* parent = window ? static_cast<QWidget*>(window)
                             : static_cast<QWidget*>(detail::Main_Window_Widget());
    d->dialog = new QDialog(parent);
    d->dialog->setModal(false);
    d->dialog->setWindowTitle(q(resource.title));
    d->widget = d->dialog;
    dialogs.push_back(d);
    // A dialog that goes with the window it stands beside (the window closed) is forgotten
    // with it, so that no later call reaches a dialog that is no more.
    QObject::connect(d->dialog, &QObject::destroyed, [d] {
        const auto it = std::find(dialogs.begin(), dialogs.end(), d);
        if (it == dialogs.end()) return;
        dialogs.erase(it);
        delete d;
    });
    {
        Quiet quiet(d);
        build(d, d->dialog);
        if (d->handlers.opened) d->handlers.opened();
    }
    // The close box stands for button 2; a dialog that refuses it stays.
    QObject::connect(d->dialog, &QDialog::rejected, [d] {
        if (d->closed) return;
        select(d);
        Dlg_Press_Button(2);
        // Button 2 may have freed the record through forget(), so the pointer is looked for in the
        // list before it is read.
        if (std::find(dialogs.begin(), dialogs.end(), d) != dialogs.end() && !d->closed)
            d->dialog->show();
    });
    if (responder) {
        // Unlike in Run_Dialog the dialog stays open and in the stack when the responder returns.
        responder(resource.number);
        return;
    }
    prepare(d);
    d->dialog->show();
}

// Makes an open dialog current by its number, so that the following Dlg_ calls go to it. It
// returns right after the move, because select() changes the very list the loop runs over.
bool Dlg_Select(int number) {
    for (Live_Dialog* d : dialogs)
        if (d->number == number && !d->closed) {
            select(d);
            return true;
        }
    return false;
}

// Goes over a copy of the list because forget() erases from the original. Modal dialogs are passed
// over: their record belongs to the Run_Dialog call that is still running.
void Dlg_Unload(int number) {
    for (Live_Dialog* d : std::vector<Live_Dialog*>(dialogs))
        if (d->number == number && d->modeless) {
            d->closed = true;
            forget(d);
        }
}

int Dlg_Current() {
    Live_Dialog* d = current();
    return d ? d->number : 0;
}

// For the main window's form this reaches the window around it, so the main window's title
// changes.
void Dlg_Put_Title(std::string_view title) {
    Live_Dialog* d = current();
    if (d && d->widget) d->widget->window()->setWindowTitle(q(title));
}

std::string Dlg_Get_Title() {
    const Live_Dialog* d = current();
    return d && d->widget ? d->widget->window()->windowTitle().toStdString() : std::string();
}

bool Dlg_Open(int number) {
    for (Live_Dialog* d : dialogs)
        if (d->number == number && !d->closed) return true;
    return false;
}

void Set_Dialog_Responder(Dialog_Responder r) {
    responder = std::move(r);
}

// The single way by which a button acts, whether clicked, pressed by a responder or standing for
// the close box. A disabled button is ignored, but a number without a control still goes to the
// handler, so closing works in a dialog that has no button 2.
void Dlg_Press_Button(int id) {
    Live_Dialog* d = current();
    if (!d || d->closed) return;
    QWidget* button = d->controls.count(id) ? d->controls[id] : nullptr;
    if (button && !button->isEnabled()) return;
    // The main window's form does not close by a button; the press goes to the window's handler
    // instead.
    if (!d->dialog) {
        if (window && window->handlers.button) window->handlers.button(id);
        return;
    }
    // The handler's answer decides whether the dialog closes. Without a handler, buttons 1 and 2
    // close it and others do nothing.
    const bool close = d->handlers.button ? d->handlers.button(id) : (id == 1 || id == 2);
    if (close && !d->closed) {
        // Set before done(), so that the loop in Run_Dialog ends and the rejected connection of a
        // modeless dialog returns at once.
        d->closed = true;
        d->result = id;
        d->dialog->done(id);
        // A modeless dialog is freed here, while a modal one is freed by its Run_Dialog call.
        if (d->modeless) forget(d);
    }
}

// Lets pending painting and layout happen during long work. User input stays queued, so no click
// can enter a handler midway.
void Dlg_Refresh() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Reports a change as if the user had made it. The Dlg_User_ calls below put the value first,
// which is silent, and then report once through here.
void Dlg_User_Change(int id) {
    changed(current(), id);
}

void Dlg_User_Check(int id, bool checked) {
    Dlg_Put_Check(id, checked);
    Dlg_User_Change(id);
}

void Dlg_User_Combo(int id, int option) {
    Dlg_Put_Combo(id, option);
    Dlg_User_Change(id);
}

void Dlg_User_Integer(int id, int value) {
    Dlg_Put_Integer(id, value);
    Dlg_User_Change(id);
}

// Gives 0 when nothing could be read; Dlg_Last_Error tells that from a field that holds 0.
int Dlg_Get_Integer(int id) {
    int value = 0;
    Dlg_Get_Integer(id, value);
    return value;
}

// The first widget type that fits takes the text. A number that belongs to none of them, such as a
// spin box, is left alone.
void Dlg_Put_Text(int id, std::string_view text) {
    Quiet quiet(current());
    if (auto* e = control<QLineEdit>(id))
        e->setText(q(text));
    else if (auto* a = control<QPlainTextEdit>(id))
        a->setPlainText(q(text));
    else if (auto* l = control<QLabel>(id))
        l->setText(q(text));
    else if (auto* b = control<QAbstractButton>(id))
        b->setText(q(text));
    else if (auto* g = control<QGroupBox>(id))
        g->setTitle(q(text));
}

std::string Dlg_Get_Text(int id) {
    if (auto* e = control<QLineEdit>(id)) return e->text().toStdString();
    if (auto* a = control<QPlainTextEdit>(id)) return a->toPlainText().toStdString();
    if (auto* l = control<QLabel>(id)) return l->text().toStdString();
    if (auto* b = control<QAbstractButton>(id)) return b->text().toStdString();
    if (auto* g = control<QGroupBox>(id)) return g->title().toStdString();
    return {};
}

// A real put into a field or cell is shown cut to its format (a cell of 5.1234567 as 5.1235);
// the text put and the value are kept beside it, so that one the user left alone gives back the
// value whole.
constexpr char Put_Text_Property[] = "marlinde_put_text";
constexpr char Put_Value_Property[] = "marlinde_put_value";
constexpr int Put_Text_Role = Qt::UserRole + 41, Put_Value_Role = Qt::UserRole + 42;

// The properties are set after the text and record exactly what was shown, so that Dlg_Get_Real
// can tell an untouched field from an edited one.
void Dlg_Put_Real(int id, double value, std::string_view format) {
    const std::string text = number_text(value, format);
    Dlg_Put_Text(id, text);
    if (auto* e = control<QLineEdit>(id)) {
        e->setProperty(Put_Text_Property, q(text));
        e->setProperty(Put_Value_Property, static_cast<float>(value));
    }
}

void Dlg_Get_Real(int id, float& value, bool report) {
    double v = 0;
    auto* e = control<QLineEdit>(id);
    if (e && e->property(Put_Text_Property).isValid() &&
        e->text() == e->property(Put_Text_Property).toString()) {
        value = e->property(Put_Value_Property).toFloat();
        last_error = 0;
    } else if (e && read_number(
                        e->text(), v, false, [id] { return field_name(id); }, report)) {
        value = static_cast<float>(v);
        last_error = 0;
    } else {
        last_error = 1;
    }
}

// The colour button is tried first, since as a button it would otherwise get the number as its
// caption through Dlg_Put_Text. Spin boxes and sliders pull the value into their range.
void Dlg_Put_Integer(int id, int value) {
    Quiet quiet(current());
    if (auto* c = colour_button(id))
        paint_colour(c, value);
    else if (auto* s = control<QSpinBox>(id))
        s->setValue(value);
    else if (auto* t = control<QSlider>(id))
        t->setValue(value);
    else if (auto* b = control<QProgressBar>(id))
        b->setValue(value);
    else
        Dlg_Put_Text(id, std::to_string(value));
}

// Widgets that hold a number give it directly and cannot fail. The text of an edit goes through
// the integer grammar, and a field that cannot be read leaves the value as it was.
void Dlg_Get_Integer(int id, int& value, bool report) {
    if (auto* c = colour_button(id)) {
        value = c->property(Colour_Property).toInt();
        last_error = 0;
        return;
    }
    if (auto* s = control<QSpinBox>(id)) {
        value = s->value();
        last_error = 0;
        return;
    }
    if (auto* t = control<QSlider>(id)) {
        value = t->value();
        last_error = 0;
        return;
    }
    if (auto* b = control<QProgressBar>(id)) {
        value = b->value();
        last_error = 0;
        return;
    }
    double v = 0;
    auto* e = control<QLineEdit>(id);
    if (e && read_number(
                 e->text(), v, true, [id] { return field_name(id); }, report)) {
        value = static_cast<int>(v);
        last_error = 0;
    } else {
        last_error = 1;
    }
}

int Dlg_Last_Error() {
    return last_error;
}

// Reads a field's text as exactly as many numbers as there are values. An empty result means
// success; otherwise it is the message for the user and no value has been written.
std::string Field_Numbers_Refusal(std::string_view text, std::string_view name,
                                  std::span<float> values) {
    const std::string place = "the field " + std::string(name);
    const std::string whole(quarnel::Trimmed_Both(text, " \t"));
    if (whole.empty()) return "The field " + std::string(name) + " holds no number";
    std::vector<float> read;
    // For a single value the whole text must be one number, so it is not cut into words.
    if (values.size() == 1) {
        const quarnel::Number_Reading r = quarnel::Read_Number(whole);
        if (r.Verdict != quarnel::Number_Verdict::Number)
            return quarnel::Number_Word_Refusal_Text(whole, r.Verdict, place, whole);
        if (std::string zero = Held_As_Zero_Refusal(whole, r.Value, place, whole); !zero.empty())
            return zero;
        values[0] = static_cast<float>(r.Value);
        return {};
    }
    // The values as a free-format list cuts them: blanks or a comma between two, a comma alone
    // (or at either end) standing for an empty value.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::vector<std::string_view> words;
    bool empty_value = false;
    // "1 , 2" gives two words with one separator between them. "1,,2" and "5," set empty_value at
    // the second comma and at the end, and ",5" sets it because the first word has no length.
    for (std::size_t i = 0; i < whole.size();) {
        const std::size_t start = i;
        while (i < whole.size() && !blank(whole[i]) && whole[i] != ',') ++i;
        if (i == start)
            empty_value = true;
        else
            words.push_back(std::string_view(whole).substr(start, i - start));
        bool comma = false;
        // Takes the whole run of blanks and commas, so that each round of the outer loop moves on,
        // also when the text begins with a comma.
        while (i < whole.size() && (blank(whole[i]) || whole[i] == ',')) {
            if (whole[i] == ',') {
                if (comma) empty_value = true;
                comma = true;
            }
            ++i;
        }
        if (i == whole.size() && comma) empty_value = true;
    }
    // Where blanks separate values, a comma between two digits is a decimal comma: read as a
    // separator it would give another number than the one typed.
    if (const std::string_view w = quarnel::Decimal_Comma_Among_Blanks(whole); !w.empty())
        return quarnel::Word_Refusal_Text(w, place, whole);
    // Words are checked before empty values and the count, so a damaged word is what the user
    // hears about first.
    for (std::string_view w : words) {
        const quarnel::Number_Reading r = quarnel::Read_Number(w);
        if (r.Verdict != quarnel::Number_Verdict::Number)
            return quarnel::Number_Word_Refusal_Text(w, r.Verdict, place, whole);
        if (std::string zero = Held_As_Zero_Refusal(w, r.Value, place, whole); !zero.empty())
            return zero;
        read.push_back(static_cast<float>(r.Value));
    }
    if (empty_value)
        return "The field " + std::string(name) + " holds an empty value between commas: " + whole;
    // Two numbers typed where three are wanted give "holds 2 numbers where it takes 3", followed
    // by the text itself.
    if (read.size() != values.size())
        return "The field " + std::string(name) + " holds " + std::to_string(read.size()) +
               (read.size() == 1 ? " number" : " numbers") + " where it takes " +
               std::to_string(values.size()) + ": " + whole;
    // Copied at the very end, so a refusal of a late word leaves the values untouched.
    std::copy(read.begin(), read.end(), values.begin());
    return {};
}

// The error is set at the start and cleared at the end, so each early return counts as a failure.
// An empty field fails without a message.
bool Dlg_Get_Reals(int id, std::span<float> values, bool report) {
    last_error = 1;
    auto* e = control<QLineEdit>(id);
    if (!e) return false;
    const std::string text = e->text().toStdString();
    if (quarnel::Trimmed_Both(text, " \t").empty()) return false;
    const std::string refusal = Field_Numbers_Refusal(text, field_name(id), values);
    if (!refusal.empty()) {
        if (report) {
            Live_Dialog* d = current();
            ++refused_values;
            WMessageBox(Buttons_OK, Icon_Exclamation, 1, refusal,
                        d ? d->resource.title : std::string());
        }
        return false;
    }
    last_error = 0;
    return true;
}

std::string Dlg_Field_Name(int id) {
    return field_name(id);
}

std::string Dlg_Grid_Cell_Name(int id, int row, int column) {
    return cell_name(id, row, column);
}

// Points into the open dialog's own copy of the resource and is valid only as long as that dialog
// stays open.
const Dialog_Resource* Dlg_Current_Resource() {
    Live_Dialog* d = current();
    return d ? &d->resource : nullptr;
}

std::vector<Grid_Column> Dlg_Grid_Get_Columns(int id) {
    const auto* columns = columns_of(current(), id);
    return columns ? *columns : std::vector<Grid_Column>{};
}

// Marking a radio button clears the others of its group. Unmarking the marked one has no effect,
// as Qt keeps one button of an exclusive group checked.
void Dlg_Put_Check(int id, bool checked) {
    Quiet quiet(current());
    if (auto* b = control<QAbstractButton>(id)) {
        b->setChecked(checked);
    }
}

bool Dlg_Get_Check(int id) {
    auto* b = control<QAbstractButton>(id);
    return b && b->isChecked();
}

// The numbers from first to last have to be consecutive: with 20 to 23 and button 22 marked the
// result is 3. With none marked it is 0.
int Dlg_Radio_Index(int first, int last) {
    for (int id = first; id <= last; ++id)
        if (Dlg_Get_Check(id)) return id - first + 1;
    return 0;
}

// Options count from 1, and 0 leaves the box with nothing chosen.
void Dlg_Put_Combo(int id, int option) {
    Quiet quiet(current());
    if (auto* c = control<QComboBox>(id)) c->setCurrentIndex(option - 1);
}

int Dlg_Get_Combo(int id) {
    auto* c = control<QComboBox>(id);
    return c ? c->currentIndex() + 1 : 0;
}

// Lists what the current dialog holds as texts in the order of the control numbers, so that two
// lists can be compared to see whether anything was changed. Labels and plain buttons do not
// appear.
std::vector<std::string> Dlg_Entered_Values() {
    std::vector<std::string> values;
    Live_Dialog* d = current();
    if (!d) return values;
    for (const auto& [id, widget] : d->controls) {
        const std::string key = std::to_string(id) + ":";
        if (auto* e = dynamic_cast<QLineEdit*>(widget)) {
            values.push_back(key + e->text().toStdString());
        } else if (auto* a = dynamic_cast<QPlainTextEdit*>(widget)) {
            values.push_back(key + a->toPlainText().toStdString());
        } else if (auto* c = dynamic_cast<QComboBox*>(widget)) {
            values.push_back(key + std::to_string(c->currentIndex()));
        } else if (auto* n = dynamic_cast<QSpinBox*>(widget)) {
            values.push_back(key + std::to_string(n->value()));
        } else if (auto* t = dynamic_cast<QSlider*>(widget)) {
            values.push_back(key + std::to_string(t->value()));
        } else if (auto* b = dynamic_cast<QAbstractButton*>(widget)) {
            if (b->property(Colour_Property).isValid())
                values.push_back(key + std::to_string(b->property(Colour_Property).toInt()));
            else if (b->isCheckable())
                values.push_back(key + (b->isChecked() ? "1" : "0"));
        } else if (auto* g = dynamic_cast<QTableWidget*>(widget)) {
            // A grid gives its row count and then one text per cell. For grid 7, an unticked cell
            // in row 2, column 1 holding "A" gives "7:2,1:A|0", and a combo box in the cell adds
            // its index after another bar.
            values.push_back(key + std::to_string(g->rowCount()));
            for (int r = 0; r < g->rowCount(); ++r)
                for (int k = 0; k < g->columnCount(); ++k) {
                    std::string cell =
                        key + std::to_string(r + 1) + "," + std::to_string(k + 1) + ":";
                    if (const QTableWidgetItem* item = g->item(r, k))
                        cell += item->text().toStdString() + "|" +
                                std::to_string(static_cast<int>(item->checkState()));
                    if (auto* combo = dynamic_cast<QComboBox*>(g->cellWidget(r, k)))
                        cell += "|" + std::to_string(combo->currentIndex());
                    values.push_back(cell);
                }
        }
    }
    return values;
}

// The earlier choice is lost with the old entries; Qt makes the first new entry the current one.
void Dlg_Set_Combo_Items(int id, const std::vector<std::string>& items) {
    Quiet quiet(current());
    if (auto* c = control<QComboBox>(id)) {
        c->clear();
        for (const auto& entry : items) c->addItem(q(entry));
    }
}

void Dlg_Enable(int id, bool enabled) {
    if (auto* w = control<QWidget>(id)) w->setEnabled(enabled);
}

bool Dlg_Enabled(int id) {
    auto* w = control<QWidget>(id);
    return w && w->isEnabled();
}

void Dlg_Set_Read_Only(int id, bool read_only) {
    auto* w = control<QWidget>(id);
    if (!w) return;
    // Read-only differs from disabled, so a control that was disabled before is enabled here and
    // not shown greyed.
    w->setEnabled(true);
    // The property records the state for Dlg_Read_Only, whichever of the two ways below is used to
    // bring it about.
    w->setProperty("winkit_read_only", read_only);
    // A line edit has a read-only mode of its own, in which its text can still be selected and
    // copied.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setReadOnly(read_only);
        return;
    }
    // Other controls keep their look but take no clicks or keys.
    w->setAttribute(Qt::WA_TransparentForMouseEvents, read_only);
    w->setFocusPolicy(read_only ? Qt::NoFocus : Qt::StrongFocus);
}

bool Dlg_Read_Only(int id) {
    auto* w = control<QWidget>(id);
    return w && w->property("winkit_read_only").toBool();
}

void Dlg_Set_Colour(int id, int colour) {
    if (auto* w = control<QWidget>(id)) {
        QPalette palette = w->palette();
        // Edits paint their background with the Base colour and buttons with the Button colour, so
        // both are set whatever the control is.
        palette.setColor(QPalette::Base, colour_of(colour));
        palette.setColor(QPalette::Button, colour_of(colour));
        w->setPalette(palette);
        w->setAutoFillBackground(true);
    }
}

// Pages count from 1. The guard keeps a switch by the program from being reported as one by the
// user.
void Dlg_Put_Tab(int id, int page) {
    Quiet quiet(current());
    if (auto* t = control<QTabWidget>(id)) t->setCurrentIndex(page - 1);
}

int Dlg_Get_Tab(int id) {
    auto* t = control<QTabWidget>(id);
    return t ? t->currentIndex() + 1 : 0;
}

void Dlg_Enable_Tab(int id, int page, bool enabled) {
    // Disabling the page in front makes Qt turn to another one, and the guard keeps that from
    // being reported.
    Quiet quiet(current());
    if (auto* t = control<QTabWidget>(id)) t->setTabEnabled(page - 1, enabled);
}

bool Dlg_Tab_Enabled(int id, int page) {
    auto* t = control<QTabWidget>(id);
    return t && t->isTabEnabled(page - 1);
}

void Dlg_Tab_Title(int id, int page, std::string_view title) {
    if (auto* t = control<QTabWidget>(id)) t->setTabText(page - 1, q(title));
}

bool Dlg_Load_Picture(int id, const std::string& path) {
    auto* l = control<QLabel>(id);
    QPixmap picture;
    if (!l || !picture.load(q(path))) return false;
    // Scaled to the size the label has at the moment of the call, keeping the proportions; a later
    // change of the label's size does not scale it again. A file that cannot be loaded leaves the
    // old picture.
    l->setPixmap(picture.scaled(l->size(), Qt::KeepAspectRatio));
    return true;
}

bool Dlg_Put_Surface(int id, const Graphics_Surface& surface) {
    auto* l = control<QLabel>(id);
    if (!l) return false;
    l->setPixmap(QPixmap::fromImage(surface.Painted_At(surface.Width(), surface.Height()).image));
    return true;
}

// Rows that remain keep their content and only the added ones are prepared: going from 3 to 5
// prepares rows 4 and 5. A negative count empties the grid.
void Dlg_Grid_Rows(int id, int rows) {
    Live_Dialog* d = current();
    auto* grid = control<QTableWidget>(id);
    if (!grid) return;
    Quiet quiet(d);
    const int before = grid->rowCount();
    grid->setRowCount(std::max(rows, 0));
    for (int row = before + 1; row <= rows; ++row) prepare_row(d, grid, id, row);
}

// Replaces the columns and keeps the number of rows, while cell contents and row titles are lost.
void Dlg_Grid_Columns(int id, const std::vector<Grid_Column>& columns) {
    Live_Dialog* d = current();
    auto* grid = control<QTableWidget>(id);
    if (!grid) return;
    Quiet quiet(d);
    const int rows = grid->rowCount();
    grid->clear();
    // Taking the rows away also removes the combo boxes that lie over the old cells.
    grid->setRowCount(0);
    grid->setColumnCount(static_cast<int>(columns.size()));
    QStringList titles;
    for (const auto& column : columns) titles << q(column.title);
    grid->setHorizontalHeaderLabels(titles);
    // Stored before the rows are prepared, since prepare_row finds the kinds of the cells through
    // this entry.
    d->grid_columns[id] = columns;
    grid->setRowCount(rows);
    for (int row = 1; row <= rows; ++row) prepare_row(d, grid, id, row);
}

int Dlg_Grid_Column_Count(int id) {
    auto* grid = control<QTableWidget>(id);
    return grid ? grid->columnCount() : 0;
}

int Dlg_Grid_Row_Count(int id) {
    auto* grid = control<QTableWidget>(id);
    return grid ? grid->rowCount() : 0;
}

void Dlg_Grid_Row_Title(int id, int row, std::string_view title) {
    auto* grid = control<QTableWidget>(id);
    if (!grid || row < 1 || row > grid->rowCount()) return;
    grid->setVerticalHeaderItem(row - 1, new QTableWidgetItem(q(title)));
}

std::string Dlg_Grid_Get_Row_Title(int id, int row) {
    auto* grid = control<QTableWidget>(id);
    if (!grid || row < 1 || row > grid->rowCount() || !grid->verticalHeaderItem(row - 1)) return {};
    return grid->verticalHeaderItem(row - 1)->text().toStdString();
}

void Dlg_Grid_Column_Title(int id, int column, std::string_view title) {
    auto* grid = control<QTableWidget>(id);
    if (!grid || column < 1 || column > grid->columnCount()) return;
    grid->setHorizontalHeaderItem(column - 1, new QTableWidgetItem(q(title)));
}

std::string Dlg_Grid_Get_Column_Title(int id, int column) {
    auto* grid = control<QTableWidget>(id);
    if (!grid || column < 1 || column > grid->columnCount() ||
        !grid->horizontalHeaderItem(column - 1))
        return {};
    return grid->horizontalHeaderItem(column - 1)->text().toStdString();
}

void Dlg_Grid_Put_Text(int id, int row, int column, std::string_view text) {
    Quiet quiet(current());
    if (auto* item = cell_item(control<QTableWidget>(id), row, column)) item->setText(q(text));
}

std::string Dlg_Grid_Get_Text(int id, int row, int column) {
    auto* item = cell_item(control<QTableWidget>(id), row, column);
    return item ? item->text().toStdString() : std::string();
}

// Unlike Dlg_Grid_Get_Text this tells a place outside the grid (no value) from an empty cell
// (empty text), and it adds no item to the grid.
std::optional<std::string> Dlg_Grid_Cell(int id, int row, int column) {
    auto* grid = control<QTableWidget>(id);
    if (!grid || row < 1 || row > grid->rowCount() || column < 1 || column > grid->columnCount())
        return std::nullopt;
    const QTableWidgetItem* item = grid->item(row - 1, column - 1);
    return item ? item->text().toStdString() : std::string();
}

void Dlg_Grid_Row_Editable(int id, int row, bool editable) {
    auto* grid = control<QTableWidget>(id);
    if (!grid || row < 1 || row > grid->rowCount()) return;
    // Changing an item's flags raises itemChanged just as changing its text does.
    Quiet quiet(current());
    for (int column = 1; column <= grid->columnCount(); ++column) {
        QTableWidgetItem* item = cell_item(grid, row, column);
        Qt::ItemFlags flags = item->flags();
        flags.setFlag(Qt::ItemIsEditable, editable);
        flags.setFlag(Qt::ItemIsEnabled, editable);
        item->setFlags(flags);
    }
}

// Keeps the text put and the value in the cell's own data, as Dlg_Put_Real does in a field's
// properties. Storing them raises itemChanged as well, which is why a second guard is needed.
void Dlg_Grid_Put_Real(int id, int row, int column, double value, std::string_view format) {
    const std::string text = number_text(value, format);
    Dlg_Grid_Put_Text(id, row, column, text);
    if (auto* item = cell_item(control<QTableWidget>(id), row, column)) {
        Quiet quiet(current());
        item->setData(Put_Text_Role, q(text));
        item->setData(Put_Value_Role, static_cast<float>(value));
    }
}

// An untouched cell gives back the value that was put, and an edited one is read as typed. A
// refusal names the cell by its row and column titles.
void Dlg_Grid_Get_Real(int id, int row, int column, float& value, bool report) {
    double v = 0;
    auto* item = cell_item(control<QTableWidget>(id), row, column);
    if (item && item->data(Put_Text_Role).isValid() &&
        item->text() == item->data(Put_Text_Role).toString()) {
        value = item->data(Put_Value_Role).toFloat();
        last_error = 0;
    } else if (item &&
               read_number(
                   item->text(), v, false, [=] { return cell_name(id, row, column); }, report)) {
        value = static_cast<float>(v);
        last_error = 0;
    } else {
        last_error = 1;
    }
}

void Dlg_Grid_Put_Integer(int id, int row, int column, int value) {
    Dlg_Grid_Put_Text(id, row, column, std::to_string(value));
}

void Dlg_Grid_Get_Integer(int id, int row, int column, int& value, bool report) {
    double v = 0;
    auto* item = cell_item(control<QTableWidget>(id), row, column);
    if (item && read_number(
                    item->text(), v, true, [=] { return cell_name(id, row, column); }, report)) {
        value = static_cast<int>(v);
        last_error = 0;
    } else {
        last_error = 1;
    }
}

void Dlg_Grid_Put_Check(int id, int row, int column, bool checked) {
    Quiet quiet(current());
    if (auto* item = cell_item(control<QTableWidget>(id), row, column))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool Dlg_Grid_Get_Check(int id, int row, int column) {
    auto* item = cell_item(control<QTableWidget>(id), row, column);
    return item && item->checkState() == Qt::Checked;
}

// The choice lives in the combo box that prepare_row laid over the cell, not in the cell's item. A
// cell without such a box is left alone, and the matching read gives 0.
void Dlg_Grid_Put_Combo(int id, int row, int column, int option) {
    Quiet quiet(current());
    auto* grid = control<QTableWidget>(id);
    if (!grid || row < 1 || row > grid->rowCount()) return;
    if (auto* combo = dynamic_cast<QComboBox*>(grid->cellWidget(row - 1, column - 1)))
        combo->setCurrentIndex(option - 1);
}

int Dlg_Grid_Get_Combo(int id, int row, int column) {
    auto* grid = control<QTableWidget>(id);
    if (!grid || row < 1 || row > grid->rowCount()) return 0;
    auto* combo = dynamic_cast<QComboBox*>(grid->cellWidget(row - 1, column - 1));
    return combo ? combo->currentIndex() + 1 : 0;
}

// Builds the flags afresh: a disabled cell is merely selectable, a read-only one is enabled too,
// and an enabled one can be ticked in a check column or typed into elsewhere.
void Dlg_Grid_State(int id, int row, int column, Cell_State state) {
    auto* grid = control<QTableWidget>(id);
    QTableWidgetItem* item = cell_item(grid, row, column);
    if (!item) return;
    Quiet quiet(current());
    const Grid_Column* layout = column_layout(id, column);
    const bool check = layout && layout->kind == Cell_Kind::Check;
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (state != Cell_Disabled) flags |= Qt::ItemIsEnabled;
    if (state == Cell_Enabled) flags |= check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    item->setFlags(flags);
    // A combo box has no read-only state here, so it is disabled for both of the other states.
    if (QWidget* w = grid->cellWidget(row - 1, column - 1)) w->setEnabled(state == Cell_Enabled);
}

// Works the state back out of the flags, so it also reflects what prepare_row and
// Dlg_Grid_Row_Editable have set.
Cell_State Dlg_Grid_Get_State(int id, int row, int column) {
    QTableWidgetItem* item = cell_item(control<QTableWidget>(id), row, column);
    if (!item || !(item->flags() & Qt::ItemIsEnabled)) return Cell_Disabled;
    return (item->flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) ? Cell_Enabled
                                                                            : Cell_Read_Only;
}

void Dlg_Grid_Colour(int id, int row, int column, int colour) {
    Quiet quiet(current());
    if (auto* item = cell_item(control<QTableWidget>(id), row, column))
        item->setBackground(colour_of(colour));
}

// A negative colour takes the cell's own colour away, and Dlg_Grid_Get_Text_Colour then gives -1.
void Dlg_Grid_Text_Colour(int id, int row, int column, int colour) {
    Quiet quiet(current());
    if (auto* item = cell_item(control<QTableWidget>(id), row, column))
        item->setForeground(colour < 0 ? QBrush() : QBrush(colour_of(colour)));
}

int Dlg_Grid_Get_Text_Colour(int id, int row, int column) {
    auto* item = cell_item(control<QTableWidget>(id), row, column);
    if (!item || item->foreground().style() == Qt::NoBrush) return -1;
    const QColor c = item->foreground().color();
    // Packs the parts the way colour_of takes them apart: red 255, green 128, blue 0 give 255 +
    // 32768 = 33023.
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

std::optional<std::pair<int, int>> Dlg_Grid_Current_Cell(int id) {
    auto* grid = control<QTableWidget>(id);
    if (!grid || grid->currentRow() < 0 || grid->currentColumn() < 0) return std::nullopt;
    return std::pair{grid->currentRow() + 1, grid->currentColumn() + 1};
}

// The signals are blocked because the program moves the cell, not the user.
void Dlg_Grid_Set_Current_Cell(int id, int row, int column) {
    if (auto* grid = control<QTableWidget>(id)) {
        const bool blocked = grid->blockSignals(true);
        grid->setCurrentCell(row - 1, column - 1);
        grid->blockSignals(blocked);
    }
}

// Ticks a cell as the user would, so a cell that is not enabled refuses it. As the put is silent,
// the grid's own connection does not move the current cell; that is done here, before the report,
// for the handler to find.
void Dlg_Grid_User_Check(int id, int row, int column, bool checked) {
    if (Dlg_Grid_Get_State(id, row, column) != Cell_Enabled) return;
    Dlg_Grid_Put_Check(id, row, column, checked);
    Dlg_Grid_Set_Current_Cell(id, row, column);
    Dlg_User_Change(id);
}

namespace {

// Items carry their number in the data of the first column. The search goes through the whole
// tree, parents before children, and gives the first match.
QTreeWidgetItem* tree_item(QTreeWidget* tree, int item) {
    if (!tree) return nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == item) return *it;
    return nullptr;
}

}  // namespace

void Dlg_Tree_Clear(int id) {
    if (auto* tree = control<QTreeWidget>(id)) tree->clear();
}

// As a child the item goes to the end of the reference's children, and otherwise directly behind
// the reference on the same level. When the reference is not found it goes to the end of the top
// level, even if a child was asked for.
void Dlg_Tree_Insert(int id, int item, std::string_view text, int reference, bool as_child) {
    auto* tree = control<QTreeWidget>(id);
    if (!tree) return;
    QTreeWidgetItem* ref = tree_item(tree, reference);
    QTreeWidgetItem* made = nullptr;
    if (as_child && ref) {
        made = new QTreeWidgetItem(ref);
    } else if (ref && ref->parent()) {
        made = new QTreeWidgetItem();
        ref->parent()->insertChild(ref->parent()->indexOfChild(ref) + 1, made);
    } else {
        made = new QTreeWidgetItem();
        const int at = ref ? tree->indexOfTopLevelItem(ref) + 1 : tree->topLevelItemCount();
        tree->insertTopLevelItem(at, made);
    }
    made->setData(0, Qt::UserRole, item);
    made->setText(0, q(text));
}

// Gives -1 when nothing is selected.
int Dlg_Tree_Selected(int id) {
    auto* tree = control<QTreeWidget>(id);
    QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr;
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

std::string Dlg_Tree_Selected_Text(int id) {
    auto* tree = control<QTreeWidget>(id);
    QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr;
    return item ? item->text(0).toStdString() : std::string();
}

void Dlg_Tree_Select(int id, int item) {
    auto* tree = control<QTreeWidget>(id);
    if (!tree) return;
    Quiet quiet(current());
    // A number that is not in the tree gives a null item, which clears the selection.
    tree->setCurrentItem(tree_item(tree, item));
}

void Dlg_Tree_Set_Text(int id, int item, std::string_view text) {
    if (QTreeWidgetItem* it = tree_item(control<QTreeWidget>(id), item)) it->setText(0, q(text));
}

bool Dlg_Tree_Expanded(int id, int item) {
    QTreeWidgetItem* it = tree_item(control<QTreeWidget>(id), item);
    return it && it->isExpanded();
}

void Dlg_Tree_Set_Expanded(int id, int item, bool expanded) {
    if (QTreeWidgetItem* it = tree_item(control<QTreeWidget>(id), item)) it->setExpanded(expanded);
}

// Lists the items from top to bottom, each parent before its children. A parent number of 0 stands
// for the top level.
std::vector<Tree_Entry> Dlg_Tree_Items(int id) {
    std::vector<Tree_Entry> entries;
    auto* tree = control<QTreeWidget>(id);
    if (!tree) return entries;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem* parent = (*it)->parent();
        entries.push_back({(*it)->data(0, Qt::UserRole).toInt(),
                           parent ? parent->data(0, Qt::UserRole).toInt() : 0,
                           (*it)->text(0).toStdString()});
    }
    return entries;
}

// Works without the dialog being on the screen, as prepare() gives it its size first. For the main
// window it pictures just the form, without menus and bars.
bool Save_Dialog_Picture(const std::string& path) {
    Live_Dialog* d = current();
    if (!d) return false;
    if (d->dialog) prepare(d);
    return d->widget->grab().save(q(path));
}

std::vector<std::string> Dlg_Layout_Faults() {
    Live_Dialog* d = current();
    if (!d) return {"no dialog is open"};
    if (d->dialog) prepare(d);
    // A dialog not on the screen (a responder works it) gets the geometry it would open with:
    // painting it once lays out every group box and page; one on the screen settles its layouts.
    if (!d->widget->isVisible())
        (void)d->widget->grab();
    else
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Turns the map round, so that a fault found at a widget can be named by its control number.
    std::map<QWidget*, int> ids;
    for (const auto& [c, w] : d->built) ids[w] = c->id;
    return detail::Layout_Faults(d->widget, ids);
}

// ---------------------------------------------------------------------------------------------

void Open_Dialog_Window(std::string_view title, const Dialog_Resource& dialog,
                        const std::vector<Menu_Item>& menu, const std::vector<Tool_Button>& tools,
                        const std::vector<int>& status_proportions,
                        Dialog_Window_Handlers handlers) {
    Close_Dialog_Window();
    window = new Dialog_Main_Window;
    window->handlers = std::move(handlers);
    window->setWindowTitle(q(title));
    window->move(15, 15);
    for (const Menu_Item& item : menu) {
        if (item.items.empty()) {
            register_action(window->menuBar()->addAction(q(item.text)), item.id);
            continue;
        }
        QMenu* popup = window->menuBar()->addMenu(q(item.text));
        if (item.id != 0) window->actions[item.id] = popup->menuAction();
        add_menu_items(popup, item.items);
    }
    if (!tools.empty()) {
        QToolBar* bar = window->addToolBar("Tools");
        for (const Tool_Button& tool : tools) {
            if (tool.id == 0) {
                bar->addSeparator();
                continue;
            }
            const auto it = window->actions.find(tool.id);
            if (it != window->actions.end()) {
                // Sharing the menu's action means that enabling or disabling the command shows in
                // both places.
                bar->addAction(it->second);
            } else {
                QAction* action = register_action(bar->addAction(q(tool.tip)), tool.id);
                action->setToolTip(q(tool.tip));
            }
        }
    }
    auto* live = new Live_Dialog;
    live->number = dialog.number;
    live->resource = dialog;
    // Just the change handler is copied; buttons of the form reach the window's handler through
    // Dlg_Press_Button.
    live->handlers.changed = window->handlers.changed;
    auto* scroll = new QScrollArea(window);
    auto* central = new QWidget(scroll);
    live->widget = central;
    // Goes to the front of the list, below dialogs that are already open, which therefore stay
    // current.
    dialogs.insert(dialogs.begin(), live);
    window->live = live;
    {
        Quiet quiet(live);
        build(live, central);
    }
    // A form none of whose controls grows in height keeps its rows together: its window is as
    // high as the form, and height the user adds stays below the rows instead of parting them.
    bool grows = false;
    // One control whose size policy lets it expand vertically is enough to make the form grow.
    for (const auto& [c, w] : live->built)
        grows = grows || (w->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag) != 0;
    if (auto* grid = qobject_cast<QGridLayout*>(central->layout()); grid && !grows)
        grid->setRowStretch(grid->rowCount(), 1);
    scroll->setWidget(central);
    scroll->setWidgetResizable(true);
    window->setCentralWidget(scroll);
    for (int proportion : status_proportions) {
        auto* label = new QLabel(window);
        window->statusBar()->addWidget(label, proportion);
        window->status.push_back(label);
    }
    // The window opens as large as its dialog (at least 900 wide, and 760 high where a control
    // grows), as far as the screen allows; what the screen cannot hold scrolls.
    const QRect room =
        window->screen() ? window->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    central->ensurePolished();
    if (QLayout* l = central->layout()) l->activate();
    const QSize form = central->minimumSizeHint().expandedTo(central->sizeHint());
    // What the window needs besides the scroll area: menu bar, tool bar and status bar.
    const int chrome = window->sizeHint().height() - scroll->sizeHint().height();
    const int least = grows ? 760 : 0;
    // A form 700 wide opens in a window of 900. On a screen 768 high a growing form would want 760
    // but gets 691, nine tenths of the height.
    window->resize(std::min(std::max(900, form.width() + 2 * scroll->frameWidth() +
                                              scroll->verticalScrollBar()->sizeHint().width()),
                            room.width() * 9 / 10),
                   std::min(std::max(least, form.height() + 2 * scroll->frameWidth() + chrome),
                            room.height() * 9 / 10));
    window->show();
}

bool Dialog_Window_Open() {
    return window != nullptr;
}

QMainWindow* detail::Dialog_Window_Widget() {
    return window;
}

// The form's record leaves the dialog list and is deleted here. The window itself is hidden and
// left to the event loop, since this can be called from one of its own handlers.
void Close_Dialog_Window() {
    if (!window) return;
    if (window->live) {
        dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), window->live), dialogs.end());
        delete window->live;
    }
    window->hide();
    window->deleteLater();
    window = nullptr;
    // Ends the event loop that Run_Dialog_Window is waiting in.
    if (QApplication::instance()) QCoreApplication::quit();
}

// Blocks until the application quits, and returns 0 at once when no window is open.
int Run_Dialog_Window() {
    return window ? QApplication::exec() : 0;
}

// Sends a command as if the user had chosen it, and drops it if its action or a popup around it is
// disabled. A number without any action still reaches the handler.
void Trigger_Dialog_Command(int id) {
    if (!window) return;
    const auto it = window->actions.find(id);
    if (it != window->actions.end() && !it->second->isEnabled()) return;
    // Climbs from the action to the menu that holds it, then to that menu's own action, and so on
    // until no QMenu holds it any more. Tool bars among the associated objects are passed over.
    for (QAction* a = it != window->actions.end() ? it->second : nullptr; a;) {
        // A command inside a disabled popup is disabled too.
        QMenu* menu = nullptr;
        for (QObject* o : a->associatedObjects())
            if ((menu = qobject_cast<QMenu*>(o))) break;
        if (!menu) break;
        if (!menu->menuAction()->isEnabled()) return;
        a = menu->menuAction();
        if (a->associatedObjects().isEmpty()) break;
    }
    if (window->handlers.command) window->handlers.command(id);
}

void Set_Dialog_Menu_Enabled(int id, bool enabled) {
    if (!window) return;
    const auto it = window->actions.find(id);
    if (it != window->actions.end()) it->second->setEnabled(enabled);
}

bool Dialog_Menu_Enabled(int id) {
    if (!window) return false;
    const auto it = window->actions.find(id);
    return it != window->actions.end() && it->second->isEnabled();
}

void Set_Dialog_Menu_Text(int id, std::string_view text) {
    if (!window) return;
    const auto it = window->actions.find(id);
    if (it != window->actions.end()) it->second->setText(q(text));
}

std::string Dialog_Menu_Text(int id) {
    if (!window) return {};
    const auto it = window->actions.find(id);
    return it == window->actions.end() ? std::string() : it->second->text().toStdString();
}

// Adds the new command at the end of the menu that holds the command named by beside. Without such
// a command, or when it is in no menu, nothing is added.
void Insert_Dialog_Menu_Item(int beside, int id, std::string_view text) {
    if (!window) return;
    const auto it = window->actions.find(beside);
    if (it == window->actions.end()) return;
    for (QObject* o : it->second->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            auto* action = new QAction(q(text), menu);
            menu->addAction(action);
            register_action(action, id);
            return;
        }
    }
}

// Parts count from 1; a part that does not exist is ignored.
void Set_Dialog_Status_Text(int part, std::string_view text) {
    if (window && part >= 1 && part <= static_cast<int>(window->status.size()))
        window->status[std::size_t(part - 1)]->setText(q(text));
}

std::string Dialog_Status_Text(int part) {
    if (window && part >= 1 && part <= static_cast<int>(window->status.size()))
        return window->status[std::size_t(part - 1)]->text().toStdString();
    return {};
}

// Tells whether the form fits without scrolling: a scroll bar with a maximum of 0 has nowhere to
// go. Pending layouts are settled first, or the bars would still have their earlier ranges.
bool Dialog_Window_Shows_All() {
    if (!window) return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const auto* scroll = qobject_cast<QScrollArea*>(window->centralWidget());
    return scroll && scroll->horizontalScrollBar()->maximum() == 0 &&
           scroll->verticalScrollBar()->maximum() == 0;
}

bool Save_Dialog_Window_Picture(const std::string& path) {
    if (!window) return false;
    // The picture the user sees once the layouts, and the scroll area around the form, have
    // settled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return window->grab().save(q(path));
}

// ---------------------------------------------------------------------------------------------

std::optional<File_Info> Query_File_Info(const std::string& path) {
    const QFileInfo info(q(path));
    if (!info.exists() || !info.isFile()) return std::nullopt;
    const QDateTime t = info.lastModified().toLocalTime();
    File_Info f;
    f.size = info.size();
    f.year = t.date().year();
    f.month = t.date().month();
    f.day = t.date().day();
    f.hour = t.time().hour();
    f.minute = t.time().minute();
    f.second = t.time().second();
    return f;
}

bool Print_Text_File(const std::string& path) {
    if (print_responder) return print_responder(path);
    std::string message;
    if (Print_Text(path, message)) return true;
    // The word has to match the message Print_Text gives for a print the user called off; that
    // case returns false without a box, while other failures are shown.
    if (message != "Cancelled") WMessageBox(Buttons_OK, Icon_Exclamation, 1, message, "Printing");
    return false;
}

void Set_Print_Responder(Print_Responder r) {
    print_responder = std::move(r);
}

}  // namespace winkit
