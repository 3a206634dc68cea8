// ondrel's numeric fields as a user types into them: an atom's coordinate and its B on the
// nuclear page, a pattern's weight. Each damaged form of a number is refused in a box naming the
// field and the word, the job keeping its value (and saving it as it was); each valid form is
// stored as its plain value.

#include "ondrel_dialogs.h"
#include "ondrel_test_support.h"
#include "support/number_fields_window.h"

namespace {

using namespace ondrel;
using engine::Atom_Arrays;
using ondrel_test::Editor_Test;

constexpr int Refinement = 104, Nuclear = 174, Atoms = 1353;

class Number_Fields : public Editor_Test {
  protected:
    // Garnet with two patterns.
    void Open_Job() {
        Open("garnet");
        engine::Dimensions.Number_of_Patterns = 2;
        engine::Run_Controls.Single_Pattern_Form = false;
    }
    // The nuclear page of the phase with `typed` in a cell of its first atom, then OK.
    void Atom_Cell(int column, const std::string& typed) {
        scripts[Nuclear] = [column, typed] {
            winkit::Dlg_Grid_Put_Text(Atoms, 1, column, typed);
            winkit::Dlg_Press_Button(1);
            if (winkit::Dlg_Open(Nuclear)) winkit::Dlg_Press_Button(2);
        };
        scripts[Refinement] = [] {
            winkit::Dlg_Put_Tab(1093, 1);
            winkit::Dlg_User_Change(1093);
            winkit::Dlg_Press_Button(1034);
            winkit::Dlg_Press_Button(1);
        };
        Editor_Button(1030);
    }
    // The first pattern's weight typed, then OK.
    void Pattern_Weight(const std::string& typed) {
        scripts[Patterns_Dialog] = [typed] {
            winkit::Dlg_Put_Text(1132, typed);
            winkit::Dlg_Press_Button(1);
            if (winkit::Dlg_Open(Patterns_Dialog)) winkit::Dlg_Press_Button(2);
        };
        Editor_Button(1004);
    }
};

TEST_F(Number_Fields, EveryNumericFieldIsReadWholeOrRefusedNamingIt) {
    const std::vector<number_forms::Valid> weights = {
        {"0.5", 0.5, false}, {".25", 0.25, false}, {"1.E-1", 0.1, false}, {"1", 1.0, false}};
    const std::vector<field_inventory::Field> fields = {
        {"row Atom # 1, column X", false, [this](const std::string& t) { Atom_Cell(3, t); },
         [] { return double(Atom_Arrays.xl(1, 1)); }},
        {"row Atom # 1, column B", false, [this](const std::string& t) { Atom_Cell(9, t); },
         [] { return double(Atom_Arrays.xl(1, 4)); }},
        {"Weight of the pattern", false, [this](const std::string& t) { Pattern_Weight(t); },
         [] { return double(engine::Pattern_Block.W_PAT(1)); }, weights},
    };
    Open_Job();
    field_inventory::Check_Fields(fields, boxes);
}

// A coordinate that was refused is not saved either: the job's file is the one before.
TEST_F(Number_Fields, ARefusedCoordinateLeavesTheSavedJobAsItWas) {
    Open_Job();
    const std::string before = Save_As("before.zid");
    for (const char* typed : {"0x10", "nan", "inf", "1e400", "1,5"}) {
        Atom_Cell(3, typed);
        EXPECT_EQ(Save_As("after.zid"), before) << typed;
    }
}

}  // namespace
