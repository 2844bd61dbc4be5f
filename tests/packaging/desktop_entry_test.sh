#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate, starts `brimview %f` and has one main
# category; the AppStream metainfo passes `appstreamcli validate` and names the entry. A
# validator that is not installed skips its check, and the test then skips unless the other
# ran.
#
#   desktop_entry_test.sh     (BRIM_SOURCE in the environment)
set -euo pipefail
source_dir=${BRIM_SOURCE:?}
entry=$source_dir/resources/brimview.desktop
metainfo=$source_dir/resources/brimview.metainfo.xml
failures=0
checked=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

grep -qx 'Exec=brimview %f' "$entry" || fail "the desktop entry does not start 'brimview %f'"
# The main categories a freedesktop menu knows; an entry names exactly one of them.
main='AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility'
categories=$(sed -n 's/^Categories=//p' "$entry")
count=$(tr ';' '\n' <<<"$categories" | grep -cxE "$main" || true)
[ "$count" -eq 1 ] || fail "the desktop entry has $count main categories: $categories"
grep -qF '<launchable type="desktop-id">brimview.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not name brimview.desktop"

if command -v desktop-file-validate >/dev/null 2>&1; then
  report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
  [ -z "$report" ] || fail "desktop-file-validate has hints: $report"
  checked=$((checked + 1))
else
  echo "desktop-file-validate is not installed (Debian package desktop-file-utils): not run"
fi
if command -v appstreamcli >/dev/null 2>&1; then
  report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
  checked=$((checked + 1))
else
  echo "appstreamcli is not installed (Debian package appstream): not run"
fi

if [ "$failures" -ne 0 ]; then
  exit 1
fi
if [ "$checked" -eq 0 ]; then
  echo "SKIP: neither desktop-file-validate nor appstreamcli is installed"
  exit 77
fi
echo "the desktop entry and the metainfo pass their $checked validators"
