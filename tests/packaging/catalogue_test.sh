#!/usr/bin/env bash
# The English catalogue of the program's texts: the build made it, it lists every text of the
# menu and the dialog tables and the ribbon's button names, in their contexts, and the copy
# kept in the tree (resources/translations/brimview_en.ts) is the one the sources give now
# (`cmake --build build --target brim_update_translations` brings it up to date). Skips when
# the build had no lupdate.
#
#   catalogue_test.sh CATALOGUE     (BRIM_SOURCE in the environment)
set -euo pipefail
catalogue=$1
source_dir=${BRIM_SOURCE:?}
kept=$source_dir/resources/translations/brimview_en.ts
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if [ ! -f "$catalogue" ]; then
  echo "SKIP: no catalogue at $catalogue (lupdate, Debian's qt6-l10n-tools, is not installed)"
  exit 77
fi

# The message of a context: its <source> lines, XML-escaped as lupdate writes them.
in_context() {
  awk -v ctx="$1" '
    /<name>/ { gsub(/.*<name>|<\/name>.*/, ""); name = $0 }
    /<source>/ && name == ctx { s = $0; gsub(/.*<source>|<\/source>.*/, "", s); print s }
  ' "$catalogue"
}
escaped() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g'; }

# Every text of the menu table is marked for the catalogue (a new item too).
unmarked=$(grep -n '{"' "$source_dir/resources/menu_100.cpp" || true)
[ -z "$unmarked" ] || fail "menu_100.cpp has texts not marked with QT_TRANSLATE_NOOP(\"Menu\", ...): $unmarked"
menu_texts=$(grep -o 'QT_TRANSLATE_NOOP("Menu", "[^"]*")' "$source_dir/resources/menu_100.cpp" |
  sed 's/.*"Menu", "\(.*\)")/\1/')
[ "$(wc -l <<<"$menu_texts")" -ge 30 ] || fail "the menu table marks too few texts: $menu_texts"
listed=$(in_context Menu)
while IFS= read -r text; do
  grep -qxF -- "$(escaped <<<"$text")" <<<"$listed" || fail "the catalogue lacks the menu text '$text'"
done <<<"$menu_texts"
for text in '&Pie Chart' 'pri&Nt' 'Help &Index' 'Move to &Trash'; do
  grep -qxF -- "$(escaped <<<"$text")" <<<"$listed" || fail "the catalogue lacks '$text'"
done

listed=$(in_context Ribbon)
for text in 'Select Drive' 'Pie Chart' 'Cum. Pie Chart' 'Tree Map' 'Regen Tree' 'Bar Graph' \
  'Disk Gauges' 'Print' 'Help'; do
  grep -qxF -- "$text" <<<"$listed" || fail "the catalogue lacks the ribbon's '$text'"
done
for dialog_text in 'USEROPTS:Select Drive Letter' 'WAITMSG:Please Wait' 'ABOUT3:has gone.'; do
  context=${dialog_text%%:*}
  in_context "$context" | grep -qxF -- "${dialog_text#*:}" ||
    fail "the catalogue lacks ${dialog_text#*:} in $context"
done
# The English catalogue translates nothing: every text stays as written.
if grep -q '<translation>[^<]' "$catalogue"; then
  fail "the English catalogue translates texts"
fi

if ! cmp -s "$catalogue" "$kept"; then
  fail "resources/translations/brimview_en.ts is not the catalogue the sources give:" \
    "run cmake --build build --target brim_update_translations"
  diff "$kept" "$catalogue" | head -20 >&2 || true
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "the catalogue lists the program's texts"
