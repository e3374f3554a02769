#!/usr/bin/env python3
"""The pause on Linux, beyond the end-to-end table: the helper ends with
its calculator whatever its input does (an input that never becomes
readable and never ends, one whose reads keep failing, one that has
already failed); the calculator runs only its own install's helper, of its
own release, and never another "pause", whatever call fails; a shell that
cannot start is told; the result still buffered for a file goes out when
the pause ends the calculator by a signal. Standard library only.

  pause_test.py --program CALCULATOR --helper HELPER --release VERSION --failing-calls TOOL
      --other-release-helper HELPER --configured-helper-dir FOLDER
      [--failing-setenv PRELOAD]
"""
import argparse
import os
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None
PAUSE = "Для продолжения нажмите любую клавишу . . . ".encode("cp866")
PROMPTS = ("Действительная часть комплексного числа x = Мнимая часть комплексного числа y = "
           "Степень n = ").encode("cp866")
RESULT = "Результат равен:\nДействительная часть -7\nМнимая часть 24\n".encode("cp866")
NOT_FOUND = "Ошибка: программа pause калькулятора не найдена, паузы не будет.\n".encode("cp866")
NO_MEMORY = "Ошибка: не хватило памяти, паузы не будет.\n".encode("cp866")
NOT_STARTED = "Ошибка: не удалось запустить паузу".encode("cp866")
OTHER_RELEASE = ("Ошибка: программа pause от другой версии калькулятора, паузы не будет.\n"
                 .encode("cp866"))
DECOY = b"the wrong pause"
REFUSED = 3  # the helper's status where it refuses a calculator


def read_until(fd, wanted, timeout):
    """What `fd` gives until `wanted` has come (b"" for its end), or the
    timeout; and whether it came."""
    got = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            break
        chunk = os.read(fd, 4096)
        got += chunk
        if (wanted and wanted in got) or (not wanted and not chunk):
            return got, True
    return got, False


def job_ends(group, timeout):
    """Whether no process of the process group `group` is left, zombies
    too, within `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            os.killpg(group, 0)
        except ProcessLookupError:
            return True
        time.sleep(0.01)
    return False


# Runs argv[1:] with exactly the environment strings in argv[0], duplicates
# kept, as execve allows and os.execve's mapping does not.
EXEC_WITH_ENVIRONMENT = """
import ctypes, json, sys
strings, argv = json.loads(sys.argv[1]), sys.argv[2:]
def array(items):
    return (ctypes.c_char_p * (len(items) + 1))(*[i.encode() for i in items], None)
libc = ctypes.CDLL(None, use_errno=True)
libc.execve(argv[0].encode(), array(argv), array(strings))
sys.exit("execve: " + str(ctypes.get_errno()))
"""


def with_environment(strings, argv):
    """The command line that runs `argv` with exactly `strings` for its
    environment."""
    import json
    return [sys.executable, "-c", EXEC_WITH_ENVIRONMENT, json.dumps(strings)] + list(argv)


def no_core_file():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class Scratch:
    """A folder with a "pause" of someone else's, which PATH finds first,
    and copies of the calculator: alone, or beside a helper."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="complex-power-pause-")
        decoy = os.path.join(self.folder, "pause")
        with open(decoy, "w", encoding="ascii") as script:
            script.write("#!/bin/sh\necho '%s'\n" % DECOY.decode())
        os.chmod(decoy, 0o755)
        self.env = dict(os.environ, PATH=self.folder + ":/usr/bin:/bin")
        self.env.pop("COMPLEX_POWER_LIFELINE", None)

    def close(self):
        shutil.rmtree(self.folder)

    def program(self, helper=None):
        """A copy of the calculator in a bin folder of its own, with
        `helper` where the install lays its helper out."""
        bin_folder = tempfile.mkdtemp(prefix="install-", dir=self.folder) + "/bin"
        os.mkdir(bin_folder)
        program = os.path.join(bin_folder, "complex-power")
        shutil.copy2(ARGS.program, program)
        if helper is not None:
            layout = os.path.relpath(os.path.dirname(os.path.realpath(ARGS.helper)),
                                     os.path.dirname(os.path.realpath(ARGS.program)))
            helper_folder = os.path.normpath(os.path.join(bin_folder, layout))
            if not helper_folder.startswith(self.folder + "/"):
                raise unittest.SkipTest("the helper lies outside the build tree, seen from its bin")
            os.makedirs(helper_folder, exist_ok=True)
            shutil.copy2(helper, os.path.join(helper_folder, "pause"))
        return program

    def run(self, argv, data=b"3 4 2", env=None, timeout=30):
        with tempfile.TemporaryFile() as stdin:
            stdin.write(data)
            stdin.seek(0)
            return subprocess.run(argv, stdin=stdin, capture_output=True, timeout=timeout,
                                  env=env or self.env, cwd=self.folder)


class PauseHelper(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch()

    def tearDown(self):
        self.scratch.close()

    def assert_no_pause(self, result, message):
        """No pause at all, and `message` first on standard error."""
        self.assertNotIn(DECOY, result.stdout)
        self.assertEqual(result.stdout, PROMPTS + RESULT)
        self.assertTrue(result.stderr.startswith(message), result.stderr)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_it_ends_with_a_calculator_killed_at_the_pause(self):
        # A FIFO whose writer stays: the input neither comes nor ends.
        fifo = os.path.join(self.scratch.folder, "input")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        writer = os.open(fifo, os.O_WRONLY)
        os.set_blocking(reader, True)
        os.write(writer, b"3 4 2\n")
        out_read, out_write = os.pipe()
        calculator = subprocess.Popen([ARGS.program], stdin=reader, stdout=out_write,
                                      stderr=subprocess.DEVNULL)
        os.close(reader)
        os.close(out_write)
        try:
            _, paused = read_until(out_read, PAUSE, 10)
            self.assertTrue(paused, "no pause")
            calculator.kill()
            calculator.wait()
            # The helper held standard output: its end is the output's.
            _, ended = read_until(out_read, b"", 5)
            self.assertTrue(ended, "the helper outlived its calculator")
        finally:
            calculator.kill()
            os.close(out_read)
            os.close(writer)

    def test_reads_that_keep_failing_end_the_run(self):
        start = time.monotonic()
        result = self.scratch.run([ARGS.failing_calls, "reads", ARGS.program])
        if result.returncode == 125:
            self.skipTest(result.stderr.decode(errors="replace"))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("(Interrupted system call)", result.stderr.decode("cp866"))
        self.assertIn(PAUSE, result.stdout)
        self.assertLess(time.monotonic() - start, 10, "the pause kept reading")

    def test_an_input_that_has_failed_is_not_waited_on(self):
        # A non-blocking pipe whose writer stays: the read fails at once
        # (EAGAIN), and the pause must not wait for that writer.
        reader, writer = os.pipe()
        os.set_blocking(reader, False)
        try:
            result = subprocess.run([ARGS.program], stdin=reader, capture_output=True,
                                    timeout=10, env=self.scratch.env)
        finally:
            os.close(reader)
            os.close(writer)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("(Resource temporarily unavailable)", result.stderr.decode("cp866"))
        self.assertTrue(result.stdout.endswith(PAUSE + b"\n"), result.stdout)

    def test_a_shell_that_cannot_start_is_told(self):
        # As under `ulimit -u 1` for an ordinary user: no process can be made
        # (nor the thread that LeakSanitizer's check at exit needs).
        options = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        env = dict(self.scratch.env, ASAN_OPTIONS=options)
        result = self.scratch.run([ARGS.failing_calls, "processes", ARGS.program], env=env)
        if result.returncode == 125:
            self.skipTest(result.stderr.decode(errors="replace"))
        self.assert_no_pause(result, NOT_STARTED + b" (Resource temporarily unavailable).\n")

    def test_a_shell_that_finds_no_pause_is_no_shell_that_cannot_start(self):
        result = self.scratch.run([self.scratch.program()])
        self.assert_no_pause(result, NOT_FOUND)
        self.assertNotIn(NOT_STARTED, result.stderr)

    def test_a_helper_of_another_release_refuses(self):
        result = self.scratch.run([self.scratch.program(ARGS.other_release_helper)])
        self.assert_no_pause(result, OTHER_RELEASE)
        self.assertEqual(result.stderr, OTHER_RELEASE)

    def test_the_helper_pauses_only_for_its_own_release(self):
        # (what the calculator hands over, the status, what standard error says)
        cases = [
            (ARGS.release + ",,read", 0, b""),
            (ARGS.release + ",,failed", 0, b""),
            (ARGS.release + "-of-another-release,,read", REFUSED, b""),  # it says so itself
            ("", REFUSED, OTHER_RELEASE),  # a calculator that names no release
            ("5", REFUSED, OTHER_RELEASE),
        ]
        for value, status, error in cases:
            with self.subTest(value=value):
                env = dict(self.scratch.env, COMPLEX_POWER_LIFELINE=value)
                result = self.scratch.run([ARGS.helper], b"x", env=env)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(result.stdout, PAUSE + b"\n" if status == 0 else b"")
                self.assertEqual(result.stderr, error)

    def test_a_helper_at_the_configured_place_never_runs(self):
        # A program whose own helper is missing, with another build's helper
        # where the install was configured to put it: a folder of a mount
        # namespace's own, made there.
        configured = ARGS.configured_helper_dir
        mount_point = configured
        while not os.path.isdir(mount_point):
            mount_point = os.path.dirname(mount_point)
        program = self.scratch.program()
        if os.path.realpath(program).startswith(os.path.realpath(mount_point) + "/"):
            self.skipTest("the program would lie under " + mount_point)
        unshare = ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-r", "-m"]
        script = ('mount -t tmpfs none "$1" && mkdir -p "$2" && printf "%s" "$3" >"$2/pause" && '
                  'chmod 755 "$2/pause" && shift 3 && exec "$@"')
        decoy = "#!/bin/sh\necho '%s'\n" % DECOY.decode()
        argv = unshare + ["sh", "-c", script, "sh", mount_point, configured, decoy, program]
        try:
            result = self.scratch.run(argv)
        except FileNotFoundError:
            self.skipTest("no unshare here")
        if result.stderr.startswith((b"unshare:", b"mount:", b"sh:")):
            self.skipTest("no mount namespace here: " + result.stderr.decode(errors="replace"))
        self.assert_no_pause(result, NOT_FOUND)

    def test_a_program_whose_file_system_was_detached_runs_no_other_pause(self):
        # Once the program's file system is unmounted lazily (umount -l),
        # /proc/self/exe names the program from that file system's own
        # root: here /opt/bin/complex-power, where another install lies.
        if os.geteuid() != 0 or not shutil.which("unshare"):
            self.skipTest("needs root and unshare, for mounts of a namespace's own")
        script = r"""
            set -e
            mount -t tmpfs none "$1"
            mkdir -p "$1/opt/bin" /tmp
            cp "$2" "$1/opt/bin/complex-power"
            mkdir -p "$1/opt/$4" && cp "$3" "$1/opt/$4/pause"
            mount -t tmpfs none /opt
            mkdir -p /opt/bin "/opt/$4"
            printf '#!/bin/sh\necho "%s"\n' "$5" >"/opt/$4/pause"
            chmod 755 "/opt/$4/pause"
            mkfifo "$1/input"
            exec 3<>"$1/input"
            "$1/opt/bin/complex-power" <"$1/input" 3>&- &
            until [ "$(readlink /proc/$!/exe)" = "$1/opt/bin/complex-power" ]; do sleep 0.01; done
            umount -l "$1"
            printf '3 4 2' >&3
            exec 3>&-
            wait $!
        """
        layout = os.path.relpath(os.path.dirname(os.path.realpath(ARGS.helper)),
                                 os.path.dirname(os.path.realpath(ARGS.program)))
        helper_dir = os.path.normpath(os.path.join("bin", layout))
        if helper_dir.startswith(".."):
            self.skipTest("the helper lies outside the build tree, seen from its bin")
        mount_point = tempfile.mkdtemp(dir=self.scratch.folder)
        argv = ["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh",
                mount_point, ARGS.program, ARGS.helper, helper_dir, DECOY.decode()]
        result = self.scratch.run(argv)
        if result.stderr.startswith((b"unshare:", b"mount:")):
            self.skipTest("no mount namespace here: " + result.stderr.decode(errors="replace"))
        self.assertNotIn(DECOY, result.stdout)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_no_foreign_pause_where_the_environment_cannot_be_set(self):
        if not ARGS.failing_setenv:
            self.skipTest("no preloaded library here (the sanitizers come first)")
        # (the variable whose setenv fails, whether the program has its helper)
        for variable, with_helper in (("PATH", False), ("PATH", True),
                                      ("COMPLEX_POWER_LIFELINE", True)):
            with self.subTest(variable=variable, with_helper=with_helper):
                program = self.scratch.program(ARGS.helper if with_helper else None)
                env = dict(self.scratch.env, LD_PRELOAD=ARGS.failing_setenv,
                           FAILING_SETENV=variable)
                self.assert_no_pause(self.scratch.run([program], env=env), NO_MEMORY)

    def test_a_second_variable_of_the_same_name_changes_nothing(self):
        # An environment may hold a name twice: setenv changes the first,
        # and dash takes the last. (the later, second string; what must not
        # show, on standard output or standard error)
        program = self.scratch.program(ARGS.helper)
        cases = [
            ("PATH=" + self.scratch.folder, DECOY, b""),
            ("COMPLEX_POWER_LIFELINE=%s-of-another-release,,read" % ARGS.release, b"",
             OTHER_RELEASE),
        ]
        for second, not_on_stdout, not_on_stderr in cases:
            with self.subTest(second=second):
                strings = ["PATH=/usr/bin:/bin", "COMPLEX_POWER_LIFELINE=", second] + [
                    "%s=%s" % item for item in os.environ.items() if item[0].endswith("SAN_OPTIONS")]
                result = self.scratch.run(with_environment(strings, [program]))
                if not_on_stdout:
                    self.assertNotIn(not_on_stdout, result.stdout)
                if not_on_stderr:
                    self.assertNotIn(not_on_stderr, result.stderr)
                self.assertEqual(result.stdout, PROMPTS + PAUSE + b"\n" + RESULT, result.stderr)
                self.assertEqual(result.returncode, 0, result.stderr)

    def test_an_own_helper_that_cannot_run_lets_no_other_run(self):
        # The helper is there, but the shell cannot execute it: one open for
        # writing (ETXTBSY, as while a build rewrites it), or a folder of
        # that name. The shell then goes on along PATH.
        for case in ("open for writing", "a folder"):
            with self.subTest(case=case):
                program = self.scratch.program(ARGS.helper)
                layout = os.path.relpath(os.path.dirname(os.path.realpath(ARGS.helper)),
                                         os.path.dirname(os.path.realpath(ARGS.program)))
                helper = os.path.normpath(os.path.join(os.path.dirname(program), layout, "pause"))
                writer = None
                if case == "a folder":
                    os.remove(helper)
                    os.mkdir(helper)
                else:
                    writer = os.open(helper, os.O_WRONLY | os.O_APPEND)
                try:
                    result = self.scratch.run([program])
                finally:
                    if writer is not None:
                        os.close(writer)
                self.assertNotIn(DECOY, result.stdout)
                self.assertEqual(result.returncode, 0, result.stderr)

    def test_sigterm_ends_a_pause_whose_request_cannot_be_written(self):
        # Standard output a pipe with room for the prompts only, whose
        # reader reads nothing yet: the helper's request waits for room,
        # and SIGTERM must still end the calculator, as it does elsewhere.
        import fcntl
        out_read, out_write = os.pipe()
        fcntl.fcntl(out_write, 1031, 4096)  # F_SETPIPE_SZ
        os.set_blocking(out_write, False)
        os.write(out_write, b"x" * (4096 - len(PROMPTS)))
        os.set_blocking(out_write, True)
        reader, writer = os.pipe()
        os.write(writer, b"3 4 2\n")
        calculator = subprocess.Popen([ARGS.program], stdin=reader, stdout=out_write,
                                      stderr=subprocess.DEVNULL, env=self.scratch.env,
                                      process_group=0)
        os.close(reader)
        os.close(out_write)
        try:
            time.sleep(1)
            calculator.send_signal(signal.SIGTERM)
            try:
                status = calculator.wait(5)
            except subprocess.TimeoutExpired:
                status = None
            self.assertEqual(status, -signal.SIGTERM, "SIGTERM did not end the calculator")
        finally:
            try:
                os.killpg(calculator.pid, signal.SIGKILL)
            except ProcessLookupError:  # all of it ended, as it should
                pass
            calculator.wait()
            os.close(out_read)
            os.close(writer)

    def test_an_ignored_sigchld_is_no_shell_that_cannot_start(self):
        # SIGCHLD ignored by the parent stays ignored across exec: children
        # are then reaped by the kernel, and std::system's wait finds none.
        def ignore_sigchld():
            signal.signal(signal.SIGCHLD, signal.SIG_IGN)

        with tempfile.TemporaryFile() as stdin:
            stdin.write(b"3 4 2")
            stdin.seek(0)
            result = subprocess.run([ARGS.program], stdin=stdin, capture_output=True, timeout=30,
                                    env=self.scratch.env, preexec_fn=ignore_sigchld)
        self.assertNotIn(NOT_STARTED, result.stderr)
        self.assertEqual(result.stdout, PROMPTS + PAUSE + b"\n" + RESULT, result.stderr)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_the_result_goes_out_before_a_signal_ends_the_program(self):
        # Standard output a file, where the result is still buffered; an
        # input that neither comes nor ends, so that the pause waits. Ctrl+C
        # and Ctrl+\ as the terminal sends them, to the whole job; SIGTERM
        # and SIGHUP to the calculator alone, which ends its helper first.
        for number, to_the_job in ((signal.SIGINT, True), (signal.SIGQUIT, True),
                                   (signal.SIGTERM, False), (signal.SIGHUP, False),
                                   (signal.SIGTERM, True)):
            with self.subTest(signal=number.name, to_the_job=to_the_job), \
                    tempfile.TemporaryFile() as output:
                reader, writer = os.pipe()
                os.write(writer, b"3 4 2\n")
                calculator = subprocess.Popen(
                    [ARGS.program], stdin=reader, stdout=output, stderr=subprocess.DEVNULL,
                    env=self.scratch.env, process_group=0, preexec_fn=no_core_file)
                os.close(reader)
                try:
                    deadline = time.monotonic() + 10
                    while time.monotonic() < deadline:
                        output.seek(0)
                        if PAUSE in output.read():
                            break
                        time.sleep(0.01)
                    if to_the_job:
                        os.killpg(calculator.pid, number)
                    else:
                        os.kill(calculator.pid, number)
                    self.assertEqual(calculator.wait(10), -number)
                    # The helper has ended before its calculator (where the
                    # job had the signal, the helper ends by it too).
                    if not to_the_job:
                        self.assertTrue(job_ends(calculator.pid, 5), "the helper outlived it")
                finally:
                    calculator.kill()
                    calculator.wait()
                    os.close(writer)
                output.seek(0)
                self.assertEqual(output.read(), PROMPTS + PAUSE + RESULT)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("--program", "--helper", "--release", "--failing-calls",
                   "--other-release-helper", "--configured-helper-dir"):
        parser.add_argument(option, required=True)
    parser.add_argument("--failing-setenv")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
