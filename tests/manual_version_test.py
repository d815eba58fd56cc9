#!/usr/bin/env python3
"""Checks that the manual page the build writes for the install names the
project's version in its .TH line, as the fourth argument ("cyclefinder
VERSION"). The page's source holds @PROJECT_VERSION@ there: a version written
in its place would be left behind by the next.

usage: manual_version_test.py VERSION PAGE
"""
import pathlib
import re
import sys

from support import require, run_tests


def check(version: str, page: str) -> None:
    headers = [line for line in pathlib.Path(page).read_text().splitlines() if line.startswith(".TH ")]
    require(len(headers) == 1, f"{page} has {len(headers)} .TH lines, expected one")
    # Arguments as roff splits them: words, or text in double quotes.
    fields = [quoted or word for quoted, word in re.findall(r'"([^"]*)"?|(\S+)', headers[0])]
    named = fields[4] if len(fields) > 4 else None
    require(named == f"cyclefinder {version}",
            f"{page}: the .TH line names {named!r}; the project's version is {version}")


def main() -> int:
    return run_tests({"manual_version": lambda: check(sys.argv[1], sys.argv[2])})


if __name__ == "__main__":
    sys.exit(main())
