// The derivatives of every refined parameter of the shared jobs against finite differences of the
// same sum (derivative_check.h), at each job's start (before its first cycle) and at the point
// its refinement ends: the line-profile standard LaB6 (its Lorentzian widths X and Y start at 0,
// a kink of the model, and its S_L and D_L are one parameter), the PbSO4 laboratory X-ray and
// neutron jobs.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "derivative_check.h"
#include "engine/cycle/run_cycles.h"
#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

struct Shared_Job {
    const char* folder;
    const char* code;
    const char* data;
};
const Shared_Job Jobs[] = {
    {"lab6", "lab6", "NIST660CBI.gsas"},
    {"pbso4", "pbso4_x", "PBSO4.XRA"},
    {"pbso4", "pbso4_n", "PBSO4.CWN"},
};

std::vector<cycle_test::Parameter_Check> Checks_At_Start;
void Check_At_Start() {
    Checks_At_Start = cycle_test::Check_Derivatives();
}

// The tolerances: the normal vector within 0.01 of its difference on the scale of a correlation
// (a parameter whose derivative runs with the residuals has 1), the diagonal of the normal matrix
// within 2 % and its column within 0.02 of a correlation. The differences themselves carry the
// single-precision rounding of the calculated counts over the step and the curvature of the
// model over it, well below these.
void Expect_Agreement(const std::string& where,
                      const std::vector<cycle_test::Parameter_Check>& checks, int n) {
    ASSERT_EQ(static_cast<int>(checks.size()), n) << where;
    for (const auto& c : checks) {
        SCOPED_TRACE(where + ": " + c.name);
        ASSERT_NE(c.sides, 2) << "no difference could be taken";
        EXPECT_NEAR(c.gradient, c.fd_gradient, 0.01);
        EXPECT_NEAR(c.diagonal_ratio, 1.0, 0.02);
        EXPECT_LE(c.column_error, 0.02) << "with parameter " << c.worst_partner;
    }
}

TEST(Derivatives, EveryParameterOfTheSharedJobsAgreesWithItsFiniteDifference) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    for (const Shared_Job& job : Jobs) {
        const fs::path from = fs::path(EXAMPLES_DIR) / job.folder;
        fs::copy_file(from / job.data, job.data, fs::copy_options::overwrite_existing);
        fs::copy_file(from / (std::string(job.code) + ".zid"), std::string(job.code) + ".zid",
                      fs::copy_options::overwrite_existing);
        Run_File_Names(0) = job.code;
        Engine_Error = false;
        Checks_At_Start.clear();
        Before_First_Cycle = Check_At_Start;
        EXPECT_NO_THROW(Run_Job(0)) << job.code;
        Before_First_Cycle = nullptr;
        const int n = Run_Controls.Num_Refined_Params;
        Expect_Agreement(std::string(job.code) + " at its start", Checks_At_Start, n);
        Expect_Agreement(std::string(job.code) + " where it ends", cycle_test::Check_Derivatives(),
                         n);
    }
}

}  // namespace
