#!/usr/bin/env python3
"""Under any limit of virtual memory (`ulimit -v`) the calculator ends as
its run's result says: 0, 1 or 2, with the pause or a line that says why
there is none. It never aborts, nor dies by a signal. Below the limit where
it starts at all, the dynamic loader refuses it (127); from there the sweep
goes a page at a time through the range where the program's start, its
reads and its pause find the memory short, up to where every run ends as
it does without a limit.

  memory_limit_test.py PROGRAM
"""
import os
import resource
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
LOADER_REFUSED = 127
PAGE_KIB = 4


def run_under(limit_kib, data, on_a_terminal=False):
    """The status of a run whose address space is limited to `limit_kib`,
    its standard output a file, or, with standard error, a terminal, for
    which the program makes more."""
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (limit_kib * 1024, limit_kib * 1024))

    with tempfile.TemporaryFile() as stdin:
        stdin.write(data)
        stdin.seek(0)
        master, terminal = os.openpty() if on_a_terminal else (None, subprocess.DEVNULL)
        try:
            result = subprocess.run(
                [PROGRAM], stdin=stdin, stdout=terminal,
                stderr=terminal if on_a_terminal else subprocess.DEVNULL,
                preexec_fn=limit, timeout=60,
            )
        finally:
            if on_a_terminal:
                os.close(terminal)
                os.close(master)
    return result.returncode if result.returncode >= 0 else 128 - result.returncode


def lowest_limit_that_starts():
    """The lowest limit, in KiB, under which the loader lets the program start."""
    low, high = 256, 1 << 20
    assert run_under(high, b"3 4 2") == 0, "the program fails even without a real limit"
    while high - low > PAGE_KIB:
        middle = (low + high) // 2
        if run_under(middle, b"3 4 2") == LOADER_REFUSED:
            low = middle
        else:
            high = middle
    return high


class MemoryLimit(unittest.TestCase):
    def test_no_limit_aborts_a_run(self):
        start = lowest_limit_that_starts()
        # The start-up range beyond the loader's, with room: every
        # allocation of a run, and the pause's, comes within its first 100 KiB.
        top = start + 1024
        for data, status, on_a_terminal in ((b"3 4 2", 0, False), (b"x", 1, False),
                                            (b"3 4 2", 0, True)):
            seen = {}
            for limit in range(start - 16 * PAGE_KIB, top, PAGE_KIB):
                seen.setdefault(run_under(limit, data, on_a_terminal), []).append(limit)
            with self.subTest(input=data, on_a_terminal=on_a_terminal):
                allowed = {status, LOADER_REFUSED} | ({2} if status == 0 else set())
                self.assertLessEqual(set(seen), allowed,
                                     {s: (l[0], l[-1], len(l)) for s, l in seen.items()})
                self.assertEqual(run_under(top, data, on_a_terminal), status,
                                 "the sweep ends short of a whole run")
        print(f"swept {start - 16 * PAGE_KIB} to {top} KiB a page at a time")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
