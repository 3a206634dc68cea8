// symora's window offscreen: groups built from symbols, numbers and generators, in their own
// and in other settings; the operator grid under the three choices; the cell, operator-symbol,
// Wyckoff, extinction and orbit reports; the messages of bad input. Expected values come from
// the International Tables (operators, Wyckoff sites), from hand transformations and from the
// cell's geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/menu_walk.h"
#include "support/number_forms.h"
#include "support/save_table.h"
#include "symora.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace symora;

class Symmetry_Window : public ::testing::Test {
  protected:
    std::vector<wk::Message_Box> boxes;

    void SetUp() override {
        wk::Set_Message_Box_Responder([this](const wk::Message_Box& b) {
            boxes.push_back(b);
            return 1;
        });
        Open_Symmetry_Window();
    }
    void TearDown() override {
        wk::Close_Dialog_Window();
        wk::Set_Message_Box_Responder(nullptr);
    }
    static void Build(const std::string& symbol, const std::string& setting = "a,b,c ;  0,0,0") {
        wk::Dlg_Put_Text(Symbol_Field, symbol);
        wk::Dlg_Put_Text(Setting_Field, setting);
        wk::Dlg_Press_Button(Go_Button);
    }
    static std::set<std::string> Grid_Operators() {
        std::set<std::string> ops;
        for (int r = 1; r <= wk::Dlg_Grid_Row_Count(Operator_Grid); ++r) {
            const std::string cell = wk::Dlg_Grid_Cell(Operator_Grid, r, 1).value_or("");
            if (!cell.empty() && cell != " ") ops.insert(cell);
        }
        return ops;
    }
    static std::vector<std::string> Report_Lines() {
        std::vector<std::string> lines;
        std::istringstream in(wk::Dlg_Get_Text(Report_Area));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    static bool Has_Line(const std::string& line) {
        const auto lines = Report_Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(Symmetry_Window, GroupsFromSymbolsAndNumbersFillTheFormAndTheGrid) {
    // Without a symbol the build says what it needs and the form stays as it was.
    Build("");
    EXPECT_EQ(wk::Dlg_Get_Text(Number_Field), "");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Enter a space group first", 0), 0u) << boxes[0].text;
    boxes.clear();
    Build("P 21/c");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(wk::Dlg_Get_Text(Number_Field), "14");
    EXPECT_EQ(wk::Dlg_Get_Text(Multiplicity_Field), "4");
    EXPECT_EQ(wk::Dlg_Get_Text(Lattice_Field), "P");
    EXPECT_EQ(Grid_Operators(),
              (std::set<std::string>{"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"}));
    ASSERT_EQ(wk::Dlg_Grid_Row_Count(Operator_Grid), 6);
    EXPECT_EQ(wk::Dlg_Grid_Get_Row_Title(Operator_Grid, 1), "  1");
    EXPECT_EQ(wk::Dlg_Grid_Get_Row_Title(Operator_Grid, 5), " ");
    EXPECT_TRUE(Report_Lines().front().starts_with("Setting: "));
    for (const std::string& line : Report_Lines())  // a primitive group: no centring line
        EXPECT_EQ(line.find("centring"), std::string::npos) << line;

    Build("230");
    EXPECT_EQ(wk::Dlg_Get_Text(Number_Field), "230");
    EXPECT_EQ(wk::Dlg_Get_Text(Multiplicity_Field), "96");
    EXPECT_EQ(wk::Dlg_Get_Text(Lattice_Field), "I");
    EXPECT_EQ(Report_Lines().back(), "   Lattice centring vector #   1   (1/2,1/2,1/2)");
    EXPECT_EQ(wk::Dlg_Grid_Row_Count(Operator_Grid), 96);
    const fs::path shot = fs::path(TEST_OUTPUT_DIR) / "symora_ia-3d.png";
    EXPECT_TRUE(wk::Save_Dialog_Window_Picture(shot.string()));
    for (const std::string& fault : wk::Dlg_Layout_Faults()) ADD_FAILURE() << fault;
}

// The choice of operators follows the radio buttons at once: I m m m has 16 operators, 4 without
// the inversion and the centring, 8 without the centring.
TEST_F(Symmetry_Window, OperatorChoicesShortenTheGrid) {
    Build("I m m m");
    EXPECT_EQ(Grid_Operators().size(), 16u);
    wk::Dlg_User_Check(Reduced_Set_Radio, true);
    EXPECT_EQ(Grid_Operators().size(), 4u);
    EXPECT_EQ(wk::Dlg_Grid_Row_Count(Operator_Grid), 6);
    wk::Dlg_User_Check(No_Centring_Radio, true);
    EXPECT_EQ(Grid_Operators().size(), 8u);
    Build("P 2 2 2");  // acentric: no centring lists the reduced set
    EXPECT_EQ(Grid_Operators().size(), 4u);
}

// The setting c,a,b takes P 1 21/c 1 to P 1 1 21/a: the screw axis along the old b becomes
// -x+1/2,-y,z+1/2 (worked by hand from -x,y+1/2,-z+1/2).
TEST_F(Symmetry_Window, SettingChangesAndTheirFailures) {
    Build("P 21/c", "c,a,b;0,0,0");
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(Grid_Operators().count("-x+1/2,-y,z+1/2"));
    Build("P 21/c", "");
    EXPECT_EQ(wk::Dlg_Get_Text(Setting_Field), "a,b,c;0,0,0");
    EXPECT_TRUE(Grid_Operators().count("-x,y+1/2,-z+1/2"));
    Build("P 21/c", "a,b;0,0");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error Message");
    EXPECT_TRUE(Grid_Operators().count("-x,y+1/2,-z+1/2"));  // shown in its own setting
    boxes.clear();
    Build("Q 9");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(wk::Dlg_Get_Text(Number_Field), "14");  // the form as it was
}

TEST_F(Symmetry_Window, GroupsFromGenerators) {
    auto generate = [](const std::string& text) {
        wk::Dlg_Put_Text(Generators_Field, text);
        wk::Dlg_Press_Button(Generators_Button);
    };
    generate("x,y,z;-x,-y,z;");
    EXPECT_EQ(wk::Dlg_Get_Text(Multiplicity_Field), "2");
    EXPECT_EQ(Grid_Operators(), (std::set<std::string>{"x,y,z", "-x,-y,z"}));
    // Only ten generators are read: the inversion in the eleventh and twelfth is not.
    std::string twelve;
    for (int i = 0; i < 10; ++i) twelve += "x,y,z;";
    generate(twelve + "-x,-y,-z;-x,-y,-z");
    EXPECT_EQ(wk::Dlg_Get_Text(Multiplicity_Field), "1");
    boxes.clear();
    generate("nonsense");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error Message");
    generate("-x,-y,-z");
    EXPECT_EQ(wk::Dlg_Get_Text(Multiplicity_Field), "2");
    EXPECT_EQ(wk::Dlg_Get_Text(Number_Field), "2");
    boxes.clear();
    generate("  ");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Information Message");
    EXPECT_EQ(boxes[0].text, "You need introduce generators separed by \";\" !");
    EXPECT_EQ(wk::Dlg_Get_Text(Number_Field), "2");
}

TEST_F(Symmetry_Window, CellMetricsAndTheirMessages) {
    auto metrics = [](const std::string& axes, const std::string& angles) {
        wk::Dlg_Put_Text(Axes_Field, axes);
        wk::Dlg_Put_Text(Angles_Field, angles);
        wk::Dlg_Press_Button(Metrics_Button);
    };
    // Each message names the field and what is wrong with it.
    metrics("5 5", "90 90 90");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].text,
        "Bad unit cell parameters!\nThe field Cell axes holds 2 numbers where it takes 3: 5 5");
    metrics("5 5 5", "90 90");
    EXPECT_EQ(
        boxes.back().text,
        "Bad unit cell angles!\nThe field Cell angles holds 2 numbers where it takes 3: 90 90");
    metrics("5 5 5 junk", "90 90 90");
    EXPECT_EQ(boxes.back().text,
              "Bad unit cell parameters!\nThe word junk in the field Cell axes "
              "is not a number: 5 5 5 junk");
    metrics("5 5 5", "90 90 90");
    EXPECT_TRUE(Has_Line("                        Direct Cell Volume =     125.0000"));
    EXPECT_TRUE(Has_Line("         a*=     0.200000      b*=     0.200000      c*=     0.200000"));
    metrics("5 6 7", "90 90 90");
    EXPECT_TRUE(Has_Line("         a =       5.0000      b =       6.0000      c =       7.0000"));
    EXPECT_TRUE(Has_Line("                        Direct Cell Volume =     210.0000"));
    EXPECT_EQ(Report_Lines().size(), 28u);
    wk::Dlg_Put_Text(Setting_Field, "b,a,-c;0,0,0");
    metrics("5 6 7", "90 90 90");
    EXPECT_TRUE(Has_Line("         a =       6.0000      b =       5.0000      c =       7.0000"));
}

// Every numeric field of the form, the cell's axes and angles and the point of an orbit, with
// each damaged form of a number in one of its values: the field's message and no report; each
// valid form is taken (an uncertainty is none of the form's).
TEST_F(Symmetry_Window, EveryNumberOfTheFormIsReadWholeOrRefused) {
    Build("P 1");
    struct Field {
        int field;
        std::string good, with;  // the field's good text, and with {} for the number
        int button;
        std::string message;
    };
    const Field fields[] = {
        {Axes_Field, "5 6 7", "5 {} 7", Metrics_Button, "Bad unit cell parameters!"},
        {Angles_Field, "90 90 90", "90 {} 90", Metrics_Button, "Bad unit cell angles!"},
        {Point_Field, "0.1 0.2 0.3", "0.1 0.2 {}", Orbit_Button,
         "The coordinates in (x,y,z)-field are not correct!"},
    };
    const auto put = [](const Field& f, const std::string& number) {
        std::string text = f.with;
        text.replace(text.find("{}"), 2, number);
        wk::Dlg_Put_Text(f.field, text);
    };
    for (const Field& f : fields) {
        wk::Dlg_Put_Text(Axes_Field, "5 6 7");
        wk::Dlg_Put_Text(Angles_Field, "90 90 90");
        wk::Dlg_Put_Text(Point_Field, "0.1 0.2 0.3");
        std::vector<std::string> refused = number_forms::Damaged;
        for (const number_forms::Valid& v : number_forms::Valid_Forms)
            if (v.has_uncertainty) refused.push_back(v.text);
        for (const std::string& number : refused) {
            SCOPED_TRACE(f.with + ": " + number);
            boxes.clear();
            wk::Dlg_Put_Text(Report_Area, "before");
            put(f, number);
            wk::Dlg_Press_Button(f.button);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text.rfind(f.message + "\n", 0), 0u) << boxes[0].text;
            EXPECT_EQ(wk::Dlg_Get_Text(Report_Area), "before");
        }
        for (const number_forms::Valid& v : number_forms::Valid_Forms) {
            if (v.has_uncertainty || (f.field == Axes_Field && v.value <= 0)) continue;
            SCOPED_TRACE(f.with + ": " + v.text);
            boxes.clear();
            put(f, v.text);
            wk::Dlg_Press_Button(f.button);
            EXPECT_TRUE(boxes.empty()) << boxes.front().text;
            EXPECT_NE(wk::Dlg_Get_Text(Report_Area), "before");
        }
    }
}

// The orbit of (0.1, 0.2, 0.3) in I 2 2 2: the four images of the rotations and the same four
// moved by (1/2, 1/2, 1/2), each reduced into the cell.
TEST_F(Symmetry_Window, OrbitListsTheImagesOfTheCentringToo) {
    wk::Dlg_Press_Button(Orbit_Button);  // the field still holds its prompt
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The coordinates in (x,y,z)-field are not correct!\nThe word Enter "
              "in the field (x, y, z) is not a number: Enter coordinates in this "
              "field");
    Build("I 2 2 2");
    wk::Dlg_Put_Text(Point_Field, "0.1 0.2 0.3");
    wk::Dlg_Press_Button(Orbit_Button);
    std::set<std::vector<int>> images;
    for (const std::string& line : Report_Lines()) {
        if (line.size() < 5 || line[3] != ':') continue;
        std::istringstream in(line.substr(4));
        double x, y, z;
        in >> x >> y >> z;
        images.insert({static_cast<int>(x * 10 + 0.5), static_cast<int>(y * 10 + 0.5),
                       static_cast<int>(z * 10 + 0.5)});
    }
    EXPECT_EQ(images, (std::set<std::vector<int>>{{1, 2, 3},
                                                  {9, 8, 3},
                                                  {9, 2, 7},
                                                  {1, 8, 7},
                                                  {6, 7, 8},
                                                  {4, 3, 8},
                                                  {4, 7, 2},
                                                  {6, 3, 2}}));
    EXPECT_EQ(Report_Lines()[0], "  Equivalent positions of the atom provided in Orbit of an Atom");
    EXPECT_TRUE(Has_Line("  1:   0.100000  0.200000  0.300000"));
}

// P 1 21/c 1 in the Tables: 2a 0,0,0 and 0,1/2,1/2; 2b 1/2,0,0 and 1/2,1/2,1/2; 2c 0,0,1/2 and
// 0,1/2,0; 2d 1/2,0,1/2 and 1/2,1/2,0. The symbols: the identity 1, the inversion at the origin,
// the screw axis along b and the c glide.
TEST_F(Symmetry_Window, WyckoffOperatorSymbolAndExtinctionReports) {
    // Before a group is built the report says what is missing and the area is left alone.
    wk::Dlg_Put_Text(Report_Area, "old");
    wk::Dlg_Press_Button(Wyckoff_Button);
    EXPECT_EQ(wk::Dlg_Get_Text(Report_Area), "old");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("There is no space group yet", 0), 0u) << boxes[0].text;
    boxes.clear();
    Build("P 21/c");
    wk::Dlg_Press_Button(Wyckoff_Button);
    const auto lines = Report_Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2].substr(14, 1), "d");  // listed from the last site
    EXPECT_EQ(lines[0], "Special Wyckoff Positions for P 21/c");
    EXPECT_EQ(lines[1],
              "    Multp    Site           Representative Coordinates (centring "
              "translations excluded)");
    auto site = [&](char letter) {
        for (const std::string& l : lines)
            if (l.size() > 14 && l[14] == letter && l.substr(4, 3) == "  2") return l;
        return std::string();
    };
    auto points = [](const std::string& l) {
        std::set<std::string> p;
        for (std::size_t c : {29u, 49u, 69u})
            if (l.size() > c) {
                std::string t = l.substr(c, 20);
                t.erase(t.find_last_not_of(' ') + 1);
                if (!t.empty()) p.insert(t);
            }
        return p;
    };
    EXPECT_EQ(points(site('a')), (std::set<std::string>{"0,0,0", "0,1/2,1/2"}));
    EXPECT_EQ(points(site('b')), (std::set<std::string>{"1/2,0,0", "1/2,1/2,1/2"}));
    EXPECT_EQ(points(site('c')), (std::set<std::string>{"0,0,1/2", "0,1/2,0"}));
    EXPECT_EQ(points(site('d')), (std::set<std::string>{"1/2,0,1/2", "1/2,1/2,0"}));

    wk::Dlg_Press_Button(Symbols_Button);
    const auto ops = Report_Lines();
    ASSERT_EQ(ops.size(), 4u);
    for (const std::string& l : ops) {
        ASSERT_GE(l.size(), 53u) << l;
        EXPECT_EQ(l.substr(0, 6), "SymmOp");
        EXPECT_EQ(l.substr(44, 8), "Symbol: ") << l;
    }
    EXPECT_EQ(ops[0].substr(0, 18), "SymmOp   1:  x,y,z");
    EXPECT_EQ(ops[0].substr(52), "1");
    EXPECT_EQ(ops[1].substr(52), "2 (0,1/2,0) 0,y,1/4");
    EXPECT_EQ(ops[2].substr(52), "-1 0,0,0");
    EXPECT_EQ(ops[3].substr(52), "c x,1/4,z");

    wk::Dlg_Press_Button(Extinctions_Button);
    EXPECT_FALSE(Report_Lines().empty());
}

// Every button of the form, pressed before anything is entered, shows something or says why it
// cannot: a report needs a group, the metrics a cell, a build a symbol.
// The Wyckoff table of a group with many sites is shown in the window: the report area lies
// inside it and scrolls its own text.
TEST_F(Symmetry_Window, TheWyckoffTableIsShownInsideTheWindow) {
    Build("230");
    wk::Dlg_Press_Button(Wyckoff_Button);
    EXPECT_EQ(Report_Lines().front(), "Special Wyckoff Positions for I a -3 d");
    const fs::path shot = fs::path(TEST_OUTPUT_DIR) / "symora_wyckoff_ia-3d.png";
    EXPECT_TRUE(wk::Save_Dialog_Window_Picture(shot.string()));
    EXPECT_TRUE(wk::Dialog_Window_Shows_All());
    for (const std::string& fault : wk::Dlg_Layout_Faults()) ADD_FAILURE() << fault;
}

// Every point of the Wyckoff table stands apart from the next, in columns of one width, also
// in the groups whose positions hold 20 characters (F d -3 m, I a -3 d): each gap-separated
// word of a site's lines is one of its points.
TEST_F(Symmetry_Window, TheWyckoffTableKeepsItsColumnsApart) {
    for (const char* group : {"227", "230", "F d -3 m:2", "P 21/c"}) {
        SCOPED_TRACE(group);
        Build(group);
        ASSERT_TRUE(boxes.empty()) << boxes[0].text;
        const quarnel::Wyckoff_Record& w = State().Current_Group.Wyckoff_Info;
        ASSERT_GT(w.Num_Sites, 0);
        std::set<std::string> points;
        std::size_t longest = 0;
        for (int k = 1; k <= w.Num_Sites; ++k)
            for (int j = 1; j <= w.Sites(k).Num_Points; ++j) {
                const std::string p(quarnel::Trimmed_Both(w.Sites(k).Point_Texts(j)));
                points.insert(p);
                longest = std::max(longest, p.size());
            }
        wk::Dlg_Press_Button(Wyckoff_Button);
        const auto lines = Report_Lines();
        ASSERT_GT(lines.size(), 2u);
        std::set<std::size_t> starts;
        for (std::size_t n = 2; n < lines.size(); ++n) {
            const std::string& l = lines[n];
            ASSERT_GT(l.size(), 29u) << l;
            for (std::size_t at = l.find_first_not_of(' ', 29); at != std::string::npos;) {
                const std::size_t end = std::min(l.find(' ', at), l.size());
                EXPECT_TRUE(points.count(l.substr(at, end - at))) << l.substr(at, end - at);
                starts.insert(at);
                at = l.find_first_not_of(' ', end);
            }
        }
        // The columns: the first at 30, the others one width on, a width that holds the longest.
        ASSERT_LE(starts.size(), 3u);
        std::vector<std::size_t> at(starts.begin(), starts.end());
        EXPECT_EQ(at[0], 29u);
        for (std::size_t c = 1; c < at.size(); ++c) {
            EXPECT_EQ(at[c] - at[c - 1], at[1] - at[0]);
            EXPECT_GT(at[c] - at[c - 1], longest);
        }
    }
}

TEST_F(Symmetry_Window, EveryButtonAnswersBeforeAnythingIsEntered) {
    wk::Dlg_Put_Text(Point_Field, "");
    const window_test::Own_Walk_Places places(fs::path(TEST_OUTPUT_DIR) / "symora walk");
    const fs::path stand_ins = fs::current_path() / "walk bin";
    const auto walk = window_test::Walk_Menus({}, stand_ins, true);
    EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("symora", walk.saves), std::vector<std::string>{});
    const auto idle = window_test::Idle_Commands(walk, {});
    EXPECT_TRUE(idle.empty()) << window_test::Joined(idle);
    const std::string ran = window_test::Joined(walk.run);
    for (const char* button : {"Button > Go!", "Button > Metrics Data", "Button > Symbol Operators",
                               "Button > Wyckoff positions", "Button > Systematic Extinctions",
                               "Button > Orbit of an Atom"})
        EXPECT_NE(ran.find(button), std::string::npos) << button << "\n" << ran;
    // Each said what it needs.
    const std::string said = window_test::Joined(walk.boxes);
    for (const char* need : {"Enter a space group first", "There is no space group yet",
                             "Enter the cell first", "You need introduce generators"})
        EXPECT_NE(said.find(need), std::string::npos) << need << "\n" << said;
}

}  // namespace
