#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and its benchmarks need.
# Does nothing when they are all present.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang pkg-config
  libsdl2-dev libgl-dev libgl1-mesa-dri libegl-dev libegl-mesa0 libglx-mesa0
  libbullet-dev nlohmann-json3-dev libcurl4-openssl-dev libhiredis-dev libstb-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libmeshoptimizer2d
  fonts-dejavu-core xvfb xauth time
  redis-server redis-tools
  libboost1.81-dev libssl-dev libsodium-dev openssl curl
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "error: these packages are missing and there is no sudo to install them: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q || true
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
