// What the layout tests measure in a window as it stands: captions of group boxes clear of
// the controls, controls clear of each other and inside what holds them, and grids that show
// all their columns and ten rows (all when they have fewer).

#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTableWidget>
#include <algorithm>

#include "winkit_access.h"

namespace winkit::detail {

namespace {

std::string name_of(QWidget* w, const std::map<QWidget*, int>& ids) {
    const auto it = ids.find(w);
    std::string name = it != ids.end() ? "control " + std::to_string(it->second) : "a control";
    if (auto* g = qobject_cast<QGroupBox*>(w))
        name += " (group \"" + g->title().toStdString() + "\")";
    return name;
}

QRect in_root(QWidget* w, QWidget* root, const QRect& r) {
    return QRect(w->mapTo(root, r.topLeft()), r.size());
}

QRect caption_of(QGroupBox* g) {
    QStyleOptionGroupBox option;
    option.initFrom(g);
    option.text = g->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = g->alignment();
    return g->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, g);
}

}  // namespace

std::vector<std::string> Layout_Faults(QWidget* root, const std::map<QWidget*, int>& ids) {
    std::vector<std::string> faults;
    root->ensurePolished();
    if (QLayout* l = root->layout()) l->activate();
    std::vector<QWidget*> shown;
    for (const auto& [w, id] : ids)
        if (w->isVisibleTo(root) && w->width() > 0) shown.push_back(w);
    for (QWidget* w : shown) {
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            const QRect caption = in_root(g, root, caption_of(g));
            bool holds = false;
            for (QWidget* other : shown) {
                if (other == g) continue;
                if (g->isAncestorOf(other)) holds = true;
                if (!other->isAncestorOf(g) &&
                    in_root(other, root, other->rect()).intersects(caption))
                    faults.push_back("the caption of " + name_of(g, ids) + " lies over " +
                                     name_of(other, ids));
            }
            if (!holds) faults.push_back(name_of(g, ids) + " holds no control");
        }
        // Controls of one holder do not lie over each other, and stay inside it.
        QWidget* parent = w->parentWidget();
        for (QWidget* other : shown)
            if (other != w && other->parentWidget() == parent && w < other &&
                w->geometry().intersects(other->geometry()))
                faults.push_back(name_of(w, ids) + " and " + name_of(other, ids) + " overlap");
        if (parent && !parent->rect().contains(w->geometry()))
            faults.push_back(name_of(w, ids) + " reaches outside what holds it");
        if (auto* grid = qobject_cast<QTableWidget*>(w)) {
            // A grid that the screen holds back shows what the screen has room for.
            const QScreen* screen = grid->screen();
            const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
            const bool held_back = grid->minimumWidth() >= room.width() * 9 / 10;
            int columns = 0;
            for (int c = 0; c < grid->columnCount(); ++c)
                columns += grid->horizontalHeader()->sectionSize(c);
            // A window on the screen tells by its scroll bar; one not shown yet by the widths.
            const bool scrolls = grid->isVisible() ? grid->horizontalScrollBar()->maximum() > 0
                                                   : columns > grid->viewport()->width();
            if (scrolls && !held_back)
                faults.push_back(name_of(w, ids) + " shows " +
                                 std::to_string(grid->viewport()->width()) + " of the " +
                                 std::to_string(columns) + " pixels of its " +
                                 std::to_string(grid->columnCount()) + " columns");
            const int rows = std::min(grid->rowCount(), 10);
            const int row_height = grid->verticalHeader()->defaultSectionSize();
            if (rows > 0 && grid->viewport()->height() < rows * row_height)
                faults.push_back(name_of(w, ids) + " shows " +
                                 std::to_string(grid->viewport()->height() / row_height) + " of " +
                                 std::to_string(rows) + " rows");
        }
    }
    return faults;
}

}  // namespace winkit::detail
