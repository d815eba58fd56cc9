#!/usr/bin/env python3
"""Drives the program through pipes the way a person would: each answer is
sent only once its prompt has been read. A prompt left unflushed makes the
test fail after a bounded wait instead of hanging.

usage: lockstep_test.py PROGRAM
"""
import os
import select
import subprocess
import sys
import time

WAIT_SECONDS = 10
EDGE_PROMPT = b"(separated by a space, then return): "

# Each step: the text the output must reach, then the answer to send.
DIALOGUE = [
    (b"How many nodes do you want in your graph(ex: 6)? ", b"3\n"),
    (EDGE_PROMPT, b"0 1\n"),
    (b"1: 0, \n2: \n" + b"\nEnter 2 vertex IDs (an edge pair), each between 0 and 2 " + EDGE_PROMPT, b"abc\n"),
    (b"That's not an integer - please try again: ", b"1\n"),
    (None, b"2\n"),
    (b"2: 1, \n" + b"\nEnter 2 vertex IDs (an edge pair), each between 0 and 2 " + EDGE_PROMPT, b"2 0\n"),
    (EDGE_PROMPT, b"-1 -1\n"),
]


def read_until(stream, seen: bytearray, wanted: bytes) -> None:
    deadline = time.monotonic() + WAIT_SECONDS
    while not seen.endswith(wanted):
        left = deadline - time.monotonic()
        ready, _, _ = select.select([stream], [], [], max(left, 0))
        if not ready:
            raise SystemExit(f"no {wanted!r} within {WAIT_SECONDS} s; output so far ends {bytes(seen[-200:])!r}")
        chunk = os.read(stream.fileno(), 65536)
        if not chunk:
            raise SystemExit(f"output ended before {wanted!r}; it ends {bytes(seen[-200:])!r}")
        seen += chunk


def main() -> int:
    program = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    seen = bytearray()
    try:
        for wanted, answer in DIALOGUE:
            if wanted is not None:
                read_until(program.stdout, seen, wanted)
            program.stdin.write(answer)
            program.stdin.flush()
        read_until(program.stdout, seen, b"The graph has at least one cycle\n")
        status = program.wait(timeout=WAIT_SECONDS)
    finally:
        program.kill()
    if status != 0:
        print(f"exit status {status}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
