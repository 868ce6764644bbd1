#!/usr/bin/env bash
# Runs a command beside a news server as a new machine has it: an INN that
# has never held an article, made by scripts/inn.sh start.
#
#   sudo scripts/fresh-inn.sh [COMMAND [ARG...]]     (default: scripts/test.sh)
#
# The command runs in namespaces of its own (mount, network with only a
# loopback device, process): INN's folders (/etc/news copied as it is,
# /var/lib/news, /var/spool/news, /run/news, /var/log/news as a new
# install leaves them) are scratch folders mounted over the real ones, seen
# only in there. The machine's own INN and everyone using it are left
# alone. When the command ends, every process started in there ends with
# it and the scratch folders are removed. Exits with the command's status.
# Needs root (for the namespaces and for INN).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

NEWSUSER=news
# The folders INN keeps its state and configuration in, as Debian has them.
INN_DIRS=(/etc/news /var/lib/news /var/spool/news /run/news /var/log/news)

die() { printf 'fresh-inn.sh: %s\n' "$*" >&2; exit 1; }

# In the namespaces: scratch folders over INN's own, laid out as a first
# install leaves them (the example active file, an empty history, empty
# spool folders); then INN, then the command.
inside() {
  local scratch=$1 dir
  shift
  ip link set lo up
  for dir in "${INN_DIRS[@]}"; do
    local copy=$scratch/${dir//\//_}
    mkdir -p "$copy"
    if [[ $dir == /etc/news ]]; then cp -a "$dir/." "$copy/"; fi
    chown "$NEWSUSER:$NEWSUSER" "$copy"
    chmod 775 "$copy"
    mount --bind "$copy" "$dir"
  done
  install -d -o "$NEWSUSER" -g "$NEWSUSER" -m 775 /var/spool/news/{articles,overview,incoming,outgoing,archive,innfeed} \
    /var/spool/news/incoming/{tmp,bad} /var/log/news/{OLD,path}
  install -m 644 -o "$NEWSUSER" -g "$NEWSUSER" /usr/lib/news/examples/active /usr/lib/news/examples/newsgroups /var/lib/news/
  (
    cd /var/lib/news
    su -s /bin/sh "$NEWSUSER" -c "/usr/lib/news/bin/makehistory && /usr/lib/news/bin/makedbz -i -o -s 300000"
  ) >/dev/null
  : >/var/lib/news/active.times
  chown "$NEWSUSER:$NEWSUSER" /var/lib/news/active.times
  # tmux servers outside would run the command's sessions outside.
  export TMUX_TMPDIR=$scratch/tmux
  unset TMUX
  mkdir -p "$TMUX_TMPDIR"
  "$root/scripts/inn.sh" start
  local status=0
  "$@" || status=$?
  "$root/scripts/inn.sh" stop || true
  return "$status"
}

main() {
  if [[ ${1:-} == --inside ]]; then
    shift
    inside "$@"
    return
  fi
  [[ $EUID -eq 0 ]] || die "needs root, for the namespaces and for INN"
  [[ -x /usr/lib/news/bin/innd ]] || die "INN is not installed (sudo scripts/inn.sh start installs it)"
  (($#)) || set -- "$root/scripts/test.sh"
  local scratch status=0
  scratch=$(mktemp -d /var/tmp/ravlok-fresh-inn.XXXXXX)
  chmod 755 "$scratch"
  # The process namespace ends everything started in it once the command
  # is done; the mounts and the network go with it.
  unshare --mount --propagation private --net --pid --fork --mount-proc \
    bash "$root/scripts/fresh-inn.sh" --inside "$scratch" "$@" || status=$?
  rm -rf --one-file-system "$scratch"
  return "$status"
}

main "$@"
