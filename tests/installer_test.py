#!/usr/bin/env python3
"""The Windows installer under Wine, in a fresh prefix of its own: a silent
install makes the Start-menu shortcuts, a working program, the guide and
the licence as Windows text files, and the entry in "Programs and
Features"; a silent uninstall leaves nothing of the program, no file,
folder or registry key. The installer's script lets nothing be left out
and brands it as ours. And the program and the installer carry the version
resource and the icon, whose largest frame is compressed.

  installer_test.py --windows-build DIR --out DIR --version VERSION [--wine WINE]
"""
import argparse
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ARGS = None
# The Start menu's shortcuts, and what each opens, in the install folder.
SHORTCUTS = {
    "Степень комплексного числа.lnk": r"bin\complex-power.exe",
    "Справка.lnk": "README.txt",
    "Удалить.lnk": "Uninstall.exe",
}
# What Notepad reads as UTF-8, line by line.
WINDOWS_TEXTS = ("README.txt", "LICENSE.txt")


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


def resource(path, kind, name=None):
    """The bytes of the resource of type KIND and name NAME, or of the first
    of that type."""
    argv = ["wrestool", "--extract", "--raw", f"--type={kind}", path]
    if name is not None:
        argv.insert(-1, f"--name={name}")
    return subprocess.run(argv, capture_output=True, check=True).stdout


def version_strings(path):
    """The version resource's strings, as Explorer's Properties, Details show them."""
    text = resource(path, 16).decode("utf-16-le", "replace")
    names = ("ProductName", "ProductVersion", "FileVersion", "FileDescription", "CompanyName", "LegalCopyright")
    found = {name: re.search(name + r"\x00+([^\x00]+)", text) for name in names}
    return {name: match.group(1) for name, match in found.items() if match}


def icon_frames(path):
    """(size, first bytes) of each frame of the icon, from its group's
    directory: 6 bytes, then 14 an entry, a width of 0 meaning 256."""
    group = resource(path, 14)
    count = struct.unpack_from("<H", group, 4)[0]
    frames = []
    for entry in range(count):
        width, ident = group[6 + 14 * entry], struct.unpack_from("<H", group, 6 + 14 * entry + 12)[0]
        frames.append((width or 256, resource(path, 3, ident)[:8]))
    return sorted(frames)


def make_installer():
    subprocess.run(
        ["cpack", "-G", "NSIS", "--config", os.path.join(ARGS.windows_build, "CPackConfig.cmake"),
         "-B", ARGS.out],
        check=True, capture_output=True,
    )  # fmt: skip
    return os.path.join(ARGS.out, f"complex-power-{ARGS.version}-win32.exe")


def installer_script():
    """The script that CPack made and makensis compiled."""
    path = os.path.join(ARGS.out, "_CPack_Packages", "win32", "NSIS", "project.nsi")
    with open(path, encoding="utf-8-sig") as script:
        return script.read()


def assert_windows_text(test, path):
    """UTF-8 with a byte-order mark, and CR LF at every line's end."""
    with open(path, "rb") as text:
        data = text.read()
    test.assertTrue(data.startswith(b"\xef\xbb\xbf"), f"{path}: no byte-order mark")
    data.decode("utf-8")
    test.assertEqual(data.count(b"\n"), data.count(b"\r\n"), f"{path}: a line ends in LF alone")
    test.assertEqual(data.count(b"\r"), data.count(b"\r\n"), f"{path}: a CR alone")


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
            folder = uninstaller.rsplit("\\", 1)[0]
            exe = folder + r"\bin\complex-power.exe"

            # The Start menu's shortcuts name the installed program, the
            # guide and the uninstaller.
            for name, target in SHORTCUTS.items():
                with self.subTest(shortcut=name):
                    shortcuts = glob.glob(prefix.drive_c("ProgramData", "Microsoft", "Windows", "Start Menu",
                                                         "Programs", "*", name))  # fmt: skip
                    self.assertEqual(len(shortcuts), 1, "no such Start-menu shortcut")
                    with open(shortcuts[0], "rb") as link:
                        self.assertIn(f"{folder}\\{target}".encode("ascii"), link.read())

            # The guide and the licence, as Notepad reads them.
            installed = prefix.drive_c(*folder.split(":\\", 1)[1].split("\\"))
            for name in WINDOWS_TEXTS:
                with self.subTest(text=name):
                    assert_windows_text(self, os.path.join(installed, name))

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
        installer = make_installer()
        self.assertIn("type=group_icon", resources(installer))

        # The installer tells the same product, version and makers as the
        # program, and what it is itself.
        program = version_strings(exe)
        for name in ("FileVersion", "ProductVersion"):
            self.assertEqual(program.get(name), ARGS.version, name)
        setup = version_strings(installer)
        for name in ("ProductName", "ProductVersion", "FileVersion", "CompanyName", "LegalCopyright"):
            self.assertEqual(setup.get(name), program.get(name), name)
        self.assertIn("FileDescription", setup)

        # The 256-pixel frame is PNG, the small ones are there.
        frames = icon_frames(exe)
        self.assertEqual([size for size, _ in frames], [16, 32, 48, 256])
        self.assertTrue(frames[-1][1].startswith(b"\x89PNG"), "the largest frame is no PNG")

    def test_installer_script_installs_everything_and_is_branded(self):
        make_installer()
        script = installer_script()
        # Nothing to untick: no page of components.
        page = re.search(r"(?im)^\s*(!insertmacro\s+MUI_PAGE_COMPONENTS|Page\s+components)\b", script)
        self.assertIsNone(page, "a page of components")
        branding = re.findall(r"(?m)^\s*BrandingText\s+(.*?)\s*$", script)
        self.assertEqual(branding, [f'"complex-power {ARGS.version}"'])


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
