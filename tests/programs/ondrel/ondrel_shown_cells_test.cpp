// The code-word grids of the parameter pages show each value cut to the page's decimals. A cell
// the user left alone gives its value back whole at OK, while another cell of the page takes a
// new value: a job whose values hold more digits than the grids show keeps every one of them.

#include <string>
#include <vector>

#include "engine/storage/data_model.h"
#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using console_test::Read_File;
using console_test::Write_File;
using engine::Phase_Pattern_Params;

constexpr int Refinement = 104, Profile = 200, Factors = 1266;

// garnet's U, V and W with eight decimals, of which the profile page shows six.
std::string Fine_Garnet() {
    std::string text = Read_File("garnet.zid");
    const auto put = [&text](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    };
    put("  0.196316 -0.421658  0.361319", "  0.19631627 -0.42165813  0.36131947");
    return text;
}

class Shown_Cells : public ondrel_test::Editor_Test {};

TEST_F(Shown_Cells, Cells_Left_Alone_Keep_Their_Digits_When_Another_Changes) {
    Copy_Example("garnet");
    Write_File("garnet.zid", Fine_Garnet());
    Start({"garnet.zid"});
    ASSERT_EQ(boxes, std::vector<std::string>{});
    // The values as the file gives them, read by the engine's reader (the slots of U, V and W
    // of phase 1 in pattern 1).
    const auto slot = [](int s) { return Phase_Pattern_Params.Phase_Param_Values(1, s, 1); };
    const std::vector<std::pair<int, float>> fine = {
        {3, 0.19631627f}, {4, -0.42165813f}, {5, 0.36131947f}};
    for (const auto& [s, v] : fine) ASSERT_EQ(slot(s), v) << "slot " << s;
    scripts[Refinement] = [] {
        winkit::Dlg_Press_Button(1271);
        winkit::Dlg_Press_Button(1);
    };
    scripts[Profile] = [] {
        winkit::Dlg_Grid_Put_Text(Factors, 1, 1, "2.5");
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1030);
    ASSERT_TRUE(Job_Modified);
    EXPECT_EQ(Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), 2.5f);
    for (const auto& [s, v] : fine) EXPECT_EQ(slot(s), v) << "slot " << s;
}

}  // namespace
