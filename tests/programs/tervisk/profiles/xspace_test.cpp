// The abscissa spaces: admission of a new profile into each present space, the conversions
// between 2theta, TOF, d, Q and s against values worked out independently, and the grids and
// small dialogs answered by responders.

#include <cmath>

#include "programs/tervisk/tervisk_test_support.h"
#include "support/number_fields_window.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace tervisk;

class Abscissa : public tervisk_test::Workbench_Test {
  protected:
    // Profile n of variable v with abscissae xs and the two constants a, b.
    void Load(int n, const std::string& v, std::vector<float> xs, float a = 0, float b = 0) {
        Profile_Store& s = Store();
        Diffraction_Pattern& p = s.Profiles[n];
        p = Diffraction_Pattern{};
        p.scat_var = v;
        p.npts = static_cast<int>(xs.size());
        p.x.resize(p.npts);
        p.y.resize(p.npts);
        for (int i = 1; i <= p.npts; ++i) {
            p.x(i) = xs[static_cast<std::size_t>(i - 1)];
            p.y(i) = static_cast<float>(i);
        }
        p.wavelengths(1) = a;
        p.wavelengths(2) = b;
        s.Extras[n] = Profile_Extras{};
        s.Extras[n].filename = "p" + std::to_string(n);
        s.nperfiles = std::max(s.nperfiles, n);
    }
    // Admits profile 2 of variable v into the space of profile 1 (of variable first, in
    // space `space`): the message, blank when accepted.
    std::string Admit(const std::string& space, const std::string& v) {
        XSpace().xspace = space;
        Load(2, v, {20, 40, 60}, v == "TOF" ? 5000.0f : 1.5406f);
        std::string message;
        return Check_XSpace_Compatibility(Store().Profiles[2], Store().Extras[2], message)
                   ? message
                   : std::string();
    }
};

TEST_F(Abscissa, AdmissionTable) {
    const std::string sv = "It is not possible to merge different scattering variables";
    const std::string xs = "It is not possible to merge different x-spaces";
    const std::string nc = "conversion of xspace is not permitted";
    struct Case {
        std::string space, variable, message;
    };
    const Case cases[] = {
        {"2theta", "2theta", ""},
        {"2theta", "TOF", "Present space: 2theta, file in TOF,\r" + sv + " "},
        {"2theta", "mono", "Present Space: 2theta, file type Integrated Intensity,\r" + nc},
        {"2theta", "Time", "Present Space: 2theta, file type: General Abcisa,\r" + xs},
        {"2theta", "2Theta", "Unknown scattering variable: 2Theta"},
        {"TOF", "2theta", "Present space: TOF, file in 2theta,\r" + sv},
        {"TOF", "TOF", ""},
        {"TOF", "mono", "Present space: TOF, file type Integrated Intensity,\r" + nc},
        {"mono", "2theta", "Present space: Integrated Intensity, file in 2theta,\r" + nc},
        {"mono", "mono",
         "Present space: Integrated Intensity, file type Integrated Intensity,\r"
         "only one profile of type Integrated Intensity can be plotted at same time"},
        {"d-space", "2theta", ""},
        {"d-space", "TOF", ""},
        {"d-space", "mono",
         "Present space: d-spacing, file type Integrated Intensity,\r"
         "only a single Integrated Intensity type is allowed at the same time"},
        {"q-space", "Energy", "Present Space: q-space, file type: General Abcisa,\r" + xs},
        {"s-space", "2theta", ""},
        {"Time", "Time", ""},
        {"Time", "Frequency", "Present Space: Time, file type General Abcisa \r" + xs},
        {"Lambda", "2theta", "Present space: Lambda, file in 2Theta,\r" + xs},
        {"Lambda", "mono", "Present Space: Lambda, file type Integrated Intensity \r" + xs},
        {"Weird", "2theta", "Tervisk in unknown X-space "},
    };
    for (const Case& c : cases) EXPECT_EQ(Admit(c.space, c.variable), c.message) << c.space << " " << c.variable;
    // The first profile sets the space.
    XSpace().xspace = "----";
    Load(1, "Time", {1, 2, 3});
    std::string message;
    EXPECT_FALSE(Check_XSpace_Compatibility(Store().Profiles[1], Store().Extras[1], message));
    EXPECT_EQ(XSpace().xspace, "Time");
    EXPECT_EQ(XSpace().YAxis_Title, "F(time)");
}

// The units in the axis titles are UTF-8 (the text the window draws): micro, U+00B5, is the
// bytes C2 B5 and the angstrom sign, U+00C5, C3 85.
TEST_F(Abscissa, AxisTitlesWriteTheirUnitsInUtf8) {
    const std::pair<const char*, const char*> cases[] = {
        {"TOF", "TOF (\xc2\xb5sec)"},
        {"d-space", "d-spacing (\xc3\x85)"},
        {"q-space", "Q (\xc3\x85-1)"},
        {"s-space", "s (\xc3\x85-1)"},
    };
    for (const auto& [space, title] : cases) {
        Set_Axis_Titles(space);
        EXPECT_EQ(XSpace().XAxis_Title, title) << space;
    }
}

TEST_F(Abscissa, AdmissionIntoQConvertsTheNewProfile) {
    EXPECT_EQ(Admit("q-space", "2theta"), "");
    const auto& p = Store().Profiles[2];
    // Q = 4 pi sin(theta) / lambda, ascending.
    const double lambda = 1.5406;
    for (int i = 1; i <= 3; ++i) {
        const double t = 20.0 * i;
        EXPECT_NEAR(p.x(i), 4.0 * M_PI * std::sin(t / 2.0 * M_PI / 180.0) / lambda, 2e-5);
    }
    // Without a wavelength the small dialog asks; zero again refuses, Cancel refuses too.
    int asked = 0;
    std::string typed = "0";
    winkit::Set_Form_Responder([&](winkit::Dialog_Resource& d) {
        ++asked;
        EXPECT_EQ(d.title, "Set lambda to...");
        if (typed.empty()) return false;
        winkit::Find_Control(d, 1314)->value = typed;
        return true;
    });
    XSpace().xspace = "q-space";
    Load(2, "2theta", {20, 40, 60}, 0.0f);
    std::string message;
    EXPECT_TRUE(Check_XSpace_Compatibility(Store().Profiles[2], Store().Extras[2], message));
    EXPECT_EQ(message, "lambda<=0 - Value incorrect for p2\rOperation cancelled.");
    typed.clear();
    EXPECT_TRUE(Check_XSpace_Compatibility(Store().Profiles[2], Store().Extras[2], message));
    EXPECT_EQ(message, "Load profile cancelled");
    typed = "1.5406";
    EXPECT_FALSE(Check_XSpace_Compatibility(Store().Profiles[2], Store().Extras[2], message));
    EXPECT_EQ(asked, 3);
    EXPECT_NEAR(Store().Profiles[2].x(3), 4.0 * M_PI * std::sin(M_PI / 6.0) / lambda, 2e-5);
}

// The small dialog of a time-of-flight profile: a constant left as shown is kept whole, not
// cut to the four decimals it shows.
TEST_F(Abscissa, AConstantLeftAsShownIsKeptWhole) {
    winkit::Set_Form_Responder([](winkit::Dialog_Resource& d) {
        EXPECT_EQ(d.title, "Set dtt1/dtt2 to...");
        EXPECT_EQ(winkit::Find_Control(d, 1317)->value, "-0.1235");
        winkit::Find_Control(d, 1316)->value = "7000";
        return true;
    });
    XSpace().xspace = "d-space";
    Load(2, "TOF", {1000, 2000, 3000}, 0.0f, -0.12345f);
    std::string message;
    Check_XSpace_Compatibility(Store().Profiles[2], Store().Extras[2], message);
    EXPECT_EQ(Store().Profiles[2].wavelengths(1), 7000.0f) << message;
    EXPECT_EQ(Store().Profiles[2].wavelengths(2), -0.12345f);
}

TEST_F(Abscissa, ConversionsAndBack) {
    // 2theta 20, 40, 60 at 1.5406 A: d = lambda / (2 sin theta), ascending.
    Load(1, "2theta", {20, 40, 60}, 1.5406f);
    Store().Extras[1].nexcl = 2;
    Store().Extras[1].excl_min[1] = 0.0f;  // invalid in d: reported and deleted
    Store().Extras[1].excl_max[1] = 5.0f;
    Store().Extras[1].excl_min[2] = 30.0f;
    Store().Extras[1].excl_max[2] = 50.0f;
    XSpace().xspace = "2theta";
    std::string message;
    ASSERT_FALSE(Convert_XSpace("d-space", message)) << message;
    const auto& p = Store().Profiles[1];
    const float d[] = {1.54060f, 2.25221f, 4.43598f};
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(p.x(i), d[i - 1], 1e-5f);
    EXPECT_EQ(p.y(1), 3.0f);  // the points reversed with their intensities
    EXPECT_FLOAT_EQ(p.xmin, p.x(1));
    ASSERT_EQ(Store().Extras[1].nexcl, 1);
    EXPECT_NEAR(Store().Extras[1].excl_min[1], 1.5406 / (2 * std::sin(25.0 * M_PI / 180)), 1e-5);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The excluded region No.   1 of\rp1 contains an invalid value.\r"
                        "This excluded region will be deleted");
    EXPECT_EQ(XSpace().xspace, "d-space");
    EXPECT_TRUE(Convert_XSpace("d-space", message));
    EXPECT_EQ(message, "Same xspace...");
    ASSERT_FALSE(Convert_XSpace("q-space", message));
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(p.x(i), 2 * M_PI / d[3 - i], 1e-5);
    ASSERT_FALSE(Convert_XSpace("s-space", message));
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(p.x(i), 1.0 / d[3 - i], 1e-6);
    ASSERT_FALSE(Convert_XSpace("2theta", message));
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(p.x(i), 20.0f * i, 2e-4f);
    EXPECT_TRUE(Convert_XSpace("TOF", message));
    EXPECT_EQ(message, "Fault in Tervisk: Impossible to convert 2theta -> TOF");
    XSpace().MixedScatVar = true;
    EXPECT_TRUE(Convert_XSpace("2theta", message));
    EXPECT_EQ(message, "Same xspace...");
    XSpace().xspace = "Lambda";
    EXPECT_TRUE(Convert_XSpace("d-space", message));
    EXPECT_EQ(message, "Tervisk in unknown xspace : Lambda");
}

TEST_F(Abscissa, TimeOfFlightThroughTheQuadraticRelation) {
    // TOF = dtt1 d + dtt2 d^2.
    EXPECT_FLOAT_EQ(TOF_To_D(10000.0f, 5000.0f, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(TOF_To_D(10400.0f, 5000.0f, 100.0f), 2.0f);
    EXPECT_NEAR(TOF_To_D(10040.0f, 5000.0f, 10.0f), 2.0f, 1e-6f);  // a small dtt2 counts too
    EXPECT_NEAR(TOF_To_D(9960.0f, 5000.0f, -10.0f), 2.0f, 1e-6f);
    const std::vector<float> t = {3000, 7000, 12000, 20000, 45000};
    Load(1, "TOF", t, 7450.0f, -1.3f);
    XSpace().xspace = "TOF";
    std::string message;
    ASSERT_FALSE(Convert_XSpace("d-space", message)) << message;
    ASSERT_FALSE(Convert_XSpace("TOF", message)) << message;
    for (int i = 1; i <= 5; ++i)
        EXPECT_NEAR(Store().Profiles[1].x(i), t[static_cast<std::size_t>(i - 1)], 1e-6 * t[i - 1]);
}

TEST_F(Abscissa, TheGridsSetTheConstants) {
    Load(1, "2theta", {20, 40}, 0.0f, 1.2f);
    Load(2, "2theta", {20, 40}, 1.0f, 1.3f);
    XSpace().xspace = "2theta";
    bool cancel = false;
    winkit::Set_Dialog_Responder([&](int number) {
        EXPECT_EQ(number, 129);
        EXPECT_EQ(winkit::Dlg_Layout_Faults(), std::vector<std::string>{});
        EXPECT_TRUE(winkit::Save_Dialog_Picture(std::string(TEST_OUTPUT_DIR) +
                                                "/tervisk_wavelength_grid.png"));
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1329), 2);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1329, 2, 3), "1.3000");
        winkit::Dlg_Put_Text(1327, "1.5406");
        winkit::Dlg_Press_Button(1328);  // "Set all"
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1329, 1, 2), "1.5406");
        winkit::Dlg_Press_Button(cancel ? 2 : 1);
    });
    cancel = true;
    std::string message;
    EXPECT_TRUE(Convert_XSpace("d-space", message));
    EXPECT_EQ(message, "Conversion of xspace cancelled");
    EXPECT_EQ(Store().Profiles[1].wavelengths(1), 0.0f);
    cancel = false;
    EXPECT_FALSE(Change_Wavelength());
    EXPECT_FLOAT_EQ(Store().Profiles[1].wavelengths(1), 1.5406f);
    EXPECT_FLOAT_EQ(Store().Profiles[2].wavelengths(1), 1.5406f);
    EXPECT_FLOAT_EQ(Store().Profiles[2].wavelengths(2), 1.3f);
    // A grid left with a zero refuses the conversion and names the file.
    Store().Profiles[1].wavelengths(1) = 0.0f;
    winkit::Set_Dialog_Responder([](int) { winkit::Dlg_Press_Button(1); });
    EXPECT_TRUE(Convert_XSpace("d-space", message));
    EXPECT_EQ(message, "Invalid value of wavelength found in:\rp1\r");
}

// Every number of the grids read whole: a cell or a "Set all" field typed wrong is refused,
// naming it, the dialog open and the constants as they were; each valid form is the constant.
// A cell left as shown gives back the constant whole, not its four decimals.
TEST_F(Abscissa, EveryNumberOfTheGridsIsReadWholeOrRefused) {
    Load(1, "2theta", {20, 40}, 1.54056f, 1.2f);
    Load(2, "2theta", {20, 40}, 1.0f, 1.3f);
    XSpace().xspace = "2theta";
    const auto enter = [](const std::function<void()>& type) {
        return [type](const std::string& typed) {
            winkit::Set_Dialog_Responder([&](int) {
                winkit::Dlg_Put_Text(1327, typed);
                type();
                winkit::Dlg_Press_Button(1);
                if (winkit::Dlg_Open(129)) winkit::Dlg_Press_Button(2);
            });
            Change_Wavelength();
        };
    };
    std::vector<field_inventory::Field> fields = {
        {"the cell Lambda1 of p1", false, {}, [] { return Store().Profiles[1].wavelengths(1); }},
        {"the cell Lambda2 of p2", false, {}, [] { return Store().Profiles[2].wavelengths(2); }},
        {"the field Set wavelength", false, {}, [] { return Store().Profiles[2].wavelengths(1); }},
    };
    fields[0].enter = [](const std::string& t) {
        winkit::Set_Dialog_Responder([t](int) {
            winkit::Dlg_Grid_Put_Text(1329, 1, 2, t);
            winkit::Dlg_Press_Button(1);
            if (winkit::Dlg_Open(129)) winkit::Dlg_Press_Button(2);
        });
        Change_Wavelength();
    };
    fields[1].enter = [](const std::string& t) {
        winkit::Set_Dialog_Responder([t](int) {
            winkit::Dlg_Grid_Put_Text(1329, 2, 3, t);
            winkit::Dlg_Press_Button(1);
            if (winkit::Dlg_Open(129)) winkit::Dlg_Press_Button(2);
        });
        Change_Wavelength();
    };
    fields[2].enter = enter([] { winkit::Dlg_Press_Button(1328); });
    // The kit names a cell by its column and row; the walk looks for what it says of the cell.
    fields[0].what = "Lambda1";
    fields[1].what = "Lambda2";
    field_inventory::Check_Fields(fields, boxes);
    // Left as shown, every constant stays whole.
    Load(1, "2theta", {20, 40}, 1.54056f, 1.23456f);
    winkit::Set_Dialog_Responder([](int) {
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1329, 1, 2), "1.5406");
        winkit::Dlg_Press_Button(1);
    });
    EXPECT_FALSE(Change_Wavelength());
    EXPECT_EQ(Store().Profiles[1].wavelengths(1), 1.54056f);
    EXPECT_EQ(Store().Profiles[1].wavelengths(2), 1.23456f);
    // An empty cell is said, naming it, and the dialog stays open.
    boxes.clear();
    bool open = false;
    winkit::Set_Dialog_Responder([&open](int) {
        winkit::Dlg_Grid_Put_Text(1329, 2, 2, " ");
        winkit::Dlg_Press_Button(1);
        open = winkit::Dlg_Open(129);
        winkit::Dlg_Press_Button(2);
    });
    EXPECT_TRUE(Change_Wavelength());
    EXPECT_TRUE(open);
    EXPECT_EQ(boxes, std::vector<std::string>{"No number is given in the cell Lambda1 of p2"});
}

}  // namespace

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

using namespace tervisk;

// d, Q and s of angles from 5 to 160 degrees at 1.5406 A, and d of times of flight with a
// quadratic term, from numpy in double precision (skipped without the Debian Python).
std::vector<double> Numpy_Values(const std::string& program) {
    if (!std::filesystem::exists("/usr/bin/python3")) return {};
    const std::string command = "/usr/bin/python3 -c \"" + program + "\" 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pclose(pipe) != 0) return {};
    std::istringstream in(out);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

class Abscissa_Numpy : public tervisk_test::Workbench_Test {};

TEST_F(Abscissa_Numpy, ConversionsAgreeWithNumpy) {
    const std::vector<double> v = Numpy_Values(
        "import numpy as np; t=np.linspace(5,160,32); d=1.5406/(2*np.sin(np.radians(t/2))); "
        "print(*np.sort(d)); print(*np.sort(2*np.pi/d)); print(*np.sort(1/d)); "
        "T=np.linspace(3000,45000,32); a=-1.3/7450.0**2; "
        "print(*(2*T/(1+np.sqrt(1+4*a*T))/7450.0))");
    if (v.size() != 128) GTEST_SKIP() << "numpy is not there";
    Profile_Store& s = Store();
    auto load = [&](const std::string& var, float a, float b, float x0, float x1) {
        auto& p = s.Profiles[1];
        p = Diffraction_Pattern{};
        p.scat_var = var;
        p.npts = 32;
        p.x.resize(32);
        p.y.resize(32);
        for (int i = 1; i <= 32; ++i) p.x(i) = x0 + (x1 - x0) * static_cast<float>(i - 1) / 31.0f;
        p.wavelengths(1) = a;
        p.wavelengths(2) = b;
        s.Extras[1] = Profile_Extras{};
        s.nperfiles = 1;
        XSpace().xspace = var;
    };
    std::string message;
    load("2theta", 1.5406f, 1.5444f, 5.0f, 160.0f);
    const char* targets[] = {"d-space", "q-space", "s-space"};
    for (int k = 0; k < 3; ++k) {
        ASSERT_FALSE(Convert_XSpace(targets[k], message)) << message;
        for (int i = 1; i <= 32; ++i) {
            const double want = v[static_cast<std::size_t>(32 * k + i - 1)];
            EXPECT_NEAR(s.Profiles[1].x(i), want, 2e-6 * std::abs(want)) << targets[k] << " " << i;
        }
    }
    load("TOF", 7450.0f, -1.3f, 3000.0f, 45000.0f);
    ASSERT_FALSE(Convert_XSpace("d-space", message)) << message;
    for (int i = 1; i <= 32; ++i)
        EXPECT_NEAR(s.Profiles[1].x(i), v[static_cast<std::size_t>(96 + i - 1)], 1e-6 * v[96 + i - 1]);
}

}  // namespace
