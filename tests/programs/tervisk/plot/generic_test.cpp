// The generic-graphics window: generic data files (their cases as one table), the engine's
// sequential-results files through the choice dialog, each plot kind drawn and read back from
// the drawing record, and the window's own loop with export.

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/tvsk_preferences.h"
#include "plot/tvsk_generic.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "support/number_inventory_window.h"
#include "tvsk_main.h"
#include "winkit/winkit_print.h"

namespace {

using namespace tervisk;
using console_test::Read_File;
using console_test::Write_File;
namespace fs = std::filesystem;
using winkit::Shape_Kind;

const char* Two_Curves =
    "! a hand-written file\n"
    "TITLE  Cell volume against temperature\n"
    "N_PLOTS 2\n"
    "LEGEND_X Temperature (K)\n"
    "LEGEND_Y Volume\n"
    "PLOT_TYPE Histogram\n"
    "{/ heating run\n"
    "N_POINTS 3\n"
    "10 100 2\n"
    "20 110\n"
    "30\n"
    "Scatter points only\n"
    "errbar\n"
    "/}\n"
    "  {/cooling run two\n"
    "markers\n"
    "legend\n"
    "N_POINTS 2\n"
    "15 105 1\n"
    "25 115 1\n"
    "/}\n";

class Generic_Graphs : public tervisk_test::Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        Reset_Generic_Graphics();
        Sequential() = Sequential_Lists{};
    }
    void TearDown() override {
        Pref() = Plot_Preferences{};
        Set_Default_Preferences();
        Workbench_Test::TearDown();
    }
    int Read(const std::string& text) {
        Write_File(Path("g.gdf"), text);
        boxes.clear();
        return Read_GDF_File(Path("g.gdf"));
    }
};

TEST_F(Generic_Graphs, GdfCases) {
    ASSERT_EQ(Read(Two_Curves), 0);
    const Generic_Store& g = Generic();
    EXPECT_EQ(g.Gen_Title, "Cell volume against temperature");
    EXPECT_EQ(g.Gen_Legend_X, "Temperature (K)");
    EXPECT_EQ(g.Gen_Legend_Y, "Volume");
    EXPECT_EQ(g.Gen_Plot_Type, "histo");
    EXPECT_EQ(g.Gen_NPlots, 2);
    EXPECT_EQ(g.Gen_NPoints[1], 3);
    EXPECT_EQ(g.Gen_NPoints[2], 2);
    EXPECT_EQ(g.Gen_Label[1], "heating run");
    EXPECT_EQ(g.Gen_Label[2], "run two");  // written against "{/": its first word goes
    EXPECT_EQ(g.Gen_X.rows(), 3);
    EXPECT_EQ(g.Gen_X(2, 1), 20.0f);
    EXPECT_EQ(g.Gen_Y(2, 1), 110.0f);
    EXPECT_EQ(g.Gen_Sigma(1, 1), 2.0f);
    EXPECT_EQ(g.Gen_Y(3, 1), 0.0f);  // x alone
    EXPECT_EQ(g.Gen_Y(2, 2), 115.0f);
    EXPECT_TRUE(g.Gen_Scatter[1] && g.Gen_Marker[1] && g.Gen_ErrBar[1] && !g.Gen_Legend[1]);
    EXPECT_TRUE(!g.Gen_Marker[2] && g.Gen_Legend[2]);  // "markers" is no option

    struct Case {
        std::string text;
        std::string message;
    };
    auto block = [](int n, const std::string& data) {
        return "{/ c\nN_POINTS " + std::to_string(n) + "\n" + data + "/}\n";
    };
    // Each message names the file and the line it concerns.
    const std::string file = Path("g.gdf");
    const auto at = [&](int line) {
        return " (file " + file + (line > 0 ? ", line " + std::to_string(line) : "") + ")";
    };
    const Case cases[] = {
        {"N_PLOTS 1 2\n" + block(1, "1 2\n"), "Error reading the number of Plots!" + at(1)},
        {"TITLE t\n" + block(1, "1 2\n"), "Error reading the number of Plots!" + at(0)},
        {"N_PLOTS 0\n" + block(1, "1 2\n"), "Number of plots to draw is zero!" + at(1)},
        {"N_PLOTS 2\n" + block(1, "1 2\n") + block(1, "1 2\n") + block(1, "1 2\n"),
         "Plot information incompatible with the number of curves!" + at(1)},
        {"N_PLOTS 2\n" + block(1, "1 2\n") + "{/ open\nN_POINTS 1\n1 2\n",
         "Plot information incompatible with the number of curves!" + at(1)},
        // Counts of no points (0, -0) name the first of them.
        {"N_PLOTS 2\n" + block(0, "") + block(0, ""),
         "Error reading the maximum points for curves!" + at(3)},
        {"N_PLOTS 1\n" + block(2, "1 2\n\n"), "Error reading data!" + at(5)},
        {"N_PLOTS 1\n" + block(2, "1 2\n! note\n"), "Error reading data!" + at(5)},
        {"N_PLOTS 1\n" + block(2, "1 2\nx y\n"), "Error reading data!" + at(5)},
        // A count of more points than its curve has lines names the count's line.
        {"N_PLOTS 1\n{/ c\nN_POINTS 5\n1 2\n/}\n",
         "The curve holds 1 lines of points after its count of 5" + at(3)},
        {"N_PLOTS 1\n{/ c\nN_POINTS 2147483647\n1 2\n/}\n",
         "The curve holds 1 lines of points after its count of 2147483647" + at(3)},
        {"N_PLOTS 2\n" + block(1, "1 2\n") + block(-1, "1 2\n"),
         "The curve holds 1 lines of points after its count of -1" + at(7)},
        {"N_PLOTS 1\n/}\n" + block(1, "1 2\n"),
         "A curve is closed before one is opened in " + file + " (line 2)"},
        {"N_PLOTS 1\nPLOT_TYPE PieChart\n" + block(2, "1 30 first\n2\n"),
         "Error reading data!" + at(6)},
        {"", "No lines could be read" + at(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Read(c.text), 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], c.message);
    }
    // 41 opening lines are refused before anything is stored past the store's room.
    std::string many = "N_PLOTS 40\n";
    for (int i = 0; i < 41; ++i) many += block(1, "1 2\n");
    EXPECT_EQ(Read(many), 1);
    EXPECT_EQ(boxes[0].rfind("More than 40 curves in ", 0), 0u);

    // A file without PLOT_TYPE keeps the type in force; an empty curve beside a full one; a
    // pie chart takes the sector labels.
    Generic().Gen_Plot_Type = "scatt";
    ASSERT_EQ(Read("N_PLOTS 2\n" + block(0, "") + block(2, "1 2\n3 4\n")), 0);
    EXPECT_EQ(Generic().Gen_Plot_Type, "scatt");
    EXPECT_EQ(Generic().Gen_NPoints[1], 0);
    ASSERT_EQ(Read("N_PLOTS 1\nPLOT_TYPE PieChart\n" + block(3, "1 30 iron\n2 50 nickel\n3 20\n")), 0);
    EXPECT_EQ(Generic().Gen_Plot_Type, "piech");
    EXPECT_EQ(Generic().Gen_Label[1], "iron");
    EXPECT_EQ(Generic().Gen_Label[2], "nickel");
    EXPECT_EQ(Generic().Gen_Label[3], "");
    EXPECT_EQ(Generic().Gen_Y(2, 1), 50.0f);
    ASSERT_EQ(Read("N_PLOTS 1\nPLOT_TYPE Bogus\n" + block(1, "1 2\n")), 0);
    EXPECT_EQ(Generic().Gen_Plot_Type, "bogus");
    // A file refused part-way leaves counts beyond the arrays: every kind draws only what they
    // hold.
    ASSERT_EQ(Read("N_PLOTS 2\n" + block(3, "1 2\n2 3\n3 4\n") + block(2, "1 2\n2 3\n")), 0);
    EXPECT_EQ(Read("N_PLOTS 3\n" + block(1, "1 2\n") + block(1, "1 2\n") + block(45, "1 2\n")), 1);
    for (const char* type : {"polyl", "scatt", "histo", "polar", "piech"}) {
        Generic().Gen_Plot_Type = type;
        Draw_Generic_Plot();
    }
    Generic().Gen_Plot_Type = "piech";
    std::string sectors;
    for (int i = 0; i < 41; ++i) sectors += "1 2 a\n";
    EXPECT_EQ(Read("N_PLOTS 1\nPLOT_TYPE PieChart\n" + block(41, sectors)), 1);
    EXPECT_EQ(boxes[0].rfind("More than 40 sectors", 0), 0u);
    Draw_Generic_Plot();
}

// A line of the engine's sequential writer: the number in six columns, the name against it,
// two values of 18 columns.
std::string writer_line(int n, const std::string& name, double v, double e) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, "%6d%s%18.8E%18.8E\n", n, name.c_str(), v, e);
    return buffer;
}

// Three blocks of two phases and three parameters, at 100, 200 and 300 K.
std::string three_blocks(bool writer_layout) {
    std::string t;
    for (int b = 1; b <= 3; ++b) {
        t += "NEW_REFINEMENT       series of runs\nNUMPAR     3\nN_PATT     1\nNPHASE     2\n";
        t += "PARVAL     " + std::to_string(b) + "    " + std::to_string(100 * b) + ".0000     1234\n";
        t += "GLOBAL_CHI_2     " + std::to_string(b) + ".500000E+00\n";
        for (int ph = 1; ph <= 2; ++ph) {
            if (writer_layout) {
                t += writer_line(ph, "         R_Bragg(%):", 5.0 * b + ph, 0.1);
                t += writer_line(ph, "   Unit_Cell_Volume:", 300.0 + b, 0.02 * b);
                t += writer_line(ph, "    Weight_Fraction:", 50.0, 1.0);
            } else {
                t += "  1 R_Bragg(%): " + std::to_string(5.0 * b + ph) + " 0.1\n";
                t += "  1 Unit_Cell_Volume: " + std::to_string(300.0 + b) + " " + std::to_string(0.02 * b) + "\n";
                t += "  1 Weight_Fraction: 50.0 1.0\n";
            }
        }
        for (int p = 1; p <= 3; ++p) {
            const std::string name = "Param_" + std::to_string(p);
            if (writer_layout)
                t += writer_line(p, name, 10.0 * p + b, 0.5 * p);
            else
                t += "  " + std::to_string(p) + "  " + name + "  " + std::to_string(10.0 * p + b) + "  " +
                     std::to_string(0.5 * p) + "\n";
        }
    }
    return t;
}

TEST_F(Generic_Graphs, SequentialResultsGiveCurvesOfOnePointPerBlock) {
    for (const bool writer : {true, false}) {
        SCOPED_TRACE(writer);
        Reset_Generic_Graphics();
        Write_File(Path("s.seq"), three_blocks(writer));
        std::vector<std::string> names;
        winkit::Set_Dialog_Responder([&](int number) {
            ASSERT_EQ(number, 175);
            names.clear();
            for (int row = 1; row <= winkit::Dlg_Grid_Row_Count(1634); ++row)
                names.push_back(winkit::Dlg_Grid_Get_Text(1634, row, 2));
            EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1633, 1, 1));  // the temperature
            EXPECT_EQ(winkit::Dlg_Get_Text(1635), "series of runs");
            for (int row : {2, 4, 7}) {
                winkit::Dlg_Grid_Put_Check(1634, row, 1, true);
                winkit::Dlg_Grid_Set_Current_Cell(1634, row, 1);
                winkit::Dlg_User_Change(1634);
            }
            winkit::Dlg_Grid_Put_Check(1634, 4, 3, true);  // error bars on the volume
            winkit::Dlg_Grid_Put_Check(1634, 7, 5, true);  // a legend
            winkit::Dlg_Press_Button(1);
        });
        ASSERT_EQ(Read_SEQ_File(Path("s.seq"), true), 0) << (boxes.empty() ? "" : boxes.back());
        EXPECT_EQ(names, (std::vector<std::string>{"Temperature", "Global Chi**2", "R_Bragg(%)",
                                                   "Unit_Cell_Volume", "Weight_Fraction", "Param_1",
                                                   "Param_2", "Param_3"}));
        const Generic_Store& g = Generic();
        ASSERT_EQ(g.Gen_NPlots, 3);
        EXPECT_EQ(g.Gen_Label[2], "Unit_Cell_Volume");
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(g.Gen_NPoints[static_cast<std::size_t>(j)], 3);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_FLOAT_EQ(g.Gen_X(i, 2), 100.0f * static_cast<float>(i));
            EXPECT_FLOAT_EQ(g.Gen_Y(i, 1), static_cast<float>(i) + 0.5f);  // chi-square
            EXPECT_FLOAT_EQ(g.Gen_Y(i, 2), 300.0f + static_cast<float>(i));  // first phase only
            EXPECT_NEAR(g.Gen_Sigma(i, 2), 0.02f * static_cast<float>(i), 1e-6f);
            EXPECT_FLOAT_EQ(g.Gen_Y(i, 3), 20.0f + static_cast<float>(i));  // after all 3f lines
            EXPECT_FLOAT_EQ(g.Gen_Sigma(i, 3), 1.0f);
        }
        EXPECT_TRUE(g.Gen_ErrBar[2] && g.Gen_Legend[3] && !g.Gen_Legend[1]);
        // Reload shows the choices kept and reads nothing more; Cancel keeps the curves.
        winkit::Set_Dialog_Responder([](int) {
            EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1634, 4, 1));
            EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1634, 4, 3));
            winkit::Dlg_Press_Button(2);
        });
        fs::remove(Path("s.seq"));
        Write_File(Path("s.seq"), "changed\n");
        EXPECT_EQ(Read_SEQ_File(Path("s.seq"), false), 1);
        EXPECT_EQ(Generic().Gen_NPlots, 3);
    }
}

// A standard deviation the engine could not give (a variance that is not positive) is written
// "(n/a)" in its field: the file is read, the value is plotted, and its point has no error bar.
TEST_F(Generic_Graphs, SequentialResultsTakeADeviationNotAvailable) {
    std::string t = three_blocks(true);
    // The volume of the first phase in the second block, and the second parameter there.
    for (const std::string& line : {writer_line(1, "   Unit_Cell_Volume:", 302.0, 0.04),
                                    writer_line(2, "Param_2", 22.0, 1.0)}) {
        const std::size_t at = t.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        t.replace(at + line.size() - 19, 18, "             (n/a)");
    }
    Write_File(Path("s.seq"), t);
    winkit::Set_Dialog_Responder([&](int number) {
        ASSERT_EQ(number, 175);
        for (int row : {4, 7}) {
            winkit::Dlg_Grid_Put_Check(1634, row, 1, true);
            winkit::Dlg_Grid_Set_Current_Cell(1634, row, 1);
            winkit::Dlg_User_Change(1634);
            winkit::Dlg_Grid_Put_Check(1634, row, 3, true);
        }
        winkit::Dlg_Press_Button(1);
    });
    ASSERT_EQ(Read_SEQ_File(Path("s.seq"), true), 0) << (boxes.empty() ? "" : boxes.back());
    const Generic_Store& g = Generic();
    ASSERT_EQ(g.Gen_NPlots, 2);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FLOAT_EQ(g.Gen_Y(i, 1), 300.0f + static_cast<float>(i));
        EXPECT_FLOAT_EQ(g.Gen_Y(i, 2), 20.0f + static_cast<float>(i));
    }
    EXPECT_FLOAT_EQ(g.Gen_Sigma(2, 1), 0.0f);
    EXPECT_NEAR(g.Gen_Sigma(3, 1), 0.06f, 1e-6f);
    EXPECT_FLOAT_EQ(g.Gen_Sigma(2, 2), 0.0f);
    EXPECT_FLOAT_EQ(g.Gen_Sigma(1, 2), 1.0f);
}

TEST_F(Generic_Graphs, FortyCurvesAtMost) {
    std::string t = "NEW_REFINEMENT many\nNUMPAR    41\nN_PATT 1\nNPHASE 1\nPARVAL 1 300.0 1\nGLOBAL_CHI_2 1.0\n";
    t += "  1 R_Bragg(%): 5 0.1\n  1 Unit_Cell_Volume: 300 0.1\n  1 Weight_Fraction: 100 0\n";
    for (int p = 1; p <= 41; ++p) t += writer_line(p, "P" + std::to_string(p), p, 0.1);
    Write_File(Path("m.seq"), t);
    winkit::Set_Dialog_Responder([](int) {
        for (int row = 6; row <= 46; ++row) {
            winkit::Dlg_Grid_Put_Check(1634, row, 1, true);
            winkit::Dlg_Grid_Set_Current_Cell(1634, row, 1);
            winkit::Dlg_User_Change(1634);
        }
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1634, 45, 1));
        EXPECT_FALSE(winkit::Dlg_Grid_Get_Check(1634, 46, 1));
        winkit::Dlg_Press_Button(1);
    });
    ASSERT_EQ(Read_SEQ_File(Path("m.seq"), true), 0);
    EXPECT_EQ(Generic().Gen_NPlots, 40);
    EXPECT_EQ(Generic().Gen_NPoints[40], 1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Maximum number of curves attained!");
    // Refusals of truncated and inconsistent files.
    struct Case {
        std::string text, message;
    };
    // Each names the file and the line (a keyword missing from the block: the block's first).
    const std::string bad = Path("bad.seq");
    const auto at = [&](int line) {
        return " (file " + bad + (line > 0 ? ", line " + std::to_string(line) : "") + ")";
    };
    const Case cases[] = {
        {"nothing here\n", "No Sequential Blocks was found!" + at(0)},
        {"NEW_REFINEMENT x\nNUMPAR\n", "Error reading the number of Parameters!" + at(2)},
        {"NEW_REFINEMENT x\nNUMPAR 1\nNPHASE 1\n", "Error reading the number of Patterns!" + at(1)},
        {"NEW_REFINEMENT x\nNUMPAR 1\nN_PATT 1\n", "Error reading the number of Phases!" + at(1)},
        {"NEW_REFINEMENT x\nNUMPAR 1\nN_PATT 1\nNPHASE 1\nPARVAL 1 3 1\nGLOBAL_CHI_2 1\n 1 R: 1\n",
         "Error reading the Phase Parameters!" + at(7)},
        {"NEW_REFINEMENT x\nNUMPAR 2\nN_PATT 1\nNPHASE 1\nPARVAL 1 3 1\nGLOBAL_CHI_2 1\n"
         " 1 R: 1 0\n 1 V: 1 0\n 1 W: 1 0\n 1 P 1 0\n",
         "Error reading the Plot Parameters! (the file " + bad + " ends after line 10)"},
    };
    for (const Case& c : cases) {
        Write_File(Path("bad.seq"), c.text);
        boxes.clear();
        EXPECT_EQ(Read_SEQ_File(Path("bad.seq"), true), 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], c.message);
    }
}

bool has_line(const winkit::Graphics_Surface& s, double x1, double y1, double x2, double y2) {
    for (const auto& d : s.Record())
        if (d.kind == Shape_Kind::Line && std::abs(d.x1 - x1) < 1e-4 && std::abs(d.y1 - y1) < 1e-4 &&
            std::abs(d.x2 - x2) < 1e-4 && std::abs(d.y2 - y2) < 1e-4)
            return true;
    return false;
}

// The number of line (or marker) series of the picture through the given points.
int series(const winkit::Graphics_Surface& s, bool markers, const std::vector<float>& x,
           const std::vector<float>& y) {
    int n = 0;
    for (const winkit::Drawn_Curve& c : s.Plot_Record().curves) {
        if (c.markers != markers || c.x.size() != x.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < x.size(); ++i)
            same = same && std::abs(c.x[i] - x[i]) < 1e-4 && std::abs(c.y[i] - y[i]) < 1e-4;
        n += same ? 1 : 0;
    }
    return n;
}

TEST_F(Generic_Graphs, EachPlotKindDrawsItsData) {
    const std::string curves =
        "N_PLOTS 2\nTITLE kinds\n{/ one\nN_POINTS 3\n1 10 1\n2 30 4\n3 20 1\nerrbar\nlegend\n/}\n"
        "{/ two\nN_POINTS 2\n1.5 5\n2.5 15\n/}\n";
    ASSERT_EQ(Read("PLOT_TYPE PolyLine\n" + curves), 0);
    const winkit::Graphics_Surface& s = Generic().Surface;
    Draw_Generic_Plot();
    EXPECT_EQ(series(s, false, {1, 2, 3}, {10, 30, 20}), 1);
    EXPECT_EQ(series(s, false, {1.5, 2.5}, {5, 15}), 1);
    EXPECT_TRUE(has_line(s, 2, 28, 2, 32));  // the error bar, s/2 each side
    // The y range grows by the largest error: the units reach 5 - 4 to 30 + 4.
    EXPECT_NEAR(s.Units()[1], 1.0, 1e-6);
    EXPECT_NEAR(s.Units()[3], 34.0, 1e-6);
    bool legend_two = false;
    for (const auto& d : s.Record()) legend_two = legend_two || (d.kind == Shape_Kind::Text && d.text == "two");
    EXPECT_TRUE(legend_two);  // one legend flag lists every curve
    Generic().Surface.Save_Picture(std::string(TEST_OUTPUT_DIR) + "/tervisk_generic_polyline.png");

    std::string scattered = curves;
    scattered.insert(scattered.rfind("/}"), "scatter\n");
    ASSERT_EQ(Read("PLOT_TYPE scatter\n" + scattered), 0);
    Draw_Generic_Plot();
    EXPECT_EQ(series(s, false, {1, 2, 3}, {10, 30, 20}), 1);  // curve one keeps its line
    EXPECT_EQ(series(s, false, {1.5, 2.5}, {5, 15}), 0);      // curve two: markers only
    EXPECT_EQ(series(s, true, {1.5, 2.5}, {5, 15}), 1);

    ASSERT_EQ(Read("PLOT_TYPE Histogram\n" + curves), 0);
    Draw_Generic_Plot();
    std::vector<double> tops;
    for (const auto& d : s.Record())
        if (d.kind == Shape_Kind::Fill && d.filled && d.fx1 > 0.01) tops.push_back(d.y2);
    // Three rows of two curves, the shorter one's third row a zero bar.
    ASSERT_EQ(tops.size(), 6u);
    EXPECT_EQ(tops, (std::vector<double>{10, 30, 20, 5, 15, 0}));
    EXPECT_NEAR(s.Units()[1], 0.0, 1e-6);  // the y range reaches down to 0
    Generic().Surface.Save_Picture(std::string(TEST_OUTPUT_DIR) + "/tervisk_generic_histogram.png");

    ASSERT_EQ(Read("PLOT_TYPE Polar\nN_PLOTS 1\n{/ p\nN_POINTS 2\n2 0\n4 90\nlegend\n/}\n"), 0);
    Draw_Generic_Plot();
    EXPECT_NEAR(s.Units()[2], 4.0, 1e-6);  // the largest first value sets the radius
    // Radius and angle in degrees: (2, 0) and (4, 90) at (2, 0) and (0, 4).
    EXPECT_EQ(series(s, true, {2, 0}, {0, 4}), 1);

    ASSERT_EQ(Read("PLOT_TYPE PieChart\nN_PLOTS 1\n{/ p\nN_POINTS 3\n1 30 iron\n2 50 nickel\n3 20 cobalt\nlegend\n/}\n"), 0);
    Draw_Generic_Plot();
    std::vector<std::string> labels;
    for (const auto& d : s.Record())
        if (d.kind == Shape_Kind::Text && d.text.find('%') != std::string::npos) labels.push_back(d.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"iron (30.0%)", "nickel (50.0%)", "cobalt (20.0%)"}));
    // The first sector starts at 90 degrees.
    EXPECT_TRUE(has_line(s, 0, 0, std::cos(M_PI / 2), 1));
    Generic().Surface.Save_Picture(std::string(TEST_OUTPUT_DIR) + "/tervisk_generic_pie.png");
}

TEST_F(Generic_Graphs, WindowLoopOpenExportAndExit) {
    Write_File(Path("two.GDF"), Two_Curves);
    Write_File(Path("notes.txt"), "x\n");
    std::vector<std::string> files = {Path("two.GDF")};
    winkit::Set_File_Dialog_Responder([&](const winkit::File_Dialog& d) -> std::optional<std::string> {
        EXPECT_EQ(d.filter, "Generic Data Files|*.gdf;*.seq|");
        if (files.empty()) return std::nullopt;
        std::string f = files.front();
        files.erase(files.begin());
        return f;
    });
    std::string pdf = Path("plot.pdf");
    // The print dialog: into the PDF file.
    winkit::Set_Form_Responder([&pdf](winkit::Dialog_Resource& d) {
        if (d.number != winkit::Print_Dialog_Number) return false;
        winkit::Find_Control(d, winkit::Print_PDF_File_Field)->value = pdf;
        return true;
    });
    winkit::Set_Save_Dialog_Responder(
        [&](const winkit::File_Dialog&) -> std::optional<std::string> { return Path("plot.eps"); });
    std::vector<std::string> seen;
    winkit::Set_Menu_Window_Loop_Responder([&](int handle) {
        seen.push_back(winkit::Menu_Window_Title(handle));
        EXPECT_EQ(Generic().Gen_NPlots, 2);
        winkit::Save_Menu_Window_Picture(handle, std::string(TEST_OUTPUT_DIR) + "/tervisk_generic_window.png");
        winkit::Trigger_Menu_Window_Command(handle, 40195);
        winkit::Trigger_Menu_Window_Command(handle, 40196);
        // Exported again over the files it wrote, kept by the user now: the question is of the
        // file written (plot.svg), not of the name typed; No shows the dialog again, and
        // cancelling it leaves the file byte for byte.
        {
            const std::string mine = "my own picture\r\nkept";
            Write_File(Path("plot.svg"), mine);
            std::vector<std::optional<std::string>> names = {Path("plot.emf"), std::nullopt};
            winkit::Set_Save_Dialog_Responder([&](const winkit::File_Dialog&) {
                auto n = names.front();
                names.erase(names.begin());
                return n;
            });
            boxes.clear();
            box_answer = winkit::Result_No;
            winkit::Trigger_Menu_Window_Command(handle, 40196);
            EXPECT_EQ(boxes, std::vector<std::string>{"The file " + Path("plot.svg") +
                                                      " exists already. Replace it?"});
            EXPECT_TRUE(names.empty());
            EXPECT_EQ(Read_File(Path("plot.svg")), mine);
            EXPECT_FALSE(fs::exists(Path("plot.emf")));
            // Yes replaces it.
            names = {Path("plot.emf")};
            box_answer = winkit::Result_Yes_Or_OK;
            winkit::Trigger_Menu_Window_Command(handle, 40196);
            EXPECT_NE(Read_File(Path("plot.svg")).find("<svg"), std::string::npos);
            boxes.clear();
        }
        // Print: without a printer the plot goes into a PDF file; one that cannot be written
        // is said.
        if (!winkit::Printer_Available()) {
            boxes.clear();
            winkit::Trigger_Menu_Window_Command(handle, 40201);
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(Read_File(pdf).rfind("%PDF-", 0), 0u);
            pdf = Path("no such folder/plot.pdf");
            winkit::Trigger_Menu_Window_Command(handle, 40201);
            EXPECT_EQ(boxes, std::vector<std::string>{"The file " + pdf + " could not be written"});
            EXPECT_FALSE(fs::exists(pdf));
        }
        winkit::Trigger_Menu_Window_Command(handle, 40203);  // Close: back to the title screen
        EXPECT_EQ(Generic().Gen_NPlots, 0);
        files = {Path("notes.txt")};
        boxes.clear();
        winkit::Trigger_Menu_Window_Command(handle, 40200);
        EXPECT_EQ(boxes, std::vector<std::string>{"Incompatible format for Graphics representation!"});
        winkit::Trigger_Menu_Window_Command(handle, 40198);  // Reload repeats it
        EXPECT_EQ(boxes.size(), 2u);
        winkit::Trigger_Menu_Window_Command(handle, 40205);
        EXPECT_FALSE(winkit::Menu_Window_Open(handle));
    });
    ihand_winroot(40155);
    EXPECT_EQ(seen, std::vector<std::string>{"Generic Graphics on Tervisk"});
    EXPECT_EQ(Read_File(Path("plot.ps")).rfind("%!PS", 0), 0u);
    EXPECT_NE(Read_File(Path("plot.svg")).find("<svg"), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("plot.eps")));
    // Without the open-now flag the window starts on the title screen.
    winkit::Set_Menu_Window_Loop_Responder([&](int) {
        bool title = false;
        for (const auto& d : Generic().Surface.Record()) title = title || d.text == "Generic Graphics Mode";
        EXPECT_TRUE(title);
    });
    ihand_winroot(40179);
    // The window's own loop takes the messages until Exit closes the window.
    winkit::Set_Menu_Window_Loop_Responder(nullptr);
    files = {Path("two.GDF")};
    winkit::Set_File_Dialog_Responder([&](const winkit::File_Dialog&) -> std::optional<std::string> {
        winkit::Post_Menu_Window_Command(Generic().Gen_Window, 40205);
        return files.front();
    });
    Generic_Graphics_Main(1);
    EXPECT_FALSE(winkit::Menu_Window_Open(Generic().Gen_Window));
    EXPECT_EQ(Generic().Gen_NPlots, 2);  // the store outlives the window
}

// The curves keep their styles: line patterns and marker symbols as the main plot draws them,
// a light colour edged in black in the legend, and a long title inside the window.
TEST_F(Generic_Graphs, StylesTitleAndLegendAsTheUserSetsThem) {
    Plot_Preferences& p = Pref();
    p.Curve[1].Line_Style = 2, p.Curve[1].Marker_Type = 4, p.Curve[1].Line_Colour = RGB(255, 0, 0);
    p.Curve[2].Line_Style = 1, p.Curve[2].Marker_Type = 6;
    p.Curve[3].Line_Style = 0, p.Curve[3].Marker_Type = 1,
    p.Curve[3].Line_Colour = RGB(255, 255, 0);
    const std::string title(150, 'W');
    ASSERT_EQ(
        Read("PLOT_TYPE PolyLine\nN_PLOTS 3\nTITLE " + title +
             "\n{/ one\nN_POINTS 2\n1 1\n2 2\nmarker\nlegend\n/}\n"
             "{/ two\nN_POINTS 2\n1 2\n2 1\nmarker\n/}\n{/ three\nN_POINTS 2\n1 1.5\n2 1.5\n/}\n"),
        0);
    winkit::Graphics_Surface& s = Generic().Surface;
    s.Resize(800, 600);
    Draw_Generic_Plot();
    std::vector<int> patterns, symbols;
    for (const auto& d : s.Record()) {
        if (d.kind == Shape_Kind::Polyline) patterns.push_back(d.line_type);
        if (d.kind == Shape_Kind::Points && d.fpoints.size() == 2) symbols.push_back(d.marker);
    }
    // Line styles 2, 1, 0 are the kit's dashes, dots and solid lines; marker types 4 and 6 its
    // triangle and cross; type 1 draws no marker.
    EXPECT_EQ(patterns,
              (std::vector<int>{winkit::Line_Dashes, winkit::Line_Dots, winkit::Line_Solid}));
    EXPECT_EQ(symbols, (std::vector<int>{winkit::Marker_Triangle, winkit::Marker_Cross}));
    // The yellow sample of the legend lies on a wider black one.
    bool edged = false;
    for (const auto& a : s.Record())
        for (const auto& b : s.Record())
            edged = edged || (a.kind == Shape_Kind::Line && b.kind == Shape_Kind::Line &&
                              a.colour == RGB(255, 255, 0) && b.colour == winkit::Colour_Black &&
                              a.fy1 == b.fy1 && a.fx1 == b.fx1 && a.fx1 > 0.85 &&
                              b.line_width > a.line_width);
    EXPECT_TRUE(edged);
    // The title is inside the window, off its outer columns: the band above the frame holds
    // nothing but the title on the white page.
    const winkit::Pixel_Buffer px = s.Pixels();
    int inside = 0, edge = 0;
    for (int y = 0; y < px.height * 12 / 100; ++y)
        for (int x = 0; x < px.width; ++x)
            if (px.At(x, y) != winkit::Colour_White)
                (x < px.width / 100 || x >= px.width - px.width / 100 ? edge : inside)++;
    EXPECT_GT(inside, 100);
    EXPECT_EQ(edge, 0);
}

// Every numeric field of a generic data file, in one table: the counts of curves and points and
// a data line's x, y and error. Each damaged form of a number is refused with the file and the
// line; each valid form is read as its plain value (a count is an integer, its valid forms all
// refused); each, moved past the 132 characters of a title, is read whole.
TEST_F(Generic_Graphs, EveryNumberOfADataFileIsReadWholeOrRefused) {
    namespace inv = number_inventory;
    inv::Program p;
    p.job = {{"g.gdf", "N_PLOTS 1\n{/ c\nN_POINTS 2\n10 100 2\n20 110 3\n/}\n"}};
    p.run = [] { return inv::Boxed_Run([] { return Read_GDF_File("g.gdf"); }); };
    const Generic_Store& g = Generic();
    const std::vector<inv::Field> fields = {
        {"g.gdf", "N_PLOTS {}", "1", inv::Integer},
        {"g.gdf", "N_POINTS {}", "2", inv::Integer},
        {"g.gdf", "{} 100 2", "10", inv::Plain, [&g] { return g.Gen_X(1, 1); }},
        {"g.gdf", "10 {} 2", "100", inv::Plain, [&g] { return g.Gen_Y(1, 1); }},
        {"g.gdf", "10 100 {}", "2", inv::Plain, [&g] { return g.Gen_Sigma(1, 1); }},
    };
    inv::Check_Inventory(p, fields);
    // What the format designs beside the table: a count followed by a word, a data line of
    // fewer than three numbers or of more (the fourth passed over).
    winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& b) {
        boxes.push_back(b.text);
        return box_answer;
    });
    ASSERT_EQ(Read("N_PLOTS 1 curve\n{/ c\nN_POINTS 2 points\n10\n20 110 3 0x10\n/}\n"), 0)
        << boxes.front();
    EXPECT_EQ(g.Gen_NPoints[1], 2);
    EXPECT_EQ(g.Gen_Y(1, 1), 0.0f);
    EXPECT_EQ(g.Gen_Sigma(2, 1), 3.0f);
}

// Every number of a generic data file at the largest and smallest values its reader takes and
// just beyond: a file that is read leaves what the window shows whole and finite, a value beyond
// is refused with the file and the line (a count of 2^31 points made the arrays for them first,
// and the program ended).
TEST_F(Generic_Graphs, EveryNumberOfADataFileAtItsExtremesIsReadWholeOrRefused) {
    namespace inv = number_inventory;
    inv::Program p;
    p.job = {{"g.gdf", "N_PLOTS 1\n{/ c\nN_POINTS 2\n10 100 2\n20 110 3\n/}\n"}};
    p.run = [] { return inv::Window_Run([] { return Read_GDF_File("g.gdf"); }); };
    inv::Check_Extremes(p, inv::Every_Number(p, "g.gdf"));
}

}  // namespace
