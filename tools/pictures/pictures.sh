#!/usr/bin/env bash
# Makes the README's pictures with brim_pictures under a virtual X server:
#   frame, drive_dialog, wait_dialog, all_views  the tour, on a generated tree of about 10,000
#                                                directories;
#   pie, cumpie, bar, treemap, treemap_print     the views of a copy of /usr/include and
#                                                /usr/share/doc;
#   spacemap, spacemap_zoomed, spacemap_print    the space map of that copy, zoomed in, printed;
#   gauges, gauges_print                         the disk gauges of that copy's drive and /;
#   selection_treemap, selection_pie,            a directory of that copy selected in the
#   selection_bar, chart_directory               views, the Directory menu, its pie.
# The printouts are turned from PDF into pictures with pdftoppm.
#
#   tools/pictures/pictures.sh [build directory] [output directory]
#
# Defaults: build and docs/images. Needs xvfb-run and pdftoppm (Debian packages xvfb and
# poppler-utils).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
out="${2:-docs/images}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
pictures="$PWD/$build/tools/pictures/brim_pictures"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The tree files go on the trees, which go with the work directory (and a fresh scan is a
# removed BRIM away); the caches too.
export BRIMVIEW_TREE_ON_DRIVE=1 XDG_CACHE_HOME="$work/cache"

# One job in a fresh program, with drive C at the tree and the working directory there.
take() {
  local job="$1" tree="$2" drives="$3"
  (
    cd "$tree"
    BRIMVIEW_DRIVES="$drives" timeout 300 \
      xvfb-run -a -s "-screen 0 1024x768x24" "$pictures" "$job" "$work/$job"
  )
}

tour_tree="$work/tour_tree"
for i in $(seq -w 1 20); do
  for j in $(seq -w 1 20); do
    mkdir -p "$tour_tree/project$i/module$j"/{a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v,w,x,y}
    head -c $((10#$i * 10#$j * 100)) /dev/zero > "$tour_tree/project$i/module$j/data.bin"
  done
done
take tour "$tour_tree" "C=$tour_tree;D=/;E=/tmp"

view_tree="$work/view_tree"
mkdir -p "$view_tree"
cp -r /usr/include "$view_tree/include"
cp -r /usr/share/doc "$view_tree/doc" 2>/dev/null || true
take views "$view_tree" "C=$view_tree;D=/"
rm -rf "$view_tree/BRIM"
take treemap "$view_tree" "C=$view_tree;D=/"
take spacemap "$view_tree" "C=$view_tree;D=/"
take gauges "$view_tree" "C=$view_tree;D=/"
take selection "$view_tree" "C=$view_tree;D=/"

for print in treemap/treemap_print spacemap/spacemap_print gauges/gauges_print; do
  pdftoppm -png -r 72 -f 1 -l 1 -singlefile "$work/$print.pdf" "$work/$print"
done
cp "$work"/tour/{frame,drive_dialog,wait_dialog,all_views}.png \
   "$work"/views/{pie,cumpie,bar}.png \
   "$work"/treemap/{treemap,treemap_print}.png \
   "$work"/spacemap/{spacemap,spacemap_zoomed,spacemap_print}.png \
   "$work"/gauges/{gauges,gauges_print}.png \
   "$work"/selection/{selection_treemap,selection_pie,selection_bar,chart_directory}.png "$out"/
ls -l "$out"/*.png
