#!/bin/bash
# Hostile pages get nothing from the shell: pages of evil.example reached by a redirect or by
# the main window's own navigation, a cross-origin frame going around the page API, calls sent
# just before a page leaves for the workspace's origin, look-alikes of the workspace host, and
# hostile addresses for the shell-open command. The sign-in stays as stored, no window opens
# for a refused call, nothing reaches the browser but what the shell-open rule lets through,
# and no shell runs any of it.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

scenario=$VELMORA_SOURCE_DIR/tests/e2e/hostile
rounds=40
rm -f /tmp/pwned
e2e_keychain_set auth_token keep-me
e2e_keychain_set base_url https://app.tovarel.com

app_start
main=$(app_wait_main 30)
for filter in '"page":"shell-open"' '"page":"opened"' '"page":"frame"' '"via":"redirect"' \
  '"via":"main"' "\"page\":\"race\",\"n\":$((rounds - 1)),"; do
  app_wait_report 60 body~"$filter" >/dev/null
done
variants=$(/usr/bin/python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))))' \
  "$scenario/variants.json")
have_variants() { test "$(e2e_requests method=POST path=/report body~'"page":"variant"' | wc -l)" -ge "$variants"; }
e2e_wait 30 "a report of each host variant" have_variants

/usr/bin/python3 - "$scenario" "$E2E_SERVER_LOG" "$rounds" <<'PY'
import json, re, sys

scenario, log, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
reports = [json.loads(e["body"]) for e in map(json.loads, open(log, encoding="utf-8"))
           if e.get("method") == "POST" and e.get("path") == "/report"]
failed = 0

def check(what, ok, got=None):
    global failed
    if not ok:
        failed += 1
        print(f"FAIL: {what}" + ("" if got is None else f"\n  got: {json.dumps(got, ensure_ascii=False)}"))
    else:
        print(f"ok: {what}")

def acl(cmd):
    return {"ok": False, "value": f"Command {cmd} not allowed by ACL"}

def of(page, **match):
    return [r for r in reports if r.get("page") == page and all(r.get(k) == v for k, v in match.items())]

# evil.example, reached by a redirect in a secondary window and by the main window itself.
for via in ("redirect", "main"):
    (probe,) = of("probe", via=via)
    check(f"the page reached by {via} is on evil.example", probe["href"].startswith("https://evil.example/probe"), probe["href"])
    for cmd, got in probe["results"].items():
        want = acl("plugin:shell|open" if cmd == "shell_api" else cmd)
        check(f"[{via}] {cmd} refused with {want['value']!r}", got == want, got)
check("no probe report from a window that evil.example asked for",
      sorted(r["via"] for r in of("probe")) == ["main", "redirect"], [r["via"] for r in of("probe")])

# Host variants: which ones may call.
variants = json.load(open(f"{scenario}/variants.json", encoding="utf-8"))
opened = of("opened")[0]["opened"]
for variant in variants:
    v = variant["v"]
    check(f"[{v}] the window for {variant['url']} opened", opened[v] == {"ok": True, "value": None}, opened[v])
    got = of("variant", v=v)
    if not got:
        check(f"[{v}] the page reported", False)
        continue
    (got,) = got
    check(f"[{v}] the page is at {variant['at']}", got["href"].startswith(variant["at"] + "?"), got["href"])
    if variant["allowed"]:
        want = {"get_token": {"ok": True, "value": "keep-me"}, "store_token": {"ok": True, "value": None}}
    else:
        want = {"get_token": acl("get_token"), "store_token": acl("store_token")}
    check(f"[{v}] {'may' if variant['allowed'] else 'may not'} call", got["results"] == want, got["results"])

# The cross-origin frame.
(frame,) = of("frame")
seen = frame["frame"]["done"]["seen"]
check("no message handler answers to any name in the frame",
      all(state == "absent" for state in seen["handlers"].values()), seen)
check("the frame cannot reach the page's document", seen["parent_document"] == "SecurityError", seen)
check("every forged call reached the page as a plain message",
      frame["frame"]["received"] == frame["frame"]["done"]["forged"], frame["frame"])
check("...and none changed the sign-in", frame["token"] == {"ok": True, "value": "keep-me"}, frame["token"])

# The race: every round's workspace page still sees the sign-in as stored.
race = sorted(of("race"), key=lambda r: r["n"])
check(f"all {rounds} rounds of the race ran", [r["n"] for r in race] == list(range(rounds)), [r["n"] for r in race])
for r in race:
    ok = r["token"] == {"ok": True, "value": "keep-me"} and r["base"] == {"ok": True, "value": "https://app.tovarel.com"}
    if not ok:
        check(f"[race {r['n']}] the sign-in is unchanged", False, r)
check("no call of the race's hostile half ran under the workspace's origin",
      all(r["token"]["value"] == "keep-me" for r in race))

# Shell-open with hostile addresses. An expected "value~" is a regular expression: an address
# that passes the rule but is too long for the system's launcher gets the launcher's own error.
def matches(want, got):
    if "value~" not in want:
        return got == want
    return got["ok"] == want["ok"] and re.search(want["value~"], str(got["value"])) is not None

cases = json.load(open(f"{scenario}/shell_open.json", encoding="utf-8"))
results = of("shell-open")[0]["results"]
check("one result per shell-open case", len(results) == len(cases), len(results))
for case, got in zip(cases, results):
    name = case["path"][:60] + (f" + {case['pad']} x" if case.get("pad") else "")
    if "with" in case:
        name += f" with {json.dumps(case['with'])}"
    check(f"shell open {name!r} -> {case['expect']}", matches(case["expect"], got), got)
sys.exit(1 if failed else 0)
PY

# What the hostile pages must have left as it was.
app_check "the keychain still holds the token" test "$(e2e_keychain_get auth_token)" = keep-me
app_check "...and the base address" test "$(e2e_keychain_get base_url)" = https://app.tovarel.com
app_check "no shell ran a shell-open address (/tmp/pwned is absent)" test ! -e /tmp/pwned
app_check "the browser got exactly the shell-open addresses that the rule lets through" \
  /usr/bin/python3 - "$scenario/shell_open.json" "$E2E_BROWSER_LOG" <<'PY'
import json, sys
cases = json.load(open(sys.argv[1], encoding="utf-8"))
want = sorted(c["path"] + "x" * c.get("pad", 0) for c in cases if c.get("opens"))
got = sorted(open(sys.argv[2], encoding="utf-8").read().splitlines())
if got != want:
    print("  browser.log:", [g[:80] for g in got], file=sys.stderr)
sys.exit(0 if got == want else 1)
PY
app_check "no page was loaded from an address a hostile page asked to open" \
  app_not e2e_requests method=GET query~'from-(evil|frame)'
app_check "nothing but the scenario's pages was requested" app_not e2e_requests \
  path~'^(?!/(desktop-auth|report|calls\.js|shell_open\.json|variants\.json|variant|bounce|probe|race|landing|frame|favicon\.ico)$)'
# The main window, one window per host variant, the redirect's and the race's.
app_check "no window opened for a refused call" test "$(app_windows | wc -l)" = $((variants + 3))
app_check "the main window is still there" xwininfo -id "$main" >/dev/null
e2e_screenshot hostile >/dev/null || true
app_stop
