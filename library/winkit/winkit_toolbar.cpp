#include "winkit_toolbar.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QToolBar>
#include <array>

#include "winkit_access.h"

namespace winkit {

namespace {

// Guarded pointers: a bar goes with its window, and a later window may take the same address.
struct Slot {
    QPointer<QToolBar> bar;
    QPointer<QMainWindow> owner;
    std::vector<int> commands;
};
std::array<Slot, 2> bar_slots;

}  // namespace

void Set_Tool_Bar(int slot, const std::vector<Tool_Bar_Button>& buttons) {
    if (slot < 1 || slot > 2) return;
    QMainWindow* window = detail::Main_Window_Widget();
    Slot& s = bar_slots[slot - 1];
    // A bar of a window closed since is gone with it.
    if (!s.owner || s.owner != window) s = Slot{};
    if (s.bar) {
        window->removeToolBar(s.bar);
        delete s.bar;
        s.bar = nullptr;
    }
    s.commands.clear();
    if (!window || buttons.empty()) return;
    s.owner = window;
    s.bar = new QToolBar(QString("Tool bar %1").arg(slot), window);
    s.bar->setMovable(false);
    if (slot == 2) window->addToolBarBreak();
    window->addToolBar(Qt::TopToolBarArea, s.bar);
    for (const Tool_Bar_Button& b : buttons) {
        if (b.id == 0) {
            s.bar->addSeparator();
            continue;
        }
        QAction* action = detail::Command_Action(b.id, QString::fromStdString(b.text));
        if (!action) continue;
        // The button shows its own short text; the menu item keeps its own.
        if (!b.text.empty()) action->setIconText(QString::fromStdString(b.text));
        if (b.checkable) action->setCheckable(true);
        if (!b.tip.empty()) action->setToolTip(QString::fromStdString(b.tip));
        s.bar->addAction(action);
        s.commands.push_back(b.id);
    }
}

std::vector<int> Tool_Bar_Commands(int slot) {
    if (slot < 1 || slot > 2) return {};
    const Slot& s = bar_slots[slot - 1];
    if (!s.owner || !s.bar || s.owner != detail::Main_Window_Widget()) return {};
    return s.commands;
}

void Set_Command_Shortcut(int id, const std::string& keys) {
    QAction* action = detail::Command_Action(id, QString());
    if (action) action->setShortcut(QKeySequence(QString::fromStdString(keys)));
}

}  // namespace winkit
