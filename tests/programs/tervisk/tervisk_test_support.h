#pragma once
// What the workbench's tests share: a scratch directory holding the files they write, the
// kit's dialogs answered by responders, and the boxes shown, kept in order; the workbench
// started with no settings; the graphics units of a plotted point; stand-in programs on PATH.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/tvsk_preferences.h"
#include "base/tvsk_setup.h"
#include "base/tvsk_shell.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_mouse.h"
#include "plot/tvsk_quickview.h"
#include "profiles/tvsk_io_files.h"
#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_store.h"
#include "profiles/tvsk_xspace.h"
#include "raw/tvsk_detector2d_browse.h"
#include "runs/tvsk_runs.h"
#include "support/console_files.h"
#include "tvsk_main.h"
#include "winkit/winkit.h"
#include "winkit/winkit_menu_window.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace tervisk_test {

// An x, y, sigma file of n points from x0 in steps of dx; with calc, a fourth column.
inline std::string XY_Text(int n, float x0, float dx, bool calc = false,
                           const std::string& head = "") {
    std::string t = "a pattern\n" + head;
    for (int i = 0; i < n; ++i) {
        t += std::to_string(x0 + dx * static_cast<float>(i)) + " " + std::to_string(100 + i) +
             " 10.0";
        if (calc) t += " " + std::to_string(90 + i);
        t += "\n";
    }
    return t;
}

class Workbench_Test : public ::testing::Test {
  protected:
    void SetUp() override {
        winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& b) {
            boxes.push_back(b.text);
            return box_answer;
        });
        winkit::Set_Files_Dialog_Responder(
            [this](const winkit::File_Dialog&) -> std::optional<std::vector<std::string>> {
                if (chosen.empty()) return std::nullopt;
                return chosen;
            });
        // No real dialog is ever shown: those a test does not answer are cancelled or left.
        winkit::Set_Form_Responder([](winkit::Dialog_Resource&) { return false; });
        winkit::Set_File_Dialog_Responder([](const winkit::File_Dialog&) { return std::nullopt; });
        winkit::Set_Save_Dialog_Responder([](const winkit::File_Dialog&) { return std::nullopt; });
        // The questions of the data's format and of the efficiency correction take
        // `format_button` (none: Cancel); every other dialog is left, which cancels it.
        winkit::Set_Dialog_Responder([this](int number) {
            if (number != 104 && number != 158) return;
            ++format_questions;
            EXPECT_EQ(winkit::Dlg_Layout_Faults(), std::vector<std::string>{}) << number;
            if (format_button == 0) return;
            winkit::Dlg_Put_Check(format_button, true);
            winkit::Dlg_Press_Button(1);
        });
        // Outside programs are never started unless a test asks for it.
        tervisk::Set_Command_Starter([](const tervisk::Started_Command&, bool) { return -1; });
        winkit::Set_Menu_Window_Loop_Responder([](int) {});
        // The mouse's state and the spectral lines as at a program's start.
        tervisk::Mouse() = tervisk::Mouse_State{};
        tervisk::Clear_All_Profiles();
        // Every slot, not only those of the profiles counted: a test that ended after a
        // command set the count to 0 leaves its profiles' regions and names behind it.
        for (tervisk::Diffraction_Pattern& p : tervisk::Store().Profiles) tervisk::Clear_Profile(p);
        for (tervisk::Profile_Extras& e : tervisk::Store().Extras) tervisk::Clear_Profile_Extra(e);
        // No peaks chosen and no fit, as at a program's start: a test that left peaks behind
        // made the next one's peak-file commands ask for their programs' parameters.
        tervisk::Store().N_Selected_Peaks = 0;
        tervisk::Fitting().Selected_Peaks = {};
        tervisk::Clear_Fitting_Data();
        tervisk::Set_Mode_None();
        tervisk::Recent() = tervisk::Recent_List{};
        tervisk::Recent().Start_Directory = scratch.path().string();
    }
    void TearDown() override {
        // The windows a test opened beside the main one are closed with it, as the program's
        // Exit closes them: one left open would stand beside the same window the next test
        // opens, the two alike in every command a walk can see.
        if (winkit::Menu_Window_Open(tervisk::Quick_View().Window))
            tervisk::Close_Quick_View(false);
        tervisk::Close_Companion_Windows();
        winkit::Set_Message_Box_Responder(nullptr);
        winkit::Set_Files_Dialog_Responder(nullptr);
        winkit::Set_Form_Responder(nullptr);
        winkit::Set_Save_Dialog_Responder(nullptr);
        winkit::Set_File_Dialog_Responder(nullptr);
        winkit::Set_Dialog_Responder(nullptr);
        tervisk::Set_Command_Starter(nullptr);
        winkit::Set_Menu_Window_Loop_Responder(nullptr);
        tervisk::Clear_All_Profiles();
        tervisk::Set_Mode_None();
    }
    std::string Path(const std::string& name) const { return (scratch.path() / name).string(); }
    // The workbench started as the program starts, its home the scratch directory and no
    // MARLINDE set; the note that no preferences file was found is dropped.
    void Start_Afresh() {
        setenv("HOME", scratch.path().c_str(), 1);
        unsetenv("MARLINDE");
        tervisk::Start_Workbench({});
        boxes.clear();
    }

    console_test::Scratch_Directory scratch;
    std::vector<std::string> boxes;
    int box_answer = winkit::Result_Yes_Or_OK;
    int format_button = 0;  // the radio button of dialog 104 to choose; 0 cancels
    int format_questions = 0;
    std::vector<std::string> chosen;  // the files the open dialog returns
};

// Profile k of the store, selected: n points evenly over x0..x1, intensity y(i) at point i,
// against 2theta, of the given kind and file name.
inline void Put_Profile(int k, int n, float x0, float x1, const std::function<float(int)>& y,
                        const std::string& kind, const std::string& filename) {
    tervisk::Profile_Store& s = tervisk::Store();
    tervisk::Diffraction_Pattern& p = s.Profiles[k];
    tervisk::Clear_Profile(p);
    tervisk::Clear_Profile_Extra(s.Extras[k]);
    quarnel::Allocate_Pattern_Arrays(p, n);
    for (int i = 1; i <= n; ++i) {
        p.x(i) = x0 + (x1 - x0) * static_cast<float>(i - 1) / static_cast<float>(n - 1);
        p.y(i) = y(i);
    }
    p.xmin = x0;
    p.xmax = x1;
    p.ymin = std::min(p.y(1), p.y(n));
    p.ymax = std::max(p.y(1), p.y(n));
    p.scat_var = "2theta";
    s.Extras[k].kind = kind;
    s.Extras[k].filename = filename;
    s.Profile_Selected[static_cast<std::size_t>(k)] = true;
    s.nperfiles = std::max(s.nperfiles, k);
    tervisk::XSpace().xspace = "2theta";
}

// Graphics units (1200 by 800) of a point in the plotted units of the last x-y plot.
inline float Graphics_X(float x) {
    const tervisk::Graph_State& g = tervisk::Graph();
    return static_cast<float>((0.15 + (x - g.Last_Xmin) / (g.Last_Xmax - g.Last_Xmin) * 0.7) *
                              1200.0);
}
inline float Graphics_Y(float y) {
    const tervisk::Graph_State& g = tervisk::Graph();
    return static_cast<float>((0.15 + (y - g.Last_Ymin) / (g.Last_Ymax - g.Last_Ymin) * 0.7) *
                              800.0);
}

// Programs started for real: stand-ins written into bin/, which comes first on PATH, a job
// directory beside it, the command prefix "faketerm -e" and no suite or install directory.
class Stand_In_Test : public Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        tervisk::Set_Command_Starter(nullptr);
        bin = scratch.path() / "bin";
        job = scratch.path() / "job";
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(job);
        old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
        tervisk::Pref().Console_Prefix = "faketerm -e";
        tervisk::Pref().Suite_Path.clear();
        tervisk::Setup().Install_Directory.clear();
    }
    void TearDown() override {
        setenv("PATH", old_path.c_str(), 1);
        std::filesystem::current_path(scratch.path());
        Workbench_Test::TearDown();
    }
    // An executable script in bin/.
    void script(const std::string& name, const char* text) {
        console_test::Write_File(bin / name, text);
        chmod((bin / name).c_str(), 0755);
    }

    std::filesystem::path bin, job;
    std::string old_path;
};

}  // namespace tervisk_test
