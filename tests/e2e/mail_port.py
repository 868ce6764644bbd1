"""Whether a test may run its own SMTP server on port 25 of a loopback
address (the mail dialog has no port, so mail always goes to 25)."""
import os
import socket


def port25_unavailable(host):
    """Why port 25 of host cannot be ours, or None."""
    if os.geteuid() != 0:
        return "listening on port 25 needs root"
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind((host, 25))
    except OSError as e:
        return "%s port 25 is taken (%s)" % (host, e.strerror)
    finally:
        s.close()
    return None
