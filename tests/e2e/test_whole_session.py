"""One user's whole session with the real program in tmux, against the local
INN and aiosmtpd, as a newcomer would have it: the first start in an empty
directory fills in both dialogs; then connect, list all groups, subscribe two
groups from the list, open one, read an article, Read Next, follow it up with
two paragraphs and post it, mail a copy to its author, save an article to a
file, print one to a stand-in `lp`, catch up the other group to its last two
articles, Alt-X. Started again in the same directory, the program has the
settings, the subscriptions and the read marks; the follow-up is listed in
its group with the right headers, and the mail arrived.

Each step is printed as it begins, and a failure names its step."""
import contextlib
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_inn import cancel_posts, demo_inn_missing  # noqa: E402
from mail_port import port25_unavailable  # noqa: E402
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

BINARY = os.environ.get("RAVLOK_BINARY", "")
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
SETUP = os.path.join(ROOT, "tests", "inn", "session.py")
READ_GROUP = "ravlok.test.session.read"
CATCHUP_GROUP = "ravlok.test.session.catchup"
SECOND_ID = "<session.2@session.ravlok.example.net>"
# Where the second article's author takes mail (tests/inn/session.py).
MAIL_HOST = "127.0.0.31"
INN_MISSING = demo_inn_missing()
# The status line while the news-groups window is in front.
GROUPS_STATUS = "Ctrl-Ins Subscribe"


def title(group):
    """The title of the group's article list, the window in front."""
    return "═ %s ═" % group


def posted_by(user):
    """The number of the article in READ_GROUP whose From names user, or None."""
    with socket.create_connection(("127.0.0.1", 119), timeout=10) as sock, sock.makefile("rb") as f:
        def command(text):
            sock.sendall(text.encode() + b"\r\n")
            return f.readline().decode("latin-1").rstrip("\r\n")
        f.readline()
        command("MODE READER")
        reply = command("GROUP " + READ_GROUP).split()
        found = None
        if command("XHDR From %s-%s" % (reply[2], reply[3])).startswith("221"):
            while True:
                line = f.readline().decode("latin-1").rstrip("\r\n")
                if line == ".":
                    break
                number, _, value = line.partition(" ")
                if value.startswith(user + "@"):
                    found = int(number)
        command("QUIT")
        return found


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
@unittest.skipIf(INN_MISSING, INN_MISSING)
@unittest.skipIf(port25_unavailable(MAIL_HOST), port25_unavailable(MAIL_HOST) or "")
@unittest.skipUnless(os.path.isdir("/usr/lib/python3/dist-packages/aiosmtpd"),
                     "python3-aiosmtpd is not installed (scripts/deps.sh installs it)")
class WholeSession(unittest.TestCase):
    def setUp(self):
        done = subprocess.run(["/usr/bin/python3", SETUP], capture_output=True, text=True)
        if done.returncode == 2:
            self.skipTest("the session test groups are not there: " + done.stderr.strip())
        self.assertEqual(done.returncode, 0, "tests/inn/session.py failed: " + done.stderr)
        self.dir = make_workdir()
        self.store = tempfile.mkdtemp(prefix="ravlok-e2e-session-mail-")
        self.tools = tempfile.mkdtemp(prefix="ravlok-e2e-session-bin-")
        self.printed = os.path.join(self.tools, "printed.txt")
        # The stand-in spooler keeps what it is given.
        lp = os.path.join(self.tools, "lp")
        with open(lp, "w") as f:
            f.write("#!/bin/sh\ncat > %s.tmp && mv %s.tmp %s\n" % (self.printed, self.printed, self.printed))
        os.chmod(lp, 0o755)
        # A user of this run alone, so that its follow-up can be told apart.
        self.user = "s%x" % (time.time_ns() // 1000000 % 0xFFFFFFFF)
        self.sessions = []
        self.number = 0
        self.server = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(ROOT, "tests", "peers", "smtp_store.py"), self.store,
             "--host", MAIL_HOST, "--port", "25", "--lifetime", "120"],
            stdout=subprocess.PIPE, text=True)
        first = self.server.stdout.readline().strip()
        if first != "ready 25":
            self.stop_server()
            self.fail("aiosmtpd did not start: " + first)

    def stop_server(self):
        self.server.terminate()
        self.server.wait(timeout=10)
        self.server.stdout.close()

    def tearDown(self):
        for s in self.sessions:
            s.close()
        if self.server.poll() is None:
            self.stop_server()
        for d in (self.dir, self.store, self.tools):
            remove_workdir(d)
        cancel_posts(READ_GROUP, "From", self.user + "@")

    @contextlib.contextmanager
    def step(self, text):
        self.number += 1
        print("step %d: %s" % (self.number, text), file=sys.stderr, flush=True)
        try:
            yield
        except AssertionError as e:
            raise AssertionError("step %d (%s) failed: %s" % (self.number, text, e)) from e

    def start(self):
        # The run before left its exit status and pid here.
        for name in (".exit-status", ".pid"):
            with contextlib.suppress(FileNotFoundError):
                os.remove(os.path.join(self.dir, name))
        # PATH goes on the command line: a tmux server already running would
        # not hand it on.
        command = "env PATH=%s:%s %s" % (self.tools, os.environ.get("PATH", "/usr/bin:/bin"), BINARY)
        t = TmuxSession(command, self.dir, cols=100, rows=40)
        self.sessions.append(t)
        return t

    def wait_file(self, path, timeout=10.0):
        end = time.time() + timeout
        while time.time() < end:
            if os.path.exists(path):
                with open(path, "rb") as f:
                    return f.read()
            time.sleep(0.1)
        self.fail("%s did not appear; screen was:\n%s" % (path, self.sessions[-1].screen()))

    def wait_posted(self, timeout=10.0):
        # The server files an article a moment after it took it.
        end = time.time() + timeout
        while time.time() < end:
            number = posted_by(self.user)
            if number is not None:
                return number
            time.sleep(0.2)
        self.fail("the follow-up did not reach %s; screen was:\n%s" % (READ_GROUP, self.sessions[-1].screen()))

    def open_group(self, t, down):
        """Opens the subscribed group that many lines below the first."""
        t.keys("C-PPage")
        for _ in range(down):
            t.keys("Down")
        t.keys("Enter")

    def test_first_start_to_second_start(self):
        author = "%s@example.net  (Ada Lovelace)" % self.user
        self.assertEqual(os.listdir(self.dir), [])
        t = self.start()

        with self.step("first start in an empty directory: Session Setup"):
            t.wait_for("Session Setup")
            for i, text in enumerate(["127.0.0.1", "Ada Lovelace", "Analytical Engines", self.user,
                                      "example.net", "UTC"]):
                if i:
                    t.keys("Tab")
                t.keys(text, literal=True)
            s = t.wait_for("Analytical Engines")
            self.assertIn(self.user, s)
            t.keys("Enter")

        with self.step("first start: Preferences, name and subject, sorted by thread"):
            t.wait_for("Ravlok Preferences")
            t.keys("Tab", "Down")  # Show Name and Subject
            t.keys("Tab", "Down")  # Sort by Thread
            s = t.wait_for("(•) Sort by Thread")
            self.assertIn("(•) Show Name and Subject", s)
            t.keys("Enter")
            t.wait_for("--- Ready to Connect to news server.")
            self.assertTrue(os.path.exists(os.path.join(self.dir, "RAVLOK.PRM")))

        with self.step("connect (Ctrl-Home)"):
            t.keys("C-Home")
            t.wait_for(" News Groups ")

        with self.step("list all groups (Ctrl-PgDn)"):
            t.keys("C-NPage")
            t.wait_for(" Server Groups ")

        with self.step("subscribe both groups from the list (type the name, Space)"):
            t.keys(READ_GROUP, literal=True)
            t.keys("Space")
            t.wait_for("+" + READ_GROUP)
            t.keys("Escape")  # a new Start At
            t.keys(CATCHUP_GROUP, literal=True)
            t.keys("Space")
            t.wait_for("+" + CATCHUP_GROUP)
            t.keys("F3")
            s = t.wait_gone(" Server Groups ")
            self.assertIn(READ_GROUP, s)
            self.assertIn(CATCHUP_GROUP, s)

        with self.step("open %s, the second group in the window" % READ_GROUP):
            self.open_group(t, 1)
            t.wait_for(title(READ_GROUP))
            s = t.wait_for("Session: the second article")
            # Name and subject, by thread: the second article leads its thread.
            self.assertRegex(s, r"1 Session: the first article +Rita Reader")
            self.assertRegex(s, r"2 Session: the second article +Sam Sender")

        with self.step("read the first article (Enter)"):
            t.keys("Enter")
            t.wait_for("The first article of the session.")

        with self.step("Read Next (Alt-N)"):
            t.keys("M-n")
            s = t.wait_for("Reached with Read Next.")
            self.assertNotIn("The first article of the session.", s)

        with self.step("follow up (Alt-F) with two paragraphs"):
            t.keys("M-f")
            t.wait_for('In Article %s "Sam Sender <sam@%s>" says:' % (SECOND_ID, MAIL_HOST))
            for text in ["First paragraph of the answer.", "", "Second paragraph, after an empty line."]:
                if text:
                    t.keys(text, literal=True)
                t.keys("Enter")
            t.wait_for("Second paragraph, after an empty line.")

        with self.step("post it (Alt-O)"):
            t.keys("M-o")
            s = t.wait_for("Post Article")
            self.assertIn("Re: Session: the second article", s)
            self.assertIn(READ_GROUP, s)
            t.keys("Enter")
            t.wait_gone("Post Article")
            s = t.wait_for("The article was posted to")
            self.assertNotIn("Posting failed", s)
            t.keys("Enter")
            t.wait_gone("The article was posted to")
            self.wait_posted()

        with self.step("mail a copy to the author (Alt-M)"):
            t.keys("M-m")
            s = t.wait_for("EMail Article")
            self.assertIn(MAIL_HOST, s, "the recipient's host comes from the article")
            t.keys("Enter")
            message = self.wait_file(os.path.join(self.store, "001.eml"))
            t.wait_gone("EMail Article")
            head, _, body = message.partition(b"\r\n\r\n")
            self.assertIn(b"From: " + author.encode(), head.split(b"\r\n"))
            self.assertIn(b"Subject: Re: Session: the second article", head.split(b"\r\n"))
            self.assertIn(b"First paragraph of the answer.\r\n\r\nSecond paragraph, after an empty line.\r\n",
                          body)
            with open(os.path.join(self.store, "001.json")) as f:
                self.assertIn('"rcpt_tos": ["sam@%s"]' % MAIL_HOST, f.read())

        with self.step("close the follow-up (F3) and read the first article again"):
            t.keys("F3")
            t.wait_gone("Alt-O Post")
            t.keys("C-PPage")
            t.keys("Enter")
            t.wait_for("The first article of the session.")

        with self.step("save it to a file (Alt-V)"):
            t.keys("M-v")
            t.wait_for("Save file as")
            t.keys("first.txt", literal=True)
            t.keys("Enter")
            t.wait_gone("Save file as")
            saved = self.wait_file(os.path.join(self.dir, "first.txt"))
            self.assertIn(b"Subject: Session: the first article\r\n", saved)
            self.assertIn(b"\r\nThe first article of the session.\r\n\r\nIt is read first.", saved)

        with self.step("print it to PRN, the stand-in lp (Article menu, Print)"):
            t.keys("M-a")
            t.wait_for("Print...")
            t.keys("p")
            t.wait_for("Print Article")
            t.keys("o")  # OK; the dialog opens on Cancel
            printed = self.wait_file(self.printed)
            s = t.wait_gone("Print Article")
            self.assertNotIn("Could not access printer", s)
            self.assertEqual(printed, saved)

        with self.step("close the article and the list (F3, F3)"):
            t.keys("F3")
            t.wait_gone("Alt-N Read Next")
            t.keys("F3")
            t.wait_for(GROUPS_STATUS)

        with self.step("catch up %s to its last 2 articles (Group menu, Catch Up)" % CATCHUP_GROUP):
            t.keys("C-PPage")
            t.keys("M-g")
            t.wait_for("Catch Up...")
            t.keys("c")
            t.wait_for("Save up to last")
            t.keys("2")
            t.keys("Enter")
            t.wait_gone("Catch Up Group")
            self.open_group(t, 0)
            s = t.wait_for("Catch-up article 5")
            self.assertIn("Catch-up article 4", s)
            self.assertNotIn("Catch-up article 3", s)
            t.keys("F3")
            t.wait_for(GROUPS_STATUS)

        with self.step("leave (Alt-X)"):
            t.keys("M-x")
            self.assertEqual(t.wait_exit(), 0)
            for name in ["RAVLOK.PRM", "RAVLOK.GRP"]:
                self.assertTrue(os.path.exists(os.path.join(self.dir, name)), name)

        t = self.start()
        with self.step("second start: no dialogs, the settings are there"):
            s = t.wait_for("--- Ready to Connect to news server.")
            self.assertNotIn("Session Setup", s)
            t.keys("M-p")
            s = t.wait_for("Ravlok Preferences")
            self.assertIn("(•) Show Name and Subject", s)
            self.assertIn("(•) Sort by Thread", s)
            t.keys("Escape")
            t.wait_gone("Ravlok Preferences")
            t.keys("M-t")
            s = t.wait_for("Session Setup")
            for text in ["127.0.0.1", "Ada Lovelace", "Analytical Engines", self.user, "example.net", "UTC"]:
                self.assertIn(text, s)
            t.keys("Escape")
            t.wait_gone("Session Setup")

        with self.step("second start: connect, both groups still subscribed"):
            t.keys("C-Home")
            s = t.wait_for(" News Groups ")
            self.assertIn(READ_GROUP, s)
            self.assertIn(CATCHUP_GROUP, s)

        with self.step("second start: the articles read are not listed again"):
            self.open_group(t, 1)
            s = t.wait_for(title(READ_GROUP))
            t.wait_for("Re: Session: the second article")
            s = t.screen()
            self.assertNotIn("Session: the first article", s)
            self.assertNotRegex(s, r"\d Session: the second article")

        with self.step("second start: the follow-up is the group's last article, with the right headers"):
            t.keys("C-NPage")
            t.keys("Enter")
            # The article shows a few headers; H shows all of them.
            t.wait_for("Subject: Re: Session: the second article")
            t.keys("h")
            s = t.wait_for("User-Agent: Ravlok/1.0 (Linux)")
            for line in ["Newsgroups: " + READ_GROUP,
                         "From: " + author,
                         "References: " + SECOND_ID,
                         "Subject: Re: Session: the second article",
                         "Organization: Analytical Engines",
                         "First paragraph of the answer.",
                         "Second paragraph, after an empty line."]:
                self.assertIn(line, s)
            self.assertRegex(s, r"Message-ID: <\d{14}\.[0-9a-f]{16}\.\d+\.%s@[^>]+>" % self.user)
            t.keys("F3")
            t.wait_gone("Alt-N Read Next")
            t.keys("F3")
            t.wait_for(GROUPS_STATUS)

        with self.step("second start: %s lists only its last 2 articles" % CATCHUP_GROUP):
            self.open_group(t, 0)
            s = t.wait_for("Catch-up article 5")
            self.assertIn("Catch-up article 4", s)
            self.assertNotIn("Catch-up article 3", s)
            t.keys("F3")
            t.wait_for(GROUPS_STATUS)

        with self.step("second start: leave (Alt-X); one mail arrived"):
            t.keys("M-x")
            self.assertEqual(t.wait_exit(), 0)
            self.assertEqual(sorted(n for n in os.listdir(self.store) if n.endswith(".eml")), ["001.eml"])


if __name__ == "__main__":
    unittest.main()
