/*
 * Keeps independent picture windows in a map from handle to widget, and each call looks its widget
 * up by handle. The map owns the widgets, so erasing an entry destroys the window. Mouse events go
 * to the handler given at opening, while pictures come in as an image that the widget keeps and
 * repaints. An unknown handle is ignored or gives false, an empty title or a default size.
 */
#include "winkit/winkit_picture_window.h"

#include "winkit/winkit_access.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <map>
#include <memory>

namespace winkit {

namespace {

class Picture_Widget : public QWidget {
  public:
    Picture_Widget(int width, int height, Picture_Window_Handler handler)
        : QWidget(nullptr, Qt::Window), handler_(std::move(handler)) {
        resize(std::max(50, width), std::max(50, height));
    }
    void set_image(const QImage& image) {
        image_ = image;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (!image_.isNull()) p.drawImage(0, 0, image_);
    }
    void mousePressEvent(QMouseEvent* e) override {
        send(e->button() == Qt::RightButton ? Pane_Event::Right_Press : Pane_Event::Left_Press, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override { send(Pane_Event::Mouse_Move, e); }
    // The release of any button is reported as Left_Release, just as a press of any button but the
    // right one is Left_Press.
    void mouseReleaseEvent(QMouseEvent* e) override { send(Pane_Event::Left_Release, e); }

  private:
    void send(Pane_Event kind, QMouseEvent* e) {
        if (!handler_ || width() <= 0 || height() <= 0) return;
        const QPointF at = e->position();
        // The y is flipped to count from the bottom: 50 pixels down in a height of 200 gives 0.75.
        // The size test above keeps both divisors from being zero.
        handler_(kind, at.x() / width(), 1.0 - at.y() / height());
    }
    Picture_Window_Handler handler_;
    QImage image_;
};

std::map<int, std::unique_ptr<Picture_Widget>> windows;
int next_handle = 1;

Picture_Widget* find(int handle) {
    const auto it = windows.find(handle);
    return it == windows.end() ? nullptr : it->second.get();
}

}  // namespace

int Open_Picture_Window(std::string_view title, int width, int height, Picture_Window_Handler handler) {
    auto w = std::make_unique<Picture_Widget>(width, height, std::move(handler));
    w->setWindowTitle(QString::fromUtf8(title.data(), static_cast<int>(title.size())));
    w->show();
    // Handles only count up and are not reused after closing, so an old handle does not reach a
    // newer window.
    const int handle = next_handle++;
    windows[handle] = std::move(w);
    return handle;
}

bool Picture_Window_Open(int handle) {
    const auto* w = find(handle);
    // A window that the user closes is merely hidden: it counts as not open here, but its entry
    // stays until Close_Picture_Window.
    return w && w->isVisible();
}

void Close_Picture_Window(int handle) {
    windows.erase(handle);
}

void Set_Picture_Window_Title(int handle, std::string_view title) {
    if (auto* w = find(handle)) w->setWindowTitle(QString::fromUtf8(title.data(), static_cast<int>(title.size())));
}

std::string Picture_Window_Title(int handle) {
    const auto* w = find(handle);
    return w ? w->windowTitle().toStdString() : std::string();
}

Pane_Size Picture_Window_Size(int handle) {
    const auto* w = find(handle);
    return w ? Pane_Size{w->width(), w->height()} : Pane_Size{};
}

void Show_In_Picture_Window(int handle, const Graphics_Surface& surface) {
    if (auto* w = find(handle)) w->set_image(surface.Painted_At(w->width(), w->height()).image);
}

namespace detail {

void Close_Picture_Windows() {
    windows.clear();
}

}  // namespace detail

}  // namespace winkit
