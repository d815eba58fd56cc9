#!/usr/bin/env python3
"""Fault injection, end to end: runs the real program with standard output
full, closed by its reader or failing at its close, standard input closed, a
directory, cut off, the very file of standard output or a file shared with
what runs next, memory too scarce for its arrays, each of its allocations
failing in turn, a count far beyond what it needs, and floods of text, and
checks that it ends as the manual page says, never hanging, aborting or
growing without bound, and that it leaves a shared file's unused input
unread.

usage: faults.py PROGRAM FAULT [--sanitized]   runs one fault
       faults.py --list                        names every fault
--sanitized: PROGRAM is an AddressSanitizer build, whose allocator must be
told to return null when the system refuses memory.
"""
import contextlib
import errno
import fcntl
import os
import pathlib
import re
import resource
import signal
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, replace
from typing import Callable

from support import (CYCLE, ECHO_HEADER, EDGE_PROMPT_END, HEAD, NO_CYCLE, RETRY, VISITED_HEADER, Failed, Skipped,
                     need_proc, note, open_pty, read_until, require, require_preloading, run_tests, text_diff)

WAIT_SECONDS = 60
CASES = pathlib.Path(__file__).resolve().parent / "dialogue"
TRIANGLE = b"3\n0 1\n1 2\n2 0\n-1 -1\n"
MiB = 2**20

FAULTS = {}


def fault(function):
    FAULTS[function.__name__] = function
    return function


@dataclass
class Run:
    status: int
    out: bytes
    err: bytes
    peak_kib: int  # the child's peak resident memory, as last seen while it ran


def resident_kib(pid: int, field: str = "VmHWM") -> int:
    """The process's resident memory now (VmRSS) or at its peak (VmHWM), in
    KiB; 0 once it has ended. Not wait4's ru_maxrss, which on Linux also
    counts what this interpreter held when it forked the child."""
    try:
        status = pathlib.Path(f"/proc/{pid}/status").read_text()
    except OSError:
        return 0
    found = re.search(rf"^{field}:\s*(\d+) kB", status, re.MULTILINE)
    return int(found[1]) if found else 0


def run(program: str, feed, *, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=None, preexec_fn=None) -> Run:
    """Runs the program, feeding its input from `feed` (bytes, or a function
    given the pipe) on a thread, and kills it if it outlives the wait."""
    with subprocess.Popen([program], stdin=stdin, stdout=stdout, stderr=subprocess.PIPE, env=env,
                          preexec_fn=preexec_fn) as child:
        err = bytearray()
        threads = [threading.Thread(target=lambda: err.extend(child.stderr.read()))]
        if child.stdin is not None:
            def write() -> None:
                try:
                    if callable(feed):
                        feed(child.stdin)
                    else:
                        child.stdin.write(feed)
                    child.stdin.close()
                except BrokenPipeError:
                    # The program stopped reading: the close drops what is left buffered.
                    with contextlib.suppress(BrokenPipeError):
                        child.stdin.close()
            threads.append(threading.Thread(target=write))
        peak = [0]

        def watch() -> None:
            while child.poll() is None:
                peak[0] = max(peak[0], resident_kib(child.pid))
                time.sleep(0.005)
        threads.append(threading.Thread(target=watch))
        for thread in threads:
            thread.start()
        timer = threading.Timer(WAIT_SECONDS, child.kill)
        timer.start()
        out = child.stdout.read() if child.stdout is not None else b""
        child.wait()
        timer.cancel()
        for thread in threads:
            thread.join()
    require(child.returncode != -signal.SIGKILL, f"still running after {WAIT_SECONDS} s")
    return Run(child.returncode, out, bytes(err), peak[0])


def pointer_bytes(program: str) -> int:
    """The size of a pointer in the program, from its ELF class: 4 or 8."""
    with open(program, "rb") as elf:
        header = elf.read(5)
    require(header[:4] == b"\x7fELF", f"{program} is not an ELF file")
    return 4 if header[4] == 1 else 8


def expected(case: str) -> bytes:
    return (CASES / f"{case}.out").read_bytes()


def error_message(problem: str, error: int) -> bytes:
    """The line the program writes on standard error when it ends for a
    failure with `error`; the reason is the C library's own text."""
    return f"cyclefinder: {problem}: {os.strerror(error)}\n".encode()


def lost_output(error: int) -> bytes:
    return error_message("write error on standard output", error)


@contextlib.contextmanager
def case(name: str):
    """Names the case of a table that a failure comes from."""
    try:
        yield
    except Failed as failure:
        raise Failed(f"{name}: {failure}") from None


def require_text(what: str, written: bytes, expected: bytes) -> None:
    """Fails unless `written` (standard output or error) is `expected`, showing the two as a diff."""
    require(written == expected, f"{what} differs (line ends shown as $):\n{text_diff(expected, written)}")


def require_ending(what: str, written: bytes, ending: bytes) -> None:
    """Fails unless `written` ends with `ending`, showing as a diff the ending
    against as many of the last lines written, the first of them cut to the
    length of the ending's first."""
    if not written.endswith(ending):
        lines = written.split(b"\n")[-(ending.count(b"\n") + 1):]
        lines[0] = lines[0][max(len(lines[0]) - len(ending.split(b"\n")[0]), 0):]
        last = b"\n".join(lines)
        raise Failed(f"the end of {what} differs (line ends shown as $):\n{text_diff(ending, last)}")


def require_clean_end(result: Run, out: bytes) -> None:
    require(result.status == 0, f"exit status {result.status}")
    require_text("standard error", result.err, b"")
    require_text("standard output", result.out, out)


@contextlib.contextmanager
def started(program: str, sanitized: bool):
    """Starts the program with pipes for a test to drive step by step, and
    ends it when the test is done; a wait that runs out fails the test."""
    # A sanitizer build reports a refused allocation and aborts, unless told to
    # return null; its quarantine would keep freed blocks against a limit.
    env = dict(os.environ)
    if sanitized:
        ours = "allocator_may_return_null=1:quarantine_size_mb=0"
        options = env.get("ASAN_OPTIONS", "")
        env["ASAN_OPTIONS"] = f"{options}:{ours}" if options else ours
    with subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env) as child:
        try:
            yield child
        except subprocess.TimeoutExpired:
            raise Failed(f"still running after {WAIT_SECONDS} s")
        finally:
            child.kill()
            child.wait()


def finish(child: subprocess.Popen, seen: bytearray, data: bytes = b"") -> Run:
    """Sends the rest of the input, closes it and waits for the end: the whole
    run, with the output already read in `seen`."""
    out, err = child.communicate(data, timeout=WAIT_SECONDS)
    return Run(child.returncode, bytes(seen) + out, err, 0)


def with_little_memory(program: str, data: bytes, spare: int, sanitized: bool) -> Run:
    """Runs the program on `data` with its address space limited to what it
    holds at the count prompt and `spare` bytes more. The limit is set from
    outside once the program runs, since AddressSanitizer cannot start under one."""
    need_proc("to read what the program holds (/proc/PID/status)")
    with started(program, sanitized) as child:
        seen = bytearray()
        read_until(child.stdout, seen, HEAD, wait=WAIT_SECONDS)
        limit = resident_kib(child.pid, "VmSize") * 1024 + spare
        try:
            resource.prlimit(child.pid, resource.RLIMIT_AS, (limit, limit))
        except OSError as error:
            raise Skipped(f"needs prlimit(2) to limit the program's address space: {error.strerror}") from None
        return finish(child, seen, data)


def require_only_allocator_warnings(err: bytes, sanitized: bool) -> None:
    # The sanitizer's allocator says when it returns null; nothing else may appear.
    warning = re.compile(r"==\d+==WARNING: AddressSanitizer failed to allocate 0x[0-9a-f]+ bytes")
    lines = err.decode(errors="replace").splitlines()
    require(all(sanitized and warning.fullmatch(line) for line in lines), f"standard error: {err!r}")


def memory_file(what: str, flags: int = 0) -> int:
    """A new file in memory (memfd_create(2)) for `what`; skips the test where there is none."""
    try:
        return os.memfd_create("fault", flags)
    except OSError as error:
        raise Skipped(f"needs memfd_create(2) for {what}: {error.strerror}") from None


@fault
def stdout_full(program: str, sanitized: bool) -> None:
    with open("/dev/full", "wb") as full:
        result = run(program, TRIANGLE, stdout=full)
        require(result.status == 1, f"exit status {result.status}")
        require_text("standard error", result.err, lost_output(errno.ENOSPC))
        # Standard error full as well: nothing can be told, and the run still ends with status 1.
        both = subprocess.run([program], input=TRIANGLE, stdout=full, stderr=full, timeout=WAIT_SECONDS)
    require(both.returncode == 1, f"exit status {both.returncode} with standard error full too")
    # A file sealed against writes refuses each one with EPERM, an error
    # below EINTR's number, which must end the run rather than be retried.
    sealed = memory_file("a file sealed against writes", os.MFD_ALLOW_SEALING)
    with os.fdopen(sealed, "wb") as output:
        fcntl.fcntl(sealed, fcntl.F_ADD_SEALS, fcntl.F_SEAL_WRITE)
        result = run(program, TRIANGLE, stdout=output)
    with case("output sealed against writes"):
        require(result.status == 1, f"exit status {result.status}")
        require_text("standard error", result.err, lost_output(errno.EPERM))


def wait_until_asleep(pid: int) -> None:
    """Waits until the process sleeps (state S in /proc/PID/stat), as it does
    in a read that waits for input."""
    need_proc("to see the program wait in its read (/proc/PID/stat)")
    deadline = time.monotonic() + WAIT_SECONDS
    while pathlib.Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()[0] != "S":
        require(time.monotonic() < deadline, f"not waiting for input within {WAIT_SECONDS} s")
        time.sleep(0.001)


def inputs_that_end(program: str) -> list:
    """The normal ends of input: each run and the output it must end with."""
    def empty_file() -> Run:
        with tempfile.TemporaryFile() as file:
            return run(program, None, stdin=file)

    return [("an empty file", empty_file, expected("end_before_count")),
            ("a pipe whose writer closed", lambda: run(program, b""), expected("end_before_count"))]


def inputs_that_cannot_be_read(program: str) -> list:
    """Inputs whose read fails: each run, the output written before the read
    and the error the read must report."""
    def on_descriptor(fd: int) -> Run:
        """Runs the program with `fd` as its standard input, then closes it."""
        try:
            return run(program, None, stdin=fd)
        finally:
            os.close(fd)

    def empty_nonblocking_pipe() -> Run:
        # The writer stays, so that the read finds no data rather than the end.
        reader, writer = os.pipe()
        os.set_blocking(reader, False)
        try:
            return on_descriptor(reader)
        finally:
            os.close(writer)

    def terminal_hangs_up() -> Run:
        # The terminal goes while the program waits for the second pair; its
        # standard output is a pipe, so only the read sees it. A read that
        # starts after the hangup would find the end of input instead, so the
        # hangup waits until the program sleeps in its read.
        master, slave = open_pty()
        with subprocess.Popen([program], stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE) as child:
            os.close(slave)
            try:
                os.write(master, b"3\n0 1\n")
                seen = bytearray()
                read_until(child.stdout, seen, EDGE_PROMPT_END, wait=WAIT_SECONDS, count=2)
                wait_until_asleep(child.pid)
            except BaseException:
                child.kill()
                raise
            finally:
                os.close(master)
            return finish(child, seen)

    def gone_process() -> Run:
        # /proc/PID/stat of a process already reaped: its read fails with
        # ESRCH, an error numbered below EINTR, which must not be retried.
        with subprocess.Popen(["true"]) as child:
            try:
                fd = os.open(f"/proc/{child.pid}/stat", os.O_RDONLY)
            except OSError as error:
                raise Skipped(f"needs /proc, to read a process that is gone: {error.strerror}") from None
        return on_descriptor(fd)

    piped = run(program, b"3\n0 1\n").out
    second_prompt = piped[:piped.rindex(EDGE_PROMPT_END) + len(EDGE_PROMPT_END)]
    return [("a directory", lambda: on_descriptor(os.open(CASES, os.O_RDONLY | os.O_DIRECTORY)), HEAD,
             errno.EISDIR),
            ("a closed descriptor", lambda: run(program, None, stdin=subprocess.DEVNULL,
                                                preexec_fn=lambda: os.close(0)), HEAD, errno.EBADF),
            ("a descriptor open only for writing", lambda: on_descriptor(os.open(os.devnull, os.O_WRONLY)), HEAD,
             errno.EBADF),
            ("an empty non-blocking pipe", empty_nonblocking_pipe, HEAD, errno.EAGAIN),
            ("the status of a process that is gone", gone_process, HEAD, errno.ESRCH),
            ("a terminal that hangs up", terminal_hangs_up, second_prompt, errno.EIO)]


def module_environment(program: str, name: str, **settings: str) -> dict:
    """The environment that preloads into `program` the built module `name`,
    whose file NAME_MODULE (ZERO_WRITE_MODULE, say) names, with `settings` added."""
    variable = f"{name.upper()}_MODULE"
    module = os.environ.get(variable)
    require(module is not None, f"{variable} must name the built {name} module")
    require_preloading(program, module)
    return dict(os.environ, LD_PRELOAD=module, **settings)


def run_with_module(program: str, name: str, **settings: str) -> Run:
    """Runs the triangle with the built module `name` preloaded."""
    return run(program, TRIANGLE, env=module_environment(program, name, **settings))


@fault
def write_takes_nothing(program: str, sanitized: bool) -> None:
    # A write(2) that returns 0 without an error, preloaded from zero_write:
    # no progress, so the device is taken for full.
    result = run_with_module(program, "zero_write")
    require(result.status == 1, f"exit status {result.status}")
    require_text("standard error", result.err, lost_output(errno.ENOSPC))
    require_text("standard output", result.out, b"")


@fault
def close_fails(program: str, sanitized: bool) -> None:
    # A file system may report a lost write only when the file is closed
    # (NFS, a quota): with close_fails preloaded, closing standard output
    # fails after the whole dialogue, and its own reason is the one told.
    for name, error in [("an I/O error", errno.EIO), ("a quota exceeded", errno.EDQUOT)]:
        result = run_with_module(program, "close_fails", CLOSE_FAILS_ERRNO=str(error))
        with case(name):
            require(result.status == 1, f"exit status {result.status}")
            require_text("standard error", result.err, lost_output(error))
            require_text("standard output", result.out, expected("triangle"))


@fault
def input_file_is_output_file(program: str, sanitized: bool) -> None:
    # As cat: a regular file on both descriptors would be read back as input
    # (or written over before it is read); the run is refused before a byte
    # is written. /dev/null on both is no regular file and completes.
    def appended(path: str) -> Run:
        with open(path, "rb") as reader, open(path, "ab") as appender:
            return run(program, None, stdin=reader, stdout=appender)

    def read_and_written(path: str) -> Run:
        fd = os.open(path, os.O_RDWR)
        try:
            return run(program, None, stdin=fd, stdout=fd)
        finally:
            os.close(fd)

    for name, start in [("read, and appended to", appended), ("one descriptor read and written", read_and_written)]:
        with tempfile.TemporaryDirectory() as folder, case(name):
            path = os.path.join(folder, "session")
            pathlib.Path(path).write_bytes(TRIANGLE)
            require_same_file_refused(start(path))
            require(pathlib.Path(path).read_bytes() == TRIANGLE, "the file was changed")
    with open(os.devnull, "r+b") as null, case("/dev/null on both"):
        result = run(program, None, stdin=null, stdout=null)
        require(result.status == 0, f"exit status {result.status}")
        require_text("standard error", result.err, b"")
    # The commonest run from a file: another file in the same folder, on the
    # same file system, takes the whole dialogue, whichever of the two was
    # made first (and so has the smaller inode number).
    for older in ("session", "answer"):
        with tempfile.TemporaryDirectory() as folder, case(f"one file read, another written, the {older} older"):
            source, target = os.path.join(folder, "session"), os.path.join(folder, "answer")
            for path in (source, target) if older == "session" else (target, source):
                pathlib.Path(path).write_bytes(TRIANGLE if path == source else b"")
            with open(source, "rb") as reader:
                require_clean_end(run_into_file(program, reader, target), expected("triangle"))


def run_into_file(program: str, stdin, target: str, env=None) -> Run:
    """Runs the program from `stdin` into the file `target`: the run, with
    what the file holds as its standard output."""
    with open(target, "wb") as writer:
        result = run(program, None, stdin=stdin, stdout=writer, env=env)
    return replace(result, out=pathlib.Path(target).read_bytes())


def require_same_file_refused(result: Run) -> None:
    require(result.status == 1, f"exit status {result.status}")
    require_text("standard error", result.err, b"cyclefinder: input file is output file\n")


@fault
def input_file_on_another_file_system(program: str, sanitized: bool) -> None:
    # Files on two file systems may share an inode number: the device tells
    # them apart. With same_inode preloaded every file reports the inode 1,
    # so that two files in one folder now look like one and are refused, and
    # a file in memory (a file system of its own) read into a file on disk,
    # or the other way round, still takes the whole dialogue.
    environment = module_environment(program, "same_inode")
    with tempfile.TemporaryDirectory() as folder:
        source, target = os.path.join(folder, "session"), os.path.join(folder, "answer")
        pathlib.Path(source).write_bytes(TRIANGLE)
        with open(source, "rb") as reader, case("two files in one folder"):
            require_same_file_refused(run_into_file(program, reader, target, environment))
        memory = memory_file("a file in memory")
        try:
            os.write(memory, TRIANGLE)
            os.lseek(memory, 0, os.SEEK_SET)
            with case("a file in memory read, a file on disk written"):
                require_clean_end(run_into_file(program, memory, target, environment), expected("triangle"))
            # And the other way round, so that neither order of the two
            # devices' numbers is taken for one file.
            os.ftruncate(memory, 0)
            os.lseek(memory, 0, os.SEEK_SET)
            with open(source, "rb") as reader, case("a file on disk read, a file in memory written"):
                result = run(program, None, stdin=reader, stdout=memory, env=environment)
                written = os.pread(memory, 1 << 20, 0)
                require_clean_end(replace(result, out=written), expected("triangle"))
        finally:
            os.close(memory)


@fault
def stdin_unreadable_or_ended(program: str, sanitized: bool) -> None:
    # As cat and head: the end of input completes the run, a read that fails
    # ends it at once with the reason, no analysis and no verdict.
    for name, start, out in inputs_that_end(program):
        with case(name):
            require_clean_end(start(), out)
    # A case that needs what the machine lacks is skipped once the others pass.
    skipped = []
    for name, start, out, reason in inputs_that_cannot_be_read(program):
        try:
            result = start()
        except Skipped as need:
            skipped.append(f"{name}: {need}")
            continue
        message = error_message("read error on standard input", reason)
        with case(name):
            require(result.status == 1, f"exit status {result.status}")
            require_text("standard error", result.err, message)
            require_text("standard output", result.out, out)
    if skipped:
        raise Skipped("; ".join(skipped))


@fault
def stdin_ends_inside_pair(program: str, sanitized: bool) -> None:
    # The writer hangs up once the program asks for the pair it gives half of.
    with started(program, sanitized) as child:
        seen = bytearray()
        child.stdin.write(b"3\n0 1\n")
        child.stdin.flush()
        read_until(child.stdout, seen, EDGE_PROMPT_END, wait=WAIT_SECONDS, count=2)
        result = finish(child, seen, b"2")
    require_clean_end(result, expected("end_inside_pair"))


# Each case: its name, the input the dialogue uses (up to the last digit of
# the negative pair that ends entry, or of a count it refuses) and the input
# after it, which the program must leave unread on a file it shares with the
# next reader, however the run ends.
UNUSED_INPUT = [
    ("rest after a refused count", b"-3", b"\nREST\n"),
    ("a rest of one byte", b"3\n0 1\n-1 -1", b"\n"),
    ("rest on the next line", b"3\n0 1\n-1 -1", b"\nREST\n"),
    ("rest on the same line", b"3\n0 1 -1 -1", b" 2 2\n"),
    ("text right after the digits", b"3\n0 1\n-1 -1", b"abc\n"),
    ("rest after a retry", b"3\n0 1\nabc 2 2\n-1 -1", b"\nREST\n"),
    # Some 16 KB of dialogue and 218 KB after it: entry ends with the read
    # buffer in the middle of the file, holding bytes of the rest.
    ("rest past the read buffer", b"3\n" + b"abc\n0 1\n" * 2000 + b"-1 -1",
     b"".join(b"\n%d %d" % (i, i) for i in range(20000))),
]


@fault
def unused_input_stays_unread(program: str, sanitized: bool) -> None:
    # As `{ cyclefinder; cat; } < file`: the program's standard input is this
    # very descriptor, so the rest is read from the offset it leaves.
    for name, used, rest in UNUSED_INPUT:
        with tempfile.TemporaryFile(buffering=0) as file:
            file.write(used + rest)
            file.seek(0)
            result = run(program, None, stdin=file)
            left = file.read()
        with case(name):
            # The same dialogue without the rest, on a pipe, is the run expected.
            piped = run(program, used)
            require(result.status == piped.status, f"exit status {result.status}, expected {piped.status}")
            require_text("standard error", result.err, piped.err)
            require_text("standard output", result.out, piped.out)
            require(left == rest, f"{len(left)} bytes left unread, {len(rest)} expected;"
                                  f" they begin {left[:40]!r}, expected {rest[:40]!r}")


def feed_pairs_without_end(pipe) -> None:
    try:
        pipe.write(b"20\n")
        while True:
            pipe.write(b"0 0\n" * 1024)
    except BrokenPipeError:
        pass


def reader_leaves(program: str, sigpipe_ignored: bool) -> tuple:
    """Feeds pairs without end, reads 64 KiB of the output, closes the pipe
    and gives the exit status and standard error."""
    # This interpreter ignores SIGPIPE; restoring signals gives the child the default.
    with subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          restore_signals=not sigpipe_ignored) as child:
        feeder = threading.Thread(target=feed_pairs_without_end, args=(child.stdin,))
        feeder.start()
        child.stdout.read(1 << 16)
        child.stdout.close()
        try:
            status = child.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
            raise Failed(f"still running {WAIT_SECONDS} s after its reader left")
        finally:
            feeder.join()
            # The feeder's last write failed, and what it left buffered would fail again at the close.
            with contextlib.suppress(BrokenPipeError):
                child.stdin.close()
        return status, child.stderr.read()


@fault
def reader_closes_early(program: str, sanitized: bool) -> None:
    # As any Unix tool: SIGPIPE ends it, or with SIGPIPE ignored, the write error does.
    status, _ = reader_leaves(program, sigpipe_ignored=False)
    require(status == -signal.SIGPIPE, f"exit status {status} with SIGPIPE at its default")
    status, err = reader_leaves(program, sigpipe_ignored=True)
    require(status == 1, f"exit status {status} with SIGPIPE ignored")
    require_text("standard error", err, lost_output(errno.EPIPE))


@dataclass
class Scarce:
    """A run whose address space is limited to what the program holds at the
    count prompt and `spare(pointer_bytes)` bytes more: its count N and the
    input after the count, its exit status, and its standard output, whole or,
    with `ending`, how it ends. A refusal (status 1) may come with the
    sanitizer's allocator warnings; a completed run writes no error."""
    N: int
    pairs: bytes
    spare: Callable[[int], int]
    status: int
    out: bytes
    ending: bool = True


def refusal(N: int, line: str) -> bytes:
    return HEAD + note(N - 1) + line.encode() + b"\n"


SCARCE = {
    # The list heads of a count far beyond what is left are refused at once.
    "huge_count_refused": [
        Scarce(N, b"\n0 1\n-1 -1\n", lambda pointer: 256 * MiB, 1,
               refusal(N, f"Graph(): cannot build a graph of {N} vertices. Abort."), ending=False)
        for N in (2147483647, 100000000)],
    # The list heads (a pointer a vertex) fit in what is left; the visited
    # flags (1 byte a vertex) do not.
    "search_cannot_be_allocated": [
        Scarce(20000000, b"\n-1 -1\n", lambda pointer: pointer * 20000000 + 20000000 // 2, 1,
               EDGE_PROMPT_END + b"CycleFinder(): cannot allocate the search for 20000000 vertices. Abort.\n")],
    # The heads and flags of two million vertices fit with 4 MiB to spare,
    # which the visited report's 6 MB line would not: the output's buffer
    # is fixed, so the line is written in pieces.
    "long_line_in_little_memory": [
        Scarce(2000000, b"\n-1 -1\n", lambda pointer: (pointer + 1) * 2000000 + 4 * MiB, 0,
               VISITED_HEADER + b"T, " * 2000000 + b"\n" + NO_CYCLE + b"\n")],
    # The heads and flags of a million vertices (9 MB with 8-byte pointers,
    # 5 MB with 4-byte ones) fit, with a stack for the short paths of one
    # edge; a frame for every vertex (16 MB, or 8 MB) would not. Heads and
    # frames scale with the pointer, and so does what is left.
    "search_memory_follows_the_path": [
        Scarce(1000000, b"\n0 1\n-1 -1\n", lambda pointer: 20 * MiB * pointer // 8, 0,
               b"T, \n" + NO_CYCLE + b"\n")],
}


def run_scarce(program: str, sanitized: bool, runs: list) -> None:
    for scarce in runs:
        result = with_little_memory(program, f"{scarce.N}".encode() + scarce.pairs,
                                    scarce.spare(pointer_bytes(program)), sanitized)
        with case(f"count {scarce.N}"):
            require(result.status == scarce.status,
                    f"exit status {result.status}; standard output ends {result.out[-200:]!r};"
                    f" standard error {result.err[-300:]!r}")
            if scarce.ending:
                require_ending("standard output", result.out, scarce.out)
            else:
                require_text("standard output", result.out, scarce.out)
            if scarce.status == 0:
                require_text("standard error", result.err, b"")
            else:
                require_only_allocator_warnings(result.err, sanitized)


for scarce_name, scarce_runs in SCARCE.items():
    FAULTS[scarce_name] = lambda program, sanitized, runs=scarce_runs: run_scarce(program, sanitized, runs)


# A session that makes every kind of allocation, and several of each: the
# path 0-1-...-19, then an edge from 0 to every other vertex. Vertex 0's 19
# cells take runs of 1, 1, 2, 4, 8 and 16 cells, and the search walks the
# path to 19 before it turns back: 20 frames, past the path's first 16.
SWEEP_N = 20
SWEEP_PAIRS = [(v, v + 1) for v in range(SWEEP_N - 1)] + [(0, v) for v in range(2, SWEEP_N)]
SWEEP_INPUT = b"%d\n" % SWEEP_N + b"".join(b"%d %d\n" % pair for pair in SWEEP_PAIRS) + b"-1 -1\n"


def sweep_refusals() -> list:
    """The refusal line of each allocation the session makes, in order: the
    list heads; each run of a list, begun where the list holds 0, 1, 2, 4 or
    8 cells or a multiple of 16; the visited flags; the path of 16 frames and
    its doubling to 32."""
    lines = [f"Graph(): cannot build a graph of {SWEEP_N} vertices. Abort."]
    lengths = [0] * SWEEP_N
    for a, b in SWEEP_PAIRS:
        for owner, added in ((a, b), (b, a)):
            if lengths[owner] in (1, 2, 4, 8) or lengths[owner] % 16 == 0:
                lines.append(f"addAdj(): cannot allocate adjacency {added} for {owner}. Abort.")
            lengths[owner] += 1
    return lines + [f"CycleFinder(): cannot allocate the search for {SWEEP_N} vertices. Abort."] * 3


@fault
def each_allocation_refused_in_turn(program: str, sanitized: bool) -> None:
    # As SQLite's tests: with fail_allocation preloaded, the program's Nth
    # allocation fails, for N = 1, 2, ... until the session completes. Each
    # earlier run ends with status 1 and that allocation's refusal, right
    # after what the complete run writes up to there; the first run left
    # with no allocation to fail is the complete run.
    complete = run(program, SWEEP_INPUT)
    require(complete.status == 0 and complete.err == b"" and complete.out.endswith(CYCLE + b"\n"),
            f"the complete run: exit status {complete.status}, standard error {complete.err!r},"
            f" standard output ending {complete.out[-200:]!r}")
    refusals = sweep_refusals()
    for number in range(1, len(refusals) + 2):
        result = run(program, SWEEP_INPUT,
                     env=module_environment(program, "fail_allocation", FAIL_ALLOCATION=str(number)))
        with case(f"allocation {number} of {len(refusals)} failing"):
            ending = refusals[number - 1].encode() + b"\n" if number <= len(refusals) else None
            require(result.status == (1 if ending else 0),
                    f"exit status {result.status}; standard output ends {result.out[-200:]!r}")
            if ending is None:
                require_clean_end(result, complete.out)
                continue
            require_text("standard error", result.err, b"")
            require_ending("standard output", result.out, ending)
            before = result.out[:-len(ending)]
            require(complete.out.startswith(before),
                    "the output before the refusal is not the complete run's (line ends shown as $):\n"
                    + text_diff(complete.out[:len(before)], before))


@fault
def huge_count_prompts_at_once(program: str, sanitized: bool) -> None:
    # No limit: a mistyped count must not take the machine's memory before
    # the first edge prompt, since only the pages a run touches are resident.
    # Its 16 GiB of list heads are granted only where the system's overcommit
    # rule allows that much (enough RAM and swap); elsewhere the refusal must
    # come as quickly.
    N = 2147483647
    refusal = f"Graph(): cannot build a graph of {N} vertices. Abort.\n".encode()
    with started(program, sanitized) as child:
        seen = bytearray()
        child.stdin.write(b"99999999999\n")
        child.stdin.flush()
        # The sanitizer's allocator takes seconds to map 16 GiB and its shadow.
        wait = 30 if sanitized else 10
        try:
            read_until(child.stdout, seen, EDGE_PROMPT_END, wait=wait)
        except Failed:
            if not seen.endswith(refusal):
                raise
            status = child.wait(timeout=wait)
            require(status == 1, f"exit status {status} after the refusal")
            return
        # AddressSanitizer touches the shadow of the 16 GiB array as it maps
        # it, then gives it back: that peak is its own, so there only the
        # resident size now is checked.
        need_proc("for the program's resident memory (/proc/PID/status)")
        resident = resident_kib(child.pid, "VmRSS" if sanitized else "VmHWM")
    require(note(N - 1) in seen, f"standard output {bytes(seen)!r}")
    require(0 < resident < 64 * 1024, f"{resident} KiB resident by the first edge prompt")


@fault
def long_line_of_text(program: str, sanitized: bool) -> None:
    # 50 MB without a newline at the edge prompt: one retry, then the end of input.
    def feed(pipe) -> None:
        pipe.write(b"3\n")
        for _ in range(50):
            pipe.write(b"x" * 2**20)

    result = run(program, feed)
    require_clean_end(result, expected("end_after_text"))
    need_proc("for the program's peak resident memory (/proc/PID/status)")
    require(0 < result.peak_kib < 32 * 1024, f"peak resident memory {result.peak_kib} KiB")


@fault
def many_lines_of_text(program: str, sanitized: bool) -> None:
    lines = 100000
    result = run(program, b"3\n" + b"abc\n" * lines + b"0 1\n-1 -1\n")
    require(result.status == 0, f"exit status {result.status}")
    require_text("standard error", result.err, b"")
    require(result.out.count(RETRY) == lines, f"{result.out.count(RETRY)} retry messages, expected {lines}")
    require(RETRY * lines + ECHO_HEADER + b"0: 1, \n1: 0, \n2: \n" in result.out,
            "the pair after the text was not taken")
    require_ending("standard output", result.out, b"T, T, T, \n" + NO_CYCLE + b"\n")


def main() -> int:
    if sys.argv[1:] == ["--list"]:
        print("\n".join(FAULTS))
        return 0
    program, name = sys.argv[1], sys.argv[2]
    return run_tests({name: lambda: FAULTS[name](program, "--sanitized" in sys.argv[3:])})


if __name__ == "__main__":
    sys.exit(main())
