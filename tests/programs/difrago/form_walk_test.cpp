// The walk of difrago's forms: its window's one dialog, whose numbers (the cell, the supercell's
// box and counts, every number of an atom, the wavelength, UVWX, the range, the background and
// the sizes) each refuse every damaged form of a number at Save, naming the field or cell, with
// the job and its file as they were; the valid forms are read whole. The title, the space group,
// the folder, the output file and the atoms' labels and species hold texts.
#include "support/form_walk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "difrago_window.h"
#include "numerics/fixed_text.h"
#include "powder_job.h"
#include "support/console_files.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace difrago;
using form_walk::Number_Control;

// Valid forms within a field's range (a length, a size or a wavelength above zero, an angle of a
// cell, a step that keeps the range, an angle beyond the first of the range), each with a shape
// of the shared list: a point first or last, an exponent, numpy's long form.
std::vector<number_forms::Valid> Forms(std::vector<std::pair<const char*, double>> forms) {
    std::vector<number_forms::Valid> out;
    for (const auto& [text, value] : forms) out.push_back({text, value, false});
    return out;
}

std::vector<form_walk::Form> Difrago_Forms() {
    const Powder_Job_Record& j = Powder_Job;
    const auto save = [] { wk::Trigger_Dialog_Command(Save_Command); };
    const auto cell = [&](int column, std::function<double()> held,
                          std::vector<number_forms::Valid> valid) {
        Number_Control c{.id = Cell_Grid, .column = column, .take = save};
        c.valid = std::move(valid);
        c.held = [held] { return std::vector<double>{held()}; };
        return c;
    };
    const auto field = [&](int id, std::function<double()> held,
                           std::vector<number_forms::Valid> valid = {},
                           std::function<void()> prepare = {}) {
        Number_Control c{.id = id, .take = save};
        c.valid = std::move(valid);
        c.prepare = std::move(prepare);
        c.held = [held] { return std::vector<double>{held()}; };
        return c;
    };
    const auto length =
        Forms({{".95E1", 9.5}, {"9.", 9.0}, {"1.E1", 10.0}, {"9.500000000000000000e+00", 9.5}});
    const auto angle = Forms(
        {{".955E2", 95.5}, {"95.", 95.0}, {"1.E2", 100.0}, {"9.550000000000000000e+01", 95.5}});
    const auto positive =
        Forms({{".15E1", 1.5}, {"2.", 2.0}, {"1.E0", 1.0}, {"1.500000000000000000e+00", 1.5}});
    const auto size = Forms({{".9505E3", 950.5},
                             {"950.", 950.0},
                             {"1.E3", 1000.0},
                             {"9.505000000000000000e+02", 950.5}});
    const auto step =
        Forms({{".05", 0.05}, {"1.", 1.0}, {"2.5E-2", 0.025}, {"5.000000000000000000e-02", 0.05}});
    // The supercell's box and counts are taken with its check box ticked, and with the others
    // of them filled.
    const auto supercell = [] {
        wk::Dlg_User_Check(Supercell_Check, true);
        if (quarnel::Trimmed_Both(wk::Dlg_Get_Text(Box_Side_Field)).empty())
            wk::Dlg_Put_Text(Box_Side_Field, "0.2");
        for (int k = 1; k <= 3; ++k)
            if (quarnel::Trimmed_Both(wk::Dlg_Grid_Get_Text(Tile_Grid, 1, k)).empty())
                wk::Dlg_Grid_Put_Text(Tile_Grid, 1, k, "1");
    };
    // What the save finds of values taken whole: more reflections than a calculation takes, a
    // supercell whose box moves its atoms beyond the cell.
    const std::vector<std::string> limits = {"The wavelength ", "The box side "};
    std::vector<Number_Control> numbers;
    for (int k = 1; k <= 3; ++k)
        numbers.push_back(cell(
            k, [&j, k] { return j.Cell.Lengths(k); }, length));
    for (int k = 1; k <= 3; ++k)
        numbers.push_back(cell(
            k + 3, [&j, k] { return j.Cell.Angles(k); }, angle));
    for (int k = 1; k <= 5; ++k) {
        Number_Control c{.id = Atom_Grid, .column = k + 2, .take = save};
        c.held = [&j, k] {
            const quarnel::Atom_Record& a = j.Atoms.Atoms(1);
            return std::vector<double>{k <= 3 ? a.Position(k) : k == 4 ? a.Biso : a.Occ};
        };
        numbers.push_back(c);
    }
    numbers.push_back(field(
        Lambda_Field, [&j] { return j.Calc.Lambda; }, positive));
    for (int k = 1; k <= 4; ++k) {
        Number_Control c{.id = Resolution_Grid, .column = k, .take = save};
        c.held = [&j, k] {
            const Powder_Calc_Block& b = j.Calc;
            return std::vector<double>{k == 1 ? b.U : k == 2 ? b.V : k == 3 ? b.W : b.X};
        };
        numbers.push_back(c);
    }
    numbers.push_back(cell(1, [&j] { return j.Calc.Two_Theta_Min; }, {}));
    numbers.back().id = Range_Grid;
    numbers.push_back(cell(
        2, [&j] { return j.Calc.Two_Theta_Step; }, step));
    numbers.back().id = Range_Grid;
    numbers.push_back(cell(
        3, [&j] { return j.Calc.Two_Theta_Max; }, angle));
    numbers.back().id = Range_Grid;
    numbers.push_back(field(Background_Field, [&j] { return j.Calc.Background; }));
    numbers.push_back(field(
        Lorentz_Field, [&j] { return j.Calc.Lorentz_Size; }, size));
    numbers.push_back(field(
        Gauss_Field, [&j] { return j.Calc.Gauss_Size; }, size));
    numbers.push_back(field(
        Box_Side_Field, [&j] { return j.Box_Side; }, {}, supercell));
    for (int k = 1; k <= 3; ++k) {
        Number_Control c{.id = Tile_Grid, .column = k, .integer = true, .take = save};
        c.valid = {{"2", 2.0, false}, {"+3", 3.0, false}, {"04", 4.0, false}};
        c.prepare = supercell;
        c.held = [&j, k] { return std::vector<double>{double(j.Supercell_Dims(k))}; };
        numbers.push_back(c);
    }
    for (Number_Control& c : numbers) c.after = limits;
    numbers.push_back({.id = Atom_Count_Field, .integer = true});
    return {{.title = "Powder Pattern Calculator",
             .numbers = numbers,
             .texts = {{Title_Field},
                       {Group_Field},
                       {Directory_Field},
                       {Output_Field},
                       {Atom_Grid, 1},
                       {Atom_Grid, 2}},
             .window = true}};
}

class Difrago_Form_Walk : public ::testing::Test {
  protected:
    fs::path dir, previous;
    void SetUp() override {
        previous = fs::current_path();
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" /
              ("difrago form walk.v1." + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "job.d");
        unsetenv("MARLINDE");
        console_test::Write_File(dir / "job.d" / "fap.qkf",
                                 console_test::Read_File(fs::path(TEST_DATA_DIR) / "fap.qkf"));
        Powder_Job = Powder_Job_Record{};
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

TEST_F(Difrago_Form_Walk, EveryNumberOfTheFormIsReadWholeOrRefusedNamingItsField) {
    const window_test::Own_Walk_Places places(dir / "home", false);
    Open_Powder_Window();
    Open_Command_Line_Job((dir / "job.d" / "fap.qkf").string());
    ASSERT_EQ(fs::current_path(), dir / "job.d");
    const form_walk::Walk walk =
        form_walk::Walk_Forms(Difrago_Forms(), {.leave_out = {"Exit"}, .stand_ins = dir / "bin"});
    EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
    EXPECT_FALSE(walk.reached.empty());
    // Each of the 31 controls was typed with each of its trials, some 30 of them.
    EXPECT_GE(walk.typed, 31 * 30);
}

}  // namespace
