#!/usr/bin/env bash
# The Debian package of the built tree: cpack makes brimview_VERSION_ARCH.deb, whose Depends
# are Debian packages, among them the package of every library the two programs link. Unpacked
# into a temporary root with `dpkg -x`, it holds the programs, the manual pages, the desktop
# entry, the metainfo, the icon, the help file and the bash completion, and the installed
# brimscan prints its version and scans a small tree whose largest files it then lists.
#
#   deb_test.sh BUILD_DIR CPACK     (BRIM_VERSION in the environment)
set -euo pipefail
build=$1
cpack=$2
version=${BRIM_VERSION:?}
for tool in dpkg-deb dpkg-shlibdeps readelf; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (Debian package dpkg-dev or binutils)"
    exit 77
  fi
done
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not make the package" >&2
  exit 1
fi
debs=("$work"/out/brimview_"$version"_*.deb)
if [ ! -f "${debs[0]}" ] || [ "${#debs[@]}" -ne 1 ]; then
  ls "$work/out" >&2
  echo "FAIL: cpack made no brimview_${version}_ARCH.deb" >&2
  exit 1
fi
deb=${debs[0]}
dpkg-deb -I "$deb" >"$work/info" || fail "dpkg-deb -I cannot read the package"
[ "$(dpkg-deb -f "$deb" Package)" = brimview ] || fail "the package is named $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is $(dpkg-deb -f "$deb" Version)"

# Depends: "name (>= v), name | other, ..." as the names alone.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/[[:space:]]//g' |
  grep -v '^$' | sort -u)
[ -n "$depends" ] || fail "the package has no Depends"
for name in $depends; do
  dpkg-query -W "$name" >/dev/null 2>&1 || fail "Depends names $name, which is no Debian package here"
done

dpkg -x "$deb" "$work/root"
usr=$work/root/usr

# The package of each library that the programs link by name must be among the Depends.
for program in brimscan brimview; do
  [ -x "$usr/bin/$program" ] || {
    fail "the package holds no usr/bin/$program"
    continue
  }
  for library in $(readelf -d "$usr/bin/$program" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p'); do
    # "name => path (address)", or "path (address)" for the dynamic loader.
    path=$(ldd "$usr/bin/$program" | awk -v l="$library" '$1 == l { print $3 } $1 ~ "/" l "$" { print $1 }')
    owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -1 | cut -d: -f1 || true)
    [ -n "$owner" ] || owner=$(dpkg -S "$path" 2>/dev/null | head -1 | cut -d: -f1 || true)
    grep -qx "$owner" <<<"$depends" ||
      fail "$program links $library ($path, of package '$owner'), which Depends does not name"
  done
done
if ldd "$usr/bin/brimscan" | grep -qi 'libQt'; then
  fail "the installed brimscan links Qt"
fi

for file in share/man/man1/brimscan.1 share/man/man1/brimview.1 \
  share/applications/brimview.desktop share/metainfo/org.brimview.Brimview.metainfo.xml \
  share/bash-completion/completions/brimscan share/icons/hicolor/48x48/apps/brimview.png \
  share/brimview/BRVW.HLP share/doc/brimview/LICENSE share/doc/brimview/CHANGELOG.md; do
  [ -s "$usr/$file" ] || fail "the package holds no usr/$file"
done
if command -v man >/dev/null 2>&1; then
  for page in brimscan brimview; do
    warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$usr/share/man/man1/$page.1" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "the installed $page.1 renders with warnings: $warnings"
  done
fi
grep -qx 'Exec=brimview %f' "$usr/share/applications/brimview.desktop" ||
  fail "the installed desktop entry does not start 'brimview %f'"
completed=$(bash -c 'source "$1"; COMP_WORDS=(brimscan sc); COMP_CWORD=1; _brimscan; echo "${COMPREPLY[*]}"' \
  _ "$usr/share/bash-completion/completions/brimscan" 2>&1 || true)
[ "$completed" = "scan scans" ] || fail "the installed completion completes 'brimscan sc' as '$completed'"

# The installed brimscan, on a small tree, with its database and caches in the work directory.
mkdir -p "$work/home" "$work/tree/sub/deeper"
head -c 1000 /dev/zero >"$work/tree/one.txt"
head -c 2345 /dev/zero >"$work/tree/sub/two.bin"
run() {
  env -u BRIMVIEW_DRIVES -u BRIMVIEW_DB HOME="$work/home" XDG_DATA_HOME="$work/data" \
    XDG_CACHE_HOME="$work/cache" "$usr/bin/brimscan" "$@"
}
got=$(run --version) || fail "the installed brimscan --version fails"
[ "$got" = "brimscan $version" ] || fail "the installed brimscan --version prints '$got'"
got=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$usr/bin/brimview" --version 2>&1) ||
  fail "the installed brimview --version fails: $got"
[ "$got" = "brimview $version" ] || fail "the installed brimview --version prints '$got'"
if ! run scan "$work/tree" >"$work/scan.out" 2>"$work/scan.err"; then
  fail "the installed brimscan scan fails: $(cat "$work/scan.err")"
fi
[ -n "$(find "$work/tree" "$work/cache" -name BRV32.TRE 2>/dev/null)" ] ||
  fail "the installed brimscan scan wrote no tree file"
files=$(run files "$work/tree" 2>&1) || fail "the installed brimscan files fails: $files"
grep -qE "^2345"$'\t'"[0-9]+"$'\t'"$work/tree/sub/two.bin\$" <<<"$files" ||
  fail "brimscan files does not list sub/two.bin at 2345 bytes: $files"
grep -qE "^1000"$'\t'"[0-9]+"$'\t'"$work/tree/one.txt\$" <<<"$files" ||
  fail "brimscan files does not list one.txt at 1000 bytes: $files"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "$(basename "$deb"): Depends $(dpkg-deb -f "$deb" Depends)"
echo "unpacked, it holds the programs and their files, and its brimscan scanned a tree"
