#!/usr/bin/env python3
"""Test articles as today's news software writes them, on the local INN.

    tests/inn/mime.py [--host 127.0.0.1] [--port 119]
    tests/inn/mime.py --manifest

Makes the groups ravlok.test.mime.articles (the articles below),
ravlok.test.mime.post (for follow-ups the tests post, with one article of
its own) and ravlok.test.mime.bench (the reading benchmark's 60,000-byte
text plain, as UTF-8 quoted-printable, and accented) by ctlinnd newgroup
as root, and posts each article once by NNTP POST: one whose Message-ID
the group already holds is left alone, so running it again changes nothing.

The articles: a Latin-1 quoted-printable one, a base64 UTF-8 one, a KOI8-R
one, subjects in Q and in B encoding, an encoded word split across two
adjacent words, a malformed encoded word, a multipart/mixed article with a
text part and a PNG, invalid UTF-8 bytes, a CJK line, a combining accent, a
base64 body holding an escape sequence, undeclared Latin-1 and plain ASCII.

--manifest prints one line per article the server has: its number, a tab,
its key (the last part of its Message-ID's local part), a tab and its
subject as a reader shows it; then, on lines that begin with a tab, the
body lines a reader shows.

Exits 0 when all is there, 2 when the server does not answer or a group is
missing and this is not root, 1 on any other failure. Standard library only.
"""

import base64
import quopri
import random
import struct
import sys
import zlib

from nntp_client import NntpClient, ensure_groups, options, run, seed

GROUP = "ravlok.test.mime.articles"
POST_GROUP = "ravlok.test.mime.post"
BENCH_GROUP = "ravlok.test.mime.bench"


def png(width, height, seed):
    """A PNG of random pixels: it does not compress, so its size is known."""
    rng = random.Random(seed)
    raw = b"".join(b"\x00" + bytes(rng.randrange(256) for _ in range(width * 3)) for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def b64_lines(data):
    text = base64.b64encode(data)
    return [text[i:i + 76] for i in range(0, len(text), 76)]


PHOTO = png(128, 128, 19)

# key: (extra header lines, subject as sent, body lines as sent, subject shown, body shown)
ARTICLES = [
    ("latin1-qp",
     [b"From: =?ISO-8859-1?Q?Andr=E9_Dupont?= <andre@example.net>", b"MIME-Version: 1.0",
      b"Content-Type: text/plain; charset=ISO-8859-1", b"Content-Transfer-Encoding: quoted-printable"],
     b"=?ISO-8859-1?Q?Caf=E9_cr=E8me_et_g=E2teau?=",
     [b"Voil=E0 un caf=E9 cr=E8me, d=E9j=E0 servi.",
      b"Une ligne tr=E8s longue, coup=",
      b"=E9e en deux par le codage."],
     "Café crème et gâteau",
     ["Voilà un café crème, déjà servi.", "Une ligne très longue, coupée en deux par le codage."]),
    ("base64-utf8",
     [b"From: brigitte@example.net (=?UTF-8?Q?Brigitte_M=C3=BCller?=)", b"MIME-Version: 1.0",
      b"Content-Type: text/plain; charset=UTF-8", b"Content-Transfer-Encoding: base64"],
     b"=?UTF-8?B?w5xiZXIgZGllIEJyw7xja2UgKEIp?=",
     b64_lines("Grüße aus Köln,\nüber die Brücke.\n".encode()),
     "Über die Brücke (B)",
     ["Grüße aus Köln,", "über die Brücke."]),
    ("koi8-r",
     [b"From: ivan@example.net (=?KOI8-R?B?6dfBzg==?=)", b"MIME-Version: 1.0",
      b"Content-Type: text/plain; charset=KOI8-R", b"Content-Transfer-Encoding: 8bit"],
     b"=?KOI8-R?B?8NLJ18XU?=",
     ["Привет, мир!".encode("koi8-r"), "Как дела?".encode("koi8-r")],
     "Привет",
     ["Привет, мир!", "Как дела?"]),
    ("split-word",
     [b"From: split@example.net (Split)"],
     b"=?UTF-8?Q?Pr=C3?=\r\n =?UTF-8?Q?=BCfung_bestanden?=",
     [b"An encoded word split inside a character."],
     "Prüfung bestanden",
     ["An encoded word split inside a character."]),
    ("malformed-word",
     [b"From: broken@example.net (Broken)"],
     b"=?UTF-8?Q?kaputt ohne Ende",
     [b"The subject's encoded word never ends."],
     "=?UTF-8?Q?kaputt ohne Ende",
     ["The subject's encoded word never ends."]),
    ("multipart",
     [b"From: photo@example.net (Photographer)", b"MIME-Version: 1.0",
      b"Content-Type: multipart/mixed; boundary=\"ravlok-boundary\""],
     b"=?UTF-8?Q?Photo_du_ch=C3=A2teau?=",
     [b"This is a multi-part message in MIME format.", b"--ravlok-boundary",
      b"Content-Type: text/plain; charset=UTF-8", b"Content-Transfer-Encoding: quoted-printable", b"",
      b"Voici la photo du ch=C3=A2teau.", b"--ravlok-boundary", b"Content-Type: image/png",
      b"Content-Disposition: attachment; filename=\"photo.png\"", b"Content-Transfer-Encoding: base64", b""] +
     b64_lines(PHOTO) + [b"--ravlok-boundary--"],
     "Photo du château",
     ["Voici la photo du château.", "", "[part 2: image/png, photo.png, %d KB]" % ((len(PHOTO) + 512) // 1024)]),
    ("invalid-utf8",
     [b"From: bytes@example.net (Bytes)", b"MIME-Version: 1.0", b"Content-Type: text/plain; charset=UTF-8",
      b"Content-Transfer-Encoding: 8bit"],
     b"Invalid UTF-8 bytes",
     [b"Valid \xc3\xa9, then bad \xff\xfe bytes, then \xe6\x97 cut."],
     "Invalid UTF-8 bytes",
     ["Valid é, then bad \ufffd\ufffd bytes, then \ufffd cut."]),
    ("cjk",
     [b"From: cjk@example.net", b"MIME-Version: 1.0", b"Content-Type: text/plain; charset=UTF-8",
      b"Content-Transfer-Encoding: 8bit"],
     "日本語の件".encode(),
     ["日本語のテキスト、全角文字です。".encode()],
     "日本語の件",
     ["日本語のテキスト、全角文字です。"]),
    ("combining",
     [b"From: mark@example.net (Mark)", b"MIME-Version: 1.0", b"Content-Type: text/plain; charset=UTF-8",
      b"Content-Transfer-Encoding: 8bit"],
     b"=?UTF-8?Q?Cafe=CC=81_with_a_combining_accent?=",
     ["Cafe\u0301 noir, e\u0301te\u0301.".encode()],
     "Cafe\u0301 with a combining accent",
     ["Cafe\u0301 noir, e\u0301te\u0301."]),
    ("escape",
     [b"From: esc@example.net (Esc)", b"MIME-Version: 1.0", b"Content-Type: text/plain; charset=US-ASCII",
      b"Content-Transfer-Encoding: base64"],
     b"Base64 body with an escape sequence",
     b64_lines(b"Before \x1b[2J after.\n"),
     "Base64 body with an escape sequence",
     ["Before \u2190[2J after."]),
    ("undeclared-latin1",
     [b"From: old@example.net (Old Reader)"],
     b"Undeclared 8-bit text",
     [b"Caf\xe9 au lait, na\xefve fa\xe7ade."],
     "Undeclared 8-bit text",
     ["Café au lait, naïve façade."]),
    ("plain",
     [b"From: plain@example.net (Plain)"],
     b"Plain 7-bit article",
     [b"Nothing to decode here.", b"=?UTF-8?Q?not_a_header?= stays in a body."],
     "Plain 7-bit article",
     ["Nothing to decode here.", "=?UTF-8?Q?not_a_header?= stays in a body."]),
]


def bench_lines(accented):
    """The reading benchmark's body: 1,000 numbered lines of 58 characters
    (60,000 bytes with CR LF); accented, each line begins with an e acute
    (61,000 bytes in UTF-8, still within the window)."""
    head = "\u00e9" if accented else ""
    return [((head + "Bench %04d " % i) + "abcdefghij" * 6)[:58].encode() for i in range(1, 1001)]


def quoted_printable(lines):
    return quopri.encodestring(b"\r\n".join(lines) + b"\r\n").replace(b"\r\n", b"\n").split(b"\n")[:-1]


QP_HEADERS = [b"From: bench@example.net (Bench)", b"MIME-Version: 1.0",
              b"Content-Type: text/plain; charset=UTF-8", b"Content-Transfer-Encoding: quoted-printable"]

# The benchmark's articles: the same text plain, as UTF-8 quoted-printable,
# and accented as UTF-8 quoted-printable.
BENCH = [
    ("bench.plain", [b"From: bench@example.net (Bench)"], b"A body of 60,000 bytes", bench_lines(False)),
    ("bench.qp", QP_HEADERS, b"A body of 60,000 bytes, quoted-printable", quoted_printable(bench_lines(False))),
    ("bench.qp-e-acute", QP_HEADERS, b"An accented body, quoted-printable", quoted_printable(bench_lines(True))),
]


def message_id(key):
    return "<mime.%s@ravlok.example.net>" % key


class Server(NntpClient):
    def post_article(self, key, headers, subject, body, group=GROUP):
        text = headers + [b"Newsgroups: " + group.encode(), b"Subject: " + subject,
                          b"Message-ID: " + message_id(key).encode(), b""] + body
        self.post_lines(text, "posting %s" % message_id(key))


def ensure(server):
    result = ensure_groups(server, [GROUP, POST_GROUP, BENCH_GROUP], "mime.py")
    if result:
        return result
    have = server.overview(GROUP)
    for key, headers, subject, body, _, _ in ARTICLES:
        if message_id(key) not in have:
            server.post_article(key, headers, subject, body)
    seed(server, POST_GROUP)
    have = server.overview(BENCH_GROUP)
    for key, headers, subject, body in BENCH:
        if message_id(key) not in have:
            server.post_article(key, headers, subject, body, BENCH_GROUP)
    return 0


def manifest(server):
    ids = server.overview(GROUP)
    for key, _, _, _, shown_subject, shown_body in ARTICLES:
        number = ids.get(message_id(key))
        if number is None:
            continue
        sys.stdout.buffer.write(("%d\t%s\t%s\n" % (number, key, shown_subject)).encode())
        for line in shown_body:
            sys.stdout.buffer.write(("\t%s\n" % line).encode())
    return 0


def main():
    parser = options(__doc__.split("\n\n")[0])
    parser.add_argument("--manifest", action="store_true", help="print what the group holds and stop")
    chosen = parser.parse_args()
    return run("mime.py", chosen.host, chosen.port, manifest if chosen.manifest else ensure, Server, timeout=30)


if __name__ == "__main__":
    sys.exit(main())
