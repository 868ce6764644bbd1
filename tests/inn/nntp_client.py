"""The small NNTP client the INN set-up scripts share: connect in reader
mode, send commands, read multi-line replies, post articles."""
import email.utils
import socket

CRLF = b"\r\n"


class NntpClient:
    def __init__(self, host, port, timeout=20):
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

    def active_names(self, pattern):
        """The names LIST ACTIVE gives for pattern."""
        if not self.command(b"LIST ACTIVE " + pattern.encode()).startswith(b"215"):
            return set()
        names = set()
        while True:
            text = self.line()
            if text == b".":
                return names
            names.add(text.split(b" ")[0].decode())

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
