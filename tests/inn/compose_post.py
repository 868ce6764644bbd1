#!/usr/bin/env python3
"""Test groups and parent articles for follow-ups and posting, on the local
INN (127.0.0.1:119).

    tests/inn/compose_post.py [--host 127.0.0.1] [--port 119]

Makes the groups ravlok.test.post.* (ctlinnd newgroup, as root) and posts
into each one parent article to follow up, once, by NNTP POST; an article
whose Message-ID the server already has is left alone, so running it again
changes nothing. The posting tests add their follow-ups to these groups.
Prints each group's parents as "group number message-id" (the parent to
follow up first, then those with Followup-To).
Exits 0 when every group and parent is there, 2 when the server does not
answer or a group is missing and this is not root, 1 on any other failure.
Standard library only.
"""

import email.utils
import sys
import time

from nntp_client import READ_BACK_SECONDS, NntpClient, ensure_groups, options, run


# The in-process tests post into the first, the tmux runs into the second,
# the postponed-article tests into the third (their posts would otherwise
# move the first group's last article under tests that run beside them).
GROUPS = ["ravlok.test.post.inproc", "ravlok.test.post.e2e", "ravlok.test.post.postponed"]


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
    def number_of(self, group, message_id):
        """The article's number in group, or None."""
        found = self.group(group)
        if found is None:
            return None
        if not self.command(b"XHDR Message-ID %d-%d" % found[:2]).startswith(b"221"):
            return None
        found = None
        while True:
            text = self.line()
            if text == b".":
                return found
            number, _, value = text.partition(b" ")
            if value.decode(errors="replace") == message_id:
                found = int(number)


# Parents that say where answers go: the in-process tests read them to see
# the Post dialog take Followup-To's groups and "poster" offer mail (to the
# Reply-To address).
def routing_parents(group):
    where = group.rsplit(".", 1)[1]
    date = b"Date: " + email.utils.formatdate(usegmt=True).encode()
    return [
        ("<followupto.%s@post.ravlok.example.net>" % where, [
            b"From: Fay Router <fay@example.net>",
            b"Newsgroups: " + group.encode(),
            b"Followup-To: ravlok.demo",
            b"Subject: Answers go to the demo group",
            b"Message-ID: <followupto.%s@post.ravlok.example.net>" % where.encode(),
            date,
            b"",
            b"Please follow up in ravlok.demo.",
        ]),
        ("<poster.%s@post.ravlok.example.net>" % where, [
            b"From: Pat Poster <pat@example.net>",
            b"Reply-To: Pat at home <pat@home.example.org>",
            b"Newsgroups: " + group.encode(),
            b"Followup-To: poster",
            b"Subject: Answers by mail, please",
            b"Message-ID: <poster.%s@post.ravlok.example.net>" % where.encode(),
            date,
            b"",
            b"Mail me your answers.",
        ]),
    ]


def set_up(server):
    result = ensure_groups(server, GROUPS, "compose_post.py")
    if result:
        return result
    for group in GROUPS:
        if not server.has(parent_id(group)):
            server.post_lines(parent_article(group))
        for message_id, lines in routing_parents(group):
            if not server.has(message_id):
                server.post_lines(lines)
    for group in GROUPS:
        for message_id in [parent_id(group)] + [m for m, _ in routing_parents(group)]:
            # A parent just posted may take a moment to show in the group.
            deadline = time.monotonic() + READ_BACK_SECONDS
            number = server.number_of(group, message_id)
            while number is None and time.monotonic() < deadline:
                time.sleep(0.1)
                number = server.number_of(group, message_id)
            if number is None:
                raise RuntimeError("%s is not in %s" % (message_id, group))
            print(group, number, message_id)
    return 0


def main():
    chosen = options(__doc__.splitlines()[0]).parse_args()
    return run("compose_post.py", chosen.host, chosen.port, set_up, Server)


if __name__ == "__main__":
    sys.exit(main())
