"""End-to-end against the local INN server: read the parent article of
ravlok.test.post.e2e, follow it up with two paragraphs, post it with Alt-O,
then read the group again in the program and find the follow-up there; the
server's copy carries every header, the empty line between the paragraphs,
the lone dot line and the signature."""
import datetime
import email.utils
import os
import re
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_inn import cancel_posts, demo_inn_missing  # noqa: E402
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

BINARY = os.environ.get("RAVLOK_BINARY", "")
HERE = os.path.dirname(os.path.abspath(__file__))
SETUP = os.path.join(HERE, "..", "inn", "compose_post.py")
GROUP = "ravlok.test.post.e2e"
PARENT = "<parent.e2e@post.ravlok.example.net>"
INN_MISSING = demo_inn_missing()


def groups_ready():
    """Runs the set-up script: its exit code (2: the machine lacks what it
    needs) and what it said."""
    done = subprocess.run(["/usr/bin/python3", SETUP], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def read_parent(t):
    """From the start: connect, subscribe to GROUP, open it and read its
    first article, the parent."""
    t.wait_for("--- Ready to Connect to news server.")
    t.keys("C-Home")
    t.wait_for(" News Groups ")
    t.keys("C-IC")
    t.wait_for("Group Name")
    t.keys(GROUP, literal=True)
    t.keys("Enter")
    t.wait_for(GROUP)
    t.keys("Enter")  # Select
    t.wait_for("1 Hello from the parent")
    t.keys("Enter")  # Read the first article, the parent
    t.wait_for("The parent's first paragraph.")


def field(text, size):
    text = text[:size]
    return bytes([len(text)]) + text + b"\0" * (size - len(text))


def params(user):
    """A RAVLOK.PRM for a user of this run, so the follow-up can be found."""
    r = bytearray(b"Ravlok" + bytes([0, 1]))
    r += field(b"Ada Lovelace", 40) + field(b"Analytical Engines", 40)
    r += field(user.encode(), 64) + field(b"example.net", 64) + field(b"UTC", 3)
    r += field(b"127.0.0.1", 64)
    r += (0).to_bytes(2, "little") * 3 + field(b"0", 5) + (0).to_bytes(2, "little")
    return bytes(r) + b"\0" * (1024 - len(r))


class Nntp:
    def __init__(self):
        self.sock = socket.create_connection(("127.0.0.1", 119), timeout=10)
        self.file = self.sock.makefile("rb")
        self.line()
        self.command("MODE READER")

    def line(self):
        return self.file.readline().rstrip(b"\r\n").decode("latin-1")

    def command(self, text):
        self.sock.sendall(text.encode() + b"\r\n")
        return self.line()

    def lines(self):
        out = []
        while True:
            text = self.line()
            if text == ".":
                return out
            out.append(text[1:] if text.startswith("..") else text)

    def article_by(self, user):
        """The head and body lines of the article whose Message-ID names user."""
        reply = self.command("GROUP " + GROUP).split()
        if self.command("XHDR Message-ID %s-%s" % (reply[2], reply[3])).startswith("221"):
            for entry in self.lines():
                number, _, value = entry.partition(" ")
                if ("." + user + "@") in value:
                    if self.command("ARTICLE " + number).startswith("220"):
                        text = self.lines()
                        cut = text.index("")
                        return text[:cut], text[cut + 1:]
        return None, None

    def close(self):
        self.command("QUIT")
        self.sock.close()


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
@unittest.skipIf(INN_MISSING, INN_MISSING)
class PostAgainstInn(unittest.TestCase):
    def setUp(self):
        code, why = groups_ready()
        if code == 2:
            self.skipTest("the test groups are not there: " + why)
        self.assertEqual(code, 0, "tests/inn/compose_post.py failed: " + why)
        self.dir = make_workdir()
        self.user = "e2e%d" % os.getpid()
        with open(os.path.join(self.dir, "RAVLOK.PRM"), "wb") as f:
            f.write(params(self.user))
        with open(os.path.join(self.dir, "RAVLOK.SIG"), "wb") as f:
            f.write(b"-- \r\nAda\r\n")
        self.tmux = TmuxSession(BINARY, self.dir, cols=100, rows=40)

    def tearDown(self):
        self.tmux.close()
        remove_workdir(self.dir)
        cancel_posts(GROUP, "Message-ID", "." + self.user + "@")

    def wait_for_article(self, timeout=10.0):
        end = time.time() + timeout
        while time.time() < end:
            server = Nntp()
            head, _ = server.article_by(self.user)
            server.close()
            if head is not None:
                return True
            time.sleep(0.2)
        return False

    def test_follow_up_posted_and_read_back(self):
        t = self.tmux
        read_parent(t)

        t.keys("M-f")
        t.wait_for('In Article %s "Parent Poster <parent@example.net>" says:' % PARENT)
        self.assertIn("Alt-O Post", t.screen())
        for text in ["First paragraph.", "", "Second paragraph.", "."]:
            if text:
                t.keys(text, literal=True)
            t.keys("Enter")
        t.keys("M-o")
        dialog = t.wait_for("Post Article")
        self.assertIn("Re: Hello from the parent", dialog)
        self.assertIn("world", dialog)
        self.assertIn(GROUP, dialog)
        t.keys("Enter")
        s = t.wait_gone("Post Article")
        s = t.wait_for("The article was posted to")
        self.assertIn(GROUP + ".", s)
        self.assertNotIn("Posting failed", s)
        t.keys("Enter")
        s = t.wait_gone("The article was posted to")
        self.assertIn("Second paragraph.", s, "the window stays with its text")
        self.assertIn("Posted: ", s, "the title says it was posted")

        # A second Alt-O asks first, and No (the default) posts nothing.
        t.keys("M-o")
        t.wait_for("This article was posted already.")
        t.keys("Enter")
        s = t.wait_gone("This article was posted already.")
        self.assertNotIn("Post Article", s)

        # The server files an article a moment after it took it.
        self.assertTrue(self.wait_for_article(), "the follow-up did not reach the group")

        # The log names the article and its group.
        # (The log window is narrower than the line.)
        t.keys("M-1")
        s = t.wait_for("--- Posted <")
        self.assertRegex(s, r"--- Posted <\d{14}\.[0-9a-f]{16}\.\d+\.%s@example\.net> to" % self.user)
        t.keys("M-2")

        # The group read again: closing the follow-up marks the parent read,
        # Scan Groups opens the group anew, and the follow-up is its last
        # article.
        t.keys("F3")
        t.wait_gone("Alt-O Post")
        t.keys("M-b")
        t.wait_for("Re: Hello from the parent")
        t.keys("C-NPage")  # the last article of the list
        t.keys("Enter")
        # The article shows a few headers; H shows all of them.
        t.wait_for("Subject: Re: Hello from the parent")
        t.keys("h")
        s = t.wait_for("User-Agent: Ravlok/1.0 (Linux)")
        for line in ["Newsgroups: " + GROUP,
                     "From: %s@example.net  (Ada Lovelace)" % self.user,
                     "References: <root@post.ravlok.example.net>",
                     " " + PARENT,
                     "Subject: Re: Hello from the parent",
                     "Organization: Analytical Engines",
                     "Distribution: world",
                     "Lines: 14"]:
            self.assertIn(line, s)
        self.assertRegex(s, r"Message-ID: <\d{14}\.[0-9a-f]{16}\.\d+\.%s@[^>]+>" % self.user)
        self.assertRegex(s, r"Date: \w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d [+-]\d{4}")
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)

        server = Nntp()
        head, body = server.article_by(self.user)
        server.close()
        self.assertIsNotNone(head, "the follow-up is not on the server")
        self.assertEqual(body, [
            'In Article %s "Parent Poster <parent@example.net>" says:' % PARENT,
            "> The parent's first paragraph.",
            "> ",
            "> .",
            "> The parent's last line.",
            "> ",
            "",
            "First paragraph.",
            "",
            "Second paragraph.",
            ".",
            "",
            "-- ",
            "Ada",
        ])
        headers = {h.split(": ", 1)[0]: h.split(": ", 1)[1] for h in head if ": " in h and not h[0].isspace()}
        self.assertEqual(headers["Subject"], "Re: Hello from the parent")
        self.assertEqual(headers["Lines"], "14")
        self.assertTrue(re.match(r"<\d{14}\.[0-9a-f]{16}\.\d+\.%s@" % self.user, headers["Message-ID"]),
                        headers["Message-ID"])


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
@unittest.skipIf(INN_MISSING, INN_MISSING)
class DateAgainstInn(unittest.TestCase):
    """The Date of a post is the system clock in the zone TZ names, as the
    numeric offset: checked for two zones, with POSIX zone rules so that no
    zone database is needed."""

    ZONES = [("RVA+5", datetime.timedelta(hours=-5)), ("RVB-5:30", datetime.timedelta(hours=5, minutes=30))]

    def setUp(self):
        code, why = groups_ready()
        if code == 2:
            self.skipTest("the test groups are not there: " + why)
        self.assertEqual(code, 0, "tests/inn/compose_post.py failed: " + why)
        self.users = []

    def tearDown(self):
        for user in self.users:
            cancel_posts(GROUP, "Message-ID", "." + user + "@")

    def post_in_zone(self, zone, user):
        workdir = make_workdir()
        try:
            with open(os.path.join(workdir, "RAVLOK.PRM"), "wb") as f:
                f.write(params(user))
            t = TmuxSession("env TZ=%s %s" % (zone, BINARY), workdir, cols=100, rows=40)
            try:
                read_parent(t)
                t.keys("M-f")
                t.wait_for("Alt-O Post")
                t.keys("Dated.", literal=True)
                t.keys("Enter")
                t.keys("M-o")
                t.wait_for("Post Article")
                t.keys("Enter")
                t.wait_for("The article was posted to")
                t.keys("Enter")
                t.keys("M-x")
                t.wait_exit()
            finally:
                t.close()
        finally:
            remove_workdir(workdir)

    def test_date_has_the_zones_offset_and_the_clocks_time(self):
        for zone, offset in self.ZONES:
            with self.subTest(zone=zone):
                user = "tz%d%s" % (os.getpid(), zone[:3].lower())
                self.users.append(user)
                self.post_in_zone(zone, user)
                head = None
                for _ in range(50):
                    server = Nntp()
                    head, _ = server.article_by(user)
                    server.close()
                    if head is not None:
                        break
                    time.sleep(0.2)
                self.assertIsNotNone(head, "the post is not on the server")
                fields = {h.split(": ", 1)[0]: h.split(": ", 1)[1] for h in head if ": " in h and not h[0].isspace()}
                date = email.utils.parsedate_to_datetime(fields["Date"])
                self.assertRegex(fields["Date"], r"^\w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d [+-]\d{4}$")
                self.assertEqual(date.utcoffset(), offset, fields["Date"])
                now = datetime.datetime.now(datetime.timezone.utc)
                self.assertLess(abs((now - date).total_seconds()), 60, fields["Date"])
                self.assertEqual(fields["User-Agent"], "Ravlok/1.0 (Linux)")


if __name__ == "__main__":
    unittest.main()
