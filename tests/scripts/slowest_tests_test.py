#!/usr/bin/env python3
"""scripts/slowest-tests on a build folder of its own making: the slowest tests of the log in
order of their times, each with its own limit or the run's, those above half their limit marked;
and whatever it cannot read is said, with status 0."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "slowest-tests")


def entry(number, name, seconds, ending="Test Passed."):
    return (f"{number}/4 Testing: {name}\n{number}/4 Test: {name}\n"
            f'Command: "/b.d/t" "--gtest_filter={name}"\nDirectory: /b.d\n'
            f'"{name}" start time: Jan 02 17:40 UTC\nOutput:\n' + "-" * 58 + "\n"
            "Test time = 1.00 sec\n"  # a line of the test's own output, not ctest's
            f"<end of output>\nTest time = {seconds:7.2f} sec\n" + "-" * 58 + f"\n{ending}\n"
            f'"{name}" end time: Jan 02 17:41 UTC\n\n')


LOG = ("Start testing: Jan 02 17:40 UTC\n" + "-" * 58 + "\n" +
       entry(1, "Fast.One", 0.5) + entry(2, "t.shuffled.1of3", 700.0) +
       entry(3, "Slow.Part/2of4", 160.0) + entry(4, "Hung.Test", 300.02, "Test Failed.") +
       "End testing: Jan 02 17:52 UTC\n")

# The test files CMake writes: a test's own TIMEOUT among its properties, in the top folder's
# file, in a subfolder's and in the file GoogleTest's discovery writes; the others have none.
TEST_FILES = {
    "CTestTestfile.cmake": 'subdirs("tests")\n',
    os.path.join("tests", "t.d", "CTestTestfile.cmake"):
        'add_test([=[t.shuffled.1of3]=] "/b.d/t" "--gtest_shuffle")\n'
        'set_tests_properties([=[t.shuffled.1of3]=] PROPERTIES  ENVIRONMENT "GTEST_TOTAL_SHARDS=3"'
        ' LABELS "shuffled" TIMEOUT "1200" WORKING_DIRECTORY "/b.d")\n'
        'set_tests_properties([=[Fast.One]=] PROPERTIES  WORKING_DIRECTORY "/b.d")\n',
    os.path.join("tests", "t.d", "t[1]_tests.cmake"):
        'add_test( [==[Slow.Part/2of4]==] /b.d/t [==[--gtest_filter=Slow.Part/2of4]==])\n'
        'set_tests_properties( [==[Slow.Part/2of4]==] PROPERTIES WORKING_DIRECTORY /b.d'
        ' SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n'
        'set_tests_properties( [==[Hung.Test]==] PROPERTIES LABELS "TIMEOUT" TIMEOUT "250")\n',
}


class SlowestTests(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(suffix=".d")
        self.build = os.path.join(self.scratch.name, "build.dev")
        os.makedirs(os.path.join(self.build, "Testing", "Temporary"))
        for name, text in TEST_FILES.items():
            path = os.path.join(self.build, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)

    def tearDown(self):
        self.scratch.cleanup()

    def run_script(self, *args):
        return subprocess.run([sys.executable, SCRIPT, self.build, *args],
                              capture_output=True, text=True, check=False)

    def write_log(self, text):
        with open(os.path.join(self.build, "Testing", "Temporary", "LastTest.log"), "w",
                  encoding="utf-8") as out:
            out.write(text)

    def test_the_slowest_in_order_with_their_limits(self):
        self.write_log(LOG)
        result = self.run_script("--count", "3")
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = [line.split() for line in result.stdout.splitlines()[1:]]
        self.assertEqual([row[5] for row in rows],
                         ["t.shuffled.1of3", "Hung.Test", "Slow.Part/2of4"])
        # Its own limit, else the run's: 700 of 1200 s, 300.02 of 250 s and 160 of 300 s.
        self.assertEqual([(row[0], row[2]) for row in rows],
                         [("700.0", "1200"), ("300.0", "250"), ("160.0", "300")])
        self.assertEqual([row[4] for row in rows], ["58%", "120%", "53%"])
        self.assertTrue(all(result.stdout.splitlines()[k + 1].endswith("above half its limit")
                            for k in range(3)), result.stdout)
        self.assertIn("of 4 tests", result.stdout.splitlines()[0])

    def test_the_run_limit_is_the_one_given(self):
        self.write_log(LOG)
        result = self.run_script("--count", "10", "--timeout", "400")
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = [line.split() for line in result.stdout.splitlines()[1:]]
        self.assertEqual(len(rows), 4)
        self.assertEqual(rows[2][2], "400")
        self.assertFalse(rows[2][-1] == "limit")  # 160 of 400 s is not above half
        self.assertEqual(rows[3][5], "Fast.One")

    def test_what_it_cannot_read_is_said_with_status_0(self):
        result = self.run_script()
        self.assertEqual(result.returncode, 0)
        self.assertIn("no test times", result.stdout)
        self.write_log("Start testing: Jan 02 17:40 UTC\n")
        result = self.run_script()
        self.assertEqual(result.returncode, 0)
        self.assertIn("holds no test times", result.stdout)
        # Without the test files, every limit is the run's; the log is left as it was.
        self.write_log(LOG)
        os.remove(os.path.join(self.build, "tests", "t.d", "CTestTestfile.cmake"))
        result = self.run_script("--count", "1")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines()[-1].split()[2], "300")
        with open(os.path.join(self.build, "Testing", "Temporary", "LastTest.log"),
                  encoding="utf-8") as log:
            self.assertEqual(log.read(), LOG)

if __name__ == "__main__":
    unittest.main()
