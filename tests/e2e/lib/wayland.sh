# shellcheck shell=bash
# A Wayland session inside the test desktop, for scenarios that run the app on a Wayland
# compositor. Source it after e2e.sh:  . "$VELMORA_SOURCE_DIR/tests/e2e/lib/wayland.sh"
#
# weston runs on the desktop's X server through its x11 backend: that gives the session a seat
# (keyboard and pointer) as every real session has one. The headless backend has none, and GTK
# then asserts at every focus change. Its debug protocol is on for screenshots and for the
# protocol log, which is how the scenarios see the app's windows as the compositor does.
#
#   wayland_start                  start weston; exports WAYLAND_DISPLAY and GDK_BACKEND=wayland
#   wayland_windows                the app's toplevels as JSON (see wayland_windows.py)
#   wayland_wait_windows SECONDS PYTHON-EXPR   wait until the expression holds for the list w;
#                                  prints the list
#   wayland_expect DESCRIPTION PYTHON-EXPR   app_check that the expression holds for the list w
#                                  now; on failure the list is printed
#   wayland_screenshot NAME        the compositor's output to $E2E_SCREENSHOTS/NAME.png
#   wayland_app_quiet              fails, printing them, when the app's own process logged GTK or
#                                  GLib warnings or criticals (app.log must exist)

WAYLAND_SOCKET=velmora-wayland
WAYLAND_PROTO_LOG=$E2E_RUN_DIR/wayland-proto.log
WAYLAND_PIDS=()

wayland_socket_ready() { test -S "$XDG_RUNTIME_DIR/$WAYLAND_SOCKET"; }
wayland_proto_ready() { grep -q 'weston_debug' "$WAYLAND_PROTO_LOG" 2>/dev/null; }

wayland_start() {
  local size=${VELMORA_TEST_WAYLAND_OUTPUT:-1600x960}
  weston --backend=x11-backend.so --use-pixman --width="${size%x*}" --height="${size#*x}" \
    --socket="$WAYLAND_SOCKET" --idle-time=0 --no-config --debug \
    --log="$E2E_RUN_DIR/weston.log" </dev/null >>"$E2E_RUN_DIR/weston.out" 2>&1 &
  WAYLAND_PIDS+=($!)
  e2e_wait 10 "the Wayland compositor" wayland_socket_ready
  export WAYLAND_DISPLAY=$WAYLAND_SOCKET GDK_BACKEND=wayland
  weston-debug --output "$WAYLAND_PROTO_LOG" proto </dev/null >>"$E2E_RUN_DIR/weston.out" 2>&1 &
  WAYLAND_PIDS+=($!)
  # The logger's own requests are the first lines of the dump.
  e2e_wait 10 "the protocol log" wayland_proto_ready
}

wayland_windows() {
  /usr/bin/python3 "$VELMORA_SOURCE_DIR/tests/e2e/lib/wayland_windows.py" "$WAYLAND_PROTO_LOG"
}

# wayland_windows_hold PYTHON-EXPR [verbose]: the list is printed on failure when verbose
wayland_windows_hold() {
  local windows
  windows=$(wayland_windows) || return 1
  checks holds w "$windows" "$1" "${2:-quiet}"
}

wayland_expect() { app_check "$1" wayland_windows_hold "$2" verbose; }

wayland_wait_windows() {
  e2e_wait "$1" "the compositor's windows to satisfy $2" wayland_windows_hold "$2" &&
    wayland_windows
}

wayland_screenshot() {
  local shots
  mkdir -p "$E2E_SCREENSHOTS"
  shots=$(mktemp -d "$E2E_RUN_DIR/shot.XXXXXX")
  (cd "$shots" && weston-screenshooter) >>"$E2E_RUN_DIR/weston.out" 2>&1 &&
    mv "$shots"/*.png "$E2E_SCREENSHOTS/$1.png" && echo "$E2E_SCREENSHOTS/$1.png"
}

wayland_app_quiet() {
  local log=$E2E_RUN_DIR/app.log rc=0
  [[ -r $log ]] || { echo "no app log at $log" >&2; return 1; }
  grep -E '^\(velmora-workspace:[0-9]+\): [A-Za-z-]+-(CRITICAL|WARNING)' "$log" >&2 || rc=$?
  ((rc == 1))
}

wayland_stop() {
  local pid
  for pid in "${WAYLAND_PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  WAYLAND_PIDS=()
}
