#!/usr/bin/env python3
"""What a big paste into a short field costs: the real binary in tmux, Session
Setup open on the News Server field (64 characters), SIZE bytes pasted
through tmux's paste buffer and a Tab behind them. Times from the paste to
the Tab's arrival (the cursor leaves the field's row) and reads the
program's memory before and after (VmRSS, VmHWM of /proc/PID/status).

    bench/paste_into_field.py BINARY [BINARY ...] [--size 10485760] [--runs 5]

Prints one line per run and the medians per binary; give two binaries (say
a build of main and one of the branch) to compare them in the same run."""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from tmux_session import TmuxSession, make_workdir, remove_workdir  # noqa: E402


def memory(pid):
    """VmRSS and VmHWM in kB."""
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for row in f:
            key, _, rest = row.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0])
    return values["VmRSS"], values["VmHWM"]


def cursor_row(t):
    out = subprocess.run(["tmux", "display", "-p", "-t", t.name, "#{cursor_y}"], check=True,
                         capture_output=True, text=True)
    return int(out.stdout)


def one_run(binary, paste_file, timeout):
    d = make_workdir(prm_server="127.0.0.1")
    t = TmuxSession(binary, d, cols=100, rows=30)
    try:
        t.wait_for("--- Ready to Connect to news server.")
        t.keys("M-t")
        t.wait_for("Session Setup")
        pid = t.pid()
        field = cursor_row(t)
        rss_before, _ = memory(pid)
        buffer = "bench-" + t.name
        subprocess.run(["tmux", "load-buffer", "-b", buffer, paste_file], check=True)
        start = time.monotonic()
        subprocess.run(["tmux", "paste-buffer", "-d", "-b", buffer, "-t", t.name], check=True)
        subprocess.run(["tmux", "send-keys", "-t", t.name, "Tab"], check=True)
        while cursor_row(t) == field:
            if time.monotonic() - start > timeout:
                raise AssertionError("the Tab did not arrive within %d s" % timeout)
            time.sleep(0.01)
        seconds = time.monotonic() - start
        rss_after, peak = memory(pid)
        t.keys("Escape")
        t.keys("M-x")
        t.wait_exit(timeout=30)
        return seconds, rss_before, rss_after, peak
    finally:
        t.close()
        remove_workdir(d)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--size", type=int, default=10 * 1024 * 1024)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--timeout", type=int, default=120)
    options = parser.parse_args()
    with tempfile.NamedTemporaryFile(prefix="paste-", delete=False) as f:
        f.write(b"x" * options.size)
        paste_file = f.name
    try:
        for binary in map(os.path.abspath, options.binaries):
            results = []
            for run in range(options.runs):
                r = one_run(binary, paste_file, options.timeout)
                results.append(r)
                print("%s run %d: %.3f s, RSS %d kB before, %d kB after, peak %d kB" % ((binary, run + 1) + r))
            seconds, before, after, peak = (statistics.median(x) for x in zip(*results))
            print("%s median of %d: %.3f s, RSS %d kB before, %d kB after (+%d kB), peak %d kB"
                  % (binary, options.runs, seconds, before, after, after - before, peak))
    finally:
        os.unlink(paste_file)


if __name__ == "__main__":
    main()
