#!/usr/bin/env bash
# Renders the committed PNG icons from parlivo.svg at the hicolor sizes; run it
# after changing the drawing (needs rsvg-convert, from librsvg2-bin).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" "$here/parlivo.svg" --output "$here/parlivo-$size.png"
done
