// Raw multidetector scans: one profile per detector cell, the cells counted from the name, the
// efficiencies and shifts of the header, and a header cut short.

#include "programs/tervisk/tervisk_test_support.h"
#include "raw/tvsk_raw_twoaxis.h"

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

}  // namespace
