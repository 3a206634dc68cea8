// The blocks that rigidor writes, pasted into a control file, read by the engine's atom reader
// of rigid-body phases: one origin and its members, with the block's DEG, KIND, angles, origin
// and internal coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/control/phase_records.h"
#include "engine/control/phase_test_support.h"
#include "engine/storage/data_model.h"
#include "rigidor.h"
#include "support/console_files.h"

namespace {

using namespace engine;

class Rigidor_Engine : public phase_test::Phase_Fixture {};

// The block's lines from its first header to its last atom line.
std::string Block_Text(const std::vector<std::string>& fragment, const std::string& title) {
    const auto at = std::find(fragment.begin(), fragment.end(), title);
    std::string text;
    for (auto line = at + 2; line != fragment.end() && !line->empty(); ++line) text += *line + "\n";
    return text;
}

TEST_F(Rigidor_Engine, BlocksReadAsRigidBodyAtoms) {
    std::vector<std::string> fragment;
    {
        console_test::Scratch_Directory dir;
        console_test::Write_File(
            "molecules.qkf",
            console_test::Read_File(std::string(TEST_DATA_DIR) + "/molecules.qkf"));
        console_test::Console_Capture console;
        rigidor::Main_Mol_To_Rigid_Body({"molecules"});
        fragment = console_test::File_Lines("molecules.tpcr");
    }
    struct Kind_Case {
        const char* title;
        int kind;
    } kinds[] = {{" => Spherical internal coordinates r,the,phi", 0},
                 {" => Cartesian internal coordinates xc,yc,zc", 1},
                 {" => Z-matrix type: distance - bond angle - torsion angle", 3}};
    for (const Kind_Case& k : kinds) {
        SCOPED_TRACE(k.title);
        Reset_Job_Defaults();
        quarnel::Reset_FindFMT();
        Phase_Flags.Nph = 1;
        Phase_Flags.Nat(1) = 4;
        Phase_Flags.Jbt(1) = 4;
        const std::string text = Block_Text(fragment, k.title);
        Feed(text);
        Read_Atom_Records(1, 4);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << text;
        const std::vector<std::string> lines = console_test::Console_Capture::split_lines(text);
        for (int a = 1; a <= 4; ++a) {
            EXPECT_EQ(Atom_Arrays.Vek(a), 1) << "DEG of atom " << a;
            EXPECT_EQ(Atom_Arrays.Mag(a), k.kind) << "KIND of atom " << a;
            // Fractional positions and the internal coordinates as the block holds them.
            const std::string& first = lines[2 + 4 * (a - 1)];
            const std::string& third = lines[4 + 4 * (a - 1)];
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(Atom_Arrays.xl(a, 1 + c), std::stof(first.substr(11 + 9 * c, 9)),
                            1e-6f);
                EXPECT_NEAR(Atom_Arrays.xl(a, 9 + c),
                            std::stof(third.substr(c == 0 ? 2 : 11 + 9 * (c - 1), 9)), 1e-6f);
            }
        }
        // The origin's orientation and position: THETA, PHI, CHI and X0 = P3.
        EXPECT_NEAR(Atom_Arrays.xl(1, 7), std::stof(lines[2].substr(65, 9)), 1e-4f);
        EXPECT_NEAR(Atom_Arrays.xl(1, 8), std::stof(lines[2].substr(74, 9)), 1e-4f);
        EXPECT_NEAR(Atom_Arrays.xl(1, 15), std::stof(lines[4].substr(56, 9)), 1e-4f);
        EXPECT_NEAR(Atom_Arrays.xl(1, 12), 0.1f, 1e-6f);
        EXPECT_NEAR(Atom_Arrays.xl(1, 13), 0.2f, 1e-6f);
        EXPECT_NEAR(Atom_Arrays.xl(1, 14), 0.3f, 1e-6f);
    }
}

// A number wider than its column (a frame's P3 at x = -100, which f9.5 cannot hold) is written
// whole, after a blank, and the engine reads the block's numbers as written.
TEST_F(Rigidor_Engine, ANumberWiderThanItsColumnReadsBackWhole) {
    std::vector<std::string> fragment;
    {
        console_test::Scratch_Directory dir;
        std::string job = console_test::Read_File(std::string(TEST_DATA_DIR) + "/molecules.qkf");
        const std::string frame = "XYZ_FRAME 0.6 0.5 0.5 0.5 0.62 0.48 0.5 0.5 0.5";
        job.replace(job.find(frame), frame.size(),
                    "XYZ_FRAME 0.6 0.5 0.5 0.5 0.62 0.48 -100 0.5 0.5");
        console_test::Write_File("molecules.qkf", job);
        console_test::Console_Capture console;
        ASSERT_EQ(rigidor::Main_Mol_To_Rigid_Body({"molecules"}), 0) << console.text();
        fragment = console_test::File_Lines("molecules.tpcr");
    }
    // The water's blocks are the second of each kind.
    const auto second = std::find(
        std::find(fragment.begin(), fragment.end(), " => Cartesian internal coordinates xc,yc,zc") +
            1,
        fragment.end(), " => Cartesian internal coordinates xc,yc,zc");
    ASSERT_NE(second, fragment.end());
    std::string text;
    for (auto line = second + 4; line != fragment.end() && !line->empty(); ++line)
        text += *line + "\n";
    ASSERT_NE(text.find("     -100.00000  0.50000"), std::string::npos) << text;
    Reset_Job_Defaults();
    quarnel::Reset_FindFMT();
    Phase_Flags.Nph = 1;
    Phase_Flags.Nat(1) = 3;
    Phase_Flags.Jbt(1) = 4;
    Feed(text);
    Read_Atom_Records(1, 3);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << text;
    // The origin atom stands at P3, the group's origin X0, Y0, Z0 is P3.
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, 1), -100.0f);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, 2), 0.5f);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, 12), -100.0f);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, 13), 0.5f);
    EXPECT_FLOAT_EQ(Atom_Arrays.xl(1, 14), 0.5f);
    EXPECT_EQ(Atom_Arrays.Mag(1), 1);
}

}  // namespace
