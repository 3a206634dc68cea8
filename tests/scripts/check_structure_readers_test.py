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

# What a caller may do: load through the loader with a mode of the table in any case, or with a
# mode it chose at run time; name a reader in a comment or a message; and the loader's own
# folder calls the readers.
TREE = {
    "library/formats/formats_kinds.cpp": KINDS,
    "library/formats/formats_loader.cpp":
        "void Load_Crystal_Structure(std::string_view f) {\n"
        "    Get_CIF_Structure(lines, n, cell, group, atoms);\n"
        "}\n",
    "programs/valoria/valoria_run.cpp":
        "void run(bool qkf) {\n"
        '    // Not Get_QKF_Structure( itself: the loader reads "code.qkf".\n'
        '    quarnel::Load_Crystal_Structure(code + ".qkf", cell, group, atoms, "QKF");\n'
        '    quarnel::Load_Crystal_Structure(name, cell, group, atoms, qkf ? "qkf" : "Cif",\n'
        '                                    std::nullopt, nullptr, &lines);\n'
        "    quarnel::Load_Crystal_Structure(name, cell, group, atoms, kind);\n"
        '    fail("Get_SHELX_Structure(lines) failed");\n'
        "}\n",
    "engine/output/bond_valence_run.cpp":
        'void bv() { quarnel::Load_Crystal_Structure(f(base, ".qkf"), c, g, a, "shx"); }\n',
}

# Each plant: the file, the text added at its end, and the line the check must name.
PLANTS = [
    ("programs/valoria/valoria_run.cpp",
     "void other() {\n    quarnel::Get_QKF_Structure (lines, n, cell, group, atoms);\n}\n", 10),
    ("programs/ondrel/ondrel_import.cpp",
     "void import() {\n    Get_SHELX_Structure(lines, n, cell, group, atoms, frame);\n}\n", 2),
    ("engine/output/bond_valence_run.cpp",
     'void two() {\n    Load_Crystal_Structure(name, cell, group, atoms,\n'
     '                           qkf ? "QKF" : "XYZ");\n}\n', 4),
    ("library/maps/maps_input.cpp", 'auto s = Load_Crystal_Structure(f, c, g, a, "zid");\n', 1),
]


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
                    self.assertTrue(result.stdout.startswith("%s:%d: " % (path, line)),
                                    result.stdout)
                finally:
                    shutil.rmtree(tree, ignore_errors=True)

    def test_the_project_passes(self):
        result = run_check(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
