#!/usr/bin/env python3
"""A throw-away certificate authority and server certificates for TLS tests.

    test_ca.py DIR

Makes, with the `openssl` command, in DIR (created if need be; files that
are already there are kept, so running it again is cheap):

    ca.pem                 the authority (tests point SSL_CERT_FILE at it)
    server.pem/.key        127.0.0.1, ::1 and localhost, valid now
    expired.pem/.key       127.0.0.1, valid only in January 2020
    othername.pem/.key     news.example.org only
    rogue.pem/.key         127.0.0.1, but signed by nobody the tests trust

Keys are unencrypted and meant for loopback tests only.
"""

import os
import subprocess
import sys

CA_CONFIG = """[ca]
default_ca = test
[test]
dir = {dir}
database = {dir}/index.txt
new_certs_dir = {dir}/issued
serial = {dir}/serial
default_md = sha256
policy = any
copy_extensions = none
unique_subject = no
[any]
commonName = supplied
"""

# name: (subject alternative names, start date, end date); None: from now
SERVERS = {
    "server": ("IP:127.0.0.1,IP:::1,DNS:localhost", None, None),
    "expired": ("IP:127.0.0.1,DNS:localhost", "20200101000000Z", "20200201000000Z"),
    "othername": ("DNS:news.example.org", None, None),
}


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def new_key_request(directory, name, subject):
    openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-keyout", name + ".key", "-out", name + ".csr", "-subj", subject, cwd=directory)


def make(directory):
    os.makedirs(os.path.join(directory, "issued"), exist_ok=True)
    path = lambda name: os.path.join(directory, name)
    if not os.path.exists(path("ca.pem")):
        with open(path("ca.cnf"), "w") as f:
            f.write(CA_CONFIG.format(dir=directory))
        open(path("index.txt"), "w").close()
        with open(path("serial"), "w") as f:
            f.write("01\n")
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                "-keyout", "ca.key", "-out", "ca.pem", "-days", "30", "-subj", "/CN=Ravlok throw-away test CA",
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                cwd=directory)
    for name, (names, start, end) in SERVERS.items():
        if os.path.exists(path(name + ".pem")):
            continue
        new_key_request(directory, name, "/CN=" + names.split(",")[0].split(":", 1)[1])
        with open(path(name + ".ext"), "w") as f:
            f.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n" % names)
        dates = ["-startdate", start, "-enddate", end] if start else ["-days", "30"]
        openssl("ca", "-batch", "-config", "ca.cnf", "-cert", "ca.pem", "-keyfile", "ca.key", *dates,
                "-in", name + ".csr", "-out", name + ".pem", "-extfile", name + ".ext", "-notext", cwd=directory)
    if not os.path.exists(path("rogue.pem")):
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                "-keyout", "rogue.key", "-out", "rogue.pem", "-days", "30", "-subj", "/CN=127.0.0.1",
                "-addext", "subjectAltName=IP:127.0.0.1", cwd=directory)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        make(os.path.abspath(sys.argv[1]))
    except subprocess.CalledProcessError as e:
        print("openssl failed: %s" % e.stderr.decode(errors="replace").strip(), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
