#!/usr/bin/env python3
"""Shows what failed in a gate of ./check that builds: each failing test's
own output, from the results CTest wrote (FOLDER/junit.xml), without the
banner GoogleTest prints around a test and without the tests that passed
inside it, and an output already shown named, not repeated; or, where the
configure or build step failed, that step's messages without the progress
lines. Each is cut to its first 20 and last 10 lines, each line to 500
characters, with control characters shown as ^X.

A diff of an expected and a written text (from "--- expected" to its last
line) is shown once: a later test whose output is that diff and the line
before it that introduces it, whatever that line says, is named with the
test that showed it ("A, B (Failed): the same diff as C"); where an output
holds more, each diff already shown is replaced by a line naming that test.

With --shown, FILE keeps the failing tests' outputs from one gate to the
next (./check empties it when a run starts): the tests that fail as a test
of the same name did in an earlier gate of the run, with the same output,
are named in one line for that gate, and a diff shown in an earlier gate is
not shown again. Outputs are compared without test times and with the build
folder's path taken out.

usage: show_failures.py LOG [FOLDER] [--gate NAME --shown FILE]
"""
import argparse
import json
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

GTEST_BANNER = re.compile(
    r"Running main\(\) from |Note: Google Test filter = |\[(==========|----------|  PASSED  )\] "
    r"|\[  FAILED  \] (\d+ tests?, listed below:|\S+)$| *\d+ FAILED TESTS?$|$")
PROGRESS = re.compile(
    r"\[ *\d+%\] |-- |Consolidate compiler generated dependencies of target "
    r"| *Start +\d+: | *\d+/\d+ Test +#\d+: .* Passed +[\d.]+ sec$| *$")
# A line of a unified diff after its two header lines: a hunk's header, a
# line kept, taken out or put in, or a note such as "\ No newline at end of
# file".
DIFF_LINE = re.compile(r"[-+ @\\]")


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
    """A test's output as lines, without GoogleTest's banner or the tests
    that passed (each from its RUN line to its OK line)."""
    lines = text.rstrip("\n").split("\n") if text.strip() else []
    if any(line.startswith("[ RUN      ] ") for line in lines):
        kept, start = [], None
        for line in lines:
            if line.startswith("[ RUN      ] "):
                start = len(kept)
            elif line.startswith("[       OK ] ") and start is not None:
                del kept[start:]
                start = None
                continue
            kept.append(line)
        lines = [line for line in kept if not GTEST_BANNER.match(line)]
    return tuple(lines)


def comparable(lines, folder):
    """The lines as outputs are compared: without GoogleTest's times and
    with the build folder's path (which differs from gate to gate) replaced."""
    path = re.compile(re.escape(os.path.abspath(folder)) + r"(?![\w.-])")
    return tuple(path.sub("BUILD", re.sub(r" \(\d+ ms\)$", "", line)) for line in lines)


def diff_spans(lines):
    """Where the diffs of an expected and a written text are in the lines:
    (first, start, end) for each, the lines start..end being the diff and
    first..end with the line that introduces it (one ending with a colon),
    where there is one."""
    spans, i = [], 0
    while i < len(lines):
        if lines[i] == "--- expected" and lines[i + 1:i + 2] == ("+++ written",):
            end = i + 2
            while end < len(lines) and DIFF_LINE.match(lines[end]):
                end += 1
            first = i - 1 if i > 0 and lines[i - 1].endswith(":") else i
            spans.append((first, i, end))
            i = end
        else:
            i += 1
    return spans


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


def read_shown(path):
    """The failures shown by earlier gates of this run: (gate, test, output)."""
    try:
        with open(path) as file:
            return [(gate, test, tuple(lines)) for gate, test, lines in json.load(file)]
    except (OSError, ValueError):
        return []


def show_tests(failures, outputs, keys, earlier):
    """Prints each failing test's output, or names the test with the first
    that showed the same output or the same diff."""
    # Where each diff was first shown: a test of this gate, or of an earlier one.
    diff_shown_by = {}
    for gate, test, lines in earlier:
        for _, start, end in diff_spans(lines):
            diff_shown_by.setdefault(lines[start:end], f"{test} in {gate}")
    first_with = {}
    # In the failures' order, each test's output to show (a heading and
    # its lines) or, at the place of a group's first test, the group's
    # (reason, what its tests are the same as) and None.
    entries, groups = [], {}
    for name, reason in failures:
        lines, key = outputs.get(name, ()), keys[name]
        spans = diff_spans(key)
        sources = {diff_shown_by.get(key[start:end]) for _, start, end in spans}
        only_diffs = spans and sum(end - first for first, _, end in spans) == len(key)
        same = None
        if only_diffs and len(sources) == 1 and None not in sources:
            same = f"the same diff as {sources.pop()}"
        elif lines and not spans and key in first_with:
            same = f"the same output as {first_with[key]}"
        if same:
            if (reason, same) not in groups:
                groups[reason, same] = []
                entries.append(((reason, same), None))
            groups[reason, same].append(name)
            continue
        first_with.setdefault(key, name)
        kept, done = [], 0
        for _, start, end in spans:
            source = diff_shown_by.setdefault(key[start:end], name)
            kept += lines[done:start] + (lines[start:end] if source == name else (f"[the same diff as {source}]",))
            done = end
        kept += lines[done:]
        entries.append((f"{name} ({reason}):" if kept else f"{name} ({reason}): no output", kept))
    for heading, kept in entries:
        if kept is None:
            reason, same = heading
            print(f"  {', '.join(groups[heading])} ({reason}): {same}")
        else:
            print(f"  {heading}")
            show(list(kept), "    ")


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("folder", nargs="?", default="")
    parser.add_argument("--gate", default="")
    parser.add_argument("--shown", help="the file that keeps failures from gate to gate")
    args = parser.parse_args()
    with open(args.log, errors="replace") as log_file:
        log = log_file.read().split("\n")
    failures = failed_tests(log)
    results = test_results(args.folder)
    if failures and results is not None:
        outputs = {case.get("name"): output_lines(case.findtext("system-out") or "")
                   for case in results.iter("testcase")}
        earlier = read_shown(args.shown) if args.shown else []
        keys = {name: comparable(outputs.get(name, ()), args.folder) for name, _ in failures}
        # For each earlier gate, the tests that fail here as they did there.
        as_before = {}
        for name, reason in failures:
            gate = next((gate for gate, test, lines in earlier if test == name and lines == keys[name]), None)
            if keys[name] and gate is not None:
                as_before.setdefault(gate, []).append((name, reason))
        for gate, tests in as_before.items():
            named = ", ".join(name if reason == "Failed" else f"{name} ({reason})" for name, reason in tests)
            print(f"  {named}: failed as in {gate}, with the same output")
        repeated = {name for tests in as_before.values() for name, _ in tests}
        show_tests([failure for failure in failures if failure[0] not in repeated], outputs, keys, earlier)
        print(f"  {len(failures)} of {results.get('tests')} tests failed; their whole output is in {args.log}")
        if args.shown:
            earlier += [(args.gate, name, keys[name]) for name, _ in failures]
            with open(args.shown, "w") as file:
                json.dump(earlier, file)
    else:
        steps = [i for i, line in enumerate(log) if line.startswith("Executing workflow step ")]
        step = log[steps[-1] if steps else 0:]
        show([line for line in step if not PROGRESS.match(line)], "  ")
        print(f"  all of it is in {args.log}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
