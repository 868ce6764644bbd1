"""End-to-end over TLS with a login: the real binary connects to INN's reader
server on its TLS port (nntps://), started by tests/inn/tls_login.py with a
throw-away authority, logs in from ~/.netrc without a dialog and says so in
the connection log; a ~/.netrc that others can read is refused with a box;
without one, List All meets INN's 480 and the Server Login dialog asks, the
password shown as asterisks."""
import os
import shlex
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_inn import demo_inn_missing  # noqa: E402
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

BINARY = os.environ.get("RAVLOK_BINARY", "")
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "inn", "tls_login.py")


def why_skip():
    if not BINARY or not os.path.exists(BINARY):
        return "RAVLOK_BINARY not built"
    if os.geteuid() != 0:
        return "starting nnrpd needs root"
    return demo_inn_missing()


SKIP = why_skip()


@unittest.skipIf(SKIP, SKIP)
class TlsLoginAgainstInn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        subprocess.run(["/usr/bin/python3", SCRIPT, "setup"], check=True)
        cls.serve = subprocess.Popen(["/usr/bin/python3", SCRIPT, "serve"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        words = cls.serve.stdout.readline().split(" ", 5)
        if len(words) != 6 or words[0] != "READY":
            cls.tearDownClass()
            raise unittest.SkipTest("nnrpd with TLS did not start")
        cls.tls_port, cls.authority, cls.user, cls.password = int(words[1]), words[3], words[4], words[5].strip()

    @classmethod
    def tearDownClass(cls):
        cls.serve.stdin.close()  # the script ends the nnrpd it started
        cls.serve.wait(20)

    def setUp(self):
        self.dir = make_workdir(prm_server="nntps://127.0.0.1:%d" % self.tls_port)
        self.home = os.path.join(self.dir, "home")
        os.mkdir(self.home)
        self.sessions = []

    def tearDown(self):
        for s in self.sessions:
            s.close()
        remove_workdir(self.dir)

    def start(self, netrc_mode):
        if netrc_mode is not None:
            path = os.path.join(self.home, ".netrc")
            with open(path, "w") as f:
                f.write('machine 127.0.0.1 login %s password "%s"\n' % (self.user, self.password))
            os.chmod(path, netrc_mode)
        # The variables go on the command line: a tmux server that is already
        # running would not hand them on.
        command = "env HOME=%s SSL_CERT_FILE=%s %s" % (shlex.quote(self.home), shlex.quote(self.authority),
                                                       shlex.quote(BINARY))
        s = TmuxSession(command, self.dir)
        self.sessions.append(s)
        s.wait_for("--- Ready to Connect to news server.")
        return s

    def test_netrc_login_over_tls_needs_no_dialog(self):
        t = self.start(0o600)
        t.keys("C-Home")
        t.wait_for(" News Groups ")
        t.keys("M-1")
        log = t.wait_for("--- Logged in as " + self.user)
        self.assertIn("--- Connected with TLS 1.3 (TLS_", log)
        self.assertNotIn("Server Login", log)
        self.assertNotIn(self.password, log)
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)

    def test_login_dialog_when_the_server_asks(self):
        t = self.start(None)
        t.keys("C-Home")
        t.wait_for(" News Groups ")
        t.keys("C-NPage")
        t.wait_for("Server Login")
        t.keys(self.user, literal=True)
        t.keys("Tab")
        t.keys(self.password, literal=True)
        dialog = t.wait_for("*" * len(self.password))
        self.assertNotIn(self.password, dialog)
        t.keys("Enter")
        groups = t.wait_for(" Server Groups ")
        self.assertIn("ravlok.demo", groups)
        t.keys("Escape")
        t.keys("M-1")
        log = t.wait_for("--- Logged in as " + self.user)
        self.assertNotIn(self.password, log)
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)

    def test_netrc_that_others_can_read_is_refused(self):
        t = self.start(0o644)
        t.keys("C-Home")
        box = t.wait_for("can be read by other users")
        self.assertIn("~/.netrc", box)
        t.keys("Enter")
        t.wait_for(" News Groups ")
        t.keys("M-1")
        log = t.wait_for("--- Connected with TLS 1.3 (TLS_")
        self.assertNotIn("--- Logged in as", log)
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
