#!/bin/bash
# With no Secret Service on the bus the main window still opens the default workspace address,
# and the keychain commands reject with the keystore's no-access texts instead of hanging.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

app_start
app_wait_main 30 >/dev/null
report=$(app_wait_report 30 host=app.tovarel.com body~'"page": *"home"')
body=$(app_report_body "$report")
echo "$body"
check_result() {
  /usr/bin/python3 - "$body" "$@" <<'PY'
import json, sys
body, command, ok, expected = json.loads(sys.argv[1]), sys.argv[2], sys.argv[3] == "ok", sys.argv[4]
result = body["results"][command]
if ok:
    sys.exit(0 if result == {"ok": True, "value": json.loads(expected)} else 1)
sys.exit(0 if not result["ok"] and result["error"].startswith(expected) else 1)
PY
}
app_check "the default address opened" grep -q '"href": *"https://app.tovarel.com/"' <<<"$body"
app_check "store_token rejects with no access" check_result store_token error \
  "keystore store error: Couldn't access platform secure storage: "
app_check "get_token rejects with no access" check_result get_token error \
  "keystore get error: Couldn't access platform secure storage: "
app_check "delete_token still answers null" check_result delete_token ok null
app_stop
