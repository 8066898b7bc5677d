# shellcheck shell=bash
# Shared helpers of the end-to-end scenarios. Source it from a script that runs
# inside tests/env/sandbox (or with-desktop):  . "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
#
# Every wait is bounded: e2e_wait* return 1 with a message on stderr when the
# time is up, so `set -e` scripts stop by themselves. Every SECONDS below is
# multiplied by VELMORA_TEST_TIME_FACTOR (3 when unset): `e2e_wait 30` gives up
# after 90 s, though it returns as soon as its condition holds.
#
#   checks NAME ARG...                     a named check or look-up of tests/lib/checks.py
#   e2e_wait SECONDS WHAT CMD...           poll CMD every 0.1 s until it succeeds
#   e2e_requests [FILTER...]               print server.log lines matching all filters
#   e2e_wait_request SECONDS FILTER...     wait for such a line
#       FILTER is key=value (equal) or key~regex (re.search); nested keys are
#       dotted: method=POST path=/report headers.user-agent~WebKit body~ok
#   e2e_wait_line SECONDS FILE REGEX       wait for a line of FILE (grep -E)
#   e2e_wait_window SECONDS NAME_REGEX     wait for a visible window; prints its id
#   e2e_wait_painted SECONDS WINDOW_ID     wait until the window shows more than
#                                          a few colours (a page has painted)
#   e2e_screenshot NAME                    screen to $VELMORA_BINARY_DIR/screenshots/NAME.png
#   e2e_browser_urls                       URLs handed to the default browser so far
#   e2e_wait_browser_url SECONDS REGEX     wait for such a URL
#   e2e_keychain_set ACCOUNT VALUE         the app's keychain items (service
#   e2e_keychain_get ACCOUNT                 quendra-workspace; accounts
#   e2e_keychain_clear ACCOUNT               auth_token and base_url)

E2E_KEYCHAIN_SERVICE=quendra-workspace
E2E_RUN_DIR=${VELMORA_TEST_RUN_DIR:?e2e.sh runs inside tests/env/sandbox or with-desktop}
E2E_SERVER_LOG=$E2E_RUN_DIR/server.log
E2E_BROWSER_LOG=$E2E_RUN_DIR/browser.log
E2E_SCREENSHOTS=${VELMORA_BINARY_DIR:-$E2E_RUN_DIR}/screenshots

E2E_CHECKS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/checks.py
checks() { /usr/bin/python3 "$E2E_CHECKS" "$@"; }

e2e_wait() {
  # Bounds stretch by VELMORA_TEST_TIME_FACTOR on a loaded machine; a wait still ends as soon
  # as its condition holds.
  local limit=$(($1 * ${VELMORA_TEST_TIME_FACTOR:-3})) what=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if ((SECONDS >= deadline)); then
      echo "e2e: gave up after ${limit}s waiting for $what" >&2
      return 1
    fi
    sleep 0.1
  done
}

e2e_requests() {
  [[ -f $E2E_SERVER_LOG ]] || return 1
  checks requests "$E2E_SERVER_LOG" "$@"
}

e2e_wait_request() {
  local limit=$1
  shift
  e2e_wait "$limit" "a request with $*" e2e_requests "$@" >/dev/null && e2e_requests "$@"
}

e2e_wait_line() {
  e2e_wait "$1" "a line matching $3 in $2" grep -qE -- "$3" "$2"
}

e2e_window() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 | grep .
}

e2e_wait_window() {
  e2e_wait "$1" "a window named $2" e2e_window "$2" >/dev/null && e2e_window "$2"
}

e2e_painted() {
  local colours
  colours=$(import -window "$1" png:- 2>/dev/null | identify -format %k - 2>/dev/null) || return 1
  ((colours > 8))
}

e2e_wait_painted() {
  e2e_wait "$1" "window $2 to paint" e2e_painted "$2"
}

e2e_screenshot() {
  mkdir -p "$E2E_SCREENSHOTS"
  import -window root "$E2E_SCREENSHOTS/$1.png" && echo "$E2E_SCREENSHOTS/$1.png"
}

e2e_browser_urls() {
  cat "$E2E_BROWSER_LOG"
}

e2e_wait_browser_url() {
  e2e_wait_line "$1" "$E2E_BROWSER_LOG" "$2"
}

e2e_keychain_set() {
  printf %s "$2" | secret-tool store --label="$E2E_KEYCHAIN_SERVICE $1" \
    service "$E2E_KEYCHAIN_SERVICE" account "$1"
}

e2e_keychain_get() {
  secret-tool lookup service "$E2E_KEYCHAIN_SERVICE" account "$1"
}

e2e_keychain_clear() {
  secret-tool clear service "$E2E_KEYCHAIN_SERVICE" account "$1"
}
