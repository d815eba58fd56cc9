#!/usr/bin/env python3
"""Randomized sessions: generates thousands of inputs from a fixed seed, runs
each through the real program and checks what it writes against facts worked
out here, apart from the program's code: which pairs the reading rules hand
to the graph, which of them a graph must refuse, the lists they leave in
entry order, the order in which a recursive depth-first search over them
traces the vertices, and (by union-find) whether they close a cycle.

Inputs mix vertex counts 0 to 20, and a few sessions of 1,010 to 1,200 vertices
and some hundreds of pairs write ids and labels past 999; valid, out-of-range, repeated and
self-looping pairs; bad text on lines of its own (or glued to the end of a
number); spaces, tabs, CRLF and blank lines; several pairs on a line or a
pair across lines; with and without a terminating negative pair, and text
after it that must go unused. A failing session is printed as its input.

usage: random_sessions.py PROGRAM
environment: RANDOM_SESSIONS_SEED (default 1), RANDOM_SESSIONS_COUNT (default 3000)
"""
import concurrent.futures
import os
import pathlib
import random
import re
import subprocess
import sys
from dataclasses import dataclass

import support

INT_MAX = 2**31 - 1
LARGE_SESSIONS = 4


@dataclass
class Number:
    """An integer as the reader takes it, and the text that spells it."""

    value: int
    text: str


@dataclass
class BadText:
    """Text that is not an integer; the reader drops it with the rest of its line."""

    text: str
    # Spelled only with a sign and digits, and the last thing in the input: its
    # read fails at the end of input, which ends entry without a retry message.
    ends_input: bool = False


BAD_LINES = ["abc", "x", "one 2 3", "#", "?!", "-", "+", "+-1", "--2", "\tzzz", "99999999999",
             "2147483648", "-2147483649"]
GLUED = ["abc", "x", "e5", "#", "?"]  # may follow a number's digits directly
FAILS_AT_END = re.compile(r"[+-]?\d*")


def spell(rng: random.Random, value: int) -> str:
    digits = str(abs(value))
    if value < 0:
        return rng.choice(["-" + digits, "-0" + digits])
    forms = [digits, digits, "+" + digits, "00" + digits]
    if value == 0:
        forms += ["-0", "-00"]
    return rng.choice(forms)


def pick_pair(rng: random.Random, n: int, earlier: list) -> tuple:
    out_of_range = lambda: rng.choice([n, n + 1, n + 7, INT_MAX])
    valid = lambda: rng.randrange(n) if n > 0 else out_of_range()
    kind = rng.random()
    if earlier and kind < 0.15:
        va, vb = rng.choice(earlier)
        return (vb, va) if rng.random() < 0.5 else (va, vb)
    if kind < 0.25:
        v = valid()
        return v, v
    if kind < 0.35:
        return (out_of_range(), valid()) if rng.random() < 0.5 else (valid(), out_of_range())
    return valid(), valid()


def make_items(rng: random.Random, counts: tuple = (0, 20), pair_counts: tuple = (0, 25)) -> tuple:
    """The vertex count, from the range `counts`, then what the edge reads
    meet, in order, with a number of pairs from the range `pair_counts`."""
    n = rng.randint(*counts)
    items = [Number(n, spell(rng, n))]

    def add_number(value: int) -> None:
        while rng.random() < 0.06:
            items.append(BadText(rng.choice(BAD_LINES)))
        items.append(Number(value, spell(rng, value)))

    earlier = []
    for _ in range(rng.randint(*pair_counts)):
        pair = pick_pair(rng, n, earlier)
        earlier.append(pair)
        for value in pair:
            add_number(value)
    if rng.random() < 0.7:
        negative = lambda: rng.choice([-1, -2, -30, -(2**31)])
        anything = lambda: rng.choice([negative(), rng.randint(0, n + 2)])
        terminator = rng.choice([(negative(), negative()), (negative(), anything()), (anything(), negative())])
        for value in terminator:
            add_number(value)
        # Never used.
        for _ in range(rng.randint(0, 2)):
            add_number(rng.randint(0, n + 2))
    elif rng.random() < 0.3:
        add_number(rng.randint(0, n + 2))  # half a pair
    if rng.random() < 0.1:
        items.append(BadText(rng.choice(BAD_LINES)))
    return n, items


def render(rng: random.Random, items: list) -> bytes:
    """Lays the items out as lines; bad text ends its line."""
    line_end = rng.choice(["\n", "\r\n", None])  # None: a mix
    separators = [" ", " ", "\t", "  ", " \t "]
    lines = []
    tokens = []

    def end_line() -> None:
        if tokens:
            lead = rng.choice(["", "", " ", "\t"])
            trail = rng.choice(["", "", "", " ", "\t"])
            lines.append(lead + "".join(t + rng.choice(separators) for t in tokens[:-1]) + tokens[-1] + trail)
            tokens.clear()
        while rng.random() < 0.05:
            lines.append(rng.choice(["", " ", "\t"]))

    for item in items:
        if isinstance(item, Number):
            tokens.append(item.text)
            if rng.random() < 0.4:
                end_line()
        elif tokens and item.text in GLUED and rng.random() < 0.4:
            tokens[-1] += item.text
            end_line()
        else:
            end_line()
            lines.append(item.text)
            end_line()
    end_line()
    ends = [line_end or rng.choice(["\n", "\r\n"]) for _ in lines]
    if lines and rng.random() < 0.2:
        ends[-1] = ""
        last = items[-1]
        if isinstance(last, BadText) and lines[-1] == last.text and FAILS_AT_END.fullmatch(last.text):
            last.ends_input = True
    return "".join(line + end for line, end in zip(lines, ends)).encode()


@dataclass
class Expected:
    n: int
    edge_reads: int  # edge prompts written
    retries: int
    echoes: list  # the lists after each pair handed to the graph
    out_of_range: list
    self_loops: list
    duplicates: list  # (id, already there for) as the refusal lines name them
    has_cycle: bool


def expect(n: int, items: list) -> Expected:
    """What the program must do, from the reading rules and a union-find."""
    pending = iter(items[1:])
    retries = 0

    def read() -> int:
        nonlocal retries
        for item in pending:
            if isinstance(item, Number):
                return item.value
            if item.ends_input:
                return -1
            retries += 1
        return -1

    lists = [[] for _ in range(n)]
    root = list(range(n))

    def find(v: int) -> int:
        while root[v] != v:
            v = root[v]
        return v

    result = Expected(n, 0, 0, [], [], [], [], False)
    while True:
        result.edge_reads += 1
        x, y = read(), read()
        if x < 0 or y < 0:
            break
        if x >= n or y >= n:
            result.out_of_range.append((x, y))
        elif x == y:
            result.self_loops.append((x, y))
        elif y in lists[x]:
            result.duplicates += [(y, x), (x, y)]
        else:
            lists[x].append(y)
            lists[y].append(x)
            if find(x) == find(y):
                result.has_cycle = True
            root[find(x)] = find(y)
        result.echoes.append([list(ids) for ids in lists])
    result.retries = retries
    return result


def search_order(lists: list) -> list:
    """The vertices in the order a recursive depth-first search visits them:
    from each vertex not yet visited, in id order, each list in entry order."""
    visited = [False] * len(lists)
    order = []
    for start in range(len(lists)):
        if visited[start]:
            continue
        visited[start] = True
        order.append(start)
        walks = [iter(lists[start])]  # the lists of the vertices on the path, each where the search left it
        while walks:
            w = next(walks[-1], None)
            if w is None:
                walks.pop()
            elif not visited[w]:
                visited[w] = True
                order.append(w)
                walks.append(iter(lists[w]))
    return order


def ids_text(ids: list) -> str:
    return "".join(f"{v}, " for v in ids)


ECHO_HEADER = support.ECHO_HEADER.decode()
RETRY = support.RETRY.decode()
TRACE = re.compile(re.escape(support.TRACE_START.decode()) + r"(\d+): ((?:\d+, )*)\n")
OUT_OF_RANGE = re.compile(r"AddEdge: edge (\d+), (\d+)is out of bounds 0, (-?\d+)\. Abort\.\n")
SELF_LOOP = re.compile(r"AddEdge: edge (\d+), (\d+)is a self-referencing loop\. Abort\.\n")
DUPLICATE = re.compile(r"addAdj\(\): duplicate adjacency (\d+) already exists for (\d+)\. Ignorning add for (\d+)\n")


def check(want: Expected, status: int, out: str, err: str) -> list:
    """Every way the run differs from what it must do."""
    n, last = want.n, want.n - 1
    faults = []
    if status != 0:
        faults.append(f"exit status {status}")
    if err:
        faults.append(f"standard error: {err!r}")
    head = (support.HEAD + support.note(last)).decode()
    if not out.startswith(head):
        faults.append("the output does not begin with the banner and the NOTE line")
    prompt = support.edge_prompt(last).decode()
    if out.count(prompt) != want.edge_reads:
        faults.append(f"{out.count(prompt)} edge prompts, expected {want.edge_reads}")
    if out.count(RETRY) != want.retries:
        faults.append(f"{out.count(RETRY)} retry messages, expected {want.retries}")

    echoes = out.split(ECHO_HEADER)[1:]
    if len(echoes) != len(want.echoes):
        faults.append(f"{len(echoes)} adjacency echoes, expected {len(want.echoes)}")
    for number, (echo, lists) in enumerate(zip(echoes, want.echoes), 1):
        expected = "".join(f"{v}: {ids_text(ids)}\n" for v, ids in enumerate(lists))
        if not echo.startswith(expected):
            faults.append(f"echo {number} does not list {lists}")
            break

    # A refusal whose exact text is missing is named by that text: a changed
    # text would otherwise show only as refusals missing from the lists.
    wanted_texts = ([f"AddEdge: edge {x}, {y}is out of bounds 0, {last}. Abort.\n" for x, y in want.out_of_range]
                    + [f"AddEdge: edge {x}, {y}is a self-referencing loop. Abort.\n" for x, y in want.self_loops]
                    + [f"addAdj(): duplicate adjacency {v} already exists for {owner}. Ignorning add for {v}\n"
                       for v, owner in want.duplicates])
    missing = next((text for text in wanted_texts if text not in out), None)
    if missing is not None:
        faults.append(f"the expected refusal {missing!r} is not in the output")
    refused = [(int(x), int(y)) for x, y, _ in OUT_OF_RANGE.findall(out)]
    ranges = {int(shown) for _, _, shown in OUT_OF_RANGE.findall(out)}
    if refused != want.out_of_range or ranges - {last}:
        faults.append(f"out-of-range refusals {refused} up to {ranges}, expected {want.out_of_range} up to {last}")
    loops = [(int(x), int(y)) for x, y in SELF_LOOP.findall(out)]
    if loops != want.self_loops:
        faults.append(f"self-loop refusals {loops}, expected {want.self_loops}")
    repeats = [(int(v), int(owner), int(again)) for v, owner, again in DUPLICATE.findall(out)]
    if repeats != [(v, owner, v) for v, owner in want.duplicates]:
        faults.append(f"duplicate refusals {repeats}, expected {want.duplicates}")

    final = want.echoes[-1] if want.echoes else [[] for _ in range(n)]
    trace = [(int(v), [int(w) for w in ids.split(", ") if w]) for v, ids in TRACE.findall(out)]
    if sorted(v for v, _ in trace) != list(range(n)):
        faults.append(f"trace lines for vertices {[v for v, _ in trace]}, expected one for each of 0..{last}")
    elif any(ids != final[v] for v, ids in trace):
        faults.append(f"a trace line differs from the lists {final}")
    elif [v for v, _ in trace] != search_order(final):
        faults.append(f"trace lines in the order {[v for v, _ in trace]}, expected {search_order(final)}")

    verdict = (support.CYCLE if want.has_cycle else support.NO_CYCLE).decode()
    tail = support.VISITED_HEADER.decode() + "T, " * n + "\n" + verdict + "\n"
    if not out.endswith(tail):
        faults.append(f"the output does not end with the all-T report and {verdict!r}")
    return faults


def run_session(program: str, data: bytes, want: Expected) -> list:
    run = subprocess.run([program], input=data, capture_output=True, timeout=60)
    return check(want, run.returncode, run.stdout.decode(errors="replace"), run.stderr.decode(errors="replace"))


def main() -> int:
    program = sys.argv[1]
    seed = int(os.environ.get("RANDOM_SESSIONS_SEED", "1"))
    count = int(os.environ.get("RANDOM_SESSIONS_COUNT", "3000"))
    rng = random.Random(seed)
    sessions = []
    for _ in range(count):
        n, items = make_items(rng)
        data = render(rng, items)
        sessions.append((data, expect(n, items)))
    # Ids and labels past the output's table, 0..999, are written by the
    # digits of pairs, and lists of graphs past it by another path.
    for _ in range(LARGE_SESSIONS):
        n, items = make_items(rng, counts=(1010, 1200), pair_counts=(200, 400))
        data = render(rng, items)
        sessions.append((data, expect(n, items)))

    # Each run is a short process; past a few at once, starting them is the bottleneck.
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(os.cpu_count() or 2, 4)) as pool:
        results = list(pool.map(lambda session: run_session(program, *session), sessions))
    failed = [index for index, faults in enumerate(results) if faults]
    print(f"random sessions: seed {seed}, {count} sessions and {LARGE_SESSIONS} large ones, {len(failed)} failed")
    if not failed:
        return 0
    index = failed[0]
    data = sessions[index][0]
    saved = pathlib.Path("random_session_failure.in").resolve()
    saved.write_bytes(data)
    print(f"session {index} fails:")
    for fault in results[index]:
        print(f"  - {fault}")
    print(f"its standard input (also in {saved}) follows between the marks, then as a Python literal:")
    print("-----", flush=True)
    sys.stdout.buffer.write(data if data.endswith(b"\n") else data + b"\n(no newline at the end)\n")
    print("-----")
    print(repr(data))
    return 1


if __name__ == "__main__":
    sys.exit(main())
