#!/bin/bash
# The workspace's cookies survive a restart in the per-user web data folder, which only the
# user can read; without any home folder the data folder is made in the current folder.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

mode_of() { stat -c %a "$1"; }

app_start
app_wait_main 30 >/dev/null
app_wait_report 30 body~'"page":"home"' >/dev/null
app_check "the web data folder is $APP_DATA_FOLDER" test -d "$APP_DATA_FOLDER"
app_check "only the user can open it (mode $(mode_of "$APP_DATA_FOLDER"))" \
  test "$(mode_of "$APP_DATA_FOLDER")" = 700
sleep 1  # let the network process write the cookie
app_stop

: >"$E2E_SERVER_LOG"
app_start
app_wait_main 30 >/dev/null
app_check "the cookie came back after the restart" \
  e2e_wait_request 30 method=GET path=/ headers.cookie~'session=kept-across-restarts'
app_stop

# No HOME and no home directory in the user database: the folder is made where the app runs.
sed -E 's/^(([^:]*:){5})[^:]*/\1/' /etc/passwd >"$E2E_RUN_DIR/passwd-without-homes"
mount --bind "$E2E_RUN_DIR/passwd-without-homes" /etc/passwd
workdir=$E2E_RUN_DIR/cwd
mkdir -p "$workdir"
: >"$E2E_SERVER_LOG"
(cd "$workdir" && app_start -u HOME && echo "$APP_PID" >"$E2E_RUN_DIR/homeless.pid")
APP_PID=$(cat "$E2E_RUN_DIR/homeless.pid")
app_wait_main 30 >/dev/null
app_wait_report 30 body~'"page":"home"' >/dev/null
app_check "without a home folder the data folder is ./webview-data" test -d "$workdir/webview-data"
app_check "...also only the user's (mode $(mode_of "$workdir/webview-data"))" \
  test "$(mode_of "$workdir/webview-data")" = 700
app_check "...and nothing went to the old home" \
  app_not e2e_requests method=GET path=/ headers.cookie~session
umount /etc/passwd
app_stop
