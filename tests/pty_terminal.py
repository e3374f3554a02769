"""A program on a pseudo-terminal, as a user's terminal runs it: what it
shows on screen, what it is sent as keys, and how it ends. Standard library
only; shared by the terminal tests of the Linux and the Windows program."""
import os
import pty
import select
import signal
import termios
import time


class Terminal:
    """`argv` on the slave side of a pseudo-terminal, with `env` as its whole
    environment; `pipe_fd` (1 or 2) goes to the pipe `self.pipe` instead."""

    def __init__(self, argv, env, pipe_fd=None, before_exec=None):
        pipe_read, pipe_write = os.pipe() if pipe_fd else (None, None)
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                if pipe_fd:
                    os.dup2(pipe_write, pipe_fd)
                if before_exec:
                    before_exec()
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.pipe = None
        if pipe_fd:
            os.close(pipe_write)
            self.pipe = os.fdopen(pipe_read, "rb")
        self.screen = b""
        self.status = None

    def _read(self, seconds):
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 4096)
        except OSError:  # the slave side is closed
            data = b""
        self.screen += data
        return bool(data)

    def expect(self, data, timeout=10.0, since=0):
        """Waits until `data` is on screen, after the first `since` bytes;
        returns what came before it."""
        deadline = time.monotonic() + timeout
        while data not in self.screen[since:]:
            left = deadline - time.monotonic()
            if left <= 0 or (not self._read(left) and self.exited()):
                raise AssertionError(f"{data!r} not on screen; screen: {self.screen!r}")
        return self.screen[: self.screen.index(data, since)]

    def first_of(self, choices, timeout=10.0, since=0):
        """Waits until one of `choices` is on screen, after the first
        `since` bytes; returns the one that came first."""
        deadline = time.monotonic() + timeout
        while True:
            found = [(self.screen.find(c, since), c) for c in choices if c in self.screen[since:]]
            if found:
                return min(found)[1]
            left = deadline - time.monotonic()
            if left <= 0 or (not self._read(left) and self.exited()):
                raise AssertionError(f"none of {choices!r} on screen; screen: {self.screen!r}")

    def mode(self):
        """The terminal's mode, as termios.tcgetattr gives it."""
        return termios.tcgetattr(self.fd)  # the slave's, read on the master

    def comes(self, condition, timeout=10.0):
        """True once `condition()` holds, reading the screen meanwhile."""
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                return False
            self._read(0.01)
        return True

    def quiet_for(self, seconds):
        """True when nothing arrives on screen for `seconds`."""
        before = len(self.screen)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self._read(deadline - time.monotonic())
        return len(self.screen) == before

    def send(self, data):
        os.write(self.fd, data)

    def exited(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
        return self.status is not None

    def wait(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while not self.exited():
            if time.monotonic() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                raise AssertionError(f"still running; screen: {self.screen!r}")
            self._read(0.05)
        while self._read(0.05):
            pass
        os.close(self.fd)
        return self.status
