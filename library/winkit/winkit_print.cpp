/*
 * Sends a picture or a text file to a printer or into a PDF file, whichever the user picks in a
 * form. Print_Picture and Print_Text hand print() a function that draws on a paged device; print()
 * asks for the destination through choose(), sets the device up, runs that function and turns the
 * outcome into a bool and a message. The PDF is first written under a temporary name and then
 * renamed. Print_Graphics adds a message box on top of Print_Picture and keeps quiet when the user
 * cancelled.
 */
#include "winkit_print.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "winkit_access.h"
#include "winkit_resource_dialog.h"
#include "winkit_save_target.h"

namespace winkit {

namespace {

// The length is passed on because a string_view need not end in a null character.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Where the pages go, as chosen in the print dialog: a printer, or the PDF file.
struct Destination {
    // When this is filled, print() goes to the printer and does not look at `pdf`.
    std::string printer;  // empty: the PDF file
    std::string pdf;
};

// Asks until there is a usable answer. An empty result means the user cancelled, with "Cancelled"
// in `message`; Print_Graphics compares against that exact word, so the two must change together.
std::optional<Destination> choose(std::string_view title, std::string& message) {
    const std::vector<std::string> printers = Printer_Names();
    const std::string first_name = std::string(title) + ".pdf";
    Dialog_Resource form;
    form.number = Print_Dialog_Number;
    form.title = "Print";
    Dialog_Control to =
        Make_Control(Print_Destination_Field, Dialog_Control_Kind::Combo, "Print to", 0, 0);
    to.items = printers;
    to.items.push_back("PDF file");
    to.number = 1;
    to.value = to.items.front();
    Dialog_Control file =
        Make_Control(Print_PDF_File_Field, Dialog_Control_Kind::Edit, "PDF file", 1, 0);
    file.value = first_name;
    // The form holds copies of both controls, so the answers are read back from it through
    // Find_Control and not from `to` or `file`. As it lives outside the loop, a second round shows
    // what was entered in the first.
    form.controls = {to, file};
    for (;;) {
        if (!Run_Form(form)) {
            message = "Cancelled";
            return std::nullopt;
        }
        // The choice counts from 1. With two printers, 1 and 2 are printers and 3 is the PDF file;
        // with none, 1 is already past the empty list and means the PDF file.
        const int chosen = Find_Control(form, Print_Destination_Field)->number;
        Destination d;
        if (chosen >= 1 && chosen <= static_cast<int>(printers.size())) {
            d.printer = printers[static_cast<std::size_t>(chosen - 1)];
            return d;
        }
        const std::string& typed = Find_Control(form, Print_PDF_File_Field)->value;
        // Blanks around the name are dropped: " plot " gives first = 1 and last = 4, hence the
        // four characters "plot". A name of blanks alone falls back to the suggested one.
        const auto first = typed.find_first_not_of(' ');
        d.pdf = first == std::string::npos
                    ? first_name
                    : typed.substr(first, typed.find_last_not_of(' ') - first + 1);
        // "plot" and "plot.v2" both become PDF files of their own names.
        if (QFileInfo(q(d.pdf)).suffix().compare("pdf", Qt::CaseInsensitive) != 0) d.pdf += ".pdf";
        // A file already there is the user's to give up; No shows the dialog again, where
        // another name can be typed or the printing cancelled.
        std::error_code ec;
        if (!std::filesystem::exists(d.pdf, ec) ||
            WMessageBox(Buttons_Yes_No, Icon_Question, 2, Replace_Existing_Question(d.pdf),
                        "Print") == Result_Yes_Or_OK)
            return d;
    }
}

// The device the pages go to: the printer or the PDF writer on a file; `out` puts the pages
// on it and says whether that went well.
using Pages = std::function<bool(QPagedPaintDevice& device)>;

// False comes with a reason in `message`. `out` runs once the orientation is set, so the width and
// height it reads from the device are those of the turned page.
bool print(std::string_view title, std::string& message, bool landscape, const Pages& out) {
    const auto destination = choose(title, message);
    if (!destination) return false;
    const auto orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    if (!destination->printer.empty()) {
        QPrinter printer(QPrinterInfo::printerInfo(q(destination->printer)),
                         QPrinter::HighResolution);
        printer.setDocName(q(title));
        printer.setPageOrientation(orientation);
        // The validity test comes first, so `out` does not start painting on a printer that Qt
        // could not set up.
        if (!printer.isValid() || !out(printer)) {
            message = "The printer " + destination->printer + " refused the pages";
            return false;
        }
        return true;
    }
    // The pages go beside the file first, so that a failure leaves an older file as it was.
    const std::string& name = destination->pdf;
    const std::string part = name + ".part";
    bool ok = false;
    {
        // The writer lives in its own block: its destructor is done with the file before the size
        // is read and the file renamed below.
        QPdfWriter writer(q(part));
        writer.setTitle(q(title));
        writer.setCreator("Marlinde Suite");
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(orientation);
        ok = out(writer);
    }
    std::error_code ec;
    // An empty file counts as a failure: it is not renamed, so the test below still finds it,
    // removes it and reports the error.
    if (ok && QFileInfo(q(part)).size() > 0) std::filesystem::rename(part, name, ec);
    if (!ok || ec || QFileInfo(q(part)).exists()) {
        std::filesystem::remove(part, ec);
        message = "The file " + name + " could not be written";
        return false;
    }
    return true;
}

}  // namespace

bool Printer_Available() {
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

// The default printer is put in front and skipped in the loop, so it does not appear twice.
// Without a default the system's order stands.
std::vector<std::string> Printer_Names() {
    std::vector<std::string> names;
    const QString preferred = QPrinterInfo::defaultPrinterName();
    if (!preferred.isEmpty()) names.push_back(preferred.toStdString());
    for (const QString& n : QPrinterInfo::availablePrinterNames())
        if (n != preferred) names.push_back(n.toStdString());
    return names;
}

bool Print_Graphics(const Graphics_Surface& picture, std::string_view title) {
    std::string message;
    if (Print_Picture(picture, title, message)) return true;
    if (message != "Cancelled") WMessageBox(Buttons_OK, Icon_Exclamation, 1, message, "Print");
    return false;
}

// The smaller of the two ratios wins, so neither side overruns the page. A picture of 800 by 400
// on a page of 2000 by 3000 has ratios 2.5 and 7.5; it becomes 2000 by 1000 with left 0 and top
// 1000. Both w and h must be above zero, as they are divisors.
Page_Place Place_On_Page(double w, double h, double page_width, double page_height) {
    Page_Place p;
    p.scale = std::min(page_width / w, page_height / h);
    p.width = w * p.scale;
    p.height = h * p.scale;
    p.left = (page_width - p.width) / 2;
    p.top = (page_height - p.height) / 2;
    return p;
}

bool Print_Picture(const Graphics_Surface& picture, std::string_view title, std::string& message) {
    const double w = picture.Width(), h = picture.Height();
    // A picture at least as wide as it is high, a square one included, goes on a landscape page.
    return print(title, message, w >= h, [&](QPagedPaintDevice& page) {
        QPainter painter;
        if (!painter.begin(&page)) return false;
        const Page_Place at = Place_On_Page(w, h, page.width(), page.height());
        painter.translate(at.left, at.top);
        // The origin has just moved to the picture's corner, so this clip keeps shapes that reach
        // beyond the picture out of the page's margins.
        painter.setClipRect(QRectF(0, 0, at.width, at.height));
        // The scale handed on does not go below 1, even where the picture itself is shrunk to fit
        // the page.
        detail::Paint_Shapes(painter, picture.Record(), picture.Background(), at.width, at.height,
                             std::max(1.0, at.scale), nullptr);
        return painter.end();
    });
}

// The text is read before the dialog opens, so an unreadable file is reported without asking for a
// destination. The path serves as the title, which makes "notes.txt.pdf" the suggested name for
// "notes.txt".
bool Print_Text(const std::string& path, std::string& message) {
    QFile file(q(path));
    if (!file.open(QIODevice::ReadOnly)) {
        message = "The file " + path + " cannot be read";
        return false;
    }
    const QString text = QString::fromUtf8(file.readAll());
    return print(path, message, false, [&](QPagedPaintDevice& device) {
        QTextDocument document;
        QFont fixed("Monospace");
        fixed.setStyleHint(QFont::TypeWriter);
        fixed.setPointSizeF(9);
        document.setDefaultFont(fixed);
        document.setPlainText(text);
        // The document lays itself out over as many pages as it needs.
        document.print(&device);
        return true;
    });
}

}  // namespace winkit
