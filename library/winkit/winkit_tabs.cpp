/*
 * Shows a Tabbed_Dialog as a Qt window and carries values between the caller's description and the
 * widgets. Tab_Window makes a widget for each control, fills the widgets with put and reads them
 * back with get. The program's handlers run between a get and a put, so they see what the user
 * entered and their changes appear at once. The description is edited in place and held by
 * reference, so it must outlive the window. With a responder set, Show_Tabbed_Dialog passes it the
 * description and builds no window.
 */
#include "winkit_tabs.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>

namespace winkit {

namespace {

Tabbed_Dialog_Responder tab_responder;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Red is in the lowest byte: 66058 is 10 + 256 * 2 + 65536 * 1, so red 10, green 2, blue 1.
// value_of is the inverse and drops any transparency.
QColor colour_of(int c) { return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255); }

int value_of(const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }

void paint_swatch(QPushButton* b, int colour) {
    b->setStyleSheet("background-color: " + colour_of(colour).name() + ";");
}

// The widgets of one dialog, built from its description and read back into it.
class Tab_Window {
  public:
    explicit Tab_Window(Tabbed_Dialog& d) : d_(d) {
        window_.setWindowTitle(q(d.title));
        auto* layout = new QVBoxLayout(&window_);
        tabs_ = new QTabWidget(&window_);
        // Tabs are added in page order, so a tab's index is its page's index; put and get rely on
        // this for `current_page` and the enabled state.
        for (Tab_Page& page : d.pages) {
            auto* scroll = new QScrollArea;
            auto* inner = new QWidget;
            auto* form = new QFormLayout(inner);
            for (Tab_Control& c : page.controls) form->addRow(q(c.label), make(c));
            scroll->setWidget(inner);
            scroll->setWidgetResizable(true);
            tabs_->addTab(scroll, q(page.title));
        }
        layout->addWidget(tabs_);
        auto* row = new QHBoxLayout;
        for (const auto& [id, text] : d.buttons) {
            auto* b = new QPushButton(q(text), &window_);
            // A plain copy for the lambda, since a structured binding cannot be captured before
            // C++20.
            const int button = id;
            QObject::connect(b, &QPushButton::clicked, [this, button] { press(button); });
            row->addWidget(b);
        }
        layout->addLayout(row);
        // Comes last, as it needs the tabs and all the widgets in the map.
        put();
    }
    void run() { window_.exec(); }
    QDialog& window() { return window_; }

  private:
    QWidget* make(Tab_Control& c) {
        QWidget* w = nullptr;
        switch (c.kind) {
            case Tab_Control_Kind::Label: w = new QLabel; break;
            case Tab_Control_Kind::Edit: w = new QLineEdit; break;
            case Tab_Control_Kind::Integer: {
                auto* s = new QSpinBox;
                // Set before put gives the value, because a spin box forces values into its range:
                // with the default maximum, 120000 shows as 99999, and the next get stores 99999.
                s->setRange(c.minimum, c.maximum);
                w = s;
                break;
            }
            case Tab_Control_Kind::Check: {
                auto* box = new QCheckBox;
                const int id = c.id;
                // `clicked` comes from the user's action and not from setChecked, so put does not
                // set off the handler.
                QObject::connect(box, &QCheckBox::clicked, [this, id] { change(id); });
                w = box;
                break;
            }
            case Tab_Control_Kind::Choice: {
                auto* box = new QComboBox;
                for (const auto& e : c.entries) box->addItem(q(e));
                const int id = c.id;
                // `activated` likewise reports only the user's choice, not setCurrentIndex.
                QObject::connect(box, &QComboBox::activated, [this, id] { change(id); });
                w = box;
                break;
            }
            case Tab_Control_Kind::Colour: {
                auto* b = new QPushButton("...");
                const int id = c.id;
                // Captures the number and finds the control again at each click, so no pointer
                // into the description is kept.
                QObject::connect(b, &QPushButton::clicked, [this, id, b] {
                    Tab_Control* t = Find_Control(d_, id);
                    const QColor chosen = QColorDialog::getColor(colour_of(t->value), &window_);
                    // A cancelled chooser returns an invalid colour; the old one stays.
                    if (!chosen.isValid()) return;
                    // Stored at once, because the button keeps no colour value that get could read
                    // later.
                    t->value = value_of(chosen);
                    paint_swatch(b, t->value);
                });
                w = b;
                break;
            }
        }
        // Numbers must be unique across all pages: a second control with the same number would
        // take the first one's place in the map.
        widgets_[c.id] = w;
        return w;
    }
    void put() {
        for (std::size_t p = 0; p < d_.pages.size(); ++p)
            tabs_->setTabEnabled(static_cast<int>(p), d_.pages[p].enabled);
        tabs_->setCurrentIndex(d_.current_page);
        for (Tab_Page& page : d_.pages)
            for (Tab_Control& c : page.controls) {
                // Handlers may change values, but the controls must remain those the window was
                // built from; a number added later has no widget here.
                QWidget* w = widgets_[c.id];
                w->setEnabled(c.enabled);
                switch (c.kind) {
                    case Tab_Control_Kind::Label: static_cast<QLabel*>(w)->setText(q(c.text)); break;
                    case Tab_Control_Kind::Edit: static_cast<QLineEdit*>(w)->setText(q(c.text)); break;
                    case Tab_Control_Kind::Integer: static_cast<QSpinBox*>(w)->setValue(c.value); break;
                    case Tab_Control_Kind::Check: static_cast<QCheckBox*>(w)->setChecked(c.checked); break;
                    case Tab_Control_Kind::Choice:
                        // Choices count from 1 and Qt's from 0. A value of 0 gives index -1,
                        // nothing selected, and get turns that back into 0. The entries are filled
                        // in by make alone, so a handler's change to them is not shown.
                        static_cast<QComboBox*>(w)->setCurrentIndex(c.value - 1);
                        break;
                    case Tab_Control_Kind::Colour: paint_swatch(static_cast<QPushButton*>(w), c.value); break;
                }
            }
    }
    void get() {
        d_.current_page = tabs_->currentIndex();
        for (Tab_Page& page : d_.pages)
            for (Tab_Control& c : page.controls) {
                QWidget* w = widgets_[c.id];
                switch (c.kind) {
                    case Tab_Control_Kind::Edit:
                        c.text = static_cast<QLineEdit*>(w)->text().toStdString();
                        break;
                    case Tab_Control_Kind::Integer: c.value = static_cast<QSpinBox*>(w)->value(); break;
                    case Tab_Control_Kind::Check: c.checked = static_cast<QCheckBox*>(w)->isChecked(); break;
                    case Tab_Control_Kind::Choice:
                        c.value = static_cast<QComboBox*>(w)->currentIndex() + 1;
                        break;
                    // Labels cannot be edited by the user, and colours are already stored by their
                    // chooser.
                    default: break;
                }
            }
    }
    void change(int id) {
        // `busy_` keeps a signal raised while put fills the widgets from calling the handler
        // again.
        if (busy_ || !d_.changed) return;
        get();
        d_.changed(d_, id);
        busy_ = true;
        put();
        busy_ = false;
    }
    void press(int button) {
        get();
        // Tested after get, so the last entries are kept; `pressed` is not called for this button.
        if (button == d_.exit_button) {
            window_.accept();
            return;
        }
        if (d_.pressed) d_.pressed(d_, button);
        put();
    }

    Tabbed_Dialog& d_;
    QDialog window_{QApplication::activeWindow()};
    QTabWidget* tabs_ = nullptr;
    std::map<int, QWidget*> widgets_;
    bool busy_ = false;
};

}  // namespace

// Gives the first match, or null for an unknown number. The pointer goes into the page's vector
// and holds only until controls or pages are added or removed.
Tab_Control* Find_Control(Tabbed_Dialog& dialog, int id) {
    for (Tab_Page& p : dialog.pages)
        for (Tab_Control& c : p.controls)
            if (c.id == id) return &c;
    return nullptr;
}

void Show_Tabbed_Dialog(Tabbed_Dialog& dialog) {
    if (tab_responder) {
        tab_responder(dialog);
        return;
    }
    Tab_Window w(dialog);
    w.run();
}

void Set_Tabbed_Dialog_Responder(Tabbed_Dialog_Responder responder) {
    tab_responder = std::move(responder);
}

// Builds a window of its own that is never run, whether or not a responder is set. False means the
// picture could not be saved.
bool Save_Tabbed_Dialog_Picture(Tabbed_Dialog& dialog, const std::string& path) {
    Tab_Window w(dialog);
    w.window().resize(640, 480);
    // The window has not been shown, so its style is applied here before it is drawn.
    w.window().ensurePolished();
    return w.window().grab().save(q(path));
}

}  // namespace winkit
