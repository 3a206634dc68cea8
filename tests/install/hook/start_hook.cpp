// Loaded by the installation test into the installed windowed programs (LD_PRELOAD), through
// Qt's start-up routines, so that the installed program itself, untouched, is watched and
// driven as a user would drive it. It appends to the file INSTALL_TEST_RECORD one line when the
// program starts and one when its window shows, each with the process number and the
// executable the system runs ("window 4711 /opt/suite/bin/tervisk"); in the program that
// INSTALL_TEST_CHOOSER names it then chooses the menu item INSTALL_TEST_CHOICE ("chose ...", or
// "no item ..." when the menus hold none of that text or it is greyed). Then it ends the program.
// A box that the choice opens (a program that could not be started) is recorded with its text
// ("box ...") and ends the program too, so that nothing waits for an answer.
#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string Executable() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

// One whole line per write, so that the lines of two programs never mix.
void Record(const std::string& what) {
    const char* file = std::getenv("INSTALL_TEST_RECORD");
    if (!file) return;
    std::string line = what + " " + std::to_string(::getpid()) + " " + Executable();
    for (char& c : line)
        if (c == '\n') c = ' ';
    line += '\n';
    const int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) return;
    // A line that cannot be written is one the test finds missing.
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

// Ends the program with `status`. Again and again until it ends: a timer may fire while the
// program lets its events through before its event loop runs, and an end asked then is lost.
void End_Program(int status) {
    auto* end = new QTimer(qApp);
    QObject::connect(end, &QTimer::timeout, [status] { QCoreApplication::exit(status); });
    end->start(100);
    QCoreApplication::exit(status);
}

bool Window_Shown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu*>(w)) return true;
    return false;
}

QAction* Menu_Item(const QString& text) {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w))
            for (QAction* a : menu->actions())
                if (a->text().remove('&') == text) return a;
    return nullptr;
}

// Ends the program once a modal box stands (the choice's start failed and says so).
void Watch_For_Boxes() {
    auto* watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, [watch] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        watch->stop();
        std::string text = modal->windowTitle().toStdString();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) text += ": " + box->text().toStdString();
        Record("box " + text);
        End_Program(1);
    });
    watch->start(200);
}

void Choose(const std::string& choice) {
    QAction* item = Menu_Item(QString::fromStdString(choice));
    if (!item || !item->isEnabled()) {
        Record("no item " + choice);
        return;
    }
    Watch_For_Boxes();
    item->trigger();
    Record("chose " + choice);
}

void Watch_Program() {
    Record("started");
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        if (!Window_Shown()) return;
        poll->stop();
        Record("window");
        const char* chooser = std::getenv("INSTALL_TEST_CHOOSER");
        const char* choice = std::getenv("INSTALL_TEST_CHOICE");
        if (chooser && choice && std::filesystem::path(Executable()).filename() == chooser)
            Choose(choice);
        End_Program(0);
    });
    poll->start(100);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Watch_Program)
