#!/usr/bin/env bash
# A long chat with a large drive: the real program under its own Xvfb, HOME
# (its drive C:) on TREE, Chat pressed and a message sent that no file
# answers, so that round follows round (each pausing as a fruitless round
# does) for MINUTES. Every SECONDS it reads the program's resident memory
# and its count of open descriptors from /proc, and at the end prints them
# with the first, the last and the largest of each, and a screenshot.
#
#   bench/long_chat.sh BUILD_FOLDER TREE [MINUTES] [SECONDS]
set -euo pipefail
build="$(cd "$1" && pwd)"
tree="$(cd "$2" && pwd)"
minutes="${3:-10}"
every="${4:-15}"
program="$build/parlivo"
name="long_chat.sh"
# shellcheck source=bench/program_session.sh
source "$(dirname "$0")/program_session.sh"
mkdir -p "$work/program"
start_x_server 141 190

start_program "$tree" "$work/program"

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$program_pid/status"; }
descriptors() { ls "/proc/$program_pid/fd" | wc -l; }

echo "before the chat: resident $(rss_kb) kB, $(descriptors) open descriptors"
xdotool key Return  # Chat
sleep 1
xdotool type --delay 30 'where is the zyzzyvaqx'
xdotool key Return  # Transmit: a message no file answers
start=$(date +%s)
samples="$work/samples"
echo "seconds rss_kb descriptors threads" >"$samples"
while [ $(($(date +%s) - start)) -lt $((minutes * 60)) ]; do
  sleep "$every"
  kill -0 "$program_pid" 2>/dev/null || { echo "long_chat.sh: the program ended" >&2; exit 1; }
  echo "$(($(date +%s) - start)) $(rss_kb) $(descriptors) $(ls "/proc/$program_pid/task" | wc -l)" >>"$samples"
done
import -window root "$work/long-chat.png" 2>/dev/null && cp "$work/long-chat.png" "${TMPDIR:-/tmp}/parlivo-long-chat.png"
xdotool key alt+e  # End Chat
sleep 2
echo "after End Chat: resident $(rss_kb) kB, $(descriptors) open descriptors"
column -t "$samples"
awk 'NR > 1 { if (NR == 2) { r0 = $2; d0 = $3 } if ($2 > rm) rm = $2; if ($3 > dm) dm = $3; r = $2; d = $3 }
     END { printf "resident memory: first %d kB, last %d kB, largest %d kB; descriptors: first %d, last %d, largest %d\n",
           r0, r, rm, d0, d, dm }' "$samples"
echo "screenshot: ${TMPDIR:-/tmp}/parlivo-long-chat.png"
