#!/usr/bin/env python3
"""Reads the built program with readelf and checks that it carries the
protections distributions give every package: a position-independent
executable, full RELRO (read-only relocations, bound at start), a stack that
cannot run code, stack canaries and, with --fortified, fortified libc calls;
with --c-library-only, that it needs no shared library but the C library;
and with --property, the mark of its control-flow protection.

usage: hardening_test.py PROGRAM [--fortified] [--c-library-only]
                         [--without=PROTECTION]... [--property=MARK]...
--fortified: the program must import a fortified call (__*_chk) from glibc,
as GCC's build of it does; clang proves this program's calls safe when it
compiles them and keeps none.
--c-library-only: the program must need the C library alone, as it does
built against libstdc++; with libc++, std::to_chars calls into libc++'s
shared library.
--without=PROTECTION: the build asks for none of PROTECTION (pie, relro,
bind-now, noexecstack or canaries), which is then left unchecked: the flags
given turn it off, or leave it to the toolchain's defaults.
--property=MARK: the program's notes must hold MARK, such as "x86 feature:
IBT, SHSTK", which the linker writes only when every object linked carries
it, the C runtime's start files included.
"""
import re
import subprocess
import sys

from support import Failed, require, run_tests


def readelf(program: str) -> str:
    found = subprocess.run(["readelf", "--wide", "--file-header", "--program-headers", "--dynamic", "--dyn-syms",
                            "--notes", program], capture_output=True, text=True, check=False)
    require(found.returncode == 0, f"readelf: {found.stderr.strip()}")
    return found.stdout


def check(program: str, fortified: bool, c_library_only: bool, without: set, marks: list) -> None:
    elf = readelf(program)
    missing = []
    if "pie" not in without and not re.search(r"\(FLAGS_1\).*\bPIE\b", elf):
        missing.append("PIE")
    if "relro" not in without and not re.search(r"^\s*GNU_RELRO\b", elf, re.MULTILINE):
        missing.append("RELRO")
    if "bind-now" not in without and not re.search(r"\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b", elf):
        missing.append("BIND_NOW")
    stack = re.search(r"^\s*GNU_STACK\s.*\s(R?W?E?)\s+0x[0-9a-f]+$", elf, re.MULTILINE)
    if "noexecstack" not in without and (stack is None or "E" in stack[1]):
        missing.append("a non-executable stack")
    imports = re.findall(r"\bUND\s+(\S+)", elf)
    if "canaries" not in without and not any(name.startswith("__stack_chk_fail") for name in imports):
        missing.append("stack canaries (__stack_chk_fail)")
    missing += [f"the mark {mark!r}" for mark in marks if mark not in elf]
    against_glibc = any("@GLIBC_" in name for name in imports)
    if fortified and against_glibc and not any(re.match(r"__\w+_chk@", name) for name in imports):
        missing.append("fortified calls (__*_chk)")
    require(not missing, f"{program} lacks {', '.join(missing)}")
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(\S+)\]", elf)
    if c_library_only:
        require(len(needed) == 1 and re.fullmatch(r"libc\.so(\.\d+)?", needed[0]),
                f"{program} needs {', '.join(needed)}, not the C library alone")


def main() -> int:
    options = sys.argv[2:]
    without = {option.partition("=")[2] for option in options if option.startswith("--without=")}
    marks = [option.partition("=")[2] for option in options if option.startswith("--property=")]
    return run_tests({"hardening": lambda: check(sys.argv[1], "--fortified" in options, "--c-library-only" in options,
                                                 without, marks)})


if __name__ == "__main__":
    sys.exit(main())
