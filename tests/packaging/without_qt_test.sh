#!/usr/bin/env bash
# brimscan built alone: `-DBRIM_GUI=OFF` configures with every Qt package out of reach
# (CMAKE_DISABLE_FIND_PACKAGE_Qt6, so that any find_package(Qt6) fails the configure), builds,
# and the brimscan it makes links nothing of Qt, prints its version and lists a drive's gauges.
#
#   without_qt_test.sh BUILD_DIR CXX_COMPILER     (BRIM_VERSION and BRIM_SOURCE in the environment)
set -euo pipefail
build=$1
compiler=$2
version=${BRIM_VERSION:?}
source_dir=${BRIM_SOURCE:?}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! cmake -S "$source_dir" -B "$build" -DBRIM_GUI=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$compiler" >"$build.configure.log" 2>&1; then
  cat "$build.configure.log" >&2
  fail "the configure with BRIM_GUI=OFF and no Qt fails"
fi
if grep -E '^Qt6[A-Za-z]*_DIR:[A-Z]+=/' "$build/CMakeCache.txt"; then
  fail "the configure found a Qt package"
fi
if ! cmake --build "$build" --parallel 4 >"$build.build.log" 2>&1; then
  tail -50 "$build.build.log" >&2
  fail "the build with BRIM_GUI=OFF fails"
fi
brimscan=$build/brimscan
[ -x "$brimscan" ] || fail "the build made no brimscan"
[ ! -e "$build/brimview" ] || fail "the build made brimview too"
# Neither the link line nor the program names anything of Qt.
if grep -ril 'qt6\|libQt' "$build/cli/CMakeFiles/brimscan.dir/link.txt"; then
  fail "brimscan's link names Qt: $(cat "$build/cli/CMakeFiles/brimscan.dir/link.txt")"
fi
if ldd "$brimscan" | grep -qi 'libQt'; then
  fail "brimscan links Qt: $(ldd "$brimscan")"
fi
got=$("$brimscan" --version) || fail "brimscan --version fails"
[ "$got" = "brimscan $version" ] || fail "brimscan --version prints '$got'"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gauges=$(BRIMVIEW_DRIVES="C=$work" "$brimscan" gauges) || fail "brimscan gauges fails"
grep -qE '^C'$'\t' <<<"$gauges" || fail "brimscan gauges lists no drive C: $gauges"
# What cmake --install puts in: brimscan, its manual page and completion, and no GUI file.
DESTDIR=$work/root cmake --install "$build" --prefix /usr >/dev/null
for file in bin/brimscan share/man/man1/brimscan.1 share/bash-completion/completions/brimscan; do
  [ -e "$work/root/usr/$file" ] || fail "cmake --install puts in no usr/$file"
done
for file in bin/brimview share/man/man1/brimview.1 share/applications/brimview.desktop; do
  [ ! -e "$work/root/usr/$file" ] || fail "cmake --install without the GUI puts in usr/$file"
done
echo "brimscan $version built and installed without Qt"
