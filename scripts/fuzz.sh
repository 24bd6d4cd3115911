#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz/fuzz_*.cpp) with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer into a folder, then runs each
# for a fixed number of inputs grown from its seed corpus. Exits non-zero on
# any crash, sanitizer report, broken invariant, leak or hang.
# Usage: scripts/fuzz.sh [BUILD_DIR]     (default: build-fuzz under the repository)
#   FUZZ_RUNS=N     inputs per target instead of each target's own count
#   FUZZ_SEED=N     the fuzzer's random seed (default 1, so that runs repeat)
# A target can then run longer by itself; new inputs go to the first folder,
# so the committed seeds stay as they are:
#   build-fuzz/fuzz_clean_text -max_total_time=600 -max_len=40000 build-fuzz/corpus/clean_text tests/fuzz/corpus/clean_text
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build-fuzz}"
mkdir -p "$dir" && dir="$(cd "$dir" && pwd)"

compiler=""
for c in clang++-14 clang++; do
  if command -v "$c" >/dev/null; then compiler="$c"; break; fi
done
[ -n "$compiler" ] || { echo "fuzz.sh: clang++ is needed (apt-get install clang libclang-rt-14-dev)" >&2; exit 1; }

cmake -S "$root/tests/fuzz" -B "$dir" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)"

# Target, inputs to run, longest input. The text targets take whole sections
# of a file (30000 bytes and the start of the next); the document readers a
# small archive or page; the others need little.
targets=(
  "clean_text 20000 40000"
  "today_text 5000 32000"
  "query_engine 300000 600"
  "keywords 100000 1200"
  "composer_text 100000 4000"
  "index_records 100000 8000"
  "zip_documents 20000 20000"
  "html_document 20000 20000"
  "pdf_lines 100000 4000"
)

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
artifacts="$dir/artifacts"
mkdir -p "$artifacts"
failed=()
for entry in "${targets[@]}"; do
  read -r name runs max_len <<<"$entry"
  runs="${FUZZ_RUNS:-$runs}"
  seeds="$root/tests/fuzz/corpus/$name"
  # The fuzzer adds what it finds to its first corpus folder: a working copy,
  # so that the committed seeds stay as they are.
  work="$dir/corpus/$name"
  rm -rf "$work" && mkdir -p "$work" && cp "$seeds"/* "$work"/
  echo "== fuzz_$name: $runs inputs, at most $max_len bytes each"
  start=$(date +%s%N)
  if "$dir/fuzz_$name" -runs="$runs" -max_len="$max_len" -seed="${FUZZ_SEED:-1}" -timeout=10 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$work" \
       >"$dir/fuzz_$name.log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$dir/fuzz_$name.log" | tr '\n' ' '
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    printf 'in %d.%01d s\n' $((ms / 1000)) $((ms % 1000 / 100))
  else
    echo "fuzz_$name FAILED; its output is in $dir/fuzz_$name.log, the input in $artifacts/" >&2
    grep -E 'ERROR|runtime error|invariant broken|SUMMARY|Test unit written' "$dir/fuzz_$name.log" | head -20 >&2
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
echo "all fuzz targets ran clean"
