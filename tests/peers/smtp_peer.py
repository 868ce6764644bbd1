#!/usr/bin/env python3
"""A scripted SMTP server for tests, on loopback only.

    smtp_peer.py SCENARIO [--log FILE] [--host 127.0.0.1] [--port 0] [--lifetime 60]
    smtp_peer.py --list

Prints the port it listens on as its first line of standard output (or a
line "! reason" when it cannot listen, and ends), then serves one connection
after another, each played by SCENARIO, until the lifetime (seconds) has
passed; then it ends by itself. Mail goes to port 25, so tests give each peer
a loopback address of its own (127.0.0.x) and --port 25, which needs root.

The log file gets one line per event, flushed at once:
    -- connect            a client connected
    C: <line>             a line the client sent (without CR LF, bytes as sent;
                          the lines of the text after DATA too)
    S: <line>             a line the peer sent
    -- client closed      the client closed its end
    -- peer closed        the peer closed the connection

Scenarios are rows of the SCENARIOS table below: a greeting and replies that
replace the default ones, keyed by the command verb (and "." for the end of
the text after DATA). A reply is a list of lines sent as they stand, or None
for silence.
"""

import sys

from peer_base import ClientLines, arguments, check, receive_plain, serve

CRLF = b"\r\n"

DEFAULTS = {
    b"HELO": [b"250 ravlok smtp peer"],
    b"EHLO": [b"250 ravlok smtp peer"],
    b"MAIL": [b"250 2.1.0 Sender ok"],
    b"RCPT": [b"250 2.1.5 Recipient ok"],
    b"DATA": [b"354 End data with <CR><LF>.<CR><LF>"],
    b".": [b"250 2.0.0 Ok: queued"],
    b"RSET": [b"250 2.0.0 Ok"],
    b"NOOP": [b"250 2.0.0 Ok"],
    b"QUIT": [b"221 2.0.0 Bye"],
}

UNKNOWN = [b"502 5.5.2 Command not recognized"]

GREETING = [b"220 ravlok smtp peer ESMTP"]

# Each row: "greeting" (lines sent right after connecting; None sends
# nothing and the peer stays silent) and "replies" that replace entries of
# DEFAULTS for this scenario. HANG_UP in either closes the connection
# instead.
HANG_UP = "hang up"
SCENARIOS = {
    # Everything accepted, each reply a single line.
    "accept": {},
    # RFC 5321 4.2.1: a greeting and replies of several lines; only the last
    # line of each has a blank after its code.
    "multiline": {
        "greeting": [b"220-ravlok smtp peer ESMTP", b"220-no UCE", b"220 ready"],
        "replies": {
            b"HELO": [b"250-ravlok smtp peer", b"250-SIZE 10240000", b"250 HELP"],
            b"MAIL": [b"250-2.1.0 Sender", b"250 2.1.0 ok"],
            b".": [b"250-2.0.0 Queued", b"250 2.0.0 as 17"],
        },
    },
    # A multi-line reply whose last line refuses: the last line counts.
    "lastlinerefuses": {"replies": {b"MAIL": [b"250-2.1.0 looks fine", b"550 5.7.1 but it is not"]}},
    # RFC 5321 3.4: the recipient is not local; the host forwards the mail.
    "rcpt251": {"replies": {b"RCPT": [b"251 2.1.5 User not local; will forward"]}},
    # The recipient is refused.
    "rcpt550": {"replies": {b"RCPT": [b"550 5.1.1 No such user here"]}},
    # The text is refused at its end.
    "data554": {"replies": {b".": [b"554 5.7.1 Message rejected"]}},
    # The host is too busy to talk.
    "greet421": {"greeting": [b"421 4.3.2 Service not available, closing channel"]},
    # DATA is refused.
    "data503": {"replies": {b"DATA": [b"503 5.5.1 Bad sequence of commands"]}},
    # Greets, then never answers HELO.
    "silenthelo": {"replies": {b"HELO": None}},
    # Takes the whole text, then never answers its end.
    "silentend": {"replies": {b".": None}},
    # Never says anything at all.
    "mute": {"greeting": None},
    # More than was asked for after QUIT: the stray line must not reach the
    # news conversation.
    "straylines": {"replies": {b"QUIT": [b"221 2.0.0 Bye", b"250 a stray line after QUIT"]}},
    # A reply to HELO that never ends (1,100 lines "250-").
    "endless": {"replies": {b"HELO": [b"250-more"] * 1100 + [b"250 done"]}},
    # Hangs up at once, instead of greeting.
    "hangupgreeting": {"greeting": HANG_UP},
    # Hangs up instead of answering MAIL FROM.
    "hangupmail": {"replies": {b"MAIL": HANG_UP}},
    # Takes the whole text, then hangs up instead of answering its end.
    "hangupend": {"replies": {b".": HANG_UP}},
}


class Session(ClientLines):
    def __init__(self, conn, scenario, log, deadline):
        self.conn = conn
        self.scenario = scenario
        self.log = log
        self.deadline = deadline
        self.pending = b""
        self.client_closed = False

    def send(self, lines):
        for text in lines:
            self.log.write(b"S: " + text)
        self.conn.sendall(b"".join(text + CRLF for text in lines))

    def receive(self, wait):
        return receive_plain(self.conn, wait)

    def reply(self, key):
        replies = dict(DEFAULTS)
        replies.update(self.scenario.get("replies", {}))
        answer = replies.get(key, UNKNOWN)
        if answer is not None and answer is not HANG_UP:
            self.send(answer)
        return answer

    def play(self):
        self.log.write(b"-- connect")
        greeting = self.scenario.get("greeting", GREETING)
        if greeting is HANG_UP:
            return
        if greeting is None:
            for _ in self.lines():
                pass
            return
        self.send(greeting)
        in_text = False
        for text in self.lines():
            if in_text:
                # RFC 5321 4.5.2: the text ends with a line of one ".".
                if text == b".":
                    in_text = False
                    if self.reply(b".") is HANG_UP:
                        return
                continue
            verb = text.strip().partition(b" ")[0].upper()
            answer = self.reply(verb)
            if answer is HANG_UP:
                return
            if verb == b"DATA" and answer and answer[-1].startswith(b"354"):
                in_text = True
        # The peer keeps its end open after QUIT, so the log shows the
        # client closing the connection on every path.


def main():
    parser = arguments("Scripted SMTP peer on loopback.", SCENARIOS)
    options = parser.parse_args()
    if not check(parser, options, SCENARIOS):
        return 0
    scenario = SCENARIOS[options.scenario]
    return serve(options, lambda conn, log, deadline: Session(conn, scenario, log, deadline),
                 lambda session: session.play())


if __name__ == "__main__":
    sys.exit(main())
