#!/usr/bin/env python3
"""scripts/check-number-readers on a small tree: the tree as written passes, and each number read
outside the grammar planted into a scratch copy of it is caught at its file and line."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-number-readers")

# What the code may do: read a word whole by the grammar, walk a list with the one walk, read a
# file's line as a list, read lines of a stream with getline, write to a stream, shift bits,
# name a conversion in a comment or a message or as a member of its own, keep a field's text for
# a symbol; and the three sites the check excepts, each as it stands.
TREE = {
    "library/numerics/strings_numbers.cpp":
        "bool Read_Number(std::string_view word, float& value, Number_Grammar g) {\n"
        "    const auto r = std::from_chars(word.data(), word.data() + word.size(), value);\n"
        "    return r.ec == std::errc();\n"
        "}\n",
    "library/rawdata/current_instrument.cpp":
        "void repeat_of(std::string_view text, std::size_t i, std::size_t j) {\n"
        "    long long repeat = 1;\n"
        "    repeat = std::stoll(std::string(text.substr(i, std::min<std::size_t>(j - i, 12))));\n"
        "}\n",
    "engine/data/integrated_file.cpp":
        "int count(std::string_view rep, bool digits) {\n"
        "    int n = 0;\n"
        "    if (digits && rep.size() < 7) n = std::stoi(std::string(rep));\n"
        "    return n;\n"
        "}\n",
    "programs/ganterix/text_routines.cpp":
        "int exponent_of(const char* p) {\n"
        "    int exponent = 0;\n"
        "    exponent = std::atoi(p + 1) + 1;\n"
        "    return exponent;\n"
        "}\n",
    "programs/symora/symora_window.cpp":
        "// Not strtod(text) nor atoi(word): the grammar reads the word whole.\n"
        "void read(const std::string& settings) {\n"
        '    Report("sscanf(line) and std::stoi(word) are no readers here");\n'
        "    float x = 0;\n"
        "    if (!quarnel::Read_Number(wk::Dlg_Get_Text(Field), x)) return;\n"
        "    const std::string symbol = wk::Dlg_Get_Text(Symbol_Field);\n"
        "    Set_SpaceGroup(symbol, group);\n"
        "    quarnel::For_Each_List_Value(wk::Dlg_Get_Text(Point), take);\n"
        "    std::istringstream in(settings);\n"
        "    for (std::string line; std::getline(in, line);) lines.push_back(line);\n"
        "    std::ostringstream out;\n"
        "    out << x;\n"
        "    const unsigned bits = mask >> 3;\n"
        "    counter.stoi(3);\n"
        "    int stod_count = 0;\n"
        "}\n",
    "programs/wmarl/run_start.cpp":
        "void job(const std::string& line) {\n"
        "    int job = 0;\n"
        "    if (rt::Read_List(line, job) == rt::IO_OK) Job_Value = job;\n"
        "    std::string text = read_line(unit);\n"
        "    rt::Read_List(text, job);\n"
        "}\n",
}

# Each plant: the file, the text added at its end, and the line of that text the check must
# name. Each conversion of the C and C++ libraries; a read from each kind of input stream; a
# list read of a field's text given as it is, held in a variable, passed to a function of the
# file that list-reads its parameter, and of a cell's and a form control's text; a new site in
# a file that has an exception.
PLANTS = [
    ("programs/layrex/stacking_setup.cpp",
     "double v(const std::string& s) {\n    char* end;\n    return std::strtod(s.c_str(), &end);\n}\n",
     3),
    ("programs/densmap/densmap_input.cpp", "int n = atoi(word.c_str());\n", 1),
    ("programs/tervisk/raw/tvsk_numors.cpp", "void f() {\n    year = std::stoi(text);\n}\n", 2),
    ("engine/data/background_file.cpp",
     'void f() {\n    std::sscanf(line.c_str(), "%f %f", &x, &y);\n}\n', 2),
    ("library/patterns/patterns_instruments.cpp",
     "void f(const std::string& t) {\n    std::istringstream in(t);\n    float v;\n"
     "    if (!(in >> v)) return;\n}\n", 4),
    ("programs/wredumo/red_file.cpp",
     "void f() {\n    std::ifstream file(name);\n    file >> cell;\n}\n", 3),
    ("programs/calcora/calcora_menus.cpp", "void f() {\n    std::cin >> choice;\n}\n", 2),
    ("programs/valoria/valoria_input.cpp",
     "void words(std::istream& in) {\n    std::string w;\n    while (in >> w) add(w);\n}\n", 3),
    ("programs/wirrevo/irreps_window.cpp",
     "void k() {\n    rt::Read_List(wk::Dlg_Get_Text(K_Field), kx, ky, kz);\n}\n", 2),
    ("programs/wirrevo/irreps_window.cpp",
     "void k() {\n    const std::string t = wk::Dlg_Grid_Get_Text(Grid, row, 2);\n"
     "    rt::Read_List(t, kx);\n}\n", 3),
    ("programs/lucerno/lucerno_view_commands.cpp",
     "void d() {\n    GETNUM(*wk::Dlg_Grid_Cell(Grid, 1, 3), reals, ints, n);\n}\n", 2),
    ("programs/dockline/dockline_window.cpp",
     "void f(wk::Dialog_Resource& d) {\n"
     "    Read_Whole_List(wk::Find_Control(d, 1052)->value, shorten);\n}\n", 2),
    ("programs/absentia/checker_window.cpp",
     "std::optional<float> real_of(const std::string& text) {\n    float v = 0.0f;\n"
     "    if (rt::Read_List(text, v) != rt::IO_OK) return std::nullopt;\n    return v;\n}\n"
     "void get() {\n    const auto lambda = real_of(wk::Dlg_Get_Text(Wavelength_Field));\n}\n", 7),
    ("engine/data/integrated_file.cpp", "int g(const std::string& w) { return std::stoi(w); }\n",
     1),
]


def lines_in(text):
    return text.count("\n")


def run_check(tree):
    return subprocess.run([sys.executable, SCRIPT, tree], capture_output=True, text=True)


def write_tree(root, extra=None, leave_out=None):
    for path, text in TREE.items():
        if path == leave_out:
            continue
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)
    if extra:
        path, text = extra
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "a", encoding="utf-8") as f:
            f.write(text)


class Check_Number_Readers(unittest.TestCase):
    def test_the_tree_as_written_passes(self):
        tree = tempfile.mkdtemp(prefix="number.readers.")
        try:
            write_tree(tree)
            result = run_check(tree)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(result.stdout, "")
        finally:
            shutil.rmtree(tree, ignore_errors=True)

    def test_each_planted_read_is_caught_at_its_line(self):
        for path, text, line in PLANTS:
            with self.subTest(path=path, text=text):
                tree = tempfile.mkdtemp(prefix="number.plant.")
                try:
                    write_tree(tree, (path, text))
                    result = run_check(tree)
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertEqual(result.stdout.count("\n"), 1, result.stdout)
                    line += lines_in(TREE.get(path, ""))
                    self.assertTrue(result.stdout.startswith("%s:%d: " % (path, line)),
                                    result.stdout)
                finally:
                    shutil.rmtree(tree, ignore_errors=True)

    def test_an_exception_whose_site_is_gone_is_caught(self):
        tree = tempfile.mkdtemp(prefix="number.gone.")
        try:
            write_tree(tree, leave_out="engine/data/integrated_file.cpp")
            result = run_check(tree)
            self.assertEqual(result.returncode, 1, result.stdout)
            self.assertTrue(result.stdout.startswith("engine/data/integrated_file.cpp: the "
                                                     "exception"), result.stdout)
        finally:
            shutil.rmtree(tree, ignore_errors=True)

    def test_the_project_passes(self):
        result = run_check(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
