#!/bin/bash
# A web data folder that cannot be made (a file in the way, a read-only home) or that sits on a
# full disk: the main window opens all the same and its page loads and runs its commands, the
# app keeps running; a folder that a file keeps from being made is dropped without a message.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

library=$HOME/Library
app_folder=$(dirname "$APP_DATA_FOLDER")
mounted=
case ${1:?usage: faults_data_folder.sh file-in-the-way|read-only|disk-full} in
  file-in-the-way)
    echo "not a folder" >"$library"
    ;;
  read-only)
    mkdir -p "$library"
    mount --bind "$library" "$library"
    mount -o remount,bind,ro "$library"
    mounted=$library
    ;;
  disk-full)
    # The folder exists and is the user's; not one more block fits beside it.
    mkdir -p "$app_folder"
    mount -t tmpfs -o size=16k,mode=0755 velmora-full "$app_folder"
    mounted=$app_folder
    mkdir -m 0700 "$APP_DATA_FOLDER"
    dd if=/dev/zero of="$app_folder/filler" bs=4k 2>/dev/null || true
    app_check "the disk is full" app_not dd if=/dev/zero of="$app_folder/probe" bs=4k count=1
    ;;
esac

app_start
app_wait_main 30 >/dev/null
report=$(app_wait_report 30 host=app.tovarel.com body~'"page": *"home"')
app_check "the page ran its commands" grep -q '"store_token": *{"ok": *true' <<<"$(app_report_body "$report")"
sleep 2
app_check "the app is still running" app_not app_gone
app_check "its main window is open" app_first_window
# The folder's failure is dropped without a message (with a file in the way the pages keep
# their data in memory, so the engine has nothing to say of the folder either).
if [[ $1 == file-in-the-way ]]; then
  app_check "nothing was logged about the data folder" app_not grep -qiE "webview-data|data folder" \
    "$E2E_RUN_DIR/app.log"
fi
echo "--- app.log"
cat "$E2E_RUN_DIR/app.log"
app_stop
[[ -z $mounted ]] || umount "$mounted"
