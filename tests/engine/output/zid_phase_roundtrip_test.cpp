// A phase block read by the phase-record readers, written by the control-file writer and read
// again gives the same data model, member by member; writing it twice gives the same text.

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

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

// A figure a phase's profile in its pattern does not use is cleared by the reader, so that the run
// takes 0 there, and written back as the file gave it: written and read again, the job is the same
// and keeps the user's figure for the next writing. One row for each kind of figure the reader
// clears: the shape of the codes below 4 and of code 7 (kept coded), with the codes of the
// strain of the codes below 4; the rise and decay constants and absorption of time-of-flight code
// 7; the time-of-flight extinction of a phase of magnetic reflections alone; the cell codes of a
// phase read as scale factors.
TEST_F(Phase_Roundtrip, FiguresTheProfileDoesNotUseAreWrittenBackAsRead) {
    // The records of a constant-wavelength block: scale and shape, widths, cell, orientation and
    // asymmetry (eight values with code 7, six otherwise).
    const auto cw_block = [](bool npr7) {
        std::string t = "  0.12345E-01  0.5  0.25  0.001  0.002  0.003  0\n";
        t += "  11.0  81.0  0.0  91.0  101.0  0.0\n";
        t += "  0.012 -0.023  0.034  0.0  0.045  0.0  0.0  0\n";
        t += "  21.0  31.0  41.0  0.0  51.0  0.0  0.0\n";
        t += "  5.0 5.0 5.0 90 90 90\n  61.0 61.0 61.0 0.0 0.0 0.0\n";
        t += npr7 ? "  0 0 0 0 0 0 0.01 0.01\n  0 0 0 0 0 0 0 0\n"
                  : "  0 0 0 0 0 0\n  0 0 0 0 0 0\n";
        return t;
    };
    // A time-of-flight block: scale, extinction and strain; sigmas; gammas; cell; orientation,
    // rise and decay, and absorption too with code 7.
    const auto tof_block = [](bool npr7) {
        std::string t = "  0.12345E-01  0.3  0.25  0.0  0.0  0.0  0\n";
        t += "  11.0  81.0  0.0  0.0  0.0  0.0\n";
        t += "  12.0 -5.0  3.0  0.0  0.0  0.0  0.0  0\n";
        t += "  21.0  31.0  41.0  0.0  0.0  0.0  0.0\n";
        t += "  1.0 2.0 3.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0\n";
        t += "  5.0 5.0 5.0 90 90 90\n  61.0 61.0 61.0 0.0 0.0 0.0\n";
        // Code 9 takes its two shape parameters on a line of their own.
        t += npr7 ? "  0 0 0.1 0.2 0.3 0.4 0.05 0.06\n  0 0 101 111 121 131 141 151\n"
                  : "  0 0 0.1 0.2 0.3 0.4\n  0 0 101 111 121 131\n  0.0 0.0 0.0 0.0\n";
        return t;
    };
    // Integrated intensities: scale factors, extinction, cell, lambda/2 and the unused five.
    const std::string scale_block =
        "  1.0 0 0 0 0 0 0\n  11.0 0 0 0 0 0\n  0 0 0 0 0 0 0 0\n  0 0 0 0 0 0 0\n"
        "  5.0 5.0 5.0 90 90 90\n  61.0 61.0 61.0 0.0 0.0 0.0\n  0 0 0 0 0\n  0 0 0 0 0\n";
    struct Figure {
        int slot;
        float value, code;  // as the file gives them; NaN where the reader keeps the figure
    };
    constexpr float kept = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int uni, npr, jbt, irf;
        std::string block;
        std::vector<Figure> cleared;
    };
    const Case cases[] = {
        {"code 7, eta coded", 0, 7, 0, 0, cw_block(true), {{17, 0.5f, kept}}},
        {"code 0",
         0,
         0,
         0,
         0,
         cw_block(false),
         {{17, 0.5f, 81.0f}, {18, kept, 91.0f}, {19, kept, 101.0f}, {20, kept, 0.0f}}},
        {"code 2", 0, 2, 0, 0, cw_block(false), {{17, 0.5f, 81.0f}, {19, kept, 101.0f}}},
        {"time of flight, code 7",
         1,
         7,
         0,
         0,
         tof_block(true),
         {{17, 0.3f, kept},
          {14, 0.1f, 101.0f},
          {35, 0.2f, 111.0f},
          {36, 0.3f, 121.0f},
          {37, 0.4f, 131.0f},
          {41, 0.05f, 141.0f},
          {42, 0.06f, 151.0f}}},
        {"time of flight, magnetic reflections alone",
         1,
         9,
         2,
         0,
         tof_block(false),
         {{17, 0.3f, 81.0f}}},
        {"integrated intensities",
         0,
         5,
         0,
         4,
         scale_block,
         {{6, kept, 61.0f}, {7, kept, 61.0f}, {8, kept, 61.0f}}},
    };
    const auto set_up = [](const Case& c) {
        Reset_Job_Defaults();
        Dimensions.Number_of_Patterns = 1;
        Phase_Flags.Nph = 1;
        Phase_Flags.Nat(1) = 0;
        Phase_Flags.Jbt(1) = c.jbt;
        Phase_Flags.Laue(1) = 14;
        Pattern_Block.Uni(1) = c.uni;
        Pattern_Block.Irf(1, 1) = c.irf;
        Pattern_Block.Phase_Contribution(1, 1) = 1;
        Pattern_Block.Phase_Npr(1, 1) = c.npr;
    };
    const auto read = [&](const std::string& text) {
        Feed(text);
        Read_Profile_Records(1);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Text() << text;
    };
    const auto written = [] {
        zid_out::Zid_Text out;
        zid_out::Write_Phase_Pattern_Records(out, 1);
        return out.text();
    };
    const auto& pp = Phase_Pattern_Params;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_up(c);
        read(c.block);
        for (const Figure& f : c.cleared) {
            // The run takes 0 where the profile takes nothing; a code the reader keeps stands.
            if (!std::isnan(f.value)) {
                EXPECT_EQ(pp.Phase_Param_Values(1, f.slot, 1), 0.0f) << f.slot;
            }
            if (!std::isnan(f.code)) {
                EXPECT_EQ(pp.Phase_Param_Codes(1, f.slot, 1), 0.0f) << f.slot;
            }
        }
        const storage_test::Snapshot first = storage_test::Take_Snapshot();
        const std::string text = written();
        set_up(c);
        read(text);
        EXPECT_EQ(Members_Not_Same(first), std::vector<std::string>{}) << text;
        for (const Figure& f : c.cleared) {
            if (!std::isnan(f.value)) {
                EXPECT_FLOAT_EQ(pp.Unused_Slot_Values(1, f.slot, 1), f.value) << f.slot << text;
            }
            if (!std::isnan(f.code)) {
                EXPECT_FLOAT_EQ(pp.Unused_Slot_Codes(1, f.slot, 1), f.code) << f.slot << text;
            }
        }
        EXPECT_EQ(written(), text);
    }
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
