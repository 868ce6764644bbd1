#!/usr/bin/env bash
# The local news server: Debian's INN on 127.0.0.1 port 119, with a few demo
# groups and articles so a first-time user has something to read.
#
#   scripts/inn.sh start    install (as root) if missing, configure, start, wait
#                           until it answers; prints where it serves
#   scripts/inn.sh stop     stop it
#   scripts/inn.sh status   exit 0 when it answers on 127.0.0.1:119
#
# INN's processes are only ever stopped through INN's own pid files (each pid
# checked to be the program that file is for, run by the news user) or
# through rc.news; nothing is looked up or ended by name.
#
# The locations can be moved for tests (the defaults are Debian's):
#   RAVLOK_INN_ETC   configuration folder, holding inn.conf  (/etc/news)
#   RAVLOK_INN_RUN   folder of INN's pid files               (/run/news)
#   RAVLOK_INN_BIN   INN's programs, rc.news among them      (/usr/lib/news/bin)
#   RAVLOK_INN_LOG   where this script's own logs go         (/var/log/news)
#   RAVLOK_INN_USER  the user INN runs as                    (news)
#   RAVLOK_INN_STOP_WAIT  seconds to wait for each stop step (60)
set -euo pipefail

HOST=127.0.0.1
PORT=119
NEWSETC=${RAVLOK_INN_ETC:-/etc/news}
INN_CONF=$NEWSETC/inn.conf
NEWSRUN=${RAVLOK_INN_RUN:-/run/news}
NEWSBIN=${RAVLOK_INN_BIN:-/usr/lib/news/bin}
NEWSLOG=${RAVLOK_INN_LOG:-/var/log/news}
NEWSUSER=${RAVLOK_INN_USER:-news}
STOP_WAIT=${RAVLOK_INN_STOP_WAIT:-60}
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

as_news() {
  if [[ $(id -un) == "$NEWSUSER" ]]; then
    sh -c "$1"
  else
    su -s /bin/sh "$NEWSUSER" -c "$1"
  fi
}

# Runs "$@" with only standard input, output and error open: the daemons it
# starts must not keep a caller's descriptors (a lock taken around a test
# run stays held for as long as INN runs).
only_standard_fds() {
  (
    for fd in /proc/$BASHPID/fd/*; do
      fd=${fd##*/}
      if ((fd > 2)); then eval "exec $fd>&-"; fi
    done
    "$@"
  )
}

# Sets "key: value" in inn.conf: every live line of the key (indented or
# not, however many) goes, and the key is written once at the end.
# Comments stay as they are. The value is written as given, so it may hold
# any character but a line break.
set_conf() {
  local key=$1 value=$2 file=$INN_CONF tmp
  [[ $key =~ ^[A-Za-z][A-Za-z0-9_]*$ ]] || die "not an inn.conf key: '$key'"
  [[ $value != *$'\n'* ]] || die "the value for $key holds a line break"
  tmp=$(mktemp "$file.XXXXXX")
  if ! awk -v key="$key" '$0 !~ ("^[ \t]*" key "[ \t]*:")' "$file" >"$tmp" ||
    ! printf '%s: %s\n' "$key" "$value" >>"$tmp"; then
    rm -f "$tmp"
    die "could not write $file"
  fi
  chmod --reference="$file" "$tmp"
  chown --reference="$file" "$tmp" 2>/dev/null || true
  mv -f "$tmp" "$file"
}

configure() {
  set_conf domain example.net
  set_conf pathhost news.example.net
  set_conf server "$HOST"
  # Only an IPv4 socket on loopback: nothing outside this machine can reach it.
  set_conf bindaddress "$HOST"
  set_conf organization '"Ravlok demo news server"'
  # A busy test machine must not turn readers away ("400 load at ...").
  set_conf nnrpdloadlimit 0
  # Nor may it pause or throttle the server (innwatch's load checks, which
  # turn every reader away with "400 loadav"); a full disk still does.
  set_conf innwatchpauseload 1000000
  set_conf innwatchhiload 1000000
  # A cancel or supersede is honoured only with a Cancel-Key that matches
  # the Cancel-Lock of the article it names (RFC 8315).
  set_conf docancels require-auth
  # Connections from this machine are readers, not feeding peers, so they get
  # the reader server straight away (MODE READER still works).
  cat >"$NEWSETC/incoming.conf" <<'EOF'
# Written by ravlok scripts/inn.sh: no feeding peers, local clients are readers.
streaming:          true
max-connections:    8
EOF
  cat >"$NEWSETC/readers.conf" <<'EOF'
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
  [[ -f $INN_CONF ]] || die "installing inn2 failed; see /var/tmp/ravlok-inn-install.log"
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

# The pid named by an INN pid file when that process is alive, is the
# program the file is for (its name as the kernel keeps it) and runs as the
# news user; nothing otherwise. A pid the system has given to another
# process since is not INN's.
# Arguments: pid file, program name.
live_pid() {
  local file=$1 program=$2 pid stat comm owner state
  [[ -f $file ]] || return 1
  pid=$(head -c 32 "$file" 2>/dev/null | tr -d '[:space:]') || return 1
  [[ $pid =~ ^[0-9]{1,10}$ ]] && ((10#$pid > 1)) || return 1
  pid=$((10#$pid))
  stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
  comm=$(cat "/proc/$pid/comm" 2>/dev/null) || return 1
  owner=$(stat -c %U "/proc/$pid" 2>/dev/null) || return 1
  # The state follows the name in brackets; a zombie has ended already.
  state=${stat##*) }
  [[ ${state%% *} != Z && $comm == "$program" && $owner == "$NEWSUSER" ]] || return 1
  printf '%s\n' "$pid"
}

# INN's pid files and the program each one is for.
PID_FILES=(innd.pid:innd innwatch.pid:innwatch cnfsstat.pid:cnfsstat)

# Removes each pid file that names no live process of its program. rc.news
# ends whatever its pid files name without a check, and believes INN is
# still up while innd.pid names any live process.
clear_stale_pid_files() {
  local entry
  for entry in "${PID_FILES[@]}"; do
    local file=$NEWSRUN/${entry%%:*}
    if [[ -e $file ]] && ! live_pid "$file" "${entry#*:}" >/dev/null; then
      rm -f "$file"
    fi
  done
}

# True when a pid file names a live INN process.
inn_alive() {
  live_pid "$NEWSRUN/innd.pid" innd >/dev/null || live_pid "$NEWSRUN/innwatch.pid" innwatch >/dev/null
}

# Waits up to STOP_WAIT seconds until no pid file names a live INN process.
wait_inn_gone() {
  local i
  for ((i = 0; i < STOP_WAIT * 4; i++)); do
    inn_alive || return 0
    sleep 0.25
  done
  ! inn_alive
}

# Sends a signal to the process each pid file names, checked again just
# before, so a pid that went meanwhile is left alone.
signal_inn() {
  local signal=$1 entry pid
  for entry in "${PID_FILES[@]}"; do
    if pid=$(live_pid "$NEWSRUN/${entry%%:*}" "${entry#*:}"); then
      kill "-$signal" "$pid" 2>/dev/null || true
    fi
  done
}

# Stops the INN that INN's own pid files name: rc.news first, then, if it
# is still there, a TERM and last a KILL sent to the pids the files name.
# Stale pid files and, once innd is gone, its leftover sockets and lock are
# removed. Fails when INN could not be stopped.
stop_inn() {
  clear_stale_pid_files
  if inn_alive; then
    as_news "$NEWSBIN/rc.news stop" >>"$NEWSLOG/rc.news" 2>&1 || true
    if ! wait_inn_gone; then
      signal_inn TERM
      if ! wait_inn_gone; then
        signal_inn KILL
        wait_inn_gone || return 1
      fi
    fi
  fi
  clear_stale_pid_files
  rm -f "$NEWSRUN/LOCK.innwatch" "$NEWSRUN/control" "$NEWSRUN/nntpin"
}

start() {
  if answering && ! inn_alive; then
    die "a news server that no pid file in $NEWSRUN names answers on $HOST:$PORT; INN cannot start beside it"
  fi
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
  install -d -o "$NEWSUSER" -g "$NEWSUSER" -m 775 "$NEWSRUN"
  # An INN whose pid file says it runs but that does not answer here may
  # still be starting; given a moment and still silent, it is restarted.
  if inn_alive && wait_until up 10; then
    say "INN is running on $HOST:$PORT"
    make_groups
    post_demo_articles
    return 0
  fi
  stop_inn || die "INN does not answer on $HOST:$PORT and could not be stopped; see $NEWSLOG/"
  say "Starting INN..."
  only_standard_fds as_news "$NEWSBIN/rc.news" >"$NEWSLOG/rc.news" 2>&1 || die "rc.news failed; see $NEWSLOG/rc.news"
  wait_until up 60 || die "INN did not answer on $HOST:$PORT within 30 seconds; see $NEWSLOG/"
  make_groups
  post_demo_articles
  say "INN is running on $HOST:$PORT"
}

stop() {
  if ! inn_alive; then
    # Only INN's own pid files say what may be stopped; a server that
    # answers without one is somebody else's.
    if answering; then
      die "a news server answers on $HOST:$PORT, but no pid file in $NEWSRUN names it; it is left alone"
    fi
    clear_stale_pid_files 2>/dev/null || true
    say "INN is not running"
    return 0
  fi
  [[ $EUID -eq 0 || $(id -un) == "$NEWSUSER" ]] || die "stopping INN needs root"
  stop_inn || die "INN could not be stopped; see $NEWSLOG/rc.news"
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

main() {
  case "${1:-}" in
    start) start ;;
    stop) stop ;;
    status) status ;;
    *)
      echo "usage: $0 start|stop|status" >&2
      exit 2
      ;;
  esac
}

# Sourced (by the script's own test), it only defines its functions.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  main "$@"
fi
