#!/usr/bin/env python3
"""zcalc's interactive session, driven through a pseudo-terminal: the prompt,
an error or a Ctrl-C that does not end the session, the history (recalled
with the up arrow, kept in the home directory across sessions, and a home
where it cannot be kept) and the completion of names.
Usage: zcalc_interactive_test.py ZCALC LINE_EDITING(ON|OFF)."""
import os
import pty
import select
import signal
import sys
import tempfile
import termios
import time

ZCALC = sys.argv[1]
LINE_EDITING = sys.argv[2].upper() in ("ON", "1", "TRUE", "YES")
PROMPT = b"> "
UP = b"\x1b[A"
CTRL_C = b"\x03"
CTRL_D = b"\x04"
DEADLINE = 60  # seconds without progress before a session counts as hung
EXIT_LIMIT = 120  # seconds from Ctrl-D to the end of zcalc
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


class Session:
    """One zcalc on a fresh pseudo-terminal, with HOME in a temporary folder.
    Keys are typed only once zcalc shows its prompt, when it reads the
    terminal the way it reads a line (keys typed earlier would meet the
    terminal's line discipline instead)."""

    def __init__(self, home, options=()):
        environment = dict(os.environ, HOME=home, TERM="xterm")
        self.pid, self.terminal = pty.fork()
        if self.pid == 0:
            os.execve(ZCALC, [ZCALC, *options], environment)
        self.output = b""
        self.seen = 0  # the output up to here has been matched

    def read_more(self):
        if not select.select([self.terminal], [], [], DEADLINE)[0]:
            return False
        try:
            chunk = os.read(self.terminal, 4096)
        except OSError:  # the terminal closed with zcalc's end
            return False
        self.output += chunk
        return bool(chunk)

    def expect(self, text):
        """Reads until text appears after everything matched so far."""
        while True:
            index = self.output.find(text, self.seen)
            if index >= 0:
                self.seen = index + len(text)
                return True
            if not self.read_more():
                return False

    def enter(self, keys):
        """Waits for the next prompt, then types keys."""
        prompted = self.expect(PROMPT) and self.await_line_editing()
        os.write(self.terminal, keys)
        return prompted

    def await_line_editing(self):
        """With line editing, waits until the terminal has left canonical mode:
        the prompt can appear just before, and keys that arrive in canonical
        mode meet the terminal's line discipline (an arrow key is echoed as
        text, a Ctrl-D becomes a byte the editor does not read as the end)."""
        if not LINE_EDITING:
            return True
        ended = time.monotonic() + DEADLINE
        while termios.tcgetattr(self.terminal)[3] & termios.ICANON:
            if time.monotonic() > ended:
                return False
            time.sleep(0.01)
        return True

    def finish(self):
        """Ends the input with Ctrl-D and returns the exit status (None if zcalc
        hung). The terminal stays open until zcalc has exited: closing it
        first would hang zcalc up while it is still ending (slow under a
        sanitizer on a busy machine), and the status would be the hang-up's."""
        self.enter(CTRL_D)
        ended = time.monotonic() + EXIT_LIMIT
        while time.monotonic() < ended:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid != 0:
                os.close(self.terminal)
                return os.waitstatus_to_exitcode(status)
            self.drain()
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.terminal)
        return None

    def drain(self):
        """Reads what zcalc writes while it ends, so that it never waits on a
        full terminal."""
        if select.select([self.terminal], [], [], 0.1)[0]:
            try:
                self.output += os.read(self.terminal, 4096)
            except OSError:  # zcalc closed its side; wait for it to exit
                time.sleep(0.1)


POWER = str(2**100).encode()
if not LINE_EDITING:
    print("SKIP: the up arrow, Tab and the history file (zcalc was built without libedit, so it has no line editing)")
with tempfile.TemporaryDirectory() as home:
    session = Session(home)
    check(session.enter(b"1 +\r"), f"no prompt: {session.output!r}")
    check(b"Type help" in session.output, f"no greeting: {session.output!r}")
    check(session.expect(b"position 4:"), f"no error position: {session.output!r}")
    check(session.enter(b"999"), f"no prompt after the error: {session.output!r}")
    check(session.expect(b"999"), f"no echo: {session.output!r}")
    os.write(session.terminal, CTRL_C)  # discards the half-typed line
    check(session.enter(b"x = 6; x * 7\r"), f"no prompt after Ctrl-C: {session.output!r}")
    check(session.expect(b"42"), f"the session did not go on: {session.output!r}")
    if LINE_EDITING:
        # Tab completes the name of a function and of a variable.
        session.enter(b"total = 9\r")
        session.enter(b"powm\t(2, 10, 1000) + tot\t\r")
        check(session.expect(b"33"), f"Tab did not complete powmod and total: {session.output!r}")
    session.enter(b"2^100\r")
    check(session.expect(POWER), f"no 2^100: {session.output!r}")
    if LINE_EDITING:
        session.enter(UP + b"\r")
        check(session.expect(POWER), f"the up arrow did not recall 2^100: {session.output!r}")
    status = session.finish()
    check(status == 0, f"the session ended with status {status}: {session.output!r}")

    if LINE_EDITING:
        history = os.path.join(home, ".zcalc_history")
        check(os.path.exists(history) and "2^100" in open(history, errors="replace").read(),
              f"2^100 not in the history file {os.listdir(home)}")
        # A new session recalls the last line of the previous one.
        session = Session(home, ["--quiet"])
        session.enter(UP + b"\r")
        check(b"Type help" not in session.output, f"a greeting despite --quiet: {session.output!r}")
        check(session.expect(POWER), f"the history was not kept: {session.output!r}")
        status = session.finish()
        check(status == 0, f"the second session ended with status {status}: {session.output!r}")

    # A home where the history cannot be written costs the history, not the session.
    session = Session(os.path.join(home, "missing", "folder"), ["--quiet"])
    session.enter(b"6 * 7\r")
    check(session.expect(b"42"), f"no session without a writable home: {session.output!r}")
    status = session.finish()
    check(status == 0, f"the session without a writable home ended with status {status}: {session.output!r}")

for failure in failures:
    print("FAIL:", failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
