#!/bin/bash
# Without a stored sign-in the main window opens the default workspace address, even when a
# base address is stored; its title, its page's size and minimum size are the shell's.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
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
# The inner size is the page's; the menu bar adds to the window.
app_expect "the page is 1280x800" "$(app_report_body "$report")" size = '[1280, 800]'
size=$(app_size "$main")
app_check "the window is 1280 wide and taller than its page (got $size)" \
  checks size-is "$size" 1280 800
hints=$(xprop -id "$main" WM_NORMAL_HINTS)
echo "$hints"
app_check "the window is resizable" app_not grep -q "maximum size" <<<"$hints"
# A resize below the minimum leaves the page its minimum.
xdotool windowsize "$main" 400 300
app_wait_report 10 body~'"page":"resized","size":\[800,600\]' >/dev/null || true
sleep 1
last=$(e2e_requests method=POST path=/report body~'"page":"resized"' | tail -n1)
echo "$last"
app_check "the page reported its size after the resize" test -n "$last"
app_expect "after a resize to 400x300 the page is 800x600" "$(app_report_body "$last")" \
  size = '[800, 600]'
# Launchers group the window with the desktop entry through its class.
wm_class=$(xprop -id "$main" WM_CLASS)
echo "$wm_class"
entry=$(grep -h '^StartupWMClass=' "$VELMORA_BINARY_DIR"/app/*.desktop | cut -d= -f2)
app_check "the window class matches the desktop entry's StartupWMClass ($entry)" \
  grep -q "\"$entry\"" <<<"$wm_class"
e2e_screenshot main_window >/dev/null || true
app_stop
