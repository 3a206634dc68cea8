// "HKL Gen": the reflections of silicon in four abscissa spaces against cctbx's list
// (hklgen_reference.txt, make_hklgen_reference.py), the refusals of both dialogs, the sliders
// and "Fine" boxes of the modeless dialog by crystal system, and the overlay it draws.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "patterns/diffraction_patterns.h"
#include "plot/tvsk_hklgen.h"
#include "plot/tvsk_reflection_marks.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "support/number_fields_window.h"
#include "tvsk_main.h"

namespace {

using namespace tervisk;
using tervisk_test::Workbench_Test;

// The indices are held without sign or order, because cctbx and the generator may each name a
// different member of the same family. 3 1 1 and -1 1 3 both become {1, 1, 3}.
struct Reference_Reflection {
    std::array<int, 3> hkl;  // sorted absolute values
    double d, two_theta;
};

// Reads one reflection per line as h k l d two_theta, skipping blank lines and those beginning
// with '#'. A file that cannot be opened gives an empty list rather than an error, which the count
// of 15 in Expect_Silicon turns into a failure.
std::vector<Reference_Reflection> Read_Reference() {
    std::ifstream in(TEST_DATA_DIR "/hklgen_reference.txt");
    std::vector<Reference_Reflection> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        Reference_Reflection r{};
        s >> r.hkl[0] >> r.hkl[1] >> r.hkl[2] >> r.d >> r.two_theta;
        std::sort(r.hkl.begin(), r.hkl.end());
        out.push_back(r);
    }
    return out;
}

// Both are float, like the cell and wavelengths they are put into, so the expected positions are
// computed from the same rounded values the generator receives.
constexpr float Si_A = 5.43095f, Lambda = 1.5406f;

// Fixture for generation without the modeless dialog. A test calls Load for the pattern, window
// and abscissa space, sets symbol and crystal system, then generates. The results are read from
// shared state: the list and cell in HKLGen(), the count in Store(). That state outlives a test,
// so it is reset both before and after each one.
class HKL_Gen : public Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        HKLGen() = HKLGen_State{};
    }
    void TearDown() override {
        // The dialog is unloaded before its state is replaced and before the base fixture is taken
        // down, the reverse of the order in SetUp.
        Unload_HKLGen_Dialog();
        HKLGen() = HKLGen_State{};
        Workbench_Test::TearDown();
    }
    // One profile over x0..x1 in the space, with a peak-free ramp of intensities.
    void Load(const std::string& space, float x0, float x1, float c1, float c2 = 0.0f) {
        // Profiles, Extras and the selection flags are all addressed at index 1, the first
        // profile; nperfiles = 1 below makes it the only one loaded.
        Profile_Store& s = Store();
        Diffraction_Pattern& p = s.Profiles[1];
        Clear_Profile(p);
        Clear_Profile_Extra(s.Extras[1]);
        // 2001 points make 2000 equal steps, so x0 and x1 are both points of the profile. Over 10
        // to 150 degrees the step is 0.07.
        const int n = 2001;
        quarnel::Allocate_Pattern_Arrays(p, n);
        for (int i = 1; i <= n; ++i) {
            p.x(i) = x0 + (x1 - x0) * static_cast<float>(i - 1) / static_cast<float>(n - 1);
            // Every point has its own intensity, from 11 at i = 1 to 2011 at i = 2001, so a mark's
            // height tells exactly which point it was taken from.
            p.y(i) = 10.0f + static_cast<float>(i);
        }
        p.xmin = x0;
        p.xmax = x1;
        p.ymin = p.y(1);
        p.ymax = p.y(n);
        // The two wavelength slots depend on the space: for TOF they carry dtt1 and dtt2, for the
        // others c1 is the wavelength and c2 stays 0.
        p.wavelengths(1) = c1;
        p.wavelengths(2) = c2;
        // Only TOF has its own scattering variable here. The d-space and q-space profiles keep
        // "2theta" and are told apart by XSpace().xspace alone.
        p.scat_var = space == "TOF" ? "TOF" : "2theta";
        s.Extras[1].kind = "DATA";
        s.Profile_Selected[1] = true;
        s.nperfiles = 1;
        XSpace().xspace = space;
        // The reflections are generated for the plotted window, so the window must be set along
        // with the data. Tests change these two limits to make a generation refuse.
        Graph().Plot_Xmin = x0;
        Graph().Plot_Xmax = x1;
    }
    void Use_Group(const std::string& symbol, const std::string& system) {
        // Writes the symbol and the system straight into the state, as the selection dialog would
        // leave them. Nothing here checks that they agree, so the caller must pass a matching
        // pair.
        HKLGen().HKLGen_SpaceGroup = symbol;
        HKLGen().HKLGen_CrystalSys = system;
    }
    // The generated positions against cctbx's, converted with the given rule from d.
    template <class F>
    void Expect_Silicon(F position_of_d) {
        // Starts as true so that the generation has to clear it; a call that left the flag alone
        // would fail the assertion below.
        bool failed = true;
        std::string message;
        // Only a is given. For the cubic system the other five values follow from it, so the zeros
        // must not be refused as wrong cell parameters.
        Generate_HKLGen_Reflections({Si_A, 0, 0, 0, 0, 0}, failed, message);
        ASSERT_FALSE(failed) << message;
        const auto ref = Read_Reference();
        // Guards the comparison itself: with a missing or shortened reference file, an equally
        // short generated list could otherwise pass.
        ASSERT_EQ(ref.size(), 15u);
        ASSERT_EQ(Store().HKLGen_Count, static_cast<int>(ref.size()));
        const auto& got = HKLGen().HKLGen_Refl;
        ASSERT_EQ(got.size(), ref.size());
        // Reflections of equal d (333 and 511) may come in either order: match them by indices.
        std::vector<bool> used(ref.size());
        for (const HKLGen_Reflection& r : got) {
            std::istringstream s(r.Label);
            std::array<int, 3> hkl{};
            s >> hkl[0] >> hkl[1] >> hkl[2];
            // Brings the label to the form of the reference: "-3 1 -1" becomes {1, 1, 3}. Without
            // this the match would depend on which equivalent the generator picks.
            for (int& v : hkl) v = std::abs(v);
            std::sort(hkl.begin(), hkl.end());
            bool found = false;
            for (std::size_t k = 0; k < ref.size() && !found; ++k)
                if (!used[k] && ref[k].hkl == hkl) {
                    // Each reference line can be claimed once. With equal list sizes and every
                    // label found, the two lists correspond one to one, so a reflection generated
                    // twice is caught even if the count is right.
                    used[k] = found = true;
                    // The tolerance is 0.001 up to a position of 200 and grows in proportion
                    // beyond it, since float positions get coarser. A TOF position of 20000 is
                    // allowed 0.1.
                    EXPECT_NEAR(r.Position, position_of_d(ref[k].d),
                                1e-3 * std::max(1.0, std::abs(position_of_d(ref[k].d)) / 200.0))
                        << r.Label;
                }
            EXPECT_TRUE(found) << r.Label;
        }
    }
};

TEST_F(HKL_Gen, SiliconInFourSpacesAsCctbxListsIt) {
    const auto ref = Read_Reference();
    // The d values at the ends of the 10 to 150 degree window, by Bragg's law with theta of 5 and
    // 75 degrees: about 8.838 and 0.797. Every space below is given this same d range, so one list
    // of 15 reflections serves them all.
    const double d_max = Lambda / (2.0 * std::sin(5.0 * std::numbers::pi / 180.0));
    const double d_min = Lambda / (2.0 * std::sin(75.0 * std::numbers::pi / 180.0));
    Use_Group("F d -3 m", "Cubic");
    {
        SCOPED_TRACE("2theta");
        Load("2theta", 10.0f, 150.0f, Lambda);
        Expect_Silicon([](double d) {
            return 2.0 * std::asin(Lambda / (2.0 * d)) * 180.0 / std::numbers::pi;
        });
        // Sorted by s, each mark's top the intensity of the profile at its position.
        const auto& r = HKLGen().HKLGen_Refl;
        // Equal neighbours are allowed because 333 and 511 fall on the same position.
        for (std::size_t i = 1; i < r.size(); ++i) EXPECT_LE(r[i - 1].Position, r[i].Position);
        const auto& p = Store().Profiles[1];
        // Inverts the abscissa of Load to find the point at or just below the mark. For 111 at
        // about 28.44 degrees, 18.44 / 140 * 2000 is 263.5, cut to 263, giving point 264 and a
        // height of 274.
        const int j = static_cast<int>((r[0].Position - 10.0f) / 140.0f * 2000.0f) + 1;
        EXPECT_EQ(r[0].Height, p.y(j));
        // Compares with the angle cctbx itself lists, so this check does not rest on the
        // conversion written in this test. It needs the smallest angle to stand first in the
        // reference file.
        EXPECT_NEAR(r[0].Position, ref[0].two_theta, 1e-3);
    }
    {
        SCOPED_TRACE("d-space");
        Load("d-space", static_cast<float>(d_min), static_cast<float>(d_max), Lambda);
        Expect_Silicon([](double d) { return d; });
    }
    {
        SCOPED_TRACE("q-space");
        // q runs against d, so the lower limit comes from d_max and the upper from d_min: about
        // 0.711 to 7.88.
        const double q1 = 2.0 * std::numbers::pi / d_max, q2 = 2.0 * std::numbers::pi / d_min;
        Load("q-space", static_cast<float>(q1), static_cast<float>(q2), Lambda);
        Expect_Silicon([](double d) { return 2.0 * std::numbers::pi / d; });
    }
    // With dtt2 = 0 the time is linear in d; with -4.5 it is quadratic and d must be recovered
    // differently. The slope 7000 - 9d stays positive over the window, so t(d_min) is still the
    // lower limit.
    for (float dtt2 : {0.0f, -4.5f}) {
        SCOPED_TRACE("TOF, dtt2 " + std::to_string(dtt2));
        const float dtt1 = 7000.0f;
        auto t = [=](double d) { return dtt1 * d + dtt2 * d * d; };
        Load("TOF", static_cast<float>(t(d_min)), static_cast<float>(t(d_max)), dtt1, dtt2);
        Expect_Silicon(t);
    }
}

TEST_F(HKL_Gen, GenerationRefusals) {
    struct Case {
        const char* space;
        float x0, x1, c1;
        std::array<float, 6> cell;
        const char* system;
        std::string message;
    };
    // Each row spoils one thing. The window of -20 to -10 has a product of 200, which passes the
    // liminf*limsup test and so reaches the next one. A zero wavelength is also reported as bad
    // window limits. Zeros are put in parameters that the system leaves free: a for cubic, c for
    // tetragonal, beta for monoclinic. Three angles of 170 are each below 180, but their sum of
    // 510 exceeds the 360 degrees a cell can have.
    const std::vector<Case> cases = {
        {"2theta", 0.0f, 60.0f, 1.54f, {5, 5, 5, 90, 90, 90}, "Cubic",
         "Error liminf*limsup < 0.0001"},
        {"2theta", -20.0f, -10.0f, 1.54f, {5, 5, 5, 90, 90, 90}, "Cubic", "Bad window limits"},
        {"2theta", 10.0f, 150.0f, 1.54f, {0, 5, 5, 90, 90, 90}, "Cubic", "Wrong cell parameters"},
        {"2theta", 10.0f, 150.0f, 1.54f, {5, 5, 0, 90, 90, 90}, "Tetragonal",
         "Wrong cell parameters"},
        {"2theta", 10.0f, 150.0f, 1.54f, {5, 5, 5, 90, 0, 90}, "Monoclinic",
         "Wrong cell parameters"},
        {"2theta", 10.0f, 150.0f, 0.0f, {5, 5, 5, 90, 90, 90}, "Cubic", "Bad window limits"},
        {"mono", 10.0f, 150.0f, 1.54f, {5, 5, 5, 90, 90, 90}, "Cubic", "xspace not permitted"},
        {"2theta", 10.0f, 150.0f, 1.54f, {5, 5, 5, 170, 170, 170}, "Triclinic",
         "Wrong cell parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Load(c.space, c.x0, c.x1, c.c1);
        const std::string sys = c.system;
        // The symbol is chosen to fit the system, so that a row is refused for its own reason and
        // not for a mismatch of the two.
        HKLGen().HKLGen_SpaceGroup = sys == "Cubic"        ? "P m -3 m"
                                     : sys == "Tetragonal" ? "P 4/m m m"
                                     : sys == "Triclinic"  ? "P -1"
                                                           : "P 1 21/c 1";
        HKLGen().HKLGen_CrystalSys = c.system;
        // The list of an earlier generation stays.
        HKLGen().HKLGen_Refl.assign(3, HKLGen_Reflection{});
        Store().HKLGen_Count = 3;
        // Starts as false here, the opposite of the successful case, so the refusal has to set it.
        bool failed = false;
        std::string message;
        Generate_HKLGen_Reflections(c.cell, failed, message);
        EXPECT_TRUE(failed);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(Store().HKLGen_Count, 3);
        EXPECT_EQ(HKLGen().HKLGen_Refl.size(), 3u);
    }
    // The window of 10 to 150 degrees with 1.54: every position inside the window.
    Load("2theta", 10.0f, 150.0f, 1.54f);
    Use_Group("P m -3 m", "Cubic");
    bool failed = true;
    std::string message;
    Generate_HKLGen_Reflections({4.0f, 0, 0, 0, 0, 0}, failed, message);
    ASSERT_FALSE(failed);
    // Makes sure the loop below has something to check; an empty list would pass it unseen.
    ASSERT_GT(Store().HKLGen_Count, 10);
    for (const auto& r : HKLGen().HKLGen_Refl) {
        // The margin of 0.001 allows for float rounding of a reflection lying right at a limit.
        EXPECT_GE(r.Position, 10.0f - 1e-3f);
        EXPECT_LE(r.Position, 150.0f + 1e-3f);
    }
    // One blank goes before each index, whatever its sign. Expect_Silicon relies on these blanks
    // when it reads the indices back from a label.
    EXPECT_EQ(HKLGen_Label(1, 0, -2), " 1 0 -2");
}

TEST_F(HKL_Gen, SpaceGroupDialogRefusals) {
    struct Answer {
        const char* space;
        std::string symbol;
        float c1, c2;
        int button;
        std::string message;  // empty: accepted
        std::string stored;   // the symbol kept
    };
    // The order matters at the end: the last row is an accepted hexagonal group, and the check
    // after the loop reads the crystal system it leaves. The lower-case "f d -3 m" and "p 63/m m
    // c" show that the symbol is stored in its standard spelling, not as typed.
    const std::vector<Answer> answers = {
        {"----", "P m -3 m", 1.54f, 0, 1, "xspace not permitted for this operation", ""},
        {"2theta", "P m -3 m", 1.54f, 0, 2, "Cancelled", ""},
        {"2theta", "P m -3 m", 0.0f, 0, 1, "Bad wavelength", ""},
        {"TOF", "P m -3 m", 0.0f, 0.0f, 1, "Error: if dtt2=0 then dtt1 must be > 0", ""},
        {"2theta", "   ", 1.54f, 0, 1, "Empty SPGR field", ""},
        {"2theta", "Q z z 7", 1.54f, 0, 1, "Bad SPGR, unknown CrystalSys", ""},
        {"2theta", "f d -3 m", 1.54f, 0, 1, "", "F d -3 m"},
        {"d-space", "p 63/m m c", 1.54f, 0, 1, "", "P 63/m m c"},
        {"TOF", "P 63/m m c", 5000.0f, 0.0f, 1, "", "P 63/m m c"},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.symbol + " " + a.space);
        Load(a.space, 10.0f, 100.0f, 1.0f);
        // Load has just set one profile, so the case without a pattern has to take it away again
        // afterwards.
        if (std::string(a.space) == "----") Store().nperfiles = 0;
        // A symbol that no row types. The dialog must show it on opening, and it must still be
        // there after a refusal, which proves that the typed text was not stored.
        HKLGen().HKLGen_SpaceGroup = "P b m n";
        // The responder is set before the call because Select_HKLGen_SpaceGroup returns only once
        // the dialog has been answered.
        winkit::Set_Dialog_Responder([&](int number) {
            if (number != HKLGen_Select_Dialog) return;
            EXPECT_EQ(winkit::Dlg_Get_Text(1424), "P b m n");
            winkit::Dlg_Put_Text(1424, a.symbol);
            if (std::string(a.space) == "2theta") {
                // The fields open to the user follow the space: the wavelength (1421) for 2theta,
                // dtt1 and dtt2 (1422 and 1435) for TOF, and none of them for d-space, where only
                // the symbol is needed.
                EXPECT_TRUE(winkit::Dlg_Enabled(1421));
                EXPECT_FALSE(winkit::Dlg_Enabled(1422));
                winkit::Dlg_Put_Real(1421, a.c1, "(f10.4)");
            }
            if (std::string(a.space) == "TOF") {
                EXPECT_FALSE(winkit::Dlg_Enabled(1421));
                winkit::Dlg_Put_Real(1422, a.c1, "(f10.4)");
                winkit::Dlg_Put_Real(1435, a.c2, "(f10.4)");
            }
            if (std::string(a.space) == "d-space") {
                for (int c : {1020, 1021, 1421, 1422, 1435}) EXPECT_FALSE(winkit::Dlg_Enabled(c));
            }
            // Button 1 accepts and 2 cancels. It is pressed last, when all the fields have been
            // filled.
            winkit::Dlg_Press_Button(a.button);
        });
        bool failed = false;
        std::string message;
        Select_HKLGen_SpaceGroup(failed, message);
        if (!a.message.empty()) {
            EXPECT_TRUE(failed);
            EXPECT_EQ(message, a.message);
            EXPECT_EQ(HKLGen().HKLGen_SpaceGroup, "P b m n");
            continue;
        }
        EXPECT_FALSE(failed) << message;
        EXPECT_EQ(HKLGen().HKLGen_SpaceGroup, a.stored);
        if (std::string(a.space) == "TOF") {
            // Load put 1.0 in this slot, so 5000 can only have come from the dialog's dtt1 field.
            EXPECT_EQ(Store().Profiles[1].wavelengths(1), 5000.0f);
        }
    }
    EXPECT_EQ(HKLGen().HKLGen_CrystalSys, "Hexagonal");
}

// The modeless dialog opened by the menu command, answered by the responder and left open.
class HKL_Dialog : public HKL_Gen {
  protected:
    void Open(const std::string& symbol, const std::array<float, 6>& cell) {
        Load("2theta", 10.0f, 120.0f, Lambda);
        Plot_ReMake();
        HKLGen().HKLGen_Cell = cell;
        // The symbol is captured by value because the responder stays installed after Open has
        // returned, when a reference to the parameter would no longer be valid.
        winkit::Set_Dialog_Responder([symbol](int number) {
            if (number == HKLGen_Select_Dialog) {
                EXPECT_EQ(winkit::Dlg_Layout_Faults(), std::vector<std::string>{});
                winkit::Dlg_Put_Text(1424, symbol);
                winkit::Dlg_Press_Button(1);
            }
        });
        // The command first brings up the selection dialog, which the responder answers during
        // this call, and then leaves the modeless dialog open.
        ihand_winroot(Cmd_HKL_Gen);
        ASSERT_TRUE(HKLGen().HKLGen_Open);
        // Leaves the modeless dialog selected, so that the tests can use the Dlg_ calls directly
        // after Open. No reflections exist until Start is pressed.
        ASSERT_TRUE(winkit::Dlg_Select(HKLGen_Dialog));
        EXPECT_EQ(Graph().CalcMode, 4);
        EXPECT_EQ(Store().HKLGen_Count, 0);
    }
    // The parameter p runs from 0 to 5 in the order a, b, c, alpha, beta, gamma, the same as in
    // HKLGen_Cell.
    const HKLGen_Controls& Of(int p) { return HKLGen_Dialog_Controls()[static_cast<std::size_t>(p)]; }
    // Moves a slider as a user would: the position is put in the control, then the change is
    // reported so that the dialog acts on it. The parameter becomes its reference value times (1 +
    // position / scale).
    void Slide(int p, int position) {
        ASSERT_TRUE(winkit::Dlg_Select(HKLGen_Dialog));
        winkit::Dlg_Put_Integer(Of(p).slider, position);
        winkit::Dlg_User_Change(Of(p).slider);
    }
    int Slider(int p) {
        winkit::Dlg_Select(HKLGen_Dialog);
        // A value no slider can have, as the positions run from -100 to 100; a read that delivers
        // nothing then fails the comparison.
        int v = -999;
        winkit::Dlg_Get_Integer(Of(p).slider, v);
        return v;
    }
};

TEST_F(HKL_Dialog, CubicSliderMovesTheWholeCell) {
    // Deliberately not a cubic cell: b, c and the angles must be overwritten from a and 90 as soon
    // as the dialog opens.
    Open("F d -3 m", {5.0f, 7.0f, 9.0f, 80.0f, 90.0f, 100.0f});
    // Stopped: the cubic constraints imposed, only a editable, sliders off.
    EXPECT_EQ(HKLGen().HKLGen_Cell, (std::array<float, 6>{5, 5, 5, 90, 90, 90}));
    EXPECT_FALSE(winkit::Dlg_Read_Only(Of(0).value));
    for (int p = 1; p < 6; ++p) EXPECT_TRUE(winkit::Dlg_Read_Only(Of(p).value)) << p;
    for (int p = 0; p < 6; ++p) EXPECT_FALSE(winkit::Dlg_Enabled(Of(p).slider));
    EXPECT_EQ(winkit::Dlg_Get_Text(1440), "Cubic");
    EXPECT_EQ(winkit::Dlg_Get_Text(Of(0).left_label), "-50%");
    EXPECT_FALSE(winkit::Dlg_Enabled(HKLGen_Stop));
    winkit::Dlg_Put_Real(Of(0).value, Si_A, "(f10.5)");
    winkit::Dlg_Press_Button(HKLGen_Start);
    ASSERT_TRUE(HKLGen().Running);
    // At 120 degrees d is about 0.889, so h²+k²+l² may reach 37. The group allows 111, 220, 311,
    // 222, 400, 331, 422, 333, 511, 440, 531 and 442.
    EXPECT_EQ(Store().HKLGen_Count, 12);  // silicon up to 120 degrees (reference list)
    EXPECT_TRUE(winkit::Dlg_Enabled(HKLGen_Stop));
    EXPECT_FALSE(winkit::Dlg_Enabled(HKLGen_Start));
    EXPECT_TRUE(winkit::Dlg_Enabled(Of(0).slider));
    EXPECT_FALSE(winkit::Dlg_Enabled(Of(1).slider));
    // The window shows one green mark per reflection.
    ASSERT_NE(Window_Picture(), nullptr);
    int green = 0;
    for (const auto& s : Window_Picture()->Plot_Record().segments) green += s.colour == 128 * 256;
    EXPECT_EQ(green, 12);

    // At the coarse scale of 200, position 20 means +10 %, so a goes from 5.43095 to about 5.974.
    Slide(0, 20);
    // The generation reads the cell back from the fields, which show three decimals.
    const float a = 1.1f * Si_A;
    EXPECT_NEAR(HKLGen().HKLGen_Cell[0], a, 5e-4);
    EXPECT_NEAR(HKLGen().HKLGen_Cell[1], a, 5e-4);
    EXPECT_NEAR(HKLGen().HKLGen_Cell[2], a, 5e-4);
    // The sliders of b and c are disabled but still follow that of a, since the three lengths are
    // one parameter in this system.
    EXPECT_EQ(Slider(1), 20);
    EXPECT_EQ(Slider(2), 20);
    // The marks moved to the larger cell: 111 at a smaller angle.
    const double d111 = a / std::sqrt(3.0);
    // The tolerance is wider than in Expect_Silicon because a has been rounded to three decimals.
    // An error of 0.0005 in a moves this mark by about 0.002 degrees.
    EXPECT_NEAR(HKLGen().HKLGen_Refl[0].Position,
                2.0 * std::asin(Lambda / (2.0 * d111)) * 180.0 / std::numbers::pi, 1e-2);

    // "Fine" on a: the reference becomes the present a, the scale 10000, the labels 1 %.
    winkit::Dlg_Put_Check(Of(0).fine, true);
    winkit::Dlg_User_Change(Of(0).fine);
    EXPECT_EQ(HKLGen().HKLGen_Scale[0], 10000.0f);
    // Compared exactly, because the reference is a copy of the present value. This is also why the
    // slider returns to 0: the cell must not jump when "Fine" is ticked.
    EXPECT_EQ(HKLGen().HKLGen_Cell0[0], HKLGen().HKLGen_Cell[0]);
    EXPECT_EQ(winkit::Dlg_Get_Text(Of(0).left_label), "-1%");
    EXPECT_EQ(winkit::Dlg_Get_Text(Of(0).right_label), "+1%");
    EXPECT_EQ(Slider(0), 0);
    // Full travel at the fine scale: 100 / 10000 is 1 %, taken from the enlarged a and not from
    // silicon's.
    Slide(0, 100);
    EXPECT_NEAR(HKLGen().HKLGen_Cell[0], 1.01f * a, 5e-4);
    winkit::Dlg_Put_Check(Of(0).fine, false);
    winkit::Dlg_User_Change(Of(0).fine);
    EXPECT_EQ(HKLGen().HKLGen_Scale[0], 200.0f);
    EXPECT_EQ(winkit::Dlg_Get_Text(Of(0).right_label), "+50%");
    // An angle's "Fine": 5 %.
    winkit::Dlg_Put_Check(Of(4).fine, true);
    winkit::Dlg_User_Change(Of(4).fine);
    // 100 / 2000 is the 5 % of the label. The box acts on the scale and labels even though a cubic
    // cell keeps the angle's slider disabled.
    EXPECT_EQ(HKLGen().HKLGen_Scale[4], 2000.0f);
    EXPECT_EQ(winkit::Dlg_Get_Text(Of(4).left_label), "-5%");

    winkit::Dlg_Press_Button(HKLGen_Stop);
    EXPECT_FALSE(HKLGen().Running);
    EXPECT_FALSE(winkit::Dlg_Read_Only(Of(0).value));
    EXPECT_TRUE(winkit::Dlg_Enabled(HKLGen_Start));
    winkit::Dlg_Press_Button(2);
    EXPECT_FALSE(HKLGen().HKLGen_Open);
    EXPECT_EQ(Graph().CalcMode, 0);
    EXPECT_EQ(Graph().Graph_Mode, "single");
}

TEST_F(HKL_Dialog, MonoclinicMovesBetaAlone) {
    // Alpha and gamma start at 80 and 70 to show that they are forced to 90, while beta keeps its
    // 100.
    Open("P 21/c", {5.0f, 6.0f, 7.0f, 80.0f, 100.0f, 70.0f});
    EXPECT_EQ(HKLGen().HKLGen_Cell[3], 90.0f);
    EXPECT_EQ(HKLGen().HKLGen_Cell[5], 90.0f);
    EXPECT_TRUE(winkit::Dlg_Read_Only(Of(3).value));
    EXPECT_FALSE(winkit::Dlg_Read_Only(Of(4).value));
    winkit::Dlg_Press_Button(HKLGen_Start);
    ASSERT_TRUE(HKLGen().Running);
    EXPECT_FALSE(winkit::Dlg_Enabled(Of(3).slider));
    EXPECT_FALSE(winkit::Dlg_Enabled(Of(5).slider));
    EXPECT_TRUE(winkit::Dlg_Enabled(Of(4).slider));
    const auto before = HKLGen().HKLGen_Cell;
    Slide(4, -10);
    auto after = HKLGen().HKLGen_Cell;
    // Position -10 at a scale of 200 is -5 %, which takes beta from 100 to 95.
    EXPECT_NEAR(after[4], (1.0f - 10.0f / 200.0f) * 100.0f, 1e-4);
    // With beta put back, the whole cell can be compared exactly, so any change to another
    // parameter shows.
    after[4] = before[4];
    EXPECT_EQ(after, before);
    // The alpha slider does not act for this system.
    Slide(3, 30);
    EXPECT_EQ(HKLGen().HKLGen_Cell[3], 90.0f);
    // A failed generation during a move (a window that refuses) keeps the last marks.
    const int count = Store().HKLGen_Count;
    // These limits are refused as "Bad window limits", which makes the next slider move fail
    // without touching the cell.
    Graph().Plot_Xmin = -20.0f;
    Graph().Plot_Xmax = -10.0f;
    Slide(4, -5);
    EXPECT_EQ(Store().HKLGen_Count, count);
    // A refusal while sliding stays silent, unlike one on Start, which puts up a box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HKL_Dialog, StartRefusalIsShown) {
    Open("P m -3 m", {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f});
    // An emptied field must not be passed over with the old 5.0 still in force; it counts as a
    // wrong cell.
    winkit::Dlg_Put_Text(Of(0).value, "");
    winkit::Dlg_Press_Button(HKLGen_Start);
    EXPECT_FALSE(HKLGen().Running);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Wrong cell parameters"), std::string::npos);
}

// The cell's edge a of the running dialog, as a user types it and starts the generation: each
// damaged form refused naming the field, the cell and the reflections as they were; each valid
// form the cell's edge (the generation stopped again for the next).
TEST_F(HKL_Dialog, TheCellIsReadWholeOrRefused) {
    Open("P m -3 m", {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f});
    // Each entry gives a text and the value it must be read as: .45E1 is 0.45 times 10, and long
    // runs of decimals, a plus sign and an exponent are all accepted.
    const std::vector<number_forms::Valid> positive = {{"4.5", 4.5, false},
                                                       {".45E1", 4.5, false},
                                                       {"+5", 5.0, false},
                                                       {"4.500000000000000000e+00", 4.5, false}};
    const std::vector<field_inventory::Field> fields = {
        {"the field a", false,
         [this](const std::string& typed) {
             ASSERT_TRUE(winkit::Dlg_Select(HKLGen_Dialog));
             winkit::Dlg_Put_Text(Of(0).value, typed);
             winkit::Dlg_Press_Button(HKLGen_Start);
             // A valid form starts the generation, so it is stopped again before the next one is
             // typed; a refused form has left it stopped.
             if (HKLGen().Running) winkit::Dlg_Press_Button(HKLGen_Stop);
         },
         [] { return double(HKLGen().HKLGen_Cell[0]); }, positive},
    };
    field_inventory::Check_Fields(fields, boxes);
}

// A cell beyond what its fields take, or one of more reflections in the window than HKL Gen
// lays over the pattern, is refused in a box that names the field or says why, with the cell
// and the marks of the last start as they were: a length of 2147483647 asked for more memory
// than there is and ended the program, a cubic cell of 300 angstroms gave 3.4 million marks
// (2.7 GB), one of 1000 none and no word. Silicon's cell is started first (12 reflections).
TEST_F(HKL_Dialog, ACellBeyondWhatTheOverlayTakesIsRefusedAndTheMarksStay) {
    // The limits are tried from both sides. A length of 1000.5 is outside the field's range, while
    // 1000 is inside it and is refused later, for its number of index triplets. P -1 is used for
    // c, alpha and gamma because it leaves all six parameters free, and P 21/c for beta. The last
    // column is only a part of the message.
    const struct {
        const char* group;
        int parameter;
        const char* typed;
        const char* said;
    } cases[] = {
        {"P m -3 m", 0, "2147483647", "the field a is beyond the 0.00001 to 1000 angstroms"},
        {"P m -3 m", 0, "1000.5", "the field a is beyond the 0.00001 to 1000 angstroms"},
        {"P m -3 m", 0, "0.000001", "the field a is beyond the 0.00001 to 1000 angstroms"},
        {"P -1", 2, "2147483647", "the field c is beyond the 0.00001 to 1000 angstroms"},
        {"P -1", 3, "2147483647", "the field alpha is beyond the 0 to 180 degrees"},
        {"P -1", 5, "180.5", "the field gamma is beyond the 0 to 180 degrees"},
        {"P 21/c", 4, "2147483647", "the field beta is beyond the 0 to 180 degrees"},
        {"P m -3 m", 0, "300", "more than the 500000 reflections HKL Gen lays over a pattern"},
        {"P m -3 m", 0, "1000", "index triplets: take a smaller cell or a narrower window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.group) + ": " + c.typed);
        Open(c.group, {Si_A, Si_A, Si_A, 90.0f, 90.0f, 90.0f});
        winkit::Dlg_Press_Button(HKLGen_Start);
        ASSERT_TRUE(HKLGen().Running);
        winkit::Dlg_Press_Button(HKLGen_Stop);
        // Cell, count and positions are copied before the bad value is typed, and compared exactly
        // afterwards, since a refusal must not recompute any of them.
        const auto cell = HKLGen().HKLGen_Cell;
        const int count = Store().HKLGen_Count;
        const std::vector<float> marks = [] {
            std::vector<float> at;
            for (const HKLGen_Reflection& r : HKLGen().HKLGen_Refl) at.push_back(r.Position);
            return at;
        }();
        // Drops anything shown so far, so that the single box expected below is the one from this
        // refusal.
        boxes.clear();
        winkit::Dlg_Put_Text(Of(c.parameter).value, c.typed);
        winkit::Dlg_Press_Button(HKLGen_Start);
        EXPECT_FALSE(HKLGen().Running);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.said), std::string::npos) << boxes[0];
        EXPECT_EQ(HKLGen().HKLGen_Cell, cell);
        EXPECT_EQ(Store().HKLGen_Count, count);
        std::vector<float> now;
        for (const HKLGen_Reflection& r : HKLGen().HKLGen_Refl) now.push_back(r.Position);
        EXPECT_EQ(now, marks);
        // Closes and unloads the dialog so that Open in the next round starts afresh, with its own
        // group and no marks.
        winkit::Dlg_Press_Button(2);
        Unload_HKLGen_Dialog();
    }
}

}  // namespace
