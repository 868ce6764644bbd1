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
import subprocess
import sys

from nntp_client import NntpClient, make_groups

GROUP = "ravlok.test.mail.list"

# Each article: Message-ID, From, subject, body lines.
ARTICLES = [
    ("<mail.1@mail.ravlok.example.net>", "Ann Author <ann@127.0.0.29>", "Engines by mail",
     [b"The engine runs.", b"", b"It needs coal."]),
    ("<mail.2@mail.ravlok.example.net>", "Carl Second <carl@example.net>", "Second article for mail",
     [b"The article read after mailing."]),
]


class Server(NntpClient):
    def has_group(self):
        return GROUP in self.active_names(GROUP)

    def post(self, message_id, author, subject, body):
        super().post(GROUP, message_id, author, subject, body)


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
            if not make_groups([GROUP]):
                print("mail.py: the group %s is missing; making it needs root" % GROUP, file=sys.stderr)
                return 2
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
