// Services of the windowed programs beside their windows: the busy cursor, a note shown while a
// command runs, the save-file and directory dialogs, the modal text viewer and the help files.

#include "winkit_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <map>

#include "winkit/winkit_access.h"

namespace winkit {

namespace {

QString text_of(std::string_view text) {
    // A string_view need not end in a null character, so its length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// At most one note exists at a time; null stands for none, and Note_Window_Shown goes by that.
QWidget* note = nullptr;
File_Dialog_Responder save_responder;
// Whether the save dialog a responder answers would ask itself before an existing file is chosen.
bool save_dialog_confirms = true;
Directory_Responder directory_responder;
Text_View_Responder text_view_responder;

// The window the dialogs and notes stand in front of.
QWidget* owner() {
    // The active window comes first, so a box opened from another box stands in front of that one
    // and not behind it.
    if (QWidget* w = QApplication::activeWindow()) return w;
    if (QWidget* w = detail::Dialog_Window_Widget()) return w;
    return detail::Main_Window_Widget();
}

}  // namespace

// Qt keeps override cursors on a stack, so calls have to be paired: after two calls with true, it
// takes two with false to bring the normal cursor back.
void Set_Busy_Cursor(bool busy) {
    if (!QApplication::instance()) return;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void Show_Note_Window(std::string_view title, std::string_view text) {
    // Removes an earlier note first, as the one pointer could not keep track of two.
    Hide_Note_Window();
    note = new QWidget(owner(), Qt::Dialog);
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
    // show() alone leaves the painting to the event loop, which does not run again until the
    // command is over. Handling events here paints the note; user input is left waiting, so a
    // click cannot start something else in the middle.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Hide_Note_Window() {
    // Deleting null does nothing, so this may be called with no note shown.
    delete note;
    note = nullptr;
}

bool Note_Window_Shown() {
    return note != nullptr;
}

std::optional<std::string> Save_File_Dialog(const File_Dialog& dialog) {
    return Save_File_Dialog(dialog, true);
}

std::optional<std::string> Save_File_Dialog(const File_Dialog& dialog, bool confirm_replace) {
    if (save_responder) {
        // Puts the former flag back when the responder returns or throws. The responder runs
        // before the destructor does, so during its call Save_Dialog_Confirms_Replace gives this
        // dialog's value, and a nested dialog leaves the outer value as it was.
        struct Restore {
            bool kept;
            ~Restore() { save_dialog_confirms = kept; }
        } restore{save_dialog_confirms};
        save_dialog_confirms = confirm_replace;
        return save_responder(dialog);
    }
    QString filter = text_of(dialog.filter);
    // The filter holds labels and patterns in turn, which Qt wants in another form:
    // "Jobs|*.qkf|All|*" becomes "Jobs (*.qkf);;All (*)".
    const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
    QString qt_filter;
    // Steps by pairs; a last label without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        qt_filter += (qt_filter.isEmpty() ? "" : ";;") + parts[i] + " (" + parts[i + 1] + ")";
    const QString chosen = QFileDialog::getSaveFileName(
        owner(), text_of(dialog.title), text_of(dialog.initial), qt_filter, nullptr,
        confirm_replace ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
    // Qt reports a cancelled dialog as an empty name.
    if (chosen.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(chosen).toStdString();
}

bool Save_Dialog_Confirms_Replace() {
    return save_dialog_confirms;
}

void Set_Save_Dialog_Responder(File_Dialog_Responder responder) {
    // An empty responder brings the real dialog back.
    save_responder = std::move(responder);
}

std::optional<std::string> Directory_Dialog(std::string_view title) {
    return Directory_Dialog(title, std::string());
}

std::optional<std::string> Directory_Dialog(std::string_view title, const std::string& start) {
    // The responder is given the title alone; `start` does not reach it.
    if (directory_responder) return directory_responder(title);
    const QString chosen =
        QFileDialog::getExistingDirectory(owner(), text_of(title), QString::fromStdString(start));
    if (chosen.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(chosen).toStdString();
}

void Set_Directory_Responder(Directory_Responder responder) {
    directory_responder = std::move(responder);
}

void View_Text_File(std::string_view title, const std::string& path) {
    if (text_view_responder) {
        text_view_responder(title, path);
        return;
    }
    // Lives on the stack and owns the widgets made below through their Qt parent, so they go with
    // it when exec() has returned.
    QDialog viewer(owner());
    viewer.setWindowTitle(text_of(title));
    viewer.resize(800, 600);
    auto* layout = new QVBoxLayout(&viewer);
    auto* text = new QPlainTextEdit(&viewer);
    QFont fixed("Monospace");
    // The hint lets Qt pick another typewriter font where none is called "Monospace".
    fixed.setStyleHint(QFont::TypeWriter);
    text->setFont(fixed);
    QFile file(text_of(path));
    // A file that cannot be opened leaves the viewer empty; no message is shown.
    if (file.open(QIODevice::ReadOnly)) text->setPlainText(QString::fromUtf8(file.readAll()));
    layout->addWidget(text);
    // Close (and Escape, the dialog's own) ends the viewer.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &viewer);
    // Close has the reject role in a button box, so pressing it arrives as `rejected`, not as
    // `accepted`.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &viewer, &QDialog::reject);
    layout->addWidget(buttons);
    viewer.exec();
}

void Set_Text_View_Responder(Text_View_Responder responder) {
    text_view_responder = std::move(responder);
}

namespace {
struct Help_Program {
    std::string program, setting;
};
std::map<std::string, Help_Program> help_programs;  // by lower-case extension
Help_File_Responder help_file_responder;
}  // namespace

void Set_Help_Document_Program(std::string_view extension, std::string_view program,
                               std::string_view setting) {
    // Lower-cased here and again at the lookup in Open_Help_File, so "PDF" and "pdf" are one kind.
    // The key has no dot, because the lookup takes the text after it.
    const std::string key = QString::fromUtf8(extension.data(), static_cast<int>(extension.size()))
                                .toLower()
                                .toStdString();
    if (program.find_first_not_of(' ') == std::string_view::npos)
        help_programs.erase(key);
    else
        help_programs[key] = {std::string(program), std::string(setting)};
}

bool Help_File_Present(const std::string& path, std::string_view title) {
    // An empty path is not looked up on disk; it gets the message about the unknown folder instead
    // of one naming a file.
    if (!path.empty() && QFile::exists(text_of(path))) return true;
    WMessageBox(Buttons_OK, Icon_Information, 1,
                path.empty() ? std::string("The help files are not installed: the installation "
                                           "folder is not known (the variable MARLINDE names it)")
                             : "The help file " + path + " is not installed",
                title);
    return false;
}

void Set_Help_File_Responder(Help_File_Responder responder) {
    help_file_responder = std::move(responder);
}

void Open_Help_File(const std::string& path) {
    // A viewer runs in a folder of its own and opens no name relative to ours, and one handed a
    // file that is not there shows nothing: the user hears of a missing file here instead.
    if (!Help_File_Present(path, "Help")) return;
    const std::string full = QFileInfo(text_of(path)).absoluteFilePath().toStdString();
    if (help_file_responder) return help_file_responder(full);
    // The kind is the text after the last dot: "/help/Guide.PDF" is looked up as "pdf".
    const auto dot = full.find_last_of('.');
    if (dot != std::string::npos) {
        const auto it = help_programs.find(
            QString::fromStdString(full.substr(dot + 1)).toLower().toStdString());
        if (it != help_programs.end()) {
            // Does not wait for the program to end. Once a program is set for the kind, the
            // system's viewer is not tried as well.
            Start_Process(it->second.program, {full}, Process_Mode::Shown_No_Wait,
                          it->second.setting);
            return;
        }
    }
    // Reached for a name without a dot and for kinds that have no program of their own.
    QDesktopServices::openUrl(QUrl::fromLocalFile(text_of(full)));
}

}  // namespace winkit
