// The profile-list dialogs, answered by scripts offscreen: delete, sort, normalize to one
// monitor, focus, show, and the spectral-line wavelengths.

#include <cmath>
#include <functional>
#include <map>

#include "plot/tvsk_graphics.h"
#include "scattering/scattering_tables_dispersion.h"
#include "tervisk_test_support.h"
#include "tvsk_list_dialogs.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace tervisk;
using tervisk_test::Workbench_Test;

// Each test answers dialogs without a user: it stores a script under the dialog's number, calls
// the dialog's function, and the fixture's responder runs that script, which fills controls and
// presses buttons. The checks afterwards read the shared store and graph state, or the texts
// collected in boxes. A script therefore has to be in place before the call that opens its dialog.
// The helpers fill numbered slots of the store with three-point profiles and read back the file
// names in slot order.
void Put_Profile(int k, float level, float monitor = 1000.0f, float temperature = 300.0f) {
    Profile_Store& s = Store();
    Diffraction_Pattern& p = s.Profiles[k];
    Clear_Profile(p);
    Clear_Profile_Extra(s.Extras[k]);
    quarnel::Allocate_Pattern_Arrays(p, 3);
    for (int i = 1; i <= 3; ++i) {
        p.x(i) = static_cast<float>(i);
        // Level 10 gives 10, 20, 30, so for a positive level the first and last points are the
        // ymin and ymax set below.
        p.y(i) = level * static_cast<float>(i);
        p.sigma(i) = p.y(i);
    }
    p.ymin = level;
    p.ymax = 3 * level;
    p.monitor = monitor;
    p.tsample = temperature;
    p.title = "title " + std::to_string(k);
    s.Extras[k].kind = "DATA";
    s.Extras[k].filename = "p" + std::to_string(k) + ".dat";
    // The count only grows, so refilling a lower slot does not hide the profiles above it.
    s.nperfiles = std::max(s.nperfiles, k);
}

std::vector<std::string> Names() {
    std::vector<std::string> n;
    for (int i = 1; i <= Store().nperfiles; ++i) n.push_back(Store().Extras[i].filename);
    return n;
}

class List_Dialogs_Test : public Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        // A dialog number with no script is left unanswered here.
        winkit::Set_Dialog_Responder([this](int number) {
            const auto it = scripts.find(number);
            if (it != scripts.end()) it->second();
        });
    }
    void TearDown() override {
        // The responder holds this fixture's address, so it is removed before the fixture goes
        // away.
        winkit::Set_Dialog_Responder(nullptr);
        Workbench_Test::TearDown();
    }
    // An entry stays until it is replaced, so a later opening of the same dialog gets the same
    // answers.
    std::map<int, std::function<void()>> scripts;
};

TEST_F(List_Dialogs_Test, DeleteKeepsTheOthersInOrder) {
    for (int k = 1; k <= 5; ++k) Put_Profile(k, static_cast<float>(k));
    Set_Mode_Multi();
    box_answer = winkit::Result_No;
    scripts[138] = [] {
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(1220, 4), "   4");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1220, 2, 5), "title 2");
        winkit::Dlg_Grid_User_Check(1220, 2, 2, true);
        winkit::Dlg_Grid_User_Check(1220, 4, 2, true);
        winkit::Dlg_Press_Button(1);  // answered No: the dialog stays with its marks
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1220, 4, 2));
        winkit::Dlg_Press_Button(2);
    };
    Delete_Profiles_Dialog();
    EXPECT_EQ(Store().nperfiles, 5);
    // One question in all: button 1 asked it, and leaving by button 2 asked nothing.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::string("The following profiles will be deleted:") + CR + CR + "p2.dat" +
                            CR + "p4.dat" + CR + CR + "Are you sure?");
    box_answer = winkit::Result_Yes_Or_OK;
    scripts[138] = [] {
        winkit::Dlg_Grid_User_Check(1220, 2, 2, true);
        winkit::Dlg_Grid_User_Check(1220, 4, 2, true);
        winkit::Dlg_Press_Button(1);
    };
    Delete_Profiles_Dialog();
    EXPECT_EQ(Names(), (std::vector<std::string>{"p1.dat", "p3.dat", "p5.dat"}));
    // The old third profile has moved down into slot 2 with its data: level 3 times point 1 is 3.
    EXPECT_EQ(Store().Profiles[2].y(1), 3.0f);
    // With three profiles left, slot 4 is past the count and its arrays must have been released.
    EXPECT_FALSE(Store().Profiles[4].y.allocated());
    scripts[138] = [] {
        // No row is ticked by the script: button 1409 alone has to mark every remaining profile
        // for button 1 to delete.
        winkit::Dlg_Press_Button(1409);
        winkit::Dlg_Press_Button(1);
    };
    Delete_Profiles_Dialog();
    EXPECT_EQ(Store().nperfiles, 0);
    EXPECT_EQ(Graph().Graph_Mode, "none");
}

TEST_F(List_Dialogs_Test, SortingByTemperatureAndCustomValues) {
    // Profiles 1 and 3 share a temperature, so the expected orders also pin down how ties are
    // settled: p1 stays before p3.
    Put_Profile(1, 1, 1000, 300);
    Put_Profile(2, 2, 1000, 10);
    Put_Profile(3, 3, 1000, 300);
    scripts[142] = [] {
        EXPECT_TRUE(winkit::Dlg_Get_Check(1022));
        EXPECT_FALSE(winkit::Dlg_Enabled(1020));
        winkit::Dlg_Press_Button(1320);
        // The grid already shows the new order before button 1 is pressed.
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1290, 1, 1), "p2.dat");
        winkit::Dlg_Press_Button(1);
    };
    Sort_Profiles_Dialog();
    EXPECT_EQ(Names(), (std::vector<std::string>{"p2.dat", "p1.dat", "p3.dat"}));
    scripts[142] = [] {
        winkit::Dlg_Put_Check(1023, true);
        winkit::Dlg_Grid_Put_Text(1290, 1, 4, "3");
        winkit::Dlg_Grid_Put_Text(1290, 2, 4, "1");
        winkit::Dlg_Grid_Put_Text(1290, 3, 4, "2");
        winkit::Dlg_Press_Button(1320);
        float v = 0;
        winkit::Dlg_Grid_Get_Real(1290, 1, 4, v);
        // The typed values travel with their rows: the 1 typed in row 2 is now in row 1, and the 3
        // from row 1 is in row 3.
        EXPECT_EQ(v, 1.0f);
        winkit::Dlg_Grid_Get_Real(1290, 3, 4, v);
        EXPECT_EQ(v, 3.0f);
        // Descending order must keep ties as they stand. Reversing the ascending result p2, p1, p3
        // would give p3, p1, p2 instead of the expected p1, p3, p2.
        winkit::Dlg_Put_Check(1291, true);
        winkit::Dlg_Put_Check(1022, true);
        winkit::Dlg_Press_Button(1320);
        winkit::Dlg_Press_Button(1);
    };
    Sort_Profiles_Dialog();
    // 3, 1, 2 typed against p2, p1, p3 give p1, p3, p2; then descending temperature 300, 300, 10.
    EXPECT_EQ(Names(), (std::vector<std::string>{"p1.dat", "p3.dat", "p2.dat"}));
}

TEST_F(List_Dialogs_Test, NormalizeToOneMonitor) {
    Put_Profile(1, 10, 1000);
    Put_Profile(2, 10, 2000);
    bool failed = false;
    std::string message;
    Normalize_Profiles_Monitor(failed, message);
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, "Normalization impossible: non-uniform profiles");
    // The x values were equal all along; it is this flag that lets the call get as far as the
    // dialog.
    Store().Uniform_Profiles = true;
    scripts[146] = [] {
        float v = 0;
        winkit::Dlg_Get_Real(1345, v);
        // The average of the two monitors, (1000 + 2000) / 2.
        EXPECT_EQ(v, 1500.0f);
        winkit::Dlg_Put_Real(1346, 1500.0, "(f12.2)");
        winkit::Dlg_Press_Button(1);
    };
    Normalize_Profiles_Monitor(failed, message);
    ASSERT_FALSE(failed) << message;
    // The second point starts at 20 in both profiles: 20 * 1500 / 1000 = 30 and 20 * 1500 / 2000 =
    // 15. The maximum is scaled too, 30 * 1.5 = 45.
    EXPECT_FLOAT_EQ(Store().Profiles[1].y(2), 30.0f);
    EXPECT_FLOAT_EQ(Store().Profiles[2].y(2), 15.0f);
    EXPECT_FLOAT_EQ(Store().Profiles[1].ymax, 45.0f);
    // The stored monitor keeps its measured value, which is why the next run applies the factor
    // 1.5 again and takes 30 to 45.
    EXPECT_EQ(Store().Profiles[2].monitor, 2000.0f);
    // A normalization monitor of 0 takes the average, and a second run multiplies again.
    scripts[146] = [] {
        winkit::Dlg_Put_Real(1346, 0.0, "(f12.2)");
        winkit::Dlg_Press_Button(1);
    };
    Normalize_Profiles_Monitor(failed, message);
    EXPECT_FLOAT_EQ(Store().Profiles[1].y(2), 45.0f);
    scripts[146] = [] { winkit::Dlg_Press_Button(2); };
    Normalize_Profiles_Monitor(failed, message);
    EXPECT_EQ(message, "Cancelled");
    // The script for 146 would still cancel, so this message shows that the refusal takes
    // precedence over the dialog's answer.
    Store().Profiles[2].monitor = 0.5f;
    Normalize_Profiles_Monitor(failed, message);
    EXPECT_EQ(message, "Normalization impossible: some profile has no valid monitor");
    // The monitor of 0.5 is still in place, so the loaded PRF has to be reported ahead of it.
    Store().PRF_Loaded = true;
    Normalize_Profiles_Monitor(failed, message);
    EXPECT_EQ(message, "Profile PRF in memory. Operation not permitted");
    // Neither the cancelled run nor the two refused ones touched the data.
    EXPECT_FLOAT_EQ(Store().Profiles[1].y(2), 45.0f);
}

TEST_F(List_Dialogs_Test, FocusAndShow) {
    Put_Profile(1, 1);
    Put_Profile(2, 2);
    bool failed = false;
    std::string message;
    scripts[193] = [] {
        // The limits are taken as typed: a minimum of 12.5 above a maximum of 3 is not swapped.
        winkit::Dlg_Put_Text(1716, "12.5");
        winkit::Dlg_Put_Text(1717, "3");
        winkit::Dlg_Put_Text(1714, "-5");
        winkit::Dlg_Put_Text(1715, "100");
        winkit::Dlg_Press_Button(1);
    };
    Focus_Profile_Dialog(failed, message);
    ASSERT_FALSE(failed);
    EXPECT_EQ(Graph().Plot_Xmin, 12.5f);
    EXPECT_EQ(Graph().Plot_Xmax, 3.0f);
    EXPECT_EQ(Graph().Plot_Ymin, -5.0f);
    scripts[193] = [] { winkit::Dlg_Press_Button(2); };
    Focus_Profile_Dialog(failed, message);
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, "Cancelled");

    scripts[119] = [] {
        EXPECT_EQ(winkit::Dlg_Get_Text(1032), "File PRF loaded : <<< none >>> ");
        EXPECT_FALSE(winkit::Dlg_Enabled(1040));
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(1033, 2), "   2");
        EXPECT_TRUE(winkit::Dlg_Grid_Get_Check(1033, 2, 3));
        winkit::Dlg_Grid_User_Check(1033, 2, 3, false);
        winkit::Dlg_Press_Button(1);
        winkit::Dlg_Press_Button(2);
    };
    ShowProfile_Config();
    // The selection taken over by button 1 outlasts the press of button 2.
    EXPECT_TRUE(Store().Profile_Selected[1]);
    EXPECT_FALSE(Store().Profile_Selected[2]);
}

TEST_F(List_Dialogs_Test, SpectralLineWavelengths) {
    Put_Profile(1, 1);
    // The result counts from 1, with 0 for no match, so anode 4 is element 3 of the table.
    EXPECT_EQ(Preselected_Anode(0.7f), 4);
    EXPECT_EQ(quarnel::Anode_Wavelengths[3].Symbol, "MO");
    EXPECT_EQ(Preselected_Anode(1.5f), 0);
    EXPECT_EQ(Preselected_Anode(0.04f), 0);
    Store().Profiles[1].wavelengths(1) = 0.7f;
    scripts[191] = [] {
        // The combo's entries are one further on than the anode numbers, since entry 1 stands for
        // no match: anode 4 shows as entry 5.
        EXPECT_EQ(winkit::Dlg_Get_Combo(1712), 5);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1713, 4, 1), "1.47630");
        winkit::Dlg_Put_Combo(1712, 4);  // Cu
        winkit::Dlg_User_Change(1712);
        winkit::Dlg_Press_Button(1);
    };
    Spectral_Lines_Settings();
    EXPECT_FLOAT_EQ(Store().Profiles[1].wavelengths(1), 1.54059f);
    EXPECT_FLOAT_EQ(Store().Profiles[1].wavelengths(4), 1.39220f);
    // This wavelength matches no anode, so the dialog opens on entry 1 with an empty grid.
    Store().Profiles[1].wavelengths(1) = 1.5f;
    scripts[191] = [this] {
        EXPECT_EQ(winkit::Dlg_Get_Combo(1712), 1);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1713, 1, 1), "");
        // Each refusal leaves the dialog open, so one script can try blanks, then a zero, and
        // finally cancel.
        winkit::Dlg_Press_Button(1);
        EXPECT_EQ(boxes.back(), "Some values were undefined");
        winkit::Dlg_Grid_Put_Text(1713, 1, 1, "1.5");
        winkit::Dlg_Grid_Put_Text(1713, 2, 1, "0");
        winkit::Dlg_Grid_Put_Text(1713, 3, 1, "1.3");
        winkit::Dlg_Press_Button(1);
        EXPECT_EQ(boxes.back(), "One or more values were zeros!");
        winkit::Dlg_Press_Button(2);
    };
    Spectral_Lines_Settings();
    // Both boxes come from the refusals above; accepting the Cu lines raised none.
    EXPECT_EQ(boxes.size(), 2u);
}

}  // namespace
