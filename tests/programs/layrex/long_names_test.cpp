// The names that reach layrex (its job's code, the pattern of FILE, the background of BGRINTER,
// the patterns and hkl files of BGRPATT) and the lines of a restart job are longer here than the
// 20 and 256 characters they were once cut at: each is taken whole, so that the files read and
// written are the ones named and a restart job replaces the job line for line.
#include "support/long_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "layrex.h"
#include "lrx_job.h"
#include "stacking_transfer.h"

namespace layrex_test {
namespace {

using console_test::Console_Capture;
using console_test::Read_File;
using console_test::Write_File;
using long_names::Files_Below;
using long_names::Long_Folder;
using long_names::Made;

TEST(Layrex_Long_Names, EveryNameAndLineIsTakenWhole) {
    const struct {
        const char* what;
        std::function<void(const Long_Folder&)> check;
    } cases[] = {
        {"the job's code",
         [](const Long_Folder& folder) {
             const std::string code = folder.file("cu.v2.job");
             Write_File(code + ".lrx", Lrx_Job{}.Text());
             const auto before = Files_Below(folder.top());
             Sfc_Path();
             int status = 0;
             {
                 Console_Capture console;
                 status = Run_Layrex({code + ".lrx"});
             }
             EXPECT_EQ(status, 0);
             const auto made = Made(before, Files_Below(folder.top()));
             EXPECT_TRUE(made.contains(code + "1.out"));
             EXPECT_TRUE(made.contains(code + "1.dat"));
             for (const std::string& f : made) EXPECT_EQ(f.rfind(code, 0), 0u) << f;
         }},
        {"the experimental files",
         [](const Long_Folder& folder) {
             const std::string pattern = folder.file("Obs.V2.dat"), bg = folder.file("Bg.V2.dat"),
                               patt = folder.file("Patt.V2.dat"),
                               hkl = "Patt.V2.of.the.background.hkl";
             Lrx_Job job;
             job.calculation =
                 "CALCULATION\nLMA\nCORRMAX 60\nMAXFUN 100\nTOL 1e-4\nNPRINT 1\nEXPERIMENTAL\n";
             job.experimental = "FILE " + pattern + " 1 0\nFFORMAT FREE\nBGRINTER " + bg +
                                "\nBGRNUM 1\nBGRPATT " + patt + " 1 0 " + hkl + "\n";
             Console_Capture console;
             ASSERT_TRUE(Read_Job(job)) << Input_Error_Text;
             EXPECT_EQ(Experimental.Pattern_File, pattern);
             EXPECT_EQ(Experimental.Bgr_File, bg);
             EXPECT_EQ(Stacking_Model.Bgr_Pattern_File(1), patt);
             EXPECT_EQ(Stacking_Model.Bgr_Hkl_File(1), hkl);
         }},
        {"the lines of a restart job",
         [](const Long_Folder& folder) {
             const std::string code = folder.file("cu.v2.job");
             Lrx_Job job;
             job.title = "TITLE\n " + std::string(300, 't') + " end of the title\n";
             Write_File(code + ".lrx", "the job before the refinement\n");
             Write_File(code + "_new.lrx", job.Text());
             {
                 Console_Capture console;
                 ASSERT_TRUE(Copy_Restart_Input(code));
             }
             EXPECT_EQ(Read_File(code + ".lrx"), job.Text());
             EXPECT_EQ(Read_File(code + ".lrx.bak"), "the job before the refinement\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Long_Folder folder;
        ASSERT_GT(folder.path().string().size(), 300u);
        c.check(folder);
    }
}

}  // namespace
}  // namespace layrex_test
