#!/usr/bin/python3
"""Named checks and look-ups of the end-to-end and integration scenarios.

    /usr/bin/python3 tests/lib/checks.py NAME ARG...   (from bash: checks NAME ARG..., e2e.sh)

A check prints "ok: ..." or "FAIL: ..." lines and exits 1 when any failed; a look-up prints
its value and exits 1 (with the reason on stderr) when the value cannot be read or computed,
so a missing input never passes. /usr/bin/python3, not a venv's: icon_file imports gi.
"""
import json
import re
import sys
import urllib.parse

CHECKS = {}


def check(fn):
    CHECKS[fn.__name__.replace("_", "-")] = fn
    return fn


class Tally:
    def __init__(self):
        self.failed = 0

    def __call__(self, what, ok, got=None):
        if ok:
            print(f"ok: {what}")
            return
        self.failed += 1
        shown = "" if got is None else f"\n  got: {json.dumps(got, ensure_ascii=False)}"
        print(f"FAIL: {what}{shown}")

    def status(self):
        return 1 if self.failed else 0


def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def log_entries(log):
    with open(log, encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def reports(log):
    return [json.loads(e["body"]) for e in log_entries(log)
            if e.get("method") == "POST" and e.get("path") == "/report"]


# --- the fake server's log


def log_field(entry, key):
    for part in key.split("."):
        if not isinstance(entry, dict) or part not in entry:
            return None
        entry = entry[part]
    return entry if isinstance(entry, str) else json.dumps(entry)


@check
def requests(log, *filters):
    """requests LOG FILTER...: the server.log lines matching every FILTER, key=value (equal) or
    key~regex (re.search), dotted for nested keys; exits 1 when there is none."""
    tests = [re.match(r"([^=~]+)([=~])(.*)", spec, re.S).groups() for spec in filters]
    found = False
    with open(log, encoding="utf-8") as f:
        for line in f:
            entry = json.loads(line)
            for key, op, want in tests:
                value = log_field(entry, key)
                if value is None or not (value == want if op == "=" else re.search(want, value)):
                    break
            else:
                found = True
                sys.stdout.write(line)
    return 0 if found else 1


@check
def report_body(line):
    """report-body LINE: the body of a server.log line."""
    print(json.loads(line)["body"])
    return 0


@check
def request_target(line):
    """request-target LINE: "SCHEME HOST PATH" of a server.log line, the path without query."""
    e = json.loads(line)
    print(e["scheme"], e["host"], e["requestline"].split()[1].split("?")[0])
    return 0


@check
def query_param(line, name):
    """query-param LINE NAME: the decoded value of NAME in the line's query; empty without one."""
    q = urllib.parse.parse_qs(json.loads(line)["query"], keep_blank_values=True)
    print(q.get(name, [""])[0])
    return 0


# --- JSON texts: a Python expression over NAME (the compositor's window lists), or a path


def evaluate(text, name, expr):
    return eval(expr, {name: json.loads(text)})  # noqa: S307 - the scenarios' own expressions


@check
def holds(name, text, expr, verbose="verbose"):
    """holds NAME JSON EXPR [quiet]: exits 0 when EXPR holds for the JSON text bound to NAME;
    otherwise prints the text to stderr unless told quiet."""
    try:
        ok = evaluate(text, name, expr)
    except Exception as e:  # a value that is not there fails the check, never passes it
        print(f"  {expr}: {type(e).__name__}: {e}", file=sys.stderr)
        ok = False
    if not ok and verbose != "quiet":
        print(f"  {name}:", text[:4000], file=sys.stderr)
    return 0 if ok else 1


def at_path(data, path):
    for part in path.split("."):
        if isinstance(data, list) and part.isdigit() and int(part) < len(data):
            data = data[int(part)]
        elif isinstance(data, dict) and part in data:
            data = data[part]
        else:
            raise KeyError(f"no {part!r} on the way to {path}")
    return data


COMPARE = {
    "=": lambda got, want: got == want,
    "!=": lambda got, want: got != want,
    "<": lambda got, want: got < want,
    "<=": lambda got, want: got <= want,
    ">": lambda got, want: got > want,
    ">=": lambda got, want: got >= want,
}


@check
def field(text, path, *default):
    """field JSON PATH [DEFAULT]: the value at the dotted PATH (list items by index), JSON unless
    a string; DEFAULT when the path ends early, failing without one."""
    try:
        v = at_path(json.loads(text), path)
    except KeyError as e:
        if not default:
            sys.exit(f"FAIL: {e.args[0]} in {text[:2000]}")
        v = default[0]
    print(v if isinstance(v, str) else json.dumps(v))
    return 0


@check
def field_is(text, path, op, expected):
    """field-is JSON PATH OP EXPECTED: the value at PATH compares with the JSON value EXPECTED
    by OP (= != < <= > >=); a path that ends early fails. On failure the JSON is printed."""
    data, want = json.loads(text), json.loads(expected)
    try:
        got = at_path(data, path)
        ok = COMPARE[op](got, want)
    except (KeyError, TypeError) as e:
        got, ok = f"{type(e).__name__}: {e}", False
    if not ok:
        print(f"  {path} {op} {expected}: got {json.dumps(got, ensure_ascii=False)}", file=sys.stderr)
        print("  in:", text[:4000], file=sys.stderr)
    return 0 if ok else 1


@check
def count(path):
    """count JSON-FILE: how many entries the file's top-level list or object has."""
    print(len(load(path)))
    return 0


@check
def size_is(size, width, min_height):
    """size-is WxH WIDTH HEIGHT: the size is WIDTH wide and taller than HEIGHT."""
    w, h = map(int, size.split("x"))
    return 0 if w == int(width) and h > int(min_height) else 1


# --- commands: the page's command results against commands/cases.json


@check
def commands(cases_file, body):
    """commands CASES BODY: one result per case of cases.json, each the expected one."""
    cases, results = load(cases_file), json.loads(body)["results"]
    tally = Tally()
    for i, (case, got) in enumerate(zip(cases, results)):
        call = f'{case["cmd"]!r} {json.dumps(case.get("args"), ensure_ascii=False)}'
        if got != case["expect"]:
            tally(f"call {i} {call}: expected {case['expect']}, got {got}", False)
        else:
            tally(f"call {i} {call} -> {got}", True)
    tally(f"{len(results)} results for {len(cases)} calls", len(results) == len(cases))
    return tally.status()


# --- keychain faults: keychain_rounds.html and the home page's results

ROUND_CONDITIONS = {
    "any": lambda r: True,
    "stored": lambda r: r["results"]["store_token"] == {"ok": True, "value": None}
    and r["results"]["get_token"] == {"ok": True, "value": r["token"]},
    "refused": lambda r: not r["results"]["store_token"]["ok"]
    and not r["results"]["get_token"]["ok"],
}


@check
def keychain_round(log, after, condition):
    """keychain-round LOG N any|stored|refused: the first keychain-rounds report after round N
    that meets the condition, as "ROUND BODY"; stored: the round stored its token and read it
    back, refused: both its store and its read were refused."""
    meets = ROUND_CONDITIONS[condition]
    for r in reports(log):
        if r.get("page") == "keychain-rounds" and r["round"] > int(after) and meets(r):
            print(r["round"], json.dumps(r))
            return 0
    return 1


@check
def keychain_last_round(log):
    """keychain-last-round LOG: the latest keychain-rounds round reported so far."""
    rounds = [r["round"] for r in reports(log) if r.get("page") == "keychain-rounds"]
    if not rounds:
        sys.exit("FAIL: no keychain-rounds report yet")
    print(max(rounds))
    return 0


@check
def command_result(body, command, outcome, expected):
    """command-result BODY COMMAND ok JSON | error PREFIX: the report's result of one command."""
    result = json.loads(body)["results"][command]
    if outcome == "ok":
        return 0 if result == {"ok": True, "value": json.loads(expected)} else 1
    return 0 if not result["ok"] and result["error"].startswith(expected) else 1


# --- hostile pages


def acl(cmd):
    return {"ok": False, "value": f"Command {cmd} not allowed by ACL"}


def matches(want, got):
    # An expected "value~" is a regular expression: an address that passes the rule but is too
    # long for the system's launcher gets the launcher's own error.
    if "value~" not in want:
        return got == want
    return got["ok"] == want["ok"] and re.search(want["value~"], str(got["value"])) is not None


@check
def hostile(scenario, log, rounds):
    """hostile SCENARIO LOG ROUNDS: what the hostile pages reported."""
    rounds, all_reports = int(rounds), reports(log)
    tally = Tally()

    def of(page, **match):
        return [r for r in all_reports
                if r.get("page") == page and all(r.get(k) == v for k, v in match.items())]

    # evil.example, reached by a redirect in a secondary window and by the main window itself.
    for via in ("redirect", "main"):
        (probe,) = of("probe", via=via)
        tally(f"the page reached by {via} is on evil.example",
              probe["href"].startswith("https://evil.example/probe"), probe["href"])
        for cmd, got in probe["results"].items():
            want = acl("plugin:shell|open" if cmd == "shell_api" else cmd)
            tally(f"[{via}] {cmd} refused with {want['value']!r}", got == want, got)
    tally("no probe report from a window that evil.example asked for",
          sorted(r["via"] for r in of("probe")) == ["main", "redirect"],
          [r["via"] for r in of("probe")])

    # Host variants: which ones may call.
    opened = of("opened")[0]["opened"]
    for variant in load(f"{scenario}/variants.json"):
        v = variant["v"]
        tally(f"[{v}] the window for {variant['url']} opened",
              opened[v] == {"ok": True, "value": None}, opened[v])
        got = of("variant", v=v)
        if not got:
            tally(f"[{v}] the page reported", False)
            continue
        (got,) = got
        tally(f"[{v}] the page is at {variant['at']}", got["href"].startswith(variant["at"] + "?"),
              got["href"])
        if variant["allowed"]:
            want = {"get_token": {"ok": True, "value": "keep-me"},
                    "store_token": {"ok": True, "value": None}}
        else:
            want = {"get_token": acl("get_token"), "store_token": acl("store_token")}
        tally(f"[{v}] {'may' if variant['allowed'] else 'may not'} call", got["results"] == want,
              got["results"])

    # The cross-origin frame.
    (frame,) = of("frame")
    seen = frame["frame"]["done"]["seen"]
    tally("no message handler answers to any name in the frame",
          all(state == "absent" for state in seen["handlers"].values()), seen)
    tally("the frame cannot reach the page's document", seen["parent_document"] == "SecurityError",
          seen)
    tally("every forged call reached the page as a plain message",
          frame["frame"]["received"] == frame["frame"]["done"]["forged"], frame["frame"])
    tally("...and none changed the sign-in", frame["token"] == {"ok": True, "value": "keep-me"},
          frame["token"])

    # The race: every round's workspace page still sees the sign-in as stored.
    race = sorted(of("race"), key=lambda r: r["n"])
    tally(f"all {rounds} rounds of the race ran", [r["n"] for r in race] == list(range(rounds)),
          [r["n"] for r in race])
    for r in race:
        if not (r["token"] == {"ok": True, "value": "keep-me"}
                and r["base"] == {"ok": True, "value": "https://app.tovarel.com"}):
            tally(f"[race {r['n']}] the sign-in is unchanged", False, r)
    tally("no call of the race's hostile half ran under the workspace's origin",
          all(r["token"]["value"] == "keep-me" for r in race))

    # Shell-open with hostile addresses.
    cases = load(f"{scenario}/shell_open.json")
    results = of("shell-open")[0]["results"]
    tally("one result per shell-open case", len(results) == len(cases), len(results))
    for case, got in zip(cases, results):
        name = case["path"][:60] + (f" + {case['pad']} x" if case.get("pad") else "")
        if "with" in case:
            name += f" with {json.dumps(case['with'])}"
        tally(f"shell open {name!r} -> {case['expect']}", matches(case["expect"], got), got)
    return tally.status()


@check
def browser_got_openable(cases_file, browser_log):
    """browser-got-openable CASES BROWSER-LOG: the browser got exactly the shell-open addresses
    of the cases marked "opens"."""
    want = sorted(c["path"] + "x" * c.get("pad", 0) for c in load(cases_file) if c.get("opens"))
    with open(browser_log, encoding="utf-8") as f:
        got = sorted(f.read().splitlines())
    if got != want:
        print("  browser.log:", [g[:80] for g in got], file=sys.stderr)
    return 0 if got == want else 1


# --- the desktop


@check
def icon_file(name, size):
    """icon-file NAME SIZE: the file the icon theme gives for NAME at SIZE px; empty for none."""
    import gi

    gi.require_version("Gtk", "3.0")
    from gi.repository import Gtk

    info = Gtk.IconTheme.get_default().lookup_icon(name, int(size), 0)
    print(info.get_filename() if info else "")
    return 0


def main(argv):
    if len(argv) < 2 or argv[1] not in CHECKS:
        sys.exit(f"usage: checks.py {'|'.join(sorted(CHECKS))} ARG...")
    return CHECKS[argv[1]](*argv[2:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
