"""End-to-end against the local INN, reached through a relay of the test's
own on a port of its own: a group is opened and an article read; then the
relay goes away (the port is closed, INN itself keeps running for everyone
else) and the next start's connect opens the cached groups offline by
itself, the group's list from the cache and the article read before."""
import os
import socket
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_inn import demo_inn_missing  # noqa: E402
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

BINARY = os.environ.get("RAVLOK_BINARY", "")
INN_MISSING = demo_inn_missing()
GROUP = "ravlok.test.read.plain"


def group_file(name):
    """The bytes RAVLOK.GRP holds for one group with nothing read."""
    raw = name.encode()
    ranges = (b"\xff\xff\xff\x7f" + b"\x00" * 4) * 20
    return (b"\x97\x00\x01\x00\x0a\x00\x05\x00" + b"\x96\x00" + bytes([len(raw)]) + raw + ranges + b"\x00")


class Relay:
    """Passes the bytes of each connection on loopback to INN's port 119 and
    back; close() shuts the port and every connection through it."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.open = []
        self.lock = threading.Lock()
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            try:
                server = socket.create_connection(("127.0.0.1", 119), timeout=10)
            except OSError:
                client.close()
                continue
            with self.lock:
                self.open += [client, server]
            for a, b in ((client, server), (server, client)):
                threading.Thread(target=self.pump, args=(a, b), daemon=True).start()

    @staticmethod
    def pump(source, sink):
        try:
            source.settimeout(None)
            while True:
                data = source.recv(65536)
                if not data:
                    break
                sink.sendall(data)
        except OSError:
            pass
        try:
            sink.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def close(self):
        # A close alone leaves the port listening while accept() waits in
        # its thread; the shutdown ends both.
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.listener.close()
        with self.lock:
            for s in self.open:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()
            self.open = []


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
@unittest.skipIf(INN_MISSING, INN_MISSING)
class OfflineAgainstInn(unittest.TestCase):
    def setUp(self):
        self.relay = Relay()
        self.dir = make_workdir(prm_server="127.0.0.1:%d" % self.relay.port)
        self.sessions = []

    def tearDown(self):
        for s in self.sessions:
            s.close()
        self.relay.close()
        remove_workdir(self.dir)

    def start(self):
        s = TmuxSession(BINARY, self.dir)
        self.sessions.append(s)
        s.wait_for("--- Ready to Connect to news server.", timeout=20)
        s.keys("C-Home")
        return s

    def test_an_unreachable_server_opens_the_cache_offline_and_a_read_article_shows(self):
        t = self.start()
        t.wait_for(" News Groups ")
        t.keys("C-IC")
        t.wait_for("Group Name")
        t.keys(GROUP, literal=True)
        t.keys("Enter")
        t.wait_for(GROUP)
        t.keys("Space")
        t.wait_for("First article to read")
        t.keys("Enter")
        t.wait_for("The first article of the plain group.")
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)

        self.relay.close()
        # Read again from nothing read: the group store wins over the
        # cache's marks, so the article read before is listed.
        with open(os.path.join(self.dir, "RAVLOK.GRP"), "wb") as f:
            f.write(group_file(GROUP))
        t = self.start()
        s = t.wait_for(" News Groups (offline) ", timeout=20)
        self.assertIn(GROUP, s)
        t.keys("Space")
        s = t.wait_for(" %s (offline) " % GROUP)
        self.assertIn("First article to read", s)
        t.keys("Enter")
        t.wait_for("The first article of the plain group.")
        t.keys("F3")
        t.wait_gone("The first article of the plain group.")
        t.keys("F3")
        t.wait_gone(" %s (offline) " % GROUP)
        t.keys("M-1")  # the connection log
        s = t.wait_for("--- News server unreachable: the groups in the cache are read offline")
        self.assertEqual(s.count("News server unreachable"), 1, s)
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
