// The echo of the input parameters in the listing.
#include <fstream>

#include "layrex_test_support.h"
#include "stacking_dump.h"

namespace layrex_test {
namespace {

// Writes the echo through runtime unit 21 into echo.out and reads it back with an ordinary stream,
// so the checks see the finished lines. A failed opening is noted with EXPECT, because ASSERT
// cannot be used in a function that returns a value.
std::vector<std::string> Dump_Lines() {
    namespace rt = quarnel::runtime;
    rt::Open_Options options;
    options.status = rt::File_Status::Replace;
    options.action = rt::File_Action::Write;
    EXPECT_EQ(rt::Open_Unit(21, "echo.out", options), rt::IO_OK);
    DUMP("faults.lrx   ", 21);
    // The unit is closed before the stream opens the file; text still buffered in the unit would
    // otherwise be lacking from the lines.
    rt::Close_Unit(21);
    std::ifstream in("echo.out");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Matches from the first column: leading blanks of the text count, and whatever follows it on the
// line is ignored.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l.rfind(text, 0) == 0) return true;
    return false;
}

TEST(Echo, Layers_Compositions_Sequence_And_Settings) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    Close_Packed_Model(2, Radiation_Neutron, 6);
    auto& M = Stacking_Core_Data;
    M.Title = "two layers";
    // Layer 1 centrosymmetric with one Cu of occupancy 0.5; layer 2 of Cu and O.
    M.Layer_Symmetry(1) = Layer_Centrosymmetric;
    M.Atom_Occupancy(1, 1) = 0.5;
    M.Unique_Layer_Count = 2;
    M.Unique_Layer_Of(2) = 2;
    M.Layer_Atom_Count(2) = 2;
    M.Atom_Name(1, 2) = "O", M.Atom_Name(2, 2) = "Cu";
    M.Atom_Occupancy(1, 2) = 1.0, M.Atom_Occupancy(2, 2) = 1.0;
    M.Atom_Number(1, 2) = 2, M.Atom_Number(2, 2) = 3;
    M.Finite_Width = true;
    M.Layer_Width_a = 5000.0, M.Layer_Width_b = 20000.0;
    M.Broadening_Kind = Broadening_Gaussian;
    M.u = 0.1, M.v = -0.02, M.w = 0.03;
    M.Recursive_Stacking = false;
    M.Explicit_Stacking = true;
    M.l_cnt = 60;
    // Odd positions get layer 2 and even ones layer 1, so the sequence starts 2 1 2.
    for (int p = 1; p <= 60; ++p) M.Layer_Sequence(p) = 1 + p % 2;
    ASSERT_TRUE(Load_Scattering_Data() && GET_G());
    const auto lines = Dump_Lines();
    EXPECT_EQ(lines[2], " Writing input data parameter read in file faults.lrx");
    EXPECT_TRUE(Has(lines, std::string(22, ' ') + "Number of layers =    2"));
    EXPECT_TRUE(Has(lines,
                    " cell_a,      cell_b,      cell_c,      cell_gamma     2.556191    2.556191   "
                    " 2.087121      120.00"));
    EXPECT_TRUE(Has(lines, " layer characteristic width along a =   5000.00 Angstroms"));
    // The width along b is set to 20000, yet no line for it is expected, while the 5000 along a is
    // echoed.
    EXPECT_FALSE(Has(lines, " layer characteristic width along b"));
    EXPECT_TRUE(Has(lines, " radiation type = NEUTRON"));
    EXPECT_TRUE(Has(lines, " Instrumental broadening to be simulated = GAUSSIAN"));
    EXPECT_TRUE(Has(lines, " Gaussian parameters:      u,       v,       w"));
    EXPECT_TRUE(Has(lines, std::string(25, ' ') + "0.100   -0.020    0.030"));
    // The centrosymmetric layer counts its atom twice; the second layer lists Cu (type 1) too.
    EXPECT_TRUE(Has(lines, "                       CU  :   1.00"));
    EXPECT_TRUE(Has(lines, "                       O   :   1.00"));
    // The 3 is the number given in Atom_Number(2, 2), not the atom's place in the layer, which is
    // 2.
    EXPECT_TRUE(Has(lines, " ATOM number  3 in layer 2 is 'Cu'"));
    EXPECT_FALSE(Has(lines, " Average crystal composition is:"));
    EXPECT_TRUE(Has(lines, " Sequencing is defined EXPLICITLY by the user."));
    EXPECT_TRUE(Has(lines, " Sequence for   60 layers is:"));
    // Both beginnings are counted because a row holds 25 layers, an odd number: rows start at
    // positions 1, 26 and 51, that is with layers 2, 1 and 2.
    int sequence_rows = 0;
    for (const auto& l : lines)
        sequence_rows += l.rfind("   2  1  2", 0) == 0 || l.rfind("   1  2  1", 0) == 0;
    EXPECT_EQ(sequence_rows, 3);  // 25, 25 and 10 layers
    EXPECT_TRUE(Has(lines, "POWDER    0.0000"));
}

}  // namespace
}  // namespace layrex_test
