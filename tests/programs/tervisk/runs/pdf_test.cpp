// The pair-distribution input: the QKF file written from the dialog's panels and read back by
// the library's QKF reader, the atom-line cases of the panel, and the run of a stand-in
// program through the command prefix with the pair list it leaves loaded.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "formats/formats_core.h"
#include "formats/formats_loader.h"
#include "plot/tvsk_graphics.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "runs/tvsk_pdf.h"
#include "support/number_fields_window.h"
#include "symmetry/symmetry_record.h"
#include "tvsk_main.h"
#include "winkit/winkit_save_target.h"

namespace {

using namespace tervisk;
using console_test::File_Lines;
using console_test::Read_File;
using console_test::Write_File;
namespace fs = std::filesystem;

// Records its arguments, then writes NAME.prf for its argument NAME.qkf from the template
// (a pair list), unless the file "mode" says "fail" (status 3 after writing) or "none".
const char* Pair_Script =
    "#!/bin/sh\n"
    "d=$(dirname \"$0\")\n"
    "printf '%s\\n' \"$@\" > \"$d/args.txt\"\n"
    "mode=$(cat \"$d/mode\")\n"
    "b=\"${1%.*}\"\n"
    "case \"$mode\" in\n"
    "  prf) cp \"$d/template.prf\" \"$b.prf\";;\n"
    "  fail) cp \"$d/template.prf\" \"$b.prf\"; exit 3;;\n"
    "esac\n"
    "exit 0\n";

const char* Terminal_Script =
    "#!/bin/sh\n"
    "shift\n"
    "exec \"$@\" < /dev/null\n";

const char* Pair_List =
    "pdf\n# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)\n Pairs file: a.pairs\n"
    " points: 3\n\n\n 1.0 0.5 0.01 0.4\n 1.1 0.6 0.01 0.7\n 1.2 0.7 0.01 0.6\n";

class Pair_Distribution : public tervisk_test::Stand_In_Test {
  protected:
    void SetUp() override {
        Stand_In_Test::SetUp();
        script("paircurve", Pair_Script);
        script("faketerm", Terminal_Script);
        Write_File(bin / "template.prf", Pair_List);
        Write_File(bin / "mode", "prf\n");
        Write_File(job / "a.pairs", "pairs of a\n groups: 1\n\n       2\n\n Fe-O bonds\n\n 1 1.95 0 6\n 2 2.10 0 2\n");
    }
    // Fills the panels and presses the button; the dialog may stay open (it is then cancelled).
    void answer(const std::string& atoms, int button, const std::string& output,
                const std::string& cell = "5.4307 5.4307 5.4307 90 90 90") {
        winkit::Set_Dialog_Responder([=, this](int number) {
            ASSERT_EQ(number, 184);
            EXPECT_EQ(winkit::Dlg_Layout_Faults(), std::vector<std::string>{});
            opened_name = winkit::Dlg_Get_Text(1707);
            opened_cell = winkit::Dlg_Get_Text(1709);
            winkit::Dlg_Put_Text(1709, cell);
            winkit::Dlg_Put_Text(1373, "F d -3 m");
            winkit::Dlg_Put_Text(1687, atoms);
            winkit::Dlg_Put_Text(1707, output);
            winkit::Dlg_Press_Button(button);
            if (winkit::Dlg_Open(184)) winkit::Dlg_Press_Button(2);
        });
    }
    std::string opened_name, opened_cell;
};

TEST_F(Pair_Distribution, QkfFileReadsBackWithTheTypedStructure) {
    struct Case {
        std::string atoms;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"Atom Si1  Si  0.125 0.125 0.125 0.5 1.0\r\n", {"Si1"}},
        // Leading blanks and any case still make an atom line; blank lines are dropped.
        {"   aTOM Si1 Si 0.125 0.125 0.125 0.5 1.0\r\n\r\n  atom O2 O 0 0 0 1.0 0.5\r\n", {"Si1", "O2"}},
        // A last line without a line break and lines ended by a line feed alone are read too.
        {"Atom Si1 Si 0.125 0.125 0.125 0.5 1.0\nAtom O2 O 0 0 0 1.0 0.5", {"Si1", "O2"}},
        // Other lines are no atoms.
        {"! comment\r\nAtom Si1 Si 0.125 0.125 0.125 0.5 1.0\r\n", {"Si1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atoms);
        const std::string out = (job / "si.qkf").string();
        answer(c.atoms, 1706, out);
        std::string name;
        bool run = true;
        Prepare_PDF_QKF(name, run);
        EXPECT_EQ(name, out);
        EXPECT_FALSE(run);
        quarnel::Cell_Type cell;
        quarnel::SpaceGroup_Record group;
        quarnel::Atom_List_Record atoms;
        quarnel::Load_Crystal_Structure(out, cell, group, atoms, "QKF");
        ASSERT_FALSE(quarnel::Format_Error) << quarnel::Format_Error_Text;
        EXPECT_NEAR(cell.Lengths(1), 5.4307f, 1e-4f);
        EXPECT_NEAR(cell.Angles(3), 90.0f, 1e-4f);
        EXPECT_EQ(group.Number, 227);
        ASSERT_EQ(atoms.Atom_Count, static_cast<int>(c.labels.size()));
        for (int i = 1; i <= atoms.Atom_Count; ++i) EXPECT_EQ(atoms.Atoms(i).Label, c.labels[static_cast<std::size_t>(i - 1)]);
        EXPECT_NEAR(atoms.Atoms(1).Position(1), 0.125f, 1e-5f);
        EXPECT_NEAR(atoms.Atoms(1).Biso, 0.5f, 1e-5f);
    }
    // The file's own lines around the structure, with the dialog's start values.
    const std::vector<std::string> lines = File_Lines(job / "si.qkf");
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines.front(), "Title   QKF-file created by Tervisk-2006:");
    const std::vector<std::string> tail(lines.end() - 7, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"!           Rmin    Rstep     Rmax ",
                                              "PDF_RANGE    0.5000   0.0100  20.0000", "QMAX    30.0000",
                                              "DAMP     0.0120", "BROAD    0.0200", "DELTAS   0.1000   0.2000",
                                              "JOBTYPE Neutrons"}));
    // The next opening offers what was saved.
    answer("Atom Si1 Si 0.125 0.125 0.125 0.5 1.0\r\n", 2, "x.qkf");
    std::string name;
    bool run = false;
    Prepare_PDF_QKF(name, run);
    EXPECT_EQ(opened_name, (job / "si.qkf").string());
    EXPECT_EQ(opened_cell, "     5.43070     5.43070     5.43070   90.0000   90.0000   90.0000");
    EXPECT_EQ(name, "");
}

// Save QKF over a file of another job asks first: No asks for another name, and a cancelled
// choice leaves the file byte for byte (the dialog still open, nothing to run); another name is
// written, with the extension; Yes replaces the file. The file saved is the dialog's own after.
TEST_F(Pair_Distribution, AnotherJobsFileIsReplacedOnlyOnTheUsersWord) {
    const fs::path folder = job / "u.v1" / "job.d";
    fs::create_directories(folder);
    const std::string own = "! my own structure\r\nTitle mine\r\nCell 5 5 5 90 90 90";
    const std::string other = (folder / "other.qkf").string();
    const std::string atoms = "Atom Si1 Si 0.125 0.125 0.125 0.5 1.0\r\n";
    struct Case {
        const char* what;
        int answer;
        std::optional<std::string> chosen;  // on No
    } const cases[] = {
        {"No, cancelled", winkit::Result_No, std::nullopt},
        {"No, another name", winkit::Result_No, "mine"},
        {"Yes", winkit::Result_Yes_Or_OK, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write_File(other, own);
        boxes.clear();
        box_answer = c.answer;
        winkit::Set_Save_Dialog_Responder([&](const winkit::File_Dialog&) {
            return c.chosen ? std::optional((folder / *c.chosen).string()) : std::nullopt;
        });
        answer(atoms, 1706, other);
        std::string name;
        bool run = true;
        Prepare_PDF_QKF(name, run);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], winkit::Replace_Question(other, ""));
        EXPECT_FALSE(run);
        if (c.answer == winkit::Result_Yes_Or_OK) {
            EXPECT_NE(Read_File(other), own);
            EXPECT_EQ(name, other);
        } else {
            EXPECT_EQ(Read_File(other), own);
            EXPECT_EQ(name, c.chosen ? (folder / "mine.qkf").string() : std::string());
            EXPECT_EQ(fs::exists(folder / "mine.qkf"), c.chosen.has_value());
        }
        // Saved again under the name it has now, the dialog asks nothing.
        if (!name.empty()) {
            boxes.clear();
            answer(atoms, 1706, name);
            Prepare_PDF_QKF(name, run);
            EXPECT_EQ(boxes, std::vector<std::string>{});
        }
        fs::remove(folder / "mine.qkf");
    }
}

TEST_F(Pair_Distribution, UnreadablePanelsKeepTheDialogOpen) {
    for (const std::string& atoms : {std::string("no atoms here\r\n"), std::string("Atom Si1 Si x y z\r\n")}) {
        boxes.clear();
        answer(atoms, 1706, (job / "bad.qkf").string());
        std::string name = "x";
        bool run = true;
        Prepare_PDF_QKF(name, run);
        EXPECT_EQ(name, "");
        EXPECT_FALSE(run);
        EXPECT_EQ(boxes, std::vector<std::string>{"Error reading the atoms panel!"});
        EXPECT_FALSE(fs::exists(job / "bad.qkf"));
    }
}

// The cell is six numbers in free format, each read whole: a damaged one, a decimal comma, a
// word after the numbers, five or seven numbers keep the dialog from writing anything, the
// refusal naming the field and what it holds.
TEST_F(Pair_Distribution, ACellOfOtherThanSixWholeNumbersIsRefused) {
    const std::string atom = "Atom Si1 Si 0.125 0.125 0.125 0.5 1.0\r\n";
    struct Case {
        std::string cell;
        std::string said;  // the refusal's second line
    };
    const std::string field = "the field Cell parameters (a b c alpha beta gamma)";
    for (const Case& c : {
             Case{"5,4 5.4 5.4 90 90 90", "The word 5,4 in " + field + " is not a number: "},
             Case{"5.4 5.4 5.4 90 90",
                  "The field Cell parameters (a b c alpha beta gamma) holds 5 numbers where it "
                  "takes 6: "},
             Case{"5.4 5.4 5.4 90 90 90 90",
                  "The field Cell parameters (a b c alpha beta gamma) holds 7 numbers where it "
                  "takes 6: "},
             Case{"0x10 5 5 90 90 90", "The word 0x10 in " + field + " is not a number: "},
             Case{"5.4 5.4 5.4 nan 90 90", "The number nan in " + field + " is not finite: "},
             Case{"5.4 5.4 inf 90 90 90", "The number inf in " + field + " is not finite: "},
             Case{"5.4 5.4 1e400 90 90 90", "The number 1e400 in " + field + " is not finite: "},
             Case{"5.4 5.4 5.4 90 90 90x", "The word 90x in " + field + " is not a number: "},
             Case{"5.4 5.4 5.4(3) 90 90 90", "The word 5.4(3) in " + field + " is not a number: "},
             Case{"5.4 5.4 5.4 90 90 90 Angstrom",
                  "The word Angstrom in " + field + " is not a number: "},
         }) {
        SCOPED_TRACE(c.cell);
        boxes.clear();
        answer(atom, 1706, (job / "bad.qkf").string(), c.cell);
        std::string name = "x";
        bool run = true;
        Prepare_PDF_QKF(name, run);
        EXPECT_FALSE(run);
        EXPECT_EQ(boxes, std::vector<std::string>{
                             "The cell needs six numbers: a, b, c, alpha, beta, gamma\r" + c.said +
                             c.cell});
        EXPECT_FALSE(fs::exists(job / "bad.qkf"));
    }
    // Blanks or commas between the numbers, each of any form of the grammar (a repeat such as
    // 3*90 is none).
    for (const std::string cell :
         {"5.4307 5.4307 5.4307 90. +90 9.0E1", "5.4307,5.4307,5.4307,90,90,90",
          "5.4307, 5.4307, 5.4307, 90, 90, 90"}) {
        SCOPED_TRACE(cell);
        boxes.clear();
        fs::remove(job / "good.qkf");
        answer(atom, 1706, (job / "good.qkf").string(), cell);
        std::string name = "x";
        bool run = true;
        Prepare_PDF_QKF(name, run);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        quarnel::Cell_Type read;
        quarnel::SpaceGroup_Record group;
        quarnel::Atom_List_Record atoms;
        quarnel::Load_Crystal_Structure((job / "good.qkf").string(), read, group, atoms, "QKF");
        ASSERT_FALSE(quarnel::Format_Error) << quarnel::Format_Error_Text;
        EXPECT_FLOAT_EQ(read.Lengths(2), 5.4307f);
        EXPECT_FLOAT_EQ(read.Angles(3), 90.0f);
    }
}

// Each of the six numbers of the cell: every damaged form refused naming the field, no file
// written; every valid form read as its value (the cell's edge a, and its angle alpha, whose
// valid forms are those a cell can hold).
TEST_F(Pair_Distribution, EveryNumberOfTheCellIsReadWholeOrRefused) {
    const std::string atom = "Atom Si1 Si 0.125 0.125 0.125 0.5 1.0\r\n";
    const fs::path out = job / "cell.qkf";
    const auto held = [out](int k) {
        quarnel::Cell_Type read;
        quarnel::SpaceGroup_Record group;
        quarnel::Atom_List_Record atoms;
        quarnel::Load_Crystal_Structure(out.string(), read, group, atoms, "QKF");
        return static_cast<double>(k <= 3 ? read.Lengths(k) : read.Angles(k - 3));
    };
    const auto enter = [this, atom, out](int k, const std::string& typed) {
        std::string cell;
        for (int i = 1; i <= 6; ++i)
            cell += (i == k ? typed : std::string(i <= 3 ? "5.5" : "90")) + (i < 6 ? " " : "");
        answer(atom, 1706, out.string(), cell);
        std::string name;
        bool run = false;
        Prepare_PDF_QKF(name, run);
    };
    const std::vector<number_forms::Valid> edges = {{"1.234(5)", 1.234, true},
                                                    {"6.", 6.0, false},
                                                    {"5.000000000000000000e+00", 5.0, false},
                                                    {".55E1", 5.5, false}};
    const std::vector<number_forms::Valid> angles = {{"95.5(3)", 95.5, true},
                                                     {"95.", 95.0, false},
                                                     {"9.500000000000000000e+01", 95.0, false},
                                                     {".955E2", 95.5, false}};
    std::vector<field_inventory::Field> fields = {
        {"the field Cell parameters (a b c alpha beta gamma)", false,
         [&](const std::string& t) { enter(1, t); }, [&] { return held(1); }, edges},
        {"the field Cell parameters (a b c alpha beta gamma)", false,
         [&](const std::string& t) { enter(4, t); }, [&] { return held(4); }, angles},
    };
    // The start a field of the walk is given: one that makes a cell.
    for (field_inventory::Field& f : fields) {
        const auto start = f.enter;
        const bool angle = &f != &fields.front();
        f.enter = [start, angle](const std::string& t) {
            start(t == "0.375" ? std::string(angle ? "100" : "7") : t);
        };
    }
    field_inventory::Check_Fields(fields, boxes);
}

// A structure imported and left as the panels show it is saved whole: its cell and positions
// with every digit and standard deviation the file gave, not cut to the panels' decimals.
TEST_F(Pair_Distribution, PanelsLeftAloneKeepTheImportedStructureWhole) {
    Write_File(job / "fine.qkf",
               "Title fine\nSpgr F d -3 m\nCell 5.430712(3) 5.430712(3) 5.430712(3) 90 90 90\n"
               "Atom Si1 Si 0.1234567 0.125 0.125 0.51234 1.0\n");
    winkit::Set_File_Dialog_Responder(
        [this](const winkit::File_Dialog&) -> std::optional<std::string> {
            return (job / "fine.qkf").string();
        });
    const fs::path out = job / "kept.qkf";
    winkit::Set_Dialog_Responder([&](int number) {
        ASSERT_EQ(number, 184);
        winkit::Dlg_Press_Button(1681);
        EXPECT_EQ(winkit::Dlg_Get_Text(1709).substr(0, 12), "     5.43071");
        winkit::Dlg_Put_Text(1707, out.string());
        winkit::Dlg_Press_Button(1706);
        if (winkit::Dlg_Open(184)) winkit::Dlg_Press_Button(2);
    });
    std::string name;
    bool run = false;
    Prepare_PDF_QKF(name, run);
    ASSERT_EQ(name, out.string()) << (boxes.empty() ? "" : boxes.front());
    quarnel::Cell_Type cell;
    quarnel::SpaceGroup_Record group;
    quarnel::Atom_List_Record atoms;
    quarnel::Load_Crystal_Structure(out.string(), cell, group, atoms, "QKF");
    ASSERT_FALSE(quarnel::Format_Error) << quarnel::Format_Error_Text;
    EXPECT_FLOAT_EQ(cell.Lengths(1), 5.430712f);
    EXPECT_FLOAT_EQ(cell.Lengths_Std(1), 0.000003f);
    ASSERT_EQ(atoms.Atom_Count, 1);
    EXPECT_FLOAT_EQ(atoms.Atoms(1).Position(1), 0.1234567f);
    EXPECT_FLOAT_EQ(atoms.Atoms(1).Biso, 0.51234f);
}

TEST_F(Pair_Distribution, RunLoadsThePairList) {
    answer("Atom Si1 Si 0.125 0.125 0.125 0.5 1.0\r\n", 1708, (job / "si.qkf").string());
    ihand_winroot(40213);
    winkit::Wait_For_Processes();
    EXPECT_EQ(File_Lines(bin / "args.txt"), std::vector<std::string>{"si.qkf"});
    for (const std::string& b : boxes) ADD_FAILURE() << b;
    ASSERT_EQ(Store().nperfiles, 1);
    EXPECT_EQ(Store().Profiles[1].scat_var, "Distance");
    EXPECT_EQ(Store().Extras[1].filename, "si.prf");
    EXPECT_EQ(Graph().Graph_Mode, "single");

    // A chosen file with a blank in its name reaches the program as one argument.
    Write_File(job / "my si.qkf", Read_File(job / "si.qkf"));
    winkit::Set_File_Dialog_Responder([this](const winkit::File_Dialog& d) -> std::optional<std::string> {
        EXPECT_EQ(d.title, "Run paircurve program");
        return (job / "my si.qkf").string();
    });
    ihand_winroot(40207);
    winkit::Wait_For_Processes();
    EXPECT_EQ(File_Lines(bin / "args.txt"), std::vector<std::string>{"my si.qkf"});
    ASSERT_EQ(Store().nperfiles, 1);
    EXPECT_EQ(Store().Extras[1].filename, "my si.prf");

    // A failing run and a run that writes nothing (a stale file beside) load nothing.
    for (const char* mode : {"fail", "none"}) {
        Write_File(bin / "mode", std::string(mode) + "\n");
        boxes.clear();
        ihand_winroot(40207);
        winkit::Wait_For_Processes();
        winkit::Wait_For_Processes();
        EXPECT_EQ(Store().nperfiles, 0) << mode;
        ASSERT_EQ(boxes.size(), 2u) << mode;
        EXPECT_EQ(boxes[1], "Error loading PRF file ...");
    }
}

}  // namespace
