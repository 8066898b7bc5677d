# Helpers of the end-to-end scenarios for the application under test. Source it after e2e.sh:
#   . "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"; . "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"
#
#   app_start [ENV=VALUE...]       start $VELMORA_APP in the background (APP_PID); output
#                                  goes to $E2E_RUN_DIR/app.log
#   app_stop                       end it and wait (bounded) until it is gone
#   app_wait_main SECONDS          wait for the main window; prints its id
#   app_windows                    ids of the visible windows titled with the product name
#   app_size ID                    "WIDTHxHEIGHT" of a window (its page and its menu bar)
#   app_wait_report SECONDS FILTER...   wait for a POST /report whose body matches; prints it
#   app_report_body LINE           the JSON body of a server.log line
#   app_report_of FILTER...        wait (30 s) for the first such report; prints its body
#   app_check DESCRIPTION CMD...   run CMD; on failure print DESCRIPTION and exit 1
#   app_not CMD...                 succeed when CMD fails (its output dropped)
#   app_expect DESCRIPTION JSON PATH OP VALUE   app_check that the value at the dotted PATH
#                                  of the JSON text compares by OP (= != < <= > >=) with the JSON
#                                  VALUE; on failure the JSON is printed too
#   app_json_field JSON PATH [DEFAULT]   print the value at PATH; fails when it is not there
#                                  and no DEFAULT is given
#   app_active_window              the window manager's active window id (decimal)

: "${VELMORA_APP:?VELMORA_APP must name the velmora-workspace binary under test}"
APP_TITLE='^Velmora Workspace$'
APP_ID=com.tovarel.workspace
APP_DATA_FOLDER="$HOME/Library/Application Support/$APP_ID/webview-data"
APP_PID=

app_start() {
  env "$@" "$VELMORA_APP" >>"$E2E_RUN_DIR/app.log" 2>&1 &
  APP_PID=$!
}

app_gone() { ! kill -0 "$APP_PID" 2>/dev/null; }

app_stop() {
  [[ -n $APP_PID ]] || return 0
  kill -TERM "$APP_PID" 2>/dev/null || true
  e2e_wait 10 "the app to end" app_gone
  wait "$APP_PID" 2>/dev/null || true
  # The window must be gone before a new instance starts, or that one would hand over to it.
  e2e_wait 10 "the app's windows to close" app_no_windows
  APP_PID=
}

app_no_windows() { ! xdotool search --onlyvisible --name "$APP_TITLE" >/dev/null 2>&1; }

app_windows() { xdotool search --onlyvisible --name "$APP_TITLE" 2>/dev/null; }

app_size() {
  xwininfo -id "$1" | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w "x" h}'
}

app_first_window() { app_windows | head -n1 | grep .; }

app_wait_main() {
  e2e_wait "$1" "the main window" app_first_window >/dev/null && app_first_window
}

app_wait_report() {
  local limit=$1
  shift
  e2e_wait_request "$limit" method=POST path=/report "$@"
}

app_report_body() {
  checks report-body "$1"
}

app_report_of() {
  local line
  line=$(app_wait_report 30 "$@" | head -n1) || return 1
  app_report_body "$line"
}

app_check() {
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what" >&2
    exit 1
  fi
  echo "ok: $what"
}

app_not() { ! "$@" >/dev/null 2>&1; }

app_expect() { app_check "$1" checks field-is "${@:2}"; }

app_json_field() { checks field "$@"; }

app_active_window() {
  printf '%d\n' "$(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //; s/,.*//')"
}

app_cleanup() {
  if [[ -n $APP_PID ]]; then kill -TERM "$APP_PID" 2>/dev/null || true; fi
}
trap app_cleanup EXIT
