// The input of irrevo: representation blocks read back from the irreps irrevo computes, the
// file code, keywords and generators (bad input is in irrevo_failed_runs_test.cpp).
#include <sstream>

#include "irrevo_test_support.h"

namespace {

using namespace irrevo_test;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The LITTLE_GROUP block of the irreps in the records: amplitudes and, with phases, a phase
// line per irrep (negative dimensions).
std::string Little_Group_Block(bool with_phases) {
    // Reads the records of the last run, so the text has to be made before another job replaces
    // them. A minus sign on a dimension announces the phase lines: a two-dimensional irrep is
    // written as -2 with phases and as 2 without.
    const auto& L = irrevo::Little_Group_Irreps;
    std::ostringstream out;
    out << "LITTLE_GROUP " << L.op_count << " " << L.irrep_count;
    for (int i = 1; i <= L.irrep_count; ++i)
        out << " " << (with_phases ? -L.irrep_dims(i) : L.irrep_dims(i));
    out << "\n";
    out.precision(9);
    for (int g = 1; g <= L.op_count; ++g) {
        out << "SG_SYMM: " << L.op_symbol(g) << "\n";
        for (int i = 1; i <= L.irrep_count; ++i) {
            const int d = L.irrep_dims(i);
            std::ostringstream amp, ph;
            // The elements go out row by row on one line. The index orders differ: Irrep_Element
            // takes irrep, operator, row, column, while irrep_phase takes row, column, operator,
            // irrep.
            for (int r = 1; r <= d; ++r)
                for (int c = 1; c <= d; ++c) {
                    const auto z = irrevo::Irrep_Element(i, g, r, c);
                    if (with_phases) {
                        amp << " " << std::abs(z);
                        ph << " " << L.irrep_phase(r, c, g, i);
                    } else {
                        // Without phases only the rounded real part is written, so this form suits
                        // irreps whose elements are 0, 1 or -1; any fraction or imaginary part
                        // would be lost.
                        amp << " " << std::lround(z.real());
                    }
                }
            out << "IRREPR#" << i << " " << amp.str() << "\n";
            // The phase line repeats the tag of its irrep and must follow the amplitude line
            // directly, since the order alone tells the two apart.
            if (with_phases) out << "IRREPR#" << i << " " << ph.str() << "\n";
        }
    }
    return out.str();
}

std::vector<int> Multiplicities() {
    // Returns a copy in the order of the irreps, which stays valid when the next run overwrites
    // the shared records.
    std::vector<int> m;
    for (int nu = 1; nu <= irrevo::Little_Group_Irreps.irrep_count; ++nu)
        m.push_back(irrevo::Gamma_Multiplicities.N_G(nu));
    return m;
}

TEST(IrrevoInput, ReadBlocksGiveTheDecompositionOfTheComputedIrreps) {
    Scratch_Directory dir;
    // The K case needs phases: a threefold rotation in a two-dimensional unitary irrep cannot be
    // written with 0, 1 and -1 alone.
    struct Case {
        const char *group, *kvec, *atom;
        bool phases;
    } cases[] = {
        {"P n m a", "0 0 0 GM", "Mn Mn 0 0 0.5", false},
        {"P 4/m m m", "0 0 0 GM", "Ni Ni 0.5 0 0.21", false},
        {"P 63/m m c", "0.333333 0.333333 0 K", "Co Co 0.1 0.2 0.25", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        const std::string tail = std::string("BASIR AXI\nATOM ") + c.atom + "\n";
        ASSERT_EQ(Run_Job(std::string("SPGR ") + c.group + "\nKVEC " + c.kvec + "\n" + tail), 0);
        const auto computed = Multiplicities();
        // Both this text and the multiplicities above must be taken before the second run, which
        // refills the records they come from.
        const std::string block = Little_Group_Block(c.phases);
        ASSERT_EQ(
            Run_Job(std::string("SPGR ") + c.group + "\n" + block + "KVEC " + c.kvec + "\n" + tail),
            0);
        // Shows that the second run really used the block; had it computed the irreps again, the
        // equal multiplicities below would prove nothing.
        EXPECT_TRUE(irrevo::Irreps_Job.irreps_read);
        EXPECT_EQ(Multiplicities(), computed);
        EXPECT_TRUE(Contains(Read_File("job.zbk"), "LIST  OF  READ  LITTLE GROUP  OPERATORS"));
        EXPECT_FALSE(Contains(Read_File("job.zbk"), "Warning! less basis functions"));
    }
}

TEST(IrrevoInput, FileCodes) {
    Scratch_Directory dir;
    const std::string smb = "SPGR P -1\nKVEC 0 0 0 GM\n";
    // Only a.qkf has an atom, so the number of sites tells which of the two files was read: 1 for
    // a.qkf, 0 for a.smb.
    Write_File("a.qkf", smb + "ATOM Fe Fe 0.1 0.2 0.3\n");
    Write_File("a.smb", smb);
    {
        Console_Capture capture;
        // The text from the exclamation mark on is a comment, and the code is just a.
        EXPECT_EQ(irrevo::Run_Irrevo({"a!a comment"}), 0);
    }
    EXPECT_EQ(irrevo::Irreps_Site_Table.site_count, 1);  // a.qkf read before a.smb
    {
        Console_Capture capture;
        EXPECT_EQ(irrevo::Run_Irrevo({"a.smb"}), 0);
    }
    EXPECT_EQ(irrevo::Irreps_Site_Table.site_count, 0);
    Write_File("b.txt", smb);
    {
        // With no argument the code is read from the prompt, here fed by the capture. An extension
        // other than .qkf or .smb is accepted when it is given in full, and the outputs take the
        // stem b.
        Console_Capture capture("b.txt\n");
        EXPECT_EQ(irrevo::Run_Irrevo({}), 0);
    }
    EXPECT_TRUE(std::filesystem::exists("b.zbk"));
    EXPECT_TRUE(std::filesystem::exists("b.mld"));
    // A code in a directory whose name has a dot keeps the whole path of its outputs.
    std::filesystem::create_directory("run.1");
    Write_File("run.1/c.smb", smb);
    {
        Console_Capture capture;
        EXPECT_EQ(irrevo::Run_Irrevo({"run.1/c.smb"}), 0);
    }
    EXPECT_TRUE(std::filesystem::exists("run.1/c.zbk"));
    EXPECT_TRUE(std::filesystem::exists("run.1/c.mld"));
    {
        Console_Capture capture("\n");
        EXPECT_EQ(irrevo::Run_Irrevo({}), 1);
        EXPECT_NE(capture.text().find(" => No code of an input file given"), std::string::npos);
    }
    // An empty code must not lead to output files named by their extension alone.
    EXPECT_FALSE(std::filesystem::exists(".zbk"));
    // An input that does not exist, or gives no propagation vector, stops the run and makes no
    // output; a stem with a dot of its own is the stem of its file.
    Write_File("empty.smb", "");
    Write_File("job.v2.smb", smb);
    for (const char* code : {"nosuch.qkf", "nosuch", "empty"}) {
        Console_Capture capture;
        EXPECT_EQ(irrevo::Run_Irrevo({code}), 1) << code;
        // The message has to name the input: six characters give nosuch for the first two codes,
        // and the whole of empty, which is shorter.
        EXPECT_NE(capture.text().find(std::string(code).substr(0, 6)), std::string::npos);
    }
    for (const char* output : {"nosuch.zbk", "nosuch.mld", "empty.zbk", "empty.mld"})
        EXPECT_FALSE(std::filesystem::exists(output)) << output;
    {
        Console_Capture capture;
        // The ending .v2 must not be taken for an extension: the input is job.v2.smb, and the
        // report keeps the full stem.
        EXPECT_EQ(irrevo::Run_Irrevo({"job.v2"}), 0);
    }
    EXPECT_TRUE(std::filesystem::exists("job.v2.zbk"));
}

}  // namespace

namespace {

using namespace irrevo_test;

TEST(IrrevoInput, KeywordsInAnyCaseAndSnappedPropagationVectors) {
    Scratch_Directory dir;
    ASSERT_EQ(Run_Job("title  a test\nspgr P -1\nkvec 0.4995 0 -0.3334 T\n"), 0);
    const auto& k = irrevo::Irreps_Job.k_vector;
    // The value 0.4995 is 0.0005 away from 1/2 and is moved onto it, and -0.3334 likewise onto
    // -1/3.
    EXPECT_FLOAT_EQ(k(1), 0.5f);
    EXPECT_FLOAT_EQ(k(2), 0.0f);
    EXPECT_FLOAT_EQ(k(3), -1.0f / 3);
    // A label of one letter is stored right-aligned in two characters; GM below fills both.
    EXPECT_EQ(irrevo::Irreps_Job.k_label, " T");
    EXPECT_EQ(irrevo::Irreps_Job.title, "a test");
    // Here 0.502 is 0.002 away from 1/2 and stays as given. TITLE2 is not the TITLE keyword and
    // the # line is not read as a KVEC, so the empty title also shows that nothing is left from
    // the run before.
    ASSERT_EQ(Run_Job("SPGR P -1\nKVEC 0.502 0 0 GM\nTITLE2 ignored\n# KVEC 0 0 0\n"), 0);
    EXPECT_FLOAT_EQ(irrevo::Irreps_Job.k_vector(1), 0.502f);
    EXPECT_EQ(irrevo::Irreps_Job.k_label, "GM");
    EXPECT_TRUE(irrevo::Irreps_Job.title.empty());
}

TEST(IrrevoListing, SeitzSymbols) {
    // The translation is written with one letter per fraction, p for 1/2 and s for 1/4, so (1/2,
    // 0, 1/4) becomes p0s. The direction of the axis appears in the symbol, but its shift of 1/4
    // does not.
    EXPECT_EQ(irrevo::Make_Seitz_Symbol("-x+1/2,-y,z+1/4", " 2 ( 0, 0, z) ->  h4", "2 1/4,0,z"),
              "{2_00z|p0s}");
    EXPECT_EQ(irrevo::Make_Seitz_Symbol("-x,-y,-z", "-1            -> h25", "-1 0,0,0"),
              "{-1|000}");
    // A pure translation leaves the part before the bar empty, and a negative component keeps its
    // sign: -1/2 becomes -p.
    EXPECT_EQ(irrevo::Make_Seitz_Symbol("x,y-1/2,z", "", "t (0,-1/2,0)"), "{|0-p0}");
}

}  // namespace

namespace {

using namespace irrevo_test;

TEST(IrrevoInput, GeneratorsAndSplitOrbits) {
    Scratch_Directory dir;
    const std::string tail = "KVEC 0 0 0 GM\nBASIR AXI\nATOM Mn Mn 0 0 0.5\n";
    ASSERT_EQ(Run_Job("SPGR P n m a\n" + tail), 0);
    // Taken now, because the run with generators replaces the multiplicities.
    const std::vector<int> from_symbol = {irrevo::Gamma_Multiplicities.N_G(1),
                                          irrevo::Gamma_Multiplicities.N_G(3),
                                          irrevo::Gamma_Multiplicities.N_G(5)};
    ASSERT_EQ(Run_Job("GEN  -x+1/2,-y,z+1/2;-x,y+1/2,-z;-x,-y,-z\n" + tail), 0);
    EXPECT_EQ(irrevo::Little_Group_Irreps.op_count, 8);
    EXPECT_EQ(irrevo::Irreps_Site_Table.site(1).atom_count, 4);
    // The four Mn atoms have 12 components, and the eight irreps of this group at k = 0 are
    // one-dimensional, so the plain sum of the multiplicities is 12, however the irreps are
    // numbered.
    int total = 0;
    for (int nu = 1; nu <= irrevo::Little_Group_Irreps.irrep_count; ++nu)
        total += irrevo::Gamma_Multiplicities.N_G(nu);
    EXPECT_EQ(total, 12);
    EXPECT_EQ(from_symbol, (std::vector<int>{3, 3, 3}));
    // At K of P 63/m m c the 24 positions of a general orbit form two orbits of G_k.
    ASSERT_EQ(Run_Job("SPGR P 63/m m c\nKVEC 0.333333 0.333333 0 K\nBASIR AXI\n"
                      "ATOM Fe Fe 0.1 0.27 0.3\n"),
              0);
    // G_k at K has 12 of the 24 rotations, hence two orbits of 12 atoms each, and the last label
    // is Fe2_12: the orbit number follows the atom's name, then the number within the orbit.
    ASSERT_EQ(irrevo::Irreps_Site_Table.site_count, 2);
    EXPECT_EQ(irrevo::Irreps_Site_Table.site(1).atom_label(1), "Fe1_1");
    EXPECT_EQ(irrevo::Irreps_Site_Table.site(2).atom_label(12), "Fe2_12");
    const std::string report = Read_File("job.zbk");
    EXPECT_NE(report.find("   -> The atom site:    Fe is split in  2 orbits"), std::string::npos);
    EXPECT_NE(report.find(" => No. of sites:    2"), std::string::npos);
    // At a general k of P m -3 m every one of the 48 positions is an orbit of its own; from
    // the tenth on the label carries two digits.
    ASSERT_EQ(Run_Job("SPGR P m -3 m\nKVEC 0.1 0.2 0.3 GP\nATOM Fe Fe 0.1 0.27 0.33\n"), 0);
    ASSERT_EQ(irrevo::Irreps_Site_Table.site_count, 48);
    EXPECT_EQ(irrevo::Irreps_Site_Table.site(9).atom_label(1), "Fe9_1");
    EXPECT_EQ(irrevo::Irreps_Site_Table.site(48).atom_label(1), "Fe48_1");
}

}  // namespace
