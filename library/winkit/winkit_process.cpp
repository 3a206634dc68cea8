// Children of the windowed programs: started with an argument list, fed an empty standard
// input, their output read as it comes, and waited for on the event loop, so that the window
// that started them keeps painting and answering while they run.

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <memory>

#include "numerics/runtime_system.h"
#include "winkit.h"
#include "winkit_access.h"

namespace winkit {

namespace {

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A child asked to end gets this long before it is forced.
constexpr int Grace_Milliseconds = 3000;
// Sets the pace of tick(), twenty times a second, and the length of the slices in
// Wait_For_Processes.
constexpr int Tick_Milliseconds = 50;

// Declared ahead because the note points to its child while the child owns the note.
struct Child;

// The note beside a running child: its name, its last line, the time it has run, Cancel.
class Process_Note : public QDialog {
  public:
    Process_Note(Child* child, QWidget* parent, const QString& name);
    void show_progress(const QString& last, qint64 milliseconds);

  protected:
    // Escape and the close box stand for Cancel: the note goes only with its child.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    Child* child_;
    QLabel* last_ = nullptr;
    QLabel* time_ = nullptr;
};

// One started program and all that belongs to it. Signal and timer handlers hold its plain
// address, so it must stay in place until finish() has run. Run_Process owns it for the length of
// the call; for a child beside the windows, watch() arranges its deletion.
struct Child {
    std::unique_ptr<QProcess> process;
    std::string program;
    Process_Result result;
    QElapsedTimer clock;
    // Set by cancel() when the end is asked for, while `ended` is set by finish() when it has
    // come; between the two the child is still running.
    bool cancelled = false;
    bool ended = false;
    Process_Ended on_end;  // watched children
    std::unique_ptr<Process_Note> note;
    std::unique_ptr<QTimer> ticks;
    // A child shown in an output window: the window, and what it wrote that is not yet a whole
    // character.
    int output_window = 0;
    std::unique_ptr<QStringDecoder> decoder;
};

// These pointers own nothing: start() adds a child and finish() takes it out. The order matters,
// as Cancel_Process and the responder go by the last one.
std::vector<Child*> children;  // running, oldest first
Process_Responder responder;

// "/opt/tools/solver" is shown as "solver". A path ending in a slash has no file name and is shown
// whole.
std::string shown_name(const std::string& program) {
    const QString name = QFileInfo(q(program)).fileName();
    return name.isEmpty() ? program : name.toStdString();
}

// The last line that holds more than blanks, carriage returns ending progress lines too.
std::string last_line(const std::string& text) {
    // Searches from the end, so a long output costs little at each tick. In "10%\r20%\r\n" the
    // first two rounds find empty lines behind the breaks, and the third returns "20%".
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = text.find_last_of("\r\n", end - 1);
        start = start == std::string::npos ? 0 : start + 1;
        const std::string line = text.substr(start, end - start);
        const auto first = line.find_first_not_of(" \t");
        if (first != std::string::npos) {
            const auto last = line.find_last_not_of(" \t");
            return line.substr(first, last - first + 1);
        }
        if (start == 0) break;
        // Steps to the break itself, which the next round leaves out. If that is position 0, the
        // loop condition ends the search before end - 1 could wrap around.
        end = start - 1;
    }
    return {};
}

// Asks the child to end and returns at once; the end itself arrives through finish(). Repeated
// calls do nothing, so a second click neither signals the child again nor starts another timer.
void cancel(Child* c) {
    if (c->ended || c->cancelled) return;
    c->cancelled = true;
    c->process->terminate();
    QPointer<QProcess> p = c->process.get();
    // The process is the timer's context object, so the timer's function is dropped if the process
    // is deleted within the grace time.
    QTimer::singleShot(Grace_Milliseconds, p, [p] {
        if (p && p->state() != QProcess::NotRunning) p->kill();
    });
}

Process_Note::Process_Note(Child* child, QWidget* parent, const QString& name)
    : QDialog(parent), child_(child) {
    setWindowTitle(name);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QString("%1 is running").arg(name), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    last_ = new QLabel(this);
    last_->setMinimumWidth(360);
    // The label shows the child's own output; as plain text, a line with angle brackets is not
    // taken for markup.
    last_->setTextFormat(Qt::PlainText);
    layout->addWidget(last_);
    time_ = new QLabel(this);
    layout->addWidget(time_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* button = new QPushButton("Cancel", this);
    row->addWidget(button);
    layout->addLayout(row);
    connect(button, &QPushButton::clicked, this, [this] { cancel(child_); });
}

// Whole seconds are shown: 12900 milliseconds read "12 s". After a cancel the time gives way to
// "ending ..." until the child is gone.
void Process_Note::show_progress(const QString& last, qint64 milliseconds) {
    last_->setText(last);
    time_->setText(child_->cancelled ? QString("ending ...")
                                     : QString("%1 s").arg(milliseconds / 1000));
}

// The base class is not called, as it would close the dialog while the child still runs. finish()
// hides the note later.
void Process_Note::reject() {
    cancel(child_);
}

void Process_Note::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open until finish() hides it.
    event->ignore();
    cancel(child_);
}

// Takes whatever has arrived, errors included, since the channels are merged. The result keeps the
// raw bytes, while the window gets decoded text: if the two bytes of an "é" come in separate
// reads, the decoder holds the first back and delivers the letter with the second.
void read_output(Child* c) {
    const QByteArray bytes = c->process->readAll();
    c->result.output.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (c->output_window && !bytes.isEmpty())
        Append_Text_Window(c->output_window, QString((*c->decoder)(bytes)).toStdString());
}

void tick(Child* c) {
    if (c->ended) return;
    // Closing its output window ends the program, as closing a terminal does.
    if (c->output_window && !Text_Window_Open(c->output_window)) cancel(c);
    if (c->note) c->note->show_progress(q(last_line(c->result.output)), c->clock.elapsed());
    // Of several running children the newest alone calls the responder, with the seconds it has
    // run: 1250 milliseconds are passed as 1.25.
    if (responder && !children.empty() && children.back() == c)
        responder(static_cast<double>(c->clock.elapsed()) / 1000.0);
}

// Turns the end of the process into a result and retires the child from the list. It does not
// delete the child, because it runs inside the process's own signal.
void finish(Child* c, int code, QProcess::ExitStatus status) {
    // Output still in the pipe's buffer must be fetched before the last line is picked, or the
    // final message could be missed.
    read_output(c);
    Process_Result& r = c->result;
    r.last_message = last_line(r.output);
    // Tested ahead of the crash case: a child that cancel() ended by a signal also counts as a
    // crash exit, but is to be reported as cancelled.
    if (c->cancelled) {
        r.end = Process_End::Cancelled;
        r.status = code;
    } else if (status == QProcess::CrashExit) {
        r.end = Process_End::Killed;
        r.status = code;
    } else {
        r.end = code == 0 ? Process_End::Finished : Process_End::Failed;
        r.status = code;
    }
    // From here on cancel() and tick() return at once for this child.
    c->ended = true;
    c->ticks->stop();
    if (c->note) c->note->hide();
    if (c->output_window) {
        detail::End_Text_Window_Input(c->output_window);
        Append_Text_Window(c->output_window, "\n" + Process_Report(c->program, r) + "\n");
    }
    children.erase(std::find(children.begin(), children.end(), c));
}

// Starts the child; nullptr (with the reason in `failed`) when it cannot be started.
int starts = 0, started = 0;

// `takes_input` leaves the standard input as a pipe to write to; otherwise the child reads an
// immediate end of file. On success the child is running, listed and ticking, but the caller still
// has to connect the process's finished signal to finish(), or the child would stay in the list.
std::unique_ptr<Child> start(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& directory, Process_Result& failed,
                             bool takes_input = false) {
    ++starts;
    auto c = std::make_unique<Child>();
    c->program = program;
    c->process = std::make_unique<QProcess>();
    QProcess& p = *c->process;
    QStringList args;
    for (const auto& a : arguments) args << q(a);
    p.setProgram(q(Suite_Program(program)));
    p.setArguments(args);
    if (!takes_input) p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MARLINDE_NO_PAUSE", "1");
    p.setProcessEnvironment(environment);
    if (!directory.empty()) p.setWorkingDirectory(q(directory));
    p.start();
    // Waits without a time limit until the program runs or has failed to start, so a failure is
    // known before a note or window appears.
    if (!p.waitForStarted(-1)) {
        failed = Process_Result{};
        failed.reason = p.errorString().toStdString();
        return nullptr;
    }
    ++started;
    c->clock.start();
    // The address stays the same when the unique_ptr is moved to the caller, so the handlers can
    // keep it.
    Child* raw = c.get();
    QObject::connect(&p, &QProcess::readyRead, [raw] { read_output(raw); });
    c->ticks = std::make_unique<QTimer>();
    QObject::connect(c->ticks.get(), &QTimer::timeout, [raw] { tick(raw); });
    c->ticks->start(Tick_Milliseconds);
    children.push_back(raw);
    return c;
}

// Prefers the active window, then a visible top-level window that is not itself a note. With
// neither, the note gets no parent.
QWidget* note_parent() {
    QWidget* w = QApplication::activeWindow();
    if (!w) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !dynamic_cast<Process_Note*>(top)) return top;
    }
    return w;
}

}  // namespace

// One line for messages, such as "solver ended with status 2: bad input". For a killed child the
// status is read as the signal's number; for one that did not start, `reason` takes the place of
// the last output line.
std::string Process_Report(std::string_view program, const Process_Result& r) {
    const std::string name = shown_name(std::string(program));
    const std::string last = r.last_message.empty() ? "" : ": " + r.last_message;
    switch (r.end) {
        case Process_End::Finished:
            return name + " finished" + last;
        case Process_End::Failed:
            return name + " ended with status " + std::to_string(r.status) + last;
        case Process_End::Killed: {
            const char* signal_name = r.status > 0 ? strsignal(r.status) : nullptr;
            return name + " was killed by signal " + std::to_string(r.status) +
                   (signal_name ? " (" + std::string(signal_name) + ")" : std::string()) + last;
        }
        case Process_End::Cancelled:
            return name + " was cancelled" + last;
        case Process_End::Not_Started:
            break;
    }
    return name + " could not be started" + (r.reason.empty() ? "" : ": " + r.reason);
}

void Report_Not_Started(std::string_view program, const std::string& reason,
                        const std::string& setting) {
    // The text says "could not be started" as long as a default Process_Result has the end
    // Not_Started; the reason is shown in that case alone.
    Process_Result r;
    r.reason = reason;
    std::string text = Process_Report(program, r);
    if (!setting.empty()) text += "\nThe program is named by the setting " + setting + ".";
    WMessageBox(Buttons_OK, Icon_Exclamation, 1, text, "Program not started");
}

// Returns when the child has ended, while events are still handled. If the start fails, the box
// has already been shown and the result carries the reason.
Process_Result Run_Process(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& directory, const std::string& setting) {
    Process_Result failed;
    std::unique_ptr<Child> c = start(program, arguments, directory, failed);
    if (!c) {
        Report_Not_Started(program, failed.reason, setting);
        return failed;
    }
    c->note = std::make_unique<Process_Note>(c.get(), note_parent(), q(shown_name(program)));
    // The windows behind repaint, move and resize; their commands wait for the note.
    c->note->setWindowModality(Qt::ApplicationModal);
    c->note->show();
    QEventLoop loop;
    Child* raw = c.get();
    QObject::connect(c->process.get(), &QProcess::finished,
                     [raw, &loop](int code, QProcess::ExitStatus status) {
                         // The result must be complete before the loop is left, since the function
                         // returns it right after. The child is deleted on that return, when the
                         // signal has run its course.
                         finish(raw, code, status);
                         loop.quit();
                     });
    loop.exec();
    return c->result;
}

namespace {

// The end of a child that runs beside the windows: it goes once its signal is over, and its
// program hears of the end from the event loop.
void watch(Child* c, Process_Ended ended) {
    c->on_end = std::move(ended);
    QObject::connect(c->process.get(), &QProcess::finished,
                     [c](int code, QProcess::ExitStatus status) {
                         finish(c, code, status);
                         // Never from inside the process's own signal.
                         QTimer::singleShot(0, [c] {
                             // Takes ownership back, so the child with its process, note and timer
                             // is deleted after `on_end` has seen the result. By then finish() has
                             // removed it from the list.
                             std::unique_ptr<Child> done(c);
                             if (done->on_end) done->on_end(done->result);
                         });
                     });
}

// A child that runs beside the windows, started; nullptr when it could not be, which is said
// and told to `ended` at once.
Child* start_beside(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& directory, const Process_Ended& ended,
                    const std::string& setting, bool takes_input = false) {
    Process_Result failed;
    std::unique_ptr<Child> owned = start(program, arguments, directory, failed, takes_input);
    // From here no smart pointer owns the child; each caller must pass it to watch(), which sees
    // to its deletion.
    if (owned) return owned.release();
    Report_Not_Started(program, failed.reason, setting);
    if (ended) ended(failed);
    return nullptr;
}

}  // namespace

// True means the program started, and `ended` follows from the event loop. On false, `ended` has
// already been called with the failed result.
bool Start_Watched_Process(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& directory, Process_Ended ended,
                           const std::string& setting) {
    Child* c = start_beside(program, arguments, directory, ended, setting);
    if (!c) return false;
    c->note = std::make_unique<Process_Note>(c, note_parent(), q(shown_name(program)));
    c->note->setWindowModality(Qt::NonModal);
    c->note->show();
    watch(c, std::move(ended));
    return true;
}

// Returns the window's number, or 0 if the program did not start. There is no note here: closing
// the window is the way to cancel, which tick() notices.
int Start_Output_Window_Process(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& directory, Process_Ended ended,
                                const std::string& setting) {
    Child* c = start_beside(program, arguments, directory, ended, setting, true);
    if (!c) return 0;
    // The decoder must exist before `output_window` is set, as read_output() uses it whenever a
    // window is set.
    c->decoder = std::make_unique<QStringDecoder>(QStringConverter::Utf8);
    c->output_window = Open_Text_Window(shown_name(program) + " (output)", 720, 440, true, true);
    // The window may outlive its program, which then hears nothing more.
    QPointer<QProcess> process = c->process.get();
    // The typed line gets its line break back here, so the child reads it as a complete line.
    detail::Add_Text_Window_Input(c->output_window, [process](const std::string& line) {
        if (!process || process->state() != QProcess::Running) return;
        process->write(QByteArray::fromStdString(line + "\n"));
    });
    watch(c, std::move(ended));
    return c->output_window;
}

int Process_Starts() {
    return starts;
}

int Processes_Started() {
    return started;
}

int Running_Process_Count() {
    return static_cast<int>(children.size());
}

// Loops in short slices, so that notes, output and ends are handled meanwhile, and looks at the
// list again after each. A child leaves the list in finish(), one step before its `ended` is
// called, hence the last round of events.
void Wait_For_Processes() {
    while (!children.empty()) {
        QEventLoop loop;
        QTimer::singleShot(Tick_Milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The last `ended` runs from the loop.
    QCoreApplication::processEvents();
}

// Acts on the newest child. True says that one was running, not that it has ended; it may have
// been cancelled before.
bool Cancel_Process() {
    if (children.empty()) return false;
    cancel(children.back());
    return true;
}

void Set_Process_Responder(Process_Responder r) {
    responder = std::move(r);
}

// A program not found in the suite keeps its name as given, so a bare name is then looked up on
// the system's search path.
std::string Suite_Program(const std::string& program) {
    const std::string found =
        quarnel::runtime::Find_Suite_Program(program, quarnel::runtime::Executable_Directory());
    return found.empty() ? program : found;
}

// When it waits, it returns the child's exit status, or -1 if the child was killed, cancelled or
// not started. Without waiting, 0 says just that the program started.
int Start_Process(const std::string& program, const std::vector<std::string>& arguments,
                  Process_Mode mode, const std::string& setting) {
    if (mode != Process_Mode::Shown_No_Wait) {
        const Process_Result r = Run_Process(program, arguments, {}, setting);
        return r.end == Process_End::Finished || r.end == Process_End::Failed ? r.status : -1;
    }
    ++starts;
    QProcess process;
    QStringList args;
    for (const auto& a : arguments) args << q(a);
    process.setProgram(q(Suite_Program(program)));
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    // A detached program is not in the list of children: it has no note, Cancel_Process and
    // Wait_For_Processes pass it by, and it can outlive this program.
    if (!process.startDetached()) {
        Report_Not_Started(program, process.errorString().toStdString(), setting);
        return -1;
    }
    ++started;
    return 0;
}

}  // namespace winkit
