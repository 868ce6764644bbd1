"""Whether the demo INN that scripts/inn.sh starts answers on 127.0.0.1:119.

Another news server may hold the port (a system one on 0.0.0.0:119, say);
tests written for the demo server skip then instead of failing on its
answers."""
import socket

HOST, PORT = "127.0.0.1", 119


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
