// Printing: the kit's print dialog offers the printers and a PDF file, labelled; the PDF file is
// written where the user asks (the only choice without a printer), a file that cannot be written
// is said and leaves nothing behind, and a form's fields show their labels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "winkit/winkit.h"
#include "winkit/winkit_graphics.h"
#include "winkit/winkit_print.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;

std::string Read_File(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Printing : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::path(TEST_OUTPUT_DIR) / "print.try" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name() / "job.d";
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        wk::Set_Message_Box_Responder([this](const wk::Message_Box& box) {
            boxes.push_back(box.text);
            return int(wk::Result_Yes_Or_OK);
        });
        picture.Fill_Surface(wk::Colour_White);
        picture.Set_Colour(wk::Colour_Blue);
        picture.Line(0.1, 0.1, 0.9, 0.9);
        picture.Text(0.2, 0.8, "garnet");
        // A smoothly shaded facet, which a page gets at its own resolution.
        const double x[3] = {0.1, 0.9, 0.5}, y[3] = {0.1, 0.1, 0.9};
        const int colours[3] = {wk::Colour_Red, wk::Colour_Green, wk::Colour_Blue};
        picture.Gouraud_Polygon(x, y, 3, colours);
    }
    void TearDown() override {
        wk::Set_Form_Responder(nullptr);
        wk::Set_Message_Box_Responder(nullptr);
        fs::current_path(TEST_OUTPUT_DIR);
    }

    // The print dialog answered: the choice given by its text (none: left as offered) and the
    // PDF file's name (none: left as offered); nothing answers Cancel.
    void answer(std::optional<std::string> destination, std::optional<std::string> file) {
        wk::Set_Form_Responder([this, destination, file](wk::Dialog_Resource& form) {
            seen.push_back(form);
            if (!destination && !file) return false;
            wk::Dialog_Control* to = wk::Find_Control(form, wk::Print_Destination_Field);
            if (destination && *destination != "as offered")
                for (std::size_t k = 0; k < to->items.size(); ++k)
                    if (to->items[k] == *destination) to->number = static_cast<int>(k) + 1;
            if (file) wk::Find_Control(form, wk::Print_PDF_File_Field)->value = *file;
            return true;
        });
    }

    fs::path dir;
    wk::Graphics_Surface picture{400, 300};
    std::vector<std::string> boxes;
    std::vector<wk::Dialog_Resource> seen;
};

TEST_F(Printing, TheDialogOffersThePrintersAndAPdfFileLabelled) {
    answer(std::nullopt, std::nullopt);
    EXPECT_FALSE(wk::Print_Graphics(picture, "garnet plot"));
    ASSERT_EQ(seen.size(), 1u);
    const wk::Dialog_Resource& form = seen[0];
    EXPECT_EQ(form.title, "Print");
    EXPECT_EQ(form.number, wk::Print_Dialog_Number);
    const auto& to = form.controls.at(0);
    EXPECT_EQ(to.id, wk::Print_Destination_Field);
    EXPECT_EQ(to.kind, wk::Dialog_Control_Kind::Combo);
    EXPECT_EQ(to.text, "Print to");
    std::vector<std::string> offered = wk::Printer_Names();
    offered.push_back("PDF file");
    EXPECT_EQ(to.items, offered);
    // The default printer first; without one the PDF file is the choice offered.
    EXPECT_EQ(to.number, 1);
    const auto& file = form.controls.at(1);
    EXPECT_EQ(file.id, wk::Print_PDF_File_Field);
    EXPECT_EQ(file.text, "PDF file");
    EXPECT_EQ(file.value, "garnet plot.pdf");
    // Cancel prints nothing and says nothing.
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(Printing, APdfFileIsWrittenWhereAsked) {
    struct Case {
        const char* name;
        std::optional<std::string> destination, file;
        fs::path written;
    };
    // Without a printer the choice as offered is the PDF file.
    const std::string offered = wk::Printer_Available() ? "PDF file" : "as offered";
    const Case cases[] = {
        {"a folder with dots", "PDF file", "out.v2/plot.pdf", "out.v2/plot.pdf"},
        {"as offered", offered, std::nullopt, "garnet plot.pdf"},
        {"no extension", "PDF file", "plot.v1", "plot.v1.pdf"},
        {"upper case", "PDF file", "Plot.PDF", "Plot.PDF"},
        {"a blank name", "PDF file", "   ", "garnet plot.pdf"},
    };
    fs::create_directories(dir / "out.v2");
    for (const Case& c : cases) {
        answer(c.destination, c.file);
        boxes.clear();
        EXPECT_TRUE(wk::Print_Graphics(picture, "garnet plot")) << c.name;
        EXPECT_TRUE(boxes.empty()) << c.name;
        const std::string pdf = Read_File(dir / c.written);
        EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u) << c.name;
        EXPECT_NE(pdf.find("%%EOF"), std::string::npos) << c.name;
        EXPECT_FALSE(fs::exists(dir / (c.written.string() + ".part"))) << c.name;
        fs::remove(dir / c.written);
    }
}

// A PDF file already at the name is the user's: asked, No shows the dialog again (where the
// printing can be cancelled, leaving the file byte for byte, or another name typed), Yes
// replaces it.
TEST_F(Printing, AnExistingPdfFileIsReplacedOnlyOnTheUsersWord) {
    const std::string own = "%PDF-1.4 my own\r\n% keep me";
    struct Case {
        const char* what;
        int answer;                       // to the question
        std::optional<std::string> then;  // the name typed the second time
        bool replaced;
    } const cases[] = {
        {"No, then cancelled", 2, std::nullopt, false},
        {"No, then another name", 2, "another", false},
        {"Yes", 1, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "another.pdf");
        { std::ofstream(dir / "mine.pdf", std::ios::binary) << own; }
        int shown = 0;
        wk::Set_Form_Responder([&](wk::Dialog_Resource& form) {
            ++shown;
            wk::Dialog_Control* to = wk::Find_Control(form, wk::Print_Destination_Field);
            to->number = static_cast<int>(to->items.size());
            wk::Dialog_Control* file = wk::Find_Control(form, wk::Print_PDF_File_Field);
            if (shown == 1) {
                file->value = "mine";
                return true;
            }
            // The name typed before is offered again.
            EXPECT_EQ(file->value, "mine");
            if (!c.then) return false;
            file->value = *c.then;
            return true;
        });
        std::vector<std::string> asked;
        wk::Set_Message_Box_Responder([&](const wk::Message_Box& box) {
            asked.push_back(box.text);
            EXPECT_EQ(box.buttons, wk::Buttons_Yes_No);
            EXPECT_EQ(box.title, "Print");
            return c.answer;
        });
        EXPECT_EQ(wk::Print_Graphics(picture, "garnet plot"), c.replaced || c.then.has_value());
        EXPECT_EQ(asked, std::vector<std::string>{wk::Replace_Existing_Question("mine.pdf")});
        EXPECT_EQ(shown, c.answer == 1 ? 1 : 2);
        EXPECT_EQ(Read_File(dir / "mine.pdf") == own, !c.replaced);
        if (c.replaced) {
            EXPECT_EQ(Read_File(dir / "mine.pdf").rfind("%PDF-", 0), 0u);
        }
        EXPECT_EQ(fs::exists(dir / "another.pdf"), c.then.has_value());
        EXPECT_FALSE(fs::exists(dir / "mine.pdf.part"));
    }
}

TEST_F(Printing, AFileThatCannotBeWrittenIsSaidAndLeavesNothing) {
    answer("PDF file", "no.such/plot.pdf");
    EXPECT_FALSE(wk::Print_Graphics(picture, "garnet plot"));
    EXPECT_EQ(boxes, std::vector<std::string>{"The file no.such/plot.pdf could not be written"});
    EXPECT_TRUE(fs::is_empty(dir));
    // The call without the box gives the same reason.
    std::string message;
    EXPECT_FALSE(wk::Print_Picture(picture, "garnet plot", message));
    EXPECT_EQ(message, "The file no.such/plot.pdf could not be written");
}

// A PDF whose pages cannot take the place of the file (a folder of that name) is said, and its
// pages written beside it are taken away again.
TEST_F(Printing, APdfThatCannotTakeItsPlaceLeavesNoPartFile) {
    fs::create_directories(dir / "plot.pdf" / "inside");
    answer("PDF file", "plot.pdf");
    std::string message;
    EXPECT_FALSE(wk::Print_Picture(picture, "garnet plot", message));
    EXPECT_EQ(message, "The file plot.pdf could not be written");
    EXPECT_FALSE(fs::exists(dir / "plot.pdf.part"));
    EXPECT_TRUE(fs::is_directory(dir / "plot.pdf" / "inside"));
}

// A picture stands on the page as large as the page holds it, its shape kept, centred, and never
// past an edge: A4 at 300 dpi is 2480 by 3508 dots.
TEST(Page_Places, APictureFillsThePageWithoutPassingIt) {
    struct Case {
        const char* name;
        double w, h, page_w, page_h;
        double left, top, width, height;
    };
    const Case cases[] = {
        {"wide on a portrait page", 800, 400, 2480, 3508, 0, 1134, 2480, 1240},
        {"tall on a portrait page", 300, 900, 2480, 3508, 655.333333, 0, 1169.333333, 3508},
        {"wide on a landscape page", 1000, 500, 3508, 2480, 0, 363, 3508, 1754},
        {"the page's own shape", 248, 350.8, 2480, 3508, 0, 0, 2480, 3508},
        {"a small picture is enlarged", 10, 10, 2480, 3508, 0, 514, 2480, 2480},
    };
    for (const Case& c : cases) {
        const wk::Page_Place p = wk::Place_On_Page(c.w, c.h, c.page_w, c.page_h);
        EXPECT_NEAR(p.left, c.left, 1e-3) << c.name;
        EXPECT_NEAR(p.top, c.top, 1e-3) << c.name;
        EXPECT_NEAR(p.width, c.width, 1e-3) << c.name;
        EXPECT_NEAR(p.height, c.height, 1e-3) << c.name;
        EXPECT_NEAR(p.scale * c.w, p.width, 1e-6) << c.name;
        EXPECT_NEAR(p.scale * c.h, p.height, 1e-6) << c.name;
        EXPECT_LE(p.left + p.width, c.page_w + 1e-6) << c.name;
        EXPECT_LE(p.top + p.height, c.page_h + 1e-6) << c.name;
    }
}

TEST_F(Printing, ATextFileGoesThroughTheSameDialog) {
    std::ofstream("job.red") << "Title line of the job\n  1  2  3\n";
    answer("PDF file", "listing.pdf");
    std::string message;
    EXPECT_TRUE(wk::Print_Text("job.red", message)) << message;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(wk::Find_Control(seen[0], wk::Print_PDF_File_Field)->text, "PDF file");
    EXPECT_EQ(Read_File("listing.pdf").rfind("%PDF-", 0), 0u);
}

// A form shown to the user: every edit, number and choice stands beside its label, also before
// any group (a print form's one field once stood there without it).
TEST(Forms, EveryFieldShowsItsLabel) {
    wk::Dialog_Resource form;
    form.title = "Print";
    auto edit = wk::Make_Control(1, wk::Dialog_Control_Kind::Edit,
                                 "Printer (blank: the default printer)", 0, 0);
    auto number = wk::Make_Control(2, wk::Dialog_Control_Kind::Integer, "Copies", 0, 0);
    auto choice = wk::Make_Control(3, wk::Dialog_Control_Kind::Combo, "Print to", 0, 0);
    choice.items = {"lp0", "PDF file"};
    choice.number = 2;
    auto group = wk::Make_Control(4, wk::Dialog_Control_Kind::Group, "Page", 0, 0);
    auto inside = wk::Make_Control(5, wk::Dialog_Control_Kind::Edit, "Margin", 0, 0);
    form.controls = {edit, number, choice, group, inside};
    std::vector<std::string> labels;
    std::string chosen;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        for (QFormLayout* layout : shown->findChildren<QFormLayout*>())
            for (int row = 0; row < layout->rowCount(); ++row) {
                auto* label = layout->itemAt(row, QFormLayout::LabelRole);
                auto* field = layout->itemAt(row, QFormLayout::FieldRole);
                if (!label || !field || !field->widget()) continue;
                if (auto* l = qobject_cast<QLabel*>(label->widget()))
                    labels.push_back(l->text().toStdString());
            }
        if (auto* combo = shown->findChild<QComboBox*>()) {
            chosen = combo->currentText().toStdString();
            combo->setCurrentIndex(0);
        }
        shown->accept();
    });
    ASSERT_TRUE(wk::Run_Form(form));
    EXPECT_EQ(labels, (std::vector<std::string>{"Printer (blank: the default printer)", "Copies",
                                                "Print to", "Margin"}));
    EXPECT_EQ(chosen, "PDF file");
    // The choice the user made comes back by number and by text.
    EXPECT_EQ(wk::Find_Control(form, 3)->number, 1);
    EXPECT_EQ(wk::Find_Control(form, 3)->value, "lp0");
}

}  // namespace
