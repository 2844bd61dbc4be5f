#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# GUI tests run on Qt's offscreen platform; no display is needed.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install_deps.sh
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen
export CI="${CI:-true}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
cmake --build build --parallel "$jobs"
ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 600
