// Set-up of the working data: atom types from the data file, atom-overlap warnings, the
// reciprocal metric and the calculation set-up's flags and digits.
#include <filesystem>
#include <functional>
#include <utility>

#include "layrex_test_support.h"
#include "support/number_forms.h"

namespace layrex_test {
namespace {

namespace fs = std::filesystem;

// Layer 1 holds "fe" and layer 2 holds "O" and "Fe". Types are numbered in the order they are
// first met, layer 1 first, so iron is type 1 for both spellings and oxygen is type 2. The
// subscripts are (atom, layer).
TEST(Scattering_Data, Names_In_Any_Case_Share_One_Type_With_The_Files_Values) {
    console_test::Console_Capture console;
    Close_Packed_Model(2, Radiation_X_Ray, 1);
    auto& M = Stacking_Core_Data;
    M.Unique_Layer_Count = 2;
    M.Unique_Layer_Of(2) = 2;
    M.Atom_Name(1, 1) = "fe";
    M.Layer_Atom_Count(2) = 2;
    M.Atom_Name(1, 2) = "O", M.Atom_Name(2, 2) = "Fe";
    ASSERT_TRUE(Load_Scattering_Data());
    EXPECT_EQ(Atom_Type_Count, 2);
    // Type names are kept in upper case and padded with blanks to four characters.
    EXPECT_EQ(Atom_Type_Names(1), "FE  ");
    EXPECT_EQ(Atom_Type_Index(2, 2), 1);
    EXPECT_EQ(Atom_Type_Index(1, 2), 2);
    EXPECT_EQ(M.Atom_Name(1, 1), "fe");  // the model's name is not changed
    // The ITC coefficients of Fe: a1 = 11.7695, b1 = 4.7611, c = 1.0369.
    EXPECT_NEAR(Xray_Coefficients(1, 1), 11.7695, 1e-6);
    // The a and b coefficients alternate from index 1, which puts b1 at 2 and the constant c last,
    // at 9.
    EXPECT_NEAR(Xray_Coefficients(2, 1), 4.7611, 1e-6);
    EXPECT_NEAR(Xray_Coefficients(9, 1), 1.0369, 1e-6);
    EXPECT_EQ(console.lines().back(), " => Scattering factor data read in.");
}

// A field of the data file is read whole by the grammar of a number. In each field the reader
// takes (the first X-ray coefficient, the neutron length, the atomic number) every damaged form
// of the shared list is refused, with the data file and the line named; a point first, an E or
// a Fortran D exponent, no point (millionths) and a blank field (zero) are read as values.
TEST(Scattering_Data, A_Field_Is_Read_Whole_Or_Refused_With_The_File_And_Line) {
    // Every form is written into one column range of an otherwise good copper line, so a refusal
    // can come only from that field.
    console_test::Scratch_Directory scratch;
    const std::string hydrogen =
        "H      0.493002  10.510900   0.322912  26.125700   0.140191   3.142360   0.040810  "
        "57.799702   0.003038  -0.373900  1";
    const std::string copper =
        "CU    13.338000   3.582800   7.167600   0.247000   5.615800  11.396600   1.673500  "
        "64.812599   1.191000   0.771800 29";
    // One column range of the data file, with the radiation that makes the reader use it. The
    // function value fetches the number that the reader stored, and it is only meaningful after a
    // successful read.
    struct Field {
        int radiation;
        std::size_t column, width;  // from 1
        std::vector<std::pair<std::string, double>> valid;
        std::function<double()> value;
    };
    // The three ranges are columns 5 to 15, 104 to 114 and 115 to 117. Without a decimal point the
    // last six digits are decimals: 13338000 becomes 13.338 and 771800 becomes 0.7718. The atomic
    // number is an integer and is not scaled.
    const std::vector<Field> fields = {
        {Radiation_X_Ray,
         5,
         11,
         {{"13.338", 13.338},
          {"13338000", 13.338},
          {"1.3338D1", 13.338},
          {"1.3338E+01", 13.338},
          {".5", 0.5},
          {"", 0.0}},
         [] { return Xray_Coefficients(1, 1); }},
        {Radiation_Neutron,
         104,
         11,
         {{"0.7718", 0.7718}, {"-.3739", -0.3739}, {"771800", 0.7718}},
         [] { return Neutron_Lengths(1); }},
        {Radiation_Electron, 115, 3, {{"29", 29.0}, {" +5", 5.0}}, [] {
             return static_cast<double>(Atomic_Numbers(1));
         }}};
    const std::string file = fs::absolute("data.sfc").string();
    // Writes the two-line file, sets up a fresh model, opens the unit and runs the reader. The
    // unit is opened here because the reader is called directly, not through Load_Scattering_Data.
    // The console capture starts last, so said receives just the reader's lines.
    const auto read = [&](const Field& f, const std::string& form, std::vector<std::string>& said) {
        std::string line = copper;
        // The form is set flush right: "13.338" in a field of 11 gets five blanks in front. The
        // size test comes first because the subtraction is unsigned and would wrap round to a huge
        // count for a form wider than the field.
        std::string written(f.width > form.size() ? f.width - form.size() : 0, ' ');
        // Columns count from 1 and string positions from 0, hence the minus one. The replacement
        // has the width of the field, so later columns stay in place.
        line.replace(f.column - 1, f.width, written + form);
        console_test::Write_File("data.sfc", hydrogen + "\n" + line + "\n");
        Close_Packed_Model(1, f.radiation, 1);
        Stacking_Core_Data.Scattering_Factor_File_Name = file;
        quarnel::runtime::Open_Options options;
        options.status = quarnel::runtime::File_Status::Old;
        options.action = quarnel::runtime::File_Action::Read;
        EXPECT_EQ(quarnel::runtime::Open_Unit(Scattering_Factor_Unit, file, options),
                  quarnel::runtime::IO_OK);
        console_test::Console_Capture console;
        const bool ok = Read_Scattering_Factor_File();
        said = console.lines();
        return ok;
    };
    for (const Field& f : fields) {
        for (const std::string& damaged : number_forms::Damaged) {
            // A wider form would push the following columns to the right and damage them too, so
            // it is left out for this field.
            if (damaged.size() > f.width) continue;
            std::vector<std::string> said;
            EXPECT_FALSE(read(f, damaged, said)) << f.column << ": " << damaged;
            EXPECT_TRUE(Has_Line(said, " => ERROR reading scattering factor data."))
                << f.column << ": " << damaged;
            // Searching backwards from position 0 tests for a prefix, so the rest of the quoted
            // data line may have any content.
            const bool named = std::any_of(said.begin(), said.end(), [&](const std::string& l) {
                return l.rfind(" => Line 2 of " + file + ": CU ", 0) == 0;
            });
            EXPECT_TRUE(named) << f.column << ": " << damaged;
        }
        for (const auto& [form, value] : f.valid) {
            std::vector<std::string> said;
            EXPECT_TRUE(read(f, form, said)) << f.column << ": " << form;
            // The getter reads the global tables at type 1, which the read just before has filled.
            EXPECT_NEAR(f.value(), value, 1e-9) << f.column << ": " << form;
        }
    }
}

// All 21 names differ, so none can share a type, and scandium is the first one beyond the limit of
// 20. The listing still shows the last type that fitted, number 20.
TEST(Scattering_Data, Twenty_One_Types_Are_Too_Many) {
    console_test::Console_Capture console;
    Close_Packed_Model(1, Radiation_X_Ray, 1);
    auto& M = Stacking_Core_Data;
    const char* names[] = {"H",  "He", "Li", "Be", "B", "C",  "N",  "O", "F",  "Ne", "Na",
                           "Mg", "Al", "Si", "P",  "S", "Cl", "Ar", "K", "Ca", "Sc"};
    M.Layer_Atom_Count(1) = 21;
    for (int m = 1; m <= 21; ++m) M.Atom_Name(m, 1) = names[m - 1];
    EXPECT_FALSE(Load_Scattering_Data());
    const auto lines = console.lines();
    EXPECT_TRUE(Has_Line(lines, "  => There are too many types of atoms in layer  1"));
    EXPECT_TRUE(Has_Line(lines, "        Atom type 20   CA  "));
    EXPECT_EQ(lines.back(), "  => Maximum number of types allowed is 20");
    // The refusal leaves the unit open. The test closes it so that other tests can open the same
    // unit number.
    EXPECT_TRUE(quarnel::runtime::Unit_Is_Open(Scattering_Factor_Unit));
    quarnel::runtime::Close_Unit(Scattering_Factor_Unit);
}

// The first part puts three different conflicts into one model and expects a warning for each. The
// second part uses a fresh model and its own capture to test images made by inversion.
TEST(Overlaps, Close_Atoms_Cell_Edges_Inverted_Images_And_Layers_Reaching_Over) {
    console_test::Console_Capture console;
    Close_Packed_Model(2, Radiation_X_Ray, 1);
    auto& M = Stacking_Core_Data;
    M.cell_c = 10.0;
    M.Layer_Atom_Count(1) = 4;
    // Atom_Number is the label printed in the warnings, so each atom gets its own to make the
    // pairs recognisable.
    for (int m = 1; m <= 4; ++m) M.Atom_Name(m, 1) = "Cu", M.Atom_Number(m, 1) = m;
    // Atoms 1 and 2 at one place with 0.6 + 0.5; atoms 3 and 4 across the cell edge along a.
    M.Atom_Occupancy(1, 1) = 0.6, M.Atom_Occupancy(2, 1) = 0.5;
    // Taken directly the two a coordinates differ by 0.999994, but across the cell edge by only
    // 0.000006. The pair is found only if the distance is taken to the nearest repeat of the cell.
    M.Atom_Position(1, 3, 1) = 0.000001, M.Atom_Position(1, 4, 1) = 0.999995;
    M.Atom_Position(2, 3, 1) = M.Atom_Position(2, 4, 1) = 0.4;
    M.Atom_Occupancy(3, 1) = M.Atom_Occupancy(4, 1) = 1.0;
    // Layer 1 reaches up to 0.5, while the step between the two layers set below is only 0.4. The
    // neighbour therefore starts 0.1 inside it, which causes the "extend into" warning.
    M.Layer_Top_Height(1) = 0.5;
    M.Transition_Probability(2, 1) = 1.0, M.Transition_Probability(1, 1) = 0.0;
    M.Stacking_Vector(3, 2, 1) = 0.4;
    bool ok = true;
    // The flags are set after the transition probabilities and before the overlap check, so that
    // the check works on the pairs of this model.
    Set_Pair_Flags(ok);
    Check_Atom_Overlaps();
    const auto lines = console.lines();
    EXPECT_TRUE(Has_Line(lines, " WARNING: Atom Cu (number   2) and atom Cu (number   1)"));
    EXPECT_TRUE(Has_Line(lines, " Their combined occupancy is   1.1000    "));
    EXPECT_TRUE(Has_Line(lines, " WARNING: Atom Cu (number   4) and atom Cu (number   3)"));
    EXPECT_TRUE(Has_Line(lines, " WARNING: Atoms from layer  2 extend into layer  1"));
    // The all-clear message must not appear together with warnings.
    EXPECT_FALSE(Has_Line(lines, " => No overlap of atoms has been detected"));

    // A centrosymmetric layer whose atoms are each other's images: two inverted pairs.
    console_test::Console_Capture again;
    // M refers to the one global model, so it stays valid here and sees the values that this call
    // fills in.
    Close_Packed_Model(1, Radiation_X_Ray, 1);
    M.Layer_Symmetry(1) = Layer_Centrosymmetric;
    M.Layer_Atom_Count(1) = 2;
    M.Atom_Name(2, 1) = "Cu", M.Atom_Occupancy(2, 1) = 1.0;
    // Inversion turns 0.25 into -0.25, which is 0.75 in the next cell. Atom 1 therefore lands on
    // atom 2 and atom 2 on atom 1, and each of the two is reported.
    M.Atom_Position(1, 1, 1) = M.Atom_Position(2, 1, 1) = 0.25;
    M.Atom_Position(1, 2, 1) = M.Atom_Position(2, 2, 1) = 0.75;
    Check_Atom_Overlaps();
    int inverted = 0;
    for (const auto& l : again.lines())
        inverted += l == "          (inverted) are too close in layer  1";
    EXPECT_EQ(inverted, 2);
}

TEST(Calculation_Set_Up, Layer_Count_Digits_Flags_And_Wedge) {
    console_test::Console_Capture console;
    Close_Packed_Model(1, Radiation_X_Ray, 8);
    auto& M = Stacking_Core_Data;
    M.cell_gamma = std::numbers::pi / 2.0;
    M.Transition_Probability(1, 1) = 1.0;
    M.Infinite_Stacking = false;
    // The bits belong to l_cnt + 1 = 1023, which is ten ones in binary. That is why the highest
    // bit is 10 and every digit below is 1.
    M.l_cnt = 1022;
    ASSERT_TRUE(Prepare_Model());
    EXPECT_EQ(Highest_Layer_Bit, 10);
    for (int b = 1; b <= 10; ++b) EXPECT_EQ(Layer_Count_Bits(b), 1);
    EXPECT_TRUE(Layer_Single_B(1));  // all B = 0
    EXPECT_TRUE(No_Uncertainty && Same_Uncertainty && Pair_Without_Uncertainty(1, 1));
    EXPECT_FALSE(Real_Form_Factors);
    EXPECT_EQ(Trial_Count, 25);
    EXPECT_EQ(Sampling_Bounds.H_Bound, 2);  // trunc(2 sin 22.5 deg a / lambda)
    // Eight wedges of 45 degrees make up the full turn. Points on the wedge's edges are shared
    // with the neighbouring wedge, hence the weight of one half.
    EXPECT_EQ(Wedge_Multiplicity, 8);
    EXPECT_EQ(Wedge_Edge_Weight, 0.5);
    EXPECT_NEAR(Wedge_End_Angle - Wedge_Start_Angle, std::numbers::pi / 4.0, 1e-12);
    EXPECT_TRUE(Has_L_Mirror);
    // gamma = 90 degrees: ab vanishes and aa = 1/a^2.
    EXPECT_NEAR(Reciprocal_Metric.ab, 0.0, 1e-15);
    EXPECT_NEAR(Reciprocal_Metric.aa, 1.0 / (M.cell_a * M.cell_a), 1e-14);
    // "2/M(2)" without a mirror flag falls back to "-1".
    bool ok = true;
    M.Symmetry_Code = 3;
    // The flags are cleared by hand because the set-up above has already run. OPTIMZ must then
    // change the code and the symbol together.
    H_Mirror = K_Mirror = false;
    OPTIMZ("test", ok);
    EXPECT_EQ(M.Symmetry_Code, 1);
    EXPECT_EQ(M.Point_Group_Symbol, "-1          ");
    EXPECT_EQ(console.lines().back(), " => To be safe, symmetry is being set to -1");
}

// With this many layers the finite crystal should be close to the limit. The set-up runs once,
// with the finite flag on, so the digits of the layer count are ready for every finite intensity
// below.
TEST(Calculation_Set_Up, Finite_Recursion_Of_1022_Layers_Approaches_The_Infinite_Crystal) {
    console_test::Console_Capture console;
    Shift_Direction_Model(0.5, Radiation_Neutron, 1);
    auto& M = Stacking_Core_Data;
    M.Infinite_Stacking = false;
    M.l_cnt = 1022;
    ASSERT_TRUE(Prepare_Model());
    for (double l : {0.1, 0.37, 0.8}) {
        bool ok = true;
        // The flag has to be switched back because the previous pass leaves it set to infinite.
        M.Infinite_Stacking = false;
        const double finite = PNTINT(1, 0, l, ok);
        M.Infinite_Stacking = true;
        const double infinite = PNTINT(1, 0, l, ok);
        // The margin is relative, one percent of the infinite value, because the intensity varies
        // along l.
        EXPECT_NEAR(finite, infinite, 0.01 * infinite) << l;
    }
}

}  // namespace
}  // namespace layrex_test
