#!/usr/bin/env python3
"""Runs the program with CASE.in piped to its standard input and compares its standard output, byte for
byte, with CASE.out, and its exit status with CASE.status (0 when absent).

usage: run_case.py PROGRAM CASE [WRAPPER...]
       run_case.py PROGRAM CASE --trickle MODULE
WRAPPER, when given, is a command line the program runs under (valgrind, for one).
--trickle: the program runs with MODULE (trickle) preloaded, and the case fails as well unless the
module reports that it cut at least one read and one write.
A case that needs what the machine lacks (LD_PRELOAD for trickle, /proc for valgrind) is skipped, naming it.
"""
import os
import pathlib
import subprocess
import sys
import tempfile

from support import SKIPPED, Skipped, need_proc, require_preloading, text_diff


def main() -> int:
    program, case, wrapper = sys.argv[1], pathlib.Path(sys.argv[2]), sys.argv[3:]
    trickle = wrapper[:1] == ["--trickle"]
    try:
        if trickle:
            require_preloading(program, wrapper[1])
        elif wrapper and os.path.basename(wrapper[0]).startswith("valgrind"):
            need_proc("for valgrind, which reads /proc/self/maps")
    except Skipped as reason:
        print(f"{case.name}: skipped: {reason}")
        return SKIPPED
    status_file = case.with_suffix(".status")
    expected_status = int(status_file.read_text()) if status_file.exists() else 0
    expected = case.with_suffix(".out").read_bytes()
    given = case.with_suffix(".in").read_bytes()
    with tempfile.TemporaryDirectory() as folder:
        report = pathlib.Path(folder, "cut")
        env = dict(os.environ, LD_PRELOAD=wrapper[1], TRICKLE_REPORT=str(report)) if trickle else None
        command = [program] if trickle else wrapper + [program]
        run = subprocess.run(command, input=given, capture_output=True, timeout=120, env=env)
        cut = report.read_text().split() if report.exists() else []
    ok = True
    missed = [call for call in ("read", "write") if trickle and call not in cut]
    if missed:
        ok = False
        print(f"{case.name}: the preloaded module cut no {' and no '.join(missed)}")
    if run.stdout != expected:
        ok = False
        print(f"{case.name}: standard output differs (line ends shown as $):")
        print(text_diff(expected, run.stdout))
    if run.returncode != expected_status:
        ok = False
        print(f"{case.name}: exit status {run.returncode}, expected {expected_status}")
    if run.stderr:
        # No case writes there, so anything there (a sanitizer or memcheck report) fails.
        ok = False
        print(f"{case.name}: standard error:\n{run.stderr.decode(errors='replace')}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
