#!/usr/bin/env python3
"""Test groups for the overview fetch and the reply trees, on the local INN
(127.0.0.1:119).

    tests/inn/over_threads.py [--host 127.0.0.1] [--port 119] [--big] [--huge]

Makes ravlok.test.over.main (640 articles, a few cancelled) and
ravlok.test.over.chain (a reply chain of seven articles), and with --big
also ravlok.test.over.big (30,000 articles, for the benchmarks), with --huge
ravlok.test.over.huge (100,000 articles, in threads of ten as big), by ctlinnd
newgroup as root, and posts each article once by NNTP POST. An article whose
Message-ID the group already holds is left alone, so running it again
changes nothing.

Articles answer one another through References: in main, big and huge, threads of
ten articles where the k-th answers the ((k - 1) // 2)-th, naming the whole
path from the thread's first article; in main, articles 601 to 640 form one
chain forty deep, whose References make overview lines longer than 255
bytes. Cancelled articles leave replies whose parent or ancestors are
missing. Subjects of replies carry "Re: "; From headers come in the three
forms a reader knows.

ravlok.test.over.chain holds, by Message-ID <chain.N@threads.ravlok.example.net>:
1 "Weekend plans"; 2, 3 and 4 each answering the one before; 5 "Lost keys";
6 answering 1; 7 answering 5.

Exits 0 when all is there, 2 when the server does not answer or a group is
missing and this is not root, 1 on any other failure. Standard library only.
"""

import sys

from nntp_client import NntpClient, fill_group, options, run

MAIN = "ravlok.test.over.main"
CHAIN = "ravlok.test.over.chain"
BIG = "ravlok.test.over.big"
HUGE = "ravlok.test.over.huge"
SIZES = {MAIN: 640, CHAIN: 7, BIG: 30000, HUGE: 100000}
THREAD_SIZE = 10
LONG_CHAIN_FROM = 601

# The chain group: (subject, parent index or 0).
CHAIN_ARTICLES = {
    1: ("Weekend plans", 0),
    2: ("Re: Weekend plans", 1),
    3: ("Re: Weekend plans", 2),
    4: ("Re: Weekend plans", 3),
    5: ("Lost keys", 0),
    6: ("Re: Weekend plans", 1),
    7: ("Re: Lost keys", 5),
}


def short(group):
    return group.rsplit(".", 1)[1]


def message_id(group, index):
    return "<%s.%d@threads.ravlok.example.net>" % (short(group), index)


def cancelled(group, index):
    return group == MAIN and index % 53 == 0


def parent(group, index):
    """The index the article answers, or 0 for a thread's first."""
    if group == CHAIN:
        return CHAIN_ARTICLES[index][1]
    if group == MAIN and index > LONG_CHAIN_FROM:
        return index - 1
    if group == MAIN and index == LONG_CHAIN_FROM:
        return 0
    position = (index - 1) % THREAD_SIZE
    if position == 0:
        return 0
    first = index - position
    return first + (position - 1) // 2


def references(group, index):
    path = []
    p = parent(group, index)
    while p:
        path.insert(0, message_id(group, p))
        p = parent(group, p)
    return " ".join(path)


def subject(group, index):
    if group == CHAIN:
        return CHAIN_ARTICLES[index][0]
    if group == MAIN and index >= LONG_CHAIN_FROM:
        text = "The long chain"
    else:
        text = "%s thread %04d" % (short(group).capitalize(), (index - 1) // THREAD_SIZE)
    return ("Re: " + text) if parent(group, index) else text


def sender(index):
    user = index % 40
    address = "user%d@example.net" % user
    name = "User Number %d" % user
    form = index % 3
    if form == 0:
        return "%s (%s)" % (address, name)
    if form == 1:
        return "%s <%s>" % (name, address)
    return address


class Server(NntpClient):
    def post_article(self, group, index):
        refs = references(group, index)
        text = [
            "From: " + sender(index),
            "Newsgroups: " + group,
            "Subject: " + subject(group, index),
            "Message-ID: " + message_id(group, index),
        ] + (["References: " + refs.replace(" ", "\r\n ")] if refs else []) + [
            "",
            "Article %d of %s, for the reply tree tests." % (index, group),
        ]
        self.post_lines([t.encode() for t in text], "posting %s" % message_id(group, index))


def ensure(server, group):
    ids = {i: message_id(group, i) for i in range(1, SIZES[group] + 1)}
    gone = {i for i in ids if cancelled(group, i)}
    return fill_group(server, group, ids, lambda i: server.post_article(group, i), gone)


def main():
    parser = options(__doc__.split("\n\n")[0])
    parser.add_argument("--big", action="store_true", help="also the group of 30,000 articles")
    parser.add_argument("--huge", action="store_true", help="also the group of 100,000 articles")
    chosen = parser.parse_args()

    def set_up(server):
        for group in [MAIN, CHAIN] + ([BIG] if chosen.big else []) + ([HUGE] if chosen.huge else []):
            result = ensure(server, group)
            if result:
                return result
        return 0

    return run("over_threads.py", chosen.host, chosen.port, set_up, Server, timeout=60)


if __name__ == "__main__":
    sys.exit(main())
