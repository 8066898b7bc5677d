#!/bin/bash
# Inner half of the test desktop: runs as PID 1 of private mount, network and
# PID namespaces (started by launch.sh), builds the desktop, runs the command
# and stops every process it started. Whatever survives dies with PID 1.
#
# Arguments: MODE RUN KEYRING SCENARIO TEST_CA CMD [ARGS...]
#   MODE     desktop | sandbox (sandbox adds fake DNS, TLS trust and servers)
#   KEYRING  unlocked | locked | none
set -uo pipefail

mode=$1 run=$2 keyring=$3 scenario=$4 test_ca=$5
shift 5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
env_dir=$(dirname "$here")
python=/usr/bin/python3
keyring_password=velmora-test

# Process start-up is the main cost of bringing up the desktop, so the waits
# below avoid forks: the clock is $EPOCHREALTIME and naps are reads with a
# time-out on a FIFO nobody writes to.
now_us() { now=${EPOCHREALTIME/[.,]/}; }
now_us
t0=$now
mkdir -p "$run/logs"
mkfifo "$run/.nap"
exec {nap_fd}<>"$run/.nap"
nap() { read -r -t "$1" -u "$nap_fd" _ || true; }
pids=()

# stop PID...: SIGTERM, up to 2 s to exit, then SIGKILL.
stop() {
  local pid deadline
  now_us
  deadline=$((now + 2000000))
  for pid in "$@"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "$@"; do
    while kill -0 "$pid" 2>/dev/null && now_us && ((now < deadline)); do nap 0.01; done
    kill -KILL "$pid" 2>/dev/null
  done
}

# Every started daemon, newest first.
stop_started() {
  local i reversed=()
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do reversed+=("${pids[i]}"); done
  ((${#reversed[@]})) && stop "${reversed[@]}"
  pids=()
}

die() {
  echo "test desktop: $*" >&2
  local f
  for f in "$run"/logs/*.log; do
    [[ -s $f ]] && { echo "--- $f" >&2; tail -n 15 "$f" >&2; }
  done
  stop_started
  exit 125
}

mark() {
  now_us
  echo "$(((now - t0) / 1000)) ms: $*" >>"$run/logs/steps.log"
}

# A stop request during start-up stops what has been started so far.
trap 'mark "signal during start-up"; stop_started; exit 143' TERM INT HUP

# wait_until SECONDS WHAT CMD...: polls CMD every 20 ms.
wait_until() {
  local limit=$1 what=$2 deadline
  shift 2
  now_us
  deadline=$((now + limit * 1000000))
  until "$@" >/dev/null 2>&1; do
    now_us
    ((now < deadline)) || die "gave up waiting for $what"
    nap 0.02
  done
  mark "$what"
}

# start NAME CMD...: a daemon with its output in logs/NAME.log.
start() {
  local name=$1
  shift
  "$@" >>"$run/logs/$name.log" 2>&1 </dev/null {nap_fd}<&- &
  pids+=($!)
}

# --- network: loopback only. The extra addresses make getaddrinfo with
# AI_ADDRCONFIG and an explicit family (GLib's async resolver) answer for
# names mapped to 127.0.0.1 and ::1.
ip link set lo up || die "cannot bring up lo"
ip addr add 127.0.0.2/8 dev lo 2>/dev/null
ip -6 addr add fd00::1/128 dev lo 2>/dev/null
mark network

# --- private /tmp: Xvfb treats lock files of PIDs it cannot see as stale, so
# every run gets its own. Directories the command needs that live under /tmp
# are carried over with bind mounts.
keep=()
for p in "$run" "$PWD" "${VELMORA_SOURCE_DIR:-}" "${VELMORA_BINARY_DIR:-}"; do
  [[ -n $p && -d $p ]] || continue
  [[ $p == /tmp/* ]] && keep+=("$(realpath "$p")")
done
((${#keep[@]})) && mapfile -t keep < <(printf '%s\n' "${keep[@]}" | sort -u | awk 'NF && (top == "" || index($0, top "/") != 1) { print; top = $0 }')
mount -t tmpfs -o mode=0700 velmora-stash /mnt || die "cannot mount the stash"
for i in "${!keep[@]}"; do
  mkdir "/mnt/$i" && mount --bind "${keep[i]}" "/mnt/$i" || die "cannot stash ${keep[i]}"
done
mount -t tmpfs -o mode=1777 velmora-tmp /tmp || die "cannot mount a private /tmp"
for i in "${!keep[@]}"; do
  mkdir -p "${keep[i]}" && mount --move "/mnt/$i" "${keep[i]}" || die "cannot restore ${keep[i]}"
done
umount /mnt
cd "$PWD" 2>/dev/null || cd /
mkdir -m 1777 /tmp/.X11-unix
mark tmp

# --- session environment
export HOME=$run/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
export XDG_CACHE_HOME=$HOME/.cache XDG_STATE_HOME=$HOME/.local/state
export XDG_RUNTIME_DIR=/tmp/xdg-runtime
export XDG_DATA_DIRS=/usr/local/share:/usr/share XDG_CONFIG_DIRS=/etc/xdg
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS DISPLAY XAUTHORITY SSH_AUTH_SOCK \
  GNOME_KEYRING_CONTROL SESSION_MANAGER DESKTOP_SESSION XDG_SESSION_TYPE XDG_SESSION_ID
export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GTK_A11Y=none
export XDG_CURRENT_DESKTOP=X-VelmoraTest
export LANG=${LANG:-C.UTF-8}
export VELMORA_TEST_RUN_DIR=$run
# Sanitized test programs: the system libraries' process-lifetime caches are
# not leaks of ours.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$env_dir/lsan.supp:print_suppressions=0}

# --- default browser: a recorder that appends each URL it is given.
mkdir -p "$run/bin"
: >"$run/browser.log"
cat >"$run/bin/record-url" <<SCRIPT
#!/bin/sh
for url in "\$@"; do printf '%s\n' "\$url" >>'$run/browser.log'; done
SCRIPT
chmod +x "$run/bin/record-url"
handled="x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;text/html;"
cat >"$XDG_DATA_HOME/applications/velmora-test-browser.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Test Browser
Exec=$run/bin/record-url %u
NoDisplay=true
MimeType=$handled
DESKTOP
{
  echo "[Default Applications]"
  for type in ${handled//;/ }; do echo "$type=velmora-test-browser.desktop"; done
} >"$XDG_CONFIG_HOME/mimeapps.list"

# --- sandbox: fake DNS, TLS trust, fake workspace server
if [[ $mode == sandbox ]]; then
  extra_names=""
  [[ -f $scenario/hostnames ]] && extra_names=$(grep -v '^#' "$scenario/hostnames" | tr '\n' ' ')
  # shellcheck source=../../lib/hosts.sh
  . "$(dirname "$env_dir")/lib/hosts.sh"
  hosts=$(test_hosts) && wildcards=$(test_host_wildcards) || die "no test host names"
  read -ra wildcards <<<"$wildcards" # not globbed
  names="$hosts $extra_names"
  printf '127.0.0.1 localhost %s\n::1 localhost ip6-localhost ip6-loopback %s\n' "$names" "$names" >"$run/hosts"
  echo "nameserver 127.0.0.1" >"$run/resolv.conf"
  mount --bind "$run/hosts" /etc/hosts || die "cannot mount /etc/hosts"
  mount --bind "$run/resolv.conf" /etc/resolv.conf || die "cannot mount /etc/resolv.conf"

  # shellcheck disable=SC2086 # one name a word
  "$here/mkcerts.sh" "$run/certs" $names "${wildcards[@]}" >>"$run/logs/mkcerts.log" 2>&1 || die "cannot make the test certificates"
  export VELMORA_TEST_CA=$run/certs/ca.pem
  if ((test_ca)); then
    cat /etc/ssl/certs/ca-certificates.crt "$run/certs/ca.pem" >"$run/ca-bundle.crt"
    mount --bind "$run/ca-bundle.crt" /etc/ssl/certs/ca-certificates.crt || die "cannot mount the CA bundle"
  fi

  : >"$run/server.log"
  start server "$python" "$env_dir/fake_server.py" --root "$scenario" --log "$run/server.log" \
    --cert "$run/certs/server.pem" --key "$run/certs/server.key" --ready "$run/server.ready" \
    --tls-port 443 --tls-port 8443 --http-port 80
fi

mark pre-x
# --- X server, session bus
start xvfb Xvfb -displayfd 5 -screen 0 "${VELMORA_TEST_SCREEN:-1280x800x24}" -nolisten tcp -noreset 5>"$run/display"

mkdir -p "$run/dbus-services"
if [[ -f /usr/share/dbus-1/services/org.a11y.Bus.service ]]; then
  cp /usr/share/dbus-1/services/org.a11y.Bus.service "$run/dbus-services/"
fi
# No standard session service dirs: they would D-Bus-activate a keyring that
# then waits for a prompt, and dconf, portals and the like.
cat >"$run/dbus-session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path=$XDG_RUNTIME_DIR/bus</listen>
  <servicedir>$run/dbus-services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
start dbus dbus-daemon --config-file="$run/dbus-session.conf" --nofork --print-address=6 6>"$run/dbus-address"

wait_until 10 "the session bus" test -s "$run/dbus-address"
read -r DBUS_SESSION_BUS_ADDRESS <"$run/dbus-address"
export DBUS_SESSION_BUS_ADDRESS

keyring_ready() {
  dbus-send --session --print-reply --reply-timeout=2000 --dest=org.freedesktop.secrets \
    /org/freedesktop/secrets org.freedesktop.Secret.Service.ReadAlias string:default |
    grep -q 'object path "/org/freedesktop/secrets/collection/'
}
# launch_keyring unlock|locked
launch_keyring() {
  if [[ $1 == unlock ]]; then
    printf %s "$keyring_password" | gnome-keyring-daemon --foreground --unlock --components=secrets \
      >>"$run/logs/keyring.log" 2>&1 {nap_fd}<&- &
  else
    gnome-keyring-daemon --foreground --components=secrets >>"$run/logs/keyring.log" 2>&1 </dev/null {nap_fd}<&- &
  fi
  keyring_pid=$!
  pids+=("$keyring_pid")
}
[[ $keyring != none ]] && launch_keyring unlock

# The daemons start in parallel; each wait below overlaps the others' start.
wait_until 10 "Xvfb" test -s "$run/display"
read -r display <"$run/display"
export DISPLAY=:$display
wait_until 10 "the display" xdpyinfo
start openbox openbox --sm-disable

if [[ $keyring != none ]]; then
  wait_until 10 "the keyring" keyring_ready
fi
if [[ $keyring == locked ]]; then
  # A login keyring that exists but is locked: made with a password, then
  # the daemon is restarted without unlocking it.
  wait_until 10 "the login keyring file" test -s "$XDG_DATA_HOME/keyrings/login.keyring"
  stop "$keyring_pid"
  alive=()
  for pid in "${pids[@]}"; do [[ $pid == "$keyring_pid" ]] || alive+=("$pid"); done
  pids=("${alive[@]}")
  launch_keyring locked
  wait_until 10 "the locked keyring" keyring_ready
fi

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_until 10 "the window manager" wm_ready
# Both hosts claim the XEmbed tray selection: one or the other.
if [[ ${VELMORA_TEST_TRAY_HOST:-trayer} == xfce4-panel ]]; then
  # The panel keeps the items it has seen in its settings: a fresh copy every run. The private
  # bus has no service files, so xfconfd is started by hand, with the panel's environment.
  xfconf_dir=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
  mkdir -p "$xfconf_dir"
  cp "$env_dir/xfce4-panel.xml" "$xfconf_dir/"
  xfconfd=(/usr/lib/*/xfce4/xfconf/xfconfd)
  [[ -x ${xfconfd[0]} ]] || die "no xfconfd (package xfconf)"
  start xfconfd "${xfconfd[0]}"
  gdbus wait --session --timeout 10 org.xfce.Xfconf || die "gave up waiting for xfconfd"
  mark "xfconfd"
  start panel xfce4-panel --disable-wm-check
  gdbus wait --session --timeout 20 org.kde.StatusNotifierWatcher ||
    die "gave up waiting for the panel's StatusNotifierWatcher"
  mark "the tray host"
else
  start trayer trayer --edge top --align right --widthtype request --height 28 --SetDockType true \
    --SetPartialStrut true --transparent false --tint 0x404040 --expand true
  wait_until 10 "the tray host" xdotool search --classname trayer
fi

if [[ $mode == sandbox ]]; then
  wait_until 10 "the fake server" test -e "$run/server.ready"
fi

now_us
t1=$now
printf 'ready_ms=%d\n' $(((t1 - t0) / 1000)) >"$run/timings.txt"
env | sort >"$run/env.txt"

# --- the command. It runs in the background so that a signal to PID 1 is
# handled at once; its stdin is the caller's.
exec 4<&0
"$@" <&4 4<&- {nap_fd}<&- &
cmd=$!
exec 4<&-
trap 'mark "signal: stopping the command"; kill -TERM "$cmd" 2>/dev/null' TERM INT HUP
while kill -0 "$cmd" 2>/dev/null; do wait "$cmd"; done
wait "$cmd"
status=$?
trap - TERM INT HUP

now_us
t2=$now
stop_started
now_us
printf 'command_ms=%d\nteardown_ms=%d\n' $(((t2 - t1) / 1000)) $(((now - t2) / 1000)) >>"$run/timings.txt"
exit "$status"
