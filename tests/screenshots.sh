#!/usr/bin/env bash
# Starts Brimview under a virtual X server on a generated tree of about 10,000 directories and
# saves what a person would see: the frame with its ribbon, the drive selection dialog, the
# About box, the wait dialog during the scan and the tree map after it.
#
#   tests/screenshots.sh [build directory] [output directory]
#
# Defaults: build and build/screenshots. Needs xvfb-run (Debian package xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-$build/screenshots}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
for i in $(seq -w 1 20); do
  for j in $(seq -w 1 20); do
    mkdir -p "$tree/project$i/module$j"/{a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v,w,x,y}
    head -c $((10#$i * 10#$j * 100)) /dev/zero > "$tree/project$i/module$j/data.bin"
  done
done

rm -f "$out"/{frame,drive_dialog,about,help,wait_dialog,tree_map,all_views}.png
(
  cd "$tree"
  BRIMVIEW_DRIVES="C=$tree;D=/;E=/tmp" BRIMVIEW_SCREENSHOT="$out" \
    timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" "$OLDPWD/$build/brimview"
)
ls -l "$out"/*.png
