#!/usr/bin/env bash
# The manual pages render without a warning (`man --warnings -l`), and brimscan(1) has every
# command that `brimscan --help` lists, under it every option of that command's usage lines, every
# environment variable the core reads, every exit status brimscan gives and every I/O error
# number a failure can name; brimview(1) has every environment variable the program reads.
#
#   man_pages_test.sh BRIMSCAN     (BRIM_SOURCE in the environment)
set -euo pipefail
brimscan=$1
source_dir=${BRIM_SOURCE:?}
pages=$source_dir/docs/man
if ! command -v man >/dev/null 2>&1; then
  echo "SKIP: man is not installed (Debian package man-db)"
  exit 77
fi
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
export LC_ALL=C.UTF-8 MANWIDTH=200

for page in brimscan brimview; do
  warnings=$(man --warnings -l "$pages/$page.1" 2>&1 >/dev/null) || fail "man cannot render $page.1"
  [ -z "$warnings" ] || fail "$page.1 renders with warnings:"$'\n'"$warnings"
done

rendered=$(man -l "$pages/brimscan.1" 2>/dev/null | col -b)
# A section of the rendered page, from its heading to the next.
section() { awk -v name="$1" '/^[A-Z]/ { on = ($0 == name) } on' <<<"$rendered"; }
commands_text=$(section COMMANDS)
mapfile -t commands < <("$brimscan" --help | awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 }')
[ "${#commands[@]}" -gt 0 ] || fail "brimscan --help lists no commands"
for command in "${commands[@]}"; do
  # The command's entry: its tag line at the first indent, down to the next command's.
  entry=$(awk -v c="$command" '
    /^       [a-z]/ { on = ($1 == c) }
    on' <<<"$commands_text")
  if [ -z "$entry" ]; then
    fail "brimscan.1 has no entry for the command $command"
    continue
  fi
  # The options of its usage lines, down to the first empty line.
  for option in $("$brimscan" "$command" --help | sed '/^$/q' | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    [ "$option" = --help ] && continue
    grep -qF -- "$option" <<<"$entry" || fail "brimscan.1 does not give $option under $command"
  done
done
for option in --help -h --version; do
  section OPTIONS | grep -qE -- "(^|[ ,])$option([ ,]|$)" || fail "brimscan.1 does not give $option"
done

# The environment variables read with getenv, in the core and brimscan, and in the whole program.
variables() {
  grep -rhoE '(getenv|env)\("[A-Z_]+"\)' --include=*.cpp "$@" | sed -E 's/.*\("([A-Z_]+)"\)/\1/' |
    grep -vx PATH | sort -u
}
environment=$(section ENVIRONMENT)
for variable in $(cd "$source_dir" && variables platform/*.cpp treefile scan db charts cli); do
  grep -qE "^       $variable( |$)" <<<"$environment" ||
    fail "brimscan.1 does not give the environment variable $variable"
done
brimview_environment=$(man -l "$pages/brimview.1" 2>/dev/null | col -b |
  awk '/^[A-Z]/ { on = ($0 == "ENVIRONMENT") } on')
# brimview links no part of brimscan's commands (cli/).
for variable in $(cd "$source_dir" && variables platform treefile scan db charts views shell resources); do
  grep -qE "^       ([A-Z_]+, )*$variable(,| |$)" <<<"$brimview_environment" ||
    fail "brimview.1 does not give the environment variable $variable"
done

# Exit statuses: every status brimscan gives (cli/exit_status.h), and every I/O error number but
# success that a run-time error or a failed tree file names, with the status it gives.
exit_text=$(section "EXIT STATUS")
statuses=$(sed -nE 's/^constexpr int [a-z_]+ = ([0-9]+);.*/\1/p' "$source_dir/cli/exit_status.h")
[ -n "$statuses" ] || fail "cli/exit_status.h gives no exit status"
for code in $statuses; do
  grep -qE "^       $code( |$)" <<<"$exit_text" || fail "brimscan.1 gives no exit status $code"
done
codes=$(sed -nE 's/^constexpr int [a-z_]+ = ([0-9]+);.*/\1/p' "$source_dir/platform/io_codes.h" |
  grep -vx 0)
for code in $codes; do
  grep -qE "(^|[[:space:],(])$code([[:space:],]|$)" <<<"$exit_text" || fail "brimscan.1 gives no error number $code"
done

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "brimscan.1 and brimview.1 render without warnings; ${#commands[@]} commands, their options, the environment and the exit statuses are there"
