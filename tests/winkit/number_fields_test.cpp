// The numbers of the kit's fields and grid cells, real and integer, read by the one grammar of a
// number: each damaged form refused in a box naming the field (the value as it was), each valid
// form read whole, an empty field refused without a word; and a field or cell the user left as
// the program put it gives back the value put, not the text it shows cut to its format.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/number_forms.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace winkit;
using K = Dialog_Control_Kind;

constexpr int Real_Field = 10, Integer_Field = 11, Grid = 12, Form_Number = 640;

Dialog_Resource Number_Dialog() {
    Dialog_Resource d{Form_Number, "Numbers", {}};
    d.controls.push_back(Make_Control(0, K::Label, "Cell a:", 0, 0));
    d.controls.push_back(Make_Control(Real_Field, K::Real, "", 0, 1));
    d.controls.push_back(Make_Control(0, K::Label, "Cycles", 1, 0));
    d.controls.push_back(Make_Control(Integer_Field, K::Edit, "", 1, 1));
    auto grid = Make_Control(Grid, K::Grid, "Atoms", 2, 0, 1, 2);
    grid.columns = {{"x", Cell_Kind::Text, {}}, {"Mult", Cell_Kind::Text, {}}};
    d.controls.push_back(grid);
    d.controls.push_back(Make_Control(1, K::Button, "OK", 3, 0));
    d.controls.push_back(Make_Control(2, K::Button, "Cancel", 3, 1));
    return d;
}

// One way of reading a number from the dialog: where the text goes, how it is read, what the
// refusal must name.
struct Reader {
    const char* what;
    bool integer;
    std::function<void(const std::string&)> enter;
    std::function<double(double before)> read;  // the value after the read, from `before`
    std::string names;
};

const std::vector<Reader>& Readers() {
    static const std::vector<Reader> readers = {
        {"real field", false, [](const std::string& t) { Dlg_Put_Text(Real_Field, t); },
         [](double before) {
             float v = static_cast<float>(before);
             Dlg_Get_Real(Real_Field, v);
             return double(v);
         },
         "the field Cell a"},
        {"integer field", true, [](const std::string& t) { Dlg_Put_Text(Integer_Field, t); },
         [](double before) {
             int v = static_cast<int>(before);
             Dlg_Get_Integer(Integer_Field, v);
             return double(v);
         },
         "the field Cycles"},
        {"grid real", false, [](const std::string& t) { Dlg_Grid_Put_Text(Grid, 2, 1, t); },
         [](double before) {
             float v = static_cast<float>(before);
             Dlg_Grid_Get_Real(Grid, 2, 1, v);
             return double(v);
         },
         "the field row 2, column x of Atoms"},
        {"grid integer", true, [](const std::string& t) { Dlg_Grid_Put_Text(Grid, 2, 2, t); },
         [](double before) {
             int v = static_cast<int>(before);
             Dlg_Grid_Get_Integer(Grid, 2, 2, v);
             return double(v);
         },
         "the field row 2, column Mult of Atoms"},
    };
    return readers;
}

class Number_Fields : public ::testing::Test {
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
        Set_Message_Box_Responder(nullptr);
    }
    // Runs `work` inside the open dialog, the grid with two rows.
    void In_Dialog(const std::function<void()>& work) {
        Set_Dialog_Responder([&](int) {
            Dlg_Grid_Rows(Grid, 2);
            work();
            Dlg_Press_Button(1);
        });
        EXPECT_EQ(Run_Dialog(Number_Dialog(), {}), 1);
    }
    std::vector<std::string> boxes;
};

TEST_F(Number_Fields, EveryDamagedFormIsRefusedNamingTheFieldAndTheValueKept) {
    In_Dialog([&] {
        for (const Reader& r : Readers()) {
            std::vector<std::string> damaged = number_forms::Damaged;
            if (r.integer)  // no integer, though numbers of a real field
                damaged.insert(damaged.end(), {"1.5", "1.0", "1e1", "1.", "3000000000"});
            for (const std::string& form : damaged) {
                boxes.clear();
                r.enter(form);
                const double after = r.read(7);
                EXPECT_EQ(after, 7) << r.what << ": " << form;
                EXPECT_EQ(Dlg_Last_Error(), 1) << r.what << ": " << form;
                ASSERT_EQ(boxes.size(), 1u) << r.what << ": " << form;
                EXPECT_NE(boxes[0].find(r.names), std::string::npos) << boxes[0];
                EXPECT_NE(boxes[0].find(" " + form + " "), std::string::npos) << boxes[0];
            }
        }
    });
}

TEST_F(Number_Fields, ValidFormsAreReadWholeAndAnEmptyFieldSaysNothing) {
    struct Case {
        std::string text;
        double value;
    };
    const std::vector<Case> reals = {{"-.5", -0.5},   {"1.E-3", 1.0e-3}, {" 2.5 ", 2.5},
                                     {"+15", 15.0},   {"5.", 5.0},       {"3.4e38", 3.4e38},
                                     {"1e-40", 1e-40}, {"0e-400", 0.0},  {"0.000e-320", 0.0}};
    const std::vector<Case> integers = {{"12", 12}, {"-7", -7}, {"+3", 3}, {" 40 ", 40}};
    In_Dialog([&] {
        for (const Reader& r : Readers()) {
            for (const Case& c : r.integer ? integers : reals) {
                r.enter(c.text);
                const double after = r.read(7);
                EXPECT_EQ(Dlg_Last_Error(), 0) << r.what << ": " << c.text;
                // As the decimal text rounds once to single precision.
                EXPECT_EQ(after, double(static_cast<float>(c.value))) << r.what << ": " << c.text;
            }
            for (const std::string blank : {"", "   "}) {
                r.enter(blank);
                EXPECT_EQ(r.read(7), 7) << r.what;
                EXPECT_EQ(Dlg_Last_Error(), 1) << r.what;
            }
        }
        for (const number_forms::Valid& v : number_forms::Valid_Forms) {
            Dlg_Put_Text(Real_Field, v.text);
            float x = 7;
            Dlg_Get_Real(Real_Field, x);
            // A field holds a plain number: an uncertainty in brackets is no part of it.
            if (v.has_uncertainty) {
                EXPECT_EQ(x, 7.0f) << v.text;
            } else {
                EXPECT_EQ(x, static_cast<float>(v.value)) << v.text;
            }
        }
    });
    EXPECT_EQ(boxes.size(), 2u);  // the two uncertainties, and nothing else
}

// A number that is not 0 but that single precision holds as 0 is refused naming the field, the
// value kept: a wavelength of 0 would be taken for 1e-320. In a field of several numbers too.
TEST_F(Number_Fields, ANumberTheFieldHoldsAsZeroIsRefused) {
    In_Dialog([&] {
        for (const Reader& r : Readers()) {
            if (r.integer) continue;
            for (const std::string form : {"1e-50", "1e-320", "-1e-400", "1.5E-46", "0.1e-320"}) {
                boxes.clear();
                r.enter(form);
                EXPECT_EQ(r.read(7), 7) << r.what << ": " << form;
                EXPECT_EQ(Dlg_Last_Error(), 1) << r.what << ": " << form;
                ASSERT_EQ(boxes.size(), 1u) << r.what << ": " << form;
                EXPECT_NE(boxes[0].find(r.names), std::string::npos) << boxes[0];
                EXPECT_NE(boxes[0].find(" " + form + " "), std::string::npos) << boxes[0];
            }
        }
    });
    std::array<float, 3> point = {1, 2, 3};
    EXPECT_EQ(Field_Numbers_Refusal("0.5 1e-320 0", "Point", point),
              "The number 1e-320 in the field Point is below what the field can hold: "
              "0.5 1e-320 0");
    EXPECT_EQ(point, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(Field_Numbers_Refusal("0.5 0e-320 0", "Point", point), "");
    EXPECT_EQ(point, (std::array<float, 3>{0.5f, 0, 0}));
}

// A caller that names the field in its own words reads it without the kit's box: the word is
// refused all the same.
TEST_F(Number_Fields, ACallerThatSaysItselfGetsTheRefusalWithoutABox) {
    In_Dialog([&] {
        Dlg_Put_Text(Real_Field, "0x10");
        Dlg_Grid_Put_Text(Grid, 1, 1, "nan");
        Dlg_Put_Text(Integer_Field, "1e1");
        Dlg_Grid_Put_Text(Grid, 1, 2, "inf");
        float real = 7, cell = 7;
        int integer = 7, count = 7;
        Dlg_Get_Real(Real_Field, real, false);
        EXPECT_EQ(Dlg_Last_Error(), 1);
        Dlg_Grid_Get_Real(Grid, 1, 1, cell, false);
        EXPECT_EQ(Dlg_Last_Error(), 1);
        Dlg_Get_Integer(Integer_Field, integer, false);
        EXPECT_EQ(Dlg_Last_Error(), 1);
        Dlg_Grid_Get_Integer(Grid, 1, 2, count, false);
        EXPECT_EQ(Dlg_Last_Error(), 1);
        EXPECT_EQ(real, 7.0f);
        EXPECT_EQ(cell, 7.0f);
        EXPECT_EQ(integer, 7);
        EXPECT_EQ(count, 7);
    });
    EXPECT_TRUE(boxes.empty());
}

// A value put with a format shows fewer digits than it has: the field or cell left alone gives
// the value back whole (a refinement saved untouched must not lose its digits), and one the user
// changed gives what the user typed.
TEST_F(Number_Fields, AFieldOrCellLeftAsPutGivesTheValuePutWhole) {
    const double put = 5.12345678;
    const float whole = static_cast<float>(put);
    In_Dialog([&] {
        Dlg_Put_Real(Real_Field, put, "(f8.4)");
        Dlg_Grid_Put_Real(Grid, 1, 1, put, "(f8.4)");
        ASSERT_EQ(Dlg_Get_Text(Real_Field), "5.1235");
        ASSERT_EQ(Dlg_Grid_Get_Text(Grid, 1, 1), "5.1235");
        float field = 0, cell = 0;
        Dlg_Get_Real(Real_Field, field);
        Dlg_Grid_Get_Real(Grid, 1, 1, cell);
        EXPECT_EQ(field, whole);
        EXPECT_EQ(cell, whole);
        EXPECT_NE(whole, 5.1235f);  // the shown text would give another value
        // Changed by the user: the text as typed.
        Dlg_Put_Text(Real_Field, "5.1236");
        Dlg_Grid_Put_Text(Grid, 1, 1, "5.1236");
        Dlg_Get_Real(Real_Field, field);
        Dlg_Grid_Get_Real(Grid, 1, 1, cell);
        EXPECT_EQ(field, 5.1236f);
        EXPECT_EQ(cell, 5.1236f);
        // Another cell put beside it keeps its own value.
        Dlg_Grid_Put_Real(Grid, 2, 1, -0.000123456, "(f8.4)");
        Dlg_Grid_Get_Real(Grid, 2, 1, cell);
        EXPECT_EQ(cell, static_cast<float>(-0.000123456));
    });
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

// A value too wide for its format is shown whole in a field or a cell, never as asterisks that
// show no value at all; one that fits keeps the format's layout.
TEST_F(Number_Fields, AValueTooWideForItsFormatIsShownWhole) {
    const struct {
        double value;
        const char* format;
        const char* shown;
    } cases[] = {
        {123456.5, "(f8.4)", "123456.5000"},
        {-1.0e9, "(f6.2)", "-1000000000.00"},
        {12.5, "(f8.4)", "12.5000"},
        {1.0e30, "(f10.3)", "1000000015047466219876688855040.000"},
    };
    In_Dialog([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.shown);
            Dlg_Put_Real(Real_Field, c.value, c.format);
            Dlg_Grid_Put_Real(Grid, 1, 1, c.value, c.format);
            EXPECT_EQ(Dlg_Get_Text(Real_Field), c.shown);
            EXPECT_EQ(Dlg_Grid_Get_Text(Grid, 1, 1), c.shown);
            float field = 0, cell = 0;
            Dlg_Get_Real(Real_Field, field);
            Dlg_Grid_Get_Real(Grid, 1, 1, cell);
            EXPECT_EQ(field, static_cast<float>(c.value));
            EXPECT_EQ(cell, static_cast<float>(c.value));
        }
    });
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
