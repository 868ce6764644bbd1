#!/usr/bin/env python3
"""Test group for the score file, on the local INN (127.0.0.1:119).

    tests/inn/scoring.py [--host 127.0.0.1] [--port 119]
    tests/inn/scoring.py --manifest

Makes the group ravlok.test.score by ctlinnd newgroup as root and posts each
of its articles once by NNTP POST (one whose Message-ID the group holds is
left alone, so running it again changes nothing): a thread to watch, a
spammer to kill by author, a subject with an accent in an encoded word to
kill by pattern, one that only an expired rule would kill, one that scores
below zero, and a few plain ones.

--manifest prints one line per article the server has: its number, a tab
and its key (the Message-ID's local part after "score.").

Exits 0 when all is there, 2 when the server does not answer or the group
is missing and this is not root, 1 on any other failure. Standard library
only.
"""

import sys

from nntp_client import fill_group, options, run

GROUP = "ravlok.test.score"
DOMAIN = "score.ravlok.example.net"


def message_id(key):
    return "<score.%s@%s>" % (key, DOMAIN)


# key, From, Subject (as sent), References (keys)
ARTICLES = [
    ("root", "Alice <alice@example.net>", "Welcome to the group", []),
    ("spam1", "Spammer <spam@bad.example>", "Buy cheap watches", []),
    ("reply1", "Bob <bob@example.net>", "Re: Welcome to the group", ["root"]),
    ("accent", "Carol <carol@example.net>", "=?UTF-8?Q?Caf=C3=A9_cr=C3=A8me_offer?=", []),
    ("spam2", "Spammer <spam@bad.example>", "More cheap watches", []),
    ("expired", "Dave <dave@example.net>", "Expired rule target", []),
    ("reply2", "Carol <carol@example.net>", "Re: Re: Welcome to the group", ["root", "reply1"]),
    ("plain", "Erin <erin@example.net>", "Something else", []),
    ("negative", "Frank <frank@example.net>", "Negative topic", []),
    ("accent2", "Gina <gina@example.net>", "Re: =?ISO-8859-1?Q?CAF=C9_CR=C8ME?= offer", []),
]


def post(server, index):
    key, author, subject, refs = ARTICLES[index]
    lines = [
        ("From: " + author).encode(),
        ("Newsgroups: " + GROUP).encode(),
        ("Subject: " + subject).encode(),
        ("Message-ID: " + message_id(key)).encode(),
    ]
    if refs:
        lines.append(("References: " + " ".join(message_id(r) for r in refs)).encode())
    lines += [b"", ("Article %s for the score file tests." % key).encode()]
    server.post_lines(lines, "posting %s" % message_id(key))


def main():
    parser = options(__doc__.split("\n\n")[0])
    parser.add_argument("--manifest", action="store_true", help="print what the group holds and stop")
    chosen = parser.parse_args()

    def set_up(server):
        if chosen.manifest:
            have = server.overview(GROUP)
            for key, *_ in ARTICLES:
                if message_id(key) in have:
                    print("%d\t%s" % (have[message_id(key)], key))
            return 0
        ids = {i: message_id(a[0]) for i, a in enumerate(ARTICLES)}
        return fill_group(server, GROUP, ids, lambda i: post(server, i))

    return run("scoring.py", chosen.host, chosen.port, set_up)


if __name__ == "__main__":
    sys.exit(main())
