#!/usr/bin/env python3
"""Reads the built program with readelf and checks, with --protected, that it
carries the protections distributions give every package: a
position-independent executable, full RELRO (read-only relocations, bound at
start), a stack that cannot run code and stack canaries; with --fortified,
fortified libc calls; with --marked, the mark of its control-flow protection
on an object of it; and with --c-library-only, that it needs no shared
library but the C library and its loader.

usage: hardening_test.py PROGRAM [--protected] [--fortified]
                         [--marked=OBJECT:MARK] [--c-library-only]
--fortified: the program must import a fortified call (__*_chk) from glibc,
as GCC's optimised build of it does; clang proves this program's calls safe
when it compiles them and keeps none.
--marked=OBJECT:MARK: the notes of OBJECT, one of the program's compiled
objects, must hold MARK, such as "x86 feature: IBT, SHSTK". The linker marks
the program only when every object linked carries the mark, the C runtime's
start files included, so the program itself may have none.
--c-library-only: the program must need the C library alone, built against
libstdc++ or libc++; the dynamic loader, which on some targets holds the
canary (__stack_chk_guard), is part of the C library.
"""
import argparse
import os
import re
import subprocess
import sys

from support import require, run_tests


def readelf(path: str) -> str:
    found = subprocess.run(["readelf", "--wide", "--file-header", "--program-headers", "--dynamic", "--dyn-syms",
                            "--notes", path], capture_output=True, text=True, check=False)
    require(found.returncode == 0, f"readelf: {found.stderr.strip()}")
    return found.stdout


def protections_missing(elf: str) -> list:
    missing = []
    if not re.search(r"\(FLAGS_1\).*\bPIE\b", elf):
        missing.append("PIE")
    if not re.search(r"^\s*GNU_RELRO\b", elf, re.MULTILINE):
        missing.append("RELRO")
    if not re.search(r"\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b", elf):
        missing.append("BIND_NOW")
    stack = re.search(r"^\s*GNU_STACK\s.*\s(R?W?E?)\s+0x[0-9a-f]+$", elf, re.MULTILINE)
    if stack is None or "E" in stack[1]:
        missing.append("a non-executable stack")
    if not any(name.startswith("__stack_chk_fail") for name in re.findall(r"\bUND\s+(\S+)", elf)):
        missing.append("stack canaries (__stack_chk_fail)")
    return missing


def check(options: argparse.Namespace) -> None:
    program = options.program
    elf = readelf(program)
    missing = protections_missing(elf) if options.protected else []
    imports = re.findall(r"\bUND\s+(\S+)", elf)
    if options.fortified and not any(re.match(r"__\w+_chk@", name) for name in imports):
        missing.append("fortified calls (__*_chk)")
    for marked in options.marked:
        path, _, mark = marked.partition(":")
        if mark not in readelf(path):
            missing.append(f"the mark {mark!r} on {os.path.basename(path)}")
    require(not missing, f"{program} lacks {', '.join(missing)}")
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(\S+)\]", elf)
    if options.c_library_only:
        loader = re.search(r"\[Requesting program interpreter: (\S+)\]", elf)
        loader_name = os.path.basename(loader[1]) if loader else None
        libraries = [name for name in needed if name != loader_name]
        # What it takes from elsewhere, such as libstdc++'s std::__glibcxx_assert_fail.
        others = [name for name in imports if "@" in name and not re.search(r"@GLIBC_", name)]
        require(len(libraries) == 1 and re.fullmatch(r"libc\.so(\.\d+)?", libraries[0]),
                f"{program} needs {', '.join(needed)}, not the C library alone"
                + (f"; it imports {', '.join(others[:5])}" if others else ""))


def main() -> int:
    parser = argparse.ArgumentParser(description="Checks the built program's protections and libraries.")
    parser.add_argument("program")
    parser.add_argument("--protected", action="store_true")
    parser.add_argument("--fortified", action="store_true")
    parser.add_argument("--marked", action="append", default=[])
    parser.add_argument("--c-library-only", action="store_true")
    options = parser.parse_args()
    return run_tests({"hardening": lambda: check(options)})


if __name__ == "__main__":
    sys.exit(main())
