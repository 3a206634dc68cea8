// Broken phase fragments: every error of the phase-block readers with its code and its message
// lines exactly as the reader leaves them for the control-file reader to show.

#include <functional>
#include <string>
#include <vector>

#include "engine/control/phase_records.h"
#include "phase_test_support.h"

namespace {

using namespace engine;
using phase_test::Phase_Fixture;

// A constant-wavelength block of phase 1 in pattern 1 (normal form, Npr 7) up to the asymmetry.
const std::string Block =
    " 0.1 0 0 0 0 0 0\n 0 0 0 0 0 0\n 0.01 0.01 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    " 5 5 5 90 90 90\n 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n";

// Returns `line` n times over, and an empty string for n of zero or less. Nothing is put between
// the copies, so the line must end in its own newline: the SASH cases pass "0 0 0 0 0 0 0\n" with
// 4 to get four complete records.
std::string Repeat(const std::string& line, int n) {
    std::string t;
    for (int k = 0; k < n; ++k) t += line;
    return t;
}

// Chooses the entry point the test body calls. Atoms covers the symmetry-mode block too, since the
// V_MODES and A_MODES cases go through Read_Atom_Records.
enum class Reader { Atoms, Profile, Constraints };

// One row of the table. The test runs `setup` on top of the fixture's defaults, feeds `fragment`,
// calls `reader`, then compares the code and, if any are given, the message lines.
struct Broken {
    const char* name;
    Reader reader;
    // Runs inside the test body, not when the table is built, because it writes the job's shared
    // tables: a row changes them only for its own run, after the fixture has put its defaults
    // there.
    std::function<void()> setup;
    std::string fragment;
    // In this table -1 goes with input that ends too early, -2 with most counts above a maximum,
    // and 100 with values or combinations the reader refuses. The small positive codes 3, 7 and 10
    // belong to fields of the wrong form.
    int code;
    std::vector<std::string> lines;  // all the message lines; empty: only the code is checked
};

// The closing line of a message that quotes the input, with the number right-aligned in six
// columns: 1 gives five blanks and "1". The number may have at most six characters, because the
// padding length is an unsigned difference.
const std::string Last_Line_Of(int n) {
    const std::string number = std::to_string(n);
    return " => Please check your input file at line: " + std::string(6 - number.size(), ' ') +
           number + " !";
}

// The table must stay below Block: objects at namespace scope in one file are initialised in the
// order of their definitions, and many rows build their fragment from Block. Limits are mostly
// tested one step beyond, such as 831 atoms for 830 or 501 soft distances for 500, so a changed
// limit needs both the count and the message of its row changed.
const std::vector<Broken> Cases = {
    {"OverlongLabel",
     Reader::Atoms,
     [] { Phase_Flags.Nat(1) = 1; },
     "Fe12345 FE 0 0 0 0 1 0 0 0 0\n",
     10,
     {" FindFMT: separator missing !", " 'Fe12345 FE 0 0 0 0 1 0 0 0 0'", " -------^",
      Last_Line_Of(1)}},
    {"LetterInANumber",
     Reader::Atoms,
     [] { Phase_Flags.Nat(1) = 1; },
     "! comment\nFe1 FE 0.1 abc 0.3 0.5 1 0 0 0 0\n",
     7,
     {" FindFMT: invalid character in a numeric field !", " 'Fe1 FE 0.1 abc 0.3 0.5 1 0 0 0 0'",
      " ------------^", Last_Line_Of(2)}},
    {"RealInAnIntegerField",
     Reader::Atoms,
     [] { Phase_Flags.Nat(1) = 1; },
     "Fe1 FE 0 0 0 0 1 0 0 2.0 0\n",
     3,
     {}},
    {"IntegerBeyondItsRange",
     Reader::Atoms,
     [] { Phase_Flags.Nat(1) = 1; },
     "Fe1 FE 0 0 0 0 1 99999999999 0 0 0\n",
     100,
     {" Error converting a value of the line:", " 'Fe1 FE 0 0 0 0 1 99999999999 0 0 0'",
      " Integer value \" 99999999999\" for item 4 element 1 (integer) out of its range read "
      "with I",
      Last_Line_Of(1)}},
    // A real beyond single precision would enter the job as infinity.
    {"RealBeyondSinglePrecision",
     Reader::Atoms,
     [] { Phase_Flags.Nat(1) = 1; },
     "Fe1 FE 0 1e39 0 0 1 0 0 0 0\n",
     100,
     {" Error converting a value of the line:", " 'Fe1 FE 0 1e39 0 0 1 0 0 0 0'",
      " Real value \" 1e39\" for item 3 element 2 (real) out of its range read with F",
      Last_Line_Of(1)}},
    {"MissingAtomRecord",
     Reader::Atoms,
     [] { Phase_Flags.Nat(1) = 2; },
     "Fe1 FE 0 0 0 0 1 0 0 0 0\n0 0 0 0 0\n",
     -1,
     {" => Non FATAL End of file !,  logical unit:    1"}},
    {"TooManyAtoms",
     Reader::Atoms,
     [] { Phase_Flags.Nat(1) = 831; },
     "",
     -2,
     {" Too many atoms: phase  1 would end at atom   831, maximum: 830"}},
    {"SashKind",
     Reader::Atoms,
     [] { Phase_Flags.Nat(1) = 1; },
     "S1 SASH 0 0 0 0 1 0 0 4 0\n0 0 0 0 0\n" + Repeat("0 0 0 0 0 0 0\n", 4) +
         "abcd 1 1 0 0 0 1 0 0 0 1\n",
     100,
     {" Error in the type of SASH! allowed types: ylmp or klj !"}},
    {"SashFunctions",
     Reader::Atoms,
     [] { Phase_Flags.Nat(1) = 1; },
     "S1 SASH 0 0 0 0 1 0 0 4 0\n0 0 0 0 0\n" + Repeat("0 0 0 0 0 0 0\n", 4) +
         "ylmp 13 1 0 0 0 1 0 0 0 1\n",
     -2,
     {" Too many functions of the SASH scatterer of atom S1, maximum: 12"}},
    {"TooManyVectorRecordsOfAnAtom",
     Reader::Atoms,
     [] {
         // The last number of the record, 7, is the count Nki, one above the maximum of 6. The
         // fragment needs no vector records after it, because the count alone must stop the
         // reading.
         Phase_Flags.Nat(1) = 1;
         Phase_Flags.Jbt(1) = 15;
     },
     "Ho1 HO 1 1 0 0 0 0 1 0 7\n",
     -2,
     {" Too many propagation-vector records (Nki) of atom Ho1, maximum: 6"}},
    {"VectorNumberOutsideTheTable",
     Reader::Atoms,
     [] {
         // The second number of the record, 400, is the vector number. The upper end of its range,
         // 384, is also the largest Nvk that the case TooManyPropagationVectors allows.
         Phase_Flags.Nat(1) = 1;
         Phase_Flags.Jbt(1) = 15;
     },
     "Ho1 HO 1 400 0 0 0 0 1 0 0\n",
     100,
     {" Propagation vector number   400 of atom Ho1 of phase  1 is outside 0 to 384"}},
    {"NoVectorModes",
     Reader::Atoms,
     [] { Phase_Flags.Jbt(1) = 6; },
     "V_MODES 0\n",
     100,
     {" Number of vector modes equal to ZERO !"}},
    {"MissingPolarisationVector",
     Reader::Atoms,
     [] { Phase_Flags.Jbt(1) = 6; },
     "V_MODES 2\n 1 Ti1 GM4- 0 0 1 1\n",
     -1,
     {" => Non FATAL End of file !,  logical unit:    1",
      " Is the number of given polarisation vectors correct? Reading pol.vec. #      2"}},
    {"MissingAmplitude",
     Reader::Atoms,
     [] { Phase_Flags.Jbt(1) = 6; },
     "V_MODES 1\n 1 Ti1 GM4- 0 0 1 1\nA_MODES 3\nA1 0.1 0\nA2 0.2 0\n",
     -1,
     {" => Non FATAL End of file !,  logical unit:    1",
      " Is the number of given amplitudes correct? Reading amplitude #      3"}},
    {"TooManyAmplitudes",
     Reader::Atoms,
     [] { Phase_Flags.Jbt(1) = 6; },
     "V_MODES 1\n 1 Ti1 GM4- 0 0 1 1\nA_MODES 1704\n" + Repeat("A 0.1 0\n", 1704),
     100,
     {" Too many amplitudes ! Maximum number:   1703"}},
    {"TooManySoftDistances",
     Reader::Constraints,
     [] { Phase_Flags.Dis(1) = 501; },
     "",
     -2,
     {" Too many soft distance constraints for phase  1:   501, maximum: 500"}},
    {"TooManySoftAngles",
     Reader::Constraints,
     [] { Phase_Flags.Ang(1) = 501; },
     "",
     -2,
     {" Too many soft angle constraints for phase  1:   501, maximum: 500"}},
    {"TooManySoftMoments",
     Reader::Constraints,
     [] { Phase_Flags.Soft_Moment_Count(1) = 600; },
     "",
     -2,
     {" Too many soft moment constraints for phase  1:   600, maximum: 500"}},
    {"MissingSoftConstraint",
     Reader::Constraints,
     [] { Phase_Flags.Dis(1) = 2; },
     "O1 Fe1 1 0 0 0 2.0 0.01\n",
     -1,
     {" => Non FATAL End of file !,  logical unit:    1"}},
    {"ZeroHalfWidths",
     Reader::Profile,
     [] {},
     " 0.1 0 0 0 0 0 0\n 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n",
     100,
     {" Zero half-width parameters for phase 1 and NO resolution-file provided!",
      " Please provide a resolution file (Res/=0) or give appropriate values for U,V,W,X,Y .."}},
    {"TooManyOrientationDirections",
     Reader::Profile,
     [] { Pattern_Block.Nor(1) = 2; },
     Block + " 6 0\n",
     -2,
     {"  Maximum 5 preferred orientation directions"}},
    {"TooManyShiftConditions",
     Reader::Profile,
     [] {
         // Sol 1 with Str 5 makes the reader expect a shift record after the block. The negative
         // number at its end asks for that many conditions, so -11 means eleven; the conditions
         // themselves are left out because the count must be refused first.
         Phase_Flags.Sol(1) = 1;
         Phase_Flags.Str(1) = 5;
     },
     Block + " 0 0 0 -11\n 0 0 0\n",
     100,
     {" Too many shift conditions!"}},
    {"TooManyFurtherParameters",
     Reader::Profile,
     [] {
         // 1704 is one more than fits: the parameters begin at slot 98 and the last slot is 1800,
         // which leaves 1800 - 97 = 1703.
         Phase_Flags.Jbt(1) = 4;
         Phase_Flags.Furth(1) = 1704;
         Phase_Flags.Str(1) = 5;
     },
     Block,
     -2,
     {" Too many further parameters for phase  1, maximum: 1703"}},
    {"TooManySpecialReflections",
     Reader::Profile,
     [] { Pattern_Block.Nsp_Ref(1, 1) = 201; },
     Block,
     -2,
     {" Too many special reflections for phase  1 in pattern  1:   201, maximum: 200"}},
    {"SpecialReflectionsBeyondTheSlots",
     Reader::Profile,
     [] {
         // The count of 200 is itself allowed, so this row reaches the second check. Each
         // reflection takes five slots, and 900 + 200 * 5 = 1900 lies beyond slot 1800.
         Pattern_Block.Nsp_Ref(1, 1) = 200;
         Phase_Flags.Last_Phase_Slot(1) = 900;
     },
     Block,
     -2,
     {" Too many special reflections for phase  1 in pattern  1: their parameters end at "
      "slot  1900, maximum: 1800"}},
    {"TooManyPropagationVectors",
     Reader::Profile,
     [] {
         // With no contribution to the pattern the reader expects no profile block and goes on to
         // the vectors. With the contribution left at 1, the empty fragment would end in the
         // missing block instead of the refused count.
         Pattern_Block.Phase_Contribution(1, 1) = 0;
         Phase_Flags.Nvk(1) = 385;
     },
     "",
     -2,
     {" Too many propagation vectors for phase  1, maximum: 384"}},
    // A centre, as any position, within 1000 in magnitude.
    {"RigidBodyCentreBeyondAnyCell",
     Reader::Atoms,
     [] {
         // The third record begins with the centre. Its third coordinate has a Fortran exponent:
         // 1d5 is 100000, a number that can be converted but lies above the bound of 1000.
         Phase_Flags.Nat(1) = 1;
         Phase_Flags.Jbt(1) = 4;
     },
     "C1  C  0.1 0.2 0.3 0.4 0.9 0 10 20 1\n11 21 31 41 51 61 71 81\n"
     "1.5 2.5 3.5 1d5 0.02 0.03 30 7 1 1\n91 101 111 121 131 141 151\n",
     100,
     {" Atom C1 of phase  1: a coordinate is not a finite number of at most 1000 in magnitude",
      " '1.5 2.5 3.5 1d5 0.02 0.03 30 7 1 1'"}},
    {"SingleVectorNotEquivalentToItsOpposite",
     Reader::Profile,
     [] {
         // In a P lattice k is equivalent to -k when 2k is a whole reciprocal-lattice vector. Here
         // 2 * 0.1 = 0.2 is not whole, so one vector with the sign "N" is refused. The
         // contribution of 0 lets the fragment begin with the vector.
         Pattern_Block.Phase_Contribution(1, 1) = 0;
         Phase_Flags.Jbt(1) = 1;
         Phase_Flags.Nvk(1) = 1;
         Phase_Flags.Nvk_Sign(1) = "N";
         Phase_Flags.Phase_SpaceGroup(1).Lattice_Type = "P";
     },
     " 0.1 0 0\n 0 0 0\n",
     -2,
     {"  K is not equivalent to -K and you have provided only a single vector: put Nvk=-1!"}},
    // An edge whose square, the metric tensor's diagonal, single precision cannot hold (its
    // square root is 1.84e19), and edges whose product, the volume, it cannot.
    {"CellEdgeBeyondSinglePrecision",
     Reader::Profile,
     [] {},
     std::string(Block).replace(Block.find(" 5 5 5 90"), 9, " 2e19 5 5 90"),
     100,
     {" The cell of phase  1 in pattern  1 has a metric or a volume beyond the range of single "
      "precision (3.4e38):",
      " ' 2e19 5 5 90 90 90'"}},
    {"CellVolumeBeyondSinglePrecision",
     Reader::Profile,
     [] {},
     std::string(Block).replace(Block.find(" 5 5 5 90"), 9, " 1e13 1e13 1e13 90"),
     100,
     {" The cell of phase  1 in pattern  1 has a metric or a volume beyond the range of single "
      "precision (3.4e38):",
      " ' 1e13 1e13 1e13 90 90 90'"}},
    {"MissingProfileRecord",
     Reader::Profile,
     [] {},
     Block.substr(0, 40),
     -1,
     {" => Non FATAL End of file !,  logical unit:    1"}},
};

// Phase_Fixture supplies the test base and WithParamInterface adds only the parameter, so the
// class serves TEST_P and TEST_F alike. A TEST_F on it must not call GetParam, which has no value
// there.
class Broken_Fragment : public Phase_Fixture, public ::testing::WithParamInterface<Broken> {
  protected:
    // The base set-up comes first, so that these defaults are written over the state it leaves.
    // They describe a job of one phase that contributes to pattern 1 with Npr 7, the form Block is
    // written for; a row's setup then changes only what its case needs.
    void SetUp() override {
        Phase_Fixture::SetUp();
        Phase_Flags.Nph = 1;
        Phase_Flags.Jbt(1) = 0;
        Phase_Flags.Laue(1) = 1;
        // The job reset does not clear this count. Without the line, the 501 left by
        // TooManySoftAngles would still stand in a later soft-constraint case run in the same
        // process.
        Phase_Flags.Ang(1) = 0;
        Pattern_Block.Phase_Contribution(1, 1) = 1;
        Pattern_Block.Phase_Npr(1, 1) = 7;
    }
};

// The row's setup must run before the reader is called, because the counts are read from the
// tables at that moment: Nat(1) is passed as an argument, and that is how TooManyAtoms hands over
// 831.
TEST_P(Broken_Fragment, StopsWithItsMessage) {
    const Broken& b = GetParam();
    b.setup();
    Feed(b.fragment);
    switch (b.reader) {
        case Reader::Atoms:
            Read_Atom_Records(1, Phase_Flags.Nat(1));
            break;
        case Reader::Profile:
            Read_Profile_Records(1);
            break;
        case Reader::Constraints:
            Read_Soft_Constraints(1);
            break;
    }
    // An expectation and not an assertion: when the code differs, the message lines are still
    // compared and printed, and they usually tell which check stopped the reading.
    EXPECT_EQ(quarnel::FindFMT_Error_Code, b.code);
    // RealInAnIntegerField is the row without lines, so just its code is compared.
    if (!b.lines.empty()) {
        EXPECT_EQ(Error_Lines(), b.lines);
    }
}

// The row's name becomes part of the test's name. GoogleTest accepts letters, digits and
// underscores there and needs each name to be unique, so a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Errors, Broken_Fragment, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the listing writes whole is read at any size that means something: a propagation vector
// far from the first zone, a cell of 3163 A (whose metric no longer fits the listing's f12.4) and
// one whose metric and volume single precision still holds.
TEST_F(Broken_Fragment, ValuesBeyondTheListingsFieldsAreRead) {
    Phase_Flags.Nph = 1;
    Phase_Flags.Jbt(1) = 0;
    Phase_Flags.Laue(1) = 1;
    Pattern_Block.Phase_Npr(1, 1) = 7;
    // With the contribution at 0 each fragment is just a vector and its line of codes. The bound
    // of 1000 on a rigid-body centre does not hold for a vector: 1d5, which is 100000, must pass.
    for (const char* vector : {"0 1d5 0", "0 0 -100"}) {
        SCOPED_TRACE(vector);
        Pattern_Block.Phase_Contribution(1, 1) = 0;
        Phase_Flags.Nvk(1) = 1;
        Feed(std::string(vector) + "\n0 0 0\n");
        Read_Profile_Records(1);
        EXPECT_EQ(quarnel::FindFMT_Error_Code, 0) << ::testing::PrintToString(Error_Lines());
    }
    // The table holds the vector of the last round, "0 0 -100". The indices are phase, component
    // and vector.
    EXPECT_EQ(Phase_Flags.Kvec_Values(1, 3, 1), -100.0f);
    // The pattern block is switched on and the vectors off before the cells are read. With Nvk
    // still 1 the reader would look for a vector after the block, and the fragment has none.
    Phase_Flags.Nvk(1) = 0;
    Pattern_Block.Phase_Contribution(1, 1) = 1;
    // The last two cells lie just inside the limit of about 3.4e38 that the failing rows cross.
    // 1.8e19 squared is 3.24e38, where 2e19 squared is 4e38; 6e12 cubed is 2.16e38, where 1e13
    // cubed is 1e39. The first one squares to 10004569, eight digits before the point where f12.4
    // has room for seven.
    for (const char* edges : {" 3163 5 5 90", " 1.8e19 5 5 90", " 6e12 6e12 6e12 90"}) {
        SCOPED_TRACE(edges);
        Feed(std::string(Block).replace(Block.find(" 5 5 5 90"), 9, edges));
        Read_Profile_Records(1);
        EXPECT_EQ(quarnel::FindFMT_Error_Code, 0) << ::testing::PrintToString(Error_Lines());
    }
    // The reader keeps the reciprocal metric in the cell's slots: 1/a^2 for this cubic edge.
    EXPECT_NEAR(Phase_Pattern_Params.Phase_Param_Values(1, phase_slot::Cell_A, 1) * 3.6e25f, 1.0f,
                1.0e-5f);
}

}  // namespace
