#!/usr/bin/env python3
"""Test groups and parent articles for follow-ups and posting, on the local
INN (127.0.0.1:119).

    tests/inn/compose_post.py [--host 127.0.0.1] [--port 119]

Makes the groups ravlok.test.post.* (ctlinnd newgroup, as root) and posts
into each one parent article to follow up, once, by NNTP POST; an article
whose Message-ID the server already has is left alone, so running it again
changes nothing. The posting tests add their follow-ups to these groups.
Prints each group's parent as "group number message-id".
Exits 0 when every group and parent is there, 2 when the server does not
answer or a group is missing and this is not root, 1 on any other failure.
Standard library only.
"""

import argparse
import email.utils
import subprocess
import sys

from nntp_client import NntpClient, make_groups


# The in-process tests post into the first, the tmux runs into the second.
GROUPS = ["ravlok.test.post.inproc", "ravlok.test.post.e2e"]


def parent_id(group):
    return "<parent.%s@post.ravlok.example.net>" % group.rsplit(".", 1)[1]


# The parent has a References header of its own, so a follow-up carries
# both; its body has two paragraphs and a line that is a single dot.
def parent_article(group):
    return [
        b"From: Parent Poster <parent@example.net>",
        b"Newsgroups: " + group.encode(),
        b"Subject: Hello from the parent",
        b"Message-ID: " + parent_id(group).encode(),
        b"References: <root@post.ravlok.example.net>",
        b"Date: " + email.utils.formatdate(usegmt=True).encode(),
        b"",
        b"The parent's first paragraph.",
        b"",
        b".",
        b"The parent's last line.",
    ]


class Server(NntpClient):
    def has_group(self, group):
        return self.command(b"GROUP " + group.encode()).startswith(b"211")

    def post(self, lines):
        self.post_lines(lines)

    def number_of(self, group, message_id):
        """The article's number in group, or None."""
        reply = self.command(b"GROUP " + group.encode()).split()
        if not reply or reply[0] != b"211":
            return None
        low, high = reply[2], reply[3]
        if not self.command(b"XHDR Message-ID " + low + b"-" + high).startswith(b"221"):
            return None
        found = None
        while True:
            text = self.line()
            if text == b".":
                return found
            number, _, value = text.partition(b" ")
            if value.decode(errors="replace") == message_id:
                found = int(number)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=119)
    options = parser.parse_args()
    try:
        server = Server(options.host, options.port)
    except (OSError, RuntimeError) as e:
        print("compose_post.py: no news server on %s:%d (%s)" % (options.host, options.port, e), file=sys.stderr)
        return 2
    try:
        for group in GROUPS:
            if server.has_group(group):
                continue
            if not make_groups([group]):
                print("compose_post.py: group %s is missing; run this as root once" % group, file=sys.stderr)
                return 2
            if not server.has_group(group):
                # A new group reaches the reader server with its next connection.
                server.close()
                server = Server(options.host, options.port)
        for group in GROUPS:
            if not server.has(parent_id(group)):
                server.post(parent_article(group))
        for group in GROUPS:
            number = server.number_of(group, parent_id(group))
            if number is None:
                raise RuntimeError("the parent of %s is not in the group" % group)
            print(group, number, parent_id(group))
    except (OSError, RuntimeError, subprocess.CalledProcessError) as e:
        print("compose_post.py: %s" % e, file=sys.stderr)
        return 1
    finally:
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
