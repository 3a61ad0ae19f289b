#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the game need.
# Idempotent: packages already present are skipped, so a second run is quick.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git
  libglm-dev libbullet-dev libsqlite3-dev nlohmann-json3-dev
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri
  libstb-dev libfast-float-dev fonts-dejavu-core fonts-wqy-microhei
  libspdlog-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  clang-14 libclang-rt-14-dev
  python3-matplotlib parallel
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update
  $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
