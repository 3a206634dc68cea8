/*
 * Checks the binary block of a cell record and the printed listing of its metrics. The block is
 * tested first in memory, by byte offsets and shortened lengths, then through a stream unit, where
 * after a rewind the reads must follow the order of the writes. The listing is printed to a
 * scratch file, read back as lines and compared by line index and column, so a change of layout
 * shows up as shifted lines or fields.
 */
#include "crystal/cell_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "cell_test_support.h"
#include "numerics/runtime_units.h"
#include "support/scratch_files.h"

using namespace quarnel;
using cell_test::Make_Cell;

namespace {

namespace fs = std::filesystem;

// The little-endian real at byte `offset` of a block.
float Real_At(const cell_detail::Cell_Block& b, std::size_t offset) {
    // Shifting the bytes together gives the same bits on a host of either byte order; memcpy then
    // reads them as a float without breaking the aliasing rules.
    const std::uint32_t bits = std::uint32_t(b[offset]) | std::uint32_t(b[offset + 1]) << 8 |
                               std::uint32_t(b[offset + 2]) << 16 |
                               std::uint32_t(b[offset + 3]) << 24;
    float x;
    std::memcpy(&x, &bits, 4);
    return x;
}

bool Same_Bits(const Cell_Type& x, const Cell_Type& y) {
    // Comparing packed blocks needs no tolerance. The letter is compared apart because the record
    // holds a string and the block one byte.
    const auto bx = cell_detail::Pack_Cell_Block(x), by = cell_detail::Pack_Cell_Block(y);
    return bx == by && x.Cartesian_Letter == y.Cartesian_Letter;
}

// The lines that the listing of the cell writes on a file unit.
std::vector<std::string> Listing(const Cell_Type& cell) {
    const fs::path path = test_support::Scratch_Path(
        "cell_listing_" +
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    const int unit = runtime::First_Free_Unit();
    // EXPECT and not ASSERT: the ASSERT macros return without a value and do not compile in a
    // function that returns the lines.
    EXPECT_EQ(runtime::Open_Unit(unit, path.string(), {runtime::File_Status::Replace}),
              runtime::IO_OK);
    Print_Cell_Metrics(cell, unit);
    runtime::Close_Unit(unit);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove(path);
    return lines;
}

}  // namespace

TEST(Cell_Block, LayoutAndRoundTrip) {
    Cell_Type cell;
    Setup_Cell_Metrics({{5.1f, 6.3f, 7.7f}}, {{77, 103, 112}}, cell, "a",
                       Vec3{{0.001f, 0.002f, 0.003f}}, Vec3{{0.01f, 0.02f, 0.03f}});
    const cell_detail::Cell_Block block = cell_detail::Pack_Cell_Block(cell);
    // Six triples of 4-byte reals take 72 bytes, six 3 x 3 matrices 216, the two volumes 8 and the
    // letter 1: 297 in all.
    EXPECT_EQ(block.size(), 297u);
    EXPECT_EQ(Real_At(block, 0), 5.1f);
    EXPECT_EQ(Real_At(block, 12), 77.0f);
    EXPECT_EQ(Real_At(block, 36 + 8), 0.03f);
    EXPECT_EQ(Real_At(block, 48), cell.Rec_Lengths(1));
    // Matrices column by column: GD(1,1), GD(2,1), ... and BL_Minv(3,3) last.
    EXPECT_EQ(Real_At(block, 72), cell.GD(1, 1));
    EXPECT_EQ(Real_At(block, 76), cell.GD(2, 1));
    // Element (i, j) sits 4 * ((i - 1) + 3 * (j - 1)) bytes into its matrix: GD(1, 2) at 72 + 12 =
    // 84, BL_Minv(3, 3) at 252 + 32 = 284, just before the volume.
    EXPECT_EQ(Real_At(block, 84), cell.GD(1, 2));
    EXPECT_EQ(Real_At(block, 144 + 4), cell.Cr_Orth_cel(2, 1));
    EXPECT_EQ(Real_At(block, 252 + 32), cell.BL_Minv(3, 3));
    EXPECT_EQ(Real_At(block, 288), cell.Volume);
    EXPECT_EQ(Real_At(block, 292), cell.Rec_Volume);
    EXPECT_EQ(block[296], 'a');

    Cell_Type back;
    EXPECT_TRUE(cell_detail::Unpack_Cell_Block(block.data(), block.size(), back));
    EXPECT_TRUE(Same_Bits(back, cell));
    EXPECT_EQ(back.Cartesian_Letter, "a");
}

TEST(Cell_Block, ShortBlockStopsAtTheFirstIncompleteItem) {
    const Cell_Type cell = Make_Cell({5, 6, 7, 90, 100, 90});
    const cell_detail::Cell_Block block = cell_detail::Pack_Cell_Block(cell);
    Cell_Type back = Make_Cell({4, 4, 4, 90, 90, 90});
    // 100 bytes: the six parameter triples (72 bytes) and part of GD.
    EXPECT_FALSE(cell_detail::Unpack_Cell_Block(block.data(), 100, back));
    EXPECT_EQ(back.Lengths, cell.Lengths);
    EXPECT_EQ(back.Rec_Angles, cell.Rec_Angles);
    // 28 of the 36 bytes of GD are there, yet GD(1, 1) keeps the 16 of the old cell and does not
    // become 5^2 = 25: a matrix cut short is not taken in part.
    EXPECT_EQ(back.GD(1, 1), 16.0f);
    // Just the letter is missing here. The numbers are filled in but the result is still false, so
    // false does not mean an untouched cell.
    EXPECT_FALSE(cell_detail::Unpack_Cell_Block(block.data(), 296, back));
    EXPECT_EQ(back.Rec_Volume, cell.Rec_Volume);
    EXPECT_FALSE(cell_detail::Unpack_Cell_Block(block.data(), 0, back));
}

TEST(Cell_Block, WrittenAndReadThroughAStreamUnit) {
    const fs::path path = test_support::Scratch_Path("cell_block.bin");
    // Stream access adds no record lengths around the data; the exact file size below relies on
    // that.
    runtime::Open_Options stream{.status = runtime::File_Status::Replace,
                                 .form = runtime::File_Form::Unformatted,
                                 .access = runtime::File_Access::Stream};
    const int unit = runtime::First_Free_Unit();
    ASSERT_EQ(runtime::Open_Unit(unit, path.string(), stream), runtime::IO_OK);
    const Cell_Type a = Make_Cell({5, 6, 7, 90, 100, 90});
    const Cell_Type b = Make_Cell({3.2f, 3.2f, 5.1f, 90, 90, 120});
    const char marker[3] = {'S', 'E', 'P'};
    Write_Cell_Record(a, unit);
    // Three foreign bytes between the cells show that a read consumes exactly 297 bytes and leaves
    // the unit at the next item.
    runtime::Write_Stream(unit, marker, 3);
    Write_Cell_Record(b, unit);
    runtime::Flush_Unit(unit);
    EXPECT_EQ(fs::file_size(path), 297u + 3u + 297u);
    runtime::Rewind_Unit(unit);
    Cell_Type back;
    bool ok = false;
    Read_Cell_Record(back, unit, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Same_Bits(back, a));
    char m[3];
    ASSERT_EQ(runtime::Read_Stream(unit, m, 3), runtime::IO_OK);
    Read_Cell_Record(back, unit, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Same_Bits(back, b));
    // Nothing is left to read: the call reports failure and back keeps the second cell.
    Read_Cell_Record(back, unit, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Same_Bits(back, b));
    runtime::Close_Unit(unit, true);
}

// A block read whole whose cell no calculation can take (an edge that is no finite number above
// 0, an angle outside 0 to 180 degrees) is a damaged block; the bounds near them are read.
TEST(Cell_Block, ACellNoCalculationCanTakeIsADamagedBlock) {
    const fs::path path = test_support::Scratch_Path("cell_block_range.bin");
    runtime::Open_Options stream{.status = runtime::File_Status::Replace,
                                 .form = runtime::File_Form::Unformatted,
                                 .access = runtime::File_Access::Stream};
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        int item;  // 1..3 an edge, 4..6 an angle
        float value;
        bool ok;
    } cases[] = {{2, 0.0f, false},   {1, -5.0f, false},
                 {3, inf, false},    {1, std::numeric_limits<float>::quiet_NaN(), false},
                 {5, 180.0f, false}, {4, 0.0f, false},
                 {6, 179.5f, true},  {2, 1e-3f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + " " + std::to_string(c.value));
        // The value under test is put in after the metrics are computed, so the derived numbers
        // still belong to the 5, 6, 7 cell. The two accepted rows show that such a mismatch is no
        // ground for refusal.
        Cell_Type cell = Make_Cell({5, 6, 7, 90, 100, 90});
        (c.item <= 3 ? cell.Lengths(c.item) : cell.Angles(c.item - 3)) = c.value;
        const int unit = runtime::First_Free_Unit();
        ASSERT_EQ(runtime::Open_Unit(unit, path.string(), stream), runtime::IO_OK);
        Write_Cell_Record(cell, unit);
        runtime::Rewind_Unit(unit);
        Cell_Type back;
        // Starts as the opposite of the expected result, so the test fails if the read leaves ok
        // unset.
        bool ok = !c.ok;
        Read_Cell_Record(back, unit, ok);
        EXPECT_EQ(ok, c.ok);
        runtime::Close_Unit(unit, true);
    }
}

TEST(Print_Cell_Metrics, CubicListing) {
    const std::vector<std::string> lines = Listing(Make_Cell({10, 10, 10, 90, 90, 90}));
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "        Metric information:");
    EXPECT_EQ(lines[2], "        -------------------");
    EXPECT_EQ(lines[4], " => Direct cell parameters:");
    EXPECT_EQ(lines[6], "         a =      10.0000      b =      10.0000      c =      10.0000");
    EXPECT_EQ(lines[7], "     alpha =       90.000   beta =       90.000  gamma =       90.000");
    EXPECT_EQ(lines[8], "                        Direct Cell Volume =    1000.0000");
    EXPECT_EQ(lines[10], " => Reciprocal cell parameters:");
    EXPECT_EQ(lines[12], "         a*=     0.100000      b*=     0.100000      c*=     0.100000");
    EXPECT_EQ(lines[14], "                    Reciprocal Cell Volume =   0.00100000");
    EXPECT_EQ(lines[18], "                   GD                                       GR");
    EXPECT_EQ(lines[19],
              "    100.0000      0.0000      0.0000          0.010000    0.000000    "
              "0.000000");
    EXPECT_EQ(lines[23], " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   ");
    EXPECT_EQ(lines[25],
              "     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix");
    EXPECT_EQ(lines[26], "              Cr_Orth_cel                               Orth_Cr_cel  ");
    EXPECT_EQ(lines[27],
              "     10.0000      0.0000      0.0000          0.100000    0.000000    "
              "0.000000");
    EXPECT_EQ(lines[31],
              "     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix");
    EXPECT_EQ(lines[32], "                BL_M                                      BL_Minv  ");
    // B's off-diagonal terms come out as rounding residues of either sign.
    const std::string& b1 = lines[33];
    // Three fields of 12, a gap of 6 and three more fields of 12 make 78. B fills columns 0 to 35,
    // so substr(36) starts with the gap and holds the row of BL_Minv.
    ASSERT_EQ(b1.size(), 78u);
    EXPECT_EQ(b1.substr(0, 12), "    0.100000");
    for (std::size_t at : {12u, 24u})
        EXPECT_TRUE(b1.substr(at, 12) == "    0.000000" || b1.substr(at, 12) == "   -0.000000");
    EXPECT_EQ(b1.substr(36), "           10.0000      0.0000      0.0000");
}

TEST(Print_Cell_Metrics, FrameLineAndOverwideNumbers) {
    std::vector<std::string> lines = Listing(Make_Cell({5, 6, 7, 90, 100, 90}, "a"));
    ASSERT_GT(lines.size(), 23u);
    EXPECT_EQ(lines[23], " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   ");

    // Values too wide for their fields are written whole, after a blank: a cubic cell of edge
    // 1e5 has the volume 1e15 and a metric diagonal of 1e10; one of edge 1e-5 a reciprocal edge
    // of 1e5 and a reciprocal volume of 1e15.
    const auto number_after = [](const std::string& line, std::string_view label) {
        // A missing label yields 0, which fails the ratio checks without throwing. stod skips
        // leading blanks and stops where the number ends, so fields further along the line do not
        // matter.
        const std::size_t at = line.find(label);
        return at == std::string::npos ? 0.0 : std::stod(line.substr(at + label.size()));
    };
    lines = Listing(Make_Cell({1e5, 1e5, 1e5, 90, 90, 90}));
    ASSERT_GT(lines.size(), 19u);
    // Dividing by the expected size makes the tolerance relative, as single precision carries only
    // about seven digits of 1e15.
    EXPECT_NEAR(number_after(lines[8], "Direct Cell Volume = ") / 1e15, 1.0, 1e-6) << lines[8];
    EXPECT_NEAR(std::stod(lines[19]) / 1e10, 1.0, 1e-6) << lines[19];
    lines = Listing(Make_Cell({1e-5, 1e-5, 1e-5, 90, 90, 90}));
    ASSERT_GT(lines.size(), 14u);
    EXPECT_NEAR(number_after(lines[12], "a*= ") / 1e5, 1.0, 1e-6) << lines[12];
    EXPECT_NEAR(number_after(lines[14], "Reciprocal Cell Volume = ") / 1e15, 1.0, 1e-6)
        << lines[14];
    // Fortran-style output fills a field with asterisks when a number does not fit; none may
    // appear in this last listing.
    for (const std::string& line : lines) EXPECT_EQ(line.find("**"), std::string::npos) << line;
}
