// The .mld block of Mn at 4b of P n m a with k = 0, pasted under the flags of a magnetic phase
// with basis functions, read by the control-file reader: the counts, the operators and the
// basis functions it stores are those of the block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/storage/data_model.h"
#include "irrevo.h"
#include "numerics/findfmt.h"
#include "support/console_files.h"
#include "zid_test_support.h"

namespace {

TEST(Irrevo_Block, PastedIntoAMagneticPhase) {
    std::vector<std::string> block;
    {
        console_test::Scratch_Directory dir;
        console_test::Write_File("mn.smb",
                                 "SPGR P n m a\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Mn Mn 0 0 0.5\n");
        console_test::Console_Capture capture;
        ASSERT_EQ(irrevo::Run_Irrevo({"mn"}), 0);
        bool inside = false;
        for (const auto& line : console_test::File_Lines("mn.mld")) {
            if (line.rfind(" ----- End-of-block", 0) == 0) break;
            if (inside) block.push_back(line);
            if (line.rfind(" ----- Block-of-lines for ZID start", 0) == 0) inside = true;
        }
    }
    ASSERT_EQ(block.size(), 17u);  // symbol, 4 head lines, 4 x (SYMM, BASR, BASI)
    // Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More: magnetic, basis functions.
    std::string text = "Mn\n1 0 0 0 0 1 1 0 -2 0 0 0.0 0 0 0\n";
    for (const auto& line : block) text += line + "\n";
    zid_test::Control_File file(text);
    zid_test::Fresh_Job();
    int nat = 0;
    engine::Read_Phase_Head(1, nat);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << zid_test::Reader_Messages()[0];
    const auto& pf = engine::Phase_Flags;
    EXPECT_EQ(pf.Nsym(1), 4);
    EXPECT_EQ(pf.N_Bas(1), 3);
    // The first function of the first irrep: (1, 0, 0) on atom 1, (-1, 0, 0) on atom 2 as the
    // block's second BASR line says.
    EXPECT_EQ(pf.Basis_Real(1, 1, 1, 1), 1.0f);
    EXPECT_EQ(pf.Basis_Real(1, 1, 1, 2), -1.0f);
    EXPECT_EQ(pf.Basis_Real(3, 3, 1, 2), 1.0f);
    EXPECT_EQ(pf.Basis_Imag(1, 1, 1, 1), 0.0f);
}

}  // namespace
