// The input-file writer against the reader: read, write and read again give back every value
// within the printed decimals, for each kind of stacking and with the refinement settings;
// the code conversions back to file form.
#include <cmath>

#include "lrx_job.h"
#include "stacking_transfer.h"
#include "stacking_writer.h"

namespace layrex_test {
namespace {

using console_test::Console_Capture;
using console_test::Scratch_Directory;
using console_test::Write_File;

// Checks that a job survives being read, written and read again. A round-trip test builds an
// Lrx_Job and gives it to Expect_Round_Trip, which copies the global records into a Snapshot after
// each of the two readings and compares the pair field by field. Those records are shared state,
// so the first snapshot has to be taken before the resets that come ahead of the second reading.
// The last test needs no file: it puts multipliers and parameter numbers straight into
// Refinement_Tables and checks the conversion to file codes and back.
struct Snapshot {
    Stacking_Model_Record model;
    Refinement_Tables_Record tables;
    Reader_Results_Record results;
    Calculation_Settings calculation;
    Experimental_Settings experimental;
    quarnel::LM_Conditions conditions;
    std::vector<std::string> names;
};

// The names are asked for at once and kept as text, because Refined_Name takes only an index and
// so answers from whatever the global tables hold at that moment.
Snapshot Take() {
    // The initialisers follow the member order of Snapshot. A new member needs its value at the
    // same place here; names starts empty and is filled by the loop.
    Snapshot s{Stacking_Model,
               Refinement_Tables,
               Reader_Results,
               Calculation,
               Experimental,
               LM_Conditions_Data,
               {}};
    for (int k = 1; k <= Stacking_Model.N_Refined; ++k) s.names.push_back(Refined_Name(k));
    return s;
}

// Reads the job, hands it to the core as the run does, writes it and reads the written file.
void Expect_Round_Trip(const Lrx_Job& job) {
    // An ASSERT that fails in this helper ends only the helper, so the calling test still goes on
    // to its next job.
    Console_Capture console;
    ASSERT_TRUE(Read_Job(job)) << Input_Error_Text;
    // Taken before the model goes to the core and the atom positions are scaled, so that it holds
    // what the reader left.
    const Snapshot a = Take();
    Copy_Model_To_Core(Stacking_Model);
    Scale_Atom_Positions();
    namespace rt = quarnel::runtime;
    rt::Open_Options o;
    // Replace lets several round trips in one scratch directory share the file name; the first
    // test makes four.
    o.status = rt::File_Status::Replace;
    ASSERT_EQ(rt::Open_Unit(27, "written.lrx", o), rt::IO_OK);
    ASSERT_TRUE(Write_Stacking_Input(Stacking_Model, 27));
    // The unit is closed before the second reading, so that the whole text is in the file when the
    // reader opens it.
    rt::Close_Unit(27);
    // Without the two resets, a value that the writer left out could survive from the first
    // reading and compare as equal.
    Reset_Stacking_Core();
    Reset_Stacking_Program();
    bool ok = false;
    Read_Stacking_Input("written.lrx", ok);
    ASSERT_TRUE(ok) << Input_Error_Text << "\n" << console_test::Read_File("written.lrx");
    const Snapshot b = Take();
    const auto& A = a.model;
    const auto& B = b.model;
    EXPECT_EQ(B.Title, A.Title);
    EXPECT_EQ(B.Radiation, A.Radiation);
    // Both arrays must list the same fields in the same order, as they are compared by position.
    // The failure text gives that position counted from 0: scalar 0 is Lambda1, scalar 12 is
    // cell_a and scalar 21 is l_cnt.
    const float scalars_a[] = {A.Lambda1,
                               A.Lambda2,
                               A.Ratio,
                               A.zero_shift,
                               A.sycos,
                               A.sysin,
                               A.U,
                               A.V,
                               A.W,
                               A.x,
                               A.Dg,
                               A.Dl,
                               A.cell_a,
                               A.cell_b,
                               A.cell_c,
                               A.cell_gamma,
                               A.diameter_a,
                               A.diameter_b,
                               A.Symm_Tolerance,
                               A.Bckg_Level,
                               A.Scale_Factor,
                               A.l_cnt};
    const float scalars_b[] = {B.Lambda1,
                               B.Lambda2,
                               B.Ratio,
                               B.zero_shift,
                               B.sycos,
                               B.sysin,
                               B.U,
                               B.V,
                               B.W,
                               B.x,
                               B.Dg,
                               B.Dl,
                               B.cell_a,
                               B.cell_b,
                               B.cell_c,
                               B.cell_gamma,
                               B.diameter_a,
                               B.diameter_b,
                               B.Symm_Tolerance,
                               B.Bckg_Level,
                               B.Scale_Factor,
                               B.l_cnt};
    // The allowed difference is relative above 1 and absolute below it: a value of 4000 may move
    // by 0.4, a value of 0.01 by 0.0001.
    for (std::size_t k = 0; k < std::size(scalars_a); ++k)
        EXPECT_NEAR(scalars_b[k], scalars_a[k], 1e-4 * std::max(1.0f, std::abs(scalars_a[k])))
            << "scalar " << k;
    EXPECT_EQ(B.Broadening, A.Broadening);
    EXPECT_EQ(B.Trim, A.Trim);
    EXPECT_EQ(B.Laue_Code, A.Laue_Code);
    EXPECT_EQ(B.N_Layer_Types, A.N_Layer_Types);
    EXPECT_EQ(B.N_Distinct_Layers, A.N_Distinct_Layers);
    EXPECT_EQ(B.Layer_Equal_To, A.Layer_Equal_To);
    EXPECT_EQ(B.Recursive, A.Recursive);
    EXPECT_EQ(B.Explicit, A.Explicit);
    EXPECT_EQ(B.Infinite_Stack, A.Infinite_Stack);
    EXPECT_EQ(B.Finite_Width, A.Finite_Width);
    EXPECT_EQ(B.Random_Sequence, A.Random_Sequence);
    EXPECT_EQ(B.Semirandom_Sequence, A.Semirandom_Sequence);
    EXPECT_EQ(B.Specific_Sequence, A.Specific_Sequence);
    // Runs over the whole table and not just the layers in use, so that a stray entry behind the
    // end of the sequence is found too. ASSERT stops at the first difference instead of reporting
    // each place after it.
    for (int p = 1; p <= Max_Sequence_Layers; ++p)
        ASSERT_EQ(B.Layer_Sequence(p), A.Layer_Sequence(p)) << p;
    // Atoms are compared for the distinct layers only. A layer given as equal to another, like
    // LAYER 2 = 1 in Two_Types, is covered by Layer_Equal_To above, whereas the transitions
    // further down run over all layer types.
    for (int l = 1; l <= A.N_Distinct_Layers; ++l) {
        EXPECT_EQ(B.Layer_Symmetry(l), A.Layer_Symmetry(l));
        // ASSERT, because the loop below indexes the atoms of B with the count of A.
        ASSERT_EQ(B.Layer_Atoms(l), A.Layer_Atoms(l));
        for (int at = 1; at <= A.Layer_Atoms(l); ++at) {
            EXPECT_EQ(B.Atom_Name(at, l), A.Atom_Name(at, l));
            EXPECT_EQ(B.Atom_Number(at, l), A.Atom_Number(at, l));
            // A third shows what 1e-5 asks of the writer: 0.33333 is off by 0.0000033 and passes,
            // 0.3333 is off by 0.000033 and fails.
            for (int c = 1; c <= 3; ++c)
                EXPECT_NEAR(B.Atom_Pos(c, at, l), A.Atom_Pos(c, at, l), 1e-5);
            EXPECT_NEAR(B.Atom_Biso(at, l), A.Atom_Biso(at, l), 1e-5);
            EXPECT_NEAR(B.Atom_Occ(at, l), A.Atom_Occ(at, l), 1e-5);
        }
    }
    for (int i = 1; i <= A.N_Layer_Types; ++i)
        for (int j = 1; j <= A.N_Layer_Types; ++j) {
            // Ten times tighter than for the atoms. Here 0.33333 for 1/3 would fail, so a vector
            // such as 1/3 2/3 1 needs at least six decimals in the file.
            EXPECT_NEAR(B.Trans_Alpha(j, i), A.Trans_Alpha(j, i), 1e-6);
            for (int c = 1; c <= 3; ++c)
                EXPECT_NEAR(B.Trans_Vector(c, j, i), A.Trans_Vector(c, j, i), 1e-6);
            for (int c = 1; c <= 6; ++c)
                EXPECT_NEAR(B.Trans_FW(c, j, i), A.Trans_FW(c, j, i), 1e-6);
        }
    for (int c = 1; c <= A.N_Cheb_Coeffs; ++c) EXPECT_NEAR(B.Cheb_Coeff(c), A.Cheb_Coeff(c), 1e-5);
    EXPECT_EQ(B.N_Bgr_Patterns, A.N_Bgr_Patterns);
    for (int k = 1; k <= A.N_Bgr_Patterns; ++k) {
        EXPECT_EQ(B.Bgr_Pattern_File(k), A.Bgr_Pattern_File(k));
        EXPECT_EQ(B.Bgr_Hkl_File(k), A.Bgr_Hkl_File(k));
        EXPECT_NEAR(B.Bgr_Pattern_Scale(k), A.Bgr_Pattern_Scale(k), 1e-5);
    }
    // The same quantities are refined on the same parameters with the same multipliers.
    EXPECT_EQ(b.names, a.names);
    EXPECT_EQ(B.N_Refined, A.N_Refined);
    // The order counts as well: the same quantities refined in another order would already differ
    // in the names above.
    for (int k = 1; k <= A.N_Refined; ++k) {
        EXPECT_EQ(B.Refined_Param(k), A.Refined_Param(k));
        EXPECT_FLOAT_EQ(B.Refined_Mult(k), A.Refined_Mult(k));
    }
    EXPECT_EQ(b.tables.N_Global, a.tables.N_Global);
    EXPECT_EQ(b.results.QVS_Commands, a.results.QVS_Commands);
    EXPECT_EQ(b.results.Aver_Vectors, a.results.Aver_Vectors);
    EXPECT_EQ(b.results.Aver_SpG_Symbol, a.results.Aver_SpG_Symbol);
    EXPECT_EQ(b.calculation.Calc_Mode, a.calculation.Calc_Mode);
    EXPECT_EQ(b.calculation.Replace_Files, a.calculation.Replace_Files);
    EXPECT_FLOAT_EQ(b.calculation.th2_min_deg, a.calculation.th2_min_deg);
    EXPECT_FLOAT_EQ(b.calculation.step_deg, a.calculation.step_deg);
    EXPECT_EQ(b.experimental.Pattern_File, a.experimental.Pattern_File);
    EXPECT_EQ(b.experimental.N_Excluded, a.experimental.N_Excluded);
    EXPECT_EQ(b.experimental.Excluded_High, a.experimental.Excluded_High);
    EXPECT_EQ(b.conditions.constr, a.conditions.constr);
    EXPECT_FLOAT_EQ(b.conditions.percent, a.conditions.percent);
    EXPECT_EQ(b.conditions.corrmax, a.conditions.corrmax);
    EXPECT_EQ(b.conditions.ncyc, a.conditions.ncyc);
    EXPECT_FLOAT_EQ(b.conditions.tol, a.conditions.tol);
    EXPECT_EQ(b.conditions.nprint, a.conditions.nprint);
}

// A code is ten times the parameter number plus the multiplier: 21 is parameter 2 with multiplier
// 1, -51 is parameter 5 with multiplier -1, and a plain 1 has no parameter. The two codes 11 under
// CELL tie both edges to parameter 1.
Lrx_Job Two_Types() {
    Lrx_Job job;
    job.structural =
        "STRUCTURAL\nCELL 2.556191 2.556191 2.087121 120\n 11 11 0 0\nSYMM 6/MMM 2.5\n"
        "NLAYERS 2\nLWIDTH 500 800\n 0 21\n";
    job.layer =
        "LAYER 1\nLSYM CENTROSYMMETRIC\nATOM CU 1 1/3 2/3 0.25 0.5 1\n 0 0 31 41 0\n"
        "ATOM O 7 0 0 0.5 1.2 1/2\n 0 0 0 0 -51\nLAYER 2 = 1\n";
    // Codes -61 and 61 move the first two probabilities by equal steps in opposite directions, so
    // that 0.7 + 0.3 stays 1 while parameter 6 changes. The second pair, 0.3 and 0.7, has codes of
    // 0 and stays fixed.
    job.transitions =
        "TRANSITIONS\nLT 0.7 1/3 2/3 1\n -61 0 0 0\nLT 0.3 1/3 2/3 1\n 61 0 0 1\n"
        "FW 0.01 0.02 0 0 0.05 0.06\n 0 0 0 0 71 0\n"
        "LT 0.3 -1/3 -2/3 1\n 0 0 0 0\nLT 0.7 -1/3 -2/3 1\n 0 0 0 0\n";
    return job;
}

TEST(Lrx_Writer, Recursive_Random_Semirandom_And_Specific_Stackings_Read_Back) {
    Scratch_Directory scratch;
    Lrx_Job job = Two_Types();
    // Codes 81 and 91 add parameters 8 and 9 to the seven of Two_Types, so the numbers run from 1
    // to 9 without a gap.
    job.instrumental =
        "INSTRUMENTAL\nRADIATION NEUTRON\nWAVELENGTH 1.5406 1.5444 0.5\n"
        "ABERRATIONS 0.01 -0.02 0.03\n 81 0 0\n"
        "GAUSSIAN 0.1 -0.02 0.03 0.001 4000 TRIM\n 0 0 91 0 0\n";
    job.stacking = "STACKING\nRECURSIVE\n 150\n 1\n";
    job.calculation =
        "CALCULATION\nSIMULATION\nPOWDER 5 120 0.02 SCALEF 2.5 BCKG_LEVEL 50\n"
        "REPLACE_FILES\n";
    Expect_Round_Trip(job);
    // The range comes back as written: 5.0000, 120.0000 and 0.0200.
    EXPECT_TRUE(console_test::Read_File("written.lrx")
                    .find("POWDER    5.0000  120.0000    0.0200    ScaleF    0.25000E+01") !=
                std::string::npos);

    // From here each step replaces only the blocks it assigns and keeps the rest of the job, so
    // the order of the steps matters. This RANDOM job still has the scale factor 2.5 and the
    // background level 50 of the first one.
    job.stacking = "STACKING\nEXPLICIT\nRANDOM 300\n";
    job.instrumental =
        "INSTRUMENTAL\nRADIATION X-RAY\nWAVELENGTH 1.5406\n"
        "LORENTZIAN 0.1 0 0.2 0 300 TRIM\n 0 0 0 0 11\n";
    Expect_Round_Trip(job);
    job.stacking = "STACKING\nEXPLICIT\nSEMIRANDOM 100\nSEQ 3 9 2 1\n";
    Expect_Round_Trip(job);
    // The nine layers are spread over two lines, which the reader has to join into one sequence.
    // Both 1 1 and 2 2 occur in it, each with probability 0.7 in Two_Types.
    job.stacking = "STACKING\nEXPLICIT\nSPECIFIC\n 1 2 1 2 2 1\n 1 1 2\n";
    job.calculation = "CALCULATION\nSIMULATION\nSADP 2 3.5 1 2.0\n";
    Expect_Round_Trip(job);
}

// Twelve layer types bring two-digit numbers into the sequence and the layer headings; numbers
// printed without a blank between them would be read back as others.
TEST(Lrx_Writer, Two_Digit_Types_Viewer_Commands_And_Refinement_Settings_Read_Back) {
    Scratch_Directory scratch;
    Lrx_Job job;
    job.structural =
        "STRUCTURAL\nCELL 2.556 2.556 2.087 120\n 0 0 0 0\nSYMM -1\nNLAYERS 12\n"
        "LWIDTH INFINITE\nQVS_CMD  BOX -1 1 -1 1 0 5\nQVS_CMD  CONN CU CU 0 3\n"
        "SPGR P 63/m m c\nAVERCELL 2.556 2.556 4.174 90 90 120\n"
        "CALCAVERCELL 3\n 12 144 1\n";
    job.layer = Own_Layers(12);
    job.transitions = Uniform_Transitions(12);
    std::string sequence = "STACKING\nEXPLICIT\nSPECIFIC\n";
    // Each pass adds 28 layers, 112 in all, with one-digit and two-digit numbers side by side in
    // both orders.
    for (int r = 0; r < 4; ++r)
        sequence += " 10 11 12 1 2 3 4 5 6 7 8 9 10 12 11 10 1 2 3 4 5 6 7 8 9 12 11 10\n";
    job.stacking = sequence;
    job.calculation = "CALCULATION\nLMA\nBOXP 15\nCORRMAX 60\nMAXFUN 20000\nTOL 1e-6\nNPRINT -1\n";
    // Codes 11, 21 and 31 stand on the FILE line, under the second BGRCHEB coefficient and on the
    // first BGRPATT line, so each must be written back beside its own value.
    job.experimental =
        "EXPERIMENTAL\nFILE obs.dat 2.5 11\nEXCLUDED_REGIONS 2\n 10 12.5\n 50 51\n"
        "FFORMAT FREE\nBGRINTER Bg.dat\nBGRCHEB 3\n 10 2 0.5\n 0 21 0\n"
        "BGRNUM 2\nBGRPATT amorph.dat 0.3 31 amorph.hkl\nBGRPATT glass.dat 0.1 0\n";
    Expect_Round_Trip(job);
    // Comparing two readings would also pass if both lost the same setting. These checks look at
    // the globals left by the second reading and tie them to the job's text: BOXP arrives in
    // percent, MAXFUN in ncyc.
    EXPECT_TRUE(Reader_Results.QVS_Commands.size() == 2);
    EXPECT_FLOAT_EQ(LM_Conditions_Data.percent, 15.0f);
    EXPECT_EQ(LM_Conditions_Data.ncyc, 20000);
    EXPECT_EQ(Stacking_Model.Layer_Sequence(1), 10);
}

TEST(Refinement_Codes, Restored_In_File_Form) {
    Reset_Stacking_Program();
    auto& T = Refinement_Tables;
    T.N_Global = 17;
    const float multipliers[] = {0.5f, -1.0f, 0.0f, 1.0f, -0.0f};
    const short numbers[] = {2, 3, 1, 3, 3};
    // Ten times the number plus the size of the multiplier, under the multiplier's sign: 2 with
    // 0.5 gives 20.5, and 3 with -1 gives -31. A multiplier of zero gives a positive code even as
    // -0, so the last value is 30.
    const float restored[] = {20.5f, -31.0f, 10.0f, 31.0f, 30.0f};
    // The table accessors count from 1, the arrays here from 0.
    for (int k = 0; k < 5; ++k)
        T.Global_Code(k + 1) = multipliers[k], T.Global_Param(k + 1) = numbers[k];
    Restore_Refinement_Codes();
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(T.Global_Code(k + 1), restored[k]) << k;

    // Split and restore give the codes back, but -30 comes back as 30.
    const float codes[] = {-31.0f, 0.5f, 21.0f, 41.0f, 1.0f, -30.0f};
    for (int k = 0; k < 6; ++k) T.Global_Code(k + 1) = codes[k];
    // Codes below 10 carry no parameter: 0.5 and 1 come back unchanged on restoring. The other
    // four name parameters 3, 2, 4 and 3.
    EXPECT_EQ(Split_Refinement_Codes(), 4);
    EXPECT_EQ(T.Global_Param(1), 3);
    EXPECT_FLOAT_EQ(T.Global_Code(1), -1.0f);
    EXPECT_EQ(T.Global_Param(2), 0);
    EXPECT_FLOAT_EQ(T.Global_Code(2), 0.5f);
    Restore_Refinement_Codes();
    const float back[] = {-31.0f, 0.5f, 21.0f, 41.0f, 1.0f, 30.0f};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(T.Global_Code(k + 1), back[k]) << k;
}

}  // namespace
}  // namespace layrex_test
