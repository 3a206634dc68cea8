// irrevo reads the words of its lines as the user wrote them: the symbol of a SPGR line and the
// generators of a GEN line whole (a run of blanks or tabs parts two words of the symbol as one
// blank does), an operator of a representation block whole, and a value that begins before the
// column from which its line's values are read from where it begins.
#include <string>
#include <vector>

#include "irrevo_test_support.h"

namespace {

using namespace irrevo_test;

const std::string Sites = "KVEC 0.5 0 0 X\nBASIR AXI\nATOM Fe Fe 0.1 0.2 0.3\n";

// A symbol written with runs of blanks or tabs between its words, or standing far along its
// line: the run gives the report and the block of the symbol written with single blanks, and
// builds the group of its number (cut at a width, F m -3 m read as F m -3, No. 202).
TEST(IrrevoWords, TheSymbolOfTheSpaceGroupIsReadWhole) {
    Scratch_Directory dir;
    struct Case {
        const char* symbol;
        int number;
        std::vector<std::string> written;
    };
    const std::vector<Case> cases = {
        {"P -1", 2, {"P" + std::string(74, ' ') + "-1", "P\t-1", "P \t -1", "  P   -1  "}},
        {"F m -3 m", 225, {"F m -3" + std::string(7, ' ') + "m", "F\tm\t-3\tm"}},
        {"P 1 21/c 1", 14, {"P 1 21/c" + std::string(30, ' ') + "1", "P  1  21/c  1"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run_Job("SPGR " + std::string(c.symbol) + "\n" + Sites), 0) << c.symbol;
        EXPECT_EQ(irrevo::Irreps_Space_Group.Number, c.number) << c.symbol;
        const std::string report = Read_File("job.zbk"), block = Read_File("job.mld");
        for (const std::string& w : c.written) {
            std::string console;
            ASSERT_EQ(Run_Job("SPGR " + w + "\n" + Sites, "job", &console), 0) << w << console;
            EXPECT_EQ(irrevo::Irreps_Job.group_symbol, c.symbol) << w;
            EXPECT_EQ(irrevo::Irreps_Space_Group.Number, c.number) << w;
            EXPECT_EQ(Read_File("job.zbk"), report) << w;
            EXPECT_EQ(Read_File("job.mld"), block) << w;
        }
    }
}

// The generators of a GEN line read whole: after a single blank (its first character was lost),
// with blanks inside and between them past the 120 columns the list was cut at and past the 30
// characters each generator was cut at. Each gives the group of P n m a and its decomposition
// of the 4c site; more generators than the group is built from are refused with the line.
TEST(IrrevoWords, TheGeneratorsAreReadWhole) {
    Scratch_Directory dir;
    const std::string tail = "KVEC 0 0 0 GM\nBASIR AXI\nATOM Mn Mn 0.1 0.25 0.3\n";
    ASSERT_EQ(Run_Job("SPGR P n m a\n" + tail), 0);
    const auto multiplicities = [] {
        std::vector<int> m;
        for (int nu = 1; nu <= irrevo::Little_Group_Irreps.irrep_count; ++nu)
            m.push_back(irrevo::Gamma_Multiplicities.N_G(nu));
        return m;
    };
    const std::vector<int> from_symbol = multiplicities();
    const std::string wide(40, ' ');
    for (const std::string& gen :
         {std::string("GEN -x+1/2,-y,z+1/2;-x,y+1/2,-z;-x,-y,-z"),
          "GEN  -x+1/2,-y,z+1/2;" + wide + "-x,y+1/2,-z;" + wide + "-x,-y,-z",
          std::string("GEN  -x + 1/2 , -y , z + 1/2 ; -x , y + 1/2 , -z ; -x , -y , -z")}) {
        std::string console;
        ASSERT_EQ(Run_Job(gen + "\n" + tail, "job", &console), 0) << gen << console;
        EXPECT_EQ(irrevo::Little_Group_Irreps.op_count, 8) << gen;
        EXPECT_EQ(irrevo::Irreps_Site_Table.site(1).atom_count, 4) << gen;
        EXPECT_EQ(multiplicities(), from_symbol) << gen;
    }
    std::string many = "GEN  x,y,z";
    for (int i = 0; i < irrevo::Max_Generators; ++i) many += ";-x,-y,-z";
    std::string console;
    EXPECT_EQ(Run_Job(many + "\n" + tail, "job", &console), 1);
    EXPECT_NE(console.find("line 1 of job.smb"), std::string::npos) << console;
}

// An operator of a LITTLE_GROUP block read whole, with blanks that take it past the 20
// characters it was cut at: the same little group, irreps and decomposition as without them.
TEST(IrrevoWords, AnOperatorOfABlockIsReadWhole) {
    Scratch_Directory dir;
    const auto block = [](const std::string& inversion) {
        return "SPGR P -1\nLITTLE_GROUP 2 2 1 1\nSG_SYMM: x,y,z\nIRREPR#1  1\nIRREPR#2  1\n"
               "SG_SYMM: " +
               inversion + "\nIRREPR#1  1\nIRREPR#2  -1\n" + Sites;
    };
    ASSERT_EQ(Run_Job(block("-x,-y,-z")), 0);
    const std::string block_file = Read_File("job.mld");
    const int n1 = irrevo::Gamma_Multiplicities.N_G(1), n2 = irrevo::Gamma_Multiplicities.N_G(2);
    std::string console;
    ASSERT_EQ(Run_Job(block("-x ,       -y ,       -z"), "job", &console), 0) << console;
    EXPECT_EQ(irrevo::Little_Group_Irreps.op_rotation(2),
              (quarnel::IMat3{{-1, 0, 0, 0, -1, 0, 0, 0, -1}}));
    EXPECT_EQ(irrevo::Gamma_Multiplicities.N_G(1), n1);
    EXPECT_EQ(irrevo::Gamma_Multiplicities.N_G(2), n2);
    EXPECT_EQ(Read_File("job.mld"), block_file);
}

// The values of a SUBL position line are read from column 5 and those of a block's operator and
// matrix lines from column 10, the front end writing a word before them (At, SG_SYMM:,
// IRREPR#1). A value written from an earlier column is read from where it begins (At 1.25 was
// read as .25, At -0.5 as 0.5); one that runs on from the line's first word into those columns
// is refused with the line.
TEST(IrrevoWords, AValueBeforeItsColumnIsReadFromWhereItBegins) {
    Scratch_Directory dir;
    const std::string head = "SPGR P 1\nKVEC 0.5 0 0 X\nBASIR AXI\nSUBL Co 1\n";
    for (const char* position : {"-0.5 0.25 0.125", "1.25 0.5 0.5"}) {
        ASSERT_EQ(Run_Job(head + "At   " + position + "\n"), 0) << position;
        const std::string report = Read_File("job.zbk"), block = Read_File("job.mld");
        std::string console;
        ASSERT_EQ(Run_Job(head + "At " + position + "\n", "job", &console), 0) << console;
        EXPECT_EQ(Read_File("job.zbk"), report) << position;
        EXPECT_EQ(Read_File("job.mld"), block) << position;
    }
    struct Refused {
        std::string job;
        int line;
    };
    const std::vector<Refused> refused = {
        {head + "0.125 0.5 0.5 1\n", 5},
        {"SPGR P -1\nLITTLE_GROUP 1 1 1\nSG_SYMM:x,y,z\nIRREPR#1  1\nKVEC 0 0 0 GM\n", 3},
        {"SPGR P -1\nLITTLE_GROUP 2 1 1\nSG_SYMM: x,y,z\nIRREPR#1  1\nSG_SYMM: -x,-y,-z\n"
         "IRREPR#1-1\nKVEC 0 0 0 GM\n",
         6},
    };
    for (const Refused& r : refused) {
        std::string console;
        EXPECT_EQ(Run_Job(r.job, "job", &console), 1) << r.job;
        EXPECT_NE(console.find("line " + std::to_string(r.line) + " of job.smb"), std::string::npos)
            << console;
    }
}

}  // namespace
