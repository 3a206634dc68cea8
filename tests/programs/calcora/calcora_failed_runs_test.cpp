// Answers calcora cannot use: every numeric answer of the menus, with a number that cannot be
// used in its place, is refused with the prompt's message within a second and the session goes
// on; the files a good session wrote in a folder whose path holds dots stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calcora_test_support.h"
#include "support/failed_runs.h"

namespace {

using namespace calcora_test;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const std::string Cubic = "5\n1\n1\nc\n5 5 5 90 90 90\n\n0\n";

TEST(Calcora_Failed_Runs, AnswersThatCannotBeUsedLeaveTheFilesOfAGoodSession) {
    failed_runs::Dotted_Folder folder;
    Run_Calcora("2\n5\nP 1\n5 5 5 90 90 90\n0.1 0.3\nlist.txt\n0 0\n0\n0\n\n");
    Run_Calcora("1\n2\nP 21/c\nf\n0\n0\n\n");
    auto before = failed_runs::Snapshot();
    ASSERT_TRUE(before.count("list.txt") && before.count("symoper.dat"));
    std::filesystem::create_directory("folder.txt");
    console_test::Write_File("far.qkf",
                             "Cell 5 5 5 90 90 90\nSpgr P 1\nAtom Fe1 Fe 2e30 0 0 0.5 1\n");
    before = failed_runs::Snapshot();
    const struct {
        std::string session, message;
    } cases[] = {
        {"2\n5\nP 1\n5 5 NaN 90 90 90\n\n\n", " -> Error in the unit cell parameters ... retry!"},
        {"2\n5\nP 1\n5 5 5 90 90 90\n0.1 Inf\n\n0 0\n0\n0\n\n",
         " -> Error in the limits ... retry!"},
        {"2\n5\nP 1\n5 5 5 90 90 90\n0.1 0.3\nfolder.txt\n\n0 0\n0\n0\n\n",
         " => The file \"folder.txt\" cannot be written ... retry!"},
        {"3\n2\nnosuch.qkf\n\n\n0\n0\n\n", " => File: nosuch.qkf  does not exist!"},
        {"3\n2\nfar.qkf\n\n\n0\n0\n\n",
         " => Atom Fe1: a coordinate is not a finite number of at most 1000 in magnitude "
         "(line 3 of far.qkf): Atom Fe1 Fe 2e30 0 0 0.5 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        const failed_runs::Cpu_Stopwatch clock;
        const std::string out = Run_Calcora(c.session);
        EXPECT_LT(clock.seconds(), 1.0);
        EXPECT_TRUE(Has(out, c.message)) << out;
        EXPECT_EQ(failed_runs::Differences(before, failed_runs::Snapshot()),
                  std::vector<std::string>{});
    }
}

// Each numeric answer of the reflections and geometry menus (the menus read every number
// through one parser): a number that is not finite, or an integer beyond what the listings and
// searches take, gets the prompt's message.
TEST(Calcora_Failed_Runs, NumbersThatCannotBeUsedAreRefused) {
    failed_runs::Dotted_Folder folder;
    struct Prompt {
        std::string before;  // the session up to the answer
        std::string answer;  // with {} for the field
        std::string after;   // the rest of the session, to its end
        std::string message;
        bool integers;
    };
    const std::string end_geometry = "\n\n\n\n0\n0\n\n";
    const Prompt prompts[] = {
        {"2\n5\nP 1\n", "{} 5 5 90 90 90", "\n\n\n", " -> Error in the unit cell parameters",
         false},
        {"2\n5\nP 1\n", "5 5 5 90 {} 90", "\n\n\n", " -> Error in the unit cell parameters", false},
        {"2\n5\nP 1\n5 5 5 90 90 90\n", "{} 0.3", "\n\n0 0\n0\n0\n\n", " -> Error in the limits",
         false},
        {"2\n3\nP 1\n", "1 {} 0", "\n\n0 0 0\n0\n0\n\n", " -> Error in the indices", false},
        {"5\n1\n1\nc\n", "5 {} 5 90 90 90", "\n\n0\n0\n0\n\n", " -> Error in the unit cell", false},
        {"5\n2\n", "{} 0 0", end_geometry, " -> Error in the indices", true},
        {"5\n2\n1 0 0\n", "0 0 {}", end_geometry, " -> Error in the indices", true},
        {Cubic + "3\n", "{} 0 0", end_geometry, " -> Error in the indices", false},
        {Cubic + "11\n", "1 {} 0", end_geometry, " -> Error in the indices", true},
        {Cubic + "11\n1 0 0\n", "0 0 {}", end_geometry, " -> Error in the indices", true},
        {Cubic + "11\n1 0 0\n0 0 1\n", "0 {}", end_geometry, " -> Error in ang1-ang2", false},
        {Cubic + "11\n1 0 0\n0 0 1\n0 180\n", "{}", end_geometry, " -> Error in dmin", false},
        {"5\n12\n", "0 {} 0", end_geometry, " -> Error in the angles", false},
        {Cubic + "12\n0 0 0\n", "{} 0 1", end_geometry, " -> Error in the components", false},
        {Cubic + "9\n", "0 {} 1", end_geometry, " -> Error in the indices", true},
        {Cubic + "10\n", "{} 0 1", end_geometry, " -> Error in the indices", true},
    };
    for (const auto& p : prompts) {
        std::vector<std::string> values = failed_runs::Non_Finite;
        if (p.integers) values.insert(values.end(), {"2147483648", "-2147483649", "1000", "-1000"});
        for (const auto& v : values) {
            std::string answer = p.answer;
            answer.replace(answer.find("{}"), 2, v);
            SCOPED_TRACE(p.before + answer);
            const failed_runs::Cpu_Stopwatch clock;
            const std::string out = Run_Calcora(p.before + answer + p.after);
            EXPECT_LT(clock.seconds(), 1.0);
            EXPECT_TRUE(Has(out, p.message)) << out;
        }
    }
    // Searches that would not end are refused: planes of a zone down to a tiny d-spacing, and
    // lattice vectors of a plane up to a long distance.
    std::string out = Run_Calcora(Cubic + "11\n1 0 0\n0 0 1\n0 180\n0.0001" + end_geometry);
    EXPECT_TRUE(Has(out, " -> The search would try more than  2.0E+06 planes")) << out;
    // Just inside the bound (dmin 0.07 on the 5 A cube: 73 x 145 x 145 triples) the search runs
    // and reaches the box's edge k = nint(5 / 0.07 + 1) = 72: (1 72 0) meets (1 0 0) at
    // 180 - acos(1 / sqrt(1 + 72^2)) = 90.796 degrees.
    out = Run_Calcora(Cubic + "11\n1 0 0\n0 0 1\n0 180\n0.07" + end_geometry);
    EXPECT_FALSE(Has(out, " -> The search would try more than")) << out;
    EXPECT_TRUE(Has(out, "    #    3  (hkl):   1  72   0  Angle:   90.796 degrees")) << out;
    out = Run_Calcora(Cubic + "10\n1 0 0\n90\n90\n90\n100000\n1" + end_geometry);
    EXPECT_TRUE(Has(out, " -> The plane would hold more than 2500 lattice vectors")) << out;
    EXPECT_EQ(failed_runs::Snapshot().size(), 0u);
}

}  // namespace
