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

import argparse
import ipaddress
import select
import socket
import sys
import time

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
# DEFAULTS for this scenario.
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
}


class Log:
    def __init__(self, path):
        self.file = open(path, "ab", buffering=0) if path else None

    def write(self, data):
        if self.file:
            self.file.write(data + b"\n")


class Session:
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

    def lines(self):
        """Yields the client's lines until it closes or the lifetime ends."""
        while True:
            while b"\n" in self.pending:
                cut = self.pending.find(b"\n")
                text, self.pending = self.pending[:cut], self.pending[cut + 1:]
                if text.endswith(b"\r"):
                    text = text[:-1]
                self.log.write(b"C: " + text)
                yield text
            left = self.deadline - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.conn], [], [], left)
            if not ready:
                return
            try:
                data = self.conn.recv(65536)
            except OSError:
                data = b""
            if not data:
                if self.pending:
                    self.log.write(b"C: " + self.pending)
                self.log.write(b"-- client closed")
                self.client_closed = True
                return
            self.pending += data

    def reply(self, key):
        replies = dict(DEFAULTS)
        replies.update(self.scenario.get("replies", {}))
        answer = replies.get(key, UNKNOWN)
        if answer is not None:
            self.send(answer)
        return answer

    def play(self):
        self.log.write(b"-- connect")
        greeting = self.scenario.get("greeting", GREETING)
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
                    self.reply(b".")
                continue
            verb = text.strip().partition(b" ")[0].upper()
            answer = self.reply(verb)
            if verb == b"DATA" and answer and answer[-1].startswith(b"354"):
                in_text = True
        # The peer keeps its end open after QUIT, so the log shows the
        # client closing the connection on every path.


def loopback(host):
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        return False


def main():
    parser = argparse.ArgumentParser(description="Scripted SMTP peer on loopback.")
    parser.add_argument("scenario", nargs="?", help="one of: " + ", ".join(SCENARIOS))
    parser.add_argument("--log", help="file that gets what the client sent")
    parser.add_argument("--host", default="127.0.0.1", help="loopback address to listen on")
    parser.add_argument("--port", type=int, default=0, help="port (0: a free one)")
    parser.add_argument("--lifetime", type=float, default=60.0, help="seconds before the peer ends")
    parser.add_argument("--list", action="store_true", help="list the scenarios and end")
    options = parser.parse_args()

    if options.list:
        for name in SCENARIOS:
            print(name)
        return 0
    if options.scenario not in SCENARIOS:
        parser.error("unknown scenario %r; --list shows them" % options.scenario)
    if not loopback(options.host):
        parser.error("the peer listens on loopback addresses only")

    family = socket.AF_INET6 if ":" in options.host else socket.AF_INET
    server = socket.socket(family, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        server.bind((options.host, options.port))
        server.listen(4)
    except OSError as error:
        print("! cannot listen on %s port %d: %s" % (options.host, options.port, error.strerror), flush=True)
        return 1
    print(server.getsockname()[1], flush=True)

    log = Log(options.log)
    deadline = time.monotonic() + options.lifetime
    scenario = SCENARIOS[options.scenario]
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select([server], [], [], left)
        if not ready:
            break
        conn, _ = server.accept()
        with conn:
            session = Session(conn, scenario, log, deadline)
            try:
                session.play()
            except OSError:
                pass
            if not session.client_closed:
                log.write(b"-- peer closed")
    server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
