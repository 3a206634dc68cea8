// The job's code, on paircurve's command line or typed at its prompt, is longer here than the
// 140 characters it was once cut at: the structure read is the one named and every output is
// written under the whole code, with no file of a cut name beside them.
#include <gtest/gtest.h>

#include <string>

#include "pdf_model.h"
#include "support/console_files.h"
#include "support/long_names.h"

namespace {

using console_test::Write_File;
using long_names::Files_Below;
using long_names::Long_Folder;
using long_names::Made;

const std::string Nickel =
    "PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 0.01 6.0\nSCALE_FACTOR 1.0\nDAMP 0.01\n"
    "BROAD 0.01\nQMAX 25\nMODIF 0.95 10.0 0.0\n"
    "PHASE_1 1.0\nCELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\n"
    "ATOM Ni1 Ni 0 0 0 0.3 1.0\nSUPCEL 1 1 1 N\nDNS 8.9\nRCUT 5.0\nSRATIO 1.0\n"
    "DELTAS 0.1 0.2\n";

TEST(Paircurve_Long_Names, TheCodeIsTakenWhole) {
    const struct {
        const char* what;
        bool typed;
    } cases[] = {{"argument", false}, {"prompt", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Long_Folder folder;
        const std::string code = folder.file("nickel.v2.job");
        ASSERT_GT(code.size(), 300u);
        Write_File(code + ".qkf", Nickel);
        const auto before = Files_Below(folder.top());
        int status = 0;
        {
            console_test::Console_Capture console(c.typed ? code + "\n\n" : "\n");
            status = c.typed ? paircurve::Main_PDF_Calculator({})
                             : paircurve::Main_PDF_Calculator({code});
        }
        EXPECT_EQ(status, 0);
        const auto made = Made(before, Files_Below(folder.top()));
        EXPECT_TRUE(made.contains(code + ".xys"));
        EXPECT_TRUE(made.contains(code + "_pairs.lst"));
        for (const std::string& f : made) EXPECT_EQ(f.rfind(code, 0), 0u) << f;
    }
}

}  // namespace
