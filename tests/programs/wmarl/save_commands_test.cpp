// The window's one command that writes files of the job's folder, Run: the run's outputs are
// the engine's, written beside the job; the window itself writes none of the job's files, so the
// control file the user wrote (notes after values, tabs, CRLF ends, no final line end) is left
// byte for byte, in a folder whose path holds dots.

#include "window_test_support.h"

namespace wmarl_test {

using Save_Commands = Window_Test;

TEST_F(Save_Commands, Run_Leaves_The_Users_Control_File_Byte_For_Byte) {
    fs::create_directories(dir / "u.v1" / "job.d");
    const std::string own = "stand-in job mine\r\n  0  5  0   ! my flags\r\ncycles\t3";
    write("u.v1/job.d/mine.zid", own);
    write("u.v1/job.d/mine.dat", "chi2 1.5\n");
    wmarl::Start_Up({(dir / "u.v1" / "job.d" / "mine.zid").string()});
    ASSERT_TRUE(wmarl::Loaded);
    const int runs = stand_in::Runs;
    for (int round = 0; round < 2; ++round) {
        wmarl::Handle_Command(wmarl::Menu_Run);
        EXPECT_EQ(stand_in::Runs, runs + round + 1);
        EXPECT_EQ(read(dir / "u.v1" / "job.d" / "mine.zid"), own);
    }
}

}  // namespace wmarl_test
