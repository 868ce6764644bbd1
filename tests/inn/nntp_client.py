"""The small NNTP client the INN set-up scripts share: connect in reader
mode, send commands, read multi-line replies, post articles; and the
making of groups and cancelling of articles, which only root may do.

Set-up scripts may run at the same time (tests started together, two
checkouts on one machine). Each first only looks; the first change it has
to make (a group, a post, a cancel) raises NeedsLock, and run() then takes
the script's lock file for the server's host and port and does the work
again under it, so two of them never post the same article."""
import argparse
import email.utils
import fcntl
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

CRLF = b"\r\n"
CTLINND = "/usr/lib/news/bin/ctlinnd"
# How long an article just posted may take to show.
READ_BACK_SECONDS = 20


class NeedsLock(Exception):
    """Raised at the first change a script makes before it holds its lock."""


def fill_group(server, group, ids, post, cancelled=()):
    """Makes group when the server lacks it and posts, by post(index), each
    article of ids (index: Message-ID) that it does not hold; those indexes
    in cancelled are posted only into a new group, and then cancelled.
    Returns 0, or 2 (said on standard error) when that needs root."""
    if server.group(group) is None:
        if not server.make_groups([group]):
            print("%s is missing and only root can make it" % group, file=sys.stderr)
            return 2
        server.reopen()
    have = server.overview(group)
    missing = [i for i, message_id in sorted(ids.items()) if message_id not in have]
    # Cancelled ones stay cancelled: they are posted only into an empty group.
    if have:
        missing = [i for i in missing if i not in cancelled]
    for index in missing:
        post(index)
    gone = [ids[i] for i in sorted(cancelled) if i in missing or ids[i] in have]
    if gone and not server.cancel(gone):
        print("only root can cancel articles", file=sys.stderr)
        return 2
    return 0


class NntpClient:
    # Whether this connection may change the server: set by run() once the
    # script holds its lock.
    writing = False

    def __init__(self, host, port, timeout=20):
        self.address = (host, port)
        self.timeout = timeout
        self.sock = socket.create_connection((host, port), timeout=timeout)
        self.file = self.sock.makefile("rb")
        greeting = self.line()
        if not greeting.startswith(b"20"):
            raise RuntimeError("greeting %r" % greeting)
        self.command(b"MODE READER")

    def line(self):
        text = self.file.readline()
        if not text:
            raise RuntimeError("the server closed the connection")
        return text.rstrip(b"\r\n")

    def command(self, text):
        self.sock.sendall(text + CRLF)
        return self.line()

    def lines(self):
        """The lines of a multi-line reply, to its ".", leading dots undone."""
        result = []
        while True:
            text = self.line()
            if text == b".":
                return result
            result.append(text[1:] if text.startswith(b"..") else text)

    def group(self, name):
        """(first, last, count) of the group, or None when the server lacks it."""
        reply = self.command(b"GROUP " + name.encode())
        if reply.startswith(b"411"):
            return None
        if not reply.startswith(b"211"):
            raise RuntimeError("GROUP %s: %r" % (name, reply))
        _, count, first, last = reply.split()[:4]
        return int(first), int(last), int(count)

    def overview(self, name):
        """{message-id: number} of what the group holds, from OVER."""
        found = self.group(name)
        if found is None or found[2] == 0:
            return {}
        reply = self.command(b"OVER %d-%d" % (found[0], found[1]))
        if reply.startswith(b"423"):
            return {}
        if not reply.startswith(b"224"):
            raise RuntimeError("OVER: %r" % reply)
        ids = {}
        for text in self.lines():
            fields = text.split(b"\t")
            if len(fields) > 4:
                ids[fields[4].decode(errors="replace")] = int(fields[0])
        return ids

    def has(self, message_id):
        return self.command(b"STAT " + message_id.encode()).startswith(b"223")

    def wait_for(self, message_id, seconds=READ_BACK_SECONDS):
        """True once the server has the article, asked again until the
        deadline: one just posted may take a moment to show."""
        deadline = time.monotonic() + seconds
        while not self.has(message_id):
            if time.monotonic() > deadline:
                return False
            time.sleep(0.1)
        return True

    def make_groups(self, names):
        """Makes the groups with ctlinnd; False, making none, when this is not root."""
        if os.geteuid() != 0:
            return False
        self.must_hold_lock()
        for name in names:
            subprocess.run([CTLINND, "-s", "newgroup", name, "y", "news"], check=True)
        return True

    def cancel(self, message_ids):
        """Cancels the articles with ctlinnd, each once it shows; False,
        cancelling none, when this is not root."""
        if os.geteuid() != 0:
            return False
        self.must_hold_lock()
        for message_id in message_ids:
            if not self.wait_for(message_id):
                raise RuntimeError("%s was posted but never showed, so it cannot be cancelled" % message_id)
            subprocess.run([CTLINND, "-s", "cancel", message_id], check=True)
        return True

    def must_hold_lock(self):
        if not self.writing:
            raise NeedsLock()

    def post_lines(self, lines, what="posting"):
        """Posts an article given as its lines, header block included. A
        refusal as a duplicate is success when the server then has it."""
        self.must_hold_lock()
        reply = self.command(b"POST")
        if not reply.startswith(b"340"):
            raise RuntimeError("POST: %r" % reply)
        # RFC 3977 3.1.1: a line that begins with "." is sent with one more.
        text = b"".join((b"." + l if l.startswith(b".") else l) + CRLF for l in lines)
        self.sock.sendall(text + b"." + CRLF)
        reply = self.line()
        if reply.startswith(b"240"):
            return
        message_id = message_id_of(lines)
        if re.match(rb"(441 )?435\b", reply) and message_id and self.wait_for(message_id):
            return
        raise RuntimeError("%s: %r" % (what, reply))

    def post(self, group, message_id, author, subject, body):
        head = [
            b"From: " + author.encode(),
            b"Newsgroups: " + group.encode(),
            b"Subject: " + subject.encode(),
            b"Message-ID: " + message_id.encode(),
            b"Date: " + email.utils.formatdate(usegmt=True).encode(),
            b"",
        ]
        self.post_lines(head + body, "posting %s" % message_id)

    def close(self):
        try:
            self.command(b"QUIT")
        except (OSError, RuntimeError):
            pass
        self.sock.close()

    def reopen(self):
        """A fresh connection: the reader server sees new groups only on one."""
        self.close()
        NntpClient.__init__(self, *self.address, timeout=self.timeout)


def message_id_of(lines):
    """The Message-ID of an article given as its lines, or None."""
    for line in lines:
        if not line:
            return None
        name, _, value = line.partition(b":")
        if name.lower() == b"message-id":
            return value.strip().decode(errors="replace")
    return None


def lock_file(script, host, port):
    """An open file whose exclusive lock is the script's for that server.
    Opened without creating first, so that one another user made stays
    usable and no link planted under the name is followed."""
    path = os.path.join(tempfile.gettempdir(), "ravlok-inn-%s-%s-%d.lock" % (
        re.sub(r"[^A-Za-z0-9_.-]", "_", script), re.sub(r"[^A-Za-z0-9_.:-]", "_", host), port))
    try:
        return os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC)
    except FileNotFoundError:
        pass
    try:
        fd = os.open(path, os.O_RDONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o644)
        os.fchmod(fd, 0o644)
        return fd
    except FileExistsError:
        return os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC)


def options(description):
    """The command line every set-up script takes: --host and --port."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=119)
    return parser


def run(script, host, port, work, client=NntpClient, timeout=20):
    """Connects to host:port and returns work(server): 2 when no server
    answers, 1 on a failure, either said on standard error. work looks
    first; when it has something to change it runs again from the start,
    under the script's lock for host:port (see NeedsLock)."""
    try:
        server = client(host, port, timeout=timeout)
    except (OSError, RuntimeError) as e:
        print("%s: no news server on %s:%d (%s)" % (script, host, port, e), file=sys.stderr)
        return 2
    lock = None
    try:
        try:
            return work(server)
        except NeedsLock:
            pass
        lock = lock_file(script, host, port)
        fcntl.flock(lock, fcntl.LOCK_EX)
        # What another run made meanwhile shows only on a new connection.
        server.reopen()
        server.writing = True
        return work(server)
    except (OSError, RuntimeError, subprocess.CalledProcessError) as e:
        print("%s: %s" % (script, e), file=sys.stderr)
        return 1
    finally:
        server.close()
        if lock is not None:
            os.close(lock)


def seed(server, group):
    """Posts one article into a group the tests post into, once. INN's
    reader server does not see the articles of a group that had none when
    the connection began using the server's overview, so a test that posts
    and reads back on one connection needs the group to hold one already."""
    message_id = "<seed.%s@ravlok.example.net>" % group
    if not server.has(message_id):
        server.post(group, message_id, "Ravlok Tests <tests@example.net>", "The first article of " + group,
                    [b"Posted so that the tests' posts show at once."])


def ensure_groups(server, groups, script):
    """Makes those of the groups the server lacks, on a fresh connection
    after; 2 (said on standard error) when that needs root, else 0."""
    missing = [g for g in groups if server.group(g) is None]
    if not missing:
        return 0
    if not server.make_groups(missing):
        print("%s: groups %s are missing; making them needs root" % (script, ", ".join(missing)),
              file=sys.stderr)
        return 2
    server.reopen()
    return 0
