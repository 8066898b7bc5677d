#!/bin/bash
# The menu's About item opens one About window; a left click on the status icon brings the
# main window forward and tells the page, other buttons do nothing.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

about_item() {
  "$VELMORA_SOURCE_DIR/tests/e2e/lib/menu_item.py" "$APP_ID" /com/tovarel/workspace \
    "Sobre Velmora Workspace"
}
about_windows() { xdotool search --onlyvisible --name '^Sobre Velmora Workspace$' 2>/dev/null | wc -l; }

app_start
main=$(app_wait_main 30)
app_wait_report 30 body~'"page":"ready"' >/dev/null

about_item
about=$(e2e_wait_window 15 '^Sobre Velmora Workspace$')
hints=$(xprop -id "$about" WM_NORMAL_HINTS)
app_check "the About window cannot be resized" grep -q "maximum size" <<<"$hints"
about_item
sleep 1
app_check "picking About again opens no second window" test "$(about_windows)" = 1
is_active() { test "$(app_active_window)" = "$1"; }
app_check "the About window is in front" e2e_wait 10 "the About window to be active" is_active "$about"

# The status icon is embedded in the tray host and carries the application's window class.
main_class=$(xprop -id "$main" WM_CLASS | sed 's/.*, "\(.*\)"$/\1/')
tray_icon() {
  local id size
  for id in $(xdotool search --onlyvisible --class "^$main_class\$" 2>/dev/null); do
    size=$(app_size "$id")
    ((${size%x*} <= 64 && ${size#*x} <= 64)) && { echo "$id"; return 0; }
  done
  return 1
}
icon=$(e2e_wait 15 "the status icon" tray_icon >/dev/null && tray_icon)

is_main_active() { is_active "$main"; }
for button in 3 2; do
  xdotool mousemove --window "$icon" 5 5 click "$button"
done
sleep 1
app_check "right and middle clicks on the icon tell the page nothing" \
  app_not e2e_requests body~'"page":"tray"'
app_check "...and leave the About window in front" app_not is_main_active

xdotool mousemove --window "$icon" 5 5 click 1
app_check "a left click on the icon brings the main window forward" e2e_wait 10 "main active" is_main_active
line=$(app_wait_report 10 body~'"page":"tray"')
app_check "the page got one velmora:tray-click event without detail" \
  grep -q '"clicks":1,"detail":"none"' <<<"$(app_report_body "$line")"
sleep 1
app_check "...exactly once" test "$(e2e_requests body~'"page":"tray"' | wc -l)" = 1
e2e_screenshot menu_tray >/dev/null || true
app_stop
