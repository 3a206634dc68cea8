// lucerno's input file and the side files it names at their extremes, opened as the user opens
// them: every number of every line set to the largest and smallest values its reader takes and
// just beyond. A file that opens leaves its listing, its status bar and every file it writes
// whole and finite; a value beyond is refused naming the file and the line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lucerno.h"
#include "lucerno_proc.h"
#include "numerics/strings_core.h"
#include "support/failed_runs.h"
#include "support/number_inventory_window.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
namespace inv = number_inventory;
using inv::Field;

// What the window shows of the job: its listing and status bar, and the forms and dialogs that
// show what was read (the resolution, the limits, the cells, the group, the circles, the dynamic
// cell and the planes' angles), each opened and cancelled.
std::string Shown() {
    std::string shown;
    for (const int command :
         {lucerno::Cmd_Change_Dmin, lucerno::Cmd_XYZ_Limits, lucerno::Cmd_Change_Cells,
          lucerno::Cmd_Change_Group, lucerno::Cmd_Resolution_Circles, lucerno::Cmd_Dynamic_Cell,
          lucerno::Cmd_ED_Angles})
        shown += inv::Opened_Texts([command] { wk::Trigger_Menu_Command(command); });
    return shown + inv::Shown_Texts();
}

// Open, the input chosen in the folder: refused where a box said why.
inv::Outcome Open_In_Window() {
    return inv::Window_Run(
        [] {
            wk::Set_File_Dialog_Responder(
                [](const wk::File_Dialog&) { return (fs::current_path() / "in.qkf").string(); });
            wk::Trigger_Menu_Command(lucerno::Cmd_Open);
            wk::Set_File_Dialog_Responder(nullptr);
            // A refusal is said in a box; the job shown stays.
            return inv::Boxes_Said() == 0 ? 0 : 1;
        },
        Shown);
}

const char* const Structure =
    "TITLE  a test structure\nCELL 5.0 6.0 7.0 90 90 90\nSPGR P m m m\n"
    "ATOM Fe1 Fe 0.1 0.2 0.3 0.5 1.0\n";

class Lucerno_Extremes : public ::testing::Test {
  protected:
    std::string old_home;
    void SetUp() override {
        const char* home = std::getenv("HOME");
        old_home = home ? home : "";
        setenv("HOME", fs::current_path().c_str(), 1);
        wk::Set_Form_Responder([](wk::Dialog_Resource&) { return false; });
        lucerno::Start_Visualiser(0, nullptr);
    }
    void TearDown() override {
        // The plane file's settings keep their values from one file to the next.
        lucerno::ED_Setting = {};
        lucerno::Finish_Visualiser();
        wk::Set_File_Dialog_Responder(nullptr);
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_Form_Responder(nullptr);
        setenv("HOME", old_home.c_str(), 1);
    }
};

// The fields of each file checked in parts (every Field_Parts-th field from the part's own on),
// so that each part ends well within a test's time on a machine busy with other work.
constexpr std::size_t Field_Parts = 4;

class Lucerno_Extremes_Part : public Lucerno_Extremes,
                              public ::testing::WithParamInterface<std::size_t> {
  protected:
    static inv::Field_Part Share() { return {GetParam(), Field_Parts}; }
};

TEST_P(Lucerno_Extremes_Part, EveryFieldOfTheInputAndItsSideFilesOpensWholeOrIsRefused) {
    inv::Program p;
    p.job = {{"in.qkf", std::string(Structure) +
                            "CELL 4 4 4 90 90 90\nD_MIN 2.5\nWAVE 0.71\nDETSAMP 700\nDIFGEOM 0\n"
                            "HKLFIL refl.hkl\nREFFIL points.txt\nANGFIL angles.txt\n"},
             {"refl.hkl", "1 0 0 10.0 5.0 0.5\n0 1 0 8.0 4.0 0.4\n"},
             {"points.txt", "0.1 0.2 0.3 100\n0.2 0.1 0.0 50\n"},
             {"angles.txt", "10.0 20.0 30.0\n15.0 25.0 35.0\n"}};
    p.run = Open_In_Window;
    std::vector<Field> fields;
    for (const char* file : {"in.qkf", "refl.hkl", "points.txt", "angles.txt"})
        for (const Field& f : inv::Every_Number(p, file)) fields.push_back(f);
    inv::Check_Extremes(p, fields, Share());
}

TEST_P(Lucerno_Extremes_Part, EveryFieldOfThePlaneFileOpensWholeOrIsRefused) {
    inv::Program p;
    p.job = {{"in.qkf", std::string(Structure) + "D_MIN 2.5\nELDFIL planes.eld\n"},
             {"planes.eld",
              "! settings\nmax_unindexed 2\ncamera_constant 1.5\nangular_tolerance 3.0\n"
              "reciprocal_length_tolerance 0.002\nreciprocal_bases\n0.2 0.25 90 0 P\n"
              "0.3 0.35 80 10 C\nend_reciprocal_bases\n"}};
    p.run = Open_In_Window;
    // The plane file's rule for a value it cannot take, beyond single precision too: a setting
    // keeps its default, a plane line ends the planes, each named in the listing with its file
    // and line (side_file_numbers_test.cpp), and the file opens. Every value ends so.
    std::vector<Field> fields = inv::Every_Number(p, "planes.eld");
    for (Field& f : fields)
        for (const inv::Extreme_Case& c : inv::Extreme_Cases(f)) f.extremes.taken.push_back(c.text);
    for (const Field& f : inv::Every_Number(p, "in.qkf")) fields.push_back(f);
    inv::Check_Extremes(p, fields, Share());
}

// The detector block of the input, with the angles of an area detector (geometry 2) that its
// pixels place: a damaged value keeps the block's defaults, named in the listing.
TEST_P(Lucerno_Extremes_Part, EveryFieldOfTheDetectorBlockOpensWholeOrIsRefused) {
    inv::Program p;
    p.job = {{"in.qkf", std::string(Structure) +
                            "D_MIN 2.5\nWAVE 2.4\nDIFGEOM 2\nANGFIL angles.txt\npsd_data\n"
                            "name_inst D19\nnh_nv_pixels 320 256\npixel_mm_hv  1.25 1.5625\n"},
             {"angles.txt", "10.0 20.0 30.0 40.0 100 120\n15.0 25.0 35.0 45.0 90 80\n"}};
    p.run = Open_In_Window;
    std::vector<Field> fields;
    for (Field f : inv::Every_Number(p, "in.qkf")) {
        if (f.line.rfind("nh_nv", 0) == 0 || f.line.rfind("pixel_mm", 0) == 0)
            for (const inv::Extreme_Case& c : inv::Extreme_Cases(f))
                f.extremes.taken.push_back(c.text);
        fields.push_back(f);
    }
    for (const Field& f : inv::Every_Number(p, "angles.txt")) fields.push_back(f);
    inv::Check_Extremes(p, fields, Share());
}

INSTANTIATE_TEST_SUITE_P(Parts, Lucerno_Extremes_Part, ::testing::Range<std::size_t>(0, Field_Parts),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::to_string(info.param + 1) + "of" +
                                    std::to_string(Field_Parts);
                         });

}  // namespace

namespace {

// A d_min changed after the plane file was read, so small that a plane spans more spots than the
// view may hold: that plane is left out, named in the listing, the others shown; its loops
// overflowed, and the window ended.
TEST_F(Lucerno_Extremes, ASmallerDminLeavesOutAPlaneTooFineForTheView) {
    failed_runs::Dotted_Folder folder;
    console_test::Write_File("in.qkf", std::string(Structure) + "D_MIN 0.8\nELDFIL planes.eld\n");
    // At d_min 0.8 the fine plane spans (2 * 105 + 1)(2 * 126 + 1) spots, at 0.1 (2 * 834 + 1)
    // (2 * 1001 + 1); the coarse one (2 * 41 + 1)(2 * 51 + 1) at 0.1.
    console_test::Write_File("planes.eld",
                             "reciprocal_bases\n0.2 0.25 90 0 P ! coarse\n0.01 0.012 80 10 P ! fine"
                             "\nend_reciprocal_bases\n");
    ASSERT_EQ(Open_In_Window().status, 0);
    ASSERT_EQ(lucerno::Input.Plane_Count, 2);
    const lucerno::ED_Plane coarse = lucerno::Input.Planes(2);
    ASSERT_EQ(std::string(quarnel::Trimmed_Both(coarse.Name)), "coarse");
    EXPECT_NEAR(lucerno::ED_Plane_Spots(lucerno::Input.Planes(1), 0.1f), 1669.0 * 2003.0, 1e-6);
    wk::Set_Form_Responder([](wk::Dialog_Resource& form) {
        wk::Find_Control(form, 1040)->value = "0.1";
        return true;
    });
    wk::Trigger_Menu_Command(lucerno::Cmd_Change_Dmin);
    wk::Set_Form_Responder([](wk::Dialog_Resource&) { return false; });
    EXPECT_FLOAT_EQ(lucerno::Input.D_Min, 0.1f);
    const std::string pane = wk::Pane_Text();
    EXPECT_NE(pane.find(" => The plane fine spans more than 250000 spots within d_min: it is left "
                        "out"),
              std::string::npos)
        << pane;
    EXPECT_EQ(pane.find("The plane coarse"), std::string::npos);
    // The coarse plane's spots alone: fewer than its candidates, those within 1/d_min.
    EXPECT_GT(lucerno::Points_3D.Count, 0);
    EXPECT_LT(lucerno::Points_3D.Count, 83 * 103);
}

}  // namespace
