#!/usr/bin/env python3
"""Key to screen through a real terminal, measured from outside the program.

    bench/key_latency.py BINARY [--group ravlok.test.over.big] [--runs 25]
                         [--keys Down,PgDn,End] [--ready TEXT] [--sort 0|1|2]

Runs the reader (BINARY) in a tmux session of its own against the demo INN
(127.0.0.1:119), opens the group's article list (30,000 articles, posted by
tests/inn/over_threads.py --big), and then, through a tmux control client,
sends each key and waits for the pane's output it causes: the time from
sending the key to the last output of that change (no more output for
QUIET seconds), as tmux has it for its terminals. Between two timed keys a
key that undoes the move is sent untimed (Up after Down, PgUp after PgDn,
Home after End), so each timed key changes the screen. Prints each key's
median and quartiles in milliseconds, and the same for less(1) paging a
file of as many lines in the same terminal size, the plain program
measured the same way in the same run. Standard library only; ends only
the tmux sessions it started.
"""

import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
QUIET = 0.05
UNDO = {"Down": "Up", "PgDn": "PgUp", "End": "Home", "Up": "Down", "PgUp": "PgDn", "Home": "End"}


class Control:
    """A tmux control client (tmux -C) on one session: commands in, the
    pane's %output notifications out, each with the time it was read."""

    def __init__(self, session):
        self.session = session
        self.proc = subprocess.Popen(["tmux", "-C", "attach-session", "-t", session], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, bufsize=0)
        self.pending = b""
        self.drain(0.5)

    def command(self, text):
        self.proc.stdin.write(text.encode() + b"\n")

    def lines(self, wait):
        """The lines of the next read, as (time, line): none when nothing
        came within wait seconds."""
        out = []
        end = time.monotonic() + wait
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return out
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if not ready:
                return out
            data = os.read(self.proc.stdout.fileno(), 65536)
            now = time.monotonic()
            if not data:
                return out
            self.pending += data
            while b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                out.append((now, line))
            if out:
                return out

    def drain(self, wait):
        """Reads until nothing came for wait seconds."""
        while self.lines(wait):
            pass

    def key_to_output(self, key):
        """Seconds from sending key to the last pane output it caused; None
        when nothing came."""
        self.drain(QUIET)
        start = time.monotonic()
        self.command("send-keys -t %s %s" % (self.session, key))
        last = None
        deadline = start + 2.0
        while time.monotonic() < deadline:
            got = self.lines(QUIET if last else 2.0)
            outputs = [t for t, line in got if line.startswith(b"%output")]
            if not outputs:
                if last is not None:
                    break
                continue
            last = outputs[-1]
        return None if last is None else last - start

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        self.proc.wait(timeout=5)


def screen(session):
    return subprocess.run(["tmux", "capture-pane", "-p", "-t", session], capture_output=True, text=True).stdout


def wait_for(session, text, timeout):
    end = time.time() + timeout
    while time.time() < end:
        if text in screen(session):
            return True
        time.sleep(0.1)
    return False


def summary(name, values):
    ms = sorted(v * 1000 for v in values if v is not None)
    if len(ms) < 5:
        return "%-8s too few outputs (%d)" % (name, len(ms))
    q = statistics.quantiles(ms, n=4)
    return "%-8s median %6.2f ms  quartiles %6.2f .. %6.2f ms  (%d runs)" % (name, statistics.median(ms), q[0],
                                                                           q[2], len(ms))


def measure(control, session, options):
    """Each key's times, the move undone after each."""
    times = {}
    for key in options.keys.split(","):
        times[key] = []
        for _ in range(options.runs):
            times[key].append(control.key_to_output(key))
            control.key_to_output(UNDO.get(key, key))
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("binary")
    parser.add_argument("--group", default="ravlok.test.over.big")
    parser.add_argument("--runs", type=int, default=25)
    parser.add_argument("--keys", default="Down,PgDn,End")
    parser.add_argument("--ready", default="Re: Big thread", help="text that shows once the list is open")
    parser.add_argument("--sort", type=int, default=0, help="the list's sort order: 0 number, 1 thread, 2 reply trees")
    options = parser.parse_args()
    options.binary = os.path.abspath(options.binary)
    if shutil.which("tmux") is None:
        print("tmux is not installed", file=sys.stderr)
        return 2
    if options.group == "ravlok.test.over.big" and subprocess.run(
            ["/usr/bin/python3", os.path.join(ROOT, "tests", "inn", "over_threads.py"), "--big"]).returncode != 0:
        print("the demo INN or its big group is not there", file=sys.stderr)
        return 2

    work = tempfile.mkdtemp(prefix="ravlok-keys-")
    session = "ravlok-keys-" + uuid.uuid4().hex[:8]
    reference = session + "-less"
    control = None
    try:
        subprocess.run(["python3", os.path.join(ROOT, "scripts", "make_demo_prm.py"), work, "127.0.0.1"], check=True)
        if options.sort:
            # The parameter file's sort order, a 16-bit number at byte 291.
            with open(os.path.join(work, "RAVLOK.PRM"), "r+b") as f:
                f.seek(291)
                f.write(options.sort.to_bytes(2, "little"))
        newsrc = os.path.join(work, "newsrc")
        with open(newsrc, "w") as f:
            f.write(options.group + ":\n")
        subprocess.run([options.binary, "--dir=" + work, "--import-newsrc=" + newsrc], check=True,
                       stdout=subprocess.DEVNULL)
        env = dict(os.environ, TERM="xterm-256color")
        subprocess.run(["tmux", "new-session", "-d", "-s", session, "-x", "100", "-y", "30",
                        "cd %s && exec %s" % (work, options.binary)], check=True, env=env)
        if not wait_for(session, "Connect", 10):
            print("the reader did not start:\n" + screen(session), file=sys.stderr)
            return 1
        subprocess.run(["tmux", "send-keys", "-t", session, "C-Home"], check=True)
        if not wait_for(session, options.group, 20):
            print("no news-groups window:\n" + screen(session), file=sys.stderr)
            return 1
        time.sleep(0.5)
        subprocess.run(["tmux", "send-keys", "-t", session, "Enter"], check=True)
        # The list is open once its rows show.
        if not wait_for(session, options.ready, 60):
            print("no article list:\n" + screen(session), file=sys.stderr)
            return 1
        time.sleep(1.0)
        control = Control(session)
        measured = measure(control, session, options)
        control.close()
        control = None

        # less over as many lines, in a session of the same size.
        lines = os.path.join(work, "lines.txt")
        with open(lines, "w") as f:
            for n in range(1, 30001):
                f.write("%6d Re: Big thread %04d\n" % (n, n // 10))
        subprocess.run(["tmux", "new-session", "-d", "-s", reference, "-x", "100", "-y", "30",
                        "exec less " + lines], check=True, env=env)
        if not wait_for(reference, "Big thread", 10):
            print("less did not start", file=sys.stderr)
            return 1
        control = Control(reference)
        plain = measure(control, reference, options)
        for key in measured:
            print("ravlok " + summary(key, measured[key]))
            print("less   " + summary(key, plain[key]))
        return 0
    finally:
        if control:
            control.close()
        for name in (session, reference):
            subprocess.run(["tmux", "kill-session", "-t", name], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
