#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the simulator need. Idempotent and quiet
# when everything is already present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config python3 ccache
  qt6-base-dev libqt6opengl6-dev libgl-dev libglew-dev libgl1-mesa-dri libglx-mesa0 libx11-dev
  liblua5.1-0-dev lua-socket lua-socket-dev
  rapidjson-dev libprotobuf-dev protobuf-compiler zlib1g-dev libminizip-dev libcurl4-openssl-dev libssl-dev libxxhash-dev libexpat1-dev libstb-dev
  libchipmunk-dev librecast-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev valgrind
  clang libclang-rt-dev lld
  libbullet-dev
  libwebsockets-dev
  libopenal-dev libsndfile1-dev
  libfreetype-dev libfontconfig-dev
  xvfb xauth x11-apps x11-utils xdotool openbox imagemagick fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
