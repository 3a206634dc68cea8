// wvaloria's keyword file at its extremes, opened as the user opens it: every number of every line
// set to the largest and smallest values its reader takes and just beyond. A job that opens
// shows every field of the form whole (the distances and the tolerance, which the form writes in
// fields of its own, were asterisks past 99.999 and 9999.999); a value beyond is refused naming
// the file and the line, and the form shows what it showed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bv_job.h"
#include "bv_window.h"
#include "support/console_files.h"
#include "support/number_inventory_window.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
namespace inv = number_inventory;

// Open, the file chosen in the folder: read where the job took the file's text.
inv::Outcome Open_In_Window() {
    return inv::Window_Run([] {
        wk::Set_File_Dialog_Responder(
            [](const wk::File_Dialog&) { return (fs::current_path() / "job.qkf").string(); });
        wk::Trigger_Dialog_Command(wvaloria::Open_Command);
        wk::Set_File_Dialog_Responder(nullptr);
        return wvaloria::BV_Job.Source_Text == console_test::Read_File("job.qkf") ? 0 : 1;
    });
}

inv::Program Job(const std::string& instructions) {
    inv::Program p;
    p.job = {{"job.qkf",
              "Title rutile job\nCell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
              "Atom Ti1 Ti+4 0 0 0 0.4 0.125\nAtom O1 O-2 0.3048 0.3048 0 0.5 0.25\n" +
                  instructions}};
    p.run = Open_In_Window;
    return p;
}

// The fields of the job's lines the form holds as texts for valoria (the map's line, the user's
// parameters), which valoria's inventory reads: each value, beyond single precision too, is
// shown as it was written, and the form shows it whole.
std::vector<inv::Field> Fields(const inv::Program& p) {
    std::vector<inv::Field> fields = inv::Every_Number(p, "job.qkf");
    for (inv::Field& f : fields) {
        if (f.line.rfind("MAP ", 0) != 0 && f.line.rfind("BVEL ", 0) != 0 &&
            f.line.rfind("BVPARM ", 0) != 0)
            continue;
        for (const inv::Extreme_Case& c : inv::Extreme_Cases(f)) f.extremes.taken.push_back(c.text);
    }
    return fields;
}

class Wvaloria_Extremes : public ::testing::Test {
  protected:
    fs::path previous = fs::current_path();
    void SetUp() override { unsetenv("MARLINDE"); }
    void TearDown() override {
        wk::Close_Dialog_Window();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_File_Dialog_Responder(nullptr);
        fs::current_path(previous);
    }
};

TEST_F(Wvaloria_Extremes, EveryFieldAtItsExtremesOpensWholeOrIsRefused) {
    for (const std::string instructions :
         {"DISTANCE\nDMAX 3.2 0.5\nTOL 20\nBVPARM TI+4 O-2 1.815 0.37\n",
          "SOFTBVS\nMAP 8 8 8 LI+1 4.0 0.2\n", "BVEL 8 8 8 LI+1 4.0 0.2\n"}) {
        SCOPED_TRACE(instructions);
        wvaloria::Start_BV_Window({});
        const inv::Program p = Job(instructions);
        inv::Check_Extremes(p, Fields(p));
        wk::Close_Dialog_Window();
    }
}

}  // namespace
