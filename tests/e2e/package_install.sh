#!/bin/bash
# The Debian package as a user has it: dpkg installs it onto overlays of /usr, /var and /etc in
# this mount namespace (the machine's own files stay as they are), the app started through its
# desktop entry loads the workspace, and dpkg --purge leaves none of the package's files behind.
set -euo pipefail
. "$VELMORA_SOURCE_DIR/tests/lib/e2e.sh"
. "$VELMORA_SOURCE_DIR/tests/e2e/lib/app.sh"

shopt -s nullglob
debs=("${VELMORA_PACKAGE_DIR:?}"/*.deb)
app_check "one package to install in $VELMORA_PACKAGE_DIR (found ${#debs[@]})" test "${#debs[@]}" = 1
deb=${debs[0]}
package=$(dpkg-deb --show --showformat='${Package}' "$deb")
# Every path the package holds, directories included: ./usr/bin/ becomes /usr/bin.
mapfile -t paths < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's#^\.##; s#/$##' | grep .)
app_check "the package $package holds ${#paths[@]} paths" test "${#paths[@]}" -gt 10

# The machine's /usr, /var and /etc stay reachable, with what is mounted on them, under host/;
# overlays on top send every write to this namespace's /tmp. What the sandbox mounted inside
# them (/etc/hosts, the CA bundle) is mounted again on the overlay.
layers=/tmp/package-layers
for dir in usr var etc; do
  mkdir -p "$layers/host/$dir" "$layers/$dir/upper" "$layers/$dir/work"
  mapfile -t inner < <(findmnt -rn -o TARGET | grep "^/$dir/" || true)
  mount --rbind "/$dir" "$layers/host/$dir"
  mount -t overlay "velmora-$dir" \
    -o "lowerdir=$layers/host/$dir,upperdir=$layers/$dir/upper,workdir=$layers/$dir/work" "/$dir"
  for target in "${inner[@]}"; do mount --bind "$layers/host$target" "$target"; done
done

fresh=()
for path in "${paths[@]}"; do [[ -e $path ]] || fresh+=("$path"); done
app_check "the package adds ${#fresh[@]} paths the system does not have" test "${#fresh[@]}" -gt 0

dpkg_log=$E2E_RUN_DIR/dpkg.log
logged() {
  if ! "$@" >>"$dpkg_log" 2>&1; then
    tail -n 30 "$dpkg_log" >&2
    return 1
  fi
}
status_of() { dpkg-query --show --showformat='${db:Status-Abbrev}' "$package" 2>/dev/null; }

app_check "dpkg installs the package" logged dpkg --install "$deb"
app_check "dpkg has it installed (got '$(status_of)')" test "$(status_of)" = "ii "
# dpkg --verify lists the files that differ from the package's checksums.
verified() {
  local out
  out=$(dpkg --verify "$package" 2>&1) && [[ -z $out ]] && return 0
  echo "$out" >&2
  return 1
}
app_check "its files are in place as packaged (dpkg --verify)" verified
on_machine=()
for path in "${fresh[@]}"; do [[ -e $layers/host$path ]] && on_machine+=("$path"); done
app_check "none of them landed on the machine itself (${on_machine[*]:-none})" test "${#on_machine[@]}" = 0

# icon_file SIZE: the file the icon theme gives for the entry's icon at SIZE px.
icon_file() { checks icon-file "$APP_ID" "$1"; }
for size in 48 256; do
  file=$(icon_file "$size")
  app_check "the icon theme gives the ${size} px icon ($file)" \
    test "$file" = "/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
done

app_check "gtk-launch starts the desktop entry $APP_ID" logged gtk-launch "$APP_ID"
main=$(app_wait_main 30)
APP_PID=$(xdotool getwindowpid "$main")
exe=$(readlink "/proc/$APP_PID/exe")
app_check "the main window belongs to the installed program ($exe)" test "$exe" = /usr/bin/velmora-workspace
report=$(app_wait_report 30 host=app.tovarel.com body~'"page": *"workspace"')
echo "$report"
app_check "the workspace page has the bridge object" \
  grep -q '"bridge": *"object"' <<<"$(app_report_body "$report")"
e2e_screenshot package_install >/dev/null || true

# The app is no child of this script (gtk-launch started it), so it is gone once /proc shows
# no process or a zombie that PID 1 has yet to reap.
ended() { [[ ! -e /proc/$APP_PID ]] || [[ $(awk '{print $3}' "/proc/$APP_PID/stat" 2>/dev/null) == Z ]]; }
kill -TERM "$APP_PID"
app_check "the app ends on SIGTERM" e2e_wait 10 "the app to end" ended
APP_PID=
app_check "its windows are gone" e2e_wait 10 "the app's windows to close" app_no_windows

app_check "dpkg purges the package" logged dpkg --purge "$package"
gone_from_dpkg() {
  local state
  state=$(dpkg-query --show --showformat='${db:Status-Status}' "$package" 2>/dev/null) || return 0
  [[ $state == not-installed ]]
}
app_check "dpkg no longer knows it (got '$(status_of)')" gone_from_dpkg
left=()
for path in "${fresh[@]}"; do [[ -e $path || -L $path ]] && left+=("$path"); done
app_check "none of the paths it added are left (${left[*]:-none})" test "${#left[@]}" = 0
# Removed files show in an upper layer as whiteouts (character devices); anything else named
# after the package was written during the run and is still there.
mapfile -t named < <(find "$layers"/{usr,var,etc}/upper ! -type c \
  \( -name "*$APP_ID*" -o -name "*$package*" -o -name "*velmora-workspace*" \) -print |
  sed "s#^$layers/\([a-z]*\)/upper#/\1#")
app_check "no file named after the package is left anywhere it wrote (${named[*]:-none})" test "${#named[@]}" = 0
