#!/usr/bin/env bash
# Installs what is missing, builds Brimview and starts it.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build --parallel "$(nproc)" --target brimview brimscan
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): starting Brimview on a virtual X server." >&2
  echo "Nothing will be visible; use build/brimscan for a terminal, or run this from a desktop session." >&2
  exec xvfb-run -a build/brimview "$@"
fi
exec build/brimview "$@"
