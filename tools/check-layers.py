#!/usr/bin/env python3
"""Checks the include rule and the layer order of the libraries' folders.

The order is layers.txt at the repository root: ranks from the bottom up, one a line. Every
#include "..." of our code names a file by its path from the repository root, and no file includes a
file of a folder on a higher rank (folders of one rank may include each other; their CMake links
decide). Above the listed libraries sit plugin/, then tests/, bench/ and tools/. Also checked: every
listed folder exists, every folder whose CMakeLists.txt adds a library is listed, and the README's and
docs/architecture.md's tables name the listed folders in the order of their ranks.
Prints each problem and exits 1 when there is one. Usage: check-layers.py [REPOSITORY_ROOT]
"""
import os
import re
import sys

ORDER_FILE = "layers.txt"
# What sits above the libraries listed in the order file, from the bottom up.
ABOVE_LIBRARIES = [["plugin"], ["tests", "bench", "tools"]]
# Pages whose tables name the library folders in layer order.
PAGES = ["README.md", "docs/architecture.md"]
SOURCES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp", ".mm")
SKIP = {".git", "build"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ADDS_LIBRARY = re.compile(r"^\s*add_library\s*\(", re.MULTILINE)
FOLDER_IN_TABLE = re.compile(r"`([a-z0-9_/]+)/`")


def read_ranks(root):
    """The ranks of the order file, each a list of folders, then the fixed ranks above them."""
    ranks = []
    with open(os.path.join(root, ORDER_FILE), encoding="utf-8") as f:
        for line in f:
            folders = line.split("#", 1)[0].split()
            if folders:
                ranks.append(folders)
    return ranks + ABOVE_LIBRARIES


class Layers:
    def __init__(self, root):
        self.root = root
        self.ranks = read_ranks(root)
        self.libraries = [folder for folders in self.ranks[: -len(ABOVE_LIBRARIES)] for folder in folders]
        self.rank_of_folder = {folder: i for i, folders in enumerate(self.ranks) for folder in folders}

    def rank(self, path):
        """(rank, folder) of the longest listed folder holding `path`, or (None, None)."""
        parts = path.split("/")
        for n in range(len(parts) - 1, 0, -1):
            folder = "/".join(parts[:n])
            if folder in self.rank_of_folder:
                return self.rank_of_folder[folder], folder
        return None, None


def walk(root):
    """Every file's path from the root, in a stable order, leaving out .git and the build trees."""
    for here, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP and not (here == root and d.startswith("build")))
        for name in sorted(files):
            yield os.path.relpath(os.path.join(here, name), root).replace(os.sep, "/")


def include_problems(layers, paths):
    for path in paths:
        if not path.endswith(SOURCES):
            continue
        own, own_folder = layers.rank(path)
        with open(os.path.join(layers.root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                where = f"{path}:{number}"
                if not os.path.isfile(os.path.join(layers.root, target)):
                    yield f"{where}: \"{target}\" is not a path from the repository root"
                    continue
                theirs, their_folder = layers.rank(target)
                if own is None or theirs is None or theirs <= own:
                    continue
                yield f"{where}: {own_folder} includes \"{target}\" of {their_folder}, a higher layer"


def folder_problems(layers, paths):
    for folder in layers.libraries:
        if not os.path.isfile(os.path.join(layers.root, folder, "CMakeLists.txt")):
            yield f"{ORDER_FILE}: {folder} has no CMakeLists.txt (a folder that moved or went?)"
    above = {folder for folders in ABOVE_LIBRARIES for folder in folders}
    for path in paths:
        folder = os.path.dirname(path)
        if os.path.basename(path) != "CMakeLists.txt" or folder == "" or folder in layers.libraries:
            continue
        if folder.split("/")[0] in above:
            continue
        with open(os.path.join(layers.root, path), encoding="utf-8", errors="replace") as f:
            if ADDS_LIBRARY.search(f.read()):
                yield f"{path}: adds a library, but {ORDER_FILE} does not list {folder}"


def page_problems(layers):
    for page in PAGES:
        path = os.path.join(layers.root, page)
        if not os.path.isfile(path):
            continue
        seen = []
        with open(path, encoding="utf-8") as f:
            for line in f:
                if not line.startswith("|"):
                    continue
                for folder in FOLDER_IN_TABLE.findall(line):
                    if folder in layers.libraries and folder not in seen:
                        seen.append(folder)
        for folder in layers.libraries:
            if folder not in seen:
                yield f"{page}: its table does not name {folder}/ ({ORDER_FILE})"
        highest = None
        for folder in seen:
            if highest is not None and layers.rank_of_folder[folder] < layers.rank_of_folder[highest]:
                yield f"{page}: its table names {folder}/ after {highest}/, which is on a higher layer ({ORDER_FILE})"
            elif highest is None or layers.rank_of_folder[folder] > layers.rank_of_folder[highest]:
                highest = folder


def problems(root):
    layers = Layers(root)
    paths = list(walk(root))
    return [*folder_problems(layers, paths), *include_problems(layers, paths), *page_problems(layers)]


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    found = problems(root)
    for p in found:
        print(p)
    if found:
        print(f"{len(found)} problem(s) with the layer order or the include rule (tools/check-layers.py, {ORDER_FILE})")
        return 1
    print(f"every include is written from the root and none runs up a layer of {ORDER_FILE}; "
          "the library folders and the pages' tables follow it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
