// A phase block read by the phase-record readers, written by the control-file writer and read
// again gives the same data model, member by member; writing it twice gives the same text.

#include <fstream>
#include <sstream>
#include <string>

#include "engine/control/phase_records.h"
#include "engine/control/phase_test_support.h"
#include "engine/output/zid_write_steps.h"
#include "output_test_support.h"

namespace {

using namespace engine;
using output_test::Lines;
using output_test::Members_Not_Same;

std::string File_Text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Phase_Roundtrip : public phase_test::Phase_Fixture {
  protected:
    // The phase table entries the phase loop sets before the records of the garnet phase.
    void Garnet_Phase_Head() {
        Phase_Flags.Nph = 1;
        Phase_Flags.Nat(1) = 6;
        Phase_Flags.Dis(1) = 1;
        Phase_Flags.Ang(1) = 0;
        Phase_Flags.Laue(1) = 14;
        Pattern_Block.Phase_Contribution(1, 1) = 1;
        Pattern_Block.Phase_Npr(1, 1) = 7;
    }

    void Read_Phase_Block(const std::string& text) {
        Feed(text);
        Read_Atom_Records(1, Phase_Flags.Nat(1));
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Text();
        Read_Profile_Records(1);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Text();
        Read_Soft_Constraints(1);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Text();
    }

    static std::string Written_Phase_Block() {
        zid_out::Zid_Text out;
        zid_out::Writer_State state;
        zid_out::Write_Atom_Records(out, state, 1);
        zid_out::Write_Phase_Pattern_Records(out, 1);
        zid_out::Write_Phase_Closing_Records(out, 1);
        return out.text();
    }

    static std::string Error_Text() {
        std::string text;
        for (const auto& line : Error_Lines()) text += line + "\n";
        return text;
    }
};

TEST_F(Phase_Roundtrip, GarnetPhaseReadWrittenAndReadAgainIsTheSameJob) {
    Garnet_Phase_Head();
    Read_Phase_Block(File_Text(std::string(TEST_DATA_DIR) + "/../control/phase/garnet_phase.zid"));
    const storage_test::Snapshot read = storage_test::Take_Snapshot();

    const std::string written = Written_Phase_Block();
    EXPECT_EQ(Written_Phase_Block(), written) << "a second writing differs";

    Reset_Job_Defaults();
    Dimensions.Number_of_Patterns = 1;
    Garnet_Phase_Head();
    Read_Phase_Block(written);
    EXPECT_EQ(Next_Control_Line(), "");
    EXPECT_EQ(Members_Not_Same(read), std::vector<std::string>{}) << written;
    EXPECT_EQ(Written_Phase_Block(), written);
}

// The atom lines of the garnet phase in the writer's layout, written out by hand from the record
// format (a,1x,a,2x,4f9.5,f10.5,3i4,i5,2x,a/13x,4f9.2,f10.2).
TEST_F(Phase_Roundtrip, GarnetAtomLinesFollowTheRecordLayout) {
    Garnet_Phase_Head();
    Read_Phase_Block(File_Text(std::string(TEST_DATA_DIR) + "/../control/phase/garnet_phase.zid"));
    const std::vector<std::string> lines = Lines(Written_Phase_Block());
    ASSERT_GE(lines.size(), 13u);
    EXPECT_EQ(lines[0],
              "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes");
    EXPECT_EQ(
        lines[1],
        "Y1     Y       0.12500  0.00000  0.25000  0.78957   0.25000   0   0   0    1  # 24c");
    EXPECT_EQ(lines[2], "                  0.00     0.00     0.00    11.00      0.00");
    EXPECT_EQ(
        lines[5],
        "Al3    AL      0.00000  0.00000  0.00000  0.78957   0.08333   0   0   0    3  # 16a");
    EXPECT_EQ(lines[6], "                  0.00     0.00     0.00    21.00    -31.00");
    EXPECT_EQ(
        lines[11],
        "O6     O      -0.03000  0.05000  0.15000  0.78957   1.00000   0   0   0    4  # 96h");
    EXPECT_EQ(lines[12], "                 61.00    71.00    81.00    91.00      0.00");
    // The soft distance constraint closes the block: format (2(a,1x),i3,5(1x,f10.5)).
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "! Soft distance constraints:");
    EXPECT_EQ(lines.back(), "Fe5  O6     1    0.00000    0.00000    0.00000    2.00000    0.02000");
}

// The run set-up keeps the angles of a rigid body in radians; the file gives them in degrees,
// converted once however often the job is written.
TEST_F(Phase_Roundtrip, RigidBodyAnglesInRadiansAreWrittenInDegrees) {
    Phase_Flags.Nph = 1;
    Phase_Flags.Nat(1) = 2;
    Phase_Flags.Jbt(1) = 4;
    Feed(
        "Fe1 FE 0 0 0 1 1 0 90.0 45.0 1\n0 0 0 0 0 0 0 0\n"
        "1.0 90.0 180.0 0.1 0.2 0.3 30.0 0 1 0\n0 0 0 21 0 0 0\n"
        "Fe2 FE 0 0 0 1 1 0 0 0 1\n0 0 0 0 0 0 0 0\n"
        "2.0 45.0 60.0 0 0 0 0 0\n31 0 0 0 0 0 0\n");
    Read_Atom_Records(1, 2);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Text();
    const std::string in_degrees = Written_Phase_Block();
    constexpr double To_Radians = 3.14159265358979323846 / 180.0;
    for (const auto& [atom, slot] :
         {std::pair{1, 7}, {1, 8}, {1, 15}, {1, 10}, {1, 11}, {2, 10}, {2, 11}})
        Atom_Arrays.xl(atom, slot) = static_cast<float>(Atom_Arrays.xl(atom, slot) * To_Radians);
    Phase_Flags.Rigid_Angles_In_Radians(1) = true;
    EXPECT_EQ(Written_Phase_Block(), in_degrees);
    EXPECT_FALSE(Phase_Flags.Rigid_Angles_In_Radians(1));
    EXPECT_EQ(Written_Phase_Block(), in_degrees);
    EXPECT_NE(in_degrees.find("   90.000   45.000"), std::string::npos) << in_degrees;
}

}  // namespace
