// The walk of wirrevo's forms: its window's form, whose cells of the K-vector and of an atom's
// coordinates each refuse every damaged form of a number, naming the cell, with the job and its
// file kept, and read each valid form whole, taken by Save; the other fields hold texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "irreps_window.h"
#include "support/console_files.h"
#include "support/form_walk.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace wirrevo;

std::vector<form_walk::Form> Wirrevo_Forms() {
    std::vector<form_walk::Number_Control> numbers;
    for (int c = 1; c <= 3; ++c) {
        form_walk::Number_Control k{.id = K_Grid, .column = c, .rows = {1}, .good = "0.25"};
        k.take = [] { wk::Trigger_Dialog_Command(Save_Command); };
        k.held = [c] { return std::vector<double>{Job().K_Vector[c - 1]}; };
        numbers.push_back(k);
    }
    for (int c = 2; c <= 4; ++c) {
        form_walk::Number_Control x{.id = Atom_Grid, .column = c, .rows = {1}, .good = "0.125"};
        x.take = [] { wk::Trigger_Dialog_Command(Save_Command); };
        x.held = [c] { return std::vector<double>{Job().Atoms[0].x[c - 2]}; };
        numbers.push_back(x);
    }
    numbers.push_back({.id = Atom_Count_Spin, .integer = true});
    return {{.title = "irrevo Gui Interface",
             .numbers = numbers,
             .texts = {{Directory_Field},
                       {Code_Field},
                       {Title_Field},
                       {Group_Field},
                       {Zone_Field},
                       {Atom_Grid, 1}},
             .window = true}};
}

TEST(Wirrevo_Form_Walk, EveryNumberOfTheFormIsReadWholeOrRefusedNamingItsCell) {
    const window_test::Own_Walk_Places places(fs::path(TEST_OUTPUT_DIR) / "wirrevo form walk.v1");
    console_test::Write_File("fe.smb",
                             "TITLE iron\nSPGR I m -3 m\nKVEC 0.5 0 0.25 H\nBASIR\n"
                             "ATOM Fe Fe 0.125 0.25 0\n");
    unsetenv("MARLINDE");
    wk::Set_Message_Box_Responder([](const wk::Message_Box&) { return 1; });
    Start_Irreps_Window({"fe"});
    const form_walk::Walk walk = form_walk::Walk_Forms(
        Wirrevo_Forms(),
        {.leave_out = {"Exit", "Quit"}, .stand_ins = fs::current_path() / "walk bin"});
    EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
    EXPECT_EQ(walk.reached, std::vector<std::string>{"irrevo Gui Interface: the main window"});
    // Every cell was typed into with every form.
    EXPECT_GT(walk.typed, 6 * 30) << walk.typed;
    wk::Close_Dialog_Window();
    wk::Set_Message_Box_Responder(nullptr);
}

}  // namespace
