"""The INN set-up scripts' shared client: several started at once into a
group the server does not have yet all end with success, each article is
there once, and a post the server refuses as a duplicate of what it holds
counts as done.

Against the demo INN on 127.0.0.1:119, in a group of this run alone that
is removed again at the end; skipped without INN or root (only root makes
and removes groups).
"""

import os
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
INN = os.path.join(HERE, "..", "inn")
sys.path.insert(0, INN)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from demo_inn import demo_inn_missing  # noqa: E402
from nntp_client import CTLINND, NntpClient  # noqa: E402

MISSING = demo_inn_missing() or ("" if os.geteuid() == 0 else "making and removing groups needs root")
COUNT = 30
CANCELLED = {7, 21}

# One set-up script as the real ones are made: fill_group under run(),
# into the group named on its command line.
SCRIPT = r"""
import sys
sys.path.insert(0, %(inn)r)
from nntp_client import fill_group, run

group = sys.argv[1]
ids = {i: "<%%d.%%s@together.ravlok.example.net>" %% (i, group) for i in range(1, %(count)d + 1)}

def work(server):
    def post(i):
        server.post(group, ids[i], "Together <t@example.net>", "Article %%d" %% i, [b"Body %%d." %% i])
    return fill_group(server, group, ids, post, %(cancelled)r)

sys.exit(run("together", "127.0.0.1", 119, work))
""" % {"inn": os.path.abspath(INN), "count": COUNT, "cancelled": CANCELLED}


@unittest.skipIf(MISSING, MISSING)
class SetUpTogether(unittest.TestCase):
    def setUp(self):
        self.group = "ravlok.test.together.t%d%d" % (os.getpid(), time.time_ns() % 1000000)
        self.server = NntpClient("127.0.0.1", 119)

    def tearDown(self):
        self.server.close()
        subprocess.run([CTLINND, "-s", "rmgroup", self.group], check=False)

    def test_scripts_started_together_into_a_new_group_all_succeed(self):
        runs = [subprocess.Popen([sys.executable, "-c", SCRIPT, self.group], stderr=subprocess.PIPE, text=True)
                for _ in range(3)]
        for r in runs:
            _, said = r.communicate(timeout=120)
            self.assertEqual(r.returncode, 0, said)
        self.server.reopen()
        have = self.server.overview(self.group)
        want = {"<%d.%s@together.ravlok.example.net>" % (i, self.group) for i in range(1, COUNT + 1)
                if i not in CANCELLED}
        self.assertEqual(set(have), want)
        self.assertEqual(len(set(have.values())), len(want), "each article once")

    def test_a_duplicate_the_server_holds_counts_as_posted(self):
        self.server.writing = True
        self.assertTrue(self.server.make_groups([self.group]))
        self.server.reopen()
        message_id = "<dup.%s@together.ravlok.example.net>" % self.group
        for _ in range(2):  # the second gets "441 435 Duplicate"
            self.server.post(self.group, message_id, "Twice <t@example.net>", "Posted twice", [b"Twice."])
        self.assertTrue(self.server.has(message_id))
        # A refusal for any other reason is still a failure.
        with self.assertRaises(RuntimeError):
            self.server.post("ravlok.test.together.nowhere.x", "<bad", "Bad", "Bad", [b"Bad."])


if __name__ == "__main__":
    unittest.main()
