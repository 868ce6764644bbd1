"""End-to-end against the local INN: a new article typed in the real
binary in tmux and never sent is kept as a postponed article when the
program gets SIGTERM, and the next start counts it in the log."""
import os
import signal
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
class PostponedAgainstInn(unittest.TestCase):
    def setUp(self):
        self.dir = make_workdir(prm_server="127.0.0.1")
        with open(os.path.join(self.dir, "RAVLOK.GRP"), "wb") as f:
            f.write(group_file("ravlok.test"))
        self.sessions = []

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


if __name__ == "__main__":
    unittest.main()
