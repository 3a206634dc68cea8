/*
 * Fills modal Qt dialogs from the caller's structures, runs them, and on OK copies the user's
 * entries back into the same structures. Each entry point first asks its own file-level responder,
 * and a set responder's answer is returned before a widget is created. The widgets live only for
 * the duration of the call, so the structure passed in is what carries state between the caller,
 * the push-button callback and the dialog.
 */
#include "winkit_choices.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTableWidget>
#include <QVBoxLayout>

namespace winkit {

namespace {

// An empty function here means that the real dialog is shown, so setting an empty responder brings
// the dialog back.
Files_Dialog_Responder files_responder;
Radio_Dialog_Responder radio_responder;
Grid_Dialog_Responder grid_responder;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Turns name and pattern pairs into Qt's filter syntax: "Name|*.a;*.b|" splits into "Name",
// "*.a;*.b" and "", and gives "Name (*.a *.b)". The loop needs a complete pair, so the empty part
// after the closing bar is dropped.
QString filter_of(const std::string& filter) {
    QStringList parts = q(filter).split('|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << parts[i] + " (" + patterns.simplified() + ")";
    }
    return out.join(";;");
}

}  // namespace

std::optional<std::vector<std::string>> Open_Files_Dialog(const File_Dialog& dialog) {
    if (files_responder) return files_responder(dialog);
    const QStringList chosen = QFileDialog::getOpenFileNames(
        QApplication::activeWindow(), q(dialog.title), q(dialog.initial), filter_of(dialog.filter));
    // Qt returns an empty list on Cancel, so a list returned from the real dialog holds at least
    // one name.
    if (chosen.isEmpty()) return std::nullopt;
    std::vector<std::string> names;
    // Qt writes paths with forward slashes; callers get the platform's own separators.
    for (const QString& c : chosen) names.push_back(QDir::toNativeSeparators(c).toStdString());
    return names;
}

void Set_Files_Dialog_Responder(Files_Dialog_Responder responder) {
    files_responder = std::move(responder);
}

bool Show_Radio_Dialog(Radio_Dialog& dialog) {
    if (radio_responder) return radio_responder(dialog);
    QDialog window(QApplication::activeWindow());
    window.setWindowTitle(q(dialog.title));
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QGroupBox(q(dialog.group), &window);
    auto* inner = new QVBoxLayout(box);
    QButtonGroup group(&window);
    for (const Radio_Button& b : dialog.buttons) {
        auto* r = new QRadioButton(q(b.text), box);
        // When no identifier equals the chosen one, the dialog opens with no button checked.
        r->setChecked(b.id == dialog.chosen);
        group.addButton(r, b.id);
        inner->addWidget(r);
    }
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    if (window.exec() != QDialog::Accepted) return false;
    // checkedId is -1 while no button is checked; OK then leaves the caller's value as it was.
    if (group.checkedId() != -1) dialog.chosen = group.checkedId();
    return true;
}

void Set_Radio_Dialog_Responder(Radio_Dialog_Responder responder) {
    radio_responder = std::move(responder);
}

bool Show_Grid_Dialog(Grid_Dialog& dialog) {
    if (grid_responder) return grid_responder(dialog);
    QDialog window(QApplication::activeWindow());
    window.setWindowTitle(q(dialog.title));
    auto* layout = new QVBoxLayout(&window);
    if (!dialog.heading.empty()) {
        auto* label = new QLabel(q(dialog.heading), &window);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    // The column count is fixed here for the whole dialog. With 3 columns, a row of 5 cells shows
    // the first three, and the other two keep their values.
    const int columns = static_cast<int>(dialog.columns.size());
    auto* table = new QTableWidget(static_cast<int>(dialog.cells.size()), columns, &window);
    QStringList headings;
    for (const auto& c : dialog.columns) headings << q(c);
    table->setHorizontalHeaderLabels(headings);
    table->horizontalHeader()->setStretchLastSection(true);
    // Also run after each push button, whose callback may have added or removed rows; hence the
    // row count is set anew.
    auto put_cells = [&] {
        table->setRowCount(static_cast<int>(dialog.cells.size()));
        for (int r = 0; r < static_cast<int>(dialog.cells.size()); ++r)
            for (int c = 0; c < columns && c < static_cast<int>(dialog.cells[r].size()); ++c)
                table->setItem(r, c, new QTableWidgetItem(q(dialog.cells[r][c])));
    };
    auto get_cells = [&] {
        for (int r = 0; r < static_cast<int>(dialog.cells.size()); ++r)
            for (int c = 0; c < columns && c < static_cast<int>(dialog.cells[r].size()); ++c)
                if (table->item(r, c)) dialog.cells[r][c] = table->item(r, c)->text().toStdString();
    };
    put_cells();
    layout->addWidget(table);
    auto* form = new QFormLayout;
    std::vector<QLineEdit*> edits;
    for (const auto& f : dialog.fields) {
        auto* e = new QLineEdit(q(f.value), &window);
        form->addRow(q(f.label), e);
        edits.push_back(e);
    }
    layout->addLayout(form);
    auto* row = new QHBoxLayout;
    for (const Radio_Button& b : dialog.buttons) {
        auto* button = new QPushButton(q(b.text), &window);
        const int id = b.id;
        // The references stay valid because clicks arrive only while exec runs below; the
        // identifier is copied because the loop variable is gone by then.
        QObject::connect(button, &QPushButton::clicked, [&, id] {
            // The callback must see what the user has typed so far, so cells and fields are stored
            // before it runs. Those edits stay in the structure even if the user cancels
            // afterwards.
            get_cells();
            for (std::size_t i = 0; i < edits.size(); ++i)
                dialog.fields[i].value = edits[i]->text().toStdString();
            if (dialog.pressed) dialog.pressed(dialog, id);
            put_cells();
        });
        row->addWidget(button);
    }
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
    layout->addWidget(buttons);
    if (window.exec() != QDialog::Accepted) return false;
    get_cells();
    for (std::size_t i = 0; i < edits.size(); ++i)
        dialog.fields[i].value = edits[i]->text().toStdString();
    return true;
}

void Set_Grid_Dialog_Responder(Grid_Dialog_Responder responder) {
    grid_responder = std::move(responder);
}

}  // namespace winkit
