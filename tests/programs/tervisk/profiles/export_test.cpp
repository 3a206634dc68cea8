// Export of a loaded profile: the free-format file on an equidistant grid (the spline checked
// against scipy's clamped cubic spline, make_export_reference.py), the XYDATA file with a
// window and a linear background removed, both read back by the pattern module's readers.

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

#include "patterns/diffraction_patterns.h"
#include "profiles/tvsk_export.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "support/number_fields_window.h"
#include "tvsk_main.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace tervisk;
using console_test::File_Lines;
using console_test::Read_File;
using console_test::Write_File;
namespace fs = std::filesystem;

Diffraction_Pattern profile(const std::vector<float>& x, const std::vector<float>& y,
                            const std::string& title = "exported") {
    Diffraction_Pattern p;
    const int n = static_cast<int>(x.size());
    p.npts = n;
    p.x.resize(n);
    p.y.resize(n);
    p.sigma.resize(n);
    for (int i = 1; i <= n; ++i) {
        p.x(i) = x[static_cast<std::size_t>(i - 1)];
        p.y(i) = y[static_cast<std::size_t>(i - 1)];
        p.sigma(i) = 4.0f * static_cast<float>(i);  // variances
    }
    p.xmin = x.front();
    p.xmax = x.back();
    p.title = title;
    p.scat_var = "2theta";
    return p;
}

class Export : public tervisk_test::Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        winkit::Set_Save_Dialog_Responder([this](const winkit::File_Dialog& d) -> std::optional<std::string> {
            EXPECT_EQ(d.title, "Export Pattern File");
            if (save_name.empty()) return std::nullopt;
            return save_name;
        });
    }
    std::string save_name;
};

TEST_F(Export, GridFollowsTheClampedSpline) {
    struct Case {
        std::vector<float> x, y, reference;
    };
    const Case cases[] = {
        {{10.0f, 10.5f, 11.5f}, {100.0f, 250.0f, 180.0f}, {100.0f, 267.1875f, 180.0f}},
        {{5.0f, 5.3f, 5.9f, 6.0f, 6.8f, 7.5f},
         {12.5f, 40.0f, 33.0f, 35.5f, 8.25f, 20.0f},
         {12.5f, 42.1055266f, 35.5f, 20.6982565f, 7.8673945f, 20.0f}},
    };
    for (const Case& c : cases) {
        std::vector<float> grid;
        float step = 0;
        std::string message;
        ASSERT_TRUE(Equidistant_Grid(profile(c.x, c.y), grid, step, message)) << message;
        ASSERT_EQ(grid.size(), c.reference.size());
        for (std::size_t i = 0; i < grid.size(); ++i)
            EXPECT_NEAR(grid[i], c.reference[i], 1e-5 * std::abs(c.reference[i])) << i;
    }
    std::vector<float> grid;
    float step = 0;
    std::string message;
    EXPECT_FALSE(Equidistant_Grid(profile({1.0f}, {2.0f}), grid, step, message));
    EXPECT_EQ(message, "Number of Points to Save was Wrong!");
    EXPECT_FALSE(Equidistant_Grid(profile({3.0f, 2.0f, 4.0f}, {1.0f, 1.0f, 1.0f}), grid, step, message));
}

TEST_F(Export, DecimalsOfTheFields) {
    const std::pair<float, int> cases[] = {{0.0f, 4},    {99.4f, 4},  {99.6f, 3},   {999.4f, 3},
                                           {999.6f, 2},  {9999.4f, 2}, {9999.6f, 1}, {5.0e5f, 1},
                                           {-0.6f, 1}};
    for (const auto& [m, d] : cases) EXPECT_EQ(DAT_Decimals(m), d) << m;
}

TEST_F(Export, DatFileReadsBack) {
    Store().Profiles[1] = profile({10.0f, 10.5f, 11.5f}, {100.0f, 250.0f, 180.0f}, "first");
    Store().Profiles[2] = profile({10.0f, 10.5f, 11.5f}, {10.0f, 25.0f, 18.0f}, "second one");
    Store().nperfiles = 2;
    Store().Profile_Selected[1] = false;
    save_name = Path("pattern");  // no dot: the extension is added
    ihand_winroot(40208);
    const std::vector<std::string> lines = File_Lines(Path("pattern.dat"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "      10.000000       0.750000      11.500000  second one");
    // The second profile's largest value 26.72 gives four decimals.
    EXPECT_EQ(lines[1].size(), 24u);
    EXPECT_EQ(lines[1].substr(0, 8), " 10.0000");
    EXPECT_EQ(lines[1], " 10.0000 26.7188 18.0000");
    // The pattern module's reader takes files of more than ten points: twelve, irregular.
    std::vector<float> x, y;
    for (int i = 0; i < 12; ++i) {
        x.push_back(20.0f + 0.1f * static_cast<float>(i) + (i % 3 == 1 ? 0.03f : 0.0f));
        y.push_back(1500.0f + 400.0f * std::sin(static_cast<float>(i)));
    }
    std::vector<float> grid;
    float step = 0;
    std::string message;
    ASSERT_TRUE(Equidistant_Grid(profile(x, y), grid, step, message));
    ASSERT_TRUE(Write_DAT_Pattern(profile(x, y, "twelve"), Path("twelve.dat"), message));
    Diffraction_Pattern back;
    quarnel::Read_Pattern_File(Path("twelve.dat"), back);
    ASSERT_FALSE(quarnel::DiffPattern_Error) << quarnel::DiffPattern_Error_Text;
    ASSERT_EQ(back.npts, 12);
    EXPECT_NE(back.title.find("twelve"), std::string::npos);
    EXPECT_NEAR(back.step, 0.1f, 1e-5f);
    for (int i = 1; i <= 12; ++i) EXPECT_NEAR(back.y(i), grid[static_cast<std::size_t>(i - 1)], 0.006f);
    EXPECT_EQ(File_Lines(Path("twelve.dat")).size(), 3u);  // ten values a line
    // An existing file is kept when the user says No.
    box_answer = winkit::Result_No;
    Store().Profile_Selected[1] = true;
    ihand_winroot(40208);
    EXPECT_EQ(File_Lines(Path("pattern.dat"))[0], lines[0]);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "The file exist,\rDo you want overwrite it?");
}

// Values too wide for the fields of eight, or that fill them, are written whole and apart
// (the pattern module reads the file by its words): a large intensity, a deep negative one under
// small positive values. A value that is no number, and a place that cannot be written, are
// refused and leave no file.
TEST_F(Export, DatValuesAreWrittenWholeOrRefused) {
    struct Case {
        std::vector<float> y;
        std::string name;
        std::string message;  // empty: written
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{100.0f, 2.5e6f, 180.0f}, "big.dat", ""},
        {{10.0f, -1000.0f, 18.0f}, "neg.dat", ""},
        {{1.0e5f, 9.9999e6f, 1.0e6f}, "fill.dat", ""},
        {{10.0f, nan, 18.0f}, "nan.dat", "The intensity NaN is not a number"},
        {{10.0f, 20.0f, 18.0f}, "no/such/dir/p.dat", "Unable to write Free Format Pattern File!"},
    };
    for (const Case& c : cases) {
        Store().Profiles[1] = profile({10.0f, 10.5f, 11.5f}, c.y);
        Store().nperfiles = 1;
        save_name = Path(c.name);
        boxes.clear();
        ihand_winroot(40208);
        if (!c.message.empty()) {
            ASSERT_EQ(boxes.size(), 1u) << c.name;
            EXPECT_EQ(boxes[0].rfind(c.message, 0), 0u) << boxes[0];
            EXPECT_FALSE(fs::exists(Path(c.name)));
            continue;
        }
        EXPECT_TRUE(boxes.empty()) << c.name << ": " << (boxes.empty() ? "" : boxes[0]);
        // The grid's values, each a word of its own.
        std::vector<float> grid;
        float step = 0;
        std::string message;
        ASSERT_TRUE(Equidistant_Grid(Store().Profiles[1], grid, step, message));
        const std::vector<std::string> lines = File_Lines(Path(c.name));
        ASSERT_EQ(lines.size(), 2u) << c.name;
        std::istringstream words(lines[1]);
        for (const float v : grid) {
            std::string w;
            ASSERT_TRUE(static_cast<bool>(words >> w)) << lines[1];
            EXPECT_NEAR(std::stod(w), v, 0.05 + 1e-7 * std::fabs(v)) << c.name << ": " << lines[1];
        }
    }
    EXPECT_EQ(Store().nperfiles, 1);
}

TEST_F(Export, XysWindowAndBackground) {
    Store().Profiles[1] = profile({10.0f, 10.5f, 11.0f, 11.5f}, {100.0f, 250.0f, 180.0f, 90.0f});
    Store().nperfiles = 1;
    winkit::Set_Form_Responder([](winkit::Dialog_Resource& d) {
        EXPECT_EQ(d.title, "Export Data as *.xys");
        EXPECT_EQ(winkit::Find_Control(d, 1674)->value, "10.0000");
        EXPECT_EQ(winkit::Find_Control(d, 1681)->value, "11.5000");
        winkit::Find_Control(d, 1674)->value = "10.5";
        winkit::Find_Control(d, 1681)->value = "11.0";
        winkit::Find_Control(d, 1685)->value = "2";
        winkit::Find_Control(d, 1686)->value = "-10";
        return true;
    });
    save_name = Path("out");
    ihand_winroot(40209);
    const std::vector<std::string> lines = File_Lines(Path("out.xys"));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "XYDATA");
    EXPECT_EQ(lines[1], "TITLE: exported");
    EXPECT_EQ(lines[3], "! File name: " + Path("out.xys"));
    EXPECT_EQ(lines[4], "! Scattering variable: 2theta");
    EXPECT_EQ(lines[5], "! 2theta     Intensity");
    // 250 - (2 * 10.5 - 10) = 239 and sqrt(8); 180 - 12 = 168 and sqrt(12).
    EXPECT_EQ(lines[6], "       10.5000          239.0000          2.8284");
    EXPECT_EQ(lines[7], "       11.0000          168.0000          3.4641");
    Diffraction_Pattern back;
    quarnel::Read_Pattern_File(Path("out.xys"), back, "XYSIGMA");
    ASSERT_FALSE(quarnel::DiffPattern_Error) << quarnel::DiffPattern_Error_Text;
    ASSERT_EQ(back.npts, 2);
    EXPECT_NEAR(back.y(1), 239.0f, 1e-3f);
    EXPECT_NEAR(back.sigma(2), 12.0f, 1e-2f);  // read back as a variance
    // The profile itself is unchanged; a cancelled dialog writes nothing.
    EXPECT_EQ(Store().Profiles[1].y(2), 250.0f);
    winkit::Set_Form_Responder([](winkit::Dialog_Resource&) { return false; });
    save_name = Path("other");
    ihand_winroot(40209);
    EXPECT_FALSE(fs::exists(Path("other.xys")));
    // One point window, and an unwritable place.
    std::string message;
    ASSERT_TRUE(Write_XYS_Pattern(Store().Profiles[1], Path("one.xys"), 11.0f, 11.0f, 0, 0, message));
    EXPECT_EQ(File_Lines(Path("one.xys")).size(), 7u);
    EXPECT_FALSE(Write_XYS_Pattern(Store().Profiles[1], Path("no/dir/x.xys"), 0, 20, 0, 0, message));
    EXPECT_EQ(message, "Unable to write XY Pattern File!");
}

// The four fields of the form are fields a user types into, each read whole: a damaged number
// is refused naming the field and the form comes back with what was typed (Cancel then writes
// nothing), each valid form is the value the export takes.
TEST_F(Export, XysFieldsAreTypedAndReadWhole) {
    const Diffraction_Pattern p = profile({10.0f, 10.5f, 11.0f}, {1.0f, 2.0f, 3.0f});
    struct Typed {
        int id;
        const char* label;
        const char* name;  // as a refusal names the field
        float XYS_Window::*member;
    };
    const std::vector<Typed> typed = {{1674, "Xmin =", "Xmin", &XYS_Window::xmin},
                                      {1681, "Xmax =", "Xmax", &XYS_Window::xmax},
                                      {1685, "A =", "A", &XYS_Window::a},
                                      {1686, "B =", "B", &XYS_Window::b}};
    XYS_Window held{};
    std::vector<field_inventory::Field> fields;
    for (const Typed& t : typed) {
        const auto enter = [&, t](const std::string& text) {
            int shown = 0;
            winkit::Set_Form_Responder([&](winkit::Dialog_Resource& d) {
                for (const Typed& f : typed) {
                    const winkit::Dialog_Control* c = winkit::Find_Control(d, f.id);
                    EXPECT_TRUE(c && c->kind == winkit::Dialog_Control_Kind::Edit &&
                                c->text == f.label)
                        << f.label << " is no field one can type into";
                }
                if (shown++ > 0) return false;
                winkit::Find_Control(d, t.id)->value = text;
                return true;
            });
            XYS_Window w;
            if (Ask_XYS_Window(p, w)) held = w;
        };
        fields.push_back({std::string("the field ") + t.name, false, enter,
                          [&held, t] { return static_cast<double>(held.*t.member); }});
    }
    field_inventory::Check_Fields(fields, boxes);
    // An empty field is said, naming it, and the form shown again.
    boxes.clear();
    int shown = 0;
    winkit::Set_Form_Responder([&](winkit::Dialog_Resource& d) {
        if (shown++ > 0) return false;
        winkit::Find_Control(d, 1685)->value = "  ";
        return true;
    });
    XYS_Window w;
    EXPECT_FALSE(Ask_XYS_Window(p, w));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(boxes, std::vector<std::string>{"No number is given in the field A"});
}

// Limits left as the form shows them are the profile's own, whose end points have more
// decimals than the four shown: every point is written.
TEST_F(Export, XysLimitsLeftAsShownKeepTheEndPoints) {
    Store().Profiles[1] = profile({10.00006f, 10.5f, 11.49994f}, {100.0f, 250.0f, 180.0f});
    Store().nperfiles = 1;
    winkit::Set_Form_Responder([](winkit::Dialog_Resource& d) {
        EXPECT_EQ(winkit::Find_Control(d, 1674)->value, "10.0001");
        EXPECT_EQ(winkit::Find_Control(d, 1681)->value, "11.4999");
        return true;
    });
    save_name = Path("ends.xys");
    ihand_winroot(40209);
    const std::vector<std::string> lines = File_Lines(Path("ends.xys"));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[6], "       10.0001          100.0000          2.0000");
    EXPECT_EQ(lines[8], "       11.4999          180.0000          3.4641");
}

}  // namespace
