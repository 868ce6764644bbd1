#!/usr/bin/env python3
"""Groups of the server group list's benchmark in the local INN.

    server_groups.py [--groups N]   make sure N groups named
                                    ravlok.test.servergroups.bench.NNNNNN exist
    server_groups.py --remove       remove every one of them again

Idempotent: only the groups missing from INN's active file are added. Many
groups at once go through INN's mod-active, which pauses the server for the
one rewrite of the active file (a newgroup each would rewrite it every time).
Needs root and INN answering on 127.0.0.1:119; says why and exits 2 when not.
Standard library only.
"""

import argparse
import os
import socket
import subprocess
import sys

NEWSBIN = "/usr/lib/news/bin"
PREFIX = "ravlok.test.servergroups.bench."


def bench_name(i):
    return "%s%06d" % (PREFIX, i)


def inn_answers():
    try:
        with socket.create_connection(("127.0.0.1", 119), timeout=3) as s:
            return s.recv(3) in (b"200", b"201")
    except OSError:
        return False


def active_path():
    out = subprocess.run([NEWSBIN + "/innconfval", "pathdb"], check=True, capture_output=True, text=True)
    return os.path.join(out.stdout.strip(), "active")


def existing_groups():
    with open(active_path(), "rb") as f:
        return {line.split(b" ", 1)[0].decode("latin-1") for line in f if line.strip()}


def mod_active(lines):
    """Hands ctlinnd-style lines to mod-active as the news user."""
    if not lines:
        return
    result = subprocess.run(["su", "-s", "/bin/sh", "news", "-c", NEWSBIN + "/mod-active"],
                            input="".join(lines).encode(), stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.stderr.write(result.stderr.decode(errors="replace"))
        raise SystemExit("server_groups.py: mod-active failed")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--groups", type=int, default=100000, help="how many benchmark groups")
    parser.add_argument("--remove", action="store_true", help="remove the benchmark groups")
    options = parser.parse_args()

    if os.geteuid() != 0:
        print("server_groups.py: not root, so no groups can be made in INN", file=sys.stderr)
        return 2
    if not inn_answers():
        print("server_groups.py: INN does not answer on 127.0.0.1:119 (scripts/inn.sh start)", file=sys.stderr)
        return 2

    have = existing_groups()
    if options.remove:
        gone = sorted(g for g in have if g.startswith(PREFIX))
        mod_active(["ctlinnd rmgroup %s\n" % g for g in gone])
        print("removed %d groups" % len(gone))
        return 0

    wanted = [bench_name(i) for i in range(options.groups)]
    missing = [g for g in wanted if g not in have]
    mod_active(["ctlinnd newgroup %s y news\n" % g for g in missing])
    print("%d benchmark groups present, %d added" % (len(wanted), len(missing)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
