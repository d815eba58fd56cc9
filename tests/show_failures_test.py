#!/usr/bin/env python3
"""Runs show_failures.py on the logs and results of two made-up gates of one
run and checks what it shows: a failing test's output once, a test of the
same gate with the same output named, GoogleTest's passing tests left out,
and, under the later gate, the tests that fail as in the earlier one with
the same output (times and build folders aside) named in one line; and a
diff shown once, however the outputs that hold it begin.

usage: show_failures_test.py
"""
import pathlib
import subprocess
import sys
import tempfile
import xml.sax.saxutils

from support import require, run_tests

SCRIPT = pathlib.Path(__file__).resolve().parent / "show_failures.py"
DIFF = "--- expected\n+++ written\n-AddEdge: a self-referencing loop$\n+AddEdge: a self-refrencing loop$\n"


def unit_output(time: int, *passing: str) -> str:
    """A GoogleTest run of Graph.Refuses failing (in `time` ms) after the `passing` tests."""
    runs = "".join(f"[ RUN      ] {name}\nsome output\n[       OK ] {name} (3 ms)\n" for name in passing)
    return ("Running main() from gtest_main.cc\n[==========] Running 1 test.\n" + runs
            + "[ RUN      ] Graph.Refuses\ngraph_test.cpp:98: Failure\n"
            + f"[  FAILED  ] Graph.Refuses ({time} ms)\n[==========] 1 test ran.\n")


def write_gate(folder: pathlib.Path, outputs: dict) -> pathlib.Path:
    """Writes FOLDER/junit.xml with each test of `outputs` failing with its
    output, and the log CTest would write; gives the log's path."""
    folder.mkdir()
    cases = "".join(f'<testcase name="{name}" status="fail"><system-out>{xml.sax.saxutils.escape(out)}'
                    "</system-out></testcase>" for name, out in outputs.items())
    (folder / "junit.xml").write_text(f'<testsuite tests="{len(outputs) + 5}">{cases}</testsuite>')
    failed = "".join(f"\t{number} - {name} (Failed)\n" for number, name in enumerate(outputs, 1))
    log = folder / "check.log"
    log.write_text(f"0% tests passed\n\nThe following tests FAILED:\n{failed}Errors while running CTest\n")
    return log


def show(log: pathlib.Path, gate: str, shown: pathlib.Path) -> str:
    run = subprocess.run([sys.executable, SCRIPT, log, log.parent, "--gate", gate, "--shown", shown],
                         capture_output=True, text=True, check=False)
    require(run.returncode == 0 and run.stderr == "", f"status {run.returncode}, standard error {run.stderr!r}")
    return run.stdout


def two_gates() -> None:
    with tempfile.TemporaryDirectory() as temporary:
        top = pathlib.Path(temporary)
        shown = top / "shown.json"
        saved = lambda folder: f"session 0 fails; its input is in {top / folder}/tests/failure.in\n"
        suite = show(write_gate(top / "build", {
            "Graph.Refuses": unit_output(9, "Graph.Adds"),
            "dialogue.refusals": DIFF,
            "memcheck.refusals": DIFF,
            "memcheck.unit_tests": unit_output(40, "Input.Reads", "Output.Writes"),
            "random_sessions": saved("build"),
        }), "suite", shown)
        sanitize = show(write_gate(top / "build-sanitize", {
            "Graph.Refuses": unit_output(2),
            "dialogue.refusals": DIFF,
            "random_sessions": saved("build-sanitize"),
            "faults.new": "only here\n",
        }), "sanitize", shown)
        for expected in ["  memcheck.refusals (Failed): the same diff as dialogue.refusals\n",
                         "  memcheck.unit_tests (Failed): the same output as Graph.Refuses\n"]:
            require(expected in suite, f"the suite gate shows no line {expected!r}: {suite!r}")
        require("Graph.Adds" not in suite and "Input.Reads" not in suite,
                f"the suite gate shows tests that passed: {suite!r}")
        require(suite.count("self-refrencing") == 1, f"the suite gate shows the diff not once: {suite!r}")
        named = "  Graph.Refuses, dialogue.refusals, random_sessions: failed as in suite, with the same output\n"
        require(sanitize.startswith(named), f"the sanitize gate begins {sanitize[:200]!r}")
        require("self-refrencing" not in sanitize and "graph_test" not in sanitize and "session 0" not in sanitize,
                f"the sanitize gate shows again what the suite gate showed: {sanitize!r}")
        require("  faults.new (Failed):\n    only here\n" in sanitize,
                f"the sanitize gate does not show its own failure: {sanitize!r}")


def one_diff() -> None:
    """A dialogue case whose expected output is wrong: its plain, memcheck and
    trickle runs and the faults that expect its output fail with one diff,
    introduced by a first line of their own."""
    diff = ("--- expected\n+++ written\n@@ -1,2 +1,2 @@\n Undirected Graphs$\n"
            "- How many nodes do you want in your grahp?$\n+ How many nodes do you want in your graph?$\n")
    dialogue = "triangle: standard output differs (line ends shown as $):\n" + diff
    with tempfile.TemporaryDirectory() as temporary:
        top = pathlib.Path(temporary)
        shown = top / "shown.json"
        suite = show(write_gate(top / "build", {
            "dialogue.triangle": dialogue,
            "memcheck.triangle": dialogue,
            "faults.close_fails": "close_fails: an I/O error: standard output differs (line ends shown as $):\n" + diff,
            "trickle.triangle": dialogue,
            "faults.status": dialogue + "triangle: exit status 1, expected 0\n",
        }), "suite", shown)
        i686 = show(write_gate(top / "build-i686", {
            "dialogue.triangle": dialogue,
            "faults.same_file": "same_file: one file written: standard output differs (line ends shown as $):\n" + diff,
        }), "i686", shown)
        require(suite.count("grahp") == 1 and "grahp" not in i686,
                f"the diff is not shown once: suite {suite!r}, i686 {i686!r}")
        for expected in [
                "  memcheck.triangle, faults.close_fails, trickle.triangle (Failed): the same diff as dialogue.triangle\n",
                "  faults.status (Failed):\n    triangle: standard output differs (line ends shown as $):\n"
                "    [the same diff as dialogue.triangle]\n    triangle: exit status 1, expected 0\n"]:
            require(expected in suite, f"the suite gate shows no {expected!r}: {suite!r}")
        require("  faults.same_file (Failed): the same diff as dialogue.triangle in suite\n" in i686,
                f"the i686 gate does not name the suite's diff: {i686!r}")


def main() -> int:
    return run_tests({"two gates": two_gates, "one diff": one_diff})


if __name__ == "__main__":
    sys.exit(main())
