"""The test programs pass while another news server holds port 119.

A network namespace of its own (with only a loopback device) gets a news
server on 0.0.0.0:119 that is not the demo INN, and every test program given
on the command line runs there. The scripted peers listen on free ports and
must not notice it; the tests of the demo INN must skip and say why.

    test_port_119_taken.py [-v] PROGRAM...
"""

import concurrent.futures
import fcntl
import os
import socket
import struct
import subprocess
import sys
import threading
import unittest

SHARDS = 4  # each program runs in this many parts at once, to keep it short
NOT_OURS = "it is not the demo INN"


def bring_loopback_up():
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with socket.socket() as s:
        request = struct.pack("16sH", b"lo", 0)
        flags = struct.unpack("16sH", fcntl.ioctl(s, siocgifflags, request)[:18])[1]
        fcntl.ioctl(s, siocsifflags, struct.pack("16sH", b"lo", flags | iff_up))


class ForeignNewsServer:
    """Greets like a news server and has none of the demo groups."""

    def __init__(self):
        self.connections = 0
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("0.0.0.0", 119))
        self.sock.listen(64)
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            conn, _ = self.sock.accept()
            self.connections += 1
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    @staticmethod
    def serve(conn):
        with conn, conn.makefile("rwb") as f:
            try:
                f.write(b"200 news.other.example ready\r\n")
                f.flush()
                for line in f:
                    word = line.split(b" ", 1)[0].strip().upper()
                    reply = {b"QUIT": b"205 bye", b"MODE": b"200 reader", b"GROUP": b"411 no such group"}
                    f.write(reply.get(word, b"500 what?") + b"\r\n")
                    f.flush()
                    if word == b"QUIT":
                        return
            except OSError:
                pass


def run_inside(programs):
    """In the namespace: the foreign server up, then every program."""
    bring_loopback_up()
    server = ForeignNewsServer()
    jobs = [(p, i) for p in programs for i in range(SHARDS)]

    def run(job):
        program, shard = job
        env = dict(os.environ, GTEST_TOTAL_SHARDS=str(SHARDS), GTEST_SHARD_INDEX=str(shard))
        r = subprocess.run([program], env=env, capture_output=True, text=True, timeout=200)
        return program, shard, r.returncode, r.stdout + r.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(len(jobs), 32)) as pool:
        for program, shard, code, output in pool.map(run, jobs):
            name = f"{os.path.basename(program)} part {shard + 1} of {SHARDS}"
            if code != 0:
                failed += 1
                print(f"FAILED {name} (exit {code}):\n{output}")
            else:
                lines = output.splitlines()
                for i, line in enumerate(lines):
                    if line.startswith("[  SKIPPED ]") and "ms)" in line:
                        print(f"{name}: {line[13:]}: {lines[i - 1] if i else ''}")
    print(f"the foreign server on 0.0.0.0:119 took {server.connections} connections")
    return 1 if failed else 0


def namespace_command():
    """How to enter a network namespace of one's own, or None and why not."""
    tries = [["unshare", "--net"]] if os.geteuid() == 0 else []
    tries.append(["unshare", "--user", "--map-root-user", "--net"])
    why = ""
    for prefix in tries:
        try:
            r = subprocess.run(prefix + ["true"], capture_output=True, text=True, timeout=20)
        except (OSError, subprocess.TimeoutExpired) as e:
            why = str(e)
            continue
        if r.returncode == 0:
            return prefix, ""
        why = r.stderr.strip()
    return None, why


PROGRAMS = []


class PortTaken(unittest.TestCase):
    def test_programs_pass_beside_a_foreign_news_server_on_0_0_0_0_119(self):
        self.assertTrue(PROGRAMS, "no test programs were named")
        prefix, why = namespace_command()
        if prefix is None:
            self.skipTest(f"no network namespace can be made here ({why})")
        r = subprocess.run(
            prefix + [sys.executable, os.path.abspath(__file__), "--inside"] + PROGRAMS,
            capture_output=True,
            text=True,
            timeout=240,
        )
        print(r.stdout[-20000:], r.stderr[-5000:], sep="\n")
        self.assertEqual(r.returncode, 0, "a test program failed beside the foreign server; see above")
        # The tests of the demo INN met the foreign server and stood down.
        self.assertIn(NOT_OURS, r.stdout)
        self.assertNotIn("took 0 connections", r.stdout)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--inside":
        sys.exit(run_inside(sys.argv[2:]))
    PROGRAMS = [a for a in sys.argv[1:] if os.path.isabs(a)]
    unittest.main(argv=[sys.argv[0]] + [a for a in sys.argv[1:] if not os.path.isabs(a)])
