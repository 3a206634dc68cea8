// The dialogs of the point-by-point tools, answered by scripts offscreen: smoothing, the sum
// and average grid, the difference lists, "Multiply Y / Shift X" and the efficiency file.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_profile_tools.h"
#include "support/number_fields_window.h"
#include "tervisk_test_support.h"
#include "tvsk_profile_dialogs.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace tervisk;
using tervisk_test::Workbench_Test;

// y needs at least one value, because the extremes are read through iterators that an empty list
// does not have. Its length is the number of points.
void Put_Profile(int k, const std::vector<float>& y, std::string kind = "DATA") {
    Profile_Store& s = Store();
    Diffraction_Pattern& p = s.Profiles[k];
    Clear_Profile(p);
    Clear_Profile_Extra(s.Extras[k]);
    const int n = static_cast<int>(y.size());
    quarnel::Allocate_Pattern_Arrays(p, n);
    for (int i = 1; i <= n; ++i) {
        // The abscissae start at 5.1, since i counts from 1; point 3 lies at 5.3.
        p.x(i) = 5.0f + 0.1f * static_cast<float>(i);
        p.y(i) = y[static_cast<std::size_t>(i - 1)];
        // Sigma starts equal to the intensity, so a test can tell from the two results whether
        // they were scaled differently.
        p.sigma(i) = p.y(i);
    }
    p.ymin = *std::min_element(y.begin(), y.end());
    p.ymax = *std::max_element(y.begin(), y.end());
    s.Extras[k].kind = std::move(kind);
    s.Extras[k].filename = "run" + std::to_string(k) + ".dat";
    s.nperfiles = std::max(s.nperfiles, k);
}

// Copies the array into a vector so that a whole profile can be compared, and printed on failure,
// in one expression.
std::vector<float> Values(const Array<float, 1>& a) { return {a.data(), a.data() + a.extent()}; }

class Dialogs_Test : public Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        before = std::filesystem::current_path();
        // The tools write their efficiency file into the current directory, so the test moves into
        // the scratch directory and remembers where it came from.
        std::filesystem::current_path(scratch.path());
        // Applied shifts and multipliers accumulate in shared state; without this reset one test's
        // corrections would appear in the next.
        Applied() = Applied_Corrections{};
        // A dialog is answered while the call that opened it is still running. The script is
        // looked up by dialog number at that moment, so assigning a new one between two calls is
        // enough. A dialog with no script gets no button press.
        winkit::Set_Dialog_Responder([this](int number) {
            ++shown[number];
            const auto it = scripts.find(number);
            if (it != scripts.end()) it->second();
        });
    }
    void TearDown() override {
        // The responder refers to this fixture, so it has to go before the fixture does.
        winkit::Set_Dialog_Responder(nullptr);
        // The scratch directory must no longer be the current one when the base class tears down.
        std::filesystem::current_path(before);
        Workbench_Test::TearDown();
    }
    std::filesystem::path before;
    std::map<int, std::function<void()>> scripts;
    std::map<int, int> shown;
};

// Neighbouring points differ by 20 throughout, so smoothing has something to change and an
// untouched profile is easy to recognise.
const std::vector<float> Bumpy = {10, 30, 10, 30, 10, 30, 10, 30, 10, 30};

TEST_F(Dialogs_Test, SmoothingDialog) {
    Put_Profile(1, Bumpy);
    Put_Profile(2, Bumpy);
    Set_Mode_Multi();
    // Polynomial: the number field is disabled; "All profiles" disables the new-profile box.
    scripts[Smoothing_Dialog] = [] {
        EXPECT_EQ(winkit::Dlg_Get_Text(1329), "Select order polynomial");
        EXPECT_FALSE(winkit::Dlg_Enabled(1282));
        EXPECT_TRUE(winkit::Dlg_Get_Check(1330));
        winkit::Dlg_Put_Check(1021, true);
        // Setting the box and announcing a user's change are separate steps; the dependent box is
        // checked after the second.
        winkit::Dlg_User_Change(1021);
        EXPECT_FALSE(winkit::Dlg_Enabled(1330));
        winkit::Dlg_Press_Button(1);
    };
    Smooth_Polynomial();
    std::vector<float> five = Bumpy;
    // The expected values come from the same smoothing routine, called directly. What is tested is
    // that the dialog passes the right data to it, not the arithmetic.
    Smooth_SavGol5(five.data(), 10);
    // With all profiles chosen the results replace the originals, so the count stays at 2.
    EXPECT_EQ(Store().nperfiles, 2);
    EXPECT_EQ(Values(Store().Profiles[1].y), five);
    EXPECT_EQ(Values(Store().Profiles[2].y), five);

    // Fourier into a new profile with its efficiency file.
    Put_Profile(1, Bumpy);
    scripts[Smoothing_Dialog] = [] {
        EXPECT_EQ(winkit::Dlg_Get_Text(1329), "No. points for Fourier window");
        // The same window of 3 points is given to the kernel below, which has to reproduce the
        // dialog's result exactly.
        winkit::Dlg_Put_Integer(1282, 3);
        winkit::Dlg_Put_Check(1647, true);
        winkit::Dlg_Press_Button(1);
    };
    Smooth_Fourier();
    // The new-profile box was not touched in this script, and the result arrives as a third
    // profile.
    ASSERT_EQ(Store().nperfiles, 3);
    Array<float, 1> k(10);
    // The kernel works in place on an array counted from 1, hence the shift by one when copying.
    for (int i = 1; i <= 10; ++i) k(i) = Bumpy[static_cast<std::size_t>(i - 1)];
    Fourier_Smooth_Kernel(k, 10, 3.0f);
    EXPECT_EQ(Values(Store().Profiles[3].y), Values(k));
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "tervisk-2006.eff"));

    // In single mode the radio buttons are disabled and the first profile is used.
    Set_Mode_Single();
    // Profile 2 is restored to the raw values so that any smoothing of it would show; with the
    // new-profile box cleared, the result goes into profile 1.
    Put_Profile(2, Bumpy);
    scripts[Smoothing_Dialog] = [] {
        EXPECT_FALSE(winkit::Dlg_Enabled(1020));
        EXPECT_FALSE(winkit::Dlg_Enabled(1021));
        winkit::Dlg_Put_Check(1330, false);
        winkit::Dlg_Press_Button(1);
    };
    Smooth_Polynomial();
    EXPECT_EQ(Values(Store().Profiles[2].y), Bumpy);

    // Cancel changes nothing.
    Put_Profile(1, Bumpy);
    // Button 2 cancels and button 1 accepts in these dialogs.
    scripts[Smoothing_Dialog] = [] { winkit::Dlg_Press_Button(2); };
    Smooth_Fourier();
    EXPECT_EQ(Values(Store().Profiles[1].y), Bumpy);
    EXPECT_EQ(Store().nperfiles, 3);
}

TEST_F(Dialogs_Test, SumAverageAndDifferenceDialogs) {
    Put_Profile(1, {3, 4});
    Put_Profile(2, {6, 5}, "PRF");
    Put_Profile(3, {6, 8});
    Put_Profile(4, {9, 0});
    bool failed = false;
    std::string message;
    // The first argument of Sum_Profiles chooses the operation: 1 opens the dialog for the
    // average, 0 for the sum.
    scripts[Sum_Dialog] = [] {
        EXPECT_EQ(winkit::Dlg_Get_Text(1338), "Average of profiles");
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1331), 4);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1331, 2, 2), "PRF");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1331, 3, 3), "2");
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(1331, 2, 4), winkit::Cell_Disabled);
        // Ticking all rows has to skip the disabled one: row 2, of kind "PRF", stays clear and
        // takes no part in the average.
        winkit::Dlg_Press_Button(1332);
        EXPECT_FALSE(winkit::Dlg_Grid_Get_Check(1331, 2, 4));
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1331, 4, 4));
        winkit::Save_Dialog_Picture(std::string(TEST_OUTPUT_DIR) + "/tervisk_average_dialog.png");
        winkit::Dlg_Press_Button(1);
    };
    Sum_Profiles(1, failed, message);
    ASSERT_FALSE(failed) << message;
    // Profiles 1, 3 and 4 are averaged: (3 + 6 + 9) / 3 = 6 and (4 + 8 + 0) / 3 = 4. Had row 2
    // been included, the first value would still be 6 but the second 4.25.
    EXPECT_EQ(Values(Store().Profiles[5].y), (std::vector<float>{6, 4}));

    scripts[Sum_Dialog] = [] {
        winkit::Dlg_Press_Button(1332);
        // This button clears the ticks that the one before it set, leaving row 4 as the single
        // choice, and one profile is too few.
        winkit::Dlg_Press_Button(1333);
        winkit::Dlg_Grid_User_Check(1331, 4, 4, true);
        winkit::Dlg_Press_Button(1);
    };
    Sum_Profiles(0, failed, message);
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, "ERROR: Only one profile selected to make sum/average");
    scripts[Sum_Dialog] = [] { winkit::Dlg_Press_Button(2); };
    Sum_Profiles(0, failed, message);
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, "Cancelled");
    // The fifth profile is the average from above; neither the refusal nor the cancelling added
    // another.
    EXPECT_EQ(Store().nperfiles, 5);

    scripts[Difference_Dialog] = [] {
        EXPECT_EQ(winkit::Dlg_Get_Combo(1226), 1);
        // The second list is subtracted from the first: 9 - 6 = 3 and 0 - 8 = -8, so negative
        // intensities are kept as they are.
        winkit::Dlg_Put_Combo(1226, 4);
        winkit::Dlg_Put_Combo(1227, 3);
        winkit::Dlg_Press_Button(1);
    };
    Subtract_Profiles(failed, message);
    ASSERT_FALSE(failed) << message;
    EXPECT_EQ(Values(Store().Profiles[6].y), (std::vector<float>{3, -8}));
    EXPECT_EQ(Store().Profiles[6].title, "Difference of profiles: run4.dat - run3.dat");
}

TEST_F(Dialogs_Test, MultiplyShiftDialog) {
    Put_Profile(1, {100, 400});
    Put_Profile(2, {10, 20});
    bool failed = false;
    std::string message;
    scripts[Multiply_Shift_Dialog] = [] {
        EXPECT_EQ(winkit::Dlg_Layout_Faults(), std::vector<std::string>{});
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1527, 2, 1), "run2.dat");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1527, 1, 4), "1.0000");
        winkit::Dlg_Put_Text(1666, "100");
        // The button turns the wanted maximum into a multiplier for each row: 100 / 400 = 0.25 for
        // profile 1.
        winkit::Dlg_Press_Button(1665);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1527, 1, 4), "0.2500");
        winkit::Dlg_Put_Text(1530, "0.1");
        winkit::Dlg_Press_Button(1528);
        winkit::Dlg_Put_Text(1531, "2");
        // The multiplier 2 replaces the 0.25 just computed, so the applied result owes nothing to
        // the maximum typed earlier.
        winkit::Dlg_Press_Button(1529);
        winkit::Dlg_Grid_Put_Check(1527, 1, 2, true);
        // A non-number in a ticked row: an error box, nothing applied.
        winkit::Dlg_Grid_Put_Text(1527, 1, 3, "abc");
        winkit::Dlg_Press_Button(1532);
        // The valid shift goes back into the cell before applying again. The next two presses each
        // apply the row once more, shift 0.1 and multiplier 2.
        winkit::Dlg_Grid_Put_Real(1527, 1, 3, 0.1, "(F12.4)");
        winkit::Dlg_Press_Button(1532);
        winkit::Dlg_Press_Button(1532);
        winkit::Dlg_Press_Button(1534);
        winkit::Save_Dialog_Picture(std::string(TEST_OUTPUT_DIR) +
                                    "/tervisk_multiply_shift_dialog.png");
        winkit::Dlg_Press_Button(1533);
    };
    Multiply_Shift_Profiles(failed, message);
    // Leaving by this button is reported as cancelled, yet what was applied before stays in the
    // profiles.
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, "Cancelled");
    // The cell refuses the word first, naming itself; then the dialog says what was not done.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind("The word abc in the field row 1, column ", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[1], "The shift or multiplier of run1.dat is not a number");
    // Two applications of 2 make a factor of 4, so 100 becomes 400. Had the refused press also
    // applied, it would be 800.
    EXPECT_EQ(Values(Store().Profiles[1].y), (std::vector<float>{400, 1600}));
    // Sigma is scaled by the square of the multiplier, 4 each time and 16 in all, so 100 becomes
    // 1600.
    EXPECT_EQ(Values(Store().Profiles[1].sigma), (std::vector<float>{1600, 6400}));
    EXPECT_EQ(Values(Store().Profiles[2].y), (std::vector<float>{10, 20}));
    // The file holds the accumulated corrections: the shift 0.1 + 0.1 = 0.2 and the reciprocal of
    // the multiplier, 1 / 4 = 0.25. Profile 2 was never ticked and keeps 0 and 1.
    EXPECT_EQ(console_test::Read_File(scratch.path() / "tervisk-2006.eff"),
              "    1       0.20000       0.25000\n    2       0.00000       1.00000\n");

    scripts[Multiply_Shift_Dialog] = [] { winkit::Dlg_Press_Button(1532); };
    Multiply_Shift_Profiles(failed, message);
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, "ERROR: No profile selected to multiply");
}

// The three fields that fill the grid by their buttons, as a user types them and then applies
// the grid to profile 1: each damaged form refused naming the field (nothing put into the grid,
// nothing applied), each valid form the shift, the multiplier or the maximum applied.
TEST_F(Dialogs_Test, TheGridsFieldsAreReadWholeOrRefused) {
    Put_Profile(1, {100, 400});
    Put_Profile(2, {10, 20});
    // Binds a field and the button that copies it into the grid, giving a function that plays the
    // whole dialog for one typed text. Field, button and text are captured by value because the
    // script runs after the lambda that made it has returned.
    const auto enter = [this](int field, int button) {
        return [this, field, button](const std::string& typed) {
            scripts[Multiply_Shift_Dialog] = [field, button, typed] {
                winkit::Dlg_Put_Text(field, typed);
                winkit::Dlg_Press_Button(button);
                winkit::Dlg_Grid_Put_Check(1527, 1, 2, true);
                winkit::Dlg_Press_Button(1532);
                winkit::Dlg_Press_Button(1533);
            };
            bool failed = false;
            std::string message;
            Multiply_Shift_Profiles(failed, message);
        };
    };
    // What accumulates: the step of the last "Apply" that moved it.
    const auto step = [](std::function<double()> now, bool ratio) {
        // The state is held through shared pointers so that copies of the returned function go on
        // counting together; values captured directly would be separate in each copy.
        auto before = std::make_shared<double>(now());
        auto last = std::make_shared<double>(0.0);
        return [now, ratio, before, last] {
            const double v = now();
            // A ratio recovers a multiplier and a difference a shift: going from 2 to 5 means that
            // 2.5 was applied. If nothing moved, the previous step is returned again, so a refused
            // text reads as no change. The ratio needs a nonzero starting value.
            if (v != *before) *last = ratio ? v / *before : v - *before;
            *before = v;
            return *last;
        };
    };
    // These forms are all above zero, as a multiplier and a maximum have to be here: zero would
    // wipe out the profile, and the ratio taken by the step reader could not recover from it.
    const std::vector<number_forms::Valid> positive = {{".5", 0.5, false},
                                                       {"2.", 2.0, false},
                                                       {"+3", 3.0, false},
                                                       {"2.500000000000000000e+00", 2.5, false}};
    const std::vector<field_inventory::Field> fields = {
        {"the field X-Shift", false, enter(1530, 1528),
         step([] { return double(Applied().shift[1]); }, false)},
        {"the field Y-Multiplier", false, enter(1531, 1529),
         step([] { return double(Applied().multiplier[1]); }, true), positive},
        {"the field Maximum", false, enter(1666, 1665),
         [] { return double(Store().Profiles[1].ymax); }, positive},
    };
    // The maximum is read straight from the profile, as it is reached anew each time and does not
    // accumulate; the other two go through the step reader.
    field_inventory::Check_Fields(fields, boxes);
}

TEST_F(Dialogs_Test, EfficiencyCorrectionFromTheFileDialog) {
    Put_Profile(1, {10, 20, 30});
    // Each line gives a point number, a shift and an efficiency. There is no line for point 2.
    console_test::Write_File(scratch.path() / "c.eff", "1 0.0 2.0\n3 1.0 3.0\n");
    bool failed = true;
    std::string message;
    Apply_Efficiency_Correction(failed, message);  // the dialog is cancelled: nothing changes
    // Cancelling is not a failure here, unlike in the sum dialog: the flag starts as true and has
    // to be cleared.
    EXPECT_FALSE(failed);
    EXPECT_EQ(Values(Store().Profiles[1].y), (std::vector<float>{10, 20, 30}));
    std::string filter;
    // The responder keeps references to locals of this test, among them the filter it records, so
    // it may be called only while the test runs.
    winkit::Set_File_Dialog_Responder([&](const winkit::File_Dialog& d) {
        filter = d.filter;
        return std::optional<std::string>((scratch.path() / "c.eff").string());
    });
    Apply_Efficiency_Correction(failed, message);
    EXPECT_FALSE(failed) << message;
    EXPECT_EQ(filter, "Input Efficiency File |*.eff;*.xy|");
    // Intensities are divided by the efficiency: 10 / 2 = 5 and 30 / 3 = 10. Point 2 is not in the
    // file and keeps its 20.
    EXPECT_EQ(Values(Store().Profiles[1].y), (std::vector<float>{5, 20, 10}));
    // The shift 1.0 is added to the abscissa 5.3 of point 3.
    EXPECT_FLOAT_EQ(Store().Profiles[1].x(3), 6.3f);
}

}  // namespace
