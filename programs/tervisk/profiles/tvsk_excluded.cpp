/*
 * Keeps the list of excluded abscissa ranges of each profile and builds the dialog that adds one.
 * The ranges live in the shared `Store()`, in each profile's `Extras`, as parallel minimum and
 * maximum arrays used from slot 1 up to `nexcl`. `Insert_Excluded_Region` collects two bounds and
 * the ticked profiles, then passes them to `Add_Excluded_Region`, which does the storing. Deletion
 * closes the gap, so region numbers stay consecutive but later ones change.
 */
#include "profiles/tvsk_excluded.h"

#include <algorithm>
#include <cmath>

#include "base/tvsk_shell.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "profiles/tvsk_store.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

namespace rt = quarnel::runtime;

namespace {

}  // namespace

// The caller must pass a valid p and, when the profile has regions, a j within 1..`nexcl`, as
// neither is checked here. With no regions j is ignored. Numbers are padded to two columns: region
// 3 begins "( 3) " and region 12 "(12) ".
std::string Excluded_Region_Text(int p, int j) {
    const Profile_Extras& e = Store().Extras[static_cast<std::size_t>(p)];
    if (e.nexcl < 1) return "No excluded regions";
    // Region 100 does not fit two columns: it takes three rather than show asterisks.
    const std::string number = rt::Format_Text(j < 100 ? "(i2)" : "(i3)", j);
    return "(" + number + ") " +
           std::string(
               quarnel::Trimmed(rt::Format_Text("(f12.4)", e.excl_min[static_cast<std::size_t>(j)]),
                                quarnel::Blanks_And_Nuls)) +
           " /" +
           std::string(
               quarnel::Trimmed(rt::Format_Text("(f12.4)", e.excl_max[static_cast<std::size_t>(j)]),
                                quarnel::Blanks_And_Nuls));
}

// Returns 0 or -1 and writes `message` only on -1. `ticked` is indexed by profile number, so
// element 0 is ignored and profiles beyond its end count as unticked.
int Add_Excluded_Region(float a, float b, const std::vector<bool>& ticked, std::string& message) {
    Profile_Store& st = Store();
    // The bounds may come in either order: 5 and 2 give the region 2..5. Equal bounds or a NaN
    // fail the test below.
    const float lower = std::min(a, b), upper = std::max(a, b);
    if (!(lower < upper)) {
        message = "ERROR: minimal X value >= maximal X value";
        return -1;
    }
    // The selection is checked before the store is touched, so a refused call changes no profile.
    bool any = false;
    for (int p = 1; p <= st.nperfiles; ++p)
        any = any || (static_cast<std::size_t>(p) < ticked.size() && ticked[static_cast<std::size_t>(p)]);
    if (!any) {
        message = "ERROR: No profile selected to add excluded region";
        return -1;
    }
    for (int p = 1; p <= st.nperfiles; ++p) {
        if (static_cast<std::size_t>(p) >= ticked.size() || !ticked[static_cast<std::size_t>(p)])
            continue;
        Profile_Extras& e = st.Extras[static_cast<std::size_t>(p)];
        // A full profile is reported and skipped while the others still get the region; the result
        // remains 0 even then.
        if (e.nexcl >= Max_Excluded_Regions) {
            Show_Error("Profile No " + rt::Format_Text("(i5)", p) + " has too many Excluded Regions");
            continue;
        }
        // The count goes up first because slots start at 1: with `nexcl` 0 the first region lands
        // in slot 1.
        ++e.nexcl;
        e.excl_min[static_cast<std::size_t>(e.nexcl)] = lower;
        e.excl_max[static_cast<std::size_t>(e.nexcl)] = upper;
    }
    return 0;
}

// j = 0 removes every region of profile p, and a j of 1..`nexcl` removes just that one. Numbers
// out of range do nothing.
void Delete_Excluded_Region(int p, int j) {
    Profile_Store& st = Store();
    if (p < 1 || p > st.nperfiles) return;
    Profile_Extras& e = st.Extras[static_cast<std::size_t>(p)];
    if (e.nexcl < 1 || j < 0 || j > e.nexcl) return;
    if (j == 0) {
        e.nexcl = 0;
        e.excl_min.fill(0.0f);
        e.excl_max.fill(0.0f);
        return;
    }
    // With three regions and j = 1, slot 2 moves to 1 and slot 3 to 2, then the count drops to 2.
    // Slot 3 keeps its old values, so readers must stop at `nexcl`.
    for (int k = j; k < e.nexcl; ++k) {
        e.excl_min[static_cast<std::size_t>(k)] = e.excl_min[static_cast<std::size_t>(k + 1)];
        e.excl_max[static_cast<std::size_t>(k)] = e.excl_max[static_cast<std::size_t>(k + 1)];
    }
    --e.nexcl;
}

void Insert_Excluded_Region(float a, float b, int& status, std::string& message) {
    using K = winkit::Dialog_Control_Kind;
    using winkit::Make_Control;
    Profile_Store& st = Store();
    const int rows = st.nperfiles;
    winkit::Dialog_Resource d{121, "Add exclude region", {}};
    d.controls.push_back(Make_Control(1226, K::Label, "New excluded region:  from", 0, 0));
    d.controls.push_back(Make_Control(1225, K::Real, "", 0, 1));
    d.controls.push_back(Make_Control(1227, K::Label, "to", 0, 2));
    d.controls.push_back(Make_Control(1224, K::Real, "", 0, 3));
    d.controls.push_back(Make_Control(1229, K::Group, "Profiles", 1, 0, 2, 4));
    auto grid = Make_Control(1228, K::Grid, "", 2, 0, 1, 4);
    grid.columns = {{"File", winkit::Cell_Kind::Text, {}},
                    {"Kind", winkit::Cell_Kind::Text, {}},
                    {"", winkit::Cell_Kind::Check, {}}};
    d.controls.push_back(grid);
    d.controls.push_back(Make_Control(1332, K::Button, "Selec all", 3, 0));
    d.controls.push_back(Make_Control(1333, K::Button, "Deselect all", 3, 1));
    d.controls.push_back(Make_Control(1, K::Button, "OK", 3, 2));
    d.controls.push_back(Make_Control(2, K::Button, "Cancel", 3, 3));
    // Set before the dialog runs, so leaving it without OK reports a cancellation. After a
    // successful OK `message` still reads "Cancelled", so `status` is what tells the outcome.
    status = -1;
    message = "Cancelled";
    // The handlers capture locals and parameters by reference and must not be kept beyond this
    // call.
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Put_Real(1225, std::min(a, b), "(f12.4)");
        winkit::Dlg_Put_Real(1224, std::max(a, b), "(f12.4)");
        winkit::Dlg_Grid_Rows(1228, rows);
        for (int p = 1; p <= rows; ++p) {
            const Profile_Extras& e = st.Extras[static_cast<std::size_t>(p)];
            winkit::Dlg_Grid_Row_Title(1228, p, rt::Format_Text("(i4)", p));
            winkit::Dlg_Grid_Put_Text(
                1228, p, 1, std::string(quarnel::Trimmed(e.filename, quarnel::Blanks_And_Nuls)));
            winkit::Dlg_Grid_Put_Text(1228, p, 2, e.kind.substr(0, std::min<std::size_t>(10, e.kind.size())));
            winkit::Dlg_Grid_Put_Check(1228, p, 3, false);
        }
    };
    h.button = [&](int id) {
        // Both buttons set the whole check column, to true for 1332 and false for 1333.
        if (id == 1332 || id == 1333) {
            for (int p = 1; p <= rows; ++p) winkit::Dlg_Grid_Put_Check(1228, p, 3, id == 1332);
            return false;
        }
        if (id != 1) return id == 2;
        float lower = 0.0f, upper = 0.0f;
        winkit::Dlg_Get_Real(1225, lower);
        // The error state is sampled after each read, so a failure on the first bound is not lost
        // when the second is read.
        const bool lower_ok = winkit::Dlg_Last_Error() == 0;
        winkit::Dlg_Get_Real(1224, upper);
        // Unlike `Add_Excluded_Region`, bounds typed in reverse are refused here rather than
        // swapped; `status` stays -1.
        if (!lower_ok || winkit::Dlg_Last_Error() != 0 || !(lower < upper)) {
            message = "ERROR: minimal X value >= maximal X value";
            return true;
        }
        // One element more than the rows, so that the index equals the profile number.
        std::vector<bool> ticked(static_cast<std::size_t>(rows) + 1, false);
        for (int p = 1; p <= rows; ++p)
            ticked[static_cast<std::size_t>(p)] = winkit::Dlg_Grid_Get_Check(1228, p, 3);
        status = Add_Excluded_Region(lower, upper, ticked, message);
        return true;
    };
    winkit::Run_Dialog(d, h);
}

}  // namespace tervisk
