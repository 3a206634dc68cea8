/*
 * Keeps a single Qt window in the file-level pointer `frame`, and the other functions reach menu,
 * status bar, picture and timer through it. Opening builds the frame, moves the handlers into it,
 * fills the menu bar recursively while noting actions by id, and makes the picture the central
 * widget. From then on mouse, resize, close and timer events go out through the handlers. While no
 * window is open, the calls do nothing or return false or an empty result, so Open_Model_Window
 * has to come first.
 */
#include "winkit/winkit_model_window.h"

#include "winkit/winkit_access.h"

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QWheelEvent>
#include <map>
#include <memory>

namespace winkit {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Reads the handlers through a pointer at each event and tests each one first, so an empty handler
// just means that the event goes unreported.
class Model_Picture : public QWidget {
  public:
    explicit Model_Picture(Model_Window_Handlers* h) : h_(h) {}
    void set_image(const QImage& image) {
        image_ = image;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(192, 192, 192));
        // Drawn unscaled from the top left corner; the grey stays visible where the widget is
        // larger than the image.
        if (!image_.isNull()) p.drawImage(0, 0, image_);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (h_->press) h_->press(e->button() == Qt::RightButton ? 3 : 1, fx(e), fy(e));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (h_->move) h_->move(fx(e), fy(e));
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (h_->release) h_->release();
    }
    void wheelEvent(QWheelEvent* e) override {
        // A wheel step has no release after it and reports the centre of the picture, not the
        // pointer. Purely sideways scrolling has a y of 0 and is dropped.
        if (h_->press && e->angleDelta().y() != 0)
            h_->press(e->angleDelta().y() > 0 ? 4 : 5, 0.5, 0.5);
    }
    void resizeEvent(QResizeEvent*) override {
        if (h_->resized) h_->resized();
    }

  private:
    double fx(QMouseEvent* e) const { return e->position().x() / std::max(1, width()); }
    // Qt counts y downwards, so it is flipped: 75 pixels down in a height of 300 gives 0.75. The
    // divisor is at least 1, and a drag that leaves the widget can give values outside 0 to 1.
    double fy(QMouseEvent* e) const { return 1.0 - e->position().y() / std::max(1, height()); }
    Model_Window_Handlers* h_;
    QImage image_;
};

class Model_Frame : public QMainWindow {
  public:
    Model_Window_Handlers handlers;
    Model_Picture* picture = nullptr;
    std::map<int, QAction*> actions;
    std::vector<QLabel*> parts;
    QTimer timer;

  protected:
    void closeEvent(QCloseEvent* event) override {
        // Without a handler the event stays accepted and Qt hides the window; the frame object
        // lives on until it is closed or replaced.
        if (!handlers.close_request) return;
        // The program closes the window itself in its closing steps.
        event->ignore();
        // Queued, because the request may destroy this frame, which must not happen inside its own
        // closeEvent. The lambda holds a copy of the handler, which therefore outlives the frame.
        QMetaObject::invokeMethod(
            qApp, [request = handlers.close_request] { request(); }, Qt::QueuedConnection);
    }
};

std::unique_ptr<Model_Frame> frame;

void add_items(QMenu* menu, const std::vector<Menu_Item>& items) {
    for (const Menu_Item& item : items) {
        if (!item.items.empty()) {
            QMenu* sub = menu->addMenu(q(item.text));
            if (item.id != 0) frame->actions[item.id] = sub->menuAction();
            add_items(sub, item.items);
            continue;
        }
        if (item.id == 0 && item.text.empty()) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(q(item.text));
        a->setCheckable(item.checkable);
        const int id = item.id;
        // The id is captured by value because `item` does not outlast the opening call.
        // `triggered` comes from a choice or from trigger(), not from setChecked.
        QObject::connect(a, &QAction::triggered, [id] {
            if (frame && frame->handlers.command) frame->handlers.command(id);
        });
        // With a repeated id the last item wins in the map, though the earlier one still sends its
        // command.
        frame->actions[id] = a;
    }
}

QAction* action(int id) {
    if (!frame) return nullptr;
    const auto it = frame->actions.find(id);
    return it == frame->actions.end() ? nullptr : it->second;
}

}  // namespace

void Open_Model_Window(std::string_view title, int width, int height,
                       const std::vector<Menu_Item>& menu, Model_Window_Handlers handlers) {
    frame = std::make_unique<Model_Frame>();
    frame->handlers = std::move(handlers);
    frame->setWindowTitle(q(title));
    for (const Menu_Item& top : menu) {
        QMenu* m = frame->menuBar()->addMenu(q(top.text));
        if (top.id != 0) frame->actions[top.id] = m->menuAction();
        add_items(m, top.items);
    }
    // The address stays valid when `frame` is used later because the handlers are a member of the
    // heap object; the main window takes ownership of the picture.
    frame->picture = new Model_Picture(&frame->handlers);
    frame->setCentralWidget(frame->picture);
    QObject::connect(&frame->timer, &QTimer::timeout, [] {
        if (frame && frame->handlers.tick) frame->handlers.tick();
    });
    frame->resize(std::max(100, width), std::max(100, height));
    frame->show();
}

bool Model_Window_Open() { return frame && frame->isVisible(); }

void Close_Model_Window() { frame.reset(); }

void Set_Model_Status_Parts(const std::vector<int>& widths) {
    if (!frame) return;
    for (QLabel* l : frame->parts) {
        frame->statusBar()->removeWidget(l);
        // removeWidget only takes the label out of the bar, so it is deleted separately.
        delete l;
    }
    frame->parts.clear();
    for (int w : widths) {
        auto* l = new QLabel(frame.get());
        // A negative width makes the part stretch over the spare room. A positive one is divided
        // by 15 for the minimum in pixels: 1500 gives 100.
        frame->statusBar()->addWidget(l, w < 0 ? 1 : 0);
        if (w > 0) l->setMinimumWidth(w / 15);
        frame->parts.push_back(l);
    }
}

void Set_Model_Status_Text(int part, std::string_view text) {
    if (frame && part >= 1 && part <= static_cast<int>(frame->parts.size()))
        frame->parts[static_cast<std::size_t>(part - 1)]->setText(q(text));
}

std::string Model_Status_Text(int part) {
    if (frame && part >= 1 && part <= static_cast<int>(frame->parts.size()))
        return frame->parts[static_cast<std::size_t>(part - 1)]->text().toStdString();
    return "";
}

void Set_Model_Menu_Check(int id, bool checked) {
    if (QAction* a = action(id)) {
        // Qt ignores setChecked on an action that is not checkable, so this comes first.
        a->setCheckable(true);
        a->setChecked(checked);
    }
}

bool Model_Menu_Checked(int id) {
    const QAction* a = action(id);
    return a && a->isChecked();
}

void Set_Model_Menu_Enabled(int id, bool enabled) {
    if (QAction* a = action(id)) a->setEnabled(enabled);
}

bool Model_Menu_Enabled(int id) {
    const QAction* a = action(id);
    return a && a->isEnabled();
}

void Trigger_Model_Command(int id) {
    if (QAction* a = action(id); a && a->isEnabled()) a->trigger();
}

Pane_Size Model_Picture_Size() {
    if (!frame || !frame->picture) return {};
    return {frame->picture->width(), frame->picture->height()};
}

void Show_In_Model_Window(const Graphics_Surface& surface) {
    if (!frame || !frame->picture) return;
    // The picture is made at the widget's present size since painting does not scale; after a
    // resize the old image stays until the next call.
    const Pane_Size s = Model_Picture_Size();
    frame->picture->set_image(surface.Painted_At(s.width, s.height).image);
}

void Start_Model_Timer(int milliseconds) {
    if (frame) frame->timer.start(std::max(1, milliseconds));
}

void Stop_Model_Timer() {
    if (frame) frame->timer.stop();
}

bool Model_Timer_Running() { return frame && frame->timer.isActive(); }

namespace detail {

void Close_Model_Windows() { frame.reset(); }

}  // namespace detail

}  // namespace winkit
