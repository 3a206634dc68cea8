/*
 * Keeps Qt main windows in a table by handle and passes their events to the program's callbacks.
 * Calls that take a handle look it up first, so an unknown or closed one does nothing or gives an
 * empty, zero or false result. Command actions are entered by identifier, and enabling, checking
 * and triggering go through that entry. Closing a window takes it out of the table at once and
 * ends the nested loop waiting on it.
 */
#include "winkit/winkit_menu_window.h"

#include "winkit/winkit_access.h"

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <map>
#include <memory>

namespace winkit {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

class Picture_Area : public QWidget {
  public:
    // Points to the window's own handlers, not a copy, so they must outlast this widget's use of
    // them.
    explicit Picture_Area(const Menu_Window_Handlers* handlers) : handlers_(handlers) {
        setMouseTracking(false);
    }
    void set_image(const QImage& image) {
        image_ = image;
        update();
    }
    const QImage& image() const { return image_; }
    void send(Pane_Event kind, double x, double y) {
        if (handlers_->pane) handlers_->pane(kind, x, y);
    }
    void send_wheel(int step) {
        if (handlers_->wheel) handlers_->wheel(step);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (!image_.isNull()) p.drawImage(0, 0, image_);
    }
    void resizeEvent(QResizeEvent*) override { send(Pane_Event::Resized, 0, 0); }
    void mousePressEvent(QMouseEvent* e) override {
        mouse(e->button() == Qt::RightButton ? Pane_Event::Right_Press : Pane_Event::Left_Press, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override { mouse(Pane_Event::Mouse_Move, e); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) mouse(Pane_Event::Left_Release, e);
    }
    void wheelEvent(QWheelEvent* e) override {
        // Only the sign counts: a delta of 240 is one step, as 120 is. A purely sideways scroll
        // has y 0 and is dropped.
        if (e->angleDelta().y() != 0) send_wheel(e->angleDelta().y() > 0 ? 1 : -1);
    }

  private:
    void mouse(Pane_Event kind, QMouseEvent* e) {
        if (width() <= 0 || height() <= 0) return;
        // Qt counts y down from the top, the handlers up from the bottom: in an area of 400 by
        // 300, pixel (100, 75) is sent as (0.25, 0.75). A drag beyond the area gives fractions
        // outside 0 to 1.
        const QPointF at = e->position();
        send(kind, at.x() / width(), 1.0 - at.y() / height());
    }
    const Menu_Window_Handlers* handlers_;
    QImage image_;
};

class Menu_Window : public QMainWindow {
  public:
    explicit Menu_Window(Menu_Window_Handlers h) : handlers(std::move(h)) {
        area = new Picture_Area(&handlers);
        setCentralWidget(area);
    }
    Menu_Window_Handlers handlers;
    Picture_Area* area;
    std::map<int, QAction*> actions;
    std::vector<QLabel*> parts;
    QEventLoop* loop = nullptr;

  protected:
    void closeEvent(QCloseEvent* e) override {
        // The program closes the window (or keeps it) in its handler.
        if (!handlers.close_request) return;
        // Ignoring the event keeps Qt from hiding the window, so it stays until the handler calls
        // Close_Menu_Window.
        e->ignore();
        handlers.close_request();
    }
};

std::map<int, std::unique_ptr<Menu_Window>> windows;
// Only counts up, so a closed window's handle is not given to a later one.
int next_handle = 1;
Menu_Window_Loop_Responder loop_responder;

Menu_Window* find(int handle) {
    const auto it = windows.find(handle);
    return it == windows.end() ? nullptr : it->second.get();
}

// The action belongs to the menu or bar it is added to and goes with the window, so the lambda can
// hold a bare window pointer. A second action with the same identifier takes over the table entry.
QAction* add_action(Menu_Window* w, QWidget* where, const Menu_Item& item) {
    auto* action = new QAction(q(item.text), where);
    if (!item.status.empty()) action->setStatusTip(q(item.status));
    action->setCheckable(item.checkable);
    where->addAction(action);
    const int id = item.id;
    Menu_Window* window = w;
    QObject::connect(action, &QAction::triggered, [window, id] {
        if (window->handlers.command) window->handlers.command(id);
    });
    w->actions[id] = action;
    return action;
}

// An item with children becomes a submenu whatever its identifier, and the function calls itself
// for them; identifier 0 without children is a separator.
void add_items(Menu_Window* w, QMenu* menu, const std::vector<Menu_Item>& items) {
    for (const auto& item : items) {
        if (!item.items.empty())
            add_items(w, menu->addMenu(q(item.text)), item.items);
        else if (item.id == 0)
            menu->addSeparator();
        else
            add_action(w, menu, item);
    }
}

}  // namespace

int Open_Menu_Window(std::string_view title, int width, int height, const std::vector<Menu_Item>& menu,
                     const std::vector<Menu_Item>& tool_bar, int status_parts,
                     Menu_Window_Handlers handlers) {
    auto w = std::make_unique<Menu_Window>(std::move(handlers));
    w->setWindowTitle(q(title));
    for (const Menu_Item& m : menu) {
        if (!m.items.empty())
            add_items(w.get(), w->menuBar()->addMenu(q(m.text)), m.items);
        else if (m.id != 0)
            add_action(w.get(), w->menuBar(), m);
    }
    // The menu must be built first: a button looks for its command among the actions entered so
    // far and reuses that one, so both share enabled and checked state.
    if (!tool_bar.empty()) {
        QToolBar* bar = w->addToolBar("tools");
        for (const Menu_Item& b : tool_bar) {
            if (b.id == 0) {
                bar->addSeparator();
                continue;
            }
            const auto it = w->actions.find(b.id);
            if (it != w->actions.end()) {
                bar->addAction(it->second);
            } else {
                QAction* a = add_action(w.get(), bar, b);
                a->setToolTip(q(b.text));
            }
        }
    }
    for (int i = 0; i < status_parts; ++i) {
        auto* label = new QLabel;
        w->statusBar()->addWidget(label, 1);
        w->parts.push_back(label);
    }
    w->resize(std::max(100, width), std::max(100, height));
    // Showing can send Resized to the pane handler before the handle below exists, so the handler
    // must cope with not knowing it yet.
    w->show();
    const int handle = next_handle++;
    windows[handle] = std::move(w);
    return handle;
}

bool Menu_Window_Open(int handle) { return find(handle) != nullptr; }

void Close_Menu_Window(int handle) {
    const auto it = windows.find(handle);
    if (it == windows.end()) return;
    if (it->second->loop) it->second->loop->quit();
    it->second->hide();
    // Deleted later: the window may be closed from inside one of its own handlers.
    it->second.release()->deleteLater();
    // From here the handle is unknown, so later calls with it in the same handler do nothing,
    // though the window object lives until Qt deletes it.
    windows.erase(it);
}

std::string Menu_Window_Title(int handle) {
    const auto* w = find(handle);
    return w ? w->windowTitle().toStdString() : std::string();
}

Pane_Size Menu_Window_Size(int handle) {
    const auto* w = find(handle);
    return w ? Pane_Size{w->area->width(), w->area->height()} : Pane_Size{};
}

void Show_In_Menu_Window(int handle, const Graphics_Surface& surface) {
    if (auto* w = find(handle))
        w->area->set_image(surface.Painted_At(w->area->width(), w->area->height()).image);
}

bool Save_Menu_Window_Picture(int handle, const std::string& path) {
    const auto* w = find(handle);
    // Writes the image last shown, not a fresh painting; false when there is none.
    return w && !w->area->image().isNull() && w->area->image().save(q(path));
}

void Set_Menu_Window_Enabled(int handle, int id, bool enabled) {
    if (auto* w = find(handle))
        if (auto it = w->actions.find(id); it != w->actions.end()) it->second->setEnabled(enabled);
}

bool Menu_Window_Enabled(int handle, int id) {
    const auto* w = find(handle);
    if (!w) return false;
    const auto it = w->actions.find(id);
    return it != w->actions.end() && it->second->isEnabled();
}

void Set_Menu_Window_Checked(int handle, int id, bool checked) {
    if (auto* w = find(handle))
        if (auto it = w->actions.find(id); it != w->actions.end()) {
            // Qt ignores setChecked on an action that is not checkable, so this has to come first.
            it->second->setCheckable(true);
            it->second->setChecked(checked);
        }
}

bool Menu_Window_Checked(int handle, int id) {
    const auto* w = find(handle);
    if (!w) return false;
    const auto it = w->actions.find(id);
    return it != w->actions.end() && it->second->isChecked();
}

void Track_Menu_Window_Mouse(int handle, bool on) {
    if (auto* w = find(handle)) w->area->setMouseTracking(on);
}

void Set_Menu_Window_Status(int handle, int part, std::string_view text) {
    if (auto* w = find(handle))
        if (part >= 1 && part <= static_cast<int>(w->parts.size()))
            w->parts[static_cast<std::size_t>(part - 1)]->setText(q(text));
}

std::string Menu_Window_Status(int handle, int part) {
    const auto* w = find(handle);
    if (!w || part < 1 || part > static_cast<int>(w->parts.size())) return {};
    return w->parts[static_cast<std::size_t>(part - 1)]->text().toStdString();
}

void Trigger_Menu_Window_Command(int handle, int id) {
    if (auto* w = find(handle))
        if (auto it = w->actions.find(id); it != w->actions.end() && it->second->isEnabled())
            it->second->trigger();
}

void Post_Menu_Window_Command(int handle, int id) {
    // With the window as the timer's context, Qt drops the call if the window is destroyed first;
    // the fresh lookup covers one closed but not yet deleted.
    if (auto* w = find(handle))
        QTimer::singleShot(0, w, [handle, id] { Trigger_Menu_Window_Command(handle, id); });
}

void Send_Menu_Window_Pane_Event(int handle, Pane_Event event, double x, double y) {
    if (auto* w = find(handle)) w->area->send(event, x, y);
}

void Send_Menu_Window_Wheel(int handle, int step) {
    if (auto* w = find(handle)) w->area->send_wheel(step);
}

void Request_Menu_Window_Close(int handle) {
    if (auto* w = find(handle))
        if (w->handlers.close_request) w->handlers.close_request();
}

void Set_Menu_Window_Loop_Responder(Menu_Window_Loop_Responder responder) {
    loop_responder = std::move(responder);
}

void Run_Menu_Window_Loop(int handle) {
    Menu_Window* w = find(handle);
    if (!w) return;
    if (loop_responder) {
        loop_responder(handle);
        // The handle is looked up before each step because the responder, or the close handler,
        // may already have closed the window.
        if (find(handle)) Request_Menu_Window_Close(handle);
        if (find(handle)) Close_Menu_Window(handle);
        return;
    }
    QEventLoop loop;
    w->loop = &loop;
    loop.exec();
    // The window may be gone after exec(), so it is found again by handle; if still open, it must
    // not keep a pointer to this local loop.
    if (Menu_Window* still = find(handle)) still->loop = nullptr;
}

namespace detail {

void Close_Menu_Windows() {
    for (auto& [handle, w] : windows)
        if (w->loop) w->loop->quit();
    // Destroys the windows right here, unlike Close_Menu_Window, so this must not be called from
    // inside one of their handlers.
    windows.clear();
}

}  // namespace detail

}  // namespace winkit
