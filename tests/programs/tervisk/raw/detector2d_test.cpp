// The area-detector data side: numors of a directory read into the window's list, the frame and
// frame-sum images in the readers' count order, the intensity scales, the title and the levels
// of the custom contour fill.

#include <cmath>
#include <filesystem>

#include "base/tvsk_preferences.h"
#include "detector2d_test_support.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "raw/tvsk_detector2d.h"
#include "raw/tvsk_detector2d_window.h"
#include "raw/tvsk_surface3d.h"
#include "rawdata/numor_records.h"
#include "rawdata/numor_writer.h"
#include "rawdata/sxtal_geometry_detector.h"
#include "support/number_fields_window.h"
#include "tvsk_main.h"
#include "winkit/winkit_menu_window.h"

namespace {

namespace fs = std::filesystem;
using numor_test::Numor_Writer;
using namespace tervisk;

constexpr int Nx = 32, Ny = 32, Frames = 3;
constexpr int Spot_Column = 20, Spot_Row = 7, Spot_Frame = 2;

std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// The count of pixel p (from 1, rows of Nx pixels) of frame f: a pattern that differs from
// its transpose, and one bright spot.
long long count_of(int p, int f) {
    const int column = (p - 1) % Nx + 1, row = (p - 1) / Nx + 1;
    if (column == Spot_Column && row == Spot_Row && f == Spot_Frame) return 5000;
    return column + 3 * row + 100 * f;
}

// A W7 omega scan of Frames frames of Nx by Ny pixels; `drop` counts missing from the last
// frame.
Numor_Writer w7_numor(int numor, int drop = 0) {
    Numor_Writer w;
    w.R(numor);
    w.A(pad("W7  user      28-Dec-26 09:00", 80));
    w.A(pad("Spot test", 72) + pad("omega", 8));
    std::vector<long long> ints(31, 0);
    ints[1] = 2;
    ints[3] = 4;
    ints[4] = 1;
    ints[6] = Frames;
    ints[8] = 1;
    ints[23] = Nx * Ny;
    w.I(ints);
    std::vector<double> reals(50, 0.0);
    reals[17] = 1.2;
    // UB row by row from the ninth real.
    const double ub[9] = {0.11, 0.01, 0.0, -0.02, 0.13, 0.0, 0.0, 0.0, 0.09};
    for (int k = 0; k < 9; ++k) reals[static_cast<std::size_t>(8 + k)] = ub[k];
    w.F(reals);
    for (int f = 1; f <= Frames; ++f) {
        w.F({100.0 * f, 1000.0, 50.0 * f, 10000.0 + 100.0 * f});
        std::vector<long long> counts;
        for (int p = 1; p <= Nx * Ny; ++p) counts.push_back(count_of(p, f));
        if (f == Frames) counts.resize(counts.size() - static_cast<std::size_t>(drop));
        w.I(counts);
    }
    return w;
}

class Detector2D_Test : public tervisk_test::Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        Detector2D() = Detector2D_State{};
        tervisk_test::Set_Detector("W7", Nx, Ny);
    }
    // Lists the directory and reads first..last.
    static bool read(const fs::path& dir, int first, int last) {
        return tervisk_test::Read_Directory_Numors(dir, first, last);
    }
};

TEST_F(Detector2D_Test, ReadsTheRangeAndShowsTheFrameOfTheSpot) {
    const fs::path dir = Path("w7");
    w7_numor(1234).write(dir / "001234");
    w7_numor(1235).write(dir / "001235");
    console_test::Write_File((dir / "notes.txt").string(), "x");
    int lo = 0, hi = 0;
    Scan_Numor_Directory(dir.string(), lo, hi);
    EXPECT_EQ(lo, 1234);
    EXPECT_EQ(hi, 1235);
    EXPECT_EQ(Detector2D().Directory_Numbers, (std::vector<int>{1234, 1235, -1}));

    ASSERT_TRUE(read(dir, 1234, 1235)) << (boxes.empty() ? "" : boxes[0]);
    Detector2D_State& d = Detector2D();
    EXPECT_TRUE(d.Numors_Read);
    EXPECT_EQ(d.Detector_Numor_Count, 2);
    EXPECT_EQ(d.Current_Numor_Number, 1234);
    EXPECT_EQ(d.Current_Numor, 1);
    EXPECT_EQ(d.View_Frame_Count, Frames);
    EXPECT_EQ(d.Current_Frame, Spot_Frame);
    EXPECT_TRUE(d.Directory_Files.empty());

    // The image holds each pixel's count at its column and row.
    Fill_Detector_Image();
    EXPECT_EQ(d.Detector_Plot_Title, "2D contour plot, Numor:    1234  Frame:   2");
    EXPECT_FLOAT_EQ(d.Image_Data(Spot_Column, Spot_Row), 5000.0f);
    for (int j = 1; j <= Ny; j += 5) {
        for (int i = 1; i <= Nx; i += 3) {
            if (i != Spot_Column || j != Spot_Row) {
                EXPECT_FLOAT_EQ(d.Image_Data(i, j), i + 3 * j + 200.0f) << i << " " << j;
            }
        }
    }
    EXPECT_FLOAT_EQ(d.Image_Data(2, 1), 205.0f);  // not the transpose's 203
    EXPECT_FLOAT_EQ(d.Image_Data(1, 2), 207.0f);

    // The sum of the frames, and its square root.
    d.Projection_View = true;
    Fill_Detector_Image();
    EXPECT_EQ(d.Detector_Plot_Title, "2D contour plot of projection for all frames");
    EXPECT_FLOAT_EQ(d.Image_Data(3, 4), 3 * (3 + 12) + 600.0f);
    d.Intensity_Scale = 2;
    Fill_Detector_Image();
    EXPECT_FLOAT_EQ(d.Image_Data(3, 4), std::sqrt(645.0f));

    // Wide numbers become asterisks.
    d.Projection_View = false;
    d.Detector_Numors(1).numor = 12345678;
    d.Current_Frame = 1;
    Fill_Detector_Image();
    EXPECT_EQ(d.Detector_Plot_Title, "2D contour plot, Numor: *******  Frame:   1");
}

TEST_F(Detector2D_Test, BadNumorsAreReportedAndNotKept) {
    const fs::path dir = Path("bad");
    w7_numor(10).write(dir / "000010");
    w7_numor(11, 5).write(dir / "000011");  // the last frame short of five counts
    EXPECT_FALSE(read(dir, 10, 11));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Detector2D().Detector_Numor_Count, 1);
    EXPECT_FALSE(Detector2D().Numors_Read);

    boxes.clear();
    EXPECT_FALSE(read(dir, 11, 10));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "No Numors for allocating are present!!!");

    // A detector larger than the numor's frames.
    boxes.clear();
    Detector2D().Detector_Ny = 64;
    Setup_Detector_Image();
    EXPECT_FALSE(read(dir, 10, 10));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("000010"), std::string::npos) << boxes[0];
    EXPECT_EQ(Detector2D().Detector_Numor_Count, 0);

    boxes.clear();
    Detector2D().Detector_Nx = 0;
    Setup_Detector_Image();
    EXPECT_FALSE(read(dir, 10, 10));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Pixels by Frame is zero!!!");

    // A damaged number of a frame, in a folder whose path holds dots: the reader's refusal with
    // the file and its line, the numor not kept.
    Detector2D().Detector_Nx = Nx;
    Detector2D().Detector_Ny = Ny;
    Setup_Detector_Image();
    const fs::path dotted = Path("raw.runs/v1.2");
    Numor_Writer w = w7_numor(12);
    int line = 0;
    for (const numor_test::Field_Span& s : w.spans)
        if (s.block == 'F' && s.occurrence == 3 && s.index == 2 && !s.count) {
            w.lines[static_cast<std::size_t>(s.line - 1)].replace(
                static_cast<std::size_t>(s.column), 16, std::string(13, ' ') + "1e-");
            line = s.line;
        }
    w.write(dotted / "000012");
    boxes.clear();
    EXPECT_FALSE(read(dotted, 12, 12));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("The word 1e- in line " + std::to_string(line) + " of " +
                            (dotted / "000012").string() + " is not a number: "),
              std::string::npos)
        << boxes[0];
    EXPECT_EQ(Detector2D().Detector_Numor_Count, 0);
}

TEST(Detector2D, IntensityScales) {
    struct Case {
        int scale;
        float in, out;
    };
    for (const Case& c : {Case{1, 1.0f, 0.0f}, Case{1, std::exp(1.0f), 1.0f}, Case{1, 0.5f, 0.0f},
                          Case{1, -3.0f, 0.0f}, Case{2, 9.0f, 3.0f}, Case{2, -4.0f, 0.0f},
                          Case{2, 0.0f, 0.0f}, Case{0, -4.0f, -4.0f}}) {
        Array<float, 2> image(1, 1);
        image(1, 1) = c.in;
        Apply_Intensity_Scale(image, c.scale);
        EXPECT_NEAR(image(1, 1), c.out, 1e-6f) << c.scale << " " << c.in;
    }
}

TEST(Detector2D, CustomContourLevels) {
    struct Case {
        int levels, granularity, levels_used, granularity_used;
    };
    for (const Case& c : {Case{10, 2, 8, 3}, Case{3, 60, 4, 50}, Case{25, 10, 20, 10}}) {
        const Custom_Contour k = Custom_Contour_Levels(0.0f, 80.0f, c.levels, c.granularity);
        EXPECT_EQ(k.levels, c.levels_used);
        EXPECT_EQ(k.granularity, c.granularity_used);
        ASSERT_EQ(static_cast<int>(k.values.size()), c.levels_used);
        EXPECT_FLOAT_EQ(k.values.front(), 80.0f / c.levels_used);
        EXPECT_FLOAT_EQ(k.values.back(), 80.0f);
    }
    const Custom_Contour four = Custom_Contour_Levels(1.0f, 2.0f, 4, 5);
    EXPECT_EQ(four.labels, (std::vector<std::string>{"1 Min", "2", "3", "4 Max"}));
}

}  // namespace

namespace {

TEST_F(Detector2D_Test, WindowReadsAndDrawsAFrame) {
    const fs::path dir = Path("w7win");
    w7_numor(77).write(dir / "000077");
    console_test::Write_File(Path("p.xy"), tervisk_test::XY_Text(5, 10.0f, 0.1f));
    chosen = {Path("p.xy")};
    format_button = 1010;
    Open_Pattern_Files("");
    ASSERT_EQ(Store().nperfiles, 1);

    // Answered No: the window stays closed and the profile stays.
    box_answer = winkit::Result_No;
    bool looped = false;
    winkit::Set_Menu_Window_Loop_Responder([&](int) { looped = true; });
    ihand_winroot(40169);
    EXPECT_FALSE(looped);
    EXPECT_EQ(Store().nperfiles, 1);

    box_answer = winkit::Result_Yes_Or_OK;
    Pref().Contour_Type = 4;
    Pref().Contour_Colours = {RGB(255, 255, 255), RGB(230, 230, 230), RGB(0, 0, 255), RGB(255, 0, 0)};
    std::vector<std::string> texts;
    float spot = 0.0f;
    int frame_after_step = 0;
    std::string readout, pixel;
    std::vector<std::string> scan_texts;
    std::vector<float> scan;
    winkit::Set_Directory_Responder([&](std::string_view) -> std::optional<std::string> {
        return dir.string();
    });
    winkit::Set_Menu_Window_Loop_Responder([&](int handle) {
        looped = true;
        EXPECT_EQ(winkit::Menu_Window_Title(handle), "Graphics in 2D");
        ASSERT_TRUE(winkit::Dlg_Select(165));
        tervisk_test::Choose_Detector_Instrument(3);  // W7
        EXPECT_EQ(winkit::Dlg_Get_Text(1579), dir.string());
        winkit::Dlg_Press_Button(1584);
        EXPECT_EQ(Detector2D().Current_Frame, Spot_Frame);
        int shown = 0;
        winkit::Dlg_Get_Integer(1585, shown);
        EXPECT_EQ(shown, 77);
        ASSERT_NE(Detector2D_Picture(), nullptr);
        for (const auto& t : Detector2D_Picture()->Plot_Record().texts) texts.push_back(t.text);
        spot = Detector2D().Image_Data(Spot_Column, Spot_Row);
        winkit::Save_Menu_Window_Picture(handle, std::string(TEST_OUTPUT_DIR) + "/tervisk_2d_frame.png");
        // The read-out of the spot's pixel: (h, k, l) that the UB takes back to its vector.
        winkit::Send_Menu_Window_Pane_Event(handle, winkit::Pane_Event::Mouse_Move,
                                            0.1 + 0.8 * (Spot_Column - 1) / (Nx - 1.0),
                                            0.1 + 0.8 * (Spot_Row - 1) / (Ny - 1.0));
        readout = winkit::Menu_Window_Status(handle, 1);
        pixel = winkit::Menu_Window_Status(handle, 2);
        winkit::Dlg_Press_Button(2018);
        frame_after_step = Detector2D().Current_Frame;
        // The omega scan: total counts 50 f of the frames.
        winkit::Trigger_Menu_Window_Command(handle, 40190);
        for (const auto& t : Detector2D_Picture()->Plot_Record().texts)
            scan_texts.push_back(t.text);
        if (!Detector2D_Picture()->Plot_Record().curves.empty())
            scan = Detector2D_Picture()->Plot_Record().curves.front().y;
        winkit::Save_Menu_Window_Picture(handle, std::string(TEST_OUTPUT_DIR) + "/tervisk_2d_omega.png");
        winkit::Request_Menu_Window_Close(handle);
    });
    ihand_winroot(40169);
    EXPECT_TRUE(looped);
    EXPECT_FLOAT_EQ(spot, 5000.0f);
    EXPECT_EQ(frame_after_step, Spot_Frame + 1);
    EXPECT_EQ(pixel, " Int=    5000.00");
    EXPECT_EQ(scan, (std::vector<float>{50.0f, 100.0f, 150.0f}));
    EXPECT_NE(std::find(scan_texts.begin(), scan_texts.end(), "Omega Scan"), scan_texts.end());
    EXPECT_EQ(readout.rfind(" Last (h,k,l)-real :", 0), 0u) << readout;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "2D contour plot, Numor:      77  Frame:   2"),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "X-Horizontal PIXEL"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Y-Vertical PIXEL"), texts.end());
    EXPECT_EQ(Detector2D_Window(), 0);
    EXPECT_EQ(Store().nperfiles, 0);
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), " Leaving 2D mode"), boxes.end());
    winkit::Set_Directory_Responder(nullptr);
}

}  // namespace

namespace {

TEST_F(Detector2D_Test, UserUBText) {
    Detector2D_State& d = Detector2D();
    struct Case {
        const char* text;
        bool given;
        std::array<std::array<float, 3>, 3> ub;
        const char* said;  // what the refusal says after its first line; "" for none
    };
    const std::array<std::array<float, 3>, 3> zero{};
    for (const Case& c :
         {Case{"0.1 0 0\n0, 0.2, 0\n0 0 0.3",
               true,
               {{{0.1f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.3f}}},
               ""},
          // One line is the third row; an empty row keeps its values.
          Case{"1 2 3", true, {{{0, 0, 0}, {0, 0, 0}, {1, 2, 3}}}, ""},
          Case{"1 0 0\n \n0 0 1", true, {{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}}, ""},
          Case{
              "1 0 0\n0 1 0\n-.5 +2 1.E-1\r", true, {{{1, 0, 0}, {0, 1, 0}, {-0.5f, 2, 0.1f}}}, ""},
          // A row that holds anything but three numbers read whole is refused, naming it, and
          // no row of the matrix changes.
          Case{"x y\n0 1 0\n0 0 1", false, zero,
               "The word x in the field UB-matrix (row 1) is not a number: x y"},
          Case{"1 0 0\n0 1 0\nno row", false, zero,
               "The word no in the field UB-matrix (row 3) is not a number: no row"},
          Case{"0,5 0 0\n0 1 0\n0 0 1", false, zero,
               "The word 0,5 in the field UB-matrix (row 1) is not a number: 0,5 0 0"},
          Case{"1 0 0\n0x10 1 0\n0 0 1", false, zero,
               "The word 0x10 in the field UB-matrix (row 2) is not a number: 0x10 1 0"},
          Case{"1 0 0\n0 1 0\n0 0 nan", false, zero,
               "The number nan in the field UB-matrix (row 3) is not finite: 0 0 nan"},
          Case{"1 0 0\n0 1 0\n0 0 1e400", false, zero,
               "The number 1e400 in the field UB-matrix (row 3) is not finite: 0 0 1e400"},
          Case{"1 0 0\n0 1 0\n0 0 1 4", false, zero,
               "The field UB-matrix (row 3) holds 4 numbers where it takes 3: 0 0 1 4"},
          Case{"1 0\n0 1 0\n0 0 1", false, zero,
               "The field UB-matrix (row 1) holds 2 numbers where it takes 3: 1 0"},
          // No third row: the matrix is not given.
          Case{"1 0 0\n0 1 0\n", false, zero, ""}}) {
        d.User_UB = zero;
        d.User_UB_Given = false;
        boxes.clear();
        EXPECT_EQ(Read_User_UB_Text(c.text), c.given) << c.text;
        EXPECT_EQ(d.User_UB_Given, c.given);
        EXPECT_EQ(d.User_UB, c.ub) << c.text;
        ASSERT_EQ(boxes.size(), c.given ? 0u : 1u) << c.text;
        if (!c.given) {
            EXPECT_EQ(boxes[0], std::string(" Error reading the UB-Matrix") +
                                    (*c.said ? std::string("\r") + c.said : std::string()));
        }
    }
    // Every entry of the matrix read whole: each damaged form refused naming the field, the
    // matrix kept; each valid form the entry's value.
    std::vector<field_inventory::Field> entries;
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            entries.push_back(
                {"the field UB-matrix (row " + std::to_string(r + 1) + ")", false,
                 [r, col](const std::string& typed) {
                     std::string t;
                     for (int i = 0; i < 3; ++i)
                         for (int j = 0; j < 3; ++j)
                             t += (i == r && j == col ? typed : std::string("1")) + (j < 2   ? " "
                                                                                     : i < 2 ? "\n"
                                                                                             : "");
                     Read_User_UB_Text(t);
                 },
                 [&d, r, col] {
                     return static_cast<double>(
                         d.User_UB[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)]);
                 }});
    field_inventory::Check_Fields(entries, boxes);
    d.User_UB = {{{0.1f, 0, 0}, {0, -0.25f, 0}, {0, 0, 1.5f}}};
    EXPECT_EQ(UB_Text(d.User_UB),
              "  0.100000  0.000000  0.000000\n  0.000000 -0.250000  0.000000\n"
              "  0.000000  0.000000  1.500000");
}

}  // namespace

namespace {

// The dialog of the matrix: a matrix refused keeps the dialog open with what was typed and the
// matrix as it was; one read closes it.
TEST_F(Detector2D_Test, UBDialogStaysOpenOnARefusedMatrix) {
    Detector2D_State& d = Detector2D();
    d.User_UB = {};
    d.User_UB_Given = false;
    std::vector<bool> open_after;
    std::vector<std::string> typed = {"1 0 0\n0 1,5 0\n0 0 1", "1 0 0\n0 1.5 0\n0 0 1"};
    winkit::Set_Dialog_Responder([&](int number) {
        if (number != 181) return;
        EXPECT_EQ(winkit::Dlg_Layout_Faults(), std::vector<std::string>{});
        for (const std::string& t : typed) {
            winkit::Dlg_Put_Text(1655, t);
            winkit::Dlg_User_Change(1655);
            winkit::Dlg_Press_Button(1);
            open_after.push_back(winkit::Dlg_Open(181));
            if (!open_after.back()) return;
            EXPECT_EQ(winkit::Dlg_Get_Text(1655), t);
        }
    });
    boxes.clear();
    Edit_User_UB();
    EXPECT_EQ(open_after, (std::vector<bool>{true, false}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("1,5 in the field UB-matrix (row 2)"), std::string::npos) << boxes[0];
    EXPECT_TRUE(d.User_UB_Given);
    EXPECT_EQ(d.User_UB,
              (std::array<std::array<float, 3>, 3>{{{1, 0, 0}, {0, 1.5f, 0}, {0, 0, 1}}}));
}

TEST_F(Detector2D_Test, PixelHklGoesBackThroughTheUB) {
    const fs::path dir = Path("w7hkl");
    w7_numor(5).write(dir / "000005");
    ASSERT_TRUE(read(dir, 5, 5));
    const auto& numor = Detector2D().Detector_Numors(1);
    Set_Numor_Geometry(numor);
    ASSERT_FALSE(quarnel::Instrm_Data_Error) << quarnel::Instrm_Data_Error_Text;
    // UB h is the pixel's scattering vector; pixels are handed on numbered from 0.
    for (auto [i, j] : {std::pair{1, 1}, std::pair{Spot_Column, Spot_Row}, std::pair{32, 17}}) {
        const auto hkl = Pixel_HKL(numor, i, j, Spot_Frame);
        quarnel::Vec3 z1{};
        quarnel::Get_Pixel_Z1(j - 1, i - 1, Spot_Frame, numor, z1);
        for (int r = 0; r < 3; ++r) {
            double v = 0;
            for (int c = 0; c < 3; ++c)
                v += numor.ub[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] *
                     hkl[static_cast<std::size_t>(c)];
            EXPECT_NEAR(v, z1(r + 1), 1e-5) << i << " " << j;
        }
        EXPECT_GT(std::abs(z1(1)) + std::abs(z1(2)) + std::abs(z1(3)), 0.0f);
    }
    // The neighbouring pixel gives another vector: the numbering matters.
    EXPECT_NE(Pixel_HKL(numor, 2, 1, 1), Pixel_HKL(numor, 1, 1, 1));
}

}  // namespace

namespace {

TEST_F(Detector2D_Test, OmegaScanAndCrossSection) {
    quarnel::Sxtal_Numor_Record r;
    quarnel::Init_Sxtal_Numor(r, 4, 1, 3);
    const float c[3] = {100.0f, 0.0f, 400.0f};
    for (int f = 1; f <= 3; ++f) r.frame_values(3, f) = c[f - 1];
    struct Case {
        int scale;
        std::vector<float> scan;
    };
    for (const Case& k : {Case{0, {100, 0, 400}}, Case{2, {10, 0, 20}},
                          Case{1, {std::log(100.0f), 0, std::log(400.0f)}}}) {
        const std::vector<float> v = Omega_Scan(r, 3, k.scale);
        ASSERT_EQ(v.size(), 3u);
        for (int f = 0; f < 3; ++f) EXPECT_NEAR(v[f], k.scan[f], 1e-5f) << k.scale;
    }
    EXPECT_TRUE(Omega_Scan(r, 0, 0).empty());

    // An image of x + 100 y: exact under bilinear interpolation.
    Detector2D_State& d = Detector2D();
    for (int j = 1; j <= Ny; ++j)
        for (int i = 1; i <= Nx; ++i) d.Image_Data(i, j) = i + 100.0f * j;
    Array<float, 2> pts;
    const std::vector<float> line = Line_Cross_Section(5, 5, 5, 20, pts);
    ASSERT_EQ(line.size(), 50u);
    for (int i = 1; i <= 50; ++i) {
        const float y = 5.0f + 15.0f * (i - 1) / 49.0f;
        EXPECT_FLOAT_EQ(pts(1, i), 5.0f);
        EXPECT_NEAR(pts(2, i), y, 1e-4f);
        EXPECT_NEAR(line[static_cast<std::size_t>(i - 1)], 5.0f + 100.0f * y, 1e-2f) << i;
    }
    // Ends on the last column and row take those pixels.
    const std::vector<float> edge = Line_Cross_Section(1, 1, Nx, Ny, pts);
    EXPECT_FLOAT_EQ(edge.front(), 101.0f);
    EXPECT_FLOAT_EQ(edge.back(), Nx + 100.0f * Ny);
}

}  // namespace

namespace {

// "3D Plot": the surface of the frame shown opens in a small window whose loop holds the
// program until it closes; the mouse turns it and the wheel moves the eye; a zone too small
// gives the message and leaves the window open and empty.
TEST_F(Detector2D_Test, SurfaceWindowOfTheFrame) {
    const fs::path dir = Path("w7surf");
    w7_numor(78).write(dir / "000078");
    winkit::Set_Directory_Responder([&](std::string_view) -> std::optional<std::string> {
        return dir.string();
    });
    int surface = 0, facets = 0, vertices = 0, painted = 0;
    float top = 0.0f;
    std::string title = "unset";
    double near = 0, far = 0, farthest = 0;
    std::array<double, 3> eye{}, turned{};
    bool still_open_after_small = false, surface_shown = false, closed_by_click = false;
    int after_close = 0, detector_during = 0;
    winkit::Set_Menu_Window_Loop_Responder([&](int handle) {
        if (handle == Surface3D_Window()) {
            surface_shown = true;
            surface = handle;
            title = winkit::Menu_Window_Title(handle);
            facets = Surface3D_Model().Facet_Count();
            vertices = Surface3D_Model().Vertex_Count();
            // The spot is the highest vertex: column 20, row 7, counts 5000.
            for (int n = 1; n <= vertices; ++n) {
                const auto v = Surface3D_Model().Vertex(n);
                if (v[2] > top) top = static_cast<float>(v[2]);
            }
            eye = Surface3D_Eye();
            for (const auto& s : Surface3D_Picture().Record())
                if (s.kind == winkit::Shape_Kind::Polygon) ++painted;
            const std::string out = std::string(TEST_OUTPUT_DIR) + "/tervisk_2d_surface";
            winkit::Save_Menu_Window_Picture(handle, out + ".png");
            // A drag to the right and down turns the eye off the z axis.
            winkit::Send_Menu_Window_Pane_Event(handle, winkit::Pane_Event::Left_Press, 0.3, 0.7);
            winkit::Send_Menu_Window_Pane_Event(handle, winkit::Pane_Event::Mouse_Move, 0.5, 0.5);
            winkit::Send_Menu_Window_Pane_Event(handle, winkit::Pane_Event::Left_Release, 0.5, 0.5);
            winkit::Send_Menu_Window_Pane_Event(handle, winkit::Pane_Event::Mouse_Move, 0.9, 0.1);
            turned = Surface3D_Eye();
            winkit::Save_Menu_Window_Picture(handle, out + "_turned.png");
            for (int k = 0; k < 3; ++k) winkit::Send_Menu_Window_Wheel(handle, -1);
            far = Surface3D_View().Eye_Distance;
            for (int k = 0; k < 20; ++k) winkit::Send_Menu_Window_Wheel(handle, 1);
            near = Surface3D_View().Eye_Distance;
            for (int k = 0; k < 100; ++k) winkit::Send_Menu_Window_Wheel(handle, -1);
            farthest = Surface3D_View().Eye_Distance;
            winkit::Request_Menu_Window_Close(handle);
            return;
        }
        ASSERT_TRUE(winkit::Dlg_Select(165));
        tervisk_test::Read_Instrument_Numors(3);  // W7
        ASSERT_EQ(Detector2D().Current_Frame, Spot_Frame);
        // On the logarithmic scale the heights are of the size of the frame's 32 pixels.
        winkit::Trigger_Menu_Window_Command(handle, 40185);
        winkit::Trigger_Menu_Window_Command(handle, 40182);
        if (!surface_shown) {
            // Where "3D Plot" only chooses what a selection gives, the zone of the whole image.
            winkit::Send_Menu_Window_Pane_Event(handle, winkit::Pane_Event::Left_Press, 0.1, 0.1);
            winkit::Send_Menu_Window_Pane_Event(handle, winkit::Pane_Event::Mouse_Move, 0.9, 0.9);
            winkit::Send_Menu_Window_Pane_Event(handle, winkit::Pane_Event::Left_Release, 0.9, 0.9);
        }
        after_close = Surface3D_Window();
        detector_during = Detector2D_Window();
        // A zone of 3 by 10 points: the message, and the window stays open and empty.
        Open_Surface3D_Window();
        Plot_Zone_Surface3D({5, 7, 5, 14});
        still_open_after_small = Surface3D_Window() > 0 && winkit::Menu_Window_Open(Surface3D_Window());
        // A right click inside closes it.
        const int empty = Surface3D_Window();
        winkit::Send_Menu_Window_Pane_Event(empty, winkit::Pane_Event::Right_Press, 0.5, 0.5);
        closed_by_click = Surface3D_Window() == -1 && !winkit::Menu_Window_Open(empty);
        // Opened again and left open: leaving the 2D window closes it.
        Open_Surface3D_Window();
        winkit::Request_Menu_Window_Close(handle);
    });
    ihand_winroot(40169);
    EXPECT_GT(surface, 0);
    EXPECT_EQ(title, "");
    EXPECT_EQ(vertices, Nx * Ny);
    EXPECT_EQ(facets, (Nx - 1) * (Ny - 1));
    EXPECT_EQ(painted, facets);  // seen from above the corner, no facet lies behind the eye
    const double top_log = std::log(5000.0);
    EXPECT_NEAR(top, top_log, 1e-5);
    // The eye starts on the z axis, three times the largest value away.
    EXPECT_NEAR(eye[0], 0.0, 1e-12);
    EXPECT_NEAR(eye[1], 0.0, 1e-12);
    EXPECT_NEAR(eye[2], 3 * top_log, 1e-4);
    EXPECT_NEAR(std::hypot(turned[0], turned[1], turned[2]), 3 * top_log, 1e-4);
    EXPECT_NEAR(far, 3 * top_log + 15, 1e-4);
    EXPECT_DOUBLE_EQ(near, 10.0);
    EXPECT_DOUBLE_EQ(farthest, 500.0);
    EXPECT_LT(turned[0], 0.0);  // to the right: a negative turn about y
    EXPECT_LT(turned[1], 0.0);  // downwards: the eye goes below the x axis
    EXPECT_EQ(after_close, -1);
    EXPECT_GT(detector_during, 0);
    EXPECT_TRUE(still_open_after_small);
    EXPECT_TRUE(closed_by_click);
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "You need to increase the zone to PLOT"),
              boxes.end());
    // Leaving the 2D window closes the empty one too.
    EXPECT_EQ(Surface3D_Window(), -1);
    EXPECT_EQ(Detector2D_Window(), 0);
    winkit::Set_Directory_Responder(nullptr);
}

}  // namespace
