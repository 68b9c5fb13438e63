#!/usr/bin/env bash
# Configures and builds one configuration: build.sh [release|asan].
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
config=${1:-release}
case "$config" in
  release) dir="$root/build" ; flags=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) dir="$root/build-asan" ; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELV_SANITIZE=ON -DKELV_BUILD_BENCH=OFF) ;;
  *) echo "usage: build.sh [release|asan]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
ninja -C "$dir"
