"""End-to-end against the local INN server and a real SMTP server, as a
person mails a new article: connect, open the mail test group, compose, mail
it to someone at 127.0.0.28 (where aiosmtpd listens on port 25), and the
message arrives as written."""
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from demo_inn import demo_inn_missing  # noqa: E402
from mail_port import port25_unavailable  # noqa: E402
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402

BINARY = os.environ.get("RAVLOK_BINARY", "")
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
MAIL_HOST = "127.0.0.28"
GROUP = "ravlok.test.mail.list"
INN_MISSING = demo_inn_missing()


def test_articles():
    """0 when tests/inn/mail.py has the group and its articles in place."""
    return subprocess.run([sys.executable, os.path.join(ROOT, "tests", "inn", "mail.py")]).returncode


@unittest.skipUnless(BINARY and os.path.exists(BINARY), "RAVLOK_BINARY not built")
@unittest.skipIf(INN_MISSING, INN_MISSING)
@unittest.skipIf(port25_unavailable(MAIL_HOST), port25_unavailable(MAIL_HOST) or "")
@unittest.skipUnless(os.path.isdir("/usr/lib/python3/dist-packages/aiosmtpd"),
                     "python3-aiosmtpd is not installed (scripts/deps.sh installs it)")
class MailAgainstInnAndAiosmtpd(unittest.TestCase):
    def setUp(self):
        status = test_articles()
        if status == 2:
            self.skipTest("the mail test group is missing and making it needs root")
        self.assertEqual(status, 0, "tests/inn/mail.py failed")
        self.dir = make_workdir(prm_server="127.0.0.1")
        self.store = tempfile.mkdtemp(prefix="ravlok-e2e-mail-")
        self.server = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(ROOT, "tests", "peers", "smtp_store.py"), self.store,
             "--host", MAIL_HOST, "--port", "25", "--lifetime", "120"],
            stdout=subprocess.PIPE, text=True)
        first = self.server.stdout.readline().strip()
        self.session = None
        if first != "ready 25":
            self.stop_server()
            self.fail("aiosmtpd did not start: " + first)

    def stop_server(self):
        self.server.terminate()
        self.server.wait(timeout=10)
        self.server.stdout.close()

    def tearDown(self):
        if self.session:
            self.session.close()
        if self.server.poll() is None:
            self.stop_server()
        remove_workdir(self.dir)
        remove_workdir(self.store)

    def wait_for_message(self, timeout=10.0):
        path = os.path.join(self.store, "001.eml")
        end = time.time() + timeout
        while time.time() < end:
            if os.path.exists(path):
                with open(path, "rb") as f:
                    return f.read()
            time.sleep(0.1)
        self.fail("no message arrived; screen was:\n" + self.session.screen())

    def test_a_new_article_mailed_arrives(self):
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
        t.wait_for("Engines by mail")
        t.keys("M-c")
        t.wait_for("New Article")
        for text in ["Hello from the terminal.", "", ".", "Bye"]:
            if text:
                t.keys(text, literal=True)
            t.keys("Enter")
        t.keys("M-m")
        t.wait_for("EMail Article")
        t.keys("someone", literal=True)
        t.keys("Tab")
        t.keys(MAIL_HOST, literal=True)
        t.keys("Tab")
        t.keys("Mailed from tmux", literal=True)
        t.keys("Enter")
        message = self.wait_for_message()
        t.wait_gone("EMail Article")
        head, _, body = message.partition(b"\r\n\r\n")
        self.assertIn(b"From: demo@example.net  (Demo User)", head.split(b"\r\n"))
        self.assertIn(b"Subject: Mailed from tmux", head.split(b"\r\n"))
        self.assertIn(b"User-Agent: Ravlok/1.0 (Linux)", head.split(b"\r\n"))
        self.assertFalse([l for l in head.split(b"\r\n") if l.lower().startswith(b"to:")])
        self.assertEqual(body, b"Hello from the terminal.\r\n\r\n.\r\nBye\r\n")
        with open(os.path.join(self.store, "001.json")) as f:
            self.assertIn('"rcpt_tos": ["someone@127.0.0.28"]', f.read())
        # No error box; the window with the text is still there.
        screen = t.screen()
        self.assertNotIn("Error", screen)
        self.assertIn("Hello from the terminal.", screen)
        t.keys("M-x")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
