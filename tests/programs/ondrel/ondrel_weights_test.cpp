// A pattern's weight typed in the Patterns dialog and saved into the user's own file: the W_PAT
// line alone changes, with the weight's digits, also where the writer's three decimals would cut
// them; a weight that leaves the refined patterns nothing to weigh (their sum 0, which no reader
// takes back) is refused at OK, naming the field, with the job and the file as they were.

#include <string>
#include <vector>

#include "engine/storage/data_model.h"
#include "ondrel_dialogs.h"
#include "ondrel_test_support.h"
#include "support/save_table.h"

namespace {

using namespace ondrel;
using console_test::Read_File;
using console_test::Write_File;
using engine::Pattern_Block;

class Weights : public ondrel_test::Editor_Test {
  protected:
    // garnet as a user keeps it: a note after its weight and a tab after the keyword of the
    // line after it, CRLF ends and no end after the last line.
    std::string Dressed_Garnet() {
        Copy_Example("garnet");
        const std::string text = Read_File("garnet.zid");
        const std::vector<std::string> lines = save_table::Lines_Of(text);
        std::size_t w_pat = 0;
        while (w_pat < lines.size() && !lines[w_pat].starts_with("W_PAT")) ++w_pat;
        EXPECT_LT(w_pat, lines.size());
        const std::string dressed = save_table::Dressed(text, w_pat, "   ! my weight", w_pat + 2);
        Write_File("garnet.zid", dressed);
        return dressed;
    }
    // The weight typed, then OK; true when the dialog closed.
    bool Type_Weight(const std::string& typed) {
        bool closed = false;
        scripts[Patterns_Dialog] = [&] {
            winkit::Dlg_Put_Text(1132, typed);
            winkit::Dlg_Press_Button(1);
            closed = !winkit::Dlg_Open(Patterns_Dialog);
            if (!closed) {
                // The value typed stays in the field for the user to mend.
                EXPECT_EQ(winkit::Dlg_Get_Text(1132), typed);
                winkit::Dlg_Press_Button(2);
            }
        };
        Editor_Button(1004);
        return closed;
    }
};

// The file's W_PAT line holds "1.0000" (right-aligned, ending in column 14); the new weight
// stands where it stood, with its digits, the note after it kept.
TEST_F(Weights, A_Weight_Typed_Is_Saved_With_Its_Digits_In_Its_Own_Line) {
    const struct {
        const char* typed;
        const char* line;  // the W_PAT line saved
    } cases[] = {
        {"0.1234", "W_PAT   0.1234   ! my weight"},
        {"0.0004", "W_PAT   0.0004   ! my weight"},
        {"4e-4", "W_PAT   0.0004   ! my weight"},
        {"0.98765", "W_PAT  0.98765   ! my weight"},
        // Three decimals are the writer's own layout of a weight.
        {"0.25", "W_PAT    0.250   ! my weight"},
        {"1", "W_PAT   1.0000   ! my weight"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string original = Dressed_Garnet();
        boxes.clear();
        Start({"garnet.zid"});
        ASSERT_TRUE(Type_Weight(c.typed));
        EXPECT_EQ(boxes, std::vector<std::string>{});
        winkit::Trigger_Dialog_Command(40008);
        ASSERT_TRUE(Job_Saved);
        const std::string saved = Read_File("garnet.zid");
        const std::vector<std::string> was = save_table::Lines_Of(original),
                                       now = save_table::Lines_Of(saved);
        const std::vector<std::size_t> changed = save_table::Changed_Lines(original, saved);
        if (std::string(c.typed) == "1") {
            EXPECT_EQ(saved, original);
        } else {
            ASSERT_EQ(changed.size(), 1u) << saved;
            EXPECT_EQ(now[changed[0]], c.line);
        }
        EXPECT_TRUE(save_table::Same_Line_Ends(original, saved));
        // The file saved reads back, as the engine weighs it: the one pattern's weight is 1.
        winkit::Close_Dialog_Window();
        boxes.clear();
        Start({"garnet.zid"});
        EXPECT_EQ(boxes, std::vector<std::string>{});
        EXPECT_EQ(Pattern_Block.W_PAT(1), 1.0f);
        winkit::Close_Dialog_Window();
    }
}

// A weight of 0 on the one refined pattern leaves the reader nothing to divide by: OK refuses it
// naming the field, the dialog stays open with the text typed, and a save afterwards leaves the
// file byte for byte. 1e-400, which the field would hold as 0, is refused as below what the field
// can hold, the same way.
TEST_F(Weights, A_Weight_That_Leaves_Nothing_To_Weigh_Is_Refused) {
    const std::string sum =
        " in the field Weight of the pattern was not stored, give a refined "
        "pattern a weight above 0";
    const struct {
        const char* typed;
        std::string box;  // the first box shown
        std::size_t boxes = 1;
    } cases[] = {
        {"0", "The weights of the refined patterns sum to 0: 0" + sum},
        {"0.0", "The weights of the refined patterns sum to 0: 0.0" + sum},
        {"-0", "The weights of the refined patterns sum to 0: -0" + sum},
        {"0.00000", "The weights of the refined patterns sum to 0: 0.00000" + sum},
        // As a damaged form: the kit's word on the number, then the dialog's on the field.
        {"1e-400",
         "The number 1e-400 in the field Weight of the pattern is below what the field can hold: "
         "1e-400",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string original = Dressed_Garnet();
        boxes.clear();
        Start({"garnet.zid"});
        EXPECT_FALSE(Type_Weight(c.typed));
        ASSERT_EQ(boxes.size(), c.boxes);
        EXPECT_EQ(boxes[0], c.box);
        EXPECT_EQ(Pattern_Block.W_PAT(1), 1.0f);
        EXPECT_FALSE(Job_Modified);
        winkit::Trigger_Dialog_Command(40008);
        EXPECT_EQ(Read_File("garnet.zid"), original);
        winkit::Close_Dialog_Window();
    }
}

// A job of two patterns whose weights 3.0 and 1.0 the reader shares out as 0.75 and 0.25, with a
// note after them and a tab in the next record, CR LF ends: one weight typed, the save changes the
// W_PAT line alone, which then holds the weights as the job weighs them; the data name (tof, of
// tof.int), the second pattern's muR of 0 and its flags come back as they were written.
TEST_F(Weights, A_Weight_Typed_In_A_Job_Of_Two_Patterns_Changes_Its_Line_Alone) {
    const struct {
        int pattern;
        const char* typed;
        const char* line;     // the W_PAT line saved, "" for none changed
        float first, second;  // the weights the file saved reads as
    } cases[] = {
        {2, "0.5", "W_PAT 0.750 0.500   ! my weights", 0.6f, 0.4f},
        {1, "0.25", "W_PAT 0.250 0.250   ! my weights", 0.5f, 0.5f},
        {1, "1", "W_PAT 1.000 0.250   ! my weights", 0.8f, 0.2f},
        {2, "0.1234", "W_PAT 0.750 0.1234   ! my weights", 0.75f / 0.8734f, 0.1234f / 0.8734f},
        {2, "0.2500", "", 0.75f, 0.25f},  // the weight shown, typed again
    };
    const std::string text = Read_File(std::string(READER_FIXTURES_DIR) + "/multi_cw_tof.zid");
    const std::vector<std::string> lines = save_table::Lines_Of(text);
    std::size_t w_pat = 0;
    while (w_pat < lines.size() && !lines[w_pat].starts_with("W_PAT")) ++w_pat;
    ASSERT_LT(w_pat, lines.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pattern) + ": " + c.typed);
        const std::string original = save_table::Dressed(text, w_pat, "   ! my weights", w_pat + 2);
        Write_File("multi.zid", original);
        Write_File("cw.xy", "10 1\n");
        Write_File("tof.int", "1 2 3\n");
        boxes.clear();
        Start({"multi.zid"});
        ASSERT_EQ(boxes, std::vector<std::string>{});
        ASSERT_EQ(Pattern_Block.W_PAT(1), 0.75f);
        scripts[Patterns_Dialog] = [&] {
            if (c.pattern == 2) winkit::Dlg_Press_Button(1140);
            winkit::Dlg_Put_Text(1132, c.typed);
            winkit::Dlg_Press_Button(1);
        };
        Editor_Button(1004);
        winkit::Trigger_Dialog_Command(40008);
        EXPECT_EQ(boxes, std::vector<std::string>{});
        const std::string saved = Read_File("multi.zid");
        const std::vector<std::size_t> changed = save_table::Changed_Lines(original, saved);
        if (*c.line == '\0') {
            EXPECT_EQ(saved, original);
        } else {
            ASSERT_EQ(changed, std::vector<std::size_t>{w_pat}) << saved;
            EXPECT_EQ(save_table::Lines_Of(saved)[w_pat], c.line);
        }
        EXPECT_TRUE(save_table::Same_Line_Ends(original, saved));
        for (const char* kept : {"\ntof\r\n", " 0.3000   40.00    0.0000  0.0000\r\n",
                                 "\r\n   0   0   1   0   0   0   1  10   0   0   0\r\n"})
            EXPECT_NE(saved.find(kept), std::string::npos) << kept;
        winkit::Close_Dialog_Window();
        boxes.clear();
        Start({"multi.zid"});
        EXPECT_EQ(boxes, std::vector<std::string>{});
        EXPECT_FLOAT_EQ(Pattern_Block.W_PAT(1), c.first);
        EXPECT_FLOAT_EQ(Pattern_Block.W_PAT(2), c.second);
        winkit::Close_Dialog_Window();
    }
}

// With another refined pattern weighed, a weight of 0 is a pattern left out of the sum, and OK
// stores it.
TEST_F(Weights, A_Zero_Weight_Beside_Another_Pattern_Is_Stored) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    engine::Dimensions.Number_of_Patterns = 2;
    engine::Run_Controls.Single_Pattern_Form = false;
    Pattern_Block.W_PAT(2) = 0.5f;
    EXPECT_TRUE(Type_Weight("0"));
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(Pattern_Block.W_PAT(1), 0.0f);
    EXPECT_TRUE(Job_Modified);
}

}  // namespace
