#!/usr/bin/env python3
"""The Windows installer under Wine, in fresh prefixes of its own, 32-bit
and 64-bit (WOW64, where the 32-bit program goes to "Program Files (x86)"
and its keys under WOW6432Node), in English and in Russian: a silent
install makes the program's one Start-menu shortcut, a working program,
the guide and the licence as Windows text files, and a full entry in
"Programs and Features", all named in the installer's language; a silent
uninstall leaves nothing of the program, no file, folder or registry key.
While the program runs, neither an install nor an uninstall changes
anything, and both say so in their exit codes. An upgrade from another
Start-menu folder and another install folder leaves one install, which one
uninstall removes. An install that fails (a folder that an ordinary user
may not write in, a folder in a file's place, an earlier install that will
not go) leaves the prefix as it was, an earlier install with it; a
read-only program is replaced and removed, one that cannot be written
otherwise stops both; the uninstall removes the
folders that the install made and no other, StartUp least of all; an
uninstall told another folder by "_?=" refuses; a declined shortcut stays
declined; a switch quoted whole works. The installer's script lets nothing be left out and
brands it as ours. And the program and the installer carry the version
resource, in English and Russian, and the icon, whose largest frame is
compressed; the installer's pages are sharp at any DPI.

  installer_test.py --windows-build DIR --out DIR --version VERSION
                    [--wine WINE] [--wine64 WINE64]

WINE runs the 32-bit prefix; WINE64, the 64-bit loader (Debian package
wine64, /usr/lib/wine/wine64), the 64-bit one, which is left out without it.
"""
import argparse
import contextlib
import glob
import os
import pwd
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from locales import make_utf8_locales

ARGS = None
SCRATCH = None  # the locales and a fresh prefix of each kind, to copy
# The user whose runs the files' permissions bind, or None.
ORDINARY_USER = next((user for user in pwd.getpwall() if user.pw_name == "nobody"), None)
UNINSTALL_KEY = r"Microsoft\Windows\CurrentVersion\Uninstall\complex-power"
PUBLISHER = "complex-power developers"
INSTALL_KEY = rf"{PUBLISHER}\complex-power"
# The kinds of Windows: WINEARCH, the Program Files of a 32-bit program and
# where its HKLM\Software keys are.
KINDS = {
    "32-bit": ("win32", "Program Files", r"HKLM\Software"),
    "64-bit": ("win64", "Program Files (x86)", r"HKLM\Software\Wow6432Node"),
}
# The installer's languages: LANG for Wine, and the name of the program,
# its Start-menu folder and its shortcut.
LANGUAGES = {
    "English": ("en_US.UTF-8", "Complex Power"),
    "Russian": ("ru_RU.UTF-8", "Степень комплексного числа"),
}
PROGRAM = r"bin\complex-power.exe"
FIRST_PROMPT = "Действительная часть комплексного числа x = ".encode("cp866")
# What Notepad reads as UTF-8, line by line.
WINDOWS_TEXTS = ("README.txt", "LICENSE.txt")


class Prefix:
    """A Wine prefix of one kind made for one test, in the language that
    `language` names, with the desktop's menus left alone; with `ordinary`,
    owned and run by an ordinary user, whom the files' permissions bind
    (root's runs ignore them)."""

    def __init__(self, kind, language, ordinary=False):
        self.kind, self.language = kind, language
        arch, self.program_files, self.software = KINDS[kind]
        self.wine = ARGS.wine if arch == "win32" else ARGS.wine64
        self.user = []
        template = os.path.join(SCRATCH, kind)
        if not os.path.isdir(template):
            # Made once, the slow part, then copied for each test.
            self.path = template
            self.run("cmd", "/c", "exit")
        self.path = tempfile.mkdtemp(prefix="complex-power-installer-")
        shutil.rmtree(self.path)
        # Not the file that names the wineserver's folder, which is the template's.
        shutil.copytree(template, self.path, symlinks=True, ignore=shutil.ignore_patterns("wineserver"))
        if ordinary and os.geteuid() == 0:
            user = ORDINARY_USER
            subprocess.run(["chown", "-R", f"{user.pw_uid}:{user.pw_gid}", self.path], check=True)
            self.user = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups", "--"]
        self.run("cmd", "/c", "exit")

    def env(self):
        return dict(
            os.environ,
            WINEPREFIX=self.path,
            WINEARCH=KINDS[self.kind][0],
            WINEDEBUG="-all",
            WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=",
            LANG=LANGUAGES[self.language][0],
            LOCPATH=SCRATCH,
            # The ordinary user's home is none that Wine could write in.
            HOME=self.path if self.user else os.environ.get("HOME", "/"),
        )

    def run(self, *argv, data=b"", wait=True):
        """Runs a Windows command; with `wait`, waits until Wine has ended, so
        that the registry is on disk and nothing runs on. Its output goes
        through a file: what Wine starts beside a command may hold a pipe
        open long after the command has ended."""
        with tempfile.TemporaryFile() as output:
            result = subprocess.run(
                [*self.user, self.wine, *argv],
                input=data,
                stdout=output,
                stderr=subprocess.DEVNULL,
                env=self.env(),
                timeout=300,
            )
            output.seek(0)
            result.stdout = output.read()
        if wait:
            self.wait()
        return result

    def wait(self):
        subprocess.run([*self.user, "wineserver", "-w"], env=self.env(), check=True, timeout=300)

    @contextlib.contextmanager
    def running(self, exe):
        """The program `exe`, started and waiting at its first prompt."""
        program = subprocess.Popen(
            [*self.user, self.wine, exe],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            env=self.env(),
        )
        try:
            shown, deadline = b"", time.monotonic() + 120
            while FIRST_PROMPT not in shown:
                ready, _, _ = select.select([program.stdout], [], [], deadline - time.monotonic())
                chunk = os.read(program.stdout.fileno(), 4096) if ready else b""
                if not chunk:
                    raise AssertionError(f"the program never asked for x: {shown!r}")
                shown += chunk
            yield
        finally:
            program.stdin.close()  # the end of its input ends it
            program.stdout.close()
            program.wait(timeout=120)
            self.wait()

    def entry(self):
        """The values of the program's entry in "Programs and Features", or
        None when it has none."""
        return self.values(UNINSTALL_KEY)

    def values(self, key):
        """The values of KEY below HKLM\\Software, or None when there is no
        such key: strings, and numbers for DWORDs. Read from an export, a
        UTF-16 .reg file: Wine versions print `reg query` in code pages of
        their own (Wine 10's loses Cyrillic)."""
        exported = r"C:\complex-power-entry.reg"
        result = self.run("reg", "export", rf"{self.software}\{key}", exported, "/y", wait=False)
        if result.returncode != 0:
            return None
        with open(self.host_path(exported), "rb") as export:
            text = export.read().decode("utf-16")
        os.remove(self.host_path(exported))
        values = {}
        for name, value in re.findall(r'^"([^"]*)"=(.*?)\r?$', text, re.M):
            if value.startswith("dword:"):
                values[name] = int(value[len("dword:") :], 16)
            else:
                values[name] = re.sub(r"\\(.)", r"\1", value[1:-1])
        return values

    def install_folder(self):
        """The default install folder, as Windows names it."""
        return rf"C:\{self.program_files}\complex-power"

    def host_path(self, windows_path):
        """A C: path as a path in the prefix."""
        drive, rest = windows_path.split(":\\", 1)
        return os.path.join(self.path, f"drive_{drive.lower()}", *rest.split("\\"))

    def files(self):
        """Every file and folder of the prefix but Wine's temporary folder
        (%TEMP%, which Wine versions put in other places), where the
        uninstaller runs a copy of itself and installers unpack their
        helpers."""
        temporary = self.temporary_folder()
        files = set()
        for folder, names, others in os.walk(self.path):
            files.update(os.path.relpath(os.path.join(folder, name), self.path) for name in names + others)
        return {f for f in files if f != temporary and not f.startswith(temporary + "/")}

    def keys(self):
        """Every registry key of the prefix, as it is on disk."""
        keys = set()
        for hive in glob.glob(os.path.join(self.path, "*.reg")):
            with open(hive, encoding="utf-8", errors="replace") as text:
                keys.update((hive, m.group(1)) for m in re.finditer(r"^\[(.*)\]", text.read(), re.M))
        return keys

    def programs(self, *parts):
        """A path in the Start menu's Programs folder for every user."""
        return os.path.join(self.host_path(r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs"), *parts)

    def shortcuts(self):
        """The Start menu's shortcuts, as paths below its Programs folder."""
        found = glob.glob(self.programs("**", "*.lnk"), recursive=True)
        return {os.path.relpath(path, self.programs()) for path in found}

    def temporary_folder(self):
        """Wine's %TEMP%, as a path in the prefix ("drive_c/users/...")."""
        shown = self.run("cmd", "/c", "echo %TEMP%", wait=False).stdout.decode("ascii").strip()
        return os.path.relpath(self.host_path(shown), self.path)

    def close(self):
        self.wait()
        shutil.rmtree(self.path)


@contextlib.contextmanager
def prefix_of(test, kind, language, ordinary=False):
    if kind == "64-bit" and not ARGS.wine64:
        test.skipTest("no 64-bit Wine loader (--wine64; Debian package wine64): no 64-bit prefix")
    if ordinary and os.geteuid() == 0 and not (ORDINARY_USER and shutil.which("setpriv")):
        test.skipTest("root, with no user nobody or no setpriv to run Wine as an ordinary user")
    prefix = Prefix(kind, language, ordinary)
    try:
        yield prefix
    finally:
        prefix.close()


def unquoted(option):
    """OPTION in words, which Wine puts together with no quotes: NSIS takes
    all that follows "/D=" or "_?=" for the folder, unquoted."""
    return option.split(" ")


def uninstall_in_place(prefix, folder, target=None):
    """The uninstaller in its folder, not from a copy of itself, told to
    uninstall from TARGET (its own folder unless told): the run whose exit
    code is the uninstall's."""
    return prefix.run(rf"{folder}\Uninstall.exe", "/S", *unquoted(f"_?={target or folder}"), wait=False)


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
    """The version resource's strings, as Explorer's Properties, Details
    show them, by the language of their block ("0409", "0419")."""
    text = resource(path, 16).decode("utf-16-le", "replace")
    text = text[text.index("StringFileInfo") :]
    names = ("ProductName", "ProductVersion", "FileVersion", "FileDescription", "CompanyName", "LegalCopyright")
    # Each block is named by its language and code page, "040904B0".
    blocks = list(re.finditer(r"([0-9A-Fa-f]{4})[0-9A-Fa-f]{4}\x00", text))
    strings = {}
    for block, following in zip(blocks, blocks[1:] + [None]):
        body = text[block.end() : following.start() if following else len(text)]
        found = {name: re.search(name + r"\x00+([^\x00]+)", body) for name in names}
        strings[block.group(1)] = {name: match.group(1) for name, match in found.items() if match}
    return strings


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
    # A copy where an ordinary user can read it, whatever the build folder's
    # parents allow (a checkout in root's home).
    name = f"complex-power-{ARGS.version}-win32-setup.exe"
    return shutil.copy(os.path.join(ARGS.out, name), os.path.join(SCRATCH, name))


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


def size_in_kib(folder):
    total = 0
    for parent, _, names in os.walk(folder):
        total += sum(os.path.getsize(os.path.join(parent, name)) for name in names)
    return total // 1024


def start_menu_folder(prefix, name):
    """NAME below the Start menu's Programs, as the prefix spells it if it
    is there, whatever the case."""
    found = [entry for entry in os.listdir(prefix.programs()) if entry.lower() == name.lower()]
    return found[0] if found else name


class Installer(unittest.TestCase):
    def assert_nothing_left(self, prefix, files, keys):
        self.assertEqual(sorted(prefix.files() - files), [], "left behind")
        self.assertEqual(sorted(key for _, key in prefix.keys() - keys), [], "keys left behind")

    def assert_as_it_was(self, prefix, files, keys):
        """No file, folder or key more, and none fewer."""
        now = prefix.files()
        self.assertEqual((sorted(now - files), sorted(files - now)), ([], []), "files and folders (made, gone)")
        self.assertEqual(sorted(key for _, key in prefix.keys() ^ keys), [], "keys made or gone")

    def test_install_and_uninstall_leave_the_prefix_as_it_was(self):
        installer = make_installer()
        for kind in KINDS:
            for language, (_, name) in LANGUAGES.items():
                with self.subTest(kind=kind, language=language), prefix_of(self, kind, language) as prefix:
                    files, keys = prefix.files(), prefix.keys()
                    self.assertEqual(prefix.run(installer, "/S").returncode, 0)

                    # The entry in "Programs and Features", in the
                    # installer's language, where 32-bit programs' are.
                    folder = prefix.install_folder()
                    installed = prefix.host_path(folder)
                    entry = prefix.entry()
                    self.assertIsNotNone(entry, "no entry")
                    expected = {
                        "DisplayName": name,
                        "DisplayVersion": ARGS.version,
                        "Publisher": PUBLISHER,
                        "DisplayIcon": rf"{folder}\{PROGRAM}",
                        "InstallLocation": folder,
                        "Readme": rf"{folder}\README.txt",
                        "UninstallString": rf'"{folder}\Uninstall.exe"',
                    }
                    self.assertEqual({key: entry.get(key) for key in expected}, expected, entry)
                    # In KiB, of what is there.
                    self.assertEqual(entry.get("EstimatedSize"), size_in_kib(installed), entry)

                    # The program's shortcut alone, named in the
                    # installer's language, in a folder of that name.
                    shortcut = os.path.join(name, name + ".lnk")
                    self.assertEqual(prefix.shortcuts(), {shortcut})
                    with open(prefix.programs(shortcut), "rb") as link:
                        self.assertIn(rf"{folder}\{PROGRAM}".encode("ascii"), link.read())

                    # The guide and the licence, as Notepad reads them.
                    for text in WINDOWS_TEXTS:
                        assert_windows_text(self, os.path.join(installed, text))

                    # The installed program computes.
                    output = prefix.run(rf"{folder}\{PROGRAM}", data=b"3 4 2").stdout.decode("cp866", "replace")
                    self.assertIn("Действительная часть -7\r\nМнимая часть 24\r\n", output)

                    prefix.run(rf"{folder}\Uninstall.exe", "/S")
                    self.assertIsNone(prefix.entry())
                    self.assert_nothing_left(prefix, files, keys)

    def test_a_running_program_stops_install_and_uninstall(self):
        installer = make_installer()
        for kind, language in (("32-bit", "English"), ("64-bit", "Russian")):
            with self.subTest(kind=kind, language=language), prefix_of(self, kind, language) as prefix:
                files, keys = prefix.files(), prefix.keys()
                prefix.run(installer, "/S")
                folder = prefix.install_folder()
                exe = prefix.host_path(rf"{folder}\{PROGRAM}")
                installed = (prefix.files(), prefix.entry(), prefix.shortcuts())
                with open(exe, "rb") as program:
                    bytes_before = program.read()

                # Both fail, and leave the program, its entry and its
                # shortcut together as they were.
                with prefix.running(rf"{folder}\{PROGRAM}"):
                    for run, attempt in (
                        ("install", lambda: prefix.run(installer, "/S", wait=False)),
                        ("uninstall", lambda: uninstall_in_place(prefix, folder)),
                    ):
                        with self.subTest(run=run):
                            self.assertNotEqual(attempt().returncode, 0, "no failure in the exit code")
                            self.assertEqual((prefix.files(), prefix.entry(), prefix.shortcuts()), installed)
                            with open(exe, "rb") as program:
                                self.assertEqual(program.read(), bytes_before)

                # Closed, it is replaced and removed.
                self.assertEqual(prefix.run(installer, "/S").returncode, 0)
                prefix.run(rf"{folder}\Uninstall.exe", "/S")
                self.assert_nothing_left(prefix, files, keys)

    def test_an_upgrade_from_other_folders_leaves_one_install(self):
        installer = make_installer()
        # kind, then for each install its language, Start-menu folder and
        # install folder (None: the default one)
        cases = (
            ("32-bit", ("Russian", "Калькуляторы", None), ("English", "Math", None)),
            ("64-bit", ("English", "Math", None), ("Russian", "Калькуляторы", r"C:\Calculators")),
        )
        for kind, first, second in cases:
            with self.subTest(kind=kind), prefix_of(self, kind, first[0]) as prefix:
                files, keys = prefix.files(), prefix.keys()
                folders = []
                for language, start_menu, folder in (first, second):
                    prefix.language = language
                    options = [f"/STARTMENU={start_menu}"] + ([f"/D={folder}"] if folder else [])
                    self.assertEqual(prefix.run(installer, "/S", *options).returncode, 0)
                    folders.append(folder or prefix.install_folder())
                    if len(folders) == 1:
                        # And the guide's and the uninstaller's, as earlier
                        # releases made them.
                        for name in ("Справка.lnk", "Удалить.lnk"):
                            open(prefix.programs(start_menu, name), "wb").close()

                # The second install alone: its shortcut, its entry, its
                # folder; nothing of the first.
                name = LANGUAGES[second[0]][1]
                self.assertEqual(prefix.shortcuts(), {os.path.join(second[1], name + ".lnk")})
                entry = prefix.entry() or {}
                self.assertEqual((entry.get("DisplayName"), entry.get("InstallLocation")), (name, folders[1]))
                if folders[0] != folders[1]:
                    self.assertFalse(os.path.exists(prefix.host_path(folders[0])), "the first install's folder")

                prefix.run(rf"{folders[1]}\Uninstall.exe", "/S")
                self.assertEqual(prefix.shortcuts(), set())
                self.assert_nothing_left(prefix, files, keys)

    def test_a_failed_install_leaves_the_prefix_as_it_was(self):
        installer = make_installer()

        # What stops the install, each a function that readies the prefix
        # and tells the /D= folder (None: the default one) and the files
        # whose bytes must stay.
        def earlier_uninstaller_fails(prefix):
            # When the new install is in place, in folders that it made.
            self.assertEqual(prefix.run(installer, "/S").returncode, 0)
            uninstaller = prefix.host_path(rf"{prefix.install_folder()}\Uninstall.exe")
            with open(uninstaller, "wb") as broken:
                broken.write(b"no program")
            return r"C:\New\Deeper\complex-power", {uninstaller: b"no program"}

        def folder_in_the_way(prefix):
            # Where the guide goes: the copying stops half-way, in a folder
            # that was there.
            os.makedirs(prefix.host_path(r"C:\Half\README.txt"))
            return r"C:\Half", {}

        def read_only_folder(prefix):
            os.mkdir(prefix.host_path(r"C:\RO"), 0o555)
            return r"C:\RO", {}

        def upgrade_in_the_way(prefix):
            # Over an earlier install, whose guide differs and whose licence
            # cannot be replaced.
            self.assertEqual(prefix.run(installer, "/S").returncode, 0)
            installed = prefix.host_path(prefix.install_folder())
            with open(os.path.join(installed, "README.txt"), "wb") as guide:
                guide.write(b"earlier")
            os.remove(os.path.join(installed, "LICENSE.txt"))
            os.mkdir(os.path.join(installed, "LICENSE.txt"))
            return None, {os.path.join(installed, "README.txt"): b"earlier"}

        # kind, language, whether by an ordinary user, the cause
        cases = (
            ("32-bit", "English", False, earlier_uninstaller_fails),
            ("64-bit", "Russian", False, folder_in_the_way),
            ("64-bit", "English", False, upgrade_in_the_way),
            ("32-bit", "Russian", True, read_only_folder),
            ("64-bit", "English", True, read_only_folder),
        )
        for kind, language, ordinary, cause in cases:
            with self.subTest(kind=kind, language=language, cause=cause.__name__), \
                    prefix_of(self, kind, language, ordinary) as prefix:  # fmt: skip
                folder, kept = cause(prefix)
                files, keys, entry = prefix.files(), prefix.keys(), prefix.entry()
                options = unquoted(f"/D={folder}") if folder else []
                self.assertEqual(prefix.run(installer, "/S", *options).returncode, 2)
                self.assert_as_it_was(prefix, files, keys)
                self.assertEqual(prefix.entry(), entry)
                for path, data in kept.items():
                    with open(path, "rb") as file:
                        self.assertEqual(file.read(), data, path)
                if folder:
                    # The next install goes to the default folder.
                    self.assertEqual(prefix.run(installer, "/S").returncode, 0)
                    self.assertEqual((prefix.entry() or {}).get("InstallLocation"), prefix.install_folder())

    def test_a_read_only_program_is_replaced_and_removed(self):
        installer = make_installer()
        for kind, language in (("32-bit", "Russian"), ("64-bit", "English")):
            with self.subTest(kind=kind, language=language), prefix_of(self, kind, language, ordinary=True) as prefix:
                files, keys = prefix.files(), prefix.keys()
                self.assertEqual(prefix.run(installer, "/S").returncode, 0)
                program = rf"{prefix.install_folder()}\{PROGRAM}"

                def make_read_only():
                    prefix.run("attrib", "+r", program)
                    if os.stat(prefix.host_path(program)).st_mode & 0o222:
                        self.skipTest("Wine keeps the read-only attribute in no file permission here")

                # An upgrade replaces it, an uninstall removes it.
                make_read_only()
                self.assertEqual(prefix.run(installer, "/S").returncode, 0)
                self.assertIsNotNone(prefix.entry())
                make_read_only()
                prefix.run(rf"{prefix.install_folder()}\Uninstall.exe", "/S")
                self.assert_as_it_was(prefix, files, keys)

                # Root's, which the ordinary user may not write and Windows
                # does not call read-only: both stop, changing nothing.
                if os.geteuid() != 0:
                    continue
                self.assertEqual(prefix.run(installer, "/S").returncode, 0)
                os.chown(prefix.host_path(program), 0, 0)
                installed = (prefix.files(), prefix.entry(), prefix.shortcuts())
                for run, attempt in (
                    ("install", lambda: prefix.run(installer, "/S", wait=False)),
                    ("uninstall", lambda: uninstall_in_place(prefix, prefix.install_folder())),
                ):
                    with self.subTest(run=run, owner="root"):
                        self.assertEqual(attempt().returncode, 2)
                        prefix.wait()
                        self.assertEqual((prefix.files(), prefix.entry(), prefix.shortcuts()), installed)

    def test_uninstall_removes_the_folders_that_the_install_made(self):
        installer = make_installer()
        # kind, language, the folders there before (on C:, and below the
        # Start menu's Programs), the options, and the shortcut below
        # Programs; a folder with spaces quoted whole ("/STARTMENU=Math
        # Tools", as Wine quotes an argument with spaces) or left unquoted,
        # as /D= must be.
        cases = (
            ("32-bit", "English", (), (),
             [r"/STARTMENU=Tools\Math", *unquoted(r"/D=C:\Мои программы\Степень числа")],
             r"Tools\Math\Complex Power.lnk"),
            ("64-bit", "Russian", (r"C:\Existing",), ("Math Tools",),
             ["/STARTMENU=Math Tools", r"/D=C:\Existing\New\complex-power"],
             r"Math Tools\Степень комплексного числа.lnk"),
            # StartUp would start the program at every logon.
            ("32-bit", "Russian", (), ("StartUp",), ["/STARTMENU=StartUp"],
             r"StartUp\Степень комплексного числа"
             r"\Степень комплексного числа.lnk"),
            ("64-bit", "English", (), ("StartUp",), ["/STARTMENU=startup"], r"StartUp\Complex Power\Complex Power.lnk"),
        )  # fmt: skip
        for kind, language, folders, start_menu_folders, options, shortcut in cases:
            with self.subTest(kind=kind, options=options), prefix_of(self, kind, language) as prefix:
                for folder in folders:
                    os.makedirs(prefix.host_path(folder))
                for folder in start_menu_folders:
                    os.makedirs(prefix.programs(start_menu_folder(prefix, folder)), exist_ok=True)
                files, keys = prefix.files(), prefix.keys()
                self.assertEqual(prefix.run(installer, "/S", *options).returncode, 0)
                first, rest = shortcut.split("\\", 1)
                expected = os.path.join(start_menu_folder(prefix, first), *rest.split("\\"))
                self.assertEqual(prefix.shortcuts(), {expected})
                location = (prefix.entry() or {}).get("InstallLocation")
                prefix.run(rf"{location}\Uninstall.exe", "/S")
                self.assert_as_it_was(prefix, files, keys)

    def test_an_uninstall_from_another_folder_is_refused(self):
        installer = make_installer()
        for kind, language in (("32-bit", "English"), ("64-bit", "Russian")):
            with self.subTest(kind=kind, language=language), prefix_of(self, kind, language) as prefix:
                os.mkdir(prefix.host_path(r"C:\Elsewhere"))
                files, keys = prefix.files(), prefix.keys()
                self.assertEqual(prefix.run(installer, "/S").returncode, 0)
                folder = prefix.install_folder()
                installed = (prefix.files(), prefix.keys(), prefix.entry(), prefix.shortcuts())
                # An empty folder, and the one that holds the install's.
                for target in (r"C:\Elsewhere", rf"C:\{prefix.program_files}"):
                    with self.subTest(target=target):
                        self.assertEqual(uninstall_in_place(prefix, folder, target).returncode, 2)
                        prefix.wait()
                        self.assertEqual((prefix.files(), prefix.keys(), prefix.entry(), prefix.shortcuts()), installed)
                prefix.run(rf"{folder}\Uninstall.exe", "/S")
                self.assert_as_it_was(prefix, files, keys)

    def test_a_declined_shortcut_stays_declined(self):
        installer = make_installer()
        for kind, language in (("32-bit", "Russian"), ("64-bit", "English")):
            with self.subTest(kind=kind, language=language), prefix_of(self, kind, language) as prefix:
                name = LANGUAGES[language][1]
                files, keys = prefix.files(), prefix.keys()
                self.assertEqual(prefix.run(installer, "/S").returncode, 0)
                # What the Start-menu page answers with "Do not create a
                # shortcut" ticked: ">" and the folder. The upgrade removes the
                # shortcut, makes none and keeps the answer, and so does the
                # next, which asks nothing.
                for options in ([f"/STARTMENU=>{name}"], []):
                    with self.subTest(options=options):
                        self.assertEqual(prefix.run(installer, "/S", *options).returncode, 0)
                        self.assertEqual(prefix.shortcuts(), set())
                        remembered = (prefix.values(INSTALL_KEY) or {}).get("Start Menu Folder")
                        self.assertEqual(remembered, f">{name}")
                prefix.run(rf"{prefix.install_folder()}\Uninstall.exe", "/S")
                self.assert_as_it_was(prefix, files, keys)

    def test_program_and_installer_carry_version_and_icon(self):
        exe = os.path.join(ARGS.windows_build, "bin", "complex-power.exe")
        installer = make_installer()
        self.assertIn("type=group_icon", resources(installer))

        # The program's Properties, in English and in Russian.
        program = version_strings(exe)
        self.assertEqual(sorted(program), ["0409", "0419"])
        for language, description in (("0409", "Complex Power calculator"), ("0419", "Степень комплексного числа")):
            with self.subTest(language=language):
                self.assertEqual(program[language].get("FileDescription"), description)
                for name in ("FileVersion", "ProductVersion"):
                    self.assertEqual(program[language].get(name), ARGS.version, name)

        # The installer tells the same product, version and makers as the
        # program, and what it is itself, in both languages.
        setup = version_strings(installer)
        self.assertEqual(sorted(setup), ["0409", "0419"])
        for language, name in (("0409", "Complex Power"), ("0419", "«Степень комплексного числа»")):
            with self.subTest(language=language):
                for key in ("ProductName", "ProductVersion", "FileVersion", "CompanyName", "LegalCopyright"):
                    self.assertEqual(setup[language].get(key), program[language].get(key), key)
                self.assertIn(name, setup[language].get("FileDescription", ""))

        # The installer's pages are drawn for the screen's DPI, not blurred.
        manifest = resource(installer, 24).decode("utf-8", "replace")
        self.assertRegex(manifest, r"<dpiAware[^>]*>\s*true\s*</dpiAware>")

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
    global ARGS, SCRATCH
    parser = argparse.ArgumentParser()
    parser.add_argument("--windows-build", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--wine", default="wine")
    parser.add_argument("--wine64", default="")
    ARGS, rest = parser.parse_known_args()
    SCRATCH = tempfile.mkdtemp(prefix="complex-power-installer-")
    os.chmod(SCRATCH, 0o755)  # the locales, for an ordinary user too
    try:
        make_utf8_locales(SCRATCH)
        unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
    finally:
        shutil.rmtree(SCRATCH)


if __name__ == "__main__":
    main()
