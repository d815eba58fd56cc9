#!/usr/bin/env python3
"""Shows what failed in a gate of ./check that builds: each failing test's
own output, from the results CTest wrote (FOLDER/junit.xml), without the
banner GoogleTest prints around a test, and an output already shown named,
not repeated; or, where the configure or build step failed, that step's
messages without the progress lines. Each is cut to its first 20 and last 10
lines, each line to 500 characters, with control characters shown as ^X.

usage: show_failures.py LOG [FOLDER]
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

GTEST_BANNER = re.compile(
    r"Running main\(\) from |Note: Google Test filter = |\[(==========|----------|  PASSED  )\] "
    r"|\[  FAILED  \] (\d+ tests?, listed below:|\S+)$| *\d+ FAILED TESTS?$|$")
PROGRESS = re.compile(
    r"\[ *\d+%\] |-- |Consolidate compiler generated dependencies of target "
    r"| *Start +\d+: | *\d+/\d+ Test +#\d+: .* Passed +[\d.]+ sec$| *$")


def show(lines, indent):
    """Prints the lines, cut to length, under `indent`."""
    if len(lines) > 30:
        lines = lines[:20] + [f"[{len(lines) - 30} lines left out]"] + lines[-10:]
    for line in lines:
        # Control characters written as ^X, so that none acts on the terminal.
        line = re.sub(r"[\x00-\x08\x0a-\x1f\x7f]", lambda c: "^" + chr(ord(c.group()) ^ 64), line)
        if len(line) > 500:
            line = f"{line[:500]} [{len(line) - 500} more characters]"
        print(indent + line)


def output_lines(text):
    """A test's output as lines, without GoogleTest's banner."""
    lines = text.rstrip("\n").split("\n") if text.strip() else []
    if any(line.startswith("[ RUN      ] ") for line in lines):
        lines = [line for line in lines if not GTEST_BANNER.match(line)]
    return tuple(lines)


def failed_tests(log):
    """CTest's closing list: each failing test, in order, and why it failed."""
    if "The following tests FAILED:" not in log:
        return []
    failures = []
    start = len(log) - log[::-1].index("The following tests FAILED:")
    for line in log[start:]:
        failure = re.fullmatch(r"\s*\d+ - (.+) \((.+)\)", line)
        if not failure:
            break
        failures.append(failure.groups())
    return failures


def test_results(folder):
    """The results CTest wrote in FOLDER, or None."""
    try:
        return ElementTree.parse(f"{folder}/junit.xml").getroot() if folder else None
    except (OSError, ElementTree.ParseError):
        return None


def main() -> int:
    log_path, folder = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else ""
    with open(log_path, errors="replace") as log_file:
        log = log_file.read().split("\n")
    failures = failed_tests(log)
    results = test_results(folder)
    if failures and results is not None:
        outputs = {case.get("name"): output_lines(case.findtext("system-out") or "")
                   for case in results.iter("testcase")}
        first_with = {}
        for name, reason in failures:
            lines = outputs.get(name, ())
            if not lines:
                print(f"  {name} ({reason}): no output")
            elif lines in first_with:
                print(f"  {name} ({reason}): the same output as {first_with[lines]}")
            else:
                first_with[lines] = name
                print(f"  {name} ({reason}):")
                show(list(lines), "    ")
        print(f"  {len(failures)} of {results.get('tests')} tests failed; their whole output is in {log_path}")
    else:
        steps = [i for i, line in enumerate(log) if line.startswith("Executing workflow step ")]
        step = log[steps[-1] if steps else 0:]
        show([line for line in step if not PROGRESS.match(line)], "  ")
        print(f"  all of it is in {log_path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
