// The "Input Data" dialog worked through by scripts as a user would: pages chosen on the tab
// control, controls put and reported as the user's changes, buttons pressed. A picture of each
// page is kept.
#include "densmap_test_support.h"
#include "support/form_walk.h"
#include "tables/spacegroup_tables.h"
#include "winkit/winkit_save_target.h"

namespace {

using namespace densmap_test;

constexpr int Tabs = 1002;

// The tab of each page, by the page's dialog number.
int Tab(int page) {
    const int pages[8] = {102, 103, 104, 106, 118, 115, 109, 105};
    for (int i = 0; i < 8; ++i)
        if (pages[i] == page) return i + 1;
    return 0;
}
void On(int page) {
    winkit::Dlg_Put_Tab(Tabs, Tab(page));
}
// The user's edits: a value put, then reported as changed where the control reports changes.
void Type(int id, const std::string& text) {
    winkit::Dlg_Put_Text(id, text);
}
void Click(int id, bool on = true) {
    winkit::Dlg_Put_Check(id, on);
    winkit::Dlg_User_Change(id);
}
void Spin(int id, int value) {
    winkit::Dlg_Put_Integer(id, value);
    winkit::Dlg_User_Change(id);
}
void Choose(int id, int option) {
    winkit::Dlg_Put_Combo(id, option);
    winkit::Dlg_User_Change(id);
}
int Spin_Value(int id) {
    int v = -1;
    winkit::Dlg_Get_Integer(id, v);
    return v;
}
void Picture(const std::string& name) {
    EXPECT_TRUE(winkit::Save_Dialog_Picture(std::string(TEST_OUTPUT_DIR) + "/densmap_input_" +
                                            name + ".png"));
}
void Cells(int row, const std::vector<std::string>& texts) {
    for (std::size_t c = 0; c < texts.size(); ++c)
        winkit::Dlg_Grid_Put_Text(1007, row, static_cast<int>(c) + 1, texts[c]);
}
// The row of the space-group table whose Hall symbol is given.
int Hall_Row(const std::string& hall) {
    quarnel::Load_SpaceGroup_Table();
    for (int row = 1; row <= quarnel::SpaceGroup_Table_Rows; ++row)
        if (quarnel::SpaceGroup_Table(row).Hall_Symbol == hall) return row;
    return 0;
}

// Every page of a new job filled in, a picture of each page taken on the way; the reflection
// file comes through "Browse" (the test's first file choice).
void Fill_Every_Page(bool pictures) {
    Type(1147, "Quartz map");
    On(102);
    Type(1028, "quartz");
    Click(1063);
    if (pictures) Picture("data_files");
    On(103);
    const char* cell[6] = {"4.913", "4.913", "5.405", "90", "90", "120"};
    for (int i = 0; i < 6; ++i) Type(1008 + i, cell[i]);
    if (pictures) Picture("cell");
    On(104);
    Spin(1020, 154);
    if (pictures) Picture("space_group");
    On(106);
    Choose(1016, 3);
    Type(1014, "30.0");
    Type(1015, "0.5");
    Click(1024);
    Spin(1025, 20), Spin(1026, 20), Spin(1027, 24);
    if (pictures) Picture("fourier");
    On(118);
    Click(1005);
    Spin(1268, 2);
    Cells(1, {"Si1", "0.47", "0", "0.3333", "0", "0"});
    Cells(2, {"O1", "0.4141", "0.2681", "0.2855", "1.0", "0.5"});
    if (pictures) Picture("atoms");
    On(115);
    winkit::Dlg_Press_Button(1272);
    Type(1149, "0.7");
    if (pictures) Picture("reflections");
    On(109);
    Click(1031);
    Spin(1030, 6);
    if (pictures) Picture("peaks");
    On(105);
    Click(1064);
    if (pictures) Picture("output");
}

const std::vector<std::string> Quartz_Lines = {
    " !---- Title ----!",
    " Title  Quartz map" + std::string(70, ' '),
    " ",
    " !---- Cell Parameters ----!",
    " Cell   4.9130  4.9130  5.4050   90.00   90.00  120.00",
    " ",
    " !---- Space Group ----!",
    " Spgr P 32 2 1            ",  // the first table row of group 154
    " ",
    " !---- Atoms list ----!",
    " Atom  Si1   0.4700  0.0000  0.3333",
    " Atom  O1    0.4141  0.2681  0.2855   1.000",
    " ",
    " !---- Fourier Calculations ----!",
    " Fourier difference",
    " Grid   20  20  24",
    " F000    30.0000    0.5000",
    " Reflec Srange     0.0000    0.7000",
    " ",
    " !---- Files Information ----!",
    " File fou quartz.fou",
    " File bin ",
    " Form h k l fo fc si ph",
    " ",
    " !---- Additional List ----!",
    " List atom",
    " ",
    " !---- Search Peaks ----!",
    " Scan      6",
    " ",
    " !---- End of Directives ----!",
    " End ",
};

TEST_F(Densmap_Test, NewWithEveryPageFilledWritesTheJob) {
    scripts.push_back([](int number) {
        ASSERT_EQ(number, 116);
        // The pages of a new job: no space group chosen, the lists off; the grid spins, the
        // reflection columns and limits, the peaks spin and the distances disabled.
        EXPECT_EQ(winkit::Dlg_Get_Tab(Tabs), 1);
        EXPECT_TRUE(winkit::Dlg_Get_Check(1021));
        EXPECT_EQ(winkit::Dlg_Get_Combo(1017), 0);
        EXPECT_FALSE(winkit::Dlg_Enabled(1017));
        EXPECT_FALSE(winkit::Dlg_Enabled(1018));
        EXPECT_EQ(winkit::Dlg_Get_Combo(1016), 1);
        EXPECT_TRUE(winkit::Dlg_Get_Check(1019));
        EXPECT_EQ(winkit::Dlg_Get_Text(1014), "0.0000");
        EXPECT_EQ(winkit::Dlg_Get_Text(1015), "1.0000");
        for (int id : {1025, 1026, 1027, 1030, 1119, 1122, 1126, 1006, 1271, 1268, 1007, 1077, 1149,
                       1150, 1130, 1137})
            EXPECT_FALSE(winkit::Dlg_Enabled(id)) << id;
        EXPECT_TRUE(winkit::Dlg_Get_Check(1003));
        EXPECT_EQ(Spin_Value(1131), 7);  // "Ph" starts in column 7
        EXPECT_EQ(Spin_Value(1136), 0);
        // A reflection file typed in does not open the columns; one chosen with Browse does.
        On(115);
        Type(1050, "typed.fou");
        EXPECT_FALSE(winkit::Dlg_Enabled(1130));
        Type(1050, "");
        Fill_Every_Page(true);
        EXPECT_TRUE(winkit::Dlg_Enabled(1130));
        EXPECT_TRUE(winkit::Dlg_Enabled(1150));
        EXPECT_EQ(winkit::Dlg_Get_Text(1050), "quartz.fou");
        EXPECT_EQ(winkit::Dlg_Get_Text(1123), "codefil.pks");
        winkit::Dlg_Press_Button(1);
    });
    choices = {"quartz.fou", "quartz.inp"};
    winkit::Trigger_Menu_Command(densmap::Cmd_New);
    ASSERT_FALSE(densmap::Program.Error_Flag) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_EQ(dialogs_shown, std::vector<int>{116});
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].title, "Load Reflections File");
    EXPECT_EQ(dialogs[0].filter, "Fourier Reflections File|*.fou|");
    EXPECT_EQ(Read_Lines("quartz.inp"), Quartz_Lines);
    EXPECT_EQ(winkit::Status_Text(2), "File: quartz.inp");
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Cmd_Fourier_Program));
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Menu_Edit));
    EXPECT_EQ(dialogs.at(1).initial, "quartz.inp");
    // New never marks the job modified; the space-group table is released after reading.
    EXPECT_FALSE(densmap::Program.Input_Modified);
    EXPECT_FALSE(quarnel::SpaceGroup_Table.allocated());
}

// The input file of a new job is chosen in a dialog for saving, which takes a name no file has
// yet (typed without its extension here). A file of another job at the name is replaced only on
// the user's word: No shows the dialog again, and cancelling it leaves that file byte for byte.
TEST_F(Densmap_Test, NewSavesUnderANewNameAndAsksBeforeReplacingAnotherJob) {
    const fs::path folder = dir / "u.v1" / "job.d";
    fs::create_directories(folder);
    const std::string other = "! my other map\r\n Title  another\r\n Cell 5 5 5 90 90 90\r\n";
    console_test::Write_File(folder / "taken.inp", other);
    const struct {
        const char* what;
        std::deque<std::optional<std::string>> names;
        std::deque<int> answers;
        bool asked;
        const char* written;  // the file written, if any
    } cases[] = {
        {"a new name", {"mymap"}, {}, false, "mymap.inp"},
        {"another job's file, No, cancelled", {"taken.inp", std::nullopt}, {2}, true, nullptr},
        {"another job's file, No, a new name", {"taken", "mine.inp"}, {2}, true, "mine.inp"},
        {"another job's file, Yes", {"taken.inp"}, {1}, true, "taken.inp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"mymap.inp", "mine.inp"}) fs::remove(folder / name);
        scripts.push_back([](int number) {
            ASSERT_EQ(number, 116);
            Fill_Every_Page(false);
            winkit::Dlg_Press_Button(1);
        });
        choices = {(folder / "quartz.fou").string()};
        for (const auto& name : c.names)
            choices.push_back(name ? std::optional((folder / *name).string()) : std::nullopt);
        answers = c.answers;
        boxes.clear();
        save_titles.clear();
        winkit::Trigger_Menu_Command(densmap::Cmd_New);
        EXPECT_FALSE(densmap::Program.Error_Flag) << (boxes.empty() ? "" : boxes[0].text);
        ASSERT_FALSE(save_titles.empty());
        EXPECT_EQ(save_titles[0], "Save Input Data");
        ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(boxes[0].text, winkit::Replace_Question((folder / "taken.inp").string(), ""));
            EXPECT_EQ(boxes[0].buttons, winkit::Buttons_Yes_No);
        }
        if (!c.written || std::string(c.written) != "taken.inp") {
            EXPECT_EQ(console_test::Read_File(folder / "taken.inp"), other);
        }
        if (c.written) {
            EXPECT_TRUE(fs::exists(folder / c.written));
            EXPECT_NE(console_test::Read_File(folder / c.written), other);
            EXPECT_EQ(winkit::Status_Text(2), "File: " + (folder / c.written).string());
        }
        if (!c.written) {
            for (const char* name : {"taken", "mymap.inp", "mine.inp"})
                EXPECT_FALSE(fs::exists(folder / name)) << name;
        }
    }
}

TEST_F(Densmap_Test, PagesThatCannotBeReadKeepTheDialogOpen) {
    struct Step {
        std::function<void()> change;
        const char* message;
    };
    const std::vector<Step> steps = {
        {[] { Type(1028, ""); }, "Some fields are undefined on Data File Dialog"},
        {[] {
             Type(1028, "quartz");
             Type(1012, "");
         },
         "Some fields are undefined on Cell parameters"},
        {[] { Type(1012, "151"); }, "Some fields are undefined on Cell parameters"},
        {[] {
             Type(1012, "90");
             On(104);
             Spin(1020, 0);
         },
         "The SpaceGroup Information is undefined"},
        {[] {
             Spin(1020, 154);
             On(106);
             Type(1015, "half");
         },
         "Some fields on Fourier FFT are undefined"},
        {[] {
             Type(1015, "0.5");
             On(118);
             Cells(2, {"O1", "0.4", "0.2", "0.2", "", "0.5"});
         },
         "Some fields of the atoms information are undefined"},
        {[] {
             Cells(2, {"O1", "0.4", "0.2", "0.2", "1", "0.5"});
             Click(1004);
         },
         "Some fields of the atoms information are undefined"},
        {[] {
             Click(1005);
             On(115);
             Type(1050, "");
         },
         "You need select a reflection file"},
        {[] {
             Type(1050, "quartz.fou");
             Type(1077, "");
         },
         "Some fields are undefined on Reflections Information"},
        {[] {
             Type(1077, "0");
             On(105);
             Click(1118);
             Type(1122, "far");
         },
         "Some fields are undefined on List Information"},
    };
    std::vector<int> open_after;
    scripts.push_back([&](int) {
        Fill_Every_Page(false);
        Type(1147, "Title typed first");
        for (const Step& s : steps) {
            s.change();
            winkit::Dlg_Press_Button(1);
            open_after.push_back(winkit::Dlg_Open(116));
        }
        // The atom count cannot pass the grid's 800 rows.
        On(118);
        Spin(1268, 801);
        EXPECT_EQ(Spin_Value(1268), 800);
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1007), 800);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(1007, 800), "Atom 800");
        winkit::Dlg_Press_Button(2);
    });
    choices = {"quartz.fou"};
    winkit::Trigger_Menu_Command(densmap::Cmd_New);
    // A word that is no number is refused first by the field, which names it.
    std::vector<std::string> page_boxes, field_boxes;
    for (const winkit::Message_Box& b : boxes)
        (b.text.rfind("The word ", 0) == 0 ? field_boxes : page_boxes).push_back(b.text);
    ASSERT_EQ(page_boxes.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(page_boxes[i], steps[i].message) << i;
        EXPECT_TRUE(open_after[i]) << i;
    }
    ASSERT_EQ(field_boxes.size(), 2u);
    EXPECT_NE(field_boxes[0].find("half in the field "), std::string::npos) << field_boxes[0];
    EXPECT_NE(field_boxes[1].find("far in the field "), std::string::npos) << field_boxes[1];
    EXPECT_TRUE(densmap::Program.Input_Cancelled);
    EXPECT_EQ(dialogs.size(), 1u);  // the reflection file chosen; nothing saved
    // The pages before the failing one stored nothing: neither the title, nor the atoms, nor
    // the listing choice.
    EXPECT_NE(densmap::Input.Input_Title, "Title typed first");
    EXPECT_EQ(densmap::Input.Input_Atoms.Atom_Count, 0);
    EXPECT_NE(densmap::Input.List_Option, 3);
}

TEST_F(Densmap_Test, SpaceGroupListsStayInStepWithTheTable) {
    // A job with no space group: the page says so while it is filled, once, and selects nothing.
    densmap::Program.Job_Code = "job";
    densmap::Program.Reflection_File = "job.fou";
    const int hall_14 = Hall_Row("-P 2ybc");
    const int hall_154 = Hall_Row("P 32 2\"");
    ASSERT_GT(hall_14, 0);
    ASSERT_GT(hall_154, 0);
    std::vector<std::string> stored;
    scripts.push_back([&](int) {
        EXPECT_EQ(winkit::Dlg_Get_Tab(Tabs), Tab(104));
        EXPECT_EQ(winkit::Dlg_Get_Combo(1017), 0);
        EXPECT_TRUE(winkit::Dlg_Get_Check(1022));
        EXPECT_TRUE(winkit::Dlg_Enabled(1017));
        EXPECT_FALSE(winkit::Dlg_Enabled(1018));
        EXPECT_FALSE(winkit::Dlg_Enabled(1020));
        // Number 14: both lists on the group's first row, "P 1 21/c 1".
        Click(1021);
        EXPECT_TRUE(winkit::Dlg_Enabled(1020));
        Spin(1020, 14);
        const int first_14 = winkit::Dlg_Get_Combo(1017);
        EXPECT_EQ(winkit::Dlg_Get_Combo(1018), first_14);
        EXPECT_EQ(quarnel::SpaceGroup_Table(first_14).HM_Symbol, "P 1 21/C 1");
        for (int row = 1; row < first_14; ++row)
            EXPECT_NE(quarnel::SpaceGroup_Table(row).Group_Number, 14) << row;
        EXPECT_EQ(quarnel::SpaceGroup_Table(first_14 + 1).Group_Number, 14);  // more settings
        // A number no row has selects nothing in either list.
        Spin(1020, 0);
        EXPECT_EQ(winkit::Dlg_Get_Combo(1017), 0);
        EXPECT_EQ(winkit::Dlg_Get_Combo(1018), 0);
        // The Hall list: its row in the symbol list and its number in the spin.
        Click(1023);
        EXPECT_TRUE(winkit::Dlg_Enabled(1018));
        EXPECT_FALSE(winkit::Dlg_Enabled(1017));
        Choose(1018, hall_154);
        EXPECT_EQ(winkit::Dlg_Get_Combo(1017), hall_154);
        EXPECT_EQ(Spin_Value(1020), 154);
        Picture("space_group_hall");
        // The symbol list moves the Hall list and the number.
        Click(1022);
        Choose(1017, hall_14);
        EXPECT_EQ(winkit::Dlg_Get_Combo(1018), hall_14);
        EXPECT_EQ(Spin_Value(1020), 14);
        Click(1023);
        Choose(1018, hall_154);
        winkit::Dlg_Press_Button(1);
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Group);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Space Group undetermined");
    EXPECT_EQ(densmap::Input.Spgr_Symbol, "P 32 2 1");
    EXPECT_TRUE(densmap::Program.Input_Modified);
    EXPECT_FALSE(quarnel::SpaceGroup_Table.allocated());
    // Reopened, the page shows the stored group; the number and the symbol list store the
    // table's symbol of their row.
    for (const char* how : {"number", "symbol"}) {
        scripts.push_back([&, how](int) {
            EXPECT_EQ(Spin_Value(1020), 154);
            EXPECT_EQ(winkit::Dlg_Get_Combo(1018), hall_154);
            if (std::string(how) == "number") {
                Click(1021);
                Spin(1020, 14);
            } else {
                Choose(1017, hall_14);
            }
            winkit::Dlg_Press_Button(1);
            stored.push_back(densmap::Input.Spgr_Symbol);
            // Back to 154 for the next round.
            densmap::Input.Spgr_Symbol = "p 32 2 1";
        });
        winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Group);
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"P 1 21/C 1", "P 1 21/C 1"}));
    // The number button with a number no row has: the page refuses.
    boxes.clear();
    densmap::Input.Spgr_Symbol = "P 1 21/C 1";
    scripts.push_back([&](int) {
        Click(1021);
        Spin(1020, 0);
        winkit::Dlg_Press_Button(1);
        EXPECT_TRUE(winkit::Dlg_Open(116));
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Group);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The SpaceGroup Information is undefined");
    EXPECT_FALSE(quarnel::SpaceGroup_Table.allocated());
}

TEST_F(Densmap_Test, AtomsPageGridAndFile) {
    auto& in = densmap::Input;
    auto& p = densmap::Program;
    p.Job_Code = "job";
    p.Reflection_File = "job.fou";
    in.Spgr_Symbol = "P 1";
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{5, 6, 7}}, quarnel::Vec3{{90, 90, 90}},
                                densmap::Map.cell);
    in.Input_Atoms = Atom_List({"Fe1", "Oxygen"});
    in.Input_Atoms.Atoms(2).Biso = 0.75f;
    in.Input_Atoms.Atoms(2).Charge = -2.0f;  // not on the page: kept
    scripts.push_back([](int) {
        EXPECT_EQ(winkit::Dlg_Get_Tab(Tabs), Tab(118));
        EXPECT_TRUE(winkit::Dlg_Get_Check(1005));
        EXPECT_FALSE(winkit::Dlg_Enabled(1006));
        EXPECT_FALSE(winkit::Dlg_Enabled(1271));
        EXPECT_TRUE(winkit::Dlg_Enabled(1007));
        EXPECT_EQ(Spin_Value(1268), 2);
        EXPECT_EQ(winkit::Dlg_Grid_Column_Count(1007), 6);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Column_Title(1007, 5), "Occ");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1007, 2, 1), "Oxyg");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1007, 1, 2), "0.1000");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Text(1007, 2, 6), "0.7500");
        // Two atoms: three rows, the third shown but not editable.
        ASSERT_EQ(winkit::Dlg_Grid_Row_Count(1007), 3);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(1007, 1), "Atom 1");
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(1007, 2), "Atom 2");
        for (int c = 1; c <= 6; ++c) {
            EXPECT_EQ(winkit::Dlg_Grid_Get_State(1007, 2, c), winkit::Cell_Enabled);
            EXPECT_EQ(winkit::Dlg_Grid_Get_State(1007, 3, c), winkit::Cell_Read_Only);
        }
        // Twelve atoms: rows 1 to 12 named and open; the new ones filled by the user.
        Spin(1268, 12);
        EXPECT_EQ(winkit::Dlg_Grid_Row_Count(1007), 12);
        EXPECT_EQ(winkit::Dlg_Grid_Get_Row_Title(1007, 12), "Atom 12");
        EXPECT_EQ(winkit::Dlg_Grid_Get_State(1007, 3, 4), winkit::Cell_Enabled);
        for (int row = 3; row <= 12; ++row)
            Cells(row, {"C" + std::to_string(row), "0.5", "0.25", "0.125", "1", "2"});
        Picture("atoms_grid");
        winkit::Dlg_Press_Button(1);
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Atoms);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    ASSERT_EQ(in.Input_Atoms.Atom_Count, 12);
    EXPECT_EQ(in.Input_Atoms.Atoms(2).Label, "Oxyg");
    EXPECT_FLOAT_EQ(in.Input_Atoms.Atoms(2).Charge, -2.0f);
    EXPECT_FLOAT_EQ(in.Input_Atoms.Atoms(2).Biso, 0.75f);
    EXPECT_EQ(in.Input_Atoms.Atoms(12).Label, "C12");
    EXPECT_EQ(in.Input_Atoms.Atoms(12).Chem_Symbol, "C");
    EXPECT_FLOAT_EQ(in.Input_Atoms.Atoms(12).Position(3), 0.125f);
    EXPECT_FLOAT_EQ(in.Input_Atoms.Atoms(12).Biso, 2.0f);

    // "Atoms in a file" with Browse; reopened, the page shows the file.
    scripts.push_back([](int) {
        Click(1004);
        EXPECT_TRUE(winkit::Dlg_Enabled(1006));
        EXPECT_FALSE(winkit::Dlg_Enabled(1268));
        EXPECT_FALSE(winkit::Dlg_Enabled(1007));
        winkit::Dlg_Press_Button(1271);
        winkit::Dlg_Press_Button(1);
    });
    choices = {"phase.atm"};
    p.Work_Dir = "/data/work";
    winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Atoms);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Load Atoms File");
    EXPECT_EQ(dialogs[0].filter, "Fourier Atoms File|*.atm|");
    EXPECT_EQ(dialogs[0].initial, "/data/work/");
    EXPECT_EQ(p.Atom_File, "phase.atm");
    scripts.push_back([](int) {
        EXPECT_TRUE(winkit::Dlg_Get_Check(1004));
        EXPECT_EQ(winkit::Dlg_Get_Text(1006), "phase.atm");
        EXPECT_FALSE(winkit::Dlg_Enabled(1268));
        Click(1003);
        EXPECT_FALSE(winkit::Dlg_Enabled(1006));
        EXPECT_FALSE(winkit::Dlg_Enabled(1271));
        winkit::Dlg_Press_Button(2);
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Atoms);
    EXPECT_TRUE(p.Input_Cancelled);
    EXPECT_EQ(p.Atom_File, "phase.atm");
    // "Not using atoms" confirmed: the job neither names the file nor lists atoms.
    scripts.push_back([](int) {
        Click(1003);
        winkit::Dlg_Press_Button(1);
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Atoms);
    EXPECT_EQ(p.Atom_File, "");
    EXPECT_EQ(in.Input_Atoms.Atom_Count, 0);
    for (const auto& line : densmap::Fourier_Input_Lines()) {
        EXPECT_EQ(line.find(" File atom"), std::string::npos);
        EXPECT_EQ(line.find(" Atom "), std::string::npos);
    }
}

TEST_F(Densmap_Test, FourierPeaksAndListPagesStoreWhatIsSwitchedOn) {
    auto& in = densmap::Input;
    auto& p = densmap::Program;
    scripts.push_back([](int) {
        Fill_Every_Page(false);
        // Automatic grid with numbers left in the spins; the peak search switched off again.
        On(106);
        Click(1019);
        EXPECT_FALSE(winkit::Dlg_Enabled(1025));
        On(109);
        Click(1031, false);
        EXPECT_FALSE(winkit::Dlg_Enabled(1030));
        EXPECT_EQ(winkit::Dlg_Get_Text(1123), "");
        On(105);
        Click(1118);
        EXPECT_TRUE(winkit::Dlg_Enabled(1119));
        Type(1119, "1.0"), Type(1122, "3.0"), Type(1126, "2.5");
        winkit::Dlg_Press_Button(1);
    });
    choices = {"quartz.fou", "quartz.inp"};
    winkit::Trigger_Menu_Command(densmap::Cmd_New);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_EQ(in.Grid_Points, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(in.Peaks_Number, 0);
    EXPECT_FALSE(in.Peaks_Active);
    EXPECT_EQ(in.List_Option, 3);
    EXPECT_FLOAT_EQ(in.Dist_Min, 1.0f);
    EXPECT_FLOAT_EQ(in.Dist_Max, 3.0f);
    EXPECT_FLOAT_EQ(in.Angle_Dist_Max, 2.5f);
    const auto lines = Read_Lines("quartz.inp");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " Grid   20  20  24"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " List dist   1.000  3.000  2.500"), 1);

    // The peaks page of a job with a search shows the code name; the list and Fourier pages
    // show what is stored.
    in.Peaks_Number = 9;
    scripts.push_back([](int) {
        EXPECT_EQ(winkit::Dlg_Get_Tab(Tabs), Tab(109));
        EXPECT_TRUE(winkit::Dlg_Get_Check(1031));
        EXPECT_EQ(Spin_Value(1030), 9);
        EXPECT_EQ(winkit::Dlg_Get_Text(1123), "quartz.pks");
        EXPECT_TRUE(winkit::Dlg_Read_Only(1123));
        EXPECT_TRUE(winkit::Dlg_Get_Check(1064));
        EXPECT_TRUE(winkit::Dlg_Get_Check(1118));
        EXPECT_EQ(winkit::Dlg_Get_Text(1126), "2.500");
        EXPECT_EQ(winkit::Dlg_Get_Combo(1016), 3);
        EXPECT_TRUE(winkit::Dlg_Get_Check(1019));
        EXPECT_FALSE(winkit::Dlg_Enabled(1025));
        EXPECT_EQ(winkit::Dlg_Get_Text(1149), "0.700");
        EXPECT_EQ(winkit::Dlg_Get_Text(1012), "90.000");
        EXPECT_EQ(winkit::Dlg_Get_Text(1147), "Quartz map");
        winkit::Dlg_Press_Button(1);
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Peaks);
    EXPECT_EQ(in.Peaks_Number, 9);
    EXPECT_TRUE(p.Input_Modified);
}

TEST_F(Densmap_Test, EditCommandsAndCancel) {
    scripts.push_back([](int) {
        Fill_Every_Page(false);
        winkit::Dlg_Press_Button(1);
    });
    choices = {"quartz.fou", "quartz.inp"};
    winkit::Trigger_Menu_Command(densmap::Cmd_New);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    auto& p = densmap::Program;
    // The title command: the stored title, the first tab; confirmed, "&Plot" stays as it was.
    winkit::Set_Menu_Enabled(densmap::Cmd_Plot, true);
    winkit::Set_Menu_Enabled(densmap::Cmd_Save, false);
    scripts.push_back([](int) {
        EXPECT_EQ(winkit::Dlg_Get_Text(1147), "Quartz map");
        EXPECT_EQ(winkit::Dlg_Get_Tab(Tabs), 1);
        Type(1147, "Low quartz");
        winkit::Dlg_Press_Button(1);
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Title);
    EXPECT_EQ(densmap::Input.Input_Title, "Low quartz");
    EXPECT_TRUE(p.Input_Modified);
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Cmd_Plot));
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Cmd_Save));
    // Cancel changes no menu state, and the earlier modification is still offered for saving.
    winkit::Set_Menu_Enabled(densmap::Cmd_Save, false);
    scripts.push_back([](int) {
        Type(1008, "9.9");
        winkit::Dlg_Press_Button(2);
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Cell);
    EXPECT_TRUE(p.Input_Cancelled);
    EXPECT_TRUE(p.Input_Modified);
    EXPECT_FALSE(winkit::Menu_Enabled(densmap::Cmd_Save));
    EXPECT_TRUE(winkit::Menu_Enabled(densmap::Cmd_Plot));
    EXPECT_FLOAT_EQ(densmap::Map.cell.Lengths(1), 4.913f);
    // A page command confirmed disables "&Plot" and enables the run, Save and Print.
    scripts.push_back([](int) {
        EXPECT_EQ(winkit::Dlg_Get_Tab(Tabs), Tab(103));
        Type(1010, "5.5");
        winkit::Dlg_Press_Button(1);
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Cell);
    EXPECT_FLOAT_EQ(densmap::Map.cell.Lengths(3), 5.5f);
    EXPECT_FALSE(winkit::Menu_Enabled(densmap::Cmd_Plot));
    for (int id : {densmap::Cmd_Save, densmap::Cmd_Print, densmap::Cmd_Fourier_Program})
        EXPECT_TRUE(winkit::Menu_Enabled(id)) << id;
    // Each Edit command opens its own page.
    const std::pair<int, int> commands[] = {
        {densmap::Cmd_Edit_Files, 102},       {densmap::Cmd_Edit_Cell, 103},
        {densmap::Cmd_Edit_Group, 104},       {densmap::Cmd_Edit_Atoms, 118},
        {densmap::Cmd_Edit_Lists, 105},       {densmap::Cmd_Edit_Fourier, 106},
        {densmap::Cmd_Edit_Reflections, 115}, {densmap::Cmd_Edit_Peaks, 109}};
    for (const auto& [command, page] : commands) {
        int tab = 0;
        scripts.push_back([&tab](int) { tab = winkit::Dlg_Get_Tab(Tabs); });
        winkit::Trigger_Menu_Command(command);
        EXPECT_EQ(tab, Tab(page)) << command;
    }
    // The working directory from "Change...".
    winkit::Set_Directory_Responder([](std::string_view title) -> std::optional<std::string> {
        EXPECT_EQ(title, "Working Directory");
        return std::string("/data/quartz");
    });
    scripts.push_back([](int) {
        winkit::Dlg_Press_Button(1082);
        EXPECT_EQ(winkit::Dlg_Get_Text(1078), "/data/quartz");
        winkit::Dlg_Press_Button(2);
    });
    winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Files);
    EXPECT_EQ(p.Work_Dir, "");
}

}  // namespace

namespace {

// A control of the page `page`, typed there as the user does: the page shown, `set` done.
std::function<void()> On_Page(int page, std::function<void()> set = {}) {
    return [page, set] {
        On(page);
        if (set) set();
    };
}

std::vector<form_walk::Form> Main_Window_Forms() {
    using form_walk::Number_Control;
    std::vector<Number_Control> numbers;
    const auto add = [&](int id, int page, std::function<void()> set = {}, int column = 0) {
        Number_Control c{.id = id, .column = column};
        c.prepare = On_Page(page, set);
        numbers.push_back(c);
    };
    // A cell's edges are above zero, its angles those of a cell.
    for (int i = 0; i < 6; ++i) {
        add(1008 + i, 103);
        numbers.back().valid =
            i < 3 ? std::vector<number_forms::Valid>{{"2.5", 2.5, false},
                                                     {".5", 0.5, false},
                                                     {"+6", 6.0, false}}
                  : std::vector<number_forms::Valid>{
                        {"95.5", 95.5, false}, {"1.E2", 100.0, false}, {"+92", 92.0, false}};
    }
    add(1014, 106);
    add(1015, 106);
    // An atom of the list: the list chosen, one row.
    const auto one_atom = [] {
        winkit::Dlg_User_Check(1005, true);
        winkit::Dlg_User_Integer(1268, 1);
        winkit::Dlg_Grid_Put_Text(1007, 1, 1, "Si1");
    };
    for (int column = 2; column <= 6; ++column) add(1007, 118, one_atom, column);
    for (int id : {1077, 1149, 1150}) add(id, 115);
    // The distances listed, each of the three given: OK takes the page whole or nothing.
    for (int id : {1119, 1122, 1126})
        add(id, 105, [] {
            winkit::Dlg_User_Check(1118, true);
            const std::pair<int, const char*> given[] = {
                {1119, "0.5"}, {1122, "3.0"}, {1126, "3.0"}};
            for (const auto& [field, text] : given)
                if (winkit::Dlg_Get_Text(field).find_first_not_of(' ') == std::string::npos)
                    winkit::Dlg_Put_Text(field, text);
        });
    // The spin boxes: the group's number, the grid, the atoms, the columns and the peaks.
    for (int id :
         {1020, 1025, 1026, 1027, 1268, 1130, 1132, 1133, 1134, 1135, 1140, 1131, 1136, 1137, 1030})
        numbers.push_back({.id = id, .integer = true});
    return {{.title = "Input Data",
             .number = 116,
             .numbers = numbers,
             .texts = {{1147}, {1028}, {1078}, {1049}, {1006}, {1050}, {1123}, {1007, 1}}}};
}

}  // namespace

// The walk of the main window's forms, on a job read: the Input Data dialog, which each Edit
// command opens at its page. Every number refuses every damaged form naming its field, the job
// keeping its value, and reads every valid form whole.
TEST_F(Densmap_Test, TheFormWalkOfTheMainWindow) {
    std::string job;
    for (const std::string& l : Quartz_Lines) job += l + "\n";
    const window_test::Own_Walk_Places places(dir / "main walk.v1");
    console_test::Write_File("quartz.inp", job);
    console_test::Write_File("quartz.fou", "  1  0  0  10.0  9.0  0.5  0.0\n");
    choices = {(fs::current_path() / "quartz.inp").string()};
    winkit::Trigger_Menu_Command(densmap::Cmd_Open);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    // Left out: Exit and Quit end the program; New puts a new job in place of the one walked
    // (its form is the Input Data dialog, which the Edit commands open), Open another job's file
    // (a file dialog alone); Plot opens the plot window, whose forms its own walk goes through
    // (TheFormWalkOfThePlotWindow).
    const form_walk::Walk walk = form_walk::Walk_Forms(
        Main_Window_Forms(), {.leave_out = {"Exit", "Quit", "New", "Open", "Plot"},
                              .stand_ins = fs::current_path() / "walk bin"});
    EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
    EXPECT_GT(walk.typed, 100);
}
