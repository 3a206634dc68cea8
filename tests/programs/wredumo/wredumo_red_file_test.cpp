// wredumo's control file: read, shown in the form's fields, taken back with its checks and
// written; redumo reads a file written from the form to the same settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "numerics/runtime_units.h"
#include "red_file.h"
#include "redumo.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using namespace wredumo;
using console_test::Console_Capture;
using console_test::Read_File;
using console_test::Scratch_Directory;
using console_test::Write_File;

// A form that Get_Red_Form takes with status 0. Form_Checks changes one thing at a time in it, so
// a refusal there can be laid to that change alone. No twin field is set, and the file written
// from this form has no TWIN block.
Red_Form_Fields Valid_Fields() {
    Red_Form_Fields f;
    f.code = "ho2";
    f.title = "Holmium test";
    f.cell = "5.4321 5.4321 7.1 90 90 120";
    f.space_group = "P 63/m m c";
    f.wavelength = "0.8302";
    f.reflection_file = "ho2 data.hkl";
    // The item is the format code plus one: item 2 is written as HKL_T 1, and HKL_T 3 is shown as
    // item 4 in the test of the hand-written file.
    f.format_item = 2;
    f.transformation = "1 0 0 0 1 0 0 0 1";
    // The file has a keyword only for the negative: false writes an NFRDL line.
    f.friedel = false;
    f.scale = "2.5";
    f.k_vector = "0 0 0.5";
    f.average = true;
    f.powder = true;
    return f;
}

// Takes one job the whole way: form fields to state, state to file, file to redumo's settings. The
// exact text fixes the layout of the lines, and the settings then show that redumo finds the same
// values in that layout.
TEST(Red_File, Written_From_The_Form_And_Read_By_Redumo) {
    Scratch_Directory scratch;
    Red_Form_State s;
    std::string code, message;
    // Get_Red_Form has to come first, as it fills both the state and the code that Write_Red_File
    // puts out. The code ends up in the OUTFIL line.
    ASSERT_EQ(Get_Red_Form(Valid_Fields(), s, code, message), 0) << message;
    ASSERT_TRUE(Write_Red_File("ho2.red", s, code, message)) << message;
    const std::string text = Read_File("ho2.red");
    // The comparison is exact to the blank. Keywords without a value keep one after them ("NFRDL
    // "), the wavelength 0.8302 gains a fifth decimal, and EPSIL and WARN, which the form above
    // does not set, get no line.
    EXPECT_EQ(text,
              "TITLE Holmium test\n"
              "INPFIL ho2 data.hkl\n"
              "OUTFIL ho2\n"
              "CELL     5.432100    5.432100    7.100000     90.0000     90.0000    120.0000\n"
              "SPGR P 63/m m c\n"
              "WAVE      0.83020\n"
              "HKL_T    1\n"
              "TRANSF       1.0000      0.0000      0.0000      0.0000      1.0000      0.0000"
              "      0.0000      0.0000      1.0000\n"
              "NFRDL \n"
              "SCALE    2.500    \n"
              "POWDER \n"
              "KVEC       0.0000      0.0000      0.5000\n"
              "DOMAIN \n");
    // redumo's own reading of the control file.
    Console_Capture console;
    // A reference into redumo's global state, so the checks below see what the reader stores. The
    // settings are replaced by fresh ones first; otherwise values left by an earlier test in the
    // same process could satisfy the checks.
    auto& settings = redumo::State.Settings;
    settings = redumo::Reduction_Settings{};
    rt::Open_Options o;
    o.status = rt::File_Status::Old;
    o.action = rt::File_Action::Read;
    ASSERT_EQ(rt::Open_Unit(redumo::Control_Unit, "ho2.red", o), rt::IO_OK);
    std::string title;
    // The title line is taken off the unit before Read_Control_File is called, which goes on from
    // the line after it. The title is therefore checked from this string and not from the
    // settings.
    ASSERT_EQ(rt::Read_Line(redumo::Control_Unit, title), rt::IO_OK);
    redumo::Read_Control_File();
    rt::Close_Unit(redumo::Control_Unit);
    EXPECT_EQ(title, "TITLE Holmium test");
    EXPECT_EQ(settings.Input_File_Name, "ho2 data.hkl");
    EXPECT_EQ(settings.Output_Code, "ho2");
    EXPECT_TRUE(settings.Cell_Given);
    // The tolerances leave room for single-precision rounding. The indices count from one:
    // Lengths(3) is the third cell edge, 7.1, and Angles(3) the last angle, 120.
    EXPECT_NEAR(settings.Cell.Lengths(1), 5.4321, 1e-5);
    EXPECT_NEAR(settings.Cell.Lengths(3), 7.1, 1e-5);
    EXPECT_NEAR(settings.Cell.Angles(3), 120.0, 1e-4);
    EXPECT_EQ(settings.Space_Group_Symbol, "P 63/m m c");
    EXPECT_NEAR(settings.Wavelength, 0.8302, 1e-6);
    EXPECT_EQ(settings.Format_Code, 1);
    EXPECT_TRUE(settings.T_Given);
    EXPECT_FLOAT_EQ(settings.T(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(settings.T(1, 2), 0.0f);
    EXPECT_FALSE(settings.Friedel);
    EXPECT_FLOAT_EQ(settings.Scale, 2.5f);
    EXPECT_TRUE(settings.Powder);
    EXPECT_TRUE(settings.K_Given);
    EXPECT_FLOAT_EQ(settings.K(3), 0.5f);
    EXPECT_TRUE(settings.Domain_Average);
    EXPECT_FALSE(settings.Twin);
}

// Reads a file in a looser style than the program writes, shows it in the form, takes the form
// back and compares the text made from it. The result is in the program's own style, with default
// values written out where the input had no line.
TEST(Red_File, Hand_Written_File_Reads_Into_The_Form_And_Back) {
    Scratch_Directory scratch;
    // The input mixes comment lines, a lower-case keyword, the longer spellings INPFILE and
    // OUTFILE, doubled blanks, and the lines STATISTICS and TWIN_rot. None of these makes the
    // reader refuse the file.
    Write_File("tw.red",
               "! a comment\n"
               "TITLE  Twinned crystal\n"
               "INPFILE  tw.int\n"
               "OUTFILE tw_out\n"
               "CELL 4.0 4.0 6.5 90 90 90\n"
               "spgr I 41/a m d\n"
               "HKL_T 3\n"
               "EPSIL 0.02\n"
               "WARN  0.3\n"
               "STATISTICS\n"
               "TWIN\n"
               "# the law\n"
               "TWIN_nam Merohedral law ! not cut\n"
               "TWIN_typ 2\n"
               "TWIN_mat 1 0 0 0 1 0 0 0 1\n"
               "TWIN_mat 0 1 0 1 0 0 0 0 -1 ! swap\n"
               "TWIN_rot 1 0 0 90\n"
               "TWIN_mac D9\n"
               "TWIN_spg P 4/m m m\n"
               "TWIN_end\n");
    Red_Form_State s;
    std::string message;
    ASSERT_TRUE(Read_Red_File("tw.red", s, message)) << message;
    // The state keeps the code the file gives, tw_out. The form gets its code from the second
    // argument of Put_Red_Form, "tw", which is why the text below says OUTFIL tw.
    EXPECT_EQ(s.output_code, "tw_out");
    EXPECT_EQ(s.reflection_file, "tw.int");
    EXPECT_EQ(s.title, "Twinned crystal");
    EXPECT_EQ(s.space_group, "I 41/a m d");
    // Taken without its leading blank, so that saving the file again does not add one.
    EXPECT_EQ(s.twin_name, "Merohedral law ! not cut");
    ASSERT_EQ(s.domains.size(), 2u);
    // Index 8 is the last of the nine numbers in the second TWIN_mat line. The "! swap" after it
    // does not disturb the reading, whereas in TWIN_nam the text after the exclamation mark
    // belongs to the name.
    EXPECT_DOUBLE_EQ(s.domains[1][8], -1.0);
    EXPECT_EQ(s.twin_machine, "D9");
    Red_Form_Fields f;
    Put_Red_Form(s, "tw", f);
    EXPECT_EQ(f.cell, "    4.000000    4.000000    6.500000       90.0000     90.0000     90.0000");
    EXPECT_EQ(f.wavelength, "1.00000");  // no WAVE line: shown as 1.0
    // The file has no SCALE line either. Because the form shows these two defaults, taking it back
    // makes them given values, and the text below has WAVE and SCALE lines that the input lacked.
    EXPECT_EQ(f.scale, "1.000");
    EXPECT_EQ(f.format_item, 4);
    // Unlike the format item, this one equals the number in the file: TWIN_typ 2 is item 2.
    EXPECT_EQ(f.twin_type_item, 2);
    EXPECT_EQ(f.domain_count, 2);
    // The list has a row more than the count of domains; the row beyond the count is left empty.
    ASSERT_EQ(f.domain_cells.size(), 3u);
    EXPECT_EQ(f.domain_cells[1],
              "    0.0000    1.0000    0.0000    1.0000    0.0000    0.0000    0.0000    0.0000   -1.0000");
    EXPECT_TRUE(f.domain_cells[2].empty());
    Red_Form_State back = s;
    std::string code;
    ASSERT_EQ(Get_Red_Form(f, back, code, message), 0) << message;
    // Red_File_Text is given only the state and the code, so comments and the STATISTICS and
    // TWIN_rot lines do not come back.
    EXPECT_EQ(Red_File_Text(back, code),
              "TITLE Twinned crystal\n"
              "INPFIL tw.int\n"
              "OUTFIL tw\n"
              "CELL     4.000000    4.000000    6.500000     90.0000     90.0000     90.0000\n"
              "SPGR I 41/a m d\n"
              "WAVE      1.00000\n"
              "HKL_T    3\n"
              "SCALE    1.000    \n"
              "EPSIL       0.0200\n"
              "TWIN \n"
              "TWIN_nam Merohedral law ! not cut\n"
              "TWIN_typ    2\n"
              "TWIN_mat       1.0000      0.0000      0.0000      0.0000      1.0000      0.0000"
              "      0.0000      0.0000      1.0000\n"
              "TWIN_mat       0.0000      1.0000      0.0000      1.0000      0.0000      0.0000"
              "      0.0000      0.0000     -1.0000\n"
              "TWIN_mac D9\n"
              "TWIN_spg P 4/m m m\n"
              "TWIN_end \n");
}

// Each damaged file must be refused with exactly the expected message. A twin type of 4 is a
// number outside 1 to 3 and has a message of its own, while "two" is reported as unreadable. The
// message quotes the line as written but may name the keyword in its short form, as TRANS for
// TRANSF.
TEST(Red_File, Reading_Errors) {
    Scratch_Directory scratch;
    struct Case {
        const char* text;
        const char* message;
    };
    // Each message names the file and the line (the title is line 1).
    const Case cases[] = {
        {"KVEC 0 0 x\n", "Error reading the propagation vector! In the file bad.red, line 2: KVEC 0 0 x"},
        {"TWIN\nTWIN_typ 4\nTWIN_end\n",
         "Illegal TWIN_typ: It should be 1,2 or 3! (the file bad.red, line 3: TWIN_typ 4)"},
        {"TWIN\nTWIN_typ two\n",
         "Error reading the TWIN law file, item: TWIN_typ (the file bad.red, line 3: TWIN_typ two)"},
        {"TWIN\nTWIN_mat 1 0 0 0 1\n",
         "Error reading the TWIN law file, item: TWIN_mat (the file bad.red, line 3: TWIN_mat 1 0 0 0 1)"},
        {"TWIN\nTWIN_ubm 1 0 0 0 1 0 0 0 q\n",
         "Error reading the TWIN law file, item: TWIN_ubm (the file bad.red, line 3: TWIN_ubm 1 0 0 0 1 0 0 0 q)"},
        // Numbers that the form would otherwise show as defaults, without a word.
        {"! c\nCELL 4.0 4.0 six 90 90 90\n",
         "Unreadable value of CELL in the file bad.red, line 3: CELL 4.0 4.0 six 90 90 90"},
        {"CELL 4.0 4.0 6.5 90", "Unreadable value of CELL in the file bad.red, line 2: CELL 4.0 4.0 6.5 90"},
        {"WAVE\n", "Unreadable value of WAVE in the file bad.red, line 2: WAVE"},
        {"HKL_T 2.5\n", "Unreadable value of HKL_T in the file bad.red, line 2: HKL_T 2.5"},
        {"TRANSF 1 0 0 0 1 0 0 0\n",
         "Unreadable value of TRANS in the file bad.red, line 2: TRANSF 1 0 0 0 1 0 0 0"},
        {"SCALE x\n", "Unreadable value of SCALE in the file bad.red, line 2: SCALE x"},
        {"EPSIL 0.0.2\n", "Unreadable value of EPSIL in the file bad.red, line 2: EPSIL 0.0.2"},
        {"WARN  a.3\n", "Unreadable value of WARN in the file bad.red, line 2: WARN  a.3"},
    };
    for (const auto& k : cases) {
        Write_File("bad.red", std::string("TITLE t\n") + k.text);
        Red_Form_State s;
        std::string message;
        EXPECT_FALSE(Read_Red_File("bad.red", s, message)) << k.text;
        EXPECT_EQ(message, k.message) << k.text;
    }
    Red_Form_State s;
    std::string message;
    // With no file to read there is no line to quote, so the message ends with the file name.
    EXPECT_FALSE(Read_Red_File("missing.red", s, message));
    EXPECT_EQ(message, "Cannot Found the Input redumo File! missing.red");
}

// Checks what Get_Red_Form refuses, one changed form per case, and then two blank entries that it
// accepts. Nothing is written to disk, so no scratch directory is needed.
TEST(Red_File, Form_Checks) {
    struct Case {
        const char* what;
        // A plain function pointer: the lambdas in the table convert to it only as long as they
        // capture nothing.
        void (*change)(Red_Form_Fields&);
        // Zero means the form was taken. Refusals give 1, except that a bad UB transformation
        // gives -1, so a caller must not test for positive values alone.
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"blank cell", [](Red_Form_Fields& f) { f.cell = ""; }, 1,
         "Bad Cell Parameters were introduced!"},
        {"five cell numbers", [](Red_Form_Fields& f) { f.cell = "1 2 3 90 90"; }, 1,
         "Bad Cell Parameters were introduced!"},
        {"transformation", [](Red_Form_Fields& f) { f.transformation = "1 0 0 1"; }, 1,
         "Incorrect Transformation Matrix!"},
        {"k-vector", [](Red_Form_Fields& f) { f.k_vector = "0 0"; }, 1,
         "Incorrect Propagation Vector!"},
        {"twin matrix",
         [](Red_Form_Fields& f) {
             f.twin = true;
             // One domain is counted, and its row holds three numbers instead of nine.
             f.domain_count = 1;
             f.domain_cells = {"1 0 0", "", ""};
         },
         1, "Bad TWIN Matrix parameters!"},
        {"UB matrix",
         [](Red_Form_Fields& f) {
             f.twin = true;
             f.ub = "1 2";
         },
         1, "Bad UB Matrix parameters!"},
        {"UB transformation",
         [](Red_Form_Fields& f) {
             f.twin = true;
             f.ub_trf = "1";
         },
         -1, "Bad UB-Tranf Vector parameters!"},
    };
    for (const auto& k : cases) {
        Red_Form_Fields f = Valid_Fields();
        k.change(f);
        Red_Form_State s;
        std::string code, message;
        EXPECT_EQ(Get_Red_Form(f, s, code, message), k.status) << k.what;
        // The form's message first, then the field and what it holds.
        EXPECT_EQ(message.substr(0, std::string(k.message).size()), k.message) << k.what;
        // After the fixed message comes a part containing " numbers: ", so only the beginning of
        // the text is compared above.
        EXPECT_NE(message.find(" numbers: "), std::string::npos) << message;
    }
    // A wavelength field left blank drops the WAVE line; an empty domain row inside the count is
    // a matrix of zeros.
    Red_Form_Fields f = Valid_Fields();
    f.wavelength = "";
    f.twin = true;
    f.twin_type_item = 1;
    // The count decides how many rows are used. With 2, the empty second row becomes nine zeros
    // and the third is left out; a row holding some numbers but too few is refused, as the "twin
    // matrix" case shows.
    f.domain_count = 2;
    f.domain_cells = {"1 0 0 0 1 0 0 0 1", "", ""};
    Red_Form_State s;
    std::string code, message;
    ASSERT_EQ(Get_Red_Form(f, s, code, message), 0) << message;
    const std::string text = Red_File_Text(s, code);
    EXPECT_EQ(text.find("WAVE"), std::string::npos);
    EXPECT_NE(text.find("TWIN_mat       0.0000      0.0000      0.0000      0.0000      0.0000"
                        "      0.0000      0.0000      0.0000      0.0000\n"),
              std::string::npos);
}

}  // namespace
