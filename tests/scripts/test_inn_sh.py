"""scripts/inn.sh: stopping INN through its pid files only, and inn.conf edits.

Every run points the script at a scratch configuration folder, pid folder,
log folder and a stand-in rc.news, so the news server that runs on this
machine is never touched. The stand-in INN processes are copies of sleep
named innd and innwatch, run as the current user, which the script is told
is INN's user.
"""

import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
INN_SH = os.path.join(ROOT, "scripts", "inn.sh")
SLEEP = shutil.which("sleep")

# rc.news as the script calls it: "stop" ends what the pid files name, as
# INN's own does, unless told to hang; every call is logged.
FAKE_RC_NEWS = """#!/bin/sh
echo "rc.news $*" >>"$RAVLOK_INN_LOG/calls"
[ -e "$RAVLOK_INN_LOG/rc.news.hangs" ] && exit 0
if [ "$1" = stop ]; then
  for f in innwatch.pid innd.pid; do
    [ -f "$RAVLOK_INN_RUN/$f" ] && kill "$(cat "$RAVLOK_INN_RUN/$f")" 2>/dev/null
  done
fi
exit 0
"""


class Scratch:
    """A scratch INN layout and the stand-in processes started in it."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="ravlok-inn-sh-")
        for sub in ("etc", "run", "bin", "log", "progs"):
            os.mkdir(os.path.join(self.dir, sub))
        rc = self.path("bin", "rc.news")
        with open(rc, "w") as f:
            f.write(FAKE_RC_NEWS)
        os.chmod(rc, 0o755)
        for name in ("innd", "innwatch"):
            shutil.copy(SLEEP, self.path("progs", name))
        self.procs = []
        # The name the kernel's owner of a process maps to, as the script reads it.
        self.user = pwd.getpwuid(os.geteuid()).pw_name

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def env(self, **extra):
        env = dict(os.environ)
        env.update(
            RAVLOK_INN_ETC=self.path("etc"),
            RAVLOK_INN_RUN=self.path("run"),
            RAVLOK_INN_BIN=self.path("bin"),
            RAVLOK_INN_LOG=self.path("log"),
            RAVLOK_INN_USER=self.user,
            RAVLOK_INN_STOP_WAIT="1",
        )
        env.update(extra)
        return env

    def spawn(self, program, ignore_term=False):
        """Starts a long sleep under the given program name; returns it."""
        exe = program if os.path.isabs(program) else self.path("progs", program)

        def setup():
            if ignore_term:
                signal.signal(signal.SIGTERM, signal.SIG_IGN)

        p = subprocess.Popen([exe, "60"], preexec_fn=setup)
        self.procs.append(p)
        return p

    def write_pid(self, name, text):
        with open(self.path("run", name), "w") as f:
            f.write(text)

    def calls(self):
        try:
            with open(self.path("log", "calls")) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def run(self, command, **extra):
        """Runs one shell command line with the script's functions defined."""
        return subprocess.run(
            ["bash", "-c", 'source "$1" && ' + command, "inn-sh-test", INN_SH],
            env=self.env(**extra),
            capture_output=True,
            text=True,
            timeout=60,
        )

    def close(self):
        # Only what this test started, by its own handle.
        for p in self.procs:
            if p.poll() is None:
                p.kill()
            p.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def alive(proc):
    return proc.poll() is None


class StopThroughPidFiles(unittest.TestCase):
    def setUp(self):
        self.s = Scratch()
        self.addCleanup(self.s.close)

    def leftovers(self, s):
        """The sockets and lock a killed innd leaves behind."""
        for name in ("control", "nntpin", "LOCK.innwatch"):
            open(s.path("run", name), "w").close()

    def test_running_inn_is_stopped_and_nothing_else(self):
        cases = [
            # rc.news stop ends both, as INN's own does.
            ("rc.news stops it", {}, False),
            # rc.news returns with innd still there: TERM to the pid files' pids.
            ("rc.news hangs", {"hangs": True}, False),
            # innd shrugs off TERM as well: KILL to the same pids.
            ("innd ignores TERM", {"hangs": True}, True),
        ]
        for what, opts, ignore_term in cases:
            with self.subTest(what):
                s = Scratch()
                self.addCleanup(s.close)
                if opts.get("hangs"):
                    open(s.path("log", "rc.news.hangs"), "w").close()
                innd = s.spawn("innd", ignore_term=ignore_term)
                watch = s.spawn("innwatch")
                # Same names, same user, but no pid file names them.
                other_innd = s.spawn("innd")
                other_watch = s.spawn("innwatch")
                s.write_pid("innd.pid", f"{innd.pid}\n")
                s.write_pid("innwatch.pid", f"{watch.pid}\n")
                self.leftovers(s)

                r = s.run("stop_inn")
                self.assertEqual(r.returncode, 0, r.stderr)
                for p in (innd, watch):
                    try:
                        p.wait(timeout=5)
                    except subprocess.TimeoutExpired:
                        self.fail(f"{what}: pid {p.pid} was not stopped")
                self.assertTrue(alive(other_innd), what)
                self.assertTrue(alive(other_watch), what)
                self.assertEqual(s.calls(), ["rc.news stop"], what)
                self.assertEqual(sorted(os.listdir(s.path("run"))), [], what)

    def test_stale_pid_files_are_removed_and_nothing_is_killed(self):
        gone = subprocess.Popen([SLEEP, "60"])
        gone.kill()
        gone.wait()
        bystander_innd = self.s.spawn("innd")
        plain_sleep = self.s.spawn(SLEEP)
        other_user = "nobody" if self.s.user != "nobody" else "root"
        rows = [
            # The process has ended; its pid is free.
            ("innd.pid", f"{gone.pid}\n", {}),
            # The pid went to another program since.
            ("innd.pid", f"{plain_sleep.pid}\n", {}),
            ("innwatch.pid", f"{bystander_innd.pid}\n", {}),  # an innd is no innwatch
            # An innd, but not of INN's user.
            ("innd.pid", f"{bystander_innd.pid}\n", {"RAVLOK_INN_USER": other_user}),
            # This very test is no innd.
            ("innd.pid", f"{os.getpid()}", {}),
            # Not a pid at all, or one no INN can have.
            ("innd.pid", "", {}),
            ("innd.pid", "abc\n", {}),
            ("innd.pid", "-1\n", {}),
            ("innd.pid", "0\n", {}),
            ("innd.pid", "1\n", {}),
            ("innd.pid", f"{bystander_innd.pid} {bystander_innd.pid}\n", {}),
            ("innd.pid", "99999999999999999999\n", {}),
            ("cnfsstat.pid", f"{plain_sleep.pid}\n", {}),
        ]
        for name, text, extra in rows:
            with self.subTest(file=name, text=text, env=extra):
                self.s.write_pid(name, text)
                self.leftovers(self.s)
                r = self.s.run("stop_inn", **extra)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(os.listdir(self.s.path("run")), [])
                self.assertTrue(alive(bystander_innd))
                self.assertTrue(alive(plain_sleep))
                self.assertEqual(self.s.calls(), [])

    def test_live_pid_names_only_the_program_of_its_user(self):
        innd = self.s.spawn("innd")
        self.s.write_pid("innd.pid", f" {innd.pid}\n")
        r = self.s.run('live_pid "$RAVLOK_INN_RUN/innd.pid" innd')
        self.assertEqual((r.returncode, r.stdout), (0, f"{innd.pid}\n"), r.stderr)
        r = self.s.run('live_pid "$RAVLOK_INN_RUN/innd.pid" innwatch')
        self.assertEqual((r.returncode, r.stdout), (1, ""))
        # Ended but not yet reaped by its parent (this test): gone all the same.
        innd.send_signal(signal.SIGKILL)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            with open(f"/proc/{innd.pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    break
            time.sleep(0.05)
        r = self.s.run('live_pid "$RAVLOK_INN_RUN/innd.pid" innd')
        self.assertEqual((r.returncode, r.stdout), (1, ""))


LIVE = re.compile(r"^[ \t]*([A-Za-z0-9_]+)[ \t]*:")


def live_lines(text, key):
    return [line for line in text.splitlines() if (m := LIVE.match(line)) and m.group(1) == key]


class SetConf(unittest.TestCase):
    def setUp(self):
        self.s = Scratch()
        self.addCleanup(self.s.close)
        self.conf = self.s.path("etc", "inn.conf")

    def set_conf(self, key, value):
        return self.s.run('set_conf "$KEY" "$VALUE"', KEY=key, VALUE=value)

    def write(self, text):
        with open(self.conf, "w") as f:
            f.write(text)

    def read(self):
        with open(self.conf) as f:
            return f.read()

    def test_leaves_exactly_one_live_line_per_key(self):
        rows = [
            # Not there yet: added at the end.
            ("domain: example.net\n", "server", "127.0.0.1", "domain: example.net\nserver: 127.0.0.1\n"),
            # Set once: the old line goes, the new one ends the file.
            ("server: old\ndomain: d\n", "server", "new", "domain: d\nserver: new\n"),
            # Set twice, once indented by blanks and once by a tab.
            ("server: a\n  server: b\n\tserver:c\nx: y\n", "server", "new", "x: y\nserver: new\n"),
            # A blank before the colon is still that key.
            ("server : a\n", "server", "new", "server: new\n"),
            # A commented example beside a live line: the comment stays as it is.
            ("#server: example\nserver: old\n", "server", "new", "#server: example\nserver: new\n"),
            ("  # server: example\n", "server", "new", "  # server: example\nserver: new\n"),
            # Keys that merely begin or end like it are other keys.
            ("serverx: 1\nxserver: 2\n", "server", "new", "serverx: 1\nxserver: 2\nserver: new\n"),
            # Characters a substitution would take for its own.
            ("organization: old\n", "organization", '"a&b|c\\1/d"', 'organization: "a&b|c\\1/d"\n'),
            # Nothing in the value is run.
            ("", "organization", "$(touch pwned) `x`", "organization: $(touch pwned) `x`\n"),
            # The last line had no line break.
            ("domain: d", "server", "new", "domain: d\nserver: new\n"),
        ]
        for before, key, value, after in rows:
            with self.subTest(before=before, key=key, value=value):
                self.write(before)
                os.chmod(self.conf, 0o640)
                r = self.set_conf(key, value)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(self.read(), after)
                self.assertEqual(os.stat(self.conf).st_mode & 0o777, 0o640)
                # A second run changes nothing.
                self.set_conf(key, value)
                self.assertEqual(self.read(), after)
                self.assertFalse(os.path.exists(self.s.path("etc", "pwned")))
        self.assertEqual(sorted(os.listdir(self.s.path("etc"))), ["inn.conf"])

    def test_refuses_what_cannot_be_one_line_of_a_key(self):
        rows = [
            ("", "v"),  # no key
            ("a.b", "v"),  # not a key's characters
            ("a|b", "v"),
            ("^.*", "v"),
            ("server", "two\nlines"),  # a value that would add a line
        ]
        for key, value in rows:
            with self.subTest(key=key, value=value):
                self.write("server: keep\n")
                r = self.set_conf(key, value)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn("inn.sh:", r.stderr)
                self.assertEqual(self.read(), "server: keep\n")

    def test_the_configuration_keys_on_a_copy_of_a_real_inn_conf(self):
        source = "/etc/news/inn.conf"
        if not os.access(source, os.R_OK):
            self.skipTest(f"{source} is not there to copy")
        shutil.copy(source, self.conf)
        with open(self.conf) as f:
            original = f.read()
        settings = {
            "domain": "example.net",
            "pathhost": "news.example.net",
            "server": "127.0.0.1",
            "bindaddress": "127.0.0.1",
            "organization": '"Ravlok demo news server"',
        }
        for key, value in settings.items():
            r = self.set_conf(key, value)
            self.assertEqual(r.returncode, 0, r.stderr)
        text = self.read()
        for key, value in settings.items():
            self.assertEqual(live_lines(text, key), [f"{key}: {value}"], key)
        # Every other line is kept, in order.
        others = [l for l in original.splitlines() if not (LIVE.match(l) and LIVE.match(l).group(1) in settings)]
        self.assertEqual(text.splitlines()[: len(others)], others)


if __name__ == "__main__":
    unittest.main()
