// The walk of wredumo's forms: its window's form, whose numbers (the cell, the wavelength, the
// transformation, the scale, the k-vector, a domain's matrix, the two UB matrices) each refuse
// every damaged form of a number in any of their values, naming the field, with the job and the
// control file kept, and read each valid form whole, taken by Save; the other fields hold texts.
#include <gtest/gtest.h>

#include <filesystem>

#include "red_window.h"
#include "support/console_files.h"
#include "support/form_walk.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace wredumo;

const char* Job =
    "TITLE Twinned crystal\nINPFIL tw.int\nOUTFIL tw\nCELL 4 4 6.5 90 90 90\n"
    "SPGR I 41/a m d\nWAVE 1.5406\nHKL_T 3\nTRANSF 1 0 0 0 1 0 0 0 1\nSCALE 2.5\nKVEC 0 0 0.5\n"
    "TWIN\nTWIN_nam law\nTWIN_typ 2\nTWIN_trf 1 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\n"
    "TWIN_ubm 1 0 0 0 1 0 0 0 1\nTWIN_mac D9\nTWIN_end\n";

template <std::size_t N>
std::vector<double> Values(const std::array<double, N>& a) {
    return std::vector<double>(a.begin(), a.end());
}

std::vector<form_walk::Form> Wredumo_Forms() {
    const auto save = [] { wk::Trigger_Dialog_Command(Save_Command); };
    const auto& s = Form_State();
    const auto numbers = [&](int id, int count, std::string good,
                             std::function<std::vector<double>()> held) {
        form_walk::Number_Control c{.id = id, .count = count, .good = std::move(good)};
        c.take = save;
        c.held = std::move(held);
        return c;
    };
    form_walk::Number_Control domain =
        numbers(Domain_Grid, 9, "1 0 0 0 1 0 0 0 1", [&s] { return Values(s.domains.at(0)); });
    domain.column = 1;
    domain.rows = {1};
    return {
        {.title = "wredumo Program",
         .numbers = {numbers(Cell_Field, 6, "4 4 6.5 90 90 90", [&s] { return Values(s.cell); }),
                     numbers(Wave_Field, 1, "1.5406",
                             [&s] { return std::vector<double>{s.wavelength}; }),
                     numbers(Trans_Field, 9, "1 0 0 0 1 0 0 0 1", [&s] { return Values(s.t); }),
                     numbers(Scale_Field, 1, "2.5", [&s] { return std::vector<double>{s.scale}; }),
                     numbers(K_Field, 3, "0 0 0.5", [&s] { return Values(s.k); }),
                     domain,
                     numbers(UB_Field, 9, "1 0 0 0 1 0 0 0 1", [&s] { return Values(s.ub); }),
                     numbers(UB_Trf_Field, 9, "1 0 0 0 1 0 0 0 1",
                             [&s] { return Values(s.ub_trf); }),
                     {.id = Domains_Spin, .integer = true}},
         .texts = {{Code_Field},
                   {Title_Field},
                   {Group_Field},
                   {File_Field},
                   {Twin_Name_Field},
                   {Machine_Field},
                   {Twin_Group_Field}},
         .window = true}};
}

TEST(Wredumo_Form_Walk, EveryNumberOfTheFormIsReadWholeOrRefusedNamingItsField) {
    const window_test::Own_Walk_Places places(fs::path(TEST_OUTPUT_DIR) / "wredumo form walk.v1");
    console_test::Write_File("tw.red", Job);
    wk::Set_Message_Box_Responder([](const wk::Message_Box&) { return 1; });
    // Save goes to the job's own file, which it replaces without a question.
    wk::Set_Save_Dialog_Responder([](const wk::File_Dialog&) {
        return std::optional<std::string>((fs::current_path() / "tw.red").string());
    });
    Start_Red_Window({"tw.red"});
    // Left out: Exit ends the program; Print hands the job's file to the printer, and opens no
    // form.
    const form_walk::Walk walk = form_walk::Walk_Forms(
        Wredumo_Forms(),
        {.leave_out = {"Exit", "Print"}, .stand_ins = fs::current_path() / "walk bin"});
    EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
    EXPECT_EQ(walk.reached, std::vector<std::string>{"wredumo Program: the main window"});
    EXPECT_GT(walk.typed, 8 * 40) << walk.typed;
    wk::Close_Dialog_Window();
    wk::Set_Message_Box_Responder(nullptr);
    wk::Set_Save_Dialog_Responder(nullptr);
}

}  // namespace
