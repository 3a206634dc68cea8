// The reciprocal-space view of the area-detector window: the grid of a scan against (h, k, l)
// computed in numpy from the detector geometry alone (make_reciprocal_reference.py), a bright
// pixel landing in its cell, one count order in the frame, the cross section and the volume,
// the mirror symmetry of a mirrored scan, the hole filling and count truncation, the cuts and
// projections of a volume made by hand, and the view in the window.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include "detector2d_test_support.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "raw/tvsk_detector2d.h"
#include "raw/tvsk_detector2d_window.h"
#include "raw/tvsk_reciprocal_volume.h"
#include "raw/tvsk_surface3d.h"
#include "rawdata/current_instrument.h"
#include "rawdata/numor_records.h"
#include "rawdata/numor_writer.h"
#include "rawdata/sxtal_geometry_detector.h"
#include "tvsk_main.h"
#include "winkit/winkit_menu_window.h"

namespace {

namespace fs = std::filesystem;
using numor_test::Numor_Writer;
using namespace tervisk;
using Triple = std::array<float, 3>;
using Cell = std::array<int, 3>;

// From make_reciprocal_reference.py.
const Triple W7_Limits = {4.540000f, 2.100000f, 0.560000f};
const Triple W7_Pixel_HKL[3] = {{5.197007f, 2.154877f, -0.011922f},
                                {4.520598f, 2.131079f, 0.206358f},
                                {4.009714f, 2.069649f, 0.582951f}};
const Triple W7_Min = {3.840514f, 1.846632f, -0.059428f}, W7_Max = {5.197007f, 2.298896f, 1.210347f};
const Triple W7_Pixel_Steps = {0.029986f, 0.032754f, 0.038589f};
const Cell W7_Initial = {45, 14, 33};
const Triple W7_Steps = {0.047838f, 0.052254f, 0.061565f};
const Cell W7_Grid = {29, 10, 22};
const Cell W7_Spot_Cell = {15, 6, 5};

const Triple J26_Limits = {3.470000f, -1.250000f, 1.290000f};
const Triple J26_Spot_HKL = {-0.775719f, 0.013353f, 1.530268f};
const float J26_Corner_Max_K = -0.323012f;  // the largest K of the eight corners
const Triple J26_Min = {-4.011596f, -6.565751f, -3.099351f}, J26_Max = {6.633751f, 0.104731f, 5.996292f};
const Triple J26_Steps = {0.122619f, 0.088129f, 0.121697f};
const Cell J26_Grid = {88, 77, 76};
const Cell J26_Spot_Cell = {27, 76, 39};

std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// An omega scan of the given instrument: setting angles phi, chi, omega, 2theta; frame f at
// omega(f); the UB row by row; the numor's hkl limits both `limits`.
struct Scan {
    std::string instrument;
    int nx, ny;
    Triple limits;
    std::array<float, 4> angles;
    float wave;
    std::array<float, 9> ub;
    std::vector<float> omegas;
    bool frame_marks;  // the frame-by-frame layout
};

template <class Count>
Numor_Writer scan_numor(const Scan& s, int numor, Count count) {
    Numor_Writer w;
    w.R(numor);
    w.A(pad(pad(s.instrument, 4) + "user      28-Dec-26 09:00", 80));
    w.A(pad("Reciprocal test", 72) + pad("omega", 8));
    const int frames = static_cast<int>(s.omegas.size());
    std::vector<long long> ints(31, 0);
    ints[1] = 2;
    ints[3] = 4;
    ints[4] = 1;
    ints[6] = frames;
    ints[8] = 1;
    ints[23] = s.nx * s.ny;
    w.I(ints);
    std::vector<double> reals(50, 0.0);
    for (int c = 0; c < 3; ++c) reals[static_cast<std::size_t>(c)] = reals[static_cast<std::size_t>(21 + c)] = s.limits[static_cast<std::size_t>(c)];
    for (int k = 0; k < 4; ++k) reals[static_cast<std::size_t>(3 + k)] = s.angles[static_cast<std::size_t>(k)];
    for (int k = 0; k < 9; ++k) reals[static_cast<std::size_t>(8 + k)] = s.ub[static_cast<std::size_t>(k)];
    reals[17] = s.wave;
    w.F(reals);
    for (int f = 1; f <= frames; ++f) {
        if (s.frame_marks) w.mark('S');
        w.F({100.0, 1000.0, 50.0 * f, 1000.0 * s.omegas[static_cast<std::size_t>(f - 1)]});
        std::vector<long long> counts;
        for (int y = 1; y <= s.ny; ++y)
            for (int x = 1; x <= s.nx; ++x) counts.push_back(count(x, y, f));
        w.I(counts);
    }
    return w;
}

const Scan W7_Scan{"W7", 32, 32, W7_Limits, {20.0f, 10.0f, 15.0f, 40.0f}, 1.2f,
                   {0.11f, 0.01f, 0.02f, -0.02f, 0.13f, 0.01f, 0.015f, -0.01f, 0.09f},
                   {18.5f, 19.0f, 19.5f, 20.0f, 20.5f}, false};
const Scan J26_Scan{"J26", 640, 256, J26_Limits, {-15.0f, 5.0f, 0.0f, 30.0f}, 1.5f,
                    {0.09f, 0.0f, 0.01f, 0.01f, 0.12f, 0.0f, -0.01f, 0.02f, 0.07f},
                    {10.3f, 10.6f, 10.9f}, true};

Cell largest_cell() {
    const Array<float, 3>& v = Reciprocal().Reciprocal_Volume;
    Cell best{1, 1, 1};
    float top = -1.0f;
    for (int k = 1; k <= v.extent(3); ++k)
        for (int j = 1; j <= v.extent(2); ++j)
            for (int i = 1; i <= v.extent(1); ++i)
                if (v(i, j, k) > top) {
                    top = v(i, j, k);
                    best = {i, j, k};
                }
    return best;
}

// The cells of the grid whose means differ from those of every pixel of the current numor
// binned one by one through Pixel_HKL, over the cells that received pixels.
std::pair<int, int> cells_unlike_each_pixel() {
    const Reciprocal_State& s = Reciprocal();
    const Detector2D_State& d = Detector2D();
    const auto& numor = d.Detector_Numors(d.Current_Numor);
    const std::array<int, 3> n = s.Grid_Size;
    const Array<float, 1>* axes[3] = {&s.Grid_QH, &s.Grid_QK, &s.Grid_QL};
    std::vector<double> sum(static_cast<std::size_t>(n[0]) * n[1] * n[2]), hits(sum.size());
    for (int f = 1; f <= numor.n_frames; ++f)
        for (int y = 1; y <= d.Detector_Ny; ++y)
            for (int x = 1; x <= d.Detector_Nx; ++x) {
                const Triple h = Pixel_HKL(numor, x, y, f);
                std::size_t cell = 0, stride = 1;
                for (std::size_t c = 0; c < 3; ++c) {
                    const Array<float, 1>& a = *axes[c];
                    const double step = a.extent() >= 2 ? (double(a(a.extent())) - a(1)) / (a.extent() - 1) : 1.0;
                    const long i = std::lround((h[c] - a(1)) / step);
                    EXPECT_TRUE(i >= 0 && i < n[c]) << "pixel outside the grid";
                    cell += stride * static_cast<std::size_t>(std::clamp<long>(i, 0, n[c] - 1));
                    stride *= static_cast<std::size_t>(n[c]);
                }
                sum[cell] += std::trunc(Pixel_Count(numor, x, y, f));
                hits[cell] += 1.0;
            }
    int unlike = 0, filled = 0;
    for (std::size_t p = 0; p < sum.size(); ++p) {
        if (hits[p] == 0.0) continue;
        ++filled;
        if (std::abs(s.Reciprocal_Volume.data()[p] - sum[p] / hits[p]) > 1e-3 * (1.0 + sum[p] / hits[p])) ++unlike;
    }
    return {unlike, filled};
}

Triple cell_centre(const Cell& c) {
    const Reciprocal_State& s = Reciprocal();
    return {s.Grid_QH(c[0]), s.Grid_QK(c[1]), s.Grid_QL(c[2])};
}

// The three numbers after the label of a listing line.
template <class T>
std::array<T, 3> listed(const std::string& line, const std::string& label) {
    EXPECT_EQ(line.rfind(" " + label, 0), 0u) << line;
    std::istringstream in(line.substr(std::min(line.size(), label.size() + 1)));
    std::array<T, 3> v{};
    for (T& x : v) in >> x;
    return v;
}

long long w7_count(int x, int y, int f) {
    if (x == 20 && y == 7 && f == 3) return 5000;
    return 1 + (x + 2 * y + f) % 3;
}

class Reciprocal_Test : public tervisk_test::Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        Detector2D() = Detector2D_State{};
        Reciprocal() = Reciprocal_State{};
    }
    void TearDown() override {
        Detector2D() = Detector2D_State{};
        Reciprocal() = Reciprocal_State{};
        Workbench_Test::TearDown();
    }
    // The numor written into a directory of its own and read as the window reads it.
    template <class Count>
    void read(const Scan& s, const std::string& dir_name, Count count) {
        const fs::path dir = Path(dir_name);
        scan_numor(s, 77, count).write(dir / "000077");
        tervisk_test::Set_Detector(s.instrument, s.nx, s.ny);
        ASSERT_TRUE(tervisk_test::Read_Directory_Numors(dir, 77, 77)) << (boxes.empty() ? "" : boxes[0]);
        Set_Numor_Geometry(Detector2D().Detector_Numors(1));
        ASSERT_FALSE(quarnel::Instrm_Data_Error) << quarnel::Instrm_Data_Error_Text;
    }
    // The W7 scan as a numor in a directory of its own, the one the window's directory dialog
    // answers with.
    void offer_w7_scan(const std::string& dir_name, int numor) {
        const fs::path dir = Path(dir_name);
        char file[16];
        std::snprintf(file, sizeof file, "%06d", numor);
        scan_numor(W7_Scan, numor, w7_count).write(dir / file);
        winkit::Set_Directory_Responder([dir](std::string_view) -> std::optional<std::string> {
            return dir.string();
        });
    }
    // Inside the window's loop: the W7 numors read and the view turned to reciprocal space;
    // the number of lines the grid's listing printed.
    static std::size_t w7_in_reciprocal_space() {
        tervisk_test::Read_Instrument_Numors(3);  // W7
        console_test::Console_Capture out;
        winkit::Dlg_Put_Combo(1648, 2);  // "Reciprocal Space"
        winkit::Dlg_User_Change(1648);
        return out.lines().size();
    }
};

TEST_F(Reciprocal_Test, GridOfAFlatDetectorScanAgainstTheGeometry) {
    read(W7_Scan, "w7", w7_count);
    const auto& numor = Detector2D().Detector_Numors(1);
    // The read-out's (h, k, l), pixels handed on numbered from 0.
    const int pixels[3][3] = {{1, 1, 1}, {20, 7, 3}, {32, 17, 5}};
    for (int p = 0; p < 3; ++p) {
        const Triple h = Pixel_HKL(numor, pixels[p][0], pixels[p][1], pixels[p][2]);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(h[c], W7_Pixel_HKL[p][c], 2e-4f) << p << " " << c;
    }

    console_test::Console_Capture out;
    Build_Reciprocal_Volume();
    const std::vector<std::string> lines = out.lines();
    ASSERT_EQ(lines.size(), 6u) << out.text();
    const auto lo = listed<float>(lines[0], "       h-min(r.l.u.) : ");
    const auto hi = listed<float>(lines[1], "       h-max(r.l.u.) : ");
    const auto range = listed<float>(lines[2], "     h-range(r.l.u.) : ");
    const auto initial = listed<int>(lines[3], "   Initial divisions : ");
    const auto steps = listed<float>(lines[4], "     h-steps(r.l.u.) : ");
    const auto per_angstrom = listed<float>(lines[5], "   h-steps(1/angstr) : ");
    const Reciprocal_State& s = Reciprocal();
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(lo[c], W7_Min[c], 2e-4f);
        EXPECT_NEAR(hi[c], W7_Max[c], 2e-4f);
        EXPECT_NEAR(range[c], W7_Max[c] - W7_Min[c], 3e-4f);
        EXPECT_NEAR(steps[c], W7_Pixel_Steps[c], 2e-5f);
        // The length of a*, b* or c*: a column of UB.
        const float len = std::hypot(W7_Scan.ub[c], W7_Scan.ub[3 + c], W7_Scan.ub[6 + c]);
        EXPECT_NEAR(per_angstrom[c], W7_Pixel_Steps[c] * len, 1e-5f);
        // The listed divisions come before the rescaling; the grid has the rescaled ones.
        EXPECT_EQ(initial[c], W7_Initial[c]);
        EXPECT_EQ(s.Grid_Size[c], W7_Grid[c]);
    }
    ASSERT_EQ(s.Reciprocal_Volume.extent(1), W7_Grid[0]);
    ASSERT_EQ(s.Reciprocal_Volume.extent(2), W7_Grid[1]);
    ASSERT_EQ(s.Reciprocal_Volume.extent(3), W7_Grid[2]);
    const Array<float, 1>* axes[3] = {&s.Grid_QH, &s.Grid_QK, &s.Grid_QL};
    for (std::size_t c = 0; c < 3; ++c) {
        const Array<float, 1>& a = *axes[c];
        ASSERT_EQ(a.extent(), W7_Grid[c]);
        EXPECT_NEAR(a(1), W7_Min[c], 2e-4f);
        EXPECT_NEAR(a(2) - a(1), W7_Steps[c], 2e-5f);
        EXPECT_NEAR(a(a.extent()), W7_Min[c] + (W7_Grid[c] - 1) * W7_Steps[c], 1e-3f);
    }
    // The bright pixel's cell is the largest, centred within half a step of its (h, k, l).
    const Cell spot = largest_cell();
    EXPECT_EQ(spot, W7_Spot_Cell);
    const Triple centre = cell_centre(spot);
    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(centre[c] - W7_Pixel_HKL[1][c]), 0.5f * W7_Steps[c] + 1e-4f) << c;
    EXPECT_GE(s.Reciprocal_Volume(spot[0], spot[1], spot[2]), 100.0f);
    const auto [unlike, filled] = cells_unlike_each_pixel();
    EXPECT_LE(unlike, filled / 200) << unlike << " of " << filled;
}

long long j26_count(int x, int y, int f) {
    if (x == 500 && y == 40 && f == 2) return 9000;
    return 1 + x % 7 + 2 * (y % 5);
}

TEST_F(Reciprocal_Test, OneCountOrderInTheFrameTheCrossSectionAndTheVolume) {
    read(J26_Scan, "j26", j26_count);
    Detector2D_State& d = Detector2D();
    ASSERT_EQ(d.Detector_Numors(1).n_frames, 3);
    EXPECT_EQ(d.Current_Frame, 2);  // the frame of the bright pixel
    Fill_Detector_Image();
    EXPECT_FLOAT_EQ(d.Image_Data(500, 40), 9000.0f);
    EXPECT_FLOAT_EQ(d.Image_Data(501, 40), static_cast<float>(j26_count(501, 40, 2)));
    EXPECT_FLOAT_EQ(d.Image_Data(40, 200), static_cast<float>(j26_count(40, 200, 2)));
    // Fifty points one pixel apart along row 40: the eleventh is the bright pixel.
    Array<float, 2> points;
    const std::vector<float> line = Line_Cross_Section(490, 40, 539, 40, points);
    EXPECT_FLOAT_EQ(points(1, 11), 500.0f);
    EXPECT_FLOAT_EQ(line[10], 9000.0f);
    EXPECT_FLOAT_EQ(line[11], static_cast<float>(j26_count(501, 40, 2)));

    const Triple h = Pixel_HKL(d.Detector_Numors(1), 500, 40, 2);
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(h[c], J26_Spot_HKL[c], 2e-4f);
    console_test::Console_Capture out;
    Build_Reciprocal_Volume();
    const Reciprocal_State& s = Reciprocal();
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(s.Grid_Size[c], J26_Grid[c]);
    EXPECT_NEAR(s.Grid_QH(1), J26_Min[0], 5e-4f);
    EXPECT_NEAR(s.Grid_QK(1), J26_Min[1], 5e-4f);
    EXPECT_NEAR(s.Grid_QL(1), J26_Min[2], 5e-4f);
    EXPECT_NEAR(s.Grid_QK(2) - s.Grid_QK(1), J26_Steps[1], 5e-5f);
    // On the 120 degree arc the bright pixel lies beyond the K of every corner: a grid spanned
    // by the corners alone would have lost it.
    EXPECT_GT(J26_Spot_HKL[1], J26_Corner_Max_K);
    EXPECT_GE(s.Grid_QK(s.Grid_Size[1]) + 0.5f * J26_Steps[1], J26_Max[1] - 1e-3f);
    const Cell spot = largest_cell();
    EXPECT_EQ(spot, J26_Spot_Cell);
    const Triple centre = cell_centre(spot);
    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(centre[c] - J26_Spot_HKL[c]), 0.5f * J26_Steps[c] + 2e-4f) << c;
}

// An omega scan symmetric about omega 0 with the arm at 0 and a diagonal UB: pixel (x, y) of
// frame f and pixel (33 - x, y) of frame 6 - f have (h, k, l) and (-h, k, l).
void mirrored_numor(quarnel::Sxtal_Numor_Record& r) {
    quarnel::Init_Sxtal_Numor(r, 4, 32 * 32, 5);
    r.numor = 9;
    r.n_frames = 5;
    r.scan_type = "omega";
    r.wavelength = 1.0f;
    r.ub = {{{0.02f, 0.0f, 0.0f}, {0.0f, 0.03f, 0.0f}, {0.0f, 0.0f, 0.025f}}};
    for (int f = 1; f <= 5; ++f) {
        r.frame_values(4, f) = 0.5f * static_cast<float>(f - 3);
        for (int y = 1; y <= 32; ++y)
            for (int x = 1; x <= 32; ++x) {
                const bool spot = (x == 9 && y == 20 && f == 2) || (x == 24 && y == 20 && f == 4);
                r.counts((y - 1) * 32 + x, f) = spot ? 5000.0f : 1.0f + y % 3 + (x * (33 - x)) % 5;
            }
    }
}

void hold_numor(const std::function<void(quarnel::Sxtal_Numor_Record&)>& make, int nx = 32,
                int ny = 32) {
    tervisk_test::Set_Detector("W7", nx, ny);
    Detector2D_State& d = Detector2D();
    quarnel::Create_Sxtal_Numor_List(1, 0, 0, 0, d.Detector_Numors);
    make(d.Detector_Numors(1));
    d.Detector_Numor_Count = 1;
    d.Numors_Read = true;
    d.Current_Numor = 1;
    d.Current_Numor_Number = d.Detector_Numors(1).numor;
    d.Current_Frame = 1;
    Set_Numor_Geometry(d.Detector_Numors(1));
}

TEST_F(Reciprocal_Test, AMirroredScanGivesAMirroredVolumeAndProjection) {
    hold_numor(mirrored_numor);
    const auto& numor = Detector2D().Detector_Numors(1);
    for (auto [x, y, f] : {std::array{9, 20, 2}, std::array{1, 1, 1}, std::array{5, 30, 5}}) {
        const Triple a = Pixel_HKL(numor, x, y, f), b = Pixel_HKL(numor, 33 - x, y, 6 - f);
        EXPECT_NEAR(b[0], -a[0], 1e-5f);
        EXPECT_NEAR(b[1], a[1], 1e-5f);
        EXPECT_NEAR(b[2], a[2], 1e-5f);
        EXPECT_GT(std::abs(a[0]), 0.05f);
    }
    console_test::Console_Capture out;
    Build_Reciprocal_Volume();
    const Reciprocal_State& s = Reciprocal();
    const float step = s.Grid_QH(2) - s.Grid_QH(1);
    // The two bright cells: same K and L, H centres mirrored within a step.
    const Triple h = Pixel_HKL(numor, 9, 20, 2);
    Cell cells[2];
    for (int k = 0; k < 2; ++k) {
        const float want = k == 0 ? h[0] : -h[0];
        cells[k] = {static_cast<int>(std::lround((want - s.Grid_QH(1)) / step)) + 1,
                    static_cast<int>(std::lround((h[1] - s.Grid_QK(1)) / (s.Grid_QK(2) - s.Grid_QK(1)))) + 1,
                    static_cast<int>(std::lround((h[2] - s.Grid_QL(1)) / (s.Grid_QL(2) - s.Grid_QL(1)))) + 1};
        EXPECT_GE(s.Reciprocal_Volume(cells[k][0], cells[k][1], cells[k][2]), 100.0f) << k;
        EXPECT_LE(std::abs(s.Grid_QH(cells[k][0]) - want), 0.5f * step + 1e-4f);
    }
    // The projection along L: the two spots in one row, at mirrored H.
    Detector2D_State& d = Detector2D();
    Reciprocal().Reciprocal_View = Reciprocal().Volume_Built = true;
    d.Projection_View = true;
    Build_Reciprocal_Map_Image();
    EXPECT_EQ(d.Detector_Plot_Title, "Reciprocal Space contour plot projection along L:");
    ASSERT_EQ(d.Image_Data.rows(), s.Grid_Size[0]);
    ASSERT_EQ(d.Image_Data.cols(), s.Grid_Size[1]);
    int best[2] = {0, 0};
    for (int part = 0; part < 2; ++part) {
        float top = -1.0f;
        const int a0 = part == 0 ? 1 : s.Grid_Size[0] / 2 + 1;
        const int a1 = part == 0 ? s.Grid_Size[0] / 2 : s.Grid_Size[0];
        for (int a = a0; a <= a1; ++a)
            for (int b = 1; b <= d.Image_Data.cols(); ++b)
                if (d.Image_Data(a, b) > top) {
                    top = d.Image_Data(a, b);
                    best[part] = a * 1000 + b;
                }
    }
    EXPECT_EQ(best[0] % 1000, best[1] % 1000);
    EXPECT_LE(std::abs(d.Image_X_Axis(best[0] / 1000) + d.Image_X_Axis(best[1] / 1000)), step + 1e-4f);
    // Summed over its rows, the projection along L gives per H what the projection along K
    // gives summed over its rows: both are the sums over the K-L planes.
    const Array<float, 2> along_l = d.Image_Data;
    Reciprocal().View_Along_L = false;
    Reciprocal().View_Along_K = true;
    Build_Reciprocal_Map_Image();
    for (int a = 1; a <= s.Grid_Size[0]; ++a) {
        double sl = 0.0, sk = 0.0;
        for (int b = 1; b <= along_l.cols(); ++b) sl += along_l(a, b);
        for (int b = 1; b <= d.Image_Data.cols(); ++b) sk += d.Image_Data(a, b);
        EXPECT_NEAR(sl, sk, 1e-3 * (1.0 + sl)) << a;
    }
}

TEST_F(Reciprocal_Test, CountsAreTruncatedAndEveryScanGivesAGrid) {
    // Counts of 2.9 add 2: no cell holds more.
    hold_numor([](quarnel::Sxtal_Numor_Record& r) {
        mirrored_numor(r);
        for (int f = 1; f <= 5; ++f)
            for (int p = 1; p <= 32 * 32; ++p) r.counts(p, f) = 2.9f;
    });
    console_test::Console_Capture out;
    Build_Reciprocal_Volume();
    const Array<float, 3>& v = Reciprocal().Reciprocal_Volume;
    ASSERT_TRUE(v.allocated());
    EXPECT_FLOAT_EQ(*std::max_element(v.data(), v.data() + v.size()), 2.0f);

    // A numor without a wavelength gives no grid, and the view keeps the detector frame.
    hold_numor([](quarnel::Sxtal_Numor_Record& r) {
        mirrored_numor(r);
        r.wavelength = 0.0f;
    });
    Build_Reciprocal_Volume();
    EXPECT_FALSE(Reciprocal().Reciprocal_Volume.allocated());
    EXPECT_EQ(Reciprocal().Grid_Size, (std::array<int, 3>{0, 0, 0}));
    Choose_Detector_View(2);
    EXPECT_FALSE(Reciprocal().Volume_Built);
    EXPECT_EQ(Image_X_Label(), "X-Horizontal PIXEL");

    // Scans with no move along a direction: one frame, frames of one setting, a detector of
    // one row, and a scan that moves the detector arm from frame to frame.
    struct Case {
        const char* name;
        int frames;
        const char* scan;
        int ny;
    };
    for (const Case& c : {Case{"one frame", 1, "omega", 32}, Case{"no scan", 3, "2theta", 32},
                          Case{"one row", 3, "omega", 1}, Case{"q-scan", 4, "q-scan", 32}}) {
        Reciprocal() = Reciprocal_State{};
        const int ny = c.ny;
        hold_numor(
            [&](quarnel::Sxtal_Numor_Record& r) {
                quarnel::Init_Sxtal_Numor(r, 7, 32 * ny, c.frames);
                r.n_frames = c.frames;
                r.scan_type = c.scan;
                r.wavelength = 1.2f;
                r.angles = {20.0f, 10.0f, 15.0f, 40.0f, 0.0f};
                r.ub = {{{0.11f, 0.01f, 0.02f}, {-0.02f, 0.13f, 0.01f}, {0.015f, -0.01f, 0.09f}}};
                for (int f = 1; f <= c.frames; ++f) {
                    r.frame_values(4, f) = 40.0f + 5.0f * f;  // 2theta of a q-scan
                    r.frame_values(5, f) = 18.0f + 0.5f * f;  // the omega
                    r.frame_values(6, f) = 10.0f;
                    r.frame_values(7, f) = 20.0f;
                    if (std::string(c.scan) == "omega") r.frame_values(4, f) = 18.0f + 0.5f * f;
                    for (int p = 1; p <= 32 * ny; ++p) r.counts(p, f) = static_cast<float>(1 + (p * 7 + f) % 11);
                }
                r.counts(32 * ((ny - 1) / 2) + 11, c.frames) = 9000.0f;
            },
            32, ny);
        if (ny == 1) quarnel::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 1, 2);
        Build_Reciprocal_Volume();
        const Reciprocal_State& s = Reciprocal();
        ASSERT_TRUE(s.Reciprocal_Volume.allocated()) << c.name;
        for (std::size_t k = 0; k < 3; ++k) EXPECT_GE(s.Grid_Size[k], 1) << c.name;
        const double cells = double(s.Grid_Size[0]) * s.Grid_Size[1] * s.Grid_Size[2];
        EXPECT_LE(cells, 4.0 * c.frames * 32 * ny + 64) << c.name;
        // The bright pixel is kept, in the cell of its (h, k, l).
        const Detector2D_State& d = Detector2D();
        const int y = (ny - 1) / 2 + 1;
        const Triple h = Pixel_HKL(d.Detector_Numors(1), 11, y, c.frames);
        const Cell spot = largest_cell();
        EXPECT_GE(s.Reciprocal_Volume(spot[0], spot[1], spot[2]), 9000.0f / (32.0f * ny * c.frames)) << c.name;
        // Every cell holds the mean of the pixels whose (h, k, l) it holds.
        const auto [unlike, filled] = cells_unlike_each_pixel();
        EXPECT_LE(unlike, filled / 200) << c.name << ": " << unlike << " of " << filled;
        const Triple centre = cell_centre(spot);
        const Array<float, 1>* axes[3] = {&s.Grid_QH, &s.Grid_QK, &s.Grid_QL};
        for (std::size_t k = 0; k < 3; ++k) {
            const Array<float, 1>& a = *axes[k];
            const float half = a.extent() >= 2 ? 0.5f * (a(2) - a(1)) : 0.0f;
            EXPECT_TRUE(std::isfinite(centre[k])) << c.name;
            EXPECT_LE(std::abs(centre[k] - h[k]), half + 1e-4f) << c.name << " " << k;
        }
    }
}

TEST(ReciprocalVolume, EmptyCellsInsideTakeTheMeanOfTheirNeighbours) {
    Array<float, 3> v(4, 4, 4);
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 4; ++j)
            for (int i = 1; i <= 4; ++i) v(i, j, k) = static_cast<float>(i + 10 * j + 100 * k);
    v(2, 2, 2) = 0.0f;     // empty, its neighbours full
    v(3, 2, 2) = 0.0005f;  // only zero-ish counts: filled like an empty cell
    v(1, 3, 3) = 0.0f;     // on a face: stays
    Fill_Empty_Cells(v);
    // Neighbours from before the pass: (3, 2, 2) counts as its old 0.0005 for (2, 2, 2), and
    // (2, 2, 2) as 0 for (3, 2, 2).
    EXPECT_NEAR(v(2, 2, 2), (1 + 20 + 200 + 0.0005f + (2 + 10 + 200) + (2 + 30 + 200) +
                             (2 + 20 + 100) + (2 + 20 + 300)) / 6.0f,
                1e-3f);
    EXPECT_NEAR(v(3, 2, 2), (0.0f + (4 + 20 + 200) + (3 + 10 + 200) + (3 + 30 + 200) +
                             (3 + 20 + 100) + (3 + 20 + 300)) / 6.0f,
                1e-3f);
    EXPECT_EQ(v(1, 3, 3), 0.0f);
    EXPECT_EQ(v(3, 3, 3), 333.0f);
    // A grid of two cells along an axis has no inside.
    Array<float, 3> flat(4, 2, 4);
    flat.fill(5.0f);
    flat(2, 1, 2) = 0.0f;
    Fill_Empty_Cells(flat);
    EXPECT_EQ(flat(2, 1, 2), 0.0f);
}

// A volume of 5 by 4 by 3 cells, element 100 i + 10 j + k, and its views.
void hand_made_volume() {
    Reciprocal_State& s = Reciprocal();
    s = Reciprocal_State{};
    s.Grid_Size = {5, 4, 3};
    s.Grid_QH = Array<float, 1>(5);
    s.Grid_QK = Array<float, 1>(4);
    s.Grid_QL = Array<float, 1>(3);
    for (int i = 1; i <= 5; ++i) s.Grid_QH(i) = 1.0f + 0.1f * i;
    for (int j = 1; j <= 4; ++j) s.Grid_QK(j) = -1.5f + 0.25f * j;
    for (int k = 1; k <= 3; ++k) s.Grid_QL(k) = 2.0f + 0.5f * k;
    s.Reciprocal_Volume = Array<float, 3>(5, 4, 3);
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= 4; ++j)
            for (int i = 1; i <= 5; ++i) s.Reciprocal_Volume(i, j, k) = 100.0f * i + 10.0f * j + k;
    s.Reciprocal_View = s.Volume_Built = true;
}

TEST_F(Reciprocal_Test, CutsAndProjectionsAlongEachAxis) {
    hand_made_volume();
    Detector2D_State& d = Detector2D();
    struct Case {
        bool h, k, l, projection;
        int cut;
        int na, nb;
        std::string title, x_label, y_label;
        std::function<float(int, int)> element;
    };
    const std::vector<Case> cases = {
        {false, false, true, false, 2, 5, 4, "Reciprocal Space contour plot cut at qL:   3.000",
         " H-(r.l.u.)", " K-(r.l.u.)", [](int a, int b) { return 100.0f * a + 10.0f * b + 2; }},
        // The K cut at -1.25.
        {false, true, false, false, 1, 5, 3, "Reciprocal Space contour plot cut at qK:  -1.250",
         " H-(r.l.u.)", " L-(r.l.u.)", [](int a, int b) { return 100.0f * a + 10.0f + b; }},
        {true, false, false, false, 4, 4, 3, "Reciprocal Space contour plot cut at qH:   1.400",
         " K-(r.l.u.)", " L-(r.l.u.)", [](int a, int b) { return 400.0f + 10.0f * a + b; }},
        // L wins when K is set too.
        {false, true, true, true, 1, 5, 4, "Reciprocal Space contour plot projection along L:",
         " H-(r.l.u.)", " K-(r.l.u.)", [](int a, int b) { return 3 * (100.0f * a + 10.0f * b) + 6; }},
        {true, false, false, true, 1, 4, 3, "Reciprocal Space contour plot projection along H:",
         " K-(r.l.u.)", " L-(r.l.u.)", [](int a, int b) { return 1500.0f + 5 * (10.0f * a + b); }},
    };
    for (const Case& c : cases) {
        Reciprocal().View_Along_H = c.h;
        Reciprocal().View_Along_K = c.k;
        Reciprocal().View_Along_L = c.l;
        d.Projection_View = c.projection;
        d.Current_Frame = c.cut;
        d.Intensity_Scale = 0;
        Build_Reciprocal_Map_Image();
        EXPECT_EQ(d.Detector_Plot_Title, c.title);
        EXPECT_EQ(Image_X_Label(), c.x_label);
        EXPECT_EQ(Image_Y_Label(), c.y_label);
        ASSERT_EQ(d.Image_Data.rows(), c.na) << c.title;
        ASSERT_EQ(d.Image_Data.cols(), c.nb) << c.title;
        EXPECT_EQ(d.Image_Points, c.na * c.nb);
        for (int b = 1; b <= c.nb; ++b)
            for (int a = 1; a <= c.na; ++a) EXPECT_FLOAT_EQ(d.Image_Data(a, b), c.element(a, b)) << c.title;
    }
    // The H view: K across, L down, and the extent from their first and last values.
    const Reciprocal_State& s = Reciprocal();
    ASSERT_EQ(d.Image_X_Axis.extent(), 4);
    ASSERT_EQ(d.Image_Y_Axis.extent(), 3);
    for (int a = 1; a <= 4; ++a) EXPECT_EQ(d.Image_X_Axis(a), s.Grid_QK(a));
    for (int b = 1; b <= 3; ++b) EXPECT_EQ(d.Image_Y_Axis(b), s.Grid_QL(b));
    EXPECT_EQ(d.Image_Extent, (std::array<float, 4>{s.Grid_QK(1), s.Grid_QK(4), s.Grid_QL(1), s.Grid_QL(3)}));
    // The whole image is drawn over the extent, its outer cells half inside.
    const Image_Window w = Image_Index_Window(d.Image_Extent[0], d.Image_Extent[1], d.Image_Extent[2], d.Image_Extent[3]);
    EXPECT_EQ((std::array<int, 4>{w.c0, w.c1, w.r0, w.r1}), (std::array<int, 4>{1, 4, 1, 3}));
    EXPECT_NEAR(w.edges[0], d.Image_Extent[0], 1e-6);
    EXPECT_NEAR(w.edges[3], d.Image_Extent[3], 1e-6);
    const Image_Window z = Image_Index_Window(-1.1f, -0.6f, 2.6f, 3.4f);
    // The cells nearest to the limits, as the pixel view takes the nearest pixels.
    EXPECT_EQ((std::array<int, 4>{z.c0, z.c1, z.r0, z.r1}), (std::array<int, 4>{2, 4, 1, 3}));
    EXPECT_NEAR(z.edges[0], -1.1, 1e-6);
    EXPECT_NEAR(z.edges[1], 2.6, 1e-6);
    EXPECT_NEAR(z.edges[2], -0.6, 1e-6);
    const Image_Window inside = Image_Index_Window(-1.1f, -0.8f, 2.6f, 3.4f);
    EXPECT_EQ(inside.c1, 3);
    EXPECT_NEAR(inside.edges[2], -0.8, 1e-6);

    // The intensity scale applies to cuts too (the H view's cut 2 here).
    d.Projection_View = false;
    d.Current_Frame = 2;
    d.Intensity_Scale = 2;
    Build_Reciprocal_Map_Image();
    EXPECT_FLOAT_EQ(d.Image_Data(3, 1), std::sqrt(200.0f + 30.0f + 1.0f));

    // A cut index the grid does not have comes back onto the grid.
    d.Intensity_Scale = 0;
    Reciprocal().View_Along_H = false;
    Reciprocal().View_Along_L = true;
    d.Current_Frame = 9;
    Build_Reciprocal_Map_Image();
    EXPECT_EQ(d.Current_Frame, 3);
    EXPECT_EQ(d.View_Frame_Count, 3);
    EXPECT_FLOAT_EQ(d.Image_Data(1, 1), 113.0f);
}

TEST_F(Reciprocal_Test, ReadoutOnACut) {
    hand_made_volume();
    Detector2D_State& d = Detector2D();
    d.Current_Frame = 2;  // the L view's cut at 3.0
    Build_Reciprocal_Map_Image();
    // Nearer to H of column 3 than of column 4, at K of row 2.
    const auto parts = Reciprocal_Readout(1.33f, -1.0f);
    EXPECT_EQ(parts[0], " Last (h,k,l)-real :     1.330    -1.000     3.000");
    EXPECT_EQ(parts[1], " Int=     322.00");
    EXPECT_EQ(parts[2], " X=     1.3300");
    EXPECT_EQ(parts[3], " Y=    -1.0000");
    EXPECT_EQ(Reciprocal_Readout(1.37f, -1.0f)[1], " Int=     422.00");
    EXPECT_EQ(Reciprocal_Readout(0.9f, -1.0f), (std::array<std::string, 4>{" ", " ", " ", " "}));
}

TEST_F(Reciprocal_Test, TheWindowShowsCutsOfTheVolume) {
    offer_w7_scan("w7win", 88);
    std::vector<std::string> cut_texts, step_texts, pixel_texts;
    std::string readout;
    int cuts = 0;
    bool looped = false;
    winkit::Set_Menu_Window_Loop_Responder([&](int handle) {
        looped = true;
        ASSERT_TRUE(winkit::Dlg_Select(165));
        EXPECT_EQ(w7_in_reciprocal_space(), 6u);
        cuts = Detector2D().View_Frame_Count;
        for (const auto& t : Detector2D_Picture()->Plot_Record().texts) cut_texts.push_back(t.text);
        winkit::Save_Menu_Window_Picture(handle, std::string(TEST_OUTPUT_DIR) + "/tervisk_2d_reciprocal.png");
        winkit::Send_Menu_Window_Pane_Event(handle, winkit::Pane_Event::Mouse_Move, 0.5, 0.5);
        readout = winkit::Menu_Window_Status(handle, 1);
        winkit::Dlg_Press_Button(2018);  // the next cut
        for (const auto& t : Detector2D_Picture()->Plot_Record().texts)
            step_texts.push_back(t.text);
        winkit::Dlg_Put_Combo(1648, 1);  // back to "Detector Space"
        winkit::Dlg_User_Change(1648);
        for (const auto& t : Detector2D_Picture()->Plot_Record().texts)
            pixel_texts.push_back(t.text);
        winkit::Request_Menu_Window_Close(handle);
    });
    ihand_winroot(40169);
    winkit::Set_Directory_Responder(nullptr);
    ASSERT_TRUE(looped);
    EXPECT_EQ(cuts, W7_Grid[2]);
    auto has = [](const std::vector<std::string>& v, const std::string& t) {
        return std::find(v.begin(), v.end(), t) != v.end();
    };
    auto starts = [](const std::vector<std::string>& v, const std::string& t) {
        return std::any_of(v.begin(), v.end(), [&](const std::string& s) { return s.rfind(t, 0) == 0; });
    };
    // The first cut lies at the grid's lowest L, the next one step above.
    char first[64], second[64];
    std::snprintf(first, sizeof first, "Reciprocal Space contour plot cut at qL:%8.3f", W7_Min[2]);
    std::snprintf(second, sizeof second, "Reciprocal Space contour plot cut at qL:%8.3f", W7_Min[2] + W7_Steps[2]);
    EXPECT_TRUE(has(cut_texts, first)) << first;
    EXPECT_TRUE(has(cut_texts, " H-(r.l.u.)"));
    EXPECT_TRUE(has(cut_texts, " K-(r.l.u.)"));
    EXPECT_TRUE(has(step_texts, second)) << second;
    EXPECT_EQ(readout.rfind(" Last (h,k,l)-real :", 0), 0u) << readout;
    EXPECT_TRUE(starts(pixel_texts, "2D contour plot, Numor:      88  Frame:"));
    EXPECT_TRUE(has(pixel_texts, "X-Horizontal PIXEL"));
    EXPECT_FALSE(Reciprocal().Reciprocal_View);
}

// The panel's axis choice, "^" and "Projection" over the volume: "^" shows the cut holding the
// strongest cell, "Accept View" with "K-View" makes the cuts those of constant K, and the
// projection along K sums them, its frame buttons off until it is left again.
TEST_F(Reciprocal_Test, TheAxisChoiceTheStrongestCutAndTheProjectionOfTheVolume) {
    offer_w7_scan("w7axis", 88);
    float strongest = 0, shown = 0;
    int k_cuts = 0, k_field = 0, back_cuts = 0;
    bool steps_on_in_projection = true, steps_on_after = false;
    std::vector<std::string> k_texts, projection_texts;
    bool looped = false;
    winkit::Set_Menu_Window_Loop_Responder([&](int handle) {
        looped = true;
        ASSERT_TRUE(winkit::Dlg_Select(165));
        w7_in_reciprocal_space();
        const auto& v = Reciprocal().Reciprocal_Volume;
        for (int l = 1; l <= v.extent(3); ++l)
            for (int k = 1; k <= v.extent(2); ++k)
                for (int h = 1; h <= v.extent(1); ++h) strongest = std::max(strongest, v(h, k, l));
        winkit::Dlg_Press_Button(2024);  // "^"
        const auto& image = Detector2D().Image_Data;
        for (int a = 1; a <= image.rows(); ++a)
            for (int b = 1; b <= image.cols(); ++b) shown = std::max(shown, image(a, b));
        winkit::Dlg_Put_Check(1650, true);  // "K-View"
        winkit::Dlg_Press_Button(1652);     // "Accept View"
        k_cuts = Detector2D().View_Frame_Count;
        winkit::Dlg_Get_Integer(1596, k_field);
        for (const auto& t : Detector2D_Picture()->Plot_Record().texts) k_texts.push_back(t.text);
        winkit::Dlg_Press_Button(1653);  // "Projection"
        steps_on_in_projection = winkit::Dlg_Enabled(2018);
        for (const auto& t : Detector2D_Picture()->Plot_Record().texts)
            projection_texts.push_back(t.text);
        winkit::Dlg_Press_Button(1653);
        back_cuts = Detector2D().View_Frame_Count;
        steps_on_after = winkit::Dlg_Enabled(2018);
        winkit::Request_Menu_Window_Close(handle);
    });
    ihand_winroot(40169);
    winkit::Set_Directory_Responder(nullptr);
    ASSERT_TRUE(looped);
    EXPECT_GT(strongest, 0.0f);
    EXPECT_FLOAT_EQ(shown, strongest);
    EXPECT_EQ(k_cuts, W7_Grid[1]);
    EXPECT_EQ(k_field, W7_Grid[1]);
    char first_k[64];
    std::snprintf(first_k, sizeof first_k, "Reciprocal Space contour plot cut at qK:%8.3f", W7_Min[1]);
    EXPECT_NE(std::find(k_texts.begin(), k_texts.end(), first_k), k_texts.end()) << first_k;
    EXPECT_NE(std::find(projection_texts.begin(), projection_texts.end(),
                        "Reciprocal Space contour plot projection along K:"),
              projection_texts.end());
    EXPECT_FALSE(steps_on_in_projection);
    EXPECT_EQ(back_cuts, W7_Grid[1]);
    EXPECT_TRUE(steps_on_after);
}

}  // namespace

namespace {

// In the reciprocal-space view the zone's coordinates are taken to the nearest grid cells: the
// surface of the whole cut has a vertex per cell, the cell's value as height.
TEST_F(Reciprocal_Test, SurfaceOfACut) {
    offer_w7_scan("w7surf", 89);
    int vertices = 0, facets = 0, mismatches = 0;
    bool surface_shown = false;
    std::array<double, 3> first{}, last{};
    winkit::Set_Menu_Window_Loop_Responder([&](int handle) {
        if (handle == Surface3D_Window()) {
            surface_shown = true;
            const winkit::Model3D& m = Surface3D_Model();
            vertices = m.Vertex_Count();
            facets = m.Facet_Count();
            const auto& image = Detector2D().Image_Data;
            for (int n = 1; n <= vertices; ++n) {
                const auto v = m.Vertex(n);
                const int i = static_cast<int>(v[0]), j = static_cast<int>(v[1]);
                if (i < 1 || i > image.rows() || j < 1 || j > image.cols() ||
                    static_cast<float>(v[2]) != image(i, j))
                    ++mismatches;
            }
            if (vertices > 0) first = m.Vertex(1), last = m.Vertex(vertices);
            winkit::Save_Menu_Window_Picture(handle, std::string(TEST_OUTPUT_DIR) + "/tervisk_2d_surface_cut.png");
            winkit::Request_Menu_Window_Close(handle);
            return;
        }
        ASSERT_TRUE(winkit::Dlg_Select(165));
        w7_in_reciprocal_space();
        winkit::Trigger_Menu_Window_Command(handle, 40182);
        if (!surface_shown) {
            // Where "3D Plot" only chooses what a selection gives, the zone of the whole image.
            winkit::Send_Menu_Window_Pane_Event(handle, winkit::Pane_Event::Left_Press, 0.1, 0.1);
            winkit::Send_Menu_Window_Pane_Event(handle, winkit::Pane_Event::Mouse_Move, 0.9, 0.9);
            winkit::Send_Menu_Window_Pane_Event(handle, winkit::Pane_Event::Left_Release, 0.9, 0.9);
        }
        winkit::Request_Menu_Window_Close(handle);
    });
    ihand_winroot(40169);
    winkit::Set_Directory_Responder(nullptr);
    // The cut along L: H across (29 cells), K up (10 cells).
    EXPECT_EQ(vertices, W7_Grid[0] * W7_Grid[1]);
    EXPECT_EQ(facets, (W7_Grid[0] - 1) * (W7_Grid[1] - 1));
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(first, (std::array<double, 3>{1, 1, first[2]}));
    EXPECT_EQ(last, (std::array<double, 3>{double(W7_Grid[0]), double(W7_Grid[1]), last[2]}));
    EXPECT_EQ(Surface3D_Window(), -1);
}

}  // namespace
