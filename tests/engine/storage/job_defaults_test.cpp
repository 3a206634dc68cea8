// The job reset: after every member of every block holds something else, the reset leaves the
// built-in defaults of the job (and zero or blank everywhere else), and keeps what it keeps.

#include "engine/storage/job_defaults.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/run_io.h"
#include "member_probe.h"

namespace {

using namespace engine;

// The non-zero defaults that every entry of a member gets.
const std::map<std::string, double> Whole_Member_Defaults = {
    {"Ioc", 1},
    {"Last_Phase_Slot", 97},
    {"Job", 2},
    {"Npr", 7},
    {"Prf", 1},
    {"Iabscor", 2},
    {"Thmin", 1.0},
    {"Step", 0.02},
    {"Thmax", 150},
    {"Cthm", 0.91},
    {"Bkpos", 40},
    {"Wdt", 8},
    {"Pattern_Data_Factor", 1.0},
    {"Max_Amplitude", 2.0},
    {"Layer_Factor", 1.0},
    {"Max_dst", 2.5},
    // The structure-factor set-up of a phase: acentric, factors 1.
    {"Centric_Code", 1},
    {"SF_Mult_Factor", 1},
    {"SF_Part_Factor", 1.0},
    // The two per-pattern tables of 150 reals of the integrated-intensity code.
    {"Pattern_Aux_70", 1.0},
    {"Pattern_Aux_71", 1.0},
};

// Members the reset keeps (the job's texts and file names, the head values the reader sets
// itself, the global-optimisation and single-crystal values, and the per-phase members listed
// as not reset).
const std::set<std::string> Kept_Members = {"Pattern_Flags",
                                            "W_PAT",
                                            "Pattern_Kind_Code",
                                            "Vary_Flag",
                                            "Fix_Flag",
                                            "Vary_Line",
                                            "Fix_Line",
                                            "Spr_File_Name",
                                            "Bkg_Profile_File_Codes",
                                            "Num_Sets",
                                            "Inc_Spect",
                                            "Abs_Model",
                                            "Det_Eff",
                                            "Delta_SinT_Lamb",
                                            "Lambda_min",
                                            "Lambda_max",
                                            "Lambda_norm",
                                            "Flux_Histogram_File",
                                            "naxes",
                                            "N_Int_steps",
                                            "Ang",
                                            "Lattice_Factor",
                                            "Hall_Flag",
                                            "Phase_Out_Of_Refinement",
                                            "Phase_Cell_Ready",
                                            "Phase_SpaceGroup",
                                            "Phase_Cell",
                                            "Cell_Transform",
                                            "Ext_Model",
                                            "Content_Given",
                                            "NN_Grid",
                                            "Mag_Merge",
                                            "Mag_Domain_Set",
                                            "N_Centring",
                                            "Centring_Vectors"};

// Every element of every member takes the value coded by 11: a number 11 (no default of the
// job is 11), true, or a text or record coded by 11.
constexpr long Filled = 11;

// The walk goes through the list of blocks and uses the operations of each view, so numbers,
// flags, texts and records are filled by the same loop. A member that joins a listed block is
// covered without a change here.
void Fill_Every_Member() {
    for (Fixed_Block* block : Fixed_Blocks()) {
        for (Fixed_Member* m : block->members()) {
            storage_test::View v = storage_test::View_Of(*m);
            for (long i = 0; i < v.count; ++i) v.ops->fill_coded(v.at(i), 1, Filled);
        }
    }
}

bool Is_Filled(const storage_test::View& v, long i) {
    return v.ops->is_coded(v.at(i), Filled);
}

// These values are named one by one because the walk over the fixed blocks does not set them. A
// new scalar has to be added here and to the checks of both reset tests, or its reset goes
// unnoticed. The number 7 differs from every default the tests expect for these numbers, so a
// value that was not reset stands out.
void Fill_Every_Scalar() {
    Engine_Run_Controls& r = Run_Controls;
    for (std::int32_t* v :
         {&r.Mat,          &r.Zid,           &r.NLI,        &r.NCY,           &r.Num_Refined_Params,
          &r.Rpa,          &r.Sym,           &r.Dum,        &r.Ias,           &r.Sho,
          &r.Cry,          &r.Irf4_Present,  &r.Nre,        &r.NCyclM,        &r.Nsolu,
          &r.Num_Ref,      &r.Nscalef,       &r.ISwap,      &r.Current_Cycle, &r.Divergence_Test,
          &r.Plot_Pattern, &r.Var_Real_Imag, &r.Debug_Unit, &r.NumTemps,      &r.NumThCyc,
          &r.InitConf,     &r.NAlgor})
        *v = 7;
    for (float* v : {&r.Eps, &r.R_at, &r.R_an, &r.R_pr, &r.R_gl, &r.Previous_Chi2, &r.T_ini,
                     &r.Anneal, &r.Accept})
        *v = 7;
    // The comparison false == false is true, so every flag starts out set and a reset to false can
    // be seen.
    for (bool* v : {&r.Domains_Present, &r.Soft_Constraints_Present, &r.Single_Pattern_Form,
                    &r.Opt_Flag, &r.Aut_Flag, &r.Debug_Listing, &r.Accept_Negative})
        *v = false == false;
    r.Real_Imag_Switch_Coeffs.v.fill(7);
    r.Annealing_Seeds.v.fill(7);
    r.Work_Cell.v.fill(7);
    r.Work_Metric.m.fill(7);
    r.Job_Title = "kept title";
    Phase_Flags.Nph = 7;
    // An error left by an earlier job must not survive the reset, so both the flag and its text
    // are set before it.
    Engine_Error = true;
    Engine_Error_Text = "an old error";
}

// The elements that only pattern 1, or phase 1 in pattern 1, get, with their values.
const std::map<std::string, std::vector<std::pair<std::vector<int>, double>>> Single_Defaults = {
    {"Lambda_Weights", {{{1, 1}, 1.0}, {{2, 1}, 0.5}}},
    {"Lambda", {{{1, 1}, 1.54056}, {{2, 1}, 1.54439}}},
    {"Jtyp", {{{1, 1}, 2}}},
    {"Phase_Param_Values",
     {{{1, 1, 1}, 0.001},
      {{1, 3, 1}, 0.004133},
      {{1, 4, 1}, -0.007618},
      {{1, 5, 1}, 0.006255},
      {{1, 15, 1}, 0.018961}}},
};

// Turns the indices of an element into its place in the flat storage, which is how the checks
// below count elements. Each index counts from its own lower bound and is multiplied by the stride
// of its dimension. With lower bounds 1 and strides 1 and n, the element (2, 1) is at 1 and (1, 2)
// is at n. Dimensions are numbered from 1 for stride, but from 0 in idx and lo.
long Offset_Of(const storage_test::View& v, const std::vector<int>& idx) {
    long off = 0;
    for (int r = 1; r <= static_cast<int>(idx.size()); ++r)
        off += (idx[r - 1] - v.lo[r - 1]) * v.stride(r);
    return off;
}

// The elements of a reset member that differ from the defaults given above (zero or blank
// elsewhere).
long Elements_Off_Default(const storage_test::View& v) {
    const std::string name(v.name);
    long wrong = 0;
    if (v.ops->is_number) {
        // A number is first given one expected value for the whole member, 0 if the table names
        // none. Elements with a default of their own then override it by offset. For Lambda, the
        // places of (1, 1) and (2, 1) expect 1.54056 and 1.54439, and every other place expects 0.
        // No member is in both tables.
        const auto whole = Whole_Member_Defaults.find(name);
        const double base = whole == Whole_Member_Defaults.end() ? 0.0 : whole->second;
        std::map<long, double> single;
        if (auto it = Single_Defaults.find(name); it != Single_Defaults.end())
            for (const auto& [idx, x] : it->second) single[Offset_Of(v, idx)] = x;
        for (long i = 0; i < v.count; ++i) {
            const auto it = single.find(i);
            wrong += !v.ops->equals_number(v.at(i), it == single.end() ? base : it->second);
        }
    } else {
        // Texts, flags and records have no entry in the default tables, so for them only the start
        // value counts as right.
        for (long i = 0; i < v.count; ++i) wrong += !v.ops->is_start_value(v.at(i));
    }
    return wrong;
}

class Job_Defaults : public ::testing::Test {
  protected:
    void SetUp() override {
        // Arrays may still be allocated from an earlier test, so they are released before the
        // sizes change. The new sizes must be in place before the allocation, which takes its
        // extents from them. They are small because the tests visit every element of every array.
        Deallocate_Refinement_Arrays();
        Dimensions = {3, 6, 5, 4, 3};
        Allocate_Refinement_Arrays();
    }
    void TearDown() override { Deallocate_Refinement_Arrays(); }
};

TEST_F(Job_Defaults, ResetGivesTheBuiltInDefaultsAndKeepsTheRest) {
    Fill_Every_Member();
    Fill_Every_Scalar();
    Reset_Job_Defaults();
    for (Fixed_Block* block : Fixed_Blocks()) {
        for (Fixed_Member* m : block->members()) {
            SCOPED_TRACE(std::string(block->name()) + "." + std::string(m->name()));
            // The reset step stored with a member decides which check it gets, so a wrong step
            // alone would pass unnoticed. The separate list of names guards against that for the
            // members it holds: their step must be Kept.
            const bool kept_by_part = Kept_Members.count(std::string(m->name())) > 0;
            if (kept_by_part) {
                EXPECT_EQ(m->step(), Reset_Step::Kept);
            }
            const storage_test::View v = storage_test::View_Of(*m);
            long wrong = 0;
            // A kept member must still hold the code 11 in every element. Any other member must
            // hold its defaults throughout, and since 11 is no default, an element that the reset
            // skipped is counted as wrong.
            if (m->step() == Reset_Step::Kept) {
                for (long i = 0; i < v.count; ++i) wrong += !Is_Filled(v, i);
            } else {
                wrong = Elements_Off_Default(v);
            }
            // Wrong elements are counted and checked once for each member, so a large table that
            // fails gives one message, headed by its block and name, rather than one for every
            // element.
            EXPECT_EQ(wrong, 0);
        }
    }
    const Engine_Run_Controls& r = Run_Controls;
    EXPECT_EQ(Phase_Flags.Nph, 1);
    EXPECT_EQ(r.Zid, 1);
    EXPECT_EQ(r.NCY, 1);
    EXPECT_EQ(r.Plot_Pattern, 1);
    // The literal has to be a float: 0.1 as a double is a different number, and the comparison
    // would fail.
    EXPECT_EQ(r.Eps, 0.1f);
    for (float f : {r.R_at, r.R_an, r.R_pr, r.R_gl}) EXPECT_EQ(f, 1.0f);
    for (std::int32_t v : {r.Mat, r.NLI, r.Num_Refined_Params, r.Rpa, r.Sym, r.Dum, r.Ias, r.Sho,
                           r.Cry, r.Irf4_Present, r.Nre, r.NCyclM, r.Nsolu, r.Num_Ref, r.Nscalef,
                           r.ISwap, r.Current_Cycle, r.Divergence_Test, r.Var_Real_Imag})
        EXPECT_EQ(v, 0);
    EXPECT_FALSE(r.Domains_Present);
    EXPECT_FALSE(r.Soft_Constraints_Present);
    for (int k = 1; k <= 12; ++k) EXPECT_EQ(r.Real_Imag_Switch_Coeffs(k), 0);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(r.Work_Cell(k), 0.0f);
    EXPECT_EQ(r.Work_Metric, (quarnel::Mat<float, 3>{}));
    EXPECT_FALSE(Engine_Error);
    EXPECT_TRUE(Engine_Error_Text.empty());
    // Kept: the title, the reader's head values and the global-optimisation values.
    EXPECT_EQ(r.Job_Title, "kept title");
    for (float f : {r.Previous_Chi2, r.T_ini, r.Anneal, r.Accept}) EXPECT_EQ(f, 7.0f);
    for (std::int32_t v : {r.Debug_Unit, r.NumTemps, r.NumThCyc, r.InitConf, r.NAlgor})
        EXPECT_EQ(v, 7);
    for (bool b :
         {r.Single_Pattern_Form, r.Opt_Flag, r.Aut_Flag, r.Debug_Listing, r.Accept_Negative})
        EXPECT_TRUE(b);
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(r.Annealing_Seeds(k), 7);
}

// A job made from nothing takes nothing of the job before: after the whole reset every member
// the job reset keeps holds its start value too (Pattern_Flags 1, the rest zero or blank), as
// every kept scalar and every allocated array do, and the rest is as the job reset leaves it.
TEST_F(Job_Defaults, TheWholeResetLeavesNothingOfTheJobBefore) {
    Fill_Every_Member();
    Fill_Every_Scalar();
    // The arrays are filled as well, because the job reset keeps some of them while the whole
    // reset must clear every one.
    for (Run_Array_Base* a : Run_Arrays()) storage_test::Fill_Coded(storage_test::View_Of(*a));
    // These four are set only in this test, to show that decoded codes, the parameter numbering,
    // the restraints and the cell content do not pass to the next job either.
    Run_Controls.Codes_Decoded = true;
    Run_Controls.Highest_Param_Number = 9;
    Run_Controls.Linear_Restraints(1).N_Terms = 3;
    Run_Controls.Cell_Content.N_Entries = 2;
    Reset_Whole_Job();
    for (Fixed_Block* block : Fixed_Blocks()) {
        for (Fixed_Member* m : block->members()) {
            SCOPED_TRACE(std::string(block->name()) + "." + std::string(m->name()));
            const storage_test::View v = storage_test::View_Of(*m);
            long wrong = 0;
            if (m->step() == Reset_Step::Kept) {
                // Pattern_Flags is the one kept member that does not start at zero or blank. Its
                // start value 1 includes every pattern; with 0 a new job would begin with all its
                // patterns excluded.
                const bool one = m->name() == "Pattern_Flags";
                for (long i = 0; i < v.count; ++i)
                    wrong +=
                        one ? !v.ops->equals_number(v.at(i), 1.0) : !v.ops->is_start_value(v.at(i));
            } else {
                wrong = Elements_Off_Default(v);
            }
            EXPECT_EQ(wrong, 0);
        }
    }
    for (Run_Array_Base* a : Run_Arrays()) {
        SCOPED_TRACE(std::string(a->name()));
        const storage_test::View v = storage_test::View_Of(*a);
        long wrong = 0;
        for (long i = 0; i < v.count; ++i) wrong += !v.ops->is_start_value(v.at(i));
        EXPECT_EQ(wrong, 0);
    }
    const Engine_Run_Controls& r = Run_Controls;
    EXPECT_EQ(r.Job_Title, "");
    // Previous_Chi2 starts at a very large number rather than 0, unlike the other kept reals
    // checked below.
    EXPECT_EQ(r.Previous_Chi2, 1.0e8f);
    for (float f : {r.T_ini, r.Anneal, r.Accept}) EXPECT_EQ(f, 0.0f);
    for (std::int32_t v :
         {r.Debug_Unit, r.NumTemps, r.NumThCyc, r.InitConf, r.NAlgor, r.Highest_Param_Number})
        EXPECT_EQ(v, 0);
    // This flag starts as true, so it is checked apart from the flags that start as false.
    EXPECT_TRUE(r.Single_Pattern_Form);
    for (bool b : {r.Opt_Flag, r.Aut_Flag, r.Debug_Listing, r.Accept_Negative, r.Codes_Decoded})
        EXPECT_FALSE(b);
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(r.Annealing_Seeds(k), 0);
    for (int k = 1; k <= N_LINC; ++k) EXPECT_EQ(r.Linear_Restraints(k).N_Terms, 0);
    EXPECT_EQ(r.Cell_Content.N_Entries, 0);
}

TEST_F(Job_Defaults, ResetZeroesTheAllocatedArraysButTheKeptOnes) {
    // The job reset leaves these six arrays as they are. An array left out of this set is expected
    // at its start values, so a new array that the reset keeps has to be named here.
    const std::set<std::string> untouched = {"TANN", "TANN2", "HSS", "DERSTO", "SOLUC", "WGHT"};
    for (Run_Array_Base* a : Run_Arrays()) storage_test::Fill_Coded(storage_test::View_Of(*a));
    Reset_Job_Defaults();
    for (Run_Array_Base* a : Run_Arrays()) {
        SCOPED_TRACE(std::string(a->name()));
        const storage_test::View v = storage_test::View_Of(*a);
        long wrong = 0;
        if (untouched.count(std::string(a->name()))) {
            wrong = storage_test::Elements_Not_Coded(v);
        } else {
            for (long i = 0; i < v.count; ++i) wrong += !v.ops->is_start_value(v.at(i));
        }
        EXPECT_EQ(wrong, 0);
        // An array with no elements would pass the count above without being tested. For those
        // with a row number above 0, this makes sure that the small dimensions really gave them
        // elements.
        if (a->row() > 0) {
            EXPECT_GT(v.count, 0);
        }
    }
}

TEST_F(Job_Defaults, UnallocatedArraysAreLeftAlone) {
    // SetUp has allocated the arrays, so they are released again to get the state before any
    // allocation. The reset must then neither write to them nor allocate them, and the memory
    // total must be that of the fixed arrays alone. TearDown releases a second time, so releasing
    // has to work when nothing is allocated.
    Deallocate_Refinement_Arrays();
    Reset_Job_Defaults();
    for (Run_Array_Base* a : Run_Arrays()) EXPECT_FALSE(a->is_allocated()) << a->name();
    EXPECT_EQ(Array_Memory_Total, Fixed_Array_Memory);
}

TEST_F(Job_Defaults, EachStepResetsItsOwnMembersOnly) {
    struct Step_Case {
        void (*reset)();
        Reset_Step step;
    };
    // Each function is paired with the step whose members it resets. Kept is not among them, since
    // no step resets those members.
    const Step_Case steps[] = {{Reset_General_Values, Reset_Step::General},
                               {Reset_Pattern_Defaults, Reset_Step::Pattern},
                               {Reset_Phase_Table_Defaults, Reset_Step::Phase_Table},
                               {Reset_Phase_Pattern_Defaults, Reset_Step::Phase_Pattern},
                               {Reset_Parameters_And_Texts, Reset_Step::Parameters_Texts},
                               {Reset_Run_Work_Values, Reset_Step::Run_Work}};
    // One member that each step resets, and one that another step resets.
    const std::map<Reset_Step, const Fixed_Member*> witness = {
        {Reset_Step::General, &Pattern_Block.Ioc},
        {Reset_Step::Pattern, &Pattern_Block.Thmax},
        {Reset_Step::Phase_Table, &Phase_Flags.Nat},
        {Reset_Step::Phase_Pattern, &Phase_Flags.Max_dst},
        {Reset_Step::Parameters_Texts, &Phase_Pattern_Params.Phase_Param_Values},
        {Reset_Step::Run_Work, &Pattern_Block.Pattern_Chi2}};
    for (const Step_Case& s : steps) {
        // Everything is filled again before each step, because the step before has already put
        // defaults into its own members.
        Fill_Every_Member();
        s.reset();
        for (const auto& [step, member] : witness) {
            SCOPED_TRACE(std::string(member->name()));
            EXPECT_EQ(member->step(), step);
            // The map holds pointers to const members while View_Of takes a mutable one; the view
            // is only read here.
            const storage_test::View v = storage_test::View_Of(*const_cast<Fixed_Member*>(member));
            // Only the witness of the step just run may have lost the code 11. After
            // Reset_Pattern_Defaults, for example, the last element of Thmax is 150 and the other
            // five witnesses are still filled. Looking at the last element also shows that a reset
            // reaches the end of the member, not just its first entries.
            EXPECT_EQ(Is_Filled(v, v.count - 1), step != s.step);
        }
    }
}

}  // namespace
