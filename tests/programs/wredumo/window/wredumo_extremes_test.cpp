// wredumo's control file at its extremes, opened as the user opens it: every number of every line
// set to the largest and smallest values its reader takes and just beyond. A file that opens
// shows every field of the form whole and finite; a value beyond is refused naming the file and
// the line, the form showing what it showed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "red_window.h"
#include "support/number_inventory_window.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
namespace inv = number_inventory;

// Open, the file chosen in the folder: refused where a box said why.
inv::Outcome Open_In_Window() {
    return inv::Window_Run([] {
        wk::Set_File_Dialog_Responder(
            [](const wk::File_Dialog&) { return (fs::current_path() / "x.red").string(); });
        wk::Trigger_Dialog_Command(wredumo::Open_Command);
        wk::Set_File_Dialog_Responder(nullptr);
        return inv::Boxes_Said() == 0 ? 0 : 1;
    });
}

inv::Program Job() {
    inv::Program p;
    p.job = {{"x.red",
              "TITLE t\nINPFIL x.hkl\nOUTFIL x\nCELL 5 6 7 90 90 90\nWAVE 1.5406\nHKL_T 1\n"
              "TRANSF 1 0 0 0 1 0 0 0 1\nSCALE 1.0\nEPSIL 0.01\nWARN  0.25\nKVEC 0 0 0.5\n"
              "TWIN\nTWIN_typ 1\nTWIN_trf 1 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\n"
              "TWIN_ubm 1 0 0 0 1 0 0 0 1\nTWIN_end\n"}};
    p.run = Open_In_Window;
    return p;
}

class Wredumo_Extremes : public ::testing::Test {
  protected:
    void TearDown() override {
        wk::Close_Dialog_Window();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_File_Dialog_Responder(nullptr);
    }
};

TEST_F(Wredumo_Extremes, EveryFieldAtItsExtremesOpensWholeOrIsRefused) {
    wredumo::Start_Red_Window({});
    const inv::Program p = Job();
    // The format is one of the form's codes, 0 to 9, as redumo reads them: another was shown
    // and saved as the nearest of them (and one past the integers was no number at all).
    inv::Field format{"x.red", "HKL_T {}", "1", inv::Integer,
                      [] { return wredumo::Form_State().format; }};
    format.extremes = {{"0", "9"}, {"-1", "10", "2147483647", "2147483648", "-2147483649"}};
    inv::Check_Extremes(p, inv::Every_Number(p, "x.red", inv::Plain, {format}));
}

}  // namespace
