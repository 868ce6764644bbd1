"""What the scripted peers (nntp_peer.py, smtp_peer.py) share: the event
log, the client's lines, the command line, and listening on loopback for
one connection after another until the lifetime has passed."""

import argparse
import ipaddress
import select
import socket
import time


class Log:
    def __init__(self, path):
        self.file = open(path, "ab", buffering=0) if path else None

    def write(self, data):
        if self.file:
            self.file.write(data + b"\n")


class ClientLines:
    """lines() for a session with log, deadline, pending = b"",
    client_closed = False, and receive(wait): bytes, b"" when the client
    closed, None after wait seconds."""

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
            data = self.receive(left)
            if data is None:
                return
            if not data:
                if self.pending:
                    self.log.write(b"C: " + self.pending)
                self.log.write(b"-- client closed")
                self.client_closed = True
                return
            self.pending += data


def receive_plain(conn, wait):
    """Bytes from conn, b"" when it closed or failed, None after wait seconds."""
    ready, _, _ = select.select([conn], [], [], max(wait, 0))
    if not ready:
        return None
    try:
        return conn.recv(65536)
    except OSError:
        return b""


def loopback(host):
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        return False


def arguments(description, scenarios):
    """The options every peer takes."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("scenario", nargs="?", help="one of: " + ", ".join(scenarios))
    parser.add_argument("--log", help="file that gets what the client sent")
    parser.add_argument("--host", default="127.0.0.1", help="loopback address to listen on")
    parser.add_argument("--port", type=int, default=0, help="port (0: a free one)")
    parser.add_argument("--lifetime", type=float, default=60.0, help="seconds before the peer ends")
    parser.add_argument("--list", action="store_true", help="list the scenarios and end")
    return parser


def check(parser, options, scenarios):
    """False when only the scenarios were to be listed (they are printed)."""
    if options.list:
        for name in scenarios:
            print(name)
        return False
    if options.scenario not in scenarios:
        parser.error("unknown scenario %r; --list shows them" % options.scenario)
    if not loopback(options.host):
        parser.error("the peer listens on loopback addresses only")
    return True


def serve(options, new_session, play):
    """Listens on options.host and .port and prints the port (or a line
    "! reason", returning 1); then, until options.lifetime has passed,
    makes a session of each connection by new_session(conn, log, deadline)
    and plays it by play(session)."""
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
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select([server], [], [], left)
        if not ready:
            break
        conn, _ = server.accept()
        with conn:
            session = new_session(conn, log, deadline)
            try:
                play(session)
            except OSError:
                # A TLS failure (ssl.SSLError) is one too.
                pass
            if not session.client_closed:
                log.write(b"-- peer closed")
    server.close()
    return 0
