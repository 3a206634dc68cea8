// lucerno's numeric fields as a user types into them: the resolution of the circles plot and a
// circle's d. Each damaged form of a number is refused in a box naming the field and the word,
// the view keeping its value; each valid form is taken as its plain value.

#include <map>

#include "lucerno_test_support.h"
#include "support/number_fields_window.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace lucerno_test;
using console_test::Write_File;

constexpr int Circles_Dialog = 103, D_Min_Field = 1005, Circles_Grid = 1009;

class Lucerno_Number_Fields : public Lucerno_Test {
  protected:
    // The circles dialog with `typed` put by `put`, the first circle ticked, then OK.
    void Circles(const std::function<void(const std::string&)>& put, const std::string& typed) {
        boxes.clear();
        winkit::Set_Dialog_Responder([&](int number) {
            if (number != Circles_Dialog) return;
            winkit::Dlg_Grid_Put_Check(Circles_Grid, 1, 2, true);
            put(typed);
            winkit::Dlg_Press_Button(1);
        });
        winkit::Trigger_Menu_Command(lucerno::Cmd_Resolution_Circles);
        winkit::Set_Dialog_Responder(nullptr);
        said.clear();
        for (const auto& b : boxes) said.push_back(b.text);
    }
    std::vector<std::string> said;
};

// A form's dialog answered with `typed` in the field `id`, the other fields as given, then OK.
void Answer_Form(int id, const std::string& typed, std::map<int, std::string> others = {},
                 std::vector<int> checks = {}) {
    others[id] = typed;
    winkit::Set_Form_Responder([=](winkit::Dialog_Resource& d) {
        for (const auto& [field, text] : others)
            if (auto* f = winkit::Find_Control(d, field)) f->value = text;
        for (int c : checks)
            if (auto* f = winkit::Find_Control(d, c)) f->checked = true;
        return true;
    });
}

// A resolution, a wavelength and a cell edge are above zero.
const std::vector<number_forms::Valid> Positive = {
    {"2.5", 2.5, false}, {".5", 0.5, false}, {"1.E0", 1.0, false}, {"+2", 2.0, false}};

TEST_F(Lucerno_Number_Fields, EveryNumericFieldIsReadWholeOrRefusedNamingIt) {
    Write_File("obs.hkl", "1 0 0 10.0 9.0 0.5\n1 1 0 40.0 38.0 0.5\n");
    Open("cubic.qkf",
         "TITLE cubic\nCELL 5.0 5.0 5.0 90 90 90\nSPGR P m -3 m\nHKLFIL obs.hkl\nD_MIN 1.0\n");
    ASSERT_TRUE(boxes.empty()) << Box_Texts();
    const auto d_min = [](const std::string& t) { winkit::Dlg_Put_Text(D_Min_Field, t); };
    const auto circle = [](const std::string& t) {
        winkit::Dlg_Grid_Put_Text(Circles_Grid, 1, 3, t);
    };
    // A form's command with `typed` in one field: the boxes it showed are what it said.
    const auto form = [this](int command, int id, std::map<int, std::string> others = {},
                             std::vector<int> checks = {}) {
        return [this, command, id, others, checks](const std::string& typed) {
            Answer_Form(id, typed, others, checks);
            boxes.clear();
            if (command == lucerno::Cmd_View_User) lucerno::View.User_View_Checked = false;
            winkit::Trigger_Menu_Command(command);
            said.clear();
            for (const auto& b : boxes) said.push_back(b.text);
        };
    };
    const std::map<int, std::string> dmin_rest = {{1040, "1.0"}, {1065, "50"}, {1041, "1.54"}};
    auto dmin_with = [&](int id) {
        std::map<int, std::string> rest = dmin_rest;
        rest.erase(id);
        return rest;
    };
    const auto cell = [](const std::string& head) {
        return [head](const std::string& typed) { return head + " " + typed + " 90 90 90"; };
    };
    const auto in_cell = [&](int id, const std::string& head, std::vector<int> checks) {
        const auto text = cell(head);
        return [this, id, text, checks](const std::string& typed) {
            Answer_Form(id, text(typed), {}, checks);
            boxes.clear();
            winkit::Trigger_Menu_Command(lucerno::Cmd_Change_Cells);
            said.clear();
            for (const auto& b : boxes) said.push_back(b.text);
        };
    };
    const std::vector<number_forms::Valid> direction = {
        {"1", 1, false}, {"+2", 2, false}, {"-1", -1, false}};
    std::vector<field_inventory::Field> fields = {
        {"Resolution d_min", false, [&](const std::string& t) { Circles(d_min, t); },
         [] { return double(lucerno::Input.D_Min); }, Positive},
        {"row 1, column D", false, [&](const std::string& t) { Circles(circle, t); },
         [] { return double(lucerno::View.Resolution_Circles[0].d); }},
        {"D_Min (Angstroms)", false, form(lucerno::Cmd_Change_Dmin, 1040, dmin_with(1040)),
         [] { return double(lucerno::Input.D_Min); }, Positive},
        {"D_Max (Angstroms)", false, form(lucerno::Cmd_Change_Dmin, 1065, dmin_with(1065)),
         [] { return double(lucerno::Input.D_Max); }, Positive},
        {"Wavelength", false, form(lucerno::Cmd_Change_Dmin, 1041, dmin_with(1041)),
         [] { return double(lucerno::Input.Wavelength); }, Positive},
        {"Direction [uvw]", true,
         [&](const std::string& t) { form(lucerno::Cmd_View_User, 1034)("0 0 " + t); },
         [] { return double(lucerno::View.User_Zone_Axis.uvw(3)); }, direction},
        {"Cell Parameters (1)", false, in_cell(1042, "6.0 6.5", {}),
         [] { return double(lucerno::Input.Cells[0].Lengths(3)); }, Positive},
        {"Cell Parameters (2)", false, in_cell(1043, "4 4", {1044}),
         [] { return double(lucerno::Input.Cells[1].Lengths(3)); }, Positive},
        {"Cell Parameters (3)", false, in_cell(1045, "3 3", {1044}),
         [] { return double(lucerno::Input.Cells[2].Lengths(3)); }, Positive},
    };
    const char* axes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a)
        for (int m = 0; m < 2; ++m)
            fields.push_back({std::string(axes[a]) + (m ? " Maximum" : " Minimum"), false,
                              form(lucerno::Cmd_XYZ_Limits, 1100 + 2 * a + m),
                              [a, m] { return double(lucerno::View.XYZ_Limits[a][m]); }});
    field_inventory::Check_Fields(fields, said);
}

// The forms a user types beside those of the shared list, in the fields of one number: a second
// number and a word after the number (taken as 2.0 and 1.2), a sum and a list repeat. Each is
// refused naming the field, the view keeping its value.
TEST_F(Lucerno_Number_Fields, TypedFormsAreRefusedNamingTheField) {
    Write_File("obs.hkl", "1 0 0 10.0 9.0 0.5\n1 1 0 40.0 38.0 0.5\n");
    Open("cubic.qkf",
         "TITLE cubic\nCELL 5.0 5.0 5.0 90 90 90\nSPGR P m -3 m\nHKLFIL obs.hkl\nD_MIN 1.0\n");
    struct Single {
        int command, id;
        std::string what;
        std::function<double()> held;
    };
    const std::vector<Single> singles = {
        {lucerno::Cmd_Change_Dmin, 1040, "D_Min (Angstroms)",
         [] { return double(lucerno::Input.D_Min); }},
        {lucerno::Cmd_Change_Dmin, 1065, "D_Max (Angstroms)",
         [] { return double(lucerno::Input.D_Max); }},
        {lucerno::Cmd_Change_Dmin, 1041, "Wavelength",
         [] { return double(lucerno::Input.Wavelength); }},
        {lucerno::Cmd_XYZ_Limits, 1100, "X Minimum",
         [] { return double(lucerno::View.XYZ_Limits[0][0]); }},
        {lucerno::Cmd_XYZ_Limits, 1105, "Z Maximum",
         [] { return double(lucerno::View.XYZ_Limits[2][1]); }},
    };
    for (const Single& f : singles)
        for (const std::string typed :
             {"2.0 0.5", "1.2 junk", "1+5", "2*0.4", "15-1", "0x1p3", "infinity", "-nan"}) {
            SCOPED_TRACE(f.what + ": " + typed);
            const double before = f.held();
            Answer_Form(f.id, typed);
            boxes.clear();
            winkit::Trigger_Menu_Command(f.command);
            EXPECT_EQ(f.held(), before);
            EXPECT_NE(Box_Texts().find(" " + typed + " in the field " + f.what + " is not "),
                      std::string::npos)
                << Box_Texts();
        }
    // In the fields of several numbers, a word among them names the field and the word.
    for (const std::string typed : {"0,0,1", "junk", "1+5", "2*0.4", "1.5"}) {
        SCOPED_TRACE(typed);
        const double before = lucerno::View.User_Zone_Axis.uvw(3);
        Answer_Form(1034, "0 0 1 " + typed);
        if (typed == "0,0,1") Answer_Form(1034, typed);
        boxes.clear();
        lucerno::View.User_View_Checked = false;
        winkit::Trigger_Menu_Command(lucerno::Cmd_View_User);
        EXPECT_EQ(lucerno::View.User_Zone_Axis.uvw(3), before);
        EXPECT_NE(Box_Texts().find(" " + typed + " in the field Direction [uvw] is not"),
                  std::string::npos)
            << Box_Texts();
        const float c = lucerno::Input.Cells[0].Lengths(3);
        Answer_Form(1042, "6.0 6.5 7.0 90 90 90 " + typed);
        boxes.clear();
        winkit::Trigger_Menu_Command(lucerno::Cmd_Change_Cells);
        if (typed != "1.5") {
            EXPECT_EQ(lucerno::Input.Cells[0].Lengths(3), c);
            EXPECT_NE(
                Box_Texts().find(" " + typed + " in the field Cell Parameters (1) is not a number"),
                std::string::npos)
                << Box_Texts();
        }
    }
}

// The dialogs beside the view in space: the dynamic change of cell 1 (its six values), the
// reference angles of the electron-diffraction planes and the ranges of the reciprocal cells.
TEST_F(Lucerno_Number_Fields, TheFieldsOfTheDialogsInSpaceAreReadWholeOrRefused) {
    Write_File("planes.eld",
               "reciprocal_bases\n0.2 0.2 90 0\n0.2 0.2 90 90\nend_reciprocal_bases\n");
    Write_File("obs.hkl", "1 0 0 10.0 9.0 0.5\n1 1 0 40.0 38.0 0.5\n");
    Open("ed.qkf",
         "TITLE triclinic\nCELL 5.0 5.0 5.0 90 90 90\nSPGR P 1\nHKLFIL obs.hkl\n"
         "ELDFIL planes.eld\nD_MIN 1.0\n");
    ASSERT_TRUE(boxes.empty()) << Box_Texts();
    ASSERT_TRUE(lucerno::View.Mode_3D);
    // A modeless dialog opened by `command`, `script` run in it as the user's, then closed by
    // `button`; what its boxes said.
    const auto in_dialog = [this](int command, int button, std::function<void()> script) {
        boxes.clear();
        winkit::Set_Dialog_Responder([&](int) {
            script();
            winkit::Dlg_Press_Button(button);
        });
        winkit::Trigger_Menu_Command(command);
        winkit::Set_Dialog_Responder(nullptr);
        said.clear();
        for (const auto& b : boxes) said.push_back(b.text);
    };
    const char* names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    const std::vector<number_forms::Valid> angle = {
        {"75.5", 75.5, false}, {"95.", 95.0, false}, {"1.E2", 100.0, false}, {"+80", 80.0, false}};
    std::vector<field_inventory::Field> fields;
    for (int p = 0; p < 6; ++p)
        fields.push_back({names[p], false,
                          [=](const std::string& typed) {
                              in_dialog(lucerno::Cmd_Dynamic_Cell, 2, [=] {
                                  winkit::Dlg_Put_Text(1051 + p, typed);
                                  // The values are read when the group is entered again.
                                  winkit::Dlg_User_Change(1050);
                              });
                          },
                          [p] {
                              const auto& c = lucerno::Input.Cells[0];
                              return double(p < 3 ? c.Lengths(p + 1) : c.Angles(p - 2));
                          },
                          p < 3 ? Positive : angle});
    fields.push_back({"row 1, column Angle", false,
                      [=](const std::string& typed) {
                          in_dialog(lucerno::Cmd_ED_Angles, 1037, [=] {
                              winkit::Dlg_Grid_Put_Text(1043, 1, 4, typed);
                              winkit::Dlg_Grid_Set_Current_Cell(1043, 1, 4);
                              winkit::Dlg_User_Change(1043);
                          });
                      },
                      [] { return double(lucerno::Input.Planes(1).Reference_Angle); }});
    fields.push_back({"row Cell-1 (range) Min, column X",
                      true,
                      [=](const std::string& typed) {
                          in_dialog(lucerno::Cmd_Recip_Cell, 1037, [=] {
                              winkit::Dlg_Grid_Put_Text(1046, 1, 1, typed);
                              winkit::Dlg_User_Change(1046);
                          });
                      },
                      [] { return double(lucerno::View.Cell_Ranges[0][0][0]); },
                      {{"-2", -2, false}, {"+1", 1, false}, {"0", 0, false}}});
    field_inventory::Check_Fields(fields, said);
}

}  // namespace
