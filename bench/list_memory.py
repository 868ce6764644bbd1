#!/usr/bin/env python3
"""Resident memory per listed article, measured from outside the program.

    bench/list_memory.py BINARY [--groups ravlok.test.over.big,ravlok.test.over.huge]
                         [--runs 5]

Runs the reader (BINARY) in a tmux session of its own against the demo INN
(127.0.0.1:119) with one group subscribed, reads its resident set size
(VmRSS in /proc) once the news-groups window stands, opens the group's
article list (every article unread), waits for its rows and reads it again.
The difference over the number of articles is the memory per listed
article; the texts the list keeps of each article (the list line, author,
thread subject, Message-ID, References and the overview fields, each as
the reader cuts it) are worked out from the group's OVER reply, and what
is left beyond them is printed beside it. Medians of RUNS runs per group.
The groups come from tests/inn/over_threads.py --big --huge (30,000 and
100,000 articles); the header cache is off (cache_size_mb = 0). Standard library only; ends only the tmux sessions it
started.
"""

import argparse
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from key_latency import screen, wait_for  # noqa: E402

MAX_LIST_TEXT = 75
MAX_AUTHOR = 25
MAX_BASE_SUBJECT = 75


def author(sender):
    """The name the list shows for a From header, as the reader takes it."""
    m = re.match(r'^\s*"?([^"<]*?)"?\s*<[^>]*>\s*$', sender)
    if m and m.group(1):
        return m.group(1)
    m = re.match(r'^\s*\S+\s*\((.*)\)\s*$', sender)
    if m and m.group(1):
        return m.group(1)
    return sender.strip()


def text_bytes(group):
    """The number of articles and the bytes of the texts the list keeps of
    them, from the group's OVER reply."""
    with socket.create_connection(("127.0.0.1", 119), timeout=60) as s:
        f = s.makefile("rb")
        f.readline()
        s.sendall(("GROUP %s\r\n" % group).encode())
        reply = f.readline().split()
        if reply[0] != b"211":
            raise SystemExit("%s: %r" % (group, reply))
        s.sendall(b"OVER %s-%s\r\n" % (reply[2], reply[3]))
        if not f.readline().startswith(b"224"):
            raise SystemExit("%s: no overview" % group)
        count = total = 0
        for line in iter(f.readline, b".\r\n"):
            fields = line.rstrip(b"\r\n").decode("latin-1").split("\t")
            number, subject, sender, date, message_id, references, size, lines = fields[:8]
            base = subject[4:] if subject.startswith("Re: ") else subject
            total += min(len(" %s %s" % (number, subject)), MAX_LIST_TEXT)
            total += min(len(author(sender)) or 1, MAX_AUTHOR)
            total += min(len(base), MAX_BASE_SUBJECT)
            total += len(message_id) + len(references)
            total += len("\t".join([subject, sender, date, size, lines] + fields[8:])) + 1
            count += 1
        return count, total


def rss(pid):
    with open("/proc/%s/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def one_run(binary, group):
    """Resident bytes before and after the list of group opened."""
    work = tempfile.mkdtemp(prefix="ravlok-memory-")
    session = "ravlok-memory-" + uuid.uuid4().hex[:8]
    try:
        subprocess.run(["python3", os.path.join(ROOT, "scripts", "make_demo_prm.py"), work, "127.0.0.1"], check=True)
        newsrc = os.path.join(work, "newsrc")
        with open(newsrc, "w") as f:
            f.write(group + ":\n")
        subprocess.run([binary, "--dir=" + work, "--import-newsrc=" + newsrc], check=True, stdout=subprocess.DEVNULL)
        # The list alone: no header cache (SQLite's pages are no article's).
        with open(os.path.join(work, "RAVLOK.INI"), "w") as f:
            f.write("cache_size_mb = 0\n")
        env = dict(os.environ, TERM="xterm-256color")
        subprocess.run(["tmux", "new-session", "-d", "-s", session, "-x", "100", "-y", "30",
                        "cd %s && exec %s" % (work, binary)], check=True, env=env)
        if not wait_for(session, "Connect", 10):
            raise SystemExit("the reader did not start:\n" + screen(session))
        subprocess.run(["tmux", "send-keys", "-t", session, "C-Home"], check=True)
        if not wait_for(session, group, 20):
            raise SystemExit("no news-groups window:\n" + screen(session))
        time.sleep(1.0)
        pid = subprocess.run(["tmux", "display-message", "-p", "-t", session, "#{pane_pid}"], capture_output=True,
                             text=True, check=True).stdout.strip()
        before = rss(pid)
        subprocess.run(["tmux", "send-keys", "-t", session, "Enter"], check=True)
        if not wait_for(session, "Re: ", 120):
            raise SystemExit("no article list:\n" + screen(session))
        time.sleep(1.5)
        return before, rss(pid)
    finally:
        subprocess.run(["tmux", "kill-session", "-t", session], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("binary")
    parser.add_argument("--groups", default="ravlok.test.over.big,ravlok.test.over.huge")
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()
    binary = os.path.abspath(options.binary)
    if shutil.which("tmux") is None:
        print("tmux is not installed", file=sys.stderr)
        return 2
    if subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tests", "inn", "over_threads.py"), "--big",
                       "--huge"]).returncode != 0:
        print("the demo INN or its big groups are not there", file=sys.stderr)
        return 2
    for group in options.groups.split(","):
        count, text = text_bytes(group)
        grown = []
        for _ in range(options.runs):
            before, after = one_run(binary, group)
            grown.append(after - before)
        per = statistics.median(grown) / count
        print("%-24s %6d articles  resident +%5.1f MB (median of %d)  per article %5.1f B: text %5.1f B, "
              "beyond it %5.1f B" % (group, count, statistics.median(grown) / 1e6, len(grown), per,
                                     text / count, per - text / count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
