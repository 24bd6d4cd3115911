#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and is missing.
# Usage: scripts/setup.sh [run|test]
set -euo pipefail

want=(g++ cmake make pkg-config qt6-base-dev fonts-dejavu-core fonts-liberation2
      # today's text: ICU for its characters, cmark for Markdown
      libicu-dev libcmark-dev
      # the document reader: PDF through poppler, the ZIP formats through libzip,
      # their XML and HTML through libxml2, its confinement through libseccomp
      libpoppler-cpp-dev libzip-dev libxml2-dev libseccomp-dev
      # documents' texts kept in the user's cache: SQLite, compressed with zstd
      libsqlite3-dev libzstd-dev)
if [ "${1:-run}" = test ]; then
  want+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool imagemagick
         cups printer-driver-cups-pdf poppler-utils clang libclang-rt-14-dev util-linux
         # drives that misbehave: a loop-mounted ext4 volume that keeps whole seconds
         e2fsprogs mount
         # the installed program and its Debian package: cpack -G DEB computes the
         # dependencies with dpkg-shlibdeps (dpkg-dev) and finds binaries with file
         dpkg-dev file desktop-file-utils appstream x11-utils librsvg2-bin
         # what assistive tools read, through AT-SPI on a private session bus
         dbus at-spi2-core python3-pyatspi
         # what the round benchmark measures the search round against; its probe
         # of the real window pings it over the X connection
         ripgrep pdfgrep libxcb1-dev
         # the document reader's tests: zlib writes their ZIPs, qpdf locks a PDF
         zlib1g-dev qpdf
         # a screen reader that the tests run with speech off
         orca)
fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
