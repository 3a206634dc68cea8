/*
 * Wraps Qt Widgets behind free functions, so that a program can run one main window, message
 * boxes, file dialogs and numbered text windows without handling widgets. The state is kept in
 * file-level variables: the pointer to the main window, which holds the actions by command
 * identifier, the map of text windows and the responders that can stand in for dialogs. User
 * actions travel back through the handlers stored in the main window: menus and tool bars report a
 * command identifier, the drawing pane reports positions as fractions of its size. Initialise has
 * to come before any window, and Shut_Down destroys the windows before the application. Calls on
 * the main window do nothing, or give an empty result, while none is open.
 */
#include "winkit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStringList>
#include <QTextCursor>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "numerics/fixed_text.h"
#include "winkit_access.h"

namespace winkit {

namespace {

// The length goes along because a string_view need not end in a zero byte; the bytes are read as
// UTF-8.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The application, when this kit created it (a program may also bring its own); it goes at
// Shut_Down, before the program's static objects.
QApplication* application = nullptr;
// Argument list for an Initialise call that brings none. QApplication keeps a reference to the
// count and the pointer to the list, so both need to live as long as the application and cannot be
// locals.
int application_argc = 1;
char application_name[] = "marlinde";
char* application_argv[] = {application_name, nullptr};

// The unique_ptr owns the window. The other two pointers are children of it, go with it and must
// not be deleted on their own; both stay null in a window opened without an editor.
struct Text_Window {
    std::unique_ptr<QWidget> window;
    QPlainTextEdit* text = nullptr;
    QLineEdit* input = nullptr;  // an output window's line to its program
};
// A window the user closes is only hidden and keeps its entry, so its text can still be read.
// Erasing the entry destroys the window.
std::map<int, Text_Window> text_windows;
// Only ever counted up, so the handle of a closed window does not come to mean a later one.
int next_text_window = 1;

// While one of these is set, the matching call hands its request to the function and shows no
// dialog.
Message_Box_Responder box_responder;
File_Dialog_Responder dialog_responder;
Files_Dialog_Responder files_responder;
// Reads as yes or OK until the first box has been answered.
int last_box_result = Result_Yes_Or_OK;

// Shows a stored picture and reports mouse and size events. The functions for the main window set
// its fields directly and then call update(), since a change to a field alone repaints nothing.
class Drawing_Pane : public QWidget {
  public:
    explicit Drawing_Pane(QWidget* parent) : QWidget(parent) {
        setMinimumSize(200, 150);
        // Qt need not clear the background first, because paintEvent fills the whole rectangle
        // itself.
        setAutoFillBackground(false);
    }
    // Not owned: points at the handlers member of the main window. It is null until
    // Open_Main_Window sets it, which is why the event methods test it.
    Main_Window_Handlers* handlers = nullptr;
    QImage picture;
    // Two opposite corners as x, y, x, y in fractions of the pane, with y counted upwards from the
    // bottom edge.
    std::optional<std::array<double, 4>> outline;
    bool tracking = false;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // Drawn unscaled from the top left corner: a picture smaller than the pane leaves white at
        // the right and below, a larger one is cut off.
        if (!picture.isNull()) painter.drawImage(0, 0, picture);
        if (outline) {
            painter.setPen(QPen(Qt::red));
            const auto& c = *outline;
            // Fractions become pixels with y turned over, as Qt counts y downwards. In a pane of
            // 400 by 200 the corner (0.25, 0.75) lands on pixel (100, 50).
            const QPointF a(c[0] * width(), (1.0 - c[1]) * height());
            const QPointF b(c[2] * width(), (1.0 - c[3]) * height());
            // The corners may come in either order; normalized() swaps the sides where the width
            // or height is negative.
            painter.drawRect(QRectF(a, b).normalized());
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            send(Pane_Event::Left_Press, event->position());
        else if (event->button() == Qt::RightButton)
            send(Pane_Event::Right_Press, event->position());
    }
    // Only the left button's release is reported, and only while tracking is on; presses are
    // reported regardless of tracking.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (tracking && event->button() == Qt::LeftButton)
            send(Pane_Event::Left_Release, event->position());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (tracking) send(Pane_Event::Mouse_Move, event->position());
    }
    void resizeEvent(QResizeEvent*) override {
        // The zeros are no position. The stored picture keeps its old size, so a program that
        // wants the pane filled has to supply a new one on this event.
        if (handlers && handlers->pane) handlers->pane(Pane_Event::Resized, 0.0, 0.0);
    }

  private:
    void send(Pane_Event kind, QPointF at) {
        if (!handlers || !handlers->pane) return;
        // At least 1, so that a pane without extent does not cause a division by zero. The result
        // is the inverse of the mapping in paintEvent: pixel (100, 50) in 400 by 200 gives 0.25
        // and 0.75. A drag that leaves the pane can give values below 0 or above 1.
        const double w = std::max(1, width()), h = std::max(1, height());
        handlers->pane(kind, at.x() / w, 1.0 - at.y() / h);
    }
};

class Main_Window : public QMainWindow {
  public:
    Main_Window_Handlers handlers;
    QPlainTextEdit* text = nullptr;
    Drawing_Pane* drawing = nullptr;
    // Looked up by command identifier for checks, enabling and texts. The actions belong to Qt
    // parents inside the window, so the pointers are good only as long as the window is.
    std::map<int, QAction*> actions;
    std::vector<QLabel*> status_parts;
    // Set by Close_Main_Window, so that closeEvent lets the window go instead of asking the
    // program again.
    bool closing = false;

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (closing || !handlers.close_request) {
            event->accept();
            return;
        }
        // The program decides, once this event is done: its exit closes the window through
        // Close_Main_Window.
        event->ignore();
        // The lambda holds a copy of the handler and is bound to the application rather than to
        // the window, so the request can still be delivered if the window has gone by then.
        QMetaObject::invokeMethod(
            qApp, [request = handlers.close_request] { request(); }, Qt::QueuedConnection);
    }
};

Main_Window* main_window = nullptr;

// Needs an open main window, as the action is entered in its map. A repeated identifier replaces
// the earlier entry: both actions still send the command, but the menu functions then reach only
// the later one.
QAction* add_action(QWidget* owner, const Menu_Item& item) {
    QAction* action = owner->addAction(q(item.text));
    action->setCheckable(item.checkable);
    if (!item.status.empty()) action->setStatusTip(q(item.status));
    const int id = item.id;
    // triggered follows a click, a shortcut or trigger(), but not setChecked(), so Set_Menu_Check
    // does not run the command. The window is looked up when the signal comes, not when the action
    // is made.
    QObject::connect(action, &QAction::triggered, [id] {
        if (main_window && main_window->handlers.command) main_window->handlers.command(id);
    });
    main_window->actions[id] = action;
    return action;
}

// Declared ahead because add_popup and add_items call each other, which is how menus nest to any
// depth.
void add_items(QMenu* menu, const std::vector<Menu_Item>& items);

// A popup with an identifier can be enabled and disabled as a whole.
void add_popup(QMenu* popup, const Menu_Item& item) {
    // Only entered in the map, not connected to the command handler: triggering a popup's
    // identifier sends no command.
    if (item.id != 0) main_window->actions[item.id] = popup->menuAction();
    add_items(popup, item.items);
}

void add_items(QMenu* menu, const std::vector<Menu_Item>& items) {
    for (const auto& item : items) {
        // The order of the tests matters. Sub-items make a popup even when the text is blank; a
        // separator needs both a zero identifier and no text. An item with text but no sub-items
        // becomes a command, so an empty popup cannot be made here.
        if (!item.items.empty())
            add_popup(menu->addMenu(q(item.text)), item);
        else if (item.id == 0 && item.text.empty())
            menu->addSeparator();  // a blank command, as in the other windows' menus
        else
            add_action(menu, item);
    }
}

// "Name|*.a;*.b|Other|*.c|" becomes "Name (*.a *.b);;Other (*.c)".
QString qt_filter(std::string_view filter) {
    QStringList parts = q(filter).split('|');
    QStringList out;
    // Takes the parts in pairs. The example splits into five parts, the last one empty after the
    // final bar; the bound i + 1 < 5 stops after the pairs at 0 and 2, so that leftover is
    // ignored. A text without any bar gives an empty filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << parts[i] + " (" + patterns.simplified() + ")";
    }
    return out.join(";;");
}

}  // namespace

namespace detail {

QMainWindow* Main_Window_Widget() {
    return main_window;
}

// Returns the action already known under the identifier, whose text is then left alone, or makes
// one that hangs on the main window without a menu entry. Either way it shares its check and
// enabled state with whatever else shows it. Null when no main window is open.
QAction* Command_Action(int id, const QString& text) {
    if (!main_window) return nullptr;
    const auto it = main_window->actions.find(id);
    if (it != main_window->actions.end()) return it->second;
    Menu_Item item;
    item.id = id;
    item.text = text.toStdString();
    return add_action(main_window, item);
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------

namespace {

// A variable that exists but is empty counts as not set.
bool set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Keeps only the last part of the path, so "/usr/bin/tool" gives "tool".
std::string program_name(int argc, char** argv) {
    return argc > 0 && argv && argv[0] ? std::filesystem::path(argv[0]).filename().string()
                                       : std::string(application_name);
}

void say_no_display(const std::string& program, const std::string& why) {
    std::fprintf(stderr,
                 "%s: no display to open a window on (%s); set QT_QPA_PLATFORM=offscreen to run "
                 "without a screen\n",
                 program.c_str(), why.c_str());
    // hold_start_message leaves through _Exit straight after this, and that call is not bound to
    // write out buffered text.
    std::fflush(stderr);
}

// Qt aborts when it finds no display; a program without one says so on one line and ends.
void require_display(int argc, char** argv) {
    // Any one of the three is enough to go on. Whether the named display really opens shows only
    // when the application is built, where hold_start_message deals with a failure.
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM")) return;
    // The platform can also be chosen on the command line; the search starts at 1 to pass over the
    // program's name.
    for (int i = 1; i < argc && argv; ++i)
        if (argv[i] && std::string_view(argv[i]) == "-platform") return;
    say_no_display(program_name(argc, argv), "DISPLAY and WAYLAND_DISPLAY are not set");
    // An ordinary exit will do, because no part of the application object exists yet.
    std::exit(1);
}

// A display that is named but cannot be opened (a server that has gone, a remote session
// without its tunnel) makes Qt end the program with an abort and a core dump, after a few lines
// of its own. While the application starts, Qt's messages are held back: a fatal one ends the
// program as a missing display does, with status 1 and the one line; otherwise they are passed
// on as Qt would have written them.
struct Held_Message {
    QtMsgType type;
    const char *file, *function, *category;  // Qt's own texts, which outlive the start
    int line;
    QString text;
};
// Lives on the stack of Initialise for the length of the start.
struct Start_Messages {
    QtMessageHandler before = nullptr;
    std::vector<Held_Message> held;
    std::string program;
};
// A Qt message handler is a plain function with no argument for its own data, so it finds its
// state here. Not null only while hold_start_message is installed.
Start_Messages* start_messages = nullptr;

void hold_start_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        start_messages->held.push_back(
            {type, context.file, context.function, context.category, context.line, text});
        return;
    }
    // The later test overrides the earlier one: with both variables set, the line names the value
    // of DISPLAY. Messages held up to this point are dropped.
    std::string why = "the window system could not be started";
    if (set("WAYLAND_DISPLAY"))
        why = "the display " + std::string(std::getenv("WAYLAND_DISPLAY")) + " cannot be opened";
    if (set("DISPLAY"))
        why = "the display " + std::string(std::getenv("DISPLAY")) + " cannot be opened";
    say_no_display(start_messages->program, why);
    // Qt's own state is half built: nothing of it may run on the way out.
    std::_Exit(1);
}

}  // namespace

void Initialise(int argc, char** argv) {
    // A second call does nothing. An application the program brought itself is used as it is, and
    // since `application` then stays null, Shut_Down does not delete it.
    if (QApplication::instance()) return;
    require_display(argc, argv);
    Start_Messages messages;
    messages.program = program_name(argc, argv);
    // Set before the handler goes in, because hold_start_message uses the pointer without a test.
    start_messages = &messages;
    messages.before = qInstallMessageHandler(hold_start_message);
    if (argc > 0 && argv) {
        // Static because QApplication keeps a reference to the count, and the parameter ends with
        // this call. The list itself is not copied here, so the caller's argv has to outlive the
        // application.
        static int kept_argc;
        kept_argc = argc;
        application = new QApplication(kept_argc, argv);
    } else {
        application = new QApplication(application_argc, application_argv);
    }
    // The earlier handler is put back before the pointer is cleared and before the held messages
    // are replayed; otherwise a message could meet a null pointer or be appended to the list being
    // walked.
    qInstallMessageHandler(messages.before);
    start_messages = nullptr;
    for (const Held_Message& m : messages.held) {
        const QMessageLogContext context(m.file, m.line, m.function, m.category);
        if (messages.before)
            messages.before(m.type, context, m.text);
        else
            std::fprintf(stderr, "%s\n", m.text.toLocal8Bit().constData());
    }
}

void Shut_Down() {
    // Widgets have to be gone before the application object is deleted, so each group of windows
    // is closed first.
    Close_Main_Window();
    text_windows.clear();
    detail::Close_Picture_Windows();
    detail::Close_Menu_Windows();
    detail::Close_Model_Windows();
    // Close_Main_Window only schedules the deletion. This carries it out now, as no event loop is
    // going to run afterwards.
    if (QApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Null, and so without effect, when the program brought its own application.
    delete application;
    application = nullptr;
}

bool Initialised() {
    return QApplication::instance() != nullptr;
}

namespace {
// Tells Quit_Event_Loop whether there is a loop to end.
bool event_loop_running = false;
}

// Blocks until the loop ends and returns its exit status, which is 0 after Quit_Event_Loop.
int Run_Event_Loop() {
    event_loop_running = true;
    const int status = QApplication::exec();
    event_loop_running = false;
    return status;
}

void Quit_Event_Loop() {
    // Not quit(): that first asks every window to close, and a main window whose close request
    // goes to the program (which answers it by ending the loop) refuses, so the loop would turn
    // for ever between the two. Outside the loop nothing is to end: exit() then would make every
    // later modal dialog return at once.
    if (QApplication::instance() && event_loop_running) QCoreApplication::exit(0);
}

void Process_Paint_Events() {
    // Clicks and keys stay queued for a later round, so this does not start a command in the
    // middle of the caller's work. Timers and queued calls can still run.
    if (QApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Process_Events() {
    // User input is included here: a command or pane handler may run, and may even close the main
    // window, before this returns.
    if (QApplication::instance()) QCoreApplication::processEvents();
}

// For a program that works without Run_Event_Loop, where windows given to deleteLater() would
// otherwise linger. They are destroyed at once, so it must not be called from inside a signal of
// such a window.
void Release_Closed_Windows() {
    if (QApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Screen_Size Primary_Screen_Size() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {1024, 768};
    const QRect r = screen->geometry();
    return {r.width(), r.height()};
}

// ---------------------------------------------------------------------------------------------

namespace {

// A box's lines as the box shows them: the programs part them by a carriage return, as the
// windowing kit of the Windows builds breaks a line there, and by CR LF; a lone carriage return
// is no line break to Qt, which shows the lines run together.
std::string box_lines(std::string_view text) {
    std::string lines;
    lines.reserve(text.size());
    // A carriage return before a line feed is dropped and the line feed kept; any other becomes a
    // line feed. Both "a\rb" and "a\r\nb" therefore give "a\nb", with one break each, and a return
    // at the very end still gives a break.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            lines += text[i];
        } else if (i + 1 == text.size() || text[i + 1] != '\n') {
            lines += '\n';
        }
    }
    return lines;
}

}  // namespace

int WMessageBox(int buttons, int icon, int default_button, std::string_view text,
                std::string_view title) {
    // The responder sees the trimmed texts with their carriage returns as given; box_lines is
    // applied only for the dialog on screen.
    Message_Box box{buttons, icon, default_button, std::string(quarnel::Trimmed(text)),
                    std::string(quarnel::Trimmed(title))};
    if (box_responder) {
        last_box_result = box_responder(box);
        return last_box_result;
    }
    QMessageBox dialog(main_window);
    dialog.setText(q(box_lines(box.text)));
    dialog.setWindowTitle(q(box.title));
    dialog.setIcon(icon == Icon_Stop          ? QMessageBox::Critical
                   : icon == Icon_Question    ? QMessageBox::Question
                   : icon == Icon_Exclamation ? QMessageBox::Warning
                                              : QMessageBox::Information);
    // Only the value 2 makes the second button the default, and any other value takes the first. A
    // button code not tested here gives a box with OK alone.
    if (buttons == Buttons_Yes_No) {
        dialog.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        dialog.setDefaultButton(default_button == 2 ? QMessageBox::No : QMessageBox::Yes);
    } else if (buttons == Buttons_OK_Cancel) {
        dialog.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        dialog.setDefaultButton(default_button == 2 ? QMessageBox::Cancel : QMessageBox::Ok);
    } else {
        dialog.setStandardButtons(QMessageBox::Ok);
    }
    // Runs an event loop of its own until the box is answered, so queued events are handled
    // meanwhile.
    const int pressed = dialog.exec();
    // No and Cancel share one result. Qt also takes them as the answer when the box is dismissed
    // with Escape; in a box with OK alone, Escape counts as OK.
    last_box_result =
        pressed == QMessageBox::No || pressed == QMessageBox::Cancel ? Result_No : Result_Yes_Or_OK;
    return last_box_result;
}

int Last_Box_Result() {
    return last_box_result;
}

void Set_Message_Box_Responder(Message_Box_Responder responder) {
    box_responder = std::move(responder);
}

std::optional<std::string> Open_File_Dialog(const File_Dialog& dialog) {
    // The responder gets the request as it came, with title and initial path untrimmed.
    if (dialog_responder) return dialog_responder(dialog);
    const QString chosen =
        QFileDialog::getOpenFileName(main_window, q(quarnel::Trimmed(dialog.title)),
                                     q(quarnel::Trimmed(dialog.initial)), qt_filter(dialog.filter));
    // Qt reports a cancelled dialog as an empty name, which becomes no value here.
    if (chosen.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(chosen).toStdString();
}

void Set_File_Dialog_Responder(File_Dialog_Responder responder) {
    dialog_responder = std::move(responder);
}

std::optional<std::vector<std::string>> Open_Files_Dialog(const File_Dialog& dialog) {
    if (files_responder) return files_responder(dialog);
    // The parent is whichever window of the program is active, not necessarily the main one, and
    // the texts are passed on untrimmed.
    const QStringList chosen = QFileDialog::getOpenFileNames(
        QApplication::activeWindow(), q(dialog.title), q(dialog.initial), qt_filter(dialog.filter));
    if (chosen.isEmpty()) return std::nullopt;
    std::vector<std::string> names;
    for (const QString& c : chosen) names.push_back(QDir::toNativeSeparators(c).toStdString());
    return names;
}

void Set_Files_Dialog_Responder(Files_Dialog_Responder responder) {
    files_responder = std::move(responder);
}

// ---------------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------------

void Open_Main_Window(int width, int height, std::string_view title,
                      const std::vector<Menu_Item>& menu, Main_Window_Handlers handlers) {
    // There is one main window at a time. The old one is closed and its pending deletion carried
    // out before the new one is made, so this must not run inside a signal of the old window.
    Close_Main_Window();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    main_window = new Main_Window;
    // Closing must not delete the window behind the back of `main_window`; Close_Main_Window alone
    // arranges its deletion.
    main_window->setAttribute(Qt::WA_DeleteOnClose, false);
    main_window->handlers = std::move(handlers);
    main_window->setWindowTitle(q(title));
    // At the top level an item with sub-items becomes a menu, and any other becomes a command
    // directly on the bar. A blank item is no separator here, unlike inside a menu.
    for (const auto& item : menu) {
        if (!item.items.empty())
            add_popup(main_window->menuBar()->addMenu(q(item.text)), item);
        else
            add_action(main_window->menuBar(), item);
    }
    // The first call creates the bar, so it is there before any parts are set.
    main_window->statusBar();
    auto* splitter = new QSplitter(Qt::Horizontal, main_window);
    main_window->text = new QPlainTextEdit(splitter);
    main_window->text->setReadOnly(true);
    main_window->text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    main_window->text->setFont(fixed);
    main_window->drawing = new Drawing_Pane(splitter);
    main_window->drawing->handlers = &main_window->handlers;
    splitter->addWidget(main_window->text);
    splitter->addWidget(main_window->drawing);
    // The messages take a third of the width, the drawing the rest.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    // These are the starting widths; the stretch factors above govern later resizing. A width of
    // 1000 gives 333 and 667, the remainder of the division going to the drawing.
    splitter->setSizes({width / 3, width - width / 3});
    main_window->setCentralWidget(splitter);
    main_window->resize(width, height);
    main_window->show();
}

void Add_Main_Tool_Bar(std::string_view title, const std::vector<Menu_Item>& buttons) {
    if (!main_window) return;
    QToolBar* bar = main_window->addToolBar(q(title));
    for (const Menu_Item& b : buttons) {
        if (b.id == 0) {
            bar->addSeparator();
            continue;
        }
        // An identifier already in the menu reuses its action, so button and menu entry are
        // checked and disabled together. A new one gets its own action and is entered in the map.
        const auto it = main_window->actions.find(b.id);
        bar->addAction(it != main_window->actions.end() ? it->second : add_action(bar, b));
    }
}

void Break_Main_Tool_Bars() {
    if (main_window) main_window->addToolBarBreak();
}

void Fit_Main_Window_To_Bars() {
    if (!main_window) return;
    // With the centre hidden, the size hint covers only the bars. It is left hidden on return.
    if (QWidget* centre = main_window->centralWidget()) centre->hide();
    // Lets the layout settle, as the size hint would otherwise still reckon with the old
    // arrangement.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QSize need = main_window->sizeHint();
    // The width only grows while the height is set outright: a window of 800 by 600 with a hint of
    // 500 by 90 becomes 800 by 90.
    main_window->resize(std::max(main_window->width(), need.width()), need.height());
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::vector<Tool_Bar_Place> Main_Tool_Bar_Places() {
    std::vector<Tool_Bar_Place> out;
    if (!main_window) return out;
    // Pending layout work is done first, so that the places are those on screen.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    for (QToolBar* bar : main_window->findChildren<QToolBar*>()) {
        if (bar->isHidden()) continue;
        // Relative to the window's top left corner. QRect counts its right and bottom edges as
        // inside: a bar at 0 with a width of 100 reports 99 as its right edge.
        const QRect r(bar->mapTo(main_window, QPoint(0, 0)), bar->size());
        Tool_Bar_Place place{
            bar->windowTitle().toStdString(), r.left(), r.top(), r.right(), r.bottom(), {}};
        for (QAction* a : bar->actions()) {
            QWidget* button = bar->widgetForAction(a);
            // A button that does not fit on a narrow bar is hidden by Qt, so `shown` lists what is
            // actually in sight.
            if (a->isSeparator() || !button || !button->isVisible()) continue;
            // The map runs from identifier to action, so the way back is a search through it.
            for (const auto& [id, action] : main_window->actions)
                if (action == a) place.shown.push_back(id);
        }
        out.push_back(std::move(place));
    }
    return out;
}

Window_Size Main_Window_Size() {
    if (!main_window) return {};
    return {main_window->width(), main_window->height()};
}

void Resize_Main_Window(int width, int height) {
    if (!main_window) return;
    main_window->resize(std::max(width, 1), std::max(height, 1));
    // Delivers the resize before returning, so the pane already has its new size.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Show_Main_Tool_Bar(std::string_view title, bool shown) {
    if (!main_window) return;
    // Tool bars are known only by their title; several with the same title are switched together.
    for (QToolBar* bar : main_window->findChildren<QToolBar*>())
        if (bar->windowTitle() == q(title)) bar->setVisible(shown);
}

bool Main_Tool_Bar_Shown(std::string_view title) {
    if (!main_window) return false;
    for (QToolBar* bar : main_window->findChildren<QToolBar*>())
        if (bar->windowTitle() == q(title)) return !bar->isHidden();
    return false;
}

void Show_Main_Text_Pane(bool shown) {
    if (!main_window || !main_window->text) return;
    main_window->text->setVisible(shown);
    if (auto* splitter = qobject_cast<QSplitter*>(main_window->centralWidget())) {
        const int w = std::max(1, splitter->width());
        // With a splitter 900 wide, showing the text gives 300 and 600, and hiding it gives the
        // drawing all 900.
        splitter->setSizes(shown ? QList<int>{w / 3, w - w / 3} : QList<int>{0, w});
    }
    // The drawing pane takes its new size before the program draws into it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Set_Main_Window_Title(std::string_view title) {
    if (main_window) main_window->setWindowTitle(q(title));
}

std::string Main_Window_Title() {
    return main_window ? main_window->windowTitle().toStdString() : std::string();
}

void Keep_Main_Window_On_Top(bool on) {
    if (!main_window) return;
    const bool shown = main_window->isVisible();
    main_window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    // Changing the flags hides the window; it is shown again as it was.
    if (shown) main_window->show();
}

bool Main_Window_On_Top() {
    return main_window && main_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

bool Main_Window_Open() {
    return main_window != nullptr;
}

void Close_Main_Window() {
    if (!main_window) return;
    // Has to come before close(); otherwise closeEvent would refuse and send the program another
    // close request.
    main_window->closing = true;
    main_window->close();
    // A menu command may be closing the window from inside its own signal: the window goes
    // once that is over.
    main_window->deleteLater();
    // Cleared at once, though the widget lives a little longer: calls made later in the same
    // command then find no window, and a second close does nothing.
    main_window = nullptr;
}

void Set_Menu_Check(int id, bool checked) {
    if (!main_window) return;
    // An identifier not in the map is ignored, here and in the other menu setters; the queries
    // answer false or an empty text.
    const auto it = main_window->actions.find(id);
    if (it != main_window->actions.end()) it->second->setChecked(checked);
}

void Set_Menu_Enabled(int id, bool enabled) {
    if (!main_window) return;
    const auto it = main_window->actions.find(id);
    if (it != main_window->actions.end()) it->second->setEnabled(enabled);
}

bool Menu_Enabled(int id) {
    if (!main_window) return false;
    const auto it = main_window->actions.find(id);
    return it != main_window->actions.end() && it->second->isEnabled();
}

void Set_Status_Parts(const std::vector<int>& widths) {
    if (!main_window) return;
    // Deleting a label also takes it off the status bar. The list holds plain pointers and must be
    // cleared along with it.
    for (QLabel* label : main_window->status_parts) delete label;
    main_window->status_parts.clear();
    for (int w : widths) {
        auto* label = new QLabel(main_window->statusBar());
        // A positive width is divided by 20 to give the minimum in pixels: 2000 gives 100. Zero
        // leaves the part as wide as its text, and a negative value makes it share the spare room.
        if (w > 0) label->setMinimumWidth(w / 20);
        main_window->statusBar()->addWidget(label, w < 0 ? 1 : 0);
        main_window->status_parts.push_back(label);
    }
}

void Set_Status_Text(int part, std::string_view text) {
    // Parts count from 1 while the list counts from 0. A number outside the range is ignored.
    if (!main_window || part < 1 || part > static_cast<int>(main_window->status_parts.size()))
        return;
    main_window->status_parts[part - 1]->setText(q(text));
}

std::string Status_Text(int part) {
    if (!main_window || part < 1 || part > static_cast<int>(main_window->status_parts.size()))
        return {};
    return main_window->status_parts[part - 1]->text().toStdString();
}

void Set_Menu_Text(int id, std::string_view text) {
    if (!main_window) return;
    const auto it = main_window->actions.find(id);
    if (it != main_window->actions.end()) it->second->setText(q(text));
}

std::string Menu_Text(int id) {
    if (!main_window) return {};
    const auto it = main_window->actions.find(id);
    return it != main_window->actions.end() ? it->second->text().toStdString() : std::string();
}

bool Menu_Checked(int id) {
    if (!main_window) return false;
    const auto it = main_window->actions.find(id);
    return it != main_window->actions.end() && it->second->isChecked();
}

void Trigger_Menu_Command(int id) {
    if (!main_window) return;
    const auto it = main_window->actions.find(id);
    if (it != main_window->actions.end()) {
        // Acts like a click: a checkable entry changes its check first, and a disabled one does
        // nothing. An identifier without an action goes straight to the handler below.
        it->second->trigger();
    } else if (main_window->handlers.command) {
        main_window->handlers.command(id);
    }
}

void Append_Pane_Text(std::string_view text) {
    if (!main_window) return;
    // A separate cursor writes at the end whatever the user has selected, and read-only mode does
    // not stop it. The view's own cursor moves along while it stands at the end, so
    // ensureCursorVisible then shows the newest text.
    QTextCursor cursor(main_window->text->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(q(text));
    main_window->text->ensureCursorVisible();
}

std::size_t Pane_Text_Length() {
    if (!main_window) return 0;
    // Qt counts a closing paragraph mark even in an empty document, so "abc" counts 4 and gives 3.
    // The count is in UTF-16 units and differs from the byte length of Pane_Text once the text
    // goes beyond ASCII.
    return static_cast<std::size_t>(main_window->text->document()->characterCount() - 1);
}

std::string Pane_Text() {
    if (!main_window) return {};
    return main_window->text->toPlainText().toStdString();
}

Pane_Size Drawing_Pane_Size() {
    if (!main_window) return {};
    return {main_window->drawing->width(), main_window->drawing->height()};
}

void Clear_Drawing_Pane() {
    if (!main_window) return;
    // A null image leaves the pane white; an outline, if set, stays.
    main_window->drawing->picture = QImage();
    main_window->drawing->update();
}

void detail::Put_Drawing_Pane_Image(const QImage& image) {
    if (!main_window) return;
    main_window->drawing->picture = image;
    main_window->drawing->update();
}

Pixel_Buffer detail::Pixels_Of(const QImage& image) {
    Pixel_Buffer b;
    b.width = image.width();
    b.height = image.height();
    // One entry per pixel, row by row from the top, so pixel (x, y) is at y * width + x. A null
    // image gives 0 by 0 and no entries.
    b.colours.resize(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height));
    std::size_t k = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const QRgb c = image.pixel(x, y);
            // Red is in the lowest byte, then green, then blue, and alpha is dropped: red 10,
            // green 20, blue 30 give 10 + 5120 + 1966080 = 1971210.
            b.colours[k++] = qRed(c) + 256 * qGreen(c) + 65536 * qBlue(c);
        }
    return b;
}

Pixel_Buffer Drawing_Pane_Pixels() {
    // Reads the stored picture, not the screen: the size is the picture's, and the outline is not
    // in it.
    return main_window ? detail::Pixels_Of(main_window->drawing->picture) : Pixel_Buffer{};
}

void Set_Outline_Rectangle(std::optional<std::array<double, 4>> corners) {
    if (!main_window) return;
    // No value takes the outline away; the picture beneath is untouched, as the outline is drawn
    // afresh with each paint.
    main_window->drawing->outline = corners;
    main_window->drawing->update();
}

void Enable_Pane_Tracking(bool on) {
    if (!main_window) return;
    main_window->drawing->tracking = on;
    // Without this Qt sends moves only while a button is held down. The flag above decides whether
    // the pane passes moves and releases on.
    main_window->drawing->setMouseTracking(on);
}

bool Save_Main_Window_Picture(const std::string& path) {
    if (!main_window) return false;
    // Takes the whole window with its bars. Qt picks the image format from the file name's ending,
    // and the result is false when it cannot write the file.
    return main_window->grab().save(q(path));
}

// ---------------------------------------------------------------------------------------------

int Open_Text_Window(std::string_view title, int width, int height, bool editor, bool read_only) {
    Text_Window w;
    // A window of its own: it outlives a main window that is closed before it.
    w.window = std::make_unique<QWidget>(nullptr, Qt::Window);
    w.window->setWindowTitle(q(title));
    w.window->resize(std::max(100, width), std::max(100, height));
    // Without an editor `text` stays null, and the functions that read or write text pass such a
    // window over.
    if (editor) {
        auto* layout = new QVBoxLayout(w.window.get());
        w.text = new QPlainTextEdit(w.window.get());
        w.text->setReadOnly(read_only);
        QFont fixed("Monospace");
        fixed.setStyleHint(QFont::TypeWriter);
        w.text->setFont(fixed);
        layout->addWidget(w.text);
    }
    w.window->show();
    const int handle = next_text_window++;
    text_windows[handle] = std::move(w);
    return handle;
}

bool Text_Window_Open(int handle) {
    const auto it = text_windows.find(handle);
    // False for a window the user has closed, although its handle still works until
    // Close_Text_Window.
    return it != text_windows.end() && it->second.window->isVisible();
}

namespace {

// Puts the text after the last character of the view. The view follows the newest line (a
// prompt after a long banner must be in sight), unless the user moved it up to read: then it
// stays until moved back to the end; `follow` brings it to the end whatever it showed.
void append_to_view(QPlainTextEdit* view, const QString& text, bool follow) {
    QScrollBar* bar = view->verticalScrollBar();
    // Has to be read before the insertion, which raises the maximum. At 40 of 40 the view counts
    // as at the end and moves on to a new maximum of 45; at 10 of 40 it stays at 10.
    const bool at_end = follow || bar->value() >= bar->maximum();
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    if (at_end) bar->setValue(bar->maximum());
}

}  // namespace

void Append_Text_Window(int handle, std::string_view text) {
    const auto it = text_windows.find(handle);
    if (it == text_windows.end() || !it->second.text) return;
    append_to_view(it->second.text, q(text), false);
}

void Set_Text_Window_Text(int handle, std::string_view text) {
    const auto it = text_windows.find(handle);
    if (it == text_windows.end() || !it->second.text) return;
    it->second.text->setPlainText(q(text));
}

std::string Text_Window_Text(int handle) {
    const auto it = text_windows.find(handle);
    if (it == text_windows.end() || !it->second.text) return {};
    return it->second.text->toPlainText().toStdString();
}

void Close_Text_Window(int handle) {
    // Destroys the window and its children at once, unlike the delayed deletion of the main
    // window, so it must not be called from the window's own input callback. An unknown handle has
    // no effect.
    text_windows.erase(handle);
}

// Stands in for a user who types the line and presses Return. The signal runs the connected
// function directly, so the line has been sent by the time this returns true; false means no input
// line, or one that has ended.
bool Enter_Text_Window_Line(int handle, std::string_view line) {
    const auto it = text_windows.find(handle);
    if (it == text_windows.end() || !it->second.input || !it->second.input->isEnabled())
        return false;
    it->second.input->setText(q(line));
    emit it->second.input->returnPressed();
    return true;
}

namespace detail {

void Add_Text_Window_Input(int handle, std::function<void(const std::string&)> send) {
    const auto it = text_windows.find(handle);
    // Needs a window with an editor, which also guarantees the layout used below. A window that
    // already has an input line keeps it and its first receiver.
    if (it == text_windows.end() || !it->second.text || it->second.input) return;
    QWidget* window = it->second.window.get();
    auto* input = new QLineEdit(window);
    input->setPlaceholderText("Answer the program here and press Return");
    window->layout()->addWidget(input);
    QPlainTextEdit* text = it->second.text;
    // The connection is bound to the input line and ends with it. The captured editor is a child
    // of the same window, so both pointers last as long as signals can come.
    QObject::connect(input, &QLineEdit::returnPressed, input, [input, text, send] {
        const QString line = input->text();
        input->clear();
        // The answer stands after its prompt, as a terminal echoes it, and the view goes to it,
        // as a terminal's does to the line typed: what the program writes next follows on.
        append_to_view(text, line + "\n", true);
        // Sent without the line break that the echo adds.
        send(line.toStdString());
    });
    it->second.input = input;
    input->setFocus();
}

void End_Text_Window_Input(int handle) {
    const auto it = text_windows.find(handle);
    // The line stays in sight but takes no more input, and Enter_Text_Window_Line returns false
    // from here on. Since `input` remains set, no second line can be added to this window.
    if (it != text_windows.end() && it->second.input) it->second.input->setEnabled(false);
}

}  // namespace detail

}  // namespace winkit
