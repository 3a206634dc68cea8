// lucerno's numeric fields as a user types into them: the resolution of the circles plot and a
// circle's d. Each damaged form of a number is refused in a box naming the field and the word,
// the view keeping its value; each valid form is taken as its plain value.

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

TEST_F(Lucerno_Number_Fields, EveryNumericFieldIsReadWholeOrRefusedNamingIt) {
    Write_File("obs.hkl", "1 0 0 10.0 9.0 0.5\n1 1 0 40.0 38.0 0.5\n");
    Open("cubic.qkf",
         "TITLE cubic\nCELL 5.0 5.0 5.0 90 90 90\nSPGR P m -3 m\nHKLFIL obs.hkl\nD_MIN 1.0\n");
    ASSERT_TRUE(boxes.empty()) << Box_Texts();
    // A resolution is above zero.
    const std::vector<number_forms::Valid> positive = {
        {"2.5", 2.5, false}, {".5", 0.5, false}, {"1.E0", 1.0, false}, {"+2", 2.0, false}};
    const auto d_min = [](const std::string& t) { winkit::Dlg_Put_Text(D_Min_Field, t); };
    const auto circle = [](const std::string& t) {
        winkit::Dlg_Grid_Put_Text(Circles_Grid, 1, 3, t);
    };
    const std::vector<field_inventory::Field> fields = {
        {"Resolution d_min", false, [&](const std::string& t) { Circles(d_min, t); },
         [] { return double(lucerno::Input.D_Min); }, positive},
        {"row 1, column D", false, [&](const std::string& t) { Circles(circle, t); },
         [] { return double(lucerno::View.Resolution_Circles[0].d); }},
    };
    field_inventory::Check_Fields(fields, said);
}

}  // namespace
