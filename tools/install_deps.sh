#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only when some are missing.
# Works as root (apt-get directly) and as a user with sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev
  # the scan database
  libsqlite3-dev
  # brimscan's command-line parser (header-only: needed to build, not to run)
  libcli11-dev
  # a scan database on a PostgreSQL server: libpq, and the server the tests start (openssl
  # makes the certificate of the one that offers TLS)
  libpq-dev postgresql openssl
  # the ext4 tables reader (brimscan scan --method tables); its tests make images with
  # mkfs.ext4 and loop-mount them
  libext2fs-dev e2fsprogs
  # gzip-compressed exports for brimscan import; the peers whose exports it reads and whose
  # readers open its own, which the tests run
  zlib1g-dev ncdu gdu
  # the default clang with its libFuzzer and sanitizer runtimes; clang-format checks the format
  clang libclang-rt-dev clang-format
  xvfb xauth poppler-utils fonts-dejavu-core
  # the Debian package and its checks: cpack's dpkg-shlibdeps and file, man for the manual
  # pages, the desktop entry's and the metainfo's validators
  dpkg-dev file man-db desktop-file-utils appstream
  # lupdate and lrelease: the catalogue of the program's texts and its translations
  qt6-l10n-tools
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "error: these Debian packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
# sudo resets the environment: the setting goes through env, so that apt-get and the packages'
# scripts never stop to ask, with sudo as without it.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "${missing[@]}"
