// The walk of dockline's forms: the settings (programs, labels and the prefix, all texts), the
// dimensions of the engine's arrays (four spin boxes and the fraction of the windows, which
// refuses every damaged form of a number naming the field, the dimension file kept) and the
// script to run (a text).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dockline_window.h"
#include "launcher_settings.h"
#include "support/form_walk.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;

const std::vector<form_walk::Form> Dockline_Forms = {
    {.title = "Settings for Marlinde Suite Toolbar",
     .texts = {{1014},
               {1015},
               {1001},
               {1003},
               {1053},
               {1005},
               {1019},
               {1020},
               {1023},
               {1024},
               {1027},
               {1045}}},
    {.title = "Setting the dimensions of Marlinde Arrays",
     .numbers = {{.id = 1048, .integer = true},
                 {.id = 1049, .integer = true},
                 {.id = 1050, .integer = true},
                 {.id = 1051, .integer = true},
                 {.id = 1052}}},
    {.title = "Running a Script File or a Program", .texts = {{1046}}},
};

TEST(Dockline_Form_Walk, EveryFormIsKnownAndItsNumbersReadWholeOrRefusedNamingTheField) {
    const fs::path dir = fs::path(TEST_OUTPUT_DIR) / "dockline form walk.v1";
    const fs::path previous = fs::current_path();
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    {
        const window_test::Own_Walk_Places places(dir);
        unsetenv("MARLINDE");
        std::ofstream(dir / "job.zid") << "TITLE one\n";
        // The dimension file beside the job, where a launcher without an installation keeps it.
        std::ofstream(dir / "marlinde.dim")
            << "MaxPOINT  = 50000     ! points\nMaxREFLX  = 20000     ! reflections\n"
               "MaxPARAM  =   300     ! parameters\nMaxOVERL  =  2000     ! overlaps\n"
               "shorten   =  0.7      ! wmarl\n";
        dockline::Start_Launcher({"job.zid"}, dockline::System_Environment());
        const form_walk::Walk walk = form_walk::Walk_Forms(
            Dockline_Forms, {.leave_out = {"Exit"}, .stand_ins = dir / "walk bin"});
        EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
        EXPECT_EQ(walk.reached.size(), Dockline_Forms.size()) << window_test::Joined(walk.reached);
        if (wk::Main_Window_Open()) wk::Close_Main_Window();
    }
    wk::Set_Message_Box_Responder(nullptr);
    wk::Set_Form_Responder(nullptr);
    wk::Set_File_Dialog_Responder(nullptr);
    wk::Set_Directory_Responder(nullptr);
    setenv("PATH", old_path.c_str(), 1);
    fs::current_path(previous);
}

}  // namespace
