#!/bin/bash
# Hostile pages get nothing from the shell: pages of evil.example reached by a redirect or by
# the main window's own navigation, a cross-origin frame going around the page API, calls sent
# just before a page leaves for the workspace's origin, look-alikes of the workspace host, and
# hostile addresses for the shell-open command. The sign-in stays as stored, no window opens
# for a refused call, nothing reaches the browser but what the shell-open rule lets through,
# and no shell runs any of it.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

scenario=$VELMORA_SOURCE_DIR/tests/e2e/hostile
rounds=40
rm -f /tmp/pwned
e2e_keychain_set auth_token keep-me
e2e_keychain_set base_url https://app.tovarel.com

app_start
main=$(app_wait_main 30)
for filter in '"page":"shell-open"' '"page":"opened"' '"page":"frame"' '"via":"redirect"' \
  '"via":"main"' "\"page\":\"race\",\"n\":$((rounds - 1)),"; do
  app_wait_report 60 body~"$filter" >/dev/null
done
variants=$(checks count "$scenario/variants.json")
have_variants() { test "$(e2e_requests method=POST path=/report body~'"page":"variant"' | wc -l)" -ge "$variants"; }
e2e_wait 30 "a report of each host variant" have_variants

checks hostile "$scenario" "$E2E_SERVER_LOG" "$rounds"

# What the hostile pages must have left as it was.
app_check "the keychain still holds the token" test "$(e2e_keychain_get auth_token)" = keep-me
app_check "...and the base address" test "$(e2e_keychain_get base_url)" = https://app.tovarel.com
app_check "no shell ran a shell-open address (/tmp/pwned is absent)" test ! -e /tmp/pwned
app_check "the browser got exactly the shell-open addresses that the rule lets through" \
  checks browser-got-openable "$scenario/shell_open.json" "$E2E_BROWSER_LOG"
app_check "no page was loaded from an address a hostile page asked to open" \
  app_not e2e_requests method=GET query~'from-(evil|frame)'
app_check "nothing but the scenario's pages was requested" app_not e2e_requests \
  path~'^(?!/(desktop-auth|report|calls\.js|shell_open\.json|variants\.json|variant|bounce|probe|race|landing|frame|favicon\.ico)$)'
# The main window, one window per host variant, the redirect's and the race's.
app_check "no window opened for a refused call" test "$(app_windows | wc -l)" = $((variants + 3))
app_check "the main window is still there" xwininfo -id "$main" >/dev/null
e2e_screenshot hostile >/dev/null || true
app_stop
