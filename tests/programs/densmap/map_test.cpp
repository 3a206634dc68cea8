// Binary maps read field by field, the plot grid against scipy's map_coordinates, text maps
// converted, and the ASCII section export.
#include <cmath>
#include <numeric>

#include "densmap_test_support.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace {

using namespace densmap_test;

TEST_F(Densmap_Test, BinaryMapLoadsFieldByField) {
    Map_File f = Test_Map();
    f.version = "03.99";  // another tag loads all the same
    Write_Map_File("job.bin", f);
    densmap::Read_Binary_Map_File("job.bin");
    ASSERT_FALSE(densmap::Program.Error_Flag);
    const auto& in = densmap::Input;
    const auto& m = densmap::Map;
    const auto& p = densmap::Program;
    EXPECT_EQ(std::string(quarnel::Trimmed_Both(in.Input_Title)), "A test map");
    EXPECT_EQ(m.version, "03.99");
    EXPECT_FLOAT_EQ(m.cell.Lengths(2), 6.0f);
    EXPECT_FLOAT_EQ(m.cell.Angles(2), 104.5f);
    EXPECT_EQ(m.space_group.Multiplicity, 4);
    ASSERT_EQ(in.Input_Atoms.Atom_Count, 2);
    EXPECT_EQ(in.Input_Atoms.Atoms(2).Label, "O1");
    EXPECT_EQ(p.Input_File, "job.inp");
    EXPECT_EQ(p.Binary_Map_File, "job.bin");
    EXPECT_EQ(p.Reflection_File, "job.fou");
    EXPECT_EQ(p.Atom_File, "");
    EXPECT_EQ(in.Column_Positions, (std::array<int, 9>{1, 2, 3, 4, 0, 0, 5, 0, 0}));
    EXPECT_EQ(in.List_Option, 2);
    EXPECT_FLOAT_EQ(in.Dist_Min, 1.5f);
    EXPECT_FLOAT_EQ(in.Dist_Max, 3.25f);
    EXPECT_FLOAT_EQ(in.Angle_Dist_Max, 2.75f);
    EXPECT_FLOAT_EQ(in.F000, 28.0f);
    EXPECT_FLOAT_EQ(in.Scale_Factor, 1.5f);
    EXPECT_EQ(in.Map_Kind, 3);
    EXPECT_FLOAT_EQ(in.S_Min, 0.05f);
    EXPECT_FLOAT_EQ(in.S_Max, 0.75f);
    EXPECT_FLOAT_EQ(in.Sigma_Cut, 2.5f);
    EXPECT_EQ(in.Peaks_Number, 0);
    EXPECT_EQ(in.Grid_Points, (std::array<int, 3>{5, 4, 6}));
    EXPECT_FLOAT_EQ(m.rho_average, 0.125f);
    EXPECT_FLOAT_EQ(m.rho_sigma, 1.75f);
    EXPECT_FLOAT_EQ(m.grid_step[2], 1.0f / 6.0f);
    for (int k = 1; k <= 6; ++k)
        for (int j = 1; j <= 4; ++j)
            for (int i = 1; i <= 5; ++i) EXPECT_EQ(m.rho(i, j, k), Test_Value(i - 1, j - 1, k - 1));
    // The whole cell: the closing planes repeat the first ones; the extremes are the grid's,
    // not the file's.
    for (int k = 1; k <= 7; ++k)
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 6; ++i)
                EXPECT_EQ(m.plot_rho(i, j, k), Test_Value((i - 1) % 5, (j - 1) % 4, (k - 1) % 6));
    float lo = 1e9f, hi = -1e9f;
    for (float v : f.rho) lo = std::min(lo, v), hi = std::max(hi, v);
    EXPECT_FLOAT_EQ(m.rho_min, lo);
    EXPECT_FLOAT_EQ(m.rho_max, hi);
    // beta 104.5: only the plane ca is drawn on Cartesian axes.
    EXPECT_EQ(densmap::Plot.Cartesian_Section, (std::array<bool, 3>{false, false, true}));

    // A second map of the same grid reuses the arrays and replaces every value.
    const float* storage = m.rho.data();
    for (float& v : f.rho) v = -v;
    Write_Map_File("second.bin", f);
    densmap::Read_Binary_Map_File("second.bin");
    EXPECT_EQ(m.rho.data(), storage);
    EXPECT_EQ(m.rho(2, 3, 4), -Test_Value(1, 2, 3));
}

TEST_F(Densmap_Test, PeaksReplaceTheAtoms) {
    Map_File f = Test_Map();
    f.peak_count = 3;
    f.peaks = Atom_List({"Pk_1", "Pk_2", "Pk_3"});
    Write_Map_File("peaks.bin", f);
    densmap::Read_Binary_Map_File("peaks.bin");
    ASSERT_FALSE(densmap::Program.Error_Flag);
    ASSERT_EQ(densmap::Input.Input_Atoms.Atom_Count, 3);
    EXPECT_EQ(densmap::Input.Input_Atoms.Atoms(3).Label, "Pk_3");
    EXPECT_FLOAT_EQ(densmap::Input.Input_Atoms.Atoms(3).Position(1), 0.3f);

    // A peak count without the list after the density.
    Map_File without = f;
    without.peak_count = 0;
    Write_Map_File("nopeaks.bin", without);
    const std::size_t size = Read_File("nopeaks.bin").size();
    Write_Map_File("nopeaks.bin", f);
    Write_File("nopeaks.bin", Read_File("nopeaks.bin").substr(0, size));
    densmap::Program.Error_Flag = false;
    densmap::Read_Binary_Map_File("nopeaks.bin");
    EXPECT_TRUE(densmap::Program.Error_Flag);
    EXPECT_TRUE(Box_Said("Error reading the binary file...( Peaks data...)"));
}

TEST_F(Densmap_Test, DamagedBinaryMapsGiveTheirMessages) {
    struct Case {
        const char* name;
        std::function<void(Map_File&)> damage;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"cut inside the density block", [](Map_File& f) { f.cut = 9; },
         "Error reading the binary file...(Density Map...)"},
        {"a grid of no points", [](Map_File& f) { f.n[1] = 0; },
         "Error reading the binary file...(Grid size of FFT...)"},
        {"a negative grid", [](Map_File& f) { f.n[2] = -6; },
         "Error reading the binary file...(Grid size of FFT...)"},
        {"a grid far beyond the file", [](Map_File& f) { f.n[0] = 2000, f.n[1] = 2000; },
         "Error reading the binary file...(Density Map...)"},
        // The largest grid a map may have: 32 GB of density, refused before it is allocated.
        {"the largest grid beyond the file",
         [](Map_File& f) { f.n[0] = f.n[1] = f.n[2] = densmap::Max_Grid; },
         "Error reading the binary file...(Density Map...)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map_File f = Test_Map();
        c.damage(f);
        Write_Map_File("bad.bin", f);
        boxes.clear();
        densmap::Program.Error_Flag = false;
        densmap::Read_Binary_Map_File("bad.bin");
        EXPECT_TRUE(densmap::Program.Error_Flag);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
        EXPECT_FALSE(rt::Unit_Is_Open(densmap::Binary_Unit));
    }
    // The density message leaves the header of the new file in the record.
    Map_File f = Test_Map();
    f.cut = 9;
    f.stats[0] = 4.5f;
    Write_Map_File("cut.bin", f);
    densmap::Read_Binary_Map_File("cut.bin");
    EXPECT_FLOAT_EQ(densmap::Map.rho_average, 4.5f);
    EXPECT_EQ(densmap::Input.Grid_Points[2], 6);

    // Cut in each header section: the section's message.
    Write_Map_File("whole.bin", Test_Map());
    const std::string whole = Read_File("whole.bin");
    const std::vector<std::pair<std::size_t, std::string>> cuts = {
        {40, "Error reading the binary file...(Title)"},
        {83, "Version of Fourier-densmap NOT FOUND in the binary file"},
        {90, "Error reading the binary file...(Cell...)"},
    };
    for (const auto& [size, message] : cuts) {
        Write_File("short.bin", whole.substr(0, size));
        boxes.clear();
        densmap::Read_Binary_Map_File("short.bin");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, message);
    }
    boxes.clear();
    densmap::Read_Binary_Map_File("absent.bin");
    EXPECT_TRUE(Box_Said("Error opening the binary file"));
}

// The plot grid over boxes inside and across the cell equals scipy's map_coordinates (order 1,
// periodic), computed by make_fixtures.py on the same grid.
TEST_F(Densmap_Test, PlotGridEqualsPeriodicLinearInterpolation) {
    Write_Map_File("job.bin", Test_Map());
    densmap::Read_Binary_Map_File("job.bin");
    ASSERT_FALSE(densmap::Program.Error_Flag);
    std::ifstream expected(std::string(TEST_DATA_DIR) + "/plot_grid_expected.txt");
    ASSERT_TRUE(expected);
    auto& m = densmap::Map;
    std::string word;
    int boxes_checked = 0;
    while (expected >> word) {
        ASSERT_EQ(word, "box");
        float b[6];
        for (float& v : b) expected >> v;
        m.x_range = {b[0], b[1]}, m.y_range = {b[2], b[3]}, m.z_range = {b[4], b[5]};
        m.grid_step = {(b[1] - b[0]) / 5, (b[3] - b[2]) / 4, (b[5] - b[4]) / 6};
        densmap::Build_Plot_Grid();
        float lo = 1e9f, hi = -1e9f;
        for (int k = 1; k <= 7; ++k)
            for (int j = 1; j <= 5; ++j)
                for (int i = 1; i <= 6; ++i) {
                    float v = 0;
                    expected >> v;
                    EXPECT_NEAR(m.plot_rho(i, j, k), v, 2e-4) << i << " " << j << " " << k;
                    lo = std::min(lo, v), hi = std::max(hi, v);
                }
        EXPECT_NEAR(m.rho_min, lo, 2e-4);
        EXPECT_NEAR(m.rho_max, hi, 2e-4);
        ++boxes_checked;
    }
    EXPECT_EQ(boxes_checked, 2);

    // A point at -0.25 samples 0.75, one at exactly 1 samples 0 through the wrap.
    m.x_range = {-0.25f, 1.0f}, m.y_range = {0, 0.75f}, m.z_range = {0, 5.0f / 6.0f};
    m.grid_step = {1.25f, 0.25f, 1.0f / 6.0f};
    densmap::Build_Plot_Grid();
    // 0.75 is 3.75 divisions along a: a quarter of the way from point 4 to point 5.
    const float at_075 = 0.25f * Test_Value(3, 0, 0) + 0.75f * Test_Value(4, 0, 0);
    EXPECT_NEAR(m.plot_rho(1, 1, 1), at_075, 1e-5);
    EXPECT_NEAR(m.plot_rho(2, 1, 1), Test_Value(0, 0, 0), 1e-5);
}

TEST_F(Densmap_Test, TextMapsConvertIntoBinaryMaps) {
    const std::string head =
        "! Map of a test\nSiO2 test map\nCELL 5.0 6.0 7.0 90.0 100.0 90.0\nSPGR P 1 21/c 1\n"
        "ATOM Si1 Si 0.1 0.2 0.3 0.5 1.0\n   GRID  2 3 2 0 1 0 2 0 1\nDENSITY_MAP\n";
    const std::vector<float> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -12.5f};
    std::string one_a_line = head, all_on_one = head;
    for (float v : values) {
        one_a_line += std::to_string(v) + "\n";
        all_on_one += std::to_string(v) + ", ";
    }
    Write_File("a.map", one_a_line);
    Write_File("b.map", all_on_one + "\n");
    for (const char* name : {"a", "b"}) {
        densmap::Program.Text_Map_File = std::string(name) + ".map";
        densmap::Program.Binary_Map_File = std::string(name) + ".bin";
        densmap::Convert_Text_Map_To_Binary();
        ASSERT_FALSE(densmap::Program.Error_Flag) << (boxes.empty() ? "" : boxes[0].text);
    }
    const std::string a = Read_File("a.bin"), b = Read_File("b.bin");
    EXPECT_FALSE(a.empty());
    // The two carry different names of themselves: equal apart from that field.
    EXPECT_EQ(a.size(), b.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) differing += a[i] != b[i];
    EXPECT_EQ(differing, 1u);  // "a.bin" and "b.bin"

    // Loaded through Open: the defaults of a text map, the values, numpy's statistics.
    choices.push_back((dir / "a.map").string());
    densmap::Open_Fourier_File();
    ASSERT_FALSE(densmap::Program.Error_Flag) << (boxes.empty() ? "" : boxes[0].text);
    const auto& in = densmap::Input;
    const auto& m = densmap::Map;
    EXPECT_EQ(std::string(quarnel::Trimmed_Both(in.Input_Title)), "SiO2 test map");
    EXPECT_EQ(in.Map_Kind, 1);
    EXPECT_EQ(in.F000, 0.0f);
    EXPECT_EQ(in.Scale_Factor, 1.0f);
    EXPECT_EQ(densmap::Program.Input_File, "");
    EXPECT_EQ(densmap::Program.Reflection_File, "");
    EXPECT_EQ(in.Peaks_Number, 0);
    EXPECT_EQ(m.x_range, (std::array<float, 2>{0, 1}));
    EXPECT_FLOAT_EQ(m.grid_step[1], 1.0f / 3.0f);
    EXPECT_EQ(m.rho(2, 3, 2), -12.5f);
    EXPECT_EQ(m.rho(1, 2, 1), 3.0f);
    // numpy: mean and population deviation of the twelve values.
    EXPECT_NEAR(m.rho_average, 4.458333, 1e-5);
    EXPECT_NEAR(m.rho_sigma, 5.942286, 1e-4);
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Cmd_Plot));
    EXPECT_FALSE(winkit::Menu_Enabled(densmap::Cmd_Fourier_Program));

    // Bad text maps: their messages, no binary map written.
    struct Bad {
        std::string text;
        const char* message;
    };
    const std::vector<Bad> bad = {
        {"! x\ntitle\nCELL 5 6 7 90 90 90\nSPGR P 1\ngrid 2 2 2 0 1 0 1 0 1\n",
         "Error reading the Ascii File in MAP format (GRID)"},
        {"! x\ntitle\nCELL 5 6 7 90 90 90\nSPGR P 1\nGRID 2 0 2 0 1 0 1 0 1\nDENSITY_MAP\n1\n",
         "Opening the Ascii File in MAP format (Grid Dimensions)"},
        {"! x\ntitle\nCELL 5 6 7 90 90 90\nSPGR P 1\nGRID 1 1 2 0 0 0 0 0 1\nDENSITY\n1 2\n",
         "Keyword DENSITY_MAP not provided!"},
        {"! x\ntitle\nCELL 5 6 7 90 90 90\nSPGR P 1\nGRID 1 1 3 0 0 0 0 0 2\nDENSITY_MAP\n1 2\n",
         "Error reading the Ascii File in MAP format (data)"},
        {"! x\ntitle\nCELL 5 6 7 90 90 90\nSPGR P 1\nGRID 1 1 2 0 0 0 0 0 1\nDENSITY_MAP\n1 x\n",
         "Error reading the Ascii File in MAP format (data): The word x in line 7 of bad.map "
         "is not a number: 1 x"},
        {"! x\ntitle\nCELL 5 6 7 90 90 90\nSPGR P 1\nGRID 1 1 2 0 0 0 0 0 1\nDENSITY_MAP\n1\n"
         "0x10\n",
         "Error reading the Ascii File in MAP format (data): The word 0x10 in line 8 of bad.map "
         "is not a number: 0x10"},
        {"! x\ntitle\nCELL 5 6 7 90 90 90\nSPGR P 1\nGRID 1 1 2.5 0 0 0 0 0 1\nDENSITY_MAP\n1\n",
         "Error reading the Ascii File in MAP format (GRID): The word 2.5 in line 5 of bad.map "
         "is not an integer: GRID 1 1 2.5 0 0 0 0 0 1"},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.message);
        Write_File("bad.map", c.text);
        fs::remove("bad.bin");
        boxes.clear();
        densmap::Program.Error_Flag = false;
        densmap::Program.Text_Map_File = "bad.map";
        densmap::Program.Binary_Map_File = "bad.bin";
        densmap::Convert_Text_Map_To_Binary();
        EXPECT_TRUE(densmap::Program.Error_Flag);
        ASSERT_FALSE(boxes.empty());
        // A value that is no number is told with its file and line after the message.
        EXPECT_EQ(boxes.back().text.substr(0, std::string(c.message).size()), c.message);
        EXPECT_FALSE(fs::exists("bad.bin"));
    }
}

// The values of a text map stand any number a line: a map of 16 x 16 x 16 written 256 values a
// line (lines of 2300 characters) converts to the binary map of the same map written 10 a line.
// The limit of a line belongs to the structure before them, whose keyword lines are the structure
// reader's: a longer one is refused with its number.
TEST_F(Densmap_Test, TextMapsConvertAlikeWhateverTheLengthOfTheirValueLines) {
    const std::string head =
        "! Map of a test\nlong lines\nCELL 5.0 6.0 7.0 90.0 90.0 90.0\nSPGR P 1\n"
        "ATOM Si1 Si 0.1 0.2 0.3 0.5 1.0\nGRID 16 16 16 0 15 0 15 0 15\nDENSITY_MAP\n";
    auto written = [&](int per_line) {
        std::string text = head;
        for (int k = 0; k < 16 * 16 * 16; ++k) {
            text += rt::Format_Text("(f9.4)", 0.25f * static_cast<float>(k % 97) - 3.0f);
            if ((k + 1) % per_line == 0) text += "\n";
        }
        return text + "\n";
    };
    const std::string wide = written(256);
    ASSERT_GT(wide.substr(wide.find("DENSITY_MAP")).find('\n', 20), 2048u);
    Write_File("wide.map", wide);
    Write_File("narrow.map", written(10));
    for (const char* name : {"wide", "narrow"}) {
        SCOPED_TRACE(name);
        boxes.clear();
        densmap::Program.Error_Flag = false;
        densmap::Program.Text_Map_File = std::string(name) + ".map";
        densmap::Program.Binary_Map_File = std::string(name) + ".bin";
        densmap::Convert_Text_Map_To_Binary();
        ASSERT_FALSE(densmap::Program.Error_Flag) << (boxes.empty() ? "" : boxes[0].text);
    }
    std::string a = Read_File("wide.bin"), b = Read_File("narrow.bin");
    ASSERT_FALSE(a.empty());
    // Equal but for the name each carries of itself.
    const std::size_t at = a.find("wide.bin");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(b.substr(at, 10), "narrow.bin");
    b.replace(at, 10, "wide.bin  ");
    EXPECT_EQ(a, b);

    Write_File("long_keyword.map", "! x\ntitle\nCELL 5 6 7 90 90 90 ! " + std::string(2100, 'x') +
                                       "\nSPGR P 1\nGRID 1 1 1 0 0 0 0 0 0\nDENSITY_MAP\n1\n");
    fs::remove("long_keyword.bin");
    boxes.clear();
    densmap::Program.Error_Flag = false;
    densmap::Program.Text_Map_File = "long_keyword.map";
    densmap::Program.Binary_Map_File = "long_keyword.bin";
    densmap::Convert_Text_Map_To_Binary();
    EXPECT_TRUE(densmap::Program.Error_Flag);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, " => long_keyword.map, line 3: longer than 2048 characters");
    EXPECT_FALSE(fs::exists("long_keyword.bin"));
}

TEST_F(Densmap_Test, AsciiSectionExportOfA4By4By4Map) {
    Map_File f = Test_Map();
    f.n[0] = f.n[1] = f.n[2] = 4;
    f.rho.clear();
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) f.rho.push_back(static_cast<float>(i + 10 * j + 100 * k));
    Write_Map_File("four.bin", f);
    densmap::Read_Binary_Map_File("four.bin");
    ASSERT_FALSE(densmap::Program.Error_Flag);
    densmap::Plot.Section_Axis = 1;
    densmap::Plot.Layer_Index = {1, 1, 2};
    densmap::Plot.Section_Start = {0.0f, 0.0f};
    densmap::Plot.Section_Step = {0.25f, 0.25f, 0.25f};
    densmap::Program.Text_Map_File = "densmap.asc";
    densmap::Write_Section_Ascii();
    const auto lines = Read_Lines("densmap.asc");
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[0], "A test map" + std::string(70, ' '));
    EXPECT_EQ(lines[1],
              "CELL      5.00000     6.00000     7.00000    90.00000   104.50000    90.00000");
    EXPECT_EQ(lines[2], "    0.0000    0.0000           100.000");
    EXPECT_EQ(lines[3], "    0.0000    0.2500           110.000");
    // The far corner of the layer repeats the origin of the layer (the closing planes).
    EXPECT_EQ(lines[26], "    1.0000    1.0000           100.000");
    EXPECT_EQ(lines[25], "    1.0000    0.7500           130.000");
}

}  // namespace
