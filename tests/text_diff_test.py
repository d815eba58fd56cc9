#!/usr/bin/env python3
"""Checks the diff a failing end-to-end test shows (support.text_diff): only
the lines that differ and their context, each line's end shown as $, and a
last line without a newline shown without one.

usage: text_diff_test.py
"""
import sys

from support import require, run_tests, text_diff

LONG = "x" * 1000
ROWS = [
    # (what, expected, written, the diff)
    ("the same text", b"a\nb\n", b"a\nb\n", ""),
    ("a last line changed", b"a\nb\n", b"a\nc\n", "@@ -1,2 +1,2 @@\n a$\n-b$\n+c$"),
    ("the last newline missing", b"a\nb\n", b"a\nb", "@@ -1,2 +1,2 @@\n a$\n-b$\n+b"),
    ("an empty line added at the end", b"a\n", b"a\n\n", "@@ -1 +1,2 @@\n a$\n+$"),
    ("nothing written", b"a\n", b"", "@@ -1 +0,0 @@\n-a$"),
    ("a long line cut, its end kept", (LONG + "yz\n").encode(), (LONG + "yz").encode(),
     f"@@ -1 +1 @@\n-{LONG} [2 more characters]$\n+{LONG} [2 more characters]"),
]


def table() -> None:
    for what, expected, written, diff in ROWS:
        shown = text_diff(expected, written)
        wanted = f"--- expected\n+++ written\n{diff}" if diff else ""
        require(shown == wanted, f"{what}: the diff is\n{shown}\nnot\n{wanted}")


def main() -> int:
    return run_tests({"text_diff": table})


if __name__ == "__main__":
    sys.exit(main())
