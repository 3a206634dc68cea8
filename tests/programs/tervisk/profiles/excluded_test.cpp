// The excluded-region tables: adding to the ticked profiles, the full profile, deleting one or
// all regions, the tree texts and numbers, and the insert dialog answered by a script.

#include <functional>
#include <set>

#include "profiles/tvsk_excluded.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "support/number_fields_window.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

using namespace tervisk;
using tervisk_test::Workbench_Test;

class Excluded_Test : public Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        for (int p = 1; p <= 3; ++p) {
            // The region tables live in the extras, so a name and a kind are enough and no points
            // are loaded.
            Store().Extras[p].filename = "e" + std::to_string(p) + ".dat";
            Store().Extras[p].kind = "DATA";
        }
        Store().nperfiles = 3;
    }
    void TearDown() override {
        // A script left in place would go on answering dialogs in later tests.
        winkit::Set_Dialog_Responder(nullptr);
        Workbench_Test::TearDown();
    }
};

TEST_F(Excluded_Test, AddDeleteAndTreeTexts) {
    std::string message;
    // The ticks are indexed by profile number, so entry 0 stands for no profile and this list
    // ticks profile 1.
    const std::vector<bool> first{false, true, false, false};
    // Limits that are equal enclose nothing and are refused with -1; 0 means that the region was
    // added.
    EXPECT_EQ(Add_Excluded_Region(12.5f, 12.5f, first, message), -1);
    EXPECT_EQ(message, "ERROR: minimal X value >= maximal X value");
    EXPECT_EQ(Add_Excluded_Region(1.0f, 2.0f, {false, false, false, false}, message), -1);
    EXPECT_EQ(message, "ERROR: No profile selected to add excluded region");
    EXPECT_EQ(Store().Extras[1].nexcl, 0);
    EXPECT_EQ(Excluded_Region_Text(1, 1), "No excluded regions");

    // The limits come in the wrong order and are exchanged, as the text below shows: 12.3456
    // first, 15.0000 second.
    EXPECT_EQ(Add_Excluded_Region(15.0f, 12.3456f, first, message), 0);
    EXPECT_EQ(Add_Excluded_Region(20.0f, 21.0f, first, message), 0);
    EXPECT_EQ(Add_Excluded_Region(30.0f, 31.5f, first, message), 0);
    EXPECT_EQ(Excluded_Region_Text(1, 1), "( 1)      12.3456 /     15.0000");
    // Removing region 2 of three closes the gap, so the former third, 30 to 31.5, moves into slot
    // 2.
    Delete_Excluded_Region(1, 2);
    ASSERT_EQ(Store().Extras[1].nexcl, 2);
    EXPECT_EQ(Store().Extras[1].excl_min[2], 30.0f);
    EXPECT_EQ(Store().Extras[1].excl_max[2], 31.5f);
    // Region number 0 means all of them, and the stored limits are zeroed along with the count.
    Delete_Excluded_Region(1, 0);
    EXPECT_EQ(Store().Extras[1].nexcl, 0);
    EXPECT_EQ(Store().Extras[1].excl_max[1], 0.0f);

    // A full profile refuses with its message while the other ticked profiles get the region.
    for (int j = 1; j <= 100; ++j)
        ASSERT_EQ(Add_Excluded_Region(static_cast<float>(j), j + 0.5f, {false, false, true, false},
                                      message),
                  0);
    // The result is 0 although profile 2 already holds its 100 regions, because the full profile
    // is reported in a box and not through the return value.
    EXPECT_EQ(Add_Excluded_Region(500.0f, 501.0f, {false, true, true, true}, message), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Profile No     2 has too many Excluded Regions");
    EXPECT_EQ(Store().Extras[2].nexcl, 100);
    // Profile 1 was emptied above, so this is its only region.
    EXPECT_EQ(Store().Extras[1].nexcl, 1);
    EXPECT_EQ(Store().Extras[3].nexcl, 1);
    EXPECT_EQ(Excluded_Region_Text(2, 100), "(100)     100.0000 /    100.5000");
    // The numbers of every node and leaf stay distinct with 100 regions.
    std::set<int> ids;
    for (int p = 1; p <= 3; ++p) {
        ids.insert(Excluded_Node_Id(p));
        for (int j = 1; j <= 100; ++j) ids.insert(Excluded_Leaf_Id(p, j));
    }
    // Three nodes and 3 x 100 leaves make 303. A set drops duplicates, so two equal numbers would
    // lower the count.
    EXPECT_EQ(ids.size(), 303u);
}

TEST_F(Excluded_Test, InsertDialog) {
    winkit::Set_Dialog_Responder([](int number) {
        ASSERT_EQ(number, 121);
        float v = 0;
        // The call passes 15 and 12, and the dialog has to open with them in order: 12 in the
        // lower field, 15 in the upper.
        winkit::Dlg_Get_Real(1225, v);
        EXPECT_EQ(v, 12.0f);
        winkit::Dlg_Get_Real(1224, v);
        EXPECT_EQ(v, 15.0f);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(1228, 3), "   3");
        winkit::Dlg_Press_Button(1332);
        // All rows are ticked by the button and row 2 is then cleared, so profiles 1 and 3 receive
        // the region and profile 2 stays empty.
        winkit::Dlg_Grid_Put_Check(1228, 2, 3, false);
        winkit::Dlg_Press_Button(1);
    });
    // The starting value is neither of the two results, 0 and -1, so the call has to write the
    // status.
    int status = 1;
    std::string message;
    Insert_Excluded_Region(15.0f, 12.0f, status, message);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Store().Extras[1].nexcl, 1);
    EXPECT_EQ(Store().Extras[2].nexcl, 0);
    EXPECT_EQ(Store().Extras[3].excl_max[1], 15.0f);
    winkit::Set_Dialog_Responder([](int) { winkit::Dlg_Press_Button(2); });
    Insert_Excluded_Region(0.0f, 0.0f, status, message);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(message, "Cancelled");
    winkit::Set_Dialog_Responder([](int) { winkit::Dlg_Press_Button(1); });
    Insert_Excluded_Region(0.0f, 0.0f, status, message);
    EXPECT_EQ(message, "ERROR: minimal X value >= maximal X value");
}

// The insert dialog's two limits as a user types them: each damaged form refused in a box naming
// the field and the word, no region added; each valid form is the region's limit.
TEST_F(Excluded_Test, TheLimitsAreReadWholeOrRefusedNamingTheField) {
    // Opens the dialog with the limits 12 and 15, overwrites one of them with the typed text,
    // ticks the profiles and accepts. The other limit keeps its opening value.
    const auto limit = [](int id, const std::string& typed) {
        winkit::Set_Dialog_Responder([id, typed](int) {
            winkit::Dlg_Put_Text(id, typed);
            winkit::Dlg_Press_Button(1332);
            winkit::Dlg_Press_Button(1);
        });
        int status = 1;
        std::string message;
        Insert_Excluded_Region(15.0f, 12.0f, status, message);
    };
    const auto last = [](bool upper) {
        const Profile_Extras& e = Store().Extras[1];
        // Regions count from 1, so nexcl is also the index of the newest one. With no region yet
        // the answer is 0, which avoids reading slot 0.
        if (e.nexcl == 0) return 0.0;
        return double(upper ? e.excl_max[static_cast<std::size_t>(e.nexcl)]
                            : e.excl_min[static_cast<std::size_t>(e.nexcl)]);
    };
    // The upper limit lies above the lower one (12).
    const std::vector<number_forms::Valid> above = {
        {"20", 20.0, false}, {"1.5E1", 15.0, false}, {"+13.", 13.0, false}, {"99.5", 99.5, false}};
    // The upper field has its own list of valid forms because limits in the wrong order are
    // exchanged: a typed 5 would be stored as the lower limit, and the upper one would read 12.
    const std::vector<field_inventory::Field> fields = {
        {"New excluded region: from", false, [&](const std::string& t) { limit(1225, t); },
         [&] { return last(false); }},
        {"the field to", false, [&](const std::string& t) { limit(1224, t); },
         [&] { return last(true); }, above},
    };
    field_inventory::Check_Fields(fields, boxes);
}

}  // namespace
