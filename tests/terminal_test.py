#!/usr/bin/env python3
"""Runs the program on a pseudo-terminal with echo on, as a new terminal has
it, and types as a person would: each key only once the prompt it answers is
on the screen. Compares the whole screen, the typed echo included, byte for
byte with what the dialogue must show; checks that end of input (Ctrl-D)
inside a pair still ends with the analysis and status 0, that Ctrl-C ends the
program by SIGINT, that standard error stays empty and that the terminal's
settings are the same after the run as before. A missing prompt fails after a
bounded wait instead of hanging.

usage: terminal_test.py PROGRAM
"""
import fcntl
import functools
import os
import select
import signal
import subprocess
import sys
import termios
import time

from support import (ECHO_HEADER, ENTRY_HELP, HEAD, NO_CYCLE, RETRY, TRACE_START, VISITED_HEADER, Failed, edge_prompt,
                     note, open_pty, run_tests)

WAIT_SECONDS = 10

NOTE = note(2) + ENTRY_HELP
PROMPT = edge_prompt(2)


def lists(*rows: bytes) -> bytes:
    return ECHO_HEADER + b"".join(row + b"\n" for row in rows)


def analysis(*rows: bytes, verdict: bytes) -> bytes:
    return (b"".join(TRACE_START + row + b"\n" for row in rows)
            + VISITED_HEADER + b"T, T, T, \n" + verdict + b"\n")


# Each session: its name, its steps (what the program writes next, then the
# keys typed: bytes, a control character named by its termios index, or None
# at the end) and its exit status.
ENTRY = [
    (HEAD, b"3\r"),
    (NOTE + PROMPT, b"1\r"),
    (b"", b"2\r"),  # the pair goes on on a second line, with no prompt in between
    (lists(b"0: ", b"1: 2, ", b"2: 1, ") + PROMPT, b"abc\r"),
    (RETRY, b"2 0\r"),
    (lists(b"0: 2, ", b"1: 2, ", b"2: 1, 0, ") + PROMPT, b"1\r"),
    (b"", termios.VEOF),  # at the start of a line: the half-entered pair is dropped
    # The trace follows the depth-first search: 0, then 2, then 1.
    (analysis(b"0: 2, ", b"2: 1, 0, ", b"1: 2, ", verdict=NO_CYCLE), None),
]
INTERRUPTED = [
    (HEAD, b"3\r"),
    (NOTE + PROMPT, b"1\r"),
    (b"", termios.VINTR),
    (b"", None),
]
SESSIONS = [("entry ended by Ctrl-D", ENTRY, 0), ("entry interrupted by Ctrl-C", INTERRUPTED, -signal.SIGINT)]


def on_screen(text: bytes) -> bytes:
    # Output processing (ONLCR) shows every newline the program writes as CR LF.
    return text.replace(b"\n", b"\r\n")


def echo_of(keys: bytes, chars: list) -> bytes:
    # Enter sends CR, which ICRNL reads as a newline and the echo shows as CR LF.
    # The end-of-input key is not echoed at all, even with ECHOCTL; the
    # interrupt key is, as a caret and its letter ("^C"), with no newline.
    eof, intr = chars[termios.VEOF], chars[termios.VINTR]
    return keys.replace(b"\r", b"\r\n").replace(eof, b"").replace(intr, b"^" + bytes([intr[0] ^ 0x40]))


def difference(expected: bytes, shown: bytes) -> str:
    at = next((i for i, (a, b) in enumerate(zip(expected, shown)) if a != b), min(len(expected), len(shown)))
    start = max(at - 60, 0)
    return f"screen differs at byte {at}: expected {expected[start:at + 40]!r}, screen shows {shown[start:at + 40]!r}"


class Screen:
    """What the pty master has received, against what it must have received."""

    def __init__(self, master: int, child: subprocess.Popen):
        self.master = master
        self.child = child
        self.shown = bytearray()
        self.expected = bytearray()
        self.ended = False

    def read(self, timeout: float) -> bool:
        ready, _, _ = select.select([self.master], [], [], max(timeout, 0))
        if not ready:
            return False
        try:
            chunk = os.read(self.master, 65536)
        except OSError:  # EIO once no process holds the terminal open any more
            chunk = b""
        self.shown += chunk
        self.ended = not chunk
        return True

    def wait_for(self, text: bytes, what: str) -> None:
        self.expected += text
        deadline = time.monotonic() + WAIT_SECONDS
        while len(self.shown) < len(self.expected) and self.shown == self.expected[:len(self.shown)]:
            # The test holds the slave open, so the screen cannot end here: only the wait can.
            if not self.read(deadline - time.monotonic()):
                state = "running" if self.child.poll() is None else f"ended with status {self.child.returncode}"
                raise Failed(f"no {what} within {WAIT_SECONDS} s (program {state});"
                             f" the screen ends {bytes(self.shown[-120:])!r}")
        if self.shown[:len(self.expected)] != self.expected:
            raise Failed(f"awaiting {what}: " + difference(bytes(self.expected), bytes(self.shown)))

    def drain(self) -> None:
        deadline = time.monotonic() + WAIT_SECONDS
        while not self.ended:
            if not self.read(deadline - time.monotonic()):
                raise Failed(f"the screen did not close within {WAIT_SECONDS} s of the program's end")


def make_controlling_terminal() -> None:
    # In the new session the slave (standard input) becomes the controlling
    # terminal, so the program is its foreground process group and gets Ctrl-C.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def run(program: str, steps, status: int) -> None:
    master, slave = open_pty()
    before = termios.tcgetattr(slave)
    chars = before[6]
    child = None
    try:
        try:
            child = subprocess.Popen([program], stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                                     start_new_session=True, preexec_fn=make_controlling_terminal)
        except OSError as error:
            raise Failed(f"cannot run {program}: {error}") from None
        screen = Screen(master, child)
        for number, (text, keys) in enumerate(steps, 1):
            screen.wait_for(on_screen(text), f"program text of step {number} ({text[-50:]!r})")
            if keys is None:
                break
            if isinstance(keys, int):
                keys = chars[keys]
            for key in keys:
                os.write(master, bytes([key]))
            screen.wait_for(echo_of(keys, chars), f"echo of {keys!r}")
        try:
            returncode = child.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failed(f"the program did not end within {WAIT_SECONDS} s of the last key") from None
        if returncode != status:
            raise Failed(f"exit status {returncode}, expected {status}")
        after = termios.tcgetattr(slave)
        if after != before:
            raise Failed(f"terminal settings changed: {before} before, {after} after")
        # Only with the last slave descriptor closed does the master report the end.
        os.close(slave)
        slave = None
        screen.drain()
        if screen.shown != screen.expected:
            raise Failed("after the program's end, " + difference(bytes(screen.expected), bytes(screen.shown)))
        err = child.stderr.read()
        if err:
            raise Failed(f"standard error is not empty: {err[:200]!r}")
    finally:
        if child is not None:
            child.kill()
            child.wait()
            child.stderr.close()
        if slave is not None:
            os.close(slave)
        os.close(master)


def main() -> int:
    return run_tests({name: functools.partial(run, sys.argv[1], steps, status) for name, steps, status in SESSIONS})


if __name__ == "__main__":
    sys.exit(main())
