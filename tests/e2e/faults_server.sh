#!/bin/bash
# A workspace that answers 500, one whose certificate is not trusted, or one that is down
# (nothing listens on its port) leaves the app running with its window open; with an untrusted
# certificate the sign-in token is never sent, and with a workspace that is down the engine's
# error page shows and the token stays in the keychain alone.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

# More than a few colours below the menu bar: the web view shows some text, not a blank.
page_painted() {
  local colours
  colours=$(import -window "$1" png:- 2>/dev/null |
    convert - -chop 0x30 -format %k info: 2>/dev/null) || return 1
  ((colours > 8))
}

case ${1:?usage: faults_server.sh error-page|untrusted|refused} in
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
  refused)
    e2e_keychain_set auth_token "secret-3"
    # The workspace goes down: connections to it are refused.
    kill -TERM "$(pgrep -f 'fake_server\.py --root')"
    e2e_wait 10 "the server to stop" app_not curl -s -o /dev/null https://app.tovarel.com/
    app_start
    main=$(app_wait_main 30)
    e2e_wait 30 "the page area to paint" page_painted "$main"
    app_check "the engine's error page is shown" page_painted "$main"
    e2e_screenshot workspace_refused >/dev/null || true
    sleep 2
    app_check "the app is still running" app_not app_gone
    app_check "its main window is open" app_first_window
    app_check "the keychain still holds the token" test "$(e2e_keychain_get auth_token)" = secret-3
    app_check "the token is nowhere in the app's files" app_not grep -rqF secret-3 "$APP_DATA_FOLDER"
    ;;
esac
app_stop
