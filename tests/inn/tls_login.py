#!/usr/bin/env python3
"""INN's reader server with TLS and a login, for the TLS and login tests.

    tests/inn/tls_login.py setup    make ravlok.test.tls.* on the local INN
                                    (127.0.0.1:119) and post its article once
    tests/inn/tls_login.py serve    start two nnrpd of our own and keep them
                                    until standard input closes (or SIGTERM)

serve makes a scratch directory with a throw-away certificate authority and a
server certificate for 127.0.0.1 (tests/peers/test_ca.py), an inn.conf copied
from the system's with the TLS settings added, a readers.conf whose only
access needs a login checked by INN's ckpasswd against a password file of its
own, and starts nnrpd standalone on two free loopback ports: one with TLS
from the first byte (-S), one offering STARTTLS. Nothing of the system INN is
changed; the nnrpd post through the system INN's socket. When both answer it
prints one line

    READY <tls port> <starttls port> <authority file> <user> <password>

and waits; then it ends the nnrpd it started (by their pids) and removes the
scratch directory. Needs root (nnrpd then runs as news). Exit codes: 0 done,
2 INN or root missing, 1 any other failure. Standard library only.
"""

import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from nntp_client import ensure_groups, run, seed

NEWSBIN = "/usr/lib/news/bin"
NNRPD = NEWSBIN + "/nnrpd"
CKPASSWD = NEWSBIN + "/auth/passwd/ckpasswd"
INNCONFVAL = NEWSBIN + "/innconfval"
HERE = os.path.dirname(os.path.abspath(__file__))
TEST_CA = os.path.join(HERE, "..", "peers", "test_ca.py")

USER = "ravlok-tls"
PASSWORD = "tls test secret"

READ_GROUP = "ravlok.test.tls.read"
POST_GROUP = "ravlok.test.tls.post"
GROUPS = [READ_GROUP, POST_GROUP]
ARTICLE_ID = "<tls.1@tls.ravlok.example.net>"
ARTICLE_BODY = [b"This article was read over TLS.", b"ravlok-tls-marker"]

READERS_CONF = """# Written by ravlok tests/inn/tls_login.py: every reader logs in.
auth "login" {{
    hosts: "*"
    auth: "ckpasswd -f {passwd}"
}}
access "login" {{
    users: "{user}"
    newsgroups: "*"
    access: RPA
}}
"""


def say(text):
    print("tls_login.py: %s" % text, file=sys.stderr)


def setup():
    """The groups and the article the TLS readers read, on the system INN."""

    def work(server):
        result = ensure_groups(server, GROUPS, "tls_login.py")
        if result:
            return result
        if not server.has(ARTICLE_ID):
            server.post(READ_GROUP, ARTICLE_ID, "Ravlok TLS Tests <tls@example.net>", "Read over TLS", ARTICLE_BODY)
        seed(server, POST_GROUP)
        return 0

    return run("tls_login.py", "127.0.0.1", 119, work)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def answers(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def write_inn_conf(scratch, run_dir, ca_dir):
    """The system's inn.conf with our run directory and TLS files."""
    with open("/etc/news/inn.conf") as f:
        kept = [l for l in f if not l.startswith(("pathrun:", "tlscapath:", "tlscertfile:", "tlskeyfile:",
                                                  "tlscafile:", "nnrpdloadlimit:"))]
    # A machine busy with other tests must not make nnrpd turn readers away.
    kept += ["nnrpdloadlimit: 0\n"]
    kept += ["pathrun: %s\n" % run_dir, "tlscapath: %s\n" % ca_dir,
             "tlscertfile: %s/server.pem\n" % ca_dir, "tlskeyfile: %s/server.key\n" % ca_dir]
    path = os.path.join(scratch, "inn.conf")
    with open(path, "w") as f:
        f.writelines(kept)
    return path


def serve():
    if os.geteuid() != 0:
        say("starting nnrpd needs root")
        return 2
    if not os.access(NNRPD, os.X_OK) or not os.access(CKPASSWD, os.X_OK):
        say("INN's nnrpd or ckpasswd is not installed")
        return 2
    news = pwd.getpwnam("news")
    system_run = subprocess.run([INNCONFVAL, "pathrun"], capture_output=True, text=True).stdout.strip()
    scratch = tempfile.mkdtemp(prefix="ravlok-tls-inn-")
    children = []
    try:
        ca_dir = os.path.join(scratch, "ca")
        subprocess.run([sys.executable, TEST_CA, ca_dir], check=True)
        run_dir = os.path.join(scratch, "run")
        os.mkdir(run_dir)
        # nnrpd hands posts to innd through this socket of the system INN.
        os.symlink(os.path.join(system_run, "nntpin"), os.path.join(run_dir, "nntpin"))
        inn_conf = write_inn_conf(scratch, run_dir, ca_dir)
        hashed = subprocess.run(["openssl", "passwd", "-6", "-stdin"], input=PASSWORD, capture_output=True,
                                text=True, check=True).stdout.strip()
        passwd = os.path.join(scratch, "passwd")
        with open(passwd, "w") as f:
            f.write("%s:%s\n" % (USER, hashed))
        readers = os.path.join(scratch, "readers.conf")
        with open(readers, "w") as f:
            f.write(READERS_CONF.format(passwd=passwd, user=USER))
        for root, dirs, files in os.walk(scratch):
            for name in dirs + files:
                os.lchown(os.path.join(root, name), news.pw_uid, news.pw_gid)
        os.chown(scratch, news.pw_uid, news.pw_gid)
        os.chmod(scratch, 0o755)

        env = dict(os.environ, INNCONF=inn_conf)
        ports = [free_port(), free_port()]
        for port, tls in zip(ports, [True, False]):
            argv = [NNRPD, "-D", "-f", "-n", "-b", "127.0.0.1", "-p", str(port), "-c", readers]
            if tls:
                argv.append("-S")
            children.append(subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL))
        deadline = time.monotonic() + 10
        while not all(answers(p) for p in ports):
            if time.monotonic() > deadline or any(c.poll() is not None for c in children):
                say("nnrpd did not start")
                return 1
            time.sleep(0.05)
        print("READY %d %d %s %s %s" % (ports[0], ports[1], os.path.join(ca_dir, "ca.pem"), USER, PASSWORD),
              flush=True)
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
        sys.stdin.read()
        return 0
    except (OSError, subprocess.CalledProcessError) as e:
        say(str(e))
        return 1
    finally:
        for child in children:
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(5)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("setup", "serve"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    return setup() if sys.argv[1] == "setup" else serve()


if __name__ == "__main__":
    sys.exit(main())
