// The head of the control file that wmarl scans before a run (the multi-pattern form, the Job
// value that decides whether a data file is asked for), in one table: tabs read as the blanks
// they stand for; a binary file or one that holds no job is refused naming the file.
#include <string>

#include "engine/control/zid_reader.h"
#include "engine/io/run_io.h"
#include "engine/storage/engine_dimensions.h"
#include "engine/storage/job_defaults.h"
#include "engine/storage/pattern_block.h"
#include "engine/storage/run_arrays.h"
#include "numerics/findfmt.h"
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

// The head saved with a UTF-8 byte-order mark reads as without it, as marl reads the file; a
// line padded to 100 000 characters reads as the short one, or is refused naming the file and
// the line.
TEST_F(Window_Reads, TheHeadOfTheControlFileWithAByteOrderMarkOrALongLine) {
    const wr::Reader read = [this](const std::string& file) { return Head_Read(file, boxes); };
    for (const std::string& head :
         {std::string("a title\n! a note\n  2   0   1   0   0   1   0   1   0\n"),
          std::string("a title\nNPATT 2 1 1\nW_PAT 1.0 1.0\n  0   5   1   0   0\n")})
        wr::Check_Mark_And_Long_Line(read, "job.zid", head);
}

// marl's reading of the file's form and, in the single-pattern form, of its Job number: the
// engine's reader on the whole control file open on unit 1, as its run reads it.
wr::Reading Marl_Reads(const std::string& file) {
    namespace rt = quarnel::runtime;
    wr::Reading r;
    engine::Reset_Job_Defaults();
    engine::Engine_Error = false;
    quarnel::FindFMT_Error_Code = 0;
    quarnel::FindFMT_Messages.nlines = 0;
    if (rt::Open_Unit(1, file, {rt::File_Status::Old, rt::File_Action::Read}) != rt::IO_OK) {
        r.said = "cannot open " + file;
        return r;
    }
    try {
        engine::Read_ZID_File();
        r.read = !engine::Engine_Error && quarnel::FindFMT_Error_Code == 0;
        r.said = std::string(quarnel::Trimmed(engine::Engine_Error_Text));
    } catch (const engine::Run_Stop& stop) {
        r.said = stop.what();
    }
    if (rt::Unit_Is_Open(1)) rt::Close_Unit(1);
    engine::Engine_Error = false;
    r.values = engine::Run_Controls.Single_Pattern_Form
                   ? "single, job " + std::to_string(engine::Pattern_Block.Job(1)) + "\n"
                   : std::string("multi-pattern\n");
    return r;
}

// A whole job saved with a UTF-8 byte-order mark, and its first, middle and last lines each
// padded to 100 000 characters: the window finds the form (and the single form's Job number)
// marl reads, or refuses the file naming it where marl does.
TEST_F(Window_Reads, TheControlFileWithAByteOrderMarkOrALongLineReadsAsMarlReadsIt) {
    engine::Read_Dimension_File();
    engine::Allocate_Refinement_Arrays();
    const wr::Reader window = [this](const std::string& file) {
        wr::Reading r = Head_Read(file, boxes);
        r.values = engine::Multi_Pattern_Sequence
                       ? std::string("multi-pattern\n")
                       : "single, job " +
                             (wmarl::Job_Value ? std::to_string(*wmarl::Job_Value) : "none") + "\n";
        return r;
    };
    const fs::path fap = fs::path(EXAMPLES_DIR) / "fap";
    wr::Check_Mark_And_Long_Line(
        window, "fap.zid", console_test::Read_File(fap / "fap.zid"),
        {.console = Marl_Reads, .others = {{"FAP.XRA", console_test::Read_File(fap / "FAP.XRA")}}});
    engine::Deallocate_Refinement_Arrays();
}

}  // namespace wmarl_test
