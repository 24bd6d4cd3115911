#!/usr/bin/env bash
# Installs the program as a user would, and checks what arrives:
#   1. cmake --install into a staging folder (DESTDIR) with a prefix of its own:
#      the binary, the document reader, the menu launcher, the desktop entry,
#      metainfo, icons and licence, with the entry's Exec line naming the
#      launcher under that prefix;
#   2. cpack -G DEB: the package's contents and its dependencies computed from
#      the binaries; the desktop entry and metainfo inside it validated; the
#      packaged document reader reads a page handed to it over a socket;
#   3. the extracted program started through its menu launcher: it runs in the
#      per-user data folder (made when missing), and under Xvfb shows its window
#      with its icon and the class its desktop entry names; Esc closes it; with
#      today's text on, a message about a page starts the packaged reader.
# Usage: check_package.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/parlivo-package-XXXXXX")"
pids=()
finish() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap finish EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# -- 1. cmake --install with DESTDIR and a prefix of its own
prefix=/opt/parlivo-test
DESTDIR="$scratch/stage" cmake --install "$build" --prefix "$prefix" >/dev/null
staged="$scratch/stage$prefix"
ids=()
for entry in "$staged"/share/applications/*.desktop; do ids+=("$(basename "$entry" .desktop)"); done
[ ${#ids[@]} -eq 1 ] || fail "expected one desktop entry, found: ${ids[*]}"
id="${ids[0]}"
for file in bin/parlivo libexec/parlivo/start-in-data-folder libexec/parlivo/parlivo-extract \
  "share/metainfo/$id.metainfo.xml" \
  "share/icons/hicolor/scalable/apps/$id.svg" share/doc/parlivo/copyright; do
  [ -f "$staged/$file" ] || fail "cmake --install did not install $file"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$staged/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $(identify -format '%wx%h' "$icon")"
done
grep -qx "Exec=$prefix/libexec/parlivo/start-in-data-folder" "$staged/share/applications/$id.desktop" ||
  fail "the Exec line does not name the launcher under $prefix: $(grep ^Exec= "$staged/share/applications/$id.desktop")"
grep -qx "Icon=$id" "$staged/share/applications/$id.desktop" || fail "the entry's icon is not $id"
grep -q "<id>$id</id>" "$staged/share/metainfo/$id.metainfo.xml" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$staged/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not launch $id.desktop"
[ -x "$staged/libexec/parlivo/parlivo-extract" ] || fail "the document reader is not executable"
grep -q "MIT License" "$staged/share/doc/parlivo/copyright" || fail "the licence is not MIT"
grep -q "GPL-2.0-or-later" "$staged/share/doc/parlivo/copyright" ||
  fail "the copyright file does not say the document reader is under GPL-2.0-or-later"
echo "cmake --install: $(find "$scratch/stage" -type f | wc -l) files under $prefix, id $id"

# -- 2. the Debian package
(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null) || fail "cpack -G DEB failed"
debs=("$scratch"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb="${debs[0]}"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/contents"
for file in /usr/bin/parlivo /usr/libexec/parlivo/start-in-data-folder /usr/libexec/parlivo/parlivo-extract \
  "/usr/share/applications/$id.desktop" \
  "/usr/share/metainfo/$id.metainfo.xml" "/usr/share/icons/hicolor/scalable/apps/$id.svg" \
  "/usr/share/icons/hicolor/48x48/apps/$id.png" "/usr/share/icons/hicolor/64x64/apps/$id.png" \
  /usr/share/doc/parlivo/copyright; do
  grep -qx "$file" "$scratch/contents" || fail "the package lacks $file"
done
depends="$(dpkg-deb -f "$deb" Depends)"
depended="$(tr ',|' '\n\n' <<<"$depends" | awk '{print $1}')"  # the package names alone
for package in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 fonts-liberation2 \
  libpoppler-cpp0v5 libzip4 libxml2 libseccomp2; do
  grep -qx "$package" <<<"$depended" || fail "the package does not depend on $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = parlivo ] || fail "the package is not called parlivo"
echo "package: $(basename "$deb"), $(wc -l <"$scratch/contents") entries; Depends: $depends"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
# Errors, warnings, notes and pedantic hints alike fail the check.
report="$(appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" 2>&1)" ||
  fail "appstreamcli validate: $report"
if grep -Eq '^[EWIP]: ' <<<"$report"; then fail "appstreamcli validate --pedantic: $report"; fi
report="$(appstreamcli validate-tree --no-net --pedantic "$root" 2>&1)" || fail "appstreamcli validate-tree: $report"
if grep -Eq '^[EWIP]: ' <<<"$report"; then fail "appstreamcli validate-tree --pedantic: $report"; fi
echo "validators: desktop-file-validate and appstreamcli passed"

# The packaged document reader, started as the drive layer starts it: a page
# handed over a socket pair at its descriptor 3 comes back as its text.
printf '<html><body><p>The owl sleeps by day.</p></body></html>' >"$scratch/owl.html"
reply="$(python3 - "$root/usr/libexec/parlivo/parlivo-extract" "$scratch/owl.html" <<'PYTHON'
import os, socket, struct, subprocess, sys
ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
reader = subprocess.Popen([sys.argv[1]], pass_fds=[3], preexec_fn=lambda: os.dup2(theirs.fileno(), 3))
theirs.close()
fd = os.open(sys.argv[2], os.O_RDONLY)
socket.send_fds(ours, [struct.pack('<4sIB3xI', b'PLRQ', 1, 5, 30000)], [fd])
reply = ours.recv(40000)
ours.close()
print(reply[8], reply[16:].decode(), end='')
sys.exit(reader.wait(timeout=10))
PYTHON
)" || fail "the packaged document reader failed: $reply"
[ "$reply" = "0 The owl sleeps by day." ] || fail "the packaged document reader answered: $reply"
echo "document reader: the packaged parlivo-extract read a page over its socket"

# -- 3. the extracted program, started through its menu launcher
launcher="$root/usr/libexec/parlivo/start-in-data-folder"
program="$(readlink -f "$root/usr/bin/parlivo")"
mkdir -p "$scratch/home" "$scratch/runtime" "$scratch/elsewhere"
chmod 700 "$scratch/runtime"

# Starts the launcher in `elsewhere` with the environment given, as a menu
# would; waits until it has become the program, whose pid is then in $pid.
start_launcher() {
  (cd "$scratch/elsewhere" && exec env -u XDG_DATA_HOME HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" \
    XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config" DBUS_SESSION_BUS_ADDRESS=disabled: \
    "$@" "$launcher" >>"$scratch/program.log" 2>&1) &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 100); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$program" ] && break
    sleep 0.05
  done
}
stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Where the program starts: XDG_DATA_HOME when it is an absolute path, the
# default under the home folder when it is unset, empty or relative.
while read -r setting expected; do
  rm -rf "$scratch/data" "$scratch/home/.local"
  [ "$setting" = - ] && setting=""
  start_launcher QT_QPA_PLATFORM=offscreen ${setting:+"$setting"}
  [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$program" ] || fail "the launcher did not start the program (${setting:-XDG_DATA_HOME unset})"
  cwd="$(readlink "/proc/$pid/cwd")"
  stop "$pid"
  [ "$cwd" = "$scratch/$expected" ] || fail "with ${setting:-XDG_DATA_HOME unset} the program started in $cwd, not $scratch/$expected"
done <<EOF
XDG_DATA_HOME=$scratch/data data/parlivo
- home/.local/share/parlivo
XDG_DATA_HOME= home/.local/share/parlivo
XDG_DATA_HOME=relative home/.local/share/parlivo
EOF
echo "launcher: starts the program in \$XDG_DATA_HOME/parlivo, or ~/.local/share/parlivo"

# The real window under an X server of its own.
display=""
for n in $(seq 140 199); do
  if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then continue; fi
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 100); do
    if DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then display=":$n"; break; fi
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$display" ] && break
  stop "$xvfb"
done
[ -n "$display" ] || fail "no X server could be started"
export DISPLAY="$display"
rm -rf "$scratch/data"
start_launcher QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$scratch/data"
window=""
for _ in $(seq 150); do
  window="$(xdotool search --onlyvisible --name '^Parlivo 1.05$' 2>/dev/null | head -1 || true)"
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || fail "the installed program showed no window titled Parlivo 1.05: $(cat "$scratch/program.log")"
class="$(xprop -id "$window" WM_CLASS)"
[[ "$class" == *'"parlivo"'* ]] || fail "the window's class is $class"
grep -qx "StartupWMClass=parlivo" "$root/usr/share/applications/$id.desktop" || fail "the entry names another window class"
xprop -id "$window" _NET_WM_ICON | grep -q "Icon (48 x 48)" || fail "the window has no 48x48 icon"
[ -d "$scratch/data/parlivo" ] || fail "the data folder was not made"
xdotool windowfocus --sync "$window" key Escape
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then fail "Esc did not close the installed program"; fi
wait "$pid" || fail "the installed program ended with status $?"
echo "installed program: window $window, class $class, icon set, closed by Esc"

# The installed program finds its document reader: with "Read today's text"
# on, a message about a page in the home folder (drive C:) starts the packaged
# parlivo-extract, which goes when the program does.
mkdir -p "$scratch/config/parlivo"
printf '[Text]\nToday=true\n' >"$scratch/config/parlivo/parlivo.conf"
printf '<html><body><p>The owl sleeps by day in the old barn.</p></body></html>' >"$scratch/home/barn.html"
start_launcher QT_QPA_PLATFORM=xcb XDG_DATA_HOME="$scratch/data"
window=""
for _ in $(seq 150); do
  window="$(xdotool search --onlyvisible --name '^Parlivo 1.05$' 2>/dev/null | head -1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "the installed program showed no window the second time"
xdotool windowfocus --sync "$window" key Return
sleep 1
xdotool type --delay 20 "tell me about the barn"
xdotool key Return
reader=""
for _ in $(seq 100); do
  for child in $(ps -o pid= --ppid "$pid"); do
    [ "$(readlink "/proc/$child/exe" 2>/dev/null)" = "$root/usr/libexec/parlivo/parlivo-extract" ] && reader="$child"
  done
  [ -n "$reader" ] && break
  sleep 0.1
done
[ -n "$reader" ] || fail "the installed program started no document reader: $(ps -o args= --ppid "$pid")"
stop "$pid"
for _ in $(seq 50); do kill -0 "$reader" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$reader" 2>/dev/null; then fail "the document reader outlived the installed program"; fi
echo "installed program: started the packaged document reader for a page on drive C:"

# scripts/run.sh starts the program in the build folder, where it finds the
# reader below it as the installed one finds it beside bin/.
[ -x "$build/parlivo" ] && [ -x "$build/libexec/parlivo/parlivo-extract" ] ||
  fail "the build folder lacks parlivo or libexec/parlivo/parlivo-extract, which scripts/run.sh relies on"
