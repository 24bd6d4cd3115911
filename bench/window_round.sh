#!/usr/bin/env bash
# The search round as the user gets it: the real program under its own Xvfb,
# HOME (its drive C:) on TREE, Chat pressed and a message sent that no file
# answers, so that round follows round, each pausing longer, as fruitless
# rounds do. bench/window_probe times the rounds from outside, from the bytes
# the process read; the first round of the message (the page cache as it
# stands; the script has just warmed it) and the one that follows it at once
# are in one stretch of reading, the others one a pause. Then the message is
# sent again and the window is pinged over the two rounds it starts: the
# longest wait for an answer is the longest the window went unserved. Beside
# it ripgrep, as bench/round_benchmark runs it, warm, RUNS times.
#
#   bench/window_round.sh BUILD_FOLDER TREE [RUNS]
#
# prints the warm rounds (the second to the RUNS+1st), their median and its
# ratio to ripgrep's median, with the target.
set -euo pipefail
build="$(cd "$1" && pwd)"
tree="$(cd "$2" && pwd)"
runs="${3:-5}"
program="$build/parlivo"
probe="$build/bench/window_probe"
name="window_round.sh"
[ -x "$probe" ] || { echo "$name: $probe is not built" >&2; exit 1; }
command -v rg >/dev/null || { echo "$name: rg is not installed" >&2; exit 1; }
# shellcheck source=bench/program_session.sh
source "$(dirname "$0")/program_session.sh"
mkdir -p "$work/program"

microseconds() { echo "${EPOCHREALTIME/./}"; }
# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# ripgrep as the round's benchmark runs it; 1 is its status when no file holds the word.
rg_once() {
  local status=0
  env -i LC_ALL=C PATH="$PATH" rg -lwi --no-config --no-ignore -g '*.txt' -g '*.TXT' -g '*.doc' zyzzyvaqx \
    "$tree" >/dev/null || status=$?
  [ "$status" -eq 1 ] || { echo "$name: rg ended with $status" >&2; exit 1; }
}
load="$(cut -d' ' -f1-3 /proc/loadavg)"
rg_once  # the warm-up, which warms the page cache for the first round too
rg_ms=()
for _ in $(seq "$runs"); do
  start=$(microseconds)
  rg_once
  rg_ms+=("$(awk -v us=$(($(microseconds) - start)) 'BEGIN { printf "%.2f", us / 1000 }')")
done

start_x_server 141 190
start_program "$tree" "$work/program"
xdotool key Return  # Chat
sleep 1
xdotool type --delay 30 'where is the zyzzyvaqx'

# Waits for the probe started on the program to watch, or stops the script.
probe_pid=""
watch_rounds() {
  "$probe" "$program_pid" "$@" >"$work/probe.out" 2>"$work/probe.err" &
  probe_pid=$!
  for _ in $(seq 200); do grep -q '^ready' "$work/probe.out" && return; sleep 0.01; done
  echo "$name: the probe did not start" >&2
  exit 1
}
finish_watching() {
  wait "$probe_pid" || { cat "$work/probe.err" >&2; exit 1; }
}

# The message's first round and the one after it at once: one stretch; then a pause before each.
watch_rounds "$runs" --timeout 120
xdotool key Return  # Transmit: a message no file answers
finish_watching
cp "$work/probe.out" "$work/rounds.out"
# The same message again, at once, and the window pinged over its two rounds.
watch_rounds 1 --ping "$window" --timeout 60
xdotool key Return
finish_watching
cp "$work/probe.out" "$work/pinged.out"
xdotool key alt+e  # End Chat

field() { sed -n "s/.*\<$1=\([-0-9.]*\).*/\1/p"; }
round_ms=() run_ms=() wait_ms=()
for n in $(seq 2 $((runs + 1))); do
  line="$(grep "^round=$n " "$work/rounds.out")" || { echo "$name: round $n not found in:" >&2; cat "$work/rounds.out" >&2; exit 1; }
  round_ms+=("$(field ms <<<"$line")")
  run_ms+=("$(field main_run_ms <<<"$line")")
  wait_ms+=("$(field main_wait_ms <<<"$line")")
done
first_ms="$(grep '^round=1 ' "$work/rounds.out" | field ms)"
bytes="$(grep '^round=2 ' "$work/rounds.out" | field bytes)"
unserved="$(field unserved_ms <"$work/pinged.out" | sort -g | tail -1)"
round_median="$(median "${round_ms[@]}")"
rg_median="$(median "${rg_ms[@]}")"
fastest="$(printf '%s\n' "${round_ms[@]}" | sort -g | head -1)"

echo "over $tree; load average at the start $load"
echo "ripgrep (all threads), warm, ms: ${rg_ms[*]}; median $rg_median"
echo "the round in the real window, warm (rounds 2 to $((runs + 1))), ms: ${round_ms[*]}; median $round_median"
awk -v ms="$first_ms" -v b="$bytes" 'BEGIN { printf "  first round of the message %.2f ms; %.1f MB read a round\n", ms, b / 1e6 }'
echo "  (each timed from 3 % to 97 % of the bytes the process read in it, scaled to the whole)"
echo "  the main thread in a warm round (medians): on a processor $(median "${run_ms[@]}") ms, waiting for one $(median "${wait_ms[@]}") ms"
echo "the longest the window went unserved in a round (pinged over two more): ${unserved:--1} ms"
awk -v r="$round_median" -v f="$fastest" -v g="$rg_median" -v u="${unserved:--1}" 'BEGIN {
  verdict = r / g <= 1.0 ? "met" : (f / g <= 1.0 ? "met only in some runs" : "MISSED")
  printf "Targets:\n  warm round in the real window within 1.0 x ripgrep (aim 0.8): %.2f x  %s\n", r / g, verdict
  if (u < 0) print "  the window served at least every 10 ms in a round: not measured (no ping was answered)"
  else printf "  the window served at least every 10 ms in a round: longest unserved %.2f ms  %s\n", u, u <= 10 ? "met" : "MISSED"
}'
