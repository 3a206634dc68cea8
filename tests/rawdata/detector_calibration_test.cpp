/*
 * Feeds small calibration texts to the loaders for K7R, P6V, S9 and X52 and checks the positions,
 * efficiencies and active cells they store in a record. Helpers build the texts and put them in a
 * scratch directory. The tests go through Load_Detector_Calibration, which picks a loader by
 * instrument name, or call a loader directly, mainly for faulty input. Cell arrays take the cell
 * first and the counter second.
 */
#include "rawdata/detector_calibration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "rawdata/numor_records.h"
#include "support/scratch_files.h"

namespace {

using namespace quarnel;
namespace fs = std::filesystem;

std::string file_with(const std::string& name, const std::string& text) {
    const fs::path dir = quarnel::test_support::Scratch_Path("rawdata_calibration");
    fs::create_directories(dir);
    std::ofstream(dir / name) << text;
    return (dir / name).string();
}

std::string numbers(int n, double first, double step) {
    std::ostringstream s;
    for (int k = 0; k < n; ++k) s << ' ' << first + step * k;
    return s.str();
}

TEST(DetectorCalibration, K7R) {
    Detector_Calibration_Record c;
    // Four values and 21 ones make the 25 efficiencies. The -1 switches detector 3 off, whereas
    // the 0 of detector 4 is kept and leaves its cell active.
    const std::string eff = " 1 1 -1 0" + numbers(21, 1.0, 0.0);
    Load_Detector_Calibration(
        file_with("k7r", "K7R calibration\n" + numbers(25, 0.0, -6.0) + "\n" + eff + "\n"), "k7r",
        c);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_TRUE(Calibration_Loaded);
    EXPECT_EQ(c.Instrm_Name, "K7R");
    EXPECT_EQ(c.Num_Detectors, 25);
    EXPECT_FLOAT_EQ(c.Detector_Position(25), -144.0f);
    EXPECT_FALSE(c.Cell_Active(1, 3));
    EXPECT_TRUE(c.Cell_Active(1, 4));
    EXPECT_EQ(c.Cell_Efficiency(1, 4), 0.0f);
    // 24 positions are one too few. The error must name the positions, so the gap is not filled
    // from the efficiencies line.
    Load_Calibration_K7R(file_with("k7r24", "t\n" + numbers(24, 0, 1) + "\n" + eff + "\n"), c);
    EXPECT_EQ(Instrm_Data_Error_Text,
              " Problems reading Positions of Detectors for K7R Instrument");
    EXPECT_FALSE(Calibration_Loaded);
    Load_Calibration_K7R(file_with("k7r1", "t\n"), c);
    EXPECT_TRUE(Instrm_Data_Error);
    Load_Detector_Calibration("x", " Sx9 ", c);
    EXPECT_EQ(Instrm_Data_Error_Text, " Problems reading Calibration File for  Sx9 Instrument");
}

std::string p6v_file(const std::string& zone_line) {
    std::ostringstream s;
    s << "P6V angles\n";
    for (int k = 0; k < 128; k += 6) s << numbers(std::min(6, 128 - k), 0.5 * k, 0.5) << '\n';
    s << "zones\n" << zone_line << '\n';
    // One zone line serves two counters, so zone_line and these 63 lines cover all 128. The second
    // counter of a pair numbers its cells from 129 to 256.
    for (int k = 2; k < 128; k += 2) s << "1 128 129 256\n";
    s << "efficiencies\n";
    // Counter 1: values 1..128; counter 2: ten lines of six then the closing pair.
    for (int k = 0; k < 21; ++k) s << numbers(6, 1 + 6 * k, 1) << '\n';
    s << " 127 128\n";
    for (int k = 0; k < 10; ++k) s << numbers(6, 1 + 6 * k, 1) << '\n';
    s << " 61 62\n";
    return s.str();
}

TEST(DetectorCalibration, P6VZonesAndEfficiencies) {
    Detector_Calibration_Record c;
    Load_Detector_Calibration(file_with("p6v", p6v_file("5 100 140 200")), "P6V", c);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_FLOAT_EQ(c.Detector_Position(128), 63.5f);
    EXPECT_FALSE(c.Cell_Active(4, 1));
    EXPECT_TRUE(c.Cell_Active(5, 1));
    EXPECT_TRUE(c.Cell_Active(100, 1));
    EXPECT_FALSE(c.Cell_Active(101, 1));
    // The second counter runs backwards: file cell n is stored as 257 - n, so the zone 140 to 200
    // becomes cells 57 to 117.
    EXPECT_FALSE(c.Cell_Active(56, 2));
    EXPECT_TRUE(c.Cell_Active(57, 2));
    EXPECT_TRUE(c.Cell_Active(117, 2));
    EXPECT_FALSE(c.Cell_Active(118, 2));
    EXPECT_TRUE(c.Cell_Active(1, 3) && c.Cell_Active(128, 4));
    EXPECT_FLOAT_EQ(c.Cell_Efficiency(7, 1), 7.0f);
    // Even counter reversed: value k in cell 129 - k; cells past the 62 values stay 1.
    EXPECT_FLOAT_EQ(c.Cell_Efficiency(129 - 10, 2), 10.0f);
    EXPECT_FLOAT_EQ(c.Cell_Efficiency(129 - 62, 2), 62.0f);
    EXPECT_FLOAT_EQ(c.Cell_Efficiency(1, 2), 1.0f);
    EXPECT_FLOAT_EQ(c.Cell_Efficiency(1, 3), 1.0f);

    // A zone beyond the cells is refused with its line (the 25th: the heading, 22 lines of
    // angles, the zones heading), one of three numbers for its count.
    for (const std::string bad : {"0 128 129 256", "1 128 129"}) {
        const std::string file = file_with("p6v_bad", p6v_file(bad));
        Load_Calibration_P6V(file, c);
        EXPECT_EQ(Instrm_Data_Error_Text,
                  " Problems reading active zones for Detectors in P6V Instrument" +
                      (bad.size() > 10 ? " in line 25 of " + file + ": " + bad : ""));
        // The record held a full calibration from the first load, so a refused file must release
        // the old cells as well.
        EXPECT_FALSE(c.Cell_Active.allocated());
    }
}

TEST(DetectorCalibration, S9WithComments) {
    std::ostringstream s;
    s << "# S9 file\nangles\n";
    for (int b = 1; b <= 9; ++b)
        s << (b == 4 ? "   # comment\n\n" : "") << b << ' ' << 0.01 * b << '\n';
    // An efficiency line holds counter, cell and value, the reverse of the record's index order: 3
    // 17 0.95 lands in (17, 3).
    s << "efficiencies\n 3 17 0.95\n\n  # end\n 2 1 -1\n";
    Detector_Calibration_Record c;
    Load_Detector_Calibration(file_with("s9", s.str()), "s9", c);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_FLOAT_EQ(c.Detector_Position(9), 0.09f);
    EXPECT_FLOAT_EQ(c.Cell_Efficiency(17, 3), 0.95f);
    EXPECT_FLOAT_EQ(c.Cell_Efficiency(17, 2), 1.0f);
    EXPECT_FALSE(c.Cell_Active(1, 2));
    EXPECT_TRUE(c.Cell_Active(17, 3));
    // A counter beyond the nine banks is refused with its line, not written outside the record.
    const std::string bad = file_with("s9bad", s.str() + " 10 1 0.5\n");
    Load_Calibration_S9(bad, c);
    EXPECT_EQ(Instrm_Data_Error_Text,
              " Problems reading Efficiencies values for Detectors in S9 Instrument in line 19 "
              "of " +
                  bad + ": 10 1 0.5");
}

TEST(DetectorCalibration, X52CellsAndOrder) {
    Detector_Calibration_Record c;
    // The heading gives the count in parentheses, and the values are taken in sequence across line
    // ends: 3, 1, 4, 2 are positions and 2, -1, 0.5, 4 efficiencies. These are stored as
    // reciprocals, 2 becoming 0.5, and the -1 marks its cell inactive.
    Load_Detector_Calibration(
        file_with("x52", "X52 cells (4)\n 3.0, 1.0\n 4.0 2.0\n 2.0 -1.0\n 0.5 4.0\n"), "X52", c);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(c.Num_Detectors, 4);
    EXPECT_FLOAT_EQ(c.Cell_Efficiency(1, 1), 0.5f);
    EXPECT_FLOAT_EQ(c.Cell_Efficiency(1, 2), -1.0f);
    EXPECT_FALSE(c.Cell_Active(1, 2));
    EXPECT_FLOAT_EQ(c.Cell_Efficiency(1, 3), 2.0f);
    EXPECT_FLOAT_EQ(c.Cell_Efficiency(1, 4), 0.25f);
    ASSERT_EQ(X52_Cell_Order.size(), 4);
    // The order lists cells by rising position: position 1 belongs to cell 2, 2 to cell 4, 3 to
    // cell 1 and 4 to cell 3.
    EXPECT_EQ(X52_Cell_Order(1), 2);
    EXPECT_EQ(X52_Cell_Order(2), 4);
    EXPECT_EQ(X52_Cell_Order(3), 1);
    EXPECT_EQ(X52_Cell_Order(4), 3);
    std::ostringstream big;
    big << "positions and efficiencies (1600)\n"
        << numbers(1600, 0.0, 0.1) << '\n'
        << numbers(1600, 1.0, 0.0) << '\n';
    Load_Calibration_X52(file_with("x52big", big.str()), c);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(c.Num_Detectors, 1600);
    Load_Calibration_X52(file_with("x52np", "no count\n1 2\n"), c);
    EXPECT_EQ(Instrm_Data_Error_Text.substr(0, 60),
              std::string(
                  " Problem reading the number of points of the X52 detector in calibration file: ")
                  .substr(0, 60));
    // The three positions are complete, so the word x must be reported under the efficiencies.
    Load_Calibration_X52(file_with("x52short", "(3)\n1 2 3\n1 x\n"), c);
    EXPECT_NE(Instrm_Data_Error_Text.find("efficiencies"), std::string::npos);
}

}  // namespace
