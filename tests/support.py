"""What the end-to-end scripts share: the program's fixed texts, the diff
that shows a text differing, the failure they report, a bounded read of its
output, the run of a script's tests, and the skip of a test that needs what
the machine lacks (Linux's /proc, pseudo-terminals, LD_PRELOAD), naming it.

The texts are bytes, as the program writes them; a script that works on
decoded output decodes them.
"""
import difflib
import functools
import os
import re
import select
import subprocess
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


class Skipped(Exception):
    """The test needs what this machine lacks, which the message names."""


# The exit status of a script whose tests were skipped, none failing, which
# CTest counts as skipped (the tests' SKIP_RETURN_CODE).
SKIPPED = 77


def require(condition: bool, message: str) -> None:
    if not condition:
        raise Failed(message)


def need_proc(what: str) -> None:
    """Skips the test where Linux's /proc is not mounted; `what` says what it is needed for."""
    if not os.path.isdir("/proc/self"):
        raise Skipped(f"needs /proc, which is not mounted here, {what}")


def open_pty() -> tuple:
    """A new pseudo-terminal's master and slave descriptors; skips the test where there are none."""
    try:
        return os.openpty()
    except OSError as error:
        raise Skipped("needs pseudo-terminals (/dev/ptmx, with a devpts file system on /dev/pts):"
                      f" openpty: {error.strerror}") from None


@functools.lru_cache(maxsize=None)
def require_preloading(program: str, module: str) -> None:
    """Skips the test unless the dynamic loader maps `module` into `program`
    when LD_PRELOAD names it, as its debug output (LD_DEBUG) shows; a
    statically linked program has no loader to do it."""
    probe = subprocess.run([program], input=b"", capture_output=True, timeout=60,
                           env=dict(os.environ, LD_PRELOAD=module, LD_DEBUG="files"))
    mapped = rf"file={re.escape(module)} \[\d+\];\s+generating link map"
    if not re.search(mapped, probe.stderr.decode(errors="replace")):
        raise Skipped(f"needs LD_PRELOAD to load {module} into the program, which its loader did not"
                      " (a statically linked program has none)")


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
    first that fails is printed with its name and ends the run: status 1.
    One that is skipped is printed so, and the run goes on; with none
    failing, the status is then SKIPPED."""
    skipped = {}
    for name, test in tests.items():
        try:
            test()
        except Failed as failure:
            print(f"{name}: {failure}")
            return 1
        except Skipped as reason:
            skipped.setdefault(str(reason), []).append(name)
    for reason, names in skipped.items():
        print(f"skipped {', '.join(names)}: {reason}")
    return SKIPPED if skipped else 0
