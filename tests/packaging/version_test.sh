#!/usr/bin/env bash
# One version everywhere: `brimscan --version` and `brimview --version` print "NAME VERSION" on
# one line (brimview with no display to open, which it must never try), the manual pages'
# footers, the newest entry of CHANGELOG.md and the newest release of the metainfo all name the
# project's version. brimview --help needs no display either.
#
#   version_test.sh BRIMSCAN BRIMVIEW     (BRIM_VERSION and BRIM_SOURCE in the environment)
set -euo pipefail
brimscan=$1
brimview=$2
version=${BRIM_VERSION:?}
source_dir=${BRIM_SOURCE:?}
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# No display of any kind: a QApplication made here would end the program with an error.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb)

for program in brimscan brimview; do
  binary=$brimscan
  [ "$program" = brimview ] && binary=$brimview
  out=$(mktemp)
  err=$(mktemp)
  status=0
  timeout 30 "${no_display[@]}" "$binary" --version >"$out" 2>"$err" || status=$?
  expected=$(printf '%s %s\n' "$program" "$version" | od -An -c)
  got=$(od -An -c <"$out")
  [ "$status" -eq 0 ] || fail "$program --version exits $status: $(cat "$err")"
  [ "$got" = "$expected" ] || fail "$program --version prints '$(cat "$out")', not '$program $version'"
  [ ! -s "$err" ] || fail "$program --version writes to standard error: $(cat "$err")"
  rm -f "$out" "$err"
done

status=0
help=$(timeout 30 "${no_display[@]}" "$brimview" --help 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "brimview --help exits $status: $help"
grep -q '^Usage: brimview' <<<"$help" || fail "brimview --help prints no usage: $help"
grep -q -- '--version' <<<"$help" || fail "brimview --help does not name --version"

for page in brimscan brimview; do
  footer=$(grep '^\.TH' "$source_dir/docs/man/$page.1")
  grep -qF "\"$page $version\"" <<<"$footer" || fail "$page.1 names another version: $footer"
done

newest=$(grep -m1 -E '^## \[[0-9]' "$source_dir/CHANGELOG.md" || true)
[[ $newest == "## [$version] - "* ]] || fail "the newest entry of CHANGELOG.md is '$newest'"

release=$(grep -m1 -o '<release version="[^"]*"' "$source_dir/resources/brimview.metainfo.xml" || true)
[ "$release" = "<release version=\"$version\"" ] || fail "the metainfo's newest release is '$release'"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "brimscan and brimview $version, the manual pages, CHANGELOG.md and the metainfo agree"
