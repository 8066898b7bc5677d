#!/bin/bash
# The keychain failing under the app: no Secret Service on the bus, a default collection that
# is locked, the keyring daemon dying while a page uses it, or the daemon restarting between two
# page calls. The main window opens all the same, the keychain commands reject with the
# keystore's no-access texts instead of hanging, the other commands keep answering, no token
# lands anywhere in the clear, and a restarted daemon serves the very next call.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

store_refused="keystore store error: Couldn't access platform secure storage: "
get_refused="keystore get error: Couldn't access platform secure storage: "

# result_is BODY COMMAND ok JSON | error PREFIX: what the page's report says of one command.
result_is() { checks command-result "$@"; }

# In the app's files, the desktop's files or the app's log.
in_the_clear() { grep -rqsF -- "$1" "$HOME" "$E2E_RUN_DIR/app.log"; }

# round_after N any|stored|refused: the first report of keychain_rounds.html after round N
# that meets the condition (see keychain-round in checks.py), as "ROUND BODY".
round_after() { checks keychain-round "$E2E_SERVER_LOG" "$@"; }

wait_round() {
  e2e_wait 20 "$3" round_after "$1" "$2" >/dev/null && round_after "$1" "$2"
}

# The latest round reported so far.
last_round() { checks keychain-last-round "$E2E_SERVER_LOG"; }

secrets_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q 'boolean true'
}

# SIGKILL, as a crash: the daemon leaves the bus without a word.
kill_daemon() {
  kill -KILL "$(pgrep -x gnome-keyring-d)"
  e2e_wait 10 "the Secret Service to leave the bus" app_not secrets_owned
}

# The same unlock as the test desktop's own start of the daemon; sets keyring_pid.
start_daemon() {
  printf %s velmora-test | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >>"$E2E_RUN_DIR/logs/keyring.log" 2>&1 &
  keyring_pid=$!
  e2e_wait 10 "the restarted Secret Service" secrets_owned
}

# restart_report STEP ROUND: the keychain_restart.html report of that round and step.
restart_report() {
  app_wait_report 30 host=app.tovarel.com body~'"page": *"keychain-restart"' \
    body~"\"round\": *$2" body~"\"step\": *\"$1\""
}

case ${1:?usage: faults_keyring.sh none|locked|daemon-killed|daemon-restarted} in
  none | locked)
    app_start
    app_wait_main 30 >/dev/null
    report=$(app_wait_report 30 host=app.tovarel.com body~'"page": *"home"')
    body=$(app_report_body "$report")
    echo "$body"
    app_check "the default address opened" grep -q '"href": *"https://app.tovarel.com/"' <<<"$body"
    app_check "store_token rejects with no access" result_is "$body" store_token error "$store_refused"
    app_check "get_token rejects with no access" result_is "$body" get_token error "$get_refused"
    app_check "delete_token still answers null" result_is "$body" delete_token ok null
    app_stop
    app_check "the refused token is nowhere in the clear" app_not in_the_clear tok-unkept-5c1e9a
    ;;
  daemon-killed)
    e2e_keychain_set auth_token start-token
    e2e_keychain_set base_url "https://app.tovarel.com/keychain_rounds.html?"
    app_start
    app_wait_main 30 >/dev/null
    app_check "a page round stores and reads its token" \
      wait_round 0 stored "a round that stores and reads its token"

    kill_daemon
    killed_at=$(last_round)
    line=$(wait_round "$killed_at" refused "a round refused after the daemon died")
    round=${line%% *} body=${line#* }
    echo "$body"
    app_check "store_token rejects with no access" result_is "$body" store_token error "$store_refused"
    app_check "get_token rejects with no access" result_is "$body" get_token error "$get_refused"
    app_check "is_desktop still answers in that round" result_is "$body" is_desktop ok true
    app_check "the page's rounds go on" wait_round "$round" any "the next round"
    app_check "the app is still running" app_not app_gone
    app_check "its main window is open" app_first_window

    start_daemon
    app_check "a round after the daemon's restart stores and reads its token" \
      wait_round "$(last_round)" stored "a round that stores and reads again"
    app_check "the keychain holds a round's token" grep -q '^round-' <<<"$(e2e_keychain_get auth_token)"
    app_stop
    kill -TERM "$keyring_pid"
    ;;
  daemon-restarted)
    # The app's connection to the first daemon is made for the start address and kept; the
    # page's second round is its first call after the restart.
    e2e_keychain_set base_url "https://app.tovarel.com/keychain_restart.html?"
    e2e_keychain_set auth_token start-token
    app_start
    app_wait_main 30 >/dev/null
    body=$(app_report_body "$(restart_report done 1)")
    echo "$body"
    app_expect "the first round stores and reads its token" "$body" results = \
      '{"store_token": {"ok": true, "value": null}, "get_token": {"ok": true, "value": "before-restart"}}'

    kill_daemon
    start_daemon
    restarted_at=$(date +%s.%N)
    started=$(restart_report start 2)
    app_expect "the second round began after the restart, not before" "$started" \
      time '>' "$restarted_at"
    body=$(app_report_body "$(restart_report done 2)")
    echo "$body"
    app_expect "the second round's calls all succeed on the restarted daemon" "$body" results = \
      '{"get_token": {"ok": true, "value": "before-restart"}, "store_token": {"ok": true, "value": null},
        "get_again": {"ok": true, "value": "after-restart"}}'
    app_check "the restarted daemon holds the second token" \
      grep -qx after-restart <<<"$(e2e_keychain_get auth_token)"
    app_stop
    kill -TERM "$keyring_pid"
    ;;
esac
