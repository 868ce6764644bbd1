#!/usr/bin/env python3
"""Test groups for the whole-session run, on the local INN (127.0.0.1:119).

    tests/inn/session.py [--host 127.0.0.1] [--port 119]

Makes the groups ravlok.test.session.read and ravlok.test.session.catchup
(ctlinnd newgroup, as root) and posts each article below once, by NNTP POST,
in order; an article whose Message-ID the server already has is left alone,
so running it again changes nothing. Exits 0 when the groups and every
article are there, 2 when the server does not answer or a group is missing
and this is not root, 1 on any other failure. Standard library only.

The session follows up the second article of the read group, and mails the
follow-up to its author, who takes mail at 127.0.0.31: the end-to-end run's
SMTP server listens there. Follow-ups of earlier runs pile up in that group
under the second article, after the two articles the run reads.
"""

import sys

from nntp_client import ensure_groups, options, run

READ_GROUP = "ravlok.test.session.read"
CATCHUP_GROUP = "ravlok.test.session.catchup"
GROUPS = [READ_GROUP, CATCHUP_GROUP]

# Each article: group, Message-ID, From, subject, body lines.
ARTICLES = [
    (READ_GROUP, "<session.1@session.ravlok.example.net>", "Rita Reader <rita@example.net>",
     "Session: the first article", [b"The first article of the session.", b"", b"It is read first."]),
    (READ_GROUP, "<session.2@session.ravlok.example.net>", "Sam Sender <sam@127.0.0.31>",
     "Session: the second article", [b"Reached with Read Next.", b"", b"Its author takes mail at 127.0.0.31."]),
] + [
    (CATCHUP_GROUP, "<session.catchup.%d@session.ravlok.example.net>" % n, "Carl Catchup <carl@example.net>",
     "Catch-up article %d" % n, [b"Article %d of five." % n]) for n in range(1, 6)
]


def set_up(server):
    result = ensure_groups(server, GROUPS, "session.py")
    if result:
        return result
    for group, message_id, author, subject, body in ARTICLES:
        if not server.has(message_id):
            server.post(group, message_id, author, subject, body)
    return 0


def main():
    chosen = options("Posts the whole-session test's articles to INN.").parse_args()
    return run("session.py", chosen.host, chosen.port, set_up)


if __name__ == "__main__":
    sys.exit(main())
