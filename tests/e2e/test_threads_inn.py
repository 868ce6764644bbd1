"""End-to-end against the local INN server: the two threads of
ravlok.test.over.chain sorted by References show their tree, fold to one
line each and unfold (F4 one, F2 all), and F6 reads the whole group, one
unread article after the other, until the box says none is left."""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402
from test_reply_trees_inn import BINARY, GROUP, MISSING, SET_UP, SORT_ORDER_OFFSET, TREE  # noqa: E402


def list_lines(screen):
    """(mark, number, tree, subject) of each line of the article list."""
    rows = []
    for row in screen.splitlines():
        m = re.match(r"^.\u2551 *([ *])(\d+) ([ %s]*)(\S.*?) +[\u25b2\u25bc\u25a0\u2592]" % TREE, row)
        if m:
            rows.append((m.group(1), int(m.group(2)), m.group(3), m.group(4)))
    return rows


# Each tree line drawn, or its plain look-alike.
def plain(tree):
    return tree.replace("\u2502", "|").replace("\u251c", "|").replace("\u2514", "`").replace("\u2500", "-")


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
@unittest.skipUnless(SET_UP == 0, MISSING or "the test groups are missing and only root can make them")
class ThreadsAgainstInn(unittest.TestCase):
    def setUp(self):
        self.dir = make_workdir(prm_server="127.0.0.1")
        with open(os.path.join(self.dir, "RAVLOK.PRM"), "r+b") as f:
            f.seek(SORT_ORDER_OFFSET)
            f.write((2).to_bytes(2, "little"))
        self.session = None

    def tearDown(self):
        if self.session:
            self.session.close()
        remove_workdir(self.dir)

    def wait_title(self, t, number, subject, timeout=10.0):
        """Waits for the reading window titled by the article's list line."""
        end = time.time() + timeout
        while time.time() < end:
            lines = t.screen().splitlines()
            if len(lines) > 1 and " %d %s " % (number, subject) in lines[1] and "Alt-F Follow-Up" in lines[-1]:
                return
            time.sleep(0.1)
        raise AssertionError("no reading window for %d %s; screen was:\n%s" % (number, subject, t.screen()))

    def test_tree_folding_and_next_unread_through_the_group(self):
        t = self.session = TmuxSession(BINARY, self.dir)
        t.wait_for("--- Ready to Connect to news server.")
        t.keys("C-Home")
        t.wait_for(" News Groups ")
        t.keys("C-IC")
        t.wait_for("Group Name")
        t.keys(GROUP, literal=True)
        t.keys("Enter")
        t.wait_for(GROUP)
        t.keys("Enter")
        screen = t.wait_for("Re: Lost keys")
        rows = list_lines(screen)
        self.assertEqual([plain(tree) for _, _, tree, _ in rows], ["", "|-", "| `-", "|   `-", "`-", "", "`-"],
                         screen)
        self.assertIn("F6 Next Unread", screen)

        t.keys("F4")
        screen = t.wait_for("(5 of 5 unread) Weekend plans")
        self.assertEqual(len(list_lines(screen)), 3, screen)
        t.keys("F4")
        t.wait_gone("(5 of 5 unread)")
        t.keys("F2")
        screen = t.wait_for("(2 of 2 unread) Lost keys")
        self.assertIn("(5 of 5 unread) Weekend plans", screen)
        t.keys("F2")
        t.wait_gone("(2 of 2 unread)")

        # Enter reads the first article; F6 reads the next unread until the
        # group has none left.
        numbers = [number for _, number, _, _ in rows]
        subjects = [subject for _, _, _, subject in rows]
        t.keys("Enter")
        self.wait_title(t, numbers[0], subjects[0])
        for number, subject in zip(numbers[1:], subjects[1:]):
            t.keys("F6")
            self.wait_title(t, number, subject)
        t.keys("F6")
        t.wait_for("No unread articles are left in")
        t.keys("Enter")
        screen = t.wait_gone("No unread articles are left in")
        self.assertEqual([mark for mark, _, _, _ in list_lines(screen)], ["*"] * 7, screen)
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
