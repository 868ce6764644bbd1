"""End-to-end against the local INN server: the reply chain of
ravlok.test.over.chain, fetched with OVER, stands as a tree sorted by
References, each reply two columns further in per level behind its tree
lines; Alt-P switches to number order, where nothing is indented."""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_inn import demo_inn_missing  # noqa: E402
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

BINARY = os.environ.get("RAVLOK_BINARY", "")
HERE = os.path.dirname(os.path.abspath(__file__))
SETUP = os.path.join(HERE, "..", "inn", "over_threads.py")
GROUP = "ravlok.test.over.chain"
SORT_ORDER_OFFSET = 291

MISSING = demo_inn_missing()


def set_up():
    """0 when the test groups are there; 2 when they cannot be made here;
    anything else when the set-up script failed."""
    if MISSING:
        return 2
    return subprocess.run(["/usr/bin/python3", SETUP]).returncode


# The tree's lines, and what a terminal without line drawing shows.
TREE = "\u2502\u251c\u2514\u2500|`-"


def list_rows(screen):
    """(number, indent, subject) of each line of the article list; the
    indent counts the tree's columns."""
    rows = []
    for row in screen.splitlines():
        m = re.match(r"^.\u2551 *\*?(\d+) ([ %s]*)(\S.*?) +[\u25b2\u25bc\u25a0\u2592]" % TREE, row)
        if m:
            rows.append((int(m.group(1)), len(m.group(2)), m.group(3)))
    return rows


SET_UP = set_up() if BINARY and os.path.exists(BINARY) else 2


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
@unittest.skipIf(SET_UP == 2, MISSING or "the test groups are missing and only root can make them")
class ReplyTreesAgainstInn(unittest.TestCase):
    def setUp(self):
        self.assertEqual(SET_UP, 0, "tests/inn/over_threads.py failed")
        self.dir = make_workdir(prm_server="127.0.0.1")
        prm = os.path.join(self.dir, "RAVLOK.PRM")
        with open(prm, "r+b") as f:
            f.seek(SORT_ORDER_OFFSET)
            f.write((2).to_bytes(2, "little"))
        self.session = None

    def tearDown(self):
        if self.session:
            self.session.close()
        remove_workdir(self.dir)

    def test_the_chain_is_indented_and_orders_switch_from_the_first_article(self):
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
        t.wait_for(" %s " % GROUP)
        screen = t.wait_for("Re: Lost keys")
        rows = list_rows(screen)
        self.assertEqual([indent for _, indent, _ in rows], [0, 2, 4, 6, 2, 0, 2], screen)
        self.assertEqual([subject for _, _, subject in rows],
                         ["Weekend plans"] + ["Re: Weekend plans"] * 4 + ["Lost keys", "Re: Lost keys"], screen)
        tree = [number for number, _, _ in rows]

        # Down twice, then Alt-P: Tab Tab to the sort order, Up Up to Sort by
        # Number, Enter. The list shows by number from its first article.
        t.keys("Down", "Down", "M-p")
        t.wait_for("Ravlok Preferences")
        t.keys("Tab", "Tab", "Up", "Up", "Enter")
        t.wait_gone("Ravlok Preferences")
        rows = list_rows(t.screen())
        self.assertEqual([number for number, _, _ in rows], sorted(tree))
        self.assertEqual([indent for _, indent, _ in rows], [0] * 7)
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
