#!/usr/bin/env python3
"""zcalc's interactive session, driven through a pseudo-terminal: the prompt,
an error or a Ctrl-C that does not end the session, and the history (recalled with the up
arrow, kept in the home directory across sessions).
Usage: zcalc_interactive_test.py ZCALC LINE_EDITING(ON|OFF)."""
import os
import pty
import select
import sys
import tempfile

ZCALC = sys.argv[1]
LINE_EDITING = sys.argv[2].upper() in ("ON", "1", "TRUE", "YES")
PROMPT = b"> "
UP = b"\x1b[A"
DEADLINE = 20  # seconds without output before a session counts as hung
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


class Session:
    """One zcalc on a fresh pseudo-terminal, with HOME in a temporary folder."""

    def __init__(self, home):
        environment = dict(os.environ, HOME=home, TERM="xterm")
        self.pid, self.terminal = pty.fork()
        if self.pid == 0:
            os.execve(ZCALC, [ZCALC], environment)
        self.output = b""

    def read_until(self, text, count=1):
        """Reads until text has appeared count times in all output so far."""
        while self.output.count(text) < count:
            ready, _, _ = select.select([self.terminal], [], [], DEADLINE)
            if not ready:
                return False
            try:
                chunk = os.read(self.terminal, 4096)
            except OSError:
                return False
            if not chunk:
                return False
            self.output += chunk
        return True

    def send(self, keys):
        os.write(self.terminal, keys)

    def finish(self):
        """Ends the input with Ctrl-D, reads what is left and returns the exit status."""
        self.send(b"\x04")
        while select.select([self.terminal], [], [], DEADLINE)[0]:
            try:
                chunk = os.read(self.terminal, 4096)
            except OSError:  # the terminal closed with zcalc's end
                break
            if not chunk:
                break
            self.output += chunk
        _, status = os.waitpid(self.pid, 0)
        os.close(self.terminal)
        return os.waitstatus_to_exitcode(status)


with tempfile.TemporaryDirectory() as home:
    session = Session(home)
    check(session.read_until(PROMPT), f"no prompt: {session.output!r}")
    session.send(b"1 +\r")
    check(session.read_until(b"position 4:"), f"no error position: {session.output!r}")
    check(session.read_until(PROMPT, 2), f"no prompt after the error: {session.output!r}")
    session.send(b"999")  # Ctrl-C discards a half-typed line and asks again
    check(session.read_until(b"999"), f"no echo: {session.output!r}")
    session.send(b"\x03")
    check(session.read_until(PROMPT, 3), f"no prompt after Ctrl-C: {session.output!r}")
    session.send(b"x = 6; x * 7\r")
    check(session.read_until(b"42"), f"the session did not go on after the error: {session.output!r}")
    session.send(b"2^100\r")
    check(session.read_until(str(2**100).encode()), f"no 2^100: {session.output!r}")
    if LINE_EDITING:
        session.send(UP + b"\r")
        check(session.read_until(str(2**100).encode(), 2), f"the up arrow did not recall 2^100: {session.output!r}")
    status = session.finish()
    check(status == 0, f"the session ended with status {status}")

    if not LINE_EDITING:
        print("SKIP: history (zcalc was built without libedit, so it has no line editing or history)")
    else:
        history = os.path.join(home, ".zcalc_history")
        check(os.path.exists(history) and "2^100" in open(history, errors="replace").read(),
              f"2^100 not in the history file {os.listdir(home)}")
        # A new session recalls the last line of the previous one.
        session = Session(home)
        check(session.read_until(PROMPT), f"no prompt in the second session: {session.output!r}")
        session.send(UP + b"\r")
        check(session.read_until(str(2**100).encode()), f"the history was not kept: {session.output!r}")
        check(session.finish() == 0, "the second session failed")

for failure in failures:
    print("FAIL:", failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
