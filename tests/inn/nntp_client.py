"""The small NNTP client the INN set-up scripts share: connect in reader
mode, send commands, read multi-line replies, post articles; and the
making of groups and cancelling of articles, which only root may do."""
import argparse
import email.utils
import os
import socket
import subprocess
import sys

CRLF = b"\r\n"
CTLINND = "/usr/lib/news/bin/ctlinnd"


def make_groups(names):
    """Makes the groups with ctlinnd; False, making none, when this is not root."""
    if os.geteuid() != 0:
        return False
    for name in names:
        subprocess.run([CTLINND, "-s", "newgroup", name, "y", "news"], check=True)
    return True


def fill_group(server, group, ids, post, cancelled=()):
    """Makes group when the server lacks it and posts, by post(index), each
    article of ids (index: Message-ID) that it does not hold; those indexes
    in cancelled are posted only into a new group, and then cancelled.
    Returns 0, or 2 (said on standard error) when that needs root."""
    if server.group(group) is None and not make_groups([group]):
        print("%s is missing and only root can make it" % group, file=sys.stderr)
        return 2
    have = server.overview(group)
    missing = [i for i, message_id in sorted(ids.items()) if message_id not in have]
    # Cancelled ones stay cancelled: they are posted only into a new group.
    if have:
        missing = [i for i in missing if i not in cancelled]
    for index in missing:
        post(index)
    if cancelled:
        have = server.overview(group)
        for index in sorted(cancelled):
            if ids[index] in have:
                if os.geteuid() != 0:
                    print("only root can cancel articles", file=sys.stderr)
                    return 2
                subprocess.run([CTLINND, "-s", "cancel", ids[index]], check=True)
    return 0


class NntpClient:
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

    def post_lines(self, lines, what="posting"):
        """Posts an article given as its lines, header block included."""
        reply = self.command(b"POST")
        if not reply.startswith(b"340"):
            raise RuntimeError("POST: %r" % reply)
        # RFC 3977 3.1.1: a line that begins with "." is sent with one more.
        text = b"".join((b"." + l if l.startswith(b".") else l) + CRLF for l in lines)
        self.sock.sendall(text + b"." + CRLF)
        reply = self.line()
        if not reply.startswith(b"240"):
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


def options(description):
    """The command line every set-up script takes: --host and --port."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=119)
    return parser


def run(script, host, port, work, client=NntpClient, timeout=20):
    """Connects to host:port and returns work(server): 2 when no server
    answers, 1 on a failure, either said on standard error."""
    try:
        server = client(host, port, timeout=timeout)
    except (OSError, RuntimeError) as e:
        print("%s: no news server on %s:%d (%s)" % (script, host, port, e), file=sys.stderr)
        return 2
    try:
        return work(server)
    except (OSError, RuntimeError, subprocess.CalledProcessError) as e:
        print("%s: %s" % (script, e), file=sys.stderr)
        return 1
    finally:
        server.close()


def ensure_groups(server, groups, script):
    """Makes those of the groups the server lacks, on a fresh connection
    after; 2 (said on standard error) when that needs root, else 0."""
    missing = [g for g in groups if server.group(g) is None]
    if not missing:
        return 0
    if not make_groups(missing):
        print("%s: groups %s are missing; making them needs root" % (script, ", ".join(missing)),
              file=sys.stderr)
        return 2
    server.reopen()
    return 0
