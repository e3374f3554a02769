#!/usr/bin/env python3
"""The calculator on a terminal, driven through a pseudo-terminal.

Checks what only a terminal shows: each prompt is on screen before its read,
the pause waits for one key (no Enter, no echo) and puts the terminal's mode
back on every way out, under the job control of bash, dash, busybox sh,
mksh and zsh too, on a terminal without lines as well, Ctrl+C at
the pause ends the program by SIGINT whether /bin/sh is dash or bash, and
the screen shows the Russian texts in the locale's character set while
files and pipes get code page 866. Standard library only.
"""
import argparse
import concurrent.futures
import os
import re
import resource
import select
import shlex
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
    """A luit that fails, the locale ru_RU.KOI8-R for LOCPATH, and the
    start-up file of the interactive shells."""
    global SCRATCH
    SCRATCH = tempfile.mkdtemp(prefix="complex-power-terminal-")
    with open(os.path.join(SCRATCH, "shrc"), "w", encoding="ascii") as rc:
        rc.write("PS1='ready> '\n")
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


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command's name, which is in
    parentheses: the state first."""
    with open(f"/proc/{pid}/stat", "rb") as stat:
        return stat.read().rsplit(b")", 1)[1].split()


def parent_and_session_of(pid):
    fields = stat_fields(pid)
    return int(fields[1]), int(fields[3])


def pids_on(term, program):
    """The processes running `program` in the session `term`'s child leads
    or started from its child (in a session of their own), so that tests
    running beside this one are never signalled."""
    pids = []
    for pid in session_pids(term):
        try:
            if os.readlink(f"/proc/{pid}/exe") == program:
                pids.append(pid)
        except OSError:
            pass
    return pids


def answer_up_to_the_pause(term, since=0):
    """Answers the program's three prompts on `term` one at a time and
    waits until its pause waits: its request is on screen once the one-key
    mode is set."""
    for prompt, answer in ((PROMPT_X, b"3\r"), (PROMPT_Y, b"4\r"), (PROMPT_N, b"2\r")):
        term.expect(encoded(prompt, "utf-8"), since=since)
        term.send(answer)
    term.expect(encoded(PAUSE, "utf-8"), since=since)


def run_up_to_the_pause(shell, command=None):
    """Runs `command` (the program, its path quoted for the shell) from the
    interactive shell on `shell` and answers the program up to its pause."""
    marker = len(shell.screen)
    shell.send((command or shlex.quote(ARGS.program)).encode() + b"\r")
    answer_up_to_the_pause(shell, marker)


def in_one_key_mode(mode):
    return mode[3] & (termios.ICANON | termios.ECHO) == 0  # the local flags


def no_core_dump():
    """Ctrl+\\ ends a program as by default, but leaves no core file."""
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def on_one_cpu(place=0):
    """Pins the process, and what it starts, to one CPU (the `place`-th of
    ours, so that rows side by side take CPUs of their own): where the
    shell and the pause race for the terminal, the shell runs first."""
    cpus = sorted(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {cpus[place % len(cpus)]})


def session_pids(term):
    """Every process of the session that `term`'s child leads, and every
    other one that its child started."""
    parents = {}
    pids = set()
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit():
                parent, session = parent_and_session_of(entry)
                parents[int(entry)] = parent
                if session == term.pid:
                    pids.add(int(entry))
        except OSError:
            pass
    for pid in parents:
        ancestor = parents[pid]
        while ancestor in parents and ancestor != term.pid:
            ancestor = parents[ancestor]
        if ancestor == term.pid:
            pids.add(pid)
    return sorted(pids)


def end_session(term):
    """Kills every process of `term`'s session and waits for its child."""
    for pid in session_pids(term):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:  # it ended meanwhile
            pass
    term.wait()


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

    # Sets a mode without lines, then prints the mode before and after the
    # program and reads five bytes, as the user's next command.
    WITHOUT_LINES = 'stty {mode}; stty -g; "$@"; stty -g; echo "got:$(dd bs=1 count=5 2>/dev/null)"'

    def test_a_terminal_without_lines_leaves_the_key_and_what_follows(self):
        modes = ("raw", "-icanon", "cbreak", "-icanon min 3 time 0", "-icanon min 0 time 30")
        for mode in modes:
            for pasted in (False, True):
                with self.subTest(mode=mode, pasted=pasted):
                    script = self.WITHOUT_LINES.format(mode=mode)
                    term = terminal(["/bin/sh", "-c", script, "sh", ARGS.program])
                    if pasted:  # the numbers, the key and the next line at once
                        term.expect(encoded(PROMPT_X, "utf-8"))
                        term.send(b"3 4 2\rxhello\r")
                    else:
                        answer_up_to_the_pause(term)
                        term.send(b"xhello\r")
                    term.expect(b"got:hello")
                    self.assertEqual(term.wait(), 0, term.screen)
                    found = terminal_modes(term.screen)
                    self.assertEqual(len(found), 2, term.screen)
                    self.assertEqual(found[0], found[1], "the terminal's mode was not restored")

    def test_the_result_for_a_file_goes_out_before_a_signal_ends_the_pause(self):
        # Standard output a file, standard input the terminal: SIGTERM or
        # SIGHUP (a closed window, a dropped line) at the pause. The
        # result, still buffered, must reach the file before the end.
        for how in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=how.name), tempfile.NamedTemporaryFile() as output:
                script = '"$0" >"$1"; echo "ended $?"'
                term = terminal(["/bin/sh", "-c", script, ARGS.program, output.name])
                for answer in (b"3\r", b"4\r", b"2\r"):
                    term.quiet_for(0.2)
                    term.send(answer)
                pause = encoded(PAUSE, CP866)
                self.assertTrue(term.comes(lambda: pause in open(output.name, "rb").read()),
                                "no pause")
                pids = pids_on(term, ARGS.program)
                self.assertTrue(pids, "no calculator running")
                for pid in pids:
                    os.kill(pid, how)
                term.expect(b"ended %d" % (128 + how))
                term.wait()
                self.assertIn(encoded("Мнимая часть 24\n", CP866), open(output.name, "rb").read())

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
                    end_session(term)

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


class InteractiveShell:
    """An interactive bash, dash, busybox sh, mksh or zsh on a terminal of
    its own, whose prompt is "ready> ", maybe pinned to one CPU (the
    `place`-th)."""

    ARGUMENTS = {
        "bash": ["--norc", "--noprofile", "-i"],
        "dash": ["-i"],
        "busybox": ["sh", "-i"],
        "mksh": ["-i"],
        "zsh": ["-f", "-i"],
    }

    def __init__(self, name, pinned, place=0):
        if not shutil.which(name):
            raise unittest.SkipTest(f"no {name} here")

        def before_exec():
            no_core_dump()
            if pinned:
                on_one_cpu(place)

        # mksh takes no PS1 from the environment, but from its $ENV file.
        self.term = terminal(
            [shutil.which(name)] + self.ARGUMENTS[name],
            dict(UTF8_ENV, PS1="ready> ", ENV=os.path.join(SCRATCH, "shrc")),
            before_exec=before_exec,
        )
        self.term.expect(b"ready> ")

    def send(self, data):
        """Sends `data`; returns where the screen stood before it."""
        marker = len(self.term.screen)
        self.term.send(data)
        return marker

    def mode_at_the_prompt(self, since):
        """The terminal's mode once the shell's next prompt after `since`
        has come, and a late write of a mode would have come too."""
        self.term.expect(b"ready> ", since=since)
        self.term.quiet_for(0.2)
        return self.term.mode()

    def pause_waits(self):
        """True while a job has the terminal, in the one-key mode (which
        readline at bash's prompt has too)."""
        return os.tcgetpgrp(self.term.fd) != self.term.pid and in_one_key_mode(self.term.mode())

    def run(self, line):
        """Runs the command `line`; returns what it showed."""
        marker = self.send(line + b"\r")
        self.term.expect(b"ready> ", since=marker)
        return self.term.screen[marker:]

    def command_mode(self):
        """The terminal's mode as the shell's next command finds it, which
        a shell with a line editor of its own has apart from its prompt's."""
        found = terminal_modes(self.run(b"stty -g"))
        assert len(found) == 1, found
        return found[0]

    def close(self):
        end_session(self.term)


# Wrappers that die of Ctrl+\\ at once, before the calculator has put the
# terminal's mode back; their words, quoted for the shell.
WRAPPED_IN_SH = "dash -c '\"$0\"; true' {program}"
WRAPPED_IN_PYTHON = "{python} -c 'import subprocess, sys; subprocess.call(sys.argv[1:])' {program}"

# su to another user runs the command in a session of its own.
SU_TO_NOBODY = "su -s /bin/sh nobody -c"


def run_rows(test, rows, side_by_side=1):
    """Runs each row (a name, a case, the shell's name, pinned to one CPU
    or not) as a subtest of `test`, on an interactive shell of its own,
    `side_by_side` rows at a time, each pinned row on a CPU of its own."""

    def run(place, row):
        _, case, shell_name, pinned = row
        shell = InteractiveShell(shell_name, pinned, place)
        try:
            case(shell)
        except Exception as error:  # reported in its subtest
            return error
        finally:
            shell.close()
        return None

    with concurrent.futures.ThreadPoolExecutor(side_by_side) as pool:
        outcomes = [pool.submit(run, place, row) for place, row in enumerate(rows)]
        for (name, _, shell_name, _), outcome in zip(rows, outcomes):
            with test.subTest(name, shell=shell_name):
                error = outcome.result()
                if error is not None:
                    raise error


class JobControl(unittest.TestCase):
    """The pause under an interactive shell's job control and signals, one
    row a way to leave it: the calculator alone holds the terminal's mode,
    so the shell finds its own mode at its prompt, and where the pause goes
    on it waits for one key."""

    def test_the_shell_finds_its_mode(self):
        # what is done at the pause, under which shell, pinned to one CPU
        rows = (
            ("Ctrl+C in a loop", self.ctrl_c_ends_the_loop, "bash", False),
            ("Ctrl+C in a loop", self.ctrl_c_ends_the_loop, "dash", False),
            ("SIGTSTP to the calculator", self.calculator_alone_stopped, "dash", True),
            ("SIGTERM", lambda shell: self.calculator_ended_by(shell, signal.SIGTERM), "dash", True),
            ("SIGHUP", lambda shell: self.calculator_ended_by(shell, signal.SIGHUP), "dash", True),
            # The helper puts the mode back, also where dash has the terminal.
            ("SIGKILL", lambda shell: self.calculator_ended_by(shell, signal.SIGKILL), "dash", True),
            ("Ctrl+Z, bg, fg", self.continued_in_the_background, "bash", False),
            ("no controlling terminal", self.no_controlling_terminal, "dash", False),
            ("Ctrl+Z, stty, fg", self.mode_changed_while_stopped, "dash", True),
        )
        run_rows(self, rows, side_by_side=4)

    def ctrl_c_ends_the_loop(self, shell):
        before = shell.term.mode()
        run_up_to_the_pause(shell.term, f"for i in 1 2; do {shlex.quote(ARGS.program)}; done")
        marker = shell.send(b"\x03")
        came = shell.term.first_of((b"ready> ", encoded(PROMPT_X, "utf-8")), since=marker)
        self.assertEqual(came, b"ready> ", "the loop went on")
        self.assertEqual(shell.mode_at_the_prompt(marker), before, "a mode over the shell's")
        self.assertIn(b"status:130", shell.run(b'echo "status:$?"'))

    def calculator_alone_stopped(self, shell):
        before = shell.term.mode()
        run_up_to_the_pause(shell.term)
        marker = len(shell.term.screen)
        for pid in pids_on(shell.term, ARGS.program):
            os.kill(pid, signal.SIGTSTP)
        self.assertEqual(shell.mode_at_the_prompt(marker), before, "a mode over the shell's")
        self.resume_for_one_key(shell, before)

    def calculator_ended_by(self, shell, how):
        before = shell.term.mode()
        run_up_to_the_pause(shell.term)
        marker = len(shell.term.screen)
        for pid in pids_on(shell.term, ARGS.program):
            os.kill(pid, how)
        self.assertEqual(shell.mode_at_the_prompt(marker), before, "a mode over the shell's")

    def continued_in_the_background(self, shell):
        # bash sends no SIGCONT on fg to a job that runs: a pause left
        # running in the background would find itself in the line mode.
        before = shell.term.mode()
        run_up_to_the_pause(shell.term)
        self.assertEqual(shell.mode_at_the_prompt(shell.send(b"\x1a")), before)
        self.resume_for_one_key(shell, before, b"bg; sleep 1; fg\r")

    def no_controlling_terminal(self, shell):
        before = shell.term.mode()
        run_up_to_the_pause(shell.term, f"setsid -w {shlex.quote(ARGS.program)}")
        marker = len(shell.term.screen)
        helpers = pids_on(shell.term, ARGS.helper)
        self.assertTrue(helpers, "no helper running")
        for pid in helpers:
            os.kill(pid, signal.SIGKILL)
        self.assertEqual(shell.mode_at_the_prompt(marker), before, "the one-key mode was left")

    def mode_changed_while_stopped(self, shell):
        run_up_to_the_pause(shell.term)
        shell.mode_at_the_prompt(shell.send(b"\x1a"))
        shell.run(b"stty -ixon")
        changed = shell.term.mode()
        self.resume_for_one_key(shell, changed)

    def resume_for_one_key(self, shell, mode_after, command=b"fg\r"):
        """Brings the stopped pause back with `command`: one key ends it,
        and the shell's prompt then has `mode_after`."""
        marker = shell.send(command)
        self.assertTrue(shell.term.comes(shell.pause_waits), "no one-key wait after fg")
        shell.send(b"q")
        self.assertEqual(shell.mode_at_the_prompt(marker), mode_after, "not the mode to put back")

    # The session's leader stays; a child of it starts the program in a
    # process group of its own, the terminal's foreground, and leaves it:
    # the group is orphaned, but does not lead the session.
    ORPHANED_GROUP = """
import os, signal, sys
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
starter = os.fork()
if starter == 0:
    go_read, go_write = os.pipe()
    program = os.fork()
    if program == 0:
        os.setpgid(0, 0)
        os.read(go_read, 1)
        os.execv(sys.argv[1], sys.argv[1:])
    os.setpgid(program, program)
    os.tcsetpgrp(0, program)
    os.write(go_write, b"!")
    os._exit(0)
os.waitpid(starter, 0)
signal.pause()
"""

    def test_where_nothing_can_be_stopped_ctrl_z_changes_nothing(self):
        # The kernel discards the stops of an orphaned process group: the
        # calculator leading the terminal's session, as under xterm -e or a
        # desktop entry, or a group whose parent has gone.
        starts = (
            ("leading the session", [ARGS.program]),
            ("orphaned group", [sys.executable, "-c", self.ORPHANED_GROUP, ARGS.program]),
        )
        for name, argv in starts:
            with self.subTest(name):
                term = terminal(argv)
                try:
                    answer_up_to_the_pause(term)
                    term.send(b"\x1a")
                    self.assertTrue(term.quiet_for(0.3), term.screen)
                    self.assertTrue(in_one_key_mode(term.mode()), "Ctrl+Z changed the mode")
                    marker = len(term.screen)
                    term.send(b"q")
                    self.assertTrue(wait_until_gone(term, ARGS.program), "one key did not end it")
                    self.assertFalse(term.screen[marker:].startswith(b"q"), "the key was echoed")
                finally:
                    end_session(term)


def state_of(pid):
    """The state of `pid` (b"R", b"S", b"T", b"Z" ...), or None once it is gone."""
    try:
        return stat_fields(pid)[0]
    except OSError:
        return None


def running(pid):
    """True while `pid` runs: it is there, and not a zombie."""
    return state_of(pid) not in (None, b"Z")


def stopped(pid):
    """True while `pid` is stopped by a signal."""
    return state_of(pid) == b"T"


def stty_shows(shell, setting):
    """True where `stty -a`, run by `shell` as its next command, shows
    `setting` ("icanon", "-ixon") as it is."""
    shown = shell.run(b"stty -a")
    return re.search(rb"(?<![-\w])" + re.escape(setting.encode()) + rb"(?!\w)", shown) is not None


class OneKeyAndNoMore(unittest.TestCase):
    """The pause takes one key, whole, and leaves what comes after it to
    the shell; it never outlives the session it was started in; and a job
    stopped at it goes where job control sends it. A row for each way it
    was found to fail, under the shell it was found with."""

    def test_each_row(self):
        # what is done, under which shell, pinned to one CPU
        rows = (
            ("a key typed with the next command", self.key_and_a_command, "bash", False),
            ("a command typed ahead at the first prompt", self.typed_ahead, "bash", False),
            ("a paste at the pause", self.pasted, "dash", False),
            ("a Cyrillic key with the next command", self.cyrillic_key_and_a_command, "bash", False),
            ("keys of several bytes with the next command", self.long_keys_and_a_command, "bash",
             False),
            ("an arrow key whose bytes come apart", self.arrow_key_apart, "bash", False),
            ("setsid -w, then Ctrl+C", self.setsid_interrupted, "bash", False),
            ("setsid -w, then Ctrl+C", self.setsid_interrupted, "dash", True),
            ("kill %1 of a job stopped at the pause", self.killed_when_stopped, "bash", False),
            ("kill %1 of a job stopped again in the background", self.killed_after_bg, "bash",
             False),
            ("VMIN changed from elsewhere, then SIGCONT", self.vmin_changed_then_continued, "bash",
             False),
            ("Ctrl+Z, then bg and fg at once", self.bg_and_fg_at_once, "bash", True),
            ("two stops at once, then fg", self.two_stops_at_once, "bash", False),
            ("a setting changed from elsewhere at the pause", self.setting_changed, "bash", False),
            ("a setting changed from elsewhere at the pause", self.setting_changed, "dash", False),
            ("the request again after fg", self.request_after_fg, "bash", False),
            # At every shell: a job continued in the background, then brought
            # to the foreground, finds its mode there, not the line editor's.
            ("Ctrl+Z, bg, fg", self.continued_then_fg(b"bg"), "busybox", False),
            ("Ctrl+Z, kill -CONT %1, fg", self.continued_then_fg(b"kill -CONT %1"), "busybox",
             False),
            ("Ctrl+Z, SIGCONT from elsewhere, fg", self.continued_then_fg(None), "busybox", False),
            ("Ctrl+Z, bg, fg", self.continued_then_fg(b"bg"), "mksh", False),
            ("Ctrl+Z, SIGCONT from elsewhere, fg", self.continued_then_fg(None), "zsh", False),
            ("Ctrl+Z, bg, fg", self.continued_then_fg(b"bg"), "dash", False),
            ("the helper by itself: Ctrl+Z, bg, fg",
             self.continued_then_fg(b"bg", ARGS.helper), "bash", False),
            ("Ctrl+Z, then bg and fg at once", self.bg_and_fg_at_once, "bash", False),
            ("Ctrl+Z, then bg and fg at once", self.bg_and_fg_at_once, "mksh", True),
            # A key seen with the stop: the helper, continued in the
            # background, does not read it there and stop the job again.
            ("Ctrl+Z and bg in one burst", self.stopped_and_continued_in_one_burst, "bash", False),
            ("Ctrl+Z and bg in one burst", self.stopped_and_continued_in_one_burst, "zsh", False),
            ("Ctrl+Z and bg in one burst", self.stopped_and_continued_in_one_burst, "busybox",
             False),
            # mksh's kill %1 sends SIGCONT, then SIGTERM (dash's and busybox's
            # send no SIGCONT: a stopped job waits for fg, as sleep does).
            ("kill %1 of a job stopped at the pause", self.killed_when_stopped, "mksh", True),
            ("kill %1 of a job stopped at the pause", self.killed_when_stopped, "mksh", False),
            ("kill %1 of a job continued in the background", self.killed_after_bg, "mksh", True),
            ("kill %1 of a job continued in the background", self.killed_after_bg, "mksh", False),
            ("kill %1 of a job stopped at the pause", self.killed_when_stopped, "zsh", False),
            ("kill %1, then fg", self.killed_then_continued(b"fg"), "dash", False),
            ("kill %1, then kill -CONT %1", self.killed_then_continued(b"kill -CONT %1"), "busybox",
             False),
            # The result buffered for the file is written before the end.
            ("kill %1, the output to a file", self.killed_with_output_to_a_file(), "bash", False),
            ("kill %1, the output to a file", self.killed_with_output_to_a_file(), "mksh", True),
            ("kill %1, the output to a file", self.killed_with_output_to_a_file(), "zsh", False),
            ("kill %1 and fg, the output to a file", self.killed_with_output_to_a_file(b"fg"),
             "dash", True),
            # The wrapper dies of Ctrl+\ first, and the shell takes the terminal.
            ("Ctrl+\\ under sh -c", self.quit_under(WRAPPED_IN_SH), "dash", True),
            ("Ctrl+\\ under Python", self.quit_under(WRAPPED_IN_PYTHON), "dash", True),
            ("Ctrl+\\ under sh -c", self.quit_under(WRAPPED_IN_SH), "bash", True),
            # No job control reaches the pause; the command typed right after
            # Ctrl+C is the shell's.
            ("setsid -w, Ctrl+C and a command", self.interrupted_then_typed("setsid -w"), "bash",
             False),
            ("setsid -w, Ctrl+C and a command", self.interrupted_then_typed("setsid -w"), "dash",
             True),
            ("setsid -w, Ctrl+C and a command", self.interrupted_then_typed("setsid -w"), "zsh",
             False),
            ("su -c, Ctrl+C and a command", self.interrupted_then_typed(SU_TO_NOBODY), "bash",
             False),
            ("Alt+Escape with the next command", self.alt_escape_and_a_command, "dash", False),
            ("Alt+Escape with the next command", self.alt_escape_and_a_command, "busybox", False),
            ("Alt+Escape with the next command", self.alt_escape_and_a_command, "mksh", False),
            ("Alt+Escape with the next command", self.alt_escape_and_a_command, "zsh", False),
        )
        run_rows(self, rows, side_by_side=4)

    def shows_after(self, shell, marker, text):
        """True once what `shell` shows after `marker` holds the number
        `text` as a line's end (a command's output, not its echo)."""
        output = re.compile(rb"(?<![-.\d])" + text + rb"\r\n")
        return shell.term.comes(lambda: output.search(shell.term.screen[marker:]) is not None, 5)

    def key_and_a_command(self, shell):
        run_up_to_the_pause(shell.term)
        marker = shell.send(b"xecho $((40+2))\r")  # in one burst
        self.assertTrue(self.shows_after(shell, marker, b"42"), "the command after the key was lost")

    def cyrillic_key_and_a_command(self, shell):
        run_up_to_the_pause(shell.term)
        marker = shell.send("ж".encode() + b"echo $((9*9))\r")  # a key of two bytes in UTF-8
        self.assertTrue(self.shows_after(shell, marker, b"81"), shell.term.screen[marker:])

    def long_keys_and_a_command(self, shell):
        keys = (
            b"\x1b[[A",  # F1 on the Linux console
            b"\x1b\xd0\xb6",  # Alt and a Cyrillic letter
            b"\x1b[MB!!",  # a mouse report of X10's
            b"\x1bO5P",  # Ctrl+F1 of an old xterm
            b"\x1b[1;5A",  # Ctrl+Up
            b"\x1b\x1b",  # Alt+Escape
            b"\x13",  # Ctrl+S, no flow control at the pause
            b"\x11",  # Ctrl+Q
        )
        for number, key in enumerate(keys, start=11):
            with self.subTest(key=key):
                run_up_to_the_pause(shell.term)
                marker = shell.send(key + b"echo $((%d*2))\r" % number)
                self.assertTrue(self.shows_after(shell, marker, b"%d" % (number * 2)),
                                shell.term.screen[marker:])
                shell.mode_at_the_prompt(marker)

    def typed_ahead(self, shell):
        marker = shell.send(shlex.quote(ARGS.program).encode() + b"\r")
        shell.term.expect(encoded(PROMPT_X, "utf-8"), since=marker)
        shell.send(b"3 4 2\rxecho $((6*7))\r")  # the next command typed before the pause
        self.assertTrue(self.shows_after(shell, marker, b"42"), "the command typed ahead was lost")

    def pasted(self, shell):
        run_up_to_the_pause(shell.term)
        marker = shell.send(b"x\recho $((5*5))\r")
        self.assertTrue(self.shows_after(shell, marker, b"25"), "the paste was lost")

    def arrow_key_apart(self, shell):
        run_up_to_the_pause(shell.term)
        marker = shell.send(b"\x1b")
        time.sleep(0.005)
        shell.send(b"[A")  # the rest of the Up key, 5 ms later
        shell.mode_at_the_prompt(marker)
        marker = shell.send(b"echo $((3+4))\r")
        self.assertTrue(self.shows_after(shell, marker, b"7"), shell.term.screen[marker:])
        self.assertNotIn(b"not found", shell.term.screen[marker:])

    def setsid_interrupted(self, shell):
        before = shell.term.mode()
        run_up_to_the_pause(shell.term, f"setsid -w {shlex.quote(ARGS.program)}")
        pids = pids_on(shell.term, ARGS.program) + pids_on(shell.term, ARGS.helper)
        self.assertTrue(pids, "no calculator running")
        marker = shell.send(b"\x03")  # ends setsid, the shell's job
        self.assertEqual(shell.mode_at_the_prompt(marker), before, "a mode over the shell's")
        self.assertTrue(shell.term.comes(lambda: not any(map(running, pids)), 5),
                        "the pause outlived the command that started it")
        self.assertTrue(self.shows_after(shell, shell.send(b"echo $((8+1))\r"), b"9"),
                        "the next line did not reach the shell")

    def killed_when_stopped(self, shell):
        run_up_to_the_pause(shell.term)
        pids = pids_on(shell.term, ARGS.program)
        shell.mode_at_the_prompt(shell.send(b"\x1a"))
        shell.run(b"kill %1")
        self.assertTrue(shell.term.comes(lambda: not any(map(running, pids)), 5),
                        "kill %1 did not end the stopped job")

    def killed_after_bg(self, shell):
        run_up_to_the_pause(shell.term)
        pids = pids_on(shell.term, ARGS.program)
        shell.mode_at_the_prompt(shell.send(b"\x1a"))
        shell.run(b"bg")  # the job runs on in the background, not taking the terminal
        shell.term.quiet_for(0.3)
        shell.run(b"kill %1")
        self.assertTrue(shell.term.comes(lambda: not any(map(running, pids)), 5),
                        "kill %1 did not end the job stopped in the background")

    def continued_then_fg(self, how, program=None):
        """A case: Ctrl+Z, then the job continued in the background by the
        shell's command `how`, or by SIGCONT from elsewhere (None), then
        fg: the pause takes one key in its own mode (Ctrl+C still ends it),
        and the next command finds the mode it had before. `program` is
        the calculator, or the helper run by itself."""

        def case(shell):
            command_mode = shell.command_mode()
            if program == ARGS.helper:
                marker = shell.send(shlex.quote(program).encode() + b"\r")
                shell.term.expect(encoded(PAUSE, "utf-8"), since=marker)
                self.assertTrue(shell.term.comes(shell.pause_waits, 5), "no one-key wait")
            else:
                run_up_to_the_pause(shell.term)
            pids = pids_on(shell.term, program or ARGS.program)
            shell.mode_at_the_prompt(shell.send(b"\x1a"))
            if how:
                # With no wait for the prompt: under load, busybox sh was
                # seen to give none after bg, though it runs the next command.
                shell.send(how + b"\r")
            else:
                for pid in pids:
                    os.kill(pid, signal.SIGCONT)
            shell.term.quiet_for(0.3)
            shell.send(b"fg\r")
            self.assertTrue(shell.term.comes(shell.pause_waits, 5), "no one-key wait after fg")
            self.assertTrue(shell.term.mode()[3] & termios.ISIG, "the line editor's mode")
            shell.mode_at_the_prompt(shell.send(b"\x03"))
            self.assertIn(b"status:130", shell.run(b'echo "status:$?"'))
            self.assertEqual(shell.command_mode(), command_mode, "the mode was not put back")

        return case

    def quit_under(self, wrapper):
        """A case: Ctrl+\\ at the pause of the program run by `wrapper`,
        which dies of it at once: the mode goes back all the same."""

        def case(shell):
            command_mode = shell.command_mode()
            run_up_to_the_pause(shell.term, wrapper.format(program=shlex.quote(ARGS.program),
                                                           python=shlex.quote(sys.executable)))
            shell.mode_at_the_prompt(shell.send(b"\x1c"))
            self.assertTrue(wait_until_gone(shell.term, ARGS.program), "the program runs on")
            self.assertEqual(shell.command_mode(), command_mode, "the one-key mode was left")

        return case

    def interrupted_then_typed(self, starter):
        """A case: the program under `starter` (setsid -w, su -c), whose
        terminal is not its own, ended by Ctrl+C with the next command
        typed at once: all of that command reaches the shell."""

        def case(shell):
            command = shlex.quote(ARGS.program)
            if starter == SU_TO_NOBODY:
                if os.geteuid() != 0 or not shutil.which("su"):
                    self.skipTest("su to another user needs root")
                # su hands its command to a shell of its own.
                checked = subprocess.run([*shlex.split(starter), f"test -x {command}"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if checked.returncode != 0:
                    self.skipTest("the user nobody cannot run the program in this build folder")
                command = shlex.quote(command)
            run_up_to_the_pause(shell.term, f"{starter} {command}")
            pids = pids_on(shell.term, ARGS.program) + pids_on(shell.term, ARGS.helper)
            self.assertTrue(pids, "no calculator running")
            marker = shell.send(b"\x03")
            shell.send(b"echo $((8+1))\r")
            self.assertTrue(self.shows_after(shell, marker, b"9"), shell.term.screen[marker:])
            self.assertTrue(shell.term.comes(lambda: not any(map(running, pids)), 5),
                            "the pause outlived the command that started it")

        return case

    def alt_escape_and_a_command(self, shell):
        run_up_to_the_pause(shell.term)
        marker = shell.send(b"\x1b\x1becho $((6*7))\r")
        self.assertTrue(self.shows_after(shell, marker, b"42"), shell.term.screen[marker:])

    def killed_then_continued(self, how):
        """A case: kill %1 of a stopped job, where the shell sends no
        SIGCONT with the SIGTERM, then the shell's command `how`: the job
        ends once continued, and leaves the mode as it was."""

        def case(shell):
            command_mode = shell.command_mode()
            run_up_to_the_pause(shell.term)
            pids = pids_on(shell.term, ARGS.program)
            shell.mode_at_the_prompt(shell.send(b"\x1a"))
            shell.run(b"kill %1")
            shell.send(how + b"\r")
            self.assertTrue(shell.term.comes(lambda: not any(map(running, pids)), 5),
                            "the job did not end once continued")
            shell.term.quiet_for(0.2)
            self.assertEqual(shell.command_mode(), command_mode, "the mode was not put back")

        return case

    def killed_with_output_to_a_file(self, how=None):
        """A case: kill %1 of a job stopped at the pause, its output to a
        file, then the shell's command `how` (None: none): the job ends, with
        its result in the file, and leaves the mode as it was."""

        def case(shell):
            command_mode = shell.command_mode()
            with tempfile.NamedTemporaryFile() as output:

                def in_the_file(text):
                    with open(output.name, "rb") as written:
                        return encoded(text, CP866) in written.read()

                shell.send(f"{shlex.quote(ARGS.program)} >{output.name}\r".encode())
                for prompt, answer in ((PROMPT_X, b"3\r"), (PROMPT_Y, b"4\r"), (PROMPT_N, b"2\r")):
                    self.assertTrue(shell.term.comes(lambda text=prompt: in_the_file(text), 5),
                                    "no prompt")
                    shell.send(answer)
                self.assertTrue(shell.term.comes(shell.pause_waits, 5), "no one-key wait")
                pids = pids_on(shell.term, ARGS.program)
                shell.mode_at_the_prompt(shell.send(b"\x1a"))
                shell.run(b"kill %1")
                if how:
                    shell.send(how + b"\r")
                self.assertTrue(shell.term.comes(lambda: not any(map(running, pids)), 5),
                                "kill %1 did not end the job")
                self.assertTrue(in_the_file("Мнимая часть 24\n"), "the result was lost")
            shell.term.quiet_for(0.2)
            self.assertEqual(shell.command_mode(), command_mode, "the mode was not put back")

        return case

    def vmin_changed_then_continued(self, shell):
        terminal_name = os.readlink(f"/proc/{shell.term.pid}/fd/0")
        run_up_to_the_pause(shell.term)
        subprocess.run(["stty", "-F", terminal_name, "min", "0"], check=True)
        for pid in pids_on(shell.term, ARGS.program):
            os.kill(pid, signal.SIGCONT)
        shell.term.quiet_for(0.2)
        shell.mode_at_the_prompt(shell.send(b"q"))
        for setting in ("icanon", "echo"):
            self.assertTrue(stty_shows(shell, setting), f"not {setting} after the pause")

    def bg_and_fg_at_once(self, shell):
        for _ in range(5):  # the race was lost one time in three
            run_up_to_the_pause(shell.term)
            shell.mode_at_the_prompt(shell.send(b"\x1a"))
            marker = shell.send(b"bg\rfg\r")
            self.assertTrue(shell.term.comes(shell.pause_waits, 5), "left stopped after bg and fg")
            shell.mode_at_the_prompt(shell.send(b"q"))

    def stopped_and_continued_in_one_burst(self, shell):
        for _ in range(3):
            run_up_to_the_pause(shell.term)
            pids = pids_on(shell.term, ARGS.program) + pids_on(shell.term, ARGS.helper)
            shell.send(b"\x1abg\r")
            shell.term.quiet_for(0.5)
            self.assertEqual([pid for pid in pids if stopped(pid)], [], "stopped in the background")
            shell.send(b"fg\r")
            self.assertTrue(shell.term.comes(shell.pause_waits, 5), "no one-key wait after fg")
            shell.mode_at_the_prompt(shell.send(b"q"))

    def two_stops_at_once(self, shell):
        for _ in range(5):
            run_up_to_the_pause(shell.term)
            group = os.getpgid(pids_on(shell.term, ARGS.program)[0])
            marker = len(shell.term.screen)
            os.killpg(group, signal.SIGTSTP)
            time.sleep(0.00003)  # the second while the first is handled
            os.killpg(group, signal.SIGTSTP)
            shell.mode_at_the_prompt(marker)
            marker = shell.send(b"fg\r")
            self.assertTrue(shell.term.comes(shell.pause_waits, 5), "no one-key wait after fg")
            shell.term.quiet_for(0.3)
            self.assertTrue(shell.pause_waits(), "stopped again after fg")
            shell.mode_at_the_prompt(shell.send(b"q"))

    def setting_changed(self, shell):
        terminal_name = os.readlink(f"/proc/{shell.term.pid}/fd/0")
        run_up_to_the_pause(shell.term)
        subprocess.run(["stty", "-F", terminal_name, "-echoctl"], check=True)
        shell.mode_at_the_prompt(shell.send(b"q"))
        for setting in ("icanon", "echo", "ixon", "-echoctl"):
            self.assertTrue(stty_shows(shell, setting), f"not {setting} after the pause")

    def request_after_fg(self, shell):
        run_up_to_the_pause(shell.term)
        shell.mode_at_the_prompt(shell.send(b"\x1a"))
        marker = shell.send(b"fg\r")
        self.assertTrue(shell.term.comes(lambda: encoded(PAUSE, "utf-8") in shell.term.screen[marker:], 5),
                        "no request after fg")
        shell.mode_at_the_prompt(shell.send(b"q"))


def bash_as_sh(argv):
    """`argv` in a mount namespace of its own where /bin/sh is bash. Bash
    runs the script, since dash would drop an exported function from the
    environment."""
    script = 'mount --bind /bin/bash /bin/sh && exec "$@"'
    return [shutil.which("unshare") or "unshare", "-m", "bash", "-c", script, "sh"] + argv


def bash_can_be_sh():
    """True where this process may make /bin/sh bash for a command."""
    if os.geteuid() != 0 or not shutil.which("unshare"):
        return False
    shown = subprocess.run(bash_as_sh(["sh", "-c", "echo $BASH_VERSION"]), capture_output=True)
    return shown.returncode == 0 and shown.stdout.strip() != b""


class ShellOfSystem(unittest.TestCase):
    """Whether std::system's /bin/sh is dash (as on Debian) or bash (as on
    Fedora or Arch): the pause is ours, and Ctrl+C ends the calculator. The
    rows of bash need root, for a mount namespace, and are skipped
    elsewhere."""

    @classmethod
    def setUpClass(cls):
        cls.bash_can_be_sh = bash_can_be_sh()

    def shells(self):
        """The forms of /bin/sh here: its name, and what runs argv under it."""
        yield "dash", lambda argv: argv
        if self.bash_can_be_sh:
            yield "bash", bash_as_sh
        else:
            with self.subTest(sh="bash"):
                self.skipTest("no root or no unshare: /bin/sh cannot be bash here")

    def test_ctrl_c_and_ctrl_backslash_end_the_calculator_by_their_signal(self):
        for sh, under_sh in self.shells():
            for key, how in ((b"\x03", signal.SIGINT), (b"\x1c", signal.SIGQUIT)):
                with self.subTest(sh=sh, signal=how.name):
                    # The calculator leads its session, so its status is ours.
                    term = terminal(under_sh([ARGS.program]), before_exec=no_core_dump)
                    answer_up_to_the_pause(term)
                    term.send(key)
                    self.assertEqual(term.wait(), -how, term.screen)

    def test_a_function_named_pause_never_runs(self):
        if not self.bash_can_be_sh:
            self.skipTest("no root or no unshare: /bin/sh cannot be bash here")
        env = dict(base_env(), **{"BASH_FUNC_pause%%": "() { echo 'the wrong pause'; }"})
        shown = subprocess.run(bash_as_sh(["sh", "-c", "pause"]), env=env, capture_output=True)
        self.assertIn(b"the wrong pause", shown.stdout, "bash as sh took no function: no test")
        run = subprocess.run(
            bash_as_sh([ARGS.program]), input=b"3 4 2", env=env, capture_output=True, timeout=60
        )
        self.assertNotIn(b"the wrong pause", run.stdout)
        self.assertIn(encoded(PAUSE, CP866), run.stdout)
        self.assertEqual(run.returncode, 0, run.stderr)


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

    # what is typed, or what a file of input holds, and the screen from the
    # first prompt to the error
    CASES = (
        # y's read meets the rest of x's line: its prompt stands unfinished.
        ("typed", b"1,5\r", PROMPT_X + "1,5\r\n" + PROMPT_Y + "\r\nОшибка: значение y не является числом ("),
        ("typed", b"3 4 abc\r", PROMPT_X + "3 4 abc\r\n" + PROMPT_Y + PROMPT_N + "\r\nОшибка: значение n"),
        # The input ends (Ctrl+D) with nothing typed after the prompt.
        ("typed", b"\x04", PROMPT_X + "\r\nОшибка: значение x не введено"),
        # The user's Enter has ended the prompt's line: no empty line.
        ("typed", b"abc\r", PROMPT_X + "abc\r\nОшибка: значение x не является числом."),
        # Nothing is echoed from a file, and a read after its end flushes
        # no prompt before the error.
        ("file", b"1,5\n", PROMPT_X + PROMPT_Y + "\r\nОшибка: значение y не является числом ("),
        ("file", b"3", PROMPT_X + PROMPT_Y + "\r\nОшибка: значение y не введено"),
    )

    def test_an_error_line_starts_a_line_of_its_own(self):
        for how, given, screen in self.CASES:
            with self.subTest(how=how, given=given):
                if how == "file":
                    with tempfile.NamedTemporaryFile("wb", delete=False) as file:
                        file.write(given)
                    script = 'exec "$0" <"$1"'
                    term = terminal(["/bin/sh", "-c", script, ARGS.program, file.name])
                else:
                    term = terminal([ARGS.program])
                    term.expect(encoded(PROMPT_X, "utf-8"))
                    term.send(given)
                term.expect(encoded(PAUSE, "utf-8"))
                term.send(b" ")
                self.assertEqual(term.wait(), 1, term.screen)
                self.assertIn(encoded(screen, "utf-8"), term.screen)
                if how == "file":
                    os.unlink(file.name)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--helper", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.helper = os.path.realpath(ARGS.helper)
    try:
        for end in os.openpty():
            os.close(end)
    except OSError as error:
        print(f"Skipped: no terminal can be opened here: {error}")
        sys.exit(77)  # the test's skip
    make_scratch()
    try:
        unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
    finally:
        shutil.rmtree(SCRATCH)


if __name__ == "__main__":
    main()
