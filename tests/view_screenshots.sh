#!/usr/bin/env bash
# Screenshots of the pie chart, the cumulative pie chart and the bar graph (scrolled to the
# middle) of a real directory tree, a copy of /usr/include and /usr/share/doc, taken in the
# real main frame under a virtual X server.
#
#   tests/view_screenshots.sh [build directory] [output directory]
#
# Defaults: build and docs/images. Needs xvfb-run (Debian package xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-docs/images}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
cp -r /usr/include "$tree/include"
cp -r /usr/share/doc "$tree/doc" 2>/dev/null || true

(
  cd "$tree"
  BRIMVIEW_DRIVES="C=$tree;D=/" timeout 300 \
    xvfb-run -a -s "-screen 0 1024x768x24" "$OLDPWD/$build/tests/view_screenshots" "$out"
)
ls -l "$out"/{pie,cumpie,bar}.png
