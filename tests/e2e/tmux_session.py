"""Drives the real ravlok binary in a tmux session, as a person would:
keys in with send-keys, screen text out with capture-pane."""
import os
import shutil
import subprocess
import tempfile
import time
import uuid


class TmuxSession:
    def __init__(self, binary, workdir, cols=100, rows=30, env=None, after=""):
        """after: shell commands run in the pane once the program has ended
        (the terminal as it left it), before the pane idles."""
        self.name = "ravlok-e2e-" + uuid.uuid4().hex[:8]
        self.binary = binary
        self.workdir = workdir
        self.status_file = os.path.join(workdir, ".exit-status")
        self.pid_file = os.path.join(workdir, ".pid")
        # A run before this one in the same directory left its own: its exit
        # status would be taken for this one's, its process id signalled.
        for stale in (self.status_file, self.pid_file):
            if os.path.exists(stale):
                os.unlink(stale)
        # The program's own process id, for tests that signal it: sh writes
        # its id and then becomes the program.
        run = f"sh -c 'echo $$ > {self.pid_file}; exec {binary}'"
        tail = f"{after}; " if after else ""
        cmd = f"cd {workdir} && {run}; echo $? > {self.status_file}; {tail}sleep 600"
        full_env = dict(os.environ, TERM="xterm-256color")
        if env:
            full_env.update(env)
        subprocess.run(["tmux", "new-session", "-d", "-s", self.name, "-x", str(cols), "-y", str(rows), cmd],
                       check=True, env=full_env)

    def keys(self, *keys, literal=False):
        args = ["tmux", "send-keys", "-t", self.name]
        if literal:
            args.append("-l")
        subprocess.run(args + list(keys), check=True)
        time.sleep(0.15)

    def screen(self):
        out = subprocess.run(["tmux", "capture-pane", "-p", "-t", self.name], check=True,
                             capture_output=True, text=True)
        return out.stdout

    def wait_for(self, text, timeout=10.0):
        end = time.time() + timeout
        while time.time() < end:
            s = self.screen()
            if text in s:
                return s
            time.sleep(0.1)
        raise AssertionError(f"{text!r} did not appear; screen was:\n{self.screen()}")

    def wait_gone(self, text, timeout=10.0):
        end = time.time() + timeout
        while time.time() < end:
            s = self.screen()
            if text not in s:
                return s
            time.sleep(0.1)
        raise AssertionError(f"{text!r} did not go away; screen was:\n{self.screen()}")

    def wait_exit(self, timeout=10.0):
        end = time.time() + timeout
        while time.time() < end:
            if os.path.exists(self.status_file):
                with open(self.status_file) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            time.sleep(0.1)
        raise AssertionError("ravlok did not exit; screen was:\n" + self.screen())

    def pid(self, timeout=5.0):
        """The program's process id."""
        end = time.time() + timeout
        while time.time() < end:
            if os.path.exists(self.pid_file):
                with open(self.pid_file) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            time.sleep(0.05)
        raise AssertionError("the program's process id was not written")

    def close(self):
        subprocess.run(["tmux", "kill-session", "-t", self.name], capture_output=True)


def make_workdir(prm_server=None):
    d = tempfile.mkdtemp(prefix="ravlok-e2e-")
    if prm_server:
        here = os.path.dirname(os.path.abspath(__file__))
        script = os.path.join(here, "..", "..", "scripts", "make_demo_prm.py")
        subprocess.run(["python3", script, d, prm_server], check=True)
    return d


def remove_workdir(d):
    shutil.rmtree(d, ignore_errors=True)
