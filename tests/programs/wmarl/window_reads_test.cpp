// The head of the control file that wmarl scans before a run (the multi-pattern form, the Job
// value that decides whether a data file is asked for), in one table: tabs read as the blanks
// they stand for; a binary file or one that holds no job is refused naming the file.
#include <string>

#include "run_start.h"
#include "support/window_readers.h"
#include "window_test_support.h"

namespace wmarl_test {

namespace wr = window_readers;
using Window_Reads = Window_Test;

wr::Reading Head_Read(const std::string& file, std::vector<winkit::Message_Box>& boxes) {
    boxes.clear();
    wr::Reading r;
    r.read = wmarl::Scan_Control_File(file);
    for (const auto& b : boxes) r.said += b.text + "\n";
    r.values = "job " + (wmarl::Job_Value ? std::to_string(*wmarl::Job_Value) : "none") +
               "\nmulti " + (engine::Multi_Pattern_Sequence ? "yes" : "no") + "\n";
    return r;
}

TEST_F(Window_Reads, TheHeadOfTheControlFile) {
    const wr::Reader read = [this](const std::string& file) { return Head_Read(file, boxes); };
    const std::string single = "a title\n! a note\n  2   0   1   0   0   1   0   1   0\n";
    const std::string multi = "a title\nNPATT 2 1 1\nW_PAT 1.0 1.0\n  0   5   1   0   0\n";
    wr::Check_Tabs(read, "job.zid", single);
    wr::Check_Tabs(read, "job.zid", multi);
    std::vector<wr::Refused_Case> cases = wr::Not_A_Job(single);
    cases.pop_back();
    cases.push_back({"a title alone", "a title\n", 0});
    wr::Check_Refused(read, "job.zid", cases);
}

// A no-break space, a form feed or a vertical tab reads as a blank; a NUL or a carriage return
// within a line of the head is refused with the file and the line.
TEST_F(Window_Reads, TheHeadOfTheControlFileHoldsTheLineRules) {
    const wr::Reader read = [this](const std::string& file) { return Head_Read(file, boxes); };
    for (const std::string& head :
         {std::string("a title\n! a note\n  2   0   1   0   0   1   0   1   0\n"),
          std::string("a title\nNPATT 2 1 1\nW_PAT 1.0 1.0\n  0   5   1   0   0\n")}) {
        wr::Check_Separators(read, "job.zid", head);
        wr::Check_Line_Faults(read, "job.zid", head);
        wr::Check_Keyword_Ends(read, "job.zid", head);
    }
}

}  // namespace wmarl_test
