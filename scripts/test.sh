#!/usr/bin/env bash
# Installs what is missing, builds Parlivo with its tests and runs every test
# through CTest, then once more built with AddressSanitizer and
# UndefinedBehaviorSanitizer, the read-ahead's tests with ThreadSanitizer,
# then the fuzz targets over their seed corpora.
# Starts its own X server when there is no display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" test

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
fi
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

xvfb_pid=""
xvfb_log="$(mktemp /tmp/parlivo-xvfb-XXXXXX.log)"
# A window test that could not reach the X server leaves the reason in its log.
cleanup() {
  local status=$?
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  if [ "$status" -ne 0 ] && [ -s "$xvfb_log" ]; then
    echo "== the X server's log"
    tail -n 40 "$xvfb_log"
  fi
  rm -f "$xvfb_log"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 130); do
    if [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; then continue; fi
    # -noreset: the server would otherwise reset each time its last client
    # leaves, and a window test that connects during a reset is refused.
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >"$xvfb_log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    break
  done
fi

jobs="$(nproc)"
echo "== tests"
bash "$root/scripts/build.sh" "$root/build-test" -DPARLIVO_SANITIZE=OFF
(cd "$root/build-test" && PARLIVO_ARTIFACTS="$root/build-test/artifacts" \
  ctest --output-on-failure -j"$jobs" --timeout 600)

echo "== tests built with the sanitizers"
bash "$root/scripts/build.sh" "$root/build-asan" -DPARLIVO_SANITIZE=ON -DPARLIVO_BENCH=OFF
(cd "$root/build-asan" && PARLIVO_ARTIFACTS="$root/build-asan/artifacts" \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j"$jobs" --timeout 900)

# The read-ahead's readers are the program's only threads besides the main
# one, and the pool of document readers and the documents' cache are made to
# be used from them: their tests run once more with ThreadSanitizer (address
# randomisation off, which the sanitizer's memory layout needs on some kernels).
echo "== the read-ahead's and the documents' tests built with ThreadSanitizer"
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLIVO_SANITIZE=OFF -DPARLIVO_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
tsan_tests=(test_read_ahead test_hostile_drive test_document_readers test_document_cache test_hostile_document_drive
  test_hostile_stuck_drive test_hostile_documents_ahead)
cmake --build "$root/build-tsan" -j"$jobs" --target "${tsan_tests[@]}"
for test in "${tsan_tests[@]}"; do
  (cd "$root/build-tsan" && TSAN_OPTIONS=halt_on_error=1:exitcode=66 QT_QPA_PLATFORM=offscreen \
    setarch "$(uname -m)" -R "tests/$test" --gtest_brief=1)
done

if [ -x "$root/scripts/fuzz.sh" ]; then
  echo "== fuzz targets over their seed corpora"
  bash "$root/scripts/fuzz.sh" "$root/build-fuzz"
fi
