#!/usr/bin/env python3
"""scripts/check-includes on a small tree of the suite's shape: the tree as written passes, and
each wrong include planted into a scratch copy of it is caught at its file and line."""

import contextlib
import importlib.machinery
import importlib.util
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-includes")

# The tree: the real build helpers, three library groups and the kit, four engine rooms, a
# front end of the engine, a windowed program, tervisk with rooms, and a test of tervisk that
# reaches the front end's header through a cached link line, as the engine programs' are.
TREE = {
    "CMakeLists.txt": "project(Fixture)\ninclude(cmake/Marlinde.cmake)\n",
    "library/numerics/CMakeLists.txt": "quarnel_library(numerics)\n",
    "library/numerics/array.h": "#pragma once\n#include <vector>\n",
    "library/numerics/array.cpp": '#include "numerics/array.h"\n',
    "library/crystal/CMakeLists.txt": "quarnel_library(crystal DEPENDS numerics)\n",
    "library/crystal/cell.h": '#pragma once\n#include "numerics/array.h"\n',
    "library/crystal/cell.cpp": '#include "crystal/cell.h"\n',
    "library/patterns/CMakeLists.txt": "quarnel_library(patterns DEPENDS numerics)\n",
    "library/patterns/pattern.h": '#pragma once\n#include "numerics/array.h"\n',
    "library/winkit/CMakeLists.txt":
        "add_library(quarnel_winkit STATIC winkit.cpp)\n"
        "target_include_directories(quarnel_winkit PUBLIC ${CMAKE_SOURCE_DIR}/library)\n"
        "target_link_libraries(quarnel_winkit PUBLIC Qt6::Widgets quarnel_numerics)\n",
    "library/winkit/winkit.h": '#pragma once\n#include "numerics/array.h"\n',
    "library/winkit/winkit_access.h": "#pragma once\n#include <QWidget>\n",
    "library/winkit/winkit.cpp":
        '#include "winkit/winkit.h"\n\n#include <QApplication>\n\n#include "winkit_access.h"\n',
    "engine/CMakeLists.txt":
        "foreach(variant IN ITEMS engine engine_editor)\n"
        "    set(target marlinde_${variant})\n"
        "    add_library(${target} STATIC)\n"
        "    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})\n"
        "    target_link_libraries(${target} PUBLIC quarnel_crystal)\n"
        "endforeach()\n"
        "add_library(marlinde_peak_shapes STATIC)\n"
        "target_include_directories(marlinde_peak_shapes PUBLIC ${CMAKE_SOURCE_DIR})\n",
    "engine/io/run_io.h": "#pragma once\n#include <string>\n",
    "engine/storage/data_model.h": '#pragma once\n#include "engine/io/run_io.h"\n',
    "engine/profiles/tof_shapes.h": '#pragma once\n#include "numerics/array.h"\n',
    "engine/cycle/run_job.h": '#pragma once\n#include "engine/storage/data_model.h"\n',
    "engine/cycle/run_job.cpp":
        '#include "engine/cycle/run_job.h"\n\n#include "crystal/cell.h"\n'
        '#include "engine/profiles/tof_shapes.h"\n',
    "programs/marl/CMakeLists.txt":
        "add_library(marl_front STATIC console_main.cpp)\n"
        "target_include_directories(marl_front PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})\n"
        "target_link_libraries(marl_front PUBLIC marlinde_engine)\n"
        'set(MARL_LINK "$<LINK_GROUP:RESCAN,marl_front,marlinde_engine>" CACHE INTERNAL "")\n',
    "programs/marl/console_main.h": "#pragma once\n",
    "programs/marl/console_main.cpp":
        '#include "console_main.h"\n\n#include "engine/cycle/run_job.h"\n',
    "programs/lucerno/CMakeLists.txt":
        "add_library(lucerno_front STATIC lucerno_main.cpp)\n"
        "target_include_directories(lucerno_front PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})\n"
        "target_link_libraries(lucerno_front PUBLIC quarnel_winkit marlinde_peak_shapes)\n",
    "programs/lucerno/lucerno_main.h": '#pragma once\n#include "winkit/winkit.h"\n',
    "programs/lucerno/lucerno_main.cpp":
        '#include "lucerno_main.h"\n\n#include "engine/profiles/tof_shapes.h"\n',
    "programs/tervisk/CMakeLists.txt":
        "add_library(tervisk_front STATIC tvsk_main.cpp)\n"
        "target_include_directories(tervisk_front PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})\n"
        "target_link_libraries(tervisk_front PUBLIC quarnel_patterns quarnel_winkit)\n",
    "programs/tervisk/tvsk_main.h": "#pragma once\n",
    "programs/tervisk/tvsk_main.cpp":
        '#include "tvsk_main.h"\n\n#include "fitting/tvsk_fit.h"\n'
        '#include "plot/tvsk_graphics.h"\n',
    "programs/tervisk/base/tvsk_shell.h": "#pragma once\n",
    "programs/tervisk/profiles/tvsk_store.h":
        '#pragma once\n#include "base/tvsk_shell.h"\n#include "patterns/pattern.h"\n',
    "programs/tervisk/plot/tvsk_graphics.h": '#pragma once\n#include "winkit/winkit.h"\n',
    "programs/tervisk/plot/tvsk_graphics.cpp":
        '#include "plot/tvsk_graphics.h"\n\n#include "profiles/tvsk_store.h"\n',
    "programs/tervisk/fitting/tvsk_fit.h": "#pragma once\n",
    "programs/tervisk/fitting/tvsk_fit.cpp":
        '#include "fitting/tvsk_fit.h"\n\n#include "plot/tvsk_graphics.h"\n',
    "tests/support/helper.h": '#pragma once\n#include "numerics/array.h"\n',
    "tests/programs/tervisk/CMakeLists.txt":
        "windowed_tests(tervisk LIBS tervisk_front ${MARL_LINK})\n",
    "tests/programs/tervisk/store_test.cpp":
        '#include <gtest/gtest.h>\n\n#include <QImage>\n\n#include "console_main.h"\n'
        '#include "profiles/tvsk_store.h"\n#include "support/helper.h"\n',
}

# Each wrong include: the file it goes into, the line appended, and what the check must say on
# that line. Every kind of rule, and the spellings with ../ that the rules must see through.
PLANTED = [
    ("library/numerics/array.cpp", '#include "../patterns/pattern.h"',
     "the library group numerics includes patterns, a group above it"),
    ("library/numerics/array.h", '#include "crystal/cell.h"',
     "the library group numerics includes crystal, a group above it"),
    ("library/crystal/cell.cpp", '#include "../winkit/winkit.h"',
     "the library group crystal includes winkit, which stands apart from the groups"),
    ("library/winkit/winkit.cpp", '#include "crystal/cell.h"',
     "the library group winkit includes crystal: it stands apart on numerics alone"),
    ("library/crystal/cell.cpp", '#include "../../engine/io/run_io.h"',
     "the library includes the engine"),
    ("library/patterns/pattern.h", '#include "../../programs/marl/console_main.h"',
     "the library includes the program marl"),
    ("engine/storage/data_model.h", '#include "engine/cycle/run_job.h"',
     "the engine's storage includes cycle, a room above it"),
    ("engine/io/run_io.h", '#include "../storage/data_model.h"',
     "the engine's io includes storage, a room above it"),
    ("engine/cycle/run_job.cpp", '#include "programs/marl/console_main.h"',
     "the engine includes the program marl"),
    ("engine/storage/data_model.h", '#include "../../programs/tervisk/tvsk_main.h"',
     "the engine includes the program tervisk"),
    ("engine/cycle/run_job.cpp", '#include "winkit/winkit.h"',
     "the engine includes the window kit"),
    ("programs/lucerno/lucerno_main.cpp", '#include "../marl/console_main.h"',
     "the program lucerno includes the program marl"),
    ("programs/marl/console_main.cpp", '#include "programs/lucerno/lucerno_main.h"',
     "the program marl includes the program lucerno"),
    ("programs/lucerno/lucerno_main.cpp", '#include "engine/storage/data_model.h"',
     "not a public part of the engine"),
    ("programs/lucerno/lucerno_main.cpp", '#include "../../tests/support/helper.h"',
     "a program includes tests/"),
    ("programs/lucerno/lucerno_main.cpp", "#include <QWidget>", "Qt outside the window kit"),
    ("library/winkit/winkit.h", "#include <QtWidgets/QWidget>", "Qt outside the window kit"),
    ("engine/io/run_io.h", "#include <QString>", "Qt outside the window kit"),
    ("programs/tervisk/plot/tvsk_graphics.cpp", '#include "winkit/winkit_access.h"',
     "the kit's inside header"),
    ("programs/tervisk/profiles/tvsk_store.h", '#include "plot/tvsk_graphics.h"',
     "tervisk's profiles includes plot, a room above it"),
    ("programs/tervisk/plot/tvsk_graphics.h", '#include "../fitting/tvsk_fit.h"',
     "tervisk's plot includes fitting, a room above it"),
    ("programs/tervisk/plot/tvsk_graphics.cpp", '#include "tvsk_main.h"',
     "tervisk's plot includes its main folder, a room above it"),
    ("programs/tervisk/fitting/tvsk_fit.cpp", '#include "tvsk_fit.h"',
     'write "fitting/tvsk_fit.h"'),
    ("programs/tervisk/fitting/tvsk_fit.cpp", '#include "tvsk_graphics.h"',
     "which is no file of the project on its include path"),
    ("programs/marl/console_main.cpp", '#include "console_mian.h"',
     "which is no file of the project on its include path"),
    ("tests/programs/tervisk/store_test.cpp", '#include "tvsk_store.h"',
     "which is no file of the project on its include path"),
    ("programs/lucerno/lucerno_main.cpp", "void f() { engine::Max_Cycles = 3; }",
     "sets an engine variable outside the engine's front ends"),
]

# Changes beside the includes: a folder that no order holds, a header that two include folders
# hold, and a link line that no longer brings in the folder an include relies on.
CHANGED = [
    ("new file", "engine/newroom/x.h", "#pragma once\n",
     "engine/newroom: a folder without a place in the engine's order"),
    ("new file", "library/newgroup/x.h", "#pragma once\n",
     "library/newgroup: a group without a place in the library's order"),
    ("new file", "programs/tervisk/newroom/x.h", "#pragma once\n",
     "programs/tervisk/newroom: a room without a place in tervisk's order"),
    ("new file", "programs/lucerno/parts/x.h", "#pragma once\n",
     "programs/lucerno/parts: a room without a place in lucerno's order"),
    ("new file", "programs/tervisk/console_main.h", "#pragma once\n",
     'tests/programs/tervisk/store_test.cpp:5: includes "console_main.h", which names 2 files'),
    ("edit", "tests/programs/tervisk/CMakeLists.txt", ("${MARL_LINK}", ""),
     'tests/programs/tervisk/store_test.cpp:5: includes "console_main.h", which is no file'),
]


# The check itself, loaded once: each planted include is checked in this process, which keeps
# the many runs fast; the first test runs the script as CI does. No bytecode is left beside it.
sys.dont_write_bytecode = True
LOADER = importlib.machinery.SourceFileLoader("check_includes", SCRIPT)
CHECK = importlib.util.module_from_spec(importlib.util.spec_from_loader(LOADER.name, LOADER))
LOADER.exec_module(CHECK)


def run_check(tree):
    output = io.StringIO()
    with contextlib.redirect_stdout(output):
        status = CHECK.main([SCRIPT, tree])
    return status, output.getvalue()


class Check_Includes(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="check_includes.")
        self.tree = os.path.join(self.scratch, "tree.v2")
        for path, text in TREE.items():
            self.write(path, text)
        os.makedirs(os.path.join(self.tree, "cmake"))
        shutil.copy(os.path.join(ROOT, "cmake", "Marlinde.cmake"),
                    os.path.join(self.tree, "cmake", "Marlinde.cmake"))

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def write(self, path, text):
        full = os.path.join(self.tree, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as out:
            out.write(text)

    def read(self, path):
        with open(os.path.join(self.tree, path)) as stream:
            return stream.read()

    def test_the_tree_as_written_passes(self):
        result = subprocess.run([sys.executable, SCRIPT, self.tree], capture_output=True,
                                text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("every include resolves and keeps its layer", result.stdout)

    def test_each_planted_include_is_caught_at_its_line(self):
        for path, line, reason in PLANTED:
            with self.subTest(path=path, line=line):
                original = self.read(path)
                self.write(path, original + line + "\n")
                number = original.count("\n") + 1
                status, output = run_check(self.tree)
                self.write(path, original)
                self.assertEqual(status, 1, output)
                faults = [f for f in output.splitlines() if f.startswith(f"{path}:{number}: ")]
                self.assertTrue(any(reason in f for f in faults), output)
                self.assertIn("Includes: the check failed", output)

    def test_folders_headers_and_link_lines_that_change(self):
        for kind, path, change, reason in CHANGED:
            with self.subTest(kind=kind, path=path):
                original = self.read(path) if kind == "edit" else None
                if kind == "edit":
                    self.write(path, original.replace(*change))
                else:
                    self.write(path, change)
                status, output = run_check(self.tree)
                if kind == "edit":
                    self.write(path, original)
                else:
                    full = os.path.join(self.tree, path)
                    os.remove(full)
                    if not os.listdir(os.path.dirname(full)):
                        os.rmdir(os.path.dirname(full))
                self.assertEqual(status, 1, output)
                self.assertTrue(any(reason in line for line in output.splitlines()), output)


if __name__ == "__main__":
    unittest.main()
