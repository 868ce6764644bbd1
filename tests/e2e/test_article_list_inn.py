"""End-to-end against the local INN server: subscribe to a group, open its
article list, mark two articles read with Skip and leave with Alt-X; the next
start lists the group without those two, and RAVLOK.GRP holds their range."""
import os
import signal
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_inn import demo_inn_missing  # noqa: E402
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

BINARY = os.environ.get("RAVLOK_BINARY", "")
HERE = os.path.dirname(os.path.abspath(__file__))
SETUP = os.path.join(HERE, "..", "inn", "articles_list.py")
GROUP = "ravlok.test.list.small"


MISSING = demo_inn_missing()


def set_up():
    """0 when the test groups are there; 2 when they cannot be made here;
    anything else when the set-up script failed."""
    if MISSING:
        return 2
    return subprocess.run(["/usr/bin/python3", SETUP]).returncode


def manifest():
    out = subprocess.run(["/usr/bin/python3", SETUP, "--manifest", GROUP], check=True,
                         capture_output=True, text=True).stdout
    return [(int(line.split("\t")[0]), line.split("\t")[1]) for line in out.splitlines()]


def stored_ranges(path, name):
    """The read ranges in use of group name in a RAVLOK.GRP."""
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<h", data, 2)[0]
    at = 8
    for _ in range(count):
        at += 2
        length = data[at]
        found = data[at + 1:at + 1 + length].decode()
        at += 1 + length
        ranges = [struct.unpack_from("<ii", data, at + 8 * i) for i in range(20)]
        at += 160
        if found == name:
            return [r for r in ranges if r[0] <= r[1]]
    return None


SET_UP = set_up() if BINARY and os.path.exists(BINARY) else 2


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
@unittest.skipIf(SET_UP == 2, MISSING or "the test groups are missing and only root can make them")
class ArticleListAgainstInn(unittest.TestCase):
    def setUp(self):
        self.assertEqual(SET_UP, 0, "tests/inn/articles_list.py failed")
        self.dir = make_workdir(prm_server="127.0.0.1")
        self.sessions = []

    def tearDown(self):
        for s in self.sessions:
            s.close()
        remove_workdir(self.dir)

    def start(self):
        s = TmuxSession(BINARY, self.dir)
        self.sessions.append(s)
        s.wait_for("--- Ready to Connect to news server.")
        s.keys("C-Home")
        s.wait_for(" News Groups ")
        return s

    def line(self, number, subject):
        return " %d %s" % (number, subject)

    def test_skipped_articles_stay_read_after_a_restart(self):
        articles = manifest()
        self.assertGreaterEqual(len(articles), 5)
        (n1, s1), (n2, s2), (n3, s3) = articles[:3]

        t = self.start()
        t.keys("C-IC")
        t.wait_for("Group Name")
        t.keys(GROUP, literal=True)
        t.keys("Enter")
        t.wait_for(GROUP)
        t.keys("Enter")  # the news-groups window's default button: Select
        t.wait_for(" %s " % GROUP)
        t.wait_for(self.line(n1, s1))
        t.keys("M-k")
        t.wait_for("*%d %s" % (n1, s1))
        t.keys("M-k")
        screen = t.wait_for("*%d %s" % (n2, s2))
        self.assertIn(self.line(n3, s3), screen, "the third is still unread")
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(stored_ranges(os.path.join(self.dir, "RAVLOK.GRP"), GROUP), [(n1, n2)])

        t2 = self.start()
        t2.wait_for(GROUP)
        t2.keys("Enter")
        screen = t2.wait_for(self.line(n3, s3))
        self.assertNotIn(self.line(n1, s1), screen)
        self.assertNotIn(self.line(n2, s2), screen)
        for number, subject in articles[3:10]:
            self.assertIn(self.line(number, subject), screen)
        # Leaving with the list open merges it again: nothing new is read.
        t2.keys("M-x")
        self.assertEqual(t2.wait_exit(), 0)
        self.assertEqual(stored_ranges(os.path.join(self.dir, "RAVLOK.GRP"), GROUP), [(n1, n2)])

    def test_marks_of_a_closed_list_survive_kill_9(self):
        # The store is written when a list closes, so a crash right after
        # costs nothing of what was read.
        articles = manifest()
        (n1, s1), (n2, s2) = articles[:2]
        t = self.start()
        t.keys("C-IC")
        t.wait_for("Group Name")
        t.keys(GROUP, literal=True)
        t.keys("Enter")
        t.wait_for(GROUP)
        t.keys("Enter")
        t.wait_for(self.line(n1, s1))
        t.keys("M-k")
        t.wait_for("*%d %s" % (n1, s1))
        t.keys("M-k")
        t.wait_for("*%d %s" % (n2, s2))
        t.keys("F3")
        t.wait_gone("*%d %s" % (n2, s2))
        os.kill(t.pid(), signal.SIGKILL)
        t.wait_exit()
        self.assertEqual(stored_ranges(os.path.join(self.dir, "RAVLOK.GRP"), GROUP), [(n1, n2)])


if __name__ == "__main__":
    unittest.main()
