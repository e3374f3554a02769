#!/usr/bin/env python3
"""The profiling build: every run leaves a gprof profile, gmon.out, in its
current folder, and a folder where it cannot be written changes nothing but
standard error.

  profiling_test.py --gprof GPROF --binary PROGRAM [--unwritable] -- COMMAND...
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
COMMAND = []


def run_in(folder, data, as_nobody=False):
    command = COMMAND
    if as_nobody:  # root writes anywhere: the run must not be root's
        command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + COMMAND
    return subprocess.run(command, input=data, cwd=folder, capture_output=True, timeout=60)


class Profiling(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="complex-power-profiling-")
        self.profile = os.path.join(self.folder, "gmon.out")

    def tearDown(self):
        os.chmod(self.folder, 0o755)
        shutil.rmtree(self.folder)

    def assert_gprof_reads_it(self):
        report = subprocess.run(
            [ARGS.gprof, "-b", ARGS.binary, self.profile], capture_output=True, text=True
        )
        self.assertEqual(report.returncode, 0, report.stderr)
        self.assertIn("complex_power", report.stdout)

    def test_a_run_leaves_a_profile(self):
        result = run_in(self.folder, b"3 4 2\n")
        self.assertEqual(result.returncode, 0)
        self.assert_gprof_reads_it()

    def test_an_old_profile_is_replaced(self):
        with open(self.profile, "wb") as old:
            old.write(b"an old profile")
        result = run_in(self.folder, b"3 4 2\n")
        self.assertEqual(result.returncode, 0)
        with open(self.profile, "rb") as new:
            self.assertFalse(new.read().startswith(b"an old profile"))
        self.assert_gprof_reads_it()

    @unittest.skipUnless("--unwritable" in sys.argv, "not asked for")
    def test_an_unwritable_folder_changes_only_standard_error(self):
        os.chmod(self.folder, 0o555)
        as_nobody = os.geteuid() == 0
        for data, status in ((b"3 4 2\n", 0), (b"x\n", 1)):
            with self.subTest(data=data):
                result = run_in(self.folder, data, as_nobody)
                self.assertEqual(result.returncode, status)
                self.assertIn(b"gmon.out", result.stderr)
                self.assertFalse(os.path.exists(self.profile))


def main():
    global ARGS, COMMAND
    argv = sys.argv[1:]
    split = argv.index("--")
    COMMAND = argv[split + 1 :]
    parser = argparse.ArgumentParser()
    parser.add_argument("--gprof", required=True)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--unwritable", action="store_true")
    ARGS = parser.parse_args(argv[:split])
    unittest.main(argv=[sys.argv[0]], verbosity=2)


if __name__ == "__main__":
    main()
