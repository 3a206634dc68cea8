// The walk of symora's forms: its window's one form, whose three fields of three numbers (the
// cell's axes and angles, the point of an orbit) each refuse every damaged form of a number in
// any of their values, naming the field, with the cell and the report kept; the valid forms are
// read whole. The other fields hold symbols and settings, or show what a build found.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/form_walk.h"
#include "symora.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace symora;

// The first image of the orbit report, which is the point itself in P 1.
std::vector<double> Orbit_Point() {
    std::istringstream in(wk::Dlg_Get_Text(Report_Area));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  1:", 0) == 0) {
            std::istringstream numbers(line.substr(4));
            std::vector<double> point(3);
            if (numbers >> point[0] >> point[1] >> point[2]) return point;
        }
    return {};
}

std::vector<form_walk::Form> Symora_Forms() {
    const auto cell = [] { return State().Current_Cell; };
    form_walk::Number_Control axes{
        .id = Axes_Field, .count = 3, .good = "5 6 7", .confirm = Metrics_Button};
    // A cell's lengths are above zero, its angles those of a cell; a point is taken into the
    // cell by the orbit, so its valid forms lie in it.
    axes.valid = {{"5.5", 5.5, false},
                  {"1.E1", 10.0, false},
                  {"+6", 6.0, false},
                  {"6.000000000000000000e+00", 6.0, false}};
    axes.prepare = [] { wk::Dlg_Put_Text(Angles_Field, "90 90 90"); };
    axes.held = [cell] {
        return std::vector<double>{cell().Lengths(1), cell().Lengths(2), cell().Lengths(3)};
    };
    form_walk::Number_Control angles{
        .id = Angles_Field, .count = 3, .good = "90 90 90", .confirm = Metrics_Button};
    angles.valid = {{"95.5", 95.5, false},
                    {"1.E2", 100.0, false},
                    {"+92", 92.0, false},
                    {"9.000000000000000000e+01", 90.0, false}};
    angles.prepare = [] { wk::Dlg_Put_Text(Axes_Field, "5 6 7"); };
    angles.held = [cell] {
        return std::vector<double>{cell().Angles(1), cell().Angles(2), cell().Angles(3)};
    };
    form_walk::Number_Control point{.id = Point_Field,
                                    .count = 3,
                                    .good = "0.1 0.2 0.3",
                                    .confirm = Orbit_Button,
                                    .held = Orbit_Point};
    point.valid = {{".25", 0.25, false},
                   {"2.5E-1", 0.25, false},
                   {"+0.75", 0.75, false},
                   {"2.500000000000000000e-01", 0.25, false}};
    return {{.title = "symora",
             .numbers = {axes, angles, point},
             .texts = {{Symbol_Field},
                       {Setting_Field},
                       {Generators_Field},
                       {HM_Field},
                       {Hall_Field},
                       {General_Symbol_Field},
                       {System_Field},
                       {Laue_Field},
                       {Point_Group_Field},
                       {Lattice_Field},
                       {Centre_Field},
                       {Operator_Grid, 1}},
             .shown = {{Number_Field}, {Reduced_Field}, {Multiplicity_Field}, {Report_Area}},
             .window = true}};
}

class Symora_Form_Walk : public ::testing::Test {
  protected:
    void SetUp() override { Open_Symmetry_Window(); }
    void TearDown() override {
        wk::Close_Dialog_Window();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_Form_Responder(nullptr);
        wk::Set_Dialog_Responder(nullptr);
    }
};

TEST_F(Symora_Form_Walk, EveryNumberOfTheWindowIsReadWholeOrRefusedNamingItsField) {
    const window_test::Own_Walk_Places places(fs::path(TEST_OUTPUT_DIR) / "symora form walk");
    wk::Set_Message_Box_Responder([](const wk::Message_Box&) { return 1; });
    wk::Dlg_Put_Text(Symbol_Field, "P 1");
    wk::Dlg_Press_Button(Go_Button);
    const form_walk::Walk walk = form_walk::Walk_Forms(
        Symora_Forms(), {.stand_ins = fs::current_path() / "walk bin", .push_buttons = true});
    EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
    EXPECT_EQ(walk.reached, std::vector<std::string>{"symora: the main window"});
}

}  // namespace
