// Selected-area diffraction images and the output names built from the input name.
#include <filesystem>
#include <fstream>

#include "layrex_test_support.h"
#include "stacking_sadp.h"

namespace layrex_test {
namespace {

// Each pixel is a 16-bit number stored high byte first, so the bytes 127 and 254 give 127 * 256 +
// 254 = 32766. The condition n + 1 < size drops an odd last byte instead of reading past the end,
// and a file that cannot be opened gives an empty vector.
std::vector<int> Read_Pixels(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. Unsigned bytes
    // keep values above 127 from turning negative in the sum.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::vector<int> pixels;
    for (std::size_t n = 0; n + 1 < bytes.size(); n += 2)
        pixels.push_back(bytes[n] * 256 + bytes[n + 1]);
    return pixels;
}

// Rows and columns count from 1 and the image is stored row by row: (129, 1) is index 128 * 256 =
// 32768. The index is not checked, so both arguments must lie in 1 to 256.
int Pixel(const std::vector<int>& p, int row, int column) {
    return p[(row - 1) * 256 + (column - 1)];
}

TEST(SADP, Image_With_A_Mirror_Normal_To_C_Repeats_Its_Rows_Below_The_Origin) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    Shift_Direction_Model(0.5, Radiation_Neutron, 10);
    auto& M = Stacking_Core_Data;
    M.i_plane = 1, M.l_upper = 3.0, M.loglin = 0, M.brightness = 1.0;
    M.Run_Output_Base = "faults";
    ASSERT_TRUE(Prepare_Model());
    ASSERT_TRUE(Has_L_Mirror);
    std::string name;
    bool ok = true;
    Make_SADP("faults.lrx", name, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(name, "faults.sadp");
    // 256 rows of 256 pixels at two bytes each make 131072 bytes, with no header.
    EXPECT_EQ(std::filesystem::file_size(name), 131072u);
    const auto p = Read_Pixels(name);
    int top = 0;
    for (int v : p) top = std::max(top, v);
    EXPECT_EQ(top, 32766);  // the strongest peak on the logarithmic scale
    // Row 128 holds the origin. With j up to 127 the pairs cover rows 1 to 255, which leaves row
    // 256 without a partner.
    for (int j = 1; j <= 127; ++j)
        for (int c = 1; c <= 256; ++c)
            ASSERT_EQ(Pixel(p, 128 + j, c), Pixel(p, 128 - j, c)) << j << " " << c;
    for (int c = 1; c <= 256; ++c) {
        // Row 256 and column 1 have no mirror partner inside the image (column 1 would pair with
        // 257), so they must stay black.
        EXPECT_EQ(Pixel(p, 256, c), 0);
        EXPECT_EQ(Pixel(p, c, 1), 0);
    }
    // Rows (i, 0) land symmetrically about column 129, so the two halves match.
    for (int r = 1; r <= 128; ++r)
        for (int c = 1; c <= 127; ++c)
            ASSERT_EQ(Pixel(p, r, 129 + c), Pixel(p, r, 129 - c)) << r << " " << c;
    EXPECT_EQ(console.lines().back(), "  The byte-order is big-endian.)");
}

TEST(SADP, Full_Plane_Without_That_Mirror_Fills_256_Rows) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    Shift_Direction_Model(0.5, Radiation_Neutron, 1);
    auto& M = Stacking_Core_Data;
    M.i_plane = 3, M.l_upper = 2.0, M.loglin = 1, M.brightness = 0.5;
    M.Replace_Files = true;
    ASSERT_TRUE(Prepare_Model());
    ASSERT_FALSE(Has_L_Mirror);
    std::string name;
    bool ok = true;
    Make_SADP("run.old.lrx", name, ok);
    ASSERT_TRUE(ok);
    // Only the last extension is exchanged; the earlier dot stays part of the name.
    EXPECT_EQ(name, "run.old.sadp");
    const auto p = Read_Pixels(name);
    ASSERT_EQ(p.size(), 65536u);
    int top = 0, brightest = 0;
    for (int v : p) top = std::max(top, v), brightest += v == 16383;
    EXPECT_LE(top, 32767);
    EXPECT_GE(brightest, 1);  // the second strongest peak gets nint(32766 x 0.5)
}

TEST(Output_Names, Numbered_Names_Skip_Existing_Files_And_Run_Out) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    struct Case {
        const char* input;
        const char* extension;
        bool replace;
        const char* expected;
    };
    const Case cases[] = {
        {"layers.old.dat", ".sadp", true, "layers.old.sadp"},
        {"layers.old.dat", ".sadp", false, "layers.old1.sadp"},
        {"plain", ".str", false, "plain1.str"},
        {"dir.v2/job", ".out", true, "dir.v2/job.out"},
    };
    // Without replacement the number 1 is added even when the plain name is free, as "plain"
    // shows. A dot in a directory name does not start an extension. Starting ok at false shows
    // that the call itself sets it.
    for (const auto& c : cases) {
        std::string out;
        bool ok = false;
        Make_Output_Filename(c.input, out, c.extension, ok, c.replace);
        EXPECT_TRUE(ok) << c.input;
        EXPECT_EQ(out, c.expected) << c.input;
    }
    // This file must appear only after the table, whose second case needs number 1 to be free. The
    // call leaves out the replace argument and moves on to number 2.
    std::ofstream("layers.old1.sadp").put('x');
    std::string out;
    bool ok = false;
    Make_Output_Filename("layers.old.dat", out, ".sadp", ok);
    EXPECT_EQ(out, "layers.old2.sadp");
    // With t1 to t999 taken, the bare extension is the last name tried and still counts as
    // success. Once that file exists too, the call fails.
    for (int n = 1; n <= 999; ++n) std::ofstream("t" + std::to_string(n) + ".str").put('x');
    Make_Output_Filename("t.lrx", out, ".str", ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, ".str");
    std::ofstream(".str").put('x');
    Make_Output_Filename("t.lrx", out, ".str", ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(console.lines().back(),
              " => No free output file name is left for 't.str': every numbered name exists.");
}

}  // namespace
}  // namespace layrex_test
