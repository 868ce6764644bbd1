#!/usr/bin/env python3
"""Test groups for the article list, on the local INN (127.0.0.1:119).

    tests/inn/articles_list.py [--host 127.0.0.1] [--port 119] [--big]
    tests/inn/articles_list.py --manifest GROUP

Makes the groups ravlok.test.list.main (3,000 articles, a few of them
cancelled so the numbering has gaps) and ravlok.test.list.small (20
articles), and with --big also ravlok.test.list.big (30,000 articles, for
the benchmarks), by ctlinnd newgroup as root, and posts each article once by
NNTP POST. An article whose Message-ID the group already holds is left
alone, so running it again changes nothing.

Subjects come with and without reply prefixes ("Re: ", "RE: ", "re: "),
a few longer than a list line; From headers take the three forms a reader
knows: "addr (Name)", "Name <addr>" and a bare address.

--manifest prints one line per article the server has in GROUP: its number,
a tab, the subject and a tab, the author a reader should show, both as this
script made them (the numbers are the server's, from its overview).

Exits 0 when all is there, 2 when the server does not answer or a group is
missing and this is not root, 1 on any other failure. Standard library only.
"""

import sys

from nntp_client import NntpClient, fill_group, options, run

MAIN = "ravlok.test.list.main"
SMALL = "ravlok.test.list.small"
BIG = "ravlok.test.list.big"
SIZES = {MAIN: 3000, SMALL: 20, BIG: 30000}
PREFIXES = ["Re: ", "RE: ", "re: "]
TOPICS = 250


def cancelled(group, index):
    """Articles posted and then cancelled, leaving gaps in the numbering."""
    return group == MAIN and index % 97 == 0


def message_id(group, index):
    return "<%s.%d@list.ravlok.example.net>" % (group.rsplit(".", 1)[1], index)


def subject(group, index):
    topic = index % TOPICS
    text = "%s topic %03d" % (group.rsplit(".", 1)[1].capitalize(), topic)
    if index % 100 == 42:
        text += " with a subject longer than any line of the list has room for, by far"
    if index > TOPICS:
        text = PREFIXES[index % 3] + text
    return text


def sender(index):
    """The From header and the author a reader takes from it."""
    user = index % 40
    address = "user%d@example.net" % user
    name = "User Number %d" % user
    form = index % 3
    if form == 0:
        return "%s (%s)" % (address, name), name
    if form == 1:
        return "%s <%s>" % (name, address), ("%s <%s>" % (name, address))[:25]
    return address, address


class Server(NntpClient):
    def post_article(self, group, index):
        self.post_lines([
            ("From: " + sender(index)[0]).encode(),
            ("Newsgroups: " + group).encode(),
            ("Subject: " + subject(group, index)).encode(),
            ("Message-ID: " + message_id(group, index)).encode(),
            b"",
            ("Article %d of %s, for the article list tests." % (index, group)).encode(),
        ], "posting %s" % message_id(group, index))


def ensure(server, group):
    size = SIZES[group]
    ids = {i: message_id(group, i) for i in range(1, size + 1)}
    gone = {i for i in ids if cancelled(group, i)}
    return fill_group(server, group, ids, lambda i: server.post_article(group, i), gone)


def manifest(server, group):
    ids = server.overview(group)
    by_id = {message_id(group, i): i for i in range(1, SIZES[group] + 1)}
    for msgid, number in sorted(ids.items(), key=lambda item: item[1]):
        index = by_id.get(msgid)
        if index is None:
            continue
        print("%d\t%s\t%s" % (number, subject(group, index), sender(index)[1]))
    return 0


def main():
    parser = options(__doc__.split("\n\n")[0])
    parser.add_argument("--big", action="store_true", help="also the group of 30,000 articles")
    parser.add_argument("--manifest", metavar="GROUP", help="print what GROUP holds and stop")
    chosen = parser.parse_args()

    def set_up(server):
        if chosen.manifest:
            return manifest(server, chosen.manifest)
        for group in [MAIN, SMALL] + ([BIG] if chosen.big else []):
            result = ensure(server, group)
            if result:
                return result
        return 0

    return run("articles_list.py", chosen.host, chosen.port, set_up, Server, timeout=30)


if __name__ == "__main__":
    sys.exit(main())
