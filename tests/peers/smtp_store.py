#!/usr/bin/python3
"""A real SMTP server for tests: Debian's aiosmtpd on a loopback address,
storing each message it accepts in a folder.

    smtp_store.py FOLDER [--host 127.0.0.25] [--port 25] [--lifetime 60]

Prints "ready PORT" as its first line of standard output once it answers
(or a line "! reason" when it cannot listen, and ends), then serves until
it gets SIGTERM or the lifetime (seconds) has passed.

Each message becomes FOLDER/NNN.eml, the text after DATA as it arrived
(dot-stuffing undone by the server, CR LF line ends) and, written before
it, FOLDER/NNN.json with the envelope: {"helo", "mail_from", "rcpt_tos"}.
A test waits for the .eml file; once it is there, both are complete.
"""

import argparse
import ipaddress
import json
import os
import signal
import sys
import threading

from aiosmtpd.controller import Controller


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "%03d" % self.count)
        with open(base + ".json", "w") as f:
            json.dump({"helo": session.host_name, "mail_from": envelope.mail_from,
                       "rcpt_tos": envelope.rcpt_tos}, f)
        with open(base + ".tmp", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".tmp", base + ".eml")
        return "250 2.0.0 Message accepted for delivery"


def main():
    parser = argparse.ArgumentParser(description="aiosmtpd storing messages, on loopback.")
    parser.add_argument("folder", help="where each message is stored")
    parser.add_argument("--host", default="127.0.0.25", help="loopback address to listen on")
    parser.add_argument("--port", type=int, default=25)
    parser.add_argument("--lifetime", type=float, default=60.0, help="seconds before the server ends")
    options = parser.parse_args()
    try:
        if not ipaddress.ip_address(options.host).is_loopback:
            raise ValueError
    except ValueError:
        parser.error("the server listens on loopback addresses only")

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())

    controller = Controller(Store(options.folder), hostname=options.host, port=options.port)
    try:
        controller.start()
    except Exception as error:  # aiosmtpd reports a failed bind in several ways
        print("! cannot listen on %s port %d: %s" % (options.host, options.port, error), flush=True)
        return 1
    print("ready %d" % options.port, flush=True)
    stop.wait(options.lifetime)
    controller.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
