// The numbers lucerno reads from the electron-diffraction plane file and the detector lines of
// its input, which the run time's list reader took on their own: in tables, each setting, plane
// line and detector line against the damaged forms of a number and those the list reader takes
// for one (1+5 for 100000, NaN for a value, 1,5 for 1 and 5 where one value stands). A damaged
// setting or detector value keeps its default and the listing names the line; a damaged plane
// line ends the planes there, named; each valid form is read whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lucerno_proc.h"
#include "numerics/runtime_units.h"
#include "support/console_files.h"
#include "support/number_forms.h"

namespace {

using console_test::Console_Capture;
using console_test::Scratch_Directory;
using console_test::Write_File;
namespace rt = quarnel::runtime;

// The forms the list reader takes for a number, beside those of the shared list.
const std::vector<std::string> Listed_Forms = {"1+5", "15-1", "-nan", "infinity", "0*5"};

void Read_Planes(const std::string& text) {
    Write_File("planes.eld", text);
    rt::Open_Options options;
    options.status = rt::File_Status::Old;
    options.action = rt::File_Action::Read;
    ASSERT_EQ(rt::Open_Unit(lucerno::ED_Unit, "planes.eld", options), rt::IO_OK);
    lucerno::Read_Input_ED(lucerno::ED_Unit);
    rt::Close_Unit(lucerno::ED_Unit);
}

std::string Written(const std::string& text, const std::string& number) {
    std::string t = text;
    return t.replace(t.find("{}"), 2, number);
}

struct Setting {
    std::string key;
    std::function<double()> held;
    double fallback;
    bool integer;
    bool positive = false;  // a scale: 0 and below are no value of it
};

TEST(Side_File_Numbers, EverySettingOfThePlaneFileIsReadWholeOrFallsBackNamed) {
    Scratch_Directory dir;
    auto& s = lucerno::ED_Setting;
    const std::vector<Setting> settings = {
        {"max_unindexed", [&s] { return s.Max_Unindexed; }, 0, true},
        {"camera_constant", [&s] { return s.Camera_Constant; }, 1.0, false, true},
        {"angular_tolerance", [&s] { return s.Angular_Tolerance; }, 3.0, false},
        {"reciprocal_length_tolerance", [&s] { return s.Reciprocal_Length_Tolerance; }, 0.002,
         false},
    };
    std::vector<std::string> damaged = number_forms::Damaged;
    damaged.insert(damaged.end(), Listed_Forms.begin(), Listed_Forms.end());
    // One value stands there: a second one, or a decimal comma, is no value of it.
    // One value stands there: a second one, or a decimal comma, is no value of it; nor is one
    // beyond what the setting holds.
    damaged.insert(damaged.end(), {"1.5 2.5", "2*3", "1.234(5)", "3.5e38", "-3.5e38"});
    for (const Setting& k : settings) {
        std::vector<std::string> forms = damaged;
        if (k.integer) forms.insert(forms.end(), {"1.5", "2.", "1e1", "3000000000"});
        if (k.positive) forms.insert(forms.end(), {"0", "-.5", "-1e-30"});
        for (const std::string& form : forms) {
            SCOPED_TRACE(k.key + " " + form);
            Console_Capture console;
            s = {9, 9.0f, 9.0f, 9.0f};
            Read_Planes("! settings\n" + k.key + " " + form + "\n");
            EXPECT_NEAR(k.held(), k.fallback, 1e-7);
            EXPECT_NE(console.text().find(" => Error reading " + k.key + ", line-> " + k.key + " " +
                                          form + " (file planes.eld, line 2)"),
                      std::string::npos)
                << console.text();
        }
        // A scale keeps the shapes of the list with the sign of its values.
        const std::string sign = k.positive ? "" : "-";
        const double signed_half = k.positive ? 0.5 : -0.5;
        const std::vector<number_forms::Valid> valid =
            k.integer ? std::vector<number_forms::Valid>{{"3", 3, false}, {"+2", 2, false}}
                      : std::vector<number_forms::Valid>{
                            {sign + ".5", signed_half, false},
                            {sign + "5.000000000000000000e-01", signed_half, false},
                            {"1.E-3", 1e-3, false},
                            {"2.5 ! wide", 2.5, false}};
        for (const number_forms::Valid& v : valid) {
            SCOPED_TRACE(k.key + " " + v.text);
            Console_Capture console;
            s = {9, 9.0f, 9.0f, 9.0f};
            Read_Planes(k.key + " " + v.text + "\n");
            EXPECT_NEAR(k.held(), v.value, 1e-6 * std::max(1.0, std::abs(v.value)));
            EXPECT_EQ(console.text().find("Error reading"), std::string::npos) << console.text();
        }
    }
    s = {};
}

TEST(Side_File_Numbers, EveryNumberOfAPlaneLineIsReadWholeOrTheLineNamed) {
    Scratch_Directory dir;
    lucerno::ED_Setting = {};
    // The first plane stays; the line under test follows it, and a third plane after it.
    const std::vector<std::string> lines = {"0.2 {} 90 0", "0.2 0.3 {} 0", "0.2 0.3 90 {}",
                                            "0.2 0.3 90 {} C"};
    std::vector<std::string> damaged;
    for (const std::string& d : number_forms::Damaged)
        // A word is no number, which ends the planes as the format has it; 1,5 is two values.
        if (d != "abc" && d != "1,5") damaged.push_back(d);
    damaged.insert(damaged.end(), Listed_Forms.begin(), Listed_Forms.end());
    damaged.insert(damaged.end(), {"3.5e38", "-3.5e38"});
    for (const std::string& line : lines) {
        for (const std::string& form : damaged) {
            SCOPED_TRACE(Written(line, form));
            Console_Capture console;
            Read_Planes("reciprocal_bases\n0.5 0.5 90 0\n" + Written(line, form) +
                        "\n0.4 0.4 90 0\n");
            EXPECT_EQ(lucerno::Input.Plane_Count, 1);
            EXPECT_NE(console.text().find("The plane line holds " + form +
                                          ", which is not a number, line-> " + Written(line, form) +
                                          " (file planes.eld, line 3)"),
                      std::string::npos)
                << console.text();
        }
        for (const number_forms::Valid& v : {number_forms::Valid{"0.25", 0.25, false},
                                             {".25", 0.25, false},
                                             {"2.5000000000000000e-01", 0.25, false},
                                             {"2.5E-1", 0.25, false}}) {
            SCOPED_TRACE(Written(line, v.text));
            Console_Capture console;
            Read_Planes("reciprocal_bases\n" + Written(line, v.text) + "\n");
            ASSERT_EQ(lucerno::Input.Plane_Count, 1);
            const auto& p = lucerno::Input.Planes(1);
            const double taken = line[4] == '{'   ? p.U2_Length
                                 : line[8] == '{' ? p.Angle
                                                  : p.Reference_Angle;
            EXPECT_NEAR(taken, v.value, 1e-6);
        }
    }
}

// A plane the view cannot hold is refused, its line named, the planes around it kept: one whose
// centred length doubles past the largest real, and one whose lengths are so short within d_min
// that it spans more spots than the view may hold (its loops overflowed, and the window ended).
TEST(Side_File_Numbers, APlaneTheViewCannotHoldIsRefusedNamed) {
    Scratch_Directory dir;
    lucerno::ED_Setting = {};
    lucerno::Input.D_Min = 1.0f;
    const struct {
        std::string line, why;
    } cases[] = {
        {"3e38 0.3 90 0 C", "with a length or an angle that is no finite number"},
        {"1e-5 0.3 90 0", "spanning more than 250000 spots within d_min"},
        {"0.3 2e-6 90 0", "spanning more than 250000 spots within d_min"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Console_Capture console;
        Read_Planes("reciprocal_bases\n0.5 0.5 90 0\n" + c.line + "\n0.4 0.4 90 0\n");
        EXPECT_EQ(lucerno::Input.Plane_Count, 2);
        EXPECT_NE(console.text().find(" => Plane " + c.why + " refused, line-> " + c.line +
                                      " (file planes.eld, line 3)"),
                  std::string::npos)
            << console.text();
    }
    // Within the bound the plane stays: 1e-4 spans (2 * 4 + 1)(2 * 10001 + 1) spots.
    Console_Capture console;
    Read_Planes("reciprocal_bases\n1e-4 0.3 90 0\n");
    EXPECT_EQ(lucerno::Input.Plane_Count, 1);
    EXPECT_NEAR(lucerno::ED_Plane_Spots(lucerno::Input.Planes(1), 1.0f), 9.0 * 20003.0, 1e-9);
}

TEST(Side_File_Numbers, EveryDetectorValueIsReadWholeOrKeepsItsDefaultNamed) {
    Scratch_Directory dir;
    struct Line {
        std::string text;
        std::function<double()> held;
        double fallback;
        bool integer;
    };
    const auto& d = lucerno::Input.Detector;
    const std::vector<Line> lines = {
        {"nh_nv_pixels 320 {}", [&d] { return d.Pixels_V; }, 256, true},
        {"pixel_mm_hv  1.25 {}", [&d] { return d.Pixel_V; }, 1.5625, false},
    };
    std::vector<std::string> damaged = number_forms::Damaged;
    damaged.insert(damaged.end(), Listed_Forms.begin(), Listed_Forms.end());
    damaged.insert(damaged.end(), {"1.5 2.5", "2*3"});
    for (const Line& l : lines) {
        std::vector<std::string> forms = damaged;
        if (l.integer) forms.insert(forms.end(), {"1.5", "2.", "3000000000"});
        for (const std::string& form : forms) {
            SCOPED_TRACE(Written(l.text, form));
            Console_Capture console;
            Write_File("in.qkf", "TITLE t\nCELL 5 6 7 90 90 90\nSPGR P m m m\npsd_data\n" +
                                     Written(l.text, form) + "\n");
            lucerno::Reset_Input();
            lucerno::Input.Input_File = "in.qkf";
            EXPECT_FALSE(lucerno::Read_Input_File());
            EXPECT_NEAR(l.held(), l.fallback, 1e-7);
            EXPECT_NE(
                console.text().find(" => Error reading " + l.text.substr(0, l.text.find(' ')) +
                                    ", line-> " + Written(l.text, form) + " (line 5)"),
                std::string::npos)
                << console.text();
        }
        const std::vector<number_forms::Valid> valid =
            l.integer ? std::vector<number_forms::Valid>{{"128", 128, false}, {"+64", 64, false}}
                      : std::vector<number_forms::Valid>{{".5", 0.5, false},
                                                         {"5.000000000000000000e-01", 0.5, false},
                                                         {"1.E-3", 1e-3, false}};
        for (const number_forms::Valid& v : valid) {
            SCOPED_TRACE(Written(l.text, v.text));
            Console_Capture console;
            Write_File("in.qkf", "TITLE t\nCELL 5 6 7 90 90 90\nSPGR P m m m\npsd_data\n" +
                                     Written(l.text, v.text) + "\n");
            lucerno::Reset_Input();
            lucerno::Input.Input_File = "in.qkf";
            EXPECT_FALSE(lucerno::Read_Input_File());
            EXPECT_NEAR(l.held(), v.value, 1e-6 * std::max(1.0, v.value));
        }
    }
}

}  // namespace
