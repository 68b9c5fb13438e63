#!/usr/bin/env bash
# Installs the Debian packages the project needs that are missing on this machine.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libsqlite3-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev libimagequant-dev libhwy-dev
  imagemagick giflib-tools ffmpeg libjpeg-turbo-progs libvips-tools
  g++-mingw-w64-i686 libz-mingw-w64-dev
  libcpp-httplib-dev chromium chromium-driver python3-selenium
  clang libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
