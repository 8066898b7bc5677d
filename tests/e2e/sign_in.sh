#!/bin/bash
# A stored sign-in token reaches the workspace's desktop sign-in address unchanged, at the
# stored base address when that is a workspace origin and at the default address otherwise.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

# token | stored base address ("-" for none) | host that must receive it | path as requested
cases=(
  'plain-1|https://eu.tovarel.com|eu.tovarel.com|/desktop-auth'
  'a+b&c=d#e f/?%ü€ 2|https://eu.tovarel.com|eu.tovarel.com|/desktop-auth'
  'slash-3|https://eu.tovarel.com/|eu.tovarel.com|//desktop-auth'
  'none-4|-|app.tovarel.com|/desktop-auth'
  'foreign-5|https://evil.example|app.tovarel.com|/desktop-auth'
  'insecure-6|http://app.tovarel.com|app.tovarel.com|/desktop-auth'
  'port-7|https://eu.tovarel.com:8443|app.tovarel.com|/desktop-auth'
  'lookalike-8|https://eviltovarel.com|app.tovarel.com|/desktop-auth'
)

for entry in "${cases[@]}"; do
  IFS='|' read -r token base host path <<<"$entry"
  e2e_keychain_set auth_token "$token"
  if [[ $base == - ]]; then e2e_keychain_clear base_url || true; else e2e_keychain_set base_url "$base"; fi
  : >"$E2E_SERVER_LOG"
  app_start
  app_wait_main 30 >/dev/null
  line=$(e2e_wait_request 30 method=GET path~'desktop-auth' | head -n1)
  echo "$line"
  got_host=$(checks request-target "$line")
  app_check "token [$token] with base [$base] goes to https $host $path (got $got_host)" \
    test "$got_host" = "https $host $path"
  got_token=$(checks query-param "$line" token)
  app_check "the token arrives unchanged (got [$got_token])" test "$got_token" = "$token"
  app_check "no other host saw the token" app_not e2e_requests path~desktop-auth host~"^(?!$host\$)"
  app_stop
done
