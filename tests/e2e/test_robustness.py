"""End-to-end runs of the real binary in tmux against a hostile world: end
signals sent by process id, a kill -9, locks that cannot be taken, and news
servers that say nothing. Each run starts in a fresh directory."""
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

BINARY = os.environ.get("RAVLOK_BINARY", "")
HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(HERE, "..", "peers", "nntp_peer.py")


def group_file(name):
    """The bytes RAVLOK.GRP holds for one group with nothing read."""
    raw = name.encode()
    ranges = (b"\xff\xff\xff\x7f" + b"\x00" * 4) * 20
    return b"\x97\x00\x01\x00\x0a\x00\x05\x00" + b"\x96\x00" + bytes([len(raw)]) + raw + ranges + b"\x00"


class Peer:
    """The scripted news peer on a free port of 127.0.0.1, as a child."""

    def __init__(self, scenario):
        self.proc = subprocess.Popen([sys.executable, PEER, scenario, "--lifetime", "60"],
                                     stdout=subprocess.PIPE, text=True)
        self.port = int(self.proc.stdout.readline())

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=5)
        self.proc.stdout.close()


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
class Robustness(unittest.TestCase):
    def setUp(self):
        self.sessions = []
        self.dirs = []
        self.peers = []

    def tearDown(self):
        for s in self.sessions:
            s.close()
        for p in self.peers:
            p.stop()
        for d in self.dirs:
            remove_workdir(d)

    def workdir(self, server="127.0.0.1"):
        d = make_workdir(prm_server=server)
        self.dirs.append(d)
        return d

    def start(self, d, after=""):
        s = TmuxSession(BINARY, d, after=after)
        self.sessions.append(s)
        return s

    def subscribe(self, tmux, name):
        tmux.keys("C-IC")
        tmux.wait_for("Group Name")
        tmux.keys(name, literal=True)
        tmux.keys("Enter")
        tmux.wait_gone("Group Name")

    def read(self, d, name):
        with open(os.path.join(d, name), "rb") as f:
            return f.read()

    def test_each_end_signal_ends_the_program_as_exit_does(self):
        for sig in (signal.SIGHUP, signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name):
                d = self.workdir()
                t = self.start(d, after="stty -a > .stty")
                t.wait_for("--- Ready to Connect to news server.")
                self.subscribe(t, "ravlok.test")
                os.kill(t.pid(), sig)
                self.assertEqual(t.wait_exit(), 0)
                self.assertEqual(self.read(d, "RAVLOK.GRP"), group_file("ravlok.test"))
                # The terminal is given back as it was: line editing and echo on.
                # The shell may have made the file and not yet written it.
                end = time.time() + 5
                stty = os.path.join(d, ".stty")
                while not (os.path.exists(stty) and b"icanon" in self.read(d, ".stty")) and time.time() < end:
                    time.sleep(0.05)
                modes = self.read(d, ".stty").decode().split()
                self.assertIn("icanon", modes)
                self.assertIn("echo", modes)
                self.assertEqual([n for n in os.listdir(d) if ".tmp" in n], [], "no temporary file left")

    def test_a_signal_during_a_network_wait_ends_it_promptly(self):
        peer = Peer("mute")
        self.peers.append(peer)
        d = self.workdir(f"127.0.0.1:{peer.port}")
        t = self.start(d)
        t.wait_for("--- Ready to Connect to news server.")
        t.keys("C-Home")
        t.wait_for("Connecting to news server...")
        sent = time.time()
        os.kill(t.pid(), signal.SIGTERM)
        self.assertEqual(t.wait_exit(timeout=5), 0)
        self.assertLess(time.time() - sent, 2.0)

    def test_esc_during_a_silent_connect_returns_to_the_desktop(self):
        peer = Peer("mute")
        self.peers.append(peer)
        d = self.workdir(f"127.0.0.1:{peer.port}")
        t = self.start(d)
        t.wait_for("--- Ready to Connect to news server.")
        t.keys("C-Home")
        first = t.wait_for("Connecting to news server...").splitlines()[0][-8:]
        time.sleep(1.5)
        later = t.screen().splitlines()[0][-8:]
        self.assertNotEqual(first, later, "the clock moved during the wait")
        t.keys("Escape")
        pressed = time.time()
        t.wait_gone("Connecting to news server...", timeout=2.0)
        self.assertLess(time.time() - pressed, 2.0)
        self.assertIn("Alt-X Exit", t.screen())
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)

    def test_esc_leaves_an_article_that_never_ends(self):
        # The server sends the article as fast as it can, for ever: "Save
        # to File?" is answered No, and the rest would be read off without
        # end; Esc gets out while it pours in, and the next command ends
        # the session, the server being out of step for good.
        peer = Peer("endlessarticle")
        self.peers.append(peer)
        d = self.workdir(f"127.0.0.1:{peer.port}")
        with open(os.path.join(d, "RAVLOK.GRP"), "wb") as f:
            f.write(group_file("ravlok.peer.list"))
        t = self.start(d)
        t.wait_for("--- Ready to Connect to news server.")
        t.keys("C-Home")
        t.wait_for(" News Groups ")
        t.keys("Enter")
        t.wait_for("3001 Topic 0")
        t.keys("Enter")
        t.wait_for("Save to File?")
        t.keys("n")
        t.wait_gone("Save to File?")
        time.sleep(1.0)
        t.keys("Escape")
        pressed = time.time()
        s = t.wait_for("F3 Close", timeout=3.0)
        self.assertLess(time.time() - pressed, 2.0)
        self.assertIn("Subject: Article 3001", s)
        t.keys("F3")
        t.wait_gone("F3 Close")
        t.keys("Enter")
        t.wait_for("stopped answering")
        t.keys("Enter")
        t.wait_for("Error reading article text")
        t.keys("Enter")
        t.wait_gone("Error reading article text")
        t.wait_gone("3001 Topic 0")
        self.assertIn("Ctrl-Home Connect", t.screen())
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)

    def test_a_paste_longer_than_a_field_is_dropped_behind_it(self):
        d = self.workdir()
        t = self.start(d)
        t.wait_for("--- Ready to Connect to news server.")
        t.keys("M-t")
        t.wait_for("Session Setup")
        t.keys("C-y")  # the News Server field, emptied
        paste = os.path.join(d, "paste")
        with open(paste, "wb") as f:
            f.write(b"x" * (1 << 20) + b"\x7fy" + b"z" * 1000)
        buffer = "paste-" + t.name
        subprocess.run(["tmux", "load-buffer", "-b", buffer, paste], check=True)
        subprocess.run(["tmux", "paste-buffer", "-d", "-b", buffer, "-t", t.name], check=True)
        t.keys("Tab")
        t.keys("NAME", literal=True)
        s = t.wait_for("Your Name   NAME")
        # The field keeps what fit; the Backspace in the paste ended the
        # dropping and took the last "x", "y" took its place, and the rest
        # was dropped again.
        self.assertIn(" " + "x" * 63 + "y ", s)
        self.assertNotIn("zz", s)
        t.keys("Escape")
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)

    def test_a_subscribe_survives_kill_9(self):
        d = self.workdir()
        t = self.start(d)
        t.wait_for("--- Ready to Connect to news server.")
        self.subscribe(t, "ravlok.test")
        os.kill(t.pid(), signal.SIGKILL)
        t.wait_exit()
        self.assertEqual(self.read(d, "RAVLOK.GRP"), group_file("ravlok.test"))

    def test_a_lock_that_cannot_be_taken_stops_the_start_with_code_12(self):
        for what, make in (("directory", lambda p: os.mkdir(p)),
                           ("dangling link", lambda p: os.symlink("elsewhere", p))):
            with self.subTest(what=what):
                d = self.workdir()
                make(os.path.join(d, "RAVLOK.LCK"))
                t = self.start(d)
                self.assertEqual(t.wait_exit(), 12)
                # Printed on the plain terminal, where it can be read.
                s = t.wait_for("*** Could not lock")
                self.assertIn("RAVLOK.LCK", s)
                self.assertFalse(os.path.exists(os.path.join(d, "RAVLOK.GRP")))


if __name__ == "__main__":
    unittest.main()
