#!/usr/bin/env bash
# Fails when a tracked C++ file (.cpp, .h) differs from what clang-format makes of it with the
# repository's .clang-format, and names the files to format.
#
#   tools/check_format.sh            check every tracked .cpp and .h file
#   tools/check_format.sh FILE...    check these files only
set -euo pipefail
cd "$(dirname "$0")/.."
format="${CLANG_FORMAT:-clang-format}"
if ! command -v "$format" >/dev/null 2>&1; then
  echo "check_format: $format is not installed (Debian package clang-format)" >&2
  exit 1
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi

unformatted=()
for f in "${files[@]}"; do
  if ! "$format" --dry-run -Werror "$f" >/dev/null 2>&1; then
    unformatted+=("$f")
  fi
done

if [ ${#unformatted[@]} -ne 0 ]; then
  echo "check_format: ${#unformatted[@]} file(s) differ from .clang-format:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "Format them with: clang-format -i FILE..." >&2
  exit 1
fi
echo "check_format: ${#files[@]} files formatted as .clang-format says"
