#!/bin/bash
# smoke.sh desktop|sandbox|harness PROBE
#
# Checks of the test desktop (tests/env/with-desktop and tests/env/sandbox).
# PROBE is the smoke_webview program. Each check runs one desktop and names
# the status it must end with and a time bound; the checks of one group run
# in order and every failure is reported.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
src=${VELMORA_SOURCE_DIR:-$(cd "$here/../.." && pwd)}
env_dir=$src/tests/env
self=$here/smoke.sh

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# --- checks that run inside a desktop: smoke.sh --inside FUNCTION ARGS...

in_keyring_round_trip() {
  e2e_keychain_set auth_token 's3cret é' || fail "store failed"
  [[ $(e2e_keychain_get auth_token) == 's3cret é' ]] || fail "lookup did not return the stored value"
  e2e_keychain_clear auth_token || fail "clear failed"
  if e2e_keychain_get auth_token; then fail "lookup after clear found a value"; fi
}

# secret-tool must fail with MESSAGE, and at once rather than waiting on a prompt.
in_keyring_refuses() {
  local message=$1 out status
  out=$(printf v | timeout 5 secret-tool store --label=x service "$E2E_KEYCHAIN_SERVICE" account auth_token 2>&1)
  status=$?
  ((status != 124)) || fail "secret-tool store hung"
  ((status != 0)) || fail "secret-tool store succeeded"
  [[ $out == *"$message"* ]] || fail "secret-tool store said: $out"
  out=$(timeout 5 secret-tool lookup service "$E2E_KEYCHAIN_SERVICE" account auth_token 2>&1)
  status=$?
  ((status != 124)) || fail "secret-tool lookup hung"
  ((status != 0)) || fail "secret-tool lookup found a value: $out"
}

# Two desktops running at once must each see only their own display and keyring.
in_isolated() {
  local id=$1
  xprop -root -f _VELMORA_SMOKE 8s -set _VELMORA_SMOKE "$id" || fail "cannot set a root property"
  e2e_keychain_set auth_token "$id" || fail "store failed"
  sleep 1
  [[ $(xprop -root _VELMORA_SMOKE) == *"\"$id\""* ]] || fail "display shared: $(xprop -root _VELMORA_SMOKE)"
  [[ $(e2e_keychain_get auth_token) == "$id" ]] || fail "keyring shared"
}

# The probe's outcome line: TITLE, TLS-ERROR, LOAD-FAILED or TIMEOUT.
probe_outcome() {
  grep -m1 -E '^(TITLE|TLS-ERROR|LOAD-FAILED|TIMEOUT|WEB-PROCESS-TERMINATED)' "$1"
}

in_load_page() {
  local probe=$1 url=$2 title=$3 screenshot=${4:-} out=$VELMORA_TEST_RUN_DIR/probe.out pid status shot window
  "$probe" --hold "$url" >"$out" 2>"$VELMORA_TEST_RUN_DIR/probe.err" &
  pid=$!
  e2e_wait 40 "the probe" probe_outcome "$out" >/dev/null
  [[ $(probe_outcome "$out") == "TITLE $title" ]] || fail "probe: $(cat "$out")"
  window=$(e2e_wait_window 10 "^$title\$") || fail "no window named $title"
  e2e_wait_painted 20 "$window" || fail "the page did not paint"
  if [[ -n $screenshot ]]; then
    shot=$(e2e_screenshot "$screenshot") || fail "screenshot failed"
    [[ $(identify -format %wx%h "$shot") == 1280x800 ]] || fail "screenshot $shot is not of the screen"
  fi
  kill -TERM "$pid"
  wait "$pid"
  status=$?
  ((status == 0)) || fail "probe exited with $status: $(cat "$out")"
  grep -qx "LOAD-FINISHED $url" "$out" || fail "no LOAD-FINISHED $url: $(cat "$out")"
  local host=${url#https://}
  host=${host%%/*}
  e2e_requests scheme=https method=GET "host=$host" path=/ 'headers.user-agent~AppleWebKit' >/dev/null ||
    fail "server.log has no WebKit GET / for $host: $(cat "$E2E_SERVER_LOG")"
}

in_tls_rejected() {
  local probe=$1 out status flags
  out=$(timeout 40 "$probe" https://app.tovarel.com/ 2>/dev/null)
  status=$?
  ((status == 2)) || fail "probe exited with $status, not the TLS error: $out"
  [[ $out =~ TLS-ERROR\ https://app\.tovarel\.com/\ flags=0x([0-9a-f]+) ]] || fail "probe: $out"
  flags=$((16#${BASH_REMATCH[1]}))
  ((flags & 1)) || fail "TLS error is not an unknown CA: $out"
}

in_default_browser() {
  local url
  for url in https://velmora.app/x http://www.tovarel.com/a?b=c mailto:hola@velmora.app tel:+34600111222; do
    timeout 10 gio open "$url" || fail "gio open $url failed"
    e2e_wait 10 "$url in browser.log" grep -qxF -- "$url" "$E2E_BROWSER_LOG" || fail "$url not recorded"
  done
}

in_network() {
  local name addr url
  local hosts
  hosts=$(test_hosts) || fail "no test host names"
  for name in $hosts; do
    for addr in 127.0.0.1 ::1; do
      getent ahosts "$name" | grep -q "^$addr " || fail "$name does not resolve to $addr"
    done
  done
  for url in -4\ https://app.tovarel.com/ -6\ https://app.tovarel.com/ -4\ https://velmora.app:8443/ \
    -6\ https://www.velmora.app:8443/ -4\ http://tovarel.com/ -6\ http://evil.example/; do
    # shellcheck disable=SC2086 # "-4 URL" splits into curl's two arguments
    [[ $(curl -sS -o /dev/null -w '%{http_code}' --max-time 5 $url) == 200 ]] || fail "curl $url"
  done
  if curl -sS -o /dev/null --max-time 3 http://192.0.2.1/ 2>/dev/null; then fail "reached 192.0.2.1"; fi
  if curl -sS -o /dev/null --max-time 3 https://deb.debian.org/ 2>/dev/null; then fail "reached deb.debian.org"; fi
}

# The response tricks of the fake server, through routes.json and _hosts/.
in_server_routes() {
  local url want got
  while IFS='|' read -r url want; do
    [[ -n $url ]] || continue
    # shellcheck disable=SC2086 # url may carry curl options
    got=$(curl -sS --max-time 5 --path-as-is -D - -o /dev/null $url | tr -d '\r' | tr '\n' '~')
    [[ $got == *$want* ]] || fail "curl $url: wanted $want in $got"
  done <<'ROWS'
https://app.tovarel.com/moved|HTTP/1.1 302 Found~
https://app.tovarel.com/moved|~Location: /~
https://app.tovarel.com/broken|HTTP/1.1 500
https://app.tovarel.com/login|Set-Cookie: a=1; Path=/~Set-Cookie: b=2; Secure~
https://app.tovarel.com/login|Content-Type: text/html
https://velmora.app/only-here|HTTP/1.1 204
https://tovarel.com/only-here|HTTP/1.1 404
https://docs.tovarel.com/|HTTP/1.1 200
https://app.tovarel.com/../../etc/passwd|HTTP/1.1 404
-X OPTIONS -H Origin:velmora://localhost https://app.tovarel.com/report|Access-Control-Allow-Origin: velmora://localhost~
-X POST -d ok=1 https://app.tovarel.com/report|HTTP/1.1 204
-X POST -d x https://app.tovarel.com/index.html|HTTP/1.1 405
ROWS
  [[ $(curl -sS --max-time 5 https://app.tovarel.com/broken) == boom ]] || fail "500 body"
  e2e_requests method=POST path=/report body=ok=1 >/dev/null || fail "POST /report body not logged"
  e2e_requests method=OPTIONS 'headers.origin=velmora://localhost' >/dev/null || fail "preflight not logged"
}

if [[ ${1:-} == --inside ]]; then
  shift
  # shellcheck source=../lib/e2e.sh
  . "$src/tests/lib/e2e.sh"
  # shellcheck source=../lib/hosts.sh
  . "$src/tests/lib/hosts.sh"
  "$@"
  exit
fi

# --- checks run from outside

group=${1:?usage: smoke.sh desktop|sandbox|harness PROBE}
probe=${2:?usage: smoke.sh desktop|sandbox|harness PROBE}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME WANT_STATUS MAX_SECONDS CMD... (WANT_STATUS may list alternatives: "124|137")
check() {
  local name=$1 want=$2 max=$(($3 * ${VELMORA_TEST_TIME_FACTOR:-3})) start=${EPOCHREALTIME/[.,]/}
  local status elapsed_us elapsed
  shift 3
  "$@" >"$work/$name.log" 2>&1
  status=$?
  elapsed_us=$((${EPOCHREALTIME/[.,]/} - start))
  elapsed=$(printf '%d.%02d' $((elapsed_us / 1000000)) $((elapsed_us % 1000000 / 10000)))
  if [[ "|$want|" != *"|$status|"* ]] || ((elapsed_us > max * 1000000)); then
    echo "FAIL $name: status $status (want $want) after ${elapsed}s (limit ${max}s)"
    sed 's/^/    /' "$work/$name.log"
    failures=$((failures + 1))
  else
    printf 'ok   %s (%ss)\n' "$name" "$elapsed"
  fi
}

# The run directory a kept run names on stderr.
kept_run() {
  sed -n 's/.*run kept in \(.*\)$/\1/p' "$work/$1.log" | tail -n1
}

# No process may be left with the run's environment.
no_leftovers() {
  local run=$1 environ
  [[ -n $run ]] || { echo "no run directory reported"; return 1; }
  for environ in $(grep -lzxF "VELMORA_TEST_RUN_DIR=$run" /proc/[0-9]*/environ 2>/dev/null); do
    echo "left over: $(tr '\0' ' ' <"${environ%/environ}/cmdline" 2>/dev/null)"
    return 1
  done
  rm -rf "$run"
}

case $group in
  desktop)
    check keyring_round_trip 0 30 "$env_dir/with-desktop" "$self" --inside in_keyring_round_trip
    check no_secret_service 0 30 "$env_dir/with-desktop" --no-secret-service \
      "$self" --inside in_keyring_refuses "not provided by any .service files"
    check locked_keyring 0 30 "$env_dir/with-desktop" --locked-keyring \
      "$self" --inside in_keyring_refuses "locked"
    check window_on_desktop 0 60 "$env_dir/with-desktop" \
      /bin/bash -c 'xdotool search --classname trayer >/dev/null && xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
    ;;

  sandbox)
    check load_workspace_page 0 60 "$env_dir/sandbox" \
      "$self" --inside in_load_page "$probe" https://app.tovarel.com/ "Tovarel Workspace" smoke-sandbox
    check untrusted_host_has_valid_tls 0 60 "$env_dir/sandbox" --scenario "$here/smoke_scenario" \
      "$self" --inside in_load_page "$probe" https://evil.example/ "Evil Example"
    check keyring_in_sandbox 0 30 "$env_dir/sandbox" "$self" --inside in_keyring_round_trip
    check default_browser 0 60 "$env_dir/sandbox" "$self" --inside in_default_browser
    check network 0 60 "$env_dir/sandbox" "$self" --inside in_network
    check server_routes 0 60 "$env_dir/sandbox" --scenario "$here/smoke_scenario" "$self" --inside in_server_routes
    ;;

  harness)
    check tls_rejected_without_test_ca 0 60 "$env_dir/sandbox" --no-test-ca "$self" --inside in_tls_rejected "$probe"
    check desktop_exit_status 7 30 "$env_dir/with-desktop" /bin/sh -c 'exit 7'
    check sandbox_exit_status 3 30 "$env_dir/sandbox" /bin/sh -c 'exit 3'
    check bad_option 2 5 "$env_dir/with-desktop" --scenario x true

    # A bound that strikes while the desktop is still starting may need the backstop SIGKILL
    # (137) on a loaded machine; either way the run must end in time and leave nothing behind.
    check time_bound "124|137" 12 "$env_dir/with-desktop" --timeout 2 sleep 60
    check time_bound_cleanup 0 10 no_leftovers "$(kept_run time_bound)"

    "$env_dir/with-desktop" --keep sleep 60 >"$work/killed.log" 2>&1 &
    runner=$!
    sleep 3
    kill -TERM "$runner"
    check killed_run "143|137" 10 wait "$runner"
    check killed_run_cleanup 0 10 no_leftovers "$(kept_run killed)"

    # Both at once, each checking that the other cannot be seen.
    "$env_dir/sandbox" "$self" --inside in_isolated one >"$work/parallel_one.log" 2>&1 &
    other=$!
    check parallel_two 0 30 "$env_dir/with-desktop" "$self" --inside in_isolated two
    check parallel_one 0 30 wait "$other"

    # The host's files stay as they were while a sandbox replaces them.
    before=$(cat /etc/hosts /etc/resolv.conf /etc/ssl/certs/ca-certificates.crt | md5sum)
    "$env_dir/sandbox" /bin/sh -c 'grep -q tovarel /etc/hosts && sleep 2' >"$work/host_files.log" 2>&1 &
    other=$!
    sleep 1.5
    during=$(cat /etc/hosts /etc/resolv.conf /etc/ssl/certs/ca-certificates.crt | md5sum)
    check host_files_run 0 20 wait "$other"
    check host_files_unchanged 0 1 test "$before" == "$during"

    # Folders under /tmp that the command needs stay visible in the private /tmp.
    mkdir -p "$work/build" && touch "$work/build/marker"
    check tmp_folders_kept 0 30 env VELMORA_BINARY_DIR="$work/build" \
      "$env_dir/with-desktop" /bin/sh -c 'test -f "$VELMORA_BINARY_DIR/marker" && test -d /tmp/.X11-unix'
    ;;
  *) fail "unknown group $group" ;;
esac

((failures == 0))
