"""End-to-end against the local INN under a UTF-8 locale: the list shows
the subjects of tests/inn/mime.py decoded, and the article window the
Latin-1 quoted-printable article, the multipart one with its part line, the
CJK one and the one whose base64 body holds an escape sequence, which the
raw terminal output never carries."""
import os
import subprocess
import sys
import time
import unicodedata
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_inn import demo_inn_missing  # noqa: E402
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

BINARY = os.environ.get("RAVLOK_BINARY", "")
INN_MISSING = demo_inn_missing()
HERE = os.path.dirname(os.path.abspath(__file__))
SETUP = os.path.join(HERE, "..", "inn", "mime.py")
GROUP = "ravlok.test.mime.articles"
UTF8 = {"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"}


def columns(text):
    """Terminal columns a row fills: wide characters two, marks none."""
    return sum(0 if unicodedata.combining(c) else 2 if unicodedata.east_asian_width(c) in "WF" else 1
               for c in text)


def edge(row):
    """The column of the last double bar in a row."""
    return columns(row[:row.rindex("\u2551")])


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
@unittest.skipIf(INN_MISSING, INN_MISSING)
class MimeAgainstInn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        status = subprocess.run([sys.executable, SETUP]).returncode
        if status == 2:
            raise unittest.SkipTest("the mime test groups are missing and making them needs root")
        if status != 0:
            raise AssertionError("tests/inn/mime.py failed")

    def setUp(self):
        self.dir = make_workdir(prm_server="127.0.0.1")
        self.raw = os.path.join(self.dir, "terminal.raw")
        self.tmux = TmuxSession(BINARY, self.dir, cols=100, rows=40, env=UTF8)
        self.tmux.wait_for("--- Ready to Connect to news server.")

    def tearDown(self):
        self.tmux.close()
        remove_workdir(self.dir)

    def pipe_pane(self, on):
        args = ["tmux", "pipe-pane", "-t", self.tmux.name]
        if on:
            args += ["-o", "cat >> '%s'" % self.raw]
        subprocess.run(args, check=True)

    def read(self, subject, wanted):
        """Reads the article listed with subject; wanted shows in its window."""
        t = self.tmux
        rows = t.screen().split("\n")
        first = next(i for i, r in enumerate(rows) if "Caf\u00e9 cr\u00e8me et g\u00e2teau" in r)
        at = next(i for i, r in enumerate(rows) if subject in r)
        t.keys("Home")
        for _ in range(at - first):
            t.keys("Down")
        t.keys("Enter")
        screen = t.wait_for(wanted)
        t.keys("F3")
        t.wait_gone(wanted)
        return screen

    def test_subjects_bodies_and_parts_as_written(self):
        t = self.tmux
        t.keys("C-Home")
        t.wait_for(" News Groups ")
        t.keys("C-IC")
        t.wait_for("Group Name")
        t.keys(GROUP, literal=True)
        t.keys("Enter")
        t.wait_for(GROUP)
        t.keys("Space")
        s = t.wait_for("Caf\u00e9 cr\u00e8me et g\u00e2teau")
        for subject in ("\u00dcber die Br\u00fccke (B)", "\u041f\u0440\u0438\u0432\u0435\u0442",
                        "Pr\u00fcfung bestanden", "=?UTF-8?Q?kaputt ohne Ende", "Photo du ch\u00e2teau",
                        "\u65e5\u672c\u8a9e\u306e\u4ef6", "Cafe\u0301 with a combining accent"):
            self.assertIn(subject, s)
        # The list window's right edge stands in one column whatever the
        # row holds: no character shifted the rest.
        self.assertEqual(len({edge(r) for r in s.split("\n") if "\u2551" in r}), 1, s)

        # The list is in number order: the first article is highlighted.
        t.keys("Enter")
        s = t.wait_for("Voil\u00e0 un caf\u00e9 cr\u00e8me, d\u00e9j\u00e0 servi.")
        self.assertIn("From: Andr\u00e9 Dupont <andre@example.net>", s)
        self.assertIn("Une ligne tr\u00e8s longue, coup\u00e9e en deux par le codage.", s)
        t.keys("F3")
        t.wait_gone("d\u00e9j\u00e0 servi.")

        s = self.read("Photo du ch\u00e2teau", "Voici la photo du ch\u00e2teau.")
        self.assertIn("[part 2: image/png, photo.png, 48 KB]", s)
        s = self.read("\u65e5\u672c\u8a9e\u306e\u4ef6", "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8")
        self.assertEqual(len({columns(r) for r in s.split("\n") if "\u2551" in r and r.rstrip()[-1] in "\u2592\u25b2\u25bc\u25a0"}), 1, s)

        self.pipe_pane(True)
        time.sleep(0.3)
        self.read("Base64 body with an escape sequence", "Before \u2190[2J after.")
        time.sleep(0.3)
        self.pipe_pane(False)
        with open(self.raw, "rb") as f:
            raw = f.read()
        self.assertIn("Before \u2190[2J after.".encode(), raw)
        self.assertNotIn(b"\x1b[2J", raw)
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
