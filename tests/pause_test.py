#!/usr/bin/env python3
"""The pause helper ends with its calculator, whatever its input does: an
input that never becomes readable and never ends, and one whose reads keep
failing. Standard library only.

  pause_test.py --program CALCULATOR --failing-reads TOOL
"""
import argparse
import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None
PAUSE = "Для продолжения нажмите любую клавишу . . . ".encode("cp866")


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


class PauseHelper(unittest.TestCase):
    def test_it_ends_with_a_calculator_killed_at_the_pause(self):
        # A FIFO whose writer stays: the input neither comes nor ends.
        folder = tempfile.mkdtemp(prefix="complex-power-pause-")
        fifo = os.path.join(folder, "input")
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
            os.unlink(fifo)
            os.rmdir(folder)

    def test_reads_that_keep_failing_end_the_run(self):
        with tempfile.TemporaryFile() as data:
            data.write(b"3 4 2\n")
            data.seek(0)
            start = time.monotonic()
            result = subprocess.run([ARGS.failing_reads, ARGS.program], stdin=data,
                                    capture_output=True, timeout=30)
        if result.returncode == 125:
            self.skipTest(result.stderr.decode(errors="replace"))
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("(Interrupted system call)", result.stderr.decode("cp866"))
        self.assertIn(PAUSE, result.stdout)
        self.assertLess(time.monotonic() - start, 10, "the pause kept reading")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--failing-reads", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
