// The walk of wvaloria's forms: its window's one dialog, whose fields of numbers (the cell's six,
// each with an uncertainty where the user gives one, the tolerance, Dmax's two) each refuse every
// damaged form of a number at Save, naming the field, with the job and its keyword file as they
// were; the valid forms are read whole. The code, the title, the group, the folder, the map's
// line and the grids' lines (atoms, parameters, viewer commands) hold texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bv_job.h"
#include "bv_window.h"
#include "numerics/strings_numbers.h"
#include "support/console_files.h"
#include "support/form_walk.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace wvaloria;
using form_walk::Number_Control;

// The numbers of a field's text as the job holds it, their uncertainties left aside; none when
// a word is no number.
std::vector<double> Numbers_Of(std::string text) {
    for (char& c : text)
        if (c == ',') c = ' ';
    std::vector<double> out;
    for (const std::string& w : form_walk::detail::Words(text)) {
        const quarnel::Number_Reading r =
            quarnel::Read_Number(w, quarnel::Number_Grammar{.Uncertainty = true, .Single = false});
        if (r.Verdict != quarnel::Number_Verdict::Number) return {};
        out.push_back(r.Value);
    }
    return out;
}

std::vector<form_walk::Form> Wvaloria_Forms() {
    const auto save = [] { wk::Trigger_Dialog_Command(Save_Command); };
    Number_Control cell{.id = Cell_Field,
                        .count = 6,
                        .good = "4.5937 4.5937 2.9587 90 90 90",
                        .take = save,
                        .held = [] { return Numbers_Of(BV_Job.Cell_Text); }};
    // A cell's numbers may carry their uncertainties, as a CIF gives them: the cell with one of
    // its numbers so is read, and checked beside the walk.
    for (const char* form : {"1.234(5)", ".5(12)"})
        for (std::size_t k = 0; k < 6; ++k) {
            std::vector<std::string> words = form_walk::detail::Words(cell.good);
            words[k] = form;
            cell.skip.push_back(form_walk::detail::Joined_Words(words));
        }
    Number_Control tolerance{.id = Tolerance_Field, .good = "30", .take = save, .held = [] {
                                 return Numbers_Of(BV_Job.Tolerance_Text);
                             }};
    Number_Control dmax{.id = Dmax_Field, .count = 2, .good = "3.2 0.0", .take = save, .held = [] {
                            return Numbers_Of(BV_Job.Dmax_Text);
                        }};
    return {{.title = "valoria GU-Interface",
             .numbers = {cell,
                         tolerance,
                         dmax,
                         {.id = Atom_Count_Field, .integer = true},
                         {.id = Param_Count_Field, .integer = true},
                         {.id = Command_Count_Field, .integer = true}},
             .texts = {{Code_Field},
                       {Title_Field},
                       {Group_Field},
                       {Directory_Field},
                       {Map_Text_Field},
                       {Atom_Grid, 1},
                       {Param_Grid, 1},
                       {Command_Grid, 1}},
             .window = true}};
}

class Wvaloria_Form_Walk : public ::testing::Test {
  protected:
    fs::path dir, previous;
    void SetUp() override {
        previous = fs::current_path();
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" /
              ("wvaloria form walk.v1." + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "job.d");
        unsetenv("MARLINDE");
        console_test::Write_File(
            dir / "job.d" / "rutile.qkf",
            "Title rutile job\nCell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
            "Atom Ti1 Ti+4 0 0 0 0.4 0.125\nAtom O1 O-2 0.3048 0.3048 0 0.5 0.25\n"
            "DISTANCE\nDMAX   3.200  0.000\nTOL   30.000\n");
    }
    void TearDown() override {
        wk::Close_Dialog_Window();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_File_Dialog_Responder(nullptr);
        wk::Set_Save_Dialog_Responder(nullptr);
        wk::Set_Form_Responder(nullptr);
        wk::Set_Dialog_Responder(nullptr);
        fs::current_path(previous);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TEST_F(Wvaloria_Form_Walk, EveryNumberOfTheFormIsReadWholeOrRefusedNamingItsField) {
    const window_test::Own_Walk_Places places(dir / "home", false);
    fs::current_path(dir / "job.d");
    Start_BV_Window({(dir / "job.d" / "rutile.qkf").string()});
    const form_walk::Walk walk = form_walk::Walk_Forms(
        Wvaloria_Forms(), {.leave_out = {"Exit", "Quit"}, .stand_ins = dir / "bin"});
    EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
    // Each of the three fields was typed with each of its trials, some 25 of them.
    EXPECT_GE(walk.typed, 3 * 25);
    EXPECT_EQ(walk.reached, std::vector<std::string>{"valoria GU-Interface: the main window"});
}

// The cell's numbers with their uncertainties are the job's, as the walk leaves them aside:
// saved as typed, the file reads back.
TEST_F(Wvaloria_Form_Walk, A_Cell_With_Uncertainties_Is_Saved_As_Typed) {
    fs::current_path(dir / "job.d");
    Start_BV_Window({(dir / "job.d" / "rutile.qkf").string()});
    std::vector<std::string> boxes;
    wk::Set_Message_Box_Responder([&](const wk::Message_Box& b) {
        boxes.push_back(b.text);
        return 1;
    });
    wk::Dlg_Put_Text(Cell_Field, "4.5937(2) 4.5937(2) 2.9587(3) 90 90 90");
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_NE(console_test::Read_File(dir / "job.d" / "rutile.qkf")
                  .find("Cell 4.5937(2) 4.5937(2) 2.9587(3) 90 90 90"),
              std::string::npos);
    EXPECT_EQ(Numbers_Of(BV_Job.Cell_Text),
              (std::vector<double>{4.5937, 4.5937, 2.9587, 90, 90, 90}));
}

}  // namespace
