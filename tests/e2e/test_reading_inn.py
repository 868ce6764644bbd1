"""End-to-end against the local INN, as a reader would: open a group, read
its first article, close it (marked "*", the next one highlighted), read on
with Alt-N; then read the article with escape sequences in its body and
check that the raw terminal output never carries them; read a flowed
article shown with a few headers, quoting and signature in colours of their
own and its long line wrapped. The articles come from tests/inn/reading.py."""
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_inn import demo_inn_missing  # noqa: E402
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

BINARY = os.environ.get("RAVLOK_BINARY", "")
INN_MISSING = demo_inn_missing()
HERE = os.path.dirname(os.path.abspath(__file__))
SETUP = os.path.join(HERE, "..", "inn", "reading.py")


def articles_posted():
    """0 ready, 2 no server or no right to make the groups, else a failure."""
    if INN_MISSING:
        return 2
    return subprocess.run([sys.executable, SETUP]).returncode


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
@unittest.skipIf(INN_MISSING, INN_MISSING)
class ReadingAgainstInn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        status = articles_posted()
        if status == 2:
            raise unittest.SkipTest("the reading test groups are missing and making them needs root")
        if status != 0:
            raise AssertionError("tests/inn/reading.py failed")

    def setUp(self):
        self.dir = make_workdir(prm_server="127.0.0.1")
        self.raw = os.path.join(self.dir, "terminal.raw")
        self.tmux = TmuxSession(BINARY, self.dir)
        self.tmux.wait_for("--- Ready to Connect to news server.")

    def tearDown(self):
        self.tmux.close()
        remove_workdir(self.dir)

    def subscribe(self, name):
        self.tmux.keys("C-IC")
        self.tmux.wait_for("Group Name")
        self.tmux.keys(name, literal=True)
        self.tmux.keys("Enter")
        self.tmux.wait_for(name)

    def styled_row(self, text):
        """The row holding text, with its colour sequences (capture -e)."""
        out = subprocess.run(["tmux", "capture-pane", "-e", "-p", "-t", self.tmux.name], check=True,
                             capture_output=True).stdout.decode("utf-8", "replace")
        rows = [r for r in out.split("\n") if text in r]
        self.assertEqual(len(rows), 1, out)
        return rows[0]

    def pipe_pane(self, on):
        args = ["tmux", "pipe-pane", "-t", self.tmux.name]
        if on:
            args += ["-o", "cat >> '%s'" % self.raw]
        subprocess.run(args, check=True)

    def test_read_close_read_next_and_escapes_shown_not_obeyed(self):
        t = self.tmux
        t.keys("C-Home")
        t.wait_for(" News Groups ")
        self.subscribe("ravlok.test.read.plain")
        self.subscribe("ravlok.test.read.edge")
        # Sorted: edge first, plain second.
        # Space chooses the focused group (Alt-E is the Edit menu's).
        t.keys("Down")
        t.keys("Space")
        t.wait_for("First article to read")

        # Enter reads the focused (first) article: header and body.
        t.keys("Enter")
        s = t.wait_for("The first article of the plain group.")
        self.assertIn("Subject: First article to read", s)
        self.assertIn("Newsgroups: ravlok.test.read.plain", s)
        self.assertIn("F3 Close", s)

        # F3: back to the list, the article marked, the next one highlighted.
        t.keys("F3")
        s = t.wait_gone("The first article of the plain group.")
        t.wait_for("Second article to read")
        first = [r for r in t.screen().split("\n") if "First article to read" in r][0]
        self.assertRegex(first, r"\*\d+ First article to read")
        second = self.styled_row("Second article to read")
        third = self.styled_row("Third article to read")
        self.assertNotEqual(second.split("Second")[0][-12:], third.split("Third")[0][-12:],
                            "the second article is highlighted, the third not")

        # Enter reads the second; Alt-N closes it and reads the third.
        t.keys("Enter")
        t.wait_for("The second article of the plain group.")
        t.keys("M-n")
        t.wait_for("The third article of the plain group.")
        t.keys("F3")
        s = t.wait_gone("The third article of the plain group.")
        for subject in ("First", "Second", "Third"):
            row = [r for r in t.screen().split("\n") if subject + " article to read" in r][0]
            self.assertRegex(row, r"\*\d+ %s article to read" % subject)

        # The edge group's last article holds ESC [ 2 J and OSC 52 and 0.
        # F3 closes the list too (Alt-D is UnRead All's).
        t.keys("F3")
        t.wait_gone("Third article to read")
        t.keys("Up")
        t.keys("Space")
        t.wait_for("Escape sequences")
        t.keys("End")
        self.pipe_pane(True)
        time.sleep(0.3)
        t.keys("Enter")
        t.wait_for("Clear the screen:")
        time.sleep(0.5)
        self.pipe_pane(False)
        with open(self.raw, "rb") as f:
            raw = f.read()
        self.assertIn("Clear the screen: \u2190[2J".encode(), raw, "the escape is drawn as its glyph")
        for sequence in (b"\x1b[2J", b"\x1b[H.", b"\x1b]52;", b"\x1b]0;pwned", b"\x07"):
            self.assertNotIn(sequence, raw, "the article's %r reached the terminal" % sequence)
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)


    def test_an_article_too_big_for_the_window_goes_to_a_file_or_is_skipped(self):
        t = self.tmux
        saved = os.path.join(self.dir, "saved")
        os.mkdir(saved)
        t.keys("C-Home")
        t.wait_for(" News Groups ")
        self.subscribe("ravlok.test.read.big")
        t.keys("Space")
        t.wait_for("A body of 70,000 bytes")

        # Yes, and a file in another directory: the whole article in it.
        t.keys("Enter")
        t.wait_for("Save to File?")
        t.keys("M-y")
        t.wait_for("Save to file")
        t.keys(os.path.join(saved, "BIG.TXT"), literal=True)
        t.keys("Enter")
        t.wait_gone("Save to file")
        t.wait_gone("Saving file, please wait...")
        with open(os.path.join(saved, "BIG.TXT"), "rb") as f:
            text = f.read()
        head, _, body = text.partition(b"\r\n\r\n")
        self.assertIn(b"Message-ID: <big.1@read.ravlok.example.net>", head)
        lines = body.split(b"\r\n")
        self.assertEqual(len(lines), 1001, "1,000 lines, each ended by CR LF")
        self.assertTrue(lines[0].startswith(b"Overflow 0001 "))
        self.assertTrue(lines[999].startswith(b"Overflow 1000 "))
        self.assertEqual(lines[1000], b"")

        # The next save dialog starts in that directory.
        t.keys("M-v")
        t.wait_for("Save file as")
        t.wait_for(saved)
        t.keys("Escape")
        t.wait_gone("Save file as")

        # No instead: the window keeps what fit, the next article reads well.
        t.keys("F3")
        t.wait_for("After the big one")
        t.keys("Up")
        t.keys("Enter")
        t.wait_for("Save to File?")
        t.keys("M-n")
        t.wait_gone("Save to File?")
        t.wait_for("Overflow 0001")
        t.keys("F3")
        t.wait_for("After the big one")
        t.keys("Enter")
        t.wait_for("The article after the big one.")
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)


    def test_an_article_shows_a_few_headers_colours_and_wrapped_lines(self):
        t = self.tmux
        t.keys("C-Home")
        t.wait_for(" News Groups ")
        self.subscribe("ravlok.test.read.view")
        t.keys("Space")
        t.wait_for("A flowed article")
        t.keys("Enter")
        s = t.wait_for("My answer is a paragraph sent as three lines.")
        self.assertIn("From: Ravlok Reading Tests <reading@example.net>", s)
        self.assertIn("> The quoted paragraph was sent in two lines.", s)
        for hidden in ("Path: ", "Message-ID: ", "Content-Type: "):
            self.assertNotIn(hidden, s)

        # The quoting levels, the signature and the text differ on the
        # terminal: each row's colour sequences before its text.
        def style(text):
            row = self.styled_row(text)
            return re.split("[\u2502\u2551]", row[:row.index(text)])[-1]
        answer = style("My answer is a paragraph")
        quoted = {style("> The quoted paragraph"), style(">> A deeper quote.")}
        self.assertEqual(len(quoted), 2, "two colours for two depths")
        self.assertNotIn(answer, quoted)
        self.assertNotIn(style("The Reading Tests"), quoted | {answer})

        # The long line goes on below its first row after a whole word;
        # W shows it as one row and the signature right below it.
        rows = t.screen().split("\n")
        first = next(i for i, r in enumerate(rows) if "word0 word1 " in r)
        self.assertRegex(rows[first + 1], r"^\W*word\d")
        t.keys("w")
        t.wait_for("-- ")
        rows = t.screen().split("\n")
        first = next(i for i, r in enumerate(rows) if "word0 word1 " in r)
        self.assertIn("--", rows[first + 1])
        t.keys("w")

        # H shows every header; H again the chosen ones.
        t.keys("h")
        s = t.wait_for("Message-ID: <flowed.1@read.ravlok.example.net>")
        self.assertIn("Content-Type: text/plain; charset=us-ascii; format=flowed; delsp=yes", s)
        t.keys("h")
        t.wait_gone("Message-ID: ")
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
