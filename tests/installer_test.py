#!/usr/bin/env python3
"""The Windows installer under Wine, in a fresh prefix of its own: a silent
install makes the Start-menu shortcut, a working program and the entry in
"Programs and Features"; a silent uninstall leaves nothing of the program,
no file, folder or registry key. And the program and the installer carry
the version resource and the icon.

  installer_test.py --windows-build DIR --out DIR --version VERSION [--wine WINE]
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
SHORTCUT = "Степень комплексного числа.lnk"


class Prefix:
    """A Wine prefix made for one test, with the desktop's menus left alone."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="complex-power-installer-")
        self.env = dict(
            os.environ,
            WINEPREFIX=self.path,
            WINEDEBUG="-all",
            WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=",
        )
        self.run("cmd", "/c", "exit")

    def run(self, *argv, data=b""):
        """Runs a Windows command and waits until Wine has ended, so that
        the registry is on disk and nothing runs on."""
        result = subprocess.run(
            [ARGS.wine, *argv], input=data, capture_output=True, env=self.env, timeout=300
        )
        subprocess.run(["wineserver", "-w"], env=self.env, check=True, timeout=300)
        return result

    def snapshot(self):
        """Every file and folder, and every registry key, of the prefix."""
        files = set()
        for folder, names, others in os.walk(self.path):
            files.update(os.path.relpath(os.path.join(folder, name), self.path) for name in names + others)
        keys = set()
        for hive in glob.glob(os.path.join(self.path, "*.reg")):
            with open(hive, encoding="utf-8", errors="replace") as text:
                keys.update((hive, m.group(1)) for m in re.finditer(r"^\[(.*)\]", text.read(), re.M))
        return files, keys

    def temporary_folder(self):
        """Wine's %TEMP%, as a path in the prefix ("drive_c/users/...")."""
        shown = self.run("cmd", "/c", "echo %TEMP%").stdout.decode("ascii").strip()
        drive, rest = shown.split(":", 1)
        return f"drive_{drive.lower()}" + rest.replace("\\", "/")

    def drive_c(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)

    def close(self):
        shutil.rmtree(self.path)


def resources(path):
    return subprocess.run(["wrestool", "-l", path], capture_output=True, check=True, text=True).stdout


def make_installer():
    subprocess.run(
        ["cpack", "-G", "NSIS", "--config", os.path.join(ARGS.windows_build, "CPackConfig.cmake"),
         "-B", ARGS.out],
        check=True, capture_output=True,
    )  # fmt: skip
    return os.path.join(ARGS.out, f"complex-power-{ARGS.version}-win32.exe")


class Installer(unittest.TestCase):
    def test_install_and_uninstall_leave_the_prefix_as_it_was(self):
        installer = make_installer()
        prefix = Prefix()
        try:
            before = prefix.snapshot()
            prefix.run(installer, "/S")

            # The entry in "Programs and Features", and where it says the
            # program is.
            entry = prefix.run(
                "reg", "query", r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\complex-power"
            ).stdout.decode("cp437", "replace")
            values = dict(re.findall(r"^\s+(\w+)\s+REG_SZ\s+(.*?)\r?$", entry, re.M))
            self.assertEqual(values.get("DisplayVersion"), ARGS.version, entry)
            self.assertEqual(values.get("Publisher"), "complex-power developers", entry)
            self.assertTrue(values.get("DisplayName"), entry)
            self.assertTrue(values.get("DisplayIcon", "").endswith(r"\bin\complex-power.exe"), entry)
            uninstaller = values["UninstallString"].strip('"')
            exe = uninstaller.rsplit("\\", 1)[0] + r"\bin\complex-power.exe"

            # The Start menu's shortcut names the installed program.
            shortcuts = glob.glob(prefix.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu",
                                                 "Programs", "*", SHORTCUT))  # fmt: skip
            self.assertEqual(len(shortcuts), 1, "no Start-menu shortcut")
            with open(shortcuts[0], "rb") as link:
                self.assertIn(exe.encode("ascii"), link.read())

            # The installed program computes.
            output = prefix.run(exe, data=b"3 4 2").stdout.decode("cp866", "replace")
            self.assertIn("Действительная часть -7\r\nМнимая часть 24\r\n", output)

            # The uninstaller runs a copy of itself from Wine's temporary
            # folder (%TEMP%, which Wine versions put in other places),
            # which is all that may stay behind.
            prefix.run(uninstaller, "/S")
            after = prefix.snapshot()
            temporary = prefix.temporary_folder()
            new_files = sorted(
                f for f in after[0] - before[0] if f != temporary and not f.startswith(temporary + "/")
            )
            self.assertEqual(new_files, [], "left behind")
            self.assertEqual(sorted(key for _, key in after[1] - before[1]), [], "keys left behind")
        finally:
            prefix.close()

    def test_program_and_installer_carry_version_and_icon(self):
        exe = os.path.join(ARGS.windows_build, "bin", "complex-power.exe")
        listed = resources(exe)
        self.assertIn("type=version", listed)
        self.assertIn("type=group_icon", listed)
        self.assertIn("type=group_icon", resources(make_installer()))
        version = subprocess.run(
            ["wrestool", "--extract", "--raw", "--type=16", exe], capture_output=True, check=True
        ).stdout.decode("utf-16-le", "replace")
        for name in ("FileVersion", "ProductVersion"):
            found = re.search(name + r"\x00+([0-9.]+)", version)
            self.assertIsNotNone(found, f"no {name}")
            self.assertEqual(found.group(1), ARGS.version, name)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--windows-build", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--wine", default="wine")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
