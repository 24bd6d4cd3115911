#!/usr/bin/env bash
# Installs what is missing, builds Parlivo in Release (no sanitizers) and runs
# the benchmark of a search round and of the program's waits:
#   1. search rounds over generated drives of 2,000 and 20,000 text files
#      (the latter with a folder of 20,000 entries), against grep, ripgrep
#      (all threads and one) and the bare walk-and-read floor on the same
#      tree, warm and cold (each size in a fresh process);
#   2. processor use of the real program under Xvfb while it waits;
#   3. the round in the real window: the program under Xvfb chatting over the
#      tree of 20,000 text files of part 1 (the same seed), its warm rounds
#      timed from outside against ripgrep (bench/window_round.sh).
# Usage: scripts/bench.sh [round_benchmark options, such as --runs 7 --seed 2,
#        --large for a tree of 200,000 text files and one of a single folder of
#        200,000 small text files as well, --tree DIR for a real folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" test
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPARLIVO_SANITIZE=OFF -DPARLIVO_TESTS=OFF \
  -DPARLIVO_BENCH=ON >/dev/null
cmake --build "$build" -j"$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target parlivo round_benchmark walk_read_floor window_probe >/dev/null

runtime="$(mktemp -d "${TMPDIR:-/tmp}/parlivo-bench-runtime-XXXXXX")"
tree="$(mktemp -d "${TMPDIR:-/tmp}/parlivo-bench-window-XXXXXX")"
trap 'rm -rf "$runtime" "$tree"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"

echo "== search round (machine: $(nproc) cores, $(uname -r))"
"$build/bench/round_benchmark" --cold "$@"
echo
echo "== waits"
bash "$root/bench/idle_cpu.sh" "$build" 10
echo
echo "== the round in the real window"
seed=1
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  if [ "${args[i]}" = --seed ]; then seed="${args[i + 1]}"; fi
done
"$build/bench/round_benchmark" --make-tree "$tree" 20000 "$seed"
sync
bash "$root/bench/window_round.sh" "$build" "$tree" 5
