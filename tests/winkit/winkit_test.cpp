// The windowing kit: the mapping of data units onto the picture, boxes and dialogs answered
// by a responder, text windows, and processes started without a shell.

#include "winkit/winkit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <array>
#include <fstream>
#include <string>

#include "support/winkit_pictures.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

TEST(Plot_Frame, DataUnitsMapOntoThePlotArea) {
    // 200 x 100 pixels and drawing units; the frame from 0.25 to 0.75 of the picture both ways.
    winkit::Graphics_Surface canvas(200, 100, 200.0, 100.0);
    canvas.Clear(winkit::Colour_White);
    canvas.Set_Plot_Area(0.25, 0.25, 0.75, 0.75);
    canvas.Set_Data_Units(0.0, 10.0, -5.0, 5.0);
    // A vertical line at x = 5 (pixel 100) from y = -5 to 5 (rows 75 down to 25).
    canvas.Segment(5.0, -5.0, 5.0, 5.0, winkit::Colour_Green, 1);
    // Nothing is drawn outside the frame.
    canvas.Segment(-100.0, 0.0, 100.0, 0.0, winkit::Colour_Blue, 1);
    const winkit::Pixel_Buffer image = canvas.Pixels();
    EXPECT_EQ(image.At(100, 30), winkit::Colour_Green);
    EXPECT_EQ(image.At(110, 30), winkit::Colour_White);
    EXPECT_EQ(image.At(120, 50), winkit::Colour_Blue);
    EXPECT_EQ(image.At(20, 50), winkit::Colour_White);

    double x, y;
    canvas.Units_To_Data(150.0, 75.0, x, y);
    EXPECT_DOUBLE_EQ(x, 10.0);
    EXPECT_DOUBLE_EQ(y, 5.0);
    canvas.Data_To_Units(5.0, -5.0, x, y);
    EXPECT_DOUBLE_EQ(x, 100.0);
    EXPECT_DOUBLE_EQ(y, 25.0);
}

// The width the kit gives for a text is the width it paints: the ink of a painted text lies
// within it and fills it but for the side bearings; a font twice as high is about twice as wide.
TEST(Texts, TheMeasuredWidthIsThePaintedOne) {
    winkit::Graphics_Surface canvas(800, 600);
    canvas.Fill_Surface(winkit::Colour_White);
    canvas.Set_Area(0, 0, 1, 1);
    canvas.Set_Units(0, 0, 1, 1);
    canvas.Set_Font(102, 0, 0.012, 0.05);
    canvas.Set_Colour(0);
    canvas.Set_Alignment(winkit::Align_Left);
    const std::string text = "88888.8";
    const double measured = canvas.Text_Width(text) * 800.0;
    canvas.Text(0.1, 0.5, text);
    const winkit::Pixel_Buffer image = canvas.Pixels();
    int first = 800, last = -1;
    for (int x = 0; x < 800; ++x)
        for (int y = 0; y < 600; ++y)
            if ((image.At(x, y) & 255) < 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    ASSERT_GE(last, first);
    const double ink = last - first + 1;
    EXPECT_LE(ink, measured + 1.0);
    EXPECT_GE(ink, 0.85 * measured - 2.0);
    EXPECT_GE(first, 79);  // the text starts at its point, a tenth of the width in
    canvas.Set_Font(102, 0, 0.024, 0.1);
    EXPECT_NEAR(canvas.Text_Width(text) * 800.0, 2.0 * measured, 0.1 * measured);
    EXPECT_EQ(canvas.Text_Width(""), 0.0);
    EXPECT_LE(canvas.Text_Width(std::string(400, 'W')), 0.98);
}

TEST(Plot_Frame, ColoursAreRedPlusGreenAndBlueSteps) {
    winkit::Graphics_Surface canvas(50, 50, 1.0, 1.0);
    canvas.Set_Plot_Area(0.0, 0.0, 1.0, 1.0);
    canvas.Set_Data_Units(0.0, 1.0, 0.0, 1.0);
    canvas.Data_Rectangle(0.0, 0.0, 1.0, 1.0, 255 + 256 * 128 + 65536 * 64);
    EXPECT_EQ(winkit_test::Picture_Of(canvas).pixel(25, 25), QColor(255, 128, 64).rgb());
}

TEST(Message_Boxes, AResponderAnswersInsteadOfTheUser) {
    std::vector<winkit::Message_Box> seen;
    winkit::Set_Message_Box_Responder([&seen](const winkit::Message_Box& box) {
        seen.push_back(box);
        return winkit::Result_No;
    });
    EXPECT_EQ(winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Question, 1, "Replace?   ",
                                  "Title  "),
              winkit::Result_No);
    EXPECT_EQ(winkit::Last_Box_Result(), winkit::Result_No);
    winkit::Set_Message_Box_Responder(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Replace?");
    EXPECT_EQ(seen[0].title, "Title");
    EXPECT_EQ(seen[0].icon, winkit::Icon_Question);
}

// The programs part a box's lines by a carriage return, as their messages are written, or by
// CR LF: a lone carriage return is no line break to Qt, which would show the lines run together.
// The box shown breaks the line at each.
TEST(Message_Boxes, ACarriageReturnIsALineBreakOfTheBoxShown) {
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {
        {"one\rtwo", "one\ntwo"},
        {"one\r\ntwo", "one\ntwo"},
        {"one\ntwo", "one\ntwo"},
        {"one\r\rtwo", "one\n\ntwo"},
        {"Pattern#  2\r => multi.zid, line 12", "Pattern#  2\n => multi.zid, line 12"},
    };
    winkit::Initialise(0, nullptr);
    winkit::Set_Message_Box_Responder(nullptr);
    for (const auto& c : cases) {
        std::string shown;
        // The box is read and closed as soon as it is up, whenever that is.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            shown = box->text().toStdString();
            box->accept();
        });
        poll.start(0);
        winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Information, 1, c.given, "Lines");
        poll.stop();
        EXPECT_EQ(shown, c.shown) << c.given;
    }
}

TEST(Text_Windows, TextIsAppendedAfterTheLastCharacter) {
    const int w = winkit::Open_Text_Window("Info Window", 300, 200, true, true);
    EXPECT_TRUE(winkit::Text_Window_Open(w));
    winkit::Append_Text_Window(w, "one\n");
    winkit::Append_Text_Window(w, "two\n");
    EXPECT_EQ(winkit::Text_Window_Text(w), "one\ntwo\n");
    winkit::Close_Text_Window(w);
    EXPECT_FALSE(winkit::Text_Window_Open(w));
}

// The view of a text window follows what is appended while it stands at the end; moved up by
// the user it stays, and moved back to the end it follows again.
TEST(Text_Windows, TheViewFollowsTheNewestLineUnlessMovedUp) {
    const int w = winkit::Open_Text_Window("Output", 300, 200, true, true);
    QPlainTextEdit* text = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == "Output")
            text = top->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(text);
    QScrollBar* bar = text->verticalScrollBar();
    for (int k = 1; k <= 60; ++k) winkit::Append_Text_Window(w, "line " + std::to_string(k) + "\n");
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(3);
    winkit::Append_Text_Window(w, "one more\n");
    EXPECT_EQ(bar->value(), 3);
    bar->setValue(bar->maximum());
    winkit::Append_Text_Window(w, "and another\n");
    EXPECT_EQ(bar->value(), bar->maximum());
    winkit::Close_Text_Window(w);
}

TEST(Text_Viewer, CloseAndEscapeEndTheModalViewer) {
    const std::string file = std::string(TEST_OUTPUT_DIR) + "/viewer.txt";
    std::ofstream(file) << "a listing\n";
    // What the user does once the viewer is up: Close the first time, Escape the second.
    for (const bool escape : {false, true}) {
        bool closed_by_us = false;
        QTimer::singleShot(50, [&closed_by_us, escape] {
            QWidget* viewer = QApplication::activeModalWidget();
            if (!viewer) return;
            if (escape) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(viewer, &key);
                closed_by_us = true;
                return;
            }
            for (QPushButton* b : viewer->findChildren<QPushButton*>())
                if (b->text() == "Close") {
                    b->click();
                    closed_by_us = true;
                    return;
                }
            // No Close button: the test fails, and does not wait.
            viewer->close();
        });
        winkit::View_Text_File("Listing", file);
        EXPECT_TRUE(closed_by_us) << escape;
    }
}

TEST(Processes, ArgumentsReachTheProgramAsTheyAre) {
    // test(1) compares its two texts: equal only when no shell split or expanded them.
    const std::string text = "a b; echo $HOME > x | y";
    EXPECT_EQ(winkit::Start_Process("test", {text, "=", text}, winkit::Process_Mode::Hidden_Wait),
              0);
    EXPECT_EQ(winkit::Start_Process("test", {text, "=", "a"}, winkit::Process_Mode::Hidden_Wait),
              1);
    int told = 0;
    winkit::Set_Message_Box_Responder([&told](const winkit::Message_Box&) {
        ++told;
        return int(winkit::Result_Yes_Or_OK);
    });
    EXPECT_EQ(winkit::Start_Process("no-such-program-here", {}, winkit::Process_Mode::Shown_Wait),
              -1);
    EXPECT_EQ(
        winkit::Start_Process("no-such-program-here", {}, winkit::Process_Mode::Shown_No_Wait), -1);
    winkit::Set_Message_Box_Responder(nullptr);
    EXPECT_EQ(told, 2);
}

}  // namespace
