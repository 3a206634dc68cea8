// The colours and the line styles of the contour levels, the two dialogs that the levels dialog
// opens from its buttons.
#include <algorithm>
#include <string>

#include "densmap.h"
#include "winkit/winkit_colour.h"
#include "winkit/winkit_graphics.h"
#include "winkit/winkit_resource_dialog.h"

namespace densmap {

namespace {

using winkit::Dialog_Control_Kind;
using winkit::Make_Control;

// The swatches run without a gap from 1222 to 1241, one for each of the 20 levels, so a swatch's
// level follows from its id by subtraction. The radios of the sets have no such run and are looked
// up in a table.
constexpr int Set_1_Radio = 1198, Set_2_Radio = 1221, User_Set_Radio = 1242;
constexpr int First_Swatch = 1222, Last_Swatch = 1241;
constexpr int Level_Field = 1246, Width_Field = 1245, Solid_Radio = 1247, Finish_Button = 1254;

// Each component must lie in 0 to 255, or it spills into its neighbour. {255, 128, 0} packs to 255
// + 32768 = 33023.
int Packed(const std::array<int, 3>& c) {
    return c[0] + 256 * c[1] + 65536 * c[2];
}

// The inverse of Packed: 33023 gives back 255, 128 and 0. Bits above the third byte are dropped.
std::array<int, 3> Unpacked(int c) {
    return {c & 255, (c >> 8) & 255, (c >> 16) & 255};
}

}  // namespace

// Colours are edited in Colour_Picks while the dialog is open and copied to User_Colours after it,
// when the user set is in force and is newly chosen or has a changed colour.
void Define_Level_Colours() {
    Plot_State& s = Plot;
    winkit::Dialog_Resource r;
    r.number = 112;
    r.title = "Levels Colours";
    const int radios[3] = {Set_1_Radio, Set_2_Radio, User_Set_Radio};
    const char* texts[3] = {"Use Set #1", "Use Set #2", "Use Set User"};
    for (int k = 0; k < 3; ++k) {
        auto c = Make_Control(radios[k], Dialog_Control_Kind::Radio, texts[k], 0, 2 * k, 1, 2);
        c.group = Set_1_Radio;
        r.controls.push_back(c);
    }
    // The swatches fill four rows of five below the radios. Index 7 is labelled 8 and lands in row
    // 2, column 2, both counted from 0.
    for (int i = 0; i < 20; ++i)
        r.controls.push_back(Make_Control(First_Swatch + i, Dialog_Control_Kind::Button,
                                          std::to_string(i + 1), 1 + i / 5, i % 5));
    r.controls.push_back(Make_Control(1, Dialog_Control_Kind::Button, "OK", 5, 3));
    r.controls.push_back(Make_Control(2, Dialog_Control_Kind::Button, "Cancel", 5, 4));
    // Kept for two uses after the dialog: to put the set back when it is not left by OK, and to
    // see whether the user set is newly chosen.
    const int set_before = s.Colour_Set;
    bool picked = false;
    int swatch = 0;  // the swatch pressed last, from 1
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        // The clamp keeps the index into the three radios valid whatever number the settings hold.
        winkit::Dlg_Put_Check(radios[std::clamp(s.Colour_Set, 1, 3) - 1], true);
        // Without a user set the swatches stay unpainted.
        if (s.User_Colours_Defined) {
            s.Colour_Picks = s.User_Colours;
            for (int i = 0; i < 20; ++i)
                winkit::Dlg_Set_Colour(First_Swatch + i, Packed(s.Colour_Picks[i]));
        }
    };
    h.button = [&](int id) {
        // Returning true ends the dialog and false keeps it open, which is why the swatches return
        // false after a pick.
        if (id == 1) {
            // The three radios are not numbered in a row.
            for (int k = 0; k < 3; ++k)
                if (winkit::Dlg_Get_Check(radios[k])) s.Colour_Set = k + 1;
            return true;
        }
        if (id == 2) {
            picked = false;
            return true;
        }
        if (id < First_Swatch || id > Last_Swatch) return false;
        // Swatches are picked only for the user set.
        if (!winkit::Dlg_Get_Check(User_Set_Radio)) return false;
        swatch = id - First_Swatch + 1;
        // The chooser starts from the present pick and may return nothing, in which case the pick,
        // the swatch and the flag stay as they were.
        if (const auto c = winkit::Select_Colour(Packed(s.Colour_Picks[swatch - 1]))) {
            s.Colour_Picks[swatch - 1] = Unpacked(*c);
            winkit::Dlg_Set_Colour(id, *c);
            picked = true;
        }
        return false;
    };
    // Covers the case the opening handler leaves out, so that Colour_Picks starts from
    // User_Colours either way and holds no picks of an earlier visit.
    if (!s.User_Colours_Defined) s.Colour_Picks = s.User_Colours;
    const int button = winkit::Run_Dialog(r, h);
    if (button != 1) s.Colour_Set = set_before;
    // With set 3 already in force and no colour picked nothing is stored, so the question about
    // saving settings at exit is not raised for nothing.
    if (s.Colour_Set == 3 && (s.Colour_Set != set_before || picked)) {
        s.User_Colours = s.Colour_Picks;
        s.User_Colours_Defined = true;
        Program.Settings_Modified = true;
    }
}

void Define_Level_Styles() {
    Plot_State& s = Plot;
    winkit::Dialog_Resource r;
    r.number = 117;
    r.title = "Levels Type";
    r.controls.push_back(Make_Control(0, Dialog_Control_Kind::Label, "Level", 0, 0));
    auto level = Make_Control(Level_Field, Dialog_Control_Kind::Integer, "", 0, 1);
    level.minimum = 1, level.maximum = 20;
    r.controls.push_back(level);
    r.controls.push_back(Make_Control(0, Dialog_Control_Kind::Label, "Width", 1, 0));
    auto width = Make_Control(Width_Field, Dialog_Control_Kind::Integer, "", 1, 1);
    width.minimum = 1, width.maximum = 5;
    r.controls.push_back(width);
    const char* types[4] = {"Solid", "Dots", "Dashes", "Dot/Dash"};
    for (int k = 0; k < 4; ++k) {
        // The four ids must follow one another, as the button handler asks for the chosen radio by
        // the first and last id of the run.
        auto c =
            Make_Control(Solid_Radio + k, Dialog_Control_Kind::Radio, types[k], 2 + k, 0, 1, 2);
        c.group = Solid_Radio;
        r.controls.push_back(c);
    }
    r.controls.push_back(Make_Control(1, Dialog_Control_Kind::Button, "OK", 6, 0));
    r.controls.push_back(Make_Control(Finish_Button, Dialog_Control_Kind::Button, "Finish", 6, 1));
    r.controls.push_back(Make_Control(2, Dialog_Control_Kind::Button, "Cancel", 6, 2));
    // Pairs (width, type) of the levels stored with OK, applied when the dialog is left.
    std::array<std::array<int, 2>, 20> pending{};
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Put_Integer(Level_Field, 1);
        winkit::Dlg_Put_Integer(Width_Field, 1);
        winkit::Dlg_Put_Check(Solid_Radio, true);
    };
    h.button = [&](int id) {
        // OK stores the level shown and keeps the dialog open for the next one; Finish stores it
        // and leaves. Storing a level again replaces its earlier pair.
        if (id == 1 || id == Finish_Button) {
            int l = 1, w = 1;
            winkit::Dlg_Get_Integer(Level_Field, l);
            winkit::Dlg_Get_Integer(Width_Field, w);
            const int t = winkit::Dlg_Radio_Index(Solid_Radio, Solid_Radio + 3);
            // Levels and types count from 1, so level 20 goes to index 19. The clamps keep the
            // index within the array and each stored value at 1 or more, which sets it apart from
            // the zeros of an untouched level.
            pending[std::clamp(l, 1, 20) - 1] = {std::clamp(w, 1, 5), std::clamp(t, 1, 4)};
        }
        return id != 1;
    };
    winkit::Run_Dialog(r, h);
    // A zero marks a level that was not stored and keeps its style. Width and type are compared
    // one by one, so storing the values a level already has does not mark the settings as
    // modified.
    for (int i = 0; i < 20; ++i) {
        auto& style = s.Level_Style[i];
        if (pending[i][0] > 0 && pending[i][0] != style.line_width)
            style.line_width = pending[i][0], Program.Settings_Modified = true;
        if (pending[i][1] > 0 && pending[i][1] != style.line_type)
            style.line_type = pending[i][1], Program.Settings_Modified = true;
    }
}

}  // namespace densmap
