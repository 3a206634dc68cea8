// densica run from the front end: a NaCl map whose maxima lie on the sites, the names the
// calculator gives its outputs, a failing run and a missing calculator.
#include <cmath>

#include "densmap_test_support.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace densmap_test;

void NaCl_Job() {
    auto& in = densmap::Input;
    in.Input_Title = "NaCl from cctbx";
    densmap::Map.cell.Lengths = quarnel::Vec3{{5.64f, 5.64f, 5.64f}};
    densmap::Map.cell.Angles = quarnel::Vec3{{90.0f, 90.0f, 90.0f}};
    in.Spgr_Symbol = "F M -3 M";
    in.Input_Atoms = Atom_List({"Na1", "Cl1"});
    in.Input_Atoms.Atoms(1).Position = quarnel::Vec3{{0, 0, 0}};
    in.Input_Atoms.Atoms(2).Position = quarnel::Vec3{{0.5f, 0.5f, 0.5f}};
    in.Map_Kind = 1;
    in.Grid_Points = {24, 24, 24};
    in.Column_Positions = {1, 2, 3, 4, 0, 0, 5, 0, 0};
    in.Peaks_Number = 4;
    densmap::Program.Reflection_File = "nacl.fou";
}

void Write_Job(const std::string& name) {
    std::ofstream out(name);
    for (const auto& l : densmap::Fourier_Input_Lines()) out << l << '\n';
}

// Whether grid point (i, j, k) of n divisions is a site of NaCl: all coordinates 0 or 1/2.
bool On_Site(int i, int j, int k, int n) {
    return (2 * i) % n == 0 && (2 * j) % n == 0 && (2 * k) % n == 0;
}

TEST_F(Densmap_Test, FourierProgramRunsDensicaAndLoadsItsMap) {
    fs::copy_file(std::string(TEST_DATA_DIR) + "/nacl.fou", "nacl.fou");
    NaCl_Job();
    // A name with a blank reaches the calculator as one argument.
    Write_Job("na cl.inp");
    auto& p = densmap::Program;
    p.Input_File = "na cl.inp";
    p.Map_Source = 0;
    winkit::Set_Menu_Enabled(densmap::Menu_Calculations, true);
    winkit::Set_Menu_Enabled(densmap::Cmd_Fourier_Program, true);
    p.Input_Modified = true;
    // The kit waits for the run with the window live, and nothing of the run stays open.
    winkit::Trigger_Menu_Command(densmap::Cmd_Fourier_Program);
    EXPECT_EQ(winkit::Running_Process_Count(), 0);
    ASSERT_FALSE(p.Error_Flag) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_TRUE(p.Map_Ready);
    EXPECT_FALSE(p.Input_Modified);
    EXPECT_TRUE(fs::exists("na cl.bin"));
    // The run opens the plot window; leaving it gives the main menu back.
    EXPECT_TRUE(densmap::Plot_Window_Active);
    winkit::Trigger_Menu_Command(densmap::Cmd_Plot_Exit);
    EXPECT_FALSE(densmap::Plot_Window_Active);
    EXPECT_EQ(winkit::Status_Text(2), "File: na cl.inp");
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Cmd_Plot));
    EXPECT_FALSE(winkit::Menu_Enabled(densmap::Cmd_Fourier_Program));
    const auto& m = densmap::Map;
    // The calculator may enlarge the grid asked for to one its transform prefers.
    const int n = densmap::Input.Grid_Points[0];
    ASSERT_GE(n, 24);
    ASSERT_EQ(n % 2, 0);
    ASSERT_EQ(densmap::Input.Grid_Points, (std::array<int, 3>{n, n, n}));
    // The maxima: every local maximum above a fifth of the largest value lies on a site, and
    // Cl (17 electrons) is higher than Na (11).
    const float top = m.rho_max;
    int maxima = 0;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const float v = m.rho(i + 1, j + 1, k + 1);
                if (v < 0.2f * top) continue;
                bool peak = true;
                for (int dk = -1; dk <= 1 && peak; ++dk)
                    for (int dj = -1; dj <= 1 && peak; ++dj)
                        for (int di = -1; di <= 1 && peak; ++di)
                            if (di || dj || dk)
                                peak = m.rho((i + di + n) % n + 1, (j + dj + n) % n + 1,
                                             (k + dk + n) % n + 1) < v;
                if (!peak) continue;
                ++maxima;
                EXPECT_TRUE(On_Site(i, j, k, n)) << i << " " << j << " " << k;
            }
    EXPECT_EQ(maxima, 8);  // four Na and four Cl in the cell
    const int half = n / 2 + 1;
    EXPECT_GT(m.rho(half, half, half), m.rho(1, 1, 1));
    EXPECT_GT(m.rho(1, 1, 1), 0.2f * top);
    EXPECT_FLOAT_EQ(m.rho(half, half, half), top);
    // The peaks replace the atoms.
    EXPECT_EQ(densmap::Input.Input_Atoms.Atom_Count, densmap::Input.Peaks_Number);
    EXPECT_GE(densmap::Input.Peaks_Number, 1);

    // The listing in the viewer.
    winkit::Trigger_Menu_Command(densmap::Cmd_Output_Fourier);
    EXPECT_EQ(p.Listing_File, "na cl.fout");
    ASSERT_GT(p.Viewer_Child, 0);
    EXPECT_NE(winkit::Text_Window_Text(p.Viewer_Child).find("nacl.fou"), std::string::npos);
    // A second Output Fourier shows the listing in the same window, once.
    const int viewer = p.Viewer_Child;
    const std::string listing = winkit::Text_Window_Text(viewer);
    winkit::Trigger_Menu_Command(densmap::Cmd_Output_Fourier);
    EXPECT_EQ(p.Viewer_Child, viewer);
    EXPECT_EQ(winkit::Text_Window_Text(viewer), listing);
}

TEST_F(Densmap_Test, TwoDotsLoadTheMapTheRunWrote) {
    fs::copy_file(std::string(TEST_DATA_DIR) + "/nacl.fou", "nacl.fou");
    NaCl_Job();
    Write_Job("a.b.inp");
    // An older map of another name that a first-dot rule would pick: the run writes the map
    // under the input's stem, and that is the one loaded.
    Write_Map_File("a.bin", Test_Map());
    auto& p = densmap::Program;
    p.Input_File = "a.b.inp";
    p.Map_Source = 0;
    densmap::Load_Binary_Map();
    ASSERT_FALSE(p.Error_Flag) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_EQ(p.Binary_Map_File, "a.b.bin");
    EXPECT_GE(densmap::Input.Grid_Points[0], 24);  // not the 5 x 4 x 6 map of a.bin
    EXPECT_EQ(densmap::Listing_Names("a.b.inp"),
              (std::array<std::string, 2>{"a.b.fout", "a.b.out"}));
}

TEST_F(Densmap_Test, AFailingRunIsReportedAndLoadsNothing) {
    NaCl_Job();
    densmap::Program.Reflection_File = "missing.fou";
    Write_Job("bad.inp");
    // A map of the same name from before must not be loaded.
    Write_Map_File("bad.bin", Test_Map());
    auto& p = densmap::Program;
    p.Input_File = "bad.inp";
    p.Map_Source = 0;
    densmap::Load_Binary_Map();
    EXPECT_TRUE(p.Error_Flag);
    EXPECT_FALSE(p.Map_Ready);
    EXPECT_TRUE(Box_Said("Fourier Calculations ended with a failure (exit status 1)"));
    EXPECT_FALSE(densmap::Map.rho.allocated());
    EXPECT_FALSE(winkit::Menu_Enabled(densmap::Cmd_Plot));

    // With the error flag still set nothing runs and nothing is said.
    boxes.clear();
    densmap::Run_Fourier_Program();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Densmap_Test, AMissingCalculatorGivesTheMessage) {
    NaCl_Job();
    Write_Job("job.inp");
    densmap::Calculator_Program = "densica-not-installed";
    auto& p = densmap::Program;
    p.Input_File = "job.inp";
    p.Map_Source = 0;
    winkit::Set_Menu_Enabled(densmap::Cmd_Fourier_Program, true);
    winkit::Set_Menu_Enabled(densmap::Menu_Calculations, true);
    winkit::Trigger_Menu_Command(densmap::Cmd_Fourier_Program);
    EXPECT_TRUE(p.Error_Flag);
    // The kit says it, once.
    EXPECT_TRUE(Box_Said("densica-not-installed could not be started: "));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(winkit::Status_Text(2), "File: job.inp");
    EXPECT_FALSE(winkit::Menu_Enabled(densmap::Cmd_Plot));
}

}  // namespace
