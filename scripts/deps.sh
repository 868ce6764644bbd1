#!/usr/bin/env bash
# Installs the Debian packages Ravlok needs to build and test, when run as
# root and something is missing. As another user it only says what is missing.
set -euo pipefail

# libssl-dev: TLS to news servers; openssl: the tests' throw-away certificates;
# python3-aiosmtpd: the mail tests' SMTP server; libgmime-3.0-dev: MIME
# articles, encoded words and charsets; libpcre2-dev: the score files' patterns;
# groff-base and man-db: the manual page's check; dpkg-dev: the package's
# library dependencies (dpkg-shlibdeps); libcanlock-dev: the Cancel-Lock and
# Cancel-Key of posts (RFC 8315); zlib1g-dev: compressed news connections
# (COMPRESS DEFLATE); libsqlite3-dev: the header cache (RAVLOK.DB).
packages=(cmake ninja-build g++ pkg-config libncurses-dev libssl-dev libgtest-dev libgmock-dev
          libbenchmark-dev libgmime-3.0-dev libpcre2-dev libcanlock-dev zlib1g-dev libsqlite3-dev python3 python3-aiosmtpd
          tmux openssl
          groff-base man-db dpkg-dev)
if [ "${1:-}" = "--with-clang" ]; then packages+=(clang libclang-rt-dev); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them (as root: apt-get install ${missing[*]}) and run this again." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
