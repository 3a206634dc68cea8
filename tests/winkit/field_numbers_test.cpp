// A field of several numbers (a cell's axes, a point) read as a free-format list: blanks or
// commas between the values, each value read whole by the grammar of a number, the count the
// field takes and no other. Every form that a list read takes for other numbers is refused with
// a message naming the field, the values kept; the forms of a list are read as the numbers typed.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace winkit;

struct Case {
    std::string text;
    std::vector<float> read;  // the values taken; empty: refused
    std::string refusal = {};
};

TEST(Field_Numbers, AListIsReadWholeOrRefusedNamingTheField) {
    const std::vector<Case> cases = {
        {"5 6 7", {5, 6, 7}},
        {"  5\t6   7  ", {5, 6, 7}},
        {"5,6,7", {5, 6, 7}},
        {"5, 6, 7", {5, 6, 7}},
        {"0.5 -.25 1.E1", {0.5f, -0.25f, 10}},
        {"+6 6.000000000000000000e+00 7", {6, 6, 7}},
        {"5 6", {}, "The field Cell axes holds 2 numbers where it takes 3: 5 6"},
        {"5 6 7 8", {}, "The field Cell axes holds 4 numbers where it takes 3: 5 6 7 8"},
        {"5 6 1,5", {}, "The word 1,5 in the field Cell axes is not a number: 5 6 1,5"},
        // A decimal comma where blanks separate the values: read as a separator, it would make
        // the count up with other numbers.
        {"5,5 7", {}, "The word 5,5 in the field Cell axes is not a number: 5,5 7"},
        {"5 6 1+5", {}, "The word 1+5 in the field Cell axes is not a number: 5 6 1+5"},
        {"15-1 6 7", {}, "The word 15-1 in the field Cell axes is not a number: 15-1 6 7"},
        {"5 4d-1 7", {}, "The word 4d-1 in the field Cell axes is not a number: 5 4d-1 7"},
        {"2*0.4 7", {}, "The word 2*0.4 in the field Cell axes is not a number: 2*0.4 7"},
        {"1/2 6 7", {}, "The word 1/2 in the field Cell axes is not a number: 1/2 6 7"},
        {"5 6 7 junk", {}, "The word junk in the field Cell axes is not a number: 5 6 7 junk"},
        {"5 nan 7", {}, "The number nan in the field Cell axes is not finite: 5 nan 7"},
        {"5 6 1e400", {}, "The number 1e400 in the field Cell axes is not finite: 5 6 1e400"},
        {"5,,7", {}, "The field Cell axes holds an empty value between commas: 5,,7"},
        {",5,6,7", {}, "The field Cell axes holds an empty value between commas: ,5,6,7"},
        {"5,6,7,", {}, "The field Cell axes holds an empty value between commas: 5,6,7,"},
        {"   ", {}, "The field Cell axes holds no number"},
    };
    for (const Case& c : cases) {
        std::array<float, 3> values = {-1, -2, -3};
        const std::string refusal = Field_Numbers_Refusal(c.text, "Cell axes", values);
        EXPECT_EQ(refusal, c.refusal) << c.text;
        if (c.read.empty())
            EXPECT_EQ(values, (std::array<float, 3>{-1, -2, -3})) << c.text;
        else
            EXPECT_EQ(std::vector<float>(values.begin(), values.end()), c.read) << c.text;
    }
}

// A field of one number is one word, as the kit's real field reads it: a list there is refused.
TEST(Field_Numbers, OneNumberIsOneWord) {
    for (const std::string text : {"0,5 0 0", "2.0 0.5", "1.5418 junk", "0,0,1", "1,5"}) {
        std::array<float, 1> value = {7};
        EXPECT_EQ(Field_Numbers_Refusal(text, "Lambda", value),
                  "The word " + text + " in the field Lambda is not a number: " + text);
        EXPECT_EQ(value[0], 7);
    }
    std::array<float, 1> value = {7};
    EXPECT_EQ(Field_Numbers_Refusal(" 1.5406 ", "Lambda", value), "");
    EXPECT_EQ(value[0], 1.5406f);
}

class Field_Numbers_In_Dialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        Initialise(0, nullptr);
        Set_Message_Box_Responder([this](const Message_Box& b) {
            boxes.push_back(b.text);
            return 1;
        });
    }
    void TearDown() override {
        Set_Dialog_Responder(nullptr);
        Set_Form_Responder(nullptr);
        Set_Message_Box_Responder(nullptr);
    }
    std::vector<std::string> boxes;
};

TEST_F(Field_Numbers_In_Dialogs, TheDialogsAndTheFormsFieldsNameTheirLabel) {
    Dialog_Resource d{300, "Point", {}};
    d.controls.push_back(Make_Control(0, Dialog_Control_Kind::Label, "(x, y, z):", 0, 0));
    d.controls.push_back(Make_Control(10, Dialog_Control_Kind::Edit, "", 0, 1));
    d.controls.push_back(Make_Control(1, Dialog_Control_Kind::Button, "OK", 1, 0));
    std::array<float, 3> point = {1, 2, 3};
    Set_Dialog_Responder([&](int) {
        EXPECT_EQ(Dlg_Field_Name(10), "(x, y, z)");
        Dlg_Put_Text(10, "");
        EXPECT_FALSE(Dlg_Get_Reals(10, point));  // empty: no box
        EXPECT_TRUE(boxes.empty());
        Dlg_Put_Text(10, "0.1 0.2 1+5");
        EXPECT_FALSE(Dlg_Get_Reals(10, point));
        EXPECT_EQ(Dlg_Last_Error(), 1);
        Dlg_Put_Text(10, "0.1,0.2,0.3");
        EXPECT_TRUE(Dlg_Get_Reals(10, point));
        EXPECT_EQ(Dlg_Last_Error(), 0);
        Dlg_Press_Button(1);
    });
    Run_Dialog(d, {});
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "The word 1+5 in the field (x, y, z) is not a number: 0.1 0.2 1+5"});
    EXPECT_EQ(point, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));

    boxes.clear();
    Dialog_Resource form{0, "Plane", {}};
    Dialog_Control edit;
    edit.id = 20;
    edit.kind = Dialog_Control_Kind::Edit;
    edit.text = "Normal:";
    edit.value = "0,0,1 2";
    form.controls.push_back(edit);
    EXPECT_EQ(Form_Field_Name(form, 20), "Normal");
    std::array<float, 3> normal = {7, 8, 9};
    EXPECT_FALSE(Form_Get_Reals(form, 20, normal));
    EXPECT_EQ(normal, (std::array<float, 3>{7, 8, 9}));
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "The word 0,0,1 in the field Normal is not a number: 0,0,1 2"});
    form.controls[0].value = "0,0,1";
    EXPECT_TRUE(Form_Get_Reals(form, 20, normal));
    EXPECT_EQ(normal, (std::array<float, 3>{0, 0, 1}));
}

}  // namespace
