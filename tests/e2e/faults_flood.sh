#!/bin/bash
# A page that floods the shell with commands: one address of 4 MiB, or a burst of 10,000 calls
# that mix is_desktop and open_in_new_window. The app keeps answering, opens no more secondary
# windows than it allows, and its memory comes back down once they are closed.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

mode=${1:?usage: faults_flood.sh long-address|burst}
max_secondary_windows=20

# Fails when the field is missing, so that no figure below is computed from an empty value.
rss_kib() { awk -v f="$1:" '$1 == f {print $2; found = 1} END {exit !found}' "/proc/$APP_PID/status"; }
secondaries() { app_windows | grep -vx "$main" || true; }
only_main_left() { test -z "$(secondaries)"; }

e2e_keychain_set auth_token flood-token
e2e_keychain_set base_url "https://app.tovarel.com/flood.html?mode=$mode&"
# The sanitizer would hold freed memory back in its quarantine, and the RSS would not show
# whether the app itself let go of it.
app_start ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0:allocator_release_to_os_interval_ms=500"
main=$(app_wait_main 30)
app_wait_report 30 body~'"stage":"armed"' >/dev/null
sleep 2
before=$(rss_kib VmRSS)
xdotool windowactivate --sync "$main"
xdotool key space
done_body=$(app_report_body "$(app_wait_report 60 body~'"stage":"done"')")
echo "$done_body"
app_check "the app is still running" app_not app_gone
after_ms=$(app_json_field "$done_body" after.ms)
app_expect "a later is_desktop answers true" "$done_body" after.result = '{"ok": true, "value": true}'
app_expect "...within 10 s (in $after_ms ms)" "$done_body" after.ms '<' 10000
case $mode in
  long-address)
    app_expect "the address is longer than 4 MiB" "$done_body" result.length '>' $((4 << 20))
    app_expect "the 4 MiB address opened a window" "$done_body" \
      result.open.result = '{"ok": true, "value": null}'
    opened=1
    ;;
  burst)
    app_expect "every is_desktop of the burst answered true" "$done_body" \
      result.outcomes.true = 5000
    opened=$(app_json_field "$done_body" result.outcomes.null 0)
    app_check "at most $max_secondary_windows windows opened ($opened)" \
      test "$opened" -gt 0 -a "$opened" -le "$max_secondary_windows"
    app_expect "every other open was refused as too many windows" "$done_body" \
      "result.outcomes.runtime error: too many windows are open" = $((5000 - opened))
    ;;
esac
all_opened() { test "$(secondaries | wc -l)" -ge "$opened"; }
e2e_wait 30 "$opened secondary windows" all_opened
app_check "$opened secondary windows are open" test "$(secondaries | wc -l)" = "$opened"
e2e_screenshot "flood_$mode" >/dev/null || true

# Closed as a user closes them, through the window manager.
for id in $(secondaries); do
  xdotool windowactivate --sync "$id" 2>/dev/null && xdotool key alt+F4 || true
done
e2e_wait 30 "the secondary windows to close" only_main_left
probes=$(e2e_requests path=/report body~'"stage":"probe"' | wc -l || true)
app_check "the main page still answers once they are closed" \
  app_wait_report 10 body~"\"probe\":$((probes + 1)),"
sleep 5
after=$(rss_kib VmRSS) peak=$(rss_kib VmHWM)
echo "figures: mode=$mode rss_kib_before=$before rss_kib_peak=$peak rss_kib_after=$after"
app_check "the UI process's memory came back down (before $before, peak $peak, after $after KiB)" \
  test $((after - before)) -le $(((peak - before) / 2 + 65536))
app_stop
