"""End-to-end against the local INN: a new article typed in the real
binary in tmux and never sent is kept as a postponed article when the
program gets SIGTERM, and the next start counts it in the log; a follow-up
kept that way is opened from Postponed Articles after a new start and
posted with the References and groups it had."""
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_inn import cancel_posts, demo_inn_missing  # noqa: E402
from test_post_inn import Nntp, params  # noqa: E402
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

BINARY = os.environ.get("RAVLOK_BINARY", "")
INN_MISSING = demo_inn_missing()
SETUP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "inn", "compose_post.py")
# The postponed-article tests' own group: posts elsewhere would move the
# last article of a group other tests look at.
GROUP = "ravlok.test.post.postponed"
PARENT = "<parent.postponed@post.ravlok.example.net>"
REFERENCES = "<root@post.ravlok.example.net> " + PARENT


def head_by(server, user):
    """The head lines of the article in GROUP whose Message-ID names user."""
    reply = server.command("GROUP " + GROUP).split()
    if server.command("XHDR Message-ID %s-%s" % (reply[2], reply[3])).startswith("221"):
        for entry in server.lines():
            number, _, value = entry.partition(" ")
            if ("." + user + "@") in value and server.command("HEAD " + number).startswith("221"):
                return server.lines()
    return None


def group_file(name):
    """The bytes RAVLOK.GRP holds for one group with nothing read."""
    raw = name.encode()
    ranges = (b"\xff\xff\xff\x7f" + b"\x00" * 4) * 20
    return b"\x97\x00\x01\x00\x0a\x00\x05\x00" + b"\x96\x00" + bytes([len(raw)]) + raw + ranges + b"\x00"


class RunsInTmux(unittest.TestCase):
    """Runs of the program in self.dir (set up by the test), closed at the
    end, and the postponed articles there."""

    def tearDown(self):
        for s in self.sessions:
            s.close()
        remove_workdir(self.dir)

    def start(self):
        t = TmuxSession(BINARY, self.dir, cols=100, rows=40)
        self.sessions.append(t)
        return t

    def kept(self):
        folder = os.path.join(self.dir, "POSTPONE")
        return sorted(os.path.join(folder, n) for n in os.listdir(folder)) if os.path.isdir(folder) else []


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
@unittest.skipIf(INN_MISSING, INN_MISSING)
class PostponedAgainstInn(RunsInTmux):
    def setUp(self):
        self.dir = make_workdir(prm_server="127.0.0.1")
        with open(os.path.join(self.dir, "RAVLOK.GRP"), "wb") as f:
            f.write(group_file("ravlok.test"))
        self.sessions = []

    def test_sigterm_keeps_the_unsent_article(self):
        t = self.start()
        t.wait_for("--- Ready to Connect to news server.")
        t.keys("C-Home")
        t.wait_for("ravlok.test")
        t.keys("Enter")  # the group's article list
        t.wait_for("Welcome to the Ravlok demo server")
        t.keys("M-c")
        t.wait_for("New Article")
        t.keys("Typed and never sent.", literal=True)
        t.keys("Enter")
        t.wait_for("Typed and never sent.")
        os.kill(t.pid(), signal.SIGTERM)
        self.assertEqual(t.wait_exit(), 0)
        files = self.kept()
        self.assertEqual(len(files), 1, "one postponed article")
        with open(files[0], encoding="utf-8") as f:
            text = f.read()
        self.assertIn("\n\nTyped and never sent.\n", text)
        self.assertTrue(text.startswith("Date: "), text)

        t = self.start()
        t.wait_for("--- 1 postponed article")
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
@unittest.skipIf(INN_MISSING, INN_MISSING)
class PostponedFollowUpAgainstInn(RunsInTmux):
    def setUp(self):
        done = subprocess.run(["/usr/bin/python3", SETUP], capture_output=True, text=True)
        if done.returncode == 2:
            self.skipTest("the test groups are not there: " + done.stdout + done.stderr)
        self.assertEqual(done.returncode, 0, "tests/inn/compose_post.py failed: " + done.stdout + done.stderr)
        self.dir = make_workdir()
        self.user = "kept%d" % os.getpid()
        with open(os.path.join(self.dir, "RAVLOK.PRM"), "wb") as f:
            f.write(params(self.user))
        self.sessions = []

    def tearDown(self):
        super().tearDown()
        cancel_posts(GROUP, "Message-ID", "." + self.user + "@")

    def posted(self, timeout=10.0):
        """The head lines of this run's article in GROUP, once it is there."""
        end = time.time() + timeout
        while time.time() < end:
            server = Nntp()
            head = head_by(server, self.user)
            server.close()
            if head is not None:
                return head
            time.sleep(0.2)
        return None

    def test_follow_up_kept_at_sigterm_posts_later_with_its_references(self):
        t = self.start()
        t.wait_for("--- Ready to Connect to news server.")
        t.keys("C-Home")
        t.wait_for(" News Groups ")
        t.keys("C-IC")
        t.wait_for("Group Name")
        t.keys(GROUP, literal=True)
        t.keys("Enter")
        t.wait_for(GROUP)
        t.keys("Enter")  # Select
        t.wait_for("Hello from the parent")
        t.keys("Enter")  # the first article, the parent
        t.wait_for("The parent's first paragraph.")
        t.keys("M-f")
        t.wait_for('In Article %s "Parent Poster <parent@example.net>" says:' % PARENT)
        t.keys("Kept when the program was ended.", literal=True)
        t.keys("Enter")
        t.wait_for("Kept when the program was ended.")
        os.kill(t.pid(), signal.SIGTERM)
        self.assertEqual(t.wait_exit(), 0)
        files = self.kept()
        self.assertEqual(len(files), 1, "one postponed article")
        with open(files[0], encoding="utf-8") as f:
            text = f.read()
        self.assertIn("\nNewsgroups: %s\n" % GROUP, text)
        self.assertIn("\nReferences: %s\n" % REFERENCES, text)
        self.assertIn("\nSubject: Re: Hello from the parent\n", text)
        self.assertIn("\nKept when the program was ended.\n", text)

        # A new start: connected, Postponed Articles (Article menu), Open,
        # Post.
        t = self.start()
        t.wait_for("--- 1 postponed article")
        t.keys("C-Home")
        t.wait_for(" News Groups ")
        t.keys("M-a")
        t.wait_for("Postponed Articles...")
        t.keys("o")
        s = t.wait_for(" Postponed Articles ")
        self.assertIn("Re: Hello from the parent", s)
        t.keys("Enter")  # Open
        t.wait_for("Kept when the program was ended.")
        t.keys("M-o")
        dialog = t.wait_for("Post Article")
        self.assertIn(GROUP, dialog)
        self.assertIn("Re: Hello from the parent", dialog)
        t.keys("Enter")
        t.wait_for("The article was posted to")
        t.keys("Enter")
        t.wait_gone("The article was posted to")
        self.assertEqual(self.kept(), [], "posted, it left the list")
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(self.kept(), [])

        head = self.posted()
        self.assertIsNotNone(head, "the follow-up is not on the server")
        unfolded = []
        for line in head:
            if line[:1] in (" ", "\t") and unfolded:
                unfolded[-1] += " " + line.strip()
            else:
                unfolded.append(line)
        self.assertIn("Newsgroups: " + GROUP, unfolded)
        self.assertIn("References: " + REFERENCES, unfolded)


if __name__ == "__main__":
    unittest.main()
