/*
 * Shows the loaded profiles one at a time: it sets a single show flag, redraws the graph, and lets
 * a timer or the buttons move on. Play_Next_Profile gives the order and Play_Period the speed,
 * while Play_Profiles keeps the play state in locals that its handlers share by reference. The
 * store's show flags and the curve styles are altered while the dialog runs and are put back from
 * copies once it ends.
 */
#include "plot/tvsk_playing.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/tvsk_preferences.h"
#include "numerics/fixed_text.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_store.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_timer.h"

namespace tervisk {

namespace {

using K = winkit::Dialog_Control_Kind;
using winkit::Make_Control;

constexpr int Play = 1348, Pause = 1349, First = 1350, End = 1351, Step = 1354;
constexpr int Speed = 1347, Auto_Repeat = 1353, Reverse = 1355;
constexpr int Profile_Label = 1315, Title_Label = 1352, Progress = 1221;

winkit::Dialog_Resource playing_resource(int n) {
    winkit::Dialog_Resource d{147, "Playing control", {}};
    // The image buttons carry the names of their pictures as texts.
    d.controls.push_back(Make_Control(Play, K::Button, "Play", 0, 0));
    d.controls.push_back(Make_Control(Pause, K::Button, "Pause", 0, 1));
    d.controls.push_back(Make_Control(First, K::Button, "First", 0, 2));
    d.controls.push_back(Make_Control(Step, K::Button, "Step", 0, 3));
    d.controls.push_back(Make_Control(End, K::Button, "End", 0, 4));
    d.controls.push_back(Make_Control(1356, K::Label, "Speed", 1, 0));
    d.controls.push_back(Make_Control(1357, K::Label, "0.2 fps", 1, 1));
    // The slider counts tenths of a frame per second: 2 is the 0.2 fps of the left label, 40 the 4
    // fps of the right one.
    auto speed = Make_Control(Speed, K::Track_Bar, "", 1, 2, 1, 2);
    speed.minimum = 2;
    speed.maximum = 40;
    d.controls.push_back(speed);
    d.controls.push_back(Make_Control(1358, K::Label, "4 fps", 1, 4));
    d.controls.push_back(Make_Control(Auto_Repeat, K::Check, "Auto repeat", 2, 0, 1, 2));
    d.controls.push_back(Make_Control(Reverse, K::Check, "Reverse", 2, 2, 1, 2));
    d.controls.push_back(Make_Control(1359, K::Label, "Profile :", 3, 0));
    d.controls.push_back(Make_Control(Profile_Label, K::Label, "", 3, 1, 1, 4));
    d.controls.push_back(Make_Control(1360, K::Label, "Title :", 4, 0));
    d.controls.push_back(Make_Control(Title_Label, K::Label, "", 4, 1, 1, 4));
    auto progress = Make_Control(Progress, K::Progress, "", 5, 0, 1, 5);
    progress.minimum = 1;
    progress.maximum = std::max(1, n);
    d.controls.push_back(progress);
    return d;
}

}  // namespace

// Of 3 profiles, 3 goes forward to 1 with auto repeat and stays 3 without. An unchanged k tells
// tick that there is nowhere to go; an empty list also gives k back.
int Play_Next_Profile(int k, int n, bool auto_repeat, bool reverse) {
    if (n < 1) return k;
    if (!reverse) {
        if (k < n) return k + 1;
        return auto_repeat ? 1 : k;
    }
    if (k > 1) return k - 1;
    return auto_repeat ? n : k;
}

// Position 2 gives 5000 ms, 10 gives 1000 and 40 gives 250. The floor of 1 keeps a position of
// zero from dividing by zero.
int Play_Period(int position) { return 10000 / std::max(1, position); }

void Play_Profiles() {
    Profile_Store& st = Store();
    const int n = st.nperfiles;
    if (n < 1) return;
    Plot_Preferences& pref = Pref();
    const std::vector<bool> saved_flags = st.Profile_Selected;
    const auto saved_curves = pref.Curve;
    for (std::size_t c = 2; c <= 12; ++c) pref.Curve[c] = pref.Curve[1];

    int k = 1;
    int period = 1000;
    bool auto_repeat = true, reverse = false, playing = false;

    auto show = [&] {
        std::fill(st.Profile_Selected.begin(), st.Profile_Selected.end(), false);
        if (static_cast<std::size_t>(k) < st.Profile_Selected.size())
            st.Profile_Selected[static_cast<std::size_t>(k)] = true;
        winkit::Dlg_Put_Integer(Progress, k);
        winkit::Dlg_Put_Text(Profile_Label, std::string(quarnel::Trimmed(
                                                st.Extras[static_cast<std::size_t>(k)].filename,
                                                quarnel::Blanks_And_Nuls)));
        winkit::Dlg_Put_Text(Title_Label, std::string(quarnel::Trimmed(
                                              st.Profiles[static_cast<std::size_t>(k)].title,
                                              quarnel::Blanks_And_Nuls)));
        Redraw_Graph();
    };
    auto pause = [&] {
        winkit::Dlg_Enable(Play, true);
        winkit::Dlg_Enable(Step, true);
        winkit::Stop_Timer();
        playing = false;
    };
    // start and the changed handler capture tick by reference, so it is declared before them; its
    // body is assigned before the dialog runs and can start the timer.
    std::function<void()> tick;
    auto start = [&] {
        winkit::Dlg_Enable(Play, false);
        winkit::Dlg_Enable(Step, false);
        winkit::Start_Timer(period, tick);
        playing = true;
    };
    tick = [&] {
        // A single profile with auto repeat wraps onto itself, so it also pauses at the first
        // tick.
        const int next = Play_Next_Profile(k, n, auto_repeat, reverse);
        // At the end of the list without repeat the play stops on the last profile.
        if (next == k) pause();
        k = next;
        show();
    };

    winkit::Dialog_Handlers h;
    // The controls start in step with the locals above: position 10 is the period of 1000 ms.
    h.opened = [&] {
        winkit::Dlg_Put_Integer(Speed, 10);
        winkit::Dlg_Put_Check(Auto_Repeat, true);
        winkit::Dlg_Put_Check(Reverse, false);
        show();
    };
    h.button = [&](int id) {
        switch (id) {
            case Play: start(); return false;
            case Pause: pause(); return false;
            // First has to stop a running play itself; Step need not, because start disables it
            // while the timer runs.
            case First:
                pause();
                k = 1;
                show();
                return false;
            case Step:
                k = Play_Next_Profile(k, n, auto_repeat, reverse);
                show();
                return false;
            case End:
            case 2: return true;
            default: return false;
        }
    };
    h.changed = [&](int id) {
        if (id == Speed) {
            int position = 10;
            winkit::Dlg_Get_Integer(Speed, position);
            period = Play_Period(position);
            // The running timer is started again to take the new period; when paused, the period
            // waits for the next start.
            if (playing) winkit::Start_Timer(period, tick);
        } else if (id == Auto_Repeat) {
            auto_repeat = winkit::Dlg_Get_Check(Auto_Repeat);
        } else if (id == Reverse) {
            reverse = winkit::Dlg_Get_Check(Reverse);
        }
    };
    winkit::Run_Dialog(playing_resource(n), h);
    // tick refers to locals of this function and show overwrites the flags, so the timer must stop
    // before the flags are restored and the function returns.
    winkit::Stop_Timer();
    st.Profile_Selected = saved_flags;
    pref.Curve = saved_curves;
}

}  // namespace tervisk
