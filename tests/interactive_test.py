#!/usr/bin/env python3
"""The calculator on a terminal, driven through a pseudo-terminal.

Checks what only a terminal shows: each prompt is on screen before its read,
the pause waits for one key (no Enter, no echo) and puts the terminal's mode
back on every way out, and the screen shows the Russian texts in the
locale's character set while files and pipes get code page 866. Standard
library only.
"""
import argparse
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

from pty_terminal import Terminal

ARGS = None
CP866 = "cp866"

PROMPT_X = "Действительная часть комплексного числа x = "
PROMPT_Y = "Мнимая часть комплексного числа y = "
PROMPT_N = "Степень n = "
PAUSE = "Для продолжения нажмите любую клавишу . . . "
# Prints the terminal's mode before and after the command it runs, then
# reads a line, as the user's next command, and shows what it got. The INT
# trap keeps this shell alive through a Ctrl+C, which its children still get
# ({trap} '' ignores it for them too); {pipe} may put the program's output
# through cat.
MODE_AROUND = 'trap {trap} INT; stty -g; "$@" {pipe}; read line; stty -g; echo "got:$line"'


# Where the tests keep a luit that fails and a KOI8-R locale of their own.
SCRATCH = None
UTF8_ENV = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


def base_env():
    """A PATH whose first luit fails, to show that nothing uses one, and the
    sanitizers' settings of a sanitizer build."""
    env = {"PATH": SCRATCH + ":/usr/bin:/bin", "TERM": "dumb"}
    env.update((name, value) for name, value in os.environ.items() if name.endswith("SAN_OPTIONS"))
    return env


def terminal(argv, env=None, pipe_fd=None, before_exec=None):
    """`argv` on a terminal of its own, in a UTF-8 locale unless `env` says
    otherwise."""
    env = dict(base_env(), **(UTF8_ENV if env is None else env))
    return Terminal(argv, env, pipe_fd, before_exec)


def encoded(text, encoding):
    return text.encode(encoding)


def make_scratch():
    """A luit that fails, and the locale ru_RU.KOI8-R for LOCPATH."""
    global SCRATCH
    SCRATCH = tempfile.mkdtemp(prefix="complex-power-terminal-")
    luit = os.path.join(SCRATCH, "luit")
    with open(luit, "w", encoding="ascii") as script:
        script.write("#!/bin/sh\necho 'luit was used' >&2\nexit 99\n")
    os.chmod(luit, 0o755)
    subprocess.run(
        ["localedef", "-i", "ru_RU", "-f", "KOI8-R", os.path.join(SCRATCH, "ru_RU.KOI8-R")],
        check=True,
        capture_output=True,
    )


def terminal_modes(screen):
    """The modes that `stty -g` printed on `screen`, in order."""
    return re.findall(rb"[0-9a-f]+(?::[0-9a-f]+){20,}", screen)


def session_of(pid):
    with open(f"/proc/{pid}/stat", "rb") as stat:
        # The fields after the command's name, which is in parentheses.
        return int(stat.read().rsplit(b")", 1)[1].split()[3])


def pids_on(term, program):
    """The processes running `program` in the session `term`'s child leads,
    so that tests running beside this one are never signalled."""
    pids = []
    for pid in session_pids(term):
        try:
            if os.readlink(f"/proc/{pid}/exe") == program:
                pids.append(pid)
        except OSError:
            pass
    return pids


def run_up_to_the_pause(shell):
    """Starts the program from the interactive shell on `shell`, answers its
    three prompts one at a time and waits until its pause waits."""
    shell.send(ARGS.program.encode() + b"\r")
    for prompt, answer in ((PROMPT_X, b"3\r"), (PROMPT_Y, b"4\r"), (PROMPT_N, b"2\r")):
        shell.expect(encoded(prompt, "utf-8"))
        shell.send(answer)
    shell.expect(encoded(PAUSE, "utf-8"))
    shell.quiet_for(0.2)


def on_one_cpu():
    """Pins the process, and what it starts, to one CPU: where the shell
    and the pause race for the terminal, the shell runs first."""
    os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})


def session_pids(term):
    """Every process of the session that `term`'s child leads."""
    pids = []
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and session_of(entry) == term.pid:
                pids.append(int(entry))
        except OSError:
            pass
    return pids


def wait_until_gone(term, program, timeout=5.0):
    deadline = time.monotonic() + timeout
    while pids_on(term, program) and time.monotonic() < deadline:
        term.quiet_for(0.05)
    return not pids_on(term, program)


class Program(unittest.TestCase):
    """The program on a UTF-8 terminal: prompts, one key, the mode restored
    on every way out, and no key of the user's next command lost."""

    def start_and_answer(self, trap=":", pipe=""):
        script = MODE_AROUND.format(trap=trap, pipe=pipe)
        term = terminal(["/bin/sh", "-c", script, "sh", ARGS.program])
        charset = CP866 if pipe else "utf-8"  # what cat is given is not converted
        for prompt, answer in ((PROMPT_X, b"3\r"), (PROMPT_Y, b"4\r"), (PROMPT_N, b"2\r")):
            term.expect(encoded(prompt, charset))
            # The program waits for the entry: nothing follows the prompt.
            self.assertTrue(term.quiet_for(0.3), term.screen)
            term.send(answer)
        term.expect(encoded(PAUSE, charset))
        return term

    def finish(self, term):
        """The user's next line reaches the shell whole, and the terminal's
        mode is what it was before the run."""
        self.assertTrue(wait_until_gone(term, ARGS.helper), "the pause helper is still running")
        term.send(b"hello\r")
        term.expect(b"got:hello")
        self.assertEqual(term.wait(), 0, term.screen)
        found = terminal_modes(term.screen)
        self.assertEqual(len(found), 2, term.screen)
        self.assertEqual(found[0], found[1], "the terminal's mode was not restored")

    def test_pause_waits_for_one_key_and_restores_the_mode(self):
        term = self.start_and_answer()
        term.expect(encoded("Действительная часть -7\r\nМнимая часть 24\r\n", "utf-8"))
        self.assertTrue(term.quiet_for(1.0), "the pause did not wait")
        self.assertFalse(term.exited())
        term.send(b"q")  # one key, no Enter
        self.assertTrue(wait_until_gone(term, ARGS.helper), "one key did not end the pause")
        after_pause = term.screen.split(encoded(PAUSE, "utf-8"), 1)[1]
        self.assertFalse(after_pause.startswith(b"q"), "the key was echoed")
        self.finish(term)

    def test_pause_ends_and_restores_the_mode_on_signals(self):
        # what is signalled, how, and whether the output goes through cat
        cases = (
            ("ctrl-c", None, ""),
            ("helper", signal.SIGTERM, ""),
            ("helper", signal.SIGHUP, ""),
            # The calculator's end, however it comes, ends its pause.
            ("calculator", signal.SIGTERM, "| cat"),
            ("calculator", signal.SIGHUP, "| cat"),
            ("calculator", signal.SIGKILL, "| cat"),
            ("calculator", signal.SIGKILL, ""),
        )
        for target, how, pipe in cases:
            with self.subTest(target=target, how=how, pipe=pipe):
                term = self.start_and_answer(pipe=pipe)
                term.quiet_for(0.2)
                if target == "ctrl-c":
                    term.send(b"\x03")
                else:
                    program = ARGS.helper if target == "helper" else ARGS.program
                    pids = pids_on(term, program)
                    self.assertTrue(pids, f"no {target} running")
                    for pid in pids:
                        os.kill(pid, how)
                self.finish(term)

    def test_an_ignored_signal_stays_ignored(self):
        term = self.start_and_answer(trap="''")
        term.quiet_for(0.2)
        term.send(b"\x03")
        self.assertTrue(term.quiet_for(0.5), term.screen)
        self.assertTrue(pids_on(term, ARGS.helper), "Ctrl+C ended the pause although ignored")
        term.send(b"q")
        self.finish(term)

    def test_ctrl_z_stops_with_the_mode_restored_and_fg_resumes_one_key(self):
        shells = (
            ["bash", "--norc", "--noprofile", "-i"],
            ["dash", "-i"],
        )
        for shell in shells:
            with self.subTest(shell=shell[0]):
                term = terminal(
                    [shutil.which(shell[0])] + shell[1:],
                    dict(UTF8_ENV, PS1="ready> "),
                    before_exec=on_one_cpu,
                )
                term.expect(b"ready> ")

                def send_for_prompt(data, check=None):
                    """Sends `data`, runs `check`, and waits for the shell's
                    next prompt."""
                    marker = len(term.screen)
                    term.send(data)
                    if check:
                        check()
                    term.expect(b"ready> ", since=marker)

                send_for_prompt(b"stty -g\r")
                run_up_to_the_pause(term)
                send_for_prompt(b"\x1a")  # Ctrl+Z
                send_for_prompt(b"stty -g\r")  # the shell's mode while the calculator is stopped
                term.send(b"fg\r")
                term.quiet_for(0.5)
                self.assertTrue(pids_on(term, ARGS.helper), "fg did not bring the pause back")
                send_for_prompt(  # one key again, no Enter
                    b"q",
                    lambda: self.assertTrue(
                        wait_until_gone(term, ARGS.helper), "after fg one key did not end it"
                    ),
                )
                send_for_prompt(b"stty -g\r")
                term.send(b"exit\r")
                term.wait()
                found = terminal_modes(term.screen)
                self.assertEqual(len(found), 3, term.screen)
                self.assertEqual(found[0], found[1], "Ctrl+Z left the terminal's mode changed")
                self.assertEqual(found[0], found[2], "the mode was not restored after fg")


class Shell(unittest.TestCase):
    """The program under an interactive bash pinned to one CPU, where the
    shell takes the terminal back the moment the calculator stops or ends:
    nothing that happens to the pause may leave a mode over bash's."""

    def test_the_shell_keeps_its_own_mode(self):
        # what happens at the pause: Ctrl+Z first or not, then what is killed
        cases = (
            (True, None, None),
            (True, "calculator", signal.SIGKILL),
            (False, "helper", signal.SIGKILL),
            (False, "helper", signal.SIGUSR1),
        )
        for ctrl_z, target, how in cases:
            with self.subTest(ctrl_z=ctrl_z, target=target, how=how):
                term = terminal(
                    [shutil.which("bash"), "--norc", "--noprofile", "-i"],
                    dict(UTF8_ENV, PS1="ready> "),
                    before_exec=on_one_cpu,
                )
                try:
                    self.check_the_shells_mode(term, ctrl_z, target, how)
                finally:
                    for pid in session_pids(term):
                        os.kill(pid, signal.SIGKILL)
                    term.wait()

    def check_the_shells_mode(self, term, ctrl_z, target, how):
        def mode_at_the_prompt(since):
            term.expect(b"ready> ", since=since)
            term.quiet_for(0.5)  # a late write of a mode would come by now
            return termios.tcgetattr(term.fd)  # the slave's, read on the master

        def next_command_mode():
            marker = len(term.screen)
            term.send(b"stty -g\r")
            term.expect(b"ready> ", since=marker)
            return terminal_modes(term.screen[marker:])

        bash_mode = mode_at_the_prompt(0)
        command_mode = next_command_mode()
        run_up_to_the_pause(term)
        marker = len(term.screen)
        if ctrl_z:
            term.send(b"\x1a")
            term.expect(b"ready> ", since=marker)
            marker = len(term.screen)
        if target:
            program = ARGS.helper if target == "helper" else ARGS.program
            for pid in pids_on(term, program):
                os.kill(pid, how)
            self.assertTrue(wait_until_gone(term, ARGS.helper), "the pause helper is still running")
        if ctrl_z:
            term.quiet_for(0.5)
            # Bash sits at the prompt it gave at the stop: nothing came since.
            self.assertEqual(term.screen[marker:], b"", "a stray write on the shell's screen")
            prompt_mode = termios.tcgetattr(term.fd)
        else:
            prompt_mode = mode_at_the_prompt(marker)
        self.assertEqual(prompt_mode, bash_mode, "a mode over bash's at its prompt")
        self.assertEqual(next_command_mode(), command_mode, "the next command's mode changed")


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


class Charsets(unittest.TestCase):
    """The screen shows the texts in the locale's character set."""

    # name, locale variables, the screen's character set
    LOCALES = (
        ("C.UTF-8", UTF8_ENV, "utf-8"),
        ("the C locale", {}, "utf-8"),
        ("KOI8-R", {"LANG": "ru_RU.KOI8-R", "LOCPATH": None}, "koi8-r"),
        # Not installed here: the name after the dot tells the set.
        ("KOI8-R, not installed", {"LANG": "ru_RU.KOI8-R"}, "koi8-r"),
    )

    def test_screen_shows_russian_and_result(self):
        for name, env, charset in self.LOCALES:
            with self.subTest(locale=name):
                env = {key: value or SCRATCH for key, value in env.items()}
                term = terminal([ARGS.program], env)
                for prompt, answer in ((PROMPT_X, b"3\r"), (PROMPT_Y, b"4\r"), (PROMPT_N, b"-1\r")):
                    term.expect(encoded(prompt, charset))
                    term.send(answer)
                term.expect(encoded("Результат равен:\r\n", charset))
                term.expect(encoded("Действительная часть 0.12\r\nМнимая часть -0.16\r\n", charset))
                term.expect(encoded(PAUSE, charset))
                term.send(b" ")
                self.assertEqual(term.wait(), 0, term.screen)
                self.assertNotIn(b"luit", term.screen)

    def test_error_on_the_screen_and_on_a_pipe(self):
        error = "Ошибка: значение y не является числом"
        # Standard error a pipe: there it gets the code page 866 bytes.
        term = terminal([ARGS.program], pipe_fd=2)
        term.expect(encoded(PROMPT_X, "utf-8"))
        term.send(b"1,5\r")
        term.expect(encoded(PAUSE, "utf-8"))
        term.send(b"\r")
        self.assertEqual(term.wait(), 1, term.screen)
        with term.pipe:
            self.assertTrue(term.pipe.read().startswith(encoded(error, CP866)))
        # Standard output a pipe: the screen shows a readable error.
        term = terminal([ARGS.program], pipe_fd=1)
        term.send(b"1,5\n")
        term.expect(encoded(error, "utf-8"))
        term.send(b"\r")
        self.assertEqual(term.wait(), 1, term.screen)
        with term.pipe:
            self.assertEqual(term.pipe.read(), encoded(PROMPT_X + PROMPT_Y + PAUSE + "\n", CP866))

    def test_a_terminal_left_non_blocking_is_a_read_error(self):
        def non_blocking():
            os.set_blocking(0, False)

        term = terminal([ARGS.program], before_exec=non_blocking)
        error = "Ошибка: значение x не прочитано: ошибка чтения ввода (Resource temporarily unavailable)."
        term.expect(encoded(PROMPT_X + "\r\n" + error + "\r\n" + PAUSE, "utf-8"))
        self.assertTrue(term.quiet_for(0.3) and not term.exited(), "the pause did not wait")
        term.send(b" ")
        self.assertEqual(term.wait(), 1, term.screen)


class Layout(unittest.TestCase):
    """An error line starts a line of its own on the screen: after a prompt
    that stands unfinished, but not after a line that the user's Enter has
    ended already."""

    # what is typed (None: the input is a file), and the screen from the
    # first prompt to the error
    CASES = (
        # y's read meets the rest of x's line: its prompt stands unfinished.
        ("1,5\r", PROMPT_X + "1,5\r\n" + PROMPT_Y + "\r\n" + "Ошибка: значение y не является числом ("),
        ("3 4 abc\r", PROMPT_X + "3 4 abc\r\n" + PROMPT_Y + PROMPT_N + "\r\nОшибка: значение n"),
        # The input ends (Ctrl+D) with nothing typed after the prompt.
        ("\x04", PROMPT_X + "\r\nОшибка: значение x не введено"),
        # The user's Enter has ended the prompt's line: no empty line.
        ("abc\r", PROMPT_X + "abc\r\nОшибка: значение x не является числом."),
        # Nothing is echoed from a file.
        (None, PROMPT_X + PROMPT_Y + "\r\nОшибка: значение y не является числом ("),
    )

    def test_an_error_line_starts_a_line_of_its_own(self):
        for typed, screen in self.CASES:
            with self.subTest(typed=typed):
                if typed is None:
                    script = "exec \"$0\" <\"$1\""
                    with tempfile.NamedTemporaryFile("wb", delete=False) as file:
                        file.write(b"1,5\n")
                    term = terminal(["/bin/sh", "-c", script, ARGS.program, file.name])
                else:
                    term = terminal([ARGS.program])
                    term.expect(encoded(PROMPT_X, "utf-8"))
                    term.send(typed.encode())
                term.expect(encoded(PAUSE, "utf-8"))
                term.send(b" ")
                self.assertEqual(term.wait(), 1, term.screen)
                self.assertIn(encoded(screen, "utf-8"), term.screen)
                if typed is None:
                    os.unlink(file.name)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--helper", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.helper = os.path.realpath(ARGS.helper)
    make_scratch()
    try:
        unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
    finally:
        shutil.rmtree(SCRATCH)


if __name__ == "__main__":
    main()
