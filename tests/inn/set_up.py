#!/usr/bin/env python3
"""Makes every INN test group and article a test run needs, once, before
the tests that read them (CTest runs it as the fixture of those tests).

    tests/inn/set_up.py

Runs each set-up script of this folder against the demo INN on
127.0.0.1:119, side by side (each holds its own lock), and says how each
went. Exits 0 when all is there; 77 (a skip) when the machine lacks what
they need: no demo INN answering, or groups missing and this not root;
1 when a script failed, with what it said. Standard library only.
"""

import concurrent.futures
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from demo_inn import demo_inn_missing  # noqa: E402

SKIP = 77
# The big groups of the benchmarks are left to them (--big).
SCRIPTS = [
    ["articles_list.py"],
    ["over_threads.py"],
    ["reading.py"],
    ["mime.py"],
    ["compose_post.py"],
    ["mail.py"],
    ["session.py"],
    ["scoring.py"],
    ["tls_login.py", "setup"],
]


def run(args):
    began = time.monotonic()
    done = subprocess.run([sys.executable, os.path.join(HERE, args[0])] + args[1:], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    return " ".join(args), done.returncode, done.stderr.strip(), time.monotonic() - began


def main():
    missing = demo_inn_missing()
    if missing:
        print("set_up.py: no INN test data made: %s" % missing)
        return SKIP
    lacking = failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(SCRIPTS)) as pool:
        for name, code, said, seconds in pool.map(run, SCRIPTS):
            state = {0: "ready", 2: "not made, the machine lacks what it needs"}.get(code, "FAILED (exit %d)" % code)
            print("%-22s %s in %.1f s%s" % (name, state, seconds, (": " + said) if said else ""))
            lacking += code == 2
            failed += code not in (0, 2)
    if failed:
        return 1
    return SKIP if lacking else 0


if __name__ == "__main__":
    sys.exit(main())
