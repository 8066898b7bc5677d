#!/bin/bash
# The app on a Wayland compositor: the main window opens the workspace, the page's commands
# answer against the real keyring, About opens through the menu's action, window.open opens a
# secondary window, and nothing of the app reaches the X server or warns.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/wayland.sh"

wayland_start
app_start

# The body of the one report of a page, waited for.
body_of() {
  local line
  line=$(app_wait_report 30 "$@" | head -n1) || return 1
  app_report_body "$line"
}

main=$(body_of body~'"page":"main"')
app_check "the main window loaded the workspace" \
  e2e_requests method=GET host=app.tovarel.com path=/ headers.user-agent~WebKit
app_expect_json "the page runs in the shell at the workspace address" "$main" \
  "r['href'] == 'https://app.tovarel.com/' and r['calls']['desktop'] == {'ok': True, 'value': True}"
app_expect_json "the page stores its token in the keyring and reads it back" "$main" \
  "r['calls']['before'] == {'ok': True, 'value': None} and r['calls']['store'] == {'ok': True, 'value': None} \
   and r['calls']['after'] == {'ok': True, 'value': 'wayland token ü'}"
app_check "the keyring holds the token the page stored" \
  test "$(e2e_keychain_get auth_token)" = "wayland token ü"
app_expect_json "the main page is 1280 wide" "$main" "r['size'][0] == 1280"

second=$(body_of body~'"page":"second"')
app_expect_json "window.open gives the page null" "$main" "r['opened']"
app_expect_json "window.open opened the address in a secondary window that calls the commands" \
  "$second" "r['href'] == 'https://app.tovarel.com/second' and r['desktop'] == {'ok': True, 'value': True} \
   and r['token'] == {'ok': True, 'value': 'wayland token ü'}"
app_expect_json "the secondary page is 1024 wide" "$second" "r['size'][0] == 1024"

# The compositor's view: both windows are Wayland toplevels of the product's title, none an X one.
titled="[x for x in w if x['alive'] and x['title'] == 'Velmora Workspace']"
wayland_wait_windows 15 "len($titled) == 2 and all(x['size'] for x in $titled)"
wayland_expect "the compositor has the main window at 1280 wide and the secondary at 1024" \
  "sorted(x['size'][0] for x in $titled) == [1024, 1280]"
wayland_expect "the main window is resizable" \
  "[x['max'] for x in $titled if x['size'][0] == 1280] == [[0, 0]]"
app_check "no window of the app is on the X server" app_not app_windows
# Docks group a Wayland window with its desktop entry through the app id.
entry=$(grep -h '^StartupWMClass=' "$VELMORA_BINARY_DIR"/app/*.desktop | cut -d= -f2)
wayland_expect "every window's app id is the desktop entry's StartupWMClass ($entry)" \
  "[x['app_id'] for x in $titled] == ['$entry'] * 2"

about_item() {
  "$VELMORA_SOURCE_DIR/tests/e2e/lib/menu_item.py" "$APP_ID" /com/tovarel/workspace \
    "Sobre Velmora Workspace"
}
about="[x for x in w if x['alive'] and x['title'] == 'Sobre Velmora Workspace']"
about_item
wayland_wait_windows 15 "len($about) == 1 and $about[0]['size'] and $about[0]['focused']" >/dev/null
wayland_expect "the About window opened in front, fixed at 340 wide" \
  "[(x['min'], x['max'], x['size'][0]) for x in $about] == [(x['size'], x['size'], 340) for x in $about]"
about_item
sleep 1
wayland_expect "picking About again opens no second window" "len($about) == 1"

# Without a status notifier host there is no icon on Wayland, and nothing to dock into the
# X tray either.
app_check "the app's process logged no GTK warning" wayland_app_quiet
wayland_screenshot wayland >/dev/null || true
app_stop
wayland_stop
