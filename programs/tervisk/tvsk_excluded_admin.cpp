/*
 * Runs the dialog that shows the excluded regions of the loaded profiles as a tree and lets the
 * user insert or delete them. The regions themselves live in the shared profile store; the tree is
 * a view that is rebuilt from it after a change, followed by a redraw of the graph. A tree item's
 * number encodes both profile and region, which is how a selection is traced back to the store.
 */
#include "tvsk_excluded_admin.h"

#include <string>

#include "base/tvsk_shell.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_reflection_marks.h"
#include "profiles/tvsk_excluded.h"
#include "profiles/tvsk_store.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

namespace rt = quarnel::runtime;

namespace {

using K = winkit::Dialog_Control_Kind;
using winkit::Make_Control;

constexpr int Tree = 1319, Insert = 1324, Delete = 1322, Delete_All = 1323;

bool confirmed(const std::string& question) {
    return winkit::WMessageBox(winkit::Buttons_OK_Cancel, winkit::Icon_Question, 1, question,
                               "Confirmation....") == winkit::Result_Yes_Or_OK;
}

// Region number 0 stands for all regions of a profile, as in the deletion of a selected profile
// node.
void clear_all_regions() {
    Profile_Store& st = Store();
    for (int p = 1; p <= st.nperfiles; ++p) Delete_Excluded_Region(p, 0);
}

// The selected item's region deleted after the question; true when something changed.
bool delete_selected() {
    Profile_Store& st = Store();
    const int item = winkit::Dlg_Tree_Selected(Tree);
    // Numbers below one step belong to no profile, which also covers a selection of 0.
    if (item < Excluded_Tree_Step) return false;
    // The quotient is the profile and the remainder the region. If the step were 100, item 203
    // would be region 3 of profile 2, and 200 the profile's own node, meaning all its regions.
    const int p = item / Excluded_Tree_Step, j = item % Excluded_Tree_Step;
    if (p > st.nperfiles) return false;
    const Profile_Extras& e = st.Extras[static_cast<std::size_t>(p)];
    // A profile without regions still shows one leaf, so a selected leaf doesn't prove that there
    // is something to delete.
    if (e.nexcl < 1 || j > e.nexcl) return false;
    const std::string name(quarnel::Trimmed_Both(e.filename, quarnel::Blanks_And_Nuls));
    const std::string question =
        j != 0 ? std::string("Do you want to delete the excluded region") + CR + "No " +
                     rt::Format_Text("(i3)", j) + " of profile: " + name + " ?"
               : std::string("Do you want to delete ALL excluded regions") + CR +
                     "of profile: " + name + " ?";
    if (!confirmed(question)) return false;
    Delete_Excluded_Region(p, j);
    return true;
}

}  // namespace

// Clears the tree and builds it anew from the store, so item numbers match the current regions
// again after a deletion.
void Fill_Excluded_Region_Tree() {
    const Profile_Store& st = Store();
    winkit::Dlg_Tree_Clear(Tree);
    for (int p = 1; p <= st.nperfiles; ++p) {
        const Profile_Extras& e = st.Extras[static_cast<std::size_t>(p)];
        const int node = Excluded_Node_Id(p);
        winkit::Dlg_Tree_Insert(
            Tree, node, std::string(quarnel::Trimmed_Both(e.filename, quarnel::Blanks_And_Nuls)), 0,
            false);
        // An empty profile gets a single leaf numbered 1. The loop below doesn't run in that case,
        // so the number isn't used twice.
        if (e.nexcl < 1)
            winkit::Dlg_Tree_Insert(Tree, Excluded_Leaf_Id(p, 1), Excluded_Region_Text(p, 1), node,
                                    true);
        for (int j = 1; j <= e.nexcl; ++j)
            winkit::Dlg_Tree_Insert(Tree, Excluded_Leaf_Id(p, j), Excluded_Region_Text(p, j), node,
                                    true);
        winkit::Dlg_Tree_Set_Expanded(Tree, node, true);
    }
}

// Builds the dialog and handles its buttons until it ends. The handlers refer to local objects by
// reference, so they must not outlive this call.
void Admin_Excluded_Regions() {
    winkit::Dialog_Resource d{110, "Admin. Excluded Regions", {}};
    d.controls.push_back(Make_Control(Tree, K::Tree, "", 0, 0, 1, 4));
    d.controls.push_back(Make_Control(Insert, K::Button, "Insert", 1, 0));
    d.controls.push_back(Make_Control(Delete, K::Button, "Delete", 1, 1));
    d.controls.push_back(Make_Control(Delete_All, K::Button, "Delete all", 1, 2));
    d.controls.push_back(Make_Control(1, K::Button, "Return", 1, 3));
    auto changed = [] {
        Fill_Excluded_Region_Tree();
        Redraw_Graph();
    };
    winkit::Dialog_Handlers h;
    h.opened = [] { Fill_Excluded_Region_Tree(); };
    h.button = [&](int id) {
        switch (id) {
            case 1:
            case 2: return true;
            case Delete:
                // The tree and the graph are refreshed only after a real deletion; a refused
                // question or an unsuitable selection leaves them alone.
                if (delete_selected()) changed();
                return false;
            case Delete_All:
                if (confirmed(std::string("Do you want to delete ALL excluded regions") + CR +
                              "of ALL profiles?")) {
                    clear_all_regions();
                    changed();
                }
                return false;
            case Insert: {
                int status = 0;
                std::string message;
                Insert_Excluded_Region(0.0f, 0.0f, status, message);
                // 110 is this dialog's own number. It is selected again after the insertion,
                // before changed() addresses the tree by its control number alone.
                winkit::Dlg_Select(110);
                if (status != 0) {
                    // A cancelled insertion also arrives with a nonzero status, but it is the
                    // user's choice and gets no error message.
                    if (quarnel::Trimmed_Both(message, quarnel::Blanks_And_Nuls) != "Cancelled")
                        Show_Error(message);
                } else {
                    changed();
                }
                return false;
            }
            default: return false;
        }
    };
    winkit::Run_Dialog(d, h);
}

}  // namespace tervisk
