"""End-to-end under a UTF-8 locale against the scripted peer's "bidi"
scenario: bidirectional controls in the greeting, the group list, the
subjects, the header lines and a quoted-printable body show as marks on the
screen, and the raw terminal output (tmux pipe-pane) never carries one."""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_robustness import Peer, group_file  # noqa: E402
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

BINARY = os.environ.get("RAVLOK_BINARY", "")
UTF8 = {"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"}
CONTROLS = [chr(c) for c in (0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
                             0x2066, 0x2067, 0x2068, 0x2069)]
MARK = "\ufffd"


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
class BidiControls(unittest.TestCase):
    def setUp(self):
        self.peer = Peer("bidi")
        self.dir = make_workdir(prm_server=f"127.0.0.1:{self.peer.port}")
        with open(os.path.join(self.dir, "RAVLOK.GRP"), "wb") as f:
            f.write(group_file("ravlok.peer.bidi"))
        self.raw = os.path.join(self.dir, "terminal.raw")
        self.tmux = TmuxSession(BINARY, self.dir, cols=100, rows=40, env=UTF8)

    def tearDown(self):
        self.tmux.close()
        self.peer.stop()
        remove_workdir(self.dir)

    def test_no_bidirectional_control_reaches_the_terminal(self):
        t = self.tmux
        t.wait_for("--- Ready to Connect to news server.")
        subprocess.run(["tmux", "pipe-pane", "-t", t.name, "-o", "cat >> '%s'" % self.raw], check=True)
        t.keys("M-l")  # verbose: every line of the server in the log
        t.keys("C-Home")
        t.wait_for(" News Groups ")
        t.keys("C-PgDn")
        t.wait_for("alt." + MARK + "gnp.evil")
        t.keys("F3")
        t.wait_gone("alt." + MARK + "gnp.evil")
        t.keys("Enter")
        t.wait_for("All" + MARK * 12 + "of them")
        t.keys("Enter")
        # All headers (H): X-Note is not among those shown at first.
        t.wait_for("Body before")
        t.keys("h")
        s = t.wait_for("X-Note: left" + MARK + "right")
        self.assertIn("Body before" + MARK * 12 + "after.", s)
        t.keys("F3")
        t.keys("M-1")
        t.wait_for('R:"Plain ' + MARK + 'txet.asm"')
        time.sleep(0.3)
        subprocess.run(["tmux", "pipe-pane", "-t", t.name], check=True)
        with open(self.raw, "rb") as f:
            raw = f.read().decode("utf-8", "replace")
        self.assertIn(MARK, raw)
        for c in CONTROLS:
            self.assertNotIn(c, raw, "U+%04X reached the terminal" % ord(c))
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
