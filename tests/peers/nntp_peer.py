#!/usr/bin/env python3
"""A scripted NNTP server for tests, on loopback only.

    nntp_peer.py SCENARIO [--log FILE] [--host 127.0.0.1] [--port 0] [--lifetime 60]
                 [--tls-cert PEM --tls-key KEY [--implicit-tls]] [--capture FILE]
    nntp_peer.py --list

Prints the port it listens on as its first line of standard output, then
serves one connection after another, each played by SCENARIO, until the
lifetime (seconds) has passed; then it ends by itself.

The log file gets one line per event, flushed at once:
    -- connect            a client connected
    C: <line>             a line the client sent (without CR LF, bytes as sent)
    S: <line>             a line the peer sent (a cut or unended reply is logged
                          as it was sent, without a line end)
    -- client closed      the client closed its end
    -- peer closed        the peer closed the connection
    -- tls started        a TLS handshake succeeded (-- tls failed: why)
    -- compression on     COMPRESS DEFLATE was answered 206: from here on
                          both directions are raw DEFLATE (RFC 8054); the
                          C: and S: lines stay the text before compressing

With --tls-cert and --tls-key the peer can speak TLS: at once on every
connection with --implicit-tls (NNTPS), or after STARTTLS in the scenarios
that offer it. --capture appends every byte the client sent, as it came over
the wire (encrypted where TLS runs), to FILE.

Scenarios are rows of the SCENARIOS table below: a greeting, what happens after
it, and replies to commands keyed by the command verb. New commands (GROUP,
XHDR, LIST ...) go into COMMANDS or into a scenario's own "commands".
"""

import base64
import socket
import ssl
import struct
import sys
import time
import zlib

from peer_base import ClientLines, arguments, check, receive_plain, serve

CRLF = b"\r\n"


class Reply:
    """What the peer does in answer to a line: send Data (raw bytes, line ends
    included), then close the connection when Close is set (with a reset
    instead of an orderly end when Reset is set too). With Wire set, Data
    goes out as it is even on a compressed connection: bytes the handler
    made up for the wire itself."""

    def __init__(self, data=b"", close=False, reset=False, wire=False):
        self.data = data
        self.close = close
        self.reset = reset
        self.wire = wire


def line(text):
    return Reply(text + CRLF)


def multiline(status, lines):
    """A multi-line response: status line, dot-stuffed lines, ".".
    RFC 3977 3.1.1: a line that begins with "." is sent with the dot doubled."""
    body = b"".join((b"." + l if l.startswith(b".") else l) + CRLF for l in lines)
    return Reply(status + CRLF + body + b"." + CRLF)


def cmd_mode(session, args):
    if args.upper() == b"READER":
        return line(session.scenario.get("mode_reader", b"200 reader mode, posting allowed"))
    return line(b"501 unknown MODE variant")


def cmd_quit(session, args):
    return Reply(b"205 bye" + CRLF, close=True)


def cmd_capabilities(session, args):
    """RFC 3977 5.2; the list changes with TLS and a login (RFC 4642, 4643)."""
    labels = session.scenario.get("capabilities")
    if labels is None:
        return line(UNKNOWN)
    shown = []
    for label in labels:
        if label == b"STARTTLS" and session.wire.tls:
            continue
        # RFC 8054 2.2.2: not offered again once active.
        if label.startswith(b"COMPRESS") and session.wire.deflater is not None:
            continue
        if label.startswith(b"AUTHINFO") and (session.user_ok or
                                              (session.scenario.get("auth_needs_tls") and not session.wire.tls)):
            continue
        shown.append(label)
    return multiline(b"101 Capability list:", shown)


def cmd_starttls(session, args):
    how = session.scenario.get("starttls")
    if how is None:
        return line(UNKNOWN)
    if session.wire.tls or session.user_ok:
        return line(b"502 STARTTLS not allowed now")
    if how == "580":
        return line(b"580 Can not initiate TLS negotiation")
    if how == "cut":
        # Takes the client's hello, answers with the start of a server hello
        # and hangs up in the middle of it.
        session.send(b"382 Continue with TLS negotiation" + CRLF)
        session.wire.raw_recv(5.0)
        session.wire.conn.sendall(b"\x16\x03\x03\x00\x7a\x02\x00\x00\x76\x03\x03")
        session.log.write(b"-- tls cut")
        return Reply(close=True)
    reply = b"382 Continue with TLS negotiation" + CRLF
    if how == "inject":
        # RFC 7457 2.2: lines sent in the clear right behind the 382 that a
        # careless client reads as the first replies over TLS.
        reply += b"281 injected login" + CRLF + b"101 injected" + CRLF + b"." + CRLF
    session.send(reply)
    if not session.start_tls():
        return Reply(close=True)
    return None


def cmd_authinfo(session, args):
    """RFC 4643 2.3: USER then PASS."""
    kind, _, value = args.partition(b" ")
    kind = kind.upper()
    users = session.scenario.get("users", {})
    if session.user_ok:
        return line(b"502 Already authenticated")
    if kind == b"USER":
        session.pending_user = value
        return line(b"381 Enter password")
    if kind == b"PASS":
        if session.pending_user is None:
            return line(b"482 Authentication commands issued out of sequence")
        user, session.pending_user = session.pending_user, None
        if users.get(user) == value:
            session.user_ok = True
            return line(b"281 Authentication accepted")
        return line(b"481 Authentication failed")
    return line(b"501 Unknown AUTHINFO variant")


def cmd_compress(session, args):
    """RFC 8054: 206, and compression starts right after its CR LF, both
    ways; at most once. The scenario's "compress" row may answer otherwise
    (a status line) instead."""
    if args.upper() != b"DEFLATE":
        return line(b"501 unknown compression algorithm")
    if session.wire.deflater is not None:
        return line(b"502 compression already active")
    answer = session.scenario.get("compress", b"206 Compression active")
    session.send(answer + CRLF)
    if answer.startswith(b"206"):
        session.pending = session.wire.start_compression(session.pending)
        session.log.write(b"-- compression on")
    return None


def cmd_group_selected(session, args):
    return line(b"211 3 1 3 " + args)


def cmd_xhdr(session, args):
    return multiline(b"221 Header follows", [b"1 First subject", b"2 Second subject", b"3 Third subject"])


def cmd_article(session, args):
    return multiline(b"220 " + (args or b"1") + b" <1@peer> article",
                     [b"From: a@example.net", b"Subject: First subject", b"", b"Body line", b".dotted"])


def cmd_list_two(session, args):
    return multiline(b"215 list of newsgroups follows", [b"ravlok.test 3 1 y", b"ravlok.other 0 1 n"])


def cmd_post(session, args):
    """RFC 3977 6.3.1: 340, the article up to ".", then 240."""
    session.send(b"340 Send article" + CRLF)
    for text in session.lines():
        if text == b".":
            return line(b"240 Article received")
    return None


# Replies shared by every scenario, keyed by the upper-case verb. A handler
# takes (session, argument bytes) and returns a Reply, or None for silence.
COMMANDS = {
    b"MODE": cmd_mode,
    b"QUIT": cmd_quit,
}

# Commands only the scenarios with a "capabilities" row answer.
MODERN_COMMANDS = {
    b"CAPABILITIES": cmd_capabilities,
    b"STARTTLS": cmd_starttls,
    b"AUTHINFO": cmd_authinfo,
    b"GROUP": cmd_group_selected,
    b"XHDR": cmd_xhdr,
    b"ARTICLE": cmd_article,
    b"LIST": cmd_list_two,
    b"POST": cmd_post,
    b"COMPRESS": cmd_compress,
}

UNKNOWN = b"500 command not recognized"

CONTROL_TEXT = b"\x00nul \x01soh \x07bel \x08bs \x1b[2J\x1b]0;pwned\x07 \x0e\x7f del"

# Each row: "greeting" (bytes sent right after connecting; None sends nothing),
# "then" ("serve" answers commands, "silent" logs them and never answers,
# "close" hangs up), "mode_reader" (status line for MODE READER) and optional
# "commands" that replace entries of COMMANDS for this scenario.
#
# Rows with "capabilities" (the labels CAPABILITIES lists) also answer the
# MODERN_COMMANDS. "starttls": how STARTTLS goes ("ok"; "580" refused; "cut"
# the handshake is cut off; "inject" lines in the clear behind the 382).
# "users": logins that work (user: password); "login_required": verbs
# answered 480 until a login succeeded; "auth_needs_tls": AUTHINFO is listed
# and taken only over TLS.
AUTH_CAPABILITIES = [b"VERSION 2", b"READER", b"POST", b"AUTHINFO USER"]
USERS = {b"ravlok": b"open sesame"}
READER_VERBS = {b"GROUP", b"XHDR", b"ARTICLE", b"LIST", b"POST"}

SCENARIOS = {
    # A server that allows posting.
    "greet200": {"greeting": b"200 ravlok test peer ready - posting allowed" + CRLF},
    # A server that does not allow posting.
    "greet201": {
        "greeting": b"201 ravlok test peer ready - no posting" + CRLF,
        "mode_reader": b"201 reader mode, no posting",
    },
    # A server that refuses the client; stays open so a test can see who hangs up.
    "greet502": {"greeting": b"502 access denied" + CRLF},
    # A greeting of exactly three characters.
    "greet200bare": {"greeting": b"200" + CRLF},
    # Greets, then never answers.
    "silent": {"greeting": b"200 ravlok test peer ready - posting allowed" + CRLF, "then": "silent"},
    # Never says anything at all.
    "mute": {"greeting": None, "then": "silent"},
    # The greeting is cut mid-line and the connection closed.
    "cutgreeting": {"greeting": b"200 ravlok test pe", "then": "close"},
    # Greets, then cuts the reply to the first command mid-line and closes.
    "cutreply": {
        "greeting": b"200 ravlok test peer ready - posting allowed" + CRLF,
        "commands": {b"*": lambda session, args: Reply(b"200 reader mo", close=True)},
    },
    # NUL, escape sequences and other control characters in the greeting and replies.
    "control": {
        "greeting": b"200 " + CONTROL_TEXT + CRLF,
        "mode_reader": b"200 " + CONTROL_TEXT + b" \x9b31m",
    },
    # Greets, then answers the first command with 10,000 bytes and no line end.
    "longline": {
        "greeting": b"200 ravlok test peer ready - posting allowed" + CRLF,
        "commands": {b"*": lambda session, args: Reply(b"200 " + b"L" * 9996)},
    },
    # A 10,000-byte greeting with no line end, then ordinary replies.
    "longgreeting": {"greeting": b"200 " + b"x" * 9996},
    # A server of today: capabilities, a login for everything a reader does.
    "login": {
        "greeting": b"200 ravlok test peer ready - login please" + CRLF,
        "capabilities": AUTH_CAPABILITIES,
        "users": USERS,
        "login_required": READER_VERBS,
    },
    # Wants a login before anything, MODE READER included.
    "loginfirst": {
        "greeting": b"200 ravlok test peer ready - login first" + CRLF,
        "capabilities": AUTH_CAPABILITIES,
        "users": USERS,
        "login_required": READER_VERBS | {b"MODE"},
    },
    # Answers CAPABILITIES and needs no login.
    "capsonly": {
        "greeting": b"200 ravlok test peer ready" + CRLF,
        "capabilities": [b"VERSION 2", b"READER", b"POST", b"LIST ACTIVE NEWSGROUPS"],
    },
    # GROUP is open to all, but XHDR, ARTICLE and POST want a login: the 480
    # comes in the middle of fetching a group.
    "midfetch": {
        "greeting": b"200 ravlok test peer ready" + CRLF,
        "capabilities": AUTH_CAPABILITIES,
        "users": USERS,
        "login_required": {b"XHDR", b"ARTICLE", b"POST"},
    },
    # STARTTLS offered and working; AUTHINFO only over TLS; a login for all.
    "starttls": {
        "greeting": b"200 ravlok test peer ready - STARTTLS offered" + CRLF,
        "capabilities": [b"VERSION 2", b"READER", b"POST", b"STARTTLS", b"AUTHINFO USER"],
        "starttls": "ok",
        "users": USERS,
        "login_required": READER_VERBS,
        "auth_needs_tls": True,
    },
    # STARTTLS offered, then refused with 580.
    "starttls580": {
        "greeting": b"200 ravlok test peer ready" + CRLF,
        "capabilities": [b"VERSION 2", b"READER", b"STARTTLS"],
        "starttls": "580",
    },
    # STARTTLS offered, 382, then the handshake is cut off.
    "starttlscut": {
        "greeting": b"200 ravlok test peer ready" + CRLF,
        "capabilities": [b"VERSION 2", b"READER", b"STARTTLS"],
        "starttls": "cut",
    },
    # STARTTLS with plain-text lines injected behind the 382.
    "starttlsinject": {
        "greeting": b"200 ravlok test peer ready" + CRLF,
        "capabilities": [b"VERSION 2", b"READER", b"STARTTLS"],
        "starttls": "inject",
    },
    # Bytes above 127 (code page 437 art and UTF-8) in greeting and replies.
    "highbytes": {
        "greeting": b"200 caf\xe9 \xc3\xa9t\xc3\xa9 \x80\x9b\xff ready" + CRLF,
        "mode_reader": b"200 \xb0\xb1\xb2 \xdb\xdc\xdd reader \xe9",
    },
}


# --- Servers that go away: the connection closed or reset under the client.

GREETING = b"200 ravlok test peer ready - posting allowed" + CRLF


def answer_then_hang_up(reset):
    """Answers the first command as the shared table does (MODE READER), then
    hangs up at the next one without a word, with a reset when asked."""

    def handler(session, args):
        # CAPABILITIES, which a client asks first, is not known here.
        if session.verb == b"CAPABILITIES":
            return line(UNKNOWN)
        session.answered = getattr(session, "answered", 0) + 1
        if session.answered == 1:
            return cmd_mode(session, args)
        return Reply(close=True, reset=reset)

    return handler


SCENARIOS.update({
    # Greets, then closes at once.
    "greetclose": {"greeting": GREETING, "then": "close"},
    # A session that starts normally, then the server closes at the next command.
    "closeaftermode": {"greeting": GREETING, "commands": {b"*": answer_then_hang_up(False)}},
    # As closeaftermode, but the connection is reset instead of closed.
    "resetaftermode": {"greeting": GREETING, "commands": {b"*": answer_then_hang_up(True)}},
})


# --- The server's group list (LIST) and catching up (GROUP) ---------------


def server_list_lines():
    """A LIST reply of 3,046 lines in no order: 3,000 groups "<hier>.g<NNNN>"
    with two numbers and a flag, every 100th line followed by an empty line,
    every 250th by a line of blanks and a tab, every 300th group sent as its
    name alone; then a subscribed-looking "alt.test", "comp.lang.c", a
    group after leading blanks, and "alt.test" once more. 3,003 names,
    3,004 lines that are not blank."""
    hierarchies = [b"comp.lang", b"rec.arts", b"sci.math", b"misc.misc", b"alt.bin"]
    lines = []
    for i in range(3000):
        name = b"%s.g%04d" % (hierarchies[i % 5], (i * 7919) % 3000)
        lines.append(name if i % 300 == 0 else name + b" 0000000150 0000000101 y")
        if i % 100 == 0:
            lines.append(b"")
        if i % 250 == 0:
            lines.append(b"   \t ")
    lines += [b"alt.test 0000000150 0000000101 y", b"comp.lang.c 0000000020 0000000001 m",
              b"   misc.lead 0000000001 0000000001 y", b"alt.test 0000000150 0000000101 y"]
    return lines


def cmd_list(session, args):
    return multiline(b"215 list of newsgroups follows", server_list_lines())


def cmd_list_stalls(session, args):
    """2,000 groups of the list, then silence."""
    body = b"".join(b"stall.g%04d 1 1 y" % i + CRLF for i in range(2000))
    return Reply(b"215 list of newsgroups follows" + CRLF + body)


def cmd_list_slowly(session, args):
    """2,000 groups in five bursts a little apart, as from a slow server."""
    session.send(b"215 list of newsgroups follows" + CRLF)
    for burst in range(5):
        time.sleep(0.15)
        session.send(b"".join(b"slow.g%04d 1 1 y" % (burst * 400 + i) + CRLF for i in range(400)))
    return line(b".")


def cmd_list_hangs_up(session, args):
    """1,000 groups of the list, then the connection closed."""
    body = b"".join(b"gone.g%04d 1 1 y" % i + CRLF for i in range(1000))
    return Reply(b"215 list of newsgroups follows" + CRLF + body, close=True)


# GROUP replies by group name; any other name is "211 50 101 150".
CATCHUP_REPLIES = {
    b"gone.group": b"411 no such group",
    b"locked.group": b"502 permission denied",
}


def cmd_group(session, args):
    if args == b"mute.group":
        return None
    return line(CATCHUP_REPLIES.get(args, b"211 50 101 150 " + args))


SERVER_LIST_SCENARIOS = {
    # LIST answers with server_list_lines(); GROUP as cmd_group.
    "serverlist": {"greeting": b"200 ravlok test peer ready - posting allowed" + CRLF,
                   "commands": {b"LIST": cmd_list, b"GROUP": cmd_group}},
    # LIST is refused.
    "listrefused": {"greeting": b"200 ravlok test peer ready - posting allowed" + CRLF,
                    "commands": {b"LIST": lambda session, args: line(b"502 permission denied")}},
    # LIST sends 2,000 groups in five bursts 0.15 seconds apart.
    "listslowly": {"greeting": b"200 ravlok test peer ready - posting allowed" + CRLF,
                   "commands": {b"LIST": cmd_list_slowly}},
    # LIST sends 1,000 groups, then the server closes the connection.
    "listcloses": {"greeting": b"200 ravlok test peer ready - posting allowed" + CRLF,
                   "commands": {b"LIST": cmd_list_hangs_up}},
    # LIST sends 2,000 groups and then nothing more.
    "liststalls": {"greeting": b"200 ravlok test peer ready - posting allowed" + CRLF,
                   "commands": {b"LIST": cmd_list_stalls}},
}
SCENARIOS.update(SERVER_LIST_SCENARIOS)


# --- Article list scenarios ---------------------------------------------------
# A few groups with articles for the article list: GROUP, XHDR SUBJECT/FROM and
# HEAD over them. The group the last GROUP selected is kept per connection.

def list_group_articles():
    """ravlok.peer.list: 3001..3040 without 3005 and 3017 (cancelled), subjects
    with and without reply prefixes, From in the three forms the reader knows."""
    froms = [
        b"ann@example.net (Ann Reader)",
        b"Bob Poster <bob@example.net>",
        b"carol@example.net",
    ]
    articles = {}
    for n in range(3001, 3041):
        if n in (3005, 3017):
            continue
        topic = (n - 3001) % 7
        subject = b"Topic %d" % topic
        if n - 3001 >= 7:
            subject = (b"Re: ", b"RE: ", b"re: ")[n % 3] + subject
        articles[n] = (subject, froms[n % 3])
    return articles


def mime_group_articles():
    """ravlok.peer.mime: subjects and authors as today's news software writes
    them, encoded words and raw 8-bit text; folded where a header would be."""
    cjk = "\u65e5\u672c\u8a9e".encode() * 27  # 81 characters
    words = b"\r\n ".join(b"=?UTF-8?B?" + base64.b64encode(cjk[i:i + 45]) + b"?="
                           for i in range(0, len(cjk), 45))
    return {
        1: (b"=?ISO-8859-1?Q?Caf=E9_cr=E8me?=", b"=?ISO-8859-1?Q?Andr=E9?= <andre@example.net>"),
        2: (b"=?UTF-8?B?w5xiZXIgZGllIEJyw7xja2U=?=", b"brigitte@example.net (=?UTF-8?Q?Brigitte_M=C3=BCller?=)"),
        3: (b"Re: =?UTF-8?Q?Gr=C3?=\r\n =?UTF-8?Q?=BC=C3=9Fe?=", b"gruss@example.net (Gr\xfc\xdf)"),
        4: (b"=?UTF-8?Q?unterminated word", b"plain@example.net (Plain Name)"),
        5: (b"Caf\xe9 au lait", b"raw@example.net (Ren\xc3\xa9e)"),
        6: (b"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe4\xbb\xb6", b"cjk@example.net"),
        7: (b"Cafe\xcc\x81 noir", b"mark@example.net (Mark)"),
        8: ("d\u00e9j\u00e0 vu ".encode() * 10, b"long@example.net (Long)"),
        9: (b"=?UTF-8?B?G1sySkNsZWFy?=", b"esc@example.net (Esc)"),
        10: (b"Re: =?UTF-8?B?w5xiZXIgZGllIEJyw7xja2U=?=", b"reply@example.net (Reply)"),
        11: (words, b"folded@example.net (Folded)"),
        # Longer than a line the reader takes at once; the rest begins like
        # an XHDR line of its own.
        12: (b"x" * 251 + b" 2024 results", b"long@example.net (Long Line)"),
    }


LIST_GROUPS = {
    b"ravlok.peer.empty": {},
    b"ravlok.peer.mime": mime_group_articles(),
    b"ravlok.peer.list": list_group_articles(),
    b"ravlok.peer.read": {n: (b"Old news %d" % n, b"dave@example.net (Dave)") for n in range(10, 13)},
    b"ravlok.peer.many": {n: (b"Many articles, number %d" % n, b"m@example.net (Em)") for n in range(1, 2001)},
}


def list_group_reply(name):
    articles = LIST_GROUPS.get(name)
    if articles is None:
        return b"411 no such group"
    if not articles:
        return b"211 0 0 0 " + name
    return b"211 %d %d %d %s" % (len(articles), min(articles), max(articles), name)


def cmd_list_group(session, args):
    reply = list_group_reply(args)
    if reply.startswith(b"211"):
        session.group = LIST_GROUPS[args]
    return line(reply)


def article_range(text, articles):
    """The numbers of an "a-b", "a-" or "a" argument that the group holds."""
    first, dash, last = text.partition(b"-")
    try:
        low = int(first)
        high = int(last) if last else (max(articles, default=low) if dash else low)
    except ValueError:
        return None
    return [n for n in sorted(articles) if low <= n <= high]


def cmd_list_xhdr(session, args):
    field, _, span = args.partition(b" ")
    articles = getattr(session, "group", None)
    if articles is None:
        return line(b"412 no group selected")
    numbers = article_range(span.strip(), articles)
    if numbers is None:
        return line(b"501 bad range")
    column = {b"SUBJECT": 0, b"FROM": 1}.get(field.upper())
    if column is None:
        return multiline(b"221 " + field + b" fields follow", [b"%d (none)" % n for n in numbers])
    # A header folded across lines comes back unfolded, as servers give it.
    return multiline(b"221 " + field + b" fields follow",
                     [b"%d %s" % (n, articles[n][column].replace(CRLF, b"")) for n in numbers])


def cmd_list_head(session, args):
    articles = getattr(session, "group", None)
    if articles is None:
        return line(b"412 no group selected")
    try:
        n = int(args)
    except ValueError:
        return line(b"501 bad number")
    if n not in articles:
        return line(b"423 no such article")
    subject, sender = articles[n]
    return multiline(b"221 %d <%d@peer.example> head" % (n, n),
                     [b"Path: peer!not-for-mail", b"From: " + sender, b"Subject: " + subject,
                      b"Message-ID: <%d@peer.example>" % n])


def cmd_cut_xhdr(session, args):
    """The status line and three data lines of the reply, then nothing ever again."""
    reply = cmd_list_xhdr(session, args)
    session.silenced = True
    return Reply(b"".join(part + CRLF for part in reply.data.split(CRLF)[:4]))


def silenced(handler):
    def run(session, args):
        if getattr(session, "silenced", False):
            return None
        return handler(session, args)
    return run


LIST_COMMANDS = {b"GROUP": cmd_list_group, b"XHDR": cmd_list_xhdr, b"HEAD": cmd_list_head}
GREET_200 = b"200 ravlok test peer ready - posting allowed" + CRLF

SCENARIOS.update({
    # The groups of LIST_GROUPS; any other name is missing (411).
    "articles": {"greeting": GREET_200, "commands": dict(LIST_COMMANDS)},
    # The same groups on a server that refuses XHDR: HEAD lists them.
    "noxhdr": {
        "greeting": GREET_200,
        "commands": {**LIST_COMMANDS, b"XHDR": lambda session, args: line(b"500 command not recognized")},
    },
    # GROUP wants a login first.
    "group480": {
        "greeting": GREET_200,
        "commands": {**LIST_COMMANDS, b"GROUP": lambda session, args: line(b"480 authentication required")},
    },
    # The first XHDR reply stops after three data lines; the peer says nothing more.
    "cutlist": {
        "greeting": GREET_200,
        "commands": {b"GROUP": silenced(cmd_list_group), b"XHDR": silenced(cmd_cut_xhdr),
                     b"HEAD": silenced(cmd_list_head), b"QUIT": silenced(cmd_quit)},
    },
})


# --- Overview and reply-tree scenarios ---------------------------------------
# The article list groups again on servers that list OVER (RFC 3977 8.3) in
# their capabilities, and with Message-IDs and References for the reply
# trees, over OVER, XHDR MESSAGE-ID/REFERENCES and HEAD alike.

def peer_message_id(n):
    return b"<%d@peer.example>" % n


def list_group_references():
    """ravlok.peer.list as reply trees: in each topic the k-th article
    answers the ((k - 1) // 2)-th, naming the whole path from the topic's
    first article; so the cancelled 3005 (a topic's first) and 3017 leave
    replies whose parent or ancestors are missing."""
    refs = {}
    for n in range(3001, 3041):
        topic, k = (n - 3001) % 7, (n - 3001) // 7
        path = []
        while k > 0:
            k = (k - 1) // 2
            path.insert(0, 3001 + topic + 7 * k)
        refs[n] = b" ".join(peer_message_id(p) for p in path)
    return refs


# ravlok.peer.threads: a small reply chain and a second thread, for the
# order by References: 1 <- 2 <- 4 <- 6, 1 <- 5, 3 <- 7; 8 replies to an
# article the server no longer has and carries the subject of 3.
THREAD_ARTICLES = {
    1: (b"Plans for the weekend", b"ann@example.net (Ann Reader)", b""),
    2: (b"Re: Plans for the weekend", b"bob@example.net (Bob)", b"<1@peer.example>"),
    3: (b"Lost keys", b"carol@example.net", b""),
    4: (b"Re: Plans for the weekend", b"ann@example.net (Ann Reader)", b"<1@peer.example> <2@peer.example>"),
    5: (b"Re: Plans for the weekend", b"dave@example.net (Dave)", b"<1@peer.example>"),
    6: (b"Re: Plans for the weekend", b"bob@example.net (Bob)",
        b"<1@peer.example> <2@peer.example> <4@peer.example>"),
    7: (b"Re: Lost keys", b"ann@example.net (Ann Reader)", b"<3@peer.example>"),
    8: (b"Re: Lost keys", b"eve@example.net (Eve)", b"<gone@peer.example>"),
}

# ravlok.peer.senders: From values of each shape the list's author is
# taken from, in the order tests/news/HeaderPassesTest.cpp lists them.
SENDERS = [b"ann@example.net (Ann Reader)", b"Bob Poster <bob@example.net>", b"carol@example.net",
           b"dave@example.net ()", b"eve@example.net (Eve Unclosed", b"x@y (A very long name that goes on and on)",
           b"x@y (   Spaced)", b"", b" ", b"x@y ( )", b"x@y (", b"(Frank) f@example.net", b"\x01\x02name@host"]

THREAD_GROUPS = {
    b"ravlok.peer.senders": {n: (b"Sender %d" % n, sender, b"") for n, sender in enumerate(SENDERS, 1)},
    b"ravlok.peer.list": {n: (s, f, list_group_references()[n]) for n, (s, f) in LIST_GROUPS[b"ravlok.peer.list"].items()},
    b"ravlok.peer.threads": THREAD_ARTICLES,
    # 1..5 and 100..105: the ranges between hold nothing.
    b"ravlok.peer.gap": {n: (b"Gap article %d" % n, b"gap@example.net (Gap)", b"")
                         for n in list(range(1, 6)) + list(range(100, 106))},
    b"ravlok.peer.empty": {},
}


# ravlok.peer.huge: more articles than a 16-bit count holds, made when
# first asked for.
HUGE_GROUP = b"ravlok.peer.huge"
HUGE_COUNT = 40000


def thread_group(name):
    if name == HUGE_GROUP and name not in THREAD_GROUPS:
        THREAD_GROUPS[name] = {n: (b"Huge group article %d" % n, b"huge@example.net (Huge)", b"")
                               for n in range(1, HUGE_COUNT + 1)}
    return THREAD_GROUPS.get(name)


def cmd_thread_group(session, args):
    articles = thread_group(args)
    if articles is None:
        return line(b"411 no such group")
    session.group = articles
    if not articles:
        return line(b"211 0 0 0 " + args)
    return line(b"211 %d %d %d %s" % (len(articles), min(articles), max(articles), args))


def overview_line(n, article):
    subject, sender, refs = article
    return b"\t".join([b"%d" % n, subject, sender, b"Tue, 22 Dec 2026 10:00:00 +0000", peer_message_id(n),
                       refs, b"%d" % (400 + n % 50), b"%d" % (3 + n % 4), b"Xref: peer.example group:%d" % n])


def cmd_over(session, args):
    articles = getattr(session, "group", None)
    if articles is None:
        return line(b"412 no group selected")
    numbers = article_range(args, articles)
    if numbers is None:
        return line(b"501 bad range")
    if not numbers:
        return line(b"423 no articles in that range")
    return multiline(b"224 overview follows", [overview_line(n, articles[n]) for n in numbers])


def cmd_over_junk(session, args):
    """The overview with lines that are not overview among the good ones."""
    reply = cmd_over(session, args)
    if not reply.data.startswith(b"224"):
        return reply
    good = reply.data.split(CRLF)[1:-2]
    junk = [
        b"junk",
        b"3003\tmissing fields\tx@y",
        b"3006\tan extra field\tx@y\td\t<j6@x>\t\t1\t1\tnot a header",
        b"3009\ta NUL\x00 in it\tx@y\td\t<j9@x>\t\t1\t1",
        b"30x1\tnot a number\tx@y\td\t<j@x>\t\t1\t1",
        b"0\tnumber zero\tx@y\td\t<j0@x>\t\t1\t1",
        b"3011\tcounts not numbers\tx@y\td\t<j11@x>\t\tmany\t1",
    ]
    lines = []
    for text in good:
        n = int(text.split(b"\t", 1)[0])
        if n in (3003, 3006, 3009, 3011):
            continue
        lines.append(text)
    return multiline(b"224 overview follows", lines[:2] + junk + lines[2:])


def cmd_over_once(session, args):
    """The first OVER is answered, every later one refused."""
    session.overs = getattr(session, "overs", 0) + 1
    if session.overs > 1:
        return line(b"503 overview not available")
    return cmd_over(session, args)


def cmd_thread_xhdr(session, args):
    field, _, span = args.partition(b" ")
    articles = getattr(session, "group", None)
    if articles is None:
        return line(b"412 no group selected")
    numbers = article_range(span.strip(), articles)
    if numbers is None:
        return line(b"501 bad range")
    value = {
        b"SUBJECT": lambda n: articles[n][0],
        b"FROM": lambda n: articles[n][1],
        b"REFERENCES": lambda n: articles[n][2],
        b"MESSAGE-ID": peer_message_id,
    }.get(field.upper())
    if value is None:
        return multiline(b"221 " + field + b" fields follow", [b"%d (none)" % n for n in numbers])
    return multiline(b"221 " + field + b" fields follow", [b"%d %s" % (n, value(n)) for n in numbers])


def cmd_thread_head(session, args):
    """HEAD with the References folded onto a second line when they name
    more than one article (RFC 5322 2.2.3)."""
    articles = getattr(session, "group", None)
    if articles is None:
        return line(b"412 no group selected")
    try:
        n = int(args)
    except ValueError:
        return line(b"501 bad number")
    if n not in articles:
        return line(b"423 no such article")
    subject, sender, refs = articles[n]
    headers = [b"Path: peer!not-for-mail", b"From: " + sender, b"Subject: " + subject,
               b"Message-ID: " + peer_message_id(n)]
    if refs:
        first, _, rest = refs.partition(b" ")
        headers.append(b"References: " + first)
        if rest:
            headers.append(b"\t" + rest)
    headers.append(b"Lines: 3")
    return multiline(b"221 %d %s head" % (n, peer_message_id(n)), headers)


def cmd_over_slowly(session, args):
    """The overview in five bursts 0.15 seconds apart, as from a slow server."""
    articles = getattr(session, "group", None)
    if articles is None:
        return line(b"412 no group selected")
    numbers = article_range(args, articles) or []
    session.send(b"224 overview follows" + CRLF)
    size = max(1, (len(numbers) + 4) // 5)
    for start in range(0, len(numbers), size):
        time.sleep(0.15)
        session.send(b"".join(overview_line(n, articles[n]) + CRLF for n in numbers[start:start + size]))
    return line(b".")


def capabilities(labels):
    return lambda session, args: multiline(b"101 Capability list:", labels)


OVER_CAPABILITIES = [b"VERSION 2", b"READER", b"HDR", b"OVER", b"POST"]
THREAD_COMMANDS = {b"GROUP": cmd_thread_group, b"XHDR": cmd_thread_xhdr, b"HEAD": cmd_thread_head}

SCENARIOS.update({
    # A server that lists OVER and answers it, XHDR and HEAD too.
    "over": {"greeting": GREET_200,
             "commands": {**THREAD_COMMANDS, b"CAPABILITIES": capabilities(OVER_CAPABILITIES), b"OVER": cmd_over}},
    # One that knows only the older XOVER and says so.
    "xover": {"greeting": GREET_200,
              "commands": {**THREAD_COMMANDS, b"CAPABILITIES": capabilities([b"VERSION 2", b"READER", b"XOVER"]),
                           b"XOVER": cmd_over}},
    # Lists OVER, then refuses it.
    "overrefused": {"greeting": GREET_200,
                    "commands": {**THREAD_COMMANDS, b"CAPABILITIES": capabilities(OVER_CAPABILITIES),
                                 b"OVER": lambda session, args: line(b"503 overview not available")}},
    # Answers the first OVER, refuses the ones after it.
    "overonce": {"greeting": GREET_200,
                 "commands": {**THREAD_COMMANDS, b"CAPABILITIES": capabilities(OVER_CAPABILITIES),
                              b"OVER": cmd_over_once}},
    # The overview in bursts a little apart; DATE for the way back in step.
    "overslowly": {"greeting": GREET_200,
                   "commands": {**THREAD_COMMANDS, b"CAPABILITIES": capabilities(OVER_CAPABILITIES),
                                b"OVER": cmd_over_slowly, b"DATE": lambda session, args: line(b"111 20270102153000")}},
    # Lines that are not overview among the good ones.
    "overjunk": {"greeting": GREET_200,
                 "commands": {**THREAD_COMMANDS, b"CAPABILITIES": capabilities(OVER_CAPABILITIES),
                              b"OVER": cmd_over_junk}},
    # No CAPABILITIES, no OVER: XHDR, with the thread headers.
    "threads": {"greeting": GREET_200, "commands": dict(THREAD_COMMANDS)},
    # The same, and every article can be read.
    "threadsread": {"greeting": GREET_200, "commands": {**THREAD_COMMANDS, b"ARTICLE": cmd_article}},
    # No CAPABILITIES and no XHDR: HEAD, with folded References.
    "threadshead": {"greeting": GREET_200,
                    "commands": {**THREAD_COMMANDS, b"XHDR": lambda session, args: line(UNKNOWN)}},
})


# --- Reading an article (ARTICLE) --------------------------------------------
# The article these scenarios serve, whatever number is asked for; its body
# has a dot-stuffed line so the dot rules are exercised on the way.
def article_lines(number):
    return [
        b"Path: news.example.net!not-for-mail",
        b"From: Ann Reader <ann@example.net>",
        b"Newsgroups: ravlok.test.read.peer",
        b"Subject: Article " + number,
        b"Message-ID: <" + number + b"@peer.example.net>",
        b"",
        b"First body line of article " + number + b".",
        b".A line that began with a dot.",
        b"Last body line.",
    ]


def article_reply(number):
    return multiline(b"220 " + number + b" <" + number + b"@peer.example.net> article", article_lines(number))


def cmd_article_late():
    """The first ARTICLE: the reply and half the article, then, after a pause
    longer than a client waits, the rest. Every later one at once."""
    def handler(session, args):
        if getattr(session, "articles_served", 0) > 0:
            return article_reply(args)
        session.articles_served = 1
        lines = article_lines(args)
        session.send(b"220 " + args + b" <" + args + b"@peer.example.net> article" + CRLF
                     + b"".join(l + CRLF for l in lines[:7]))
        time.sleep(0.8)
        return Reply(b"".join((b"." + l if l.startswith(b".") else l) + CRLF for l in lines[7:]) + b"." + CRLF)
    return handler


def cmd_date(session, args):
    return line(b"111 20270102153000")


def cmd_article_partial(close):
    """The reply and the first half of the article, then silence or a hang-up."""
    def handler(session, args):
        lines = article_lines(args)[:7]
        return Reply(b"220 " + args + b" <" + args + b"@peer.example.net> article" + CRLF
                     + b"".join(l + CRLF for l in lines), close=close)
    return handler


SCENARIOS.update({
    # ARTICLE answered with the whole article for any number.
    "article": {"greeting": b"200 ravlok test peer ready - posting allowed" + CRLF,
                "commands": {b"ARTICLE": lambda session, args: article_reply(args)}},
    # ARTICLE refused: no article with that number.
    "article423": {"greeting": b"200 ravlok test peer ready - posting allowed" + CRLF,
                   "commands": {b"ARTICLE": lambda session, args: line(b"423 No article with that number")}},
    # The first article comes late, after the client gave up waiting for it;
    # DATE brings the conversation back in step.
    "articlelate": {"greeting": b"200 ravlok test peer ready - posting allowed" + CRLF,
                    "commands": {b"ARTICLE": cmd_article_late(), b"DATE": cmd_date}},
    # Half an article, then silence.
    "articlesilent": {"greeting": b"200 ravlok test peer ready - posting allowed" + CRLF,
                      "commands": {b"ARTICLE": cmd_article_partial(close=False)}},
    # Half an article, then the peer hangs up.
    "articleclose": {"greeting": b"200 ravlok test peer ready - posting allowed" + CRLF,
                     "commands": {b"ARTICLE": cmd_article_partial(close=True)}},
    # The groups of the article list scenarios, and ARTICLE for any number.
    "listread": {"greeting": GREET_200,
                 "commands": {**LIST_COMMANDS, b"ARTICLE": lambda session, args: article_reply(args)}},
})


# --- Posting ---------------------------------------------------------------


HANG_UP = object()


def post_command(first_reply, after_article):
    """POST: first_reply (None: silence), then, after 340, the article's lines
    are taken up to the line "." and after_article is sent (None: silence,
    HANG_UP: the connection is closed)."""

    def take_line(session, text):
        if text == b".":
            session.collect = None
            if after_article is HANG_UP:
                return Reply(close=True)
            return line(after_article) if after_article is not None else None
        return None

    def handler(session, args):
        if first_reply is None:
            return None
        if first_reply.startswith(b"340"):
            session.collect = take_line
        return line(first_reply)

    return handler


GREET_POSTING = b"200 ravlok test peer ready - posting allowed" + CRLF
SEND_ARTICLE = b"340 send article to be posted. End with <CR-LF>.<CR-LF>"

SCENARIOS.update({
    # Takes the article and accepts it.
    "post": {"greeting": GREET_POSTING,
             "commands": {b"POST": post_command(SEND_ARTICLE, b"240 article posted ok")}},
    # Refuses POST although the greeting allowed posting.
    "post440": {"greeting": GREET_POSTING,
                "commands": {b"POST": post_command(b"440 posting not permitted", None)}},
    # Takes the article, then rejects it.
    "post441": {"greeting": GREET_POSTING,
                "commands": {b"POST": post_command(SEND_ARTICLE, b"441 435 duplicate article")}},
    # Takes the article and never answers its final ".".
    "postsilent": {"greeting": GREET_POSTING, "commands": {b"POST": post_command(SEND_ARTICLE, None)}},
    # Never answers POST.
    "postmute": {"greeting": GREET_POSTING, "commands": {b"POST": post_command(None, None)}},
    # Takes the article and hangs up instead of answering its final ".".
    "posthangup": {"greeting": GREET_POSTING, "commands": {b"POST": post_command(SEND_ARTICLE, HANG_UP)}},
})
SCENARIOS.update({
    # Serves any article (as "article" does) and takes a posted one.
    "articlepost": {"greeting": GREET_POSTING,
                    "commands": {b"ARTICLE": lambda session, args: article_reply(args),
                                 b"POST": post_command(SEND_ARTICLE, b"240 article posted ok")}},
})
SCENARIOS.update({
    # ARTICLE and POST want a login; both are served once it is given.
    "articlelogin": {"greeting": GREET_POSTING,
                     "capabilities": AUTH_CAPABILITIES,
                     "users": USERS,
                     "login_required": {b"ARTICLE", b"POST"},
                     "commands": {b"ARTICLE": lambda session, args: article_reply(args),
                                  b"POST": post_command(SEND_ARTICLE, b"240 article posted ok")}},
})
SCENARIOS.update({
    # The article list's groups (as "articles" serves them), and POST.
    "articlespost": {"greeting": GREET_POSTING,
                     "commands": {**LIST_COMMANDS, b"POST": post_command(SEND_ARTICLE, b"240 article posted ok")}},
    # The same groups; POST takes the article and hangs up instead of answering.
    "articlesposthangup": {"greeting": GREET_POSTING,
                           "commands": {**LIST_COMMANDS, b"POST": post_command(SEND_ARTICLE, HANG_UP)}},
    # The same groups; POST is answered by hanging up.
    "articlespostclosed": {"greeting": GREET_POSTING,
                           "commands": {**LIST_COMMANDS, b"POST": lambda session, args: Reply(close=True)}},
})



# --- The NNTP library's own tests: every command, and the ways a reply goes
# wrong (late, endless, cut off, too long).

LIBRARY_ARTICLE = [b"From: a@example.net", b"Subject: Long lines", b"Message-ID: <1@peer>", b"",
                   b"L" * 600, b".dotted", b"..double", b"last"]


def cmd_library_list(session, args):
    if args.upper() == b"ACTIVE ENDLESS.*":
        # Lines as fast as a server can send for five seconds, no pause long
        # enough for a read to wait; then the end.
        session.send(b"215 list follows" + CRLF)
        end = time.monotonic() + 5.0
        n = 0
        try:
            while time.monotonic() < end:
                session.wire.sendall(b"".join(b"endless.g%07d 1 1 y" % (n + i) + CRLF for i in range(200)))
                n += 200
                time.sleep(0.01)
        except OSError:
            return Reply(close=True)
        return line(b".")
    if args.upper().startswith(b"ACTIVE"):
        return multiline(b"215 list follows", [b"ravlok.test 3 1 y", b"ravlok.other 0 1 n"])
    return cmd_list(session, args)


def cmd_library_group(session, args):
    if args == b"late.group":
        # Answers after the client gave up waiting.
        time.sleep(1.5)
        return line(b"211 3 1 3 late.group")
    if args == b"bad.group":
        return line(b"211 lots of articles")
    return line(CATCHUP_REPLIES.get(args, b"211 3 1 3 " + args))


def cmd_library_article(session, args):
    if args == b"<close@peer>":
        return Reply(b"220 0 <close@peer>" + CRLF + b"From: x@example.net" + CRLF, close=True)
    if args == b"<silent@peer>":
        # The status line and a line of the article, then nothing: not even DATE is answered.
        session.send(b"220 0 <silent@peer>" + CRLF + b"From: x@example.net" + CRLF)
        session.collect = lambda session, text: None
        return None
    return multiline(b"220 1 <1@peer> article", LIBRARY_ARTICLE)


LIBRARY_COMMANDS = {
    b"GROUP": cmd_library_group,
    b"LIST": cmd_library_list,
    b"XHDR": lambda session, args: multiline(b"221 Header follows", [b"1 First subject", b"2 Second subject"]),
    b"HDR": lambda session, args: multiline(b"225 Headers follow", [b"1 First subject", b"2 Second subject"]),
    b"HEAD": lambda session, args: multiline(b"221 1 <1@peer> head", LIBRARY_ARTICLE[:3]),
    b"OVER": lambda session, args: multiline(b"224 Overview follows",
                                             [b"1\tFirst subject\ta@example.net\tdate\t<1@peer>\t\t10\t2"]),
    b"XOVER": lambda session, args: multiline(b"224 Overview follows",
                                              [b"2\tSecond subject\tb@example.net\tdate\t<2@peer>\t\t10\t2"]),
    b"ARTICLE": cmd_library_article,
    b"STAT": lambda session, args: line(b"223 0 " + args if args == b"<1@peer>" else b"430 no such article"),
    b"DATE": lambda session, args: line(b"111 20270102153000"),
    b"POST": post_command(SEND_ARTICLE, b"240 article posted ok"),
}

SCENARIOS.update({
    # Answers every command the library sends; see LIBRARY_COMMANDS.
    "library": {"greeting": GREET_POSTING,
                "capabilities": [b"VERSION 2", b"READER", b"POST", b"OVER", b"HDR", b"AUTHINFO USER"],
                "users": USERS,
                "commands": LIBRARY_COMMANDS},
    # The same, with a login wanted for the reader commands.
    "librarylogin": {"greeting": GREET_POSTING,
                     "capabilities": [b"VERSION 2", b"READER", b"POST", b"AUTHINFO USER"],
                     "users": USERS,
                     "login_required": {b"GROUP", b"ARTICLE", b"POST", b"STAT"},
                     "commands": LIBRARY_COMMANDS},
})

# --- Bidirectional controls in everything a server says ---------------------
# Every one of them, between letters; a terminal that does bidi would
# reorder what follows any of them.
BIDI_CONTROLS = "".join(map(chr, (0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
                                  0x2066, 0x2067, 0x2068, 0x2069))).encode()
RLO = "\u202e".encode()
BIDI_GROUP_NAME = b"ravlok.peer.bidi"
BIDI_ARTICLES = {
    1: (b"Invoice " + RLO + b"fdp.exe", b"mallory@example.net (Mal" + BIDI_CONTROLS + b"lory)"),
    2: (b"All" + BIDI_CONTROLS + b"of them", b"Eve " + RLO + b"evE <eve@example.net>"),
}


def cmd_bidi_group(session, args):
    if args != BIDI_GROUP_NAME:
        return line(b"411 no such group")
    session.group = BIDI_ARTICLES
    return line(b"211 2 1 2 " + BIDI_GROUP_NAME)


def cmd_bidi_article(session, args):
    """Raw controls in the header; the body's come quoted-printable."""
    subject, sender = BIDI_ARTICLES.get(int(args) if args.isdigit() else 1, BIDI_ARTICLES[1])
    qp = b"".join(b"=%02X" % c for c in BIDI_CONTROLS)
    return multiline(b"220 " + (args or b"1") + b" <bidi@peer.example> article",
                     [b"From: " + sender, b"Subject: " + subject, b"X-Note: left" + RLO + b"right",
                      b"MIME-Version: 1.0", b"Content-Type: text/plain; charset=utf-8",
                      b"Content-Transfer-Encoding: quoted-printable", b"",
                      b"Body before" + qp + b"after.", b"Plain " + RLO + b"txet.asm"])


SCENARIOS.update({
    # A greeting, a group list, subjects, authors, header lines and a
    # quoted-printable body, all with bidirectional controls in them.
    "bidi": {"greeting": b"200 bidi peer " + RLO + b"ydaer" + CRLF,
             "mode_reader": b"200 reader" + BIDI_CONTROLS + b"mode",
             "commands": {b"LIST": lambda session, args: multiline(
                              b"215 list of newsgroups follows",
                              [BIDI_GROUP_NAME + b" 2 1 y", b"alt." + RLO + b"gnp.evil 0 1 y"]),
                          b"GROUP": cmd_bidi_group, b"XHDR": cmd_list_xhdr, b"HEAD": cmd_list_head,
                          b"ARTICLE": cmd_bidi_article}},
})


# --- Compression (RFC 8054) -------------------------------------------------
# The reply-tree groups served over OVER, ARTICLE and POST by servers that
# offer COMPRESS DEFLATE; "compress_shape" says how each compressed reply
# goes on the wire ("split": two flushed blocks, cut inside a line;
# "dribble": one block, five bytes at a time; else one flushed block).

COMPRESS_CAPABILITIES = [b"VERSION 2", b"READER", b"POST", b"HDR", b"OVER", b"COMPRESS DEFLATE"]


def cmd_over_damaged(how):
    """OVER on a compressed connection answered with bytes that do not
    inflate ("garbage"), or with the first half of its compressed block and
    then a hang-up ("cut")."""

    def handler(session, args):
        reply = cmd_over(session, args)
        if session.wire.deflater is None:
            return reply
        if how == "garbage":
            return Reply(b"\xff\xfe\xfd not DEFLATE at all" + CRLF, wire=True)
        block = session.wire.compress(reply.data)
        return Reply(block[:len(block) // 2], close=True, wire=True)

    return handler


COMPRESS_COMMANDS = {**THREAD_COMMANDS, b"OVER": cmd_over,
                     b"ARTICLE": lambda session, args: article_reply(args),
                     b"POST": post_command(SEND_ARTICLE, b"240 article posted ok")}
THREAD_GROUPS[b"ravlok.peer.big"] = {
    n: (b"Big group article %d" % n, b"big%d@example.net (Big Poster)" % (n % 13), b"") for n in range(1, 5001)}


def compress_scenario(**rows):
    return {"greeting": GREET_POSTING, "capabilities": COMPRESS_CAPABILITIES,
            "commands": dict(COMPRESS_COMMANDS), **rows}


SCENARIOS.update({
    # COMPRESS DEFLATE offered and taken; each reply one flushed block.
    "compress": compress_scenario(),
    # The same, each reply in two blocks cut inside a line.
    "compresssplit": compress_scenario(compress_shape="split"),
    # The same, each block a few bytes at a time.
    "compressdribble": compress_scenario(compress_shape="dribble"),
    # Offered, then refused: 502 (not permitted) and 403 (cannot).
    "compress502": compress_scenario(compress=b"502 compression not permitted"),
    "compress403": compress_scenario(compress=b"403 compression unavailable"),
    # Compressed, then OVER is answered with bytes that do not inflate.
    "compressgarbage": compress_scenario(commands={**COMPRESS_COMMANDS, b"OVER": cmd_over_damaged("garbage")}),
    # Compressed, then OVER's block is cut off by a hang-up.
    "compresscut": compress_scenario(commands={**COMPRESS_COMMANDS, b"OVER": cmd_over_damaged("cut")}),
    # A login for every reader command (a password ~/.netrc can hold), and compression.
    "compresslogin": compress_scenario(capabilities=COMPRESS_CAPABILITIES + [b"AUTHINFO USER"],
                                       users={b"ravlok": b"sesame"},
                                       login_required=READER_VERBS | {b"OVER"}),
})

# --- Reply lines whose article numbers are no article numbers ---------------

def cmd_xhdr_signed(session, args):
    """XHDR as the article scenarios answer it, with lines behind the good
    ones whose numbers carry a sign or lie outside 1..2147483647."""
    reply = cmd_list_xhdr(session, args)
    if not reply.data.startswith(b"221"):
        return reply
    good = reply.data.split(CRLF)[1:-2]
    junk = [b"+10 signed ten", b"-3 minus three", b"0 zero", b"2147483648 past the largest",
            b"+11 mallory@example.net (Mallory)", b" 12 after a blank", b"1e1 not a number"]
    return multiline(b"221 fields follow", good + junk)


SCENARIOS.update({
    # The article scenarios' groups; XHDR adds lines with signed and
    # out-of-range numbers.
    "xhdrsigned": {"greeting": GREET_200, "commands": {**LIST_COMMANDS, b"XHDR": cmd_xhdr_signed}},
})


# --- Replies that come late, replies that never end, and posts whose
# answer never came. A late reply is late once per connection: its first
# lines at once, the rest after LATE_PAUSE (longer than the tests let a read
# wait). DATE is answered, so a client can find its way back in step.

LATE_PAUSE = 1.0


def late_once(handler, first_lines):
    """handler's first reply of the connection, late: its first first_lines
    lines at once (0: none, so even the status line is late), the rest
    after LATE_PAUSE."""

    def run(session, args):
        reply = handler(session, args)
        served = session.__dict__.setdefault("late_served", set())
        if reply is None or handler in served:
            return reply
        served.add(handler)
        lines = reply.data.split(CRLF)
        if first_lines:
            session.send(CRLF.join(lines[:first_lines]) + CRLF)
        time.sleep(LATE_PAUSE)
        return Reply(CRLF.join(lines[first_lines:]), close=reply.close)

    return run


# The Message-IDs of the articles the peer took, over every connection of
# its run: a post whose answer never came can be asked for on the next one.
POSTED_IDS = set()


def message_id_of(lines):
    for text in lines:
        if not text:
            break
        name, _, value = text.partition(b":")
        if name.lower() == b"message-id":
            return value.strip()
    return None


def settled_post(accept, answer):
    """POST: 340, the article up to ".", then answer: a status line (bytes);
    "late": 240, after LATE_PAUSE the first time on a connection; None: nothing (later commands are
    answered); "silent": nothing, and nothing more to any command of the
    connection; HANG_UP: the connection closed. With accept the article's
    Message-ID is kept, so STAT finds it (on this connection and the
    next)."""

    def handler(session, args):
        article = []

        def take_line(session, text):
            if text != b".":
                article.append(text)
                return None
            session.collect = None
            if accept:
                POSTED_IDS.add(message_id_of(article))
            if answer is HANG_UP:
                return Reply(close=True)
            if answer == "late" and not getattr(session, "late_post", False):
                session.late_post = True
                time.sleep(LATE_PAUSE)
            if answer == "late":
                return line(b"240 article posted ok")
            if answer == "silent":
                session.silenced = True
                return None
            if answer is None:
                return None
            return line(answer)

        if getattr(session, "silenced", False):
            return None
        session.collect = take_line
        return line(SEND_ARTICLE)

    return handler


def cmd_stat_posted(session, args):
    if getattr(session, "silenced", False):
        return None
    return line(b"223 0 " + args if args in POSTED_IDS else b"430 no such article")


def endless(status, make_line):
    """status, then lines as fast as the client takes them, for as long as
    it stays (never a pause long enough for a read to wait, and no end)."""

    def handler(session, args):
        session.send(status(args) + CRLF)
        n = 0
        try:
            while time.monotonic() < session.deadline:
                session.wire.sendall(b"".join(make_line(args, n + i) + CRLF for i in range(200)))
                n += 200
        except OSError:
            pass
        return Reply(close=True)

    return handler


def endless_article_line(args, n):
    head = article_lines(args)[:6]
    return head[n] if n < len(head) else b"Body line %09d of an article that never ends." % n


IN_STEP_COMMANDS = {**LIST_COMMANDS, b"LIST": cmd_list_two, b"DATE": silenced(cmd_date),
                    b"STAT": cmd_stat_posted, b"ARTICLE": lambda session, args: article_reply(args),
                    b"POST": settled_post(True, b"240 article posted ok")}


def in_step(**rows):
    """The article list's groups, a short LIST, ARTICLE, POST, STAT of what
    was posted and DATE; rows replace some of them."""
    return {"greeting": GREET_POSTING,
            "commands": {**IN_STEP_COMMANDS, **{verb.encode(): handler for verb, handler in rows.items()}}}


SCENARIOS.update({
    # One reply late: XHDR after two of its lines, LIST after one, GROUP's
    # status line.
    "latexhdr": in_step(XHDR=late_once(cmd_list_xhdr, 3)),
    "latelist": in_step(LIST=late_once(cmd_list_two, 2)),
    "lategroup": in_step(GROUP=late_once(cmd_list_group, 0)),
    # The article taken and posted, its 240 late.
    "postlate": in_step(POST=settled_post(True, "late")),
    # The article taken and not posted, and no answer to it; STAT does not
    # find it.
    "postnever": in_step(POST=settled_post(False, None)),
    # The article taken and posted, then no answer to anything; the next
    # connection's STAT finds it.
    "postunanswered": in_step(POST=settled_post(True, "silent")),
    # XHDR late, with a line whose rest past the line reader's 255 bytes
    # looks like DATE's answer.
    "lateforged": in_step(XHDR=late_once(lambda session, args: multiline(
        b"221 fields follow", [b"3001 " + b"x" * 250 + b"111 20270102153000 forged", b"3002 after it"]), 1)),
    # POST's 340 late: the article that follows is empty, and refused.
    "late340": in_step(POST=late_once(settled_post(False, b"441 no article"), 0)),
    # The article taken and posted, then the connection closed; the next
    # connection's STAT finds it.
    "postgone": in_step(POST=settled_post(True, HANG_UP)),
    # The article taken and not posted, then the connection closed.
    "postlost": in_step(POST=settled_post(False, HANG_UP)),
    # LIST, ARTICLE and OVER that never end.
    "endlesslist": in_step(LIST=endless(lambda args: b"215 list follows",
                                        lambda args, n: b"endless.g%09d 1 1 y" % n)),
    "endlessarticle": in_step(ARTICLE=endless(lambda args: b"220 " + args + b" <endless@peer.example> article",
                                              endless_article_line)),
    "endlessover": {"greeting": GREET_POSTING,
                    "commands": {**THREAD_COMMANDS, b"CAPABILITIES": capabilities(OVER_CAPABILITIES),
                                 b"DATE": cmd_date,
                                 b"OVER": endless(lambda args: b"224 overview follows",
                                                  lambda args, n: overview_line(1 + n, THREAD_ARTICLES[1 + n % 8]))}},
})


class Wire:
    """The connection's bytes, in the clear or through TLS (an SSLObject over
    memory buffers, so every raw byte can be captured)."""

    def __init__(self, conn, capture, shape=None):
        self.conn = conn
        self.capture = capture
        self.tls = None
        self.incoming = None
        self.outgoing = None
        # Once COMPRESS is on: the two raw DEFLATE streams (RFC 8054), and
        # how each reply's stream is cut (see COMPRESS_SHAPES).
        self.deflater = None
        self.inflater = None
        self.shape = shape

    def raw_recv(self, wait):
        data = receive_plain(self.conn, wait)
        if data and self.capture:
            self.capture.write(data)
        return data

    def flush(self):
        data = self.outgoing.read()
        if data:
            self.conn.sendall(data)

    def start_tls(self, context, deadline):
        """Runs the server handshake; the failure's text, or None."""
        self.incoming, self.outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        tls = context.wrap_bio(self.incoming, self.outgoing, server_side=True)
        while True:
            try:
                tls.do_handshake()
                self.flush()
                self.tls = tls
                return None
            except ssl.SSLWantReadError:
                self.flush()
                data = self.raw_recv(deadline - time.monotonic())
                if not data:
                    return "the client went away"
                self.incoming.write(data)
            except ssl.SSLError as e:
                try:
                    self.flush()
                except OSError:
                    pass
                return str(e)

    def buffered(self):
        return self.tls is not None and (self.tls.pending() > 0 or self.incoming.pending > 0)

    def recv_wire(self, wait):
        """The bytes under compression: b"" when the client closed, None
        after wait seconds."""
        if self.tls is None:
            return self.raw_recv(wait)
        while True:
            try:
                return self.tls.read(65536)
            except ssl.SSLWantReadError:
                data = self.raw_recv(wait)
                if not data:
                    return data
                self.incoming.write(data)
            except (ssl.SSLZeroReturnError, ssl.SSLEOFError):
                return b""
            except ssl.SSLError:
                return b""

    def recv(self, wait):
        """Plain bytes, b"" when the client closed (or sent a stream that
        does not inflate), None after wait seconds."""
        deadline = time.monotonic() + max(wait, 0)
        while True:
            data = self.recv_wire(deadline - time.monotonic())
            if not data or self.inflater is None:
                return data
            try:
                text = self.inflater.decompress(data)
            except zlib.error:
                return b""
            # A flush marker alone inflates to nothing: wait for more.
            if text:
                return text

    def start_compression(self, pending):
        """Both streams start; pending (bytes the client sent behind
        COMPRESS) is the start of the client's and comes back inflated."""
        self.deflater = zlib.compressobj(wbits=-15)
        self.inflater = zlib.decompressobj(wbits=-15)
        return self.inflater.decompress(pending) if pending else b""

    def compress(self, data):
        """Data as one flushed block of the stream toward the client."""
        return self.deflater.compress(data) + self.deflater.flush(zlib.Z_SYNC_FLUSH)

    def sendall_wire(self, data):
        if self.tls is None:
            self.conn.sendall(data)
        else:
            self.tls.write(data)
            self.flush()

    def sendall(self, data):
        if self.deflater is None:
            self.sendall_wire(data)
            return
        if self.shape == "split" and len(data) > 1:
            # Two flushed blocks; the cut lies inside a line.
            middle = len(data) // 2
            self.sendall_wire(self.compress(data[:middle]))
            time.sleep(0.01)
            self.sendall_wire(self.compress(data[middle:]))
        elif self.shape == "dribble":
            # One block, a few bytes at a time, each a read of its own.
            wire = self.compress(data)
            for at in range(0, len(wire), 5):
                self.sendall_wire(wire[at:at + 5])
                time.sleep(0.002)
        else:
            self.sendall_wire(self.compress(data))


# --- Header cache scenarios ----------------------------------------------------
# ravlok.peer.cache: 3,000 articles (101..3103 without 150, 1000 and 2000) in
# 40 topics of reply trees, some authors in encoded words. The connections
# count: from the second one on, "cachegrow" has 50 more articles and
# "cacherenumber" the same numbers for other articles (another Message-ID,
# another subject), as a server whose group was made anew, and
# "cachecancel" lacks article 500 (cancelled). The scenario's "cache" words
# combine: "grow renumber" is a group made anew that has grown since,
# "gone" lacks the last article 3103, and "unlisted" leaves 3103 out of the
# overview (STAT still knows it).
CACHE_CONNECTIONS = [0]
CACHE_GONE = {150, 1000, 2000}
CACHE_CANCELLED = 500
CACHE_LAST = 3103


def cache_article(n, second):
    idx, topic = (n - 101) // 40, (n - 101) % 40
    path = []
    k = idx
    while k > 0:
        k = (k - 1) // 2
        path.insert(0, 101 + topic + 40 * k)
    word = b"Renumbered" if second else b"Topic"
    subject = (b"Re: " if idx else b"") + b"%s %d" % (word, topic)
    sender = [b"ann@example.net (Ann Reader)", b"=?UTF-8?Q?J=C3=B6rg_Gr=C3=BCn?= <jg@example.net>",
              b"carol@example.net"][n % 3]
    suffix = b".new" if second else b""
    ids = b" ".join(b"<%d%s@cache.example>" % (p, suffix) for p in path if p not in CACHE_GONE)
    return (subject, sender, ids, b"<%d%s@cache.example>" % (n, suffix))


def cache_words(session):
    """The scenario's cache words in force on this connection."""
    later = getattr(session, "cache_connection", 1) > 1
    return set(session.scenario.get("cache", "").split()) if later else set()


def cache_group(session):
    words = cache_words(session)
    numbers = [n for n in range(101, CACHE_LAST + 1) if n not in CACHE_GONE]
    if "grow" in words:
        numbers += list(range(CACHE_LAST + 1, CACHE_LAST + 51))
    if "cancel" in words:
        numbers.remove(CACHE_CANCELLED)
    if "gone" in words:
        numbers.remove(CACHE_LAST)
    return {n: cache_article(n, "renumber" in words) for n in numbers}


def cmd_cache_capabilities(session, args):
    CACHE_CONNECTIONS[0] += 1
    session.cache_connection = CACHE_CONNECTIONS[0]
    return capabilities(OVER_CAPABILITIES)(session, args)


def cmd_cache_group(session, args):
    if args != b"ravlok.peer.cache":
        return cmd_thread_group(session, args)
    session.group = cache_group(session)
    return line(b"211 %d %d %d %s" % (len(session.group), min(session.group), max(session.group), args))


def cmd_cache_over(session, args):
    articles = getattr(session, "group", None)
    if articles is None:
        return line(b"412 no group selected")
    numbers = article_range(args, articles)
    if numbers is None:
        return line(b"501 bad range")
    if not numbers:
        return line(b"423 no articles in that range")
    if "unlisted" in cache_words(session) and CACHE_LAST in numbers:
        numbers.remove(CACHE_LAST)
    lines = []
    for n in numbers:
        subject, sender, refs, mid = articles[n]
        lines.append(b"\t".join([b"%d" % n, subject, sender, b"Tue, 22 Dec 2026 10:00:00 +0000", mid, refs,
                                 b"%d" % (400 + n % 50), b"%d" % (3 + n % 4), b"Xref: peer.example cache:%d" % n]))
    return multiline(b"224 overview follows", lines)


def cmd_cache_stat(session, args):
    articles = getattr(session, "group", None)
    try:
        n = int(args)
    except ValueError:
        return line(b"430 no such article")
    if articles is None or n not in articles:
        return line(b"423 no such article")
    return line(b"223 %d %s" % (n, articles[n][3]))


def cmd_cache_article(session, args):
    articles = getattr(session, "group", None)
    try:
        n = int(args)
    except ValueError:
        n = -1
    if articles is None or n not in articles:
        return line(b"423 no such article")
    subject, sender, refs, mid = articles[n]
    head = [b"From: " + sender, b"Subject: " + subject, b"Message-ID: " + mid, b"Newsgroups: ravlok.peer.cache"]
    return multiline(b"220 %d %s" % (n, mid), head + [b"", b"Body of article %d." % n])


CACHE_COMMANDS = {**THREAD_COMMANDS, b"CAPABILITIES": cmd_cache_capabilities, b"GROUP": cmd_cache_group,
                  b"OVER": cmd_cache_over, b"STAT": cmd_cache_stat, b"ARTICLE": cmd_cache_article}

SCENARIOS.update({
    # The 3,000-article group over OVER, the same on every connection.
    "cache": {"greeting": GREET_200, "commands": CACHE_COMMANDS},
    # From the second connection on the group has 50 new articles.
    "cachegrow": {"greeting": GREET_200, "cache": "grow", "commands": CACHE_COMMANDS},
    # From the second connection on its numbers name other articles.
    "cacherenumber": {"greeting": GREET_200, "cache": "renumber", "commands": CACHE_COMMANDS},
    # From the second connection on article 500 is cancelled.
    "cachecancel": {"greeting": GREET_200, "cache": "cancel", "commands": CACHE_COMMANDS},
    # From the second connection on: 50 new articles, and the group made
    # anew before them; or the last cached article cancelled; or made anew
    # with the last article left out of the overview.
    "cachegrowrenumber": {"greeting": GREET_200, "cache": "grow renumber", "commands": CACHE_COMMANDS},
    "cachegrowgone": {"greeting": GREET_200, "cache": "grow gone", "commands": CACHE_COMMANDS},
    "cachegrowunlisted": {"greeting": GREET_200, "cache": "grow renumber unlisted", "commands": CACHE_COMMANDS},
})


class Session(ClientLines):
    def __init__(self, conn, scenario, log, deadline, tls_context=None, capture=None):
        self.wire = Wire(conn, capture, scenario.get("compress_shape"))
        self.scenario = scenario
        self.log = log
        self.deadline = deadline
        self.tls_context = tls_context
        self.pending = b""
        self.client_closed = False
        self.pending_user = None
        self.user_ok = False
        self.verb = b""
        # While set, every line the client sends goes to this handler
        # (session, line) instead of being taken as a command: the text of
        # a posted article.
        self.collect = None

    def send(self, data):
        parts = data.split(CRLF)
        if parts[-1] == b"":
            parts.pop()
        for part in parts:
            self.log.write(b"S: " + part)
        self.wire.sendall(data)

    def start_tls(self):
        if self.tls_context is None:
            self.log.write(b"-- tls failed: the peer has no certificate (--tls-cert)")
            return False
        failure = self.wire.start_tls(self.tls_context, self.deadline)
        if failure:
            self.log.write(b"-- tls failed: " + failure.encode())
            return False
        self.log.write(b"-- tls started")
        return True

    def receive(self, wait):
        return self.wire.recv(wait)

    def play(self, implicit_tls):
        self.log.write(b"-- connect")
        if implicit_tls and not self.start_tls():
            return
        greeting = self.scenario.get("greeting")
        if greeting:
            self.send(greeting)
        then = self.scenario.get("then", "serve")
        if then == "close":
            return
        commands = dict(COMMANDS)
        if "capabilities" in self.scenario:
            commands.update(MODERN_COMMANDS)
        commands.update(self.scenario.get("commands", {}))
        for text in self.lines():
            if then == "silent":
                continue
            if self.collect is not None:
                reply = self.collect(self, text)
            else:
                verb, _, args = text.strip().partition(b" ")
                verb = self.verb = verb.upper()
                handler = commands.get(b"*") or commands.get(verb)
                if verb in self.scenario.get("login_required", ()) and not self.user_ok:
                    reply = line(b"480 Authentication required")
                else:
                    reply = handler(self, args.strip()) if handler else line(UNKNOWN)
            if reply is None:
                continue
            if reply.data and reply.wire:
                self.log.write(b"-- wire: %d bytes" % len(reply.data))
                self.wire.sendall_wire(reply.data)
            elif reply.data:
                self.send(reply.data)
            if reply.close:
                if reply.reset:
                    # A zero linger makes the close send a reset.
                    self.wire.conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                return


def main():
    parser = arguments("Scripted NNTP peer on loopback.", SCENARIOS)
    parser.add_argument("--tls-cert", help="certificate (PEM) for TLS")
    parser.add_argument("--tls-key", help="its private key (PEM)")
    parser.add_argument("--implicit-tls", action="store_true", help="TLS from the first byte (NNTPS)")
    parser.add_argument("--capture", help="file that gets the raw bytes the client sent")
    options = parser.parse_args()
    if not check(parser, options, SCENARIOS):
        return 0

    tls_context = None
    if options.tls_cert:
        tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls_context.load_cert_chain(options.tls_cert, options.tls_key)
    elif options.implicit_tls:
        parser.error("--implicit-tls needs --tls-cert and --tls-key")
    capture = open(options.capture, "ab", buffering=0) if options.capture else None

    scenario = SCENARIOS[options.scenario]
    return serve(options, lambda conn, log, deadline: Session(conn, scenario, log, deadline, tls_context, capture),
                 lambda session: session.play(options.implicit_tls))


if __name__ == "__main__":
    sys.exit(main())
