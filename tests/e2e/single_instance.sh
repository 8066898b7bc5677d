#!/bin/bash
# A second launch while the app runs brings the running main window forward and starts no
# second instance.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

app_start
first=$APP_PID
main=$(app_wait_main 30)
app_wait_report 30 body~'"page":"home"' >/dev/null
xdotool windowminimize --sync "$main"
hidden() { xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
e2e_wait 10 "the main window to be minimised" hidden

start=$SECONDS
"$VELMORA_APP" >>"$E2E_RUN_DIR/second.log" 2>&1 &
second=$!
second_gone() { ! kill -0 "$second" 2>/dev/null; }
app_check "the second launch ends by itself" e2e_wait 15 "the second launch to end" second_gone
status=0
wait "$second" || status=$?
app_check "...with status 0 (got $status) after $((SECONDS - start))s" test "$status" = 0

shown_and_active() { ! hidden && test "$(app_active_window)" = "$main"; }
app_check "the running main window came forward" e2e_wait 10 "the main window in front" shown_and_active
app_check "there is still one window" test "$(app_windows | wc -l)" = 1
app_check "the first instance still runs" kill -0 "$first"
sleep 1
app_check "the workspace was not loaded a second time" \
  test "$(e2e_requests body~'"page":"home"' | wc -l)" = 1
app_stop
