#!/bin/bash
# A link with target _blank in the workspace opens in the default browser, not in the shell;
# the same kind of link in the About window opens nothing.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

test_lines() { test "$(wc -l <"$E2E_BROWSER_LOG")" = "$1"; }

app_start
main=$(app_wait_main 30)
app_wait_report 30 body~'"page":"links"' >/dev/null
# The link covers the whole page: a real click anywhere on it.
xdotool mousemove --window "$main" 300 300 click 1
app_check "the link reached the default browser" \
  e2e_wait_browser_url 15 '^https://velmora\.app/docs\?from=link$'
app_check "the shell did not load the link itself" app_not e2e_requests host=velmora.app
app_check "no window opened for it" test "$(app_windows | wc -l)" = 1
# From the keyboard too: the click left the link focused.
xdotool windowactivate --sync "$main"
xdotool key Return
app_check "a link activated from the keyboard reaches the browser" \
  e2e_wait 15 "a second browser line" test_lines 2

# The About page's website link, reached from the keyboard as a user could.
"$VELMORA_SOURCE_DIR/tests/e2e/lib/menu_item.py" "$APP_ID" /com/tovarel/workspace \
  "Sobre Velmora Workspace"
about=$(e2e_wait_window 15 '^Sobre Velmora Workspace$')
xdotool windowactivate --sync "$about"
sleep 1
xdotool key Tab Return
sleep 2
app_check "a link in the About window opens nothing" test_lines 2
app_check "...and loads nothing" app_not e2e_requests host~velmora.app
e2e_screenshot links >/dev/null || true
app_stop
