#include "winkit_print.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "winkit_access.h"
#include "winkit_services.h"

namespace winkit {

namespace {

QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The PDF file the user names; nothing (and "Cancelled") when the dialog is left.
std::optional<std::string> pdf_name(std::string_view title, std::string& message) {
    File_Dialog d;
    d.filter = "PDF files|*.pdf|";
    d.title = "Print into a PDF file: " + std::string(title);
    d.initial = std::string(title) + ".pdf";
    const auto chosen = Save_File_Dialog(d);
    if (!chosen || chosen->find_first_not_of(' ') == std::string::npos) {
        message = "Cancelled";
        return std::nullopt;
    }
    std::string name = *chosen;
    if (std::filesystem::path(name).extension().empty()) name += ".pdf";
    return name;
}

// The device the pages go to: the printer the user chose in the print dialog, or the PDF
// writer on a file; `out` puts the pages on it and says whether that went well.
using Pages = std::function<bool(QPagedPaintDevice& device)>;

bool print(std::string_view title, std::string& message, bool landscape, const Pages& out) {
    if (Printer_Available()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(q(title));
        printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted) {
            message = "Cancelled";
            return false;
        }
        if (!out(printer)) {
            message = "The printer " + printer.printerName().toStdString() + " refused the pages";
            return false;
        }
        return true;
    }
    const auto name = pdf_name(title, message);
    if (!name) return false;
    bool ok = false;
    {
        QPdfWriter writer(q(*name));
        writer.setTitle(q(title));
        writer.setCreator("Marlinde Suite");
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        ok = out(writer);
    }
    if (!ok || QFileInfo(q(*name)).size() <= 0) {
        std::error_code ec;
        std::filesystem::remove(*name, ec);
        message = "The file " + *name + " could not be written";
        return false;
    }
    return true;
}

}  // namespace

bool Printer_Available() {
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool Print_Picture(const Graphics_Surface& picture, std::string_view title, std::string& message) {
    const double w = picture.Width(), h = picture.Height();
    return print(title, message, w >= h, [&](QPagedPaintDevice& page) {
        QPainter painter;
        if (!painter.begin(&page)) return false;
        const double scale = std::min(page.width() / w, page.height() / h);
        const double pw = w * scale, ph = h * scale;
        painter.translate((page.width() - pw) / 2, (page.height() - ph) / 2);
        painter.setClipRect(QRectF(0, 0, pw, ph));
        detail::Paint_Shapes(painter, picture.Record(), picture.Background(), pw, ph,
                             std::max(1.0, scale), nullptr);
        return painter.end();
    });
}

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
