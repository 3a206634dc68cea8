// The stacked crystal of the structure-viewer commands: impossible successions taken out, the
// layer origins from the stacking vectors, names of centrosymmetric atoms, the box and the
// passed-on commands, the CIF (read back with gemmi where it is installed) and the VESTA
// project.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "layrex.h"
#include "lrx_job.h"

namespace layrex_test {
namespace {

using console_test::Console_Capture;
using console_test::File_Lines;
using console_test::Scratch_Directory;
using console_test::Write_File;

Lrx_Job Viewer_Job(const std::string& commands) {
    Lrx_Job job;
    job.structural =
        "STRUCTURAL\nCELL 2.556191 2.556191 2.087121 120\n 0 0 0 0\nSYMM -1\nNLAYERS 2\n"
        "LWIDTH INFINITE\n" +
        commands;
    job.layer =
        "LAYER 1\nLSYM NONE\nATOM CU 1 0 0 0 0.5 1\n 0 0 0 0 0\n"
        "LAYER 2\nLSYM CENTROSYMMETRIC\nATOM O 1 1/3 2/3 0.1 0.7 0.5\n 0 0 0 0 0\n";
    job.transitions =
        "TRANSITIONS\nLT 0.5 0 0 1\n 0 0 0 0\nLT 0.5 0 0 1\n 0 0 0 0\n"
        "LT 1 0 0 1\n 0 0 0 0\nLT 0 0 0 1\n 0 0 0 0\n";
    job.calculation = "CALCULATION\nSIMULATION\nPOWDER 40 44 0.1\n";
    return job;
}

TEST(Stacked_Crystal, Sequence_Origins_Names_Box_And_Passed_Commands) {
    Scratch_Directory scratch;
    const std::string commands =
        "QVS_CMD SEQ 4 1 2 2 1\nQVS_CMD BOX -2 2 -2 2 0 1\n"
        "QVS_CMD STACK_VECT 0 0 0.5\nQVS_CMD CONN CU O 0.0 2.0\n"
        "QVS_CMD POLY CU\nQVS_CMD LABEL ON; COLOR CU blue\n";
    Write_File("view.lrx", Viewer_Job(commands).Text());
    Sfc_Path();
    Console_Capture console;
    ASSERT_EQ(Run_Layrex({"view.lrx"}), 0);
    const auto lines = console.lines();
    // 2 -> 2 is forbidden: 1 2 2 1 becomes 1 2 1.
    EXPECT_TRUE(Has_Line(lines,
                         " => The sequence has been modified by eliminating impossible stacking "
                         "(alpha < 0.0001)! Check your QVS_COMMAND SEQ lines!"));
    EXPECT_TRUE(Has_Line(lines, " => The final number of layers is:   3"));
    EXPECT_TRUE(Has_Line(lines, "    SEQ:   1  2  1"));
    EXPECT_TRUE(Has_Line(lines, " => Number of layers and atoms for Vistrel:     3    4"));

    const auto qvs = File_Lines("view1.qvs");
    ASSERT_GE(qvs.size(), 16u);
    EXPECT_EQ(qvs[3], "SPACEG  P 1");
    // Origins at 0.5, 1.5 and 2.5 layer heights; the cell is three layers high.
    EXPECT_EQ(qvs[4],
              "CELL      2.55619     2.55619     6.26136    90.00000    90.00000   120.00000");
    EXPECT_EQ(qvs[5], "BOX -2 2 -2 2 0 1");
    // Labels of 20 characters: the name in 16, then the two characters of the symbol.
    EXPECT_EQ(qvs[6], "Atom CU1_1_1" + std::string(9, ' ') + "CU" + std::string(7, ' ') +
                          "0.00000     0.00000     0.16667");
    EXPECT_EQ(qvs[7], "Atom O1_2_2" + std::string(10, ' ') + "O" + std::string(8, ' ') +
                          "0.33333     0.66667     0.53333");
    // The "c" of the inverted atom moves the rest of its label one place on.
    EXPECT_EQ(qvs[8], "Atom O1_2_2c" + std::string(10, ' ') + "O" + std::string(7, ' ') +
                          "0.66667     0.33333     0.46667");
    EXPECT_EQ(qvs[9], "Atom CU1_1_3" + std::string(9, ' ') + "CU" + std::string(7, ' ') +
                          "0.00000     0.00000     0.83333");
    EXPECT_EQ(qvs[10], " ");
    // Every command but SEQ and BOX is passed on, split at its semicolons.
    EXPECT_EQ(qvs[11], "STACK_VECT 0 0 0.5");
    EXPECT_EQ(qvs[12], "CONN CU O 0.0 2.0");
    EXPECT_EQ(qvs[13], "POLY CU");
    EXPECT_EQ(qvs[14], "LABEL ON");
    EXPECT_EQ(qvs[15], " COLOR CU blue");

    const auto vesta = File_Lines("view1_lrx.vesta");
    ASSERT_GE(vesta.size(), 20u);
    EXPECT_EQ(vesta[0], "#VESTA_FORMAT_VERSION 3.1.9");
    EXPECT_EQ(vesta[8], "view1_lrx.cif");
    EXPECT_EQ(vesta[11], " -2 2 -2 2 0 1");
    EXPECT_EQ(vesta[14], "  1  CU  O   0.0 2.0  0  1  1  0  1");
    EXPECT_EQ(vesta[15], "  0 0 0 0");
    EXPECT_EQ(vesta.back(), "POLYS  1");

    // The CIF holds the four atoms of the P 1 cell.
    if (std::system("/usr/bin/python3 -c 'import gemmi' 2>/dev/null") != 0)
        GTEST_SKIP() << "no gemmi";
    const int rc = std::system(
        "/usr/bin/python3 -c \"import gemmi; s=gemmi.read_small_structure('view1_lrx.cif'); "
        "print(len(s.sites), '%.4f %.4f %.2f' % (s.cell.a, s.cell.c, s.cell.gamma))\" > gemmi.txt");
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(File_Lines("gemmi.txt")[0], "4 2.5562 6.2614 120.00");
}

TEST(Stacked_Crystal, Without_Layers_Or_Commands) {
    Scratch_Directory scratch;
    Write_File("view.lrx", Viewer_Job("QVS_CMD SEQ 0\n").Text());
    Sfc_Path();
    Console_Capture console;
    ASSERT_EQ(Run_Layrex({"view.lrx"}), 0);
    for (const auto& l : console.lines())
        EXPECT_EQ(l.find("The sequence has been modified"), std::string::npos);
    const auto qvs = File_Lines("view1.qvs");
    ASSERT_EQ(qvs.size(), 7u);
    // Twice the default height of the first layer, 0.25.
    EXPECT_EQ(qvs[4],
              "CELL      2.55619     2.55619     1.04356    90.00000    90.00000   120.00000");
    EXPECT_EQ(qvs[5], "box -1.30 1.30  -1.30 1.30 -0.1 1.1");
    const auto vesta = File_Lines("view1_lrx.vesta");
    EXPECT_EQ(vesta[11], "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ");
    EXPECT_EQ(vesta[13], "SBOND");
    EXPECT_EQ(vesta[14], "  0 0 0 0");
    EXPECT_EQ(vesta.back(), "POLYS  0");
    // An unreadable sequence leaves the header alone.
    Write_File("view.lrx", Viewer_Job("QVS_CMD SEQ x 1 2\n").Text());
    Console_Capture again;
    ASSERT_EQ(Run_Layrex({"view.lrx"}), 0);
    EXPECT_TRUE(
        Has_Line(again.lines(),
                 " => Error reading the sequence of layers! No QVS file will be generated ..."));
    EXPECT_EQ(File_Lines("view2.qvs").size(), 4u);
}

}  // namespace
}  // namespace layrex_test
