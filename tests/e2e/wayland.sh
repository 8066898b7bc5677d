#!/bin/bash
# The app on a Wayland compositor: the main window opens the workspace, the page's commands
# answer against the real keyring, About opens through the menu's action, window.open opens a
# secondary window, the status icon shows in a StatusNotifierItem host (xfce4-panel) and its
# clicks reach the page, the icon follows the host going and coming back, and nothing of the app
# reaches the X server or warns.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/wayland.sh"

wayland_start
app_start

main=$(app_report_of body~'"page":"main"')
app_check "the main window loaded the workspace" \
  e2e_requests method=GET host=app.tovarel.com path=/ headers.user-agent~WebKit
yes='{"ok": true, "value": true}' null='{"ok": true, "value": null}'
token='{"ok": true, "value": "wayland token ü"}'
app_expect "the page runs at the workspace address" "$main" href = '"https://app.tovarel.com/"'
app_expect "...in the shell" "$main" calls.desktop = "$yes"
app_expect "the page finds no token before it stores one" "$main" calls.before = "$null"
app_expect "...stores its token in the keyring" "$main" calls.store = "$null"
app_expect "...and reads it back" "$main" calls.after = "$token"
app_check "the keyring holds the token the page stored" \
  test "$(e2e_keychain_get auth_token)" = "wayland token ü"
app_expect "the main page is 1280 x 800" "$main" size = "[1280, 800]"

second=$(app_report_of body~'"page":"second"')
app_expect "window.open gives the page null" "$main" opened = true
app_expect "window.open opened the address in a secondary window" "$second" \
  href = '"https://app.tovarel.com/second"'
app_expect "...that calls the commands" "$second" desktop = "$yes"
app_expect "...and reads the stored token" "$second" token = "$token"
app_expect "the secondary page is 1024 x 768" "$second" size = "[1024, 768]"

# The compositor's view: both windows are Wayland toplevels of the product's title, none an X one.
titled="[x for x in w if x['alive'] and x['title'] == 'Velmora Workspace']"
wayland_wait_windows 15 "len($titled) == 2 and all(x['size'] for x in $titled)"
wayland_expect "the compositor has the main window at 1280 wide and the secondary at 1024" \
  "sorted(x['size'][0] for x in $titled) == [1024, 1280]"
wayland_expect "the main window is resizable" \
  "[x['max'] for x in $titled if x['size'][0] == 1280] == [[0, 0]]"
# The title bar that GTK draws here counts towards the window, so the page's minimum holds only
# when the minimum is asked of the page itself.
wayland_expect "the main window keeps its page at least 800 x 600" \
  "all(m[0] >= 800 and m[1] >= 600 for m in [x['min'] for x in $titled if x['size'][0] == 1280])"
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
wayland_wait_windows 15 \
  "len($about) == 1 and ${about}[0]['size'] and ${about}[0]['focused']" >/dev/null
wayland_expect "the About window opened in front, fixed at 340 wide" \
  "[(x['min'], x['max'], x['size'][0]) for x in $about] \
   == [(x['size'], x['size'], 340) for x in $about]"
about_item
sleep 1
wayland_expect "picking About again opens no second window" "len($about) == 1"

# The status icon: an item of xfce4-panel, which runs on the X server beside the compositor; the
# panel turns clicks on it into calls over the session bus.
item=org.kde.StatusNotifierItem-$APP_PID-1
registered() {
  gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
    RegisteredStatusNotifierItems | grep -qF "$item"
}
app_check "the status icon registered with the panel's watcher as $item" \
  e2e_wait 15 "the item to register" registered
tooltip=$(gdbus call --session -d "$item" -o /StatusNotifierItem \
  -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem ToolTip)
app_check "its tooltip is the product name ($tooltip)" grep -qF "'Velmora Workspace'" <<<"$tooltip"

# SNI items have no X window: the panel's systray window holds them, and with one item its centre
# is the icon. It is found by its dark body in a screenshot of the X screen.
cell=
systray_cell() {
  cell=$(xwininfo -root -tree | awk '/"wrapper-2.0": \("wrapper-2.0" "Wrapper-2.0"\)/ {
    split($(NF-1), size, "x"); split($NF, at, "+")
    w = size[1] + 0; h = size[2] + 0
    if (h >= 24 && w > best) { best = w; c = (at[2] + int(w / 2)) " " (at[3] + int(h / 2)) }
  } END { if (c == "") exit 1; print c }')
}
dark_pixels() {
  convert "$1" -crop "22x22+$(($2 - 11))+$(($3 - 11))" +repage -colorspace gray \
    -fx 'p < 0.19 ? 1 : 0' -format '%[fx:round(mean * w * h)]' info:
}
icon_drawn() {
  local shot=$E2E_RUN_DIR/x-screen.png at beside
  systray_cell && import -window root "$shot" || return 1
  # shellcheck disable=SC2086 # "X Y"
  at=$(dark_pixels "$shot" $cell) &&
    beside=$(dark_pixels "$shot" $((${cell% *} + 200)) ${cell#* }) &&
    ((at >= 150 && beside <= 20))
}
app_check "the panel draws the icon" e2e_wait 15 "the icon in the panel" icon_drawn
mkdir -p "$E2E_SCREENSHOTS" && cp "$E2E_RUN_DIR/x-screen.png" "$E2E_SCREENSHOTS/wayland_panel.png"
click_icon() {
  # A move to where the pointer already is can stall xdotool: it goes elsewhere first.
  # shellcheck disable=SC2086 # "X Y"
  xdotool mousemove 5 600 mousemove $cell "$@"
}
tray_events() { e2e_requests body~'"page":"tray"' | wc -l; }

click_icon click 3
sleep 0.5
xdotool key Escape # the panel's own menu
click_icon click 2
sleep 1
app_check "right and middle clicks on the icon tell the page nothing" test "$(tray_events)" = 0

click_icon click 1
line=$(app_wait_report 10 body~'"page":"tray"')
app_check "a left click on the icon gives the page one velmora:tray-click without detail" \
  grep -q '"clicks":1,"detail":"none"' <<<"$(app_report_body "$line")"
sleep 1
app_check "...exactly once" test "$(tray_events)" = 1

click_icon click --repeat 2 --delay 120 1
two_more() { test "$(tray_events)" -ge 3; }
e2e_wait 10 "two more tray events" two_more || true
sleep 1
app_check "a double click gives two more events (got $(($(tray_events) - 1)))" \
  test "$(tray_events)" = 3
app_check "...and maximises no window" app_not grep -q 'set_maximized' "$WAYLAND_PROTO_LOG"
wayland_expect "the main window is still open, and the secondary and About windows" \
  "len($titled) == 2 and len($about) == 1"

# With the panel gone there is no icon on Wayland (no X tray to fall back to); when it comes back
# the same item registers again.
watcher_gone() { test "$(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
  -m org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher)" = "(false,)"; }
xfce4-panel --quit
app_check "the panel quit" e2e_wait 10 "the watcher to leave the bus" watcher_gone
sleep 1
app_check "...and no icon of the app docked anywhere on the X server" app_not app_windows
# On the X server, as at the start of the desktop.
env -u WAYLAND_DISPLAY GDK_BACKEND=x11 xfce4-panel --disable-wm-check </dev/null \
  >>"$E2E_RUN_DIR/panel-again.log" 2>&1 &
app_check "the panel back, the icon registers again as $item" \
  e2e_wait 20 "the item to register again" registered

app_check "the app's process logged no GTK warning" wayland_app_quiet
wayland_screenshot wayland >/dev/null || true
app_stop
wayland_stop
