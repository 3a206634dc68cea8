// The 3-D model of a series: the mesh of the pattern grid in its box, the axis rods and the
// labels, the low-pass filter, the window's view, animation and scale rules, the names it
// saves and prints under, and the OBJ file read back by an independent reader (assimp).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "model3d/tvsk_model3d.h"
#include "patterns/diffraction_patterns.h"
#include "plot/tvsk_series_views.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "support/console_files.h"
#include "support/window_scratch.h"
#include "winkit/winkit_save_target.h"
#include "support/save_table.h"
#include "winkit/winkit_graphics.h"
#include "winkit/winkit_model_window.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"
#include "winkit/winkit_view3d.h"

namespace {

using namespace tervisk;

class Model_3D : public tervisk_test::Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        Model3D() = Model3D_State{};
        XSpace().xspace = "2theta";
        XSpace().XAxis_Title = "2theta (deg)";
    }
    // npat profiles of npts points from x0 in steps dx, intensity f(i, k).
    template <class F>
    void Grid_Of(int npts, int npat, float x0, float dx, F f) {
        Profile_Store& s = Store();
        for (int k = 1; k <= npat; ++k) {
            Diffraction_Pattern& p = s.Profiles[k];
            Clear_Profile(p);
            Clear_Profile_Extra(s.Extras[k]);
            quarnel::Allocate_Pattern_Arrays(p, npts + 2);
            for (int i = 1; i <= npts + 2; ++i) {
                p.x(i) = x0 + dx * static_cast<float>(i - 2);
                p.y(i) = f(std::clamp(i - 1, 1, npts), k);
            }
            s.nperfiles = k;
        }
        bool failed = true;
        std::string message;
        // The window leaves out the first and the last point.
        Build_Pattern_Grid(x0 - 0.5f * dx, x0 + dx * (static_cast<float>(npts) - 0.5f), 1, npat,
                           failed, message);
        ASSERT_FALSE(failed) << message;
        ASSERT_EQ(Grid().Grid_X.extent(), npts);
    }
};

TEST_F(Model_3D, MeshOfATenByFourGrid) {
    Grid_Of(10, 4, 10.0f, 80.0f / 9.0f, [](int i, int k) { return static_cast<float>(i * k); });
    Build_Model3D_Mesh();
    const Model3D_State& m = Model3D();
    ASSERT_EQ(m.X.size(), 40u);
    EXPECT_EQ(m.Surface_Facets, 27);
    const auto& f = m.Model.Facets();
    EXPECT_EQ(f.front().vertices, (std::vector<int>{1, 2, 12, 11}));
    EXPECT_EQ(f[26].vertices, (std::vector<int>{29, 30, 40, 39}));
    EXPECT_EQ(f[26].material, 1);
    // Corners, floor and top: the smallest value 1 (i = k = 1), the largest 40.
    EXPECT_NEAR(m.X[0], -1.5f, 1e-6);
    EXPECT_NEAR(m.X[9], 1.5f, 1e-6);
    EXPECT_NEAR(m.Z[0], -1.0f, 1e-6);
    EXPECT_NEAR(m.Z[39], 1.0f, 1e-6);
    EXPECT_NEAR(m.Y[0], -2.5 / 3.0, 1e-5);
    EXPECT_NEAR(m.Y[39], 2.0 * 2.5 / 3.0, 1e-5);
    EXPECT_EQ(m.Model.Material_Colour(1), 160 + 256 * 50 + 65536 * 192);
    EXPECT_EQ(m.Model.Material_Colour(2), 30 + 256 * 212 + 65536 * 192);
    // The labels: five along x from 10 to 90, the pattern ends only with four profiles.
    const auto labels = Model3D_Labels();
    ASSERT_EQ(labels.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 6),
              (std::vector<std::string>{"10.0", "30.0", "50.0", "70.0", "90.0", "2theta (deg)"}));
    EXPECT_EQ(std::vector<std::string>(labels.begin() + 6, labels.end()),
              (std::vector<std::string>{"1.0", "", "", "", "4.0", "Pattern"}));
    // Where the texts lie: the x labels on the floor at z = 0.625 LZ, the pattern labels at
    // x = -0.56 LX, running along +x; the pattern title along +z.
    const auto& t = m.Model.Texts();
    ASSERT_EQ(t.size(), 12u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(t[static_cast<std::size_t>(k)].at[0], -1.5 + 0.75 * k, 1e-9);
        EXPECT_NEAR(t[static_cast<std::size_t>(k)].at[1], -2.5 / 3.0, 1e-9);
        EXPECT_NEAR(t[static_cast<std::size_t>(k)].at[2], 1.25, 1e-9);
        EXPECT_NEAR(t[static_cast<std::size_t>(k)].direction[0], 1.0, 1e-9);
    }
    EXPECT_NEAR(t[6].at[0], -0.56 * 3.0, 1e-9);
    EXPECT_NEAR(t[6].at[2], -1.0, 1e-9);
    EXPECT_NEAR(t[10].at[2], 1.0, 1e-9);
    EXPECT_NEAR(t[11].at[0], -2.1, 1e-9);
    EXPECT_NEAR(std::abs(t[11].direction[2]), 1.0, 1e-9);
    EXPECT_NEAR(t[0].size[1], 0.12, 1e-9);
}

TEST_F(Model_3D, ScaleFactorsStretchTheBoxAndTheRods) {
    Grid_Of(10, 4, 10.0f, 1.0f, [](int i, int k) { return static_cast<float>(i + 3 * k); });
    Build_Model3D_Mesh();
    const std::vector<float> y1 = Model3D().Y;
    std::string message;
    ASSERT_TRUE(Set_Model3D_Scale({2.0f, 2.0f, 1.0f}, message));
    const Model3D_State& m = Model3D();
    for (std::size_t k = 0; k < y1.size(); ++k) EXPECT_NEAR(m.Y[k], 2.0f * y1[k], 1e-5);
    // The rods' vertices follow the surface's 40: the x rod first, then the pattern rod; the
    // two points on each rod's axis are kept once.
    double xmin = 1e9, xmax = -1e9, pattern_x = 0;
    const int rod = 18 * 8 + 2;
    for (int v = 41; v <= 40 + rod; ++v) {
        xmin = std::min(xmin, m.Model.Vertex(v)[0]);
        xmax = std::max(xmax, m.Model.Vertex(v)[0]);
    }
    for (int v = 41 + rod; v <= 40 + 2 * rod; ++v) pattern_x += m.Model.Vertex(v)[0];
    EXPECT_NEAR(xmin, -3.0, 1e-9);
    EXPECT_NEAR(xmax, 3.0, 1e-9);
    EXPECT_NEAR(pattern_x / rod, -3.3, 1e-9);
    EXPECT_NEAR(m.Model.Vertex(41)[1], -2.0 * 2.5 / 3.0, 1e-9);  // on the floor
    struct Case {
        std::array<float, 3> scale;
        bool accepted;
    };
    for (const Case& c : {Case{{0.2f, 5.0f, 1.0f}, true}, Case{{0.19f, 1.0f, 1.0f}, false},
                          Case{{1.0f, 5.01f, 1.0f}, false}, Case{{1.0f, 1.0f, 0.0f}, false}}) {
        const auto before = Model3D().Model3D_Scale;
        message.clear();
        EXPECT_EQ(Set_Model3D_Scale(c.scale, message), c.accepted);
        EXPECT_EQ(Model3D().Model3D_Scale, c.accepted ? c.scale : before);
        EXPECT_EQ(message, c.accepted ? "" : "Invalid value. Try again.");
    }
}

TEST_F(Model_3D, PositionPictureShowsTheObserverFromAboveAndFromTheSide) {
    Model3D_Open_State();
    winkit::Graphics_Surface s(300, 100);
    Draw_Position_Picture(s, false);
    std::vector<std::array<double, 2>> discs;
    for (const auto& shape : s.Record())
        if (shape.kind == winkit::Shape_Kind::Circle && shape.radius == 5 && shape.filled)
            discs.push_back({shape.x1, shape.y1});
    ASSERT_EQ(discs.size(), 2u);
    const double r = -45 * M_PI / 180, e = 22.5 * M_PI / 180;
    EXPECT_NEAR(discs[0][0], 75 + 40 * std::sin(r), 1e-9);
    EXPECT_NEAR(discs[0][1], 50 - 40 * std::cos(r), 1e-9);
    EXPECT_NEAR(discs[1][0], 225 + 40 * std::cos(e), 1e-9);
    EXPECT_NEAR(discs[1][1], 50 + 40 * std::sin(e), 1e-9);
}

TEST_F(Model_3D, AFlatGridLiesOnTheFloor) {
    Grid_Of(10, 4, 0.0f, 1.0f, [](int, int) { return 7.0f; });
    Build_Model3D_Mesh();
    for (float y : Model3D().Y) EXPECT_NEAR(y, -2.5f / 3.0f, 1e-6);
}

TEST_F(Model_3D, PatternLabelsWithFiveProfiles) {
    Grid_Of(12, 5, 0.0f, 1.0f, [](int i, int) { return static_cast<float>(i); });
    const auto labels = Model3D_Labels();
    // Elements 1, 5/4 = 1, 5/2 = 2, 15/4 = 3 and 5 of the pattern numbers, back to front.
    EXPECT_EQ(std::vector<std::string>(labels.begin() + 6, labels.begin() + 11),
              (std::vector<std::string>{"1.0", "1.0", "2.0", "3.0", "5.0"}));
}

TEST_F(Model_3D, LowPassFilterSmoothsAlongBothAxesEachTime) {
    Grid_Of(12, 6, 0.0f, 1.0f,
            [](int i, int k) { return static_cast<float>(((i * 7 + k * 3) % 5) * 10 + i); });
    const int nx = 12, ny = 6;
    std::vector<double> z(static_cast<std::size_t>(nx * ny));
    for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i)
            z[static_cast<std::size_t>((j - 1) * nx + i - 1)] = Grid().Grid_Z(i, j);
    // The five-point quadratic filter (-3, 12, 17, 12, -3) / 35, the two end points kept.
    auto smooth = [](std::vector<double>& v, int n, int first, int stride) {
        std::vector<double> a(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            a[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(first + k * stride)];
        for (int k = 2; k < n - 2; ++k) {
            const auto u = static_cast<std::size_t>(k);
            v[static_cast<std::size_t>(first + k * stride)] =
                (-3 * a[u - 2] + 12 * a[u - 1] + 17 * a[u] + 12 * a[u + 1] - 3 * a[u + 2]) / 35.0;
        }
    };
    for (int pass = 1; pass <= 2; ++pass) {
        for (int j = 0; j < ny; ++j) smooth(z, nx, j * nx, 1);
        for (int i = 0; i < nx; ++i) smooth(z, ny, i, nx);
        Smooth_Model3D_Grid();
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i)
                EXPECT_NEAR(Grid().Grid_Z(i, j), z[static_cast<std::size_t>((j - 1) * nx + i - 1)],
                            1e-3)
                    << "pass " << pass << " at " << i << ", " << j;
    }
}

TEST_F(Model_3D, WindowViewAnimationAndNames) {
    Grid_Of(10, 4, 10.0f, 1.0f, [](int i, int k) { return static_cast<float>(i * k); });
    Model3D_Open_State();
    Model3D_State& m = Model3D();
    EXPECT_EQ(m.Model3D_Render_Method, Render_Lit_Gouraud);
    EXPECT_NEAR(m.Observer_Position[0], -20 * std::cos(22.5 * M_PI / 180) * std::sqrt(0.5), 1e-4);
    EXPECT_NEAR(m.Observer_Position[0], -13.07, 0.01);
    EXPECT_NEAR(m.Observer_Position[1], 7.65, 0.01);
    EXPECT_NEAR(m.Observer_Position[2], 13.07, 0.01);
    EXPECT_NEAR(m.Light_Position[0], 0.0, 1e-5);
    EXPECT_NEAR(m.Light_Position[1], 8.49, 0.01);
    EXPECT_NEAR(m.Light_Position[2], 8.49, 0.01);
    EXPECT_EQ(m.Track_Copies, (std::array<int, 5>{-45, 22, 20, 45, 0}));
    // The six render methods.
    for (int c : {40050, 40051, 40052, 40053, 40054, 40055}) {
        EXPECT_TRUE(Model3D_Command(c));
        EXPECT_EQ(m.Model3D_Render_Method, c - 40050);
    }
    EXPECT_FALSE(Model3D_Command(40032));
    // The wheel: 15 steps out stop at 30, 25 in at 2.
    for (int k = 0; k < 15; ++k) Model3D_Button(4, 0, 0);
    EXPECT_EQ(m.Observer[2], 30.0f);
    m.Observer[2] = 20.0f;
    for (int k = 0; k < 25; ++k) Model3D_Button(5, 0, 0);
    EXPECT_EQ(m.Observer[2], 2.0f);
    // Drags: the full height tilts by 180 (held within 89.9), the width turns by 180.
    m.Observer[0] = 30.0f;
    Model3D_Button(1, 600, 800);
    Model3D_Drag(600, 0);  // +180 degrees: past the pole
    EXPECT_EQ(m.Observer[0], 89.9f);
    m.Observer[1] = 140.0f;
    Model3D_Drag(200, 0);  // +60 degrees: 200 wraps to -160
    EXPECT_NEAR(m.Observer[1], -160.0f, 1e-4);
    EXPECT_EQ(m.Observer[0], 89.9f);
    Model3D_Drag(1200, 800);  // -150 degrees and -180 degrees
    EXPECT_NEAR(m.Observer[1], 50.0f, 1e-4);
    EXPECT_NEAR(m.Observer[0], -89.9f, 1e-4);
    Model3D_Release();
    Model3D_Drag(0, 0);
    EXPECT_NEAR(m.Observer[1], 50.0f, 1e-4);
    struct Tick {
        float step, rotation, next;
    };
    for (const Tick& t : {Tick{5, 178, -175}, Tick{-2, -179, 178}, Tick{4, 10, 14}}) {
        m.Model3D_Step = t.step;
        m.Observer[1] = t.rotation;
        Model3D_Timer_Tick();
        EXPECT_EQ(m.Observer[1], t.next);
    }
    Model3D_Command(40074);
    Model3D_Command(40060);
    EXPECT_EQ(m.Model3D_Step, 2.0f);
    EXPECT_TRUE(m.Timer_Running);
    Model3D_Command(40074);
    EXPECT_EQ(m.Model3D_Step, -2.0f);
    Model3D_Command(40059);
    EXPECT_FALSE(m.Timer_Running);

    EXPECT_EQ(Model3D_Save_Name("a.b.c"), "a.b.obj");
    EXPECT_EQ(Model3D_Save_Name("plot"), "plot.obj");
    EXPECT_EQ(Model3D_Save_Name("model.dat"), "model.obj");
    std::string message;
    EXPECT_EQ(Model3D_Print_Name("LINU", "filename.ps", message), "filename.ps");
    EXPECT_EQ(Model3D_Print_Name("LINU", "  ", message), "");
    EXPECT_EQ(message, "Incorrect Filename ");
    EXPECT_EQ(Model3D_Print_Name("BEOS", "filename.ps", message), "");
    EXPECT_EQ(message, "Error detecting the Operating System");
}

// Runs a command and returns its standard output.
std::string Output_Of(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char b[512];
        while (std::fgets(b, sizeof b, p)) out += b;
        pclose(p);
    }
    return out;
}

TEST_F(Model_3D, ObjFileReadsInAnIndependentReader) {
    Grid_Of(10, 4, 10.0f, 1.0f, [](int i, int k) { return static_cast<float>(i * k); });
    Model3D_Open_State();
    const std::string base = Path("series model.dat");
    std::string message;
    ASSERT_TRUE(Save_Model3D(base, message)) << message;
    const std::string obj = Path("series model.obj");
    ASSERT_TRUE(std::filesystem::exists(obj));
    ASSERT_TRUE(std::filesystem::exists(Path("series model.mtl")));
    EXPECT_FALSE(std::filesystem::exists(obj + ".part"));
    // The file's own counts.
    std::ifstream in(obj);
    std::string line;
    int v = 0, f = 0;
    std::set<std::string> used;
    while (std::getline(in, line)) {
        if (line.rfind("v ", 0) == 0) ++v;
        if (line.rfind("f ", 0) == 0) ++f;
        if (line.rfind("usemtl ", 0) == 0) used.insert(line.substr(7));
    }
    EXPECT_EQ(v, Model3D().Model.Vertex_Count());
    EXPECT_EQ(f, Model3D().Model.Facet_Count());
    EXPECT_EQ(v, 40 + 2 * (18 * 8 + 2));
    EXPECT_EQ(used, (std::set<std::string>{"material1", "material6"}));
    // A name that cannot be written: the message and no file left behind.
    EXPECT_FALSE(Save_Model3D(Path("no such dir/m.dat"), message));
    EXPECT_NE(message.find("Cannot write"), std::string::npos);
    EXPECT_FALSE(Save_Model3D("   ", message));

    if (std::system("command -v assimp > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "assimp (Debian assimp-utils) is not installed";
    // The surface alone, where every vertex is distinct: assimp's counts after it turns each
    // four-sided facet into two triangles.
    winkit::Model3D surface;
    const Model3D_State& m = Model3D();
    surface.Begin(40, 27, 1);
    surface.Set_Vertices(m.X.data(), m.Y.data(), m.Z.data(), 40);
    for (int k = 0; k < 27; ++k) {
        const auto& fv = m.Model.Facets()[static_cast<std::size_t>(k)].vertices;
        surface.Facet(fv.data(), static_cast<int>(fv.size()));
    }
    surface.Define_Material(1, m.Model3D_Colour);
    ASSERT_TRUE(surface.Save_OBJ(Path("surface.obj"), message));
    const std::string info = Output_Of("assimp info '" + Path("surface.obj") + "' 2>&1");
    EXPECT_NE(info.find("Vertices:           40\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Faces:              54\n"), std::string::npos) << info;
    // The whole model: the surface and the rods, every vertex distinct, each facet of n
    // vertices read as n - 2 triangles.
    std::string all;
    {
        std::istringstream lines(Output_Of("assimp info '" + obj + "' 2>&1"));
        for (std::string l; std::getline(lines, l);)
            if (l.empty() || l.back() != '%') all += l + "\n";
    }
    int triangles = 0;
    for (const auto& facet : Model3D().Model.Facets())
        triangles += static_cast<int>(facet.vertices.size()) - 2;
    EXPECT_NE(all.find("Meshes:             2\n"), std::string::npos) << all;
    EXPECT_NE(all.find("Vertices:           " + std::to_string(v) + "\n"), std::string::npos)
        << all;
    EXPECT_NE(all.find("Faces:              " + std::to_string(triangles) + "\n"),
              std::string::npos)
        << all;
}

// The smooth methods on a flat grid (a plane at one height, so that every normal is vertical):
// Gouraud lights each corner by 0.25 + 0.75 |cos| of the angle between the vertical and the
// line to the light, and blends; Phong hands the corners' places and vertical normals and the
// light to the kit, which lights every pixel.
TEST_F(Model_3D, TheSmoothMethodsLightTheSurfaceFromTheLight) {
    Grid_Of(10, 4, 10.0f, 1.0f, [](int, int) { return 7.0f; });
    Model3D_Open_State();
    const Model3D_State& m = Model3D();
    const int colour = m.Model3D_Colour;
    std::set<int> expected;
    std::vector<std::array<double, 3>> places;
    for (std::size_t p = 0; p < m.X.size(); ++p) {
        const double dx = m.Light_Position[0] - m.X[p], dy = m.Light_Position[1] - m.Y[p],
                     dz = m.Light_Position[2] - m.Z[p];
        const double f = 0.25 + 0.75 * std::fabs(dy) / std::sqrt(dx * dx + dy * dy + dz * dz);
        auto part = [f](int c) { return static_cast<int>(std::lround(c * f)); };
        expected.insert(part(colour & 255) + 256 * part((colour >> 8) & 255) +
                        65536 * part((colour >> 16) & 255));
        places.push_back({m.X[p], m.Y[p], m.Z[p]});
    }
    winkit::Graphics_Surface s(800, 600);
    for (int method : {Render_Lit_Gouraud, Render_Lit_Phong}) {
        SCOPED_TRACE(method);
        Model3D().Model3D_Render_Method = method;
        Draw_Model3D(s);
        std::set<int> corners;
        int shaded = 0;
        for (const auto& shape : s.Record()) {
            if (shape.kind != winkit::Shape_Kind::Shaded) continue;
            ++shaded;
            corners.insert(shape.corner_colours.begin(), shape.corner_colours.end());
            if (method != Render_Lit_Phong) continue;
            EXPECT_EQ(shape.material, colour);
            EXPECT_EQ(shape.light, (std::array<double, 3>{m.Light_Position[0], m.Light_Position[1],
                                                          m.Light_Position[2]}));
            for (const auto& n : shape.normals) {
                EXPECT_EQ(n[0], 0.0);
                EXPECT_EQ(n[2], 0.0);
            }
            for (const auto& q : shape.places)
                EXPECT_NE(std::find_if(places.begin(), places.end(),
                                       [&q](const auto& p) {
                                           return std::fabs(p[0] - q[0]) < 1e-6 &&
                                                  std::fabs(p[1] - q[1]) < 1e-6 &&
                                                  std::fabs(p[2] - q[2]) < 1e-6;
                                       }),
                          places.end());
        }
        EXPECT_EQ(shaded, 9 * 3);
        if (method == Render_Lit_Gouraud) {
            EXPECT_EQ(corners, expected);
        }
    }
    EXPECT_TRUE(s.Save_Picture(std::string(TEST_OUTPUT_DIR) + "/tervisk_model3d_phong.png"));
}

// Print writes the model into filename.ps in the working folder: a new file, or the one the
// window wrote, without a question; a file of that name the window did not write is the user's:
// asked, No offers another name (given .ps), a cancelled choice leaves the file byte for byte,
// Yes replaces it.
TEST_F(Model_3D, Print_Asks_Before_A_File_The_Window_Did_Not_Write) {
    namespace fs = std::filesystem;
    Grid_Of(10, 4, 10.0f, 1.0f, [](int i, int k) { return static_cast<float>(i * k); });
    Graph().Plot_Xmin = 9.5f;
    Graph().Plot_Xmax = 19.5f;
    Graph().First_Pattern = 1;
    Graph().Last_Pattern = 4;
    Model3D_Main();
    ASSERT_GT(Model3D_Window_Handle(), 0);
    const fs::path kept = fs::current_path();
    const fs::path fresh = scratch.path() / "u.v1" / "job.d";
    fs::create_directories(fresh);
    fs::current_path(fresh);
    boxes.clear();
    for (int round = 0; round < 2; ++round) {
        winkit::Trigger_Model_Command(40039);
        EXPECT_EQ(boxes, std::vector<std::string>{});
        EXPECT_EQ(console_test::Read_File(fresh / "filename.ps").rfind("%!PS", 0), 0u);
    }
    const std::string own = "%!PS my own picture\r\n% keep me";
    int n = 0;
    for (const save_table::Replace_Case& c : save_table::Replace_Cases()) {
        SCOPED_TRACE(c.what);
        const fs::path folder = scratch.path() / "u.v1" / ("user" + std::to_string(++n) + ".d");
        fs::create_directories(folder);
        fs::current_path(folder);
        console_test::Write_File(folder / "filename.ps", own);
        std::deque<std::optional<std::string>> names;
        if (c.other) names.push_back((folder / *c.other).string());
        winkit::Set_Save_Dialog_Responder(
            [&](const winkit::File_Dialog&) { return window_test::Next_Choice(names); });
        boxes.clear();
        box_answer = c.answer;
        winkit::Trigger_Model_Command(40039);
        EXPECT_EQ(boxes, std::vector<std::string>{winkit::Replace_Existing_Question("filename.ps") +
                                                  " No saves it under another name."});
        const bool replaced = c.answer == 1;
        EXPECT_EQ(console_test::Read_File(folder / "filename.ps") == own, !replaced);
        EXPECT_EQ(fs::exists(folder / (std::string(c.other.value_or("another")) + ".ps")),
                  c.other.has_value());
        EXPECT_TRUE(names.empty());
    }
    box_answer = winkit::Result_Yes_Or_OK;
    winkit::Set_Save_Dialog_Responder(nullptr);
    fs::current_path(kept);
    winkit::Trigger_Model_Command(40041);
}

TEST_F(Model_3D, TheCommandOpensTheModelWindowOrRefuses) {
    // Three profiles make no grid: the grid's message, no window.
    Grid_Of(10, 4, 10.0f, 1.0f, [](int i, int k) { return static_cast<float>(i * k); });
    Graph().Plot_Xmin = 9.5f;  // the ten points 10 .. 19
    Graph().Plot_Xmax = 19.5f;
    Graph().First_Pattern = 1;
    Graph().Last_Pattern = 3;
    Model3D_Main();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("ERROR: Data points along Y < 4"), std::string::npos);
    EXPECT_EQ(Model3D_Window_Handle(), 0);
    Graph().Last_Pattern = 4;
    Model3D_Main();
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_GT(Model3D_Window_Handle(), 0);
    EXPECT_EQ(Model3D().Model3D_Render_Method, Render_Lit_Gouraud);
    EXPECT_EQ(Model3D().Observer[0], 22.5f);
    // The picture in each method: the surface's 4 x 9 lines in the model's colour, or its
    // 3 x 9 cells painted far to near: outlined on the window's colour, filled in the model's
    // colour, or filled in shades of it (each part scaled alike) that differ across the curved
    // surface. Labels and signature in all.
    const int colour = Model3D().Model3D_Colour;
    winkit::Graphics_Surface s(800, 600);
    std::set<std::string> texts;
    for (int method : {Render_Wireframe, Render_Hidden_Lines, Render_Solid, Render_Lit_Flat}) {
        SCOPED_TRACE(method);
        Model3D().Model3D_Render_Method = method;
        Draw_Model3D(s);
        int lines = 0;
        std::vector<const winkit::Drawn_Shape*> cells;
        texts.clear();
        for (const auto& shape : s.Record()) {
            lines += shape.kind == winkit::Shape_Kind::Line && shape.colour == colour;
            if (shape.kind == winkit::Shape_Kind::Polygon) cells.push_back(&shape);
            if (shape.kind == winkit::Shape_Kind::Text) texts.insert(shape.text);
        }
        EXPECT_TRUE(texts.count("Pattern"));
        if (method == Render_Wireframe) {
            EXPECT_EQ(lines, 4 * 9);
            EXPECT_TRUE(cells.empty());
            continue;
        }
        EXPECT_EQ(lines, 0);
        ASSERT_EQ(cells.size(), 3u * 9u);
        std::set<int> fills;
        for (const winkit::Drawn_Shape* c : cells) {
            fills.insert(c->colour);
            if (method == Render_Hidden_Lines) {
                EXPECT_EQ(c->colour, Model3D_Background);
                EXPECT_EQ(c->edge, colour);
            } else if (method == Render_Solid) {
                // Outlined in its own colour, so that a cell thinner than a pixel still shows.
                EXPECT_EQ(c->edge, colour);
            }
            if (method == Render_Lit_Flat) {
                // Red 160, green 50, blue 192 scaled by one factor.
                const int r = c->colour & 255, g = (c->colour >> 8) & 255,
                          b = (c->colour >> 16) & 255;
                EXPECT_NEAR(g / 50.0, r / 160.0, 0.02);
                EXPECT_NEAR(b / 192.0, r / 160.0, 0.02);
                EXPECT_LE(r, 160);
            }
        }
        if (method == Render_Solid) {
            EXPECT_EQ(fills, std::set<int>{colour});
        }
        if (method == Render_Lit_Flat) {
            EXPECT_GT(fills.size(), 3u);
        }
    }
    Model3D().Model3D_Render_Method = Render_Lit_Flat;
    EXPECT_TRUE(texts.count("Pattern"));
    EXPECT_TRUE(texts.count("Tervisk-2006 Version: 0.50"));
    EXPECT_TRUE(s.Save_Picture(std::string(TEST_OUTPUT_DIR) + "/tervisk_model3d.png"));

    // The window on opening: "Model 3D" in part 5, Gouraud shading checked, every method
    // offered.
    EXPECT_EQ(winkit::Model_Status_Text(5), "Model 3D");
    EXPECT_TRUE(winkit::Model_Menu_Checked(40054));
    for (int c = 40050; c <= 40055; ++c) EXPECT_TRUE(winkit::Model_Menu_Enabled(c)) << c;
    winkit::Trigger_Model_Command(40051);
    EXPECT_EQ(Model3D().Model3D_Render_Method, Render_Hidden_Lines);
    EXPECT_TRUE(winkit::Model_Menu_Checked(40051));
    EXPECT_FALSE(winkit::Model_Menu_Checked(40054));
    // The scale dialog: a factor out of range is refused and the old ones stay.
    std::array<float, 3> typed{2.0f, 0.19f, 1.0f};
    winkit::Set_Dialog_Responder([&](int number) {
        if (number == 131) {
            winkit::Dlg_Put_Real(1308, typed[0], "(f8.3)");
            winkit::Dlg_Put_Real(1309, typed[1], "(f8.3)");
            winkit::Dlg_Put_Real(1310, typed[2], "(f8.3)");
        }
        if (number == 132) {
            int v = 0;
            winkit::Dlg_Get_Integer(1246, v);
            EXPECT_EQ(v, Model3D().Model.Vertex_Count());
        }
        winkit::Dlg_Press_Button(1);
    });
    winkit::Trigger_Model_Command(40062);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find("Invalid value. Try again."), std::string::npos);
    EXPECT_EQ(Model3D().Model3D_Scale, (std::array<float, 3>{1, 1, 1}));
    typed = {2.0f, 0.5f, 1.0f};
    winkit::Trigger_Model_Command(40062);
    EXPECT_EQ(Model3D().Model3D_Scale, (std::array<float, 3>{2.0f, 0.5f, 1.0f}));
    EXPECT_NEAR(Model3D().X[0], -3.0f, 1e-6);
    winkit::Trigger_Model_Command(40078);
    // The view dialog: the elevation bar at 90 is held at 89.9, the distance bar moves the
    // observer, and the position is shown.
    winkit::Set_Dialog_Responder([](int number) {
        if (number != 123) return;
        winkit::Dlg_Put_Integer(1263, 90);
        winkit::Dlg_User_Change(1263);
        winkit::Dlg_Put_Integer(1262, 10);
        winkit::Dlg_User_Change(1262);
        EXPECT_NE(winkit::Dlg_Get_Text(1269).find("10.00"), std::string::npos);
        winkit::Save_Dialog_Picture(std::string(TEST_OUTPUT_DIR) +
                                    "/tervisk_model3d_view_dialog.png");
        winkit::Dlg_Press_Button(1257);
    });
    winkit::Trigger_Model_Command(40047);
    EXPECT_EQ(Model3D().Observer[0], 89.9f);
    EXPECT_EQ(Model3D().Observer[2], 10.0f);
    EXPECT_NEAR(Model3D().Observer_Position[1], 10.0 * std::sin(89.9 * M_PI / 180.0), 1e-4);
    EXPECT_EQ(winkit::Model_Status_Text(4), " Elevation :    89.90");
    winkit::Set_Dialog_Responder([](int number) {
        if (number != 130) return;
        winkit::Dlg_Put_Integer(1259, 90);
        winkit::Dlg_User_Change(1259);
        winkit::Dlg_Press_Button(2);
    });
    winkit::Trigger_Model_Command(40046);
    EXPECT_NEAR(Model3D().Light_Position[0], 12.0 * std::cos(M_PI / 4), 1e-4);
    EXPECT_NEAR(Model3D().Light_Position[2], 0.0, 1e-4);
    // Saving under a name the save dialog returns: the OBJ beside its materials.
    winkit::Set_Save_Dialog_Responder(
        [this](const winkit::File_Dialog&) -> std::optional<std::string> {
            return Path("seen.dat");
        });
    winkit::Trigger_Model_Command(40223);
    EXPECT_TRUE(std::filesystem::exists(Path("seen.obj")));
    EXPECT_TRUE(std::filesystem::exists(Path("seen.mtl")));
    // The same name again is asked about as the files it writes: No shows the dialog again, and
    // cancelling it leaves them byte for byte; a user's own materials file beside a new name
    // counts too.
    console_test::Write_File(Path("seen.obj"), "my own model\r\n");
    console_test::Write_File(Path("lit.mtl"), "my own materials");
    for (const char* typed : {"seen.dat", "seen", "lit"}) {
        SCOPED_TRACE(typed);
        std::deque<std::optional<std::string>> names = {Path(typed), std::nullopt};
        winkit::Set_Save_Dialog_Responder(
            [&](const winkit::File_Dialog&) { return window_test::Next_Choice(names); });
        boxes.clear();
        box_answer = winkit::Result_No;
        winkit::Trigger_Model_Command(40223);
        const std::string asked = std::string(typed) == "lit" ? Path("lit.mtl") : Path("seen.obj");
        // The notice of the format first, then the question.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1], "The file " + asked + " exists already. Replace it?");
        EXPECT_TRUE(names.empty());
    }
    EXPECT_EQ(console_test::Read_File(Path("seen.obj")), "my own model\r\n");
    EXPECT_EQ(console_test::Read_File(Path("lit.mtl")), "my own materials");
    EXPECT_FALSE(std::filesystem::exists(Path("lit.obj")));
    box_answer = winkit::Result_Yes_Or_OK;
    // The animation runs on the window's timer until stopped; what cannot change it is greyed:
    // Stop and the directions while it stands still, the speed and direction it runs at.
    const int play_high = 40040, play_medium = 40060, play_low = 40071, stop = 40059,
              clockwise = 40073, anti_clockwise = 40074;
    auto enabled = [](std::initializer_list<int> ids) {
        std::vector<bool> on;
        for (int id : ids) on.push_back(winkit::Model_Menu_Enabled(id));
        return on;
    };
    const auto animation = {play_high, play_medium, play_low, stop, clockwise, anti_clockwise};
    EXPECT_EQ(enabled(animation), (std::vector<bool>{true, true, true, false, false, false}));
    winkit::Trigger_Model_Command(play_medium);
    EXPECT_TRUE(winkit::Model_Timer_Running());
    EXPECT_EQ(Model3D().Model3D_Step, 2.0f);
    EXPECT_EQ(enabled(animation), (std::vector<bool>{true, false, true, true, false, true}));
    winkit::Trigger_Model_Command(anti_clockwise);
    EXPECT_EQ(Model3D().Model3D_Step, -2.0f);
    EXPECT_EQ(enabled(animation), (std::vector<bool>{true, true, true, true, true, false}));
    winkit::Trigger_Model_Command(stop);
    EXPECT_FALSE(winkit::Model_Timer_Running());
    EXPECT_EQ(enabled(animation), (std::vector<bool>{true, true, true, false, false, false}));
    // There is one format to save the model in, under its own item.
    EXPECT_FALSE(winkit::Model_Menu_Enabled(40032));
    winkit::Trigger_Model_Command(40041);
    EXPECT_EQ(Model3D_Window_Handle(), 0);
    winkit::Set_Dialog_Responder(nullptr);
    winkit::Set_Save_Dialog_Responder(nullptr);
}

}  // namespace

namespace {

// The highest point of the surface as a render method draws it (fractions of the picture):
// the wireframe's rows, the cells' outlines or fills, or the lit cells' corners.
double Surface_Top(const winkit::Graphics_Surface& s, int colour) {
    double top = -1e9;
    for (const auto& shape : s.Record()) {
        if (shape.kind == winkit::Shape_Kind::Line && shape.colour == colour)
            top = std::max({top, shape.fy1, shape.fy2});
        if (shape.kind == winkit::Shape_Kind::Polygon || shape.kind == winkit::Shape_Kind::Shaded)
            for (const auto& p : shape.fpoints) top = std::max(top, p[1]);
    }
    return top;
}

// A time-of-flight series of 2000 points and eight patterns with peaks one point wide, as the
// model window shows it: every render method draws the same surface, with the peaks at their
// height, and no two texts of the picture cover each other.
TEST_F(Model_3D, EveryRenderMethodShowsTheSamePeaksAndTheLabelsStandApart) {
    XSpace().XAxis_Title = "TOF (\xc2\xb5sec)";
    const float x0 = 1866.9f, dx = (87789.3f - 1866.9f) / 1999.0f;
    const int peak = 1001;  // between the nodes of any even spacing of about 120
    std::map<int, double> tops[2];
    for (int with_peak = 0; with_peak <= 1; ++with_peak) {
        Grid_Of(2000, 8, x0, dx, [&](int i, int k) {
            return 10.0f + (with_peak && i == peak && k == 5 ? 1000.0f : 0.0f) +
                   (i == 400 ? 300.0f : 0.0f);
        });
        Model3D_Open_State();
        winkit::Graphics_Surface s(800, 600);
        for (int method : {Render_Wireframe, Render_Hidden_Lines, Render_Solid, Render_Lit_Flat,
                           Render_Lit_Gouraud, Render_Lit_Phong}) {
            SCOPED_TRACE(method);
            Model3D().Model3D_Render_Method = method;
            Draw_Model3D(s);
            tops[with_peak][method] = Surface_Top(s, Model3D().Model3D_Colour);
            if (!with_peak) continue;
            EXPECT_TRUE(s.Save_Picture(std::string(TEST_OUTPUT_DIR) + "/tervisk_model3d_tof_" +
                                       std::to_string(method) + ".png"));
            struct Box {
                std::string text;
                double left, right, bottom, top;
            };
            std::vector<Box> boxes;
            std::set<std::string> texts;
            for (const auto& t : s.Record()) {
                if (t.kind != winkit::Shape_Kind::Text) continue;
                const double w = s.Text_Width(t.text);
                const double left = t.alignment == winkit::Align_Right    ? t.fx1 - w
                                    : t.alignment == winkit::Align_Centre ? t.fx1 - w / 2
                                                                          : t.fx1;
                boxes.push_back(
                    {t.text, left, left + w, t.fy1 - t.char_height / 2, t.fy1 + t.char_height / 2});
                texts.insert(t.text);
            }
            for (const char* label : {"1866.9", "87789.3", "TOF (\xc2\xb5sec)", "1.0", "8.0"})
                EXPECT_TRUE(texts.count(label)) << label;
            for (std::size_t a = 0; a < boxes.size(); ++a)
                for (std::size_t b = a + 1; b < boxes.size(); ++b) {
                    const Box &p = boxes[a], &q = boxes[b];
                    EXPECT_FALSE(p.left < q.right && q.left < p.right && p.bottom < q.top &&
                                 q.bottom < p.top)
                        << "\"" << p.text << "\" covers \"" << q.text << "\"";
                }
        }
    }
    // Where the highest grid point of the last grid (the one-point peak) stands in the
    // picture, seen as the window sees the model; its node lies a few points beside it.
    const Model3D_State& m = Model3D();
    winkit::Viewpoint3D view;
    view.eye = {m.Observer_Position[0], m.Observer_Position[1], m.Observer_Position[2]};
    view.field_of_view = 2.0 * std::atan(1.0 / 4.4) * 180.0 / 3.14159265358979;
    double highest = -1e9;
    for (std::size_t p = 0; p < m.X.size(); ++p)
        highest = std::max(
            highest, winkit::Project_Point3D(view, 800.0 / 600.0, {m.X[p], m.Y[p], m.Z[p]}).fy);
    for (int method = Render_Wireframe; method <= Render_Lit_Phong; ++method) {
        SCOPED_TRACE(method);
        EXPECT_NEAR(tops[1][method], tops[1][Render_Wireframe], 1e-9);
        EXPECT_NEAR(tops[0][method], tops[0][Render_Wireframe], 1e-9);
        EXPECT_NEAR(tops[1][method], highest, 0.005);
    }
}

}  // namespace

namespace {

// Whether a pixel is drawn on: at least about half covered by a shape of the model's colours, so
// that the faint fringe of a smoothed line counts no more than that of a polygon's edge.
bool Drawn_On(int colour) {
    int apart = 0;
    for (int shift : {0, 8, 16})
        apart = std::max(
            apart, std::abs(((colour >> shift) & 255) - ((Model3D_Background >> shift) & 255)));
    return apart >= 64;
}

// The top outline of the model in a picture: for each pixel column of the surface's reach on the
// screen, the row of its highest pixel drawn on (counted down from the top), or the picture's
// height where there is none.
std::vector<int> Top_Outline(const winkit::Pixel_Buffer& p, int first, int last) {
    std::vector<int> top;
    for (int x = first; x <= last; ++x) {
        int y = 0;
        while (y < p.height && !Drawn_On(p.At(x, y))) ++y;
        top.push_back(y);
    }
    return top;
}

// A series with tall peaks one point wide, in one pattern and across all of them, and slow
// bumps, seen from the window's first place and from another: the six render methods draw one
// surface, whose top outline, column by column, is the wireframe's within a line's width.
TEST_F(Model_3D, EveryRenderMethodDrawsTheWireframesOutline) {
    Grid_Of(2000, 8, 1866.9f, 43.0f, [](int i, int k) {
        float y = 10.0f + 40.0f * std::exp(-std::pow((i - 1500) / 150.0f, 2.0f));
        if (i % 250 == 17) y += 600.0f;        // across every pattern
        if (i == 1201 && k == 3) y += 900.0f;  // in one pattern alone
        if (i == 640 && k == 7) y += 400.0f;
        return y;
    });
    Model3D_Open_State();
    const int width = 800, height = 600;
    for (const std::array<float, 3> observer :
         {std::array<float, 3>{22.5f, -45.0f, 20.0f}, std::array<float, 3>{40.0f, 30.0f, 14.0f}}) {
        SCOPED_TRACE(observer[1]);
        Model3D().Observer = observer;
        Set_Observer_Position();
        const Model3D_State& m = Model3D();
        winkit::Viewpoint3D view;
        view.eye = {m.Observer_Position[0], m.Observer_Position[1], m.Observer_Position[2]};
        view.field_of_view = 2.0 * std::atan(1.0 / 4.4) * 180.0 / 3.14159265358979;
        double left = 1.0, right = 0.0;
        for (std::size_t p = 0; p < m.X.size(); ++p) {
            const double u =
                winkit::Project_Point3D(view, double(width) / height, {m.X[p], m.Y[p], m.Z[p]}).fx;
            left = std::min(left, u), right = std::max(right, u);
        }
        const int first = static_cast<int>(std::ceil(left * width)) + 1,
                  last = static_cast<int>(std::floor(right * width)) - 1;
        ASSERT_GT(last - first, 100);
        std::map<int, std::vector<int>> outline;
        for (int method = Render_Wireframe; method <= Render_Lit_Phong; ++method) {
            Model3D().Model3D_Render_Method = method;
            winkit::Graphics_Surface s(width, height);
            Draw_Model3D(s);
            outline[method] = Top_Outline(s.Pixels(), first, last);
            EXPECT_TRUE(s.Save_Picture(std::string(TEST_OUTPUT_DIR) + "/tervisk_model3d_outline_" +
                                       std::to_string(static_cast<int>(observer[1])) + "_" +
                                       std::to_string(method) + ".png"));
        }
        const std::vector<int>& wire = outline[Render_Wireframe];
        // The peaks stand high above the floor: the outline rises by more than 100 pixels.
        const auto [highest, lowest] = std::minmax_element(wire.begin(), wire.end());
        EXPECT_GT(*lowest - *highest, 100);
        for (int method = Render_Hidden_Lines; method <= Render_Lit_Phong; ++method) {
            SCOPED_TRACE(method);
            double sum = 0;
            int worst = 0;
            const std::vector<int>& drawn = outline[method];
            for (std::size_t x = 0; x < wire.size(); ++x) {
                // A line's smoothed edge may reach into the next column: each outline is taken
                // as it stands in the column or in one of its two neighbours.
                int d = std::abs(drawn[x] - wire[x]);
                for (std::size_t n : {x - 1, x + 1})
                    if (n < wire.size())
                        d = std::min(
                            {d, std::abs(drawn[n] - wire[x]), std::abs(drawn[x] - wire[n])});
                sum += d;
                worst = std::max(worst, d);
            }
            EXPECT_LE(sum / wire.size(), 1.0) << "pixels apart on average";
            EXPECT_LE(worst, 6) << "pixels apart at most";
        }
    }
}

}  // namespace
