#!/usr/bin/env python3
"""Test articles for mailing, on the local INN (127.0.0.1:119).

    tests/inn/mail.py [--host 127.0.0.1] [--port 119]

Makes the group ravlok.test.mail.list (ctlinnd newgroup, as root) and posts
each article below once, by NNTP POST; an article whose Message-ID the
server already has is left alone, so running it again changes nothing.
Exits 0 when the group and every article are there, 2 when the server does
not answer or the group is missing and this is not root, 1 on any other
failure. Standard library only.

The first article's author is at 127.0.0.29, the loopback address where the
in-process mail test runs its SMTP server, so that a follow-up's recipient
defaults to a host that takes mail.
"""

import argparse
import email.utils
import os
import socket
import subprocess
import sys

CTLINND = "/usr/lib/news/bin/ctlinnd"
CRLF = b"\r\n"
GROUP = "ravlok.test.mail.list"

# Each article: Message-ID, From, subject, body lines.
ARTICLES = [
    ("<mail.1@mail.ravlok.example.net>", "Ann Author <ann@127.0.0.29>", "Engines by mail",
     [b"The engine runs.", b"", b"It needs coal."]),
    ("<mail.2@mail.ravlok.example.net>", "Carl Second <carl@example.net>", "Second article for mail",
     [b"The article read after mailing."]),
]


class Server:
    def __init__(self, host, port):
        self.sock = socket.create_connection((host, port), timeout=20)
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

    def has_group(self):
        if not self.command(b"LIST ACTIVE " + GROUP.encode()).startswith(b"215"):
            return False
        found = False
        while True:
            text = self.line()
            if text == b".":
                return found
            found = found or text.split(b" ")[0].decode() == GROUP

    def has(self, message_id):
        return self.command(b"STAT " + message_id.encode()).startswith(b"223")

    def post(self, message_id, author, subject, body):
        reply = self.command(b"POST")
        if not reply.startswith(b"340"):
            raise RuntimeError("POST: %r" % reply)
        head = [
            b"From: " + author.encode(),
            b"Newsgroups: " + GROUP.encode(),
            b"Subject: " + subject.encode(),
            b"Message-ID: " + message_id.encode(),
            b"Date: " + email.utils.formatdate(usegmt=True).encode(),
            b"",
        ]
        # RFC 3977 3.1.1: a line that begins with "." is sent with one more.
        text = b"".join((b"." + l if l.startswith(b".") else l) + CRLF for l in head + body)
        self.sock.sendall(text + b"." + CRLF)
        reply = self.line()
        if not reply.startswith(b"240"):
            raise RuntimeError("posting %s: %r" % (message_id, reply))

    def close(self):
        try:
            self.command(b"QUIT")
        except (OSError, RuntimeError):
            pass
        self.sock.close()


def main():
    parser = argparse.ArgumentParser(description="Posts the mail tests' articles to INN.")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=119)
    options = parser.parse_args()
    try:
        server = Server(options.host, options.port)
    except (OSError, RuntimeError) as e:
        print("mail.py: no news server on %s:%d (%s)" % (options.host, options.port, e), file=sys.stderr)
        return 2
    try:
        if not server.has_group():
            if os.geteuid() != 0:
                print("mail.py: the group %s is missing; making it needs root" % GROUP, file=sys.stderr)
                return 2
            subprocess.run([CTLINND, "-s", "newgroup", GROUP, "y", "news"], check=True)
            # The reader server sees new groups on a fresh connection.
            server.close()
            server = Server(options.host, options.port)
        for message_id, author, subject, body in ARTICLES:
            if not server.has(message_id):
                server.post(message_id, author, subject, body)
        return 0
    except (OSError, RuntimeError, subprocess.CalledProcessError) as e:
        print("mail.py: %s" % e, file=sys.stderr)
        return 1
    finally:
        server.close()


if __name__ == "__main__":
    sys.exit(main())
