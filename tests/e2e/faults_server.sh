#!/bin/bash
# A workspace that answers 500, or one whose certificate is not trusted, leaves the app running
# with its window open; with an untrusted certificate the sign-in token is never sent.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

case ${1:?usage: faults_server.sh error-page|untrusted} in
  error-page)
    e2e_keychain_set auth_token "secret-1"
    e2e_keychain_set base_url "https://app.tovarel.com/broken?"
    app_start
    app_wait_main 30 >/dev/null
    e2e_wait_request 30 host=app.tovarel.com path=/broken >/dev/null
    sleep 2
    app_check "the app is still running" app_not app_gone
    app_check "its main window is open" app_first_window
    ;;
  untrusted)
    e2e_keychain_set auth_token "secret-2"
    app_start
    app_wait_main 30 >/dev/null
    e2e_wait 30 "a refused TLS handshake" grep -q '"ev": *"error"' "$E2E_SERVER_LOG"
    sleep 2
    app_check "the app is still running" app_not app_gone
    app_check "its main window is open" app_first_window
    app_check "no request reached the server" app_not grep -q '"ev": *"request"' "$E2E_SERVER_LOG"
    app_check "the token is in no log line" app_not grep -q 'secret-2' "$E2E_SERVER_LOG"
    app_check "the keychain still holds the token" test "$(e2e_keychain_get auth_token)" = secret-2
    ;;
esac
app_stop
