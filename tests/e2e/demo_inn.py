"""Whether the demo INN that scripts/inn.sh starts answers on 127.0.0.1:119.

Another news server may hold the port (a system one on 0.0.0.0:119, say);
tests written for the demo server skip then instead of failing on its
answers."""
import os
import socket
import subprocess

HOST, PORT = "127.0.0.1", 119
CTLINND = "/usr/lib/news/bin/ctlinnd"


def demo_inn_missing():
    """Empty when the demo INN answers; otherwise why its tests skip."""
    where = f"{HOST}:{PORT}"
    not_ours = f" on {where}: it is not the demo INN of scripts/inn.sh"
    try:
        conn = socket.create_connection((HOST, PORT), timeout=2)
    except OSError:
        return f"INN is not running on {where} (start it with scripts/inn.sh start)"
    try:
        with conn, conn.makefile("rwb") as f:
            greeting = f.readline(512).decode("latin-1").strip()
            if not greeting.startswith(("200", "201")):
                return (f'the greeting is "{greeting}"' if greeting else "no news server greets") + not_ours
            f.write(b"MODE READER\r\nGROUP ravlok.test\r\n")
            f.flush()
            f.readline(512)
            group = f.readline(512).decode("latin-1").strip()
            f.write(b"QUIT\r\n")
            f.flush()
            if not group.startswith("211 "):
                return f'the server has no group ravlok.test ("{group}")' + not_ours
            return ""
    except OSError as e:
        return f"no news server greets ({e})" + not_ours


def cancel_posts(group, header, part):
    """Cancels every article of group whose header holds part: what a test
    posted, so that a group posted into on every run does not grow without
    bound. Only root may (through ctlinnd); as another user they stay."""
    if os.geteuid() != 0:
        return
    ids = []
    with socket.create_connection((HOST, PORT), timeout=10) as conn, conn.makefile("rwb") as f:
        def command(text):
            f.write(text.encode() + b"\r\n")
            f.flush()
            return f.readline().decode("latin-1").rstrip("\r\n")

        def lines():
            while True:
                text = f.readline().decode("latin-1").rstrip("\r\n")
                if text == ".":
                    return
                yield text

        f.readline()
        command("MODE READER")
        reply = command("GROUP " + group).split()
        if reply[0] != "211" or reply[1] == "0":
            return
        numbers = []
        if command("XHDR %s %s-%s" % (header, reply[2], reply[3])).startswith("221"):
            numbers = [n for n, _, v in (l.partition(" ") for l in lines()) if part in v]
        for number in numbers:
            if command("XHDR Message-ID " + number).startswith("221"):
                ids += [v for _, _, v in (l.partition(" ") for l in lines()) if v.startswith("<")]
        command("QUIT")
    for message_id in ids:
        subprocess.run([CTLINND, "-s", "cancel", message_id], check=False)
