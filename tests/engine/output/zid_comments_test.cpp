// The user's comment lines of a control file through successive rewrites: each stays once, where
// it stood, while the writer's own lines (its headers, the Chi2 line) are written anew.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/control/zid_test_support.h"
#include "engine/output/zid_writer.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "numerics/runtime_units.h"
#include "output_test_support.h"

namespace {

using namespace engine;
namespace rt = quarnel::runtime;

// The line with its numbers masked and its blanks squeezed: what stays of a line from run to
// run when only refined values change.
std::string Masked(const std::string& line) {
    std::string out;
    for (const std::string& w : output_test::Words(line)) {
        char* end = nullptr;
        std::strtod(w.c_str(), &end);
        out += (*end == '\0' ? std::string("#") : w) + " ";
    }
    return out;
}

// The user's lines of the fixture, and for each the line that stood before it (not one of
// them).
struct User_Line {
    std::string text, before;
};

std::vector<User_Line> User_Lines(const std::vector<std::string>& fixture,
                                  const std::vector<std::string>& users) {
    std::vector<User_Line> out;
    std::string before;
    for (const std::string& l : fixture) {
        if (std::find(users.begin(), users.end(), l) != users.end())
            out.push_back({l, before});
        else
            before = l;
    }
    return out;
}

class Zid_Comments : public ::testing::Test {
  protected:
    void TearDown() override {
        rt::Close_All_Units();
        Deallocate_Refinement_Arrays();
    }
};

// Seven runs, each reading the file the run before it wrote, changing a refined value and the
// Chi2 and writing the file again over itself; the first reads a file in the one-pattern
// layout, which its rewrite turns into the multi-pattern layout.
TEST_F(Zid_Comments, UserCommentsStayWhereTheyStoodThroughSevenRuns) {
    const std::string fixture =
        output_test::File_Text(std::string(TEST_DATA_DIR) + "/zid/comments.zid");
    const std::vector<std::string> users = {
        "! NaCl from the handbook: a = 5.64 A, B from the last run",
        "! Rwp 12.5 % after 15 cycles",
        "! Cl on 4b, (1/2 1/2 1/2)",
        "! the widths of the instrument file",
        "! end of the job",
    };
    const std::vector<User_Line> placed = User_Lines(output_test::Lines(fixture), users);
    ASSERT_EQ(placed.size(), users.size());
    zid_test::Message_Capture messages;
    zid_test::Control_File file(fixture);
    file.Add("nacl.dat", "");
    std::vector<std::string> first;
    for (int run = 1; run <= 7; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (!rt::Unit_Is_Open(1)) {
            rt::Open_Options how;
            how.status = rt::File_Status::Old;
            how.action = rt::File_Action::Read;
            ASSERT_EQ(rt::Open_Unit(1, "job.zid", how), rt::IO_OK);
        }
        Run_File_Names(0) = "job";
        Run_File_Names(1) = "nacl";
        Data_File_Extensions(1) = ".dat";
        Read_ZID_File();
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << zid_test::Reader_Messages()[0];
        // The Chi2 line of the run before gives the starting Chi2 (the fixture's own: 12.5), to
        // the four figures of the line.
        const float chi2 = run > 1 ? 10.0f / (run - 1) : 12.5f;
        EXPECT_NEAR(Run_Controls.Previous_Chi2, chi2, 5e-4f * chi2);
        Run_Controls.Global_Chi2 = 10.0f / run;
        Atom_Arrays.xl(1, atom_slot::Biso) = 1.2f + 0.1f * run;
        Run_Controls.Zid = 1;
        Write_ZID_File();
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
        rt::Close_Unit(1);

        const std::vector<std::string> lines =
            output_test::Lines(output_test::File_Text("job.zid"));
        std::size_t from = 0;
        for (const User_Line& u : placed) {
            SCOPED_TRACE(u.text);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), u.text), 1);
            const auto at = std::find(lines.begin() + static_cast<long>(from), lines.end(), u.text);
            ASSERT_NE(at, lines.end()) << "out of order";
            from = static_cast<std::size_t>(at - lines.begin());
            // The line before it, the user's lines aside, is the one that stood before it.
            auto before = at;
            while (before != lines.begin() &&
                   std::find(users.begin(), users.end(), *(before - 1)) != users.end())
                --before;
            ASSERT_NE(before, lines.begin());
            EXPECT_EQ(Masked(*(before - 1)), Masked(u.before));
        }
        EXPECT_EQ(output_test::Containing(lines, "! Current global Chi2").size(), 1u);
        // From the first rewrite on the file keeps its lines: nothing doubles or goes.
        std::vector<std::string> masked;
        for (const std::string& l : lines) masked.push_back(Masked(l));
        if (run == 1) first = masked;
        EXPECT_EQ(masked, first);
    }
}

}  // namespace
