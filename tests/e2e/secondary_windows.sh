#!/bin/bash
# window.open opens secondary windows that can call the commands and open further windows;
# pages outside the workspace's https origins, and frames of other origins, cannot call any.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

app_start
main=$(app_wait_main 30)

acl() { echo "{\"ok\": false, \"value\": \"Command $1 not allowed by ACL\"}"; }
yes='{"ok": true, "value": true}' null='{"ok": true, "value": null}'

main_report=$(app_report_of body~'"page":"main"')
app_expect "window.open gives the page null" "$main_report" opened = true
app_expect "...with and without an address" "$main_report" empty = '[null, null, null]'
app_expect "the main window's page is 1280x800" "$main_report" size = '[1280, 800]'

second=$(app_report_of body~'"page":"second"' body~'"n":1')
app_expect "window.open('/second?n=1') opened the resolved address" "$second" \
  href = '"https://app.tovarel.com/second?n=1"'
app_expect "a secondary window can call the commands" "$second" desktop = "$yes"
app_expect "...and reads no token" "$second" token = "$null"
app_expect "a secondary window's page is 1024x768" "$second" size = '[1024, 768]'
third=$(app_report_of body~'"page":"second"' body~'"n":2')
app_expect "window.open inside a secondary window opens another, relative to its page" "$third" \
  href = '"https://app.tovarel.com/third?n=2"'
app_expect "...which can call the commands" "$third" desktop.value = true
norm=$(app_report_of body~'"page":"second"' body~'"n":0')
app_expect "an upper-case address opens at its normalised form" "$norm" \
  href = '"https://app.tovarel.com/norm?n=0"'
for report in "$second" "$norm"; do
  app_expect "a window of open_in_new_window sees the main page's cookie" "$report" \
    cookie = '"session=s-41"'
  app_expect "...and its storage" "$report" draft = '"d-17"'
done

for origin in http://app.tovarel.com https://evil.example; do
  probe=$(app_report_of body~'"page":"probe"' body~"\"href\":\"$origin/")
  app_expect "a page on $origin gets no command" "$probe" results = \
    "{\"get_token\": $(acl get_token), \"store_token\": $(acl store_token), \"open\": $(acl open_in_new_window)}"
done

frame=$(app_report_of body~'"page":"frame-result"')
app_expect "a cross-origin frame on the main page reaches no bridge of its own" "$frame" \
  frame.own = '"undefined"'
app_expect "...nor its parent's" "$frame" frame.parent_call = '"refused"'
app_expect "...and sees no message handler" "$frame" frame.handlers = '[]'
app_expect "...and changes nothing" "$frame" token = "$null"
app_check "the frame's store left the keychain alone" app_not e2e_keychain_get auth_token

# One main window and five secondary ones (second, third, norm and the two probes), none more.
# Each window is its page and the menu bar, which is as tall in all of them.
main_size=$(app_size "$main")
bar=$((${main_size#*x} - 800))
app_check "the main window holds its page and a menu bar (got $main_size)" test "$bar" -gt 0
secondary_size=1024x$((768 + bar))
sized() {
  local want=$1 count=0 id
  for id in $(app_windows); do [[ $(app_size "$id") == "$want" ]] && count=$((count + 1)); done
  echo "$count"
}
five_secondaries() { test "$(sized "$secondary_size")" -ge 5; }
e2e_wait 20 "five secondary windows" five_secondaries || true
app_check "five secondary windows of $secondary_size are open (got $(sized "$secondary_size"))" \
  test "$(sized "$secondary_size")" = 5
app_check "the main window is still $main_size" test "$(app_size "$main")" = "1280x$((800 + bar))"
app_check "no window opened for the refused calls" test "$(app_windows | wc -l)" = 6
e2e_screenshot secondary_windows >/dev/null || true
app_stop
