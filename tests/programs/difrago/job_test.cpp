// difrago's job files without a window: the keyword reader's table of cases, the writer read
// back, the template, the choice between .cif and .qkf, and files that cannot be used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "powder_job.h"
#include "support/console_files.h"
#include "winkit/winkit.h"

namespace {

using namespace difrago;
using console_test::File_Lines;
using console_test::Read_File;
using console_test::Scratch_Directory;
using console_test::Write_File;

struct Boxes {
    std::vector<winkit::Message_Box> seen;
    Boxes() {
        winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& b) {
            seen.push_back(b);
            return 1;
        });
    }
    ~Boxes() { winkit::Set_Message_Box_Responder(nullptr); }
};

const std::string Structure = "Cell 3.9 3.9 3.9 90 90 90\nSpgr P m -3 m\n";
const std::string Atoms = "Atom Sr Sr 0.5 0.5 0.5 0.44 1.0\n";

void Read(const std::string& name, const std::string& text) {
    Write_File(name, text);
    Powder_Job.Input_File = name;
    Read_Job_File();
}

TEST(Powder_Job_File, KeywordTable) {
    Scratch_Directory dir;
    Boxes boxes;
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    Powder_Job.Code = "abc";
    Read("a.qkf", "TITLE  A title\n" + Structure +
                      "JOBTYPE xrays\nLAMBDA 1.5406\nUVWX   0.1 -0.1 0.2 0.01\nPATTERN 5 0.025 90\n"
                      "BACKGD 55\nSIZE_LG 1000 2000\nREFLIST\nRANDOMB 0.3\nPOWFILE  my.dat\n" +
                      Atoms);
    ASSERT_EQ(Powder_Job.Command_State, 0);
    const Powder_Calc_Block& c = Powder_Job.Calc;
    EXPECT_EQ(c.Title, "A title");
    EXPECT_EQ(c.Radiation, 0);
    EXPECT_FLOAT_EQ(c.Lambda, 1.5406f);
    EXPECT_FLOAT_EQ(c.X, 0.01f);
    EXPECT_FLOAT_EQ(c.Two_Theta_Step, 0.025f);
    EXPECT_FLOAT_EQ(c.Two_Theta_Max, 90.0f);
    EXPECT_FLOAT_EQ(c.Background, 55.0f);
    EXPECT_FLOAT_EQ(c.Gauss_Size, 2000.0f);
    EXPECT_TRUE(Powder_Job.Save_Reflection_List);
    EXPECT_FLOAT_EQ(Powder_Job.Box_Side, 0.3f);
    EXPECT_EQ(Powder_Job.Output_File, "my.dat");
    EXPECT_NEAR(c.Stl_Max, std::sin(50.0 * M_PI / 180.0) / 1.5406, 1e-6);
    EXPECT_EQ(Powder_Job.Atoms.Atom_Count, 1);

    struct Row {
        const char* keywords;
        std::function<void()> check;
        // The lines the reader takes nothing from, named in its box: " => Warning! b.qkf, line
        // <n>: <word> ...".
        std::vector<std::string> unread = {};
    };
    const Row rows[] = {
        // No LAMBDA: the wavelength shown before stays.
        {"JOBTYPE Neutrons\n",
         [] {
             EXPECT_FLOAT_EQ(Powder_Job.Calc.Lambda, 1.5406f);
             EXPECT_EQ(Powder_Job.Calc.Radiation, 1);
         }},
        // The keyword is the first word, whatever follows it: one blank after TITLE, values
        // right after UVWX, a keyword in lower case.
        {"TITLE X\n", [] { EXPECT_EQ(Powder_Job.Calc.Title, "X"); }},
        {"UVWX 1.25 -0.5 0.75 0.01\n",
         [] {
             EXPECT_FLOAT_EQ(Powder_Job.Calc.U, 1.25f);
             EXPECT_FLOAT_EQ(Powder_Job.Calc.X, 0.01f);
         }},
        {"lambda 0.7093\n", [] { EXPECT_FLOAT_EQ(Powder_Job.Calc.Lambda, 0.7093f); }},
        // The suite's other keyword files name the radiation and the wavelength so.
        {"RADIATION NEUTRONS\nWAVE 2.4\n",
         [] {
             EXPECT_EQ(Powder_Job.Calc.Radiation, 1);
             EXPECT_FLOAT_EQ(Powder_Job.Calc.Lambda, 2.4f);
         }},
        {"RADIATION X-RAYS\nWAVE 1.5406\n",
         [] {
             EXPECT_EQ(Powder_Job.Calc.Radiation, 0);
             EXPECT_FLOAT_EQ(Powder_Job.Calc.Lambda, 1.5406f);
         }},
        // A keyword that only begins like one is none of the program's: its line is named, and
        // the run goes on; TITLED begins as the title line of a structure's job, which the
        // structure reader takes.
        {"TITLED Y\nLAMBDAS 3\n",
         [] {
             EXPECT_EQ(Powder_Job.Calc.Title, "X");
             EXPECT_FLOAT_EQ(Powder_Job.Calc.Lambda, 1.5406f);
         },
         {"b.qkf, line 4: LAMBDAS"}},
        {"POWFILE\n", [] { EXPECT_EQ(Powder_Job.Output_File, "abc_powcalc.dat"); }},
        {"SUPCEL 2 3 4 y\n",
         [] {
             EXPECT_TRUE(Powder_Job.Supercell_On);
             EXPECT_EQ(Powder_Job.Supercell_Dims, (quarnel::IVec3{2, 3, 4}));
             EXPECT_FALSE(Powder_Job.Save_Atom_List);
         }},
        // Values as they read before: a word after the numbers, commas between them, a value
        // in exponent form, a flag other than Y.
        // A wavelength line as instrument files give it: the second wavelength and the ratio,
        // or the ratio alone, and a comment after the numbers.
        {"LAMBDA 1.5406 1.5444 0.5\n", [] { EXPECT_FLOAT_EQ(Powder_Job.Calc.Lambda, 1.5406f); }},
        {"WAVE 0.7093, 0.5 ! Mo\n", [] { EXPECT_FLOAT_EQ(Powder_Job.Calc.Lambda, 0.7093f); }},
        {"PATTERN 10 0.0001 90\n",
         [] { EXPECT_FLOAT_EQ(Powder_Job.Calc.Two_Theta_Step, 0.0001f); }},
        {"LAMBDA 1.5406 A\nUVWX 0.1,-0.1,0.2,0.01\nSIZE_LG 1.5e3 2000\nSUPCEL 1 1 2 N\n",
         [] {
             const Powder_Calc_Block& c = Powder_Job.Calc;
             EXPECT_FLOAT_EQ(c.Lambda, 1.5406f);
             EXPECT_FLOAT_EQ(c.V, -0.1f);
             EXPECT_FLOAT_EQ(c.X, 0.01f);
             EXPECT_FLOAT_EQ(c.Lorentz_Size, 1500.0f);
             EXPECT_TRUE(Powder_Job.Supercell_On);
             EXPECT_EQ(Powder_Job.Supercell_Dims, (quarnel::IVec3{1, 1, 2}));
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.keywords);
        Powder_Job.Supercell_On = false;
        const std::size_t before = boxes.seen.size();
        Read("b.qkf", Structure + r.keywords + Atoms);
        ASSERT_EQ(Powder_Job.Command_State, 0);
        r.check();
        std::string said;
        for (std::size_t k = before; k < boxes.seen.size(); ++k) said += boxes.seen[k].text;
        boxes.seen.resize(before);
        EXPECT_EQ(said.empty(), r.unread.empty()) << said;
        for (const std::string& place : r.unread)
            EXPECT_NE(said.find(place), std::string::npos) << said;
    }

    // Keywords after the atom lines are read as before them: the file's X-rays and 1.5406 A,
    // not what the job held.
    for (const std::string& layout : {Structure + Atoms + "RADIATION X-RAYS\nWAVE 1.5406\n",
                                      Structure + "RADIATION X-RAYS\n" + Atoms + "WAVE 1.5406\n"}) {
        SCOPED_TRACE(layout);
        Powder_Job.Calc.Radiation = 1;
        Powder_Job.Calc.Lambda = 1.56f;
        Read("c.qkf", layout);
        ASSERT_EQ(Powder_Job.Command_State, 0);
        EXPECT_EQ(Powder_Job.Calc.Radiation, 0);
        EXPECT_FLOAT_EQ(Powder_Job.Calc.Lambda, 1.5406f);
        EXPECT_EQ(Powder_Job.Atoms.Atom_Count, 1);
    }
    EXPECT_TRUE(boxes.seen.empty());
}

// A keyword whose value cannot be read whole, is not finite or is out of its range refuses the
// file, naming it, the line (counted from 1, atom lines included) and its text; the job stays as
// it was and nothing is written.
TEST(Powder_Job_File, UnusableValuesAreRefusedWithTheirLine) {
    Scratch_Directory dir;
    Boxes boxes;
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    Read("good.qkf", "TITLE  Kept\n" + Structure + "JOBTYPE X-rays\nLAMBDA 0.7093\n" + Atoms);
    ASSERT_EQ(Powder_Job.Command_State, 0);
    struct Row {
        std::string text;
        const char* message;
    };
    const std::string unreadable = "Unreadable value of ";
    const std::string range = "The value of ";
    const Row rows[] = {
        // Line 3 before the atoms, line 4 after them.
        {Structure + "LAMBDA x\n" + Atoms, "LAMBDA in the file bad.qkf, line 3: LAMBDA x"},
        {Structure + Atoms + "WAVE 1.54abc\n", "WAVE in the file bad.qkf, line 4: WAVE 1.54abc"},
        {Structure + Atoms + "WAVE\n", "WAVE in the file bad.qkf, line 4: WAVE"},
        {Structure + "LAMBDA ,\n" + Atoms, "LAMBDA in the file bad.qkf, line 3: LAMBDA ,"},
        {Structure + "UVWX 0.1 -0.1 0.2\n" + Atoms,
         "UVWX in the file bad.qkf, line 3: UVWX 0.1 -0.1 0.2"},
        {Structure + "UVWX 0.1 nan 0.2 0.01\n" + Atoms,
         "UVWX in the file bad.qkf, line 3: UVWX 0.1 nan 0.2 0.01"},
        {Structure + "PATTERN 1 2\n" + Atoms, "PATTERN in the file bad.qkf, line 3: PATTERN 1 2"},
        {"\n" + Structure + Atoms + "BACKGD ?\n", "BACKGD in the file bad.qkf, line 5: BACKGD ?"},
        {Structure + Atoms + "BACKGD -Infinity\n",
         "BACKGD in the file bad.qkf, line 4: BACKGD -Infinity"},
        {Structure + "SIZE_LG 5\n" + Atoms, "SIZE_LG in the file bad.qkf, line 3: SIZE_LG 5"},
        {Structure + "RANDOMB z\n" + Atoms, "RANDOMB in the file bad.qkf, line 3: RANDOMB z"},
        {Structure + "LAMBDA NaN\n" + Atoms, "LAMBDA in the file bad.qkf, line 3: LAMBDA NaN"},
        {Structure + "WAVE Inf\n" + Atoms, "WAVE in the file bad.qkf, line 3: WAVE Inf"},
        {Structure + "LAMBDA 1e39\n" + Atoms, "LAMBDA in the file bad.qkf, line 3: LAMBDA 1e39"},
        // Three numbers without the flag would leave the supercell off without a word.
        {Structure + "SUPCEL 2 2 2\n" + Atoms, "SUPCEL in the file bad.qkf, line 3: SUPCEL 2 2 2"},
        {Structure + "SUPCEL 2 two 2 Y\n" + Atoms,
         "SUPCEL in the file bad.qkf, line 3: SUPCEL 2 two 2 Y"},
    };
    const Row ranges[] = {
        {Structure + Atoms + "LAMBDA -1.5406\n",
         "LAMBDA is out of range (above 0) in the file bad.qkf, line 4: LAMBDA -1.5406"},
        {Structure + "WAVE 0\n" + Atoms,
         "WAVE is out of range (above 0) in the file bad.qkf, line 3: WAVE 0"},
        {Structure + "PATTERN 5 0 90\n" + Atoms,
         "PATTERN is out of range (a step above 0 and the last angle above the first) in the "
         "file bad.qkf, line 3: PATTERN 5 0 90"},
        {Structure + "PATTERN 90 0.01 5\n" + Atoms,
         "PATTERN is out of range (a step above 0 and the last angle above the first) in the "
         "file bad.qkf, line 3: PATTERN 90 0.01 5"},
        {Structure + "SIZE_LG 1000 0\n" + Atoms,
         "SIZE_LG is out of range (both above 0) in the file bad.qkf, line 3: SIZE_LG 1000 0"},
        {Structure + "SUPCEL 0 2 2 Y\n" + Atoms,
         "SUPCEL is out of range (each count at least 1) in the file bad.qkf, line 3: "
         "SUPCEL 0 2 2 Y"},
        // More points than any pattern takes: the memory of 8e8 points, or a count beyond an
        // int for a step of 1e-45.
        {Structure + "PATTERN 10 1e-7 90\n" + Atoms,
         "PATTERN is out of range (a step that gives at most 1000000 points) in the file "
         "bad.qkf, line 3: PATTERN 10 1e-7 90"},
        {Structure + Atoms + "PATTERN 10 1e-45 90\n",
         "PATTERN is out of range (a step that gives at most 1000000 points) in the file "
         "bad.qkf, line 4: PATTERN 10 1e-45 90"},
    };
    // A decimal comma reads as two numbers, 1 and 5406: the second is no second wavelength
    // (within a tenth of the first) and no intensity ratio (0 to 1), and 1 is no wavelength.
    const std::string extras =
        " after the wavelength are no second wavelength or ratio (a wavelength within a tenth of "
        "the first, a ratio from 0 to 1; a decimal comma reads as two values) in the file "
        "bad.qkf, ";
    const Row values[] = {
        {Structure + "LAMBDA 1,5406\n" + Atoms, "LAMBDA"},
        {Structure + Atoms + "WAVE 1,5406\n", "WAVE"},
        {Structure + "LAMBDA 1.5406 2.0\n" + Atoms, "LAMBDA"},
        {Structure + "LAMBDA 1.5406 1.5444 1.5\n" + Atoms, "LAMBDA"},
        {Structure + "WAVE 1.5406 1.5444 0.5 0.5\n" + Atoms, "WAVE"},
    };
    // A coordinate that no structure factor can take, named with its atom's line by the
    // structure reader.
    const Row atoms[] = {
        {Structure + "Atom Sr Sr 2147483648 0.5 0.5 0.44 1.0\n",
         "=> Atom Sr: a coordinate is not a finite number of at most 1000 in magnitude (line 3 of "
         "bad.qkf): Atom Sr Sr 2147483648 0.5 0.5 0.44 1.0"},
        {Structure + Atoms + "Atom O1 O 0.5 0 -1000.5 0.5 3\n",
         "=> Atom O1: a coordinate is not a finite number of at most 1000 in magnitude (line 4 of "
         "bad.qkf): Atom O1 O 0.5 0 -1000.5 0.5 3"},
    };
    auto refused = [&](const Row& r, const std::string& lead) {
        SCOPED_TRACE(r.text);
        boxes.seen.clear();
        Read("bad.qkf", r.text);
        EXPECT_EQ(Powder_Job.Command_State, 1);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, lead + r.message);
        const Powder_Job_Record& j = Powder_Job;
        EXPECT_EQ(j.Calc.Title, "Kept");
        EXPECT_EQ(j.Calc.Radiation, 0);
        EXPECT_FLOAT_EQ(j.Calc.Lambda, 0.7093f);
        EXPECT_FLOAT_EQ(j.Calc.U, 0.02f);
        EXPECT_FLOAT_EQ(j.Calc.Two_Theta_Max, 140.0f);
        EXPECT_FALSE(j.Supercell_On);
        EXPECT_EQ(j.Atoms.Atom_Count, 1);
        std::size_t files = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::current_path())) {
            EXPECT_TRUE(entry.path().filename() == "good.qkf" ||
                        entry.path().filename() == "bad.qkf")
                << entry.path();
            ++files;
        }
        EXPECT_EQ(files, 2u);
    };
    for (const Row& r : rows) refused(r, unreadable);
    for (const Row& r : ranges) refused(r, range);
    for (const Row& r : values) {
        const std::string key = r.message;
        const std::size_t at = r.text.find(key + " "), end = r.text.find('\n', at);
        const auto line = 1 + std::count(r.text.begin(), r.text.begin() + long(at), '\n');
        const std::string message =
            key + extras + "line " + std::to_string(line) + ": " + r.text.substr(at, end - at);
        refused({r.text, message.c_str()}, "The values of ");
    }
    for (const Row& r : atoms) refused(r, "");
}

// The wavelength and radiation given after the atoms are the ones the pattern is calculated
// with: the 100 peak of a cubic cell of 3.9 A stands where Bragg's law puts it for 1.5406 A.
TEST(Powder_Job_File, WavelengthAfterTheAtomsPlacesThePeaks) {
    Scratch_Directory dir;
    Boxes boxes;
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    Powder_Job.Code = "bragg";
    Powder_Job.Output_File = "bragg_powcalc.dat";
    Read("bragg.qkf", Structure + Atoms + "RADIATION X-RAYS\nWAVE 1.5406\nPATTERN 10 0.01 40\n");
    ASSERT_EQ(Powder_Job.Command_State, 0);
    EXPECT_EQ(Powder_Job.Calc.Radiation, 0);
    ASSERT_TRUE(Calculate_Powder_Pattern()) << boxes.seen.front().text;
    const quarnel::Diffraction_Pattern& p = Powder_Job.Pattern;
    // 2 asin(lambda / 2d), d = a for 100: asin(1.5406 / 7.8) = 11.39155 degrees; the reader's
    // default of 1.56 A would put it at 23.0739.
    const double expected = 2.0 * std::asin(1.5406 / 7.8) * 180.0 / M_PI;
    int top = 0;
    for (int i = 1; i <= p.npts; ++i)
        if (p.x(i) > 20.0f && p.x(i) < 26.0f && (top == 0 || p.ycalc(i) > p.ycalc(top))) top = i;
    ASSERT_GT(top, 0);
    // The peak is symmetric: its highest point is one of the two grid points around 2theta.
    EXPECT_NEAR(p.x(top), expected, 0.01);
    EXPECT_NEAR(expected, 22.7831, 1e-3);
    EXPECT_TRUE(boxes.seen.empty());
}

// A structure the loader refuses is named with its file, and for the cell with its line.
TEST(Powder_Job_File, GarbledStructuresAreNamedWithTheirFileAndLine) {
    Scratch_Directory dir;
    Boxes boxes;
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    Read("good.qkf", Structure + "LAMBDA 0.7093\n" + Atoms);
    ASSERT_EQ(Powder_Job.Command_State, 0);
    struct Row {
        std::string name, text, message;
    };
    const Row rows[] = {
        {"cut.qkf", "Cell 3.9 3.9\nSpgr P m -3 m\n" + Atoms,
         "Bad Cell Parameters... (the file cut.qkf, line 1: Cell 3.9 3.9)"},
        {"junk.qkf", "PK\x03\x04 not a job\nmore junk\n",
         "The file junk.qkf is not a text file: line 1, column 3 holds the byte 0x03"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        boxes.seen.clear();
        Read(r.name, r.text);
        EXPECT_EQ(Powder_Job.Command_State, 1);
        // The refusal in the last box; the lines of the file no reader takes, where there are
        // any, named in one before it, each with the file and its line.
        ASSERT_GE(boxes.seen.size(), 1u);
        ASSERT_LE(boxes.seen.size(), 2u);
        if (boxes.seen.size() == 2) {
            EXPECT_NE(boxes.seen[0].text.find(r.name + ", line 1: "), std::string::npos)
                << boxes.seen[0].text;
        }
        EXPECT_EQ(boxes.seen.back().text, r.message);
        EXPECT_FLOAT_EQ(Powder_Job.Calc.Lambda, 0.7093f);
        EXPECT_FLOAT_EQ(Powder_Job.Cell.Lengths(1), 3.9f);
    }
    // A refusal that names its place keeps its own words, with the file.
    boxes.seen.clear();
    Read("atom.qkf", Structure + "Atom Sr Sr 0.5 half 0.5 0.44 1.0\n");
    EXPECT_EQ(Powder_Job.Command_State, 1);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_NE(boxes.seen[0].text.find("atom.qkf"), std::string::npos) << boxes.seen[0].text;
    EXPECT_NE(boxes.seen[0].text.find("line 3"), std::string::npos) << boxes.seen[0].text;
}

TEST(Powder_Job_File, WrittenJobReadsBack) {
    Scratch_Directory dir;
    Boxes boxes;
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    Read("a.qkf", "TITLE  Round trip\n" + Structure +
                      "PATTERN 5 0.025 90\nSUPCEL 2 2 2 Y\nRANDOMB 0.25\nPOWFILE keep.dat\n"
                      "Atom Sr1 Sr 0.5 0.5 0.5 0.44 1.0\nAtom O1 O 0.5 0 0 0.5 3.0\n");
    ASSERT_EQ(Powder_Job.Command_State, 0);
    Powder_Job.Save_Reflection_List = false;
    // A label as long as the dialog allows (the keyword reader keeps five characters).
    Powder_Job.Atoms.Atoms(1).Label = "Strontium1";
    // Written as a job that no file stands behind (New, a CIF): the writer's own layout.
    Powder_Job.Source = Job_File_Source{};
    const Powder_Job_Record before = Powder_Job;
    ASSERT_TRUE(Write_Job_Keywords("out.qkf"));
    const auto lines = File_Lines("out.qkf");
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], "Title  Round trip");
    EXPECT_EQ(lines[3], "Jobtype   Neutrons");
    EXPECT_EQ(lines[6], "Pattern      5.00000     0.02500    90.00000");
    EXPECT_EQ(lines[9], "SupCel    2   2   2    Y");
    // Labels are cut to eight characters; the chemical symbol is right-aligned in four.
    EXPECT_EQ(lines[lines.size() - 2].substr(0, 17), "Atom Strontiu  Sr");
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    Read("out.qkf", Read_File("out.qkf"));
    ASSERT_EQ(Powder_Job.Command_State, 0);
    const Powder_Job_Record& after = Powder_Job;
    EXPECT_EQ(after.Calc.Title, before.Calc.Title);
    EXPECT_FLOAT_EQ(after.Calc.Two_Theta_Step, 0.025f);
    EXPECT_EQ(after.Output_File, "keep.dat");
    EXPECT_TRUE(after.Supercell_On);
    EXPECT_TRUE(after.Save_Atom_List);
    EXPECT_EQ(after.Supercell_Dims, (quarnel::IVec3{2, 2, 2}));
    EXPECT_FLOAT_EQ(after.Box_Side, 0.25f);
    ASSERT_EQ(after.Atoms.Atom_Count, 2);
    EXPECT_EQ(after.Atoms.Atoms(1).Label, "Stron");
    EXPECT_FLOAT_EQ(after.Atoms.Atoms(2).Occ, 3.0f);
    EXPECT_EQ(after.Group.Number, 221);
    EXPECT_TRUE(boxes.seen.empty());
}

// A job file saved with a UTF-8 byte-order mark reads as without it: its TITLE line is the
// title (it was taken for no keyword), and the job written again keeps the file's bytes.
TEST(Powder_Job_File, AByteOrderMarkIsNoTextOfTheFirstLine) {
    Scratch_Directory dir;
    Boxes boxes;
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    const std::string file =
        "\xEF\xBB\xBFTITLE  Marked\n" + Structure + "PATTERN 5 0.025 90\n" + Atoms;
    Read("m.qkf", file);
    ASSERT_EQ(Powder_Job.Command_State, 0);
    EXPECT_EQ(Powder_Job.Calc.Title, "Marked");
    EXPECT_FLOAT_EQ(Powder_Job.Calc.Two_Theta_Step, 0.025f);
    ASSERT_TRUE(Write_Job_Keywords("m.qkf"));
    EXPECT_EQ(Read_File("m.qkf"), file);
    EXPECT_TRUE(boxes.seen.empty());
}

// Keyword lines are read whole: a value across column 80 (where the values were cut) and one
// beyond column 256 (where the lines were).
TEST(Powder_Job_File, KeywordLinesAreReadWhole) {
    Scratch_Directory dir;
    Boxes boxes;
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    Read("w.qkf", "TITLE  Wide\n" + Structure + "PATTERN 5" + std::string(75, ' ') + "0.025 90\n" +
                      "BACKGD" + std::string(260, ' ') + "55\n" + Atoms);
    ASSERT_EQ(Powder_Job.Command_State, 0);
    EXPECT_FLOAT_EQ(Powder_Job.Calc.Two_Theta_Step, 0.025f);
    EXPECT_FLOAT_EQ(Powder_Job.Calc.Two_Theta_Max, 90.0f);
    EXPECT_FLOAT_EQ(Powder_Job.Calc.Background, 55.0f);
    EXPECT_TRUE(boxes.seen.empty());
}

// A job read from its file and written again keeps the file's lines: CR LF line ends (on the
// lines written anew too), the lines of the job's keywords given by their other names (WAVE with
// its second wavelength, RADIATION) while they keep their values, an anisotropic line with its
// atom, and nothing of an atom taken away; a supercell switched off takes its two lines along.
TEST(Powder_Job_File, AJobWrittenAgainKeepsItsFilesLines) {
    Scratch_Directory dir;
    Boxes boxes;
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    const std::string file =
        "TITLE  Two sites\r\nCell 3.9 3.9 3.9 90 90 90\r\nSpgr P m -3 m\r\n"
        "RADIATION X-RAYS\r\nWAVE 1.5406 1.5444 0.5\r\nSUPCEL 2 2 2 N\r\nRANDOMB 0.1\r\n"
        "Atom Sr Sr 0.5 0.5 0.5 0.44 1.0\r\nU_IJ 0.01 0.01 0.01 0 0 0\r\n"
        "Atom Ti Ti 0 0 0 0.34 1.0\r\nU_IJ 0.02 0.02 0.02 0 0 0\r\n# the end\r\n";
    Read("two.qkf", file);
    ASSERT_EQ(Powder_Job.Command_State, 0);
    ASSERT_TRUE(Write_Job_Keywords("two.qkf"));
    EXPECT_EQ(Read_File("two.qkf"), file);
    Powder_Job.Calc.Background = 7.5f;
    Powder_Job.Supercell_On = false;
    Powder_Job.Atoms.Atom_Count = 1;
    ASSERT_TRUE(Write_Job_Keywords("two.qkf"));
    EXPECT_EQ(Read_File("two.qkf"),
              "TITLE  Two sites\r\nCell 3.9 3.9 3.9 90 90 90\r\nSpgr P m -3 m\r\n"
              "RADIATION X-RAYS\r\nWAVE 1.5406 1.5444 0.5\r\nBackgd        7.500\r\n"
              "Atom Sr Sr 0.5 0.5 0.5 0.44 1.0\r\nU_IJ 0.01 0.01 0.01 0 0 0\r\n# the end\r\n");
    // The file written is the one the job stands on now: the same job writes it unchanged.
    ASSERT_TRUE(Write_Job_Keywords("two.qkf"));
    EXPECT_NE(Read_File("two.qkf").find("Backgd        7.500\r\n"), std::string::npos);
    EXPECT_EQ(std::count(Powder_Job.Source.Lines.begin(), Powder_Job.Source.Lines.end(),
                         "Backgd        7.500\r"),
              1);
    EXPECT_TRUE(boxes.seen.empty());
}

TEST(Powder_Job_File, TemplateWritesNeutronsWhateverTheRadiation) {
    Scratch_Directory dir;
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    Powder_Job.Calc.Radiation = 0;
    Powder_Job.Calc.Lambda = 1.5406f;
    ASSERT_TRUE(Write_Template_Keywords("SrTiO3_Template.qkf"));
    const auto lines = File_Lines("SrTiO3_Template.qkf");
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[3], "Jobtype   neutrons");
    EXPECT_EQ(lines[4], "Lambda      1.54060");
    EXPECT_EQ(lines[9], "POWfile SrTiO3_Template_powcalc.dat");
    EXPECT_EQ(lines[12], "Atom   O    O    0.5000  0.0000  0.0000  0.5300   3.000");
}

TEST(Powder_Job_File, ExtensionsAndFilesThatCannotBeUsed) {
    Scratch_Directory dir;
    Boxes boxes;
    Write_File("both.qkf", "TITLE  from the qkf\n" + Structure + Atoms);
    Write_File("both.cif",
               "data_b\n_cell_length_a 4.0\n_cell_length_b 4.0\n_cell_length_c 4.0\n"
               "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
               "_symmetry_space_group_name_H-M 'P m -3 m'\nloop_\n_atom_site_label\n"
               "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nSr 0 0 0\n");
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    Powder_Job.Input_File = "both";
    Read_Job_File();
    ASSERT_EQ(Powder_Job.Command_State, 0);
    EXPECT_EQ(Powder_Job.Input_File, "both.cif");
    EXPECT_FLOAT_EQ(Powder_Job.Cell.Lengths(1), 4.0f);
    const quarnel::Cell_Type kept = Powder_Job.Cell;
    struct Row {
        std::string name, text, message;
    };
    const Row rows[] = {
        {"job.txt", "x\n", "Extention file unknown!"},
        {"nothing", "", "Extention file unknown!"},
        {"bad.cif",
         "data_b\n_cell_length_a four\n_cell_length_b 4.0\n_cell_length_c 4.0\n"
         "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n",
         ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        boxes.seen.clear();
        if (!r.text.empty()) Write_File(r.name, r.text);
        Powder_Job.Input_File = r.name;
        Read_Job_File();
        EXPECT_EQ(Powder_Job.Command_State, 1);
        ASSERT_EQ(boxes.seen.size(), 1u);
        if (!r.message.empty()) {
            EXPECT_EQ(boxes.seen[0].text, r.message);
        }
        EXPECT_FALSE(boxes.seen[0].text.empty());
        // The loader's refusal names the file it read.
        if (r.message.empty()) {
            EXPECT_NE(boxes.seen[0].text.find(r.name), std::string::npos) << boxes.seen[0].text;
        }
        EXPECT_FLOAT_EQ(Powder_Job.Cell.Lengths(1), kept.Lengths(1));  // the job as it was
    }
    Powder_Job.Input_File = "";
    Read_Job_File();
    EXPECT_EQ(Powder_Job.Command_State, -1);
}

}  // namespace
