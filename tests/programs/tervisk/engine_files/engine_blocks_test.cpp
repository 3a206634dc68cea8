// The block layout as the engine's writer gives it for synthetic jobs: 1, 5, 10 and 16 phases
// at constant wavelength (counts of eight phases a line, sixteen fields of 5), a job of 17
// phases refused, and a time-of-flight job, whose abscissae are corrected by its zero alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/output/prf_file.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_units.h"
#include "profiles/tvsk_prf.h"
#include "profiles/tvsk_store.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
namespace rt = quarnel::runtime;
namespace tv = tervisk;

// Used both for the size of the engine's arrays and for the number of points in each job, so the
// jobs fill the arrays exactly.
constexpr int Points = 30;

// Packs a reflection into one integer: h, k and l in eight bits each, shifted by 128 so that -128
// to 127 become 0 to 255, the wavelength from bit 24 and the phase from bit 27. Phases above 8 are
// stored as phase - 8 with the whole code negated. For 0 0 0, wavelength 1 and phase 16 this gives
// -(25198720 + 8 * 134217728) = -1098940544.
int Engine_Code(int h, int k, int l, int wavelength, int phase) {
    const int fields = (l + 128) | ((k + 128) << 8) | ((h + 128) << 16) | (wavelength << 24);
    return phase <= 8 ? fields + phase * (1 << 27) : -(fields + (phase - 8) * (1 << 27));
}

// Fills the engine's global arrays by hand, lets the engine's own writer make the file and reads
// it back with the workbench's reader. Job has to come before Write, which takes everything from
// those arrays, and the tests draw their expected values from the same place.
class Engine_Blocks : public ::testing::Test {
  protected:
    // The dimensions must be set before the arrays are allocated, as they give the sizes. Arrays
    // left over from an earlier test are released first.
    void SetUp() override {
        Reset_Job_Defaults();
        Dimensions.Number_of_Patterns = 1;
        Dimensions.MaxPOINT = Points;
        Dimensions.MaxREFLX = 64;
        Dimensions.MaxPARAM = 20;
        Dimensions.MaxOVERL = 64;
        Deallocate_Refinement_Arrays();
        Allocate_Refinement_Arrays();
        Run_Controls.Job_Title = "synthetic";
    }
    void TearDown() override {
        rt::Close_Unit(PRF_Unit);
        Deallocate_Refinement_Arrays();
    }

    // A job of `phases` phases, two reflections each, the first phase with one vector; at
    // constant wavelength (uni 0) or in time of flight (uni 1). Phase 16 has none: the code
    // of any reflection of it is 11 characters long, more than the writer's field of 10.
    void Job(int phases, int uni) {
        auto& pb = Pattern_Block;
        auto& pf = Phase_Flags;
        pf.Nph = phases;
        for (int p = 1; p <= phases; ++p) {
            pf.Space_Group_Symbol(p) = "P 1";
            pb.Phase_Refl_Count(p, 1) = p == 16 ? 0 : 2;
            pf.Nvk(p) = p == 1 ? 1 : 0;
        }
        // The engine's order is vector, component, phase. Component 2 is not set, and the
        // reflection label is expected to show it as 0.0000.
        pf.Kvec_Values(1, 1, 1) = 0.5f;
        pf.Kvec_Values(1, 3, 1) = 0.25f;
        pb.Uni(1) = uni;
        pb.NPTS(1) = Points;
        pb.Thmin(1) = uni == 1 ? 5000.0f : 10.0f;
        pb.Step(1) = uni == 1 ? 4.0f : 0.5f;
        // Thirty points span 29 steps: 10 to 24.5 at constant wavelength, 5000 to 5116 in time of
        // flight.
        pb.Thmax(1) = pb.Thmin(1) + pb.Step(1) * (Points - 1);
        pb.Lambda(1, 1) = pb.Lambda(2, 1) = 1.5406f;
        pb.Nex(1) = 1;
        pb.Excl_Low(1, 1) = pb.Thmin(1);
        // The excluded region covers the first two steps, 10 to 11 at constant wavelength.
        pb.Excl_High(1, 1) = pb.Thmin(1) + 2.0f * pb.Step(1);
        auto& g = Global_Params;
        g.Global_Param_Values(global_slot::Zero, 1) = uni == 1 ? 3.5f : 0.02f;
        g.Global_Param_Values(global_slot::SyCos, 1) = 0.01f;
        g.Global_Param_Values(global_slot::SySin, 1) = -0.005f;
        // Only time of flight sets the second zero. A later job with another uni in the same test
        // still finds the 1.5 left here.
        if (uni == 1) {
            Instrument_Resolution.Zero_i(1) = 1.5f;
            pb.Dtt1_Total(1) = 5000.0f;
            pb.Dtt2_Total(1) = -2.0f;
        }
        for (int i = 1; i <= Points; ++i) {
            Point_Arrays.Y(i, 1) = 10.0f + static_cast<float>(i);
            Point_Arrays.YC(i, 1) = 9.0f + static_cast<float>(i) * 0.5f;
        }
        int j = 0;
        for (int p = 1; p <= phases; ++p)
            for (int r = 0; r < pb.Phase_Refl_Count(p, 1); ++r) {
                ++j;
                // h alternates between the two ends of its eight bits, and l carries the phase
                // with a minus sign, so a bit that spills into its neighbour changes a decoded
                // value.
                Reflection_Arrays.IREFS(j, 1) =
                    Engine_Code(p % 2 ? -128 : 127, r, -p, 1 + r, p);
                Reflection_Arrays.REFS(j, engine::refs_column::profile::Position, 1) =
                    pb.Thmin(1) + pb.Step(1) * static_cast<float>(j);
                Reflection_Arrays.IHKL(j, 1) = p == 1 ? 1 : 0;
            }
        // Write passes this count on to the engine's writer, so it must match the arrays filled
        // above.
        nref_ = j;
    }

    std::string Write() {
        rt::Open_Options how;
        // Every job writes to the same name, so an existing file has to be replaced.
        how.status = rt::File_Status::Replace;
        how.action = rt::File_Action::Write;
        const std::string path = (fs::current_path() / "synthetic.prf").string();
        EXPECT_EQ(rt::Open_Unit(PRF_Unit, path, how), 0);
        Write_PRF_Blocks(1, 1, nref_, Global_Params.Global_Param_Values(global_slot::Zero, 1), 50.0f);
        // Closed before the path is returned, so that the reader finds a complete file.
        rt::Close_Unit(PRF_Unit);
        return path;
    }

    console_test::Scratch_Directory scratch_;
    int nref_ = 0;
};

TEST_F(Engine_Blocks, PhasesOfEveryCountReadAsWritten) {
    for (int phases : {1, 5, 10, 16}) {
        Job(phases, 0);
        const std::string path = Write();
        quarnel::Diffraction_Pattern p;
        tv::Profile_Extras e;
        std::string message;
        ASSERT_TRUE(tv::Read_PRF_File(path, p, e, message)) << phases << ": " << message;
        EXPECT_EQ(p.scat_var, "2theta");
        ASSERT_EQ(e.nphases, phases);
        // Phase 16 has no reflections, so 16 phases give 30 and not 32.
        ASSERT_EQ(e.nrefl, 2 * std::min(phases, 15));
        ASSERT_EQ(p.npts, Points);
        const float z = 0.02f, c = 0.01f, s = -0.005f;
        for (int i = 1; i <= Points; ++i) {
            const float t = 10.0f + 0.5f * static_cast<float>(i - 1);
            // The correction is worked out here instead of through Zero_Shift, which keeps the
            // check independent. At t = 10 it is 0.02 + 0.01 cos 5° - 0.005 sin 5° = 0.0295, so
            // the first abscissa is about 9.9705.
            EXPECT_NEAR(p.x(i), t - (z + c * std::cos(t / 2.0f * 0.0174532925f) +
                                     s * std::sin(t / 2.0f * 0.0174532925f)),
                        1e-5f);
            EXPECT_NEAR(p.y(i), Point_Arrays.Y(i, 1), 5e-5f);
            EXPECT_NEAR(p.ycalc(i), Point_Arrays.YC(i, 1), 5e-5f);
        }
        for (int j = 1; j <= e.nrefl; ++j) {
            // Two reflections a phase: j = 3 gives phase 2 with r = 0, and j = 4 gives phase 2
            // with r = 1.
            const int phase = (j + 1) / 2, r = (j + 1) % 2;
            EXPECT_EQ((*e.refl_phase)(j), phase) << phases << " " << j;
            const tv::Reflection_Code_Fields f = tv::Decode_Reflection_Code((*e.refl_code)(j));
            EXPECT_EQ(f.h, phase % 2 ? -128 : 127);
            EXPECT_EQ(f.k, r);
            EXPECT_EQ(f.l, -phase);
            EXPECT_EQ(f.wavelength, 1 + r);
            EXPECT_EQ((*e.refl_ivk)(j), phase == 1 ? 1 : 0);
            const float t = Reflection_Arrays.REFS(j, engine::refs_column::profile::Position, 1);
            EXPECT_NEAR((*e.refl_pos)(j) + tv::Zero_Shift(t, z, c, s, false), t, 6e-4f);
        }
        ASSERT_EQ(e.nexcl, 1);
        EXPECT_NEAR(e.excl_max[1], 11.0f - tv::Zero_Shift(11.0f, z, c, s, false), 6e-3f);
        ASSERT_TRUE(e.vk.has_value());
        EXPECT_EQ((*e.vk)(1, 1, 1), 0.5f);
        // The reader's order is component, vector, phase, so the component that Job set as (1, 3,
        // 1) is found at (3, 1, 1).
        EXPECT_EQ((*e.vk)(3, 1, 1), 0.25f);
        EXPECT_NE((*e.refl_label)[0].find("nvk[ 0.5000 0.0000 0.2500]    Lambda:  1"),
                  std::string::npos);
    }
}

// A reflection of phase 16 does not fit the writer's field: the writer gives it whole, past its
// columns, and the reader takes it whole, with every value after it on its line.
TEST_F(Engine_Blocks, AReflectionCodeWiderThanItsFieldIsReadWhole) {
    Job(16, 0);
    // Job leaves phase 16 empty, so its one reflection is added by hand as number 31. The phase's
    // count, the code and nref_ must all agree before the file is written.
    Pattern_Block.Phase_Refl_Count(16, 1) = 1;
    Reflection_Arrays.IREFS(nref_ + 1, 1) = Engine_Code(0, 0, 0, 1, 16);
    ++nref_;
    const std::string path = Write();
    // Ten asterisks are how Fortran-style output marks a number too wide for a field of ten.
    EXPECT_EQ(console_test::Read_File(path).find("**********"), std::string::npos);
    EXPECT_NE(console_test::Read_File(path).find(std::to_string(Engine_Code(0, 0, 0, 1, 16))),
              std::string::npos);
    quarnel::Diffraction_Pattern p;
    tv::Profile_Extras e;
    std::string message;
    ASSERT_TRUE(tv::Read_PRF_File(path, p, e, message)) << message;
    ASSERT_EQ(e.nrefl, nref_);
    // Comparing all codes, not just the last, shows that the wide one does not disturb its
    // neighbours.
    for (int j = 1; j <= nref_; ++j)
        EXPECT_EQ((*e.refl_code)(j), Reflection_Arrays.IREFS(j, 1)) << j;
    EXPECT_EQ((*e.refl_phase)(nref_), 16);
}

TEST_F(Engine_Blocks, SeventeenPhasesAreRefused) {
    // The writer is given a valid job of 16 phases, and only the count in its file is altered.
    Job(16, 0);
    std::string path = Write();
    // The same file declaring 17 phases on line 4.
    std::string text = console_test::Read_File(path);
    const std::size_t line4 = text.find('\n', text.find('\n', text.find('\n') + 1) + 1) + 1;
    // Replaces three characters by three, so nothing after the count moves.
    text.replace(line4, 3, " 17");
    console_test::Write_File(path, text);
    quarnel::Diffraction_Pattern p;
    tv::Profile_Extras e;
    std::string message;
    EXPECT_FALSE(tv::Read_PRF_File(path, p, e, message));
    EXPECT_EQ(message,
              "ERROR: nphases = 17, at most 16 phases can be read (file " + path + ", line 4)");
}

// Job also sets the cosine and sine terms to 0.01 and -0.005. The checks leave them out, and the
// tolerance of 1e-3 is tight enough to notice the cosine term.
TEST_F(Engine_Blocks, TimeOfFlightIsCorrectedByItsZeroAlone) {
    Job(1, 1);
    const std::string path = Write();
    quarnel::Diffraction_Pattern p;
    tv::Profile_Extras e;
    std::string message;
    ASSERT_TRUE(tv::Read_PRF_File(path, p, e, message)) << message;
    EXPECT_EQ(p.scat_var, "TOF");
    EXPECT_EQ(p.wavelengths(1), 5000.0f);  // dtt1 and dtt2 of the file
    EXPECT_EQ(p.wavelengths(2), -2.0f);
    const float zero = 3.5f + 1.5f;  // the pattern's zero and the resolution file's
    for (int i = 1; i <= Points; ++i)
        EXPECT_NEAR(p.x(i), 5000.0f + 4.0f * static_cast<float>(i - 1) - zero, 1e-3f);
    // The first reflection lies one step into the pattern, at 5004, and so reads back as 4999.
    EXPECT_NEAR((*e.refl_pos)(1),
                Reflection_Arrays.REFS(1, engine::refs_column::profile::Position, 1) - zero, 1e-3f);
    EXPECT_NEAR(e.excl_min[1], 5000.0f - zero, 1e-2f);
    // Energy dispersive: the same correction, its own variable.
    Job(1, 2);
    ASSERT_TRUE(tv::Read_PRF_File(Write(), p, e, message)) << message;
    EXPECT_EQ(p.scat_var, "Energy");
    // The zero of 1.5 is still there from the time-of-flight job, so the first abscissa is 10 -
    // 0.02 - 1.5 = 8.48.
    EXPECT_NEAR(p.x(1), Pattern_Block.Thmin(1) - Global_Params.Global_Param_Values(global_slot::Zero, 1) -
                            Instrument_Resolution.Zero_i(1),
                1e-3f);
}

}  // namespace
