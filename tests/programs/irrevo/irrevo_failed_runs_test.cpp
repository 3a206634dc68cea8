// Runs that fail: after a good run of a job in a folder whose path holds dots, every kind of bad
// input of irrevo ends with status 1, its message on the console, and the report and block file
// of the good run as they were; every number of the input that cannot be used is refused at
// once, naming its line, and makes no file.
#include <algorithm>
#include <sstream>

#include "irrevo_test_support.h"
#include "support/failed_runs.h"

namespace {

using namespace irrevo_test;
using failed_runs::Snapshot;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const std::string Good_Job = "SPGR P -1\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Fe Fe 0.1 0.2 0.3\n";

TEST(IrrevoFailedRuns, BadInputLeavesTheOutputsOfAGoodRun) {
    failed_runs::Dotted_Folder folder;
    ASSERT_EQ(Run_Job(Good_Job), 0);
    const auto good = Snapshot();
    ASSERT_TRUE(good.count("job.zbk") && good.count("job.mld"));
    std::string many;
    for (int i = 0; i < 251; ++i)
        many += "ATOM A" + std::to_string(i) + " Fe 0." + std::to_string(1000 + i) + " 0.2 0.3\n";
    const struct {
        std::string smb, message;
    } cases[] = {
        // The cut ATOM line of real use.
        {"SPGR P -1\nKVEC 0 0 0 GM\nBASIR AXI\nATOM Fe Fe 0.1 0.2",
         " => Error reading the atom position"},
        {"", " => Calculation of IRreps omitted ... no KVEC keyword given! "},
        {"SPGR P -1\nTITLE no propagation vector\n",
         " => Calculation of IRreps omitted ... no KVEC keyword given! "},
        {"SPGR P -1\nATOM Fe Fe 0 0 0\nKVEC 0 0 0 GM\n", "ATOM line before KVEC"},
        {"KVEC 0 0 0 GM\nSPGR P -1\n",
         " => No information on space group is given, please provide SPGR/GEN before KVEC !"},
        {"SPGR Q 9 9\nKVEC 0 0 0 GM\n", " => The space group could not be built from: Q 9 9"},
        {"SPGR\nKVEC 0 0 0 GM\n", "SPGR without a space-group symbol"},
        {"SPGR P -1\nKVEC 0 0 x GM\n", " => Error reading the propagation vector"},
        {"SPGR P -1\nLITTLE_GROUP 2 2 1 1\nSG_SYMM: x,y,z\nIRREPR#1  1\nIRREPR#2  one\n"
         "SG_SYMM: -x,-y,-z\nIRREPR#1  1\nIRREPR#2  -1\nKVEC 0 0 0 GM\n",
         " => Error reading IRREPR#2  one"},
        {"SPGR P -1\nLITTLE_GROUP 2 1 1\nSG_SYMM: foo\nIRREPR#1  1\nSG_SYMM: -x,-y,-z\n"
         "IRREPR#1  1\nKVEC 0 0 0 GM\n",
         "Operator of the representation block that cannot be read"},
        {"SPGR P -1\nLITTLE_GROUP 2 1 1\nSG_SYMM: x,y,z\nIRREPR#1  1\n",
         "The block ends before its operator 2"},
        {"SPGR P -1\nLITTLE_GROUP 60 1 1\nKVEC 0 0 0 GM\n",
         "The number of operators must be 1 to 48"},
        {"SPGR P 2/m\nKVEC 0 0 0 GM\nSUBL Fe 2\nAt 0.1 0.2 0.3\nAt 0.3 0.3 0.3\n",
         " Fatal error: analysis for site  1"},
        // Two of the four positions of a general orbit: no returning vector for the images of
        // the second atom.
        {"SPGR P 2/m\nKVEC 0 0 0 GM\nSUBL Fe 2\nAt 0.1 0.2 0.3\nAt  -0.1 0.2 -0.3\n",
         "is not among the positions of the site"},
        {"SPGR P 2/m\nKVEC 0 0 0 GM\nSUBL Fe 2\nAt 0.1 0.2 0.3\nAt 0.2 0.4\n",
         "Error reading a position of the SUBL block"},
        {"SPGR P 2/m\nKVEC 0 0 0 GM\nSUBL Fe 3\nAt 0.1 0.2 0.3\n",
         "The file ends before position 2 of the SUBL block"},
        {"SPGR P 2/m\nKVEC 0 0 0 GM\nSUBL Fe 49\n",
         "The number of positions of a SUBL block must be 0 to 48"},
        {"SPGR P 1\nKVEC 0 0 0 GM\n" + many,
         " => Calculation of basis functions omitted ... too many atoms given! "},
        {"SPGR P -1\nKVEC 0 0 0 GM\nATOM Fe Fe 0.1 x\n", " => Error reading the atom position"},
        // A coordinate single precision cannot reduce into the cell (the run used to hang).
        {"SPGR P -1\nKVEC 0 0 0 GM\nATOM Fe Fe 1e8 0.2 0.3\n",
         "A coordinate of the atom is not a finite number of at most 1000 in magnitude"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smb.substr(0, 70));
        std::string console;
        EXPECT_EQ(Run_Job(c.smb, "job", &console), 1);
        EXPECT_TRUE(Contains(console, c.message)) << console;
        EXPECT_EQ(failed_runs::Changed_Outputs(good, "job.smb"), std::vector<std::string>{});
    }
}

// Each numeric field of each keyword, with a number the reader cannot use in its place: the
// run ends at once with status 1, naming the line, and makes no file.
TEST(IrrevoFailedRuns, NumbersThatCannotBeUsedAreRefused) {
    failed_runs::Dotted_Folder folder;
    const std::string head = "SPGR P -1\n";
    // {} marks the field; `counts` fields are counts, where 0 and negatives make no sense
    // (except where given otherwise).
    struct Field {
        std::string smb;
        bool count;
        std::vector<std::string> also;  // further values refused there
    };
    const std::string block_tail = "SG_SYMM: x,y,z\nIRREPR#1  1\nKVEC 0 0 0 GM\n";
    const Field fields[] = {
        {head + "KVEC {} 0 0 GM\n", false, {}},
        {head + "KVEC 0 {} 0 GM\n", false, {}},
        {head + "KVEC 0 0 {} GM\n", false, {}},
        {head + "KVEC 0 0 0 GM\nATOM Fe Fe {} 0.2 0.3\n", false, {}},
        {head + "KVEC 0 0 0 GM\nATOM Fe Fe 0.1 {} 0.3\n", false, {}},
        {head + "KVEC 0 0 0 GM\nATOM Fe Fe 0.1 0.2 {}\n", false, {}},
        {head + "KVEC 0 0 0 GM\nSUBL Fe {}\nAt 0.1 0.2 0.3\n", true, {"-1", "49"}},
        {head + "KVEC 0 0 0 GM\nSUBL Fe 1\nAt {} 0.2 0.3\n", false, {}},
        {head + "KVEC 0 0 0 GM\nSUBL Fe 1\nAt 0.1 0.2 {}\n", false, {}},
        {head + "LITTLE_GROUP {} 1 1\n" + block_tail, true, {"0", "-1", "49"}},
        {head + "LITTLE_GROUP 1 {} 1\n" + block_tail, true, {"0", "-1", "25"}},
        {head + "LITTLE_GROUP 1 1 {}\n" + block_tail, true, {"0", "49", "-49"}},
        {head + "LITTLE_GROUP 1 1 1\nSG_SYMM: x,y,z\nIRREPR#1  {}\nKVEC 0 0 0 GM\n", false, {}},
        {head + "LITTLE_GROUP 1 1 -1\nSG_SYMM: x,y,z\nIRREPR#1  1\nIRREPR#1  {}\nKVEC 0 0 0 GM\n",
         false,
         {}},
        {head + "LITTLE_GROUP 1 1 1\nSG_SYMM: x+{},y,z\nIRREPR#1  1\nKVEC 0 0 0 GM\n", false, {}},
    };
    for (const auto& f : fields) {
        std::vector<std::string> values = failed_runs::Non_Finite;
        values.insert(values.end(), failed_runs::Beyond_Int.begin(), failed_runs::Beyond_Int.end());
        values.insert(values.end(), f.also.begin(), f.also.end());
        for (const auto& v : values) {
            std::string smb = f.smb;
            const std::size_t at = smb.find("{}");
            smb.replace(at, 2, v);
            // The line named is the one that holds the value.
            const std::string place =
                "line " + std::to_string(std::count(smb.begin(), smb.begin() + at, '\n') + 1) +
                " of job.smb";
            SCOPED_TRACE(smb);
            std::string console;
            const failed_runs::Cpu_Stopwatch clock;
            EXPECT_EQ(Run_Job(smb, "job", &console), 1);
            EXPECT_LT(clock.seconds(), 1.0);
            EXPECT_TRUE(Contains(console, place)) << place << "\n" << console;
            EXPECT_EQ(Snapshot().size(), 1u) << console;  // job.smb alone
        }
    }
}

}  // namespace
