"""What the end-to-end scripts share: the program's fixed texts, the diff
that shows a text differing, the failure they report, a bounded read of its
output and the run of a script's tests.

The texts are bytes, as the program writes them; a script that works on
decoded output decodes them.
"""
import difflib
import os
import select
import time

HEAD = b"Undirected Graphs - CycleFinder - has Cycle? (Solution) \n How many nodes do you want in your graph(ex: 6)? "
ENTRY_HELP = (b"Enter pairs of ids, or any negative pair of values when done entering pairs\n"
              b"Example: : 0 1 1 2 2 3 3 4 4 5 0 5 -1 -1 \n")
EDGE_PROMPT_END = b"(separated by a space, then return): "
RETRY = b"That's not an integer - please try again: "
ECHO_HEADER = b"\nAdjacencies: All Vertices and their respective adj lists:\n"
TRACE_START = b"getAdjVertices() find vertices adjacent to "
VISITED_HEADER = b"\nCycleFinder(): The wasVisited[ ] array data member of the CycleFinder instance contains: \n"
CYCLE = b"The graph has at least one cycle"
NO_CYCLE = b"The graph DOES NOT HAVE ANY cycles"


def note(last: int) -> bytes:
    """The line after the count, naming the last vertex id."""
    return b"NOTE: All vertex IDs must be from zero to %d (inclusive)\n" % last


def edge_prompt(last: int) -> bytes:
    return b"\nEnter 2 vertex IDs (an edge pair), each between 0 and %d " % last + EDGE_PROMPT_END


def text_diff(expected: bytes, written: bytes) -> str:
    """The written text against the expected one as a unified diff, with each
    newline shown as $, so that a last line without one shows none, and a
    line past 1000 characters cut there."""
    def shown(data: bytes) -> list:
        *ended, last = data.decode(errors="replace").split("\n")
        lines = [(line, "$") for line in ended] + ([(last, "")] if last else [])
        return [(line if len(line) <= 1000 else f"{line[:1000]} [{len(line) - 1000} more characters]") + end
                for line, end in lines]
    return "\n".join(difflib.unified_diff(shown(expected), shown(written), "expected", "written", lineterm=""))


class Failed(Exception):
    pass


def require(condition: bool, message: str) -> None:
    if not condition:
        raise Failed(message)


def read_until(stream, seen: bytearray, wanted: bytes, *, wait: float, count: int = 1) -> None:
    """Reads the pipe `stream` into `seen` until `wanted` has appeared `count`
    times, failing after `wait` seconds or at the end of the output."""
    deadline = time.monotonic() + wait
    while seen.count(wanted) < count:
        ready, _, _ = select.select([stream], [], [], max(deadline - time.monotonic(), 0))
        require(bool(ready), f"no {wanted!r} within {wait} s; the output ends {bytes(seen[-200:])!r}")
        chunk = os.read(stream.fileno(), 1 << 16)
        require(chunk != b"", f"the output ended before {wanted!r}; it ends {bytes(seen[-200:])!r}")
        seen += chunk


def run_tests(tests: dict) -> int:
    """Runs each test (a name and a function of no arguments) in turn. The
    first that fails is printed with its name and ends the run: status 1."""
    for name, test in tests.items():
        try:
            test()
        except Failed as failure:
            print(f"{name}: {failure}")
            return 1
    return 0
