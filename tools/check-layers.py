#!/usr/bin/env python3
"""Checks the include rule and the layer order of the libraries' folders.

Every #include "..." of our code names a file by its path from the repository root, and no file of a
library includes a file of a library on a higher rank. Ranks run from the bottom up; folders of one
rank may include each other (their CMake links decide), tests/, bench/ and tools/ sit above all.
Exits 1 and names each offending line. Usage: check-layers.py [REPOSITORY_ROOT]
"""
import os
import re
import sys

# From the bottom up; a folder belongs to the longest prefix listed.
RANKS = [
    ["platform/maths", "platform/paths", "platform/boundedread", "platform/sysinfo", "platform/signals",
     "platform/skia/core"],
    ["platform/prefs", "platform/skia/text"],
    ["platform/skia/paragraph"],
    ["vector"],
    ["product/defs"],                       # the parameter table the DSP foundation reads
    ["dsp/checked"],
    ["dsp"],
    ["product/data", "product/dsp"],
    ["resources"],
    ["framework/processor/guards"],
    ["framework/processor", "framework/graphics/language"],
    ["framework/graphics"],
    ["framework/controls"],
    ["framework/sketch", "framework/editor/ids"],
    ["framework/editor/core"],
    ["framework/presets", "framework/editor/menus"],
    ["framework/editor/window"],
    ["product/view"],
    ["plugin"],
    ["tests", "bench", "tools"],
]
SOURCES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp", ".mm")
SKIP = {".git", "build"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

rank_of_folder = {folder: i for i, folders in enumerate(RANKS) for folder in folders}


def rank(path):
    parts = path.split("/")
    for n in range(len(parts) - 1, 0, -1):
        folder = "/".join(parts[:n])
        if folder in rank_of_folder:
            return rank_of_folder[folder], folder
    return None, None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    for here, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP and not (here == root and d.startswith("build")))
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            path = os.path.relpath(os.path.join(here, name), root)
            own, own_folder = rank(path)
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    where = f"{path}:{number}"
                    if not os.path.isfile(os.path.join(root, target)):
                        problems.append(f"{where}: \"{target}\" is not a path from the repository root")
                        continue
                    theirs, their_folder = rank(target)
                    if own is None or theirs is None or theirs <= own:
                        continue
                    problems.append(f"{where}: {own_folder} includes \"{target}\" of {their_folder}, a higher layer")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the layer order or the include rule (tools/check-layers.py)")
        return 1
    print("every include is written from the root and none runs up a layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
