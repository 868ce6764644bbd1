#!/usr/bin/env python3
"""Test articles for reading, on the local INN (127.0.0.1:119).

    tests/inn/reading.py [--host 127.0.0.1] [--port 119]

Makes the groups ravlok.test.read.* (ctlinnd newgroup, as root) and posts
each article below once, by NNTP POST; an article whose Message-ID the
server already has is left alone, so running it again changes nothing.
Exits 0 when every group and article is there, 2 when the server does not
answer or a group is missing and this is not root, 1 on any other failure.
Standard library only.
"""

import email.utils
import sys

from nntp_client import NntpClient, ensure_groups, options, run

PLAIN = "ravlok.test.read.plain"
EDGE = "ravlok.test.read.edge"
BIG = "ravlok.test.read.big"
BENCH = "ravlok.test.read.bench"
VIEW = "ravlok.test.read.view"
GROUPS = [PLAIN, EDGE, BIG, BENCH, VIEW]


def numbered(count, width, prefix):
    """count lines of exactly width characters, numbered so none is alike."""
    lines = []
    for i in range(1, count + 1):
        head = "%s %04d " % (prefix, i)
        lines.append((head + "abcdefghij" * (width // 10 + 1))[:width].encode())
    return lines


def big_body():
    # 1,000 lines of 68 characters and CR LF: 70,000 bytes.
    return numbered(1000, 68, "Overflow")


def words(count):
    """A line of count characters of words, none alike."""
    line = ""
    i = 0
    while len(line) < count:
        line += "word%d " % i
        i += 1
    line = line[:count]
    # A blank at the end would make it a soft break.
    return (line[:-1] + "x" if line.endswith(" ") else line).encode()


# A format=flowed article (DelSp=yes: the blank before each soft break is
# the break's) with quoting two deep, a 400-character line and a signature.
FLOWED_HEADERS = [b"Content-Type: text/plain; charset=us-ascii; format=flowed; delsp=yes",
                  b"Reply-To: Ravlok Replies <replies@example.net>",
                  b"References: <plain.1@read.ravlok.example.net>"]
FLOWED_BODY = [
    b"Ravlok Reading Tests wrote:",
    b"> The quoted paragraph was sent  ",
    b"> in two lines.",
    b">> A deeper  ",
    b">> quote.",
    b"My answer is a para ",
    b"graph sent as three  ",
    b"lines.",
    words(400),
    b"-- ",
    b"The Reading Tests",
]


def bench_body():
    # 60,000 bytes: 1,000 lines of 58 characters and CR LF.
    return numbered(1000, 58, "Bench")


# Each article: Message-ID, group, subject, body lines (as the reader shows
# them; the posting doubles leading dots), and header lines of its own if
# any. Bytes, so any byte can be posted.
ARTICLES = [
    ("<plain.1@read.ravlok.example.net>", PLAIN, "First article to read",
     [b"The first article of the plain group.", b"", b"It has two paragraphs."]),
    ("<plain.2@read.ravlok.example.net>", PLAIN, "Second article to read",
     [b"The second article of the plain group."]),
    ("<plain.3@read.ravlok.example.net>", PLAIN, "Third article to read",
     [b"The third article of the plain group."]),
    ("<dots.1@read.ravlok.example.net>", EDGE, "Dot-stuffed lines",
     [b"Lines that begin with dots follow.", b".", b"..", b"...", b".single dot before text",
      b"..two dots before text", b"The end."]),
    ("<long.1@read.ravlok.example.net>", EDGE, "Long lines",
     [b"A" * 254, b"B" * 255, b"C" * 1000, b"After the long lines."]),
    ("<high.1@read.ravlok.example.net>", EDGE, "Bytes above 127",
     [b"Latin-1: caf\xe9 na\xefve", b"UTF-8: caf\xc3\xa9 \xe2\x82\xac", b"PC art: \xb0\xb1\xb2\xdb"]),
    ("<escape.1@read.ravlok.example.net>", EDGE, "Escape sequences",
     [b"Clear the screen: \x1b[2J and home \x1b[H.",
      b"Set the clipboard: \x1b]52;c;cmF2bG9rIHdhcyBoZXJl\x07 done.",
      b"Retitle: \x1b]0;pwned\x07 bell \x07 end."]),
    ("<big.1@read.ravlok.example.net>", BIG, "A body of 70,000 bytes", big_body()),
    ("<big.2@read.ravlok.example.net>", BIG, "After the big one",
     [b"The article after the big one."]),
    ("<bench.1@read.ravlok.example.net>", BENCH, "A body of 60,000 bytes", bench_body()),
    ("<flowed.1@read.ravlok.example.net>", VIEW, "A flowed article", FLOWED_BODY, FLOWED_HEADERS),
]


class Server(NntpClient):
    def post(self, message_id, group, subject, body, headers=()):
        if not headers:
            super().post(group, message_id, "Ravlok Reading Tests <reading@example.net>", subject, body)
            return
        head = [
            b"From: Ravlok Reading Tests <reading@example.net>",
            b"Newsgroups: " + group.encode(),
            b"Subject: " + subject.encode(),
            b"Message-ID: " + message_id.encode(),
            b"Date: " + email.utils.formatdate(usegmt=True).encode(),
        ] + list(headers) + [b""]
        self.post_lines(head + body, "posting %s" % message_id)


def set_up(server):
    result = ensure_groups(server, GROUPS, "reading.py")
    if result:
        return result
    for message_id, group, subject, body, *headers in ARTICLES:
        if not server.has(message_id):
            server.post(message_id, group, subject, body, *headers)
    return 0


def main():
    chosen = options("Posts the reading tests' articles to INN.").parse_args()
    return run("reading.py", chosen.host, chosen.port, set_up, Server)


if __name__ == "__main__":
    sys.exit(main())
