#include "rawdata/numor_listings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "numerics/runtime_units.h"
#include "support/scratch_files.h"

namespace {

using namespace quarnel;
namespace rt = quarnel::runtime;

// Runs the listing on a unit of a scratch file and gives back its lines.
template <class F>
std::vector<std::string> listed(F write) {
    const std::string path = quarnel::test_support::Scratch_Path("rawdata_listing").string();
    const int unit = 77;
    EXPECT_EQ(rt::Open_Unit(unit, path, {rt::File_Status::Replace, rt::File_Action::Write}), 0);
    write(unit);
    rt::Close_Unit(unit);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::remove(path.c_str());
    return lines;
}

// A number right-aligned in a field of w columns.
std::string field(const std::string& s, std::size_t w) {
    return std::string(w - s.size(), ' ') + s;
}

const std::string Dash = " " + std::string(75, '-');

Powder_Numor_Record powder() {
    Powder_Numor_Record r;
    Init_Powder_Numor(r, 4, 25, 2);
    r.numor = 54321;
    r.instrument = "K7R";
    r.header = "user   date";
    r.title = "Ni";
    r.scan_type = "2theta";
    r.scan_start = 10.5f;
    r.scan_step = 0.1f;
    r.monitor = 1005.5f;
    r.time = 20.55f;
    r.t_setpoint = 300.0f;
    r.t_regulation = 301.0f;
    r.t_sample = 302.5f;
    r.magnetic_field = 1.5f;
    r.n_angles = 2;
    r.calc_angle_type = 4;
    for (int f = 1; f <= 2; ++f)
        for (int c = 1; c <= 25; ++c) r.counts(c, f) = static_cast<float>(100 * f + c);
    r.counts(1, 1) = 12.5f;
    r.counts(2, 1) = -12.5f;
    return r;
}

TEST(NumorListings, PowderHeader) {
    const auto lines = listed([](int u) { Write_Powder_Numor_Header(powder(), u); });
    const std::vector<std::string> expected = {
        Dash,
        " ---  Header Information about the NUMOR:  54321 of instrument K7R",
        Dash,
        " ",
        "         HEADER: user   date",
        "          TITLE: Ni",
        "      INTRUMENT: K7R",
        "      SCAN_TYPE: 2theta",
        "     SCAN_START: " + field("10.500", 14),
        "     SCAN_STEP : " + field("0.100", 14),
        "      MONITOR: " + field("1005.500", 14),
        "    TIME(seg): " + field("20.550", 14),
        "    Temp-SETPNT: " + field("300.000", 14) + " Kelvin",
        "    Temp-REGUL.: " + field("301.000", 14) + " Kelvin",
        "    Temp-SAMPLE: " + field("302.500", 14) + " Kelvin",
        " Magnetic Field: " + field("1.500", 14),
        " "};
    EXPECT_EQ(lines, expected);
}

TEST(NumorListings, PowderListingWithCounts) {
    Powder_Numor_Record r = powder();
    r.numor = 1234567;
    const auto lines = listed([&](int u) { Write_Powder_Numor_Listing(r, u); });
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[1], " ---  Information about the NUMOR: ****** of instrument K7R");
    EXPECT_EQ(lines[4], "         HEADER: user   date" + std::string(21, ' '));  // full width
    EXPECT_EQ(lines[17], "    TIME(min): " + field("20.550", 14));
    // The profile: two frames of 25 counts, each on lines of 10, 10 and 5.
    const auto at =
        std::find(lines.begin(), lines.end(), "  Profile with all counts in detector: ");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*(at - 2), "  Number of pixels:     25");
    EXPECT_EQ(*(at - 6), "  Calc. angl. type:      4");
    ASSERT_EQ(lines.end() - at, 7);
    std::string first = field("13", 8) + field("-13", 8);
    for (int c = 3; c <= 10; ++c) first += field(std::to_string(100 + c), 8);
    EXPECT_EQ(*(at + 1), first);
    EXPECT_EQ((at + 3)->size(), 40u);
    EXPECT_EQ(*(at + 6), field("221", 8) + field("222", 8) + field("223", 8) + field("224", 8) +
                             field("225", 8));
}

TEST(NumorListings, SxtalHeaderUnitsByScanType) {
    Sxtal_Numor_Record r;
    r.numor = 7;
    r.instrument = "W7";
    r.scan_type = "phi";
    r.scan_step = 0.02f;
    r.hkl_min = {1.0f, -2.0f, 0.5f};
    r.ub = {{{0.1f, 0.0f, 0.0f}, {0.0f, -0.25f, 0.0f}, {0.0f, 0.0f, 0.125f}}};
    auto lines = listed([&](int u) { Write_Sxtal_Numor_Header(r, u, "deg"); });
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[4], "         HEADER: ");
    EXPECT_EQ(lines[1], " ---  Information about the NUMOR:      7 of instrument W7");
    EXPECT_EQ(lines[8],
              "      HKL(Min.): " + field("1.000", 8) + field("-2.000", 8) + field("0.500", 8));
    EXPECT_EQ(lines[11], "     SCAN_STEP : " + field("0.020", 14) + " r.l.u.");
    EXPECT_EQ(lines[19], "       ORIENTATION MATRIX  UB");
    EXPECT_EQ(lines[23],
              "  " + field("0.0000000", 12) + field("-0.2500000", 12) + field("0.0000000", 12));
    r.scan_type = "omega";
    lines = listed([&](int u) { Write_Sxtal_Numor_Header(r, u, "deg"); });
    EXPECT_EQ(lines[11], "     SCAN_STEP : " + field("0.020", 14) + " deg ");
}

TEST(NumorListings, NamedListsByInstrument) {
    Numor_Lists_Record r;
    r.numor = 1234;
    r.head_text_1 = "M3T expname";
    r.head_text_2 = "01-Jan-27";
    r.header_list.count = 2;
    r.header_list.names = Array<std::string, 1>{"Name", ""};
    r.header_list.values = Array<std::string, 1>{"quartz", "kept"};
    r.f5_list.count = 2;
    r.f5_list.names = Array<std::string, 1>{"", "Preset"};
    r.f5_list.values = Array<float, 1>{9.0f, 0.25f};
    r.counts_list.count = 3;
    r.counts_list.names = Array<std::string, 1>{"Monitor", "Time", "Counts"};
    r.counts_list.values = Array<int, 1>{5000, 120000, 1500};
    auto lines = listed([&](int u) { Write_Numor_Lists(r, u); });
    const std::vector<std::string> expected = {
        "#### Numor Information ####",
        "Numor: 001234",
        "Instrument: M3T" + std::string(34, ' ') + "Date: 01-Jan-27",
        "Experimental Name: expname",
        " ",
        "#---- Sample Information ----#",
        "Name: quartz",
        ": kept",
        " ",
        "#---- Data Acquisition Flags ----#",
        " ",
        "#---- Data Acquisition Parameters ----#",
        "Preset: " + field("0.2500", 11) + "    ",
        " ",
        "#---- Counts Information ----#",
        "Monitor: " + field("5000.", 11) + "    ",
        "Time: " + field("2.000", 11) + "    ",
        "Counts: " + field("1.500", 11) + "    ",
        " "};
    EXPECT_EQ(lines, expected);
    r.head_text_1 = "m3t expname";
    lines = listed([&](int u) { Write_Numor_Lists(r, u); });
    EXPECT_EQ(lines.size(), 9u);
}

TEST(NumorListings, SxtalListingFrameLines) {
    Sxtal_Numor_Record r;
    Init_Sxtal_Numor(r, 5, 3, 2);
    r.numor = 42;
    r.instrument = "W7";
    r.scan_type = "omega";
    r.coupling_factor = 0.5f;
    for (int f = 1; f <= 2; ++f) {
        r.frame_values(1, f) = 1.25f * f;
        r.frame_values(2, f) = 1000.0f;
        r.frame_values(3, f) = 10.5f + f;  // total count, rounded half away from zero for f = 1
        r.frame_values(4, f) = -3.0f;
        r.frame_values(5, f) = 45.125f;
        for (int c = 1; c <= 3; ++c) r.counts(c, f) = 2.25f * c;  // sums to 13.5
    }
    const auto lines = listed([&](int u) { Write_Sxtal_Numor_Listing(r, u, "deg"); });
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[8], "  COUPLING_FACT: " + field("0.500", 8));
    EXPECT_EQ(lines[12], "      ANGLE_PHI: " + field("0.000", 14) + " deg ");
    EXPECT_EQ(lines[lines.size() - 2], field("1.25", 12) + field("1000.00", 12) +
                                           field("-3.00", 12) + field("45.12", 12) +
                                           field("12", 8) + field("14", 8));
    EXPECT_EQ(lines.back(), field("2.50", 12) + field("1000.00", 12) + field("-3.00", 12) +
                                field("45.12", 12) + field("13", 8) + field("14", 8));
}

}  // namespace
