#!/usr/bin/env python3
"""scripts/check-structure-readers on a small tree: the tree as written passes, and each second
door planted into a scratch copy of it is caught at its file and line."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-structure-readers")

KINDS = (
    "constexpr std::array<Structure_File_Kind, 3> Kinds = {{\n"
    '    {Structure_Kind::CIF, "CIF", CIF_Extensions, "CIF"},\n'
    '    {Structure_Kind::SHELX, "SHX", SHELX_Extensions, "SHELX"},\n'
    '    {Structure_Kind::QKF, "QKF", QKF_Extensions, "QKF"},\n'
    "}};\n"
)

# What a caller may do: load through the loader with a mode of the table in any case (blanks
# around it too), or with a mode it chose at run time (an argument, the table) or set from a
# mode of the table; compare a mode with any text; pass texts that are no modes to the loader's
# other arguments; name a reader in a comment or a message; and the loader's own folder calls
# the readers.
TREE = {
    "library/formats/formats_kinds.cpp": KINDS,
    "library/formats/formats_loader.cpp":
        "void Load_Crystal_Structure(std::string_view f) {\n"
        "    Get_CIF_Structure(lines, n, cell, group, atoms);\n"
        "    Get_ZID_Structure(lines, n, cell, group, atoms);\n"
        "}\n",
    "programs/valoria/valoria_run.cpp":
        "void run(bool qkf) {\n"
        '    // Not Get_QKF_Structure( itself: the loader reads "code.qkf".\n'
        '    quarnel::Load_Crystal_Structure(code + ".qkf", cell, group, atoms, "QKF");\n'
        '    quarnel::Load_Crystal_Structure(name, cell, group, atoms, qkf ? "qkf" : "Cif",\n'
        '                                    std::nullopt, nullptr, &lines);\n'
        "    quarnel::Load_Crystal_Structure(name, cell, group, atoms, kind);\n"
        "    quarnel::Load_Crystal_Structure(name, cell, group, atoms,\n"
        "                                    quarnel::Structure_Kind_Of_File(name)->Mode);\n"
        '    fail("Get_SHELX_Structure(lines) failed");\n'
        "}\n",
    "programs/calcora/calcora_atomistics.cpp":
        "void load(const std::string& name) {\n"
        "    std::string kind;\n"
        '    if (name.find(".cif") != std::string::npos)\n'
        '        kind = "CIF";\n'
        '    else if (kind == "xyz" || kind != "pdb")\n'
        '        kind = "shx ";\n'
        '    const char* note = kind.empty() ? "none" : "some";\n'
        '    std::string stem("job");\n'
        '    stem += "ab";\n'
        '    Load_Crystal_Structure(stem + "dat", read.Cell, read.Group, read.Atoms, kind);\n'
        "    Load_Crystal_Structure(name, cell, group, atoms);\n"
        "}\n",
    "programs/tervisk/runs/tvsk_pdf.cpp":
        "void import(const Import_Button& b) {\n"
        '    const std::string mode = b.qkf ? " QKF" : "Shx";\n'
        '    s.mode = "any text";\n'
        "    Load_Crystal_Structure(s.name, cell, group, atoms, mode);\n"
        "    Load_Crystal_Structure(s.name, cell, group, atoms, b.mode);\n"
        "}\n",
    "engine/output/bond_valence_run.cpp":
        'void bv() { quarnel::Load_Crystal_Structure(f(base, ".qkf"), c, g, a, "shx"); }\n',
}

# Each plant: the file, the text added at its end, and the line of that text the check must
# name. Every reader called; a mode the table lacks given as a text, as one of two, in a word of
# five letters whose first three are no mode, and held in a variable set from it (assigned,
# declared with its value, or set through its record).
PLANTS = [
    ("programs/valoria/valoria_run.cpp",
     "void other() {\n    quarnel::Get_QKF_Structure (lines, n, cell, group, atoms);\n}\n", 2),
    ("programs/ondrel/ondrel_import.cpp",
     "void import() {\n    Get_SHELX_Structure(lines, n, cell, group, atoms, frame);\n}\n", 2),
    ("programs/absentia/checker_window.cpp",
     "void read() { Get_CIF_Structure(lines, n, cell, group, atoms); }\n", 1),
    ("engine/control/zid_phase.cpp",
     "void phase() {\n    quarnel::Get_ZID_Structure(lines, n, cell, group, atoms);\n}\n", 2),
    ("engine/output/bond_valence_run.cpp",
     'void two() {\n    Load_Crystal_Structure(name, cell, group, atoms,\n'
     '                           qkf ? "QKF" : "XYZ");\n}\n', 3),
    ("library/maps/maps_input.cpp", 'auto s = Load_Crystal_Structure(f, c, g, a, "zid");\n', 1),
    ("programs/densmap/densmap_maps.cpp",
     'void map() { Load_Crystal_Structure(name, c, g, a, "shelx"); }\n', 1),
    ("programs/calcora/calcora_atomistics.cpp",
     'void again(bool pdb) {\n    std::string kind;\n    if (pdb)\n        kind = "PDB";\n'
     "    Load_Crystal_Structure(name, cell, group, atoms, kind);\n}\n", 4),
    ("programs/paircurve/pdf_input.cpp",
     'void phase(bool cif) {\n    const std::string_view form{cif ? "CIF" : "xyz"};\n'
     "    Load_Crystal_Structure(name, cell, group, atoms, form, 1, nullptr, &lines);\n}\n", 2),
    ("programs/difrago/powder_job.cpp",
     'void job(Job& j) {\n    j.kind = "mol";\n'
     "    Load_Crystal_Structure(j.file, j.cell, j.group, j.atoms, j.kind);\n}\n", 2),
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


class Check_Structure_Readers(unittest.TestCase):
    def test_the_tree_as_written_passes(self):
        tree = tempfile.mkdtemp(prefix="structure.readers.")
        try:
            write_tree(tree)
            result = run_check(tree)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(result.stdout, "")
        finally:
            shutil.rmtree(tree, ignore_errors=True)

    def test_each_planted_door_is_caught_at_its_line(self):
        for path, text, line in PLANTS:
            with self.subTest(path=path):
                tree = tempfile.mkdtemp(prefix="structure.plant.")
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

    def test_the_project_passes(self):
        result = run_check(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
