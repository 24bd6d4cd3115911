#!/usr/bin/env bash
# Processor use of the real program while it waits: in the idle layout, while
# the chat waits for the first message, and while it answers (the typing
# delays between answers, with the short searches and displays between them).
# The program runs under its own Xvfb with HOME on a small generated drive;
# xdotool presses Chat and types a message. The processor time of all the
# program's threads is read from /proc/PID/task/*/schedstat.
#
#   bench/idle_cpu.sh BUILD_FOLDER [SECONDS]
set -euo pipefail
build="$(cd "$1" && pwd)"
seconds="${2:-10}"
program="$build/parlivo"
make_tree="$build/bench/round_benchmark"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "idle_cpu.sh: $tool is not installed" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/parlivo-idle-XXXXXX")"
xvfb_pid=""
program_pid=""
cleanup() {
  set +e  # a process that has ended already is no reason to leave the folder behind
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/program" "$work/runtime"
chmod 700 "$work/runtime"
"$make_tree" --make-tree "$work/home" 300 1

# A display number that no other X server holds.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "idle_cpu.sh: no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done

export DISPLAY="$display"
(cd "$work/program" && HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb exec "$program") \
  >/dev/null 2>&1 &
program_pid=$!
window="$(timeout 20 xdotool search --sync --name 'Parlivo 1.05' | head -1)"
[ -n "$window" ] || { echo "idle_cpu.sh: the main window did not appear" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 1

cpu_nanoseconds() {
  local total=0 run
  for task in /proc/"$program_pid"/task/*/schedstat; do
    read -r run _ <"$task" && total=$((total + run))
  done
  echo "$total"
}

# Percent of one core over the next `seconds`.
measure() {
  local cpu0 cpu1 t0 t1
  cpu0=$(cpu_nanoseconds); t0=$(date +%s%N)
  sleep "$seconds"
  cpu1=$(cpu_nanoseconds); t1=$(date +%s%N)
  awk -v c=$((cpu1 - cpu0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.3f", 100 * c / t }'
}

idle=$(measure)
xdotool key Return  # Chat, the default button of the idle layout
sleep 1
first_message=$(measure)
xdotool type --delay 30 'where are the cats'
xdotool key Return  # Transmit
sleep 1
answering=$(measure)

# End Chat, then Exit: the index is saved, and holds "cat" only if an answer was given.
xdotool key alt+e  # End Chat
sleep 1
xdotool key Escape  # Exit, in the idle layout
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
answered="no"
if [ -f "$work/program/index.dat" ] && grep -q "cat" "$work/program/index.dat"; then answered="yes"; fi

verdict() { awk -v p="$1" 'BEGIN { print (p < 1.0) ? "met" : "MISSED" }'; }
echo
echo "Processor use of the program (all threads), percent of one core over ${seconds} s each, Xvfb:"
printf '  %-58s %7s %%\n' "idle layout, before Chat" "$idle"
printf '  %-58s %7s %%   (target < 1 %%: %s)\n' "chat waiting for the first message" "$first_message" \
  "$(verdict "$first_message")"
printf '  %-58s %7s %%   (target < 1 %%: %s)\n' "chat answering: typing delays, with the answers between" \
  "$answering" "$(verdict "$answering")"
echo "  an answer was given during the measurement (\"cat\" memorized in index.dat): $answered"
