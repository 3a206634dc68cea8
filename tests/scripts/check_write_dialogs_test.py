#!/usr/bin/env python3
"""scripts/check-write-dialogs on a small tree: the tree as written passes, and each write of a
name from an open dialog, and each save dialog without a question, planted into a scratch copy
of it is caught at its file and line."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-write-dialogs")

# What a program may do: read the file an open dialog names (an ifstream, fopen "rb", a loader),
# put it into a field, keep it for a later read; write a file named in a save dialog with its
# question on, or with its own Yes/No box, or through one of the kit's choosers that ask; write
# a file of its own beside a read named in an open dialog; hand the name to another function;
# and name a dialog or a write in a comment or a message.
TREE = {
    "programs/densmap/densmap_input.cpp":
        "void Save_Input() {\n"
        "    const auto chosen = winkit::Choose_Save_Name(d, \".inp\", p.Input_File);\n"
        "    if (!chosen) return;\n"
        "    p.Input_File = std::string(quarnel::Trimmed_Both(*chosen));\n"
        "    const auto fou = winkit::Open_File_Dialog(\n"
        "        {\"Fourier Reflections File|*.fou|\", \"\", \"Load Reflections File\"});\n"
        "    if (fou) p.Reflection_File = std::string(quarnel::Trimmed_Both(*fou));\n"
        "    rt::Replace_File(p.Input_File, Fourier_Input_Save_Text());\n"
        "}\n",
    "programs/densmap/densmap_dialog.cpp":
        "namespace densmap {\n"
        "namespace {\n"
        "void Browse() {\n"
        "    if (const auto chosen = winkit::Open_File_Dialog(d))\n"
        "        winkit::Dlg_Put_Text(Atom_File_Field, *chosen);\n"
        "}\n"
        "}  // namespace\n"
        "// Not std::ofstream out(*Open_File_Dialog(d)): \"Open_File_Dialog\" shows no new name.\n"
        "void Show_Listing() {\n"
        "    const auto chosen = winkit::Open_File_Dialog(d);\n"
        "    std::ifstream in(*chosen);\n"
        "    FILE* f = std::fopen(chosen->c_str(), \"rb\");\n"
        "    rt::Replace_File(Settings_File_Path(), settings);\n"
        "    Fail(\"Cannot write \" + *chosen);\n"
        "    Show_Text_File(*chosen);\n"
        "}\n"
        "}  // namespace densmap\n",
    "programs/tervisk/profiles/tvsk_export.cpp":
        "std::optional<std::string> ask_name() {\n"
        "    auto name = winkit::Save_File_Dialog(d, false);\n"
        "    if (fs::exists(*name) &&\n"
        "        winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Question, 1, q,\n"
        "                            t) != 1)\n"
        "        return std::nullopt;\n"
        "    return name;\n"
        "}\n"
        "void Write_Listing(const std::string& name) { rt::Whole_File out(name); out.Close(); }\n"
        "void Show_Text_File(const std::string& name) { std::ifstream in(name); }\n"
        "std::optional<std::string> choose(const std::string& title) {\n"
        "    auto name = winkit::Open_File_Dialog({\"All|*|\", \"\", title});\n"
        "    if (!name) return std::nullopt;\n"
        "    return std::string(quarnel::Trimmed(*name));\n"
        "}\n"
        "class Exporter {\n"
        "  public:\n"
        "    void Export() {\n"
        "        const auto name = winkit::Save_File_Dialog(f);\n"
        "        const auto other = winkit::Save_File_Dialog(f, true);\n"
        "        if (name) winkit::Write_PostScript(surface, *name, message);\n"
        "        if (other) Write_Listing(*other);\n"
        "        if (const auto read = choose(\"Show\")) Show_Text_File(*read);\n"
        "    }\n"
        "};\n",
    "programs/ondrel/ondrel_irf_template.cpp":
        "void Irf_Template() {\n"
        "    auto save = [&](const std::string& file) {\n"
        "        const auto target = winkit::Save_Target(file + \".irf\", own, D, \".irf\");\n"
        "        rt::Whole_File written(*target);\n"
        "    };\n"
        "    handlers.button = [&](int button) {\n"
        "        const auto chosen = winkit::Save_File_Dialog(D, false);\n"
        "        if (chosen) winkit::Dlg_Put_Text(1460, *chosen);\n"
        "        return false;\n"
        "    };\n"
        "}\n",
    "programs/tervisk/plot/tvsk_generic.cpp":
        "void Export_Generic_Plot() {\n"
        "    const auto chosen = winkit::Choose_Export_Name(d, name_of);\n"
        "    std::ofstream(*chosen) << picture;\n"
        "}\n"
        "int Read_Generic() {\n"
        "    const auto name = winkit::Open_Files_Dialog(d);\n"
        "    for (const auto& file : *name) read_generic_file(file, true);\n"
        "    return 0;\n"
        "}\n",
}

# Each plant: the file, the text added at its end, and the line of that text the check must
# name. A name from an open dialog written by an ofstream, by Replace_File through a trimmed copy
# in a record, by fopen "w" under another extension, by a Whole_File in a lambda of the function,
# by the kit's PostScript writer, copied onto, opened as a unit to replace, written in a loop
# over the names of a dialog of several, and as the dialog's result itself; handed to a function
# of another file that writes it, or to one that hands it on to such a function; returned by a
# function of another file that took it from the dialog, and written by its caller; a save
# dialog without its question in a function that asks none, with the question's flag a
# variable, in a member function.
PLANTS = [
    ("programs/densmap/densmap_plot.cpp",
     "void Export_View() {\n    const auto chosen = winkit::Open_File_Dialog(d);\n"
     "    if (!chosen) return;\n    std::ofstream out(*chosen);\n}\n", 4),
    ("programs/densmap/densmap_maps.cpp",
     "void Save_Map(Program& p) {\n"
     "    if (auto name = wk::Open_File_Dialog({\"Map|*.map|\", \"\", \"Save\"})) {\n"
     "        p.Text_Map_File = std::string(quarnel::Trimmed_Both(*name));\n"
     "        rt::Replace_File(p.Text_Map_File, text);\n    }\n}\n", 4),
    ("programs/densmap/densmap_dialog.cpp",
     "void Export_Text() {\n    auto chosen = Open_File_Dialog(d);\n"
     "    const std::string target = With_Extension(*chosen, \".ps\");\n"
     "    FILE* f = std::fopen(target.c_str(), \"w\");\n}\n", 4),
    ("programs/lucerno/lucerno_commands.cpp",
     "void Export() {\n    const auto name = winkit::Open_File_Dialog(d);\n"
     "    auto write = [&] { rt::Whole_File out(*name); out.Close(); };\n    write();\n}\n", 3),
    ("programs/tervisk/model3d/tvsk_model3d.cpp",
     "namespace tervisk {\nvoid Print_Model() {\n"
     "    const auto name = winkit::Open_File_Dialog(f);\n"
     "    if (!winkit::Write_PostScript(s, *name, message)) return;\n}\n}\n", 4),
    ("programs/tervisk/runs/tvsk_pdf.cpp",
     "bool Copy_Input(const std::string& from) {\n"
     "    const auto to = winkit::Open_File_Dialog(d);\n"
     "    std::error_code ec;\n"
     "    fs::copy_file(from, *to, fs::copy_options::overwrite_existing, ec);\n"
     "    return !ec;\n}\n", 4),
    ("programs/difrago/difrago_window.cpp",
     "void Keep() {\n    const auto chosen = wk::Open_File_Dialog(d);\n"
     "    rt::Open_Unit(7, *chosen, {rt::File_Status::Replace});\n}\n", 3),
    ("programs/tervisk/plot/tvsk_generic.cpp",
     "void Write_All() {\n    const auto chosen = winkit::Open_Files_Dialog(d);\n"
     "    for (const std::string& file : *chosen)\n        rt::Whole_File{file}.Close();\n}\n", 4),
    ("programs/wredumo/red_window.cpp",
     "void Save_Red() {\n    rt::Replace_File(*wk::Open_File_Dialog(d), text);\n}\n", 2),
    ("programs/absentia/checker_window.cpp",
     "void Keep_List() {\n    const auto chosen = wk::Open_File_Dialog(d);\n"
     "    if (chosen) Write_Listing(*chosen);\n}\n", 3),
    ("programs/absentia/checker_window.cpp",
     "void Keep(const std::string& to) { Write_Listing(to + \".lst\"); }\n"
     "void Keep_List() {\n    const auto chosen = wk::Open_File_Dialog(d);\n"
     "    if (chosen) Keep(*chosen);\n}\n", 4),
    ("programs/tervisk/runs/tvsk_ito.cpp",
     "void Run_On_Copy() {\n    if (auto f = choose(\"Run\"))\n"
     "        fs::copy_file(\"ito_inp.dat\", *f, fs::copy_options::overwrite_existing);\n}\n",
     3),
    ("programs/wvaloria/bv_window.cpp",
     "void Save_As() {\n    const auto name = wk::Save_File_Dialog(d, false);\n"
     "    if (name) rt::Replace_File(*name, text);\n}\n", 2),
    ("programs/tervisk/profiles/tvsk_export.cpp",
     "struct Saver {\n    void run(bool confirm) {\n"
     "        auto n = winkit::Save_File_Dialog(d, confirm);\n    }\n};\n", 3),
]


def lines_in(text):
    return text.count("\n")


def run_check(tree):
    return subprocess.run([sys.executable, SCRIPT, tree], capture_output=True, text=True)


def write_tree(root, extra=None):
    for path, text in TREE.items():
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


class Check_Write_Dialogs(unittest.TestCase):
    def test_the_tree_as_written_passes(self):
        tree = tempfile.mkdtemp(prefix="write.dialogs.")
        try:
            write_tree(tree)
            result = run_check(tree)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(result.stdout, "")
        finally:
            shutil.rmtree(tree, ignore_errors=True)

    def test_each_planted_write_is_caught_at_its_line(self):
        for path, text, line in PLANTS:
            with self.subTest(path=path, line=line):
                # The scratch tree's folder holds a dot, as users' folders do.
                tree = tempfile.mkdtemp(prefix="write.plant.")
                try:
                    write_tree(tree, (path, text))
                    result = run_check(tree)
                    self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                    self.assertEqual(result.stdout.count("\n"), 1, result.stdout)
                    line += lines_in(TREE.get(path, ""))
                    self.assertTrue(result.stdout.startswith("%s:%d: " % (path, line)),
                                    result.stdout)
                finally:
                    shutil.rmtree(tree, ignore_errors=True)

    def test_an_exception_holds_only_its_own_site(self):
        # The engine run's copy of a chosen .new control file over its .zid is excepted by its
        # line; another write of a chosen name in that file is not, and once the excepted line
        # is gone the exception itself fails.
        path = "programs/tervisk/runs/tvsk_runs.cpp"
        site = ("void Run_Engine_On_ZID() {\n"
                "    const auto chosen = choose(\"Marlinde Program\");\n"
                "    std::string control = *chosen;\n"
                "    if (!take_new_control_file(*chosen, control)) return;\n}\n")
        other = ("void Keep() {\n    const auto chosen = choose(\"Keep\");\n"
                 "    Write_Listing(*chosen);\n}\n")
        helper = ("bool take_new_control_file(const std::string& chosen, std::string& control) {\n"
                  "    fs::copy_file(chosen, control, fs::copy_options::overwrite_existing);\n"
                  "    return true;\n}\n")
        for text, expected in [(helper + site, []),
                               (helper + site + other, ["%s:12: " % path]),
                               (helper + other, ["%s:7: " % path, "%s: the exception" % path])]:
            with self.subTest(expected=expected):
                tree = tempfile.mkdtemp(prefix="write.except.")
                try:
                    write_tree(tree, (path, text))
                    result = run_check(tree)
                    found = result.stdout.splitlines()
                    self.assertEqual(result.returncode, 1 if expected else 0, result.stdout)
                    self.assertEqual(len(found), len(expected), result.stdout)
                    for line, start in zip(found, expected):
                        self.assertTrue(line.startswith(start), result.stdout)
                finally:
                    shutil.rmtree(tree, ignore_errors=True)

    def test_the_project_passes(self):
        result = run_check(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
