#!/usr/bin/env python3
"""tools/check-layers.py on small trees written for each case: a clean tree passes; each fault fails
with the line that names it."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-layers.py")
spec = importlib.util.spec_from_file_location("check_layers", CHECKER)
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

# Three ranks of libraries (mid and side share one), the plug-in and a test above them, and a README
# whose table names the libraries in order.
CLEAN = {
    "layers.txt": "# bottom up\nlow\nmid side  # one rank\nhigh\n",
    "low/CMakeLists.txt": "add_library(low INTERFACE)\n",
    "low/Low.h": "#pragma once\n",
    "mid/CMakeLists.txt": "add_library(mid STATIC Mid.cpp)\n",
    "mid/Mid.h": "#pragma once\n#include \"low/Low.h\"\n",
    "mid/Mid.cpp": "#include \"mid/Mid.h\"\n#include \"side/Side.h\"\n",
    "side/CMakeLists.txt": "add_library(side INTERFACE)\n",
    "side/Side.h": "#pragma once\n#include <vector>\n",
    "high/CMakeLists.txt": "add_library(high STATIC High.cpp)\n",
    "high/High.h": "#pragma once\n",
    "high/High.cpp": "#include \"high/High.h\"\n#include \"mid/Mid.h\"\n",
    "high/kernels/Kernel.cpp": "#include \"high/High.h\"\n",
    "plugin/CMakeLists.txt": "add_library(entry MODULE Entry.cpp)\n",
    "plugin/Entry.cpp": "#include \"high/High.h\"\n",
    "tests/CMakeLists.txt": "add_library(support STATIC Support.cpp)\n",
    "tests/Support.cpp": "#include \"plugin/Entry.cpp\"\n#include \"low/Low.h\"\n",
    "README.md": "| Folder | |\n|---|---|\n| `low/` | a |\n| `side/` | b |\n| `mid/` | c |\n| `high/` | d |\n",
}


def write_tree(root, files):
    for path, text in files.items():
        if text is None:
            continue
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class CheckLayers(unittest.TestCase):
    def problems(self, changes):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**CLEAN, **changes})
            return check_layers.problems(root)

    def test_clean_tree_passes(self):
        self.assertEqual(self.problems({}), [])

    def test_upward_include_fails_the_program(self):
        # The program as the test layers.include_order runs it: exit 1, the line named.
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**CLEAN, "low/Low.h": "#pragma once\n#include \"mid/Mid.h\"\n"})
            run = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stdout)
        self.assertIn('low/Low.h:2: low includes "mid/Mid.h" of mid, a higher layer', run.stdout)

    def test_faults(self):
        cases = [
            ("include up a layer",
             {"mid/Mid.cpp": "#include \"mid/Mid.h\"\n#include \"high/High.h\"\n"},
             ['mid/Mid.cpp:2: mid includes "high/High.h" of high, a higher layer']),
            ("include of the plug-in from a library",
             {"high/kernels/Kernel.cpp": "#include \"plugin/Entry.cpp\"\n"},
             ['high/kernels/Kernel.cpp:1: high includes "plugin/Entry.cpp" of plugin, a higher layer']),
            ("include of a test from the plug-in",
             {"plugin/Entry.cpp": "#include \"tests/Support.cpp\"\n"},
             ['plugin/Entry.cpp:1: plugin includes "tests/Support.cpp" of tests, a higher layer']),
            ("include not written from the root",
             {"high/High.cpp": "#include \"High.h\"\n"},
             ['high/High.cpp:1: "High.h" is not a path from the repository root']),
            ("listed folder that is gone",
             {"layers.txt": "low\nmid side\nhigh\ngone\n"},
             ["layers.txt: gone has no CMakeLists.txt (a folder that moved or went?)",
              "README.md: its table does not name gone/ (layers.txt)"]),
            ("library folder not listed",
             {"high/extra/CMakeLists.txt": "add_library(extra STATIC Extra.cpp)\n"},
             ["high/extra/CMakeLists.txt: adds a library, but layers.txt does not list high/extra"]),
            ("page without a folder",
             {"README.md": "| `low/` | a |\n| `mid/` | c |\n| `high/` | d |\n"},
             ["README.md: its table does not name side/ (layers.txt)"]),
            ("page out of order",
             {"README.md": "| `low/` | a |\n| `high/` | d |\n| `mid/` | c |\n| `side/` | b |\n"},
             ["README.md: its table names mid/ after high/, which is on a higher layer (layers.txt)",
              "README.md: its table names side/ after high/, which is on a higher layer (layers.txt)"]),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.problems(changes), expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
