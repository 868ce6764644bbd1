"""End-to-end against the local INN: the program is killed with SIGKILL at a
random moment while it opens the 30,000-article group, thirty times over. Each
time the header cache opens clean (SQLite's own check finds nothing, every
number it says it holds has its row), and at the end a list opened from it
shows the group as INN has it."""
import os
import random
import signal
import socket
import sqlite3
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_inn import demo_inn_missing  # noqa: E402
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

BINARY = os.environ.get("RAVLOK_BINARY", "")
GROUP = "ravlok.test.over.big"
ROUNDS = 30


def inn_group():
    """(count, low, high, subject of the first article) of GROUP on INN, or
    None."""
    try:
        with socket.create_connection(("127.0.0.1", 119), timeout=5) as s:
            f = s.makefile("rb")
            f.readline()
            s.sendall(b"MODE READER\r\n")
            f.readline()
            s.sendall(b"GROUP " + GROUP.encode() + b"\r\n")
            reply = f.readline().split()
            if not reply or reply[0] != b"211":
                return None
            count, low, high = int(reply[1]), int(reply[2]), int(reply[3])
            s.sendall(b"OVER %d\r\n" % low)
            subject = None
            if f.readline().startswith(b"224"):
                for line in iter(f.readline, b".\r\n"):
                    subject = line.split(b"\t")[1].decode("utf-8", "replace")
            s.sendall(b"QUIT\r\n")
            return count, low, high, subject
    except OSError:
        return None


def make_big_group():
    """The group a new machine's INN lacks, made as the benchmarks make it,
    so that this test never skips for want of its data."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "inn", "over_threads.py")
    done = subprocess.run([sys.executable, script, "--big"], capture_output=True, text=True, timeout=180)
    if done.returncode != 0:
        return "over_threads.py --big failed: " + (done.stderr or done.stdout)[-500:]
    return None


MISSING = demo_inn_missing()
BIG = None if MISSING else inn_group()
MADE_ERROR = None
if not MISSING and (BIG is None or BIG[0] < 20000):
    MADE_ERROR = make_big_group()
    BIG = inn_group()


def covered_count(text):
    total = 0
    for part in filter(None, text.split(",")):
        first, _, last = part.partition("-")
        total += int(last or first) - int(first) + 1
    return total


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
@unittest.skipIf(MISSING, MISSING)
class HeaderCacheAgainstInn(unittest.TestCase):
    def setUp(self):
        self.assertIsNone(MADE_ERROR)
        self.assertTrue(BIG is not None and BIG[0] >= 20000, "INN has no 30,000-article group: %r" % (BIG,))
        self.dir = make_workdir(prm_server="127.0.0.1")
        self.sessions = []

    def tearDown(self):
        for s in self.sessions:
            s.close()
        remove_workdir(self.dir)

    def start(self):
        s = TmuxSession(BINARY, self.dir)
        self.sessions.append(s)
        s.wait_for("--- Ready to Connect to news server.", timeout=20)
        s.keys("C-Home")
        s.wait_for(" News Groups ", timeout=20)
        return s

    def check_cache(self):
        """The cache as another program finds it: sound, and no number
        counted as held without its row. The number of rows it holds."""
        path = os.path.join(self.dir, "RAVLOK.DB")
        self.assertFalse([n for n in os.listdir(self.dir) if n.startswith("RAVLOK.DB.")],
                         "a cache file was set aside")
        if not os.path.exists(path):
            return 0
        db = sqlite3.connect(path)
        try:
            self.assertEqual(db.execute("PRAGMA quick_check").fetchone()[0], "ok")
            row = db.execute("SELECT id, covered FROM grp WHERE name = ?", (GROUP.encode(),)).fetchone()
            if row is None:
                return 0
            gid, covered = row
            rows = db.execute("SELECT COALESCE(SUM(count), 0) FROM over WHERE key BETWEEN ? AND ?",
                              (gid << 32, (gid << 32) + 0xFFFFFFFF)).fetchone()[0]
            # Numbers the server had no article for are covered without a row.
            self.assertLessEqual(rows, covered_count(covered))
            self.assertEqual(rows == 0, covered_count(covered) == 0, "covered numbers without their rows")
            return rows
        finally:
            db.close()

    def test_kill_9_while_a_big_list_opens_leaves_a_cache_that_opens_and_lists_right(self):
        count, low, _, subject = BIG
        t = self.start()
        t.keys("C-IC")
        t.wait_for("Group Name")
        t.keys(GROUP, literal=True)
        t.keys("Enter")
        t.wait_for(GROUP)
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)

        rng = random.Random(20270102)
        filled = 0
        for round_ in range(ROUNDS):
            t = self.start()
            t.keys("Enter")  # Select: the list opens
            # Most kills land while the overview comes in or is written,
            # some before it and some after.
            time.sleep(rng.uniform(0.05, 3.0))
            os.kill(t.pid(), signal.SIGKILL)
            t.wait_exit()
            t.close()
            with self.subTest(round=round_):
                # A list goes in whole or not at all, and stays.
                rows = self.check_cache()
                self.assertIn(rows, (filled, count))
                filled = rows

        t = self.start()
        t.keys("Enter")
        t.wait_for(" %s " % GROUP, timeout=60)
        t.wait_for(" %d %s" % (low, subject[:40]), timeout=60)
        t.keys("M-x")
        self.assertEqual(t.wait_exit(timeout=30), 0)
        self.assertEqual(self.check_cache(), count)


if __name__ == "__main__":
    unittest.main()
