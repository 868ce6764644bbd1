#!/usr/bin/env python3
"""Writes a RAVLOK.PRM for the local demo news server, so that the reader
starts ready to connect. Usage: make_demo_prm.py DIR [NEWS_SERVER]"""
import os
import sys


def field(text: bytes, size: int) -> bytes:
    text = text[:size]
    return bytes([len(text)]) + text + b"\0" * (size - len(text))


def record(server: str) -> bytes:
    r = bytearray()
    r += b"Ravlok" + bytes([0, 1])
    r += field(b"Demo User", 40)
    r += field(b"Ravlok demo", 40)
    r += field(b"demo", 64)
    r += field(b"example.net", 64)  # a domain, or the server refuses the From line
    r += field(b"UTC", 3)
    r += field(server.encode(), 64)
    r += (0).to_bytes(2, "little")  # list style: subject only
    r += (0).to_bytes(2, "little")  # sort order: by number
    r += (0).to_bytes(2, "little")  # 25 lines
    r += field(b"0", 5)              # no article limit
    r += (0).to_bytes(2, "little")  # do not connect at start-up
    r += b"\0" * (1024 - len(r))
    assert len(r) == 1024
    return bytes(r)


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    target = os.path.join(sys.argv[1], "RAVLOK.PRM")
    server = sys.argv[2] if len(sys.argv) > 2 else "127.0.0.1"
    os.makedirs(sys.argv[1], exist_ok=True)
    if os.path.exists(target):
        return 0  # the user's own settings stay
    with open(target, "wb") as f:
        f.write(record(server))
    return 0


if __name__ == "__main__":
    sys.exit(main())
