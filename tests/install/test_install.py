"""What `cmake --install` puts in place, and the manual page it installs.

The install goes into a scratch prefix; the installed program answers
--version without a terminal. The manual page must come through groff with
every warning on and render with man -l, neither saying a word on stderr.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("RAVLOK_BUILD_DIR", "")
MAN_PAGE = os.path.join(ROOT, "doc", "ravlok.1")


class ManPage(unittest.TestCase):
    @unittest.skipUnless(shutil.which("groff"), "groff is not installed (scripts/deps.sh installs groff-base)")
    def test_groff_with_all_warnings_is_silent(self):
        run = subprocess.run(["groff", "-ww", "-z", "-man", MAN_PAGE], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")

    @unittest.skipUnless(shutil.which("man"), "man is not installed (scripts/deps.sh installs man-db)")
    def test_man_renders_every_section(self):
        env = dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", LC_ALL="C.UTF-8")
        run = subprocess.run(["man", "--warnings", "-l", MAN_PAGE], capture_output=True, text=True, env=env)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")
        for heading in ("NAME", "SYNOPSIS", "OPTIONS", "KEYS", "FILES", "ENVIRONMENT", "EXIT STATUS"):
            self.assertIn("\n" + heading + "\n", run.stdout)
        for word in ("--server", "--dir", "--import-newsrc", "--export-newsrc", "--help", "--version",
                     "NNTPSERVER", "RAVLOK_DIR", "RAVLOK.GRP"):
            self.assertIn(word, run.stdout)


@unittest.skipUnless(BUILD, "RAVLOK_BUILD_DIR names no build directory")
class Install(unittest.TestCase):
    def test_program_and_manual_page_go_to_bin_and_man1(self):
        with tempfile.TemporaryDirectory() as prefix:
            run = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            program = os.path.join(prefix, "bin", "ravlok")
            page = os.path.join(prefix, "share", "man", "man1", "ravlok.1")
            self.assertTrue(os.access(program, os.X_OK))
            with open(page) as installed, open(MAN_PAGE) as source:
                self.assertEqual(installed.read(), source.read())
            installed = sorted(os.path.relpath(os.path.join(d, f), prefix)
                               for d, _, files in os.walk(prefix) for f in files)
            self.assertEqual(installed, ["bin/ravlok", "share/man/man1/ravlok.1"])
            version = subprocess.run([program, "--version"], stdin=subprocess.DEVNULL, capture_output=True,
                                     text=True, start_new_session=True)
            self.assertEqual(version.returncode, 0, version.stderr)
            self.assertRegex(version.stdout, r"^ravlok \d+\.\d+\n$")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:])
