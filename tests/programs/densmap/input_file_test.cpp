// The map-synthesis input file: the exact lines written for a job that uses every page, and the
// reader's cases.
#include <sstream>

#include "densmap_test_support.h"

namespace {

using namespace densmap_test;

// Sets up one job across three globals: Input, Map for the cell and Program for the reflection
// file name. Both the exact-lines test and the write-and-read-back at the end of ReaderCases use
// it, so a changed value here must be changed in the expectations of both.
void Fill_Every_Page() {
    auto& in = densmap::Input;
    auto& p = densmap::Program;
    in.Input_Title = "NaCl job";
    densmap::Map.cell.Lengths = quarnel::Vec3{{5.64f, 5.64f, 12.5f}};
    densmap::Map.cell.Angles = quarnel::Vec3{{90.0f, 97.25f, 120.0f}};
    in.Spgr_Symbol = "F M -3 M";
    // The second label has five characters on purpose: the writer cuts it to four, giving "Cl12".
    // Atoms are then addressed from 1, not 0.
    in.Input_Atoms = Atom_List({"Na1", "Cl12x"});
    in.Input_Atoms.Atoms(1).Position = quarnel::Vec3{{0.0f, 0.0f, 0.0f}};
    // A zero occupancy is written as no number at all, so this atom's line ends after its three
    // coordinates, while the 0.5 of the second atom adds a fourth number, "0.500".
    in.Input_Atoms.Atoms(1).Occ = 0.0f;
    in.Input_Atoms.Atoms(2).Position = quarnel::Vec3{{0.5f, 0.25f, -0.125f}};
    in.Input_Atoms.Atoms(2).Occ = 0.5f;
    // Kind 4 is written as the words "patterson fosq".
    in.Map_Kind = 4;
    in.Grid_Points = {24, 30, 6};
    in.F000 = 112.5f;
    in.Scale_Factor = 0.75f;
    in.S_Min = 0.05f;
    in.S_Max = 0.8f;
    in.Sigma_Cut = 3.0f;
    p.Reflection_File = "NaCl Data.fou";
    // The slot says which column and the value says where it stands in the line. Slot 3 holds 5
    // and slot 6 holds 4, so ph comes fourth and fo fifth, although fo has the lower slot.
    in.Column_Positions = {1, 2, 3, 5, 0, 0, 4, 0, 0};  // h k l ph fo
    // Option 3 asks for both lists, so the writer gives a "List atom" line and a "List dist" line
    // with the three distances below.
    in.List_Option = 3;
    in.Dist_Min = 1.0f, in.Dist_Max = 3.2f, in.Angle_Dist_Max = 2.8f;
    in.Peaks_Number = 5;
}

TEST_F(Densmap_Test, WriterGivesTheLinesOfAJobThatUsesEveryPage) {
    Fill_Every_Page();
    // The comparison is exact, blanks included. The title is padded to 80 characters (8 of text
    // and 72 blanks) and the symbol to 20, numbers stand in fixed widths, and each page ends with
    // a line of one blank.
    const std::vector<std::string> expected = {
        " !---- Title ----!",
        " Title  NaCl job" + std::string(72, ' '),
        " ",
        " !---- Cell Parameters ----!",
        " Cell   5.6400  5.6400 12.5000   90.00   97.25  120.00",
        " ",
        " !---- Space Group ----!",
        " Spgr F M -3 M            ",
        " ",
        " !---- Atoms list ----!",
        " Atom  Na1   0.0000  0.0000  0.0000",
        " Atom  Cl12  0.5000  0.2500 -0.1250   0.500",
        " ",
        " !---- Fourier Calculations ----!",
        " Fourier patterson fosq",
        " Grid   24  30   6",
        " F000   112.5000    0.7500",
        " Reflec Srange     0.0500    0.8000",
        " Reflec Sigma     3.0000",
        " ",
        " !---- Files Information ----!",
        " File fou NaCl Data.fou",
        " File bin ",
        " Form h k l ph fo",
        " ",
        " !---- Additional List ----!",
        " List atom",
        " List dist   1.000  3.200  2.800",
        " ",
        " !---- Search Peaks ----!",
        " Scan      5",
        " ",
        " !---- End of Directives ----!",
        " End ",
    };
    EXPECT_EQ(densmap::Fourier_Input_Lines(), expected);

    // Through the save dialog: the name gets ".inp", the file holds the same lines.
    choices.push_back("job");
    // The answer for the dialog has to be queued before this call.
    densmap::Write_Fourier_Input();
    EXPECT_EQ(densmap::Program.Input_File, "job.inp");
    EXPECT_EQ(Read_Lines("job.inp"), expected);
    EXPECT_EQ(dialogs.at(0).title, "Save Input Data");
}

TEST_F(Densmap_Test, WriterLeavesOutWhatTheJobDoesNotUse) {
    auto& in = densmap::Input;
    // Naming an atom file replaces the atom list: the job has an atom in memory, yet only the
    // "File atom" line is expected, its name padded to 150 characters (9 and 141).
    densmap::Program.Atom_File = "atoms.atm";
    in.Input_Atoms = Atom_List({"Na1"});
    in.Map_Kind = 6;
    // One zero among the three counts is enough to drop the whole Grid line.
    in.Grid_Points = {24, 0, 24};
    in.Column_Positions = {1, 2, 3, 12, 0, 0, 0, 0, 0};  // fo beyond 9: not written
    const auto lines = densmap::Fourier_Input_Lines();
    auto has = [&](const std::string& l) {
        return std::find(lines.begin(), lines.end(), l) != lines.end();
    };
    EXPECT_TRUE(has(" File atom atoms.atm" + std::string(141, ' ')));
    EXPECT_FALSE(has(" !---- Atoms list ----!"));
    EXPECT_TRUE(has(" Fourier aabb"));
    for (const auto& l : lines) {
        // rfind with start 0 can match only at the beginning of the line, so a result of 0 means
        // the line has that prefix. A page heading that merely contains the word does not count.
        EXPECT_NE(l.rfind(" Grid", 0), 0u) << l;
        EXPECT_NE(l.rfind(" Reflec", 0), 0u) << l;
        EXPECT_NE(l.rfind(" List", 0), 0u) << l;
        EXPECT_NE(l.rfind(" Scan", 0), 0u) << l;
    }
    EXPECT_TRUE(has(" Form h k l"));
    // With no column placed, the form falls back to a fixed default and is not left empty.
    in.Column_Positions = {};
    EXPECT_EQ(densmap::Column_Form(), "h k l fo fc phase");
}

TEST_F(Densmap_Test, ReaderCases) {
    // One reader run: the text fed in and the checks made after it. The checks see the globals
    // through references, so they stay valid when the loop assigns fresh values to Input.
    struct Case {
        const char* name;
        std::string text;
        std::function<void()> check;
    };
    auto& in = densmap::Input;
    auto& p = densmap::Program;
    const std::vector<Case> cases = {
        // The symbol is read whole, a run of blanks or tabs as one blank: cut at 12 characters,
        // a symbol with a long run of blanks was another group.
        {"title lower-cased, the symbol read whole and upper-cased",
         " Title My Map\n spgr  p 21/c abcdefghij\n end\n",
         [&] {
             EXPECT_EQ(in.Input_Title, "my map");
             // The symbol has 17 characters and is filled with blanks to 20, the same width the
             // writer uses.
             EXPECT_EQ(in.Spgr_Symbol, "P 21/C ABCDEFGHIJ   ");
             EXPECT_FALSE(p.Error_Flag);
         }},
        {"a symbol with runs of blanks and tabs is the symbol of single blanks",
         "spgr F m -3       m\n",
         [&] { EXPECT_EQ(in.Spgr_Symbol, "F M -3 M            "); }},
        {"a symbol with a tab", "spgr  I\t41/a   m d\n",
         [&] { EXPECT_EQ(in.Spgr_Symbol, "I 41/A M D          "); }},
        {"atoms of 3, 4 and 5 numbers, labels cut to four",
         "atom Fe12x 0.1 0.2 0.3\natom O1 0.4 0.5 0.6 0.75\natom N2 0.7 0.8 0.9 0.5 1.0\n",
         [&] {
             // ASSERT leaves only this lambda, which keeps the lines below from reaching atoms
             // that were not stored; the remaining cases still run.
             ASSERT_EQ(in.Input_Atoms.Atom_Count, 3);
             EXPECT_EQ(in.Input_Atoms.Atoms(1).Label, "fe12");
             EXPECT_FLOAT_EQ(in.Input_Atoms.Atoms(1).Position(3), 0.3f);
             EXPECT_FLOAT_EQ(in.Input_Atoms.Atoms(1).Occ, 0.0f);
             EXPECT_FLOAT_EQ(in.Input_Atoms.Atoms(2).Occ, 0.75f);
             // Only a line of exactly four numbers sets the occupancy. With five, as here, neither
             // the 0.5 nor the 1.0 is taken and it stays zero.
             EXPECT_FLOAT_EQ(in.Input_Atoms.Atoms(3).Occ, 0.0f);
             EXPECT_FLOAT_EQ(in.Input_Atoms.Atoms(3).Position(2), 0.8f);
             EXPECT_TRUE(in.Input_Atoms.Atoms(2).Active);
         }},
        {"a numeric label stops the reading, the atoms before it kept",
         "atom Na 0 0 0\natom 12 0.5 0.5 0.5\ngrid 8 8 8\n",
         [&] {
             EXPECT_TRUE(p.Error_Flag);
             EXPECT_EQ(in.Input_Atoms.Atom_Count, 1);
             // The grid line follows the bad atom, so a count still at zero shows that reading
             // stopped at the error.
             EXPECT_EQ(in.Grid_Points[0], 0);
         }},
        {"column forms: unknown words counted, gaps kept", "form h k l x fo\n",
         [&] {
             // The unknown x uses up position 4, so fo is recorded at 5 and no slot holds 4.
             EXPECT_EQ(in.Column_Positions, (std::array<int, 9>{1, 2, 3, 5, 0, 0, 0, 0, 0}));
         }},
        {"sran ordered, smax, sigm", "refl sran 0.5 0.1\nrefl sigm 2.5\n",
         [&] {
             // The two limits may come in either order: 0.5 0.1 is stored as 0.1 and 0.5.
             EXPECT_FLOAT_EQ(in.S_Min, 0.1f);
             EXPECT_FLOAT_EQ(in.S_Max, 0.5f);
             EXPECT_FLOAT_EQ(in.Sigma_Cut, 2.5f);
         }},
        {"sran with one number is an error", "refl sran 0.5\nscan 4\n",
         [&] {
             EXPECT_TRUE(p.Error_Flag);
             EXPECT_EQ(in.Peaks_Number, 0);
         }},
        {"dist with two and three numbers, list atom then dist gives both", "list dist 3.0 1.0\n",
         [&] {
             EXPECT_EQ(in.List_Option, 2);
             EXPECT_FLOAT_EQ(in.Dist_Min, 1.0f);
             EXPECT_FLOAT_EQ(in.Dist_Max, 3.0f);
             // Without a third number the angle distance takes the larger of the two, 3.0, after
             // they have been put in order.
             EXPECT_FLOAT_EQ(in.Angle_Dist_Max, 3.0f);
         }},
        {"dist with three numbers", "list atom\nlist dist 3.0 1.0 2.2\n",
         [&] {
             // The two list directives add up: dist alone gives 2, and dist after atom gives 3.
             EXPECT_EQ(in.List_Option, 3);
             EXPECT_FLOAT_EQ(in.Dist_Min, 1.0f);
             EXPECT_FLOAT_EQ(in.Dist_Max, 3.0f);
             EXPECT_FLOAT_EQ(in.Angle_Dist_Max, 2.2f);
         }},
        {"user is kind 6, patterson fcsq kind 5", "fourier user\n",
         [&] { EXPECT_EQ(in.Map_Kind, 6); }},
        {"patterson fcsq", "fourier patterson fcsq\n", [&] { EXPECT_EQ(in.Map_Kind, 5); }},
        {"file names keep their case; bin without dot gets .bin",
         "File fou MyData.FOU\nfile atom Atoms.ATM\nfile bin OutMap\n",
         [&] {
             EXPECT_EQ(p.Reflection_File, "MyData.FOU");
             EXPECT_EQ(p.Atom_File, "Atoms.ATM");
             EXPECT_EQ(p.Binary_Map_File, "OutMap.bin");
             EXPECT_TRUE(in.Binary_Output);
         }},
        {"a file without end is read to its last line",
         "cell 5 6 7 90 100 120\nf000 12.5 0.5\nscan 7",
         [&] {
             EXPECT_FALSE(p.Error_Flag);
             EXPECT_FLOAT_EQ(densmap::Map.cell.Angles(3), 120.0f);
             EXPECT_FLOAT_EQ(in.F000, 12.5f);
             EXPECT_FLOAT_EQ(in.Scale_Factor, 0.5f);
             // The text has no newline after "scan 7", so this value proves that an unterminated
             // last line is still handled.
             EXPECT_EQ(in.Peaks_Number, 7);
             EXPECT_TRUE(in.Peaks_Active);
         }},
        {"lines after end are not read", "grid 4 5 6\nend\ngrid 8 8 8\n",
         [&] {
             EXPECT_EQ(in.Grid_Points, (std::array<int, 3>{4, 5, 6}));
         }},
        {"a transformation on continuation lines", "tran matr\n1 0 0\n0 2 0\n0 0 3\n",
         [&] {
             EXPECT_FALSE(p.Error_Flag);
             // The matrix is indexed from 0, so this is the second number of the second
             // continuation line.
             EXPECT_FLOAT_EQ(in.Transform_Matrix[1][1], 2.0f);
             EXPECT_FLOAT_EQ(in.Transform_Matrix[2][2], 3.0f);
         }},
        {"a bad continuation line is an error", "tran matr 1 0 0\n0 1\n0 0 1\n",
         [&] { EXPECT_TRUE(p.Error_Flag); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Input and the program state are shared by all cases. Checks such as a grid count or a
        // peak number still at zero mean something only when each run starts from cleared values.
        densmap::Input = {};
        densmap::Reset_Program_State();
        std::istringstream s(c.text);
        densmap::Read_Fourier_Input(s);
        c.check();
    }

    // The 801st atom directive is checked and dropped.
    std::string many;
    // Labels repeat after a hundred atoms, C1 returning at 101, 201 and so on. The count of 800
    // below therefore also shows that atoms with equal labels are not merged.
    for (int i = 1; i <= 801; ++i) many += "atom C" + std::to_string(i % 100) + " 0.1 0.2 0.3\n";
    std::istringstream s(many + "atom X 0.1\n");
    densmap::Read_Fourier_Input(s);
    EXPECT_EQ(in.Input_Atoms.Atom_Count, 800);
    EXPECT_TRUE(p.Error_Flag);  // the line after them has too few numbers

    // A job written and read back keeps its fields (the title and labels in lower case).
    densmap::Input = {};
    densmap::Reset_Program_State();
    Fill_Every_Page();
    std::string text;
    for (const auto& l : densmap::Fourier_Input_Lines()) text += l + "\n";
    // Input is cleared between writing and reading, so the fields checked below can only come from
    // the text.
    densmap::Input = {};
    std::istringstream back(text);
    densmap::Read_Fourier_Input(back);
    // The written text also holds heading lines starting with "!", blank lines and a "File bin"
    // line without a name; the reader must accept them all without raising the flag.
    EXPECT_FALSE(p.Error_Flag);
    EXPECT_EQ(in.Map_Kind, 4);
    EXPECT_EQ(in.Grid_Points, (std::array<int, 3>{24, 30, 6}));
    EXPECT_EQ(in.Column_Positions, (std::array<int, 9>{1, 2, 3, 5, 0, 0, 4, 0, 0}));
    EXPECT_EQ(p.Reflection_File, "NaCl");  // the first word of the name
    EXPECT_EQ(in.Input_Atoms.Atoms(2).Label, "cl12");
    EXPECT_FLOAT_EQ(in.Input_Atoms.Atoms(2).Occ, 0.5f);
    EXPECT_EQ(in.Peaks_Number, 5);
    EXPECT_EQ(in.List_Option, 3);
}

}  // namespace
