#!/usr/bin/env bash
# Processor use of the real program while it waits: in the idle layout, while
# the chat waits for the first message, and while it answers (the typing
# delays between answers, with the short searches and displays between them).
# The program runs under its own Xvfb with HOME on a small generated drive;
# xdotool presses Chat and types a message. The processor time of all the
# program's threads is read from /proc/PID/task/*/schedstat.
# Then, on a drive of one file, a chat whose message finds nothing (rounds of
# microseconds, one after another but for the pauses between them), over
# 5 s, and how soon the next message, one that finds the file, is answered:
# sent after more than ten idle seconds, its typing delay is a fixed 5 s, so
# what lies beyond 5 s is the search's share (and the polling's, about 0.1 s).
#
#   bench/idle_cpu.sh BUILD_FOLDER [SECONDS]
set -euo pipefail
build="$(cd "$1" && pwd)"
seconds="${2:-10}"
program="$build/parlivo"
make_tree="$build/bench/round_benchmark"
name="idle_cpu.sh"
# shellcheck source=bench/program_session.sh
source "$(dirname "$0")/program_session.sh"

mkdir -p "$work/home" "$work/program" "$work/lone" "$work/lone-program"
"$make_tree" --make-tree "$work/home" 300 1
printf 'The cat sat on the mat.\r\n' >"$work/lone/cats.txt"

start_x_server 90 140
# End Chat, then Exit: the index is saved.
end_program() {
  xdotool key alt+e  # End Chat
  sleep 1
  xdotool key Escape  # Exit, in the idle layout
  for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.05; done
  program_pid=""
}

# The colour of a pixel of the main window, as "r,g,b".
pixel_at() {
  local X=0 Y=0 WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "1x1+$((X + $1))+$((Y + $2))" \
    -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info: 2>/dev/null
}

start_program "$work/home" "$work/program"

cpu_nanoseconds() {
  local total=0 run
  for task in /proc/"$program_pid"/task/*/schedstat; do
    read -r run _ <"$task" && total=$((total + run))
  done
  echo "$total"
}

# Percent of one core over the next `seconds` (or as many as given).
measure() {
  local cpu0 cpu1 t0 t1
  cpu0=$(cpu_nanoseconds); t0=$(date +%s%N)
  sleep "${1:-$seconds}"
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

# The index holds "cat" only if an answer was given.
end_program
answered="no"
if [ -f "$work/program/index.dat" ] && grep -q "cat" "$work/program/index.dat"; then answered="yes"; fi

# A message that finds nothing on a drive of one file, then one that finds it.
start_program "$work/lone" "$work/lone-program"
xdotool key Return  # Chat
sleep 1
xdotool type --delay 30 'where are the zebras'
xdotool key Return  # Transmit
sent=$(date +%s%N)
sleep 0.5
finds_nothing=$(measure 5)
sleep "$(awk -v s="$sent" -v n="$(date +%s%N)" 'BEGIN { w = 12 - (n - s) / 1e9; print (w > 0) ? w : 0 }')"
xdotool type --delay 30 'where are the cats'
t0=$(date +%s%N)
xdotool key Return  # Transmit
next_answer="none within 30 s"
while [ $(($(date +%s%N) - t0)) -lt 30000000000 ]; do
  if [ "$(pixel_at 30 440)" = "0,0,255" ]; then  # the answer frame turns blue at the first answer
    next_answer="$(awk -v d=$(($(date +%s%N) - t0)) 'BEGIN { printf "%.2f s", d / 1e9 }')"
    break
  fi
  sleep 0.02
done
end_program

verdict() { awk -v p="$1" -v limit="${2:-1.0}" 'BEGIN { print (p < limit) ? "met" : "MISSED" }'; }
echo
echo "Processor use of the program (all threads), percent of one core over ${seconds} s each, Xvfb:"
printf '  %-58s %7s %%\n' "idle layout, before Chat" "$idle"
printf '  %-58s %7s %%   (target < 1 %%: %s)\n' "chat waiting for the first message" "$first_message" \
  "$(verdict "$first_message")"
printf '  %-58s %7s %%   (target < 1 %%: %s)\n' "chat answering: typing delays, with the answers between" \
  "$answering" "$(verdict "$answering")"
echo "  an answer was given during the measurement (\"cat\" memorized in index.dat): $answered"
printf '  %-58s %7s %%   (target < 5 %%: %s)\n' "chat whose message finds nothing, one-file drive, over 5 s" \
  "$finds_nothing" "$(verdict "$finds_nothing" 5.0)"
echo "  the next message, one that finds the file, answered after: $next_answer (its typing delay: 5 s)"
