#!/usr/bin/env python3
"""Drives the program through pipes the way a person would: each answer is
sent only once its prompt has been read. A prompt left unflushed makes the
test fail after a bounded wait instead of hanging.

usage: lockstep_test.py PROGRAM
"""
import subprocess
import sys

from support import CYCLE, EDGE_PROMPT_END, HEAD, RETRY, edge_prompt, read_until, require, run_tests

WAIT_SECONDS = 10

# Each step: the text the output must reach, then the answer to send.
DIALOGUE = [
    (HEAD, b"3\n"),
    (EDGE_PROMPT_END, b"0 1\n"),
    (b"1: 0, \n2: \n" + edge_prompt(2), b"abc\n"),
    (RETRY, b"1\n"),
    (None, b"2\n"),
    (b"2: 1, \n" + edge_prompt(2), b"2 0\n"),
    (b"2: 1, 0, \n" + edge_prompt(2), b"-1 -1\n"),
]


def reach(program: subprocess.Popen, seen: bytearray, wanted: bytes) -> None:
    """Reads until `wanted` appears once more than it has so far and the
    output ends with it: the program must write nothing past it before it
    has the next answer."""
    read_until(program.stdout, seen, wanted, wait=WAIT_SECONDS, count=seen.count(wanted) + 1)
    require(seen.endswith(wanted), f"the output goes on past {wanted!r}; it ends {bytes(seen[-200:])!r}")


def lockstep(path: str) -> None:
    with subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE) as program:
        seen = bytearray()
        try:
            for wanted, answer in DIALOGUE:
                if wanted is not None:
                    reach(program, seen, wanted)
                program.stdin.write(answer)
                program.stdin.flush()
            reach(program, seen, CYCLE + b"\n")
            status = program.wait(timeout=WAIT_SECONDS)
        finally:
            program.kill()
            program.wait()
    require(status == 0, f"exit status {status}")


def main() -> int:
    return run_tests({"lockstep": lambda: lockstep(sys.argv[1])})


if __name__ == "__main__":
    sys.exit(main())
