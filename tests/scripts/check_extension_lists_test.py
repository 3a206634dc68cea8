#!/usr/bin/env python3
"""scripts/check-extension-lists on a small tree: the tree as written passes, and each list of
pattern-file extensions planted into a scratch copy of it is caught at its file and line."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-extension-lists")

TABLE = (
    'constexpr Names Free_Extensions = {".SIM"};\n'
    'constexpr Names XYSigma_Extensions = {".XY", ".XYS", ".XYE"};\n'
    'constexpr Names CSV_Extensions = {".csv", ".CSV"};\n'
    'constexpr Names Data_File_Search = {".dat", ".uxd", ".csv"};\n'
)

# What a caller may do: ask the table, compare one extension alone (in several spellings too),
# mention extensions in a filter, a message or a comment; and what tests and other programs hold
# is not looked at.
TREE = {
    "library/patterns/pattern_formats.cpp": TABLE,
    "engine/io/open_run_file.cpp":
        '// Tried as ".dat", ".uxd" and ".csv", in the order of the table.\n'
        "void open_data_file() {\n"
        "    for (auto e : quarnel::Data_File_Search_Extensions()) try_open(e);\n"
        '    fail(" ==> Error opening file CODEFIL.DAT(UXD,CSV)");\n'
        "}\n",
    "programs/tervisk/tvsk_main.cpp":
        "void start(const std::string& ext) {\n"
        '    if (ext == ".prf") open_prf();\n'
        '    else if (Upper_Case(ext) == ".DAT" || Format_By_Extension(ext)) open_pattern();\n'
        '    filter = "Input Data File |*.dat;*.xy;*.xys;*.csv|";\n'
        "}\n",
    "programs/tervisk/profiles/tvsk_export.cpp":
        'void export_xy() { ask_name("XY File (*.xys)|*.xys|", ".xys"); }\n'
        'bool is_csv(const std::string& e) { return e == ".csv" || e == ".CSV" || e == "Csv"; }\n',
    "programs/dockline/launching.cpp":
        'void rule() { for (auto e : {".dat", ".xys", ".uxd"}) found(e); }\n',
    "tests/patterns/pattern_formats_test.cpp":
        'const char* cases[] = {".xy", ".XYS", ".csv"};\n',
}

# Each plant: the file, the text added at its end, and the line the check must name.
PLANTS = [
    ("engine/io/open_run_file.cpp",
     'void other() {\n    for (auto e : {std::string(".uxd"), std::string(".csv")}) try_open(e);\n}\n',
     7),
    ("programs/tervisk/tvsk_main.cpp",
     'bool known(const std::string& ext) {\n    return ext == "dat" || ext == "xy" ||\n'
     '           ext == "Xye";\n}\n',
     7),
    ("library/patterns/patterns_text.cpp",
     'const char* const Own[] = {\n    ".sim",\n    ".XYS",\n};\n',
     2),
    ("programs/tervisk/profiles/tvsk_export.cpp",
     '/* ".xy" */ const auto pair = std::pair(".csv", "SIM");\n',
     3),
]


def run_check(tree):
    return subprocess.run([sys.executable, SCRIPT, tree], capture_output=True, text=True)


class Check_Extension_Lists(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="extension.lists.")
        for path, text in TREE.items():
            self.write(path, text)

    def tearDown(self):
        shutil.rmtree(self.tree, ignore_errors=True)

    def write(self, path, text, mode="w"):
        full = os.path.join(self.tree, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, mode, encoding="utf-8") as f:
            f.write(text)

    def test_the_tree_as_written_passes(self):
        result = run_check(self.tree)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")

    def test_each_planted_list_is_caught_at_its_line(self):
        for path, text, line in PLANTS:
            with self.subTest(path=path):
                scratch = tempfile.mkdtemp(prefix="extension.plant.")
                try:
                    for p, t in TREE.items():
                        full = os.path.join(scratch, p)
                        os.makedirs(os.path.dirname(full), exist_ok=True)
                        with open(full, "w", encoding="utf-8") as f:
                            f.write(t)
                    full = os.path.join(scratch, path)
                    os.makedirs(os.path.dirname(full), exist_ok=True)
                    with open(full, "a", encoding="utf-8") as f:
                        f.write(text)
                    result = run_check(scratch)
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertEqual(result.stdout.count("\n"), 1, result.stdout)
                    self.assertTrue(result.stdout.startswith("%s:%d: " % (path, line)),
                                    result.stdout)
                finally:
                    shutil.rmtree(scratch, ignore_errors=True)

    def test_an_extension_added_to_the_table_is_followed(self):
        # ".gsa" is no extension of the table yet: a list of it and ".dat" passes, and fails
        # once a row has it.
        self.write("engine/data/gsas.cpp", 'auto names = {".gsa", ".dat"};\n')
        self.assertEqual(run_check(self.tree).returncode, 0)
        self.write("library/patterns/pattern_formats.cpp",
                   'constexpr Names GSAS_Extensions = {".GSA"};\n', mode="a")
        result = run_check(self.tree)
        self.assertEqual(result.returncode, 1)
        self.assertTrue(result.stdout.startswith("engine/data/gsas.cpp:1: "), result.stdout)

    def test_the_project_passes(self):
        result = run_check(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
