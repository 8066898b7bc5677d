#!/bin/bash
# The page stores, reads and deletes its sign-in through the shell's commands, learns that it
# runs in the desktop shell and gets the exact error texts; after a restart the stored token
# signs it in.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

app_start
app_wait_main 30 >/dev/null
report=$(app_wait_report 60 body~'"page":"commands"')
body=$(app_report_body "$report")

checks commands "$VELMORA_SOURCE_DIR/tests/e2e/commands/cases.json" "$body"

app_check "the keychain holds the token the page stored" \
  test "$(e2e_keychain_get auth_token)" = "restart+token&ü #1"
app_check "the keychain holds the base address the page stored" \
  test "$(e2e_keychain_get base_url)" = "https://app.tovarel.com"
app_stop

: >"$E2E_SERVER_LOG"
app_start
app_wait_main 30 >/dev/null
app_check "after a restart the stored token signs in" \
  e2e_wait_request 30 method=GET host=app.tovarel.com path=/desktop-auth \
  query=token=restart%2Btoken%26%C3%BC%20%231
app_stop
