#!/usr/bin/env bash
# Installs the Debian packages the simulator needs. Idempotent and quiet when everything is
# already present.
#   tools/install-deps.sh          everything: running, building and testing (tools/test.sh, CI)
#   tools/install-deps.sh run      what building and running the simulator needs (tools/run.sh)
set -euo pipefail

# What the simulator needs at run time: the window, OpenGL in software or hardware, fonts, the
# socket library's Lua files.
running=(
  libgl1-mesa-dri libglx-mesa0 fonts-dejavu-core lua-socket
)
# What building it needs: the compiler and the libraries' development packages.
building=(
  build-essential cmake pkg-config python3 ccache
  qt6-base-dev libqt6opengl6-dev libgl-dev libglew-dev libx11-dev
  liblua5.1-0-dev lua-socket-dev
  rapidjson-dev libprotobuf-dev protobuf-compiler zlib1g-dev libminizip-dev libcurl4-openssl-dev libssl-dev
  libxxhash-dev libexpat1-dev libstb-dev libpng-dev libjpeg62-turbo-dev
  libchipmunk-dev librecast-dev libbullet-dev libwebsockets-dev
  libopenal-dev libsndfile1-dev
  libfreetype-dev libfontconfig-dev
)
# What the tests need besides: the test and benchmark libraries, the sanitizers' compiler and
# linker, the virtual display with a window manager, input and picture tools.
testing=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev valgrind
  clang libclang-rt-dev lld
  xvfb xauth x11-apps x11-utils xdotool openbox imagemagick
)

case "${1:-all}" in
  run) packages=("${running[@]}" "${building[@]}") ;;
  all) packages=("${running[@]}" "${building[@]}" "${testing[@]}") ;;
  *) echo "usage: $0 [run|all]" >&2; exit 2 ;;
esac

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
