#!/usr/bin/env bash
# The local news server: Debian's INN on 127.0.0.1 port 119, with a few demo
# groups and articles so a first-time user has something to read.
#
#   scripts/inn.sh start    install (as root) if missing, configure, start, wait
#                           until it answers; prints where it serves
#   scripts/inn.sh stop     stop it
#   scripts/inn.sh status   exit 0 when it answers on 127.0.0.1:119
set -euo pipefail

HOST=127.0.0.1
PORT=119
NEWSBIN=/usr/lib/news/bin
GROUPS_TO_MAKE=(ravlok.test ravlok.demo ravlok.talk)

say() { printf '%s\n' "$*"; }
die() { printf 'inn.sh: %s\n' "$*" >&2; exit 1; }

# True when a news server greets on HOST:PORT within a few seconds.
answering() {
  (
    exec 3<>"/dev/tcp/$HOST/$PORT" || exit 1
    greeting=""
    IFS= read -r -t 5 greeting <&3 || true
    printf 'QUIT\r\n' >&3 || true
    [[ "$greeting" == 20[01]* ]]
  ) 2>/dev/null
}

installed() {
  [[ -x "$NEWSBIN/rc.news" && -x "$NEWSBIN/innd" ]] &&
    [[ $(dpkg-query -W -f='${db:Status-Status}' inn2 2>/dev/null || true) == installed ]]
}

as_news() { su -s /bin/sh news -c "$1"; }

# Sets "key: value" in inn.conf, replacing a set or commented-out entry.
set_conf() {
  local key=$1 value=$2 file=/etc/news/inn.conf
  if grep -Eq "^#?${key}:" "$file"; then
    sed -i -E "s|^#?${key}:.*|${key}: ${value}|" "$file"
  else
    printf '%s: %s\n' "$key" "$value" >>"$file"
  fi
}

configure() {
  set_conf domain example.net
  set_conf pathhost news.example.net
  set_conf server "$HOST"
  # Only an IPv4 socket on loopback: nothing outside this machine can reach it.
  set_conf bindaddress "$HOST"
  set_conf organization '"Ravlok demo news server"'
  # Connections from this machine are readers, not feeding peers, so they get
  # the reader server straight away (MODE READER still works).
  cat >/etc/news/incoming.conf <<'EOF'
# Written by ravlok scripts/inn.sh: no feeding peers, local clients are readers.
streaming:          true
max-connections:    8
EOF
  cat >/etc/news/readers.conf <<'EOF'
# Written by ravlok scripts/inn.sh: local readers may read and post.
auth "localhost" {
    hosts: "localhost, 127.0.0.1, ::1, stdin"
    default: "<localhost>"
}
access "localhost" {
    users: "<localhost>"
    newsgroups: "*"
    access: RPA
    addcanlockuser: none
}
EOF
}

install_inn() {
  [[ $EUID -eq 0 ]] || die "INN (Debian package inn2) is not installed; run 'sudo scripts/inn.sh start' once to install it"
  export DEBIAN_FRONTEND=noninteractive
  local apt_opts=(-y -q --no-install-recommends -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold)
  local policy
  policy=$(apt-cache policy inn2 2>/dev/null || true)
  if [[ $policy != *"Candidate: "[0-9]* ]]; then
    say "Updating the package lists..."
    apt-get update -q >/dev/null
  fi
  say "Installing INN (inn2)..."
  # The package's set-up step refuses to finish until inn.conf names a domain,
  # so a first install ends with an unconfigured package: configure, finish.
  apt-get install "${apt_opts[@]}" inn2 >/var/tmp/ravlok-inn-install.log 2>&1 || true
  [[ -f /etc/news/inn.conf ]] || die "installing inn2 failed; see /var/tmp/ravlok-inn-install.log"
  configure
  dpkg --configure -a >>/var/tmp/ravlok-inn-install.log 2>&1 || true
  installed || die "setting up inn2 failed; see /var/tmp/ravlok-inn-install.log"
}

wait_until() {
  local want=$1 tries=$2
  for ((i = 0; i < tries; i++)); do
    if [[ $want == up ]] && answering; then return 0; fi
    if [[ $want == down ]] && ! answering; then return 0; fi
    sleep 0.5
  done
  return 1
}

active_file() { echo "$("$NEWSBIN/innconfval" pathdb)/active"; }

make_groups() {
  local group
  for group in "${GROUPS_TO_MAKE[@]}"; do
    if ! grep -q "^$group " "$(active_file)"; then
      "$NEWSBIN/ctlinnd" -s newgroup "$group" y news
    fi
  done
}

# Posts one article unless its Message-ID is already on the server.
# Arguments: message-id group subject from hours-ago references; the body on
# stdin. Dates are recent because the server refuses articles older than
# its cut-off (artcutoff, 10 days).
post() {
  local id=$1 group=$2 subject=$3 from=$4 date refs=$6 body
  date=$(date -u -R -d "@$(($(date +%s) - $5 * 3600))")
  body=$(cat)
  if "$NEWSBIN/grephistory" "$id" >/dev/null 2>&1; then return 0; fi
  {
    printf 'From: %s\nNewsgroups: %s\nSubject: %s\nMessage-ID: %s\nDate: %s\n' "$from" "$group" "$subject" "$id" "$date"
    [[ -n $refs ]] && printf 'References: %s\n' "$refs"
    printf '\n%s\n' "$body"
  } | "$NEWSBIN/inews" -h -O -S || die "posting $id failed"
}

post_demo_articles() {
  post '<welcome.1@ravlok.example.net>' ravlok.test 'Welcome to the Ravlok demo server' \
    'Ravlok Demo <demo@example.net>' 72 '' <<'EOF'
This is a news server on your own machine, for trying out Ravlok.
Read the articles in ravlok.test, ravlok.demo and ravlok.talk, post a
follow-up, or start a thread of your own.  Nothing leaves this machine.
EOF
  post '<thread.1@ravlok.example.net>' ravlok.talk 'Favourite text editors?' \
    'Ann Reader <ann@example.net>' 50 '' <<'EOF'
Which editor do you keep coming back to, and why?
EOF
  post '<thread.2@ravlok.example.net>' ravlok.talk 'Re: Favourite text editors?' \
    'Bob Poster <bob@example.net>' 49 '<thread.1@ravlok.example.net>' <<'EOF'
Ann Reader <ann@example.net> wrote:
> Which editor do you keep coming back to, and why?

The one that starts fastest.  Everything else is a matter of habit.
EOF
  post '<thread.3@ravlok.example.net>' ravlok.talk 'Re: Favourite text editors?' \
    'Ann Reader <ann@example.net>' 47 \
    '<thread.1@ravlok.example.net> <thread.2@ravlok.example.net>' <<'EOF'
Bob Poster <bob@example.net> wrote:
> The one that starts fastest.

Fair point.  Startup time matters more than I thought.
EOF
  post '<other.1@ravlok.example.net>' ravlok.talk 'Keyboard layouts' \
    'Carol Typist <carol@example.net>' 30 '' <<'EOF'
Has anyone here switched keyboard layouts and stayed with it?
EOF
  post '<demo.1@ravlok.example.net>' ravlok.demo 'Reading news offline' \
    'Ravlok Demo <demo@example.net>' 26 '' <<'EOF'
Subscribe to a group, open it, and the unread articles are listed by
subject.  Articles you have read are remembered between sessions.
EOF
  post '<demo.2@ravlok.example.net>' ravlok.demo 'Catching up a group' \
    'Ravlok Demo <demo@example.net>' 3 '' <<'EOF'
Catch-up marks all but the last few articles of a group as read.
EOF
}

# A server that was killed (a session's end kills everything it left
# running) leaves its pid and lock files behind, and rc.news then believes
# it is still up. Nothing answers on the port here, so whatever of INN is
# still around is a leftover.
clear_stale_run_state() {
  pkill -u news -x innd 2>/dev/null || true
  pkill -u news -f innwatch 2>/dev/null || true
  pkill -u news -x nnrpd 2>/dev/null || true
  sleep 0.5
  pkill -9 -u news -x innd 2>/dev/null || true
  pkill -9 -u news -f innwatch 2>/dev/null || true
  rm -f /run/news/innd.pid /run/news/innwatch.pid /run/news/LOCK.innwatch /run/news/control /run/news/nntpin
}

start() {
  if answering; then
    # Groups and articles are checked again, so an interrupted start is mended.
    if [[ $EUID -eq 0 ]] && installed; then
      make_groups
      post_demo_articles
    fi
    say "INN is already running on $HOST:$PORT"
    return 0
  fi
  installed || install_inn
  [[ $EUID -eq 0 ]] || die "INN is installed but not running; start it as root: sudo scripts/inn.sh start"
  configure
  install -d -o news -g news -m 775 /run/news
  clear_stale_run_state
  say "Starting INN..."
  as_news "$NEWSBIN/rc.news" >/var/log/news/rc.news 2>&1 || die "rc.news failed; see /var/log/news/rc.news"
  wait_until up 60 || die "INN did not answer on $HOST:$PORT within 30 seconds; see /var/log/news/"
  make_groups
  post_demo_articles
  say "INN is running on $HOST:$PORT"
}

stop() {
  if ! answering; then
    say "INN is not running"
    return 0
  fi
  [[ $EUID -eq 0 ]] || die "stopping INN needs root"
  as_news "$NEWSBIN/rc.news stop" >>/var/log/news/rc.news 2>&1 || true
  wait_until down 40 || die "INN still answers on $HOST:$PORT"
  say "INN stopped"
}

status() {
  if answering; then
    say "INN is running on $HOST:$PORT"
  else
    say "INN is not running"
    return 1
  fi
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  *)
    echo "usage: $0 start|stop|status" >&2
    exit 2
    ;;
esac
