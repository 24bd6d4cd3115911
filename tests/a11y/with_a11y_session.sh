#!/usr/bin/env bash
# Runs one check of tests/a11y/a11y_checks.py against the real program in a
# session of its own: an Xvfb on a free display, a private D-Bus session bus
# with the accessibility bus activated on it, and a scratch folder for every
# home, cache, config, data and runtime folder, so that nothing of the
# machine's own session is used or touched. Every process it starts, and the
# accessibility services the bus started for it, are ended by their pids.
# Usage: with_a11y_session.sh PROGRAM CHECK
set -euo pipefail
program="$1"
check="$2"
here="$(cd "$(dirname "$0")" && pwd)"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/parlivo-a11y-XXXXXX")"
mkdir -p "$scratch/session-home" "$scratch/runtime" "$scratch/cache" "$scratch/config" "$scratch/data"
chmod 700 "$scratch/runtime"

xvfb_pid="" bus_pid="" service_pids=()
finish() {
  local pid
  for pid in "${service_pids[@]}" $bus_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${service_pids[@]}" $bus_pid $xvfb_pid; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  rm -rf "$scratch"
}
trap finish EXIT

display=""
for n in $(seq 140 199); do
  if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then continue; fi
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    if DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then display=":$n"; break; fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$display" ] && break
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[ -n "$display" ] || { echo "no X server could be started" >&2; exit 1; }

export HOME="$scratch/session-home"
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_CACHE_HOME="$scratch/cache"
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export DISPLAY="$display"
unset AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
{ read -r address; read -r bus_pid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS="$address"

# Activating the accessibility bus starts its launcher; the registry starts on it.
a11y_address="$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress |
  tr -d ' ')"
pid_of() {  # the pid of the owner of a bus name
  dbus-send --bus="$1" --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID "string:$2" 2>/dev/null | awk '{print $2}'
}
launcher="$(pid_of "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus)"
[ -n "$launcher" ] && service_pids+=("$launcher")
for child in $(ps -o pid= --ppid "${launcher:-1}" 2>/dev/null); do service_pids=("$child" "${service_pids[@]}"); done
# The registry is started on the first request to it.
dbus-send --bus="$a11y_address" --print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
  org.freedesktop.DBus.Properties.Get string:org.a11y.atspi.Accessible string:Name >/dev/null 2>&1 || true
registry="$(pid_of "$a11y_address" org.a11y.atspi.Registry)"
[ -n "$registry" ] && service_pids=("$registry" "${service_pids[@]}")

export PARLIVO_A11Y_SCRATCH="$scratch"
# pyatspi is Debian's, for Debian's Python.
/usr/bin/python3 "$here/a11y_checks.py" "$program" "$check"
