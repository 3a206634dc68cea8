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
    # from_chars held against the end of its word, by a structured binding or the result's ptr;
    # a whole file read through its buffer; a shift operator of its own; an output stream under
    # a name of its own; lines of a stream made with auto; a list-reading helper of a file's own
    # lines; and the other excepted sites, each as it stands.
    "library/numerics/kept_lines.cpp":
        "bool Number_Word(std::string_view w) {\n"
        "    double x = 0.0;\n"
        "    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), x);\n"
        "    return ec == std::errc() && end == w.data() + w.size();\n"
        "}\n"
        "bool parse_int(std::string_view item, int& value) {\n"
        "    const char* from = item.data();\n"
        "    const auto r = std::from_chars(from, item.data() + item.size(), value);\n"
        "    return r.ec == std::errc() && r.ptr == item.data() + item.size();\n"
        "}\n"
        "std::string all(std::ifstream& file) {\n"
        "    return std::string((std::istreambuf_iterator<char>(file)),\n"
        "                       std::istreambuf_iterator<char>());\n"
        "}\n",
    "library/numerics/vector_lanes.h":
        "struct Lanes {\n"
        "    int v;\n"
        "    friend Lanes operator>>(Lanes a, int n) { return {a.v >> n}; }\n"
        "};\n"
        "using Listing = std::ostringstream;\n"
        "inline std::string listed(int n) {\n"
        "    Listing out;\n"
        "    out << n;\n"
        "    return out.str();\n"
        "}\n"
        "inline void lines_of(const std::string& text, std::vector<std::string>& lines) {\n"
        "    auto in = std::istringstream(text);\n"
        "    for (std::string l; std::getline(in, l);) lines.push_back(l);\n"
        "}\n",
    "programs/absentia/checker_numbers.cpp":
        "std::optional<float> Real_Of_Text(const std::string& text) {\n"
        "    float v = 0.0f;\n"
        "    if (rt::Read_List(text, v) != rt::IO_OK) return std::nullopt;\n"
        "    return v;\n"
        "}\n"
        "void lines(const std::vector<std::string>& file) {\n"
        "    for (const std::string& line : file) Real_Of_Text(line);\n"
        "}\n",
    "programs/redumo/redumo_reader.h":
        "struct Red_Reader {\n"
        "    std::ifstream file_;\n"
        "    void next();\n"
        "};\n",
    "programs/redumo/redumo_reader.cpp":
        '#include "redumo_reader.h"\n'
        "void Red_Reader::next() {\n"
        "    std::string line;\n"
        "    std::getline(this->file_, line);\n"
        "}\n",
    "library/numerics/strings_numbers.cpp":
        "bool Read_Number(std::string_view word, float& value, Number_Grammar g) {\n"
        "    const auto r = std::from_chars(text, text + k, value);\n"
        "    return r.ec == std::errc();\n"
        "}\n",
    "library/patterns/pattern_numbers.cpp":
        "bool digits(float& value) {\n"
        "    const auto r = std::from_chars(buf, buf + n, value);\n"
        "    return r.ec == std::errc();\n"
        "}\n",
    "library/numerics/runtime_format.cpp":
        "int edit(double& v, double& x, int& e) {\n"
        "    const auto r = std::from_chars(mant, q, v);\n"
        "    std::from_chars(xs, e, x);\n"
        "    std::from_chars(epos + (epos[1] == '+' ? 2 : 1), end, e);\n"
        "    return 0;\n"
        "}\n",
    "library/tables/spacegroup_tables.cpp":
        "std::int32_t To_Int(std::string_view field) {\n"
        "    std::int32_t value = 0;\n"
        "    std::from_chars(field.data(), field.data() + field.size(), value);\n"
        "    return value;\n"
        "}\n",
    "library/winkit/winkit_resource_dialog.cpp":
        "void values() {\n"
        "    colour = Select_Colour(button->property(Colour_Property).toInt());\n"
        "    value = e->property(Put_Value_Property).toFloat();\n"
        "    value = item->data(Put_Value_Role).toFloat();\n"
        "    return item ? item->data(0, Qt::UserRole).toInt() : -1;\n"
        "}\n",
}

# Each plant: the file, the text added at its end, and the line of that text the check must
# name. Each conversion of the C and C++ libraries, of Qt and of wide texts, and one reached
# through a macro, a pointer or a reference; from_chars without its end; a read from each kind
# of input stream and each way to reach one; a source of every suffix; a list read of a field's
# text given as it is, held in a variable, passed to a function of the file or of another file
# that list-reads its parameter (itself or through a further function), and of a cell's and a
# form control's text; a new site in a file that has an exception.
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
    # Qt's conversions of a text, as a member and named.
    ("programs/wirrevo/irreps_window.cpp",
     "void k() {\n    const double kx = QString::fromStdString(text).toDouble();\n}\n", 2),
    ("programs/wirrevo/irreps_window.cpp",
     "void k() {\n    bool ok = false;\n    const double v = QLocale::c().toDouble(text, &ok);\n}\n",
     3),
    ("programs/wirrevo/irreps_window.cpp",
     "double (QLocale::*to)(const QString&, bool*) const = &QLocale::toDouble;\n", 1),
    ("library/winkit/winkit_resource_dialog.cpp",
     "void f(QLineEdit* e) {\n    const float v = e->text().toFloat(&ok);\n}\n", 2),
    # from_chars with its end unchecked: the result let go, or only its error held.
    ("library/crystal/cell_text.cpp",
     "double v(std::string_view w) {\n    double x = 0;\n"
     "    std::from_chars(w.data(), w.data() + w.size(), x);\n    return x;\n}\n", 3),
    ("library/crystal/cell_text.cpp",
     "int n(std::string_view w) {\n    int x = 0;\n"
     "    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), x);\n"
     "    return ec == std::errc() ? x : 0;\n}\n", 3),
    # A conversion behind a macro, a function pointer or a reference.
    ("programs/layrex/stacking_setup.cpp",
     "#define SCAN_TWO sscanf\nvoid f() {\n    SCAN_TWO(line, \"%f %f\", &x, &y);\n}\n", 1),
    ("programs/layrex/stacking_setup.cpp",
     "long (*parse)(const char*, char**, int) = std::strtol;\n", 1),
    ("programs/layrex/stacking_setup.cpp",
     "void f() {\n    auto& parse = strtol;\n    n = parse(s, nullptr, 10);\n}\n", 2),
    # The conversions of wide texts and of a locale.
    ("engine/control/zid_lines.cpp", "float v(const wchar_t* w) { return std::wcstof(w, nullptr); }\n",
     1),
    ("engine/control/zid_lines.cpp",
     "unsigned long v(const wchar_t* w) { return wcstoul(w, nullptr, 10); }\n", 1),
    ("engine/control/zid_lines.cpp",
     "double v(const char* s, locale_t c) { return strtod_l(s, nullptr, c); }\n", 1),
    # Streams: made with auto, made in place, under a name of the tree's, through an iterator,
    # by a call of operator>>, as a member of an object of the file or of a header's class.
    ("library/patterns/patterns_instruments.cpp",
     "void f(const std::string& s) {\n    auto is = std::istringstream(s);\n    double x;\n"
     "    is >> x;\n}\n", 4),
    ("library/patterns/patterns_instruments.cpp",
     "void f(const std::string& s, double& x) {\n    std::istringstream{s} >> x;\n}\n", 2),
    ("library/patterns/patterns_instruments.cpp",
     "using Words = std::istringstream;\nvoid f(const std::string& s) {\n    Words w(s);\n"
     "    int n;\n    w >> n;\n}\n", 5),
    ("library/patterns/patterns_instruments.cpp",
     "void f(std::istream& in) {\n    std::vector<double> v{std::istream_iterator<double>(in), {}};\n}\n",
     2),
    ("library/patterns/patterns_instruments.cpp",
     "void f(std::istream& is) {\n    double x;\n    is.operator>>(x);\n}\n", 3),
    ("library/patterns/patterns_instruments.cpp",
     "struct Reader {\n    std::istringstream in;\n};\nvoid f(Reader& r, double& x) {\n"
     "    r.in >> x;\n}\n", 5),
    ("programs/redumo/redumo_reader.cpp",
     "void Red_Reader::skip() {\n    int n = 0;\n    this->file_ >> n;\n}\n", 3),
    # Any source of C or C++, whatever its suffix.
    ("programs/calcora/calcora_numbers.hpp",
     "inline int n(const char* s) { return std::atoi(s); }\n", 1),
    ("engine/data/extra_reader.cc", "double d(const std::string& s) { return std::stod(s); }\n",
     1),
    # A list read of a field through a second helper of the file, and through a helper of another
    # file.
    ("programs/absentia/checker_window.cpp",
     "std::optional<float> real_of(const std::string& text) {\n    float v = 0.0f;\n"
     "    if (rt::Read_List(text, v) != rt::IO_OK) return std::nullopt;\n    return v;\n}\n"
     "float value_of(const std::string& t) { return real_of(t).value_or(0.0f); }\n"
     "void get() {\n    const float lambda = value_of(wk::Dlg_Get_Text(Wavelength_Field));\n}\n",
     8),
    ("programs/absentia/checker_window.cpp",
     "void get() {\n    const auto lambda = Real_Of_Text(wk::Dlg_Get_Text(Wavelength_Field));\n}\n",
     2),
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

    def test_every_name_and_suffix_it_promises_is_caught(self):
        # Each conversion of the families the check names, each Qt conversion, each kind of input
        # stream, and a source under each suffix it reads.
        conversions = ["%s%s%s" % (a, b, c) for a in ("str", "wcs")
                       for b in ("tod", "tof", "told", "tol", "toul", "toll", "toull", "toimax",
                                 "toumax") for c in ("", "_l")]
        conversions += ["atof", "atoi", "atol", "atoll", "_atoi64", "_wtoi", "stod", "stof",
                        "stold", "stoi", "stol", "stoul", "stoll", "stoull", "scanf", "sscanf",
                        "fscanf", "vsscanf", "vscanf", "vfscanf", "swscanf", "wscanf", "fwscanf",
                        "vswscanf", "sscanf_s", "num_get"]
        plants = [("programs/rigidor/rigidor_text.cpp", "x = %s(s);\n" % c) for c in conversions]
        plants += [("programs/rigidor/rigidor_text.cpp", "x = text.%s();\n" % c)
                   for c in ("toDouble", "toFloat", "toInt", "toUInt", "toLong", "toULong",
                             "toLongLong", "toULongLong", "toShort", "toUShort")]
        plants += [("programs/rigidor/rigidor_text.cpp",
                    "void f(std::%s& in) {\n    in >> x;\n}\n" % t)
                   for t in ("istringstream", "stringstream", "wistringstream", "wstringstream",
                             "ifstream", "fstream", "wifstream", "wfstream", "istream", "wistream",
                             "iostream", "wiostream", "ispanstream", "spanstream")]
        plants += [("programs/rigidor/rigidor_text" + suffix, "int n = atoi(s);\n")
                   for suffix in (".c", ".cc", ".cpp", ".cxx", ".c++", ".h", ".hh", ".hpp",
                                  ".hxx", ".h++", ".inc", ".inl", ".ipp", ".tcc", ".tpp")]
        for path, text in plants:
            with self.subTest(path=path, text=text):
                tree = tempfile.mkdtemp(prefix="number.name.")
                try:
                    write_tree(tree, (path, text))
                    result = run_check(tree)
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertEqual(result.stdout.count("\n"), 1, result.stdout)
                    line = 2 if text.startswith("void") else 1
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
