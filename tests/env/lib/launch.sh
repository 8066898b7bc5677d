#!/bin/bash
# Outer half of the test desktop: parses options, makes the run directory and
# starts session.sh as PID 1 of fresh mount, network and PID namespaces. When
# PID 1 ends (or the time bound is hit) the kernel kills whatever is left in
# the namespace, so no process outlives a run.
#
# Usage: launch.sh desktop|sandbox [options] CMD [ARGS...]  (see with-desktop, sandbox)
set -euo pipefail

mode=$1
prog=with-desktop
[[ $mode == sandbox ]] && prog=sandbox
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
env_dir=$(dirname "$here")

usage() {
  local extra=""
  [[ $mode == sandbox ]] && extra=" [--scenario DIR] [--no-test-ca]"
  echo "usage: $prog [--timeout S] [--no-secret-service | --locked-keyring] [--tray-host trayer|xfce4-panel] [--keep]$extra CMD [ARGS...]" >&2
  exit 2
}

timeout_s=300
keyring=unlocked
keep=0
scenario="$env_dir/scenario-default"
test_ca=1
tray_host=${VELMORA_TEST_TRAY_HOST:-trayer}
while (($#)); do
  case $1 in
    --timeout) timeout_s=${2:?}; shift 2 ;;
    --timeout=*) timeout_s=${1#*=}; shift ;;
    --no-secret-service) keyring=none; shift ;;
    --locked-keyring) keyring=locked; shift ;;
    --tray-host) tray_host=${2:?}; shift 2 ;;
    --tray-host=*) tray_host=${1#*=}; shift ;;
    --keep) keep=1; shift ;;
    --scenario) [[ $mode == sandbox ]] || usage; scenario=${2:?}; shift 2 ;;
    --scenario=*) [[ $mode == sandbox ]] || usage; scenario=${1#*=}; shift ;;
    --no-test-ca) [[ $mode == sandbox ]] || usage; test_ca=0; shift ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
(($#)) || usage
[[ $timeout_s =~ ^[0-9]+$ ]] || { echo "--timeout takes whole seconds" >&2; exit 2; }
[[ $tray_host == trayer || $tray_host == xfce4-panel ]] || { echo "--tray-host is trayer or xfce4-panel" >&2; exit 2; }
export VELMORA_TEST_TRAY_HOST=$tray_host
if [[ $mode == sandbox ]]; then
  [[ -d $scenario ]] || { echo "no scenario folder: $scenario" >&2; exit 2; }
  scenario=$(cd "$scenario" && pwd)
fi
if ((EUID != 0)); then
  echo "$prog: needs root (mount, network and PID namespaces)" >&2
  exit 2
fi

# The run directory stays short: sockets are placed relative to it and
# AF_UNIX paths are limited to 108 bytes.
run=$(mktemp -d "${VELMORA_TEST_RUN_BASE:-/tmp}/vt-$mode.XXXXXX")
chmod 0755 "$run"

# timeout runs in its own process group and signals that whole group, so an
# interrupt of this script is passed on to it rather than left behind.
exec 3<&0
timeout --kill-after=20 "$timeout_s" \
  unshare --mount --net --pid --fork --mount-proc --kill-child -- \
  /bin/bash "$here/session.sh" "$mode" "$run" "$keyring" "$scenario" "$test_ca" "$@" <&3 &
runner=$!
trap 'kill -TERM "$runner" 2>/dev/null || true' INT TERM HUP
while kill -0 "$runner" 2>/dev/null; do wait "$runner" || true; done
status=0
wait "$runner" || status=$?

if ((status == 124)); then
  echo "$prog: timed out after ${timeout_s}s; run kept in $run" >&2
elif ((status != 0 || keep)); then
  echo "$prog: exit status $status; run kept in $run" >&2
else
  rm -rf "$run"
fi
exit "$status"
