// The commands of every open window, found from Qt's own widgets, so that windows of any kind
// (main, dialog, menu, model and picture windows) are listed alike.

#include "winkit_commands.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QWidget>
#include <algorithm>
#include <set>
#include <utility>

namespace winkit {

namespace {

// Each listed command with the menus above it (their own actions), which must be enabled too.
struct Listed {
    QPointer<QAction> action;
    QPointer<QAbstractButton> button;  // a push button of a form, in place of an action
    std::vector<QPointer<QAction>> above;
    QPointer<QWidget> window;  // closed or gone: the command is no more
};
std::vector<Listed> listed;

// "&File" is shown as "File", "Fit && Plot" as "Fit & Plot".
std::string shown_text(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += text[i];
    }
    return out.section('\t', 0, 0).toStdString();
}

struct Lister {
    std::vector<Window_Command>& out;
    std::set<QAction*> seen;
    std::string window;
    std::vector<QPointer<QAction>> above;
    QWidget* widget = nullptr;

    void Add(QAction* a, const std::string& path) {
        seen.insert(a);
        bool enabled = a->isEnabled();
        for (const auto& m : above) enabled = enabled && m->isEnabled();
        out.push_back({window, path, enabled, a->isCheckable(), a->isChecked()});
        listed.push_back({a, nullptr, above, widget});
    }

    void Item(QAction* a, const std::string& path) {
        if (a->isSeparator() || !a->isVisible()) return;
        QMenu* sub = a->menu();
        if (!sub) return Add(a, path);
        above.emplace_back(a);
        for (QAction* b : sub->actions()) Item(b, path + " > " + shown_text(b->text()));
        above.pop_back();
    }
};

}  // namespace

std::vector<Window_Command> List_Window_Commands(bool push_buttons) {
    std::vector<Window_Command> out;
    listed.clear();
    // Windows and bars shown by the last command take their state first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        Lister lister{out, {}, w->windowTitle().toStdString(), {}, w};
        for (QMenuBar* bar : w->findChildren<QMenuBar*>()) {
            if (bar->window() != w || !bar->isVisible()) continue;
            for (QAction* a : bar->actions()) lister.Item(a, shown_text(a->text()));
        }
        for (QToolBar* bar : w->findChildren<QToolBar*>()) {
            if (bar->window() != w || !bar->isVisible()) continue;
            for (QAction* a : bar->actions()) {
                if (a->isSeparator() || !a->isVisible() || lister.seen.count(a)) continue;
                const QString text = a->text().isEmpty() ? a->toolTip() : a->text();
                lister.Add(a, "Tool bar > " + shown_text(text));
            }
        }
        if (!push_buttons) continue;
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            if (b->window() != w || !b->isVisible()) continue;
            out.push_back({lister.window, "Button > " + shown_text(b->text()), b->isEnabled(),
                           b->isCheckable(), b->isChecked()});
            listed.push_back({nullptr, b, {}, w});
        }
    }
    return out;
}

bool Trigger_Listed_Command(std::size_t index) {
    if (index >= listed.size() || !listed[index].window || !listed[index].window->isVisible())
        return false;
    if (QAbstractButton* b = listed[index].button) {
        if (!b->isEnabled() || !b->isVisible()) return false;
        b->click();
        return true;
    }
    if (!listed[index].action) return false;
    QAction* a = listed[index].action;
    if (!a->isEnabled()) return false;
    for (const auto& m : listed[index].above)
        if (!m || !m->isEnabled()) return false;
    a->trigger();
    return true;
}

std::uint64_t Shown_Windows_Digest() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Each window's title and picture, in an order that does not hang on the order Qt keeps.
    std::vector<std::pair<std::size_t, std::size_t>> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        const QImage image = w->grab().toImage();
        shown.emplace_back(
            qHash(w->windowTitle()),
            qHashBits(image.constBits(), static_cast<std::size_t>(image.sizeInBytes())));
    }
    std::sort(shown.begin(), shown.end());
    std::uint64_t digest = 1469598103934665603ull;
    for (const auto& [title, picture] : shown)
        for (std::size_t value : {title, picture})
            digest = (digest ^ static_cast<std::uint64_t>(value)) * 1099511628211ull;
    return digest;
}

}  // namespace winkit
