#!/usr/bin/env bash
# Installs what is missing, builds Parlivo and starts it. The program keeps its
# keyword index, index.dat, in the folder it starts in: build/, beside it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh" run
bash "$root/scripts/build.sh" "$root/build" -DPARLIVO_TESTS=OFF -DPARLIVO_BENCH=OFF
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
cd "$root/build"
exec ./parlivo
