#!/usr/bin/env python3
"""Resident memory of the reader with a list open, measured from outside it.

    bench/list_memory.py BINARY [--groups ravlok.test.over.big,ravlok.test.over.huge]
                         [--runs 5] [--modes uncached,first,cached] [--maps] [--again]

Runs the reader (BINARY) in a tmux session of its own against the demo INN
(127.0.0.1:119) with one group subscribed, reads its resident set size
(VmRSS in /proc, and its anonymous, file and shared parts) once the
news-groups window stands, opens the group's article list (every article
unread), waits for its rows and reads it again. Each run is a process of
its own in a new directory, in three modes: uncached (cache_size_mb = 0),
first (the header cache empty: this open fills it) and cached (the cache
filled by an earlier run of the reader in that directory, which opened
the list and quit). With --again the list is opened and closed once
before, in the same process, and the second open is measured (first then
fills the cache and measures the list read from it, as in a session that
opens a new group twice). Printed per group and mode: the medians of RUNS runs of the resident memory at the groups, with
the list drawn, and what the list added; and each cached mode less the
uncached.

For the uncached list, the growth over the number of articles is the
memory per listed article; the texts the list keeps of each article (the
list line, author, thread subject, Message-ID, References and the overview
fields, each as the reader cuts it) are worked out from the group's OVER
reply, and what is left beyond them is printed beside it. --maps adds the
resident memory per mapped object (the heap, each library, the cache's
shared index). The groups come from tests/inn/over_threads.py --big
--huge (30,000 and 100,000 articles). Standard library only; ends only
the tmux sessions it started.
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


def status(pid):
    """VmRSS and its anonymous, file and shared parts, in bytes."""
    out = {}
    with open("/proc/%s/status" % pid) as f:
        for line in f:
            key = line.split(":")[0]
            if key in ("VmRSS", "RssAnon", "RssFile", "RssShmem"):
                out[key] = int(line.split()[1]) * 1024
    return out


def mappings(pid):
    """Resident bytes per mapped object (a file's base name, [heap], [anon]
    for the rest)."""
    out = {}
    name = None
    with open("/proc/%s/smaps" % pid) as f:
        for line in f:
            fields = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                name = os.path.basename(fields[5]) if len(fields) > 5 else "[anon]"
                if name.startswith("[stack"):
                    name = "[stack]"
            elif fields[0] == "Rss:":
                out[name] = out.get(name, 0) + int(fields[1]) * 1024
    return out


def start(binary, work, session, group):
    env = dict(os.environ, TERM="xterm-256color")
    subprocess.run(["tmux", "new-session", "-d", "-s", session, "-x", "100", "-y", "30",
                    "cd %s && exec %s" % (work, binary)], check=True, env=env)
    if not wait_for(session, "Connect", 10):
        raise SystemExit("the reader did not start:\n" + screen(session))
    subprocess.run(["tmux", "send-keys", "-t", session, "C-Home"], check=True)
    if not wait_for(session, group, 20):
        raise SystemExit("no news-groups window:\n" + screen(session))


def open_list(session):
    subprocess.run(["tmux", "send-keys", "-t", session, "Enter"], check=True)
    if not wait_for(session, "Re: ", 120):
        raise SystemExit("no article list:\n" + screen(session))


def quit_reader(session):
    """Alt-X, and the session's end once the reader is gone."""
    subprocess.run(["tmux", "send-keys", "-t", session, "M-x"], check=True)
    end = time.time() + 30
    while time.time() < end:
        if subprocess.run(["tmux", "has-session", "-t", session], capture_output=True).returncode != 0:
            return
        time.sleep(0.1)
    raise SystemExit("the reader did not quit:\n" + screen(session))


def close_list(session):
    """F3: the list closes and the news-groups window is back."""
    subprocess.run(["tmux", "send-keys", "-t", session, "F3"], check=True)
    end = time.time() + 30
    while time.time() < end:
        text = screen(session)
        if "News Groups" in text and "Re: " not in text:
            return
        time.sleep(0.1)
    raise SystemExit("the list did not close:\n" + screen(session))


def one_run(binary, group, mode, again):
    """The reader's memory at the news-groups window and with the list of
    group drawn, in a process of its own: uncached, first (the header
    cache empty, filled by this open) or cached (filled by an earlier run
    of the reader in the same directory); again: the list opened and
    closed once before in the same process (with first, that open filled
    the cache and the one measured reads it)."""
    work = tempfile.mkdtemp(prefix="ravlok-memory-")
    session = "ravlok-memory-" + uuid.uuid4().hex[:8]
    try:
        subprocess.run(["python3", os.path.join(ROOT, "scripts", "make_demo_prm.py"), work, "127.0.0.1"], check=True)
        newsrc = os.path.join(work, "newsrc")
        with open(newsrc, "w") as f:
            f.write(group + ":\n")
        subprocess.run([binary, "--dir=" + work, "--import-newsrc=" + newsrc], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(work, "RAVLOK.INI"), "w") as f:
            f.write("cache_size_mb = 0\n" if mode == "uncached" else "")
        if mode == "cached":
            start(binary, work, session, group)
            open_list(session)
            quit_reader(session)
            if not os.path.exists(os.path.join(work, "RAVLOK.DB")):
                raise SystemExit("the filling run left no header cache")
        start(binary, work, session, group)
        if again:
            open_list(session)
            close_list(session)
        time.sleep(1.0)
        pid = subprocess.run(["tmux", "display-message", "-p", "-t", session, "#{pane_pid}"], capture_output=True,
                             text=True, check=True).stdout.strip()
        window = status(pid)
        window_maps = mappings(pid)
        open_list(session)
        time.sleep(1.5)
        return window, status(pid), window_maps, mappings(pid)
    finally:
        subprocess.run(["tmux", "kill-session", "-t", session], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


def mb(value):
    return value / 1e6


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("binary")
    parser.add_argument("--groups", default="ravlok.test.over.big,ravlok.test.over.huge")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--modes", default="uncached,first,cached")
    parser.add_argument("--maps", action="store_true", help="the medians per mapped object too")
    parser.add_argument("--again", action="store_true", help="measure the second open of the list in a process")
    options = parser.parse_args()
    binary = os.path.abspath(options.binary)
    modes = options.modes.split(",")
    if not set(modes) <= {"uncached", "first", "cached"}:
        parser.error("--modes: uncached, first, cached")
    if shutil.which("tmux") is None:
        print("tmux is not installed", file=sys.stderr)
        return 2
    if subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tests", "inn", "over_threads.py"), "--big",
                       "--huge"]).returncode != 0:
        print("the demo INN or its big groups are not there", file=sys.stderr)
        return 2
    for group in options.groups.split(","):
        count, text = text_bytes(group)
        lists = {}
        for mode in modes:
            runs = [one_run(binary, group, mode, options.again) for _ in range(options.runs)]
            window = statistics.median(r[0]["VmRSS"] for r in runs)
            drawn = statistics.median(r[1]["VmRSS"] for r in runs)
            grown = statistics.median(r[1]["VmRSS"] - r[0]["VmRSS"] for r in runs)
            lists[mode] = (window, drawn, grown)
            parts = "  ".join("%s %5.2f" % (key[3:], mb(statistics.median(r[1][key] for r in runs)))
                              for key in ("RssAnon", "RssFile", "RssShmem"))
            print("%-24s %-8s %6d articles  resident at the groups %6.2f MB, list drawn %6.2f MB (%s), "
                  "list +%5.2f MB (medians of %d)" % (group, mode, count, mb(window), mb(drawn), parts, mb(grown),
                                                      len(runs)))
            if mode == "uncached":
                per = grown / count
                print("%-24s %-8s per article %5.1f B: text %5.1f B, beyond it %5.1f B" %
                      (group, mode, per, text / count, per - text / count))
            if options.maps:
                names = sorted({n for r in runs for n in r[3]})
                for name in names:
                    at_window = statistics.median(r[2].get(name, 0) for r in runs)
                    at_list = statistics.median(r[3].get(name, 0) for r in runs)
                    if at_list >= 64 * 1024 or at_window >= 64 * 1024:
                        print("    %-32s %8d KB at the groups, %8d KB list drawn" %
                              (name, at_window // 1024, at_list // 1024))
        for mode in ("first", "cached"):
            if mode in lists and "uncached" in lists:
                u, c = lists["uncached"], lists[mode]
                print("%-24s %s - uncached: at the groups %+5.2f MB, list drawn %+5.2f MB, list %+5.2f MB" %
                      (group, mode, mb(c[0] - u[0]), mb(c[1] - u[1]), mb(c[2] - u[2])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
