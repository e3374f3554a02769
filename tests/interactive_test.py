#!/usr/bin/env python3
"""The calculator on a terminal, driven through a pseudo-terminal.

Checks what only a terminal shows: each prompt is on screen before its read,
the pause waits for one key (no Enter, no echo) and puts the terminal's mode
back on every way out, and through the launcher a UTF-8 screen shows the
Russian text. Standard library only.
"""
import argparse
import os
import pty
import re
import select
import signal
import subprocess
import sys
import time
import unittest

ARGS = None
CP866 = "cp866"

PROMPT_X = "Действительная часть комплексного числа x = "
PROMPT_Y = "Мнимая часть комплексного числа y = "
PROMPT_N = "Степень n = "
PAUSE = "Для продолжения нажмите любую клавишу . . . "
# Prints the terminal's mode before and after the command it runs. The INT
# trap keeps this shell alive through a Ctrl+C, which its children still get.
MODE_AROUND = 'trap : INT; stty -g; "$@"; stty -g'


class Terminal:
    """A program on the slave side of a pseudo-terminal."""

    def __init__(self, argv):
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="dumb")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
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

    def expect(self, data, timeout=10.0):
        """Waits until `data` is on screen; returns what came before it."""
        deadline = time.monotonic() + timeout
        while data not in self.screen:
            left = deadline - time.monotonic()
            if left <= 0 or (not self._read(left) and self.exited()):
                raise AssertionError(f"{data!r} not on screen; screen: {self.screen!r}")
        return self.screen[: self.screen.index(data)]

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


def encoded(text, encoding):
    return text.encode(encoding)


def pause_helper_pids():
    helper = os.path.join(os.path.dirname(os.path.realpath(ARGS.program)), "pause")
    pids = []
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and os.readlink(f"/proc/{entry}/exe") == helper:
                pids.append(int(entry))
        except OSError:
            pass
    return pids


class Program(unittest.TestCase):
    """The program itself on a terminal: code page 866 bytes on screen."""

    def start_and_answer(self):
        term = Terminal(["/bin/sh", "-c", MODE_AROUND, "sh", ARGS.program])
        for prompt, answer in ((PROMPT_X, b"3\r"), (PROMPT_Y, b"4\r"), (PROMPT_N, b"2\r")):
            term.expect(encoded(prompt, CP866))
            # The program waits for the entry: nothing follows the prompt.
            self.assertTrue(term.quiet_for(0.3), term.screen)
            term.send(answer)
        term.expect(encoded("Действительная часть -7\r\nМнимая часть 24\r\n", CP866))
        term.expect(encoded(PAUSE, CP866))
        return term

    def modes(self, term):
        found = re.findall(rb"[0-9a-f]+(?::[0-9a-f]+){20,}", term.screen)
        self.assertEqual(len(found), 2, term.screen)
        return found

    def test_pause_waits_for_one_key_and_restores_the_mode(self):
        term = self.start_and_answer()
        self.assertTrue(term.quiet_for(1.0), "the pause did not wait")
        self.assertFalse(term.exited())
        term.send(b"q")  # one key, no Enter
        self.assertEqual(term.wait(), 0)
        after_pause = term.screen.split(encoded(PAUSE, CP866), 1)[1]
        self.assertFalse(after_pause.startswith(b"q"), "the key was echoed")
        before, after = self.modes(term)
        self.assertEqual(before, after)

    def test_pause_restores_the_mode_on_signals(self):
        for how in ("ctrl-c", signal.SIGTERM, signal.SIGHUP):
            with self.subTest(how=how):
                term = self.start_and_answer()
                term.quiet_for(0.2)
                if how == "ctrl-c":
                    term.send(b"\x03")
                else:
                    pids = pause_helper_pids()
                    self.assertTrue(pids, "no pause helper running")
                    for pid in pids:
                        os.kill(pid, how)
                self.assertEqual(term.wait(), 0)
                before, after = self.modes(term)
                self.assertEqual(before, after)


class Pipes(unittest.TestCase):
    """Standard output to a pipe: each prompt arrives before its read."""

    def read_exactly(self, stream, size, timeout=10.0):
        data = b""
        deadline = time.monotonic() + timeout
        while len(data) < size and time.monotonic() < deadline:
            ready, _, _ = select.select([stream], [], [], deadline - time.monotonic())
            if ready:
                chunk = os.read(stream.fileno(), size - len(data))
                if not chunk:
                    break
                data += chunk
        return data

    def test_prompts_come_before_each_read_and_result_at_exit(self):
        program = subprocess.Popen(
            [ARGS.program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE
        )
        try:
            for prompt, answer in ((PROMPT_X, b"3\n"), (PROMPT_Y, b"4\n"), (PROMPT_N, b"2\n")):
                expected = encoded(prompt, CP866)
                self.assertEqual(self.read_exactly(program.stdout, len(expected)), expected)
                program.stdin.write(answer)
                program.stdin.flush()
            program.stdin.close()
            rest = program.stdout.read()
        finally:
            program.wait(10)
        self.assertEqual(
            rest,
            encoded(PAUSE + "\nРезультат равен:\nДействительная часть -7\nМнимая часть 24\n", CP866),
        )
        self.assertEqual(program.returncode, 0)


class Launcher(unittest.TestCase):
    """The command users type: on a UTF-8 terminal it goes through luit."""

    def test_screen_shows_russian_and_result(self):
        term = Terminal([ARGS.launcher])
        term.expect(encoded(PROMPT_X, "utf-8"))
        term.send(b"3\r")
        term.expect(encoded(PROMPT_Y, "utf-8"))
        term.send(b"4\r")
        term.expect(encoded(PROMPT_N, "utf-8"))
        term.send(b"-1\r")
        term.expect(encoded("Результат равен:\r\n", "utf-8"))
        term.expect(encoded("Действительная часть 0.12\r\nМнимая часть -0.16\r\n", "utf-8"))
        term.expect(encoded(PAUSE, "utf-8"))
        term.send(b" ")
        self.assertEqual(term.wait(), 0)

    def test_failed_read_shows_message_and_exit_status(self):
        term = Terminal([ARGS.launcher])
        term.expect(encoded(PROMPT_X, "utf-8"))
        term.send(b"1,5\r")
        term.expect(encoded("Ошибка: значение y не является числом", "utf-8"))
        term.expect(encoded(PAUSE, "utf-8"))
        term.send(b"\r")
        self.assertEqual(term.wait(), 1)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--launcher", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
