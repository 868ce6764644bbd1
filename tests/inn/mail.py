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

import sys

from nntp_client import NntpClient, ensure_groups, options, run

GROUP = "ravlok.test.mail.list"

# Each article: Message-ID, From, subject, body lines.
ARTICLES = [
    ("<mail.1@mail.ravlok.example.net>", "Ann Author <ann@127.0.0.29>", "Engines by mail",
     [b"The engine runs.", b"", b"It needs coal."]),
    ("<mail.2@mail.ravlok.example.net>", "Carl Second <carl@example.net>", "Second article for mail",
     [b"The article read after mailing."]),
]


class Server(NntpClient):
    def post(self, message_id, author, subject, body):
        super().post(GROUP, message_id, author, subject, body)


def set_up(server):
    result = ensure_groups(server, [GROUP], "mail.py")
    if result:
        return result
    for message_id, author, subject, body in ARTICLES:
        if not server.has(message_id):
            server.post(message_id, author, subject, body)
    return 0


def main():
    chosen = options("Posts the mail tests' articles to INN.").parse_args()
    return run("mail.py", chosen.host, chosen.port, set_up, Server)


if __name__ == "__main__":
    sys.exit(main())
