#include "numerics/runtime_system.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace rt = quarnel::runtime;

TEST(RuntimeSystem, CpuTimeAdvancesWithWork) {
    double t0 = rt::Cpu_Time();
    volatile double x = 0;
    for (int i = 0; i < 20000000; ++i) x = x + 1.0 / (i + 1);
    EXPECT_GT(rt::Cpu_Time(), t0);
}

TEST(RuntimeSystem, DateTimeFieldsInRange) {
    rt::Date_Time d = rt::Local_Date_Time();
    EXPECT_GE(d.year, 2024);
    EXPECT_TRUE(d.month >= 1 && d.month <= 12);
    EXPECT_TRUE(d.day >= 1 && d.day <= 31);
    EXPECT_TRUE(d.hour >= 0 && d.hour <= 23 && d.minute <= 59 && d.second <= 60);
    EXPECT_TRUE(d.millisecond >= 0 && d.millisecond <= 999);
}

TEST(RuntimeSystem, EnvironmentAndArguments) {
    setenv("MARLINDE_TEST_VAR", "/opt/marlinde", 1);
    EXPECT_EQ(rt::Get_Environment("MARLINDE_TEST_VAR"), "/opt/marlinde");
    EXPECT_EQ(rt::Get_Environment("MARLINDE_SURELY_UNSET_VAR"), "");
    const char* argv[] = {"marl", "job1", "seq 1 5"};
    rt::Set_Command_Line(3, argv);
    EXPECT_EQ(rt::Command_Argument_Count(), 2);
    EXPECT_EQ(rt::Get_Command_Argument(2), "seq 1 5");
    EXPECT_EQ(rt::Get_Command_Argument(3), "");
    EXPECT_EQ(rt::Operating_System, "LINU");
}

TEST(RuntimeSystem, ProcessesStartWithoutAShell) {
    EXPECT_EQ(rt::Start_Process({"true"}, rt::Start_Mode::Hidden_Wait), 0);
    EXPECT_EQ(rt::Start_Process({"sh", "-c", "exit 3"}, rt::Start_Mode::Hidden_Wait), 3);
    // Shell metacharacters in an argument stay plain text.
    EXPECT_EQ(rt::Start_Process({"test", "a;b", "=", "a;b"}, rt::Start_Mode::Hidden_Wait), 0);
    EXPECT_EQ(rt::Start_Process({"/no/such/program"}, rt::Start_Mode::Hidden_Wait), -1);
    EXPECT_FALSE(rt::Process_Message.empty());
    EXPECT_EQ(rt::Start_Process({}, rt::Start_Mode::Shown_Wait), -1);
}
