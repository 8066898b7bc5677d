#!/bin/bash
# Without a stored sign-in the main window opens the default workspace address, even when a
# base address is stored; its title, content size and minimum size are the shell's.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

e2e_keychain_set base_url "https://eu.tovarel.com"
app_start
main=$(app_wait_main 30)
report=$(app_wait_report 30 host=app.tovarel.com body~'"page": *"home"')
echo "$report"
app_check "the home page loaded at the default address" \
  grep -q '"href": *"https://app.tovarel.com/"' <<<"$(app_report_body "$report")"
app_check "the page has the bridge object" grep -q '"bridge": *"object"' <<<"$(app_report_body "$report")"
app_check "nothing was requested from the stored base address" app_not e2e_requests host=eu.tovarel.com

app_check "the window is titled with the product name" \
  grep -q '"Velmora Workspace"' <<<"$(xprop -id "$main" _NET_WM_NAME)"
size=$(app_size "$main")
app_check "the content is 1280x800 (got $size)" test "$size" = 1280x800
hints=$(xprop -id "$main" WM_NORMAL_HINTS)
echo "$hints"
app_check "the minimum size is 800x600" grep -q "minimum size: 800 by 600" <<<"$hints"
app_check "the window is resizable" app_not grep -q "maximum size" <<<"$hints"
# Launchers group the window with the desktop entry through its class.
wm_class=$(xprop -id "$main" WM_CLASS)
echo "$wm_class"
entry=$(grep -h '^StartupWMClass=' "$VELMORA_BINARY_DIR"/app/*.desktop | cut -d= -f2)
app_check "the window class matches the desktop entry's StartupWMClass ($entry)" \
  grep -q "\"$entry\"" <<<"$wm_class"
e2e_screenshot main_window >/dev/null || true
app_stop
