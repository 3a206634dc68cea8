// Every message about a number field of the editor's dialogs names the field as the user knows
// it, by its label (or the choice that switches it on), never by the number the program gives
// it: the dialog's own message for an empty field and the kit's refusal of a damaged word alike.

#include <functional>
#include <string>
#include <vector>

#include "engine/storage/data_model.h"
#include "ondrel_dialogs.h"
#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using ondrel_test::Editor_Test;

struct Named_Field {
    const char* what;
    int main_button;
    // The dialogs on the way there, each with the step that opens the next one.
    std::vector<std::pair<int, std::function<void()>>> way;
    int dialog;
    std::function<void()> prepare;  // in the dialog, before the field is typed into
    int field;
    const char* label;
    // The dialog keeps the value a field held when the field is left empty, and goes on (the
    // contribution dialog); a value refused stops its OK, and the kit's box alone names the
    // field.
    bool kept = false;
};

void press(int button) {
    winkit::Dlg_Press_Button(button);
}

const std::vector<Named_Field>& fields() {
    static const std::vector<Named_Field> table = {
        {"the weight", 1004, {}, Patterns_Dialog, nullptr, 1132, "Weight of the pattern"},
        {"the origin of the background",
         1004,
         {{Patterns_Dialog, [] { press(1133); }}},
         118,
         nullptr,
         1180,
         "Origin of the polynomial"},
        {"a wavelength",
         1004,
         {{Patterns_Dialog, [] { press(1022); }}},
         300,
         nullptr,
         1159,
         "Lambda1"},
        {"the first angle",
         1004,
         {{Patterns_Dialog, [] { press(1022); }}},
         300,
         nullptr,
         1165,
         "Theta_min"},
        {"Cthm", 1004, {{Patterns_Dialog, [] { press(1039); }}}, 302, nullptr, 1096, "Cthm"},
        {"the phase's coefficient",
         1005,
         {},
         Phases_Dialog,
         [] {
             winkit::Dlg_Put_Check(1206, true);
             winkit::Dlg_User_Change(1206);
             winkit::Dlg_Enable(1268, true);
         },
         1268,
         "Provided by user"},
        {"a phase's coefficient of its contribution",
         1005,
         {{Phases_Dialog, [] { press(1283); }}},
         168,
         [] {
             winkit::Dlg_Put_Check(1568, true);
             winkit::Dlg_User_Change(1568);
         },
         1314,
         "RMub",
         true},
        {"the starting temperature",
         1002,
         {{General_Dialog,
           [] {
               winkit::Dlg_Put_Check(1003, true);
               winkit::Dlg_User_Change(1003);
               press(1040);
           }}},
         Annealing_Dialog,
         nullptr,
         1221,
         "Starting Temperature"},
    };
    return table;
}

class Field_Names : public Editor_Test {};

TEST_F(Field_Names, A_Number_Field_Is_Named_By_Its_Label) {
    for (const Named_Field& f : fields())
        for (const char* typed : {"", "0x10", "15-1"}) {
            SCOPED_TRACE(std::string(f.what) + ", typed \"" + typed + "\"");
            if (f.kept && *typed == '\0') continue;
            Copy_Example("garnet");
            Start({"garnet.zid"});
            // The annealing dialog opens for a job of simulated annealing alone.
            if (f.main_button == 1002) engine::Run_Controls.Cry = 3;
            boxes.clear();
            scripts.clear();
            for (const auto& [dialog, open] : f.way)
                scripts[dialog] = [open] {
                    open();
                    press(2);
                };
            bool stayed = false;
            scripts[f.dialog] = [&] {
                if (f.prepare) f.prepare();
                ASSERT_TRUE(winkit::Dlg_Enabled(f.field));
                winkit::Dlg_Put_Text(f.field, typed);
                press(1);
                stayed = winkit::Dlg_Open(f.dialog);
                press(2);
            };
            Editor_Button(f.main_button);
            EXPECT_TRUE(stayed || f.kept);
            ASSERT_FALSE(boxes.empty());
            const std::string label = f.label;
            if (*typed != '\0') {
                EXPECT_EQ(boxes.front(), std::string("The word ") + typed + " in the field " +
                                             label + " is not a number: " + typed);
            }
            if (!f.kept) {
                EXPECT_EQ(boxes.back(), "Wrong or empty numerical value in the field " + label +
                                            ": nothing was stored, correct the value");
            }
            for (const std::string& b : boxes)
                EXPECT_EQ(b.find("number " + std::to_string(f.field)), std::string::npos) << b;
            // A refusal stops OK: nothing is stored (not the option the contribution dialog's
            // prepare turned on either).
            EXPECT_TRUE(stayed);
            EXPECT_FALSE(Job_Modified);
            winkit::Close_Dialog_Window();
        }
}

}  // namespace
