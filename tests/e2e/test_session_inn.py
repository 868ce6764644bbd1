"""End-to-end against the local INN server, as a new user would: connect,
subscribe to two groups by name, unsubscribe one, quit; the next start shows
the remaining group after connecting, and RAVLOK.GRP holds exactly it."""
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
    return (b"\x97\x00\x01\x00\x0a\x00\x05\x00" + b"\x96\x00" + bytes([len(raw)]) + raw + ranges + b"\x00")


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
@unittest.skipIf(INN_MISSING, INN_MISSING)
class SessionAgainstInn(unittest.TestCase):
    def setUp(self):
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
        return s

    def subscribe(self, tmux, name):
        tmux.keys("C-IC")
        tmux.wait_for("Group Name")
        tmux.keys(name, literal=True)
        tmux.keys("Enter")

    def test_subscriptions_survive_a_restart(self):
        t = self.start()
        t.keys("C-Home")
        t.wait_for(" News Groups ")
        self.subscribe(t, "ravlok.test")
        self.subscribe(t, "ravlok.demo")
        s = t.wait_for("ravlok.test")
        self.assertIn("ravlok.demo", s)
        # The list is sorted, so ravlok.demo is first and has the focus.
        t.keys("M-u")
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)
        with open(os.path.join(self.dir, "RAVLOK.GRP"), "rb") as f:
            self.assertEqual(f.read(), group_file("ravlok.test"))

        t2 = self.start()
        t2.keys("C-Home")
        s = t2.wait_for(" News Groups ")
        t2.wait_for("ravlok.test")
        self.assertNotIn("ravlok.demo", t2.screen())
        t2.keys("M-1")
        log = t2.wait_for("--- Attempting to connect to news server...")
        self.assertIn('R:"200 ', log)
        self.assertIn("--- Attempting to resolve host name for news server...", log)
        t2.keys("M-x")
        self.assertEqual(t2.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
