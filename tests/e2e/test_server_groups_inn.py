"""End-to-end against the local INN server: the server's whole group list
with Ctrl-PgDn, a jump by typed letters to the demo groups, subscribing
with Space, Done, and the new group in the news-groups window and in
RAVLOK.GRP."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_inn import demo_inn_missing  # noqa: E402
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

BINARY = os.environ.get("RAVLOK_BINARY", "")
INN_MISSING = demo_inn_missing()


def group_file(name):
    """The bytes RAVLOK.GRP holds for one group with nothing read."""
    raw = name.encode()
    ranges = (b"\xff\xff\xff\x7f" + b"\x00" * 4) * 20
    return b"\x97\x00\x01\x00\x0a\x00\x05\x00" + b"\x96\x00" + bytes([len(raw)]) + raw + ranges + b"\x00"


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
@unittest.skipIf(INN_MISSING, INN_MISSING)
class ServerGroupsAgainstInn(unittest.TestCase):
    def setUp(self):
        self.dir = make_workdir(prm_server="127.0.0.1")
        self.tmux = TmuxSession(BINARY, self.dir)

    def tearDown(self):
        self.tmux.close()
        remove_workdir(self.dir)

    def test_subscribe_a_demo_group_from_the_list(self):
        t = self.tmux
        t.wait_for("--- Ready to Connect to news server.")
        t.keys("C-Home")
        t.wait_for(" News Groups ")
        t.keys("C-NPage")
        # A server with many groups takes a moment; the wait box counts them.
        t.wait_for(" Server Groups ", timeout=60)
        # The window may be drawn a moment before its status line.
        s = t.wait_for('ESC Clear "Start At"')
        self.assertIn("+ denotes subscribed group", s)
        t.keys("rav", literal=True)
        s = t.wait_for("ravlok.demo")
        self.assertIn("Start At   rav", s)
        for group in ("ravlok.talk", "ravlok.test"):
            self.assertIn(group, s)
        # The first ravlok group has the focus: Space subscribes it.
        t.keys("Space")
        s = t.wait_for("+ravlok.demo")
        self.assertNotIn("+ravlok.talk", s)
        # Done is the fourth stop of Tab from the list.
        t.keys("Tab", "Tab", "Tab", "Tab", "Enter")
        s = t.wait_gone(" Server Groups ")
        s = t.wait_for(" News Groups ")
        self.assertIn("ravlok.demo", s)
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)
        with open(os.path.join(self.dir, "RAVLOK.GRP"), "rb") as f:
            self.assertEqual(f.read(), group_file("ravlok.demo"))


if __name__ == "__main__":
    unittest.main()
