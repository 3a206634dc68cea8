// The symmetry-mode block of a mode phase and the soft constraints of a phase.

#include <fstream>
#include <string>
#include <vector>

#include "engine/control/phase_records.h"
#include "phase_test_support.h"

namespace {

using namespace engine;
using phase_test::Phase_Fixture;
namespace rt = quarnel::runtime;

// One parent atom and its mode block: `vectors` polarisation vectors, then the A_MODES line,
// the optional bound line and the amplitudes.
std::string Mode_Phase(int vectors, const std::string& a_modes, const std::string& bound,
                       int amplitudes) {
    // The atom takes two lines, values and codes, and there is one atom, so the callers must pass
    // an atom count of 1.
    std::string text = "Ti1 TI 0 0 0 0.5 1 0 0 0 0\n0 0 0 0 0\n";
    text += "V_MODES " + std::to_string(vectors) + "\n";
    // The first component carries the vector's number, 0.1 for vector 1 and 0.2 for vector 2, so
    // that a check can tell which record it sees. The other components and the coefficient are the
    // same in each vector.
    for (int k = 1; k <= vectors; ++k)
        text += "  " + std::to_string(k) + " Ti1 GM4- 0." + std::to_string(k) + " 0.2 0.3 0.5\n";
    // `bound` goes in as it is, directly after the A_MODES line. It is either empty or one or more
    // lines that each end in a newline.
    text += a_modes + "\n" + bound;
    // Amplitude j gets the name Aj_GM4-, the digits of j after "0." as its value and 10 j + 1 as
    // its code: amplitude 3 reads "A3_GM4-  0.3 31.0".
    for (int j = 1; j <= amplitudes; ++j)
        text += "A" + std::to_string(j) + "_GM4-  0." + std::to_string(j) + " " +
                std::to_string(10 * j + 1) + ".0\n";
    return text;
}

class Mode_Records : public Phase_Fixture {
  protected:
    // The sign of Jbt makes no difference to the fragments: phase 1 with 6 and phase 2 with -6 are
    // both fed the text of Mode_Phase.
    void SetUp() override {
        Phase_Fixture::SetUp();
        Phase_Flags.Nph = 2;
        Phase_Flags.Nat(1) = 1;
        Phase_Flags.Nat(2) = 1;
        Phase_Flags.Jbt(1) = 6;
        Phase_Flags.Jbt(2) = -6;
    }
};

// Follows one whole block into its places: the vectors into Mode_Arrays and Mode_Table, the
// amplitudes into the phase's parameter slots from 98 on, and the bound into the phase flags. The
// record fed after the block must still be there for the next reader.
TEST_F(Mode_Records, VectorsAmplitudesAndBound) {
    Feed(Mode_Phase(2, "A_MODES 3 1 0 2", "Max_Amplitude 1.5\n", 3) + "NEXT RECORD\n");
    Read_Atom_Records(1, 1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines().front();
    EXPECT_TRUE(Run_Controls.Symmetry_Mode_Switch);
    EXPECT_EQ(Phase_Flags.N_Vector_Modes(1), 2);
    const auto& m = Mode_Arrays;
    ASSERT_TRUE(m.Mode_Nm.is_allocated());
    // The first extent is the number of vectors, the second matches the two phases of the job. The
    // scalar tables are indexed by vector and phase, and Mode_V has the component in front of
    // them.
    EXPECT_EQ(m.Mode_Nm.extent(1), 2);
    EXPECT_EQ(m.Mode_Nm.extent(2), 2);
    EXPECT_EQ(m.Mode_Nm(2, 1), 2);
    EXPECT_EQ(m.Mode_Atm(2, 1), "Ti1");
    EXPECT_EQ(m.Mode_Irrep(2, 1), "GM4-");
    EXPECT_FLOAT_EQ(m.Mode_V(1, 2, 1), 0.2f);
    EXPECT_FLOAT_EQ(m.Mode_V(3, 2, 1), 0.3f);
    EXPECT_FLOAT_EQ(m.Mode_Coeff(2, 1), 0.5f);
    // The records the structure factor and the atom update read hold the same vectors.
    ASSERT_EQ(Mode_Table.extent(1), 2);
    EXPECT_EQ(Mode_Table(2, 1).Nm, 2);
    EXPECT_EQ(Mode_Table(2, 1).Atm, "Ti1");
    EXPECT_EQ(Mode_Table(2, 1).Irrep, "GM4-");
    EXPECT_FLOAT_EQ(Mode_Table(2, 1).Coeff, 0.5f);
    EXPECT_FLOAT_EQ(Mode_Table(2, 1).V(1), 0.2f);
    EXPECT_FLOAT_EQ(Mode_Table(2, 1).V(3), 0.3f);
    EXPECT_EQ(Phase_Flags.N_Amplitudes(1), 3);
    EXPECT_EQ(Phase_Flags.Furth(1), 3);
    // Slots up to 97 come before the amplitudes, so three of them end at 97 + 3 = 100.
    EXPECT_EQ(Phase_Flags.Last_Phase_Slot(1), 100);
    // The first number is at most 2 in magnitude: the flags stay as written.
    EXPECT_EQ(Phase_Flags.Amplitude_Flags(1, 1), 1);
    EXPECT_EQ(Phase_Flags.Amplitude_Flags(1, 2), 0);
    EXPECT_EQ(Phase_Flags.Amplitude_Flags(1, 3), 2);
    EXPECT_TRUE(Phase_Flags.Max_Amplitude_Given(1));
    EXPECT_FLOAT_EQ(Phase_Flags.Max_Amplitude(1), 1.5f);
    EXPECT_EQ(Phase_Flags.Phase_Param_Names(1, 98), "A1_GM4-");
    EXPECT_EQ(Phase_Flags.Phase_Param_Names(1, 100), "A3_GM4-");
    EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Values(1, 99, 1), 0.2f);
    // Slot 100 is the third amplitude, whose code Mode_Phase writes as 10 * 3 + 1 = 31.
    EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Codes(1, 100, 1), 31.0f);
    EXPECT_EQ(Next_Control_Line(), "NEXT RECORD");
    // 2 atom lines, V_MODES, 2 vectors, A_MODES, the bound line, 3 amplitudes.
    EXPECT_EQ(quarnel::FindFMT_Line_Number, 10);
}

// The reader has to look at the line after A_MODES to know whether it is the bound. If it is not,
// that line is already the first amplitude and must be given back, which the name in slot 98 and
// the line count show.
TEST_F(Mode_Records, BoundLineIsOptional) {
    Feed(Mode_Phase(1, "A_MODES 2 2 1", "", 2));
    Read_Atom_Records(1, 1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_FALSE(Phase_Flags.Max_Amplitude_Given(1));
    EXPECT_EQ(Phase_Flags.Phase_Param_Names(1, 98), "A1_GM4-");
    // Two atom lines, V_MODES, one vector, A_MODES and two amplitudes make 7. The line that was
    // looked at and given back counts once.
    EXPECT_EQ(quarnel::FindFMT_Line_Number, 7);
    // The keyword is recognised after leading blanks and in capitals. Without a number the bound
    // is 2.0.
    Feed(Mode_Phase(1, "A_MODES 1 1", "  MAX_AMPLITUDE\n", 1));
    Read_Atom_Records(1, 1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_TRUE(Phase_Flags.Max_Amplitude_Given(1));
    EXPECT_FLOAT_EQ(Phase_Flags.Max_Amplitude(1), 2.0f);
    // Blank and "#" lines before the bound line are comments.
    Feed(Mode_Phase(1, "A_MODES 1 1", "\n# bound\nMax_Amplitude 1.5\n", 1));
    // Taken after the feed, so the difference counts the lines of this reading alone: two atom
    // lines, V_MODES, one vector, A_MODES, the blank line, the "#" line, the bound and one
    // amplitude make 9.
    const int lines_before = quarnel::FindFMT_Line_Number;
    Read_Atom_Records(1, 1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_TRUE(Phase_Flags.Max_Amplitude_Given(1));
    EXPECT_FLOAT_EQ(Phase_Flags.Max_Amplitude(1), 1.5f);
    EXPECT_EQ(Phase_Flags.Phase_Param_Names(1, 98), "A1_GM4-");
    EXPECT_EQ(quarnel::FindFMT_Line_Number - lines_before, 9);
}

// With the debug listing on, every line taken is echoed once, a line given back included.
TEST_F(Mode_Records, DebugListingEchoesEachLineOnce) {
    const std::string echo = Write_File("debug_ZID.lst", "");
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    ASSERT_EQ(rt::Open_Unit(111, echo, how), 0);
    Run_Controls.Debug_Listing = true;
    Run_Controls.Debug_Unit = 111;
    Feed(Mode_Phase(1, "A_MODES 1 1", "", 1));
    Read_Atom_Records(1, 1);
    // The run controls are shared by the tests, so the listing is switched off before the first
    // assertion that can leave the test. Otherwise later tests would go on echoing to a closed
    // unit.
    Run_Controls.Debug_Listing = false;
    Run_Controls.Debug_Unit = 0;
    // The unit is closed before the file is opened for reading, so that what was written to it has
    // reached the file.
    rt::Close_Unit(111);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    std::ifstream in(echo);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"Ti1 TI 0 0 0 0.5 1 0 0 0 0", "0 0 0 0 0",
                                               "V_MODES 1", "  1 Ti1 GM4- 0.1 0.2 0.3 0.5",
                                               "A_MODES 1 1", "A1_GM4-  0.1 11.0"}));
}

// A first number above 2 in magnitude is a count, not a flag. "12 3 2 -5 7" lists three
// amplitudes: 2 and 7 get flag 1, -5 gives amplitude 5 flag 0, and the others get -1. A count
// equal to the number of amplitudes needs no list: 12 sets all flags to 1, -12 to 0. "4 1 0 2 0"
// starts with 1, so its numbers are the flags themselves. With no numbers at all, 12 amplitudes
// get -1 and 3 get 0.
TEST_F(Mode_Records, AmplitudeFlagsDecoding) {
    const struct {
        std::string record;
        std::vector<int> flags;
    } table[] = {
        {"A_MODES 12 12", std::vector<int>(12, 1)},
        {"A_MODES 12 -12", std::vector<int>(12, 0)},
        {"A_MODES 12", std::vector<int>(12, -1)},
        {"A_MODES 12 3 2 -5 7", {-1, 1, -1, -1, 0, -1, 1, -1, -1, -1, -1, -1}},
        {"A_MODES 4 1 0 2 0", {1, 0, 2, 0}},
        {"A_MODES 3", {0, 0, 0}},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.record);
        const int n = static_cast<int>(c.flags.size());
        // Reading a mode block turns this switch on. Turning it off makes the next round count as
        // the first mode phase of a job again.
        Run_Controls.Symmetry_Mode_Switch = false;
        Feed(Mode_Phase(1, c.record, "", n));
        Read_Atom_Records(1, 1);
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
        for (int j = 1; j <= n; ++j) EXPECT_EQ(Phase_Flags.Amplitude_Flags(1, j), c.flags[j - 1]);
        EXPECT_EQ(Phase_Flags.Amplitude_Flags(1, n + 1), 0);
    }
}

// The table gets its number of vectors from the first mode phase and does not grow afterwards.
// Three vectors followed by two fit, and the extent stays 3; two followed by three end in the
// error.
TEST_F(Mode_Records, TheFirstModePhaseSizesTheTable) {
    Feed(Mode_Phase(3, "A_MODES 1 1", "", 1) + Mode_Phase(2, "A_MODES 1 1", "", 1));
    Read_Atom_Records(1, 1);
    Read_Atom_Records(2, 1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Mode_Arrays.Mode_Nm.extent(1), 3);
    EXPECT_EQ(Mode_Arrays.Mode_Atm(2, 2), "Ti1");
    // Starts the sizing afresh. Without it the table of three vectors from the first half could
    // still take phase 2, and the order of the phases would not be tested.
    Run_Controls.Symmetry_Mode_Switch = false;
    Feed(Mode_Phase(2, "A_MODES 1 1", "", 1) + Mode_Phase(3, "A_MODES 1 1", "", 1));
    Read_Atom_Records(1, 1);
    Read_Atom_Records(2, 1);
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
    EXPECT_EQ(Error_Lines(),
              (std::vector<std::string>{
                  " Allocation problem: The first phase must have the highest number of modes!",
                  " Change the order of phases in order to have N_vector_modes(Phase-1) > "
                  "N_vector_modes(Phase-n)"}));
}

// A polarisation vector whose field cannot be converted keeps the fields before it, and the
// next vector is read as usual.
TEST_F(Mode_Records, AnUnconvertibleFieldEndsItsVectorOnly) {
    // The number of the second vector, 99999999999, does not fit an integer. In an atom record the
    // same number stops the reading with code 100; here the vector merely ends at that field and
    // still uses up its place, so the third line is stored as vector 3.
    Feed(
        "Ti1 TI 0 0 0 0.5 1 0 0 0 0\n0 0 0 0 0\nV_MODES 3\n"
        " 7 Ti1 GM4- 0.1 0.2 0.3 0.5\n 99999999999 O1 GM5+ 0.4 0.5 0.6 0.7\n"
        " 3 O1 GM5+ 0.4 0.5 0.6 0.7\nA_MODES 1 1\nA1 0.1 11\nNEXT RECORD\n");
    Phase_Flags.N_Vector_Modes(1) = 0;
    Read_Atom_Records(1, 1);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines().front();
    const auto& m = Mode_Arrays;
    // Mode_Nm keeps the number written in the record, 7, and not the position of the record in the
    // list.
    EXPECT_EQ(m.Mode_Nm(1, 1), 7);
    EXPECT_EQ(m.Mode_Nm(3, 1), 3);
    EXPECT_EQ(m.Mode_Irrep(3, 1), "GM5+");
    EXPECT_FLOAT_EQ(m.Mode_Coeff(3, 1), 0.7f);
    EXPECT_EQ(Phase_Flags.N_Amplitudes(1), 1);
    EXPECT_EQ(Next_Control_Line(), "NEXT RECORD");
}

// Soft constraints: phase 2 of a job whose phase 1 has 12 atoms.
class Soft_Constraint_Records : public Phase_Fixture {
  protected:
    // Phase 2 owns atoms 13 to 15, after the 12 of phase 1. The label O1 is given to atom 5 as
    // well, so that a search that strays outside the phase would show as 5 where 13 is expected.
    void SetUp() override {
        Phase_Fixture::SetUp();
        Phase_Flags.Nph = 2;
        Phase_Flags.Nat(1) = 12;
        Phase_Flags.Nat(2) = 3;
        Atom_Arrays.Atom_Label(5) = "O1";
        Atom_Arrays.Atom_Label(13) = "O1";
        Atom_Arrays.Atom_Label(14) = "Fe1";
        Atom_Arrays.Atom_Label(15) = "Ca1234";
        // The job reset keeps the angle count: the reader of the phase record sets it.
        Phase_Flags.Ang(2) = 0;
    }
};

// Each label is turned into the number of an atom in the whole job. One that matches no atom of
// the phase gives 0 and no error, as "Ca12" does beside the atom "Ca1234".
TEST_F(Soft_Constraint_Records, DistancesAndAnglesResolveTheirAtomsInThePhase) {
    Phase_Flags.Dis(2) = 2;
    Phase_Flags.Ang(2) = 1;
    Feed(
        "! Soft distance constraints:\n"
        "O1   Fe1    1   0.5 0.5 0.0  2.05 0.0\n"
        "O1   Ca12  -2   0.0 0.0 1.0  3.10 0.02\n"
        "! Soft angle constraints:\n"
        "Fe1  O1   O1    2  27  0 0 0  0 0 1  120.0 0.0\n"
        "NEXT RECORD\n");
    Read_Soft_Constraints(2);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    const auto& sc = Soft_Constraints;
    EXPECT_EQ(sc.Dist_Atom_Names(2, 1, 2), "Fe1");
    EXPECT_EQ(sc.Dist_ITnum(2, 1), 1);
    EXPECT_FLOAT_EQ(sc.Dist_Translation(2, 1, 1), 0.5f);
    EXPECT_FLOAT_EQ(sc.Dist_Value(2, 1), 2.05f);
    // A sigma of zero in the record is replaced by a small positive one, 1.0e-5 for a distance and
    // 1.0e-4 for an angle. The second distance keeps its own 0.02.
    EXPECT_FLOAT_EQ(sc.Dist_Sigma(2, 1), 1.0e-5f);
    EXPECT_FLOAT_EQ(sc.Dist_Sigma(2, 2), 0.02f);
    EXPECT_EQ(sc.Dist_Atoms(2, 1, 1), 13);
    EXPECT_EQ(sc.Dist_Atoms(2, 1, 2), 14);
    // A label of six characters cannot be named with four.
    EXPECT_EQ(sc.Dist_Atoms(2, 2, 1), 13);
    EXPECT_EQ(sc.Dist_Atoms(2, 2, 2), 0);
    EXPECT_EQ(sc.Dist_ITnum(2, 2), -2);
    EXPECT_EQ(sc.Angle_ITnum(2, 1, 1), 2);
    EXPECT_EQ(sc.Angle_ITnum(2, 1, 2), 27);
    // The indices are phase, constraint, component and translation: the third component of the
    // second translation, "0 0 1".
    EXPECT_FLOAT_EQ(sc.Angle_Translation(2, 1, 3, 2), 1.0f);
    EXPECT_FLOAT_EQ(sc.Angle_Value(2, 1), 120.0f);
    EXPECT_FLOAT_EQ(sc.Angle_Sigma(2, 1), 1.0e-4f);
    EXPECT_EQ(sc.Angle_Atoms(2, 1, 1), 14);
    EXPECT_EQ(sc.Angle_Atoms(2, 1, 2), 13);
    // The same label may stand twice in an angle. Both entries resolve to atom 13, since the
    // symmetry operation and the translation tell the two positions apart.
    EXPECT_EQ(sc.Angle_Atoms(2, 1, 3), 13);
    EXPECT_EQ(Next_Control_Line(), "NEXT RECORD");
}

// Unlike the distances and angles, a moment's sigma of zero is stored as zero and not replaced.
TEST_F(Soft_Constraint_Records, MomentsKeepAZeroSigma) {
    Phase_Flags.Soft_Moment_Count(2) = 2;
    Feed("! Soft moment constraints:\nMn  3.5  0.0\nFe  4.0  0.1\n");
    Read_Soft_Constraints(2);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Soft_Constraints.Moment_Id(2, 1), "Mn");
    EXPECT_FLOAT_EQ(Soft_Constraints.Moment_Value(2, 2), 4.0f);
    EXPECT_FLOAT_EQ(Soft_Constraints.Moment_Sigma(2, 1), 0.0f);
}

// The counts alone decide what is read. With all of them zero not even one line may be taken, so
// the next record is still the first one.
TEST_F(Soft_Constraint_Records, NoCountsReadNothing) {
    Feed("NEXT RECORD\n");
    Read_Soft_Constraints(2);
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Next_Control_Line(), "NEXT RECORD");
}

}  // namespace
