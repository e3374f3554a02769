#!/usr/bin/env python3
"""The Windows program on a console under Wine, as a user sees it in a
terminal: Russian texts whatever the locale and the console's code page,
the result above the pause's request, and files beside the console still
getting code page 866; the system's reasons in the user's language where
code page 866 can write it, and otherwise in English.

The screen is a tmux pane, which renders what Wine's console writes (its
cursor moves and line clears too) as a terminal would.

  windows_console_test.py --exe PROGRAM.exe [--wine WINE]

WINEPREFIX and the rest of Wine's settings come from the environment.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from locales import make_utf8_locales

ARGS = None
SCRATCH = None  # the tmux socket, the locales, the redirected files

PROMPTS = (
    "Действительная часть комплексного числа x = ",
    "Мнимая часть комплексного числа y = ",
    "Степень n = ",
)
RESULT = ("Результат равен:", "Действительная часть -7", "Мнимая часть 24")
DECIMAL_COMMA = (
    "Ошибка: значение y не является числом (дробная часть отделяется точкой, например 1.5)."
)

# name, LANG, the code page that cmd sets before the program runs (None:
# the program is started by itself)
SETTINGS = (
    ("LANG=en_US.UTF-8", "en_US.UTF-8", None),
    ("LANG=ru_RU.UTF-8", "ru_RU.UTF-8", None),
    ("chcp 437", "en_US.UTF-8", "437"),
    ("chcp 65001", "en_US.UTF-8", "65001"),
)


def tmux(*args):
    return subprocess.run(
        ["tmux", "-u", "-S", os.path.join(SCRATCH, "tmux"), *args],
        check=True,
        capture_output=True,
        env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8"),
    ).stdout.decode("utf-8")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def through_cmd(chcp, line):
    """The command line `line` run by cmd, after chcp when `chcp` is set."""
    return [ARGS.wine, "cmd", "/c", (f"chcp {chcp} >nul & " if chcp else "") + line]


def program(chcp):
    """How a user starts the program: by itself, or from cmd after chcp."""
    if chcp is None:
        return [ARGS.wine, ARGS.exe]
    return through_cmd(chcp, windows_path(ARGS.exe))


class Screen:
    """A command in a tmux pane of its own, in the locale `lang`; the pane
    shows "[exit N]" when it has ended. `shell_tail` is added to the shell
    command line that runs it (a redirection)."""

    count = 0

    def __init__(self, argv, lang, shell_tail=""):
        Screen.count += 1
        self.name = f"screen{Screen.count}"
        env = {
            name: value
            for name, value in os.environ.items()
            if name.startswith("WINE") or name in ("PATH", "HOME")
        }
        env.update(LANG=lang, LOCPATH=SCRATCH, TERM="xterm")
        settings = [f"{name}={value}" for name, value in env.items()]
        script = f'"$@" {shell_tail}; echo "[exit $?]"; exec sleep 600'
        tmux(
            "new-session", "-d", "-s", self.name, "-x", "200", "-y", "50",
            "env", "-i", *settings, "sh", "-c", script, "sh", *argv,
        )  # fmt: skip

    def text(self):
        return tmux("capture-pane", "-p", "-t", self.name)

    def expect(self, wanted, timeout=20.0):
        """Waits until `wanted` is on screen, where no line ends in a space;
        returns the screen."""
        wanted = "\n".join(line.rstrip(" ") for line in wanted.split("\n"))
        deadline = time.monotonic() + timeout
        while wanted not in (screen := self.text()):
            if time.monotonic() > deadline:
                raise AssertionError(f"{wanted!r} not on screen:\n{screen}")
            time.sleep(0.05)
        return screen

    def unchanged_for(self, seconds):
        before = self.text()
        time.sleep(seconds)
        return self.text() == before

    def send(self, text, enter=True):
        tmux("send-keys", "-t", self.name, "-l", text)
        if enter:
            tmux("send-keys", "-t", self.name, "Enter")

    def close(self):
        tmux("kill-session", "-t", self.name)


def wait_for_file(path, start, timeout=20.0):
    deadline = time.monotonic() + timeout
    while True:
        if os.path.exists(path):
            with open(path, "rb") as file:
                if file.read().startswith(start):
                    return
        if time.monotonic() > deadline:
            raise AssertionError(f"{path} does not start with {start!r}")
        time.sleep(0.05)


def pause_request(lang, chcp):
    """What the command interpreter's own pause shows in this setting."""
    screen = Screen(through_cmd(chcp, "pause"), lang)
    try:
        deadline = time.monotonic() + 20
        while not screen.text().strip() or not screen.unchanged_for(0.5):
            if time.monotonic() > deadline:
                raise AssertionError("cmd's pause showed nothing")
        request = screen.text().strip()
        screen.send("q", enter=False)
        screen.expect("[exit 0]")
        return request
    finally:
        screen.close()


class Console(unittest.TestCase):
    def test_dialogue_and_result_in_russian(self):
        for name, lang, chcp in SETTINGS:
            with self.subTest(setting=name):
                request = pause_request(lang, chcp)
                screen = Screen(program(chcp), lang)
                try:
                    for prompt, answer in zip(PROMPTS, ("3", "4", "2")):
                        screen.expect(prompt)
                        # The program waits for the entry: nothing follows.
                        self.assertTrue(screen.unchanged_for(0.3), screen.text())
                        screen.send(answer)
                    # The heading and both lines stand above the request.
                    screen.expect("\n".join(RESULT + (request,)))
                    self.assertTrue(screen.unchanged_for(0.5), "the pause did not wait")
                    screen.send("q", enter=False)
                    screen.expect("[exit 0]")
                finally:
                    screen.close()

    def test_error_in_russian_on_a_line_of_its_own(self):
        # what is typed at x, and what the screen shows: the error starts a
        # line of its own after the unfinished prompt for y, and right below
        # the line that the user's Enter has ended
        cases = (
            ("1,5", PROMPTS[0] + "1,5\n" + PROMPTS[1] + "\n" + DECIMAL_COMMA),
            ("abc", PROMPTS[0] + "abc\nОшибка: значение x не является числом."),
        )
        for name, lang, chcp in SETTINGS:
            for typed, shown in cases:
                with self.subTest(setting=name, typed=typed):
                    screen = Screen(program(chcp), lang)
                    try:
                        screen.expect(PROMPTS[0])
                        screen.send(typed)
                        screen.expect(shown)
                        screen.send("q", enter=False)
                        screen.expect("[exit 1]")
                    finally:
                        screen.close()

    def test_a_file_beside_the_console_gets_code_page_866(self):
        # which stream goes to the file, and what the console shows
        cases = (
            ("2", PROMPTS[0] + "1,5\n" + PROMPTS[1]),
            ("1", DECIMAL_COMMA),
        )
        for fd, shown in cases:
            with self.subTest(file=fd):
                path = os.path.join(SCRATCH, f"redirected-{fd}")
                screen = Screen(program(None), "en_US.UTF-8", f"{fd}>{path}")
                try:
                    # The prompt, on the screen or in the file, comes before the read.
                    if fd == "2":
                        screen.expect(PROMPTS[0])
                    else:
                        wait_for_file(path, PROMPTS[0].encode("cp866"))
                    screen.send("1,5")
                    screen.expect(shown)
                    screen.send("q", enter=False)
                    screen.expect("[exit 1]")
                finally:
                    screen.close()
                with open(path, "rb") as file:
                    written = file.read()
                if fd == "2":
                    self.assertEqual(written, (DECIMAL_COMMA + "\r\n").encode("cp866"))
                else:
                    # The command interpreter's request follows, in a code
                    # page of its own.
                    self.assertTrue(written.startswith("".join(PROMPTS[:2]).encode("cp866")))


class Reason(unittest.TestCase):
    def test_in_the_users_language_where_code_page_866_can_write_it(self):
        # LANG, and the reason for a full disk as Wine words it
        cases = (
            ("en_US.UTF-8", "Disk full"),
            ("ru_RU.UTF-8", "Диск полностью заполнен"),
            ("ja_JP.UTF-8", "Disk full"),  # Japanese, which code page 866 cannot write
        )
        for lang, reason in cases:
            with self.subTest(lang=lang), open("/dev/full", "wb") as full:
                env = dict(os.environ, LANG=lang, LOCPATH=SCRATCH)
                env.pop("LC_ALL", None)
                result = subprocess.run(
                    [ARGS.wine, ARGS.exe], input=b"3 4 2\n", stdout=full,
                    stderr=subprocess.PIPE, env=env, timeout=60, check=False,
                )  # fmt: skip
                wanted = f"Ошибка: не удалось вывести результат ({reason}).\r\n"
                self.assertEqual(result.stderr.decode("cp866"), wanted)
                self.assertEqual(result.returncode, 2)


def main():
    global ARGS, SCRATCH
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--wine", default="wine")
    ARGS, rest = parser.parse_known_args()
    ARGS.exe = os.path.abspath(ARGS.exe)
    SCRATCH = tempfile.mkdtemp(prefix="complex-power-console-")
    try:
        make_utf8_locales(SCRATCH, ("en_US", "ru_RU", "ja_JP"))
        # One session for the whole run keeps tmux's server up: a server that
        # exits with its last session can refuse the next one.
        tmux("new-session", "-d", "-s", "keeper", "sleep", "3600")
        unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
    finally:
        subprocess.run(["tmux", "-S", os.path.join(SCRATCH, "tmux"), "kill-server"],
                       capture_output=True, check=False)  # fmt: skip
        shutil.rmtree(SCRATCH)


if __name__ == "__main__":
    main()
