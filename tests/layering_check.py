#!/usr/bin/env python3
"""Fails when a folder includes a folder above it.

Reads the #include lines of every C++ file under the tree given (the source
tree; build trees and hidden folders are passed over). A file may include its
own folder and the folders below it in LEVELS; folders of one level are peers
and include neither each other nor anything above. A C++ file outside every
listed folder, or directly in core/ rather than in one of its rooms, fails too,
so a new folder gets its place here before it is used.
"""
import os
import re
import sys

# From the bottom up; blank-separated folders share a level.
LEVELS = [
    "platform",
    "kzcommon",
    "core/host",
    "core/files",
    "core/prefs",
    "core/tasks",
    "core/tools",
    "core/media",
    "core/job",
    "core/threads",
    "core/output",
    "core/run",
    "core/engine",
    "sources",
    "encoders",
    "server gui",
    "app",
    "tests bench fuzz",
]

LEVEL_OF = {folder: n for n, line in enumerate(LEVELS) for folder in line.split()}
TOP_FOLDERS = {folder.split("/")[0] for folder in LEVEL_OF}
CPP_FILE = re.compile(r"\.(h|hpp|cpp|cc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')


def folder_of(path):
    """The listed folder that holds a tree-relative path, or None."""
    parts = path.split("/")
    for depth in (2, 1):
        folder = "/".join(parts[:depth])
        if len(parts) > depth and folder in LEVEL_OF:
            return folder
    return None


def source_files(root):
    for where, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".")
                   and not os.path.exists(os.path.join(where, d, "CMakeCache.txt"))]
        for name in files:
            if CPP_FILE.search(name):
                yield os.path.relpath(os.path.join(where, name), root).replace(os.sep, "/")


def problems(root):
    for path in sorted(source_files(root)):
        own = folder_of(path)
        if own is None:
            yield f"{path}: not in a folder of the layering order"
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match or match.group(1).split("/")[0] not in TOP_FOLDERS:
                    continue
                target = folder_of(match.group(1))
                if target is None:
                    yield f"{path}:{number}: includes {match.group(1)}, which is in no folder of the order"
                elif target != own and LEVEL_OF[target] >= LEVEL_OF[own]:
                    yield f"{path}:{number}: {own} includes {target} ({match.group(1)})"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    found = list(problems(root))
    for problem in found:
        print(problem)
    if found:
        print(f"{len(found)} breaks of the layering, bottom up: " + " < ".join(LEVELS))
        return 1
    print("the layering holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
