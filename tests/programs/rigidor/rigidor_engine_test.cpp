// The blocks that rigidor writes, pasted into a control file, read by the engine's atom reader
// of rigid-body phases: one origin and its members, with the block's DEG, KIND, angles, origin
// and internal coordinates.
#include <gtest/gtest.h>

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

}  // namespace
