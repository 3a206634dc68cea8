// Resource dialogs of the kit, offscreen: a responder works them through the same calls a
// program uses; reals read with the last-error query, radio groups, grid cells and their
// states, nested dialogs, and a dialog the responder leaves open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>

#include "winkit/winkit.h"
#include "winkit/winkit_access.h"
#include "winkit/winkit_colour.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace winkit;
using K = Dialog_Control_Kind;

class Resource_Dialog : public ::testing::Test {
  protected:
    void SetUp() override {
        Initialise(0, nullptr);
        Set_Dialog_Responder([this](int number) {
            const auto it = scripts.find(number);
            if (it != scripts.end()) it->second();
        });
        Set_Message_Box_Responder([this](const Message_Box& b) {
            boxes.push_back(b.text);
            return 1;
        });
    }
    void TearDown() override {
        Set_Dialog_Responder(nullptr);
        Set_Message_Box_Responder(nullptr);
    }
    std::map<int, std::function<void()>> scripts;
    std::vector<std::string> boxes;
};

Dialog_Resource form(int number) {
    Dialog_Resource d{number, "Test", {}};
    d.controls.push_back(Make_Control(10, K::Real, "", 0, 0));
    auto r1 = Make_Control(11, K::Radio, "a", 1, 0);
    auto r2 = Make_Control(12, K::Radio, "b", 1, 1);
    auto r3 = Make_Control(13, K::Radio, "c", 2, 0);
    r1.group = r2.group = 1;
    r3.group = 2;
    d.controls.insert(d.controls.end(), {r1, r2, r3});
    auto grid = Make_Control(14, K::Grid, "", 3, 0, 1, 2);
    grid.columns = {{"x", Cell_Kind::Text, {}},
                    {"on", Cell_Kind::Check, {}},
                    {"kind", Cell_Kind::Combo, {"one", "two"}}};
    d.controls.push_back(grid);
    d.controls.push_back(Make_Control(20, K::Button, "Nested", 4, 0));
    d.controls.push_back(Make_Control(1, K::Button, "OK", 5, 0));
    d.controls.push_back(Make_Control(2, K::Button, "Cancel", 5, 1));
    return d;
}

TEST_F(Resource_Dialog, FieldsRadiosAndGridCells) {
    std::vector<int> changes;
    scripts[500] = [&] {
        Dlg_Put_Real(10, 1.23456, "(f8.3)");
        EXPECT_EQ(Dlg_Get_Text(10), "1.235");
        float v = 7.0f;
        Dlg_Put_Text(10, "1.5x");
        Dlg_Get_Real(10, v);
        EXPECT_EQ(Dlg_Last_Error(), 1);
        EXPECT_EQ(v, 7.0f);
        Dlg_Put_Text(10, " 2.5 ");
        Dlg_Get_Real(10, v);
        EXPECT_EQ(Dlg_Last_Error(), 0);
        EXPECT_EQ(v, 2.5f);
        // Radios exclude each other within their group only.
        Dlg_Put_Check(11, true);
        Dlg_Put_Check(13, true);
        Dlg_Put_Check(12, true);
        EXPECT_FALSE(Dlg_Get_Check(11));
        EXPECT_TRUE(Dlg_Get_Check(13));
        EXPECT_EQ(Dlg_Radio_Index(11, 12), 2);
        Dlg_Grid_Rows(14, 2);
        Dlg_Grid_Put_Check(14, 2, 2, true);
        Dlg_Grid_Put_Combo(14, 1, 3, 2);
        EXPECT_TRUE(Dlg_Grid_Get_Check(14, 2, 2));
        EXPECT_EQ(Dlg_Grid_Get_Combo(14, 1, 3), 2);
        Dlg_Grid_Get_Real(14, 1, 1, v);
        EXPECT_EQ(Dlg_Last_Error(), 1);  // an empty cell
        Dlg_Grid_State(14, 1, 2, Cell_Disabled);
        EXPECT_EQ(Dlg_Grid_Get_State(14, 1, 2), Cell_Disabled);
        Dlg_Grid_User_Check(14, 1, 2, true);  // a locked cell takes no click
        EXPECT_FALSE(Dlg_Grid_Get_Check(14, 1, 2));
        Dlg_Grid_State(14, 1, 1, Cell_Read_Only);
        EXPECT_EQ(Dlg_Grid_Get_State(14, 1, 1), Cell_Read_Only);
        Dlg_Grid_User_Check(14, 2, 2, false);
        EXPECT_EQ(Dlg_Grid_Current_Cell(14), (std::pair<int, int>{2, 2}));
        Dlg_Press_Button(1);
    };
    Dialog_Handlers handlers;
    handlers.changed = [&](int id) { changes.push_back(id); };
    EXPECT_EQ(Run_Dialog(form(500), handlers), 1);
    // Puts raise no change; the user's click on the grid does.
    EXPECT_EQ(changes, std::vector<int>{14});
}

// The entered values tell any change of a field, a radio, a grid's rows or any of its cells
// (text, check or choice) from another moment, and nothing else: labels and tabs do not count,
// and putting back what was there is no change.
TEST_F(Resource_Dialog, EnteredValuesTellEveryChange) {
    const std::vector<std::function<void()>> changes = {
        [] { Dlg_Put_Text(10, "2.51"); },
        [] { Dlg_Put_Check(12, true); },
        [] { Dlg_Grid_Rows(14, 3); },
        [] { Dlg_Grid_Put_Text(14, 2, 1, "y"); },
        [] { Dlg_Grid_Put_Check(14, 1, 2, true); },
        [] { Dlg_Grid_Put_Combo(14, 2, 3, 1); },
    };
    for (std::size_t k = 0; k <= changes.size(); ++k) {
        SCOPED_TRACE(k);
        scripts[501] = [&] {
            Dlg_Put_Text(10, "2.5");
            Dlg_Put_Check(11, true);
            Dlg_Put_Check(13, true);
            Dlg_Grid_Rows(14, 2);
            Dlg_Grid_Put_Combo(14, 2, 3, 2);
            const std::vector<std::string> opened = Dlg_Entered_Values();
            EXPECT_FALSE(opened.empty());
            Dlg_Put_Text(20, "a new button text");
            Dlg_Put_Text(10, "2.5");
            Dlg_Grid_Put_Combo(14, 2, 3, 2);
            if (k == changes.size())
                EXPECT_EQ(Dlg_Entered_Values(), opened);
            else {
                changes[k]();
                EXPECT_NE(Dlg_Entered_Values(), opened);
            }
            Dlg_Press_Button(2);
        };
        Run_Dialog(form(501), {});
    }
}

TEST_F(Resource_Dialog, NestedDialogsAndOneLeftOpen) {
    int nested_result = 0;
    scripts[500] = [&] {
        Dlg_Put_Text(10, "outer");
        Dlg_Press_Button(20);
        EXPECT_EQ(Dlg_Current(), 500);
        EXPECT_EQ(Dlg_Get_Text(10), "outer");
        Dlg_Press_Button(1);
        EXPECT_FALSE(Dlg_Open(500));
    };
    scripts[501] = [&] {
        EXPECT_EQ(Dlg_Current(), 501);
        Dlg_Put_Text(10, "inner");
        // Left open: cancelled.
    };
    Dialog_Handlers handlers;
    handlers.button = [&](int id) {
        if (id == 20) {
            nested_result = Run_Dialog(form(501), {});
            return false;
        }
        return id == 1 || id == 2;
    };
    EXPECT_EQ(Run_Dialog(form(500), handlers), 1);
    EXPECT_EQ(nested_result, 2);
    EXPECT_EQ(Dlg_Current(), 0);
}

TEST(File_Info, SizeAndTimeOfAFile) {
    Initialise(0, nullptr);
    EXPECT_FALSE(Query_File_Info("/nonexistent/file"));
    const auto info = Query_File_Info(TEST_DATA_DIR "/CMakeLists.txt");
    ASSERT_TRUE(info);
    EXPECT_GT(info->size, 0);
    EXPECT_GE(info->year, 2000);
    EXPECT_GE(info->month, 1);
    EXPECT_LE(info->second, 59);
}

}  // namespace

namespace {

// Keys as the user types them into the widget that has the focus.
void type_into(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(w, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
}

// A typed text is reported to the dialog's handler once it is entered, in a modeless dialog
// beside its window and in a modal one; text the program puts is not.
TEST(Edit_Fields, TheUsersTextIsReportedOnceEntered) {
    Dialog_Resource r{700, "Edits", {}};
    r.controls.push_back(Make_Control(30, K::Edit, "", 0, 0));
    r.controls.push_back(Make_Control(31, K::Real, "", 1, 0));
    r.controls.push_back(Make_Control(2, K::Button, "Close", 2, 0));
    std::vector<std::pair<int, std::string>> changes;
    Dialog_Handlers h;
    h.changed = [&changes](int id) { changes.push_back({id, Dlg_Get_Text(id)}); };
    Show_Modeless_Dialog(r, h);
    Dlg_Put_Text(30, "put by the program");
    QLineEdit* edit = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QLineEdit* e : top->findChildren<QLineEdit*>())
            if (e->text() == "put by the program") edit = e;
    ASSERT_NE(edit, nullptr);
    edit->clear();
    type_into(edit, "P 21/c");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (std::pair<int, std::string>{30, "P 21/c"}));
    // Entering the same text again reports nothing new.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
    EXPECT_EQ(changes.size(), 1u);
    Dlg_Unload(700);

    // The same in a modal dialog, typed while it runs.
    changes.clear();
    QTimer::singleShot(50, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
            if (e->text().isEmpty()) {
                type_into(e, "5.431");
                break;
            }
        Dlg_Press_Button(2);
    });
    h.changed = [&changes](int id) { changes.push_back({id, Dlg_Get_Text(id)}); };
    Run_Dialog(r, h);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].second, "5.431");
}

// A colour button holds the colour put into it; a click opens the chooser, and a colour chosen
// there (not a cancelled choice) is the button's and is reported.
TEST(Colour_Buttons, TheChoiceIsHeldAndReported) {
    Dialog_Resource r{701, "Colours", {}};
    r.controls.push_back(Make_Control(40, K::Colour, "", 0, 0));
    r.controls.push_back(Make_Control(2, K::Button, "Close", 1, 0));
    std::vector<std::pair<int, int>> changes;
    Dialog_Handlers h;
    h.changed = [&changes](int id) { changes.push_back({id, Dlg_Get_Integer(id)}); };
    Show_Modeless_Dialog(r, h);
    const int teal = 0 + 256 * 128 + 65536 * 128;
    Dlg_Put_Integer(40, teal);
    EXPECT_EQ(Dlg_Get_Integer(40), teal);
    QPushButton* button = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QPushButton* b : top->findChildren<QPushButton*>())
            if (b->text().isEmpty()) button = b;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->palette().button().color(), QColor(0, 128, 128));
    std::vector<int> offered;
    std::optional<int> answer;
    Set_Colour_Responder([&](int initial) {
        offered.push_back(initial);
        return answer;
    });
    button->click();  // cancelled
    answer = 255 + 256 * 200;
    button->click();
    Set_Colour_Responder(nullptr);
    EXPECT_EQ(offered, (std::vector<int>{teal, teal}));
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{40, 255 + 256 * 200}}));
    EXPECT_EQ(button->palette().button().color(), QColor(255, 200, 0));
    Dlg_Unload(701);
}

}  // namespace

// A dialog beside the main window goes when the window is closed: it is no longer open, and
// the next one of its number opens afresh (before, the kit still held the dialog that was
// gone, and reached it).
TEST(Modeless_Dialogs, OneThatWentWithItsWindowIsForgotten) {
    Open_Main_Window(400, 300, "beside", {}, {});
    Dialog_Resource r{701, "Beside", {}};
    r.controls.push_back(Make_Control(30, K::Edit, "", 0, 0));
    r.controls.push_back(Make_Control(2, K::Button, "Close", 1, 0));
    Show_Modeless_Dialog(r, {});
    ASSERT_TRUE(Dlg_Open(701));
    Close_Main_Window();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Dlg_Open(701));
    Open_Main_Window(400, 300, "again", {}, {});
    Show_Modeless_Dialog(r, {});
    EXPECT_TRUE(Dlg_Open(701));
    Dlg_Put_Text(30, "alive");
    EXPECT_EQ(Dlg_Get_Text(30), "alive");
    Dlg_Unload(701);
    Close_Main_Window();
}

namespace {

// A dialog window whose form holds nothing that grows in height is as high as the form, its
// rows together; one with a grid opens at the usual height, the grid taking the room.
TEST(Dialog_Windows, AFormThatDoesNotGrowKeepsItsRowsTogether) {
    Initialise(0, nullptr);
    for (bool with_grid : {false, true}) {
        SCOPED_TRACE(with_grid ? "with a grid" : "fields only");
        Dialog_Resource d{0, "Rows", {}};
        d.controls.push_back(Make_Control(0, K::Group, "Fields", 0, 0, 4, 2));
        for (int row = 1; row <= 3; ++row) {
            d.controls.push_back(Make_Control(0, K::Label, "Field:", row, 0));
            d.controls.push_back(Make_Control(100 + row, K::Edit, "", row, 1));
        }
        if (with_grid) d.controls.push_back(Make_Control(200, K::Grid, "Values", 4, 0, 1, 2));
        Open_Dialog_Window("Rows", d, {}, {}, {}, {});
        QMainWindow* window = detail::Dialog_Window_Widget();
        ASSERT_NE(window, nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        (void)window->grab();
        std::vector<QLineEdit*> edits;
        for (int id : {101, 102, 103}) {
            Dlg_Put_Text(id, "x");
            for (QLineEdit* e : window->findChildren<QLineEdit*>())
                if (e->text() == "x") edits.push_back(e);
            Dlg_Put_Text(id, "");
        }
        ASSERT_EQ(edits.size(), 3u);
        for (std::size_t k = 1; k < edits.size(); ++k) {
            const int gap =
                edits[k]->mapTo(window, QPoint()).y() - edits[k - 1]->mapTo(window, QPoint()).y();
            EXPECT_LT(gap, 2 * edits[k]->height()) << k;
        }
        if (with_grid)
            EXPECT_GE(window->height(), 760);
        else
            EXPECT_LT(window->height(), 400);
        Close_Dialog_Window();
    }
}

}  // namespace
