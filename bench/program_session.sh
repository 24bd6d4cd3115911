# What the scripts that measure the real program share, sourced by them:
# their tools checked, a work folder and an X server of their own, the
# program started in them, and all gone when the script ends. The script sets `name` first.
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "$name: $tool is not installed" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/parlivo-${name%.sh}-XXXXXX")"
xvfb_pid=""
program_pid=""
cleanup() {
  set +e  # a process that has ended already is no reason to leave the folder behind
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/runtime" "$work/scratch"
chmod 700 "$work/runtime"

# Starts an X server on a display number from FIRST to LAST that no other holds.
start_x_server() {
  local display=""
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "$name: no free display number" >&2; exit 1; }
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
  export DISPLAY="$display"
}

# Starts the program (`program`, set by the script) with HOME (its drive C:)
# and the folder it runs in, where its index.dat goes, and focuses its main
# window (`window`); the libraries' caches go to a scratch folder, so the
# drive holds only what it was given.
window=""
start_program() {
  (cd "$2" && HOME="$1" XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/scratch" \
    XDG_CONFIG_HOME="$work/scratch" XDG_DATA_HOME="$work/scratch" QT_QPA_PLATFORM=xcb exec "$program") \
    >/dev/null 2>&1 &
  program_pid=$!
  window="$(timeout 20 xdotool search --sync --name 'Parlivo 1.05' | head -1)"
  [ -n "$window" ] || { echo "$name: the main window did not appear" >&2; exit 1; }
  xdotool windowfocus --sync "$window"
  sleep 1
}
