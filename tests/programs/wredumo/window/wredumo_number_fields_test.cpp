// Every number of wredumo's form in one table, typed as a user types it before Save: the cell,
// the wavelength, the transformation, the scale, the k-vector, a domain's matrix and the two UB
// matrices. A damaged number is refused naming the field and the word, the job keeping its value
// and the control file its lines (the WAVE line of a wavelength of 1,5 among them); a valid one
// is read whole. A binary file or a text of another kind is no control file: it is refused
// naming the file, where it opened as an empty form.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "red_window.h"
#include "support/console_files.h"
#include "support/number_fields.h"
#include "support/number_fields_window.h"
#include "support/window_scratch.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace wredumo;
using console_test::Read_File;
using console_test::Write_File;

const char* Job_File =
    "TITLE Twinned crystal\nINPFIL tw.int\nOUTFIL tw\nCELL 4 4 6.5 90 90 90\n"
    "SPGR I 41/a m d\nWAVE 1.5406\nHKL_T 3\nTRANSF 1 0 0 0 1 0 0 0 1\nSCALE 2.5\nKVEC 0 0 0.5\n"
    "TWIN\nTWIN_nam law\nTWIN_typ 2\nTWIN_trf 1 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\n"
    "TWIN_ubm 1 0 0 0 1 0 0 0 1\nTWIN_mac D9\nTWIN_end\n";

// One numeric text of the form: where it is typed (a field, or a domain's cell), the text with
// "{}" where the number under test stands, what the refusal names it by, and the value held.
struct Numeric_Text {
    std::string what;
    std::function<void(const std::string&)> put;
    std::string text;
    std::function<double()> held;
    bool single = false;
};

std::function<void(const std::string&)> Field(int id) {
    return [id](const std::string& t) { wk::Dlg_Put_Text(id, t); };
}

std::vector<Numeric_Text> Numeric_Texts() {
    const auto& s = Form_State();
    return {
        {"Cell Parameters", Field(Cell_Field), "4 4 {} 90 90 90", [&s] { return s.cell[2]; }},
        {"Wavelength", Field(Wave_Field), "{}", [&s] { return s.wavelength; }, true},
        {"Transf. Matrix", Field(Trans_Field), "1 0 0 0 {} 0 0 0 1", [&s] { return s.t[4]; }},
        {"Scale Factor", Field(Scale_Field), "{}", [&s] { return s.scale; }, true},
        {"K-vector", Field(K_Field), "0 {} 0.5", [&s] { return s.k[1]; }},
        {"row Domain 1, column Domain matrix of Domain matrix",
         [](const std::string& t) { wk::Dlg_Grid_Put_Text(Domain_Grid, 1, 1, t); },
         "1 0 0 0 1 0 0 0 {}", [&s] { return s.domains.at(0)[8]; }},
        {"UB-Matrix", Field(UB_Field), "1 0 {} 0 1 0 0 0 1", [&s] { return s.ub[2]; }},
        {"UB-Matrix Transformation", Field(UB_Trf_Field), "{} 0 0 0 1 0 0 0 1",
         [&s] { return s.ub_trf[0]; }},
    };
}

// The damaged numbers a user types beside those of the shared list: a decimal comma, a word
// after the number, a second number in a field of one, a sum, Fortran's exponent without its
// letter and its D exponent, a list repeat, a hexadecimal float, not-a-number and infinity.
const std::vector<std::string> Typed_Forms = {"1,5",  "1.5418 junk", "2.0 0.5", "1+5",
                                              "15-1", "4d-1",        "2*0.4",   "0x1p3",
                                              "-nan", "infinity",    "1e+"};

class Wredumo_Numbers : public ::testing::Test {
  protected:
    window_test::Scratch_Folder scratch;
    std::vector<std::string> boxes;
    int saves_asked = 0;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch.Enter(fs::path(TEST_OUTPUT_DIR) / "scratch" / "numbers.v1" / info->name());
        wk::Set_Message_Box_Responder([this](const wk::Message_Box& b) {
            boxes.push_back(b.text);
            return 1;
        });
        // Save goes to the job's own file, which it replaces without a question.
        wk::Set_Save_Dialog_Responder([this](const wk::File_Dialog&) {
            ++saves_asked;
            return std::optional<std::string>((fs::current_path() / "tw.red").string());
        });
    }
    void TearDown() override {
        wk::Close_Dialog_Window();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_Save_Dialog_Responder(nullptr);
        wk::Set_File_Dialog_Responder(nullptr);
        scratch.Leave();
    }
    void Open_Job() {
        boxes.clear();
        Write_File("tw.red", Job_File);
        Start_Red_Window({"tw.red"});
        ASSERT_TRUE(boxes.empty()) << boxes.front();
    }
    // The text typed with `number` in its place, then Save.
    void Save_With(const Numeric_Text& n, const std::string& number) {
        n.put(number_fields::Written(n.text, number));
        boxes.clear();
        wk::Trigger_Dialog_Command(Save_Command);
    }
};

// Every numeric text of the form against the shared list of damaged and valid forms.
TEST_F(Wredumo_Numbers, EveryNumberOfTheFormIsReadWholeOrRefusedNamingIt) {
    Open_Job();
    std::vector<field_inventory::Field> fields;
    for (const Numeric_Text& n : Numeric_Texts())
        fields.push_back(
            {n.what, false, [this, n](const std::string& t) { Save_With(n, t); }, n.held});
    field_inventory::Check_Fields(fields, boxes);
}

// The forms the issue found and their siblings: refused naming the field, the job's value kept
// and the file byte for byte, its WAVE line with it; no save is even asked for.
TEST_F(Wredumo_Numbers, TypedFormsAreRefusedAndTheFileKeepsItsLines) {
    Open_Job();
    for (const Numeric_Text& n : Numeric_Texts())
        for (const std::string& typed : Typed_Forms) {
            // Two numbers in a field of several are a count, which the form's own message names.
            if (typed == "2.0 0.5" && !n.single) continue;
            SCOPED_TRACE(n.what + ": " + typed);
            const double before = n.held();
            saves_asked = 0;
            Save_With(n, typed);
            EXPECT_EQ(n.held(), before);
            EXPECT_EQ(Read_File("tw.red"), Job_File);
            EXPECT_EQ(saves_asked, 0);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find("field " + n.what), std::string::npos) << boxes[0];
            EXPECT_NE(boxes[0].find(typed.substr(0, typed.find(' '))), std::string::npos)
                << boxes[0];
            n.put(number_fields::Written(n.text, "1"));
        }
    // A good wavelength then changes the file in its line alone.
    wk::Close_Dialog_Window();
    Open_Job();
    wk::Dlg_Put_Text(Wave_Field, "1.5418");
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    const std::string changed = Read_File("tw.red");
    EXPECT_EQ(changed, std::string(Job_File).replace(std::string(Job_File).find("WAVE 1.5406"), 11,
                                                     "WAVE 1.54180"));
}

// A field left blank is no number: the wavelength and the scale then are not given, and the
// file loses their lines, as the user asked.
TEST_F(Wredumo_Numbers, ABlankWavelengthIsNoneGiven) {
    Open_Job();
    wk::Dlg_Put_Text(Wave_Field, "  ");
    wk::Trigger_Dialog_Command(Save_Command);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_FALSE(Form_State().wavelength_given);
    EXPECT_EQ(Read_File("tw.red").find("WAVE"), std::string::npos);
}

// Files that hold no control file: refused naming the file (a binary one its line); the window
// keeps the job it showed.
TEST_F(Wredumo_Numbers, AFileThatIsNoControlFileIsRefusedNamingIt) {
    Open_Job();
    struct Case {
        std::string what, text, said;
    } cases[] = {
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10) +
             "TITLE x\n",
         "is not a text file: line 1 holds the byte 0x7f"},
        {"a zero byte on line 2", std::string("TITLE t\nCELL 4 4 4 90\0 90 90\n", 29),
         "is not a text file: line 2 holds the byte 0x00"},
        {"empty", "",
         "holds no line of a redumo control file (TITLE, INPFIL, CELL, WAVE, ...): "
         "it holds no text"},
        {"another kind", "  1  0  0  10.5  0.3\n  0  1  0  8.1  0.2\n",
         "holds no line of a redumo control file (TITLE, INPFIL, CELL, WAVE, ...); its first line "
         "reads: 1  0  0  10.5  0.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write_File("x.red", c.text);
        wk::Set_File_Dialog_Responder([](const wk::File_Dialog&) {
            return std::optional<std::string>((fs::current_path() / "x.red").string());
        });
        boxes.clear();
        wk::Trigger_Dialog_Command(Open_Command);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("The file x.red " + c.said), std::string::npos) << boxes[0];
        EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "Twinned crystal");
        EXPECT_EQ(Form_State().title, "Twinned crystal");
        EXPECT_EQ(Read_File("x.red"), c.text);
    }
    // Named at the start, the file leaves the form empty as New does, the twin group greyed.
    wk::Close_Dialog_Window();
    boxes.clear();
    Start_Red_Window({"x.red"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(wk::Dlg_Get_Text(Wave_Field), "1.00000");
    EXPECT_FALSE(wk::Dlg_Enabled(Twin_Name_Field));
    EXPECT_FALSE(wk::Dlg_Enabled(Domain_Grid));
}

}  // namespace
