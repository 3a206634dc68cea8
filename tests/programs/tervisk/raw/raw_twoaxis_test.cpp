// Raw multidetector scans: one profile per detector cell, the cells counted from the name, the
// efficiencies and shifts of the header, and a header cut short.

#include "programs/tervisk/tervisk_test_support.h"
#include "raw/tvsk_raw_twoaxis.h"
#include "support/number_forms.h"
#include "support/number_inventory_window.h"

namespace {

using namespace tervisk;

// A scan of `steps` steps from 10 degrees in 0.1 steps over ndet cells: cell k counts
// 100 k + step; `lines` header lines only (12 for a whole header).
std::string raw_scan(int ndet, int steps, int lines = 12, float efficiency_of_2 = 2.0f) {
    std::string t;
    const std::string head[12] = {"Raw multidetector scan", "Si   lambda :  1.2251, 0.0",
                                  "x", "", "", "alpha1 10", "monitor 1e5", "omega 0",
                                  "T 300", "owner me", "x", "2theta counts"};
    for (int l = 0; l < lines; ++l) {
        std::string s = head[l];
        if (l == 3)
            for (int k = 1; k <= ndet; ++k)
                s += k == 2 ? " " + std::to_string(efficiency_of_2) : (k == 3 ? " 0" : " 1.0");
        if (l == 4)
            for (int k = 1; k <= ndet; ++k) s += k == 1 ? " 0.5" : " 0";
        t += s + "\n";
    }
    if (lines < 12) return t;
    for (int i = 1; i <= steps; ++i) {
        t += std::to_string(10.0 + 0.1 * (i - 1));
        for (int k = 1; k <= ndet; ++k) t += " " + std::to_string(100 * k + i);
        t += "\n";
        if (i == 3) t += "   \n";
    }
    return t;
}

using Raw_Test = tervisk_test::Workbench_Test;

TEST_F(Raw_Test, OneProfilePerCell) {
    struct Case {
        const char* name;
        int cells;
    };
    for (const Case& c : {Case{"scan.5k9", 50}, Case{"scan.b78", 70}, Case{"scan.5k9o", 20}}) {
        EXPECT_EQ(Raw_Detector_Cells(c.name), c.cells);
        console_test::Write_File(Path(c.name), raw_scan(c.cells, 300));
        Clear_All_Profiles();
        format_button = 1526;  // do not correct
        Open_Raw_Data_File(Path(c.name));
        ASSERT_EQ(Store().nperfiles, c.cells) << (boxes.empty() ? "" : boxes[0]);
        for (int k : {1, c.cells}) {
            const Diffraction_Pattern& p = Store().Profiles[k];
            ASSERT_EQ(p.npts, 300);
            EXPECT_NEAR(p.x(1), 10.0f - (k == 1 ? 0.5f : 0.0f), 1e-4f);
            EXPECT_FLOAT_EQ(p.y(300), 100.0f * k + 300);
            EXPECT_FLOAT_EQ(p.wavelengths(1), 1.2251f);
            EXPECT_EQ(Store().Extras[k].kind, "RAW");
            EXPECT_EQ(Store().Extras[k].filename, c.name);
        }
        EXPECT_EQ(Store().Profiles[7].title, std::string("Detector No. 7 of ") + c.name);
        EXPECT_FLOAT_EQ(Store().Profiles[2].y(1), 201.0f);
    }
}

TEST_F(Raw_Test, EfficiencyAndBadHeaders) {
    console_test::Write_File(Path("e.5k9o"), raw_scan(20, 5));
    format_button = 1525;
    Open_Raw_Data_File(Path("e.5k9o"));
    ASSERT_EQ(Store().nperfiles, 20);
    EXPECT_FLOAT_EQ(Store().Profiles[2].y(1), 201.0f / 2.0f);
    EXPECT_FLOAT_EQ(Store().Profiles[3].y(1), 301.0f);  // efficiency 0 divides by 1
    EXPECT_TRUE(Store().Raw_Efficiency_Correction);
    // Appended to the list.
    Open_Raw_Data_File(Path("e.5k9o"));
    EXPECT_EQ(Store().nperfiles, 40);
    EXPECT_EQ(Store().Profiles[27].title, "Detector No. 27 of e.5k9o");

    // A header without line 9: its message, nothing added.
    console_test::Write_File(Path("short.5k9o"), raw_scan(20, 5, 8));
    boxes.clear();
    Open_Raw_Data_File(Path("short.5k9o"));
    EXPECT_EQ(Store().nperfiles, 40);
    ASSERT_EQ(boxes.size(), 1u);
    // Each names the file.
    EXPECT_EQ(boxes[0], "ERROR in file: " + Path("short.5k9o") +
                            "\rERROR: Reading line #9: sample temperature");
    boxes.clear();
    Open_Raw_Data_File(Path("none.5k9"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR in file: " + Path("none.5k9") + "\rERROR 00: File not found");
    EXPECT_EQ(Store().nperfiles, 40);
    // Cancelled dialog: nothing read.
    format_button = 0;
    Open_Raw_Data_File(Path("e.5k9o"));
    EXPECT_EQ(Store().nperfiles, 40);
}

// The good line of step i of scan_20, with the value after the counts.
std::string rt_step(int i) {
    std::string line = i == 1 ? "10.0" : i == 2 ? "10.1" : "10.2";
    for (int k = 1; k <= 20; ++k) line += " " + std::to_string(100 * k + i);
    return line + " 7";
}

// A scan of 20 cells (a .5k9o file) of three steps from 10 degrees, cell k counting
// 100 k + step, efficiency 2 for cell 2 and a shift of 0.5 for cell 1; `step2` stands for the
// second step's line (line 14 of the file) when given.
std::string scan_20(const std::string& step2 = "") {
    std::string t = "Raw multidetector scan\nSi   lambda :  1.2251\nx\n1.0 2.0";
    for (int k = 3; k <= 20; ++k) t += " 1.0";
    t += "\n0.5";
    for (int k = 2; k <= 20; ++k) t += " 0";
    t += "\nalpha1 10\nmonitor 1e5\nomega 0\nT 300\nowner me\nx\n2theta counts\n";
    for (int i = 1; i <= 3; ++i) {
        t += (i == 2 && !step2.empty() ? step2 : rt_step(i)) + "\n";
    }
    return t;
}

// The counts of step 2 with one word in place of cell 3's.
std::string step2_with(const std::string& word) {
    std::string line = "10.1";
    for (int k = 1; k <= 20; ++k) line += " " + (k == 3 ? word : std::to_string(100 * k + 2));
    return line;
}

// Every step's line is its angle, the counts of the cells and at most one value more, each
// number read whole: a damaged number, a word, a decimal comma or another count of numbers is
// refused naming the file and the line, and the file adds no profile (none made up from the
// step before, none of the line's numbers dropped).
TEST_F(Raw_Test, DamagedStepLinesAreRefusedWithTheirLine) {
    format_button = 1526;
    struct Case {
        std::string line;  // step 2's
        std::string said;  // what the refusal names beside the line
    };
    std::string more = rt_step(2) + " 8 9", fewer = "10.1";
    for (int k = 1; k <= 19; ++k) fewer += " " + std::to_string(100 * k + 2);
    std::vector<Case> cases = {
        {"0x10 300", "0x10"},
        {"12,5 400", "12,5"},
        {"7e 8", "7e"},
        {"junk 1 2", "junk"},
        {step2_with("12,5"), "12,5"},
        {more, "holds 24 numbers"},
        {fewer, "holds 20 numbers"},
        {"10.1,," + rt_step(2).substr(5), "The word ,"},
        {"10.1 0*5" + rt_step(2).substr(4), "0*5"},
        {"10.1 '101'" + rt_step(2).substr(8), "'101'"},
    };
    for (const std::string& d : number_forms::Damaged) cases.push_back({step2_with(d), d});
    for (const Case& c : cases) {
        console_test::Write_File(Path("scan.5k9o"), scan_20(c.line));
        Clear_All_Profiles();
        boxes.clear();
        Open_Raw_Data_File(Path("scan.5k9o"));
        EXPECT_EQ(Store().nperfiles, 0) << c.line;
        ASSERT_EQ(boxes.size(), 1u) << c.line;
        // "line 14" or, where the refusal begins with it, "Line 14".
        EXPECT_NE(boxes[0].find("ine 14 of scan.5k9o"), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(c.said), std::string::npos) << boxes[0];
        EXPECT_EQ(boxes[0].rfind("ERROR in file: " + Path("scan.5k9o") + "\r", 0), 0u) << boxes[0];
    }
}

// What a step's line may be: its angle and counts alone, or with one value more; commas, tabs
// and a carriage return between the numbers, a repeat count.
TEST_F(Raw_Test, StepLinesOfEveryFreeForm) {
    format_button = 1526;
    std::string commas = "10.1";
    for (int k = 1; k <= 20; ++k) commas += "," + std::to_string(100 * k + 2);
    std::string tabs = "10.1";
    for (int k = 1; k <= 20; ++k) tabs += "\t" + std::to_string(100 * k + 2);
    struct Case {
        std::string line;
        float count_3;  // cell 3's count at step 2
        float angle;
    };
    for (const Case& c :
         {Case{commas, 302.0f, 10.1f}, Case{tabs + "\r", 302.0f, 10.1f},
          Case{"10.1 20*5", 5.0f, 10.1f}, Case{"1.01E1 2*1 3.02e2 17*1 -4", 302.0f, 10.1f},
          Case{rt_step(2).substr(0, rt_step(2).size() - 2), 302.0f, 10.1f}}) {
        console_test::Write_File(Path("scan.5k9o"), scan_20(c.line));
        Clear_All_Profiles();
        boxes.clear();
        Open_Raw_Data_File(Path("scan.5k9o"));
        ASSERT_EQ(Store().nperfiles, 20) << c.line << (boxes.empty() ? "" : ": " + boxes[0]);
        EXPECT_FLOAT_EQ(Store().Profiles[3].y(2), c.count_3) << c.line;
        EXPECT_FLOAT_EQ(Store().Profiles[3].x(2), c.angle) << c.line;
        EXPECT_FLOAT_EQ(Store().Profiles[3].y(3), 303.0f) << c.line;
    }
    // A fourth line of words is no list of efficiencies: every cell's is 1, as the file's
    // design has it.
    format_button = 1525;
    std::string t = scan_20();
    const std::size_t at = t.find("1.0 2.0");
    t.replace(at, t.find('\n', at) - at, "efficiencies not measured");
    console_test::Write_File(Path("scan.5k9o"), t);
    Clear_All_Profiles();
    Open_Raw_Data_File(Path("scan.5k9o"));
    ASSERT_EQ(Store().nperfiles, 20);
    EXPECT_FLOAT_EQ(Store().Profiles[2].y(1), 201.0f);
    // So is a fifth line of words a list of no shifts.
    t.replace(t.find("0.5 0"), 5, "none 0");
    console_test::Write_File(Path("scan.5k9o"), t);
    Clear_All_Profiles();
    Open_Raw_Data_File(Path("scan.5k9o"));
    ASSERT_EQ(Store().nperfiles, 20);
    EXPECT_FLOAT_EQ(Store().Profiles[1].x(1), 10.0f);
}

namespace inv = number_inventory;

// Every numeric field of a raw scan's wavelength and steps, in one table: the wavelength, a
// step's angle, count and the value after the counts. Each damaged form of a number is refused
// with the file and the line, no profile added; each valid form is read as its plain value.
TEST_F(Raw_Test, EveryNumberOfAScanIsReadWholeOrRefused) {
    format_button = 1525;
    const auto run = [] {
        return inv::Boxed_Run([] {
            Clear_All_Profiles();
            Open_Raw_Data_File("scan.5k9o");
            return Store().nperfiles == 20 ? 0 : 1;
        });
    };
    inv::Program p;
    p.job = {{"scan.5k9o", scan_20()}};
    p.run = run;
    // The wavelength's refusal is the file's own "ERROR: Reading line #2: wavelength"; the
    // others name "line N" (or "Line N") of the file.
    p.names = [](const std::string& said, const std::string& file, int line) {
        const std::string n = std::to_string(line);
        return said.find(file) != std::string::npos &&
               (inv::Holds(said, "line " + n) || inv::Holds(said, "Line " + n) ||
                inv::Holds(said, "line #" + n));
    };
    const std::vector<number_forms::Valid> positive = {{"1.234(5)", 1.234, true},
                                                       {".5", 0.5, false},
                                                       {"5.000000000000000000e-01", 0.5, false},
                                                       {"2.", 2.0, false},
                                                       {"1.E-1", 0.1, false}};
    std::string angle = rt_step(1), count = rt_step(2), extra = rt_step(3);
    angle.replace(0, 4, "{}");
    count.replace(count.find(" 302 "), 5, " {} ");
    extra.replace(extra.size() - 1, 1, "{}");
    const std::vector<inv::Field> fields = {
        {"scan.5k9o",
         "Si   lambda :  {}",
         "1.2251",
         inv::Plain,
         [] { return Store().Profiles[1].wavelengths(1); },
         nullptr,
         positive,
         {"abc"}},
        {"scan.5k9o", angle, "10.0", inv::Plain, [] { return Store().Profiles[2].x(1); }},
        {"scan.5k9o", count, "302", inv::Plain, [] { return Store().Profiles[3].y(2); }},
        {"scan.5k9o", extra, "7", inv::Plain},
    };
    inv::Check_Inventory(p, fields);
}

// The first point of the profiles read that is no finite number, as the check of a run's outputs
// sees one ("inf"); nothing when all are finite.
std::string Unfinite_Point() {
    for (int k = 1; k <= Store().nperfiles; ++k) {
        const auto& pattern = Store().Profiles[static_cast<std::size_t>(k)];
        for (int i = 1; i <= pattern.npts; ++i)
            if (!std::isfinite(pattern.x(i)) || !std::isfinite(pattern.y(i)))
                return "profile " + std::to_string(k) + " point " + std::to_string(i) + ": inf\n";
    }
    return {};
}

// Every number of a raw scan at the largest and smallest values its reader takes and just beyond:
// a scan that is read leaves its profiles finite (a count divided by an efficiency of 1e-39 is
// none), a value beyond is refused with the file and the line and no profile added.
TEST_F(Raw_Test, EveryNumberOfAScanAtItsExtremesIsReadWholeOrRefused) {
    format_button = 1525;
    inv::Program p;
    p.job = {{"scan.5k9o", scan_20()}};
    p.run = [] {
        inv::Outcome o = inv::Window_Run([] {
            Clear_All_Profiles();
            Open_Raw_Data_File("scan.5k9o");
            return Store().nperfiles == 20 ? 0 : 1;
        });
        o.said += Unfinite_Point();
        return o;
    };
    p.names = [](const std::string& said, const std::string& file, int line) {
        const std::string n = std::to_string(line);
        return said.find(file) != std::string::npos &&
               (inv::Holds(said, "line " + n) || inv::Holds(said, "Line " + n) ||
                inv::Holds(said, "line #" + n));
    };
    // The heading lines of the divergence, the monitor, omega and the temperature are passed
    // over by the reader: no number of theirs is read.
    std::vector<inv::Field> fields;
    for (const inv::Field& f : inv::Every_Number(p, "scan.5k9o"))
        if (f.line.rfind("alpha1", 0) != 0 && f.line.rfind("monitor", 0) != 0 &&
            f.line.rfind("omega", 0) != 0 && f.line.rfind("T ", 0) != 0)
            fields.push_back(f);
    inv::Check_Extremes(p, fields);
}

}  // namespace
